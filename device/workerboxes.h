// The boxes a device worker thread asks while the window waits for it.
//
// While a guard lives, a box asked from a thread other than the GUI thread is shown only
// while the guard allows it: at most `limit` of them (a hostile device must not give one
// box per entry), and none once the user has ended the wait (Cancel, closing, quitting): the
// user asked for the end, so no question follows it.  A box that is not shown is answered
// with its escape button (No for Yes/No).  Boxes of the GUI thread pass as they are.
//
// One guard at a time, made and ended by the GUI thread around one run of a worker.
#pragma once
#include <atomic>

#include "strres.h"

class CWorkerBoxes {
public:
    enum : unsigned { UNLIMITED = ~0u };
    explicit CWorkerBoxes(unsigned limit = UNLIMITED);
    ~CWorkerBoxes();
    CWorkerBoxes(const CWorkerBoxes&) = delete;
    CWorkerBoxes& operator=(const CWorkerBoxes&) = delete;

    // From now on the worker's boxes are answered without being shown.  Any thread.
    void Silence() { m_bSilent = true; }

private:
    static u32 Present(const OSAL_BOX& box);

    OSAL_PRESENTER m_pPrevious;
    const unsigned m_nLimit;
    std::atomic<unsigned> m_nShown{0};
    std::atomic<bool> m_bSilent{false};
};
