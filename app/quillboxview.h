// The record list, the central widget of the main window.  While no database is open it
// shows the welcome header over the welcome background.
#pragma once
#include <QTreeWidget>

class CEngine;

class CQuillboxView : public QTreeWidget {
    Q_OBJECT
public:
    explicit CQuillboxView(QWidget* parent);
    void ShowWelcome();
    void ResetColumns(CEngine* engine);
    CEngine* engine() const { return m_pEngine; }

private:
    CEngine* m_pEngine = nullptr;
};
