// A small, independent reader of database files for the tests.
//
// Written from the file layout alone (180-byte header, descriptor table, records of a 30-byte
// header and their data, little-endian integers) and deliberately sharing no code with the
// engine: tests compare what the engine wrote with what this reader finds, and build
// hand-made files with the builders below.  It never throws; a damaged file gives ok false
// and a reason.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qbref {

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
    std::array<uint8_t, 16> id{};
    uint64_t time = 0;
    std::string data;                 // as stored
    std::vector<std::string> fields;  // plain data split into texts (without NULs)
    bool fieldsOk = false;            // the data is a whole field sequence of fieldCount fields
};

struct File {
    bool ok = false;
    std::string error;
    Header header;
    std::vector<Descriptor> descriptors;
    size_t recordStart = 0;
    std::vector<Record> records;
};

// Parses the bytes of a database file; previous = the 14-byte record header of the
// previous version (4-byte id and time).
File parse(const std::string& bytes, bool previous = false);
File parseFile(const std::string& path, bool previous = false);

// FNV-1a 64-bit over bytes [from, end).
uint64_t fnv1a(const std::string& bytes, size_t from = 180);
// The hash a correct header holds: FNV-1a of everything from offset 180.
bool hashMatches(const std::string& bytes);

uint32_t le32(const std::string& b, size_t at);
uint64_t le64(const std::string& b, size_t at);
void put32(std::string& b, size_t at, uint32_t v);
void put64(std::string& b, size_t at, uint64_t v);

// "0a 1B ff" -> bytes (blanks and line breaks ignored); bytes -> "0a1bff".
std::string unhex(const std::string& text);
std::string hex(const std::string& bytes);

// Builders for hand-made files.
std::string header(uint32_t version, uint32_t count, uint32_t security = 0);
std::string descriptor(uint8_t type, uint32_t rank, uint16_t width, const std::string& name);
std::string table(const std::vector<std::string>& descriptors);
std::string fieldData(const std::vector<std::string>& texts);
std::string record(uint8_t flag, uint8_t fieldCount, const std::string& data,
                   const std::array<uint8_t, 16>& id, uint64_t time);
// Header with the correct hash of everything behind it.
std::string withHash(std::string file);
std::array<uint8_t, 16> idOf(uint8_t fill);

}  // namespace qbref
