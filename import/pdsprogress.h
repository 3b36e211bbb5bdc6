// The progress dialog of the directory import: the count of handled entries, a progress bar
// (a busy indicator when the source gives no total) and Cancel.  It starts its worker
// (CImportManager) when it is executed and closes when the worker has finished; until then
// Cancel, the Escape key and the window's close control only ask the worker to stop.
#pragma once
#include <QDialog>

#include "ui_pdsprogress.h"

class CImportManager;
class QCloseEvent;
class QEvent;

class CProgress : public QDialog, public Ui::IDDProgress {
    Q_OBJECT
public:
    explicit CProgress(QWidget* parent);
    // Waits for the worker, then deletes it.
    ~CProgress() override;

    CImportManager* Worker() const { return m_pWorker; }
    // Starts the worker, then runs the dialog modally until the worker has finished.
    int exec() override;
    bool event(QEvent* event) override;
    // Escape: the worker is asked to stop; the dialog stays until it has.
    void reject() override;

public slots:
    void Finished();
    void on_cancelButton_clicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CImportManager* m_pWorker;
    bool m_bDone;
};
