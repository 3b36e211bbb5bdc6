#include "enginecall.h"

#include <QCoreApplication>
#include <QTimer>
#include <deque>

#include "engine.h"

namespace {

int g_nBusy = 0;
std::deque<std::function<void()>> g_oPending;

void RunPending()
{
    while (g_nBusy == 0 && !g_oPending.empty()) {
        std::function<void()> action = std::move(g_oPending.front());
        g_oPending.pop_front();
        action();
    }
}

}  // namespace

CBusyGuard::CBusyGuard() { ++g_nBusy; }

CBusyGuard::~CBusyGuard()
{
    if (--g_nBusy == 0 && !g_oPending.empty())
        QTimer::singleShot(0, QCoreApplication::instance(), &RunPending);
}

bool CBusyGuard::IsBusy() { return g_nBusy > 0; }

void CBusyGuard::WhenIdle(std::function<void()> action)
{
    if (g_nBusy == 0 && g_oPending.empty()) {
        action();
        return;
    }
    g_oPending.push_back(std::move(action));
}

static_assert(APP_RAISED_SHOWN == FAILURE_SHOWN && APP_RAISED_CANCELLED == FAILURE_CANCELLED,
              "the adapter and the engine agree on what a raise means");

void APP_ShowRaised(int id, const char* path)
{
    if (id != APP_RAISED_SHOWN && id != APP_RAISED_CANCELLED)
        ReportFailure(id, path);
}
