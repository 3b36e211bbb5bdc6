// Database security: login, setting, changing and removing the password.
//
// The records of a protected database are encrypted with a random 32-byte data key (record
// key: the first 16 bytes of its SHA-256 digest, AES-128-CBC, zero IV, PKCS#7).  The header
// holds the data key wrapped under the password (48 bytes) and the SHA-256 digest of the
// data key.  The companion application reads the same block, so its layout is fixed.
//
// Setting and removing the password rewrite every valid record into a temporary file beside
// the database, which is then renamed over it; a cancel or a failure leaves the file as it
// was and the engine's security state as that of the file.  A record that cannot be read or
// decrypted makes the rewrite fail; it never drops the records behind it.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "crypto.h"
#include "engine.h"
#include "engine_rewrite.h"

namespace {

// Wipes and frees a new[] buffer of key bytes.
void FreeKey(u8*& p, u32 n)
{
    if (p) {
        volatile u8* v = p;
        for (u32 i = 0; i < n; ++i) v[i] = 0;
        delete[] p;
        p = nullptr;
    }
}

// Unwraps the data key with a password: new[] bytes and their length, null on failure.
u8* Unwrap(const ENGINE_SECURITY& security, const char* password, u32* length)
{
    *length = 0;
    if (!password || !security.pWrappedKey || security.nWrappedKeyLength == 0) return nullptr;
    CCrypto cipher;
    if (!cipher.Init(true) || !cipher.SetPassWord(password)) return nullptr;
    return cipher.Decrypt(security.pWrappedKey, security.nWrappedKeyLength, length);
}

// Whether the unwrapped bytes are the data key the engine holds.
bool IsDataKey(const ENGINE_SECURITY& security, const u8* key, u32 length)
{
    const CCrypto* data = security.pDataCipher;
    return data && data->m_pPassWord && key && length == data->m_nPassWordLength &&
           std::memcmp(key, data->m_pPassWord, length) == 0;
}

// Whether the password unwraps the data key the engine holds; 667 is shown when it does not.
bool PasswordOpensDataKey(const ENGINE_SECURITY& security, const char* password)
{
    bool matches = false;
    if (security.nAlgorithm != ENG_ALGO_NONE && security.pDataCipher) {
        u32 length = 0;
        u8* key = Unwrap(security, password, &length);
        matches = IsDataKey(security, key, length);
        FreeKey(key, length);
    }
    if (!matches)
        ReportFailure(MSGID_INCORRECT_PASSWORD, nullptr);
    return matches;
}

// Number of digest bytes that count for the algorithm flag.
u32 DigestBytes(u32 algorithm)
{
    return algorithm == ENG_ALGO_DIGEST16 ? 16u : static_cast<u32>(ENG_DIGEST_SIZE);
}

}  // namespace

bool CEngine::Login(const char* password)
{
    if (m_oSecurity.nAlgorithm == ENG_ALGO_NONE || !m_oSecurity.pKeyDigest) return false;
    u32 length = 0;
    u8* key = Unwrap(m_oSecurity, password, &length);
    if (!key) return false;  // the usual result of a wrong password: the caller tells the user
    CCrypto* data = new CCrypto();
    const bool made = data->Init(true) && data->SetPassWord(key, length);
    FreeKey(key, length);
    if (!made) {
        delete data;
        ReportFailure(MSGID_CRYPTO_INIT_FAILED, nullptr);
        return false;
    }
    if (std::memcmp(m_oSecurity.pKeyDigest, data->m_aDigest, DigestBytes(m_oSecurity.nAlgorithm)) != 0) {
        delete data;
        ReportFailure(MSGID_INCORRECT_PASSWORD, nullptr);
        return false;
    }
    delete m_oSecurity.pDataCipher;
    m_oSecurity.pDataCipher = data;
    m_oSecurity.nMode = ENGINE_MODE_NORMAL;
    return true;
}

bool CEngine::ChangePassWord(const char* oldPassword, const char* newPassword)
{
    if (!PasswordOpensDataKey(m_oSecurity, oldPassword))
        return false;
    const CCrypto* data = m_oSecurity.pDataCipher;
    CCrypto cipher;
    u32 wrappedLength = 0;
    u8* wrapped = nullptr;
    if (cipher.Init(true) && cipher.SetPassWord(newPassword))
        wrapped = cipher.Encrypt(data->m_pPassWord, data->m_nPassWordLength, &wrappedLength);
    if (!wrapped || wrappedLength == 0 || wrappedLength > ENG_WRAPPEDKEY_AREA) {
        delete[] wrapped;
        ReportFailure(MSGID_CRYPTO_INIT_FAILED, nullptr);
        return false;
    }
    // Written from the engine's state: swap the new key in, and back when the write fails.
    u8* oldWrapped = m_oSecurity.pWrappedKey;
    const u32 oldLength = m_oSecurity.nWrappedKeyLength;
    m_oSecurity.pWrappedKey = wrapped;
    m_oSecurity.nWrappedKeyLength = wrappedLength;
    FILE* db = nullptr;
    try {
        RW_CheckWritable(m_oPath.c_str());
        db = OpenDatabase("r+b");
        CheckRecordsReachEnd(db);
        UpdateSecurity(db);
        if (OSAL_FSync(db) != 0) throw MSGID_CANT_WRITE_DATABASE_HEADER;
        FILE* f = db;
        db = nullptr;
        if (OSAL_FClose(f) != 0) throw MSGID_CANT_WRITE_DATABASE_HEADER;
    } catch (int id) {
        CloseFile(db);
        m_oSecurity.pWrappedKey = oldWrapped;
        m_oSecurity.nWrappedKeyLength = oldLength;
        delete[] wrapped;
        ReportFailure(id, m_oPath.c_str());
        return false;
    }
    delete[] oldWrapped;
    return true;
}

namespace {

// What a password rewrite does with each record's data.
enum class Rewrite { Encrypt, Decrypt };

}  // namespace

// The valid records [from, to) of recs (indices in keep) encrypted or decrypted as stored
// records (header and data) into out, by a cipher of its own keyed as `key` (raises the
// record's failure).
static void TransformBatch(Rewrite how, const CCrypto& key, const RW_Image& file, const std::vector<RW_RECORD>& recs,
                           const std::vector<u32>& keep, size_t from, size_t to, std::vector<u8>& out)
{
    CCrypto cipher;
    if (!cipher.InitAs(key))
        throw how == Rewrite::Encrypt ? MSGID_CANT_ENCRYPT_DATA : MSGID_CANT_RETRIEVE_NEXT_RECORD;
    size_t room = 0;
    for (size_t k = from; k < to; ++k) room += ENG_REC_HEADER_SIZE + recs[keep[k]].stored + OSAL_CRYPTO_AES_BLOCK;
    out.resize(room);
    size_t at = 0;
    for (size_t k = from; k < to; ++k) {
        const RW_RECORD& r = recs[keep[k]];
        const u8* rec = file.data() + r.offset;
        const u8* data = rec + ENG_REC_HEADER_SIZE;
        u8* header = out.data() + at;
        u8* result = header + ENG_REC_HEADER_SIZE;
        u32 outLength = 0;
        if (r.stored) std::memcpy(result, data, r.stored);
        if (how == Rewrite::Encrypt) {
            if (!RW_PlainFieldsFit(data, r.stored, r.count)) throw MSGID_CANT_READ_RECORD_CONTENT;
            const unsigned long capacity = r.stored + OSAL_CRYPTO_AES_BLOCK - r.stored % OSAL_CRYPTO_AES_BLOCK;
            outLength = OSAL_CryptoEnCode(cipher.m_pContext, result, capacity, r.stored, nullptr);
            if (!outLength) throw MSGID_CANT_ENCRYPT_DATA;
        } else {
            if (!cipher.DecryptInPlace(result, r.stored, &outLength)) throw MSGID_CANT_RETRIEVE_NEXT_RECORD;
            if (!RW_PlainFieldsFit(result, outLength, r.count)) throw MSGID_CANT_READ_RECORD_CONTENT;
        }
        RW_PutRecordHeader(header, r.flag, r.count, outLength, rec + ENG_REC_OFS_ID,
                           static_cast<s64>(ENG_GetU64(rec + ENG_REC_OFS_TIME)));
        at += ENG_REC_HEADER_SIZE + outLength;
    }
    out.resize(at);
}

// Shared by EncryptBase and DecryptBase: copies header and descriptor table, then every valid
// record encrypted or decrypted with the key of `cipher`, keeping its id and time, into a new
// file beside the database; written = the records written, hash = the hash of the new data
// area.  The records go in batches through helper threads, each with a cipher of its own, and
// are written in their order.  The caller writes the security block and the header and puts
// the file in place.  Returns 1 done, 0 cancelled; raises on failure (a record that cannot be
// read or decrypted among them: the first such record in file order decides the message).
static int RewriteRecords(CEngine& engine, Rewrite how, CCrypto* cipher, ENGINE_PROGRESSCALLBACK progress,
                          const void* context, OSAL_REPLACEMENT& temp, u32& written, u64& hash)
{
    RW_Image file;
    std::vector<RW_RECORD> recs;
    const u64 start = engine.GetRecordAreaStart();
    {
        FILE* db = engine.OpenDatabase("rb");
        try {
            RW_ReadRecords(db, start, file, recs);
        } catch (int) {
            CEngine::CloseFile(db);
            throw;
        }
        CEngine::CloseFile(db);
    }
    std::vector<u32> keep;
    keep.reserve(recs.size());
    for (u32 i = 0; i < recs.size(); ++i)
        if (recs[i].flag == ENG_REC_VALID) keep.push_back(i);
    if (!cipher || !cipher->IsReady()) throw how == Rewrite::Encrypt ? MSGID_CANT_ENCRYPT_DATA : MSGID_CANT_RETRIEVE_NEXT_RECORD;

    try {
        RW_CreateTempBeside(engine.GetPath(), temp);
    } catch (int raised) {
        FailureRaiseAs(MSGID_CANT_OPEN_DATABASE, raised);
    }
    RW_Writer out(temp.file, MSGID_CANT_WRITE_RECORD_CONTENT);
    out.Append(file.data(), ENG_HEADER_SIZE);
    out.StartHash();
    out.Append(file.data() + ENG_HEADER_SIZE, static_cast<size_t>(start - ENG_HEADER_SIZE));
    out.StartRecords();
    constexpr size_t kPer = 1024;  // records of a batch
    const size_t count = (keep.size() + kPer - 1) / kPer;
    std::vector<std::vector<u8>> done(count);
    RW_Batches batches(
        count,
        [&](size_t b) { TransformBatch(how, *cipher, file, recs, keep, b * kPer, std::min(keep.size(), (b + 1) * kPer), done[b]); },
        MSGID_NOT_ENOUGH_MEMORY_PERFOM, 2 * RW_Helpers());
    written = 0;
    for (size_t b = 0; b < count; ++b) {
        batches.Take(b);
        const size_t end = std::min(keep.size(), (b + 1) * kPer);
        if (progress)
            for (size_t k = b * kPer; k < end; ++k)
                if (progress(ENG_Percent(k + 1, keep.size()), context)) return 0;
        out.Append(done[b].data(), done[b].size());
        std::vector<u8>().swap(done[b]);
        written += static_cast<u32>(end - b * kPer);
    }
    out.Flush();
    hash = out.Hash();
    return 1;
}

bool CEngine::EncryptBase(ENGINE_PROGRESSCALLBACK progress, const void* context, const char* password)
{
    Stop();
    if (m_oSecurity.nAlgorithm != ENG_ALGO_NONE || m_oSecurity.pDataCipher) {
        // Setting a password over another would leave records under two keys.
        ReportFailure(MSGID_CRYPTO_INIT_FAILED, nullptr);
        return false;
    }
    // The new data key, its digest and the key wrapped under the password.
    std::unique_ptr<CCrypto> data(new CCrypto());
    CCrypto wrapCipher;
    u32 wrappedLength = 0;
    std::unique_ptr<u8[]> wrapped;
    if (data->Init(true) && data->SetRandomPassWord() && wrapCipher.Init(true) && wrapCipher.SetPassWord(password))
        wrapped.reset(wrapCipher.Encrypt(data->m_pPassWord, data->m_nPassWordLength, &wrappedLength));
    if (!wrapped || wrappedLength == 0 || wrappedLength > ENG_WRAPPEDKEY_AREA) {
        ReportFailure(MSGID_CRYPTO_INIT_FAILED, nullptr);
        return false;
    }

    OSAL_REPLACEMENT temp;
    u32 written = 0;
    u64 hash = 0;
    try {
        RW_CheckWritable(m_oPath.c_str());
        m_oSecurity.nMode = ENGINE_MODE_ENCRYPT;
        if (!RewriteRecords(*this, Rewrite::Encrypt, data.get(), progress, context, temp, written, hash)) {
            OSAL_DiscardReplacement(temp);
            ClearSecurity();
            return false;
        }
        m_oSecurity.nAlgorithm = ENG_ALGO_DIGEST32;
        m_oSecurity.nWrappedKeyLength = wrappedLength;
        m_oSecurity.pWrappedKey = wrapped.release();
        m_oSecurity.pKeyDigest = new u8[ENG_DIGEST_SIZE];
        std::memcpy(m_oSecurity.pKeyDigest, data->m_aDigest, ENG_DIGEST_SIZE);
        m_oSecurity.pDataCipher = data.release();
        UpdateSecurity(temp.file);
        RW_FinishHeader(temp.file, hash, written, m_nReserved, m_oSecurity.nAlgorithm | m_oSecurity.nWrappedKeyLength);
        if (const int id = RW_Commit(temp, m_oPath.c_str())) {
            ClearSecurity();
            ReportFailure(id, temp.Name(m_oPath.c_str()));
            return false;
        }
    } catch (int id) {
        OSAL_DiscardReplacement(temp);
        ClearSecurity();
        ReportFailure(id, m_oPath.c_str());
        return false;
    }
    m_oSecurity.nMode = ENGINE_MODE_NORMAL;
    m_nRecordCount = written;
    ResetListing();
    return true;
}

bool CEngine::DecryptBase(ENGINE_PROGRESSCALLBACK progress, const void* context, const char* password)
{
    Stop();
    if (!PasswordOpensDataKey(m_oSecurity, password))
        return false;
    // The state of the protected file, put back after a cancel or a failure.
    const ENGINE_SECURITY saved = m_oSecurity;
    OSAL_REPLACEMENT temp;
    u32 written = 0;
    u64 hash = 0;
    bool cleared = false;
    try {
        RW_CheckWritable(m_oPath.c_str());
        m_oSecurity.nMode = ENGINE_MODE_DECRYPT;
        if (!RewriteRecords(*this, Rewrite::Decrypt, saved.pDataCipher, progress, context, temp, written, hash)) {
            OSAL_DiscardReplacement(temp);
            m_oSecurity = saved;
            m_oSecurity.nMode = ENGINE_MODE_NORMAL;
            return false;
        }
        m_oSecurity = ENGINE_SECURITY{ENGINE_MODE_NORMAL, ENG_ALGO_NONE, 0, nullptr, nullptr, nullptr};
        cleared = true;
        UpdateSecurity(temp.file);
        RW_FinishHeader(temp.file, hash, written, m_nReserved, m_oSecurity.nAlgorithm | m_oSecurity.nWrappedKeyLength);
        if (const int id = RW_Commit(temp, m_oPath.c_str())) {
            m_oSecurity = saved;
            m_oSecurity.nMode = ENGINE_MODE_NORMAL;
            ReportFailure(id, temp.Name(m_oPath.c_str()));
            return false;
        }
    } catch (int id) {
        OSAL_DiscardReplacement(temp);
        m_oSecurity = saved;
        m_oSecurity.nMode = ENGINE_MODE_NORMAL;
        (void)cleared;
        ReportFailure(id, m_oPath.c_str());
        return false;
    }
    // The file has no password now: free what the old state held.
    ENGINE_SECURITY old = saved;
    delete old.pDataCipher;
    FreeKey(old.pWrappedKey, old.nWrappedKeyLength);
    FreeKey(old.pKeyDigest, ENG_DIGEST_SIZE);
    m_nRecordCount = written;
    ResetListing();
    return true;
}
