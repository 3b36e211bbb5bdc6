/*
 * Holds back work until no engine call is running, counts message boxes and supplies the engine's
 * notice texts. CBusyGuard raises and lowers a shared depth; when it returns to zero with actions
 * waiting, a timer starts RunPending, which empties the queue filled by WhenIdle. CShownBoxes puts
 * itself in front of the current presenter and links to the counter outside it. The queue, the
 * depth and the counter chain have no lock, so they belong to one thread.
 */
#include "enginecall.h"

#include <QCoreApplication>
#include <QTimer>
#include <deque>

#include "engine.h"
#include "messagetext.h"

namespace {

int g_nBusy = 0;
std::deque<std::function<void()>> g_oPending;
CShownBoxes* g_pInnermost = nullptr;  // the counter whose presenter is in place

void RunPending()
{
    // The timer may fire in a nested event loop under a new guard; the queue is then left alone,
    // and the end of the last guard starts another timer.
    while (g_nBusy == 0 && !g_oPending.empty()) {
        // Taken off the queue before it runs, since the action may itself call WhenIdle and change
        // the queue.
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
    // Idle with a non-empty queue means earlier actions still wait for their turn, so a new one
    // joins behind them.
    if (g_nBusy == 0 && g_oPending.empty()) {
        action();
        return;
    }
    g_oPending.push_back(std::move(action));
}

CShownBoxes::CShownBoxes(unsigned int* count) : m_pCount(count)
{
    if (!m_pCount)
        return;
    *m_pCount = 0;
    m_pPrevious = OSAL_GetPresenter();
    m_pOuter = g_pInnermost;
    g_pInnermost = this;
    OSAL_SetPresenter(&CShownBoxes::Present);
}

CShownBoxes::~CShownBoxes()
{
    if (!m_pCount)
        return;
    // Correct only when counters end in the reverse order of their creation, as locals do.
    OSAL_SetPresenter(m_pPrevious);
    g_pInnermost = m_pOuter;
}

// With counter B inside counter A, one box raises B's count, then A's, and the presenter A saved
// shows it once.
u32 CShownBoxes::Present(const OSAL_BOX& box)
{
    // Every counter alive counts the box; the presenter in place before the outermost shows it.
    for (CShownBoxes* counter = g_pInnermost; counter; counter = counter->m_pOuter) {
        ++*counter->m_pCount;
        if (counter->m_pPrevious != &CShownBoxes::Present)
            return counter->m_pPrevious ? counter->m_pPrevious(box) : OSAL_EscapeButton(box.flags);
    }
    return OSAL_EscapeButton(box.flags);
}

namespace {

// The translated texts of the engine's notices ("%s": the file), for the engine's reports.
const char* EngineNoticeText(int id)
{
    QString text;
    switch (id) {
    case ENG_NOTICE_DAMAGED_TAIL:
        text = QCoreApplication::translate(
            "Engine", "The data base %s is damaged: its records cannot be read to the end of the file, so a "
                      "change would be stored where it cannot be listed. It is open for reading and export only; "
                      "export it to a CSV file to keep the records that can be read.");
        break;
    case ENG_NOTICE_TOO_LARGE:
        text = QCoreApplication::translate(
            "Engine", "The file %s is larger than 4 GiB: too large for the Quillbox data base format, which "
                      "cannot address records beyond that size. It cannot be opened.");
        break;
    case ENG_NOTICE_COUNT_FULL:
        text = QCoreApplication::translate(
            "Engine", "The record count of the data base %s cannot grow any further, so no record can be added. "
                      "Compress and sort the data base to count its records anew.");
        break;
    case ENG_NOTICE_PARTIAL_EXPORT:
        text = QCoreApplication::translate(
            "Engine", "The data base is damaged: the CSV file %s holds its records up to the damaged part. The "
                      "records behind it cannot be read.");
        break;
    default:
        return nullptr;
    }
    // The returned pointer stays valid until the next notice text on the same thread overwrites
    // the buffer.
    thread_local QByteArray utf8;
    utf8 = text.toUtf8();
    return utf8.constData();
}

// Registers during static initialisation; the texts are translated at each call, so a translator
// installed later still applies.
const bool g_bNoticeTexts = (FailureSetNoticeTexts(&EngineNoticeText), true);

}  // namespace

static_assert(APP_RAISED_SHOWN == FAILURE_SHOWN && APP_RAISED_CANCELLED == FAILURE_CANCELLED,
              "the adapter and the engine agree on what a raise means");

void APP_ShowRaised(int id, const char* path)
{
    if (id != APP_RAISED_SHOWN && id != APP_RAISED_CANCELLED)
        ReportFailure(id, path);
}
