// The message-box recorder every test runs with: it logs each box (id, argument, flags, text),
// answers from a script, and fails the running test on a box nobody expected.
#pragma once
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "strres.h"

namespace qbtest {

struct Box {
    u32 id = 0;
    std::string argument;
    bool hasArgument = false;
    u32 flags = 0;
    std::string text;
    std::string detail;  // the box's detail text (the system's reason for a failure)
};

class Boxes {
public:
    // The next box must show message id; it is answered with answer.
    void expect(u32 id, u32 answer = OSAL_BTN_OK);
    // Every box is answered with answer, none fails the test (expectations still come first).
    void allowAny(u32 answer = OSAL_BTN_OK);
    std::vector<Box> log() const;
    std::vector<u32> ids() const;
    void clear();

    // Called by the test main after each test: resets, and gives the ids still expected.
    std::vector<u32> finishTest();
    u32 present(const OSAL_BOX& box);

private:
    mutable std::mutex m_lock;
    std::vector<Box> m_log;
    std::deque<std::pair<u32, u32>> m_expected;
    bool m_allowAny = false;
    u32 m_anyAnswer = OSAL_BTN_OK;
};

Boxes& boxes();
// Installs the recorder as the presenter of OSAL_Report / OSAL_Query.
void installBoxRecorder();

}  // namespace qbtest
