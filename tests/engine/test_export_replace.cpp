// The CSV export writes its file beside the target and renames it over it when complete: an
// export over an existing CSV file that fails at any point (a full disk at a write, at the
// fsync, the naming or the rename; a character the chosen set cannot hold) leaves the old
// file byte for byte and nothing beside it.  A new CSV file is as private as the database
// (0600); a device given as the target is written, never replaced.
#include <sys/stat.h>

#include <cerrno>
#include <functional>

#include "filefaults.h"
#include "support_rewrites.h"

using namespace rewrites;
using qbtest::FileCall;
using qbtest::FileFaults;

namespace {

const std::string kOld = "an older export\n";

std::vector<u32> exportWith(Fixture& f, const std::function<void(FileFaults&)>& arm, u32 encoding = CSV_ENCODING_UTF8)
{
    qbtest::boxes().clear();
    qbtest::boxes().allowAny();
    FileFaults faults;
    arm(faults);
    CEngine exporter(tempFolder(), false);
    exporter.ExportDataBase(f.csv.c_str(), f.db.c_str(), ',', nullptr, nullptr, 0, encoding);
    return qbtest::boxes().ids();
}

}  // namespace

TEST(ExportReplace, AFailedExportLeavesTheOldCsvFile)
{
    tempFolder();
    // The writes of a whole export, counted once.
    long writes = 0;
    {
        Fixture f;
        prepare(Op::Export, f, 60, 40);
        qbtest::writeFile(f.csv, kOld);
        FileFaults faults;
        CEngine exporter(tempFolder(), false);
        ASSERT_TRUE(exporter.ExportDataBase(f.csv.c_str(), f.db.c_str(), ',', nullptr, nullptr, 0, CSV_ENCODING_UTF8));
        writes = faults.calls(FileCall::Write);
        EXPECT_NE(qbtest::readFile(f.csv), kOld);
    }
    ASSERT_GT(writes, 0);
    struct Case {
        std::string what;
        std::function<void(FileFaults&)> arm;
        std::vector<u32> boxes;
    };
    std::vector<Case> cases;
    for (long k : {1L, (writes + 1) / 2, writes})
        cases.push_back({"write " + std::to_string(k) + " of " + std::to_string(writes),
                         [k](FileFaults& ff) { ff.failCall(FileCall::Write, k, ENOSPC); }, {673, 620}});
    cases.push_back({"fsync", [](FileFaults& ff) { ff.failCall(FileCall::Fsync, 1, ENOSPC); }, {673}});
    cases.push_back({"link", [](FileFaults& ff) { ff.failCall(FileCall::Link, 1, ENOSPC); }, {673}});
    cases.push_back({"rename", [](FileFaults& ff) { ff.failCall(FileCall::Rename, 1, EXDEV); }, {673}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        prepare(Op::Export, f, 60, 40);
        qbtest::writeFile(f.csv, kOld);
        EXPECT_EQ(exportWith(f, c.arm), c.boxes);
        EXPECT_EQ(qbtest::readFile(f.csv), kOld);
        EXPECT_EQ(leftOver(f), std::vector<std::string>{});
        if (c.boxes.size() == 1) {
            EXPECT_NE(qbtest::boxes().log()[0].detail, "");  // the system's reason
        }
    }
    {
        SCOPED_TRACE("a character Latin-1 cannot hold");
        Fixture f;
        Db db = simpleDb(3);
        db.recs[2].data = makeFields({"5 \xC5\x81", "x"});  // Ł: not in Latin-1 (Windows-1252)
        writeBytes(f.db, buildDb(db));
        qbtest::writeFile(f.csv, kOld);
        EXPECT_EQ(exportWith(f, [](FileFaults&) {}, CSV_ENCODING_LATIN1), (std::vector<u32>{674, 620}));
        EXPECT_EQ(qbtest::readFile(f.csv), kOld);
        EXPECT_EQ(leftOver(f), std::vector<std::string>{});
    }
}

TEST(ExportReplace, ANewCsvFileIsPrivateAndAReplacedOneKeepsItsMode)
{
    tempFolder();
    Fixture f;
    prepare(Op::Export, f, 5, 10);
    EXPECT_TRUE(exportWith(f, [](FileFaults&) {}).empty());
    struct stat st {};
    ASSERT_EQ(stat(f.csv.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(chmod(f.csv.c_str(), 0644), 0);
    EXPECT_TRUE(exportWith(f, [](FileFaults&) {}).empty());
    ASSERT_EQ(stat(f.csv.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(leftOver(f), std::vector<std::string>{});
}

TEST(ExportReplace, ADeviceIsWrittenNeverReplaced)
{
    struct stat st {};
    if (stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full";
    tempFolder();
    Fixture f;
    prepare(Op::Export, f, 5, 10);
    f.csv = "/dev/full";
    EXPECT_EQ(exportWith(f, [](FileFaults&) {}), (std::vector<u32>{673, 620}));
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// A database whose records stop before the end of the file is exported up to the damage (so
// that the user can save what can be read), with the messages of the damaged record and a
// notice that the CSV file holds only those records.
TEST(ExportReplace, ADamagedDatabaseIsExportedUpToTheDamage)
{
    tempFolder();
    Fixture f;
    Db db = simpleDb(6);
    for (size_t i = 0; i < db.recs.size(); ++i) db.recs[i].data = makeFields({"r" + std::to_string(i), "x"});
    Bytes bytes = buildDb(db);
    bytes.resize(bytes.size() - 3);  // the last record cut
    writeBytes(f.db, bytes);
    qbtest::writeFile(f.csv, kOld);
    EXPECT_EQ(exportWith(f, [](FileFaults&) {}), (std::vector<u32>{643, 634, ENG_NOTICE_PARTIAL_EXPORT}));
    const std::string csv = qbtest::readFile(f.csv);
    for (int i = 0; i < 5; ++i) EXPECT_NE(csv.find("\"r" + std::to_string(i) + "\""), std::string::npos) << csv;
    EXPECT_EQ(csv.find("\"r5\""), std::string::npos);
    EXPECT_EQ(leftOver(f), std::vector<std::string>{});
}
