// CSV reader and writer, and the column settings of a CSV import.
#include "csv.h"

#include <sys/stat.h>

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "enc.h"
#include "failure.h"
#include "osal.h"
#include "strres.h"

namespace {

const u64 kBlockSize = 256 * 1024;
const u64 kInitialLine = 65536;

// Length of the run of bytes below 0x80 at the start of p: they are the same in UTF-8 and in
// every character set offered, so they are copied without conversion.
u64 AsciiRun(const u8* p, u64 n)
{
    u64 i = 0;
#if defined(__SSE2__)
    while (i + 16 <= n) {
        const int m = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
        if (m) return i + static_cast<u64>(__builtin_ctz(static_cast<unsigned>(m)));
        i += 16;
    }
#endif
    while (i < n && p[i] < 0x80) ++i;
    return i;
}

// Index of the first line feed in p (n when there is none); *nul is set when a NUL byte
// comes before it.
u64 FindLineFeed(const u8* p, u64 n, bool* nul)
{
    u64 i = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= n) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const unsigned ml = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, lf)));
        const unsigned mz = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, zero)));
        if (ml) {
            const unsigned k = static_cast<unsigned>(__builtin_ctz(ml));
            if (mz & ((1u << k) - 1u)) *nul = true;
            return i + k;
        }
        if (mz) *nul = true;
        i += 16;
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == '\n') return i;
        if (p[i] == 0) *nul = true;
    }
    return n;
}

// Index of the first byte from r on that is a (or, when b is not a, b); len when none.
u64 FindEither(const u8* p, u64 r, u64 len, u8 a, u8 b)
{
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(static_cast<char>(a));
    const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
    while (r + 16 <= len) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + r));
        const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)));
        if (m) return r + static_cast<u64>(__builtin_ctz(static_cast<unsigned>(m)));
        r += 16;
    }
#endif
    while (r < len && p[r] != a && p[r] != b) ++r;
    return r;
}

u64 NonAsciiRun(const u8* p, u64 n)
{
    u64 i = 0;
    while (i < n && p[i] >= 0x80) ++i;
    return i;
}

// One converter call over a run of bytes of 0x80 and above; toUTF8 gives the direction.
// Returns the bytes written or -1 (the whole run must be consumed).
long long ConvertRun(bool toUTF8, u32 encoding, const u8* in, u64 n, u8* out, u64 room)
{
    u64 done = 0;
    u64 written = 0;
    while (done < n) {
        u64 chunk = n - done;
        if (chunk > 0x10000000) chunk = 0x10000000;
        int inLen = static_cast<int>(chunk);
        u64 avail = room - written;
        if (avail > 0x7FFFFFFF) avail = 0x7FFFFFFF;
        int outLen = static_cast<int>(avail);
        int r;
        if (toUTF8) {
            if (encoding <= 13)
                r = ENC_ISO8859xToUTF8(out + written, &outLen, in + done, &inLen, encoding);
            else if (encoding == CSV_ENCODING_ASCII)
                r = ENC_AsciiToUTF8(out + written, &outLen, in + done, &inLen);
            else
                r = ENC_Windows1252ToUTF8(out + written, &outLen, in + done, &inLen);
        } else {
            if (encoding <= 13)
                r = ENC_UTF8ToISO8859x(out + written, &outLen, in + done, &inLen, encoding);
            else if (encoding == CSV_ENCODING_ASCII)
                r = ENC_UTF8ToAscii(out + written, &outLen, in + done, &inLen);
            else
                r = ENC_UTF8ToWindows1252(out + written, &outLen, in + done, &inLen);
        }
        // A sequence cut off at the end is left unconsumed: that is malformed text too.
        if (r < 0 || inLen <= 0) return -1;
        done += static_cast<u64>(inLen);
        written += static_cast<u64>(outLen);
    }
    return static_cast<long long>(written);
}

// The CSV files' "Latin-1" (Windows-1252, the usual set, see enc.h) in line: a byte of 0xA0
// and above is the code point of the same value, the two-byte UTF-8 sequence C2/C3 xx, and the
// bytes 0x80 to 0x9F are the characters of ENC_Windows1252High.  The results are those of
// ENC_Windows1252ToUTF8 and ENC_UTF8ToWindows1252.
long long WesternToUTF8(const u8* in, u64 n, u8* out)
{
    u8* w = out;
    u64 i = 0;
    while (i < n) {
        const u64 a = AsciiRun(in + i, n - i);
        std::memcpy(w, in + i, static_cast<size_t>(a));
        w += a;
        i += a;
        while (i < n && in[i] >= 0x80) {
            const u32 cp = in[i] >= 0xA0 ? in[i] : ENC_Windows1252High[in[i] - 0x80];
            if (cp < 0x800) {
                *w++ = static_cast<u8>(0xC0 | (cp >> 6));
            } else {
                *w++ = static_cast<u8>(0xE0 | (cp >> 12));
                *w++ = static_cast<u8>(0x80 | ((cp >> 6) & 0x3F));
            }
            *w++ = static_cast<u8>(0x80 | (cp & 0x3F));
            ++i;
        }
    }
    return static_cast<long long>(w - out);
}

long long UTF8ToWestern(const u8* in, u64 n, u8* out)
{
    u8* w = out;
    u64 i = 0;
    while (i < n) {
        const u64 a = AsciiRun(in + i, n - i);
        std::memcpy(w, in + i, static_cast<size_t>(a));
        w += a;
        i += a;
        while (i < n && in[i] >= 0x80) {
            if ((in[i] == 0xC2 || in[i] == 0xC3) && i + 1 < n && (in[i + 1] & 0xC0) == 0x80) {
                const u32 cp = ((in[i] & 0x03u) << 6) | (in[i + 1] & 0x3Fu);
                const int b = cp >= 0xA0 ? static_cast<int>(cp) : ENC_UnicodeToWindows1252(cp);
                if (b < 0) return -1;
                *w++ = static_cast<u8>(b);
                i += 2;
                continue;
            }
            // Any other character: one of the set's 0x80 to 0x9F, or none of it.
            const u64 seq = in[i] >= 0xF0 ? 4 : in[i] >= 0xE0 ? 3 : 2;
            int inLen = static_cast<int>(n - i < seq ? n - i : seq), outLen = 1;
            if (ENC_UTF8ToWindows1252(w, &outLen, in + i, &inLen) != 1) return -1;
            ++w;
            i += static_cast<u64>(inLen);
        }
    }
    return static_cast<long long>(w - out);
}

// Converts n bytes between the file's character set and UTF-8.  Returns the bytes written or
// -1.  The caller gives room for 3 * n + 16 bytes towards UTF-8 and n + 16 from it.
long long Convert(bool toUTF8, u32 encoding, const u8* in, u64 n, u8* out, u64 room)
{
    if (encoding == CSV_ENCODING_LATIN1) return toUTF8 ? WesternToUTF8(in, n, out) : UTF8ToWestern(in, n, out);
    u64 done = 0;
    u64 written = 0;
    while (done < n) {
        const u64 a = AsciiRun(in + done, n - done);
        if (a) {
            std::memcpy(out + written, in + done, static_cast<size_t>(a));
            done += a;
            written += a;
            if (done == n) break;
        }
        const u64 b = NonAsciiRun(in + done, n - done);
        long long w = ConvertRun(toUTF8, encoding, in + done, b, out + written, room - written);
        if (w < 0) return -1;
        done += b;
        written += static_cast<u64>(w);
    }
    return static_cast<long long>(written);
}

CSV_NOTEHANDLER g_pNoteHandler = nullptr;

void Tell(u32 note, u32 line)
{
    if (g_pNoteHandler) g_pNoteHandler(note, line);
}

u8* Regrow(u8* old, u64 used, u64 newCap)
{
    u8* p = new u8[newCap];
    if (old) {
        if (used) std::memcpy(p, old, used);
        delete[] old;
    }
    return p;
}

}  // namespace

void CSV_SetNoteHandler(CSV_NOTEHANDLER handler) { g_pNoteHandler = handler; }

int CSV_CheckUTF8(const char* path, u32* line)
{
    if (line) *line = 0;
    FILE* f = path ? OSAL_FOpen(path, "rb") : nullptr;
    if (!f) return -1;
    std::vector<u8> block(kBlockSize + 4);
    size_t carry = 0;  // bytes of a character cut off by the end of the last block
    u32 lines = 1;
    int result = 1;
    for (;;) {
        const size_t got = OSAL_FRead(block.data() + carry, 1, static_cast<size_t>(kBlockSize), f);
        if (got == 0 && std::ferror(f)) {
            result = -1;
            break;
        }
        const size_t n = carry + got;
        bool cutOff = false;
        const size_t valid = ENC_UTF8ValidLength(block.data(), n, &cutOff);
        for (const u8* p = block.data(); (p = static_cast<const u8*>(std::memchr(p, '\n', block.data() + valid - p)));
             ++p)
            ++lines;
        if (valid < n && (!cutOff || got == 0)) {  // malformed, or cut off by the end of the file
            result = 0;
            if (line) *line = lines;
            break;
        }
        if (got == 0) break;
        carry = n - valid;
        std::memmove(block.data(), block.data() + valid, carry);
    }
    OSAL_FClose(f);
    return result;
}

// ---------------------------------------------------------------------------------------
// CCSVPtrArray

CCSVPtrArray::CCSVPtrArray() : GLB_CDynArray(10, 1), m_nMarked(0) {}

CCSVPtrArray::~CCSVPtrArray() { RemoveAll(false); }

int CCSVPtrArray::Add(char* headerText)
{
    for (int i = 0; i < GetCount(); ++i) {
        CSV_COLUMN* e = GetEntry(i);
        if (e && e->header == headerText) return i;
    }
    CSV_COLUMN* e = new CSV_COLUMN;
    e->header = headerText;
    e->newName = nullptr;
    e->sample = nullptr;
    e->skip = 0;
    e->mark = 1;
    e->type = 5;
    e->source = static_cast<u32>(GetCount());
    return GLB_CDynArray::Add(e);
}

const char* CCSVPtrArray::GetItem(int i) const
{
    CSV_COLUMN* e = GetEntry(i);
    return e ? e->header : nullptr;
}

bool CCSVPtrArray::GetSkip(int i) const
{
    CSV_COLUMN* e = GetEntry(i);
    return e ? e->skip != 0 : false;
}

bool CCSVPtrArray::SetSkip(int i, bool skip)
{
    CSV_COLUMN* e = GetEntry(i);
    if (!e) return false;
    e->skip = skip ? 1 : 0;
    return true;
}

bool CCSVPtrArray::GetMark(int i) const
{
    CSV_COLUMN* e = GetEntry(i);
    return e ? e->mark != 0 : false;
}

bool CCSVPtrArray::SetMark(int i, bool mark)
{
    CSV_COLUMN* e = GetEntry(i);
    if (!e) return false;
    e->mark = mark ? 1 : 0;
    return true;
}

u8 CCSVPtrArray::GetAssignedFieldType(int i) const
{
    CSV_COLUMN* e = GetEntry(i);
    return e ? e->type : 255;
}

void CCSVPtrArray::SetAssignedFieldType(int i, u8 type)
{
    CSV_COLUMN* e = GetEntry(i);
    if (e) e->type = type;
}

const char* CCSVPtrArray::GetAssignedFieldName(int i, CSV_TYPENAME typeName) const
{
    CSV_COLUMN* e = GetEntry(i);
    return e && typeName ? typeName(e->type) : nullptr;
}

char* CCSVPtrArray::GetNew(int i) const
{
    CSV_COLUMN* e = GetEntry(i);
    return e ? e->newName : nullptr;
}

char* CCSVPtrArray::SetNew(char* name, int i)
{
    CSV_COLUMN* e = GetEntry(i);
    if (!e) return nullptr;
    char* old = e->newName;
    e->newName = name;
    return old;
}

char* CCSVPtrArray::GetContent(int i) const
{
    CSV_COLUMN* e = GetEntry(i);
    return e ? e->sample : nullptr;
}

char* CCSVPtrArray::SetContent(char* text, int i)
{
    CSV_COLUMN* e = GetEntry(i);
    if (!e) return nullptr;
    char* old = e->sample;
    e->sample = text;
    return old;
}

u32 CCSVPtrArray::GetOrgIndex(int i) const
{
    CSV_COLUMN* e = GetEntry(i);
    return e ? e->source : 0xFFFFFFFFu;
}

void CCSVPtrArray::RemoveAll(bool keepMarked)
{
    u32 kept = 0;
    for (int i = GetCount() - 1; i >= 0; --i) {
        CSV_COLUMN* e = GetEntry(i);
        if (e && keepMarked && e->mark) {
            ++kept;
            continue;
        }
        RemoveAt(i);
        if (e) {
            delete[] e->header;
            delete[] e->newName;
            delete[] e->sample;
            delete e;
        }
    }
    m_nMarked = kept;
}

u32 CCSVPtrArray::GetMarkedCount() const
{
    u32 n = 0;
    for (int i = 0; i < GetCount(); ++i) {
        CSV_COLUMN* e = GetEntry(i);
        if (e && e->mark) ++n;
    }
    return n;
}

// ---------------------------------------------------------------------------------------
// CCSVio

CCSVio::CCSVio(const char* path, const char* mode, char separator, u32 encoding)
    : m_pFile(nullptr),
      m_nEncoding(encoding),
      m_pLine(nullptr),
      m_pRaw(nullptr),
      m_nParse(0),
      m_nWrite(0),
      m_cEmpty(0),
      m_nLineCount(0),
      m_nPhysicalLine(0),
      m_nQuoteLine(0),
      m_nOpenQuoteLine(0),
      m_nCursor(0),
      m_cSeparator(separator),
      m_bWriting(mode && (mode[0] == 'w' || mode[0] == 'a')),
      m_nError(0),
      m_nLineCap(0),
      m_nRawCap(0),
      m_nLineLen(0),
      m_nLogicalRaw(0),
      m_pBlock(nullptr),
      m_nBlockCap(0),
      m_nBlockPos(0),
      m_nBlockLen(0),
      m_bEof(false),
      m_bNulInLine(false),
      m_nFilePos(0),
      m_nFileSize(0)
{
    if (m_nEncoding > CSV_ENCODING_UTF8) m_nEncoding = CSV_ENCODING_LATIN1;
    if (path && mode) m_pFile = OSAL_FOpen(path, mode);
    if (!m_pFile) {
        ReportFailure(MSGID_CANT_OPEN_CSV_FILE, path ? path : "");
        throw FAILURE_SHOWN;
    }
    if (!m_bWriting) {
        const long long size = OSAL_FSize(m_pFile);
        if (size > 0) m_nFileSize = static_cast<u64>(size);
    }
    m_nLineCap = kInitialLine;
    m_pLine = new u8[m_nLineCap];
    m_pLine[0] = 0;
    m_nRawCap = kInitialLine;
    m_pRaw = new u8[m_nRawCap];
    m_nBlockCap = kBlockSize;
    m_pBlock = new u8[m_nBlockCap];
    m_oOffsets.reserve(64);
    m_oScratch.reserve(64);
    m_oScratchLengths.reserve(64);
    m_oColumns.reserve(64);
    m_oLengths.reserve(64);
}

CCSVio::~CCSVio()
{
    Close();
    delete[] m_pLine;
    delete[] m_pRaw;
    delete[] m_pBlock;
}

void CCSVio::Close()
{
    if (!m_pFile) return;
    if (m_bWriting) Flush();
    if (OSAL_FClose(m_pFile) != 0 && m_bWriting && m_nError == 0) Fail(MSGID_CANT_WRITE_CSV_FILE);
    m_pFile = nullptr;
}

bool CCSVio::Fail(u32 id)
{
    if (m_nError == 0) {
        m_nError = id;
        ReportFailure(static_cast<int>(id), nullptr);
    }
    return false;
}

void CCSVio::ReserveLine(u64 bytes)
{
    if (bytes <= m_nLineCap) return;
    u64 cap = m_nLineCap * 2;
    if (cap < bytes) cap = bytes;
    m_pLine = Regrow(m_pLine, m_nLineCap, cap);
    m_nLineCap = cap;
}

void CCSVio::ReserveRaw(u64 bytes)
{
    if (bytes <= m_nRawCap) return;
    u64 cap = m_nRawCap * 2;
    if (cap < bytes) cap = bytes;
    m_pRaw = Regrow(m_pRaw, m_nRawCap, cap);
    m_nRawCap = cap;
}

void CCSVio::ClearColumns()
{
    m_oColumns.clear();
    m_oLengths.clear();
    m_nCursor = 0;
}

bool CCSVio::FillBlock()
{
    if (m_bEof || !m_pFile) return false;
    size_t got = OSAL_FRead(m_pBlock, 1, static_cast<size_t>(m_nBlockCap), m_pFile);
    m_nBlockPos = 0;
    m_nBlockLen = got;
    if (got == 0) {
        if (std::ferror(m_pFile)) return Fail(MSGID_CANT_READ_CSV_FILE);
        m_bEof = true;
        return false;
    }
    // A UTF-8 file may begin with a byte-order mark (spreadsheets write one); it is no text.
    if (m_nFilePos == 0 && m_nEncoding == CSV_ENCODING_UTF8 && got >= 3 && m_pBlock[0] == 0xEF &&
        m_pBlock[1] == 0xBB && m_pBlock[2] == 0xBF) {
        m_nBlockPos = 3;
        m_nFilePos = 3;
    }
    return true;
}

bool CCSVio::Convert(const u8* in, u64 n, u64 off)
{
    ReserveLine(off + 3 * n + 16);
    long long w = ::Convert(true, m_nEncoding, in, n, m_pLine + off, m_nLineCap - off - 1);
    if (w < 0) return Fail(MSGID_CSV_ENCODING_CANT_REPRESENT);
    m_nLineLen = off + static_cast<u64>(w);
    m_pLine[m_nLineLen] = 0;
    return true;
}

bool CCSVio::ReadPhysical(u64 off)
{
    if (m_nError || !m_pFile || m_bWriting) return false;
    const bool direct = (m_nEncoding == CSV_ENCODING_UTF8);
    u64 n = 0;  // bytes of the line (line feed excluded) gathered so far
    bool found = false;
    bool any = false;
    for (;;) {
        if (m_nBlockPos >= m_nBlockLen) {
            if (!FillBlock()) {
                if (m_nError) return false;
                break;  // end of the file
            }
        }
        const u8* p = m_pBlock + m_nBlockPos;
        u64 avail = m_nBlockLen - m_nBlockPos;
        bool nul = false;
        const u64 at = FindLineFeed(p, avail, &nul);
        if (nul) m_bNulInLine = true;
        const bool lf = at < avail;
        u64 take = at;
        // The bytes taken from the file (the line feed counted) must stay below the limit.
        u64 taken = m_nLogicalRaw + n + take + (lf ? 1 : 0);
        if (taken >= CSV_MAXLINE) return Fail(MSGID_CSV_LINE_TOO_LONG);
        any = true;
        if (direct) {
            ReserveLine(off + n + take + 16);
            std::memcpy(m_pLine + off + n, p, static_cast<size_t>(take));
        } else {
            ReserveRaw(n + take + 16);
            std::memcpy(m_pRaw + n, p, static_cast<size_t>(take));
        }
        n += take;
        m_nBlockPos += take;
        m_nFilePos += take;
        if (lf) {
            m_nBlockPos += 1;
            m_nFilePos += 1;
            found = true;
            break;
        }
    }
    if (!any) return false;  // nothing left in the file
    ++m_nPhysicalLine;
    m_nLogicalRaw += n + (found ? 1 : 0);
    // A carriage return right before the line feed belongs to the line end (Windows files).
    u8* text = direct ? m_pLine + off : m_pRaw;
    if (found && n > 0 && text[n - 1] == '\r') --n;
    if (direct) {
        m_nLineLen = off + n;
        m_pLine[m_nLineLen] = 0;
        return true;
    }
    return Convert(m_pRaw, n, off);
}

// One field from the parse position, cut in place.  Returns false when the line holds no
// further field; *start receives the field's offset.  Runs of ordinary text are found in one
// pass and moved only when doubled quotes have made the field shorter than its source.
bool CCSVio::SplitField(u64* start, u64* length)
{
    u64 r = m_nParse;
    if (r >= m_nLineLen) return false;
    const u8 sep = static_cast<u8>(m_cSeparator);
    u64 fieldStart = r;
    u64 w = r;
    bool inQuotes = false;
    bool textSeen = false;
    for (;;) {
        u8* p = m_pLine;
        const u64 len = m_nLineLen;
        const u64 run = r;
        r = inQuotes ? FindEither(p, r, len, '"', '"') : FindEither(p, r, len, sep, '"');
        if (r > run) {
            textSeen = true;
            if (w != run) std::memmove(p + w, p + run, static_cast<size_t>(r - run));
            w += r - run;
        }
        if (r >= len) {
            if (!inQuotes) {
                p[w] = 0;
                m_nParse = len;
                *start = fieldStart;
                *length = w - fieldStart;
                return true;
            }
            // The quoted field goes on in the next physical line, behind a line feed.
            p[r] = '\n';
            if (!ReadPhysical(r + 1)) {
                m_nParse = m_nLineLen = r;
                if (m_nError) {
                    m_pLine[r] = 0;
                    if (m_nError == MSGID_CSV_LINE_TOO_LONG) Tell(CSV_NOTE_QUOTE_TOO_LONG, m_nQuoteLine);
                    return false;
                }
                // No closing quote up to the end of the file: the text read is the field (as
                // the common CSV readers keep it), and the user hears where the quote opened.
                m_pLine[w] = 0;
                *start = fieldStart;
                *length = w - fieldStart;
                m_nOpenQuoteLine = m_nQuoteLine;
                Tell(CSV_NOTE_OPEN_QUOTE, m_nQuoteLine);
                return true;
            }
            continue;
        }
        if (p[r] != '"') {  // the separator outside quotes
            p[w] = 0;
            m_nParse = r + 1;
            *start = fieldStart;
            *length = w - fieldStart;
            return true;
        }
        if (inQuotes) {
            if (r + 1 < len && p[r + 1] == '"') {
                p[w++] = '"';
                r += 2;
                continue;
            }
            // The closing quote.  Text behind it up to the separator belongs to the field
            // too (as the common CSV readers keep it: "x"y is xy).
            inQuotes = false;
            textSeen = true;
            ++r;
            continue;
        }
        if (textSeen) {
            // A double quote inside unquoted text is a character of the text (ab"c).
            p[w++] = '"';
            ++r;
            continue;
        }
        // A double quote as the field's first character.  A pair followed by ordinary text
        // is an unquoted field that begins with a quote character; a pair followed by a
        // third quote opens a quoted field whose text begins with a quote (as the writer
        // makes it for such a value).
        if (r + 2 < len && p[r + 1] == '"' && p[r + 2] != sep && p[r + 2] != '"') {
            p[w++] = '"';
            r += 2;
            textSeen = true;
            continue;
        }
        fieldStart = w = r + 1;
        ++r;
        inQuotes = true;
        m_nQuoteLine = m_nPhysicalLine;
    }
}

bool CCSVio::ReadLine()
{
    ClearColumns();
    if (m_nError || !m_pFile || m_bWriting) return false;
    for (;;) {
        m_bNulInLine = false;
        m_nLogicalRaw = 0;
        m_nParse = 0;
        m_nLineLen = 0;
        if (!ReadPhysical(0)) return false;
        if (m_nLineLen > 0) break;  // blank lines are skipped
    }
    m_oOffsets.clear();
    u64 start = 0, length = 0;
    while (SplitField(&start, &length)) {
        m_oOffsets.push_back(start);
        m_oLengths.push_back(static_cast<u32>(length));
    }
    if (m_nError) {
        ClearColumns();
        return false;
    }
    if (m_oOffsets.empty()) return false;
    ++m_nLineCount;
    const size_t n = m_oOffsets.size();
    m_oColumns.resize(n);
    for (size_t i = 0; i < n; ++i) {
        m_oColumns[i] = reinterpret_cast<char*>(m_pLine + m_oOffsets[i]);
        // A NUL byte from the file ends the column's text.
        if (m_bNulInLine) m_oLengths[i] = static_cast<u32>(strnlen(m_oColumns[i], m_oLengths[i]));
    }
    return true;
}

char* CCSVio::GetNextColumn()
{
    if (m_nCursor >= m_oColumns.size()) return nullptr;
    return m_oColumns[m_nCursor++];
}

u32 CCSVio::AdjustFieldCount(u32 n)
{
    while (m_oColumns.size() < n) {
        m_oColumns.push_back(reinterpret_cast<char*>(&m_cEmpty));
        m_oLengths.push_back(0);
    }
    return static_cast<u32>(m_oColumns.size());
}

bool CCSVio::ReArrangeColumns(CCSVPtrArray* settings, bool* mandatoryFilled)
{
    if (!settings) return false;
    const size_t n = m_oColumns.size();
    if (n != static_cast<size_t>(settings->GetCount())) return false;
    CSV_COLUMN* const* entries = settings->GetEntries();
    bool identity = true;  // every column kept in its place
    for (size_t i = 0; i < n; ++i) {
        if (!entries[i] || entries[i]->source >= n) return false;
        if (entries[i]->source != i || !entries[i]->mark) identity = false;
    }
    if (identity) {
        for (size_t i = 0; i < n && mandatoryFilled; ++i)
            if (entries[i]->skip && m_oColumns[i][0] == 0) *mandatoryFilled = false;
        m_nCursor = 0;
        return true;
    }
    m_oScratch.swap(m_oColumns);
    m_oScratchLengths.swap(m_oLengths);
    m_oColumns.clear();
    m_oLengths.clear();
    for (size_t i = 0; i < n; ++i) {
        const CSV_COLUMN* e = entries[i];
        if (!e->mark) continue;
        char* text = m_oScratch[e->source];
        if (e->skip && text[0] == 0 && mandatoryFilled) *mandatoryFilled = false;
        m_oColumns.push_back(text);
        m_oLengths.push_back(m_oScratchLengths[e->source]);
    }
    m_nCursor = 0;
    return true;
}

void CCSVio::ResetLine()
{
    ClearColumns();
    m_nWrite = 0;
    m_nLineLen = 0;
    if (m_pLine) m_pLine[0] = 0;
}

void CCSVio::AddColumn(const char* text)
{
    AddColumn(text ? text : "", text ? std::strlen(text) : 0);
}

void CCSVio::AddColumn(const char* text, size_t len)
{
    if (!text) len = 0;
    ReserveLine(m_nWrite + 2 * static_cast<u64>(len) + 4);
    u8* w = m_pLine + m_nWrite;
    *w++ = '"';
    const char* s = text;
    const char* end = text + len;
    while (s < end) {
        const char* q = static_cast<const char*>(std::memchr(s, '"', static_cast<size_t>(end - s)));
        size_t run = q ? static_cast<size_t>(q - s) + 1 : static_cast<size_t>(end - s);
        std::memcpy(w, s, run);
        w += run;
        s += run;
        if (q) *w++ = '"';
    }
    *w++ = '"';
    *w++ = static_cast<u8>(m_cSeparator);
    m_nWrite = static_cast<u64>(w - m_pLine);
}

void CCSVio::AddColumn() { AddColumn("", 0); }

bool CCSVio::Emit(const u8* data, u64 n)
{
    if (m_nError || !m_pFile) return false;
    while (n > 0) {
        if (m_nBlockLen == m_nBlockCap && !Flush()) return false;
        u64 room = m_nBlockCap - m_nBlockLen;
        u64 take = n < room ? n : room;
        std::memcpy(m_pBlock + m_nBlockLen, data, static_cast<size_t>(take));
        m_nBlockLen += take;
        data += take;
        n -= take;
    }
    return true;
}

bool CCSVio::Flush()
{
    if (m_nError) return false;
    if (!m_pFile || !m_bWriting) return true;
    if (m_nBlockLen > 0) {
        size_t put = OSAL_FWrite(m_pBlock, 1, static_cast<size_t>(m_nBlockLen), m_pFile);
        if (put != m_nBlockLen) return Fail(MSGID_CANT_WRITE_CSV_FILE);
        m_nFilePos += m_nBlockLen;
        m_nBlockLen = 0;
    }
    if (OSAL_FFlush(m_pFile) != 0) return Fail(MSGID_CANT_WRITE_CSV_FILE);
    return true;
}

bool CCSVio::WriteLine()
{
    if (m_nError || !m_pFile || !m_bWriting) return false;
    if (m_nWrite > 0) m_pLine[m_nWrite - 1] = '\n';
    bool ok;
    if (m_nEncoding == CSV_ENCODING_UTF8) {
        ok = Emit(m_pLine, m_nWrite);
    } else {
        ReserveRaw(m_nWrite + 16);
        long long w = ::Convert(false, m_nEncoding, m_pLine, m_nWrite, m_pRaw, m_nRawCap);
        ok = w < 0 ? Fail(MSGID_CSV_ENCODING_CANT_REPRESENT) : Emit(m_pRaw, static_cast<u64>(w));
    }
    m_nWrite = 0;
    m_pLine[0] = 0;
    ClearColumns();
    if (ok) ++m_nLineCount;
    return ok;
}
