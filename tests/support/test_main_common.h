// What both test mains do around GoogleTest: private folders, the box recorder, and a
// listener that fails the run when a test left an expected box unshown.  Included once in
// each test program, by its main.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>

#include "box_recorder.h"
#include "lsan_defaults.h"  // every test program passes under LeakSanitizer without LSAN_OPTIONS
#include "test_env.h"

namespace qbtest {

class BoxListener : public ::testing::EmptyTestEventListener {
public:
    bool failed = false;
    void OnTestStart(const ::testing::TestInfo&) override { boxes().clear(); }
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        for (u32 id : boxes().finishTest()) {
            failed = true;
            fprintf(stderr, "FAILED: %s.%s: expected message box %u was never shown\n", info.test_suite_name(),
                    info.name(), id);
        }
    }
};

inline BoxListener* installListener()
{
    auto* listener = new BoxListener;
    ::testing::UnitTest::GetInstance()->listeners().Append(listener);
    return listener;
}

}  // namespace qbtest
