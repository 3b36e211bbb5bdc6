// Test main of the Qt layers: an offscreen QApplication on the main thread.  The recorder
// stands in for the Qt presenter; a box asked from a worker thread is recorded on that thread.
#include <QApplication>
#include <csignal>

#include "test_main_common.h"

int main(int argc, char** argv)
{
    qbtest::setUpPrivateEnvironment();
    signal(SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Brindlework");
    QCoreApplication::setApplicationName("Quillbox");
    qbtest::installBoxRecorder();
    qbtest::BoxListener* listener = qbtest::installListener();
    int rc = RUN_ALL_TESTS();
    return rc != 0 || listener->failed ? 1 : 0;
}
