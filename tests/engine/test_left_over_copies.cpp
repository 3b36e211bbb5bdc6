// A rewrite killed at the link or the rename of its new file (the process ends inside the
// file call) leaves at most a complete copy of the database beside it, under the reserved
// name; the next open of a database of that folder removes it.  The database is the
// complete old file.  The same for a file system without unnamed files, where the named copy
// lives beside the database for the whole rewrite.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "filefaults.h"
#include "support_rewrites.h"

using namespace rewrites;

namespace {

enum class Kill { AtLink, AtRename, Halfway };

// Runs the sort in a child that dies at the chosen point.
void sortAndDie(const Fixture& f, Kill kill, bool named)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        static Kill s_kill;
        s_kill = kill;
        // Every call passes through the fault table; the kills below take its place for
        // theirs.  The child ends without the destructor, in _exit.
        qbtest::FileFaults faults;
        if (named) faults.failOpens(O_TMPFILE, EOPNOTSUPP);  // a file system without unnamed files
        OSAL_oFileIO.link = [](int fd, const char* path) {
            if (s_kill == Kill::AtLink) _exit(77);
            return OSAL_SystemFileIO().link(fd, path);
        };
        OSAL_oFileIO.rename = [](const char*, const char*) -> int { _exit(77); };
        OSAL_oFileIO.fsync = [](int fd) {
            if (s_kill == Kill::Halfway) _exit(77);
            return OSAL_SystemFileIO().fsync(fd);
        };
        qbtest::boxes().allowAny();
        std::unique_ptr<CEngine> e = openEngine(f.db);
        if (e) e->Sort(0, true, 1, false, true, nullptr, nullptr);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 77);
}

}  // namespace

TEST(LeftOverCopies, AKilledRewriteLeavesNoCopyAfterTheNextOpen)
{
    tempFolder();
    struct Case {
        const char* what;
        Kill kill;
        bool named;
        bool leavesCopy;
    };
    const Case cases[] = {
        {"killed at the link", Kill::AtLink, false, false},
        {"killed at the rename", Kill::AtRename, false, true},
        {"named copy, killed at the rename", Kill::AtRename, true, true},
        {"named copy, killed at the fsync", Kill::Halfway, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        prepare(Op::Sort, f, 40, 60);
        sortAndDie(f, c.kill, c.named);
        EXPECT_EQ(readBytes(f.db), f.oldDb);
        const std::vector<std::string> left = extraFiles(f.pc.path(), {"Base.qbd"});
        ASSERT_EQ(left.size(), c.leavesCopy ? 1u : 0u);
        if (c.leavesCopy) {
            EXPECT_NE(OSAL_ReplacementOwner(left[0].c_str()), 0) << left[0];
            EXPECT_GT(readBytes(f.pc.file(left[0])).size(), f.oldDb.size() / 2);  // the sorted copy, whole
        }
        // Opening another database of the folder cleans it.
        const std::string other = f.pc.file("Other.qbd");
        writeBytes(other, f.oldDb);
        EXPECT_TRUE(openEngine(other));
        EXPECT_EQ(extraFiles(f.pc.path(), {"Base.qbd", "Other.qbd"}), std::vector<std::string>{});
        EXPECT_EQ(readBytes(f.db), f.oldDb);
    }
}
