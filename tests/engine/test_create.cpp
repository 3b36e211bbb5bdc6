// Creation record by record, the header copy and the empty record.
#include <dirent.h>
#include <sys/stat.h>

#include "engine_test_util.h"

using namespace engtest;

namespace {

// Returns the names in a folder without "." and "..", sorted because readdir gives no fixed order.
// The tests compare the result with a literal list, so a temporary file left behind makes them
// fail.
std::vector<std::string> folderEntries(const std::string& dir)
{
    std::vector<std::string> out;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") out.push_back(n);
    }
    closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

// Each entry is type, rank and name. The rank 0x102 has two different non-zero bytes, so a swapped
// byte order would show up when it is read back.
const FIELD_TEMPLATE kTemplates[3] = {{5, 0, "Name"}, {3, 0x00000102u, "Phone"}, {9, 1, "Mail"}};

}  // namespace

TEST(Create, EmptyDatabaseOfThreeFields)
{
    qbtest::TempDir d;
    const std::string path = d.file("c.qbd");
    CEngine e(qbtest::privateRoot().c_str(), false);
    ASSERT_TRUE(e.CreateNew(path.c_str(), kTemplates, 3));
    // The target path gets its new content only here, so the file is read after this call and not
    // before.
    ASSERT_TRUE(e.FinishNew());
    const std::string bytes = qbtest::readFile(path);
    qbref::File f = qbref::parse(bytes);
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_EQ(f.header.magic, 0xDB55DB55u);
    EXPECT_EQ(f.header.version, 0x01040000u);
    EXPECT_EQ(f.header.count, 0u);
    EXPECT_EQ(f.header.security, 0u);
    ASSERT_EQ(f.descriptors.size(), 3u);
    EXPECT_EQ(f.descriptors[1].type, 3);
    EXPECT_EQ(f.descriptors[1].rank, 0x102u);
    EXPECT_EQ(f.descriptors[2].name, "Mail");
    EXPECT_TRUE(f.records.empty());
    // 180 header bytes, one byte for the field count, then 8 fixed bytes per descriptor plus its
    // name with the closing NUL: 181 + 13 + 14 + 13 = 221.
    EXPECT_EQ(bytes.size(), 180u + 1 + (8 + 5) + (8 + 6) + (8 + 5));
    EXPECT_TRUE(qbref::hashMatches(bytes));
    EXPECT_EQ(folderEntries(d.path()), std::vector<std::string>{"c.qbd"});
}

TEST(Create, HundredRecordsInCallOrder)
{
    qbtest::TempDir d;
    const std::string path = d.file("h.qbd");
    CEngine e(qbtest::privateRoot().c_str(), false);
    ASSERT_TRUE(e.CreateNew(path.c_str(), kTemplates, 3));
    std::vector<s64> offsets;
    for (int i = 0; i < 100; ++i) {
        std::unique_ptr<CRecord> r(makeRecord(nullptr, {"n" + std::to_string(i), "", "m"}));
        ASSERT_TRUE(e.RecordNew(r.get()));
        // RecordNew stores the record's position in the object; it is kept here to be compared
        // with the offset the reference parser finds.
        offsets.push_back(r->m_nFileOffset);
    }
    ASSERT_TRUE(e.FinishNew());
    const std::string bytes = qbtest::readFile(path);
    qbref::File f = qbref::parse(bytes);
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_EQ(f.header.count, 100u);
    ASSERT_EQ(f.records.size(), 100u);
    // A set drops duplicates, so a size of 100 at the end proves that no two records share an id.
    std::set<std::string> ids;
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(f.records[i].fields[0], "n" + std::to_string(i));
        EXPECT_EQ(static_cast<s64>(f.records[i].offset), offsets[i]);
        ids.insert(idString(f.records[i].id));
    }
    EXPECT_EQ(ids.size(), 100u);
    EXPECT_TRUE(qbref::hashMatches(bytes));
    auto back = open(path);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_nRecordCount, 100u);
}

TEST(Create, ExistingFileStaysUntilFinishAndAnAbandonedCreationLeavesItAlone)
{
    qbtest::TempDir d;
    const std::string path = d.file("x.qbd");
    qbtest::writeFile(path, "the old database");
    {
        // The inner block makes the destructor run before the checks below, which is what abandons
        // the creation.
        CEngine e(qbtest::privateRoot().c_str(), false);
        ASSERT_TRUE(e.CreateNew(path.c_str(), kTemplates, 3));
        std::unique_ptr<CRecord> r(makeRecord(nullptr, {"a", "b", "c"}));
        e.RecordNew(r.get());
        EXPECT_EQ(qbtest::readFile(path), "the old database");
    }  // destroyed without FinishNew
    EXPECT_EQ(qbtest::readFile(path), "the old database");
    EXPECT_EQ(folderEntries(d.path()), std::vector<std::string>{"x.qbd"});

    CEngine e(qbtest::privateRoot().c_str(), false);
    // A count of 2 takes just the first two templates.
    ASSERT_TRUE(e.CreateNew(path.c_str(), kTemplates, 2));
    ASSERT_TRUE(e.FinishNew());
    EXPECT_TRUE(qbref::parse(qbtest::readFile(path)).ok);
    EXPECT_EQ(folderEntries(d.path()), std::vector<std::string>{"x.qbd"});

    // A folder that does not exist: shown, raised, nothing made.
    const std::string nowhere = d.file("no/such/place.qbd");
    qbtest::boxes().expect(619);
    EXPECT_TRUE(raises([&] { e.CreateNew(nowhere.c_str(), kTemplates, 2); }));
    // The failed CreateNew leaves no creation open, so there is nothing to finish.
    EXPECT_FALSE(e.FinishNew());
}

TEST(Create, HeaderCopy)
{
    qbtest::TempDir d;
    const std::string path = d.file("db.qbd");
    const std::string copy = path + "d";
    auto e = create(path);
    // The record is built with the engine's own security object, so the engine is declared first
    // and outlives it.
    std::unique_ptr<CRecord> r(makeRecord(&e->m_oSecurity, {"a"}));
    e->AddRecord(r.get());

    ASSERT_TRUE(e->CreateDataBaseDigest(path.c_str()));
    // The copy is the source path plus "d" and holds the 180 header bytes alone, without
    // descriptors or records.
    EXPECT_EQ(qbtest::readFile(copy), qbtest::readFile(path).substr(0, 180));
    struct stat st;
    ASSERT_EQ(stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // An earlier copy is replaced.
    e->AddRecord(r.get());
    ASSERT_TRUE(e->CreateDataBaseDigest(path.c_str()));
    EXPECT_EQ(qbtest::readFile(copy), qbtest::readFile(path).substr(0, 180));

    // A 10-byte file is no database: 637 and no copy at all.
    const std::string small = d.file("small.qbd");
    qbtest::writeFile(small, "0123456789");
    qbtest::boxes().expect(637);
    EXPECT_FALSE(e->CreateDataBaseDigest(small.c_str()));
    // The box names the copy that could not be made, not the source file.
    EXPECT_EQ(qbtest::boxes().log().back().argument, small + "d");
    EXPECT_NE(access((small + "d").c_str(), F_OK), 0);

    // 180 bytes that are not a database header are not copied either.
    const std::string text = d.file("text.qbd");
    // 300 bytes are more than a header needs, so the refusal must come from the content and not
    // from the length.
    qbtest::writeFile(text, std::string(300, 'x'));
    qbtest::boxes().expect(637);
    EXPECT_FALSE(e->CreateDataBaseDigest(text.c_str()));

    // A file at the copy's name that is not itself a header copy is never overwritten.
    const std::string other = d.file("other.qbd");
    auto e2 = create(other);
    // Unlike the earlier header copy, which was replaced, this text is not a header, so the call
    // must fail and keep it.
    qbtest::writeFile(other + "d", "precious user data");
    qbtest::boxes().expect(617);
    EXPECT_FALSE(e2->CreateDataBaseDigest(other.c_str()));
    EXPECT_EQ(qbtest::readFile(other + "d"), "precious user data");

    // A source that does not exist gives 622, while one that exists but is no database gives 637.
    qbtest::boxes().expect(622);
    EXPECT_FALSE(e->CreateDataBaseDigest(d.file("missing.qbd").c_str()));
}

TEST(Create, EmptyRecordHasOneEmptyFieldPerDescriptor)
{
    CEngine e(qbtest::privateRoot().c_str(), true);
    std::unique_ptr<CRecord> r(e.CreateEmptyRecord());
    EXPECT_EQ(r->m_nFieldCount, 5);
    // Five fields of two bytes each: length 01, which counts the closing NUL, then the NUL itself.
    EXPECT_EQ(qbref::hex(std::string(reinterpret_cast<char*>(r->m_pData), r->m_nDataLength)), "01000100010001000100");
    EXPECT_EQ(r->m_pSecurity, &e.m_oSecurity);
}
