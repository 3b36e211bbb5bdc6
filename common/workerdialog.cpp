/*
 * Ties the closing of the dialog to the end of a thread: exec() starts it, done() turns an early
 * close into a stop request, and WorkerFinished() lets the close through. SetWorker() has to come
 * before exec().
 */
#include "workerdialog.h"

#include <QCoreApplication>
#include <QThread>

CWorkerDialog::CWorkerDialog(QWidget* parent) : QDialog(parent) {}

CWorkerDialog::~CWorkerDialog() { EndWorker(); }

void CWorkerDialog::SetWorker(QThread* worker, std::function<void()> stop)
{
    m_pWorkerThread = worker;
    m_oStop = std::move(stop);
    // The signal is emitted in the worker thread and so arrives queued, through the dialog's event
    // loop.
    connect(worker, &QThread::finished, this, &CWorkerDialog::WorkerFinished);
}

int CWorkerDialog::exec()
{
    m_bFinished = false;
    if (m_pWorkerThread)
        m_pWorkerThread->start(QThread::InheritPriority);
    return QDialog::exec();
}

void CWorkerDialog::done(int result)
{
    // The finished signal comes while the thread may still be winding up: it alone ends a run.
    if (!m_bFinished && m_pWorkerThread && m_pWorkerThread->isRunning()) {
        StopWorker();
        return;
    }
    QDialog::done(result);
}

void CWorkerDialog::StopWorker()
{
    if (m_oStop)
        m_oStop();
}

void CWorkerDialog::EndWorker()
{
    if (!m_pWorkerThread)
        return;
    // Cut first, so that a finish served by the loop below cannot call accept() on a dialog being
    // torn down.
    disconnect(m_pWorkerThread, nullptr, this, nullptr);
    StopWorker();
    // For a thread that was never started, wait() returns true at once.
    while (!m_pWorkerThread->wait(20))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_pWorkerThread = nullptr;
}

void CWorkerDialog::WorkerFinished()
{
    // Set before accept(), because done() would otherwise turn this close into another stop
    // request.
    m_bFinished = true;
    accept();
}
