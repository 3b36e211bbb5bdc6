/*
 * Loads a file into memory whole and walks it with one cursor: fixed header fields, then
 * descriptors, then records until the bytes run out. Lengths are checked before the bytes they
 * cover are read, and the first shortfall ends the walk with ok false and a reason. What was read
 * up to then stays in the result, so ok has to be looked at first.
 */
#include "support_qbdreader.h"

#include <fstream>
#include <sstream>

namespace qbwin {

namespace {

uint32_t Le32(const std::string& b, size_t at)
{
    // The highest byte is shifted in first, so the bytes 01 02 00 00 give 0x201. The caller has to
    // make sure that four bytes are there.
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(b[at + size_t(i)]);
    return v;
}

uint64_t Le64(const std::string& b, size_t at) { return Le32(b, at) | (uint64_t(Le32(b, at + 4)) << 32); }

uint64_t Fnv1a(const std::string& b, size_t from)
{
    uint64_t h = 0xcbf29ce484222325ULL;
    for (size_t i = from; i < b.size(); ++i) {
        h ^= uint8_t(b[i]);
        h *= 0x100000001b3ULL;
    }
    return h;
}

DbFile Fail(DbFile f, const char* why)
{
    f.ok = false;
    f.error = why;
    return f;
}

}  // namespace

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

DbFile ReadDb(const std::string& path)
{
    const std::string b = FileBytes(path);
    DbFile f;
    if (b.size() < 181)
        return Fail(f, "short file");
    f.magic = Le32(b, 0);
    f.version = Le32(b, 4);
    f.count = Le32(b, 8);
    f.security = Le32(b, 16);
    f.hash = Le64(b, 68);
    f.hashMatches = f.hash == Fnv1a(b, 180);
    size_t at = 180;
    const unsigned fields = uint8_t(b[at++]);
    for (unsigned i = 0; i < fields; ++i) {
        if (at + 8 > b.size())
            return Fail(f, "short descriptor");
        DbField d;
        d.type = uint8_t(b[at]);
        d.rank = Le32(b, at + 1);
        d.width = uint16_t(uint8_t(b[at + 5]) | (uint8_t(b[at + 6]) << 8));
        const size_t length = uint8_t(b[at + 7]);
        at += 8;
        if (at + length > b.size())
            return Fail(f, "short name");
        // The length counts the closing NUL, so 5 gives a name of 4 characters; at 0 the name
        // stays empty, since length - 1 would wrap.
        if (length)
            d.name = b.substr(at, length - 1);
        at += length;
        f.fields.push_back(d);
    }
    while (at < b.size()) {
        if (at + 30 > b.size())
            return Fail(f, "short record header");
        DbRecord r;
        r.offset = at;
        r.flag = uint8_t(b[at]);
        r.count = uint8_t(b[at + 1]);
        const size_t stored = Le32(b, at + 2);
        r.id = b.substr(at + 6, 16);
        r.time = Le64(b, at + 22);
        at += 30;
        if (at + stored > b.size())
            return Fail(f, "short record");
        r.data = b.substr(at, stored);
        at += stored;
        // Plain data: per field a length byte that counts the NUL, then text and NUL.
        std::vector<std::string> texts;
        // For the texts "Al" and "" the data is 03 41 6C 00 01 00: p goes from 0 to 4 to 6, which
        // is the size.
        size_t p = 0;
        bool fits = true;
        for (unsigned i = 0; i < r.count && fits; ++i) {
            if (p >= r.data.size()) {
                fits = false;
                break;
            }
            const size_t n = uint8_t(r.data[p]);
            if (n == 0 || p + 1 + n > r.data.size() || r.data[p + n] != '\0') {
                fits = false;
                break;
            }
            texts.push_back(r.data.substr(p + 1, n - 1));
            p += 1 + n;
        }
        // Texts are kept only when the count and the data end together; a single byte left over
        // leaves them empty.
        if (fits && p == r.data.size())
            r.texts = texts;
        f.records.push_back(r);
    }
    f.ok = true;
    return f;
}

}  // namespace qbwin
