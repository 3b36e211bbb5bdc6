// Helpers of the whole-file rewrites (sort, password set and removal, merge): the file read
// into memory, the checked scan of its record headers, the sort key of a field and a
// buffered writer.  Every failure is raised as a message id (the caller's catch shows it).
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "dbformat.h"
#include "qbtypes.h"

// One record of a file held in memory.
struct RW_RECORD {
    u32 offset;  // first byte of the record
    u32 stored;  // stored data length (the data follows the 30-byte header)
    u8 flag;
    u8 count;
};

// Reads the whole open file from offset 0 (a database is at most 4 GiB).  Raises 644 when
// it cannot be sized or positioned, 637 for a short read.
void RW_ReadWholeFile(FILE* file, std::vector<u8>& out);

// Splits the record area [start, size) into records.  A record whose header is cut off
// raises 631, one whose stored length is above the largest record or runs past the end of
// the file raises 643: a damaged record ends a rewrite, it never drops the records behind it.
void RW_ScanRecords(const u8* file, u64 size, u64 start, std::vector<RW_RECORD>& out);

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

// Appends to an open file through a large buffer.  Raises writeFailure when a write fails.
class RW_Writer {
public:
    RW_Writer(FILE* file, int writeFailure, size_t bufferSize = 1u << 20);
    ~RW_Writer();
    RW_Writer(const RW_Writer&) = delete;
    RW_Writer& operator=(const RW_Writer&) = delete;
    void Append(const void* data, size_t n);
    // Writes the buffer out and flushes the stream.
    void Flush();
    u64 Written() const { return m_nWritten; }

private:
    FILE* m_pFile;
    int m_nFailure;
    std::vector<u8> m_oBuffer;
    size_t m_nFill;
    u64 m_nWritten;
};

// Percentage of done out of total in 64 bits; total 0 counts as done.
unsigned RW_Percent(u64 done, u64 total);

class CEngine;
// Puts the finished temporary file in place of target (flush, fsync, rename).  On failure
// shows 627 with the temporary path, removes the temporary file and returns false: the
// target stays as it was.
bool RW_Commit(CEngine& engine, FILE*& temp, std::string& tempPath, const char* target);

// Puts a record header into out (30 bytes).
void RW_PutRecordHeader(u8* out, u8 flag, u8 count, u32 stored, const u8* id, s64 time);
