// One record in memory, the buffered reader of the record walk, and the search fold table.
//
// A record keeps its fields as the plain field sequence of the file (per field a length byte
// that counts the NUL, then the text and its NUL).  It reads and writes itself at the
// position of an open database file, encrypting and decrypting as the security state of its
// database says; records handed out by the engine belong to the caller.
//
// Failures of Read (damage, not the end), Write, InvalidateRecord and ValidateRecord are
// shown at once (critical box, Ok) and raised as the integer 0.
#pragma once
#include <cstdio>

#include "dbformat.h"
#include "qbtypes.h"

class CCrypto;

// One field in place inside a record's data: the length byte (NUL included, 1 to 255) and
// that many bytes.  Only the first `length` bytes of text exist; never copy it by value.
struct RECORD_FIELD {
    u8 length;
    char text[ENG_MAX_FIELD_LENGTH];
};

// Security state of an engine; records of that engine point to it (read only).
enum : u32 {
    ENGINE_MODE_NORMAL = 0,   // decrypt on reading, encrypt on writing when a password is set
    ENGINE_MODE_ENCRYPT = 1,  // read as stored, write encrypted (a password is being set)
    ENGINE_MODE_DECRYPT = 2,  // read decrypted, write plain (a password is being removed)
};
struct ENGINE_SECURITY {
    u32 nMode;              // ENGINE_MODE_*
    u32 nAlgorithm;         // high byte of the security word kept in place (ENG_ALGO_*)
    u32 nWrappedKeyLength;  // low byte of the security word
    u8* pWrappedKey;        // new[], nWrappedKeyLength bytes (null without a password)
    u8* pKeyDigest;         // new[], ENG_DIGEST_SIZE bytes (null without a password)
    CCrypto* pDataCipher;   // null until a login or a password is set
};

// The 256-byte fold of the search: A-Z, 0x8A, 0x8C, 0x8E-0x9A... (see record.cpp).  Search
// patterns and record bytes are folded with it before they are compared.
extern const u8 ToLower[256];

// Buffered reader over an open database file for walking records.  It reads the file in
// large blocks and knows the file's size, so that a stored length can be checked against
// what is really there.  With a buffer size of 0 it reads exactly what is asked, leaving
// the stream right behind the last byte read.
class CRecordReader {
public:
    enum : u32 { DEFAULT_BUFFER = 256 * 1024 };
    explicit CRecordReader(u32 bufferSize = DEFAULT_BUFFER);
    ~CRecordReader();
    CRecordReader(const CRecordReader&) = delete;
    CRecordReader& operator=(const CRecordReader&) = delete;

    // Starts reading f at position (the size is taken now); false when the file cannot be
    // examined or positioned.
    bool Attach(FILE* f, u64 position);
    void Detach();
    FILE* File() const { return m_pFile; }
    // Exactly n bytes into out; false on a short read.
    bool Read(void* out, u32 n);
    // Passes over n bytes (at most the bytes remaining); false when there are fewer.
    bool Skip(u64 n);
    u64 Position() const { return m_nPosition; }
    u64 FileSize() const { return m_nSize; }
    u64 Remaining() const { return m_nSize > m_nPosition ? m_nSize - m_nPosition : 0; }

private:
    FILE* m_pFile;
    u8* m_pBuffer;
    u32 m_nBufferSize;
    u32 m_nHead;  // next unread byte in the buffer
    u32 m_nFill;  // bytes in the buffer
    u32 m_nChunk; // next refill size: small after Attach (a page), growing to the buffer size
    u64 m_nPosition;
    u64 m_nSize;
};

class CRecord {
public:
    explicit CRecord(const ENGINE_SECURITY* security = nullptr);
    virtual ~CRecord();
    CRecord(const CRecord&) = delete;
    CRecord& operator=(const CRecord&) = delete;

    // Appends a field whose length byte is length and whose bytes are the first length bytes
    // of text (callers pass strlen + 1 so that the NUL is included).  false (nothing added)
    // for a length of 0, a null text or a record that already holds 255 fields.
    bool AddStringField(const char* text, u8 length);
    // Appends a ready field (length byte and bytes); false as above.
    bool AddField(const RECORD_FIELD* field);
    // Walk over the fields; null after the last (and for a field that would run past the data).
    RECORD_FIELD* GetFirstField();
    RECORD_FIELD* GetNextField();

    // Reads one record at the stream's position.  false without a message at the end of the
    // file and for a record that cannot be decrypted (IsUndecryptable() then tells it apart).
    // A record cut off, a stored length above ENG_MAX_STORED_DATA or beyond the end of the
    // file, or (with a security state) fields that do not fit the data: message, raise 0.
    bool Read(FILE* stream);
    // The same through the buffered walk reader.
    bool Read(CRecordReader& reader);
    // Writes the record at the stream's position.  A non-null id replaces the record's id; a
    // time other than -1 replaces its time.  Sets the file offset: at when the caller knows
    // the stream's position (a file written only by appending), else asked of the stream.
    // *end, when given, receives the offset just behind the record.
    bool Write(FILE* stream, const u8* id, s64 time, s64 at = -1, u64* end = nullptr);
    // Stream at the record's first byte: flag 1 and the low 32 bits of the time = now - 10.
    bool InvalidateRecord(FILE* stream);
    // Stream at the record's first byte: flag 0, the id, the low 32 bits of the time = now.
    bool ValidateRecord(FILE* stream, const u8* id);

    // Listing filters: a valid record passes unless onlyInvalidated; an invalidated one only
    // with includeInvalidated.
    bool PassesFilter(bool includeInvalidated, bool onlyInvalidated) const;
    // Filters and the folded pattern anywhere in the plain field sequence (length bytes and
    // NULs included).  The pattern must be folded already; an empty one matches every record
    // that passes the filters.
    bool Match(const u8* pattern, u32 length, bool includeInvalidated, bool onlyInvalidated) const;
    // Private form: count, 3 zeros, data length (u32), data, 3 zeros; *size = length + 11.
    u8* ConvertRecordToPrivateClipBoard(u32* size);
    // Every field's text and a TAB, then a NUL; *size without the NUL.
    u8* ConvertRecordToTextClipBoard(u32* size);

    // True when the last Read stopped at a record whose data could not be decrypted.
    bool IsUndecryptable() const { return m_bUndecryptable; }
    // Whether count fields of length 1..255 exactly fill the length bytes of data (and, with
    // requireNul, each ends in a NUL).
    static bool CheckFieldSequence(const u8* data, u32 length, u32 count, bool requireNul);
    // Replaces the data by a copy of a checked field sequence.
    void SetData(const u8* data, u32 length, u8 count);
    // Empties the record: no fields, valid, id all 0xFF, time 0, offset 0.
    void Clear();

    u8 m_nFieldCount;
    u32 m_nDataLength;
    u8* m_pData;  // new[], the plain field sequence (always followed by one spare NUL); null when empty
    u8 m_nValid;  // ENG_REC_VALID or ENG_REC_INVALID
    u8 m_oID[ENG_ID_SIZE];
    s64 m_nTime;
    u32 m_nCursor;
    s64 m_nFileOffset;
    const ENGINE_SECURITY* m_pSecurity;  // null: read and written exactly as stored

private:
    template <class SOURCE>
    bool ReadFrom(SOURCE& source);
    bool Reserve(u32 length);
    bool AppendField(const u8* bytes, u8 length);

    u32 m_nCapacity;  // bytes allocated for m_pData (without the spare NUL)
    bool m_bUndecryptable;
};
