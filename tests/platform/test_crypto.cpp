// Digests and the pass-phrase cipher.  Every expected value was computed outside the project
// with OpenSSL's command line:
//   printf '%s' TEXT | openssl dgst -sha256 / -md5
//   key=$(printf '%s' PASS | openssl dgst -sha256 -r | cut -c1-32)
//   printf '%s' PLAIN | openssl enc -aes-128-cbc -K $key -iv 00000000000000000000000000000000
// The plain texts are the first 0, 1, 15, 16, 17 and 32 characters of
// "The quick brown fox jumps over the lazy dog".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "crypto.h"

namespace {

// Checks digests and AES-128-CBC at two levels: the plain OSAL_Crypto calls on a context, and
// CCrypto, which holds a context together with a pass phrase and the digest made from it. Expected
// values are hex strings that FromHex turns into Bytes for comparison. The plain calls need an
// order: a digest is created, fed, read and released, and a session key needs a pending digest.
// CCrypto needs Init and then a pass phrase before it encrypts or decrypts. Digest runs the plain
// sequence in one go and later serves to check the digests that CCrypto computes.
typedef std::vector<u8> Bytes;

// Takes two digits per byte, so "3930" gives 0x39, 0x30. An odd digit at the end is dropped, and
// std::stoul throws on a pair that does not start with a hex digit.
Bytes FromHex(const std::string& hex)
{
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<u8>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Keeps zero bytes inside the string and adds no terminator; the two-byte pairing texts below
// depend on the first, SetPass has to make up for the second.
Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// 43 characters. The cipher tests take the first n of them, so a change here invalidates the
// cipher texts as well as the digests.
const std::string kFox = "The quick brown fox jumps over the lazy dog";

// ---- plain digest functions -----------------------------------------------------------

Bytes Digest(bool mode, const Bytes& data, size_t piece = 0)
{
    // Mode true selects SHA-256 with 32 bytes, false MD5 with 16. The data goes in as pieces of
    // the given size, or in one call when piece is 0.
    OSAL_CRYPTOCONTEXT* c = OSAL_CryptoInit(mode);
    EXPECT_NE(c, nullptr);
    // EXPECT_NE only records the failure, and ASSERT_NE cannot be used in a function that returns
    // a value, so the null context has to be left by hand. The empty result then fails the
    // caller's comparison too.
    if (!c) return {};
    EXPECT_TRUE(OSAL_CryptoCreateHash(c));
    // Empty data never enters the loop below, so its digest is read straight after the creation,
    // with nothing fed.
    if (piece == 0) piece = data.size() ? data.size() : 1;
    // The last piece is whatever remains: a million bytes in pieces of 4093 make 244 full calls
    // and one of 1308 bytes.
    for (size_t at = 0; at < data.size(); at += piece)
        EXPECT_TRUE(OSAL_CryptoHashData(c, data.data() + at, static_cast<u32>(std::min(piece, data.size() - at))));
    Bytes out(32);
    u32 size = mode ? 32 : 16;
    EXPECT_EQ(OSAL_CryptoGetHash(c, out.data(), size), size);
    out.resize(size);
    // Reading the digest finishes the state but does not free it, so a release is still due and
    // must succeed.
    EXPECT_TRUE(OSAL_CryptoReleaseHash(c));
    OSAL_CryptoRelease(c);
    return out;
}

TEST(CryptoDigest, Sha256AndMd5KnownAnswers)
{
    struct Case { std::string text; const char* sha256; const char* md5; };
    // The last two rows give the length 2 explicitly, because a std::string built from "\x00\x00"
    // alone would stop at the first zero and be empty. 12345 is 0x3039 and its low byte comes
    // first, hence 0x39, 0x30.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", "900150983cd24fb0d6963f7d28e17f72"},
        {"Quillbox", "875b18b09d43df3e5715da3f318229d1240a9cdc114d610e6e63c7bd384e376e", "45ac418fb5941de17364354279aea953"},
        {kFox, "d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592", "9e107d9d372bb6826bd81d3542a419d6"},
        // The two low bytes of pairing numbers 12345 and 0, as the pairing check digests them.
        {std::string("\x39\x30", 2), nullptr, "8613985ec49eb8f757ae6439e879bb2a"},
        {std::string("\x00\x00", 2), nullptr, "c4103f122d27677c9db144cae1394a66"},
    };
    for (const Case& c : cases) {
        // A null sha256 marks a row for which only the MD5 value is listed.
        if (c.sha256) {
            EXPECT_EQ(Digest(true, Of(c.text)), FromHex(c.sha256)) << c.text;
        }
        EXPECT_EQ(Digest(false, Of(c.text)), FromHex(c.md5)) << c.text;
    }
}

TEST(CryptoDigest, FedInPiecesEqualsOnePass)
{
    Bytes million(1000000, 'a');
    const Bytes expected = FromHex("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    EXPECT_EQ(Digest(true, million), expected);
    // 4093 is no multiple of the 64-byte block of SHA-256, so the pieces end inside blocks and the
    // context has to carry the remainder from call to call.
    EXPECT_EQ(Digest(true, million, 4093), expected);
}

TEST(CryptoDigest, StateRules)
{
    OSAL_CRYPTOCONTEXT* c = OSAL_CryptoInit(false);
    ASSERT_NE(c, nullptr);
    u8 out[32];
    EXPECT_FALSE(OSAL_CryptoHashData(c, reinterpret_cast<const u8*>("x"), 1));  // nothing pending
    // 16 bytes are enough for MD5, so the 0 comes from the missing digest and not from the size.
    EXPECT_EQ(OSAL_CryptoGetHash(c, out, 16), 0u);
    EXPECT_FALSE(OSAL_CryptoReleaseHash(c));
    ASSERT_TRUE(OSAL_CryptoCreateHash(c));
    EXPECT_TRUE(OSAL_CryptoHashData(c, reinterpret_cast<const u8*>("abc"), 3));
    EXPECT_EQ(OSAL_CryptoGetHash(c, out, 8), 0u);  // too small for MD5
    // The refused read with room 8 has not finished the computation: the same state still delivers
    // the digest of "abc" here.
    EXPECT_EQ(OSAL_CryptoGetHash(c, out, 16), 16u);
    EXPECT_EQ(Bytes(out, out + 16), FromHex("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_FALSE(OSAL_CryptoHashData(c, reinterpret_cast<const u8*>("x"), 1));  // already finished
    EXPECT_TRUE(OSAL_CryptoReleaseHash(c));
    EXPECT_FALSE(OSAL_CryptoReleaseHash(c));
    // The block size follows the mode and not the state: 1 for this MD5 context and 16 for the
    // SHA-256 context below, neither of which has a session key.
    EXPECT_EQ(OSAL_CryptoGetBlockSize(c), 1u);
    // A new computation drops the pending one.
    ASSERT_TRUE(OSAL_CryptoCreateHash(c));
    // The result is not checked here. If this text survived the next creation, the digest read
    // below would be that of "zzzabc" and the comparison would fail.
    OSAL_CryptoHashData(c, reinterpret_cast<const u8*>("zzz"), 3);
    ASSERT_TRUE(OSAL_CryptoCreateHash(c));
    OSAL_CryptoHashData(c, reinterpret_cast<const u8*>("abc"), 3);
    // Room beyond the digest is accepted, and the return value is then the size passed in, 32, not
    // the 16 bytes of MD5. Only those first 16 are compared.
    EXPECT_EQ(OSAL_CryptoGetHash(c, out, 32), 32u);
    EXPECT_EQ(Bytes(out, out + 16), FromHex("900150983cd24fb0d6963f7d28e17f72"));
    OSAL_CryptoRelease(c);  // with a pending state: LeakSanitizer checks it is freed

    OSAL_CRYPTOCONTEXT* s = OSAL_CryptoInit(true);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(OSAL_CryptoGetBlockSize(s), 16u);
    ASSERT_TRUE(OSAL_CryptoCreateHash(s));
    EXPECT_EQ(OSAL_CryptoGetHash(s, out, 31), 0u);  // too small for SHA-256
    OSAL_CryptoRelease(s);
}

// The sizes and buffers passed here would do for a real context, so each failure value, false or
// 0, comes from the null context alone. Release has no result to check; it only has to return.
TEST(CryptoDigest, NullContext)
{
    u8 out[32];
    EXPECT_FALSE(OSAL_CryptoCreateHash(nullptr));
    EXPECT_FALSE(OSAL_CryptoHashData(nullptr, out, 1));
    EXPECT_EQ(OSAL_CryptoGetHash(nullptr, out, 32), 0u);
    EXPECT_FALSE(OSAL_CryptoReleaseHash(nullptr));
    EXPECT_FALSE(OSAL_CryptoCreateSessionKey(nullptr));
    EXPECT_EQ(OSAL_CryptoGetBlockSize(nullptr), 0u);
    EXPECT_FALSE(OSAL_CryptoRandom(out, nullptr, 4));
    EXPECT_EQ(OSAL_CryptoEnCode(nullptr, out, 32, 4, nullptr), 0u);
    EXPECT_EQ(OSAL_CryptoDeCode(nullptr, out, 16, nullptr), 0u);
    OSAL_CryptoRelease(nullptr);
}

TEST(CryptoRandom, BytesArriveAndDiffer)
{
    OSAL_CRYPTOCONTEXT* c = OSAL_CryptoInit(true);
    ASSERT_NE(c, nullptr);
    Bytes a(64, 0), b(64, 0);
    EXPECT_TRUE(OSAL_CryptoRandom(a.data(), c, 64));
    EXPECT_TRUE(OSAL_CryptoRandom(b.data(), c, 64));
    // Two equal draws of 64 random bytes have a chance of 1 in 2^512, so a failure means a broken
    // generator. The comparison with zeros shows that the buffer was written at all.
    EXPECT_NE(a, b);
    EXPECT_NE(a, Bytes(64, 0));
    // A null buffer is accepted when no bytes are asked for.
    EXPECT_TRUE(OSAL_CryptoRandom(nullptr, c, 0));
    OSAL_CryptoRelease(c);
}

// ---- the cryptors of the plain layer --------------------------------------------------

TEST(CryptoSessionKey, EnCodeDeCodeInPlace)
{
    OSAL_CRYPTOCONTEXT* c = OSAL_CryptoInit(true);
    ASSERT_NE(c, nullptr);
    // The session key comes from the pending digest, so the text must be fed before the key is
    // created. With "secret" this gives the same key as CCrypto's text form, and the cipher texts
    // below recur in CipherCases.
    ASSERT_TRUE(OSAL_CryptoCreateHash(c));
    ASSERT_TRUE(OSAL_CryptoHashData(c, reinterpret_cast<const u8*>("secret"), 6));
    ASSERT_TRUE(OSAL_CryptoCreateSessionKey(c));
    EXPECT_TRUE(OSAL_CryptoReleaseHash(c));  // the state stays to be freed

    u8 buffer[48] = {0};
    memcpy(buffer, kFox.data(), 17);
    // The third argument is the room and the fourth the plain length. 17 bytes are padded to 32,
    // so room 31 is one byte short.
    EXPECT_EQ(OSAL_CryptoEnCode(c, buffer, 31, 17, nullptr), 0u);  // 32 bytes do not fit
    // Encryption works in the buffer itself, so the plain text is put back before each call rather
    // than relying on what the previous one left.
    memcpy(buffer, kFox.data(), 17);
    ASSERT_EQ(OSAL_CryptoEnCode(c, buffer, sizeof buffer, 17, nullptr), 32u);
    EXPECT_EQ(Bytes(buffer, buffer + 32), FromHex("30b2be440378a439b930354553bdd9387cb817664a2c7d84491ffea1aeb046db"));
    // Each call starts from the zero IV again.
    Bytes first(buffer, buffer + 32);
    memcpy(buffer, kFox.data(), 17);
    ASSERT_EQ(OSAL_CryptoEnCode(c, buffer, sizeof buffer, 17, nullptr), 32u);
    EXPECT_EQ(Bytes(buffer, buffer + 32), first);
    // The result is the length without padding: 32 bytes of cipher text give back 17.
    EXPECT_EQ(OSAL_CryptoDeCode(c, buffer, 32, nullptr), 17u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 17), kFox.substr(0, 17));
    EXPECT_EQ(OSAL_CryptoDeCode(c, buffer, 31, nullptr), 0u);  // not whole blocks
    EXPECT_EQ(OSAL_CryptoDeCode(c, buffer, 0, nullptr), 0u);

    // The empty plain text: 16 bytes of padding, and back to an empty success.
    ASSERT_EQ(OSAL_CryptoEnCode(c, buffer, 16, 0, nullptr), 16u);
    EXPECT_EQ(Bytes(buffer, buffer + 16), FromHex("42ad462f71940d2951218a7f87d60965"));
    // DeCode reports failure as 0, which an empty plain text could not be told from; DeCodeEx
    // returns success and length separately. The 99 shows that the length is really written.
    u32 plain = 99;
    EXPECT_TRUE(OSAL_CryptoDeCodeEx(c, buffer, 16, nullptr, &plain));
    EXPECT_EQ(plain, 0u);
    OSAL_CryptoRelease(c);
}

TEST(CryptoSessionKey, NeedsAPendingDigest)
{
    OSAL_CRYPTOCONTEXT* c = OSAL_CryptoInit(true);
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(OSAL_CryptoCreateSessionKey(c));
    u8 buffer[32] = {0};
    // 4 bytes would pad to 16 and fit, so the 0 is due to the missing session key.
    EXPECT_EQ(OSAL_CryptoEnCode(c, buffer, 32, 4, nullptr), 0u);  // no cryptor
    OSAL_CryptoRelease(c);
}

// ---- CCrypto --------------------------------------------------------------------------

struct CipherCase {
    const char* name;
    Bytes pass;        // text form when textForm, else the bytes given to the byte form
    bool textForm;
    // Hex of the whole 32-byte SHA-256 digest; the cipher key is its first 16 bytes.
    const char* digest;
    const char* cipher[6];  // for plain lengths 0, 1, 15, 16, 17, 32
};

// Chosen around the 16-byte block: 15 leaves one byte of padding, 0, 16 and 32 add a whole block
// of it, and 17 starts a second block. The order must match the cipher arrays in CipherCases.
const u32 kLengths[6] = {0, 1, 15, 16, 17, 32};

std::vector<CipherCase> CipherCases()
{
    Bytes zeroTo31, zeroTo39;
    // Builds the bytes 00 to 1f and 00 to 27. The longer run differs only after its 32nd byte, so
    // both rows must give the same digest and cipher texts.
    for (int i = 0; i < 40; ++i) {
        if (i < 32) zeroTo31.push_back(static_cast<u8>(i));
        zeroTo39.push_back(static_cast<u8>(i));
    }
    // The last three entries share their first 16 bytes, as they do in each of these arrays: the
    // first plain block is the same, and every encryption starts from the zero IV.
    const char* secret[6] = {
        "42ad462f71940d2951218a7f87d60965",
        "f6e0204a9f8d00f567843f00ad696db1",
        "9344e5cad1642091bdcccdfec1d6d650",
        "30b2be440378a439b930354553bdd93834a7ed00b54d61b2b357a6d064e888c6",
        "30b2be440378a439b930354553bdd9387cb817664a2c7d84491ffea1aeb046db",
        "30b2be440378a439b930354553bdd938bdddc7a771156cc635a66b063733a3f7def2c18bf27ca645a016080755da2e68"};
    const char* guid[6] = {
        "fdf5a340f73d9e4cc5450997f388e3b7",
        "5c22c37efaf165a9c9be70c4c3625cac",
        "901aaaed9879f7c85220f24e5fcfb073",
        "1958cd6d07622e6e26670dddf5543157d7dea0692e96d15c6de7d5f927fdb4d6",
        "1958cd6d07622e6e26670dddf5543157c562eb622a1d7a8b24db85fe9055cc4d",
        "1958cd6d07622e6e26670dddf554315777e29ea772d8d3f9612957f116617ba10c58cca5b443309d2c445ea049170d5b"};
    const char* bytes[6] = {
        "b1ce845dda6eca5f36eb4c954c4be614",
        "dd8ddae2a8be14c24d4c1eaa7c538ccc",
        "0213ae58aea3b5d5d103e58c7ff44534",
        "b99cd614c9a8b4501e54f2d11907cc25e0070399eec8816acb15a4142506957a",
        "b99cd614c9a8b4501e54f2d11907cc25b1ffd5bc6aa0d18d3aab3358ec2ca24a",
        "b99cd614c9a8b4501e54f2d11907cc257f0996065614cd55ad879ed150c82197aa83280e7e00c657b93a38ae6c64b06f"};
    const char* padded[6] = {
        "f726a36d0d5890d8af761049798d11e9",
        "8484b070eea44dea309db15bab4a9b01",
        "3acae306b218ec7c264a20b9991c40fe",
        "b90ba34fff51755d98e4ed6ac6242b6b44bdc0d7816876fb7506201653fa5cf5",
        "b90ba34fff51755d98e4ed6ac6242b6b350d719904d80f42a9e43b353c9b2d72",
        "b90ba34fff51755d98e4ed6ac6242b6b680c05fd5447975c54547760e070a8fef909a3b7f13fae738c6148d2b0bca683"};
    std::vector<CipherCase> cases;
    auto add = [&](const char* name, Bytes pass, bool text, const char* digest, const char* const* c) {
        CipherCase k{name, std::move(pass), text, digest, {}};
        // An array passed as a pointer cannot initialise the member array, so the six strings are
        // copied one by one in the order of kLengths.
        for (int i = 0; i < 6; ++i) k.cipher[i] = c[i];
        cases.push_back(std::move(k));
    };
    add("text secret", Of("secret"), true,
        "2bb1b87d13acad6621975845e70f331de99e587ba9d7a8235e210fccde5a0411", secret);
    // 36 characters, longer than the 32 bytes the byte form holds: the text form takes its whole
    // length into the digest.
    add("text GUID phone key", Of("6F9619FF-8B86-D011-B42D-00C04FC964FF"), true,
        "2da8e55aecc39527121ca55dc0e9430e0b54cbfc814942e1806987642e3167b5", guid);
    add("32 bytes 00..1f", zeroTo31, false,
        "630dcd2966c4336691125448bbb25b4ff412a49c732db2c8abc1b8581bd710dd", bytes);
    add("40 bytes: only the first 32 count", zeroTo39, false,
        "630dcd2966c4336691125448bbb25b4ff412a49c732db2c8abc1b8581bd710dd", bytes);
    // The digest covers "abcde" followed by 27 zero bytes, not the five bytes alone.
    add("5 bytes padded with zeros to 32", Of("abcde"), false,
        "3cffc13b0eff561532561fb0179f010576ab81f883e515f3961b3c6dc04c6666", padded);
    return cases;
}

bool SetPass(CCrypto& c, const CipherCase& k)
{
    if (k.textForm) {
        // The text overload takes no length, so a terminated copy is needed; Bytes has no zero at
        // its end.
        std::string text(k.pass.begin(), k.pass.end());
        return c.SetPassWord(text.c_str());
    }
    return c.SetPassWord(k.pass.data(), static_cast<u32>(k.pass.size()));
}

TEST(CCrypto, KnownCipherBytes)
{
    for (const CipherCase& k : CipherCases()) {
        SCOPED_TRACE(k.name);
        CCrypto c;
        ASSERT_TRUE(c.Init(true));
        ASSERT_TRUE(SetPass(c, k));
        EXPECT_EQ(c.GetBlockSize(), 16u);
        ASSERT_EQ(c.GetDigestLength(), 32u);
        EXPECT_EQ(Bytes(c.m_aDigest, c.m_aDigest + 32), FromHex(k.digest));
        // The text form keeps the length of the text, 6 and 36 here. The byte form always holds 32
        // bytes in this mode, whether it was given 5 or 40.
        EXPECT_EQ(c.m_nPassWordLength, k.textForm ? k.pass.size() : 32u);
        for (int i = 0; i < 6; ++i) {
            u32 n = kLengths[i];
            SCOPED_TRACE(n);
            u32 length = 0;
            // Encrypt and Decrypt return new arrays that belong to the caller and are freed with
            // delete[] below.
            u8* cipher = c.Encrypt(reinterpret_cast<const u8*>(kFox.data()), n, &length);
            ASSERT_NE(cipher, nullptr);
            const Bytes expected = FromHex(k.cipher[i]);
            ASSERT_EQ(length, expected.size());
            // Padding adds 1 to 16 bytes, never none: 15 gives 16, but 16 gives 32.
            EXPECT_EQ(length, n + 16 - n % 16);
            EXPECT_EQ(Bytes(cipher, cipher + length), expected);
            u32 plainLength = 99;
            u8* plain = c.Decrypt(cipher, length, &plainLength);
            ASSERT_NE(plain, nullptr) << "an empty plain text is a success too";
            EXPECT_EQ(plainLength, n);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(plain), plainLength), kFox.substr(0, n));
            delete[] plain;
            delete[] cipher;
        }
    }
}

TEST(CCrypto, TwoObjectsWithOneTextAgree)
{
    CCrypto a, b;
    ASSERT_TRUE(a.Init(true));
    ASSERT_TRUE(b.Init(true));
    ASSERT_TRUE(a.SetPassWord("Tr0ub4dor&3"));
    ASSERT_TRUE(b.SetPassWord("Tr0ub4dor&3"));
    EXPECT_EQ(memcmp(a.GetDigest(), b.GetDigest(), 32), 0);
    u32 n = 0, m = 0;
    u8* cipher = a.Encrypt(reinterpret_cast<const u8*>(kFox.data()), 43, &n);
    ASSERT_NE(cipher, nullptr);
    EXPECT_EQ(n, 48u);
    // The second object decrypts what the first encrypted, so nothing but the pass phrase may
    // enter the key. 43 bytes became 48.
    u8* plain = b.Decrypt(cipher, n, &m);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(plain), m), kFox);
    delete[] plain;
    delete[] cipher;
}

TEST(CCrypto, WrongPassPhraseUsuallyFails)
{
    CCrypto right, wrong;
    ASSERT_TRUE(right.Init(true));
    ASSERT_TRUE(wrong.Init(true));
    ASSERT_TRUE(right.SetPassWord("secret"));
    ASSERT_TRUE(wrong.SetPassWord("Secret"));
    // The cipher text of the empty text under "secret" (OpenSSL, above), and of 17 bytes.
    int failed = 0;
    // Cipher texts of 0, 17 and 16 characters. In the first and the last, the final block consists
    // of padding only.
    for (const char* hex : {"42ad462f71940d2951218a7f87d60965",
                            "30b2be440378a439b930354553bdd9387cb817664a2c7d84491ffea1aeb046db",
                            "30b2be440378a439b930354553bdd93834a7ed00b54d61b2b357a6d064e888c6"}) {
        Bytes cipher = FromHex(hex);
        // Starts at a value no result has, so that the check for 0 shows Decrypt resets it on
        // failure.
        u32 length = 77;
        u8* p = wrong.Decrypt(cipher.data(), static_cast<u32>(cipher.size()), &length);
        if (!p) {
            ++failed;
            EXPECT_EQ(length, 0u);
        }
        delete[] p;
    }
    // A wrong key is noticed only by the padding, which can come out valid by chance, about once
    // in 256 tries. The count therefore holds for these fixed inputs only and must be checked
    // again when one of them changes.
    EXPECT_EQ(failed, 3);  // checked: none of these happens to unpad under the wrong key
    EXPECT_NE(memcmp(right.GetDigest(), wrong.GetDigest(), 32), 0);
}

TEST(CCrypto, DamagedCipherText)
{
    CCrypto c;
    ASSERT_TRUE(c.Init(true));
    ASSERT_TRUE(c.SetPassWord("secret"));
    u32 length = 5;
    Bytes cipher = FromHex("30b2be440378a439b930354553bdd9387cb817664a2c7d84491ffea1aeb046db");
    EXPECT_EQ(c.Decrypt(cipher.data(), 31, &length), nullptr);  // not whole blocks
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(c.Decrypt(cipher.data(), 0, &length), nullptr);
    EXPECT_EQ(c.Decrypt(nullptr, 16, &length), nullptr);
    // In CBC a changed bit in the last cipher block scrambles the whole of the last plain block,
    // here one character and 15 bytes of padding.
    cipher[31] ^= 0x01;  // the padding block no longer unpads
    EXPECT_EQ(c.Decrypt(cipher.data(), 32, &length), nullptr);
}

TEST(CCrypto, EmptyTextGivesNoPassPhrase)
{
    CCrypto c;
    ASSERT_TRUE(c.Init(true));
    ASSERT_TRUE(c.SetPassWord("secret"));
    // The refused call also drops the phrase set before: nothing remains of "secret", and Encrypt
    // fails afterwards instead of using the old key.
    EXPECT_FALSE(c.SetPassWord(""));
    EXPECT_EQ(c.m_pPassWord, nullptr);
    EXPECT_EQ(c.m_nPassWordLength, 0u);
    u32 length = 3;
    EXPECT_EQ(c.Encrypt(reinterpret_cast<const u8*>("x"), 1, &length), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_FALSE(c.SetPassWord(static_cast<const char*>(nullptr)));
}

TEST(CCrypto, WithoutInit)
{
    CCrypto c;
    EXPECT_FALSE(c.SetPassWord("secret"));
    EXPECT_EQ(c.m_pPassWord, nullptr);  // freed again when the key cannot be derived
    EXPECT_FALSE(c.SetRandomPassWord());
    u32 length = 1;
    EXPECT_EQ(c.Encrypt(reinterpret_cast<const u8*>("x"), 1, &length), nullptr);
    // 16 bytes are one whole block, so the failure is due to the missing context and key, not to
    // the length.
    EXPECT_EQ(c.Decrypt(reinterpret_cast<const u8*>("0123456789abcdef"), 16, &length), nullptr);
}

TEST(CCrypto, RandomPassPhraseIsADataKey)
{
    CCrypto a, b;
    ASSERT_TRUE(a.Init(true));
    ASSERT_TRUE(a.SetRandomPassWord());
    ASSERT_EQ(a.GetPassWordLength(), 32u);
    // Its digest is the SHA-256 of the 32 bytes, computed here by the plain functions.
    Bytes key(a.GetPassWord(), a.GetPassWord() + 32);
    // The digest covers the raw 32 bytes of the phrase, so handing these bytes to another object
    // is enough to share the key, as the next step does.
    EXPECT_EQ(Bytes(a.GetDigest(), a.GetDigest() + 32), Digest(true, key));
    // The same bytes through the byte form give the same cipher.
    ASSERT_TRUE(b.Init(true));
    ASSERT_TRUE(b.SetPassWord(key.data(), 32));
    u32 n = 0, m = 0;
    u8* x = a.Encrypt(reinterpret_cast<const u8*>("record"), 6, &n);
    u8* y = b.Encrypt(reinterpret_cast<const u8*>("record"), 6, &m);
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(Bytes(x, x + n), Bytes(y, y + m));
    delete[] x;
    delete[] y;
    // A second random phrase differs.
    ASSERT_TRUE(b.SetRandomPassWord());
    // Until the last call this object held exactly these bytes, so the difference also proves that
    // the old phrase was replaced.
    EXPECT_NE(Bytes(b.GetPassWord(), b.GetPassWord() + 32), key);
}

TEST(CCrypto, WrapsA32ByteKeyInto48Bytes)
{
    // The wrapped data key of a protected database: 32 bytes under the password cipher.
    CCrypto password;
    ASSERT_TRUE(password.Init(true));
    ASSERT_TRUE(password.SetPassWord("secret"));
    u8 key[32];
    for (int i = 0; i < 32; ++i) key[i] = static_cast<u8>(i * 5);
    u32 n = 0;
    u8* wrapped = password.Encrypt(key, 32, &n);
    ASSERT_NE(wrapped, nullptr);
    // 32 bytes are two whole blocks, so padding adds a third.
    EXPECT_EQ(n, 48u);
    u32 m = 0;
    u8* unwrapped = password.Decrypt(wrapped, n, &m);
    ASSERT_NE(unwrapped, nullptr);
    ASSERT_EQ(m, 32u);
    EXPECT_EQ(memcmp(unwrapped, key, 32), 0);
    delete[] unwrapped;
    delete[] wrapped;
}

TEST(CCrypto, ReleaseAndInitAgain)
{
    CCrypto c;
    ASSERT_TRUE(c.Init(true));
    ASSERT_TRUE(c.SetPassWord("one"));
    c.Release();
    EXPECT_EQ(c.m_pContext, nullptr);
    EXPECT_EQ(c.m_pPassWord, nullptr);
    EXPECT_EQ(c.GetDigestLength(), 0u);
    EXPECT_EQ(Bytes(c.m_aDigest, c.m_aDigest + 32), Bytes(32, 0));  // wiped
    ASSERT_TRUE(c.Init(true));
    ASSERT_TRUE(c.SetPassWord("secret"));
    EXPECT_EQ(Bytes(c.m_aDigest, c.m_aDigest + 32),
              FromHex("2bb1b87d13acad6621975845e70f331de99e587ba9d7a8235e210fccde5a0411"));
    // Init on an object in use starts over as well.
    ASSERT_TRUE(c.Init(true));
    // The new Init has dropped the phrase, so SetPassWord is needed again before any encryption.
    EXPECT_EQ(c.m_pPassWord, nullptr);
}

TEST(CCrypto, Md5ModeByteForm)
{
    // The byte and random forms hold 16 bytes in mode false; the digest is then MD5.
    CCrypto c;
    ASSERT_TRUE(c.Init(false));
    ASSERT_TRUE(c.SetPassWord(reinterpret_cast<const u8*>("abc"), 3));
    EXPECT_EQ(c.GetPassWordLength(), 16u);
    EXPECT_EQ(c.GetDigestLength(), 16u);
    // The three bytes are filled up with zeros to 16 before hashing, so the digest differs from
    // the MD5 of "abc" in the table above.
    Bytes padded = Of("abc");
    padded.resize(16, 0);
    EXPECT_EQ(Bytes(c.GetDigest(), c.GetDigest() + 16), Digest(false, padded));
}

}  // namespace
