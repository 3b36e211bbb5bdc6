// The CSV reader over arbitrary bytes, in every character set and with each separator.  It
// must never crash or read out of bounds; every column is a NUL-terminated text of the
// length the reader gives; and for UTF-8 files, columns written again and read back are the
// same columns.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "csv.h"
#include "osal.h"
#include "fuzz_files.h"

namespace {

using fuzzfiles::ReadAll;
using fuzzfiles::WriteAll;

typedef std::vector<std::string> Row;

std::vector<Row> ReadRows(const std::string& path, char sep, u32 enc, bool* failed)
{
    std::vector<Row> rows;
    try {
        CCSVio io(path.c_str(), "rt", sep, enc);
        while (io.ReadLine()) {
            Row r;
            for (u32 i = 0; i < io.GetColumnCount(); ++i) {
                const char* t = io.GetColumn(i);
                if (!t || std::strlen(t) != io.GetColumnLength(i)) __builtin_trap();
                r.push_back(t);
            }
            if (r.empty()) __builtin_trap();
            // Filling and rearranging by settings of the same width.
            CCSVPtrArray s;
            for (u32 i = 0; i < io.GetColumnCount(); ++i) s.Add(new char[1]{0});
            if (s.GetCount() > 1) s.InsertBefore(0, s.RemoveAt(s.GetCount() - 1));
            s.SetMark(0, false);
            bool filled = true;
            if (!io.ReArrangeColumns(&s, &filled)) __builtin_trap();
            if (io.GetColumnCount() != r.size() - 1) __builtin_trap();
            // The last column moved first and left out: the others stay in their order.
            for (u32 i = 0; i < io.GetColumnCount(); ++i)
                if (r[i] != io.GetColumn(i)) __builtin_trap();
            io.AdjustFieldCount(static_cast<u32>(r.size()) + 2);
            if (io.ReArrangeColumns(&s, &filled)) __builtin_trap();  // more columns than entries
            rows.push_back(r);
        }
        *failed = io.GetError() != 0;
    } catch (int) {
        *failed = true;
    }
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static const char kSeparators[] = {',', ';', '\t'};
    const char sep = kSeparators[(data[0] >> 5) % 3];
    const u32 enc = data[0] % 17;
    const char* dir = OSAL_GetPrivateTempDir();
    if (!dir) return 0;
    const std::string path = std::string(dir) + "/fuzz.csv";
    if (!WriteAll(path, data + 1, size - 1)) return 0;
    bool failed = false;
    std::vector<Row> rows = ReadRows(path, sep, enc, &failed);
    if (enc != CSV_ENCODING_UTF8 || failed) return 0;

    // Written again and read back.  A carriage return right before a line feed inside a
    // value belongs to the line end when read, so such values are left out.
    std::vector<Row> kept;
    for (const Row& r : rows) {
        bool ok = true;
        for (const std::string& c : r)
            if (c.find("\r\n") != std::string::npos) ok = false;
        if (ok) kept.push_back(r);
    }
    const std::string out = std::string(dir) + "/fuzz_out.csv";
    try {
        CCSVio w(out.c_str(), "wt", sep, enc);
        for (const Row& r : kept) {
            w.ResetLine();
            for (const std::string& c : r) w.AddColumn(c.c_str());
            if (!w.WriteLine()) __builtin_trap();
        }
        if (!w.Flush()) __builtin_trap();
    } catch (int) {
        __builtin_trap();
    }
    bool failedAgain = false;
    if (ReadRows(out, sep, enc, &failedAgain) != kept || failedAgain) __builtin_trap();
    return 0;
}
