// The update commands of the main window: the check at start-up and on request.
#include "quillbox_update.h"

#include <QDateTime>
#include <QSettings>

#include "quillbox.h"
#include "update.h"

namespace {
qint64 SystemClock() { return QDateTime::currentSecsSinceEpoch(); }
APP_UPDATECLOCK g_pClock = SystemClock;
}  // namespace

void APP_SetUpdateClock(APP_UPDATECLOCK clock) { g_pClock = clock ? clock : SystemClock; }

// Every start is stored; a check runs when the stored start lies far enough back, when there
// is none, and when it lies in the future (a clock that was set back).
void Quillbox::CheckForUpdateAtStart()
{
    QSettings settings;
    const qint64 now = g_pClock();
    bool ok = false;
    qint64 last = settings.value("LastUpdateCheck", 0).toLongLong(&ok);
    if (!ok)
        last = 0;
    if (last > now || now - last >= APP_UPDATE_INTERVAL)
        DoUpdate(false);
    settings.setValue("LastUpdateCheck", now);
}

void Quillbox::Update() { DoUpdate(true); }

void Quillbox::DoUpdate(bool explicitCheck)
{
    if (m_pUpdate)
        return;
    m_ui.actionUpdate->setEnabled(false);
    m_pUpdate = new CUpdate(this);
    m_pUpdate->setAttribute(Qt::WA_DeleteOnClose);
    // Bound to the action as well: when the window itself goes, its actions go before the
    // dialog, and then nothing is left to forget or enable.
    connect(m_pUpdate, &QObject::destroyed, m_ui.actionUpdate, [this] { UpdateEnd(); });
    m_pUpdate->CheckAndProcessUpdate(UPD_DefaultListAddress, explicitCheck, false);
}

void Quillbox::UpdateEnd()
{
    m_pUpdate = nullptr;
    m_ui.actionUpdate->setEnabled(true);
}
