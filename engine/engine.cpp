// The engine: construction, header and security block, file hash, header check, single
// record operations, listing and search, field type names and the building blocks of the
// whole-file operations.
#include "engine.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "idsource.h"

#include "crypto.h"
#include "engine_rewrite.h"
#include "glb.h"
#include "osal.h"
#include "strres.h"

namespace {

// Page starts sit on a stack of pointer slots, so an offset is stored as the pointer value itself
// and must never be dereferenced or freed. Read refuses files above ENG_MAX_OFFSET, so the value
// also fits a 32-bit pointer.
void* OffsetToSlot(u64 offset) { return reinterpret_cast<void*>(static_cast<uintptr_t>(offset)); }
u64 SlotToOffset(void* slot) { return static_cast<u64>(reinterpret_cast<uintptr_t>(slot)); }

// Indexed directly by field type code, so the order here must follow the numbering of the codes;
// GetFieldNameByIndex checks the range first.
const int kTypeNames[FIELD_TYPE_COUNT] = {MSGID_TYPE_VOID,    MSGID_TYPE_NUMBER,  MSGID_TYPE_DATE,
                                          MSGID_TYPE_PHONE_NUMBER, MSGID_TYPE_BINARY, MSGID_TYPE_STRING,
                                          MSGID_TYPE_BOOLEAN, MSGID_TYPE_MASKED_NUMBER, MSGID_TYPE_FLOAT,
                                          MSGID_TYPE_EMAIL};

}  // namespace

// ---- construction ---------------------------------------------------------------------------

CEngine::CEngine(const char* tempFolder, bool defaultFields)
    : m_nMagic(ENG_MAGIC),
      m_nVersion(ENG_VERSION),
      m_nRecordCount(0),
      m_nReserved(0),
      m_oSecurity(),
      m_nRecordStart(0),
      m_nCheckedEnd(~0ull),
      m_nListPos(0),
      m_nPageStart(0),
      m_bRestarted(1),
      m_bEnd(0),
      m_bSearch(0),
      m_bWalkUnreadable(0),
      m_oPattern(),
      m_nPatternLength(0),
      m_pTempFolder(GLB_CharToChar(tempFolder ? tempFolder : "")),
      m_oPageStack(20, 1),
      m_pFile(nullptr),
      m_pFields(nullptr),
      m_oReader(CRecordReader::DEFAULT_BUFFER)
{
    // DeleteContent deletes m_pFields and leaves it null, so the field set can only be created
    // after this call. The null in the initializer list is what makes that delete harmless.
    DeleteContent();
    m_pFields = new CFieldsDSC(defaultFields);
}

CEngine::~CEngine()
{
    Stop();
    CloseCreation(false);
    delete m_pFields;
    ClearSecurity();
    delete[] m_pTempFolder;
}

void CEngine::ClearSecurity()
{
    delete m_oSecurity.pDataCipher;
    if (m_oSecurity.pWrappedKey) memset(m_oSecurity.pWrappedKey, 0, m_oSecurity.nWrappedKeyLength);
    delete[] m_oSecurity.pWrappedKey;
    if (m_oSecurity.pKeyDigest) memset(m_oSecurity.pKeyDigest, 0, ENG_DIGEST_SIZE);
    delete[] m_oSecurity.pKeyDigest;
    // Assigning a fresh structure drops the freed pointers. The destructor and ReadSecurity may
    // therefore call this again on an engine that is already cleared.
    m_oSecurity = ENGINE_SECURITY();
}

// Returns the engine to the state without a database. m_pFields stays null afterwards, which is
// why Read and BuildFileStart create an empty set when they find none.
void CEngine::DeleteContent()
{
    m_nMagic = ENG_MAGIC;
    m_nVersion = ENG_VERSION;
    m_nRecordCount = 0;
    m_nReserved = 0;
    ClearSecurity();
    m_nRecordStart = m_nListPos = m_nPageStart = 0;
    // All bits set means that no file size has been checked yet. Accepted files stay within 32
    // bits, so no real size can equal it.
    m_nCheckedEnd = ~0ull;
    m_bRestarted = 1;
    m_bEnd = 0;
    m_bSearch = 0;
    m_bWalkUnreadable = 0;
    m_nPatternLength = 0;
    m_oPath.clear();
    m_oPageStack.Clear();
    delete m_pFields;
    m_pFields = nullptr;
}

// ---- building blocks ------------------------------------------------------------------------

void CEngine::CloseFile(FILE*& file)
{
    // The handle is taken by reference and nulled, so error paths may call this whether or not the
    // file is still open. The result of closing is dropped here; EditInPlace, which needs it,
    // closes the file itself.
    if (file) OSAL_FClose(file);
    file = nullptr;
}

FILE* CEngine::OpenDatabase(const char* mode)
{
    if (m_oPath.empty()) throw MSGID_CANT_OPEN_DATABASE;
    FILE* f = OSAL_FOpen(m_oPath.c_str(), mode);
    if (!f) throw MSGID_CANT_OPEN_DATABASE;
    return f;
}

void CEngine::ReadRawHeader(FILE* file, u8* header)
{
    if (fseeko(file, 0, SEEK_SET) != 0) throw MSGID_CANT_POSITION_FILE_POINTER;
    if (OSAL_FRead(header, ENG_HEADER_SIZE, 1, file) != 1) throw MSGID_CANT_READ_DATABASE_HEADER;
}

void CEngine::CopyHeaderAndTable(FILE* from, FILE* to)
{
    // The smallest valid start is 181: the header plus the count byte of an empty table. A lower
    // value means that no database has been read or written through this engine.
    if (m_nRecordStart < ENG_HEADER_SIZE + 1) throw MSGID_CANT_READ_DATABASE_HEADER;
    if (fseeko(from, 0, SEEK_SET) != 0) throw MSGID_CANT_POSITION_FILE_POINTER;
    u8 buffer[ENG_HASH_CHUNK];
    u64 left = m_nRecordStart;
    while (left) {
        // Copies in pieces of at most 32768 bytes. With records starting at byte 40000 the pieces
        // are 32768 and 7232 bytes, and both files then stand at the first record position.
        size_t n = left > sizeof buffer ? sizeof buffer : static_cast<size_t>(left);
        if (OSAL_FRead(buffer, 1, n, from) != n) throw MSGID_CANT_READ_DATABASE_HEADER;
        if (OSAL_FWrite(buffer, 1, n, to) != n) throw MSGID_CANT_WRITE_DATABASE_HEADER;
        left -= n;
    }
}

bool CEngine::IsRecordOffset(FILE* file, u64 offset)
{
    long long size = OSAL_GetFileSize(file);
    u64 lowest = m_nRecordStart > ENG_HEADER_SIZE ? m_nRecordStart : ENG_HEADER_SIZE + 1;
    // Only the range is tested, not whether a record really begins there. In a file of 1000 bytes
    // the highest offset accepted is 970, which leaves room for the 30-byte record header.
    return size >= 0 && offset >= lowest && offset + ENG_REC_HEADER_SIZE <= static_cast<u64>(size);
}

// ---- header ---------------------------------------------------------------------------------

bool CEngine::ReadSecurity(FILE* file)
{
    // Expects the file to stand at byte 16. The word and the 160 bytes behind it are consumed even
    // without a password, because the descriptor table is read next from wherever this stops, byte
    // 180.
    ClearSecurity();
    u8 w[4];
    if (OSAL_FRead(w, 4, 1, file) != 1) throw MSGID_CANT_READ_DATABASE_HEADER;
    u32 word = ENG_GetU32(w);
    u8 tail[ENG_SECURITY_TAIL];
    if (OSAL_FRead(tail, sizeof tail, 1, file) != 1) throw MSGID_CANT_READ_DATABASE_HEADER;
    // True exactly when the algorithm byte is not zero. For 0x02000030 the algorithm is 0x02000000
    // and the wrapped key is 48 bytes long; without an algorithm the tail is ignored and the
    // security data stays empty.
    if (word > 0x00FFFFFFu) {
        u32 length = word & ENG_SECURITY_KEYLEN_MASK;
        // The length byte can hold up to 255, but the key area has only 128 bytes; without this
        // test the copy below would run on into the digest and past the end of the tail.
        if (length > ENG_WRAPPEDKEY_AREA) throw MSGID_CANT_READ_DATABASE_HEADER;
        m_oSecurity.nAlgorithm = word & ENG_SECURITY_ALGO_MASK;
        m_oSecurity.nWrappedKeyLength = length;
        m_oSecurity.pWrappedKey = new u8[length ? length : 1];
        memcpy(m_oSecurity.pWrappedKey, tail, length);
        m_oSecurity.pKeyDigest = new u8[ENG_DIGEST_SIZE];
        memcpy(m_oSecurity.pKeyDigest, tail + ENG_WRAPPEDKEY_AREA, ENG_DIGEST_SIZE);
    }
    return true;
}

namespace {

// The security word and the 160 bytes behind it, as WriteSecurity writes them.
void BuildSecurityBlock(const ENGINE_SECURITY& s, u8* out)
{
    // The zero fill supplies everything not written below: the whole block without a password, the
    // rest of the key area and the second half of a 16-byte digest. It also clears the file hash,
    // which starts at byte 52 of this block, right behind a 48-byte key.
    memset(out, 0, ENG_SECURITY_BLOCK);
    if (s.nAlgorithm == ENG_ALGO_NONE) return;
    u32 length = s.nWrappedKeyLength > ENG_WRAPPEDKEY_AREA ? ENG_WRAPPEDKEY_AREA : s.nWrappedKeyLength;
    ENG_PutU32(out, s.nAlgorithm | length);
    if (s.pWrappedKey) memcpy(out + 4, s.pWrappedKey, length);
    u32 digest = s.nAlgorithm == ENG_ALGO_DIGEST16 ? 16u : static_cast<u32>(ENG_DIGEST_SIZE);
    if (s.pKeyDigest) memcpy(out + 4 + ENG_WRAPPEDKEY_AREA, s.pKeyDigest, digest);
}

}  // namespace

// Writes at the current position, which must be byte 16. The stored file hash is zeroed along with
// the unused key area, so a caller has to refresh it afterwards; the same holds for
// UpdateSecurity.
bool CEngine::WriteSecurity(FILE* file)
{
    u8 block[ENG_SECURITY_BLOCK];
    BuildSecurityBlock(m_oSecurity, block);
    if (OSAL_FWrite(block, sizeof block, 1, file) != 1) throw MSGID_CANT_WRITE_DATABASE_HEADER;
    return true;
}

bool CEngine::UpdateSecurity(FILE* file)
{
    if (fseeko(file, ENG_OFS_SECURITY, SEEK_SET) != 0) throw MSGID_CANT_POSITION_FILE_POINTER;
    return WriteSecurity(file);
}

// Reads in sequence from byte 0, where the caller must have left the file. True means the database
// is loaded. False means it was refused with a message, or that it has the version named by
// olderVersion. Failures while reading are shown here and raised as FAILURE_SHOWN, so callers need
// not show them again.
bool CEngine::Read(FILE* file, const char* path, u32 olderVersion)
{
    try {
        if (!file) throw MSGID_CANT_OPEN_DATABASE;
        // Record offsets are 32-bit values: a larger file is no database this format can
        // describe (its records beyond 4 GiB could not be edited, sorted or merged).
        const long long size = OSAL_FSize(file);
        if (size < 0) throw MSGID_CANT_READ_DATABASE_HEADER;
        if (static_cast<u64>(size) > ENG_MAX_OFFSET) {
            ReportFailure(ENG_NOTICE_TOO_LARGE, path);
            return false;
        }
        u8 b[8];
        if (OSAL_FRead(b, 4, 1, file) != 1) throw MSGID_CANT_READ_DATABASE_HEADER;
        if (ENG_GetU32(b) != ENG_MAGIC) {
            ReportFailure(MSGID_NO_QUILLBOX_FILE, nullptr);
            return false;
        }
        if (OSAL_FRead(b, 4, 1, file) != 1) throw MSGID_CANT_READ_DATABASE_HEADER;
        u32 version = ENG_GetU32(b);
        if (version != ENG_VERSION) {
            // The accepted older version returns without a message and before any other field is
            // loaded. m_nVersion tells the caller that this was the reason for the false.
            if (olderVersion != 0 && version == olderVersion) {
                m_nVersion = version;
                return false;
            }
            ReportFailure(MSGID_WRONG_FILE_VERSION, nullptr);
            return false;
        }
        if (OSAL_FRead(b, 8, 1, file) != 1) throw MSGID_CANT_READ_DATABASE_HEADER;
        m_nMagic = ENG_MAGIC;
        m_nVersion = version;
        m_nRecordCount = ENG_GetU32(b);
        m_nReserved = ENG_GetU32(b + 4);
        ReadSecurity(file);
        if (!m_pFields) m_pFields = new CFieldsDSC(false);
        m_pFields->Read(file);
        off_t at = ftello(file);
        if (at < 0) throw MSGID_CANT_POSITION_FILE_POINTER;
        // The table has no stored length, so the position behind its last descriptor is the only
        // source for the start of the records. ResetListing below copies this value and must come
        // after it.
        m_nRecordStart = static_cast<u64>(at);
        m_oPath = path ? path : "";
        m_nCheckedEnd = ~0ull;
        ResetListing();
        // Copies of a database left beside it by a rewrite whose process died go now.
        if (path && *path) OSAL_RemoveStaleReplacements(OSAL_TargetFolder(path).c_str());
        return true;
    } catch (int id) {
        ReportFailure(id, path);
        throw FAILURE_SHOWN;
    }
}

// Composes header and table in memory from the current members, so that a new file can be written
// without reading anything back. The members stay as they are, apart from an empty field set
// created when there is none.
void CEngine::BuildFileStart(std::vector<u8>& bytes)
{
    if (!m_pFields) m_pFields = new CFieldsDSC(false);
    const u32 tableSize = m_pFields->StoredSize();
    bytes.assign(ENG_HEADER_SIZE + tableSize, 0);
    u8* h = bytes.data();
    ENG_PutU32(h + ENG_OFS_MAGIC, ENG_MAGIC);
    ENG_PutU32(h + ENG_OFS_VERSION, ENG_VERSION);
    ENG_PutU32(h + ENG_OFS_COUNT, m_nRecordCount);
    ENG_PutU32(h + ENG_OFS_RESERVED, m_nReserved);
    BuildSecurityBlock(m_oSecurity, h + ENG_OFS_SECURITY);
    m_pFields->Serialize(h + ENG_HEADER_SIZE);
    // The hash goes in after the security block, whose zero fill would erase it. If a wrapped key
    // of another length covers these bytes, they are left to the key.
    if (ENG_HashHasOwnBytes(SecurityWord())) {
        // The new file's data area is the table alone.
        const u64 hash = GLB_FNVHash(h + ENG_HEADER_SIZE, tableSize, 0);
        if (hash == 0) throw MSGID_CANT_WRITE_DATABASE_DIGEST;
        ENG_PutU64(h + ENG_OFS_HASH, hash);
    }
}

// Brings the members in line with a file start that has just been written, as if it had been read
// back. The field set must exist.
void CEngine::AdoptFileStart(const char* path)
{
    // The first descriptor lies behind the count byte, at 181. If it takes 13 bytes, the next one
    // is placed at 194. UpdateFieldDSCHeader later depends on these offsets to rewrite descriptors
    // in place.
    u32 at = ENG_HEADER_SIZE + 1;
    for (CFieldDSC* d = m_pFields->GetFirstField(); d; d = m_pFields->GetNextField()) {
        d->m_nFileOffset = at;
        at += d->StoredSize();
    }
    m_nMagic = ENG_MAGIC;
    m_nVersion = ENG_VERSION;
    m_nRecordStart = ENG_HEADER_SIZE + m_pFields->StoredSize();
    m_nCheckedEnd = ~0ull;
    m_oPath = path ? path : "";
    ResetListing();
}

bool CEngine::Write(FILE* file, const char* path)
{
    try {
        if (!file) throw MSGID_CANT_OPEN_DATABASE;
        std::vector<u8> bytes;
        BuildFileStart(bytes);
        if (fseeko(file, 0, SEEK_SET) != 0) throw MSGID_CANT_POSITION_FILE_POINTER;
        if (OSAL_FWrite(bytes.data(), ENG_HEADER_SIZE, 1, file) != 1) throw MSGID_CANT_WRITE_DATABASE_HEADER;
        if (OSAL_FWrite(bytes.data() + ENG_HEADER_SIZE, bytes.size() - ENG_HEADER_SIZE, 1, file) != 1)
            throw MSGID_CANT_WRITE_FIELD_COUNT;
        // Flushing before AdoptFileStart lets a full disk show while the engine still holds its
        // former path and offsets.
        if (OSAL_FFlush(file) != 0) throw MSGID_CANT_WRITE_DATABASE_HEADER;
        AdoptFileStart(path);
        return true;
    } catch (int id) {
        ReportFailure(id, path);
        throw FAILURE_SHOWN;
    }
}

bool CEngine::UpdateHeader(FILE* file) { return UpdateHeader(file, m_nRecordCount, m_nReserved); }

bool CEngine::UpdateHeader(FILE* file, u32 count) { return UpdateHeader(file, count, m_nReserved); }

// Puts both counters into bytes 8 to 15 of the file only; m_nRecordCount and m_nReserved are not
// changed by the values passed in.
bool CEngine::UpdateHeader(FILE* file, u32 count, u32 reserved)
{
    if (fseeko(file, ENG_OFS_COUNT, SEEK_SET) != 0) throw MSGID_CANT_POSITION_FILE_POINTER;
    u8 b[8];
    ENG_PutU32(b, count);
    ENG_PutU32(b + 4, reserved);
    if (OSAL_FWrite(b, sizeof b, 1, file) != 1) throw MSGID_CANT_WRITE_DATABASE_HEADER;
    // The counters lie before byte 180 and do not enter the hash. The refresh is for records or
    // descriptors the caller has changed, so those changes must come before this call.
    return UpdateFileHash(file);
}

s64 CEngine::FNVHash(FILE* file)
{
    // The file may just have been written through the same stream; C requires a flush or a seek
    // before reading from it, and the buffered bytes have to be part of the hash.
    if (OSAL_FFlush(file) != 0) throw MSGID_CANT_RETRIEVE_NEXT_RECORD;
    if (fseeko(file, ENG_DATA_START, SEEK_SET) != 0) throw MSGID_CANT_POSITION_FILE_POINTER;
    std::unique_ptr<u8[]> buffer(new u8[ENG_HASH_CHUNK]);
    u64 hash = 0;
    u64 total = 0;
    for (;;) {
        size_t n = OSAL_FRead(buffer.get(), 1, ENG_HASH_CHUNK, file);
        if (n) {
            // Each result seeds the next piece, so the hash runs over the data area as one
            // sequence without holding it in memory.
            hash = GLB_FNVHash(buffer.get(), n, static_cast<long long>(hash));
            total += n;
        }
        // A short read ends the loop, and ferror then tells a read error from the end of the file.
        // 40000 bytes take reads of 32768 and 7232; exactly 32768 bytes take a second read that
        // returns 0.
        if (n < ENG_HASH_CHUNK) break;
    }
    if (ferror(file)) throw MSGID_CANT_RETRIEVE_NEXT_RECORD;
    // Zero stands for an empty data area. A readable database has at least the count byte there,
    // so RefreshFileHash treats 0 as a failure.
    return total ? static_cast<s64>(hash) : 0;
}

// The security word is a parameter because it decides whether bytes 68 to 75 of this particular
// file belong to the hash or to the wrapped key. Writing the hash in the second case would destroy
// part of the key.
bool CEngine::RefreshFileHash(FILE* file, u32 securityWord)
{
    if (OSAL_FFlush(file) != 0) throw MSGID_CANT_WRITE_DATABASE_DIGEST;
    if (!ENG_HashHasOwnBytes(securityWord)) return true;  // the bytes belong to the wrapped key
    s64 hash = FNVHash(file);
    if (hash == 0) throw MSGID_CANT_WRITE_DATABASE_DIGEST;
    if (fseeko(file, ENG_OFS_HASH, SEEK_SET) != 0) throw MSGID_CANT_POSITION_FILE_POINTER;
    u8 b[8];
    ENG_PutU64(b, static_cast<u64>(hash));
    if (OSAL_FWrite(b, sizeof b, 1, file) != 1 || OSAL_FFlush(file) != 0) throw MSGID_CANT_WRITE_DATABASE_DIGEST;
    return true;
}

bool CEngine::UpdateFileHash(FILE* file)
{
    return RefreshFileHash(file, SecurityWord());
}

// Examines only the 180 header bytes and leaves the engine's members alone. Returns 0 for the
// current version, 2 for the one named by olderVersion, 1 for anything else and 0xFFFFFFFF when
// the file cannot be opened or read. The digest and key arrays are set only with 0 or 2, and the
// caller must release them with delete[].
u32 CEngine::Validate(const char* path, u32* magic, u8** digest, u8** wrappedKey, s64* hash,
                      HAL_HANDLE connection, u32 olderVersion)
{
    if (magic) *magic = 0;
    if (digest) *digest = nullptr;
    if (wrappedKey) *wrappedKey = nullptr;
    if (hash) *hash = 0;
    if (!path) return 0xFFFFFFFFu;
    u64 file = HALCreateFile(false, false, path, connection);
    if (!file) return 0xFFFFFFFFu;
    u8 h[ENG_HEADER_SIZE];
    u32 n = HALReadFile(h, 1, ENG_HEADER_SIZE, file, connection);
    HALCloseFile(file, connection);
    if (n == 0xFFFFFFFFu) return 0xFFFFFFFFu;
    if (n < ENG_HEADER_SIZE || ENG_GetU32(h + ENG_OFS_MAGIC) != ENG_MAGIC) return 1;
    u32 version = ENG_GetU32(h + ENG_OFS_VERSION);
    u32 result;
    if (version == ENG_VERSION)
        result = 0;
    else if (olderVersion != 0 && version == olderVersion)
        result = 2;
    else
        return 1;
    if (magic) *magic = ENG_MAGIC;
    // A hash of 0 tells the caller that this header has no hash, because the wrapped key covers
    // its bytes.
    if (hash) *hash = ENG_HashHasOwnBytes(ENG_GetU32(h + ENG_OFS_SECURITY)) ? static_cast<s64>(ENG_GetU64(h + ENG_OFS_HASH)) : 0;
    if (digest) {
        *digest = new u8[ENG_DIGEST_SIZE];
        memcpy(*digest, h + ENG_OFS_DIGEST, ENG_DIGEST_SIZE);
    }
    if (wrappedKey) {
        *wrappedKey = new u8[ENG_WRAPPEDKEY_AREA];
        // The full 128 bytes are copied, whatever the key length. Behind a 48-byte key, bytes 48
        // to 55 of the copy are therefore the file hash and not key material.
        memcpy(*wrappedKey, h + ENG_OFS_WRAPPEDKEY, ENG_WRAPPEDKEY_AREA);
    }
    return result;
}

// ---- single records -------------------------------------------------------------------------

CRecord* CEngine::GetRecordByOffset(u32 offset)
{
    // Uses its own file handle and reader, so a listing in progress keeps its position. The caller
    // owns the record; null means that none could be read at the offset, while failures are shown
    // and raised.
    FILE* f = nullptr;
    CRecord* r = nullptr;
    try {
        f = OpenDatabase("rb");
        u64 lowest = m_nRecordStart > ENG_HEADER_SIZE ? m_nRecordStart : ENG_HEADER_SIZE + 1;
        if (offset < lowest) throw MSGID_CANT_POSITION_FILE_POINTER;
        CRecordReader reader(0);
        if (!reader.Attach(f, offset)) throw MSGID_CANT_POSITION_FILE_POINTER;
        r = new CRecord(&m_oSecurity);
        if (!r->Read(reader)) {
            delete r;
            r = nullptr;
        }
        CloseFile(f);
        return r;
    } catch (int id) {
        delete r;
        CloseFile(f);
        ReportFailure(id, m_oPath.c_str(), ENG_REPORT_INFO);
        throw FAILURE_SHOWN;
    }
}

void CEngine::AppendRecord(FILE* file, CRecord* record, const u8* id)
{
    if (fseeko(file, 0, SEEK_END) != 0) throw MSGID_CANT_POSITION_FILE_POINTER;
    off_t end = ftello(file);
    if (end < 0) throw MSGID_CANT_POSITION_FILE_POINTER;
    // Reserves room for the largest possible record whatever the size of this one: 30 + 65296 =
    // 65326 bytes. The last end of file that still takes a record is 4294901969, so offsets stay
    // within 32 bits.
    if (static_cast<u64>(end) + ENG_REC_HEADER_SIZE + ENG_MAX_STORED_DATA > ENG_MAX_OFFSET) throw MSGID_CANT_POSITION_FILE_POINTER;
    // The record may have been created with other security data or none; it has to be stored under
    // the key of the database it is added to.
    record->m_pSecurity = &m_oSecurity;
    try {
        record->Write(file, id, OSAL_Time(nullptr));
        if (OSAL_FFlush(file) != 0) throw MSGID_CANT_WRITE_RECORD_CONTENT;  // a full disk shows here, before anything else changes
    } catch (int) {
        // No torn record is left behind at the end of the file.
        __fpurge(file);  // drop what stdio still holds, so closing writes nothing more
        clearerr(file);
        (void)ftruncate(fileno(file), end);
        // Passes the original message number on, so that EditInPlace can show the actual cause.
        throw;
    }
}

namespace {

// One edit in place: opens the database for reading and writing, runs the step on it and
// closes it.  A file that may not be written (622) or whose records do not reach its end
// takes no edit: a record appended behind bytes the walk cannot pass could never be listed.
// A failure closes the file, is shown with the database's name and raised as 0.
template <class Step>
bool EditInPlace(CEngine& engine, Step&& step)
{
    FILE* f = nullptr;
    try {
        RW_CheckWritable(engine.m_oPath.c_str());
        f = engine.OpenDatabase("r+b");
        // Runs before the step, so a file with a damaged tail is refused while it is still
        // unchanged.
        engine.CheckRecordsReachEnd(f);
        step(f);
        // What an edit adds is whole: the chain still reaches the end of the file.
        const long long after = OSAL_FFlush(f) == 0 ? OSAL_FSize(f) : -1;
        int closed = OSAL_FClose(f);
        // Cleared before the result is tested; otherwise the handler below would close the same
        // handle a second time.
        f = nullptr;
        if (closed != 0) throw MSGID_CANT_WRITE_DATABASE_HEADER;
        // Remembering the new size spares the next edit the walk over all records. The size was
        // taken while the file was still open; if that failed, the marker forces a fresh walk.
        engine.m_nCheckedEnd = after >= 0 ? static_cast<u64>(after) : ~0ull;
        return true;
    } catch (int id) {
        CEngine::CloseFile(f);
        engine.m_nCheckedEnd = ~0ull;
        ReportFailure(id, engine.m_oPath.c_str());
        throw FAILURE_SHOWN;
    }
}

}  // namespace

void CEngine::CheckRecordsReachEnd(FILE* file)
{
    const long long size = OSAL_FSize(file);
    if (size < 0) throw MSGID_CANT_POSITION_FILE_POINTER;
    // The walk reads through the record chain, so it is skipped while the file still has the size
    // at which it last succeeded.
    if (static_cast<u64>(size) == m_nCheckedEnd) return;
    if (!RW_RecordsReachEnd(file, m_nRecordStart, static_cast<u64>(size))) throw ENG_NOTICE_DAMAGED_TAIL;
    m_nCheckedEnd = static_cast<u64>(size);
}

bool CEngine::RecordsStopBeforeTheEnd()
{
    FILE* f = nullptr;
    try {
        f = OpenDatabase("rb");
        CheckRecordsReachEnd(f);
        CloseFile(f);
        return false;
    } catch (int id) {
        CloseFile(f);
        // Only a damaged tail gives true. A file that cannot be opened or measured gives false as
        // well, and nothing is shown, so false alone does not prove the records complete.
        return id == ENG_NOTICE_DAMAGED_TAIL;
    }
}

void CEngine::CheckCountCanGrow() const
{
    // One more record would wrap the 32-bit counter to 0. Replacing a record needs this check too,
    // since the old copy stays in the file and both are counted.
    if (m_nRecordCount == 0xFFFFFFFFu) throw ENG_NOTICE_COUNT_FULL;
}

bool CEngine::AddRecord(CRecord* record)
{
    return EditInPlace(*this, [&](FILE* f) {
        if (!record) throw MSGID_CANT_WRITE_RECORD_HEADER;
        CheckCountCanGrow();
        const u8* uuid = OSAL_GetUUID();
        if (!uuid) throw MSGID_CANT_WRITE_RECORD_HEADER;  // an id of all 0xFF bytes would merge unrelated records
        u8 id[ENG_ID_SIZE];
        memcpy(id, uuid, sizeof id);
        // The record comes before the counter and the hash. If appending fails, the count is
        // untouched and the file has been cut back to its former end.
        AppendRecord(f, record, id);
        ++m_nRecordCount;
        UpdateHeader(f);
    });
}

bool CEngine::ReplaceRecord(CRecord* edited, CRecord* previous)
{
    return EditInPlace(*this, [&](FILE* f) {
        if (!edited || !previous) throw MSGID_CANT_WRITE_RECORD_HEADER;
        CheckCountCanGrow();
        const u64 old = static_cast<u64>(previous->m_nFileOffset);
        // A negative offset marks a record without a place in the file. It is tested on the signed
        // member, because the unsigned copy would turn it into a huge number.
        if (previous->m_nFileOffset < 0 || !IsRecordOffset(f, old)) throw MSGID_CANT_POSITION_FILE_POINTER;
        u8 id[ENG_ID_SIZE];
        // The edited copy keeps the id of the previous one, which is how a merge recognises the
        // two as the same record.
        memcpy(id, previous->m_oID, sizeof id);
        // The edited copy goes in first: a failure after it leaves two copies of the record
        // (the newer one wins in a merge), never none.
        AppendRecord(f, edited, id);
        ++m_nRecordCount;
        // The counters are written directly instead of through UpdateHeader, which would hash the
        // whole file here and again after the old copy is invalidated below.
        if (fseeko(f, ENG_OFS_COUNT, SEEK_SET) != 0) throw MSGID_CANT_POSITION_FILE_POINTER;
        u8 b[8];
        ENG_PutU32(b, m_nRecordCount);
        ENG_PutU32(b + 4, m_nReserved);
        if (OSAL_FWrite(b, sizeof b, 1, f) != 1) throw MSGID_CANT_WRITE_DATABASE_HEADER;
        // InvalidateRecord writes at the current position, which the counter update has just moved
        // into the header.
        if (fseeko(f, static_cast<off_t>(old), SEEK_SET) != 0) throw MSGID_CANT_POSITION_FILE_POINTER;
        previous->InvalidateRecord(f);
        UpdateFileHash(f);
    });
}

bool CEngine::InvalidateRecord(u32 offset)
{
    return EditInPlace(*this, [&](FILE* f) {
        if (!IsRecordOffset(f, offset)) throw MSGID_CANT_POSITION_FILE_POINTER;
        if (fseeko(f, offset, SEEK_SET) != 0) throw MSGID_CANT_POSITION_FILE_POINTER;
        CRecord r(nullptr);
        r.InvalidateRecord(f);
        // The record stays in the file and in the count, so only the hash changes.
        UpdateFileHash(f);
    });
}

bool CEngine::ValidateRecord(u32 offset)
{
    return EditInPlace(*this, [&](FILE* f) {
        if (!IsRecordOffset(f, offset)) throw MSGID_CANT_POSITION_FILE_POINTER;
        // ReplaceRecord leaves the old copy with the same id as its edited successor. A new id
        // makes the revived record independent, so a merge does not take the two for one.
        const u8* uuid = OSAL_GetUUID();
        if (!uuid) throw MSGID_CANT_WRITE_RECORD_HEADER;
        u8 id[ENG_ID_SIZE];
        memcpy(id, uuid, sizeof id);
        if (fseeko(f, offset, SEEK_SET) != 0) throw MSGID_CANT_POSITION_FILE_POINTER;
        CRecord r(nullptr);
        r.ValidateRecord(f, id);
        UpdateHeader(f);
    });
}

// On success the record is in the database and also returned, and the caller owns it. On failure
// it is deleted here.
CRecord* CEngine::AddClipBoardRecord(const void* privateForm, u32 size)
{
    CRecord* r = nullptr;
    try {
        // The form comes from the clipboard, that is from any program: every length is
        // checked against the bytes that are really there.
        const u8* p = static_cast<const u8*>(privateForm);
        if (!p || size < ENG_CLIP_HEADER) throw MSGID_CANT_CREATE_NEW_RECORD;
        const u8 count = p[0];
        const u32 length = ENG_GetU32(p + 4);
        // The sum is formed in 64 bits, so it cannot wrap. A form with 20 data bytes needs a size
        // of at least 28; the 3 trailing zeros are not demanded.
        if (length > ENG_MAX_PLAIN_DATA || static_cast<u64>(length) + ENG_CLIP_HEADER > size) throw MSGID_CANT_CREATE_NEW_RECORD;
        if (!CRecord::CheckFieldSequence(p + ENG_CLIP_HEADER, length, count, true)) throw MSGID_CANT_CREATE_NEW_RECORD;
        r = new CRecord(&m_oSecurity);
        r->SetData(p + ENG_CLIP_HEADER, length, count);
    } catch (int id) {
        delete r;
        ReportFailure(id, m_oPath.c_str());
        throw FAILURE_SHOWN;
    }
    // AddRecord has already shown its failure, so this second handler only releases the record and
    // passes the failure on without another message.
    try {
        AddRecord(r);
    } catch (int) {
        delete r;
        throw FAILURE_SHOWN;
    }
    return r;
}

bool CEngine::UpdateFieldDSCHeader(CFieldDSC* descriptor)
{
    return EditInPlace(*this, [&](FILE* f) {
        // The descriptor must be one of this engine's own, since its stored offset is about to be
        // overwritten in this file.
        if (!descriptor || !m_pFields || m_pFields->IndexOf(descriptor) < 0) throw MSGID_CANT_WRITE_FIELD_HEADER;
        // Keeps the rewrite inside the table. With records starting at 194, a descriptor at 181
        // passes because its 8 fixed bytes end at 189; an offset of 180 would hit the count byte.
        if (descriptor->m_nFileOffset <= ENG_HEADER_SIZE ||
            static_cast<u64>(descriptor->m_nFileOffset) + ENG_DSC_HEADER_SIZE > m_nRecordStart)
            throw MSGID_CANT_WRITE_FIELD_HEADER;
        descriptor->UpdateHeader(f);
        UpdateFileHash(f);
    });
}

bool CEngine::UpdateFieldDSCRanks()
{
    return EditInPlace(*this, [&](FILE* f) {
        if (!m_pFields) throw MSGID_CANT_WRITE_FIELD_HEADER;
        m_pFields->UpdateFieldDSCRanks(f);
        UpdateFileHash(f);
    });
}

// ---- listing and search ----------------------------------------------------------------------

void CEngine::Stop()
{
    // The reader lets go of the file before it is closed. Calling this without an open listing
    // does nothing to the file, so Init and the error paths use it freely.
    m_oReader.Detach();
    CloseFile(m_pFile);
}

void CEngine::EndSearch()
{
    m_bSearch = 0;
    m_nPatternLength = 0;
    m_bRestarted = 1;
}

void CEngine::ResetListing()
{
    m_oPageStack.Clear();
    EndSearch();
    m_bEnd = 0;
    m_bWalkUnreadable = 0;
    // Both positions point at the first record, so the next Init starts from the top even if it is
    // called without restart.
    m_nListPos = m_nPageStart = m_nRecordStart;
}

// Opens a page of the list in one of three ways: from the top with a new pattern, back to the
// previous page, or on to the next one. Paging keeps the pattern of the last restart and ignores
// the one passed in. The file stays open for NextResult until Stop.
bool CEngine::Init(const void* pattern, u32 length, bool restart, bool back)
{
    try {
        Stop();
        m_pFile = OpenDatabase("rb");
        m_bWalkUnreadable = 0;
        u64 position;
        if (restart) {
            m_oPageStack.Clear();
            position = m_nRecordStart;
            if (pattern && length > 0) {
                const u8* p = static_cast<const u8*>(pattern);
                // A pattern of 40 bytes is cut to 32, and the terminating zero then goes to index
                // 32, so the buffer needs 33 bytes. Lower case is applied byte by byte through the
                // table.
                u32 n = length > ENG_PATTERN_MAX ? ENG_PATTERN_MAX : length;
                for (u32 k = 0; k < n; ++k) m_oPattern[k] = ToLower[p[k]];
                m_oPattern[n] = 0;
                m_nPatternLength = n;
                m_bSearch = 1;
            } else {
                m_nPatternLength = 0;
                m_bSearch = 0;
            }
            m_nListPos = position;
            m_bRestarted = 1;
        } else if (back) {
            // Back from the third page: with pages starting at 194, 5000 and 9000 the stack holds
            // 194 and 5000, and popping gives 5000. An empty stack leads to the first page.
            position = m_oPageStack.IsEmpty() ? m_nRecordStart : SlotToOffset(m_oPageStack.Pop());
        } else {
            // Saves the start of the page being left, which has to happen before m_nPageStart is
            // overwritten below.
            m_oPageStack.Push(OffsetToSlot(m_nPageStart));
            position = m_nListPos;
        }
        m_nPageStart = position;
        if (!m_oReader.Attach(m_pFile, position)) throw MSGID_CANT_POSITION_FILE_POINTER;
        m_bEnd = 0;
        return true;
    } catch (int id) {
        Stop();
        ReportFailure(id, m_oPath.c_str());
        throw FAILURE_SHOWN;
    }
}

// Walks from the reader's position to the next matching record and hands it to the caller, who
// owns it. Null means the end of the walk, or that no file is open. With strict, a record that
// cannot be decrypted is raised as a failure instead of looking like the end.
CRecord* CEngine::NextResult(bool includeInvalidated, bool onlyInvalidated, bool strict)
{
    m_bRestarted = 0;
    if (!m_pFile) {
        m_bEnd = 1;
        return nullptr;
    }
    const u8* pattern = m_bSearch ? m_oPattern : nullptr;
    const u32 length = m_bSearch ? m_nPatternLength : 0;
    // One object is reused for all records that do not match; the smart pointer frees it when the
    // walk ends or a failure is raised.
    std::unique_ptr<CRecord> r(new CRecord(&m_oSecurity));
    for (;;) {
        bool ok;
        try {
            ok = r->Read(m_oReader);
            if (!ok && strict && r->IsUndecryptable()) {
                m_bWalkUnreadable = 1;
                // Caught by the handler right below, so this case also closes the file and shows
                // the message before it reaches the caller.
                throw FAILURE_SHOWN;
            }
        } catch (int) {
            // The walk cannot go past a damaged record: it ends here, its file closed.
            m_bEnd = 1;
            Stop();
            ReportFailure(MSGID_CANT_RETRIEVE_NEXT_RECORD, m_oPath.c_str());
            throw FAILURE_SHOWN;
        }
        if (!ok) {
            m_bEnd = 1;
            // Without strict the walk ends quietly here, and this flag is the only sign that
            // unreadable data and not the end of the file stopped it.
            if (r->IsUndecryptable()) m_bWalkUnreadable = 1;
            return nullptr;
        }
        if (r->Match(pattern, length, includeInvalidated, onlyInvalidated)) {
            // The next page continues directly behind the last match handed out. Records skipped
            // after that match do not move this position and are read again by the next page.
            m_nListPos = m_oReader.Position();
            return r.release();
        }
    }
}

CRecord* CEngine::GetNextResult(bool includeInvalidated, bool onlyInvalidated)
{
    return NextResult(includeInvalidated, onlyInvalidated, false);
}

CRecord* CEngine::GetNextResultChecked(bool includeInvalidated, bool onlyInvalidated)
{
    return NextResult(includeInvalidated, onlyInvalidated, true);
}

// ---- field types ------------------------------------------------------------------------------

u8 CEngine::GetFieldTypeByIndex(int index)
{
    // Index and type code are the same number, so conversion is only a range check. Outside the
    // range this gives FIELD_TYPE_NONE, while the opposite direction gives -1.
    return (index >= 0 && index < FIELD_TYPE_COUNT) ? static_cast<u8>(index) : static_cast<u8>(FIELD_TYPE_NONE);
}

int CEngine::GetFieldIndexByType(u8 code) { return code < FIELD_TYPE_COUNT ? code : -1; }

const char* CEngine::GetFieldNameByIndex(int index)
{
    if (index < 0 || index >= FIELD_TYPE_COUNT) return nullptr;
    // The name comes from the string resources at each call, so the table holds only message
    // numbers and no text.
    return STRRES_GetStringResource(kTypeNames[index], STRRES_Global);
}

const char* CEngine::GetAssignedFieldName(u8 code)
{
    return code < FIELD_TYPE_COUNT ? GetFieldNameByIndex(code) : nullptr;
}
