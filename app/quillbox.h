// The main window.
#pragma once
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>

#include "ui_quillbox.h"

class CConnect;
class CQuillboxView;
class CUpdate;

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

    // Closes the open database (nothing without one) and shows the welcome view.
    void Close();
    // Starts an update check unless one is open (explicitCheck: asked for by the user).
    void DoUpdate(bool explicitCheck);
    // The automatic update check, the last step of the constructor.
    void CheckForUpdateAtStart();
    CConnect* connection() const { return m_pConnect; }
    CUpdate* updateDialog() const { return m_pUpdate; }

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
    void EditRecord();
    void NewRecord();
    void ReactivateRecord();
    void Cut();
    void Copy();
    void Paste();
    void Password();
    void Sort();

private:
    // Deletes the connection controller (before anything else of the window goes).
    void DeleteConnection();

    Ui_QuillboxClass m_ui;
    CQuillboxView* m_pView = nullptr;
    QLineEdit* m_pSearch = nullptr;
    QLabel* m_pCounter = nullptr;
    QAction* m_pRecent[5] = {};
    CConnect* m_pConnect = nullptr;  // made on the first Connect, kept for the window's life
    CUpdate* m_pUpdate = nullptr;    // the update check in progress
};
