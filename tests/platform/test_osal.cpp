// Operating-system layer: file times, UTF-8 text, stdio files, temporary files, moves across
// volumes and the directory search.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "osal.h"
#include "osal_internal.h"
#include "osal_replace.h"
#include "filefaults.h"
#include "refformat.h"
#include "test_env.h"

namespace {

// Takes over a text the tested layer allocated with new[]: it copies the text and frees the array
// here. A null becomes an empty string, so a caller sees a failed call as an empty name.
std::string Owned(char* text)
{
    std::string s = text ? text : "";
    delete[] text;
    return s;
}

// Sets access and modification time together. The ASSERT leaves only this helper, not the calling
// test, so after a failure the test runs on with the old time.
void SetMtime(const std::string& path, long long seconds)
{
    struct timespec t[2];
    t[0].tv_sec = static_cast<time_t>(seconds);
    t[0].tv_nsec = 0;
    t[1].tv_sec = static_cast<time_t>(seconds);
    t[1].tv_nsec = 0;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), t, 0), 0) << path;
}

// Uses EXPECT because a fatal assertion cannot return a value. The structure is zeroed first, so a
// failed stat yields zeros and not random fields. Links are followed.
struct stat StatOf(const std::string& path)
{
    struct stat st;
    memset(&st, 0, sizeof st);
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st;
}

// lstat looks at the name itself, so a link whose target is gone still counts as existing.
bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Time

TEST(OsalTime, ConversionsBothWays)
{
    // Values computed outside the project: t * 10^7 + 116444736000000000.
    struct Case {
        // A Unix time and the two 32-bit halves of the same moment in 100 ns ticks since 1601. One
        // second is 10^7 ticks, 0x989680, so the low half goes from 0xD53E8000 at 0 to 0xD5D71680
        // at 1. The row with -11644473600 is tick 0, the lowest value the unsigned form can hold.
        long long unix;
        u32 low, high;
    };
    const Case cases[] = {
        {0, 0xD53E8000u, 0x019DB1DEu},          {1, 0xD5D71680u, 0x019DB1DEu},
        {1000000000, 0x44FF8000u, 0x01C138D1u}, {-1, 0xD4A5E980u, 0x019DB1DEu},
        {-11644473600LL, 0u, 0u},               {2147483647, 0xD4A5E980u, 0x01E9FD1Eu},
        {4102444800LL, 0x77640000u, 0x022F7163u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unix);
        // Starts with both halves at 1, so the row that expects 0 and 0 shows that both are really
        // written.
        OSAL_FILETIME ft{1, 1};
        OSAL_UnixTimeToFileTime(c.unix, &ft);
        EXPECT_EQ(ft.low, c.low);
        EXPECT_EQ(ft.high, c.high);
        EXPECT_EQ(OSAL_FileTimeToUnixTime(&ft), c.unix);
        EXPECT_EQ(OSAL_U64ToFileTime(OSAL_FileTimeToU64(&ft)).low, c.low);
    }
    // The division is cut toward zero on both sides of 1970.
    const u64 epoch = 116444736000000000ULL;
    // Before 1970 the difference has to be taken as a signed number: -15000000 / 10000000 gives
    // -1, where rounding down would give -2 and an unsigned difference would give a huge value.
    OSAL_FILETIME plus = OSAL_U64ToFileTime(epoch + 15000000ULL);   // +1.5 s
    OSAL_FILETIME minus = OSAL_U64ToFileTime(epoch - 15000000ULL);  // -1.5 s
    EXPECT_EQ(OSAL_FileTimeToUnixTime(&plus), 1);
    EXPECT_EQ(OSAL_FileTimeToUnixTime(&minus), -1);
    OSAL_FILETIME exact = OSAL_U64ToFileTime(epoch);
    EXPECT_EQ(OSAL_FileTimeToUnixTime(&exact), 0);
}

TEST(OsalTime, AdjustCutsToEvenWholeSeconds)
{
    const u64 second = 10000000ULL;
    struct Case {
        u64 value;
        long long expected;
    };
    const u64 t1e9 = 116444736000000000ULL + 1000000000ULL * second;
    const Case cases[] = {
        {t1e9 + second, 1000000000},                 // odd second
        {t1e9, 1000000000},                          // even second unchanged
        {t1e9 + second + second / 2, 1000000000},    // 1000000001.5
        {t1e9 + 3 * second + 7 * second / 10, 1000000002},  // 1000000003.7
        {t1e9 + second - 1, 1000000000},             // 1000000000.9999999
    };
    for (const Case& c : cases) {
        OSAL_FILETIME ft = OSAL_U64ToFileTime(c.value);
        OSAL_AdjustFileTime(&ft);
        OSAL_FILETIME want;
        OSAL_UnixTimeToFileTime(c.expected, &want);
        EXPECT_EQ(OSAL_FileTimeToU64(&ft), OSAL_FileTimeToU64(&want)) << c.value;
    }
    // Null has to be accepted; there is no result to compare, the call just must return.
    OSAL_AdjustFileTime(nullptr);
}

TEST(OsalTime, NowAndReadableTime)
{
    long long out = 0;
    long long now = OSAL_Time(&out);
    EXPECT_EQ(now, out);
    // One second of slack, because the two clock readings may fall on either side of a second's
    // change.
    EXPECT_LE(std::llabs(now - static_cast<long long>(time(nullptr))), 1);
    EXPECT_LE(std::llabs(OSAL_Time(nullptr) - now), 1);

    const char* oldTz = getenv("TZ");
    // Copied before setenv, which may invalidate the text getenv returned. Afterwards oldTz only
    // tells whether the variable was set at all, so that an unset TZ is unset again and not left
    // empty.
    std::string saved = oldTz ? oldTz : "";
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the changed TZ; without it a conversion could go on using the
    // zone read earlier. The same call follows once the old value is back.
    tzset();
    OSAL_FILETIME ft;
    OSAL_UnixTimeToFileTime(1000000000, &ft);
    EXPECT_STREQ(OSAL_ReadableFileTime(&ft), "2001-09-09, 01:46:40");
    OSAL_UnixTimeToFileTime(0, &ft);
    EXPECT_STREQ(OSAL_ReadableFileTime(&ft), "1970-01-01, 00:00:00");
    if (oldTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// ---------------------------------------------------------------------------------------
// Text

TEST(OsalText, Utf8ToWideAndBinaryCheckDoNotDependOnTheLocale)
{
    setlocale(LC_ALL, "C");  // a plain C locale would make the C library refuse non-ASCII
    // The payload bits are joined by hand in the expectations: C3 A9 gives 3 * 64 + 0x29 = 0xE9,
    // and E2 82 AC gives 0x2000 + 0x80 + 0x2C = 0x20AC.
    std::unique_ptr<wchar_t[]> w(OSAL_ConvertUTF8toWChar("a\xC3\xA9\xE2\x82\xAC"));  // a, e acute, euro
    ASSERT_TRUE(w);
    EXPECT_EQ(w[0], L'a');
    EXPECT_EQ(w[1], static_cast<wchar_t>(0xE9));
    EXPECT_EQ(w[2], static_cast<wchar_t>(0x20AC));
    EXPECT_EQ(w[3], 0);
    std::unique_ptr<wchar_t[]> four(OSAL_ConvertUTF8toWChar("\xF0\x9F\x98\x80"));
    ASSERT_TRUE(four);
    // Four UTF-8 bytes become one element, since wchar_t has 32 bits on Linux; a 16-bit type would
    // need a surrogate pair here.
    EXPECT_EQ(four[0], static_cast<wchar_t>(0x1F600));
    EXPECT_EQ(four[1], 0);
    EXPECT_EQ(OSAL_ConvertUTF8toWChar(nullptr), nullptr);
    // An empty text gives null just as malformed text does, so the result alone does not tell the
    // two apart.
    EXPECT_EQ(OSAL_ConvertUTF8toWChar(""), nullptr);
    EXPECT_EQ(OSAL_ConvertUTF8toWChar("ab\xC3"), nullptr);      // cut off
    EXPECT_EQ(OSAL_ConvertUTF8toWChar("\xC0\xAF"), nullptr);    // overlong
    EXPECT_EQ(OSAL_ConvertUTF8toWChar("\xED\xA0\x80"), nullptr);  // surrogate

    struct Case {
        const char* bytes;
        unsigned size;  // bytes in the block, including the one after n
        unsigned n;
        bool binary;
    };
    const Case cases[] = {
        {"abc\0", 4, 3, false},          {"ab\xC3\xA9\0", 5, 4, false},
        {"abc\0", 4, 2, true},           // no NUL right after the n bytes
        {"\xFF\xFE\0", 3, 2, true},      {"a\0\xFF\0", 4, 3, false},  // text up to the first NUL
        {"\xC3\0", 2, 1, true},          {"\0", 1, 0, false},
    };
    for (const Case& c : cases) {
        // The block has exactly the size of the row, so a read beyond the byte after n leaves the
        // allocation and a memory checker can report it. In the row with n = 2 that byte is 'c'
        // and not NUL, which already makes the data binary.
        std::unique_ptr<unsigned char[]> block(new unsigned char[c.size]);
        memcpy(block.get(), c.bytes, c.size);
        EXPECT_EQ(OSAL_IsBinaryData(block.get(), c.n), c.binary) << c.n << " " << c.size;
    }
    EXPECT_TRUE(OSAL_IsBinaryData(nullptr, 0));
}

// ---------------------------------------------------------------------------------------
// Files

TEST(OsalFiles, CreateReadWriteWithFixedFailureValues)
{
    qbtest::TempDir d;
    const std::string path = d.file("data.bin");
    // The first flag asks for writing, the second for creating. Writing without creating needs an
    // existing file, so it fails here just as reading does.
    EXPECT_EQ(OSAL_CreateFile(true, false, path.c_str()), nullptr);   // write, missing
    EXPECT_EQ(OSAL_CreateFile(false, false, path.c_str()), nullptr);  // read, missing
    EXPECT_EQ(OSAL_CreateFile(true, true, nullptr), nullptr);

    FILE* f = OSAL_CreateFile(true, true, path.c_str());
    ASSERT_NE(f, nullptr);
    const char data[] = "0123456789";
    // The result counts bytes, not items: 2 * 5 = 10. The read below follows the same rule with 4
    // * 2 = 8.
    EXPECT_EQ(OSAL_WriteFile(data, 2, 5, f), 10u);
    EXPECT_EQ(OSAL_GetFileSize(f), 10);  // pending writes count
    EXPECT_EQ(OSAL_CloseFile(f), 0);

    f = OSAL_CreateFile(false, false, path.c_str());
    ASSERT_NE(f, nullptr);
    char buf[16] = {0};
    EXPECT_EQ(OSAL_ReadFile(buf, 4, 2, f), 8u);
    EXPECT_EQ(std::string(buf, 8), "01234567");
    // A short read is a failure as a whole: the two bytes that were left are not reported as a
    // count of 2.
    EXPECT_EQ(OSAL_ReadFile(buf, 1, 4, f), 0xFFFFFFFFu);  // only two bytes left
    EXPECT_EQ(OSAL_WriteFile(data, 1, 1, f), 0xFFFFFFFFu);  // opened for reading
    // 0x10000 * 0x10000 is 2^32, one more than the largest 32-bit value. A product cut to 32 bits
    // would be 0 and look like an empty read that worked.
    EXPECT_EQ(OSAL_ReadFile(buf, 0x10000, 0x10000, f), 0xFFFFFFFFu);  // count does not fit 32 bits
    EXPECT_EQ(OSAL_CloseFile(f), 0);

    f = OSAL_CreateFile(true, false, path.c_str());  // r+: keeps the content
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(OSAL_GetFileSize(f), 10);
    // The size was asked for just before, so this also shows that the query leaves the position at
    // the start. Had it stayed at the end, the file would now be twelve bytes long instead of
    // beginning with AB.
    EXPECT_EQ(OSAL_WriteFile("AB", 1, 2, f), 2u);
    OSAL_CloseFile(f);
    EXPECT_EQ(qbtest::readFile(path), "AB23456789");

    f = OSAL_CreateFile(true, true, path.c_str());  // create truncates
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(OSAL_GetFileSize(f), 0);
    OSAL_CloseFile(f);

    // Without a file each call gives its own failure value: all bits set for read and write, -1
    // for the size, nonzero for close.
    EXPECT_EQ(OSAL_ReadFile(buf, 1, 1, nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(OSAL_WriteFile(buf, 1, 1, nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(OSAL_GetFileSize(nullptr), -1);
    EXPECT_NE(OSAL_CloseFile(nullptr), 0);
    EXPECT_TRUE(OSAL_Remove(path.c_str()));
    EXPECT_FALSE(OSAL_Remove(path.c_str()));
}

TEST(OsalFiles, SetFileDateSetsWholeSecondsAndKeepsAccessTime)
{
    qbtest::TempDir d;
    const std::string path = d.file("dated.bin");
    qbtest::writeFile(path, "x");
    // The first entry is the access time, the second the modification time. They differ so that
    // the checks below can tell which of the two was changed.
    struct timespec t[2] = {{1200000000, 0}, {1300000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), t, 0), 0);

    FILE* f = OSAL_CreateFile(true, false, path.c_str());
    ASSERT_NE(f, nullptr);
    // If these bytes were still buffered when the time is set, closing the file would write them
    // afterwards and the file would carry the current time.
    EXPECT_EQ(OSAL_WriteFile("yz", 1, 2, f), 2u);  // pending write: flushed before the time is set
    // This is 1400000001.5 s. Only the half second is dropped; the odd second stays, unlike with
    // OSAL_AdjustFileTime, which would give 1400000000.
    OSAL_FILETIME ft = OSAL_U64ToFileTime(116444736000000000ULL + 1400000001ULL * 10000000ULL + 5000000ULL);
    EXPECT_TRUE(OSAL_SetFileDate(f, &ft));
    OSAL_CloseFile(f);
    struct stat st = StatOf(path);
    EXPECT_EQ(st.st_mtim.tv_sec, 1400000001);
    EXPECT_EQ(st.st_mtim.tv_nsec, 0);
    EXPECT_EQ(st.st_atim.tv_sec, 1200000000);
    EXPECT_EQ(st.st_size, 2);
    EXPECT_FALSE(OSAL_SetFileDate(nullptr, &ft));
}

TEST(OsalFiles, TemporaryNamesAreCreatedExclusivelyAndNeverRepeat)
{
    qbtest::TempDir d;
    // The folder is passed in turn with and without a trailing slash. Both must give names with
    // exactly one slash, which the length check below enforces.
    const std::string withSlash = d.path() + "/";
    std::set<std::string> names;
    for (int i = 0; i < 1000; ++i) {
        std::string name = Owned(OSAL_GetTempFileName(i % 2 ? d.path().c_str() : withSlash.c_str(), "DB"));
        // Folder and slash, the two letters of the prefix, then seven letters or digits.
        ASSERT_EQ(name.size(), withSlash.size() + 2 + 7) << name;
        ASSERT_EQ(name.compare(0, withSlash.size() + 2, withSlash + "DB"), 0) << name;
        for (char c : name.substr(withSlash.size() + 2))
            ASSERT_TRUE(isalnum(static_cast<unsigned char>(c))) << name;
        // The call returns a name whose file already exists, empty and open to its owner only.
        // That file keeps the name taken, so a later call cannot hand it out again.
        struct stat st = StatOf(name);
        ASSERT_TRUE(S_ISREG(st.st_mode));
        ASSERT_EQ(st.st_mode & 0777, 0600u) << name;
        ASSERT_EQ(st.st_size, 0);
        ASSERT_TRUE(names.insert(name).second) << "duplicate " << name;
    }
    EXPECT_EQ(names.size(), 1000u);
    // The caller opens the name it was given; its own file is emptied, nobody else's.
    FILE* f = OSAL_CreateFile(true, true, names.begin()->c_str());
    ASSERT_NE(f, nullptr);
    OSAL_CloseFile(f);

    EXPECT_EQ(OSAL_GetTempFileName(d.file("missing").c_str(), "DB"), nullptr);
    EXPECT_EQ(OSAL_GetTempFileName(nullptr, "DB"), nullptr);
    // The prefix may be null, unlike the folder; the name is then just the seven characters.
    std::string noPrefix = Owned(OSAL_GetTempFileName(d.path().c_str(), nullptr));
    EXPECT_EQ(noPrefix.size(), withSlash.size() + 7);
}

TEST(OsalFiles, PrivateTemporaryFolder)
{
    const char* first = OSAL_GetPrivateTempDir();
    ASSERT_NE(first, nullptr);
    // Kept as a copy, because it is compared again after the folder has been removed and a new one
    // made.
    std::string dir = first;
    struct stat st = StatOf(dir);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
    const char* tmp = getenv("TMPDIR");
    // The test needs TMPDIR to be set in its environment; it ends here if it is not.
    ASSERT_NE(tmp, nullptr);
    EXPECT_EQ(dir.compare(0, strlen(tmp), tmp), 0) << dir;
    // Repeated calls give the same folder until it is removed; only then does the next call make
    // another one under a new name.
    EXPECT_EQ(std::string(OSAL_GetPrivateTempDir()), dir);

    // Puts a file into the folder, so that the removal below has to clear the contents as well as
    // the folder.
    std::string name = Owned(OSAL_GetTempFileName(dir.c_str(), "DB"));
    ASSERT_FALSE(name.empty());
    OSAL_RemovePrivateTempDir();
    EXPECT_FALSE(Exists(name));
    EXPECT_FALSE(Exists(dir));
    std::string again = OSAL_GetPrivateTempDir();
    EXPECT_NE(again, dir);
    EXPECT_TRUE(Exists(again));
}

TEST(OsalFiles, RenameOnOneVolume)
{
    qbtest::TempDir d;
    qbtest::writeFile(d.file("a"), "alpha");
    qbtest::writeFile(d.file("b"), "old");
    // An existing target is replaced, so b ends up with the bytes of a and the old ones are gone.
    EXPECT_TRUE(OSAL_Rename(d.file("a").c_str(), d.file("b").c_str()));
    EXPECT_FALSE(Exists(d.file("a")));
    EXPECT_EQ(qbtest::readFile(d.file("b")), "alpha");
    EXPECT_FALSE(OSAL_Rename(d.file("a").c_str(), d.file("c").c_str()));
    EXPECT_FALSE(OSAL_Rename(nullptr, d.file("c").c_str()));
}

TEST(OsalFiles, MoveByCopyKeepsContentModeAndTime)
{
    qbtest::TempDir d;
    mkdir(d.file("other").c_str(), 0700);
    const std::string from = d.file("source.qbd");
    const std::string to = d.file("other/target.qbd");
    std::string content;
    // Since 7 is odd, the low byte of i * 7 runs through all 256 values, NUL included, so a copy
    // that treats the data as text fails. 200000 is 64 * 3125, so any power-of-two buffer larger
    // than 64 bytes ends with a partly filled piece.
    for (int i = 0; i < 200000; ++i)
        content += static_cast<char>(i * 7);
    qbtest::writeFile(from, content);
    chmod(from.c_str(), 0640);
    // Has to come after the content is written, because writing would set the modification time to
    // now.
    SetMtime(from, 1234567890);
    qbtest::writeFile(to, "replaced");

    ASSERT_TRUE(OSAL_MoveByCopy(from.c_str(), to.c_str()));
    EXPECT_FALSE(Exists(from));
    EXPECT_EQ(qbtest::readFile(to), content);
    struct stat st = StatOf(to);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);
    // Nothing of the copy is left beside the target.
    void* h = OSAL_FindFirstFile(d.file("other/*.*").c_str());
    std::set<std::string> left;
    for (bool more = h != nullptr; more; more = OSAL_FindNextFile(h))
        left.insert(Owned(OSAL_FoundFileName(h)));
    OSAL_FindClose(h);
    EXPECT_EQ(left, (std::set<std::string>{".", "..", "target.qbd"}));

    // Failures leave the source and the target as they were.
    qbtest::writeFile(from, "again");
    // The new file cannot be made in a missing folder, and the source must still be there: it may
    // go only once the target is complete.
    EXPECT_FALSE(OSAL_MoveByCopy(from.c_str(), d.file("missing/target.qbd").c_str()));
    EXPECT_EQ(qbtest::readFile(from), "again");
    EXPECT_FALSE(OSAL_MoveByCopy(d.file("nothing").c_str(), to.c_str()));
    EXPECT_EQ(qbtest::readFile(to), content);
    EXPECT_FALSE(OSAL_MoveByCopy(d.path().c_str(), d.file("other/dir").c_str()));  // not a file
}

TEST(OsalFiles, RenameAcrossVolumes)
{
    // /dev/shm is a tmpfs of its own on Linux; the test folder is elsewhere.
    qbtest::TempDir d;
    struct statfs a, b;
    // The file system ids are compared only after both statfs calls have succeeded; the order of
    // the conditions keeps a and b from being read while unset. Equal ids mean a plain rename
    // would do, and the copying path would not be tested.
    if (statfs(d.path().c_str(), &a) != 0 || statfs("/dev/shm", &b) != 0 ||
        memcmp(&a.f_fsid, &b.f_fsid, sizeof a.f_fsid) == 0 || access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second volume";
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the X
    // characters.
    char pattern[] = "/dev/shm/qbtest-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string other = pattern;
    const std::string from = d.file("x.qbd");
    qbtest::writeFile(from, "cross");
    // An uncommon mode: a file created with the usual 0666 and umask 022 would be 0644, so 0604 on
    // the target shows that the mode was carried over.
    chmod(from.c_str(), 0604);
    SetMtime(from, 1000000002);
    const std::string to = other + "/y.qbd";
    // The system's rename refuses to cross file systems with EXDEV, so success here needs a copy
    // and the removal of the source.
    EXPECT_TRUE(OSAL_Rename(from.c_str(), to.c_str()));
    EXPECT_FALSE(Exists(from));
    EXPECT_EQ(qbtest::readFile(to), "cross");
    struct stat st = StatOf(to);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000002);
    // And back again.
    EXPECT_TRUE(OSAL_Rename(to.c_str(), from.c_str()));
    EXPECT_EQ(qbtest::readFile(from), "cross");
    // This folder lies outside the TempDir, whose cleanup does not cover it.
    qbtest::removeTree(other);
}

// ---------------------------------------------------------------------------------------
// Directory search

namespace {

// Runs a whole search and collects the names. A null handle gives an empty set, so no match and a
// missing folder look the same to the caller. Along the way it checks that no name comes twice and
// that a finished search stays finished.
std::set<std::string> Find(const std::string& pattern)
{
    std::set<std::string> found;
    void* h = OSAL_FindFirstFile(pattern.c_str());
    if (!h)
        return found;
    // The handle already stands on the first match, so the name is read before the search moves
    // on.
    do {
        std::string name = Owned(OSAL_FoundFileName(h));
        EXPECT_TRUE(found.insert(name).second) << name;
    } while (OSAL_FindNextFile(h));
    EXPECT_FALSE(OSAL_FindNextFile(h));  // stays at the end
    OSAL_FindClose(h);
    return found;
}

}  // namespace

TEST(OsalFind, PatternTableOnAFixtureFolder)
{
    qbtest::TempDir d;
    for (const char* name : {"A.QBD", "Other.Qbd", "x.tar.qbd", "b.txt", "noext", ".hidden", "c.qbdx", "[x].qbd"})
        qbtest::writeFile(d.file(name), name);
    mkdir(d.file("sub").c_str(), 0700);
    mkdir(d.file("dir.d").c_str(), 0700);

    using S = std::set<std::string>;
    struct Case {
        const char* pattern;
        S expected;
    };
    // Case does not matter and the pattern must cover the whole name, so *.tar does not find
    // x.tar.qbd. A lone * finds only names without a dot, while *.* needs one and so lists . and
    // .. too. A ? stands for exactly one character: *.qbd? finds c.qbdx but not A.QBD. In
    // [[]x].qbd the set [[] holds just the opening bracket, and x] is literal.
    const Case cases[] = {
        {"*.qbd", {"A.QBD", "Other.Qbd", "x.tar.qbd", "[x].qbd"}},
        {"*.QBD", {"A.QBD", "Other.Qbd", "x.tar.qbd", "[x].qbd"}},
        {"*", {"noext", "sub"}},
        {"*.*", {".", "..", "A.QBD", "Other.Qbd", "x.tar.qbd", "b.txt", ".hidden", "c.qbdx", "[x].qbd", "dir.d"}},
        {"a.*", {"A.QBD"}},
        {"?.qbd", {"A.QBD"}},
        {"*.tar", {}},
        {"x.tar.*", {"x.tar.qbd"}},
        {"*.hidden", {".hidden"}},
        {"*.qbd?", {"c.qbdx"}},
        {"NOEXT", {"noext"}},
        {"*.d", {"dir.d"}},
        {"[[]x].qbd", {"[x].qbd"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Find(d.file(c.pattern)), c.expected) << c.pattern;
    // A backslash separates the folder too.
    EXPECT_EQ(Find(d.path() + "\\*.txt"), S{"b.txt"});
    EXPECT_EQ(OSAL_FindFirstFile(d.file("missing/*.qbd").c_str()), nullptr);
    EXPECT_EQ(OSAL_FindFirstFile(d.file("*.none").c_str()), nullptr);
    EXPECT_EQ(OSAL_FindFirstFile(nullptr), nullptr);
}

TEST(OsalFind, OnlyAQbdAndATxt)
{
    qbtest::TempDir d;
    qbtest::writeFile(d.file("a.QBD"), "1");
    qbtest::writeFile(d.file("b.txt"), "2");
    EXPECT_EQ(Find(d.file("*.qbd")), std::set<std::string>{"a.QBD"});
    // Both names have a dot, which a lone * does not match, so there is no search to open and
    // nothing to close.
    EXPECT_EQ(OSAL_FindFirstFile(d.file("*").c_str()), nullptr);
}

TEST(OsalFind, TimeSizeAndKindOfTheCurrentEntry)
{
    qbtest::TempDir d;
    qbtest::writeFile(d.file("f.qbd"), "12345");
    SetMtime(d.file("f.qbd"), 1000000001);
    mkdir(d.file("sub").c_str(), 0700);
    void* h = OSAL_FindFirstFile(d.file("f.qbd").c_str());
    ASSERT_NE(h, nullptr);
    OSAL_FILETIME want;
    OSAL_UnixTimeToFileTime(1000000001, &want);
    // The odd second comes back unchanged; the search does not cut times to even seconds.
    EXPECT_EQ(OSAL_FoundFileTime(h), OSAL_FileTimeToU64(&want));
    EXPECT_EQ(OSAL_FoundFileSize(h), 5);
    EXPECT_FALSE(OSAL_FoundFileIsDir(h));
    // The entry vanishes: time and size report failure.
    unlink(d.file("f.qbd").c_str());
    // The handle is still on the entry, but time and size are looked up when asked for, not
    // remembered from the search. A vanished file has size -1, whereas a null handle below gives
    // 0.
    EXPECT_EQ(OSAL_FoundFileTime(h), 0u);
    EXPECT_EQ(OSAL_FoundFileSize(h), -1);
    OSAL_FindClose(h);

    h = OSAL_FindFirstFile(d.file("sub").c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(OSAL_FoundFileIsDir(h));
    OSAL_FindClose(h);

    EXPECT_FALSE(OSAL_FindNextFile(nullptr));
    EXPECT_EQ(OSAL_FoundFileName(nullptr), nullptr);
    EXPECT_EQ(OSAL_FoundFileTime(nullptr), 0u);
    EXPECT_EQ(OSAL_FoundFileSize(nullptr), 0);
    EXPECT_FALSE(OSAL_FoundFileIsDir(nullptr));
    OSAL_FindClose(nullptr);
}

TEST(OsalFind, KindFromTheFileWhenTheEntryCarriesNoType)
{
    qbtest::TempDir d;
    qbtest::writeFile(d.file("file.qbd"), "1");
    mkdir(d.file("folder.qbd").c_str(), 0700);
    ASSERT_EQ(symlink(d.file("folder.qbd").c_str(), d.file("link.qbd").c_str()), 0);
    for (bool noType : {false, true}) {
        SCOPED_TRACE(noType);
        // A switch shared by the whole process that makes the search ask the file itself for its
        // kind. It goes back to false after the listing, since later searches would otherwise run
        // with it too. Both settings must give the same map.
        osal_findIgnoresEntryType = noType;
        std::map<std::string, bool> kinds;
        void* h = OSAL_FindFirstFile(d.file("*.qbd").c_str());
        ASSERT_NE(h, nullptr);
        do
            kinds[Owned(OSAL_FoundFileName(h))] = OSAL_FoundFileIsDir(h);
        while (OSAL_FindNextFile(h));
        OSAL_FindClose(h);
        osal_findIgnoresEntryType = false;
        // The link itself is not a directory, as its entry type says.
        EXPECT_EQ(kinds, (std::map<std::string, bool>{{"file.qbd", false}, {"folder.qbd", true}, {"link.qbd", false}}));
    }
}

// ---------------------------------------------------------------------------------------
// Atomic replacement

namespace {

// Runs a replacement from start to end. The chain stops at the first step that fails, and the
// discard follows in either case: after a commit it must leave the new file alone, after a failure
// it clears up. The stage and error in r stay readable afterwards, which the failure test relies
// on.
bool Replace(const std::string& target, const std::string& bytes, OSAL_REPLACEMENT& r, bool keepMode = true)
{
    if (!OSAL_BeginReplacement(target.c_str(), r)) return false;
    const bool done = OSAL_WriteReplacement(r, bytes.data(), bytes.size()) &&
                      OSAL_CommitReplacement(r, target.c_str(), keepMode);
    OSAL_DiscardReplacement(r);
    return done;
}

}  // namespace

TEST(OsalReplacement, PutsTheNewFileInPlaceByRenameWithTheTargetsMode)
{
    qbtest::TempDir dir;
    const std::string target = dir.file("a.txt");
    qbtest::writeFile(target, "old");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(stat(target.c_str(), &before), 0);
    OSAL_REPLACEMENT r;
    ASSERT_TRUE(Replace(target, "new bytes", r));
    struct stat after {};
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    // A different inode shows that a new file took over the name; writing into the old file would
    // have kept its number.
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(qbtest::readFile(target), "new bytes");
    EXPECT_EQ(r.stage, OSAL_STAGE_NONE);
    EXPECT_EQ(qbref::listFolder(dir.path()), std::vector<std::string>{"a.txt"});

    // Without keepMode the new file keeps its own private mode; a link is followed to its file.
    const std::string link = dir.file("link.txt");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_TRUE(Replace(link, "newer", r, false));
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(qbtest::readFile(target), "newer");
    // Just a.txt and link.txt: the link is still there, and its target received the new bytes.
    EXPECT_EQ(qbref::listFolder(dir.path()).size(), 2u);
}

// The replaced file lives on while the caller holds it (keepReplaced) with its old bytes, and a
// second commit or a discard lets the one held before go; without keepReplaced nothing is
// held.
TEST(OsalReplacement, AReplacedFileIsHeldOnlyWhenAsked)
{
    qbtest::TempDir dir;
    const std::string target = dir.file("a.txt");
    qbtest::writeFile(target, "old");
    struct stat old {};
    ASSERT_EQ(stat(target.c_str(), &old), 0);
    OSAL_REPLACEMENT r;
    ASSERT_TRUE(OSAL_BeginReplacement(target.c_str(), r));
    ASSERT_TRUE(OSAL_WriteReplacement(r, "new", 3));
    // Must be set before the commit, because the rename drops the old file's last name and nothing
    // could reach it afterwards.
    r.keepReplaced = true;
    ASSERT_TRUE(OSAL_CommitReplacement(r, target.c_str()));
    ASSERT_GE(r.replaced, 0);
    struct stat held {};
    ASSERT_EQ(fstat(r.replaced, &held), 0);
    // The descriptor refers to the very file that was replaced. Its link count is 0, so it has no
    // name any more and lasts only while the descriptor is open.
    EXPECT_EQ(held.st_ino, old.st_ino);
    EXPECT_EQ(held.st_nlink, 0u);
    char bytes[4] = {};
    // pread takes its own offset, so the check does not depend on where the descriptor stands. The
    // zeroed fourth byte ends the text for the comparison.
    EXPECT_EQ(pread(r.replaced, bytes, 3, 0), 3);
    EXPECT_STREQ(bytes, "old");
    EXPECT_EQ(qbtest::readFile(target), "new");
    OSAL_ReleaseReplaced(r);
    EXPECT_EQ(r.replaced, -1);

    // Not asked: nothing held after the commit.
    OSAL_REPLACEMENT plain;
    ASSERT_TRUE(Replace(target, "newer", plain));
    EXPECT_EQ(plain.replaced, -1);
    EXPECT_EQ(qbtest::readFile(target), "newer");
}

// Each step failing (a full disk where it can be) keeps the old file byte for byte, leaves
// nothing beside it, and tells the stage and the errno of the call that failed.
TEST(OsalReplacement, AFailingStepKeepsTheTargetAndTellsItsStageAndErrno)
{
    using qbtest::FileCall;
    // One row per step: the system call made to fail, the errno it gives and the stage that must
    // be reported. Fsync and close share the flush stage. EXDEV on the rename must be reported as
    // it is; there is no fallback to copying as in OSAL_Rename.
    struct Case {
        FileCall call;
        int error;
        OSAL_REPLACE_STAGE stage;
    };
    const Case cases[] = {
        {FileCall::Open, EACCES, OSAL_STAGE_CREATE},  {FileCall::Write, ENOSPC, OSAL_STAGE_WRITE},
        {FileCall::Fsync, ENOSPC, OSAL_STAGE_FLUSH},  {FileCall::Close, EIO, OSAL_STAGE_FLUSH},
        {FileCall::Link, ENOSPC, OSAL_STAGE_LINK},    {FileCall::Rename, EXDEV, OSAL_STAGE_RENAME},
    };
    qbtest::TempDir dir;
    const std::string target = dir.file("a.txt");
    qbtest::FileFaults faults;
    for (const Case& c : cases) {
        SCOPED_TRACE(qbtest::fileCallName(c.call));
        qbtest::writeFile(target, "old");
        // Clears the fault and the counts of the previous row, so the call count checked below
        // belongs to this replacement alone.
        faults.reset();
        if (c.call == FileCall::Open) {
            faults.failOpens(O_TMPFILE, c.error);  // the unnamed file and the named one both refused
            faults.failOpens(O_CREAT | O_EXCL, c.error);
        } else {
            faults.failCall(c.call, 1, c.error);
        }
        OSAL_REPLACEMENT r;
        EXPECT_FALSE(Replace(target, "new", r));
        if (c.call != FileCall::Open) {
            // Exactly one call: a step that failed is not tried again, and the discard does not
            // repeat it either.
            EXPECT_EQ(faults.calls(c.call), 1);
        }
        EXPECT_EQ(r.stage, c.stage);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.file, nullptr);
        EXPECT_EQ(qbtest::readFile(target), "old");
        EXPECT_EQ(qbref::listFolder(dir.path()), std::vector<std::string>{"a.txt"});
    }
}

// Without unnamed temporary files the new file is a named one beside the target (of the
// reserved pattern, with this process's id; 0600) for the whole replacement; a discard
// removes it.
TEST(OsalReplacement, TheNamedFallbackLivesBesideTheTargetUntilCommitOrDiscard)
{
    qbtest::TempDir dir;
    const std::string target = dir.file("a.txt");
    qbtest::writeFile(target, "old");
    qbtest::FileFaults faults;
    faults.failOpens(O_TMPFILE, EOPNOTSUPP);
    OSAL_REPLACEMENT r;
    ASSERT_TRUE(OSAL_BeginReplacement(target.c_str(), r));
    ASSERT_FALSE(r.path.empty());
    EXPECT_EQ(r.path.compare(0, dir.path().size() + 1, dir.path() + "/"), 0) << r.path;
    // The name after the folder and its slash must parse as the reserved pattern and give this
    // process's id, which is how a later cleanup tells whose file it is.
    EXPECT_EQ(OSAL_ReplacementOwner(r.path.substr(dir.path().size() + 1).c_str()), static_cast<long>(getpid()));
    struct stat st {};
    ASSERT_EQ(stat(r.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    OSAL_DiscardReplacement(r);
    EXPECT_EQ(qbref::listFolder(dir.path()), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(qbtest::readFile(target), "old");
    // The same r is used again after a discard, so a discard has to leave it ready for a new
    // start.
    EXPECT_TRUE(Replace(target, "new", r));
    // The new file already has a name here, so the commit only renames it; a link is needed just
    // to give a name to an unnamed file.
    EXPECT_EQ(faults.calls(qbtest::FileCall::Link), 0);
    EXPECT_EQ(qbtest::readFile(target), "new");
    EXPECT_EQ(qbref::listFolder(dir.path()), std::vector<std::string>{"a.txt"});
}

TEST(OsalReplacement, TheReservedNamePatternNamesItsWriter)
{
    EXPECT_EQ(OSAL_ReplacementOwner(".quillbox-4242-aB3dE9z.new"), 4242);
    // Zero means the name is not of the pattern: .quillbox-, a decimal id, a dash, exactly seven
    // letters or digits, .new. The rows break one part each, such as six or eight characters, a
    // leading zero, no digits, an underscore, another ending, or an id too large for a process id.
    for (const char* other : {"DBaB3dE9z", ".quillbox-4242-aB3dE9.new", ".quillbox-4242-aB3dE9zz.new",
                              ".quillbox-0042-aB3dE9z.new", ".quillbox--aB3dE9z.new", ".quillbox-42x-aB3dE9z.new",
                              ".quillbox-4242-aB3d_9z.new", ".quillbox-4242-aB3dE9z.tmp", "quillbox-4242-aB3dE9z.new",
                              ".quillbox-99999999999-aB3dE9z.new", ""})
        EXPECT_EQ(OSAL_ReplacementOwner(other), 0) << other;
}

// Left-over new files of writers that are gone are removed; those of a live writer (here: a
// child that holds its file open), this process's own and files that merely look alike stay.
TEST(OsalReplacement, StaleCopiesOfWritersThatAreGoneAreRemoved)
{
    qbtest::TempDir dir;
    const std::string target = dir.file("a.qbd");
    qbtest::writeFile(target, "old");
    // A writer that died: a child that made its file and ended without a commit.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    auto child = [&](bool wait) {
        // Empties the stdio buffers before the fork, so the child does not start with copies of
        // output not yet written.
        fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            // A file system without unnamed files: a named copy for the whole rewrite.  The
            // child ends without the destructor, in _exit.
            qbtest::FileFaults faults;
            faults.failOpens(O_TMPFILE, EOPNOTSUPP);
            OSAL_REPLACEMENT r;
            // The flush brings the bytes from the stdio buffer into the file before the child
            // reports success.
            const bool made = OSAL_BeginReplacement(target.c_str(), r) && OSAL_WriteReplacement(r, "new", 3) &&
                              fflush(r.file) == 0;
            char c = made ? 1 : 0;
            (void)!write(ready[1], &c, 1);
            if (wait) (void)!read(release[0], &c, 1);
            _exit(made ? 0 : 1);  // dies without commit or discard
        }
        char c = 0;
        EXPECT_EQ(read(ready[0], &c, 1), 1);
        EXPECT_EQ(c, 1);
        return pid;
    };
    const pid_t dead = child(false);
    int status = 0;
    // Collects the child, so that its process is really gone before the cleanup and not a zombie
    // that still holds its id.
    ASSERT_EQ(waitpid(dead, &status, 0), dead);
    const pid_t alive = child(true);
    OSAL_REPLACEMENT own;
    ASSERT_TRUE(OSAL_BeginReplacement(target.c_str(), own));
    const std::string ownName = OSAL_ReplacementPath(own);
    qbtest::writeFile(dir.file("DBaB3dE9z"), "user");
    qbtest::writeFile(dir.file(".quillbox-notes"), "user");
    // Counted once all the files are there, so exactly one fewer afterwards means that only the
    // dead writer's copy was removed.
    const size_t before = qbref::listFolder(dir.path()).size();

    EXPECT_EQ(OSAL_RemoveStaleReplacements(dir.path().c_str()), 1);
    std::vector<std::string> left = qbref::listFolder(dir.path());
    EXPECT_EQ(left.size(), before - 1);
    for (const std::string& name : left) {
        const long owner = OSAL_ReplacementOwner(name.c_str());
        EXPECT_NE(owner, static_cast<long>(dead)) << name;
    }
    // One byte ends the child's blocking read; it then exits without a commit, and its copy
    // becomes a left-over like the first one.
    char c = 1;
    ASSERT_EQ(write(release[1], &c, 1), 1);
    ASSERT_EQ(waitpid(alive, &status, 0), alive);
    EXPECT_EQ(OSAL_RemoveStaleReplacements(dir.path().c_str()), 1);  // now its writer is gone too
    // The process's own replacement was open through both cleanups; it is given up only now, so
    // the final listing holds just the target and the two look-alikes.
    OSAL_DiscardReplacement(own);
    left = qbref::listFolder(dir.path());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".quillbox-notes", "DBaB3dE9z", "a.qbd"}));
    EXPECT_EQ(qbtest::readFile(target), "old");
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}
