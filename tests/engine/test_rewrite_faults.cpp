// Faults during the whole-file rewrites from outside the program, without the file-call
// table's help: each rewrite (sort, setting and removing the password, merge, conversion of
// the previous version) runs in a child process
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

#include "filefaults.h"
#include "support_rewrites.h"

using namespace rewrites;

namespace {

const char* const kPassword = password();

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

// Runs the rewrite in this process (in the child).
void run(Op op, Fixture& f)
{
    std::unique_ptr<CEngine> e = engineFor(op, f);
    rewrites::run(op, f, e.get(), phaseTick, percentTick);
}

void cleanTemporaryFiles(Fixture& f)
{
    removeLeftOvers(f);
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
            EXPECT_EQ(convertedByHand(f.oldDb), expected);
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
            // The device file is untouched until the desktop holds the merge, then it is
            // the old file or the whole merged one.
            const Bytes dev = readBytes(f.device);
            if (old) {
                EXPECT_EQ(f.oldDevice, dev);
            } else {
                EXPECT_TRUE(dev == f.oldDevice || dev == now);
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
            if (op == Op::Merge) {
                const Bytes dev = readBytes(f.device);
                EXPECT_TRUE(dev == f.oldDevice || (now != f.oldDb && dev == now));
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
