// Digests, random bytes and the pass-phrase cipher.
//
// The plain OSAL_Crypto functions work on an opaque context: a digest (SHA-256 in mode
// true, MD5 in mode false) that is started, fed and finished, a pair of AES-128-CBC
// cryptors (PKCS#7 padding, zero IV) keyed from that digest, and random bytes from the
// kernel.  A null context makes every function return false, 0 or nothing.
//
// CCrypto is the cipher keyed by a pass phrase: key = the first 16 bytes of the SHA-256
// digest of the pass phrase, IV all zero, PKCS#7 padding; the caller can read that digest.
// Both are used by one thread at a time.
#pragma once
#include "qbtypes.h"

struct OSAL_CRYPTOCONTEXT;  // opaque

enum : u32 {
    OSAL_CRYPTO_SHA256_LENGTH = 32,
    OSAL_CRYPTO_MD5_LENGTH = 16,
    OSAL_CRYPTO_AES_BLOCK = 16,
    OSAL_CRYPTO_AES_KEY = 16,
};

// New context (mode true: SHA-256 and AES-128-CBC; false: MD5 digests); null on failure.
OSAL_CRYPTOCONTEXT* OSAL_CryptoInit(bool mode);
// Releases the cryptors and a pending digest, wipes the key material, frees the context.
void OSAL_CryptoRelease(OSAL_CRYPTOCONTEXT* context);
// Drops a pending digest and starts a new one.
bool OSAL_CryptoCreateHash(OSAL_CRYPTOCONTEXT* context);
// Feeds n bytes; false when no digest is pending (or it is already finished).
bool OSAL_CryptoHashData(OSAL_CRYPTOCONTEXT* context, const u8* data, u32 n);
// Finishes the pending digest into out; size must be at least 32 (SHA-256) or 16 (MD5),
// else 0.  Returns size on success.  The state must still be freed (OSAL_CryptoReleaseHash).
u32 OSAL_CryptoGetHash(OSAL_CRYPTOCONTEXT* context, u8* out, u32 size);
// Frees the pending digest; false when there is none.
bool OSAL_CryptoReleaseHash(OSAL_CRYPTOCONTEXT* context);
// Finishes the pending digest into the key material and makes an AES-128-CBC encryptor and
// decryptor keyed with its first 16 bytes; true when both were made.  The digest state stays
// to be freed.
bool OSAL_CryptoCreateSessionKey(OSAL_CRYPTOCONTEXT* context);
// 16 in mode true, 1 in mode false, 0 without a context.
u32 OSAL_CryptoGetBlockSize(OSAL_CRYPTOCONTEXT* context);
// n random bytes from the kernel; true when all n arrived.
bool OSAL_CryptoRandom(u8* out, OSAL_CRYPTOCONTEXT* context, u32 n);
// Encrypts the n bytes of buffer in place from the IV (null: zero IV); the cipher text
// (n rounded up to the next multiple of 16, always 1 to 16 bytes of padding) must fit into
// capacity.  Returns the cipher length, 0 on failure.
u32 OSAL_CryptoEnCode(OSAL_CRYPTOCONTEXT* context, u8* buffer, unsigned long capacity,
                      unsigned long n, const u8* iv);
// Decrypts the n bytes of buffer in place from the IV (null: zero IV); returns the plain
// length, 0 on failure (wrong padding after a wrong key among them).  Since an empty plain
// text is a success with length 0, callers that must tell the two apart use
// OSAL_CryptoDeCodeEx.
u32 OSAL_CryptoDeCode(OSAL_CRYPTOCONTEXT* context, u8* buffer, unsigned long n, const u8* iv);
// The same with the result apart from the length: true and *plainLength on success.
bool OSAL_CryptoDeCodeEx(OSAL_CRYPTOCONTEXT* context, u8* buffer, unsigned long n,
                         const u8* iv, u32* plainLength);

// Pass-phrase cipher.  The engine reads m_pPassWord, m_nPassWordLength and m_aDigest
// directly (the data key and its digest).
class CCrypto {
public:
    CCrypto();
    ~CCrypto();
    CCrypto(const CCrypto&) = delete;
    CCrypto& operator=(const CCrypto&) = delete;

    // The same as the destructor, leaving the object ready for a new Init.
    void Release();
    // Stores the mode and makes the context; false when it cannot be made.
    bool Init(bool mode);
    // The pass phrase becomes the bytes of text without its NUL; an empty (or null) text
    // gives false and no pass phrase.  Then the key is derived.
    bool SetPassWord(const char* text);
    // The pass phrase becomes a 32-byte buffer (16 in mode false) holding the first
    // min(32, n) bytes, the rest zero.  Then the key is derived.
    bool SetPassWord(const u8* bytes, u32 n);
    // The pass phrase becomes 32 random bytes (16 in mode false).  Then the key is derived.
    bool SetRandomPassWord();
    // Makes this a second cipher of other's (its mode and pass phrase), for another thread:
    // Init and SetPassWord with other's bytes.  false when other has none or it fails.
    bool InitAs(const CCrypto& other);
    // Cipher text of the n bytes in a new[] buffer of n + 16 - (n mod 16) bytes;
    // *outLength = its length.  Null and 0 on failure.  The caller frees it with delete[].
    u8* Encrypt(const u8* data, u32 n, u32* outLength);
    // Plain text of the n cipher bytes in a new[] buffer of n bytes; *outLength = the plain
    // length (0 for an empty plain text: the buffer is still returned).  Null and 0 on
    // failure.  The caller frees it with delete[].
    u8* Decrypt(const u8* data, u32 n, u32* outLength);
    // The same, in place: the n cipher bytes become the plain text (*outLength bytes).
    // false on failure, the bytes then wiped.
    bool DecryptInPlace(u8* data, u32 n, u32* outLength);

    const u8* GetPassWord() const { return m_pPassWord; }
    u32 GetPassWordLength() const { return m_nPassWordLength; }
    const u8* GetDigest() const { return m_aDigest; }
    u32 GetDigestLength() const { return m_nDigestLength; }
    u32 GetBlockSize() const { return m_nBlockSize; }
    bool IsReady() const { return m_pContext && m_pPassWord; }

    OSAL_CRYPTOCONTEXT* m_pContext;
    u8* m_pPassWord;  // new[], wiped before it is freed
    u32 m_nPassWordLength;
    u32 m_nBlockSize;
    u32 m_nDigestLength;
    u8 m_aDigest[32];
    bool m_bMode;

private:
    void FreePassWord();
    bool DeriveKey();
};
