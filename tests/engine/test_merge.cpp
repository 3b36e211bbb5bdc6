// Record-level merge of two copies through the local backend (and the virtual folder): the
// scenario table, the merge model on random copies, refused copies, cancel in every phase,
// damaged device copies and a device file that cannot be written.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "box_recorder.h"
#include "filefaults.h"
#include "engine.h"
#include "hal.h"
#include "refmodel.h"
#include "support_sectest.h"
#include "test_env.h"
#include "vc.h"

using namespace qbref;
using namespace sectest;

namespace {

const u32 kYesNoInfo = 0x1 | OSAL_BTN_YES | OSAL_BTN_NO;

// Ids differ in their first byte alone, so equal id arguments mean versions of one record. The
// second field is fixed, which keeps the field count at 2 to match the two descriptors of dbOf.
Rec rec(u8 id, s64 time, u8 flag, const std::string& text)
{
    Rec r;
    r.id.fill(0);
    r.id[0] = id;
    r.time = time;
    r.flag = flag;
    r.fieldCount = 2;
    r.data = makeFields({text, "x"});
    return r;
}

// The header count is taken from recs, so it is right unless a test damages it afterwards. The
// reserved value lands at byte 12 of the header, where the scenario test reads it back.
Db dbOf(const std::vector<Rec>& recs, u32 reserved = 0)
{
    Db db;
    db.header = makeHeader(u32(recs.size()), reserved);
    db.dsc = makeDescriptors({"Name", "Note"});
    db.recs = recs;
    return db;
}

// Each side has a folder of its own, so leftover files can be checked per side. The folders must
// stay declared before the paths, whose initialisers use them.
struct Sides {
    qbtest::TempDir pc;
    qbtest::TempDir dev;
    std::string desktop = pc.file("Data.qbd");
    std::string device = dev.file("DATA.QBD");
};

// Returns -1 for a missing file, which no expected time equals, so the comparison fails rather
// than passing by chance.
time_t mtimeOf(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

// Runs the merge with an odd file time; answers no question unless told.
bool merge(Sides& s, bool purge, bool drop, ENGINE_PHASECALLBACK progress = nullptr, const void* context = nullptr,
           HAL_HANDLE connection = nullptr, s64 seconds = 1700000001)
{
    // A new engine for each merge, so no state carries over from one case to the next. Its
    // temporary folder is the one that expectNoTemporaryFiles wants empty.
    CEngine e(tempFolder(), false);
    OSAL_FILETIME t;
    // The default 1700000001 is odd on purpose: the tests expect 1700000000 on both files, which
    // shows that the time is brought down to an even second.
    OSAL_UnixTimeToFileTime(seconds, &t);
    // The device path goes before the desktop path; swapping them would reverse which side's
    // header and record order survive.
    return e.SyncFiles(progress, context, s.device.c_str(), s.desktop.c_str(), purge, drop, &t, connection);
}

// The list passed to extraFiles names what may be there. In the temporary folder nothing may
// remain, whether the merge succeeded, was refused or was stopped.
void expectNoTemporaryFiles(Sides& s)
{
    EXPECT_EQ(extraFiles(s.pc.path(), {"Data.qbd"}), std::vector<std::string>{});
    EXPECT_EQ(extraFiles(s.dev.path(), {"DATA.QBD"}), std::vector<std::string>{});
    EXPECT_EQ(extraFiles(tempFolder(), {}), std::vector<std::string>{});
}

// Both files hold the expected merge, byte for byte the same, with the same even time.
void expectMerged(Sides& s, const Db& desktop, const std::vector<Rec>& want)
{
    // Once both files are known to be equal, the checks below need to decode just one of them.
    const Bytes a = readBytes(s.desktop), b = readBytes(s.device);
    EXPECT_EQ(a, b);
    Db out;
    ASSERT_TRUE(parseDb(a, out));
    // Has to be fatal, since the loop indexes out.recs by the size of want. The order counts too:
    // records are compared position by position.
    ASSERT_EQ(want.size(), out.recs.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(want[i].id, out.recs[i].id) << i;
        EXPECT_EQ(want[i].time, out.recs[i].time) << i;
        EXPECT_EQ(want[i].flag, out.recs[i].flag) << i;
        EXPECT_EQ(want[i].data, out.recs[i].data) << i;
    }
    // The count at byte 8 must be the number of records really written, and the eight bytes at 68
    // the hash of the merged file.
    EXPECT_EQ(want.size(), getU32(a, 8));
    EXPECT_EQ(fileHash(a), getU64(a, 68));
    // The desktop header apart from count and hash, and the desktop table.
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + 8, desktop.header.begin()));
    // Bytes 8 to 11 are skipped because the merge rewrites the count there, and the range ends
    // before the hash at 68.
    EXPECT_TRUE(std::equal(a.begin() + 12, a.begin() + 68, desktop.header.begin() + 12));
    EXPECT_EQ(desktop.dsc, out.dsc);
    EXPECT_EQ(1700000000, mtimeOf(s.desktop));
    EXPECT_EQ(1700000000, mtimeOf(s.device));
    expectNoTemporaryFiles(s);
}

// Names the progress call at which to stop: the call-th one within the given phase, counted from
// 1. The callback counts in seen, which the test reads afterwards.
struct Stop {
    u32 phase;
    u32 call;
    u32 seen = 0;
};

// The callback gets its context as a pointer to const, but has to count in it; the cast is valid
// because the Stop object of the test is not const. Calls of other phases return false and are not
// counted.
bool stopAt(unsigned phase, unsigned, const void* context)
{
    Stop* s = static_cast<Stop*>(const_cast<void*>(context));
    if (phase != s->phase) return false;
    // True on exactly one call. If the merge went on calling in this phase, seen would pass call
    // and the test would notice.
    return ++s->seen == s->call;
}

class FakeFolder : public VC_CONTEXT {
public:
    // Reports the disconnect from within the close itself, as there is no other side whose answer
    // would have to be awaited.
    void VCClose() override { VCDisconnected(); }
};

// A connection to the virtual folder (a fake one), closed at the end of its scope.
class VirtualFolder {
public:
    VirtualFolder()
        : m_hConnection(HALInitMobile(CON_METHOD_LOCALFS, CON_PARTNER_VIRTUALFOLDER,
                                      static_cast<VC_CONTEXT*>(&m_oFolder), 0, nullptr, nullptr, false))
    {
    }
    ~VirtualFolder()
    {
        // The connection can be null when setting it up failed. The tests check for that after
        // construction, and the destructor still runs.
        if (m_hConnection) HALUninitMobile(m_hConnection);
    }
    // A copy would close the same connection a second time.
    VirtualFolder(const VirtualFolder&) = delete;
    VirtualFolder& operator=(const VirtualFolder&) = delete;
    // The handle stays owned by this object and must not be used after it is gone.
    HAL_HANDLE connection() const { return m_hConnection; }

private:
    FakeFolder m_oFolder;  // made before the connection and ended after it
    HAL_HANDLE m_hConnection;
};

}  // namespace

TEST(Merge, ScenarioTable)
{
    struct Case {
        const char* what;
        std::vector<Rec> desktop, device;
        bool purge, drop;
        std::vector<Rec> want;
    };
    // In the results the desktop records come first in their own order, followed by what the
    // device adds. An outdated version stays with flag 1: id 1 with times 100 and 200 gives the
    // old record flagged and the new one behind it. With drop, a device record whose id the
    // desktop lacks is left out; with purge, flagged records are left out, so of ids 1, 2 and 4
    // just the newer version of 2 remains.
    const std::vector<Case> cases = {
        {"edited on the device", {rec(1, 100, 0, "old")}, {rec(1, 200, 0, "new")}, false, false,
         {rec(1, 100, 1, "old"), rec(1, 200, 0, "new")}},
        {"deleted on the desktop", {rec(1, 190, 1, "a")}, {rec(1, 100, 0, "a")}, false, false,
         {rec(1, 190, 1, "a"), rec(1, 100, 1, "a")}},
        {"identical on both sides", {rec(1, 100, 0, "a"), rec(2, 5, 0, "b")}, {rec(2, 5, 0, "b"), rec(1, 100, 0, "a")},
         false, false, {rec(1, 100, 0, "a"), rec(2, 5, 0, "b")}},
        {"device only, kept", {rec(2, 1, 0, "b")}, {rec(3, 5, 0, "c")}, false, false,
         {rec(2, 1, 0, "b"), rec(3, 5, 0, "c")}},
        {"device only, dropped", {rec(2, 1, 0, "b")}, {rec(3, 5, 0, "c"), rec(2, 9, 0, "b2")}, false, true,
         {rec(2, 1, 1, "b"), rec(2, 9, 0, "b2")}},
        {"purge", {rec(1, 100, 1, "gone"), rec(2, 50, 0, "b")}, {rec(2, 60, 0, "b2"), rec(4, 7, 1, "d")}, true, false,
         {rec(2, 60, 0, "b2")}},
        {"three versions of one id", {rec(9, 10, 0, "v1"), rec(9, 30, 0, "v3")}, {rec(9, 20, 0, "v2")}, false, false,
         {rec(9, 10, 1, "v1"), rec(9, 30, 0, "v3"), rec(9, 20, 1, "v2")}},
        {"three versions, the oldest device copy never meets the desktop",
         {rec(9, 30, 0, "v3")}, {rec(9, 20, 0, "v2"), rec(9, 10, 0, "v1")}, false, true,
         {rec(9, 30, 0, "v3"), rec(9, 20, 1, "v2")}},
        {"both sides empty", {}, {}, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sides s;
        // The two sides get different reserved values, so the check at the end can tell whose
        // header was kept: it must be the desktop's 0xABCD.
        Db desktop = dbOf(c.desktop, 0xABCD);
        writeBytes(s.desktop, buildDb(desktop));
        writeBytes(s.device, buildDb(dbOf(c.device, 0x1111)));
        ASSERT_TRUE(merge(s, c.purge, c.drop));
        expectMerged(s, desktop, c.want);
        // The merge model gives the same.
        Db dk, dv;
        // The model works on parsed copies of the same bytes the files were built from. Checking
        // it against the hand-written results matters because the random test relies on the model
        // alone.
        ASSERT_TRUE(parseDb(buildDb(desktop), dk));
        ASSERT_TRUE(parseDb(buildDb(dbOf(c.device)), dv));
        std::vector<Rec> model = refMerge(dk.recs, dv.recs, c.purge, c.drop);
        ASSERT_EQ(model.size(), c.want.size());
        for (size_t i = 0; i < model.size(); ++i) {
            EXPECT_EQ(model[i].id, c.want[i].id) << i;
            EXPECT_EQ(model[i].time, c.want[i].time) << i;
            EXPECT_EQ(model[i].flag, c.want[i].flag) << i;
            EXPECT_EQ(model[i].data, c.want[i].data) << i;
        }
        EXPECT_EQ(0xABCDu, getU32(readBytes(s.desktop), 12));
    }
}

TEST(Merge, MatchesTheChainModelOnRandomCopies)
{
    // The fixed seed makes every run produce the same copies, so a failing round can be repeated.
    // Adding or removing a draw changes all rounds after it.
    std::mt19937 rng(31337);
    for (int round = 0; round < 250; ++round) {
        Sides s;
        Db desktop = randomDb(rng, 2, rng() % 15, 6, 4, 4);
        Db device = randomDb(rng, 2, rng() % 15, 6, 4, 4);
        writeBytes(s.desktop, buildDb(desktop));
        writeBytes(s.device, buildDb(device));
        // Drawn per round, so all four combinations of the two options can meet random data.
        const bool purge = rng() % 2, drop = rng() % 2;
        ASSERT_TRUE(merge(s, purge, drop)) << round;
        Db dk, dv;
        ASSERT_TRUE(parseDb(buildDb(desktop), dk));
        ASSERT_TRUE(parseDb(buildDb(device), dv));
        const std::vector<Rec> want = refMerge(dk.recs, dv.recs, purge, drop);
        expectMerged(s, desktop, want);
        // A fatal check inside expectMerged leaves that function, not this loop. The test
        // therefore looks for failures itself, adds the round number and stops at the first bad
        // round.
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "round " << round;
            return;
        }
    }
}

TEST(Merge, ProtectedCopiesMergeAsStored)
{
    // The same data key on both sides (the wrapped keys may differ: two passwords).
    Sides s;
    // One data key wrapped under two passwords: the records of both sides are encrypted alike and
    // can be merged without being decrypted.
    const Bytes key = testDataKey(5);
    Db desktop = protect(dbOf({rec(1, 10, 0, "a"), rec(2, 10, 0, "b")}), "desk", key);
    Db device = protect(dbOf({rec(2, 20, 0, "b2"), rec(3, 1, 0, "c")}), "phone", key);
    writeBytes(s.desktop, buildDb(desktop));
    writeBytes(s.device, buildDb(device));
    ASSERT_TRUE(merge(s, false, false));
    // Expected records are taken from the protected copies, so their data is compared in its
    // stored, encrypted form. Id 2 has time 10 on the desktop and 20 on the device, which is why
    // the desktop version gets flag 1.
    std::vector<Rec> want = {desktop.recs[0], desktop.recs[1], device.recs[0], device.recs[1]};
    want[1].flag = 1;
    expectMerged(s, desktop, want);
    Db plain;
    // The merged file keeps the desktop's wrapped key, so the desktop password must still open it.
    EXPECT_TRUE(unprotect(readBytes(s.desktop), "desk", plain));
}

TEST(Merge, RefusedCopiesLeaveBothFiles)
{
    // The box to expect, the answer given to it and what SyncFiles must then return.
    struct Case {
        const char* what;
        u32 question;
        u32 answer;
        bool result;
    };
    const Case cases[] = {
        {"device copy of the previous version", 642, OSAL_BTN_NO, false},
        {"device copy of the previous version, go on", 642, OSAL_BTN_YES, true},
        {"different data keys", 624, OSAL_BTN_NO, false},
        {"password on one side only", 624, OSAL_BTN_NO, false},
        {"device copy cut inside a record", 642, OSAL_BTN_NO, false},
        {"device record longer than the file", 642, OSAL_BTN_NO, false},
        {"device copy shorter than a header", 642, OSAL_BTN_NO, false},
        {"device fields that do not fill a record", 642, OSAL_BTN_NO, false},
        {"desktop copy damaged", 638, OSAL_BTN_NO, false},
        {"no desktop file", 635, OSAL_BTN_NO, false},
        {"no device file", 636, OSAL_BTN_NO, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qbtest::boxes().clear();
        Sides s;
        // The case text is more than a label: the lines below search it for words to decide which
        // damage to apply. Rewording a case can remove its damage or trigger another one.
        const std::string what = c.what;
        Db desktop = dbOf({rec(1, 10, 0, "a"), rec(2, 10, 0, "b")});
        Db device = dbOf({rec(1, 20, 0, "a2"), rec(3, 10, 0, "c")});
        if (what.find("keys") != std::string::npos) {
            desktop = protect(desktop, "pw", testDataKey(1));
            device = protect(device, "pw", testDataKey(2));
        }
        // Protects the desktop copy and leaves the device copy plain, so one side has a key and
        // the other has none.
        if (what.find("one side") != std::string::npos) desktop = protect(desktop, "pw", testDataKey(1));
        Bytes dk = buildDb(desktop), dv = buildDb(device);
        // Overwrites the version at byte 4. Both "previous version" cases match here and differ in
        // the answer alone.
        if (what.find("previous") != std::string::npos) putU32(dv, 4, 0x01030000);
        if (what.find("cut inside") != std::string::npos) dv.resize(dv.size() - 3);
        // The first record starts after the 180-byte header and the descriptors, with its stored
        // length at byte 2. 0x00010000 claims 65536 bytes, far more than this small file holds.
        if (what.find("longer") != std::string::npos) putU32(dv, 180 + device.dsc.size() + 2, 0x00010000);
        // 100 bytes are less than the 180 of a header.
        if (what.find("shorter") != std::string::npos) dv.resize(100);
        // Byte 30 of the record is the first byte of its data, the length of the first field. 0x40
        // claims 64 bytes, while the two texts take only a few.
        if (what.find("fields") != std::string::npos) dv[180 + device.dsc.size() + 30] = 0x40;
        if (what.find("desktop copy damaged") != std::string::npos) dk.resize(dk.size() - 1);
        // The two "no file" cases are compared with the whole text and simply leave their file
        // unwritten.
        if (what != "no desktop file") writeBytes(s.desktop, dk);
        if (what != "no device file") writeBytes(s.device, dv);
        qbtest::boxes().expect(c.question, c.answer);
        EXPECT_EQ(c.result, merge(s, false, false));
        // Exactly one question may be shown, including the case that is answered with Yes.
        ASSERT_EQ(1u, qbtest::boxes().log().size());
        const qbtest::Box box = qbtest::boxes().log()[0];
        EXPECT_EQ(kYesNoInfo, box.flags);
        // Box 635 must name the desktop file; 642, 636 and 624 must name the device file.
        if (c.question == 635) {
            EXPECT_EQ(s.desktop, box.argument);
        }
        if (c.question == 642 || c.question == 636 || c.question == 624) {
            EXPECT_EQ(s.device, box.argument);
        }
        // Holds for the Yes answer as well: the merge then returns true, yet both files keep their
        // bytes, so going on means skipping this merge.
        if (what != "no desktop file") {
            EXPECT_EQ(dk, readBytes(s.desktop));
        }
        if (what != "no device file") {
            EXPECT_EQ(dv, readBytes(s.device));
        }
        EXPECT_EQ(extraFiles(s.pc.path(), {"Data.qbd"}), std::vector<std::string>{});
        EXPECT_EQ(extraFiles(s.dev.path(), {"DATA.QBD"}), std::vector<std::string>{});
        EXPECT_EQ(extraFiles(tempFolder(), {}), std::vector<std::string>{});
    }
}

// The callback asks to stop at a chosen call. Wherever that happens, the merge must return false
// and clean up after itself.
TEST(Merge, StopInEveryPhase)
{
    struct Case {
        u32 phase, call;
        u32 question;  // 0: none
        bool desktopMerged;
    };
    // Phases 1 and 2 end in box 624; phase 3, phase 4 and the second call of phase 0 end in 666;
    // the very first call ends without a box. By phase 4 the desktop file has already been
    // replaced.
    const Case cases[] = {
        {0, 1, 0, false},   {0, 2, 666, false}, {1, 1, 624, false}, {1, 40, 624, false},
        {2, 3, 624, false}, {3, 1, 666, false}, {3, 70, 666, false}, {4, 1, 666, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << c.phase << " call " << c.call);
        qbtest::boxes().clear();
        Sides s;
        std::vector<Rec> a, b;
        // Ids 20 to 39 exist on both sides, and i % 3 gives the device times of 100, 101 and 102,
        // so there are equal times as well as newer ones. The lists must stay long enough for 40
        // calls in phase 1 and 70 in phase 3, or the chosen stop is never reached.
        for (u32 i = 0; i < 40; ++i) a.push_back(rec(u8(i), 100, 0, std::string(200, 'a')));
        for (u32 i = 20; i < 60; ++i) b.push_back(rec(u8(i), 100 + i % 3, 0, std::string(200, 'b')));
        const Bytes dk = buildDb(dbOf(a)), dv = buildDb(dbOf(b));
        writeBytes(s.desktop, dk);
        writeBytes(s.device, dv);
        if (c.question) qbtest::boxes().expect(c.question, OSAL_BTN_NO);
        Stop stop{c.phase, c.call};
        EXPECT_FALSE(merge(s, false, false, stopAt, &stop));
        // Proves two things: the phase got as far as the chosen call, and no further call of that
        // phase came after the stop.
        EXPECT_EQ(c.call, stop.seen);
        if (c.question) {
            ASSERT_EQ(1u, qbtest::boxes().log().size());
            // 624 names the device file; the text of 666 names no file, so it carries none.
            if (c.question == 624) {
                EXPECT_EQ(s.device, qbtest::boxes().log()[0].argument);
            } else {
                EXPECT_FALSE(qbtest::boxes().log()[0].hasArgument);
            }
        }
        // The device file is replaced only at the very end: a stop before leaves it as it was.
        EXPECT_EQ(dv, readBytes(s.device));
        if (!c.desktopMerged) {
            EXPECT_EQ(dk, readBytes(s.desktop));
        } else {
            // A stop in phase 4 leaves a finished desktop merge behind. Its record count is
            // compared with the model's.
            Db dka, dva;
            ASSERT_TRUE(parseDb(dk, dka));
            ASSERT_TRUE(parseDb(dv, dva));
            Db out;
            ASSERT_TRUE(parseDb(readBytes(s.desktop), out));
            EXPECT_EQ(refMerge(dka.recs, dva.recs, false, false).size(), out.recs.size());
        }
        expectNoTemporaryFiles(s);
    }
}

// The device's new file fills up halfway (its folder has no room): the desktop holds the
// merge, the device keeps its old file whole, and the failure is shown with its reason.  Through the virtual
// folder, where the new file is made durable, an fsync failing there ends the same way.
TEST(Merge, ADeviceFileThatCannotBeWrittenStaysWhole)
{
    // One connection serves both virtual folder cases, so the second also shows that it is still
    // usable after the failure of the first.
    VirtualFolder virtualFolder;
    ASSERT_NE(nullptr, virtualFolder.connection());
    std::vector<Rec> a, b;
    // Ids 50 to 99 are on both sides with newer device versions. The merge keeps the outdated ones
    // too, so it has 100 + 150 = 250 records of more than 150 bytes each, over 37000 bytes in all.
    for (u32 i = 0; i < 100; ++i) a.push_back(rec(u8(i), 100, 0, std::string(150, 'a')));
    for (u32 i = 50; i < 200; ++i) b.push_back(rec(u8(i), 200, 0, std::string(150, 'b')));
    const Bytes oldDesktop = buildDb(dbOf(a)), oldDevice = buildDb(dbOf(b));
    Db dk, dv;
    ASSERT_TRUE(parseDb(oldDesktop, dk));
    ASSERT_TRUE(parseDb(oldDevice, dv));
    const std::vector<Rec> want = refMerge(dk.recs, dv.recs, false, false);

    struct Case {
        const char* what;
        HAL_HANDLE connection;
        bool full;  // else the second fsync fails (the desktop's is the first)
    };
    for (const Case& c : {Case{"full, local file system", nullptr, true},
                          Case{"full, virtual folder", virtualFolder.connection(), true},
                          Case{"fsync, virtual folder", virtualFolder.connection(), false}}) {
        SCOPED_TRACE(c.what);
        qbtest::boxes().clear();
        Sides s;
        writeBytes(s.desktop, oldDesktop);
        writeBytes(s.device, oldDevice);

        qbtest::boxes().expect(650, OSAL_BTN_NO);
        // Starts as true, so the false expected below has to come from the merge.
        bool result = true;
        {
            // The inner block limits the faults to the merge itself; the checks behind it read the
            // files without them.
            qbtest::FileFaults faults;
            // The limit of 12288 bytes is well below the size of the merged file, so writing in
            // the device folder fails partway through.
            if (c.full)
                faults.failWritesIn(s.dev.path(), 12 * 1024);
            else
                faults.failCall(qbtest::FileCall::Fsync, 2);
            result = merge(s, false, false, nullptr, nullptr, c.connection);
        }
        EXPECT_FALSE(result);
        // The box names the device file and the system's reason.
        ASSERT_EQ(1u, qbtest::boxes().log().size());
        EXPECT_EQ(s.device, qbtest::boxes().log()[0].argument);
        // A full folder must be reported as ENOSPC and the failed fsync as EIO, so the reason has
        // to survive until the box is shown.
        EXPECT_EQ(std::strerror(c.full ? ENOSPC : EIO), qbtest::boxes().log()[0].detail);
        const Bytes merged = readBytes(s.desktop);
        Db out;
        ASSERT_TRUE(parseDb(merged, out));
        // The desktop is complete before the device file is written, so the failure must not cost
        // it any record.
        ASSERT_EQ(want.size(), out.recs.size());
        for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(want[i].data, out.recs[i].data);
        EXPECT_EQ(1700000000, mtimeOf(s.desktop));
        // The old device file must still be there byte for byte, neither shortened nor partly
        // overwritten.
        EXPECT_EQ(oldDevice, readBytes(s.device));
        expectNoTemporaryFiles(s);
    }
}

TEST(Merge, ThroughTheVirtualFolder)
{
    // Declared before the sides, so the connection is closed after their folders are gone.
    VirtualFolder folder;
    ASSERT_NE(nullptr, folder.connection());
    Sides s;
    Db desktop = dbOf({rec(1, 100, 0, "old"), rec(2, 3, 0, "b")});
    writeBytes(s.desktop, buildDb(desktop));
    writeBytes(s.device, buildDb(dbOf({rec(1, 200, 0, "new")})));
    EXPECT_TRUE(merge(s, false, false, nullptr, nullptr, folder.connection()));
    // Uses the same check as the local merges: the result must not depend on the way the device
    // file is reached.
    expectMerged(s, desktop, {rec(1, 100, 1, "old"), rec(2, 3, 0, "b"), rec(1, 200, 0, "new")});
}

TEST(Merge, ADeviceFileThatIsTheDesktopFileIsRefused)
{
    Sides s;
    const Bytes dk = buildDb(dbOf({rec(1, 10, 0, "a"), rec(2, 10, 0, "b")}));
    writeBytes(s.desktop, dk);
    // The link gives one file two names. Treating it as two copies would merge the file with
    // itself and replace it through both paths.
    ASSERT_EQ(0, ::symlink(s.desktop.c_str(), s.device.c_str()));
    qbtest::boxes().expect(624, OSAL_BTN_NO);
    EXPECT_FALSE(merge(s, false, false));
    // The refusal has to come before anything is written, as a write to either path would change
    // the one file.
    EXPECT_EQ(dk, readBytes(s.desktop));
    EXPECT_EQ(extraFiles(s.pc.path(), {"Data.qbd"}), std::vector<std::string>{});
}

TEST(Merge, HeaderCountsAreNotTrusted)
{
    Sides s;
    Db desktop = dbOf({rec(1, 10, 0, "a")});
    Bytes dk = buildDb(desktop);
    Bytes dv = buildDb(dbOf({rec(2, 10, 0, "b"), rec(3, 10, 0, "c")}));
    putU32(dk, 8, 0xFFFFFFF0u);  // damaged counts: the records decide
    putU32(dv, 8, 0xFFFFFFF0u);
    writeBytes(s.desktop, dk);
    writeBytes(s.device, dv);
    ASSERT_TRUE(merge(s, false, false));
    // Takes the header as written to disk, damaged count included. expectMerged skips those four
    // bytes in the comparison and wants the real count of 3 there.
    desktop.header = Bytes(dk.begin(), dk.begin() + 180);
    expectMerged(s, desktop, {rec(1, 10, 0, "a"), rec(2, 10, 0, "b"), rec(3, 10, 0, "c")});
}

TEST(Merge, AWrappedKeyOverTheHashBytesIsKept)
{
    // A security block with a 64-byte wrapped key: the hash has no bytes of its own and the
    // key must come through the merge unchanged.
    Sides s;
    Db desktop = dbOf({rec(1, 10, 0, "a")});
    Db device = dbOf({rec(1, 20, 0, "b")});
    for (Db* d : {&desktop, &device}) {
        putU32(d->header, 16, 0x02000040u);
        // The key fills bytes 20 to 83 and so covers the hash position 68 to 75, which holds key
        // bytes 48 to 55. Writing a hash there would destroy the key.
        for (u32 i = 0; i < 64; ++i) d->header[20 + i] = u8(0xC0 + i);
        for (u32 i = 0; i < 32; ++i) d->header[148 + i] = u8(i * 5);
        for (Rec& r : d->recs) r.data = Bytes(16, 0x3C);  // one cipher block each
    }
    writeBytes(s.desktop, buildDb(desktop, false));
    writeBytes(s.device, buildDb(device, false));
    ASSERT_TRUE(merge(s, false, false));
    const Bytes out = readBytes(s.desktop);
    // Compares everything from byte 16 to the end of the header, so a single changed key byte
    // fails. expectMerged does not fit here because it wants a hash at byte 68.
    EXPECT_TRUE(std::equal(desktop.header.begin() + 16, desktop.header.end(), out.begin() + 16));
    EXPECT_EQ(out, readBytes(s.device));
    Db parsed;
    ASSERT_TRUE(parseDb(out, parsed));
    // Both records share id 1 with times 10 and 20, and both versions are kept.
    EXPECT_EQ(2u, parsed.recs.size());
}

TEST(Merge, HandBuiltFixtureGivesTheExpectedBytes)
{
    // tests/data/merge: two copies and the merged file, made by make_fixtures.py from the
    // file format and the chain walk.
    const std::string data = std::string(QB_TEST_DATA) + "/merge/";
    Sides s;
    writeBytes(s.desktop, readBytes(data + "desktop.qbd"));
    writeBytes(s.device, readBytes(data + "device.qbd"));
    const Bytes want = readBytes(data + "merged.qbd");
    // Stops here if the expected file could not be read or is empty, before anything is compared
    // with it.
    ASSERT_FALSE(want.empty());
    ASSERT_TRUE(merge(s, false, false));
    // The whole file is compared, count and hash included, so a change of the file format or of
    // the merge order needs new fixtures.
    EXPECT_EQ(want, readBytes(s.desktop));
    EXPECT_EQ(want, readBytes(s.device));
    EXPECT_EQ(1700000000, mtimeOf(s.desktop));
    EXPECT_EQ(1700000000, mtimeOf(s.device));
}
