// The progress dialog of the directory import (see pdsprogress.h).
#include "pdsprogress.h"

#include "importmanager.h"

CProgress::CProgress(QWidget* parent) : QDialog(parent), m_pWorker(nullptr), m_bDone(false)
{
    setupUi(this);
    m_pWorker = new CImportManager(this);
    connect(m_pWorker, &QThread::finished, this, &CProgress::Finished);
    adjustSize();
}

CProgress::~CProgress()
{
    m_pWorker->wait();
    delete m_pWorker;
}

int CProgress::exec()
{
    m_bDone = false;
    m_pWorker->start();
    return QDialog::exec();
}

bool CProgress::event(QEvent* e)
{
    switch (static_cast<int>(e->type())) {
    case EVT_IMPORT_COUNT: {
        m_pWorker->CountShown();
        const u32 count = m_pWorker->GetCount();
        const u32 total = m_pWorker->GetTotal();
        IDCRecords->display(static_cast<int>(count));
        if (total != 0) IDCProgress->setValue(static_cast<int>(static_cast<u64>(count) * 100 / total));
        e->accept();
        return true;
    }
    case EVT_IMPORT_BUSY:
        IDCProgress->setRange(0, 0);
        e->accept();
        return true;
    default:
        return QDialog::event(e);
    }
}

void CProgress::Finished()
{
    m_bDone = true;
    accept();
}

void CProgress::on_cancelButton_clicked()
{
    m_pWorker->Cancel();
}

void CProgress::done(int result)
{
    if (!m_bDone && m_pWorker->isRunning()) {
        m_pWorker->Cancel();
        return;
    }
    QDialog::done(result);
}
