/*
 * Decides the answer to each message box and keeps a record of it for the running test.
 * installBoxRecorder registers a plain function that forwards to the object behind boxes(), so the
 * code under test and the test itself share its log and its queue of expectations. A test queues
 * answers with expect or allowAny beforehand, present consumes the expected ones in order, and
 * finishTest empties the state between tests. One mutex guards that state.
 */
#include "box_recorder.h"

#include <gtest/gtest.h>

namespace qbtest {

Boxes& boxes()
{
    static Boxes instance;
    return instance;
}

static u32 recorderPresenter(const OSAL_BOX& box) { return boxes().present(box); }

void installBoxRecorder() { OSAL_SetPresenter(recorderPresenter); }

void Boxes::expect(u32 id, u32 answer)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_expected.emplace_back(id, answer);
}

void Boxes::allowAny(u32 answer)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_allowAny = true;
    m_anyAnswer = answer;
}

std::vector<Box> Boxes::log() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_log;
}

std::vector<u32> Boxes::ids() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<u32> out;
    for (const Box& b : m_log)
        out.push_back(b.id);
    return out;
}

void Boxes::clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_log.clear();
    m_expected.clear();
    m_allowAny = false;
}

std::vector<u32> Boxes::finishTest()
{
    std::deque<std::pair<u32, u32>> left;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        left.swap(m_expected);
        m_log.clear();
        m_allowAny = false;
    }
    std::vector<u32> out;
    for (const auto& e : left)
        out.push_back(e.first);
    return out;
}

u32 Boxes::present(const OSAL_BOX& box)
{
    Box b;
    b.id = box.id;
    b.hasArgument = box.argument != nullptr;
    if (box.argument)
        b.argument = box.argument;
    b.flags = box.flags;
    b.text = box.text ? box.text : "";
    b.detail = box.detail ? box.detail : "";
    // The fallback for a box nobody expected: ADD_FAILURE does not stop the test, so the caller
    // still needs an answer.
    u32 answer = OSAL_EscapeButton(box.flags);
    bool unexpected = false;
    u32 wanted = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_log.push_back(b);
        if (!m_expected.empty()) {
            wanted = m_expected.front().first;
            // Only a match uses up the front entry. With 10 and 11 expected, a box 11 shown first
            // leaves both queued, and finishTest still returns them unless later boxes match.
            if (wanted == box.id) {
                answer = m_expected.front().second;
                m_expected.pop_front();
            } else if (m_allowAny) {
                answer = m_anyAnswer;
            } else {
                unexpected = true;
            }
        } else if (m_allowAny) {
            answer = m_anyAnswer;
        } else {
            unexpected = true;
        }
    }
    if (unexpected) {
        if (wanted)
            ADD_FAILURE() << "message box " << box.id << " (\"" << b.text << "\", argument \"" << b.argument
                          << "\") shown where " << wanted << " was expected";
        else
            ADD_FAILURE() << "unexpected message box " << box.id << " (\"" << b.text << "\", argument \""
                          << b.argument << "\")";
    }
    return answer;
}

}  // namespace qbtest
