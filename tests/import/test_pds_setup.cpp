// The import set-up file (.qbo): a file of two properties written by hand from the layout,
// round trips, and the refusal of every cut and every hostile length.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "box_recorder.h"
#include "fields.h"
#include "filefaults.h"
#include "ldap_source.h"
#include "pds_wrapper.h"
#include "refformat.h"
#include "test_env.h"

namespace {

// A set-up of the LDAP wrapper: start container ou=People,dc=example,dc=com (level 0, kind
// 0, leaf 0, no data), then "Name" (id of cn, String, import) and "Mail" (id of mail,
// E-Mail, mandatory).  32 + 28 + 2 * 15 = 90 bytes.
const unsigned char kGolden[] = {
    0x58, 0x42, 0x51, 0xDB,  // magic 0xDB514258
    0x00, 0x00, 0x00, 0x01,  // version 0x01000000
    0x02, 0x00, 0x00, 0x00,  // two property records
    0x00, 0x00, 0x00, 0x00,  // level 0
    0x1C, 0x00, 0x00, 0x00,  // L = 28
    'o', 'u', '=', 'P', 'e', 'o', 'p', 'l', 'e', ',', 'd', 'c', '=', 'e', 'x', 'a', 'm', 'p', 'l', 'e', ',', 'd',
    'c', '=', 'c', 'o', 'm', 0x00,
    0x00, 0x00, 0x00, 0x00,  // kind 0
    0x00, 0x00, 0x00, 0x00,  // leaf 0
    0x00, 0x00, 0x00, 0x00,  // D = 0
    0x05, 0x00, 0x00, 0x00, 'N', 'a', 'm', 'e', 0x00, 0x05, 0x4F, 0x36, 0xBA, 0x05, 0x00,  // id 0xBA364F05
    0x05, 0x00, 0x00, 0x00, 'M', 'a', 'i', 'l', 0x00, 0x05, 0xDE, 0x28, 0x56, 0x09, 0x01,  // id 0x5628DE05
};
static_assert(sizeof kGolden == 90, "the golden file is 90 bytes");

std::string Golden()
{
    return std::string(reinterpret_cast<const char*>(kGolden), sizeof kGolden);
}

void PutU32(std::string& bytes, size_t at, u32 v)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

// A wrapper holding the set-up of the golden file, built through the calls the wizard makes.
void StoreGoldenSetup(CPDSWrapper& w)
{
    PDS_CONTAINER container{const_cast<char*>("ou=People,dc=example,dc=com"), 0, 0, 0, nullptr, 0};
    PDS_CONTHIERARCHY record{&container, 0};
    w.StoreCH(&record);
    w.InitStoreProperties(2);
    w.StoreProperties("Name", 0xBA364F05, FIELD_TYPE_STRING, false, 0);
    w.StoreProperties("Mail", 0x5628DE05, FIELD_TYPE_EMAIL, true, 1);
}

// A set-up different from the golden one, to see that failed reads leave it alone.
void StoreOtherSetup(CPDSWrapper& w)
{
    PDS_CONTAINER container{const_cast<char*>("ou=Other"), 7, 0, 0, nullptr, 0};
    PDS_CONTHIERARCHY record{&container, 3};
    w.StoreCH(&record);
    w.InitStoreProperties(1);
    w.StoreProperties("Other", 0x1234505, FIELD_TYPE_PHONE, false, 0);
}

void ExpectOtherSetup(const CPDSWrapper& w)
{
    ASSERT_NE(w.GetStoredContainer(), nullptr);
    EXPECT_STREQ(w.GetStoredContainer()->name, "ou=Other");
    EXPECT_EQ(w.GetStoredCH()->level, 3u);
    ASSERT_NE(w.GetStoredProperties(), nullptr);
    ASSERT_EQ(w.GetStoredProperties()->count, 1u);
    EXPECT_STREQ(w.GetStoredProperties()->names[0], "Other");
}

TEST(SetupFile, WritesTheBytesOfTheLayout)
{
    qbtest::TempDir dir;
    CLDAPWrapper w;
    StoreGoldenSetup(w);
    ASSERT_TRUE(w.WriteStoresToDisk(dir.file("setup.qbo").c_str()));
    EXPECT_EQ(qbtest::readFile(dir.file("setup.qbo")), Golden());
}

TEST(SetupFile, ReadsTheLayoutAndWritesTheSameBytesAgain)
{
    qbtest::TempDir dir;
    qbtest::writeFile(dir.file("in.qbo"), Golden() + "trailing bytes are not read");
    CLDAPWrapper w;
    ASSERT_TRUE(w.ReadStoresFromDisk(dir.file("in.qbo").c_str()));
    const PDS_CONTAINER* c = w.GetStoredContainer();
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->name, "ou=People,dc=example,dc=com");
    EXPECT_EQ(c->kind, 0u);
    EXPECT_EQ(c->dataSize, 0u);
    const PDS_PROPERTIES* p = w.GetStoredProperties();
    ASSERT_EQ(p->count, 2u);
    EXPECT_STREQ(p->names[1], "Mail");
    EXPECT_EQ(p->ids[1], 0x5628DE05u);
    EXPECT_EQ(p->types[1], FIELD_TYPE_EMAIL);
    EXPECT_EQ(p->skips[1], 1);
    ASSERT_TRUE(w.WriteStoresToDisk(dir.file("out.qbo").c_str()));
    EXPECT_EQ(qbtest::readFile(dir.file("out.qbo")), Golden());
}

TEST(SetupFile, ContainerDataAndAnEmptyListRoundTrip)
{
    qbtest::TempDir dir;
    CPDSWrapper* w = new CLDAPWrapper;
    u8 data[3] = {1, 2, 0};
    PDS_CONTAINER container{const_cast<char*>(""), 5, 2, 3, data, 0};
    PDS_CONTHIERARCHY record{&container, 9};
    w->StoreCH(&record);
    w->InitStoreProperties(0);
    ASSERT_TRUE(w->WriteStoresToDisk(dir.file("a.qbo").c_str()));
    const std::string bytes = qbtest::readFile(dir.file("a.qbo"));
    EXPECT_EQ(bytes.size(), 32u + 1 + 3);
    w->End();
    ASSERT_TRUE(w->ReadStoresFromDisk(dir.file("a.qbo").c_str()));
    EXPECT_STREQ(w->GetStoredContainer()->name, "");
    EXPECT_EQ(w->GetStoredContainer()->dataSize, 3u);
    EXPECT_EQ(std::memcmp(w->GetStoredContainer()->data, data, 3), 0);
    EXPECT_EQ(w->GetStoredProperties()->count, 0u);
    delete w;
}

TEST(SetupFile, RefusesEveryCutAndKeepsTheSetupThatWasThere)
{
    qbtest::TempDir dir;
    const std::string golden = Golden();
    CLDAPWrapper w;
    for (size_t cut = 0; cut < golden.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        StoreOtherSetup(w);
        qbtest::writeFile(dir.file("cut.qbo"), golden.substr(0, cut));
        qbtest::boxes().expect(826);
        EXPECT_FALSE(w.ReadStoresFromDisk(dir.file("cut.qbo").c_str()));
        ExpectOtherSetup(w);
    }
    EXPECT_TRUE(qbtest::boxes().log().back().argument.empty());
}

TEST(SetupFile, RefusesHostileLengthsTextsAndTypes)
{
    struct Case {
        const char* what;
        size_t at;
        u32 value;   // a u32 put at `at`, or
        int byte;    // a single byte (>= 0) put at `at`
        u32 message;
    };
    const Case cases[] = {
        {"another source's magic", 0, 0xDB514259u, -1, 828},
        {"a later version", 4, 0x01000001u, -1, 829},
        {"a count of 0xFFFFFFFF", 8, 0xFFFFFFFFu, -1, 826},
        {"one record more than there is", 8, 3, -1, 826},
        {"a container name of length 0", 16, 0, -1, 826},
        {"a container name of length 0xFFFFFFFF", 16, 0xFFFFFFFFu, -1, 826},
        {"a container name without its NUL", 47, 0, 'x', 826},
        {"data of 0xFFFFFFFF bytes", 56, 0xFFFFFFFFu, -1, 826},
        {"a field name of length 0", 60, 0, -1, 826},
        {"a field name of length 0xFFFFFFFF", 60, 0xFFFFFFFFu, -1, 826},
        {"a field name running into the next record", 60, 40, -1, 826},
        {"a field name without its NUL", 68, 0, 'x', 826},
        {"an empty field name", 64, 0, 0, 826},
        {"a field type of 10", 73, 0, 10, 826},
        {"a field type of 255", 88, 0, 255, 826},
    };
    qbtest::TempDir dir;
    CLDAPWrapper w;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = Golden();
        if (c.byte >= 0)
            bytes[c.at] = static_cast<char>(c.byte);
        else
            PutU32(bytes, c.at, c.value);
        StoreOtherSetup(w);
        qbtest::writeFile(dir.file("bad.qbo"), bytes);
        qbtest::boxes().expect(c.message);
        EXPECT_FALSE(w.ReadStoresFromDisk(dir.file("bad.qbo").c_str()));
        ExpectOtherSetup(w);
    }
}

TEST(SetupFile, TheBaseKindReadsOnlyItsOwnFiles)
{
    // The base class's magic is refused by the LDAP wrapper (above) and the reverse holds.
    struct BaseWrapper : CPDSWrapper {
        bool Init() override { return true; }
        bool Logon(void*) override { return false; }
        CPDSContainer* GetRoot() override { return nullptr; }
        u8 GetFieldTypeForProperty(u32 id) override { return static_cast<u8>(id); }
    };
    qbtest::TempDir dir;
    qbtest::writeFile(dir.file("ldap.qbo"), Golden());
    BaseWrapper base;
    qbtest::boxes().expect(828);
    EXPECT_FALSE(base.ReadStoresFromDisk(dir.file("ldap.qbo").c_str()));
    StoreGoldenSetup(base);
    ASSERT_TRUE(base.WriteStoresToDisk(dir.file("base.qbo").c_str()));
    const std::string bytes = qbtest::readFile(dir.file("base.qbo"));
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x59\x42\x51\xDB", 4));
    EXPECT_EQ(bytes.substr(4), Golden().substr(4));
}

TEST(SetupFile, OpenAndWriteFailuresAndNothingToWrite)
{
    qbtest::TempDir dir;
    CLDAPWrapper w;
    EXPECT_FALSE(w.WriteStoresToDisk(dir.file("none.qbo").c_str()));  // nothing stored: no box
    EXPECT_TRUE(qbtest::boxes().log().empty());
    PDS_CONTAINER container{const_cast<char*>("x"), 0, 0, 0, nullptr, 0};
    PDS_CONTHIERARCHY record{&container, 0};
    w.StoreCH(&record);
    EXPECT_FALSE(w.WriteStoresToDisk(dir.file("none.qbo").c_str()));  // no property list
    EXPECT_TRUE(qbtest::boxes().log().empty());
    EXPECT_FALSE(qbtest::readFile(dir.file("none.qbo")).size());

    qbtest::boxes().expect(825);
    EXPECT_FALSE(w.ReadStoresFromDisk(dir.file("missing.qbo").c_str()));
    StoreGoldenSetup(w);
    qbtest::boxes().expect(825);
    EXPECT_FALSE(w.WriteStoresToDisk(dir.file("no such folder/setup.qbo").c_str()));
}

TEST(SetupFile, WritingReplacesTheFileByRenameAndLeavesNothingBehind)
{
    qbtest::TempDir dir;
    const std::string path = dir.file("setup.qbo");
    qbtest::writeFile(path, "an older set-up");
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    CLDAPWrapper w;
    StoreGoldenSetup(w);
    ASSERT_TRUE(w.WriteStoresToDisk(path.c_str()));
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);  // a new file renamed over the old, never rewritten in place
    EXPECT_EQ(qbtest::readFile(path), Golden());
    EXPECT_EQ(qbref::listFolder(dir.path()).size(), 1u);  // nothing beside it, hidden or not
}

// Every file call of the set-up file's write goes through the file-call table: a write, the
// fsync, the naming and the rename failing each keep the old set-up byte for byte, show the
// write message and leave nothing beside it.
TEST(SetupFile, AFailingWriteFsyncLinkOrRenameKeepsTheOldFile)
{
    using qbtest::FileCall;
    qbtest::TempDir dir;
    const std::string path = dir.file("setup.qbo");
    CLDAPWrapper w;
    StoreGoldenSetup(w);
    qbtest::FileFaults faults;
    for (FileCall call : {FileCall::Write, FileCall::Fsync, FileCall::Link, FileCall::Rename}) {
        SCOPED_TRACE(qbtest::fileCallName(call));
        qbtest::writeFile(path, "an older set-up");
        faults.reset();
        faults.failCall(call, 1, 28 /* ENOSPC */);
        qbtest::boxes().expect(827);
        EXPECT_FALSE(w.WriteStoresToDisk(path.c_str()));
        EXPECT_EQ(faults.calls(call), 1);  // the call was reached
        ASSERT_FALSE(qbtest::boxes().log().empty());
        EXPECT_EQ(qbtest::boxes().log().back().detail, std::strerror(28));
        EXPECT_EQ(qbtest::readFile(path), "an older set-up");
        EXPECT_EQ(qbref::listFolder(dir.path()).size(), 1u);
    }
    faults.reset();
    ASSERT_TRUE(w.WriteStoresToDisk(path.c_str()));
    EXPECT_EQ(qbtest::readFile(path), Golden());
}

}  // namespace
