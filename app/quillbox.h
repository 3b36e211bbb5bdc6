// The main window.
#pragma once
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTimer>
#include <vector>

#include "ui_quillbox.h"

class CConnect;
class CEngine;
class CQuillboxView;
class CRecord;
class CUpdate;
class QTreeWidgetItem;

class Quillbox : public QMainWindow {
    Q_OBJECT
public:
    explicit Quillbox(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~Quillbox() override;

    Ui_QuillboxClass& form() { return m_ui; }
    CQuillboxView* recordList() const { return m_pView; }
    QLineEdit* searchField() const { return m_pSearch; }
    QLabel* recordCounter() const { return m_pCounter; }
    QAction* recentAction(int i) const { return m_pRecent[i]; }

    // Opens a database file; it replaces the open one only when it could be opened (true).
    bool OpenFile(const QString& path);
    // Window title, recent-file list and default folder after a database was opened or made.
    void SetCurrentFile(const QString& path);
    void UpdateRecentFileActions();
    // Closes the open database (nothing without one) and shows the welcome view.
    void Close();
    // Database actions on or off; then the list, paging, search, paste and create states.
    void EnableEngineActions(bool on);
    void UpdateEngineActions();
    // Starts an update check unless one is open (explicitCheck: asked for by the user).
    void DoUpdate(bool explicitCheck);
    // The automatic update check, the last step of the constructor.
    void CheckForUpdateAtStart();
    CConnect* connection() const { return m_pConnect; }
    CUpdate* updateDialog() const { return m_pUpdate; }

    // The auto-logoff of a protected database: armed when it is opened with a time.
    void PrepareTimer(unsigned int minutes);
    void StartTimer();
    void StopTimer();
    QTimer* autoLogoffTimer() const { return m_pAutoLogoff; }
    unsigned int autoLogoffInterval() const { return m_nAutoLogoffInterval; }
    bool autoLogoffRunning() const { return m_bAutoLogoffRunning; }

    // The session ends (a quit signal; the event loops are ending): a record editor that is
    // open ends as closing it would, without its question, and the record its last save
    // built is stored before the window goes.  Changes made after that save are not.
    void EndSession();

public slots:
    void New();
    void Open();
    void OpenRecentFile();
    void Connect();
    void Disconnect();
    void Disconnect(bool report);
    void ConTaskFinished();
    void ConnectionSettings();
    void Synchronize();
    void ShowDeviceInfo();
    void ImportCSV();
    void ImportPDS();
    void ExportCSV();
    void Update();
    void UpdateEnd();
    void Help();
    void About();
    void PhoneSettings();
    void Search();
    void ListDown();
    void ListNext();
    void ListPrevious();
    void ShowDeleted();
    void ItemSelectionChanged();
    void EditRecord();
    void ItemActivated(QTreeWidgetItem* item, int column);
    void NewRecord();
    void ReactivateRecord();
    void Cut();
    void Copy();
    void Paste();
    void ClipBoardChange();
    void ShowTreeContextMenu(const QPoint& pos);
    void Password();
    void Sort();
    void InstallDeviceSoftware();
    // The auto-logoff's time is up.  While an engine operation is under way (a progress
    // dialog or a message box of it is open) it waits until the operation has returned.
    // It closes the database, then every modal window (a dialog ends Rejected through
    // done(), without the questions its reject() or close would ask, so the record editor
    // closes without asking to save; a message box answers with its Escape button), frees
    // the engine once no modal window is left, and says why (MSGID_FILE_CLOSED_SECURITY_REASONS).
    void TimerEvent();

protected:
    // Closing the window ends a device connection without saying it dropped: the user ends it.
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Deletes the connection controller (before anything else of the window goes).
    void DeleteConnection();
    // Puts engine (null: none) in place of the open database and gives back the one open so
    // far, for the caller to let go.
    CEngine* SwapEngine(CEngine* engine);
    // Puts a database that was opened or made in place of the open one.
    // Then its first page shows, as after First.
    void ReplaceEngine(CEngine* engine, unsigned int logoffMinutes);
    // The first page of all records, as First lists it (nothing in an empty database).
    void ListFirstPage();
    // Lets an engine go: at once, or once no operation and no modal window can use it.
    void RetireEngine(CEngine* engine);
    void FreeRetiredEngines();
    void Logoff();
    void CloseModalWindows();
    // Empties the clipboard when it still holds a record of ours.
    void ClearPrivateClipboard();
    bool PasteAllowed() const;
    bool CopySelected();
    // The record editor on a record of the open database (null: a new, empty record);
    // returns the record to store, or null.
    CRecord* RunRecordEditor(CEngine* engine, CRecord* record, bool readOnly);

    Ui_QuillboxClass m_ui;
    CQuillboxView* m_pView = nullptr;
    QTimer* m_pAutoLogoff = nullptr;
    unsigned int m_nAutoLogoffInterval = 0;  // milliseconds; 0 = none
    bool m_bAutoLogoffRunning = false;
    QLineEdit* m_pSearch = nullptr;
    QLabel* m_pCounter = nullptr;
    CConnect* m_pConnect = nullptr;  // made on the first Connect, kept for the window's life
    CUpdate* m_pUpdate = nullptr;    // the update check in progress
    QAction* m_pRecent[5] = {};
    // Counts the databases the window has held: an auto-logoff or an editor that returns
    // acts only on the database it began with.
    quint64 m_nEngineSerial = 0;
    bool m_bSessionEnding = false;
    std::vector<CEngine*> m_oRetired;  // engines let go while something could still use them
    QTimer m_oRetireTimer;
};
