// The progress display of the long operations the dialogs run in the GUI thread (sort,
// setting and removing a password, the CSV import and export): a window-modal progress dialog
// with the cancel text "Abort" of the message table, range 0 to 100, and the state the
// engine's progress callback gets as its context.
#pragma once
#include <QProgressDialog>
#include <QString>

struct APP_PROGRESS {
    QProgressDialog* dialog = nullptr;
    bool cancelled = false;
    unsigned int last = 0;  // the last percentage shown
};

// A progress dialog for one operation, window-modal over parent.  It shows at the first new
// percentage once showDelayMs have passed (below 0: Qt's own delay) and stays up until it is
// deleted (no reset at 100 %, so a multi-phase operation keeps one dialog and a Cancel is
// never lost), and every new percentage lets the event loop run: the window repaints and
// Cancel answers while the engine works.
QProgressDialog* APP_NewProgressDialog(const QString& label, QWidget* parent, int showDelayMs = 0);

// One callback step: only a percentage different from the last one shown sets the dialog's
// value (which runs the event loop) and polls its Cancel button.  Returns the cancel state.
bool APP_ProgressStep(APP_PROGRESS& progress, unsigned int percent);
