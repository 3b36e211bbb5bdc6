// Database security: set, verify and remove a password, checked with an independent
// decryption (OpenSSL); the password change; wrong passwords; cancel; damaged records.
#include <gtest/gtest.h>

#include <cstring>

#include "box_recorder.h"
#include "crypto.h"
#include "engine.h"
#include "refmodel.h"
#include "support_sectest.h"
#include "test_env.h"

using namespace qbref;
using namespace sectest;

namespace {

const char* const kPassword = "Correct Horse 7!";

struct Cancel {
    u32 call;
    u32 seen = 0;
    std::vector<u32> percents;
};

bool cancelAt(unsigned percent, const void* context)
{
    Cancel* c = static_cast<Cancel*>(const_cast<void*>(context));
    c->percents.push_back(percent);
    return ++c->seen == c->call;
}

std::vector<Rec> validRecords(const Db& db)
{
    std::vector<Rec> out;
    for (const Rec& r : db.recs)
        if (r.flag == 0) out.push_back(r);
    return out;
}

void expectSameRecords(const std::vector<Rec>& want, const std::vector<Rec>& got)
{
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(want[i].id, got[i].id) << i;
        EXPECT_EQ(want[i].time, got[i].time) << i;
        EXPECT_EQ(want[i].fieldCount, got[i].fieldCount) << i;
        EXPECT_EQ(want[i].data, got[i].data) << i;
        EXPECT_EQ(0, got[i].flag) << i;
    }
}

// A protected file made with the independent cipher.
Bytes protectedFile(const Db& plain, const std::string& password, u8 keySeed = 1)
{
    return buildDb(protect(plain, password, testDataKey(keySeed)));
}

}  // namespace

TEST(Security, EncryptVerifyDecryptRoundTrip)
{
    qbtest::TempDir d;
    const std::string path = d.file("s.qbd");
    Db plain = simpleDb(10);
    for (u32 i : {0u, 4u, 9u}) plain.recs[i].flag = 1;
    writeBytes(path, buildDb(plain));
    auto e = openEngine(path);
    ASSERT_TRUE(e);
    ASSERT_TRUE(e->EncryptBase(nullptr, nullptr, kPassword));

    // The header, checked byte by byte and with the independent cipher.
    const Bytes enc = readBytes(path);
    EXPECT_EQ((Bytes{0x30, 0x00, 0x00, 0x02}), Bytes(enc.begin() + 16, enc.begin() + 20));
    EXPECT_EQ(Bytes(72, 0), Bytes(enc.begin() + 76, enc.begin() + 148));
    EXPECT_EQ(fileHash(enc), getU64(enc, 68));
    EXPECT_NE(0u, getU64(enc, 68));
    EXPECT_EQ(7u, getU32(enc, 8));
    EXPECT_EQ(0x5A5A0001u, getU32(enc, 12));  // reserved word carried
    Keys keys;
    ASSERT_TRUE(unwrapKey(enc, kPassword, keys));
    EXPECT_EQ(32u, keys.dataKey.size());
    Keys wrong;  // a fresh one: nothing of the key above may answer for it
    EXPECT_FALSE(unwrapKey(enc, "correct horse 7!", wrong));
    EXPECT_TRUE(wrong.dataKey.empty());
    Db dec;
    ASSERT_TRUE(unprotect(enc, kPassword, dec));
    expectSameRecords(validRecords(plain), dec.recs);
    Db raw;
    ASSERT_TRUE(parseDb(enc, raw));
    for (const Rec& r : raw.recs) EXPECT_EQ(0u, r.data.size() % 16);
    EXPECT_EQ(plain.dsc, raw.dsc);

    // The engine stays logged in: a record added now is stored encrypted.
    EXPECT_EQ(7u, e->m_nRecordCount);
    CRecord* added = e->CreateEmptyRecord();
    ASSERT_TRUE(added);
    ASSERT_TRUE(e->AddRecord(added));
    delete added;
    Db withAdded;
    ASSERT_TRUE(unprotect(readBytes(path), kPassword, withAdded));
    ASSERT_EQ(8u, withAdded.recs.size());
    EXPECT_EQ(makeFields({"", ""}), withAdded.recs[7].data);

    // A fresh engine: the password logs in, the same letters in another case do not.
    {
        auto other = openEngine(path);
        ASSERT_TRUE(other);
        qbtest::boxes().allowAny();
        EXPECT_FALSE(other->Login("correct horse 7!"));
        for (const qbtest::Box& b : qbtest::boxes().log()) EXPECT_EQ(667u, b.id);
        EXPECT_TRUE(other->Login(kPassword));
    }

    // Removing the password gives the plain records back, the security block cleared.
    ASSERT_TRUE(e->DecryptBase(nullptr, nullptr, kPassword));
    const Bytes back = readBytes(path);
    Bytes block(back.begin() + 16, back.begin() + 180);
    std::fill(block.begin() + 52, block.begin() + 60, 0);  // the hash bytes
    EXPECT_EQ(Bytes(164, 0), block);
    EXPECT_EQ(fileHash(back), getU64(back, 68));
    Db plainAgain;
    ASSERT_TRUE(parseDb(back, plainAgain));
    std::vector<Rec> want = validRecords(plain);
    want.push_back(withAdded.recs[7]);
    expectSameRecords(want, plainAgain.recs);
    EXPECT_FALSE(e->HasPassword());
    EXPECT_EQ(8u, e->m_nRecordCount);
    EXPECT_EQ(extraFiles(d.path(), {"s.qbd"}), std::vector<std::string>{});
}

TEST(Security, DecryptsAFileMadeByTheIndependentCipher)
{
    qbtest::TempDir d;
    const std::string path = d.file("i.qbd");
    Db plain = simpleDb(6, 3);
    writeBytes(path, protectedFile(plain, kPassword));
    auto e = openEngine(path, kPassword);
    ASSERT_TRUE(e);
    ASSERT_TRUE(e->DecryptBase(nullptr, nullptr, kPassword));
    Db out;
    ASSERT_TRUE(parseDb(readBytes(path), out));
    expectSameRecords(validRecords(plain), out.recs);
    EXPECT_EQ(4u, getU32(readBytes(path), 8));
}

TEST(Security, ChangePassWordRewritesOnlyTheSecurityBlock)
{
    qbtest::TempDir d;
    const std::string path = d.file("c.qbd");
    const Bytes before = protectedFile(simpleDb(5), "old password", 9);
    writeBytes(path, before);
    auto e = openEngine(path, "old password");
    ASSERT_TRUE(e);
    ASSERT_TRUE(e->ChangePassWord("old password", "new password"));
    const Bytes after = readBytes(path);
    ASSERT_EQ(before.size(), after.size());
    EXPECT_TRUE(std::equal(before.begin() + 180, before.end(), after.begin() + 180));
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 20, after.begin()));
    EXPECT_EQ(0u, getU64(after, 68));
    EXPECT_TRUE(std::equal(before.begin() + 148, before.begin() + 180, after.begin() + 148));
    Keys k;
    EXPECT_FALSE(unwrapKey(after, "old password", k));
    ASSERT_TRUE(unwrapKey(after, "new password", k));
    EXPECT_EQ(testDataKey(9), k.dataKey);

    auto fresh = openEngine(path);
    ASSERT_TRUE(fresh);
    qbtest::boxes().allowAny();
    EXPECT_FALSE(fresh->Login("old password"));
    EXPECT_TRUE(fresh->Login("new password"));
}

TEST(Security, WrongPasswordsChangeNothing)
{
    struct Case {
        const char* what;
        std::vector<u32> boxes;
    };
    const std::vector<Case> cases = {
        {"login", {}}, {"decrypt", {667}}, {"change", {667}}, {"encrypt over a password", {628}},
        {"login with a digest that does not match", {667}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qbtest::boxes().clear();
        qbtest::TempDir d;
        const std::string path = d.file("w.qbd");
        Bytes file = protectedFile(simpleDb(4), kPassword);
        const std::string what = c.what;
        if (what.find("digest") != std::string::npos) {
            file[150] ^= 1;
            putU64(file, 68, fileHash(file));
        }
        writeBytes(path, file);
        auto e = openEngine(path);
        ASSERT_TRUE(e);
        if (what != "login" && what.find("digest") == std::string::npos) {
            ASSERT_TRUE(e->Login(kPassword));
        }
        for (u32 id : c.boxes) qbtest::boxes().expect(id);
        bool result = true;
        if (what == "login") result = e->Login("wrong");
        if (what.find("digest") != std::string::npos) result = e->Login(kPassword);
        if (what == "decrypt") result = e->DecryptBase(nullptr, nullptr, "Correct Horse 7");
        if (what == "change") result = e->ChangePassWord("correct horse 7!", "anything else");
        if (what == "encrypt over a password") result = e->EncryptBase(nullptr, nullptr, "another");
        EXPECT_FALSE(result);
        EXPECT_EQ(c.boxes, qbtest::boxes().ids());
        EXPECT_EQ(file, readBytes(path));
        EXPECT_EQ(extraFiles(d.path(), {"w.qbd"}), std::vector<std::string>{});
        if (what == "decrypt" || what == "change") {
            // Still logged in with the right key.
            EXPECT_TRUE(e->HasPassword());
            EXPECT_NE(nullptr, e->m_oSecurity.pDataCipher);
        }
    }
}

TEST(Security, CancelLeavesFileAndState)
{
    // 9 valid records: calls 1, 5 and 9 (start, middle, end).
    for (bool encrypt : {true, false}) {
        for (u32 call : {1u, 5u, 9u}) {
            SCOPED_TRACE(testing::Message() << (encrypt ? "encrypt" : "decrypt") << " call " << call);
            qbtest::TempDir d;
            const std::string path = d.file("k.qbd");
            Db plain = simpleDb(12, 4);
            const Bytes before = encrypt ? buildDb(plain) : protectedFile(plain, kPassword);
            writeBytes(path, before);
            auto e = openEngine(path, encrypt ? nullptr : kPassword);
            ASSERT_TRUE(e);
            Cancel cancel{call, 0, {}};
            const bool r = encrypt ? e->EncryptBase(cancelAt, &cancel, kPassword)
                                   : e->DecryptBase(cancelAt, &cancel, kPassword);
            EXPECT_FALSE(r);
            EXPECT_EQ(call, cancel.seen);
            EXPECT_EQ(before, readBytes(path));
            EXPECT_EQ(extraFiles(d.path(), {"k.qbd"}), std::vector<std::string>{});
            EXPECT_EQ(!encrypt, e->HasPassword());
            EXPECT_EQ(!encrypt, e->m_oSecurity.pDataCipher != nullptr);
            EXPECT_EQ(0u, e->m_oSecurity.nMode);
            // A record added afterwards is stored as the unchanged file expects.
            CRecord* added = e->CreateEmptyRecord();
            ASSERT_TRUE(e->AddRecord(added));
            delete added;
            Db out;
            if (encrypt) {
                ASSERT_TRUE(parseDb(readBytes(path), out));
                EXPECT_EQ(makeFields({"", ""}), out.recs.back().data);
            } else {
                ASSERT_TRUE(unprotect(readBytes(path), kPassword, out));
                EXPECT_EQ(makeFields({"", ""}), out.recs.back().data);
            }
        }
    }
}

TEST(Security, ProgressCountsWithoutDividingByZero)
{
    qbtest::TempDir d;
    const std::string path = d.file("z.qbd");
    Bytes file = buildDb(simpleDb(4));
    putU32(file, 8, 0);
    putU64(file, 68, fileHash(file));
    writeBytes(path, file);
    auto e = openEngine(path);
    ASSERT_TRUE(e);
    Cancel watch{1000, 0, {}};
    ASSERT_TRUE(e->EncryptBase(cancelAt, &watch, kPassword));
    EXPECT_EQ((std::vector<u32>{25, 50, 75, 100}), watch.percents);
    EXPECT_EQ(4u, getU32(readBytes(path), 8));
}

TEST(Security, DamagedRecordFailsTheRewrite)
{
    for (bool encrypt : {true, false}) {
        SCOPED_TRACE(encrypt ? "encrypt" : "decrypt");
        qbtest::TempDir d;
        const std::string path = d.file("x.qbd");
        Db plain = simpleDb(6);
        Bytes file = encrypt ? buildDb(plain) : protectedFile(plain, kPassword);
        Db parsed;
        ASSERT_TRUE(parseDb(file, parsed));
        const Rec& third = parsed.recs[2];
        if (encrypt) {
            file[third.offset + 30] = 0xF0;  // the first field runs past the data
        } else {
            for (u32 i = 1; i <= 16; ++i) file[third.offset + 30 + third.data.size() - i] ^= 0xA5;
        }
        putU64(file, 68, fileHash(file));
        writeBytes(path, file);
        auto e = openEngine(path, encrypt ? nullptr : kPassword);
        ASSERT_TRUE(e);
        qbtest::boxes().expect(encrypt ? 643 : 634);
        EXPECT_FALSE(encrypt ? e->EncryptBase(nullptr, nullptr, kPassword)
                             : e->DecryptBase(nullptr, nullptr, kPassword));
        EXPECT_EQ(file, readBytes(path));
        EXPECT_EQ(extraFiles(d.path(), {"x.qbd"}), std::vector<std::string>{});
        EXPECT_EQ(!encrypt, e->HasPassword());
    }
}

// A file of several batches of records (rewritten on helper threads) with two damaged records
// in different batches: the first of them in the file decides the message, as when the
// records are rewritten one after the other, and nothing changes.
TEST(Security, TheFirstDamagedRecordOfALargeFileDecides)
{
    struct Case {
        u32 badFields;   // a record whose plain fields do not fill its data (643)
        u32 badPadding;  // a record whose cipher text does not end in a padding (634)
        u32 shown;
    };
    for (const Case& c : {Case{1500, 2600, 643}, Case{2600, 1500, 634}, Case{10, 2999, 643}}) {
        SCOPED_TRACE(testing::Message() << "fields " << c.badFields << ", padding " << c.badPadding);
        qbtest::TempDir d;
        const std::string path = d.file("x.qbd");
        Db plain = simpleDb(3000);
        plain.recs[c.badFields].data[0] = 0xF0;
        Bytes file = protectedFile(plain, kPassword);
        Db parsed;
        ASSERT_TRUE(parseDb(file, parsed));
        const Rec& r = parsed.recs[c.badPadding];
        for (u32 i = 1; i <= 16; ++i) file[r.offset + 30 + r.data.size() - i] ^= 0xA5;
        putU64(file, 68, fileHash(file));
        writeBytes(path, file);
        auto e = openEngine(path, kPassword);
        ASSERT_TRUE(e);
        qbtest::boxes().expect(c.shown);
        EXPECT_FALSE(e->DecryptBase(nullptr, nullptr, kPassword));
        EXPECT_EQ(file, readBytes(path));
        EXPECT_EQ(extraFiles(d.path(), {"x.qbd"}), std::vector<std::string>{});
        EXPECT_TRUE(e->HasPassword());
    }
}

// The key digest is compared in full (32 bytes) for the flag 0x02: a protected file whose
// digest differs in any one byte is refused, also in its second half.
TEST(Security, LoginComparesEveryByteOfTheDigest)
{
    for (const size_t at : {148u, 163u, 164u, 171u, 179u}) {
        SCOPED_TRACE(at);
        qbtest::boxes().clear();
        qbtest::TempDir d;
        const std::string path = d.file("g.qbd");
        Bytes file = protectedFile(simpleDb(3), kPassword);
        file[at] ^= 0x40;
        writeBytes(path, file);
        auto e = openEngine(path);
        ASSERT_TRUE(e);
        qbtest::boxes().expect(667);
        EXPECT_FALSE(e->Login(kPassword));
        EXPECT_EQ(nullptr, e->m_oSecurity.pDataCipher);
    }
}

// The algorithm flag 0x01: a password with a 16-byte digest, written as the 16 bytes and 16
// zero bytes.  Its reader reads 32 bytes but compares the 16 that the writer writes (what a
// device that sets the flag writes): bytes 16 to 31 of the digest area do not count.  A
// rewrite of the security block keeps the flag and writes 16 digest bytes and 16 zeros.
TEST(Security, TheSixteenByteDigestFlag)
{
    auto sixteen = [](Bytes file) {
        file[19] = 0x01;
        std::fill(file.begin() + 164, file.begin() + 180, 0);
        putU64(file, 68, fileHash(file));
        return file;
    };
    struct Case {
        const char* what;
        size_t changed;  // digest byte changed (0: none)
        bool logsIn;
    };
    for (const Case& c : {Case{"as written", 0, true}, Case{"a byte of the 16", 150, false},
                          Case{"the last of the 16", 163, false}, Case{"a byte behind them", 170, true}}) {
        SCOPED_TRACE(c.what);
        qbtest::boxes().clear();
        qbtest::TempDir d;
        const std::string path = d.file("s.qbd");
        Bytes file = sixteen(protectedFile(simpleDb(4), kPassword));
        if (c.changed) file[c.changed] ^= 0x10;
        writeBytes(path, file);
        auto e = openEngine(path);
        ASSERT_TRUE(e);
        if (!c.logsIn) qbtest::boxes().expect(667);
        EXPECT_EQ(c.logsIn, e->Login(kPassword));
        if (!c.logsIn) continue;
        // The records decrypt, and a changed password keeps the flag and the 16-byte form.
        Db out;
        ASSERT_TRUE(e->ChangePassWord(kPassword, "sixteen"));
        const Bytes after = readBytes(path);
        EXPECT_EQ((Bytes{0x30, 0x00, 0x00, 0x01}), Bytes(after.begin() + 16, after.begin() + 20));
        EXPECT_EQ(Bytes(file.begin() + 148, file.begin() + 164), Bytes(after.begin() + 148, after.begin() + 164));
        EXPECT_EQ(Bytes(16, 0), Bytes(after.begin() + 164, after.begin() + 180));
        auto again = openEngine(path);
        ASSERT_TRUE(again);
        EXPECT_TRUE(again->Login("sixteen"));
    }
}

// After setting and removing the password the listing starts again: no earlier page, no
// search, the first page from the first record.
TEST(Security, RewritesClearThePageStack)
{
    for (const bool encrypt : {true, false}) {
        SCOPED_TRACE(encrypt ? "encrypt" : "decrypt");
        qbtest::TempDir d;
        const std::string path = d.file("p.qbd");
        const Db plain = simpleDb(120);
        writeBytes(path, encrypt ? buildDb(plain) : protectedFile(plain, kPassword));
        auto e = openEngine(path, encrypt ? nullptr : kPassword);
        ASSERT_TRUE(e);
        ASSERT_TRUE(e->Init("r1", 2, true, false));  // a search, then two pages on
        for (int page = 0; page < 3; ++page) {
            if (page) {
                ASSERT_TRUE(e->Init(nullptr, 0, false, false));
            }
            for (u32 i = 0; i < ENG_PAGE_RECORDS; ++i) delete e->GetNextResult(false, false);
            e->Stop();
        }
        ASSERT_TRUE(e->HasPreviousPage());
        ASSERT_EQ(1, e->m_bSearch);
        ASSERT_TRUE(encrypt ? e->EncryptBase(nullptr, nullptr, kPassword)
                            : e->DecryptBase(nullptr, nullptr, kPassword));
        EXPECT_FALSE(e->HasPreviousPage());
        EXPECT_EQ(0, e->m_bSearch);
        EXPECT_EQ(1, e->m_bRestarted);
        EXPECT_EQ(0, e->m_bEnd);
        EXPECT_EQ(e->GetRecordAreaStart(), e->m_nListPos);
        ASSERT_TRUE(e->Init(nullptr, 0, false, false));  // forward from the first record
        std::unique_ptr<CRecord> first(e->GetNextResult(false, false));
        e->Stop();
        ASSERT_NE(nullptr, first);
        EXPECT_EQ(0, std::memcmp(first->m_oID, plain.recs[0].id.data(), 16));
    }
}
