// Helpers of the whole-file rewrites (see engine_rewrite.h).
#include "engine_rewrite.h"

#include "engine.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

void RW_ReadWholeFile(FILE* file, RW_Image& out)
{
    out.clear();
    struct stat st;
    if (!file || ::fstat(::fileno(file), &st) != 0 || st.st_size < 0) throw 644;
    const u64 size = static_cast<u64>(st.st_size);
    if (size > 0xFFFFFFFFull) throw 637;
    out.m_pData.reset(new (std::nothrow) u8[size ? size : 1]);
    if (!out.m_pData) throw 637;
    out.m_nSize = size;
    if (std::fseek(file, 0, SEEK_SET) != 0) throw 644;
    if (size && std::fread(out.m_pData.get(), 1, static_cast<size_t>(size), file) != size) throw 637;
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

// The helper thread of a writer: one buffer at a time.
struct RW_Writer::Worker {
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    bool pending = false;  // a buffer is handed over and not yet done
    const u8* data = nullptr;
    size_t size = 0;
    u64 start = 0;
    bool stop = false;
};

RW_Writer::RW_Writer(FILE* file, int writeFailure, size_t bufferSize)
    : m_pFile(file), m_nFailure(writeFailure), m_nCurrent(0), m_nFill(0), m_nWritten(0),
      m_nHashFrom(~0ull), m_nHash(0xcbf29ce484222325ULL), m_nSynced(0), m_bFailed(false), m_pWorker(nullptr)
{
    m_oBuffer[0].resize(bufferSize ? bufferSize : 1);
}

RW_Writer::~RW_Writer()
{
    if (m_pWorker) {
        {
            std::unique_lock<std::mutex> l(m_pWorker->lock);
            m_pWorker->wake.wait(l, [this] { return !m_pWorker->pending; });
            m_pWorker->stop = true;
        }
        m_pWorker->wake.notify_all();
        m_pWorker->thread.join();
        delete m_pWorker;
    }
}

void RW_Writer::StartHash()
{
    m_nHashFrom = m_nWritten;
    m_nHash = 0xcbf29ce484222325ULL;
}

// Hashes and writes one buffer (in the helper thread, or in the caller's for small files).
void RW_Writer::Process(const u8* data, size_t n, u64 start)
{
    if (m_bFailed) return;
    if (start + n > m_nHashFrom) {
        size_t from = start >= m_nHashFrom ? 0 : static_cast<size_t>(m_nHashFrom - start);
        u64 h = m_nHash;
        for (size_t i = from; i < n; ++i) {
            h ^= data[i];
            h *= 0x100000001b3ULL;
        }
        m_nHash = h;
    }
    if (n && std::fwrite(data, 1, n, m_pFile) != n) {
        m_bFailed = true;
        return;
    }
    const u64 done = start + n;
    if (done - m_nSynced >= (2u << 20)) {
        if (std::fflush(m_pFile) != 0) {
            m_bFailed = true;
            return;
        }
        ::sync_file_range(::fileno(m_pFile), static_cast<off64_t>(m_nSynced), static_cast<off64_t>(done - m_nSynced),
                          SYNC_FILE_RANGE_WRITE);
        m_nSynced = done;
    }
}

void RW_Writer::HandOff(bool last)
{
    const u8* data = m_oBuffer[m_nCurrent].data();
    const size_t n = m_nFill;
    const u64 start = m_nWritten - n;
    if (last && !m_pWorker) {
        Process(data, n, start);  // a small file: no helper thread
        m_nFill = 0;
        if (m_bFailed) throw m_nFailure;
        return;
    }
    if (!m_pWorker) {
        m_pWorker = new Worker();
        m_oBuffer[1].resize(m_oBuffer[0].size());
        Worker* w = m_pWorker;
        w->thread = std::thread([this, w] {
            std::unique_lock<std::mutex> l(w->lock);
            for (;;) {
                w->wake.wait(l, [w] { return w->pending || w->stop; });
                if (w->pending) {
                    const u8* d = w->data;
                    const size_t size = w->size;
                    const u64 at = w->start;
                    l.unlock();
                    Process(d, size, at);
                    l.lock();
                    w->pending = false;
                    w->wake.notify_all();
                } else if (w->stop) {
                    return;
                }
            }
        });
    }
    {
        std::unique_lock<std::mutex> l(m_pWorker->lock);
        m_pWorker->wake.wait(l, [this] { return !m_pWorker->pending; });
        if (m_bFailed) throw m_nFailure;
        if (n) {
            m_pWorker->data = data;
            m_pWorker->size = n;
            m_pWorker->start = start;
            m_pWorker->pending = true;
        }
    }
    m_pWorker->wake.notify_all();
    m_nCurrent ^= 1;
    m_nFill = 0;
    if (last) {
        std::unique_lock<std::mutex> l(m_pWorker->lock);
        m_pWorker->wake.wait(l, [this] { return !m_pWorker->pending; });
        if (m_bFailed) throw m_nFailure;
    }
}

void RW_Writer::Append(const void* data, size_t n)
{
    const u8* p = static_cast<const u8*>(data);
    while (n) {
        if (m_nFill == m_oBuffer[m_nCurrent].size()) HandOff(false);
        size_t take = m_oBuffer[m_nCurrent].size() - m_nFill;
        if (take > n) take = n;
        std::memcpy(m_oBuffer[m_nCurrent].data() + m_nFill, p, take);
        m_nFill += take;
        p += take;
        n -= take;
        m_nWritten += take;
    }
}

void RW_Writer::Flush()
{
    HandOff(true);
    if (std::fflush(m_pFile) != 0) throw m_nFailure;
}

bool RW_HashHasOwnBytes(u32 securityWord)
{
    if ((securityWord & ENG_SECURITY_ALGO_MASK) == ENG_ALGO_NONE) return true;
    return (securityWord & ENG_SECURITY_KEYLEN_MASK) == ENG_WRAPPEDKEY_LENGTH;
}

void RW_FinishHeader(FILE* file, u64 hash, u32 count, u32 reserved, u32 securityWord)
{
    u8 b[8];
    ENG_PutU32(b, count);
    ENG_PutU32(b + 4, reserved);
    if (std::fseek(file, ENG_OFS_COUNT, SEEK_SET) != 0) throw 644;
    if (std::fwrite(b, sizeof b, 1, file) != 1) throw 645;
    if (RW_HashHasOwnBytes(securityWord)) {
        if (hash == 0) throw 633;
        ENG_PutU64(b, hash);
        if (std::fseek(file, ENG_OFS_HASH, SEEK_SET) != 0) throw 644;
        if (std::fwrite(b, sizeof b, 1, file) != 1) throw 645;
    }
    if (std::fflush(file) != 0) throw 645;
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
