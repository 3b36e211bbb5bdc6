// The tests' own reader and builders of database files (see refformat.h).
#include "refformat.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qbref {

// ---- whole files and folders ----------------------------------------------------------------

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string here, the same as an empty file.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes readBytes(const std::string& path)
{
    const std::string bytes = readFile(path);
    return Bytes(bytes.begin(), bytes.end());
}

void writeFile(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose() comes first in the test so that the file is closed even after a short write; it
    // also flushes the buffer, so a full disk may show only here.
    if (std::fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + path);
}

void writeBytes(const std::string& path, const Bytes& bytes)
{
    writeFile(path, std::string(bytes.begin(), bytes.end()));
}

bool fileExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> listFolder(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return names;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
    return names;
}

// ---- little-endian integers ------------------------------------------------------------------

static uint32_t get32(const uint8_t* p)
{
    // Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would not
    // fit a signed int. The bytes 04 03 02 01 give 0x01020304.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

static void set32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

static const uint8_t* bytesOf(const std::string& b) { return reinterpret_cast<const uint8_t*>(b.data()); }

uint32_t le32(const std::string& b, size_t at) { return get32(bytesOf(b) + at); }

uint64_t le64(const std::string& b, size_t at)
{
    return static_cast<uint64_t>(le32(b, at)) | (static_cast<uint64_t>(le32(b, at + 4)) << 32);
}

void put32(std::string& b, size_t at, uint32_t v)
{
    uint8_t t[4];
    set32(t, v);
    // Overwrites in place: the length of b stays the same as long as at + 4 lies within it.
    b.replace(at, 4, reinterpret_cast<const char*>(t), 4);
}

void put64(std::string& b, size_t at, uint64_t v)
{
    put32(b, at, static_cast<uint32_t>(v));
    put32(b, at + 4, static_cast<uint32_t>(v >> 32));
}

// No bounds check here or in the three functions below: the caller makes sure that all 4 or 8
// bytes lie inside b.
uint32_t getU32(const Bytes& b, size_t at) { return get32(b.data() + at); }

uint64_t getU64(const Bytes& b, size_t at) { return uint64_t(getU32(b, at)) | uint64_t(getU32(b, at + 4)) << 32; }

void putU32(Bytes& b, size_t at, uint32_t v) { set32(b.data() + at, v); }

void putU64(Bytes& b, size_t at, uint64_t v)
{
    putU32(b, at, uint32_t(v));
    putU32(b, at + 4, uint32_t(v >> 32));
}

// ---- the file hash -----------------------------------------------------------------------------

uint64_t fnv1a(const uint8_t* data, size_t n, uint64_t start)
{
    // FNV-1a mixes the byte in before it multiplies; the other order would give a different hash.
    // The product wraps modulo 2^64, which the algorithm relies on.
    uint64_t h = start;
    for (size_t i = 0; i < n; ++i) {
        h ^= data[i];
        h *= 0x100000001b3ULL;
    }
    return h;
}

uint64_t fnv1a(const std::string& bytes, size_t from)
{
    // With nothing to hash the result is the FNV-1a offset basis, the hash of no bytes. The test
    // also keeps the subtraction from wrapping when from lies past the end.
    return from < bytes.size() ? fnv1a(bytesOf(bytes) + from, bytes.size() - from) : 0xcbf29ce484222325ULL;
}

bool hashMatches(const std::string& bytes)
{
    // A file of just the 180-byte header never matches, whatever its hash field holds. The size
    // test comes first because le64() reads without a check.
    return bytes.size() > 180 && le64(bytes, 68) == fnv1a(bytes);
}

uint64_t fileHash(const Bytes& file)
{
    if (file.size() <= 180) return 0;
    return fnv1a(file.data() + 180, file.size() - 180);
}

// ---- the reader ---------------------------------------------------------------------------------

static File fail(File f, const std::string& why)
{
    f.ok = false;
    f.error = why;
    return f;
}

// Walks the bytes with a single offset: fixed header, counted descriptors, then records until the
// bytes run out. A structural error returns what was read so far with ok false. The header's
// record count is stored but not compared with the records found, and data that does not split
// into fields is noted only in the record, without failing the parse.
File parse(const std::string& b, bool previous)
{
    File f;
    if (b.size() < 180) return fail(f, "short header");
    f.hashMatches = hashMatches(b);
    Header& h = f.header;
    h.magic = le32(b, 0);
    h.version = le32(b, 4);
    h.count = le32(b, 8);
    h.reserved = le32(b, 12);
    h.security = le32(b, 16);
    // The key area covers offsets 20 to 147, so the hash at 68 to 75 is also part of this copy.
    h.keyArea = b.substr(20, 128);
    h.hash = le64(b, 68);
    h.digest = b.substr(148, 32);
    size_t at = 180;
    if (at >= b.size()) return fail(f, "no descriptor count");
    unsigned count = static_cast<uint8_t>(b[at++]);
    for (unsigned i = 0; i < count; ++i) {
        Descriptor d;
        d.offset = at;
        // The fixed part takes 8 bytes: type 1, rank 4, width 2, name length 1.
        if (at + 8 > b.size()) return fail(f, "short descriptor");
        d.type = static_cast<uint8_t>(b[at]);
        d.rank = le32(b, at + 1);
        d.width = static_cast<uint16_t>(static_cast<uint8_t>(b[at + 5]) | (static_cast<uint8_t>(b[at + 6]) << 8));
        d.nameLength = static_cast<uint8_t>(b[at + 7]);
        at += 8;
        if (at + d.nameLength > b.size()) return fail(f, "short descriptor name");
        if (d.nameLength) {
            d.name = b.substr(at, d.nameLength);
            // One closing NUL is taken off the name, but nameLength still counts it, so the offset
            // below moves past the name as stored.
            if (!d.name.empty() && d.name.back() == '\0') d.name.pop_back();
        }
        at += d.nameLength;
        f.descriptors.push_back(d);
    }
    f.recordStart = at;
    // Flag 1, field count 1 and data length 4 are common to both layouts. The previous one adds a
    // 4-byte id and a 4-byte time (14), the other a 16-byte id and an 8-byte time (30).
    const size_t head = previous ? 14 : 30;
    while (at < b.size()) {
        Record r;
        r.offset = at;
        if (at + head > b.size()) return fail(f, "record header cut off");
        r.flag = static_cast<uint8_t>(b[at]);
        r.fieldCount = static_cast<uint8_t>(b[at + 1]);
        r.storedLength = le32(b, at + 2);
        if (previous) {
            uint32_t id = le32(b, at + 6);
            // Puts the id back in file order: bytes 01 02 03 04 are read as 0x04030201 and stored
            // as 01 02 03 04.
            for (int i = 0; i < 4; ++i) r.id[i] = static_cast<uint8_t>(id >> (8 * i));
            r.time = le32(b, at + 10);
        } else {
            for (int i = 0; i < 16; ++i) r.id[i] = static_cast<uint8_t>(b[at + 6 + i]);
            r.time = le64(b, at + 22);
        }
        at += head;
        // The offset is at most b.size() here, so the subtraction cannot wrap, however large the
        // stored length is.
        if (r.storedLength > b.size() - at) return fail(f, "record data cut off");
        r.data = b.substr(at, r.storedLength);
        at += r.storedLength;
        // Split the data as a plain field sequence.
        size_t p = 0;
        bool good = true;
        bool nuls = true;
        for (unsigned k = 0; k < r.fieldCount && good; ++k) {
            if (p >= r.data.size()) {
                good = false;
                break;
            }
            size_t n = static_cast<uint8_t>(r.data[p]);
            // The length byte counts the closing NUL, so even an empty text has length 1 and 0
            // ends the split. For example 03 'h' 'i' 00 gives "hi" and moves p from 0 to 4.
            if (n == 0 || p + 1 + n > r.data.size()) {
                good = false;
                break;
            }
            std::string t = r.data.substr(p + 1, n);
            if (t.back() == '\0')
                t.pop_back();
            else
                nuls = false;
            r.fields.push_back(t);
            p += 1 + n;
        }
        // Both counts must come out: fieldCount fields were read and no byte is left over.
        r.fieldsOk = good && p == r.data.size();
        r.fieldsEndInNul = r.fieldsOk && nuls;
        f.records.push_back(r);
    }
    f.ok = true;
    return f;
}

File parseFile(const std::string& path, bool previous)
{
    // Tells a missing file ("cannot open") from an empty one, which parse() reports as "short
    // header".
    if (!fileExists(path)) {
        File f;
        f.error = "cannot open";
        return f;
    }
    return parse(readFile(path), previous);
}

std::vector<std::string> plainTexts(const Record& r)
{
    // One field without its closing NUL is enough to return nothing at all, not just the fields
    // before it.
    return r.fieldsEndInNul ? r.fields : std::vector<std::string>();
}

bool parseDb(const Bytes& file, Db& out)
{
    // Cleared first, so a false return leaves no records of an earlier file in out.
    out = Db();
    const File f = parse(std::string(file.begin(), file.end()));
    if (!f.ok || file.size() < 181) return false;
    if (f.header.magic != 0xDB55DB55u || f.header.version != 0x01040000u) return false;
    out.header.assign(file.begin(), file.begin() + 180);
    // The descriptor table is kept as raw bytes, its count byte at 180 included, so buildDb() can
    // write it back unchanged.
    out.dsc.assign(file.begin() + 180, file.begin() + static_cast<long>(f.recordStart));
    for (const Record& r : f.records) {
        Rec rec;
        rec.offset = uint32_t(r.offset);
        rec.flag = r.flag;
        rec.fieldCount = r.fieldCount;
        rec.id = r.id;
        rec.time = int64_t(r.time);
        rec.data.assign(r.data.begin(), r.data.end());
        out.recs.push_back(std::move(rec));
    }
    return true;
}

std::vector<std::string> fieldTexts(const Rec& r)
{
    std::vector<std::string> out;
    size_t p = 0;
    for (uint32_t i = 0; i < r.fieldCount && p < r.data.size(); ++i) {
        uint32_t len = r.data[p];
        // A field that runs past the data ends the loop, and the texts before it are still
        // returned; plainTexts() returns none in that case.
        if (p + 1 + len > r.data.size()) break;
        std::string t(reinterpret_cast<const char*>(&r.data[p + 1]), len);
        if (!t.empty() && t.back() == '\0') t.pop_back();
        out.push_back(t);
        p += 1 + len;
    }
    return out;
}

// ---- builders ---------------------------------------------------------------------------------

std::string unhex(const std::string& text)
{
    std::string out;
    int high = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        // Digits pair up across skipped characters, so "4 1" gives the byte 0x41. A last digit
        // without a partner is dropped.
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<char>((high << 4) | v));
            high = -1;
        }
    }
    return out;
}

std::string hex(const std::string& bytes)
{
    static const char* d = "0123456789abcdef";
    std::string out;
    // Unsigned, since a negative char would index before the start of the digit table.
    for (unsigned char c : bytes) {
        out.push_back(d[c >> 4]);
        out.push_back(d[c & 15]);
    }
    return out;
}

std::string header(uint32_t version, uint32_t count, uint32_t security)
{
    // What is not set below stays zero, the hash included, until withHash() fills it in.
    std::string h(180, '\0');
    put32(h, 0, 0xDB55DB55u);
    put32(h, 4, version);
    put32(h, 8, count);
    put32(h, 16, security);
    return h;
}

std::string descriptor(uint8_t type, uint32_t rank, uint16_t width, const std::string& name)
{
    std::string d(8, '\0');
    d[0] = static_cast<char>(type);
    put32(d, 1, rank);
    d[5] = static_cast<char>(width & 0xFF);
    d[6] = static_cast<char>(width >> 8);
    // The length includes the NUL and must fit one byte, so a name has at most 254 characters;
    // with 255 the stored length would be 0.
    d[7] = static_cast<char>(name.size() + 1);
    return d + name + std::string(1, '\0');
}

std::string table(const std::vector<std::string>& descriptors)
{
    std::string t(1, static_cast<char>(descriptors.size()));
    for (const auto& d : descriptors) t += d;
    return t;
}

std::string fieldData(const std::vector<std::string>& texts)
{
    std::string out;
    for (const auto& t : texts) {
        // The same one-byte limit as for names: at most 254 characters a text.
        out.push_back(static_cast<char>(t.size() + 1));
        out += t;
        out.push_back('\0');
    }
    return out;
}

std::string record(uint8_t flag, uint8_t fieldCount, const std::string& data, const std::array<uint8_t, 16>& id,
                   uint64_t time)
{
    std::string r(30, '\0');
    r[0] = static_cast<char>(flag);
    // Written as given and not compared with data; a count that does not fit shows up as fieldsOk
    // false in parse().
    r[1] = static_cast<char>(fieldCount);
    put32(r, 2, static_cast<uint32_t>(data.size()));
    for (int i = 0; i < 16; ++i) r[6 + i] = static_cast<char>(id[i]);
    put64(r, 22, time);
    return r + data;
}

std::string withHash(std::string file)
{
    // Has to be the last step of building a file, because a later change to the hashed bytes makes
    // the stored hash stale.
    if (file.size() > 180) put64(file, 68, fnv1a(file));
    return file;
}

std::array<uint8_t, 16> idOf(uint8_t fill)
{
    std::array<uint8_t, 16> id;
    id.fill(fill);
    return id;
}

Bytes makeHeader(uint32_t count, uint32_t reserved, uint32_t version)
{
    Bytes h(180, 0);
    putU32(h, 0, 0xDB55DB55u);
    putU32(h, 4, version);
    putU32(h, 8, count);
    putU32(h, 12, reserved);
    return h;
}

Bytes makeDescriptors(const std::vector<std::string>& names)
{
    Bytes d;
    d.push_back(uint8_t(names.size()));
    for (const std::string& n : names) {
        d.push_back(5);
        d.insert(d.end(), {0, 0, 0, 0, 0, 0});  // rank word, width
        d.push_back(uint8_t(n.size() + 1));
        d.insert(d.end(), n.begin(), n.end());
        d.push_back(0);
    }
    return d;
}

Bytes makeFields(const std::vector<std::string>& texts)
{
    const std::string d = fieldData(texts);
    return Bytes(d.begin(), d.end());
}

Bytes buildDb(const Db& db, bool refreshHash)
{
    Bytes f = db.header;
    // Pads or cuts the header to 180 bytes, so that the descriptor table starts where parse()
    // looks for it.
    f.resize(180, 0);
    // The count follows the records, so a test may add or remove some without touching the header.
    // The other header fields are kept as they are.
    putU32(f, 8, uint32_t(db.recs.size()));
    f.insert(f.end(), db.dsc.begin(), db.dsc.end());
    for (const Rec& r : db.recs) {
        // The offset in Rec is not used: a record's place follows from its order and the sizes
        // before it.
        const std::string rec = record(r.flag, r.fieldCount, std::string(r.data.begin(), r.data.end()), r.id,
                                       uint64_t(r.time));
        f.insert(f.end(), rec.begin(), rec.end());
    }
    // fileHash() covers the bytes from 180 on, so storing the result at 68 does not alter it.
    // Without refreshHash the hash from db.header stays, even if records have changed.
    if (refreshHash) putU64(f, 68, fileHash(f));
    return f;
}

}  // namespace qbref
