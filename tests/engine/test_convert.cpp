// Conversion of the previous file version, against hand-made files.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine_test_util.h"

using namespace engtest;

namespace {

size_t entries(const std::string& dir)
{
    size_t n = 0;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
    closedir(d);
    return n;
}

}  // namespace

TEST(Convert, TwoRecordsIdsSevenAndMinusOne)
{
    qbtest::TempDir d;
    const std::string path = d.file("old.qbd");
    const std::string original = qbtest::readFile(fixture("v13_two.qbd"));
    qbtest::writeFile(path, original);
    chmod(path.c_str(), 0640);

    ASSERT_TRUE(ExecutePatchV13toV14(path.c_str()));
    const std::string bytes = qbtest::readFile(path);
    std::string expected = qbtest::readFile(fixture("v13_two_converted.qbd"));
    ASSERT_EQ(bytes.size(), original.size() + 32);
    ASSERT_EQ(bytes.size(), expected.size());

    qbref::File f = qbref::parse(bytes);
    ASSERT_TRUE(f.ok) << f.error;
    ASSERT_EQ(f.records.size(), 2u);
    // The second record's id is new; everything else is the hand-made expectation, with the
    // hash of the converted data area.
    const size_t secondId = f.records[1].offset + 6;
    EXPECT_NE(bytes.substr(secondId, 16), std::string(16, '\0'));
    EXPECT_NE(bytes.substr(secondId, 16), std::string(16, '\xFF'));
    expected.replace(secondId, 16, bytes.substr(secondId, 16));
    qbref::put64(expected, 68, qbref::fnv1a(expected));
    EXPECT_EQ(qbref::hex(bytes), qbref::hex(expected));
    EXPECT_TRUE(qbref::hashMatches(bytes));
    EXPECT_EQ(f.header.count, 2u);
    EXPECT_EQ(f.header.version, 0x01040000u);

    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(d.path()), 1u);  // no temporary file left behind

    // The engine opens the converted file.
    auto e = open(path);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->Init(nullptr, 0, true, false));
    std::unique_ptr<CRecord> r(e->GetNextResult(true, false));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(texts(r.get()), (std::vector<std::string>{"Ann", "123"}));
    EXPECT_EQ(r->m_nTime, 1700000000);
    e->Stop();
}

TEST(Convert, WithoutRecordsKeepsItsLength)
{
    qbtest::TempDir d;
    const std::string path = d.file("e.qbd");
    const std::string original = qbtest::readFile(fixture("v13_empty.qbd"));
    qbtest::writeFile(path, original);
    ASSERT_TRUE(ExecutePatchV13toV14(path.c_str()));
    const std::string bytes = qbtest::readFile(path);
    EXPECT_EQ(bytes.size(), original.size());
    EXPECT_EQ(qbref::le32(bytes, 4), 0x01040000u);
    EXPECT_EQ(bytes.substr(180), original.substr(180));
    EXPECT_TRUE(qbref::hashMatches(bytes));
}

TEST(Convert, RefusedFilesStayAsTheyWere)
{
    const std::string v13 = qbtest::readFile(fixture("v13_two.qbd"));
    qbref::File parsed = qbref::parse(v13, true);
    ASSERT_TRUE(parsed.ok);
    const size_t second = parsed.records[1].offset;

    std::string hugeLength = v13;
    qbref::put32(hugeLength, second + 2, 70000);
    std::string pastEnd = v13;
    qbref::put32(pastEnd, second + 2, 100);
    std::string badMagic = v13;
    badMagic[1] = 0;
    struct Case {
        const char* name;
        std::string bytes;
        u32 box;
    };
    const std::vector<Case> cases = {
        {"current version", qbtest::readFile(fixture("new5.qbd")), 664},
        {"wrong magic", badMagic, 663},
        {"shorter than a header", v13.substr(0, 100), 663},
        {"stored length above the largest record", hugeLength, 643},
        {"stored length beyond the end", pastEnd, 643},
        {"record header cut off", v13.substr(0, v13.size() - parsed.records[1].data.size() - 8), 631},
        {"descriptor name cut off", v13.substr(0, 190), 641},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qbtest::TempDir d;
        const std::string path = d.file("r.qbd");
        qbtest::writeFile(path, c.bytes);
        qbtest::boxes().clear();
        qbtest::boxes().expect(c.box);
        EXPECT_FALSE(ExecutePatchV13toV14(path.c_str()));
        EXPECT_EQ(qbtest::readFile(path), c.bytes);
        EXPECT_EQ(entries(d.path()), 1u);
    }
    qbtest::boxes().expect(622);
    EXPECT_FALSE(ExecutePatchV13toV14("/nonexistent/folder/x.qbd"));
}

TEST(Convert, ThroughASymbolicLinkTheRealFileIsReplaced)
{
    qbtest::TempDir d;
    ASSERT_EQ(mkdir(d.file("real").c_str(), 0700), 0);
    const std::string real = d.file("real/db.qbd");
    const std::string link = d.file("link.qbd");
    qbtest::writeFile(real, qbtest::readFile(fixture("v13_empty.qbd")));
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    ASSERT_TRUE(ExecutePatchV13toV14(link.c_str()));
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(qbref::le32(qbtest::readFile(real), 4), 0x01040000u);
    EXPECT_EQ(entries(d.file("real")), 1u);
}
