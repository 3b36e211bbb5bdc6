// The main window.
#pragma once
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>

#include "ui_quillbox.h"

class CQuillboxView;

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

public slots:
    void New();
    void Open();
    void OpenRecentFile();
    void Connect();
    void Disconnect();
    void ConnectionSettings();
    void Synchronize();
    void ShowDeviceInfo();
    void ImportCSV();
    void ImportPDS();
    void ExportCSV();
    void Update();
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
    Ui_QuillboxClass m_ui;
    CQuillboxView* m_pView = nullptr;
    QLineEdit* m_pSearch = nullptr;
    QLabel* m_pCounter = nullptr;
    QAction* m_pRecent[5] = {};
};
