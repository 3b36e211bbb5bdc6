// The application's message presenter: OSAL_Report / OSAL_Query boxes as QMessageBox.
#pragma once
#include <QString>

#include "strres.h"

// Installs the QMessageBox presenter.  Call once on the GUI thread after the application
// object exists.  Boxes asked from other threads are shown by the GUI thread while the
// asking thread waits for the answer.
void PRESENTER_InstallQt();
// Shows one box on the calling (GUI) thread, over the window that asks (the active modal
// window, else the active window); the presenter's work, exposed for tests.  A detail (the
// system's reason for a failure) stands below the text, visible at once.
u32 PRESENTER_ShowBox(const QString& title, const QString& text, u32 flags, const QString& detail = QString());
