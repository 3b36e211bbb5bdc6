// The merge with the device reached over the sync protocol (a loopback sync server serving
// a folder): a normal merge, replies that carry fewer bytes than asked or none at all, the
// local copy of the device file failing, and a write to the device that fails.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include "box_recorder.h"
#include "engine.h"
#include "filefaults.h"
#include "hal.h"
#include "nc.h"
#include "refmodel.h"
#include "support_sectest.h"
#include "syncserver.h"
#include "test_env.h"

using namespace qbref;
using namespace sectest;

namespace {

Rec rec(u32 id, s64 time, const std::string& text)
{
    Rec r;
    r.id.fill(0);
    r.id[0] = u8(id >> 8);
    r.id[1] = u8(id);
    r.time = time;
    r.fieldCount = 1;
    r.data = makeFields({text});
    return r;
}

class MergeNetwork : public ::testing::Test {
protected:
    void SetUp() override
    {
        NCSetTimeouts(3000, 3000);
        ASSERT_TRUE(server.start());
        server.setKeepRaw(false);
        connection = HALInitMobile(CON_METHOD_WLAN, CON_PARTNER_IPHONE, nullptr, server.port(), "127.0.0.1",
                                   nullptr, false);
        ASSERT_NE(nullptr, connection);
        ASSERT_EQ(1, HALLogin(connection, 0));
        // Enough records for several 8192-byte chunks each way.
        std::vector<Rec> a, b;
        for (u32 i = 0; i < 300; ++i) a.push_back(rec(i, 100, std::string(60, 'a')));
        for (u32 i = 200; i < 500; ++i) b.push_back(rec(i, i % 2 ? 150 : 100, std::string(60, 'b')));
        desktop.header = makeHeader(0);
        desktop.dsc = makeDescriptors({"Name"});
        desktop.recs = a;
        device = desktop;
        device.recs = b;
        writeBytes(pc.file("Data.qbd"), buildDb(desktop));
        writeBytes(dev.file("DATA.QBD"), buildDb(device));
        Db dk, dv;
        ASSERT_TRUE(parseDb(buildDb(desktop), dk));
        ASSERT_TRUE(parseDb(buildDb(device), dv));
        want = refMerge(dk.recs, dv.recs, false, false);
    }
    void TearDown() override
    {
        if (connection) HALUninitMobile(connection);
        server.stop();
        NCSetTimeouts(0, 0);
    }
    bool merge(ENGINE_PHASECALLBACK progress = nullptr, const void* context = nullptr)
    {
        CEngine e(tempFolder(), false);
        OSAL_FILETIME t;
        OSAL_UnixTimeToFileTime(1700000003, &t);
        return e.SyncFiles(progress, context, "/DATA.QBD", pc.file("Data.qbd").c_str(), false, false, &t, connection);
    }
    size_t reads() const
    {
        const std::vector<u32> commands = server.commands();
        return static_cast<size_t>(std::count(commands.begin(), commands.end(), u32(NC_CMD_READ)));
    }
    void expectDesktopMerged()
    {
        Db out;
        ASSERT_TRUE(parseDb(readBytes(pc.file("Data.qbd")), out));
        ASSERT_EQ(want.size(), out.recs.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(want[i].id, out.recs[i].id);
            EXPECT_EQ(want[i].flag, out.recs[i].flag);
        }
    }
    void expectNoTemporaryFiles()
    {
        EXPECT_EQ(extraFiles(pc.path(), {"Data.qbd"}), std::vector<std::string>{});
        EXPECT_EQ(extraFiles(tempFolder(), {}), std::vector<std::string>{});
    }

    qbtest::TempDir pc, dev;
    qbtest::SyncServer server{dev.path()};
    HAL_HANDLE connection = nullptr;
    Db desktop, device;
    std::vector<Rec> want;
};

}  // namespace

TEST_F(MergeNetwork, BothCopiesEndEqual)
{
    ASSERT_TRUE(merge());
    expectDesktopMerged();
    EXPECT_EQ(readBytes(pc.file("Data.qbd")), readBytes(dev.file("DATA.QBD")));
    struct stat st;
    ASSERT_EQ(0, ::stat(pc.file("Data.qbd").c_str(), &st));
    EXPECT_EQ(1700000002, st.st_mtime);
    expectNoTemporaryFiles();
    EXPECT_EQ(0u, server.openFiles());
    EXPECT_TRUE(server.violations().empty());
}

TEST_F(MergeNetwork, ShortRepliesAreReadOnUntilTheFileIsComplete)
{
    server.script(qbtest::SyncFault{qbtest::SyncFault::ShortRead, NC_CMD_READ, 100, ""});
    ASSERT_TRUE(merge());
    expectDesktopMerged();
    EXPECT_EQ(readBytes(pc.file("Data.qbd")), readBytes(dev.file("DATA.QBD")));
}

TEST_F(MergeNetwork, AnEmptyReplyEndsTheCopy)
{
    const Bytes dk = readBytes(pc.file("Data.qbd")), dv = readBytes(dev.file("DATA.QBD"));
    server.script(qbtest::SyncFault{qbtest::SyncFault::ShortRead, NC_CMD_READ, 0, ""});
    qbtest::boxes().expect(642, OSAL_BTN_NO);
    EXPECT_FALSE(merge());
    EXPECT_EQ(dk, readBytes(pc.file("Data.qbd")));
    EXPECT_EQ(dv, readBytes(dev.file("DATA.QBD")));
    expectNoTemporaryFiles();
}

TEST_F(MergeNetwork, AFailedWriteToTheDeviceKeepsEveryRecordOnTheDesktop)
{
    server.script(qbtest::SyncFault{qbtest::SyncFault::CloseNow, NC_CMD_WRITE, 0, ""});
    qbtest::boxes().allowAny(OSAL_BTN_NO);
    EXPECT_FALSE(merge());
    const std::vector<u32> ids = qbtest::boxes().ids();
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(650u, ids.back());
    expectDesktopMerged();
    expectNoTemporaryFiles();
}

// The merge's local copy of the device file cannot be written (646), or, named, cannot be
// removed at the end (626, naming that copy): the desktop file stays as it was, nothing is
// left behind.
TEST_F(MergeNetwork, TheLocalCopyOfTheDeviceFileFails)
{
    const Bytes dk = readBytes(pc.file("Data.qbd")), dv = readBytes(dev.file("DATA.QBD"));
    struct Case {
        const char* what;
        void (*arm)(qbtest::FileFaults&);
        u32 message;
    };
    const Case cases[] = {
        {"646 its header cannot be written", [](qbtest::FileFaults& ff) { ff.failWriteOf(180); }, 646},
        {"626 a named copy cannot be removed",
         [](qbtest::FileFaults& ff) {
             ff.failOpens(O_TMPFILE, EOPNOTSUPP);
             ff.failCall(qbtest::FileCall::Remove, 1);
         },
         626},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qbtest::boxes().clear();
        qbtest::boxes().expect(c.message, OSAL_BTN_NO);
        {
            qbtest::FileFaults faults;
            c.arm(faults);
            EXPECT_FALSE(merge());
        }
        const std::vector<qbtest::Box> log = qbtest::boxes().log();
        ASSERT_EQ(1u, log.size());
        if (c.message == 626) {
            EXPECT_EQ(0u, log[0].argument.find(tempFolder())) << log[0].argument;
        }
        EXPECT_EQ(dk, readBytes(pc.file("Data.qbd")));
        EXPECT_EQ(dv, readBytes(dev.file("DATA.QBD")));
        expectNoTemporaryFiles();
    }
}

// The device copy is outside input: its header is read and checked before anything else is
// fetched, and a size the temporary folder cannot hold is refused there (642), quickly, with
// nothing large written.
TEST_F(MergeNetwork, TheDeviceCopyIsCheckedAtItsHeaderBeforeItIsFetched)
{
    // The copy of phase 0 is bounded here: a merge that fetched more than a few pieces would
    // ask 666 (not expected) instead of hanging on an endless file.
    struct Pieces {
        static bool count(unsigned phase, unsigned, const void* context)
        {
            int& n = *static_cast<int*>(const_cast<void*>(context));
            return phase == 0 && ++n > 4;
        }
    };
    const Bytes dk = readBytes(pc.file("Data.qbd"));
    {
        SCOPED_TRACE("an endless file the temporary folder has no room for");
        qbtest::FileFaults faults;
        faults.setFreeSpace(64 << 20);
        server.setAnnouncedSize(0xFFFFFFF0u);
        server.clearLog();
        qbtest::boxes().expect(642, OSAL_BTN_NO);
        int pieces = 0;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(merge(Pieces::count, &pieces));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
        EXPECT_EQ(1u, reads());  // the header
        server.setAnnouncedSize(0);
    }
    {
        SCOPED_TRACE("no database");
        writeBytes(dev.file("DATA.QBD"), Bytes(1 << 20, 0x5A));
        server.clearLog();
        qbtest::boxes().expect(642, OSAL_BTN_NO);
        int pieces = 0;
        EXPECT_FALSE(merge(Pieces::count, &pieces));
        EXPECT_EQ(1u, reads());
        EXPECT_EQ(Bytes(1 << 20, 0x5A), readBytes(dev.file("DATA.QBD")));
    }
    EXPECT_EQ(dk, readBytes(pc.file("Data.qbd")));
    expectNoTemporaryFiles();
    EXPECT_EQ(0u, server.openFiles());
}
