// One way for the window layers to call the engine.
//
// Every engine operation started from the GUI thread runs inside a CBusyGuard: while one is
// held, an operation is on the stack (a progress dialog or a message box may be running a
// nested event loop), so nothing may free the engine it works on.  The auto-logoff asks
// WhenIdle to run once the last guard has ended.
//
// APP_EngineCall runs the operation inside a guard and catches a raised message id, so no
// slot grows a try/catch of its own and no raise leaves a slot.  The contract of a raise
// (engine/failure.h): a raised 0 (FAILURE_SHOWN) has been shown already; 1
// (FAILURE_CANCELLED) is a step the user cancelled and shows nothing; any other raised id has
// not been shown yet and is shown here once, by ReportFailure (critical, Ok; with the path
// given to APP_EngineCall where the message names a file).  What each engine operation
// returns and has shown is written beside it in engine/engine.h.  The result tells the slot
// whether to change the view: true only when the operation returned true (or returns
// nothing) and raised nothing.  Where an operation may or may not show its failure itself
// (a wrong password at Login, for one), shown tells how many message boxes the call showed,
// so that the caller's own message follows only when there was none.
#pragma once
#include <functional>
#include <type_traits>
#include <utility>

#include "strres.h"

class CBusyGuard {
public:
    CBusyGuard();
    ~CBusyGuard();
    CBusyGuard(const CBusyGuard&) = delete;
    CBusyGuard& operator=(const CBusyGuard&) = delete;

    // Whether an engine operation of the GUI thread is on the stack.
    static bool IsBusy();
    // Runs action at once when no guard is held, else from the event loop once the last
    // guard has ended.  Actions asked for while busy run in the order they were asked.
    static void WhenIdle(std::function<void()> action);
};

// Counts the message boxes shown while it lives into *count, each passed on to the presenter
// in place; does nothing for a null count.  Counters nest, each counting the boxes of its own
// lifetime.  GUI thread only.
class CShownBoxes {
public:
    explicit CShownBoxes(unsigned int* count);
    ~CShownBoxes();
    CShownBoxes(const CShownBoxes&) = delete;
    CShownBoxes& operator=(const CShownBoxes&) = delete;

private:
    static u32 Present(const OSAL_BOX& box);
    unsigned int* m_pCount;
    OSAL_PRESENTER m_pPrevious = nullptr;
    CShownBoxes* m_pOuter = nullptr;
};

// What APP_EngineCall caught: -1 nothing raised, else the raised id.
enum : int { APP_NOT_RAISED = -1, APP_RAISED_SHOWN = 0, APP_RAISED_CANCELLED = 1 };

// Shows a raised id that has not been shown yet (every id but 0 and 1) with ReportFailure,
// path in its text where it names a file.
void APP_ShowRaised(int id, const char* path = nullptr);

template <class Op>
bool APP_EngineCall(Op&& op, int* raised = nullptr, const char* path = nullptr, unsigned int* shown = nullptr)
{
    CShownBoxes boxes(shown);
    CBusyGuard guard;
    if (raised)
        *raised = APP_NOT_RAISED;
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Op>>) {
            std::forward<Op>(op)();
            return true;
        } else {
            return static_cast<bool>(std::forward<Op>(op)());
        }
    } catch (int id) {
        if (raised)
            *raised = id;
        APP_ShowRaised(id, path);
        return false;
    }
}
