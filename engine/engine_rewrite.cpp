// Helpers of the whole-file rewrites (see engine_rewrite.h).
#include "engine_rewrite.h"

#include "failure.h"
#include "glb.h"
#include "osal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <cstring>
#include <new>

void RW_ReadRecords(FILE* file, u64 start, RW_Image& image, std::vector<RW_RECORD>& records)
{
    image.clear();
    records.clear();
    const long long length = OSAL_FSize(file);
    if (length < 0) throw MSGID_CANT_POSITION_FILE_POINTER;
    const u64 size = static_cast<u64>(length);
    if (size > 0xFFFFFFFFull) throw MSGID_CANT_READ_DATABASE_HEADER;
    if (start < ENG_HEADER_SIZE || start > size) throw MSGID_CANT_READ_DATABASE_HEADER;
    if (!image.m_oData.Reset(static_cast<size_t>(size))) throw MSGID_CANT_READ_DATABASE_HEADER;
    // A record takes at least its header: this bounds the count.
    try {
        records.reserve(static_cast<size_t>((size - start) / ENG_REC_HEADER_SIZE));
    } catch (const std::bad_alloc&) {
        throw MSGID_CANT_READ_RECORD_CONTENT;
    }
    if (std::fseek(file, 0, SEEK_SET) != 0) throw MSGID_CANT_POSITION_FILE_POINTER;
    u8* const data = image.m_oData.data();
    constexpr u64 kPiece = 1u << 20;
    u64 have = 0;   // bytes read
    u64 p = start;  // the next record header
    while (have < size) {
        const size_t n = static_cast<size_t>(std::min(kPiece, size - have));
        if (OSAL_FRead(data + have, 1, n, file) != n) throw MSGID_CANT_READ_DATABASE_HEADER;
        have += n;
        // The records whose headers are in: their lengths are checked against the whole file.
        while (p < size && (have == size || p + ENG_REC_HEADER_SIZE <= have)) {
            if (size - p < ENG_REC_HEADER_SIZE) throw MSGID_CANT_READ_RECORD_HEADER;
            const u8* h = data + p;
            const u32 stored = ENG_GetU32(h + ENG_REC_OFS_LENGTH);
            if (stored > ENG_MAX_STORED_DATA || stored > size - p - ENG_REC_HEADER_SIZE)
                throw MSGID_CANT_READ_RECORD_CONTENT;
            records.push_back(RW_RECORD{static_cast<u32>(p), stored, h[ENG_REC_OFS_FLAG], h[ENG_REC_OFS_COUNT]});
            p += ENG_REC_HEADER_SIZE + static_cast<u64>(stored);
        }
    }
}

bool RW_RecordsReachEnd(FILE* file, u64 start, u64 size)
{
    if (start > size) return false;
    if (fseeko(file, static_cast<off_t>(start), SEEK_SET) != 0) throw MSGID_CANT_POSITION_FILE_POINTER;
    std::vector<u8> buffer(1u << 16);
    u64 p = start;          // the next record header
    u64 have = start;       // file offset of the buffer's end
    size_t fill = 0;        // bytes in the buffer, ending at have
    while (p < size) {
        if (size - p < ENG_REC_HEADER_SIZE) return false;  // a cut record header
        if (p + ENG_REC_HEADER_SIZE > have || p < have - fill) {
            // Read on from the header: the records between were passed over.
            if (p != have && fseeko(file, static_cast<off_t>(p), SEEK_SET) != 0) throw MSGID_CANT_POSITION_FILE_POINTER;
            const size_t want = static_cast<size_t>(std::min<u64>(buffer.size(), size - p));
            if (OSAL_FRead(buffer.data(), 1, want, file) != want) throw MSGID_CANT_READ_DATABASE_HEADER;
            fill = want;
            have = p + want;
        }
        const u8* h = buffer.data() + (fill - static_cast<size_t>(have - p));
        const u32 stored = ENG_GetU32(h + ENG_REC_OFS_LENGTH);
        if (stored > ENG_MAX_STORED_DATA || stored > size - p - ENG_REC_HEADER_SIZE) return false;
        p += ENG_REC_HEADER_SIZE + static_cast<u64>(stored);
    }
    return true;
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

RW_HelperThread::RW_HelperThread() : m_oThread([this] { Run(); }) {}

RW_HelperThread::~RW_HelperThread()
{
    {
        std::unique_lock<std::mutex> lock(m_oLock);
        m_oWake.wait(lock, [this] { return !m_oJob; });
        m_bStop = true;
    }
    m_oWake.notify_all();
    m_oThread.join();
}

void RW_HelperThread::Hand(std::function<void()> job)
{
    {
        std::unique_lock<std::mutex> lock(m_oLock);
        m_oWake.wait(lock, [this] { return !m_oJob; });
        m_oJob = std::move(job);
    }
    m_oWake.notify_all();
}

void RW_HelperThread::Wait()
{
    std::unique_lock<std::mutex> lock(m_oLock);
    m_oWake.wait(lock, [this] { return !m_oJob; });
}

void RW_HelperThread::Run()
{
    std::unique_lock<std::mutex> lock(m_oLock);
    for (;;) {
        m_oWake.wait(lock, [this] { return m_oJob || m_bStop; });
        if (!m_oJob) return;  // stopped with nothing at hand
        std::function<void()> job = m_oJob;
        lock.unlock();
        job();
        lock.lock();
        m_oJob = nullptr;
        m_oWake.notify_all();
    }
}

unsigned RW_Helpers()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n > 8 ? 8 : n;
}

RW_Batches::RW_Batches(size_t count, std::function<void(size_t)> job, int failure, size_t ahead)
    : m_nCount(count), m_oJob(std::move(job)), m_nFailure(failure), m_nAhead(ahead), m_oFailure(count, 0),
      m_oDone(count, 0)
{
    const unsigned helpers = RW_Helpers();
    if (count < 2 || helpers < 2) return;  // Take runs the batches
    const size_t threads = count < helpers ? count : helpers;
    try {
        for (size_t i = 0; i < threads; ++i) m_oThreads.emplace_back([this] { Run(); });
    } catch (...) {
        // Fewer threads than asked for: those there are do the work (none: Take does).
    }
}

RW_Batches::~RW_Batches()
{
    {
        std::lock_guard<std::mutex> lock(m_oLock);
        m_bStop = true;
    }
    m_oWake.notify_all();
    for (std::thread& t : m_oThreads) t.join();
}

void RW_Batches::Do(size_t b)
{
    int failed = 0;
    try {
        m_oJob(b);
    } catch (int id) {
        failed = id ? id : m_nFailure;
    } catch (...) {
        failed = m_nFailure;
    }
    std::lock_guard<std::mutex> lock(m_oLock);
    m_oFailure[b] = failed;
    m_oDone[b] = 1;
}

void RW_Batches::Run()
{
    std::unique_lock<std::mutex> lock(m_oLock);
    for (;;) {
        m_oWake.wait(lock, [this] {
            return m_bStop || m_nNext >= m_nCount || !m_nAhead || m_nNext < m_nTaken + m_nAhead;
        });
        if (m_bStop || m_nNext >= m_nCount) return;
        const size_t b = m_nNext++;
        lock.unlock();
        Do(b);
        lock.lock();
        m_oWake.notify_all();
    }
}

void RW_Batches::Take(size_t b)
{
    if (b >= m_nCount) return;
    std::unique_lock<std::mutex> lock(m_oLock);
    if (b + 1 > m_nTaken) m_nTaken = b + 1;
    if (m_oThreads.empty()) {
        if (!m_oDone[b]) {
            lock.unlock();
            Do(b);
            lock.lock();
        }
    } else {
        m_oWake.notify_all();  // the window moved on
        m_oWake.wait(lock, [this, b] { return m_oDone[b] != 0; });
    }
    if (const int id = m_oFailure[b]) throw id;
}

void RW_Batches::TakeAll()
{
    for (size_t b = m_nTaken; b < m_nCount; ++b) Take(b);
}

RW_Writer::RW_Writer(FILE* file, int recordsFailure, int headerFailure, size_t bufferSize)
    : m_pFile(file), m_nRecordsFailure(recordsFailure), m_nHeaderFailure(headerFailure), m_nRecordsFrom(0),
      m_nCurrent(0), m_nFill(0), m_nWritten(0), m_nHashFrom(~0ull), m_nHash(GLB_FNV_OFFSET_BASIS), m_nSynced(0), m_nDurable(0),
      m_bFailed(false), m_bSyncing(false), m_nSyncError(0), m_bHeaderFailed(false), m_nError(0)
{
    m_oBuffer[0].resize(bufferSize ? bufferSize : 1);
}

RW_Writer::~RW_Writer()
{
    // The helper threads (if any) finish their jobs and end; the write thread first, since it
    // hands work to the sync thread.
    m_pWriter.reset();
    m_pMirrorWriter.reset();
    m_pHasher.reset();
    m_pSyncer.reset();
}

void RW_Writer::StartHash()
{
    m_nHashFrom = m_nWritten;
    m_nHash = GLB_FNV_OFFSET_BASIS;
}

// Hashes one buffer (in the hash thread, or in the caller's for small files).
void RW_Writer::HashPart(const u8* data, size_t n, u64 start)
{
    if (start + n > m_nHashFrom) {
        const size_t from = start >= m_nHashFrom ? 0 : static_cast<size_t>(m_nHashFrom - start);
        m_nHash = GLB_FNVHash(data + from, n - from, static_cast<long long>(m_nHash));
    }
}

namespace {

// Once a few megabytes beyond synced are written (done bytes in all), flushes the stream and
// hands them to the system's write-out (handed tells whether it did); the errno of a failed
// flush, else 0.
int HandToWriteOut(FILE* file, u64& synced, u64 done, bool& handed)
{
    handed = false;
    if (done - synced < (2u << 20)) return 0;
    errno = 0;
    if (OSAL_FFlush(file) != 0) return errno ? errno : EIO;
    ::sync_file_range(::fileno(file), static_cast<off64_t>(synced), static_cast<off64_t>(done - synced),
                      SYNC_FILE_RANGE_WRITE);
    synced = done;
    handed = true;
    return 0;
}

}  // namespace

// Writes one buffer (in the write thread, or in the caller's for small files) and hands
// what is written to the system's write-out every few megabytes.
void RW_Writer::WritePart(const u8* data, size_t n, u64 start)
{
    if (m_bFailed) return;
    // The header part and the records part of a buffer are written by calls of their own.
    const size_t header = start < m_nRecordsFrom ? static_cast<size_t>(std::min<u64>(m_nRecordsFrom - start, n)) : 0;
    if (!Write(data, header, start) || !Write(data + header, n - header, start + header)) return;
    const u64 done = start + n;
    bool handed = false;
    if (const int error = HandToWriteOut(m_pFile, m_nSynced, done, handed)) {
        m_nError = error;
        m_bHeaderFailed = done <= m_nRecordsFrom;
        m_bFailed = true;
        return;
    }
    if (handed) {
        // Every few more megabytes the disk is asked, on a thread of its own, to keep what it
        // has: its caches are emptied while the next buffers are made and written, instead of
        // all at once in the final fsync.  A failure there is the writer's failure (the
        // final fsync of the same descriptor would no longer report it).
        if (done - m_nDurable >= (8u << 20) && !m_bSyncing) {
            if (!m_pSyncer) m_pSyncer.reset(new RW_HelperThread());
            m_bSyncing = true;
            m_nDurable = done;
            const int fd = ::fileno(m_pFile);
            m_pSyncer->Hand([this, fd] {
                errno = 0;
                if (OSAL_oFileIO.fsync(fd) != 0) m_nSyncError = errno ? errno : EIO;
                m_bSyncing = false;
            });
        }
    }
}

// Writes one buffer to the mirror (in the mirror thread, or in the caller's for small files).
void RW_Writer::MirrorPart(const u8* data, size_t n, u64 start)
{
    if (m_nMirrorError || !n) return;
    errno = 0;
    if (OSAL_FWrite(data, 1, n, m_pMirror) != n) {
        m_nMirrorError = errno ? errno : EIO;
        return;
    }
    bool handed = false;
    if (m_bMirrorEarly) m_nMirrorError = HandToWriteOut(m_pMirror, m_nMirrorSynced, start + n, handed);
}

bool RW_Writer::Write(const u8* data, size_t n, u64 start)
{
    errno = 0;
    if (!n || OSAL_FWrite(data, 1, n, m_pFile) == n) return true;
    m_nError = errno ? errno : EIO;
    m_bHeaderFailed = start < m_nRecordsFrom;
    m_bFailed = true;
    return false;
}

void RW_Writer::Raise() const
{
    if (m_bHeaderFailed) FailureRaise(m_nHeaderFailure, FAILURE_STAGE_HEADER, m_nError);
    FailureRaise(m_nRecordsFailure, FAILURE_STAGE_RECORDS, m_nError);
}

void RW_Writer::HandOff(bool last)
{
    const u8* data = m_oBuffer[m_nCurrent].data();
    const size_t n = m_nFill;
    const u64 start = m_nWritten - n;
    m_nFill = 0;
    if (last && !m_pHasher) {
        HashPart(data, n, start);  // a small file: no helper threads
        WritePart(data, n, start);
        if (m_pMirror) MirrorPart(data, n, start);
    } else {
        if (!m_pHasher) {
            m_oBuffer[1].resize(m_oBuffer[0].size());
            m_pHasher.reset(new RW_HelperThread());
            m_pWriter.reset(new RW_HelperThread());
            if (m_pMirror) m_pMirrorWriter.reset(new RW_HelperThread());
        }
        // The hash and the writes of a buffer run side by side; the buffer handed before is
        // free once every helper has taken this one.
        if (n) {
            m_pHasher->Hand([this, data, n, start] { HashPart(data, n, start); });
            m_pWriter->Hand([this, data, n, start] { WritePart(data, n, start); });
            if (m_pMirrorWriter) m_pMirrorWriter->Hand([this, data, n, start] { MirrorPart(data, n, start); });
        }
        m_nCurrent ^= 1;
        if (last) {
            m_pHasher->Wait();
            m_pWriter->Wait();
            if (m_pMirrorWriter) m_pMirrorWriter->Wait();
        }
    }
    if (m_bFailed) Raise();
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

u8* RW_Writer::Room(size_t n)
{
    if (m_oBuffer[m_nCurrent].size() - m_nFill < n) HandOff(false);
    return m_oBuffer[m_nCurrent].data() + m_nFill;
}

void RW_Writer::Commit(size_t used)
{
    m_nFill += used;
    m_nWritten += used;
}

void RW_Writer::Flush()
{
    HandOff(true);
    m_pHasher.reset();
    m_pWriter.reset();
    m_pMirrorWriter.reset();
    m_pSyncer.reset();
    errno = 0;
    if (m_pMirror && !m_nMirrorError && OSAL_FFlush(m_pMirror) != 0) m_nMirrorError = errno ? errno : EIO;
    if (const int error = m_nSyncError) {
        m_nError = error;
        m_bHeaderFailed = false;
        m_bFailed = true;
        Raise();
    }
    errno = 0;
    if (OSAL_FFlush(m_pFile) != 0) {
        m_nError = errno ? errno : EIO;
        m_bHeaderFailed = m_nWritten <= m_nRecordsFrom;
        m_bFailed = true;
        Raise();
    }
}

void RW_FinishHeader(FILE* file, u64 hash, u32 count, u32 reserved, u32 securityWord)
{
    u8 b[8];
    ENG_PutU32(b, count);
    ENG_PutU32(b + 4, reserved);
    const auto failed = [] { FailureRaise(MSGID_CANT_WRITE_DATABASE_HEADER, FAILURE_STAGE_HEADER, errno ? errno : EIO); };
    if (std::fseek(file, ENG_OFS_COUNT, SEEK_SET) != 0) throw MSGID_CANT_POSITION_FILE_POINTER;
    errno = 0;
    if (OSAL_FWrite(b, sizeof b, 1, file) != 1) failed();
    if (ENG_HashHasOwnBytes(securityWord)) {
        if (hash == 0) throw MSGID_CANT_WRITE_DATABASE_DIGEST;
        ENG_PutU64(b, hash);
        if (std::fseek(file, ENG_OFS_HASH, SEEK_SET) != 0) throw MSGID_CANT_POSITION_FILE_POINTER;
        errno = 0;
        if (OSAL_FWrite(b, sizeof b, 1, file) != 1) failed();
    }
    errno = 0;
    if (OSAL_FFlush(file) != 0) failed();
}

void RW_PutRecordHeader(u8* out, u8 flag, u8 count, u32 stored, const u8* id, s64 time)
{
    out[ENG_REC_OFS_FLAG] = flag;
    out[ENG_REC_OFS_COUNT] = count;
    ENG_PutU32(out + ENG_REC_OFS_LENGTH, stored);
    std::memcpy(out + ENG_REC_OFS_ID, id, ENG_ID_SIZE);
    ENG_PutU64(out + ENG_REC_OFS_TIME, static_cast<u64>(time));
}

void RW_CreateTemp(const char* folder, OSAL_REPLACEMENT& temp)
{
    if (!OSAL_BeginReplacementIn(folder, temp))
        FailureRaise(MSGID_CANT_CREATE_TEMPORARY_DATABASE, FAILURE_STAGE_CREATE, temp.error);
}

void RW_CreateTempBeside(const char* target, OSAL_REPLACEMENT& temp)
{
    if (OSAL_BeginReplacement(target, temp)) return;
    if (temp.stage == OSAL_STAGE_TARGET) FailureRaise(MSGID_CANT_OPEN_DATABASE, FAILURE_STAGE_NONE, temp.error);
    FailureRaise(MSGID_CANT_CREATE_TEMPORARY_DATABASE, FAILURE_STAGE_CREATE, temp.error);
}

void RW_CheckWritable(const char* path)
{
    if (!OSAL_MayWrite(path)) FailureRaise(MSGID_CANT_OPEN_DATABASE, FAILURE_STAGE_NONE, errno);
}

void RW_CommitTemp(OSAL_REPLACEMENT& temp, const char* target, bool keepMode)
{
    if (OSAL_CommitReplacement(temp, target, keepMode)) return;
    switch (temp.stage) {
    case OSAL_STAGE_WRITE:
    case OSAL_STAGE_FLUSH:
        FailureRaise(MSGID_CANT_WRITE_DATABASE_HEADER, FAILURE_STAGE_FLUSH, temp.error);
    case OSAL_STAGE_LINK:
        FailureRaise(MSGID_CANT_RENAME_TEMPORARY_DATABASE, FAILURE_STAGE_LINK, temp.error);
    default:
        FailureRaise(MSGID_CANT_RENAME_TEMPORARY_DATABASE, FAILURE_STAGE_RENAME, temp.error);
    }
}

int RW_Commit(OSAL_REPLACEMENT& temp, const char* target)
{
    try {
        RW_CommitTemp(temp, target);
        return 0;
    } catch (int id) {
        OSAL_DiscardReplacement(temp);
        return id;
    }
}
