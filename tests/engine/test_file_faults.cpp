// File calls failing at chosen points of every whole-file operation (sort, setting and
// removing the password, merge, conversion, CSV import over an existing database, CSV
// export), through the operating-system layer's table of file calls: a read, an fsync, the
// link that names the new file and the rename that puts it in place fail at each of their
// calls in turn (sampled where there are many).  Afterwards the database is the complete old
// or new file, the message is the one for that failure, and no temporary file is left.  The
// same table forces the named temporary files and their exclusive creation.
#include <fcntl.h>
#include <stdlib.h>

#include <cerrno>

#include "filefaults.h"
#include "support_rewrites.h"

using namespace rewrites;
using qbtest::FileCall;
using qbtest::FileFaults;

namespace {

struct Outcome {
    Bytes db, device;
    std::vector<qbtest::Box> boxes;
    std::vector<std::string> left;
};

// Runs the operation on a fresh fixture; arm chooses the faults once the engine is open.
template <class Arm>
Outcome runWith(Op op, FileFaults& faults, Fixture& f, Arm arm)
{
    faults.reset();
    prepare(op, f, 40, 60);
    std::unique_ptr<CEngine> e = engineFor(op, f);
    faults.reset();
    arm(faults);
    qbtest::boxes().clear();
    qbtest::boxes().allowAny(OSAL_BTN_NO);
    run(op, f, e.get());
    Outcome out;
    out.db = readBytes(f.db);
    out.device = readBytes(f.device);
    out.boxes = qbtest::boxes().log();
    out.left = leftOver(f);
    return out;
}

std::vector<u32> idsOf(const std::vector<qbtest::Box>& boxes)
{
    std::vector<u32> ids;
    for (const qbtest::Box& b : boxes) ids.push_back(b.id);
    return ids;
}

bool oneOf(u32 id, std::initializer_list<u32> ids) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

std::string realPath(const std::string& path)
{
    char* real = realpath(path.c_str(), nullptr);
    std::string out = real ? real : path;
    free(real);
    return out;
}

// The messages a failure of that call shows (the k-th of its kind; file: what the failing
// read read).
void expectMessages(Op op, FileCall call, long k, const std::string& file, const Fixture& f,
                    const std::vector<u32>& ids)
{
    const bool readsDatabase = file == realPath(f.db);
    switch (call) {
    case FileCall::Fsync:
        // The new file cannot be made durable: not put in place (the CSV file: it cannot be
        // written).
        EXPECT_EQ(ids, (std::vector<u32>{op == Op::Merge ? 627u : op == Op::Export ? 673u : 645u}));
        return;
    case FileCall::Link:
    case FileCall::Rename:
        // The merge renames the desktop file first, then the device's new file.
        EXPECT_EQ(ids, std::vector<u32>{op == Op::Export ? 673u : op == Op::Merge && k > 1 ? 650u : 627u});
        return;
    default:
        break;
    }
    ASSERT_FALSE(ids.empty());
    switch (op) {
    case Op::Sort:
    case Op::Encrypt:
    case Op::Decrypt:
        EXPECT_EQ(ids, std::vector<u32>{637});  // the database is read in one piece
        break;
    case Op::Merge:
        // The desktop file (before the merge, and the merged one while it is sent), else the
        // device file or its copy.
        EXPECT_EQ(ids, std::vector<u32>{readsDatabase ? 638u : 642u});
        break;
    case Op::Convert:
        ASSERT_EQ(ids.size(), 1u);
        if (readsDatabase) {
            EXPECT_TRUE(oneOf(ids[0], {631, 639, 640, 641, 643})) << ids[0];
        } else {
            EXPECT_EQ(ids[0], 634u);  // the new file read back for its hash
        }
        break;
    case Op::Import:
        EXPECT_EQ(ids, (std::vector<u32>{672, 621}));
        break;
    case Op::Export:
        // The message of the header, descriptor or record read, then 620.
        EXPECT_EQ(ids.back(), 620u);
        EXPECT_TRUE(oneOf(ids.front(), {637, 639, 640, 641, 631, 643})) << ids.front();
        EXPECT_TRUE(ids.size() == 2 || (ids.size() == 3 && ids[1] == 634));
        break;
    }
}

// At most 12 of the calls 1..n: all of them, or an even spread from the first to the last.
std::vector<long> chosenCalls(long n)
{
    std::vector<long> out;
    const long most = 12;
    for (long i = 0; i < std::min(n, most); ++i) out.push_back(n <= most ? i + 1 : 1 + (n - 1) * i / (most - 1));
    return out;
}

class FileFaultsIn : public ::testing::TestWithParam<Op> {};

}  // namespace

TEST_P(FileFaultsIn, EveryOperationKeepsTheOldOrTheNewFile)
{
    const Op op = GetParam();
    tempFolder();
    FileFaults faults;
    Bytes expected;
    long count[static_cast<int>(FileCall::Count)] = {};
    {
        Fixture f;
        const Outcome clean = runWith(op, faults, f, [](FileFaults&) {});
        EXPECT_TRUE(clean.boxes.empty()) << idsOf(clean.boxes).front();
        EXPECT_TRUE(clean.left.empty());
        expected = clean.db;
        ASSERT_TRUE(isNew(op, f, expected, expected));
        for (FileCall c : {FileCall::Read, FileCall::Fsync, FileCall::Link, FileCall::Rename})
            count[static_cast<int>(c)] = faults.calls(c);
    }
    ASSERT_GT(count[static_cast<int>(FileCall::Read)], 0);
    if (op != Op::Export) {
        ASSERT_GT(count[static_cast<int>(FileCall::Fsync)], 0);
    }

    for (FileCall call : {FileCall::Read, FileCall::Fsync, FileCall::Link, FileCall::Rename}) {
        for (long k : chosenCalls(count[static_cast<int>(call)])) {
            SCOPED_TRACE(testing::Message() << name(op) << ": " << qbtest::fileCallName(call) << " " << k << " of "
                                            << count[static_cast<int>(call)] << " fails");
            Fixture f;
            std::string file;
            const Outcome out = runWith(op, faults, f, [&](FileFaults& ff) { ff.failCall(call, k); });
            if (call == FileCall::Read) {
                const std::vector<std::string> reads = faults.readFiles();
                ASSERT_GE(reads.size(), static_cast<size_t>(k));
                file = reads[static_cast<size_t>(k - 1)];
            }
            const bool old = out.db == f.oldDb;
            const bool fresh = isNew(op, f, out.db, expected);
            EXPECT_TRUE(old || fresh) << "partial database, " << out.db.size() << " bytes";
            expectMessages(op, call, k, file, f, idsOf(out.boxes));
            EXPECT_EQ(out.left, std::vector<std::string>{});
            if (op == Op::Merge) {
                // The device file changes only once the desktop holds the merge, into the whole of it.
                if (old) {
                    EXPECT_EQ(out.device, f.oldDevice);
                } else {
                    EXPECT_TRUE(out.device == f.oldDevice || out.device == out.db);
                }
            }
            removeLeftOvers(f);
        }
    }
}

// Where the file system has no unnamed temporary files, every new file is a named one made
// exclusively beside its target (a name already taken is passed over): the result is the
// same and nothing is left behind.
TEST_P(FileFaultsIn, NamedTemporaryFilesMadeExclusively)
{
    const Op op = GetParam();
    tempFolder();
    FileFaults faults;
    Bytes expected;
    {
        Fixture f;
        expected = runWith(op, faults, f, [](FileFaults&) {}).db;
    }
    Fixture f;
    const Outcome out = runWith(op, faults, f, [](FileFaults& ff) {
        ff.failOpens(O_TMPFILE, EOPNOTSUPP);
        ff.failOpens(O_CREAT | O_EXCL, EEXIST, 2);  // two names taken
    });
    EXPECT_TRUE(isNew(op, f, out.db, expected));
    EXPECT_TRUE(out.boxes.empty());
    EXPECT_EQ(out.left, std::vector<std::string>{});
    EXPECT_GE(faults.opensWith(O_TMPFILE), 1);
    EXPECT_GE(faults.opensWith(O_CREAT | O_EXCL), 3);
    EXPECT_EQ(faults.calls(FileCall::Link), 0);
    removeLeftOvers(f);
}

INSTANTIATE_TEST_SUITE_P(AllOperations, FileFaultsIn,
                         ::testing::Values(Op::Sort, Op::Encrypt, Op::Decrypt, Op::Merge, Op::Convert, Op::Import,
                                           Op::Export),
                         [](const ::testing::TestParamInfo<Op>& info) { return std::string(name(info.param)); });
