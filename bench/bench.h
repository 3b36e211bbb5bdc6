// The engine benchmark: the deterministic generator of contact databases and CSV files, and
// the small helpers the measurements share.
#pragma once
#include <string>

#include "qbtypes.h"

namespace bench {

enum : u32 { FIELDS = 8 };
// Field layout of every generated database and CSV file.
extern const char* const kFieldNames[FIELDS];
extern const u8 kFieldTypes[FIELDS];
// Sort keys used by the benchmark: last name, then first name.
enum : u32 { KEY_LAST = 1, KEY_FIRST = 0 };
// A text that no generated record holds in any case (search with no hit).
extern const char kMissPattern[];

// One generated contact: eight UTF-8 texts.
struct Contact {
    std::string f[FIELDS];
};

// Contact number index of the data set of seed.  deviceEdit gives the copy of the record as
// it was changed on the device (another phone, another note).
Contact MakeContact(u64 seed, u32 index, bool deviceEdit);
// Records the generated database holds invalidated (deleted by the user): one in 50.
bool IsInvalidated(u32 index);
// Records the device copy holds in a newer version: one in 10.
bool IsDeviceEdited(u32 index);

struct GenInfo {
    u64 bytes = 0;    // file size
    u32 records = 0;  // records in the file
    u32 valid = 0;    // of them valid
};
// Writes a database of n records (current version, no password, correct file hash) with
// ids and times of their own derived from the seed.  deviceCopy: the records IsDeviceEdited
// names carry the device version, with the same id and a time one day later.
bool WriteDatabase(const std::string& path, u32 n, u64 seed, bool deviceCopy, GenInfo* info);
// Writes the same n contacts as a CSV file: a header line of the field names, every field
// quoted, ',' as separator, UTF-8, LF line ends.
bool WriteCsv(const std::string& path, u32 n, u64 seed, u64* bytes);

// File helpers.
bool CopyFile(const std::string& from, const std::string& to);
long long FileSize(const std::string& path);
// FNV-1a 64 over the whole file; 0 when it cannot be read.
u64 FileHash(const std::string& path);

}  // namespace bench
