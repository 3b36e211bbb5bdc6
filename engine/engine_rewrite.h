// Helpers of the whole-file rewrites (sort, password set and removal, merge): the file read
// into memory, the checked scan of its record headers, the sort key of a field and a
// buffered writer.  Every failure is raised as a message id (the caller's catch shows it).
#pragma once
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dbformat.h"
#include "osal.h"
#include "osal_replace.h"
#include "qbtypes.h"
#include "strres_ids.h"

// One record of a file held in memory.
struct RW_RECORD {
    u32 offset;  // first byte of the record
    u32 stored;  // stored data length (the data follows the 30-byte header)
    u8 flag;
    u8 count;
};

// An array of n trivially copyable elements in memory of OSAL_AllocLarge (not initialised);
// empty after a failed allocation.
template <typename T>
class RW_LargeArray {
public:
    RW_LargeArray() = default;
    explicit RW_LargeArray(size_t n) { Reset(n); }
    ~RW_LargeArray() { Reset(0); }
    RW_LargeArray(const RW_LargeArray&) = delete;
    RW_LargeArray& operator=(const RW_LargeArray&) = delete;
    // Frees the elements held and takes room for n (false when there is none).
    bool Reset(size_t n)
    {
        if (m_pData) OSAL_FreeLarge(m_pData, m_nSize * sizeof(T));
        m_pData = nullptr;
        m_nSize = 0;
        if (n == 0 || n > static_cast<size_t>(-1) / sizeof(T)) return n == 0;
        m_pData = static_cast<T*>(OSAL_AllocLarge(n * sizeof(T)));
        if (m_pData) m_nSize = n;
        return m_pData != nullptr;
    }
    void Swap(RW_LargeArray& other)
    {
        std::swap(m_pData, other.m_pData);
        std::swap(m_nSize, other.m_nSize);
    }
    T* data() const { return m_pData; }
    size_t size() const { return m_nSize; }
    T& operator[](size_t i) const { return m_pData[i]; }

private:
    T* m_pData = nullptr;
    size_t m_nSize = 0;
};

// A whole file in memory.
class RW_Image {
public:
    const u8* data() const { return m_oData.data(); }
    u64 size() const { return m_oData.size(); }
    void clear() { m_oData.Reset(0); }
    RW_LargeArray<u8> m_oData;
};

// Reads the whole open file from offset 0 (a database is at most 4 GiB) and splits its record
// area [start, size) into records, each piece of the file as soon as it is read (while it is
// still in the processor's cache).  Raises 644 when the file cannot be sized or positioned,
// 637 for a short read or a start outside the file; a record whose header is cut off raises
// 631, one whose stored length is above the largest record or runs past the end of the file
// 643: a damaged record ends a rewrite, it never drops the records behind it.
void RW_ReadRecords(FILE* file, u64 start, RW_Image& image, std::vector<RW_RECORD>& records);

// Whether the record chain of an open file reaches its end exactly: from start, every record
// header is whole and every stored length (at most the largest record) ends inside the file.
// Reads the file in large pieces from start.  Raises 644/637 when it cannot be read.
bool RW_RecordsReachEnd(FILE* file, u64 start, u64 size);

// Whether a record's plain data holds count fields of length 1..255 that exactly fill it.
bool RW_PlainFieldsFit(const u8* data, u32 length, u32 count);

// Sort key of field `index` of a record's plain data: the field's bytes up to and including
// its first NUL (or all of them), and its length byte.  Comparing (bytes, length byte)
// lexicographically is the same as comparing the two fields byte by byte over the shorter
// length byte, stopping at a NUL, the smaller length byte deciding a tie.  A missing field
// (or one running past the data) counts as the empty field 01 00.
struct RW_KEY {
    const u8* bytes;
    u32 size;
    u32 lengthByte;
};
RW_KEY RW_FieldKey(const u8* data, u32 length, u32 count, u32 index);
int RW_CompareKeys(const RW_KEY& a, const RW_KEY& b);

// A thread that runs one job at a time for its owner.  Hand() is the one hand-over: it
// waits until the job handed before is done, then gives the thread the next one; Wait()
// waits until the job at hand is done.  The destructor waits for it too, then stops and
// joins the thread, so nothing a job uses may go away before its helper does.
class RW_HelperThread {
public:
    RW_HelperThread();
    ~RW_HelperThread();
    RW_HelperThread(const RW_HelperThread&) = delete;
    RW_HelperThread& operator=(const RW_HelperThread&) = delete;
    void Hand(std::function<void()> job);
    void Wait();

private:
    void Run();

    std::mutex m_oLock;
    std::condition_variable m_oWake;
    std::function<void()> m_oJob;  // the job at hand, empty when none
    bool m_bStop = false;
    std::thread m_oThread;  // last: started when everything it uses is ready
};

// How many threads a rewrite may use beside its own for work that splits into batches: the
// machine's processors, at most 8.
unsigned RW_Helpers();

// Batches of one job: job(b) for b = 0 .. count-1, run on helper threads in any order while
// the caller takes them in order.  Take(b) waits until batch b is done and raises its failure
// there, in the caller's thread (a message id the job raised; failure for anything else it
// threw, a failed allocation among them), so the first failure in batch order is the one
// raised, as when the batches ran one after the other.  With ahead > 0 no batch starts more
// than ahead batches beyond the one taken last (what the finished batches hold stays
// bounded).  A single batch, or a machine with one processor, runs in the caller's thread
// within Take.  The destructor starts no further batch and waits for those running, so a
// caller that stops early (a cancel, a failure) just lets it go.
class RW_Batches {
public:
    RW_Batches(size_t count, std::function<void(size_t)> job, int failure, size_t ahead = 0);
    ~RW_Batches();
    RW_Batches(const RW_Batches&) = delete;
    RW_Batches& operator=(const RW_Batches&) = delete;
    void Take(size_t b);
    // Takes every batch not taken yet.
    void TakeAll();

private:
    void Run();
    void Do(size_t b);

    const size_t m_nCount;
    const std::function<void(size_t)> m_oJob;
    const int m_nFailure;
    const size_t m_nAhead;
    std::mutex m_oLock;
    std::condition_variable m_oWake;
    std::vector<int> m_oFailure;  // per batch: 0, or the id Take raises
    std::vector<char> m_oDone;    // per batch: finished
    size_t m_nNext = 0;           // the next batch to start
    size_t m_nTaken = 0;          // batches taken so far
    bool m_bStop = false;
    std::vector<std::thread> m_oThreads;  // last: started when everything they use is ready
};

// Sorted runs [begin, end) of one array, in order and not overlapping.
struct RW_RUN {
    size_t begin, end;
};

// Merges the sorted runs of items pair by pair, the pairs of a round side by side on helper
// threads, into one sorted run from 0 of all their items, which it returns the length of.
// items and other (room for as many items) trade their memory every round, so the result is
// in items.  less must be a strict order in which no two items tie (a position as the last
// key): then the result does not depend on how the runs were cut.
template <typename T, typename Less>
size_t RW_MergeRuns(RW_LargeArray<T>& items, RW_LargeArray<T>& other, std::vector<RW_RUN> runs, const Less& less)
{
    while (runs.size() > 1) {
        // Pair p goes where its first run's items start in the packed order.
        std::vector<RW_RUN> merged((runs.size() + 1) / 2);
        size_t at = 0;
        for (size_t p = 0; p < merged.size(); ++p) {
            size_t n = runs[2 * p].end - runs[2 * p].begin;
            if (2 * p + 1 < runs.size()) n += runs[2 * p + 1].end - runs[2 * p + 1].begin;
            merged[p] = RW_RUN{at, at + n};
            at += n;
        }
        T* const from = items.data();
        T* const to = other.data();
        RW_Batches pairs(
            merged.size(),
            [&](size_t p) {
                const RW_RUN& a = runs[2 * p];
                if (2 * p + 1 == runs.size()) {
                    std::copy(from + a.begin, from + a.end, to + merged[p].begin);
                    return;
                }
                const RW_RUN& b = runs[2 * p + 1];
                std::merge(from + a.begin, from + a.end, from + b.begin, from + b.end, to + merged[p].begin, less);
            },
            MSGID_NOT_ENOUGH_MEMORY_PERFOM);
        pairs.TakeAll();
        runs.swap(merged);
        items.Swap(other);
    }
    if (runs.empty()) return 0;
    if (runs.front().begin != 0) std::copy(items.data() + runs.front().begin, items.data() + runs.front().end, items.data());
    return runs.front().end - runs.front().begin;
}

// Sorts the n items of items (less as for RW_MergeRuns; other: room for n) in batches of at
// least minBatch on helper threads, then merges them.
template <typename T, typename Less>
void RW_SortInParallel(RW_LargeArray<T>& items, RW_LargeArray<T>& other, size_t n, const Less& less,
                       size_t minBatch = 4096)
{
    const size_t parts = 2 * static_cast<size_t>(RW_Helpers());
    const size_t per = std::max(minBatch, (n + parts - 1) / parts);
    std::vector<RW_RUN> runs;
    for (size_t b = 0; b < n; b += per) runs.push_back(RW_RUN{b, std::min(n, b + per)});
    RW_Batches sorts(
        runs.size(), [&](size_t b) { std::sort(items.data() + runs[b].begin, items.data() + runs[b].end, less); },
        MSGID_NOT_ENOUGH_MEMORY_PERFOM);
    sorts.TakeAll();
    RW_MergeRuns(items, other, std::move(runs), less);
}

// Appends to an open file through two large buffers.  A failed write raises (FailureRaise,
// with the errno of the failing call) recordsFailure for the records, headerFailure for the
// header and descriptor table (the bytes before StartRecords; a writer that never calls it
// writes records only).  The two parts are written by calls of their own, so the stage is
// always the one that failed.  Once the header is written, StartHash() makes it hash every later byte (the data
// area) with FNV-1a 64-bit.  A full buffer is hashed by one helper thread and written by
// another, side by side, while the next one fills (the hash is strictly sequential: this
// keeps it off the caller's path, and the write off the hash's), and finished parts are
// handed to the system's write-out early and, every 8 MiB, fsynced on a third thread while
// the writing goes on, so that the final fsync has little left to wait for (a failure of
// such an fsync fails the writer).  Small files are written without helper threads.
//
// Flush() ends the writer: everything is written, the helper threads have ended and the
// stream is flushed.  A writer must end (Flush, or its destructor) before its file is
// committed or discarded: the write thread writes to the file until then.
//
// A mirror (MirrorTo, before the first byte) gets every byte the file gets, at the same
// place, from a helper thread of its own (handed to the system's write-out as the file is when
// it is to be made durable).  Its failure is kept apart: the file is written on, and MirrorError() tells the
// errno of the mirror's first failing call (0: none) once the writer has ended.
class RW_Writer {
public:
    RW_Writer(FILE* file, int recordsFailure, int headerFailure = MSGID_CANT_WRITE_DATABASE_HEADER,
              size_t bufferSize = 1u << 20);
    ~RW_Writer();
    RW_Writer(const RW_Writer&) = delete;
    RW_Writer& operator=(const RW_Writer&) = delete;
    void Append(const void* data, size_t n);
    // Room for n more bytes (at most the buffer size) in one piece, filled by the caller and
    // then taken with Commit(used), used <= n.
    u8* Room(size_t n);
    void Commit(size_t used);
    // Writes everything out, ends the helper threads and flushes the stream; Hash() is
    // complete afterwards.
    void Flush();
    void StartHash();
    void MirrorTo(FILE* mirror, bool writeOutEarly)
    {
        m_pMirror = mirror;
        m_bMirrorEarly = writeOutEarly;
    }
    int MirrorError() const { return m_nMirrorError; }
    // The bytes appended from here on are the records.
    void StartRecords() { m_nRecordsFrom = m_nWritten; }
    u64 Hash() const { return m_nHash; }
    u64 Written() const { return m_nWritten; }

private:
    void HandOff(bool last);
    void HashPart(const u8* data, size_t n, u64 start);
    void WritePart(const u8* data, size_t n, u64 start);
    void MirrorPart(const u8* data, size_t n, u64 start);
    bool Write(const u8* data, size_t n, u64 start);
    [[noreturn]] void Raise() const;

    FILE* m_pFile;
    int m_nRecordsFailure;
    int m_nHeaderFailure;
    u64 m_nRecordsFrom;  // file offset of the first record byte
    std::vector<u8> m_oBuffer[2];
    int m_nCurrent;
    size_t m_nFill;
    u64 m_nWritten;  // bytes appended
    u64 m_nHashFrom;  // file offset from which bytes are hashed (all ones: none)
    u64 m_nHash;
    u64 m_nSynced;    // bytes handed to early write-out
    u64 m_nDurable;   // bytes handed to an early fsync
    std::atomic<bool> m_bFailed;  // set by the write thread (after the two below), read after a hand-over
    std::atomic<bool> m_bSyncing;  // the sync thread is at work
    std::atomic<int> m_nSyncError;  // errno of a failed early sync (0: none)
    bool m_bHeaderFailed;  // with the failure: whether it was a write of header bytes
    int m_nError;          // with the failure: the errno of the failing call
    std::unique_ptr<RW_HelperThread> m_pHasher;  // hashes the buffers in order
    std::unique_ptr<RW_HelperThread> m_pWriter;  // writes them in order, beside the hash
    std::unique_ptr<RW_HelperThread> m_pSyncer;  // makes what is written durable, beside both
    FILE* m_pMirror = nullptr;
    bool m_bMirrorEarly = false;  // the mirror's parts go to early write-out
    u64 m_nMirrorSynced = 0;  // mirror bytes handed to early write-out
    int m_nMirrorError = 0;   // written by the mirror thread, read after a hand-over
    std::unique_ptr<RW_HelperThread> m_pMirrorWriter;  // writes the mirror, beside the others
};

// After the writer's Flush: count and reserved word at offset 8 and the data area's hash
// (the writer's) at 68 when the header has bytes for it; a hash of 0 raises 633.  Raises
// 644/645 (a failed write with its errno).
void RW_FinishHeader(FILE* file, u64 hash, u32 count, u32 reserved, u32 securityWord);

// The new file of a rewrite is an atomic replacement of the operating-system layer
// (osal_replace.h); these steps raise its failures as message ids.
//
// A new file in folder (the private temporary folder of a merge's copy), or beside the file
// target names in the end.  Raise 619.
// Beside a target that may not be written (OSAL_MayWrite) raises 622 instead.
void RW_CreateTemp(const char* folder, OSAL_REPLACEMENT& temp);
void RW_CreateTempBeside(const char* target, OSAL_REPLACEMENT& temp);
// Raises 622 (with the errno) when the file at path exists and may not be written: every
// change of a database checks this before its work starts.
void RW_CheckWritable(const char* path);
// Puts the finished file in place of target (OSAL_CommitReplacement): raises 645 when it
// cannot be made durable, 627 when it cannot be named or renamed, each with the stage and
// the errno of the failing call (FailureRaise).  On failure the target
// stays as it was and the new file is gone.  keepMode false leaves the new file's own mode
// (0600).
void RW_CommitTemp(OSAL_REPLACEMENT& temp, const char* target, bool keepMode = true);
// The same, returning the id instead of raising it: 0 when the file is in place, else 645 or
// 627 (not shown; temp.Name(target) is the file the message names).
int RW_Commit(OSAL_REPLACEMENT& temp, const char* target);

// Puts a record header into out (30 bytes).
void RW_PutRecordHeader(u8* out, u8 flag, u8 count, u32 stored, const u8* id, s64 time);
