// Conversion of the previous file version, against hand-made files.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine_test_util.h"
#include "refmodel.h"

using namespace engtest;

namespace {

// Counts the names in a folder except "." and "..", hidden files and subfolders included, so a
// result of 1 beside a converted database proves that no working file remains.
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

// Compares the whole converted file with a stored expectation; only the second record's id, which
// cannot be foretold, is taken from the result itself.
TEST(Convert, TwoRecordsIdsSevenAndMinusOne)
{
    qbtest::TempDir d;
    const std::string path = d.file("old.qbd");
    const std::string original = qbtest::readFile(fixture("v13_two.qbd"));
    qbtest::writeFile(path, original);
    // An unusual mode is set before the conversion so that the check further down shows it was
    // carried over, not merely left at a common default.
    chmod(path.c_str(), 0640);

    ASSERT_TRUE(ExecutePatchV13toV14(path.c_str()));
    const std::string bytes = qbtest::readFile(path);
    std::string expected = qbtest::readFile(fixture("v13_two_converted.qbd"));
    // Each record header grows from 14 to 30 bytes, as the id goes from 4 to 16 and the time from
    // 4 to 8; two records make 32 bytes more.
    ASSERT_EQ(bytes.size(), original.size() + 32);
    ASSERT_EQ(bytes.size(), expected.size());

    qbref::File f = qbref::parse(bytes);
    ASSERT_TRUE(f.ok) << f.error;
    ASSERT_EQ(f.records.size(), 2u);
    // The second record's id is new; everything else is the hand-made expectation, with the
    // hash of the converted data area.
    const size_t secondId = f.records[1].offset + 6;
    // The id sits 6 bytes into the record, behind flag, field count and 32-bit length. All 0xFF is
    // what plain sign extension of -1 would give.
    EXPECT_NE(bytes.substr(secondId, 16), std::string(16, '\0'));
    EXPECT_NE(bytes.substr(secondId, 16), std::string(16, '\xFF'));
    expected.replace(secondId, 16, bytes.substr(secondId, 16));
    // The hash covers everything from offset 180, the id included, so it can be computed only
    // after the id has been put in.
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

// With no records only the version and the hash in the 180-byte header change, so the descriptor
// table must come through byte for byte.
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
    // Parsed with 14-byte record headers, only to find where the second record starts; its length
    // field lies 2 bytes further on.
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
    // Each case pairs damaged bytes with the message box id it must raise. The cut record header
    // keeps 14 - 8 = 6 bytes, so the length is there but id and time are gone; the cut at 190
    // leaves ten bytes of descriptor table.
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
        // The recorder is shared by all cases, so it is emptied before the next expected box is
        // set.
        qbtest::boxes().clear();
        qbtest::boxes().expect(c.box);
        EXPECT_FALSE(ExecutePatchV13toV14(path.c_str()));
        EXPECT_EQ(qbtest::readFile(path), c.bytes);
        EXPECT_EQ(entries(d.path()), 1u);
    }
    // Here the folder itself does not exist, so there is no file to compare afterwards, only the
    // box and the result.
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
    // lstat looks at the link itself; stat would follow it and hide a link that had been
    // overwritten by a regular file.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(qbref::le32(qbtest::readFile(real), 4), 0x01040000u);
    EXPECT_EQ(entries(d.file("real")), 1u);
}

// A previous-version file with a password converts with its security block and its cipher
// texts unchanged: the converted file logs in with the same password and its records
// decrypt (checked by the engine and by the independent cipher).
TEST(Convert, AProtectedDatabaseKeepsItsPassword)
{
    using namespace qbref;
    const std::string password = "previous password";
    Bytes dataKey(32);
    for (int i = 0; i < 32; ++i) dataKey[i] = u8(i * 5 + 3);
    const Keys keys = keysOf(dataKey);
    Bytes old = makeHeader(2, 9, 0x01030000);
    wrapKey(old, dataKey, password);
    const Bytes dsc = makeDescriptors({"Name", "Phone"});
    old.insert(old.end(), dsc.begin(), dsc.end());
    const std::vector<std::vector<std::string>> rows = {{"Ann", "123"}, {"Bob", "456"}};
    for (size_t i = 0; i < rows.size(); ++i) {
        // The two texts take 5 + 5 = 10 bytes and PKCS#7 padding makes them 16; the stored length
        // below is that of the cipher text.
        const Bytes data = aesEncrypt(keys.recordKey, makeFields(rows[i]));
        const size_t at = old.size();
        // resize fills the new header with zeros, so the flag byte stays 0 and the record counts
        // as valid.
        old.resize(at + 14);
        old[at + 1] = 2;
        putU32(old, at + 2, u32(data.size()));
        putU32(old, at + 6, u32(20 + i));
        putU32(old, at + 10, u32(1600000000 + i));
        old.insert(old.end(), data.begin(), data.end());
    }
    qbtest::TempDir d;
    const std::string path = d.file("locked.qbd");
    writeBytes(path, old);
    ASSERT_TRUE(ExecutePatchV13toV14(path.c_str()));
    const Bytes now = readBytes(path);
    // The version at 4..7 and the hash at 68..75 are left out of these two comparisons because the
    // conversion changes them.
    EXPECT_TRUE(std::equal(old.begin() + 8, old.begin() + 68, now.begin() + 8));   // count .. wrapped key
    EXPECT_TRUE(std::equal(old.begin() + 76, old.begin() + 180, now.begin() + 76)); // .. digest
    EXPECT_EQ(fileHash(now), getU64(now, 68));
    Db converted;
    ASSERT_TRUE(parseDb(now, converted));
    ASSERT_EQ(2u, converted.recs.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        Bytes plain;
        // The key comes from the data key directly, so this check does not depend on the password
        // or on the engine.
        ASSERT_TRUE(aesDecrypt(keys.recordKey, converted.recs[i].data, plain));
        EXPECT_EQ(makeFields(rows[i]), plain);
    }
    auto e = open(path);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->HasPassword());
    ASSERT_TRUE(e->Login(password.c_str()));
    ASSERT_TRUE(e->Init(nullptr, 0, true, false));
    for (const auto& row : rows) {
        std::unique_ptr<CRecord> r(e->GetNextResult(false, false));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(texts(r.get()), row);
    }
    e->Stop();
    EXPECT_EQ(entries(d.path()), 1u);
}
