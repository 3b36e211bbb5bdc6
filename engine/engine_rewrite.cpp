// Helpers of the whole-file rewrites (see engine_rewrite.h).
#include "engine_rewrite.h"

#include "engine.h"

#include <sys/stat.h>

#include <cstring>
#include <new>

void RW_ReadWholeFile(FILE* file, std::vector<u8>& out)
{
    struct stat st;
    if (!file || ::fstat(::fileno(file), &st) != 0 || st.st_size < 0) throw 644;
    const u64 size = static_cast<u64>(st.st_size);
    if (size > 0xFFFFFFFFull) throw 637;
    try {
        out.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        throw 637;
    }
    if (std::fseek(file, 0, SEEK_SET) != 0) throw 644;
    if (size && std::fread(out.data(), 1, static_cast<size_t>(size), file) != size) throw 637;
}

void RW_ScanRecords(const u8* file, u64 size, u64 start, std::vector<RW_RECORD>& out)
{
    out.clear();
    if (start > size) throw 631;
    // A record takes at least its header: this bounds the count.
    try {
        out.reserve(static_cast<size_t>((size - start) / ENG_REC_HEADER_SIZE));
    } catch (const std::bad_alloc&) {
        throw 643;
    }
    u64 p = start;
    while (p < size) {
        if (size - p < ENG_REC_HEADER_SIZE) throw 631;
        const u8* h = file + p;
        const u32 stored = ENG_GetU32(h + ENG_REC_OFS_LENGTH);
        if (stored > ENG_MAX_STORED_DATA || stored > size - p - ENG_REC_HEADER_SIZE) throw 643;
        RW_RECORD r;
        r.offset = static_cast<u32>(p);
        r.stored = stored;
        r.flag = h[ENG_REC_OFS_FLAG];
        r.count = h[ENG_REC_OFS_COUNT];
        out.push_back(r);
        p += ENG_REC_HEADER_SIZE + static_cast<u64>(stored);
    }
}

bool RW_PlainFieldsFit(const u8* data, u32 length, u32 count)
{
    u64 p = 0;
    for (u32 i = 0; i < count; ++i) {
        if (p >= length) return false;
        const u32 n = data[p];
        if (n == 0) return false;
        p += 1 + static_cast<u64>(n);
        if (p > length) return false;
    }
    return p == length;
}

RW_KEY RW_FieldKey(const u8* data, u32 length, u32 count, u32 index)
{
    static const u8 empty[1] = {0};
    u64 p = 0;
    for (u32 i = 0; i < count && p < length; ++i) {
        const u32 n = data[p];
        if (p + 1 + n > length) break;
        if (i == index) {
            const u8* text = data + p + 1;
            const void* nul = n ? std::memchr(text, 0, n) : nullptr;
            const u32 size = nul ? static_cast<u32>(static_cast<const u8*>(nul) - text) + 1 : n;
            return RW_KEY{text, size, n};
        }
        p += 1 + static_cast<u64>(n);
    }
    return RW_KEY{empty, 1, 1};
}

int RW_CompareKeys(const RW_KEY& a, const RW_KEY& b)
{
    const u32 m = a.size < b.size ? a.size : b.size;
    const int c = m ? std::memcmp(a.bytes, b.bytes, m) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    if (a.size != b.size) return a.size < b.size ? -1 : 1;
    if (a.lengthByte != b.lengthByte) return a.lengthByte < b.lengthByte ? -1 : 1;
    return 0;
}

RW_Writer::RW_Writer(FILE* file, int writeFailure, size_t bufferSize)
    : m_pFile(file), m_nFailure(writeFailure), m_nFill(0), m_nWritten(0)
{
    m_oBuffer.resize(bufferSize ? bufferSize : 1);
}

RW_Writer::~RW_Writer() = default;

void RW_Writer::Append(const void* data, size_t n)
{
    const u8* p = static_cast<const u8*>(data);
    while (n) {
        if (m_nFill == m_oBuffer.size()) {
            if (std::fwrite(m_oBuffer.data(), 1, m_nFill, m_pFile) != m_nFill) throw m_nFailure;
            m_nFill = 0;
        }
        size_t take = m_oBuffer.size() - m_nFill;
        if (take > n) take = n;
        std::memcpy(m_oBuffer.data() + m_nFill, p, take);
        m_nFill += take;
        p += take;
        n -= take;
        m_nWritten += take;
    }
}

void RW_Writer::Flush()
{
    if (m_nFill && std::fwrite(m_oBuffer.data(), 1, m_nFill, m_pFile) != m_nFill) throw m_nFailure;
    m_nFill = 0;
    if (std::fflush(m_pFile) != 0) throw m_nFailure;
}

unsigned RW_Percent(u64 done, u64 total)
{
    if (total == 0) return 100;
    if (done >= total) return 100;
    return static_cast<unsigned>(done * 100 / total);
}

void RW_PutRecordHeader(u8* out, u8 flag, u8 count, u32 stored, const u8* id, s64 time)
{
    out[ENG_REC_OFS_FLAG] = flag;
    out[ENG_REC_OFS_COUNT] = count;
    ENG_PutU32(out + ENG_REC_OFS_LENGTH, stored);
    std::memcpy(out + ENG_REC_OFS_ID, id, ENG_ID_SIZE);
    ENG_PutU64(out + ENG_REC_OFS_TIME, static_cast<u64>(time));
}

bool RW_Commit(CEngine& engine, FILE*& temp, std::string& tempPath, const char* target)
{
    bool done = false;
    int shown = 627;
    try {
        done = engine.CommitTemp(temp, tempPath, target);
    } catch (int id) {
        shown = id;
        done = false;
    }
    if (!done) {
        if (shown) CEngine::Report(shown == 627 ? 627 : shown, tempPath.c_str());
        CEngine::DiscardTemp(temp, tempPath);
    }
    (void)engine;
    return done;
}
