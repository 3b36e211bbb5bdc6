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

void APP_ShowRaised(int id)
{
    if (id != APP_RAISED_SHOWN && id != APP_RAISED_CANCELLED)
        CEngine::Report(id, nullptr);
}
