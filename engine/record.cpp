// Records: reading, writing, in-place state changes, search match and clipboard forms.
#include "record.h"

#include <sys/stat.h>

#include <cstring>

#include "crypto.h"
#include "failure.h"
#include "osal.h"
#include "strres.h"

namespace {

// Windows-1252 style fold on single bytes: A-Z, 0x8A, 0x8C, 0x8E (+0x10), 0x9F (-> 0xFF) and
// 0xC0-0xDE except 0xD7 (+0x20); every other byte maps to itself.
struct FoldTable {
    u8 t[256];
    constexpr FoldTable() : t()
    {
        // Every byte starts as itself, so the lines below need to name only the bytes that change.
        for (int i = 0; i < 256; ++i) t[i] = static_cast<u8>(i);
        for (int i = 'A'; i <= 'Z'; ++i) t[i] = static_cast<u8>(i + 0x20);
        t[0x8A] = 0x9A;
        t[0x8C] = 0x9C;
        t[0x8E] = 0x9E;
        t[0x9F] = 0xFF;
        for (int i = 0xC0; i <= 0xDE; ++i)
            if (i != 0xD7) t[i] = static_cast<u8>(i + 0x20);
    }
};
constexpr FoldTable kFold;

// This throws, so a caller must free its plain buffers before calling it, as Write does with its
// cipher text.
[[noreturn]] void Fail(u32 id)
{
    ReportFailure(static_cast<int>(id), nullptr);
    throw FAILURE_SHOWN;
}

// Gives Write a valid address to encrypt or write from when a record has never had a buffer.
u8 g_oEmpty[1] = {0};

// A mode that is neither encrypt nor decrypt makes both this and Encrypts true. With
// ENGINE_MODE_ENCRYPT a record is read as plain and written encrypted, and with
// ENGINE_MODE_DECRYPT the other way round.
bool Decrypts(const ENGINE_SECURITY* s)
{
    return s && s->nAlgorithm != 0 && s->nMode != ENGINE_MODE_ENCRYPT;
}
bool Encrypts(const ENGINE_SECURITY* s)
{
    return s && s->nAlgorithm != 0 && s->nMode != ENGINE_MODE_DECRYPT;
}

}  // namespace

// The macros spell out all 256 entries, 64 at a time. Each is a constant expression, so the table
// is filled before any code runs, whatever the order of initialization between source files.
const u8 ToLower[256] = {
#define R(i) kFold.t[i]
#define R8(i) R(i), R(i + 1), R(i + 2), R(i + 3), R(i + 4), R(i + 5), R(i + 6), R(i + 7)
#define R64(i) R8(i), R8(i + 8), R8(i + 16), R8(i + 24), R8(i + 32), R8(i + 40), R8(i + 48), R8(i + 56)
    R64(0), R64(64), R64(128), R64(192)
#undef R64
#undef R8
#undef R
};

// ---- CRecordReader ------------------------------------------------------------------------

CRecordReader::CRecordReader(u32 bufferSize)
    : m_pFile(nullptr),
      m_pBuffer(bufferSize ? new u8[bufferSize] : nullptr),
      m_nBufferSize(bufferSize),
      m_nHead(0),
      m_nFill(0),
      m_nChunk(0),
      m_nPosition(0),
      m_nSize(0)
{
}

CRecordReader::~CRecordReader() { delete[] m_pBuffer; }

bool CRecordReader::Attach(FILE* f, u64 position)
{
    m_pFile = f;
    m_nHead = m_nFill = 0;
    // The first refill is kept small for callers that want only a record or two; Read doubles it
    // while the walk goes on. A buffer of 40000 bytes is filled with 16384, then 32768, then
    // 40000.
    m_nChunk = m_nBufferSize < 16384 ? m_nBufferSize : 16384;
    m_nPosition = position;
    m_nSize = 0;
    if (!f) return false;
    OSAL_FFlush(f);  // pending writes count for the size
    const long long size = OSAL_FSize(f);
    if (size < 0) return false;
    m_nSize = static_cast<u64>(size);
    return fseeko(f, static_cast<off_t>(position), SEEK_SET) == 0;
}

void CRecordReader::Detach()
{
    m_pFile = nullptr;
    m_nHead = m_nFill = 0;
    m_nPosition = m_nSize = 0;
}

// Serves buffered bytes first, then either reads the rest straight into out or refills the buffer
// and goes round again. With 10 bytes buffered, a request for 50 takes those 10, refills and takes
// 40 more. On false, part of out may already be filled.
bool CRecordReader::Read(void* out, u32 n)
{
    u8* o = static_cast<u8*>(out);
    while (n) {
        if (m_nHead < m_nFill) {
            u32 take = m_nFill - m_nHead;
            if (take > n) take = n;
            memcpy(o, m_pBuffer + m_nHead, take);
            m_nHead += take;
            m_nPosition += take;
            o += take;
            n -= take;
            continue;
        }
        if (!m_pFile) return false;
        // The buffer is empty here, so reading past it keeps the order of the bytes. Without a
        // buffer every read takes this way and the stream never runs ahead of m_nPosition.
        if (m_nBufferSize == 0 || n >= m_nChunk) {
            size_t got = OSAL_FRead(o, 1, n, m_pFile);
            m_nPosition += got;
            return got == n;
        }
        size_t got = OSAL_FRead(m_pBuffer, 1, m_nChunk, m_pFile);
        if (m_nChunk < m_nBufferSize) m_nChunk = m_nChunk * 2 < m_nBufferSize ? m_nChunk * 2 : m_nBufferSize;
        if (got == 0) return false;
        m_nHead = 0;
        m_nFill = static_cast<u32>(got);
    }
    return true;
}

bool CRecordReader::Skip(u64 n)
{
    if (n > Remaining()) return false;
    const u32 buffered = m_nFill - m_nHead;
    if (n <= buffered) {
        m_nHead += static_cast<u32>(n);
        m_nPosition += n;
        return true;
    }
    // Beyond the buffer: the stream goes on from there, the buffer is refilled on the next read.
    m_nPosition += n;
    m_nHead = m_nFill = 0;
    // The seek is absolute because the stream stands ahead by the bytes that were buffered. At
    // position 100 with 50 buffered the stream is at 150; skipping 80 must lead to 180, not 230.
    return m_pFile && fseeko(m_pFile, static_cast<off_t>(m_nPosition), SEEK_SET) == 0;
}

// ---- CRecord ------------------------------------------------------------------------------

CRecord::CRecord(const ENGINE_SECURITY* security)
    : m_nFieldCount(0),
      m_nDataLength(0),
      m_pData(nullptr),
      m_nValid(ENG_REC_VALID),
      m_nTime(0),
      m_nCursor(0),
      m_nFileOffset(0),
      m_pSecurity(security),
      m_nCapacity(0),
      m_bUndecryptable(false)
{
    memset(m_oID, 0xFF, sizeof m_oID);
}

CRecord::~CRecord() { delete[] m_pData; }

// Keeps the buffer, its capacity and the security state, so one record object can be filled again
// and again without a new allocation.
void CRecord::Clear()
{
    m_nFieldCount = 0;
    m_nDataLength = 0;
    m_nValid = ENG_REC_VALID;
    memset(m_oID, 0xFF, sizeof m_oID);
    m_nTime = 0;
    m_nCursor = 0;
    m_nFileOffset = 0;
    m_bUndecryptable = false;
    if (m_pData) m_pData[0] = 0;
}

bool CRecord::Reserve(u32 length)
{
    if (length <= m_nCapacity && m_pData) return true;
    // Doubling from 64 keeps repeated appends cheap: a length of 200 gives 256. When doubling
    // would wrap around, the exact length is taken instead.
    u32 capacity = m_nCapacity ? m_nCapacity : 64;
    while (capacity < length) capacity = capacity * 2 > capacity ? capacity * 2 : length;
    // The extra byte is for the NUL behind the data and is not part of m_nCapacity.
    u8* p = new u8[static_cast<size_t>(capacity) + 1];
    // Only m_nDataLength bytes are carried over, which is why SetData and Read set it to 0 first
    // when the old content is not wanted.
    if (m_pData && m_nDataLength) memcpy(p, m_pData, m_nDataLength);
    p[m_pData ? m_nDataLength : 0] = 0;
    delete[] m_pData;
    m_pData = p;
    m_nCapacity = capacity;
    return true;
}

// A field is stored as its length byte followed by that many bytes, so "abc" with its NUL becomes
// 4, a, b, c, 0. Length 0 is refused because the walk takes it for damage. Growing may free the
// old buffer, so bytes must not point into this record, and field pointers taken earlier are no
// longer valid.
bool CRecord::AppendField(const u8* bytes, u8 length)
{
    if (length == 0 || !bytes || m_nFieldCount >= ENG_MAX_FIELDS) return false;
    Reserve(m_nDataLength + 1u + length);
    m_pData[m_nDataLength] = length;
    memcpy(m_pData + m_nDataLength + 1, bytes, length);
    m_nDataLength += 1u + length;
    m_pData[m_nDataLength] = 0;
    ++m_nFieldCount;
    return true;
}

bool CRecord::AddStringField(const char* text, u8 length)
{
    return AppendField(reinterpret_cast<const u8*>(text), length);
}

bool CRecord::AddField(const RECORD_FIELD* field)
{
    if (!field) return false;
    return AppendField(reinterpret_cast<const u8*>(field->text), field->length);
}

RECORD_FIELD* CRecord::GetFirstField()
{
    m_nCursor = 0;
    return GetNextField();
}

RECORD_FIELD* CRecord::GetNextField()
{
    if (!m_pData || m_nCursor >= m_nDataLength) return nullptr;
    u32 length = m_pData[m_nCursor];
    // The sum is formed in 64 bits so that a cursor near the top of the 32-bit range cannot wrap
    // and pass the check.
    if (length == 0 || static_cast<u64>(m_nCursor) + 1 + length > m_nDataLength) {
        m_nCursor = m_nDataLength;  // damaged tail: the walk ends here
        return nullptr;
    }
    RECORD_FIELD* f = reinterpret_cast<RECORD_FIELD*>(m_pData + m_nCursor);
    m_nCursor += 1 + length;
    return f;
}

// The fields must use up the data exactly. For 2, A, 0, 3, B, C, 0 and a count of 2 the position
// goes from 0 to 3 to 7, which equals the length. A count of 1 or 3 fails.
bool CRecord::CheckFieldSequence(const u8* data, u32 length, u32 count, bool requireNul)
{
    u64 at = 0;
    for (u32 i = 0; i < count; ++i) {
        if (at >= length) return false;
        u32 n = data[at];
        if (n == 0 || at + 1 + n > length) return false;
        if (requireNul && data[at + n] != 0) return false;
        at += 1 + n;
    }
    return at == length;
}

// Takes the data unchecked; CheckFieldSequence is the test for bytes that may be damaged. The data
// must not lie in this record's own buffer, which Reserve may replace.
void CRecord::SetData(const u8* data, u32 length, u8 count)
{
    m_nDataLength = 0;
    Reserve(length);
    if (length) memcpy(m_pData, data, length);
    m_nDataLength = length;
    m_pData[length] = 0;
    m_nFieldCount = count;
    m_nCursor = 0;
}

bool CRecord::Read(FILE* stream)
{
    if (!stream) Fail(MSGID_CANT_READ_RECORD_HEADER);
    off_t at = ftello(stream);
    if (at < 0) Fail(MSGID_CANT_POSITION_FILE_POINTER);
    CRecordReader reader(0);  // exact reads: the stream ends up right behind the record
    if (!reader.Attach(stream, static_cast<u64>(at))) Fail(MSGID_CANT_POSITION_FILE_POINTER);
    return Read(reader);
}

// False means either the end of the records or a record that could not be decrypted, and
// m_bUndecryptable tells which. In the second case the reader already stands behind the record, so
// a walk can go on with the next one.
bool CRecord::Read(CRecordReader& reader)
{
    m_bUndecryptable = false;
    m_nCursor = 0;
    if (reader.Remaining() == 0) return false;  // the end of the records is the end of the file
    m_nFileOffset = static_cast<s64>(reader.Position());
    u8 h[ENG_REC_HEADER_SIZE];
    if (reader.Remaining() < ENG_REC_HEADER_SIZE || !reader.Read(h, sizeof h)) Fail(MSGID_CANT_READ_RECORD_HEADER);
    u32 stored = ENG_GetU32(h + ENG_REC_OFS_LENGTH);
    // Checked before Reserve, so a damaged length cannot ask for a huge buffer.
    if (stored > ENG_MAX_STORED_DATA || stored > reader.Remaining()) Fail(MSGID_CANT_READ_RECORD_CONTENT);
    m_nDataLength = 0;
    Reserve(stored);
    if (stored && !reader.Read(m_pData, stored)) Fail(MSGID_CANT_READ_RECORD_CONTENT);
    m_pData[stored] = 0;
    m_nDataLength = stored;
    m_nValid = h[ENG_REC_OFS_FLAG];
    m_nFieldCount = h[ENG_REC_OFS_COUNT];
    memcpy(m_oID, h + ENG_REC_OFS_ID, ENG_ID_SIZE);
    m_nTime = static_cast<s64>(ENG_GetU64(h + ENG_REC_OFS_TIME));

    if (Decrypts(m_pSecurity)) {
        u32 plain = 0;
        CCrypto* cipher = m_pSecurity->pDataCipher;
        // The header values are already set at this point, so a record that fails here still has
        // its id, time and flag, but no data.
        if (!cipher || !cipher->DecryptInPlace(m_pData, stored, &plain) || plain > stored) {
            m_nDataLength = 0;
            m_pData[0] = 0;
            m_bUndecryptable = true;
            return false;
        }
        m_nDataLength = plain;
        m_pData[plain] = 0;
    }
    // With a security state the data is plain now and must be a whole field sequence; without
    // one it is kept exactly as stored (possibly cipher text) and only the walk is bounded.
    if (m_pSecurity && !CheckFieldSequence(m_pData, m_nDataLength, m_nFieldCount, false)) Fail(MSGID_CANT_READ_RECORD_CONTENT);
    return true;
}

bool CRecord::Write(FILE* stream, const u8* id, s64 time, s64 at, u64* end)
{
    if (!stream) Fail(MSGID_CANT_WRITE_RECORD_HEADER);
    // The position given is only noted, never sought: the stream must already stand there. A
    // negative value asks the stream itself.
    if (at < 0) at = ftello(stream);
    if (at < 0) Fail(MSGID_CANT_POSITION_FILE_POINTER);
    const u8* out = m_pData ? m_pData : g_oEmpty;
    u32 outLength = m_nDataLength;
    u8* cipher = nullptr;
    if (Encrypts(m_pSecurity)) {
        if (!m_pSecurity->pDataCipher) Fail(MSGID_CANT_ENCRYPT_DATA);
        cipher = m_pSecurity->pDataCipher->Encrypt(out, m_nDataLength, &outLength);
        if (!cipher) Fail(MSGID_CANT_ENCRYPT_DATA);
        out = cipher;
    }
    // From here the record itself takes the new id and time, even if the write then fails. A null
    // id or a time of -1 keeps the current value.
    if (id) memcpy(m_oID, id, ENG_ID_SIZE);
    if (time != -1) m_nTime = time;
    u8 h[ENG_REC_HEADER_SIZE];
    h[ENG_REC_OFS_FLAG] = m_nValid;
    h[ENG_REC_OFS_COUNT] = m_nFieldCount;
    // This is the length as stored, so for an encrypted record it is that of the cipher text.
    ENG_PutU32(h + ENG_REC_OFS_LENGTH, outLength);
    memcpy(h + ENG_REC_OFS_ID, m_oID, ENG_ID_SIZE);
    ENG_PutU64(h + ENG_REC_OFS_TIME, static_cast<u64>(m_nTime));
    bool ok = OSAL_FWrite(h, sizeof h, 1, stream) == 1;
    if (!ok) {
        delete[] cipher;
        Fail(MSGID_CANT_WRITE_RECORD_HEADER);
    }
    ok = outLength == 0 || OSAL_FWrite(out, outLength, 1, stream) == 1;
    delete[] cipher;
    if (!ok) Fail(MSGID_CANT_WRITE_RECORD_CONTENT);
    m_nFileOffset = at;
    if (end) *end = static_cast<u64>(at) + ENG_REC_HEADER_SIZE + outLength;
    return true;
}

// The stream must stand at the first byte of the record. Only the flag and the low half of the
// time are rewritten in place; id, length and data stay as they are.
bool CRecord::InvalidateRecord(FILE* stream)
{
    if (!stream) Fail(MSGID_CANT_WRITE_RECORD_HEADER);
    off_t at = ftello(stream);
    if (at < 0) Fail(MSGID_CANT_POSITION_FILE_POINTER);
    u8 flag = ENG_REC_INVALID;
    if (OSAL_FWrite(&flag, 1, 1, stream) != 1) Fail(MSGID_CANT_WRITE_RECORD_HEADER);
    if (fseeko(stream, at + ENG_REC_OFS_TIME, SEEK_SET) != 0) Fail(MSGID_CANT_POSITION_FILE_POINTER);
    u32 low = static_cast<u32>(OSAL_Time(nullptr) - ENG_INVALIDATE_BACKDATE);
    u8 t[4];
    ENG_PutU32(t, low);
    if (OSAL_FWrite(t, 4, 1, stream) != 1) Fail(MSGID_CANT_WRITE_RECORD_HEADER);
    m_nValid = ENG_REC_INVALID;
    // Mirrors the file, where the high four bytes of the time were not touched.
    m_nTime = static_cast<s64>((static_cast<u64>(m_nTime) & 0xFFFFFFFF00000000ULL) | low);
    return true;
}

bool CRecord::ValidateRecord(FILE* stream, const u8* id)
{
    if (!stream || !id) Fail(MSGID_CANT_WRITE_RECORD_HEADER);
    off_t at = ftello(stream);
    if (at < 0) Fail(MSGID_CANT_POSITION_FILE_POINTER);
    u8 flag = ENG_REC_VALID;
    if (OSAL_FWrite(&flag, 1, 1, stream) != 1) Fail(MSGID_CANT_WRITE_RECORD_HEADER);
    if (fseeko(stream, at + ENG_REC_OFS_ID, SEEK_SET) != 0) Fail(MSGID_CANT_POSITION_FILE_POINTER);
    u32 low = static_cast<u32>(OSAL_Time(nullptr));
    // The time follows the id directly in the header, so one write covers both.
    u8 b[ENG_ID_SIZE + 4];
    memcpy(b, id, ENG_ID_SIZE);
    ENG_PutU32(b + ENG_ID_SIZE, low);
    if (OSAL_FWrite(b, sizeof b, 1, stream) != 1) Fail(MSGID_CANT_WRITE_RECORD_HEADER);
    m_nValid = ENG_REC_VALID;
    memcpy(m_oID, id, ENG_ID_SIZE);
    m_nTime = static_cast<s64>((static_cast<u64>(m_nTime) & 0xFFFFFFFF00000000ULL) | low);
    return true;
}

// Invalidated records depend on includeInvalidated alone. To get nothing but those, set both
// arguments; onlyInvalidated by itself lets no record through.
bool CRecord::PassesFilter(bool includeInvalidated, bool onlyInvalidated) const
{
    if (m_nValid == ENG_REC_VALID) return !onlyInvalidated;
    return includeInvalidated;
}

namespace {

// The raw bytes that fold to a folded byte (one or two), remembered for the last byte asked.
int RawBytesOf(u8 folded, u8* out)
{
    static thread_local int s_nLast = -1;
    static thread_local u8 s_oRaw[2];
    static thread_local int s_nCount = 0;
    if (s_nLast != folded) {
        s_nCount = 0;
        // Two places are enough, as a folded byte comes from itself and at most one capital: a
        // from A and a. The digit 7 has one form, and A has none because it folds to a.
        for (int b = 0; b < 256 && s_nCount < 2; ++b)
            if (ToLower[b] == folded) s_oRaw[s_nCount++] = static_cast<u8>(b);
        s_nLast = folded;
    }
    out[0] = s_oRaw[0];
    out[1] = s_oRaw[1];
    return s_nCount;
}

const u8* Next(const u8* from, const u8* end, u8 c)
{
    return from < end ? static_cast<const u8*>(memchr(from, c, static_cast<size_t>(end - from))) : nullptr;
}

}  // namespace

// The pattern must already be folded with ToLower, since only the data is folded here. An unfolded
// first byte has no raw form and the search ends at once.
bool CRecord::Match(const u8* pattern, u32 length, bool includeInvalidated, bool onlyInvalidated) const
{
    if (!PassesFilter(includeInvalidated, onlyInvalidated)) return false;
    if (length == 0 || !pattern) return true;
    if (m_nDataLength < length || !m_pData) return false;
    // Candidates for the first byte are found with memchr (one pass per raw form of it), the
    // rest is compared folded.
    u8 raw[2];
    const int forms = RawBytesOf(pattern[0], raw);
    if (forms == 0) return false;
    // With 10 data bytes and a pattern of 3, the last start is offset 7 and end is offset 8, so
    // the comparison below stays within the data.
    const u8* end = m_pData + (m_nDataLength - length) + 1;  // last possible start + 1
    const u8* next[2] = {Next(m_pData, end, raw[0]), forms > 1 ? Next(m_pData, end, raw[1]) : nullptr};
    for (;;) {
        int i;
        if (next[0] && next[1])
            i = next[0] < next[1] ? 0 : 1;
        else if (next[0])
            i = 0;
        else if (next[1])
            i = 1;
        else
            return false;
        const u8* at = next[i];
        u32 k = 1;
        while (k < length && ToLower[at[k]] == pattern[k]) ++k;
        if (k == length) return true;
        // Only the form just tried moves on. Each form thus passes over the data at most once, and
        // the other keeps its pending hit.
        next[i] = Next(at + 1, end, raw[i]);
    }
}

u8* CRecord::ConvertRecordToPrivateClipBoard(u32* size)
{
    u32 total = m_nDataLength + ENG_CLIP_HEADER + ENG_CLIP_TRAILER;
    u8* p = new u8[total];
    // Clears the header bytes that are not set below and the trailer. The caller owns the returned
    // array and frees it with delete[].
    memset(p, 0, total);
    p[0] = m_nFieldCount;
    ENG_PutU32(p + 4, m_nDataLength);
    if (m_nDataLength) memcpy(p + ENG_CLIP_HEADER, m_pData, m_nDataLength);
    if (size) *size = total;
    return p;
}

// The TAB takes the place of each field's NUL, so the length bytes add up to the size: "ab" and
// "c" have lengths 3 and 2 and give 5 characters. The NUL at the end is not counted in size. The
// field cursor is used here, so a walk in progress is lost.
u8* CRecord::ConvertRecordToTextClipBoard(u32* size)
{
    // Each field contributes its text (length byte - 1 bytes) and a TAB.
    u32 total = 0;
    for (RECORD_FIELD* f = GetFirstField(); f; f = GetNextField()) total += f->length;
    u8* p = new u8[total + 1];
    u32 at = 0;
    for (RECORD_FIELD* f = GetFirstField(); f; f = GetNextField()) {
        // GetNextField never returns a field of length 0, so the subtraction cannot wrap.
        memcpy(p + at, f->text, f->length - 1u);
        at += f->length - 1u;
        p[at++] = '\t';
    }
    p[at] = 0;
    if (size) *size = at;
    return p;
}
