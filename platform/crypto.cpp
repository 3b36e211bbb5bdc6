// Digests, random bytes and the pass-phrase cipher on OpenSSL libcrypto (EVP).
#include "crypto.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <sys/random.h>

#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>

// Wraps OpenSSL digests and AES in a context shared by the plain functions, and builds on it a
// cipher object keyed by a pass phrase. A digest is created, fed and finished in that order;
// making the session key is itself the finishing step and leaves two cipher contexts that later
// calls reuse without setting the key again. CCrypto runs that whole sequence when a pass phrase
// is set, so Init must come first. Neither layer locks its state, and key bytes and pass phrases
// are wiped before their memory is freed.
struct OSAL_CRYPTOCONTEXT {
    bool mode;                 // true: SHA-256 and AES-128-CBC; false: MD5
    EVP_MD_CTX* digest;        // pending digest, null when none
    bool digestFinished;       // the pending digest has been finished
    EVP_CIPHER_CTX* encryptor;
    // Decryption uses the key as a bare block cipher and chains the blocks itself, so a
    // record costs one call instead of a re-initialised CBC decryptor.
    EVP_CIPHER_CTX* blockDecryptor;
    // Receives the whole digest, but AES-128 takes only the first 16 bytes. In MD5 mode the upper
    // half keeps the zeros set at creation.
    u8 keyMaterial[32];
};

namespace {

// Stands in for a null iv in both directions, so what was encrypted without an IV is also
// decrypted without one.
const u8 kZeroIV[OSAL_CRYPTO_AES_BLOCK] = {0};

u32 DigestLength(const OSAL_CRYPTOCONTEXT* c)
{
    return c->mode ? OSAL_CRYPTO_SHA256_LENGTH : OSAL_CRYPTO_MD5_LENGTH;
}

// Works on a context that has no cryptors yet, because the EVP free function accepts null. Nulling
// the pointers is what makes later encode and decode calls refuse to run.
void FreeCryptors(OSAL_CRYPTOCONTEXT* c)
{
    // EVP_CIPHER_CTX_free wipes the key schedule.
    EVP_CIPHER_CTX_free(c->encryptor);
    EVP_CIPHER_CTX_free(c->blockDecryptor);
    c->blockDecryptor = nullptr;
    c->encryptor = nullptr;
}

// Clears the finished flag along with the pointer; otherwise the next digest would reject its
// first data.
void FreeDigest(OSAL_CRYPTOCONTEXT* c)
{
    EVP_MD_CTX_free(c->digest);
    c->digest = nullptr;
    c->digestFinished = false;
}

// Random bytes from the kernel: getrandom(2), or /dev/urandom where it is missing.
bool KernelRandom(u8* out, size_t n)
{
    // Counts across both sources: if getrandom is missing, the device loop goes on from this
    // offset.
    size_t got = 0;
    while (got < n) {
        ssize_t r = getrandom(out + got, n - got, 0);
        if (r > 0) {
            got += static_cast<size_t>(r);
            continue;
        }
        // A signal may interrupt the call before any byte arrives, which is no failure. Only a
        // missing system call leads on to the device; other errors end here.
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && errno == ENOSYS) break;
        return false;
    }
    if (got == n) return true;
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    while (got < n) {
        ssize_t r = read(fd, out + got, n - got);
        if (r > 0) {
            got += static_cast<size_t>(r);
        } else if (!(r < 0 && errno == EINTR)) {
            // End of file or a real error. The final comparison turns the short count into false,
            // after the descriptor is closed.
            break;
        }
    }
    close(fd);
    return got == n;
}

}  // namespace

OSAL_CRYPTOCONTEXT* OSAL_CryptoInit(bool mode)
{
    // The kernel source is checked once, so that a context is only made where random bytes
    // can be had.
    u8 probe[1];
    if (!KernelRandom(probe, sizeof probe)) return nullptr;
    OSAL_CRYPTOCONTEXT* c = new OSAL_CRYPTOCONTEXT;
    c->mode = mode;
    c->digest = nullptr;
    c->digestFinished = false;
    c->encryptor = nullptr;
    c->blockDecryptor = nullptr;
    memset(c->keyMaterial, 0, sizeof c->keyMaterial);
    return c;
}

void OSAL_CryptoRelease(OSAL_CRYPTOCONTEXT* context)
{
    if (!context) return;
    FreeCryptors(context);
    FreeDigest(context);
    OPENSSL_cleanse(context->keyMaterial, sizeof context->keyMaterial);
    delete context;
}

bool OSAL_CryptoCreateHash(OSAL_CRYPTOCONTEXT* context)
{
    if (!context) return false;
    // Replaces a digest in any state, so a finished one need not be released before starting
    // again.
    FreeDigest(context);
    context->digest = EVP_MD_CTX_new();
    if (!context->digest) return false;
    if (EVP_DigestInit_ex(context->digest, context->mode ? EVP_sha256() : EVP_md5(), nullptr) != 1) {
        FreeDigest(context);
        return false;
    }
    return true;
}

bool OSAL_CryptoHashData(OSAL_CRYPTOCONTEXT* context, const u8* data, u32 n)
{
    if (!context || !context->digest || context->digestFinished) return false;
    // An empty piece succeeds even with null data, but only while a digest is pending, since that
    // is tested first.
    if (n == 0) return true;
    if (!data) return false;
    return EVP_DigestUpdate(context->digest, data, n) == 1;
}

u32 OSAL_CryptoGetHash(OSAL_CRYPTOCONTEXT* context, u8* out, u32 size)
{
    if (!context || !out || !context->digest || context->digestFinished) return 0;
    // Tested before finishing, so a buffer that is too small leaves the digest pending and the
    // call can be repeated with a larger one.
    if (size < DigestLength(context)) return 0;
    unsigned int length = 0;
    // Set before the result is known: after a final call, even a failed one, the digest must take
    // no more data.
    context->digestFinished = true;
    if (EVP_DigestFinal_ex(context->digest, out, &length) != 1) return 0;
    // This is the caller's size, not the number of bytes written: MD5 into a 32-byte buffer writes
    // 16 bytes and returns 32.
    return size;
}

bool OSAL_CryptoReleaseHash(OSAL_CRYPTOCONTEXT* context)
{
    if (!context || !context->digest) return false;
    FreeDigest(context);
    return true;
}

bool OSAL_CryptoCreateSessionKey(OSAL_CRYPTOCONTEXT* context)
{
    if (!context) return false;
    // The old cryptors go first, so a failure below cannot leave a cipher working with an earlier
    // key.
    FreeCryptors(context);
    if (OSAL_CryptoGetHash(context, context->keyMaterial, sizeof context->keyMaterial) == 0)
        return false;
    context->encryptor = EVP_CIPHER_CTX_new();
    context->blockDecryptor = EVP_CIPHER_CTX_new();
    bool ok = context->encryptor && context->blockDecryptor &&
              EVP_EncryptInit_ex(context->encryptor, EVP_aes_128_cbc(), nullptr,
                                 context->keyMaterial, kZeroIV) == 1 &&
              EVP_DecryptInit_ex(context->blockDecryptor, EVP_aes_128_ecb(), nullptr,
                                 context->keyMaterial, nullptr) == 1;
    if (ok) {
        EVP_CIPHER_CTX_set_padding(context->encryptor, 1);
        // With padding on, EVP would hold back the last block until a final call. With it off, one
        // update returns all n bytes and the context is ready for the next record.
        EVP_CIPHER_CTX_set_padding(context->blockDecryptor, 0);
    } else {
        FreeCryptors(context);
    }
    return ok;
}

u32 OSAL_CryptoGetBlockSize(OSAL_CRYPTOCONTEXT* context)
{
    if (!context) return 0;
    return context->mode ? u32(OSAL_CRYPTO_AES_BLOCK) : 1u;
}

bool OSAL_CryptoRandom(u8* out, OSAL_CRYPTOCONTEXT* context, u32 n)
{
    if (!context || (!out && n)) return false;
    return KernelRandom(out, n);
}

u32 OSAL_CryptoEnCode(OSAL_CRYPTOCONTEXT* context, u8* buffer, unsigned long capacity,
                      unsigned long n, const u8* iv)
{
    if (!context || !context->encryptor || !buffer) return 0;
    // There is always at least one byte of padding: n = 20 gives 20 - 4 + 16 = 32, and n = 32
    // gives 48.
    unsigned long cipherLength = n - n % OSAL_CRYPTO_AES_BLOCK + OSAL_CRYPTO_AES_BLOCK;
    // The limit keeps n within the int that EVP takes and also rejects lengths for which the sum
    // above would wrap. The capacity test keeps the padding block inside the buffer.
    if (n > 0x7FFFFFF0UL || cipherLength > capacity) return 0;
    EVP_CIPHER_CTX* e = context->encryptor;
    // Back to the start state with the given IV; the key stays.
    if (EVP_EncryptInit_ex(e, nullptr, nullptr, nullptr, iv ? iv : kZeroIV) != 1) return 0;
    int length = 0, last = 0;
    // in == out is allowed for the EVP update; the padding goes behind the plain text.
    if (EVP_EncryptUpdate(e, buffer, &length, buffer, static_cast<int>(n)) != 1) return 0;
    if (EVP_EncryptFinal_ex(e, buffer + length, &last) != 1) return 0;
    unsigned long total = static_cast<unsigned long>(length) + static_cast<unsigned long>(last);
    return total == cipherLength ? static_cast<u32>(total) : 0;
}

bool OSAL_CryptoDeCodeEx(OSAL_CRYPTOCONTEXT* context, u8* buffer, unsigned long n,
                         const u8* iv, u32* plainLength)
{
    if (plainLength) *plainLength = 0;
    if (!context || !context->blockDecryptor || !buffer) return false;
    if (n == 0 || n % OSAL_CRYPTO_AES_BLOCK != 0 || n > 0x7FFFFFF0UL) return false;
    // CBC by hand: every block decrypted on its own, then chained with the cipher block
    // before it (the IV for the first).  The cipher text is kept aside for the chaining.
    thread_local std::vector<u8> cipherText;
    // The vector keeps its capacity between calls, so a thread allocates again only for a record
    // longer than those before it.
    cipherText.assign(buffer, buffer + n);
    int length = 0;
    if (EVP_DecryptUpdate(context->blockDecryptor, buffer, &length, cipherText.data(), static_cast<int>(n)) != 1 ||
        static_cast<unsigned long>(length) != n) {
        OPENSSL_cleanse(buffer, n);
        return false;
    }
    const u8* previous = iv ? iv : kZeroIV;
    // For n = 32, bytes 0 to 15 are combined with the IV and bytes 16 to 31 with cipher bytes 0 to
    // 15. Those must come from the copy, as buffer already holds decrypted data.
    for (unsigned long at = 0; at < n; at += OSAL_CRYPTO_AES_BLOCK) {
        for (unsigned i = 0; i < OSAL_CRYPTO_AES_BLOCK; ++i) buffer[at + i] ^= previous[i];
        previous = cipherText.data() + at;
    }
    // PKCS#7: the last byte counts the padding bytes, 1 to 16, all of that value.
    const u8 pad = buffer[n - 1];
    bool padded = pad >= 1 && pad <= OSAL_CRYPTO_AES_BLOCK;
    // pad is at most 16 and n at least 16, so n - i never drops below zero. With n = 16, a pad of
    // 12 leaves 4 plain bytes, and a pad of 16 leaves an empty text that still counts as success.
    for (unsigned i = 1; padded && i <= pad; ++i) padded = buffer[n - i] == pad;
    if (!padded) {
        OPENSSL_cleanse(buffer, n);
        return false;
    }
    if (plainLength) *plainLength = static_cast<u32>(n - pad);
    return true;
}

u32 OSAL_CryptoDeCode(OSAL_CRYPTOCONTEXT* context, u8* buffer, unsigned long n, const u8* iv)
{
    u32 length = 0;
    return OSAL_CryptoDeCodeEx(context, buffer, n, iv, &length) ? length : 0;
}

// ---- CCrypto --------------------------------------------------------------------------

CCrypto::CCrypto()
    : m_pContext(nullptr),
      m_pPassWord(nullptr),
      m_nPassWordLength(0),
      m_nBlockSize(0),
      m_nDigestLength(0),
      m_aDigest(),
      m_bMode(false)
{
}

CCrypto::~CCrypto() { Release(); }

void CCrypto::FreePassWord()
{
    if (m_pPassWord) {
        // Needs the length still in place, which is why it is reset only afterwards.
        OPENSSL_cleanse(m_pPassWord, m_nPassWordLength);
        delete[] m_pPassWord;
    }
    m_pPassWord = nullptr;
    m_nPassWordLength = 0;
}

void CCrypto::Release()
{
    FreePassWord();
    OSAL_CryptoRelease(m_pContext);
    m_pContext = nullptr;
    OPENSSL_cleanse(m_aDigest, sizeof m_aDigest);
    m_nBlockSize = 0;
    m_nDigestLength = 0;
    m_bMode = false;
}

bool CCrypto::Init(bool mode)
{
    // Also drops the pass phrase and resets m_bMode, so the mode is stored after this call and a
    // pass phrase has to be set again after each Init.
    Release();
    m_bMode = mode;
    m_pContext = OSAL_CryptoInit(mode);
    return m_pContext != nullptr;
}

// Hashes the pass phrase twice, because making the session key uses up the first digest inside the
// context and m_aDigest needs a run of its own.
bool CCrypto::DeriveKey()
{
    bool ok = m_pContext && m_pPassWord;
    // The cryptors are keyed with the first 16 bytes of the digest of the pass phrase ...
    ok = ok && OSAL_CryptoCreateHash(m_pContext) &&
         OSAL_CryptoHashData(m_pContext, m_pPassWord, m_nPassWordLength) &&
         OSAL_CryptoCreateSessionKey(m_pContext);
    OSAL_CryptoReleaseHash(m_pContext);
    // ... and the digest field holds the same digest.
    if (ok) {
        ok = OSAL_CryptoCreateHash(m_pContext);
        m_nBlockSize = OSAL_CryptoGetBlockSize(m_pContext);
        ok = ok && OSAL_CryptoHashData(m_pContext, m_pPassWord, m_nPassWordLength) &&
             OSAL_CryptoGetHash(m_pContext, m_aDigest, sizeof m_aDigest) != 0;
        OSAL_CryptoReleaseHash(m_pContext);
        m_nDigestLength = m_bMode ? OSAL_CRYPTO_SHA256_LENGTH : OSAL_CRYPTO_MD5_LENGTH;
    }
    if (!ok) {
        // Without a pass phrase IsReady is false, which bars Encrypt and Decrypt after a failed
        // derivation.
        FreePassWord();
        OPENSSL_cleanse(m_aDigest, sizeof m_aDigest);
        m_nDigestLength = 0;
    }
    return ok;
}

bool CCrypto::SetPassWord(const char* text)
{
    FreePassWord();
    if (!text || !*text) return false;
    size_t n = strlen(text);
    if (n > 0xFFFFFFFFu) return false;
    m_pPassWord = new u8[n];
    memcpy(m_pPassWord, text, n);
    m_nPassWordLength = static_cast<u32>(n);
    return DeriveKey();
}

bool CCrypto::SetPassWord(const u8* bytes, u32 n)
{
    FreePassWord();
    if (!bytes && n) return false;
    // The zero fill is hashed too, so the three bytes "abc" given here are digested as 32 bytes
    // and yield another key than the text "abc". In mode true, 40 bytes are cut to 32.
    u32 size = m_bMode ? 32 : 16;
    m_pPassWord = new u8[size]();
    if (n) memcpy(m_pPassWord, bytes, n < size ? n : size);
    m_nPassWordLength = size;
    return DeriveKey();
}

bool CCrypto::SetRandomPassWord()
{
    FreePassWord();
    if (!m_pContext) return false;
    u32 size = m_bMode ? 32 : 16;
    m_pPassWord = new u8[size]();
    m_nPassWordLength = size;
    if (!OSAL_CryptoRandom(m_pPassWord, m_pContext, size)) {
        FreePassWord();
        return false;
    }
    return DeriveKey();
}

bool CCrypto::InitAs(const CCrypto& other)
{
    return other.IsReady() && Init(other.m_bMode) && SetPassWord(other.m_pPassWord, other.m_nPassWordLength);
}

u8* CCrypto::Encrypt(const u8* data, u32 n, u32* outLength)
{
    if (outLength) *outLength = 0;
    if (!IsReady() || (!data && n)) return nullptr;
    // Matches the length OSAL_CryptoEnCode works out, so its capacity test passes with no byte to
    // spare: n = 20 gives 20 + 16 - 4 = 32.
    unsigned long capacity = static_cast<unsigned long>(n) + OSAL_CRYPTO_AES_BLOCK - n % OSAL_CRYPTO_AES_BLOCK;
    u8* buffer = new u8[capacity];
    if (n) memcpy(buffer, data, n);
    u32 length = OSAL_CryptoEnCode(m_pContext, buffer, capacity, n, nullptr);
    if (length == 0) {
        // After a failure the buffer may still hold plain text.
        OPENSSL_cleanse(buffer, capacity);
        delete[] buffer;
        return nullptr;
    }
    if (outLength) *outLength = length;
    return buffer;
}

u8* CCrypto::Decrypt(const u8* data, u32 n, u32* outLength)
{
    if (outLength) *outLength = 0;
    if (!IsReady() || !data || n == 0) return nullptr;
    u8* buffer = new u8[n];
    memcpy(buffer, data, n);
    if (!DecryptInPlace(buffer, n, outLength)) {
        // No wipe is needed here, since DecryptInPlace has already cleared the bytes on failure.
        delete[] buffer;
        return nullptr;
    }
    return buffer;
}

bool CCrypto::DecryptInPlace(u8* data, u32 n, u32* outLength)
{
    if (outLength) *outLength = 0;
    if (!IsReady() || !data || n == 0) return false;
    u32 length = 0;
    if (!OSAL_CryptoDeCodeEx(m_pContext, data, n, nullptr, &length)) {
        // Covers the refusals that leave the data untouched, such as a length of 20, which is no
        // multiple of 16.
        OPENSSL_cleanse(data, n);
        return false;
    }
    if (outLength) *outLength = length;
    return true;
}
