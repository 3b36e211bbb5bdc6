// Reference models for the whole-file rewrites, written apart from the engine code, on the
// tests' own file reader (refformat.h):
//   - the literal linked-list insertion of the sort and the literal id chain of the merge,
//   - an independent cipher (OpenSSL) for password-protected files.
// The tests build databases with these, run the engine on them and compare the result with
// what the models give.
#pragma once
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "qbtypes.h"
#include "refformat.h"

namespace qbref {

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
