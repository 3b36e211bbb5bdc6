// A failure keeps its cause: a full disk (ENOSPC through the file-call table) at a record
// write, at the header, at the fsync of the finished file and a rename across volumes each
// show the message of the stage that failed, with the system's reason as the box's detail
// text, and the database stays as it was.
#include <cerrno>
#include <cstring>
#include <functional>

#include "filefaults.h"
#include "support_rewrites.h"

using namespace rewrites;
using qbtest::FileCall;
using qbtest::FileFaults;

namespace {

struct Stage {
    const char* what;
    std::function<void(FileFaults&)> arm;
    u32 message;  // the first box
    int error;    // its reason
};

// The writer writes the header and descriptor table with a call of its own, then the records;
// the count and the hash are written into the header when the records are complete.
const Stage kStages[] = {
    {"a record write", [](FileFaults& ff) { ff.failCall(FileCall::Write, 2, ENOSPC); }, 651, ENOSPC},
    {"the header", [](FileFaults& ff) { ff.failCall(FileCall::Write, 1, ENOSPC); }, 645, ENOSPC},
    {"the record count in the header", [](FileFaults& ff) { ff.failWriteOf(8, 1, ENOSPC); }, 645, ENOSPC},
    {"the fsync of the finished file", [](FileFaults& ff) { ff.failCall(FileCall::Fsync, 1, ENOSPC); }, 645, ENOSPC},
    {"the rename over the database", [](FileFaults& ff) { ff.failCall(FileCall::Rename, 1, EXDEV); }, 627, EXDEV},
};

class FailureCause : public ::testing::TestWithParam<Op> {};

}  // namespace

TEST_P(FailureCause, EachStageShowsItsMessageAndTheSystemsReason)
{
    const Op op = GetParam();
    tempFolder();
    for (const Stage& stage : kStages) {
        SCOPED_TRACE(stage.what);
        Fixture f;
        prepare(op, f, 20, 40);
        std::unique_ptr<CEngine> e = engineFor(op, f);
        qbtest::boxes().clear();
        qbtest::boxes().allowAny();
        {
            FileFaults faults;
            stage.arm(faults);
            run(op, f, e.get());
        }
        const std::vector<qbtest::Box> log = qbtest::boxes().log();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0].id, stage.message);
        EXPECT_EQ(log[0].detail, std::strerror(stage.error));
        // A follow-up of the operation (the sort's 623 after a record) has no reason of its own.
        for (size_t k = 1; k < log.size(); ++k) EXPECT_EQ(log[k].detail, "") << log[k].id;
        if (op == Op::Sort && stage.message == 651) {
            EXPECT_EQ(qbtest::boxes().ids(), (std::vector<u32>{651, 623}));
        }
        EXPECT_TRUE(readBytes(f.db) == f.oldDb) << "the database changed";
        EXPECT_EQ(leftOver(f), std::vector<std::string>{});
        removeLeftOvers(f);
    }
}

INSTANTIATE_TEST_SUITE_P(Rewrites, FailureCause, ::testing::Values(Op::Sort, Op::Encrypt, Op::Import),
                         [](const ::testing::TestParamInfo<Op>& info) { return std::string(name(info.param)); });

// A file of more than 8 MiB is made durable piece by piece while it is written: a failure of
// such an early fsync fails the rewrite with the records' message and its reason (the final
// fsync of the same descriptor would no longer report it), and the database stays.
TEST(FailureCause, AnEarlyFsyncOfALargeFile)
{
    tempFolder();
    for (Op op : {Op::Sort}) {  // the writer every rewrite uses
        Fixture f;
        prepare(op, f, 5000, 150, 10);
        ASSERT_GT(f.oldDb.size(), 12u << 20);  // more than 8 MiB kept
        std::unique_ptr<CEngine> e = engineFor(op, f);
        qbtest::boxes().clear();
        qbtest::boxes().allowAny();
        {
            FileFaults faults;
            faults.failCall(FileCall::Fsync, 1, EIO);
            run(op, f, e.get());
        }
        const std::vector<qbtest::Box> log = qbtest::boxes().log();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0].id, 651u);
        EXPECT_EQ(log[0].detail, std::strerror(EIO));
        EXPECT_TRUE(readBytes(f.db) == f.oldDb) << "the database changed";
        EXPECT_EQ(leftOver(f), std::vector<std::string>{});
        removeLeftOvers(f);
    }
}

// A message shown without a cause has no detail text, and a cause is shown once only.
TEST(FailureCause, ACauseBelongsToTheIdRaisedWithIt)
{
    qbtest::boxes().allowAny();
    try {
        FailureRaise(MSGID_CANT_WRITE_DATABASE_HEADER, FAILURE_STAGE_HEADER, ENOSPC);
    } catch (int id) {
        EXPECT_EQ(id, MSGID_CANT_WRITE_DATABASE_HEADER);
        EXPECT_EQ(FailureLastCause().stage, FAILURE_STAGE_HEADER);
        ReportFailure(MSGID_CANT_RENAME_TEMPORARY_DATABASE, "x");  // another id: no reason
    }
    try {
        FailureRaise(MSGID_CANT_WRITE_DATABASE_HEADER, FAILURE_STAGE_FLUSH, EIO);
    } catch (int id) {
        try {
            FailureRaiseAs(MSGID_CANT_RENAME_TEMPORARY_DATABASE, id);
        } catch (int outer) {
            ReportFailure(outer, "x");  // the cause went with the new id
        }
    }
    ReportFailure(MSGID_CANT_RENAME_TEMPORARY_DATABASE, "x");  // shown once: nothing kept
    const std::vector<qbtest::Box> log = qbtest::boxes().log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].detail, "");
    EXPECT_EQ(log[1].detail, std::strerror(EIO));
    EXPECT_EQ(log[2].detail, "");
}
