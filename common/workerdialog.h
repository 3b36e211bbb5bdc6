// A modal progress dialog that runs a worker thread: the worker starts when the dialog is
// executed, and the dialog closes, accepted, when the worker has finished.  Until then Cancel,
// the Escape key, the window's close control and anything else that would end the dialog (the
// auto-logoff closing the open windows) only ask the worker to stop, so that nothing ever
// waits for a worker that may itself be waiting for an answer of the GUI thread.
#pragma once
#include <QDialog>
#include <functional>

class QThread;

class CWorkerDialog : public QDialog {
    Q_OBJECT
public:
    explicit CWorkerDialog(QWidget* parent);
    ~CWorkerDialog() override;

    // Starts the worker, then runs the dialog modally until the worker has finished.
    int exec() override;
    // While the worker runs: the worker is asked to stop, and the dialog stays until it has.
    void done(int result) override;

protected:
    // The worker (the derived dialog owns it) and how it is asked to stop; set once, by the
    // derived dialog's constructor.
    void SetWorker(QThread* worker, std::function<void()> stop);
    // Asks the worker to stop.
    void StopWorker();
    // Asks the worker to stop and waits for it, serving events meanwhile, so that a question it
    // asks can still be answered.  The derived dialog calls it before it deletes the worker.
    void EndWorker();

private:
    void WorkerFinished();

    QThread* m_pWorkerThread = nullptr;
    std::function<void()> m_oStop;
    bool m_bFinished = false;  // the worker's finished signal has arrived
};
