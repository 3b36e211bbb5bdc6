// The progress dialog of the directory import: the count of handled entries, a progress bar
// (a busy indicator when the source gives no total) and Cancel.  It starts its worker
// (CImportManager) when it is executed and closes when the worker has finished; until then
// Cancel, the Escape key, the window's close control and anything else that would end it
// (the auto-logoff closing the open windows) only ask the worker to stop, so that nothing
// waits for a worker that may be waiting for an answer.  Asking it to stop also ends a wait
// on the directory server at once (LDAP_Interrupt): the entries read so far are imported.
#pragma once
#include <QDialog>

#include "ui_pdsprogress.h"
#include "workerdialog.h"

class CImportManager;
class QEvent;

class CProgress : public CWorkerDialog, public Ui::IDDProgress {
    Q_OBJECT
public:
    explicit CProgress(QWidget* parent);
    // Waits for the worker, then deletes it.
    ~CProgress() override;

    CImportManager* Worker() const { return m_pWorker; }
    bool event(QEvent* event) override;

public slots:
    void on_cancelButton_clicked();

private:
    CImportManager* m_pWorker;
};
