// The bytes the engine writes, checked against hand-made fixtures and the independent reader.
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstring>

#include "crypto.h"
#include "engine_test_util.h"

using namespace engtest;

namespace {

// AES-128-CBC, zero IV, PKCS#7, key = first 16 bytes of SHA-256(dataKey): computed here with
// libcrypto directly, not through the engine's cipher.
std::string referenceCipher(const std::string& dataKey, const std::string& plain)
{
    // Only the first 16 of these 32 bytes reach the cipher: EVP_aes_128_cbc takes a 16-byte key
    // and ignores the rest.
    unsigned char digest[32];
    SHA256(reinterpret_cast<const unsigned char*>(dataKey.data()), dataKey.size(), digest);
    unsigned char iv[16] = {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, digest, iv);
    // Padding adds 1 to 16 bytes, so one extra block is enough for every length; the string is cut
    // to the real size at the end.
    std::string out(plain.size() + 16, '\0');
    int n1 = 0, n2 = 0;
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(&out[0]), &n1,
                      reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    // The last, padded block goes behind the n1 bytes already written. For the 5-byte record used
    // below n1 is 0 and n2 is 16.
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(&out[0]) + n1, &n2);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(n1 + n2);
    return out;
}

// Gives the engine a password state by hand: data key, a wrapped key of the given length and
// the key digest (the wrapping itself belongs to the password operations).
void setPasswordState(CEngine& e, const std::string& dataKey, u32 wrappedLength, u8 wrappedFill)
{
    // Any earlier state has to go first, because the pointers set below are simply overwritten.
    e.ClearSecurity();
    CCrypto* c = new CCrypto();
    ASSERT_TRUE(c->Init(true));
    ASSERT_TRUE(c->SetPassWord(reinterpret_cast<const u8*>(dataKey.data()), static_cast<u32>(dataKey.size())));
    // The cipher and the two arrays below are handed over as raw pointers; nothing in this helper
    // or in the tests frees them.
    e.m_oSecurity.pDataCipher = c;
    e.m_oSecurity.nAlgorithm = ENG_ALGO_DIGEST32;
    e.m_oSecurity.nWrappedKeyLength = wrappedLength;
    e.m_oSecurity.pWrappedKey = new u8[wrappedLength];
    memset(e.m_oSecurity.pWrappedKey, wrappedFill, wrappedLength);
    e.m_oSecurity.pKeyDigest = new u8[32];
    // The bytes run from 0xC0 to 0xDF, all different, so a shifted or reordered digest in the
    // header would show.
    for (int i = 0; i < 32; ++i) e.m_oSecurity.pKeyDigest[i] = static_cast<u8>(0xC0 + i);
}

}  // namespace

TEST(Format, NewDatabaseIsTheHandMadeFile)
{
    qbtest::TempDir d;
    const std::string path = d.file("new.qbd");
    auto e = create(path);
    const std::string bytes = qbtest::readFile(path);
    const std::string expected = qbtest::readFile(fixture("new5.qbd"));
    // Five descriptors of 16 bytes starting at 181 end at 181 + 80 = 261, where the records begin.
    ASSERT_EQ(expected.size(), 261u);
    EXPECT_EQ(qbref::hex(bytes), qbref::hex(expected));
    // The 8-byte hash at offset 68 covers the bytes from 180 on, so neither the header before that
    // nor the hash itself is part of it.
    EXPECT_EQ(qbref::le64(bytes, 68), qbref::fnv1a(bytes.substr(180)  , 0));
    EXPECT_EQ(e->GetRecordAreaStart(), 261u);
    // The descriptors know where they lie.
    EXPECT_EQ(e->GetFields()->GetField(0)->m_nFileOffset, 181u);
    // The fifth descriptor lies at 245; its 16 bytes end at 261, the start of the record area.
    EXPECT_EQ(e->GetFields()->GetField(4)->m_nFileOffset, 181u + 4 * 16);
}

TEST(Format, RecordOfTwoEmptyFieldsAndOfTextPlain)
{
    qbtest::TempDir d;
    const std::string path = d.file("r.qbd");
    auto e = create(path);
    std::unique_ptr<CRecord> empty(makeRecord(&e->m_oSecurity, {"", ""}));
    std::unique_ptr<CRecord> text(makeRecord(&e->m_oSecurity, {"a", ""}));
    // A lower bound for the record's time stamp, taken before the first AddRecord; a time left at
    // zero would fail against it.
    const s64 before = OSAL_Time(nullptr);
    e->AddRecord(empty.get());
    e->AddRecord(text.get());
    const std::string bytes = qbtest::readFile(path);
    qbref::File f = qbref::parse(bytes);
    ASSERT_TRUE(f.ok) << f.error;
    ASSERT_EQ(f.records.size(), 2u);
    EXPECT_EQ(f.records[0].offset, 261u);
    EXPECT_EQ(f.records[0].storedLength, 4u);
    // A field is a length byte that counts the closing zero, then the text, then the zero: an
    // empty text gives 01 00 and "a" gives 02 61 00.
    EXPECT_EQ(qbref::hex(f.records[0].data), "01000100");
    EXPECT_EQ(f.records[0].fieldCount, 2);
    EXPECT_EQ(f.records[0].flag, 0);
    EXPECT_GE(static_cast<s64>(f.records[0].time), before);
    EXPECT_EQ(qbref::hex(f.records[1].data), "0261000100");
    EXPECT_EQ(f.header.count, 2u);
    EXPECT_TRUE(qbref::hashMatches(bytes));
    // The ids must differ even for records added back to back.
    EXPECT_NE(f.records[0].id, f.records[1].id);
    EXPECT_EQ(static_cast<u64>(empty->m_nFileOffset), 261u);
    // The second record follows the first one's 30-byte record header and 4 data bytes, at 295.
    EXPECT_EQ(static_cast<u64>(text->m_nFileOffset), 261u + 30 + 4);
}

TEST(Format, PasswordHeaderLayoutAndEncryptedRecord)
{
    qbtest::TempDir d;
    const std::string path = d.file("p.qbd");
    const std::string dataKey(32, '\x5A');
    std::unique_ptr<CEngine> e(new CEngine(qbtest::privateRoot().c_str(), true));
    // Set before Write, so that the header carries the key and digest, and before the record is
    // made with this security state.
    setPasswordState(*e, dataKey, 48, 0xAB);
    FILE* f = fopen(path.c_str(), "wb");
    e->Write(f, path.c_str());
    // Closing flushes what stdio still buffers, so the whole header is in the file before
    // AddRecord appends to it.
    fclose(f);

    std::unique_ptr<CRecord> r(makeRecord(&e->m_oSecurity, {"a", ""}));
    ASSERT_EQ(r->m_nDataLength, 5u);
    e->AddRecord(r.get());

    const std::string bytes = qbtest::readFile(path);
    qbref::File p = qbref::parse(bytes);
    ASSERT_TRUE(p.ok) << p.error;
    // The low byte is the wrapped key's length, 0x30 = 48; with 64 bytes the next test gets 0x40
    // under the same top byte.
    EXPECT_EQ(p.header.security, 0x02000030u);
    // The key fills 20 to 67 and so ends just before the hash at 68.
    EXPECT_EQ(bytes.substr(20, 48), std::string(48, '\xAB'));
    EXPECT_EQ(qbref::le64(bytes, 68), qbref::fnv1a(bytes));
    EXPECT_EQ(bytes.substr(76, 72), std::string(72, '\0'));
    // The digest takes 148 to 179, directly in front of the hashed part.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(static_cast<u8>(bytes[148 + i]), 0xC0 + i);
    ASSERT_EQ(p.records.size(), 1u);
    // Five plain bytes are padded to one block of 16.
    EXPECT_EQ(p.records[0].storedLength, 16u);
    EXPECT_EQ(qbref::hex(p.records[0].data), qbref::hex(referenceCipher(dataKey, qbref::unhex("0261000100"))));

    // Read back decrypted.
    std::unique_ptr<CRecord> back(e->GetRecordByOffset(static_cast<u32>(p.records[0].offset)));
    ASSERT_NE(back, nullptr);
    // After reading, the length is that of the plain data again, not the stored 16.
    EXPECT_EQ(back->m_nDataLength, 5u);
    EXPECT_EQ(texts(back.get()), (std::vector<std::string>{"a", ""}));
}

TEST(Format, WrappedKeyOtherThan48KeepsItsBytesAndNoHashIsWritten)
{
    qbtest::TempDir d;
    const std::string path = d.file("k.qbd");
    std::unique_ptr<CEngine> e(new CEngine(qbtest::privateRoot().c_str(), true));
    // From offset 20 a 64-byte key reaches to 83 and so covers 68 to 75, the place of the hash.
    setPasswordState(*e, std::string(32, '\x11'), 64, 0xCD);
    FILE* f = fopen(path.c_str(), "wb");
    e->Write(f, path.c_str());
    fclose(f);
    std::unique_ptr<CRecord> r(makeRecord(&e->m_oSecurity, {"x"}));
    e->AddRecord(r.get());
    const std::string bytes = qbtest::readFile(path);
    EXPECT_EQ(qbref::le32(bytes, 16), 0x02000040u);
    EXPECT_EQ(bytes.substr(20, 64), std::string(64, '\xCD'));  // the hash did not overwrite the key
    u32 magic = 0;
    u8* digest = nullptr;
    u8* key = nullptr;
    // Starts at 1, so the 0 expected below can only come from Validate.
    s64 hash = 1;
    EXPECT_EQ(e->Validate(path.c_str(), &magic, &digest, &key, &hash, nullptr, ENG_VERSION_PREVIOUS), 0u);
    EXPECT_EQ(hash, 0);  // unknown
    // The buffers that Validate hands out belong to the caller.
    delete[] digest;
    delete[] key;
}

TEST(Format, FoldTable)
{
    // Upper-case ASCII and the Windows-1252 letters fold; 0xD7 and UTF-8 continuation bytes
    // such as 0x84 (the second byte of Ä) do not.
    EXPECT_EQ(ToLower['A'], 'a');
    EXPECT_EQ(ToLower['Z'], 'z');
    EXPECT_EQ(ToLower['a'], 'a');
    // '[' comes right after 'Z', so this checks the upper end of the ASCII range.
    EXPECT_EQ(ToLower['['], '[');
    EXPECT_EQ(ToLower[0x8A], 0x9A);
    EXPECT_EQ(ToLower[0x8C], 0x9C);
    EXPECT_EQ(ToLower[0x8E], 0x9E);
    EXPECT_EQ(ToLower[0x8D], 0x8D);
    // This pair is 0x60 apart, while the others are 0x20 or 0x10 apart, so no single offset could
    // replace the table.
    EXPECT_EQ(ToLower[0x9F], 0xFF);
    EXPECT_EQ(ToLower[0xC0], 0xE0);
    EXPECT_EQ(ToLower[0xDE], 0xFE);
    EXPECT_EQ(ToLower[0xD7], 0xD7);
    EXPECT_EQ(ToLower[0xDF], 0xDF);
    EXPECT_EQ(ToLower[0x84], 0x84);
    EXPECT_EQ(ToLower[0xA4], 0xA4);
}
