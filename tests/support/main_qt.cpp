// Test main of the Qt layers: an offscreen QApplication on the main thread.  The recorder
// stands in for the Qt presenter; a box asked from a worker thread is recorded on that thread.
#include <QApplication>
#include <QDateTime>
#include <QSettings>
#include <csignal>

#include "test_main_common.h"

namespace {

// Every main window a test makes runs its automatic update check unless the last start lies
// close enough: each test starts with a start just now, so no window reaches the network.
// A test that clears the settings and then makes a window stores "LastUpdateCheck" itself.
class RecentStart : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        QSettings().setValue("LastUpdateCheck", QDateTime::currentSecsSinceEpoch());
    }
};

}  // namespace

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
    ::testing::UnitTest::GetInstance()->listeners().Append(new RecentStart);
    int rc = RUN_ALL_TESTS();
    return rc != 0 || listener->failed ? 1 : 0;
}
