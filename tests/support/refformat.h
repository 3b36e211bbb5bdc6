// The tests' own reader and builders of database files, and their whole-file helpers.
//
// Written from the file layout alone (180-byte header, descriptor table, records of a 30-byte
// header and their data, little-endian integers) and deliberately sharing no code with the
// engine: tests compare what the engine wrote with what this reader finds, and build
// hand-made files with the builders below.  One parser serves both views of a file (File:
// every field named, with a reason when it is damaged; Db: the header, the descriptor table
// and the records as bytes, for rebuilding).  It never throws on a damaged file.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qbref {

typedef std::vector<uint8_t> Bytes;
typedef std::array<uint8_t, 16> Id;

// ---- whole files and folders ----------------------------------------------------------------
// The bytes of a file (empty when it cannot be read), and a file written with exactly these
// bytes (throws std::runtime_error when it cannot be written).
std::string readFile(const std::string& path);
Bytes readBytes(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
void writeBytes(const std::string& path, const Bytes& bytes);
bool fileExists(const std::string& path);
// Names in a folder (no "." / "..").
std::vector<std::string> listFolder(const std::string& folder);

// ---- little-endian integers ------------------------------------------------------------------
uint32_t le32(const std::string& b, size_t at);
uint64_t le64(const std::string& b, size_t at);
void put32(std::string& b, size_t at, uint32_t v);
void put64(std::string& b, size_t at, uint64_t v);
uint32_t getU32(const Bytes& b, size_t at);
uint64_t getU64(const Bytes& b, size_t at);
void putU32(Bytes& b, size_t at, uint32_t v);
void putU64(Bytes& b, size_t at, uint64_t v);

// ---- the file hash -----------------------------------------------------------------------------
// FNV-1a 64-bit over n bytes, continuing from start.
uint64_t fnv1a(const uint8_t* data, size_t n, uint64_t start = 0xcbf29ce484222325ULL);
// FNV-1a 64-bit over bytes [from, end).
uint64_t fnv1a(const std::string& bytes, size_t from = 180);
// The hash a correct header holds: FNV-1a of everything from offset 180.
bool hashMatches(const std::string& bytes);
// Hash of bytes 180.. of a file, 0 for a file of 180 bytes or less.
uint64_t fileHash(const Bytes& file);

// ---- the reader: every field named ---------------------------------------------------------
struct Header {
    uint32_t magic = 0;
    uint32_t version = 0;
    uint32_t count = 0;
    uint32_t reserved = 0;
    uint32_t security = 0;  // the whole security word
    std::string keyArea;    // bytes 20..147
    uint64_t hash = 0;      // bytes 68..75
    std::string digest;     // bytes 148..179
};

struct Descriptor {
    size_t offset = 0;
    uint8_t type = 0;
    uint32_t rank = 0;
    uint16_t width = 0;
    uint8_t nameLength = 0;
    std::string name;  // without its NUL
};

struct Record {
    size_t offset = 0;
    uint8_t flag = 0;
    uint8_t fieldCount = 0;
    uint32_t storedLength = 0;
    Id id{};
    uint64_t time = 0;
    std::string data;                 // as stored
    std::vector<std::string> fields;  // plain data split into texts (without NULs)
    bool fieldsOk = false;            // the data is a whole field sequence of fieldCount fields
    bool fieldsEndInNul = false;      // fieldsOk, and every text ends in its NUL (as the engine writes them)
};

struct File {
    bool ok = false;
    std::string error;
    Header header;
    std::vector<Descriptor> descriptors;
    size_t recordStart = 0;
    std::vector<Record> records;
    bool hashMatches = false;  // the header's hash is FNV-1a of everything from offset 180
};

// Parses the bytes of a database file; previous = the 14-byte record header of the
// previous version (4-byte id and time).
File parse(const std::string& bytes, bool previous = false);
File parseFile(const std::string& path, bool previous = false);
// The texts of a record whose data is plain text as the engine writes it (fieldsEndInNul);
// empty for any other data (cipher text, damage).
std::vector<std::string> plainTexts(const Record& r);

// ---- the reader: bytes for rebuilding ------------------------------------------------------
// One record as stored: header fields and the stored data bytes (plain or cipher).
struct Rec {
    uint8_t flag = 0;
    uint8_t fieldCount = 0;
    Id id{};
    int64_t time = 0;
    Bytes data;
    uint32_t offset = 0;  // filled by parseDb
};

struct Db {
    Bytes header;  // 180 bytes
    Bytes dsc;     // descriptor table (count byte and descriptors)
    std::vector<Rec> recs;
};

// Splits a file; false when it is not a sound file of the current version.
bool parseDb(const Bytes& file, Db& out);
// Texts of a plain record's fields (bounded walk).
std::vector<std::string> fieldTexts(const Rec& r);

// ---- builders ---------------------------------------------------------------------------------
// "0a 1B ff" -> bytes (blanks and line breaks ignored); bytes -> "0a1bff".
std::string unhex(const std::string& text);
std::string hex(const std::string& bytes);

std::string header(uint32_t version, uint32_t count, uint32_t security = 0);
std::string descriptor(uint8_t type, uint32_t rank, uint16_t width, const std::string& name);
std::string table(const std::vector<std::string>& descriptors);
std::string fieldData(const std::vector<std::string>& texts);
std::string record(uint8_t flag, uint8_t fieldCount, const std::string& data, const Id& id, uint64_t time);
// Header with the correct hash of everything behind it.
std::string withHash(std::string file);
Id idOf(uint8_t fill);

// Header of a file without password: magic, version, count, reserved, zeros.
Bytes makeHeader(uint32_t count, uint32_t reserved = 0, uint32_t version = 0x01040000);
// Descriptor table of String fields with the given names.
Bytes makeDescriptors(const std::vector<std::string>& names);
// Plain data of the texts (length byte counting the NUL, text, NUL).
Bytes makeFields(const std::vector<std::string>& texts);
// Whole file: the header as given, with bytes 8..11 = number of records and the hash at
// 68..75 refreshed when refreshHash is set.
Bytes buildDb(const Db& db, bool refreshHash = true);

}  // namespace qbref
