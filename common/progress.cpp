/*
 * Creates the dialog and feeds it percentages, carrying the last value and the cancel state from
 * one callback to the next in APP_PROGRESS.
 */
#include "progress.h"

#include "messagetext.h"
#include "strres_ids.h"

QProgressDialog* APP_NewProgressDialog(const QString& label, QWidget* parent, int showDelayMs)
{
    QProgressDialog* dialog = new QProgressDialog(label, APP_Message(MSGID_ABORT), 0, 100, parent);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    if (showDelayMs >= 0)
        dialog->setMinimumDuration(showDelayMs);
    // Reaching the minimum starts the clock that the show delay is measured by.
    dialog->setValue(0);
    return dialog;
}

bool APP_ProgressStep(APP_PROGRESS& progress, unsigned int percent)
{
    if (percent != progress.last && progress.dialog) {
        // A cancelled dialog has hidden itself: a further value would show it again.
        if (!progress.dialog->wasCanceled())
            progress.dialog->setValue(int(percent > 100 ? 100 : percent));
        // Kept unclamped: 130 is shown as 100, and a repeated 130 is still skipped.
        progress.last = percent;
        // Read after setValue(), whose event loop may just have handled a click on Cancel.
        progress.cancelled = progress.dialog->wasCanceled();
    }
    return progress.cancelled;
}
