// Reference models for the whole-file rewrites, written apart from the engine code:
//   - a plain reader and writer of database files (header, descriptor table, records),
//   - the FNV-1a file hash,
//   - the literal linked-list insertion of the sort and the literal id chain of the merge,
//   - an independent cipher (OpenSSL) for password-protected files.
// The tests build databases with these, run the engine on them and compare the result with
// what the models give.
#pragma once
#include <array>
#include <random>
#include <string>
#include <vector>

#include "qbtypes.h"

namespace qbref {

typedef std::vector<u8> Bytes;
typedef std::array<u8, 16> Id;

// One record as stored: header fields and the stored data bytes (plain or cipher).
struct Rec {
    u8 flag = 0;
    u8 fieldCount = 0;
    Id id{};
    s64 time = 0;
    Bytes data;
    u32 offset = 0;  // filled by parseDb
};

struct Db {
    Bytes header;  // 180 bytes
    Bytes dsc;     // descriptor table (count byte and descriptors)
    std::vector<Rec> recs;
};

// ---- little-endian helpers and files --------------------------------------------------
u32 getU32(const Bytes& b, size_t at);
u64 getU64(const Bytes& b, size_t at);
void putU32(Bytes& b, size_t at, u32 v);
void putU64(Bytes& b, size_t at, u64 v);
Bytes readBytes(const std::string& path);
void writeBytes(const std::string& path, const Bytes& bytes);
bool fileExists(const std::string& path);
// Names in a folder (no "." / "..").
std::vector<std::string> listFolder(const std::string& folder);

// ---- the file format --------------------------------------------------------------------
u64 fnv1a(const u8* data, size_t n, u64 start = 0xcbf29ce484222325ULL);
// Header of a file without password: magic, version, count, reserved, zeros.
Bytes makeHeader(u32 count, u32 reserved = 0, u32 version = 0x01040000);
// Descriptor table of String fields with the given names.
Bytes makeDescriptors(const std::vector<std::string>& names);
// Plain data of the texts (length byte counting the NUL, text, NUL).
Bytes makeFields(const std::vector<std::string>& texts);
// Whole file: the header as given, with bytes 8..11 = number of records and the hash at
// 68..75 refreshed when refreshHash is set.
Bytes buildDb(const Db& db, bool refreshHash = true);
// Splits a file; false when it is not a sound current-version file (bounded reads).
bool parseDb(const Bytes& file, Db& out);
// Texts of a plain record's fields (bounded walk).
std::vector<std::string> fieldTexts(const Rec& r);
// Hash of bytes 180.. of a file.
u64 fileHash(const Bytes& file);

// ---- independent cipher --------------------------------------------------------------------
Bytes sha256(const Bytes& data);
Bytes sha256(const std::string& text);
// AES-128-CBC, zero IV, PKCS#7; key = the first 16 bytes given.  decrypt: false on failure.
Bytes aesEncrypt(const Bytes& key16, const Bytes& plain);
bool aesDecrypt(const Bytes& key16, const Bytes& cipher, Bytes& plain);
// The record key and the key wrapping of a protected file.
struct Keys {
    Bytes dataKey;    // 32 bytes
    Bytes recordKey;  // first 16 bytes of SHA-256(dataKey)
};
// Unwraps the data key of a protected file's header with a password; false on failure or
// when the digest in the header does not match.
bool unwrapKey(const Bytes& header, const std::string& password, Keys& out);
// Sets the security block of a header for a data key wrapped under a password (flag 0x02,
// length 48, wrapped key, digest); the hash bytes are not touched by the wrap itself.
void wrapKey(Bytes& header, const Bytes& dataKey, const std::string& password);
Keys keysOf(const Bytes& dataKey);

// ---- the sort model ---------------------------------------------------------------------
// Literal list insertion: recs in reading order (plain data); returns the indexes of the
// kept records in the new order.  A record without a key field sorts as an empty field.
std::vector<size_t> refSort(const std::vector<Rec>& recs, u32 key1, bool desc1, u32 key2, bool desc2,
                            bool purge);
int refCompareFields(const Bytes& a, const Bytes& b);  // a, b: length byte then bytes
Bytes refKeyField(const Rec& r, u32 index);            // field bytes with length byte, or 01 00

// ---- the merge model --------------------------------------------------------------------
struct RefElem {
    Id id{};
    s64 time = 0;
    u32 offset = 0;
    u8 invalid = 0;
    u8 fromDesktop = 0;
    u8 deviceOnly = 0;
    size_t source = 0;  // index of the record in its side
};
struct RefMergeResult {
    std::vector<RefElem> arrival;  // arrival order without dropped elements
    std::vector<RefElem> chain;    // chain order
};
// Any sequence of (record, from desktop); source = index in the sequence.
RefMergeResult refMergeSeq(const std::vector<std::pair<Rec, bool>>& seq);
// Desktop records, then device records; source = index in its side.
RefMergeResult refMergeList(const std::vector<Rec>& desktop, const std::vector<Rec>& device);
// The records the merge writes (in order), flags already set.
std::vector<Rec> refMerge(const std::vector<Rec>& desktop, const std::vector<Rec>& device, bool purge,
                          bool dropDeviceOnly);

// ---- random databases -------------------------------------------------------------------
// Small random database with many equal keys, ids and times.
Db randomDb(std::mt19937& rng, u32 fields, u32 records, u32 idPool, u32 timePool, u32 textPool);

}  // namespace qbref
