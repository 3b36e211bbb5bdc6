// Hostile update servers: bodies without end (with and without a length, or announcing far
// more than a package may hold) and a download folder without room.  The server runs in a
// thread of its own, so it goes on sending while the test's thread is held in a message box:
// what it sent, and whether the connection was closed before the box, are counted there.
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include "box_recorder.h"
#include "filefaults.h"
#include "osal.h"
#include "strres.h"
#include "test_update_fixture.h"

#include <atomic>

using qbtest::HttpResponse;
using namespace updtest;

namespace {

// What the test's own presenter sees when the failure box opens.
std::function<void(const OSAL_BOX&)> g_onBox;
OSAL_PRESENTER g_pRecorder = nullptr;
u32 HookedPresenter(const OSAL_BOX& box)
{
    if (g_onBox)
        g_onBox(box);
    return g_pRecorder(box);
}

const qint64 kPackageCap = 256 * 1024;
const qint64 kListCap = 64 * 1024;
// What sockets, the reply's read buffer and the stub's own queue may hold beyond a bound.
const qint64 kSlack = qint64(24) << 20;

// A folder's free space as a file system gives it: what is written is gone from it.
std::atomic<qint64> g_nSpace{0};
size_t (*g_pWrite)(const void*, size_t, size_t, FILE*) = nullptr;
size_t CountingWrite(const void* buffer, size_t size, size_t count, FILE* file)
{
    const size_t n = g_pWrite(buffer, size, count, file);
    g_nSpace -= qint64(n * size);
    return n;
}
long long ShrinkingSpace(const char*) { return g_nSpace.load(); }

class UpdateBounds : public UpdateTest {
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        ASSERT_TRUE(remote.listening());
        UPD_SetDownloadLimits(kListCap, kPackageCap);
        g_pRecorder = OSAL_GetPresenter();
        OSAL_SetPresenter(HookedPresenter);
    }
    void TearDown() override
    {
        g_onBox = nullptr;
        OSAL_SetPresenter(g_pRecorder);
        UpdateTest::TearDown();
    }

    // The state of things while the failure box is open.
    struct AtBox {
        bool shown = false;
        bool closedBeforeBox = false;  // the server saw its connection end while the box was open
        qint64 sent = 0;                // body bytes the server had sent by then
        qint64 sentWhileOpen = 0;       // and in the 200 ms after that
        QStringList files;              // in the download folder, and in the update folder but the list
    };
    void WatchTheBox(AtBox* at)
    {
        const int closedBefore = remote.stub().closedConnections();
        g_onBox = [this, at, closedBefore](const OSAL_BOX& box) {
            if (box.id != 836)
                return;
            at->shown = true;
            // Nothing of the test's thread runs here: only the reply's own thread could end
            // the connection now.
            QElapsedTimer clock;
            clock.start();
            while (remote.stub().closedConnections() == closedBefore && clock.elapsed() < 3000)
                QThread::msleep(5);
            at->closedBeforeBox = remote.stub().closedConnections() > closedBefore;
            at->sent = remote.stub().bodyBytesSent();
            QThread::msleep(200);
            at->sentWhileOpen = remote.stub().bodyBytesSent() - at->sent;
            at->files = Files(downloads) + Files(updates).filter(QRegularExpression("^(?!updatelist\\.xml$)"));
        };
    }

    qbtest::HttpStubThread remote;
};

// A package endless with no length or with a length far beyond its bound, and a list without
// end in an explicit check: the transfer stops at the bound and is aborted before the box.
TEST_F(UpdateBounds, EndlessBodiesAreAbortedBeforeTheBoxAndNothingBeyondTheBoundIsWritten)
{
    const struct {
        const char* what;
        bool list;
        HttpResponse response;
        qint64 cap;
    } rows[] = {
        {"a package without a length", false, HttpResponse::endless(), kPackageCap},
        {"a package announcing 1 TiB", false, HttpResponse::endless(qint64(1) << 40), kPackageCap},
        {"a package announcing a little more than it may hold", false, HttpResponse::endless(kPackageCap + 1),
         kPackageCap},
        {"a list without end, explicit check", true, HttpResponse::endless(), kListCap},
        {"a list announcing 1 TiB, explicit check", true, HttpResponse::endless(qint64(1) << 40), kListCap},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        remote.call([&](qbtest::HttpStub& s) { s.route("/big", row.response); });
        const qint64 sentBefore = remote.stub().bodyBytesSent();
        AtBox at;
        WatchTheBox(&at);
        qbtest::boxes().expect(836);
        {
            // A write beyond the bound would fail with "File too large" instead.
            qbtest::FileSizeLimit limit(rlim_t(row.cap + 4096));
            if (row.list) {
                QSettings().setValue("UpdateXMLdownload", remote.url("/big"));
                EXPECT_EQ(Check(true), nullptr);
            } else {
                ServeList(List(Product(kOwnId, "3.2.0.0", remote.url("/big").toUtf8())));
                CUpdate* dialog = Check(false);
                ASSERT_NE(dialog, nullptr);
                Download(dialog);
                EXPECT_TRUE(dialog->form().IDCDownload->isEnabled());
                delete dialog;
            }
        }
        ASSERT_TRUE(at.shown);
        EXPECT_TRUE(at.closedBeforeBox);
        EXPECT_EQ(at.sentWhileOpen, 0);
        EXPECT_LE(at.sent - sentBefore, row.cap + kSlack);
        EXPECT_TRUE(at.files.isEmpty()) << at.files.join(' ').toStdString();
        ASSERT_EQ(qbtest::boxes().ids(), std::vector<u32>{836});
        const std::string cause = qbtest::boxes().log()[0].argument;
        EXPECT_NE(cause.find("larger than " + std::to_string(row.cap) + " bytes"), std::string::npos) << cause;
        qbtest::boxes().clear();
        g_onBox = nullptr;
    }
}

// A download folder that cannot take the package: refused when the length is announced, and
// when the free space runs short while an endless body is written.
TEST_F(UpdateBounds, APackageTheFreeSpaceCannotHoldIsRefused)
{
    UPD_SetDownloadLimits(0, 0);  // the bound is not what stops these
    const qint64 room = 300 * 1024;
    const struct {
        const char* what;
        HttpResponse response;
        qint64 written;  // the most the download may write
    } rows[] = {
        {"announced: more than the room", HttpResponse::generated(qint64(64) << 20), 0},
        {"no length: the room runs short", HttpResponse::endless(), room},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        remote.call([&](qbtest::HttpStub& s) { s.route("/pkg.deb", row.response); });
        ServeList(List(Product(kOwnId, "3.2.0.0", remote.url("/pkg.deb").toUtf8())));
        CUpdate* dialog = Check(false);
        ASSERT_NE(dialog, nullptr);
        AtBox at;
        WatchTheBox(&at);
        qbtest::boxes().expect(836);
        {
            const OSAL_FILEIO saved = OSAL_oFileIO;
            g_nSpace = UPD_FREE_SPACE_RESERVE + room;
            g_pWrite = saved.write;
            OSAL_oFileIO.write = CountingWrite;
            OSAL_oFileIO.space = ShrinkingSpace;
            // What the stream's own buffer holds beside what was handed to it.
            qbtest::FileSizeLimit limit(rlim_t(row.written + 64 * 1024));
            Download(dialog);
            OSAL_oFileIO = saved;
        }
        ASSERT_TRUE(at.shown);
        EXPECT_TRUE(at.closedBeforeBox);
        EXPECT_TRUE(at.files.isEmpty()) << at.files.join(' ').toStdString();
        ASSERT_EQ(qbtest::boxes().ids(), std::vector<u32>{836});
        const std::string cause = qbtest::boxes().log()[0].argument;
        EXPECT_NE(cause.find("not enough free space"), std::string::npos) << cause;
        EXPECT_TRUE(dialog->form().IDCDownload->isEnabled());
        EXPECT_TRUE(Files(downloads).isEmpty());
        qbtest::boxes().clear();
        g_onBox = nullptr;
        delete dialog;
    }

    // With room enough, the same package arrives whole.
    remote.call([](qbtest::HttpStub& s) { s.route("/pkg.deb", HttpResponse::generated(1 << 20)); });
    CUpdate* dialog = Check(false);
    ASSERT_NE(dialog, nullptr);
    {
        const OSAL_FILEIO saved = OSAL_oFileIO;
        g_nSpace = UPD_FREE_SPACE_RESERVE + (2 << 20);
        g_pWrite = saved.write;
        OSAL_oFileIO.write = CountingWrite;
        OSAL_oFileIO.space = ShrinkingSpace;
        Download(dialog);
        OSAL_oFileIO = saved;
    }
    EXPECT_TRUE(qbtest::boxes().log().empty());
    EXPECT_EQ(Files(downloads), QStringList{"pkg.deb"});
    EXPECT_EQ(QFileInfo(downloads + "pkg.deb").size(), 1 << 20);
    delete dialog;
}

}  // namespace
