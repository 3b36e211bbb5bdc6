/*
 * Puts a filter before the installed box presenter; the guard and the previous presenter are kept
 * in atomic globals because Present is a static function that worker threads call without an
 * object.
 */
#include "workerboxes.h"

#include <QCoreApplication>
#include <QThread>

namespace {

std::atomic<CWorkerBoxes*> g_guard{nullptr};
std::atomic<OSAL_PRESENTER> g_previous{nullptr};

bool OnGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

}  // namespace

CWorkerBoxes::CWorkerBoxes(unsigned limit) : m_pPrevious(OSAL_GetPresenter()), m_nLimit(limit)
{
    g_previous = m_pPrevious;
    g_guard = this;
    OSAL_SetPresenter(&CWorkerBoxes::Present);
}

CWorkerBoxes::~CWorkerBoxes()
{
    OSAL_SetPresenter(m_pPrevious);
    g_guard = nullptr;
}

u32 CWorkerBoxes::Present(const OSAL_BOX& box)
{
    CWorkerBoxes* guard = g_guard.load();
    const OSAL_PRESENTER previous = g_previous.load();
    if (guard && !OnGuiThread()) {
        // Silence is tested first, so silenced boxes are not counted. With a limit of 2, the
        // counts 0 and 1 pass and 2 is refused.
        if (guard->m_bSilent || guard->m_nShown.fetch_add(1) >= guard->m_nLimit)
            return OSAL_EscapeButton(box.flags);
    }
    return previous ? previous(box) : OSAL_EscapeButton(box.flags);
}
