// The progress dialog of the directory import (see pdsprogress.h).
#include "pdsprogress.h"

#include "importmanager.h"
#include "ldap_source.h"

CProgress::CProgress(QWidget* parent) : CWorkerDialog(parent), m_pWorker(nullptr)
{
    setupUi(this);
    m_pWorker = new CImportManager(this);
    // Stopping also ends a wait on the directory server: a stalled server would otherwise
    // hold the worker until the source's time-out.  What was read stays imported.
    SetWorker(m_pWorker, [this] {
        m_pWorker->Cancel();
        if (m_pWorker->isRunning()) LDAP_Interrupt();
    });
    adjustSize();
}

CProgress::~CProgress()
{
    EndWorker();
    delete m_pWorker;
    LDAP_ClearInterrupt();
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
        return CWorkerDialog::event(e);
    }
}

void CProgress::on_cancelButton_clicked()
{
    StopWorker();
}
