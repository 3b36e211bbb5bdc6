// Opening a database (Read) and the header check of the folder comparison (Validate).
#include <unistd.h>

#include "engine_test_util.h"

using namespace engtest;

namespace {

// The three ways a Read can end: it returns true, it returns false, or it throws an int (the test
// below expects the value 0) and returns nothing.
enum class Opens { Yes, No, Raises };

// One file image and what both entry points make of it. The value in older goes to Read and to
// Validate alike, and boxes lists the message ids Read must show, in order; an empty list means it
// stays silent.
struct OpenCase {
    const char* name;
    std::string bytes;
    u32 older;
    Opens opens;
    std::vector<u32> boxes;
    u32 validate;  // result of Validate with the same older version
};

// Builds a one-field file with a chosen security word. Its low byte is the wrapped-key length, so
// 0x02000081 announces 129 bytes, one more than the 128-byte key area at offset 20 can hold.
std::string withSecurity(u32 word, u8 keyFill)
{
    std::string f = qbref::header(ENG_VERSION, 0, word) + qbref::table({qbref::descriptor(5, 0, 0, "A")});
    // Fills 48 bytes, the length that a low byte of 0x30 announces; the remaining 80 bytes of the
    // key area stay as the header builder left them.
    for (int i = 0; i < 48; ++i) f[20 + i] = static_cast<char>(keyFill);
    return f;
}

// Read and Validate differ on purpose in some rows: a key length of 129 or a missing field table
// makes Read throw, while Validate still returns 0. A previous-version file gives false without a
// box and a Validate result of 2 when that version is passed as older, but box 664 and a result of
// 1 when older is 0.
std::vector<OpenCase> cases()
{
    const std::string table = qbref::table({qbref::descriptor(5, 0, 0, "A"), qbref::descriptor(3, 1, 80, "B")});
    std::string wrongMagic = qbref::header(ENG_VERSION, 0) + table;
    // Changes a single byte and leaves version and table valid, so the refusal with 663 can come
    // from the magic alone.
    wrongMagic[0] = 0x54;
    return {
        {"current", qbref::withHash(qbref::header(ENG_VERSION, 0) + table), ENG_VERSION_PREVIOUS, Opens::Yes, {}, 0},
        {"wrong magic", wrongMagic, ENG_VERSION_PREVIOUS, Opens::No, {663}, 1},
        {"other version", qbref::header(0x01050000, 0) + table, ENG_VERSION_PREVIOUS, Opens::No, {664}, 1},
        {"previous version accepted", qbref::header(ENG_VERSION_PREVIOUS, 0) + table, ENG_VERSION_PREVIOUS, Opens::No,
         {}, 2},
        {"previous version not accepted", qbref::header(ENG_VERSION_PREVIOUS, 0) + table, 0, Opens::No, {664}, 1},
        {"ten bytes", std::string("\x55\xDB\x55\xDB\x00\x00\x04\x01\x00\x00", 10), ENG_VERSION_PREVIOUS,
         Opens::Raises, {637}, 0xFFFFFFFFu},
        {"wrapped-key length 129", withSecurity(0x02000081u, 1), ENG_VERSION_PREVIOUS, Opens::Raises, {637}, 0},
        {"bits 8-23 set without password", qbref::withHash(withSecurity(0x00FFFF00u, 0)), ENG_VERSION_PREVIOUS,
         Opens::Yes, {}, 0},
        {"bits 8-23 set with password", withSecurity(0x02ABCD30u, 7), ENG_VERSION_PREVIOUS, Opens::Yes, {}, 0},
        {"header without table", qbref::header(ENG_VERSION, 0), ENG_VERSION_PREVIOUS, Opens::Raises, {639}, 0},
    };
}

}  // namespace

TEST(Open, ReadAndValidateTable)
{
    for (const OpenCase& c : cases()) {
        SCOPED_TRACE(c.name);
        qbtest::TempDir d;
        const std::string path = d.file("t.qbd");
        qbtest::writeFile(path, c.bytes);
        // The recorder is shared by all rows; without this, ids from an earlier row would show up
        // in the comparison below.
        qbtest::boxes().clear();
        for (u32 id : c.boxes) qbtest::boxes().expect(id);

        CEngine e(qbtest::privateRoot().c_str(), false);
        FILE* f = fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        // A throw leaves opened false, just as a plain refusal does, so the second flag is needed
        // to tell No from Raises.
        bool opened = false, raised = false;
        try {
            opened = e.Read(f, path.c_str(), c.older);
        } catch (int v) {
            raised = true;
            EXPECT_EQ(v, 0);
        }
        // The stream belongs to the caller on all three outcomes, including after a throw, so Read
        // must not close it.
        fclose(f);
        EXPECT_EQ(opened, c.opens == Opens::Yes);
        EXPECT_EQ(raised, c.opens == Opens::Raises);
        // Checked before Validate runs, so these ids come from Read alone.
        EXPECT_EQ(qbtest::boxes().ids(), c.boxes);
        for (const qbtest::Box& b : qbtest::boxes().log()) {
            if (b.id == 637) {
                EXPECT_EQ(b.argument, path);
            } else {  // 663, 664 and the descriptor messages name no file
                EXPECT_TRUE(b.argument.empty());
            }
            EXPECT_EQ(b.flags, 0x403u);
        }
        if (opened) {
            // These files hold a header and a table but no records, so the record area has to
            // start exactly at the end of the file.
            EXPECT_EQ(e.GetRecordAreaStart(), c.bytes.size());
        }

        // The outputs start with values that are neither zero nor null, so the checks below prove
        // that a failing Validate resets them instead of leaving them untouched.
        u32 magic = 1;
        u8* digest = reinterpret_cast<u8*>(1);
        u8* key = reinterpret_cast<u8*>(1);
        s64 hash = 1;
        const u32 v = e.Validate(path.c_str(), &magic, &digest, &key, &hash, nullptr, c.older);
        EXPECT_EQ(v, c.validate);
        // Results 0 and 2 both hand over two arrays that the caller must release with delete[]:
        // the 32-byte digest stored at offset 148 and the 128-byte key area at offset 20.
        if (v == 0 || v == 2) {
            EXPECT_EQ(magic, ENG_MAGIC);
            ASSERT_NE(digest, nullptr);
            ASSERT_NE(key, nullptr);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(digest), 32), c.bytes.substr(148, 32));
            EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 128), c.bytes.substr(20, 128));
            delete[] digest;
            delete[] key;
        } else {
            EXPECT_EQ(magic, 0u);
            EXPECT_EQ(digest, nullptr);
            EXPECT_EQ(key, nullptr);
            EXPECT_EQ(hash, 0);
        }
    }
}

TEST(Open, SecurityWordAndFields)
{
    qbtest::TempDir d;
    const std::string path = d.file("s.qbd");
    // The word 0x02ABCD30 splits into algorithm 0x02000000, ignored middle bits 0xABCD and key
    // length 0x30, which is 48.
    std::string bytes = qbref::header(ENG_VERSION, 3, 0x02ABCD30u) +
                        qbref::table({qbref::descriptor(9, 0x00ABCD02u, 300, "Mail"), qbref::descriptor(5, 1, 0, "Name")});
    // Rising values make each position distinct, so a copy that is shifted or cut short shows at
    // the last index: 47 for the key, 0x80 + 31 for the digest.
    for (int i = 0; i < 48; ++i) bytes[20 + i] = static_cast<char>(i);
    for (int i = 0; i < 32; ++i) bytes[148 + i] = static_cast<char>(0x80 + i);
    qbref::put32(bytes, 12, 0xCAFE);
    qbtest::writeFile(path, bytes);
    auto e = open(path);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_nRecordCount, 3u);
    EXPECT_EQ(e->m_nReserved, 0xCAFEu);
    EXPECT_EQ(e->m_oSecurity.nAlgorithm, 0x02000000u);  // bits 8-23 ignored
    EXPECT_EQ(e->m_oSecurity.nWrappedKeyLength, 48u);
    EXPECT_EQ(e->m_oSecurity.pWrappedKey[47], 47);
    EXPECT_EQ(e->m_oSecurity.pKeyDigest[31], 0x80 + 31);
    EXPECT_EQ(e->m_oSecurity.pDataCipher, nullptr);
    ASSERT_EQ(e->GetFields()->GetCount(), 2);
    CFieldDSC* mail = e->GetFields()->GetField(0);
    EXPECT_EQ(mail->m_nType, 9);
    // Unlike the security word, the rank keeps its middle bits: 0x00ABCD02 comes back whole.
    EXPECT_EQ(mail->m_nRank, 0x00ABCD02u);
    EXPECT_EQ(mail->m_nWidth, 300);
    EXPECT_STREQ(mail->GetName(), "Mail");
    // The header ends at 148 + 32 = 180 and one byte precedes the first descriptor, hence 181. The
    // descriptor named "Mail" takes 13 bytes, which puts the next one at 194.
    EXPECT_EQ(mail->m_nFileOffset, 181u);
    EXPECT_EQ(e->GetFields()->GetField(1)->m_nFileOffset, 181u + 13);
    EXPECT_EQ(e->m_oPath, path);

    // An engine made with default fields reads the file's table only.
    CEngine withDefaults(qbtest::privateRoot().c_str(), true);
    FILE* f = fopen(path.c_str(), "rb");
    EXPECT_TRUE(withDefaults.Read(f, path.c_str(), 0));
    fclose(f);
    EXPECT_EQ(withDefaults.GetFields()->GetCount(), 2);
}

TEST(Open, ValidateMissingFileAndLongPath)
{
    CEngine e(qbtest::privateRoot().c_str(), false);
    u32 magic;
    u8* digest;
    u8* key;
    s64 hash;
    EXPECT_EQ(e.Validate("/nonexistent/x.qbd", &magic, &digest, &key, &hash, nullptr, 0), 0xFFFFFFFFu);

    // A path far longer than 260 bytes works like any other.
    qbtest::TempDir d;
    std::string dir = d.path();
    // Six levels of 61 characters add 366 to the path, while each single name stays short enough
    // for the file system.
    for (int i = 0; i < 6; ++i) {
        dir += "/" + std::string(60, static_cast<char>('a' + i));
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    }
    const std::string path = dir + "/long.qbd";
    ASSERT_GT(path.size(), 300u);
    auto made = create(path);
    std::unique_ptr<CRecord> r(makeRecord(&made->m_oSecurity, {"x"}));
    made->AddRecord(r.get());
    // The creating engine is still alive here, so the count of 1 shows that AddRecord brings the
    // header in the file up to date without waiting for the engine to be destroyed.
    auto back = open(path);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_oPath, path);
    EXPECT_EQ(back->m_nRecordCount, 1u);
    EXPECT_EQ(e.Validate(path.c_str(), &magic, &digest, &key, &hash, nullptr, 0), 0u);
    delete[] digest;
    delete[] key;
}

// Record offsets are 32-bit values: a file above 4 GiB (sparse here) is refused at the open
// with the notice that it is too large for the format (naming the file), not as "no
// Quillbox file"; a file of exactly 4 GiB - 1 bytes still opens.
TEST(Open, AFileAboveWhatRecordOffsetsAddressIsRefused)
{
    qbtest::TempDir d;
    const std::string path = d.file("huge.qbd");
    const std::string start = qbref::withHash(qbref::header(ENG_VERSION, 0) + qbref::table({qbref::descriptor(5, 0, 0, "A")}));
    // The last two sizes would become 0 and 16 if cut to 32 bits, so a check made on a narrowed
    // size would miss that they are too large.
    for (const unsigned long long size : {0xFFFFFFFFull, 0x100000000ull, 0x100000010ull}) {
        SCOPED_TRACE(size);
        qbtest::boxes().clear();
        qbtest::writeFile(path, start);
        // Extends the file without writing data; header and table stay at its start, so size is
        // the one thing that differs between the rounds.
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
        const bool refused = size > 0xFFFFFFFFull;
        if (refused) qbtest::boxes().expect(ENG_NOTICE_TOO_LARGE);
        CEngine e(qbtest::privateRoot().c_str(), false);
        FILE* f = fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        bool opened = false;
        // The size refusal is an ordinary false result, not a throw like the one for a damaged
        // header.
        EXPECT_FALSE(raises([&] { opened = e.Read(f, path.c_str(), ENG_VERSION_PREVIOUS); }));
        fclose(f);
        EXPECT_EQ(opened, !refused);
        if (refused) {
            EXPECT_EQ(qbtest::boxes().log().back().argument, path);
        } else {
            EXPECT_TRUE(qbtest::boxes().log().empty());
        }
    }
}
