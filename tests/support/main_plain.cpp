// Test main of the plain layers.
#include <csignal>

#include "test_main_common.h"

int main(int argc, char** argv)
{
    qbtest::setUpPrivateEnvironment();
    // A write to a closed pipe or socket then fails with EPIPE instead of ending the whole test
    // program.
    signal(SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest(&argc, argv);
    qbtest::installBoxRecorder();
    qbtest::BoxListener* listener = qbtest::installListener();
    int rc = RUN_ALL_TESTS();
    return rc != 0 || listener->failed ? 1 : 0;
}
