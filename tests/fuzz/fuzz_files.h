// Whole-file helpers shared by the fuzz targets.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "qbtypes.h"

namespace fuzzfiles {

inline bool WriteAll(const std::string& path, const u8* data, size_t n)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // Zero bytes count as written, leaving an empty file.
    const bool ok = (n == 0 || std::fwrite(data, 1, n, f) == n);
    // Closing comes first so it happens even after a short write; it also flushes, so its failure
    // counts.
    return std::fclose(f) == 0 && ok;
}

inline std::vector<u8> ReadAll(const std::string& path)
{
    std::vector<u8> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    // An unopenable file looks the same as an empty one.
    if (!f) return out;
    u8 buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}

}  // namespace fuzzfiles
