// A small reader of database files for the window tests, written from the file layout alone
// (180-byte header, descriptor table, records of a 30-byte header and their data, all
// integers little-endian) and sharing no code with the engine.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qbwin {

struct DbField {
    uint8_t type = 0;
    uint32_t rank = 0;
    uint16_t width = 0;
    std::string name;
};

struct DbRecord {
    size_t offset = 0;  // of the record header in the file
    uint8_t flag = 0;
    uint8_t count = 0;
    std::string id;    // 16 bytes
    uint64_t time = 0;
    std::string data;  // as stored
    std::vector<std::string> texts;  // the field texts of plain data (empty when it does not split)
};

struct DbFile {
    bool ok = false;
    std::string error;
    uint32_t magic = 0, version = 0, count = 0, security = 0;
    uint64_t hash = 0;
    bool hashMatches = false;  // the header's hash is FNV-1a 64 of everything from byte 180
    std::vector<DbField> fields;
    std::vector<DbRecord> records;
};

DbFile ReadDb(const std::string& path);
std::string FileBytes(const std::string& path);

}  // namespace qbwin
