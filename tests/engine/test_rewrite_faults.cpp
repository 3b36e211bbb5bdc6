// Faults during the whole-file rewrites, with no seam in the product: each rewrite (sort,
// setting and removing the password, merge, conversion of the previous version) runs in a
// child process
//   - whose file-size limit (RLIMIT_FSIZE, SIGXFSZ ignored) makes its writes fail at many
//     different points, and
//   - that dies (_exit from the progress callback) at many different points.
// Afterwards the database is the complete old file or the complete new one, never a partial
// one, and no temporary file is left beside it (nor in the temporary folder).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include "box_recorder.h"
#include "filefaults.h"
#include "engine.h"
#include "refmodel.h"
#include "support_sectest.h"
#include "test_env.h"

using namespace qbref;
using namespace sectest;

namespace {

const char* const kPassword = "fault password";

enum class Op { Sort, Encrypt, Decrypt, Merge, Convert };

const char* name(Op op)
{
    switch (op) {
    case Op::Sort: return "sort";
    case Op::Encrypt: return "encrypt";
    case Op::Decrypt: return "decrypt";
    case Op::Merge: return "merge";
    case Op::Convert: return "convert";
    }
    return "?";
}

// The progress callbacks count their calls and end the process at the chosen one.
long g_dieAt = 0;
long g_calls = 0;

void tick()
{
    if (++g_calls == g_dieAt) _exit(77);
}
bool phaseTick(unsigned, unsigned, const void*)
{
    tick();
    return false;
}
bool percentTick(unsigned, const void*)
{
    tick();
    return false;
}

// Previous-version file: 14-byte record headers (flag, count, length, i32 id, u32 time).
Bytes previousVersionFile(u32 records)
{
    Bytes f = makeHeader(records, 7, 0x01030000);
    Bytes dsc = makeDescriptors({"A", "B"});
    f.insert(f.end(), dsc.begin(), dsc.end());
    for (u32 i = 0; i < records; ++i) {
        Bytes data = makeFields({std::string(100 + i % 50, char('a' + i % 26)), std::to_string(i)});
        size_t at = f.size();
        f.resize(at + 14);
        f[at] = u8(i % 5 == 0);
        f[at + 1] = 2;
        putU32(f, at + 2, u32(data.size()));
        putU32(f, at + 6, 1000 + i);
        putU32(f, at + 10, 1600000000u + i);
        f.insert(f.end(), data.begin(), data.end());
    }
    return f;
}

// The same file converted, written from the description of the two formats.
Bytes convertedByHand(const Bytes& old)
{
    Bytes f(old.begin(), old.begin() + 180);
    putU32(f, 4, 0x01040000);
    size_t p = 180;
    const u32 n = old[p];
    size_t q = p + 1;
    for (u32 i = 0; i < n; ++i) q += 8 + old[q + 7];
    f.insert(f.end(), old.begin() + 180, old.begin() + q);
    while (q < old.size()) {
        const u32 len = getU32(old, q + 2);
        f.insert(f.end(), old.begin() + q, old.begin() + q + 6);
        f.insert(f.end(), old.begin() + q + 6, old.begin() + q + 10);
        f.insert(f.end(), 12, 0);
        f.insert(f.end(), old.begin() + q + 10, old.begin() + q + 14);
        f.insert(f.end(), 4, 0);
        f.insert(f.end(), old.begin() + q + 14, old.begin() + q + 14 + len);
        q += 14 + len;
    }
    return f;
}

struct Fixture {
    qbtest::TempDir pc;
    qbtest::TempDir dev;
    std::string db = pc.file("Base.qbd");
    std::string device = dev.file("BASE.QBD");
    Bytes oldDb, oldDevice;
    Db plain;  // records of the new file, where it is not known byte for byte
};

void prepare(Op op, Fixture& f)
{
    Db db = simpleDb(150, 4);
    for (Rec& r : db.recs) r.data = makeFields({std::string(120, 'q') + texts(r)[0], texts(r)[1]});
    f.plain = db;
    switch (op) {
    case Op::Sort:
    case Op::Encrypt:
        f.oldDb = buildDb(db);
        break;
    case Op::Decrypt:
        f.oldDb = buildDb(protect(db, kPassword, testDataKey(4)));
        break;
    case Op::Merge: {
        f.oldDb = buildDb(db);
        Db device = simpleDb(120, 5);
        for (Rec& r : device.recs) {
            r.time += 1;  // newer copies of the same ids
            r.data = makeFields({std::string(90, 'd') + texts(r)[0], "dev"});
        }
        f.oldDevice = buildDb(device);
        writeBytes(f.device, f.oldDevice);
        break;
    }
    case Op::Convert:
        f.oldDb = previousVersionFile(150);
        break;
    }
    writeBytes(f.db, f.oldDb);
}

// Runs the rewrite in this process (in the child).
void run(Op op, Fixture& f)
{
    try {
        switch (op) {
        case Op::Sort: {
            auto e = openEngine(f.db);
            if (e) e->Sort(0, true, 1, false, true, phaseTick, nullptr);
            break;
        }
        case Op::Encrypt: {
            auto e = openEngine(f.db);
            if (e) e->EncryptBase(percentTick, nullptr, kPassword);
            break;
        }
        case Op::Decrypt: {
            auto e = openEngine(f.db, kPassword);
            if (e) e->DecryptBase(percentTick, nullptr, kPassword);
            break;
        }
        case Op::Merge: {
            CEngine e(tempFolder(), false);
            OSAL_FILETIME t;
            OSAL_UnixTimeToFileTime(1700000000, &t);
            e.SyncFiles(phaseTick, nullptr, f.device.c_str(), f.db.c_str(), false, false, &t, nullptr);
            break;
        }
        case Op::Convert:
            ExecutePatchV13toV14(f.db.c_str());
            break;
        }
    } catch (int) {
    }
}

// Runs the rewrite in a child with a file-size limit (0: none) and a call to die at (0:
// none); returns the child's exit status.
int runInChild(Op op, Fixture& f, rlim_t limit, long dieAt)
{
    qbtest::boxes().allowAny(OSAL_BTN_NO);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        std::unique_ptr<qbtest::FileSizeLimit> guard;
        if (limit) guard.reset(new qbtest::FileSizeLimit(limit));
        g_dieAt = dieAt;
        g_calls = 0;
        run(op, f);
        _exit(int(g_calls % 64));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// Whether the bytes are the complete result of the rewrite.
bool isNew(Op op, const Fixture& f, const Bytes& now, const Bytes& expected)
{
    if (op != Op::Encrypt) return now == expected;
    Db dec;
    if (!unprotect(now, kPassword, dec)) return false;
    std::vector<Rec> valid;
    for (const Rec& r : f.plain.recs)
        if (!r.flag) valid.push_back(r);
    if (dec.recs.size() != valid.size() || getU32(now, 8) != valid.size() || fileHash(now) != getU64(now, 68))
        return false;
    for (size_t i = 0; i < valid.size(); ++i)
        if (dec.recs[i].data != valid[i].data || dec.recs[i].id != valid[i].id) return false;
    return true;
}

void cleanTemporaryFiles(Fixture& f)
{
    for (const std::string& n : extraFiles(f.pc.path(), {"Base.qbd"})) std::remove(f.pc.file(n).c_str());
    for (const std::string& n : extraFiles(tempFolder(), {})) std::remove((std::string(tempFolder()) + "/" + n).c_str());
}

class RewriteFaults : public ::testing::TestWithParam<Op> {};

}  // namespace

TEST_P(RewriteFaults, OldOrNewFileAfterFailedWritesAndDeaths)
{
    const Op op = GetParam();
    tempFolder();  // made before the children, so that they share it
    // The complete new file, from an undisturbed run.
    Bytes expected, expectedDevice;
    long calls = 0;
    {
        Fixture f;
        prepare(op, f);
        int status = runInChild(op, f, 0, 0);
        ASSERT_TRUE(WIFEXITED(status));
        expected = readBytes(f.db);
        expectedDevice = readBytes(f.device);
        ASSERT_NE(expected, f.oldDb);
        ASSERT_TRUE(isNew(op, f, expected, expected));
        if (op == Op::Convert) {
            // The converted file's hash is refreshed for the new record headers.
            Bytes byHand = convertedByHand(f.oldDb);
            putU64(byHand, 68, fileHash(byHand));
            EXPECT_EQ(byHand, expected);
        }
        if (op == Op::Merge) {
            EXPECT_EQ(expected, expectedDevice);
        }
        EXPECT_EQ(extraFiles(f.pc.path(), {"Base.qbd"}), std::vector<std::string>{});
        // Count the progress calls of a run in this process.
        Fixture g;
        prepare(op, g);
        g_dieAt = 0;
        g_calls = 0;
        qbtest::boxes().allowAny(OSAL_BTN_NO);
        run(op, g);
        calls = g_calls;
    }

    // Writes failing at many points: a file may not grow beyond the limit.
    const size_t size = std::max(expected.size(), size_t(1));
    int sawOld = 0, sawNew = 0;
    for (int step = 0; step <= 48; ++step) {
        const rlim_t limit = rlim_t(1 + size * step / 40 + (step % 3) * 7);
        Fixture f;
        prepare(op, f);
        int status = runInChild(op, f, limit, 0);
        SCOPED_TRACE(testing::Message() << name(op) << " limit " << limit);
        ASSERT_TRUE(WIFEXITED(status));
        const Bytes now = readBytes(f.db);
        const bool old = now == f.oldDb, fresh = isNew(op, f, now, expected);
        EXPECT_TRUE(old || fresh) << "partial database, " << now.size() << " bytes";
        sawOld += old;
        sawNew += fresh;
        EXPECT_EQ(extraFiles(f.pc.path(), {"Base.qbd"}), std::vector<std::string>{});
        EXPECT_EQ(extraFiles(tempFolder(), {}), std::vector<std::string>{});
        if (op == Op::Merge) {
            // The device copy is untouched until the desktop holds the merge, then a
            // prefix of it.
            const Bytes dev = readBytes(f.device);
            if (old) {
                EXPECT_EQ(f.oldDevice, dev);
            } else {
                EXPECT_TRUE(dev.size() <= now.size() && std::equal(dev.begin(), dev.end(), now.begin()));
            }
        }
        cleanTemporaryFiles(f);
    }
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);

    // Deaths at many points of the progress.
    if (calls > 0) {
        for (int step = 0; step <= 24; ++step) {
            const long dieAt = 1 + (calls - 1) * step / 24;
            Fixture f;
            prepare(op, f);
            int status = runInChild(op, f, 0, dieAt);
            SCOPED_TRACE(testing::Message() << name(op) << " dies at call " << dieAt << " of " << calls);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(77, WEXITSTATUS(status));
            const Bytes now = readBytes(f.db);
            EXPECT_TRUE(now == f.oldDb || isNew(op, f, now, expected)) << "partial database";
            // The new file has no name until it is renamed into place: a dead process leaves
            // nothing behind (the conversion has no progress to die in).
            EXPECT_EQ(extraFiles(f.pc.path(), {"Base.qbd"}), std::vector<std::string>{});
            EXPECT_EQ(extraFiles(tempFolder(), {}), std::vector<std::string>{});
            if (op == Op::Merge && now == f.oldDb) {
                EXPECT_EQ(f.oldDevice, readBytes(f.device));
            }
            cleanTemporaryFiles(f);
        }
    }
    // The database still opens.
    {
        Fixture f;
        prepare(op, f);
        runInChild(op, f, rlim_t(size / 2), 0);
        if (op != Op::Convert) {
            EXPECT_TRUE(openEngine(f.db, op == Op::Decrypt && readBytes(f.db) == f.oldDb ? kPassword : nullptr));
        }
        cleanTemporaryFiles(f);
    }
}

INSTANTIATE_TEST_SUITE_P(AllRewrites, RewriteFaults,
                         ::testing::Values(Op::Sort, Op::Encrypt, Op::Decrypt, Op::Merge, Op::Convert),
                         [](const ::testing::TestParamInfo<Op>& info) { return std::string(name(info.param)); });
