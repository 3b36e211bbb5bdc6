// The CSV import end to end over an arbitrary CSV file and arbitrary settings.  It must
// never crash or read out of bounds; a successful import (a stop included) leaves a sound
// database (magic, version, count and hash matching its records, every field a text of at
// most 254 bytes), and a failed one leaves the previous target as it was and no
// temporary file behind.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "csv.h"
#include "dbformat.h"
#include "engine.h"
#include "osal.h"
#include "fuzz_files.h"
#include "refformat.h"

namespace {

using fuzzfiles::ReadAll;
using fuzzfiles::WriteAll;

size_t FolderEntries(const std::string& folder)
{
    size_t n = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) ++n;
        closedir(d);
    }
    return n;
}

// A sound database without a password whose fields fit the descriptor table, as the tests'
// own reader finds it.
void CheckDatabase(const std::vector<u8>& bytes, u32 maxFields)
{
    const qbref::File f = qbref::parse(std::string(bytes.begin(), bytes.end()));
    if (!f.ok || f.header.magic != ENG_MAGIC || f.header.version != ENG_VERSION) __builtin_trap();
    if (f.header.security != 0 || !f.hashMatches) __builtin_trap();
    if (f.descriptors.size() > maxFields) __builtin_trap();
    for (const qbref::Descriptor& d : f.descriptors)
        if (d.nameLength == 0 || d.name.size() + 1 != d.nameLength) __builtin_trap();  // name and its NUL
    for (const qbref::Record& r : f.records)
        if (r.flag != ENG_REC_VALID || r.fieldCount != f.descriptors.size() || !r.fieldsEndInNul) __builtin_trap();
    if (f.records.size() != f.header.count) __builtin_trap();
}

struct Stop {
    u32 calls;
    u32 at;
};

bool Progress(unsigned percent, const void* context)
{
    if (percent > 100) __builtin_trap();
    Stop* s = const_cast<Stop*>(static_cast<const Stop*>(context));
    return ++s->calls == s->at;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6) return 0;
    static const char kSeparators[] = {',', ';', '\t'};
    const char sep = kSeparators[data[0] % 3];
    const u32 enc = data[1] % 17;
    static const CSV_LINEBREAK kBreaks[] = {0, 1, 2, ('|' << 8) | 3, (0xA7 << 8) | 3, 3, (';' << 8) | 3, ('"' << 8) | 3};
    const CSV_LINEBREAK lineBreak = kBreaks[data[2] & 7];
    const IMP255 rule = (data[2] >> 3) % 3;
    Stop stop = {0, data[3]};
    const u32 kinds = data[4] | (u32(data[5]) << 8);

    const char* tmp = OSAL_GetPrivateTempDir();
    if (!tmp) return 0;
    const std::string dir = std::string(tmp) + "/import";
    mkdir(dir.c_str(), 0700);
    const std::string csv = dir + "/in.csv", db = dir + "/target.qbd";
    if (!WriteAll(csv, data + 6, size - 6)) return 0;
    const u8 keep[] = {'k', 'e', 'e', 'p'};
    if (!WriteAll(db, keep, sizeof keep)) return 0;

    // Settings made from the header line as the wizard makes them.
    CCSVPtrArray settings;
    try {
        CCSVio io(csv.c_str(), "rt", sep, enc);
        if (io.ReadLine() && io.GetColumnCount() < 256)
            for (u32 i = 0; i < io.GetColumnCount(); ++i) {
                const char* t = io.GetColumn(i);
                char* copy = new char[std::strlen(t) + 1];
                std::strcpy(copy, t);
                settings.Add(copy);
            }
    } catch (int) {
    }
    if (settings.GetCount() == 0) settings.Add(new char[2]{'h', 0});
    for (int i = 0; i < settings.GetCount() && i < 8; ++i) {
        const u32 kind = (kinds >> (2 * i)) & 3;
        settings.SetMark(i, kind != 2);
        settings.SetSkip(i, kind == 1 || kind == 2);
        if (kind == 3) {
            settings.SetAssignedFieldType(i, static_cast<u8>(i));
            delete[] settings.SetNew(new char[4]{'N', 'e', 'w', 0}, i);
        }
    }
    if (settings.GetCount() > 1 && (data[4] & 0x80)) settings.InsertBefore(0, settings.RemoveAt(settings.GetCount() - 1));

    bool ok = false;
    {
        CEngine engine(tmp, true);
        try {
            ok = engine.ImportDataBase(csv.c_str(), db.c_str(), sep, Progress, &stop, &settings, lineBreak, rule, enc);
        } catch (int) {
            ok = false;
        }
    }
    const std::vector<u8> result = ReadAll(db);
    if (ok)
        CheckDatabase(result, settings.GetMarkedCount());
    else if (result != std::vector<u8>(keep, keep + sizeof keep))
        __builtin_trap();
    if (FolderEntries(dir) != 2) __builtin_trap();
    return 0;
}
