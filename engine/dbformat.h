// The database file (".qbd"): every offset, width and constant of its layout.
//
// The same bytes are read and written by the companion application on the device, so
// nothing here may change.  All integers are little-endian, all texts UTF-8 with their NUL.
//
//   header            bytes 0..179 (ENG_HEADER_SIZE)
//   descriptor table  from byte 180: count byte, then per descriptor
//                     type(1) rank word(4) column width(2) name length(1) name(name length)
//   records           one after the other up to the end of the file:
//                     flag(1) field count(1) stored length(4) id(16) time(8) data(stored length)
//
// There is no index, no free list and no trailer.  The end of the records is the end of the
// file; a record cut off before it is damage, not the end.
#pragma once
#include "qbtypes.h"

// ---- header ----------------------------------------------------------------------------
enum : u32 {
    ENG_MAGIC = 0xDB55DB55u,
    ENG_VERSION = 0x01040000u,           // current format
    ENG_VERSION_PREVIOUS = 0x01030000u,  // 4-byte ids and times (converted on request)
};

enum : u32 {
    ENG_HEADER_SIZE = 180,
    ENG_OFS_MAGIC = 0,
    ENG_OFS_VERSION = 4,
    ENG_OFS_COUNT = 8,
    ENG_OFS_RESERVED = 12,
    ENG_OFS_SECURITY = 16,    // security word: high byte algorithm flag, low byte key length
    ENG_OFS_WRAPPEDKEY = 20,  // wrapped data key, then zeros up to ENG_OFS_DIGEST
    ENG_WRAPPEDKEY_AREA = 128,
    ENG_OFS_HASH = 68,        // file hash, inside the key area behind a 48-byte wrapped key
    ENG_HASH_SIZE = 8,
    ENG_OFS_DIGEST = 148,     // digest of the data key
    ENG_DIGEST_SIZE = 32,
    ENG_SECURITY_BLOCK = 164,  // security word + key area + digest (16..179)
    ENG_SECURITY_TAIL = 160,   // key area + digest, all zero without a password
    ENG_DATA_START = 180,      // the hashed data area runs from here to the end of the file
    ENG_HASH_CHUNK = 32768,
};

// Security word.  Bits 8 to 23 are written 0 and ignored when read.
enum : u32 {
    ENG_SECURITY_ALGO_MASK = 0xFF000000u,
    ENG_SECURITY_KEYLEN_MASK = 0x000000FFu,
    ENG_ALGO_NONE = 0x00000000u,
    ENG_ALGO_DIGEST16 = 0x01000000u,  // honoured by the writer, never set by this system
    ENG_ALGO_DIGEST32 = 0x02000000u,  // password set, 32-byte digest
    ENG_WRAPPEDKEY_LENGTH = 48,       // the only length at which the hash has its own bytes
    ENG_DATAKEY_LENGTH = 32,
};

// Whether the header of a file with this security word holds the file hash in bytes of its
// own: without a password (bytes 20..179 are free) or behind a wrapped key of 48 bytes; a
// wrapped key of another length covers them, and no hash is written.
inline bool ENG_HashHasOwnBytes(u32 securityWord)
{
    if ((securityWord & ENG_SECURITY_ALGO_MASK) == ENG_ALGO_NONE) return true;
    return (securityWord & ENG_SECURITY_KEYLEN_MASK) == ENG_WRAPPEDKEY_LENGTH;
}

// ---- descriptor table -------------------------------------------------------------------
enum : u32 {
    ENG_DSC_OFS_TYPE = 0,
    ENG_DSC_OFS_RANK = 1,
    ENG_DSC_OFS_WIDTH = 5,
    ENG_DSC_OFS_NAMELEN = 7,
    ENG_DSC_HEADER_SIZE = 8,   // type, rank word, width, name length
    ENG_DSC_UPDATE_SIZE = 7,   // rewritten in place: type, rank word, width
    ENG_DSC_RANK_MASK = 0xFFu, // low byte of the rank word: 1-based display rank, 0 = none
    ENG_MAX_FIELDS = 255,
    ENG_MAX_NAME_TEXT = 254,   // name bytes without the NUL
};

// ---- records ----------------------------------------------------------------------------
enum : u32 {
    ENG_REC_OFS_FLAG = 0,
    ENG_REC_OFS_COUNT = 1,
    ENG_REC_OFS_LENGTH = 2,
    ENG_REC_OFS_ID = 6,
    ENG_REC_OFS_TIME = 22,
    ENG_REC_HEADER_SIZE = 30,
    ENG_ID_SIZE = 16,
    ENG_REC_VALID = 0,
    ENG_REC_INVALID = 1,
    ENG_MAX_FIELD_LENGTH = 255,           // a field's length byte, NUL included
    ENG_MAX_PLAIN_DATA = 255 * 256,       // 255 fields of length byte + 255 bytes
    ENG_MAX_STORED_DATA = 255 * 256 + 16, // its cipher text
    ENG_INVALIDATE_BACKDATE = 10,         // an invalidated record is dated 10 s before now
    ENG_MAX_OFFSET = 0xFFFFFFFFu,         // record offsets are 32-bit values
};

// ---- previous format (version 0x01030000) -----------------------------------------------
enum : u32 {
    ENG_V13_REC_OFS_ID = 6,    // i32, negative = no id
    ENG_V13_REC_OFS_TIME = 10, // u32 Unix seconds
    ENG_V13_REC_HEADER_SIZE = 14,
    ENG_V13_HEADER_COPY = 172, // header bytes 8..179, copied as they are
};

// ---- side files ---------------------------------------------------------------------------
#define ENG_HEADERCOPY_SUFFIX "d"  // /a/b.qbd -> /a/b.qbdd holds the first 180 bytes

// ---- listing and clipboard ------------------------------------------------------------------
enum : u32 {
    ENG_PATTERN_MAX = 32,     // a longer search pattern is cut to this many bytes
    ENG_PAGE_RECORDS = 51,    // records per page of the record list
    ENG_CLIP_HEADER = 8,      // private clipboard form: count, 3 zeros, data length (u32)
    ENG_CLIP_TRAILER = 3,     // then the data, then 3 zero bytes
};

// ---- little-endian access -------------------------------------------------------------------
inline u16 ENG_GetU16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }
inline u32 ENG_GetU32(const u8* p)
{
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}
inline u64 ENG_GetU64(const u8* p)
{
    return static_cast<u64>(ENG_GetU32(p)) | (static_cast<u64>(ENG_GetU32(p + 4)) << 32);
}
inline void ENG_PutU16(u8* p, u16 v)
{
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}
inline void ENG_PutU32(u8* p, u32 v)
{
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
    p[2] = static_cast<u8>(v >> 16);
    p[3] = static_cast<u8>(v >> 24);
}
inline void ENG_PutU64(u8* p, u64 v)
{
    ENG_PutU32(p, static_cast<u32>(v));
    ENG_PutU32(p + 4, static_cast<u32>(v >> 32));
}
