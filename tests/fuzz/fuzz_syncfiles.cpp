// The record-level merge with an arbitrary device copy against a fixed desktop file.  The
// merge must never crash or read out of bounds, and the desktop file must end either as it
// was or as a sound database (right magic and version, count and hash matching its records).
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dbformat.h"
#include "engine.h"
#include "glb.h"
#include "osal.h"
#include "fuzz_files.h"
#include "refformat.h"

namespace {

using fuzzfiles::ReadAll;
using fuzzfiles::WriteAll;

std::vector<u8> DesktopFile()
{
    std::vector<u8> f(ENG_HEADER_SIZE, 0);
    ENG_PutU32(&f[0], ENG_MAGIC);
    ENG_PutU32(&f[4], ENG_VERSION);
    const char* names[] = {"Name", "Phone"};
    f.push_back(2);
    for (const char* n : names) {
        const size_t len = std::strlen(n) + 1;
        const u8 d[8] = {5, 0, 0, 0, 0, 0, 0, static_cast<u8>(len)};
        f.insert(f.end(), d, d + 8);
        f.insert(f.end(), n, n + len);
    }
    u32 count = 0;
    for (u8 i = 0; i < 6; ++i) {
        const u8 data[] = {3, static_cast<u8>('a' + i), 'x', 0, 2, static_cast<u8>('0' + i), 0};
        u8 h[ENG_REC_HEADER_SIZE] = {0};
        h[0] = i == 3 ? 1 : 0;
        h[1] = 2;
        ENG_PutU32(h + 2, sizeof data);
        h[6] = static_cast<u8>(i / 2);  // pairs of equal ids
        ENG_PutU64(h + 22, 1000 + i);
        f.insert(f.end(), h, h + sizeof h);
        f.insert(f.end(), data, data + sizeof data);
        ++count;
    }
    ENG_PutU32(&f[8], count);
    ENG_PutU64(&f[ENG_OFS_HASH], GLB_FNVHash(&f[ENG_HEADER_SIZE], f.size() - ENG_HEADER_SIZE, 0));
    return f;
}

// A sound current-version database, as the tests' own reader of the format sees it: every
// record fits, count and hash match.
bool Sound(const std::vector<u8>& f)
{
    const qbref::File file = qbref::parse(std::string(f.begin(), f.end()));
    return file.ok && file.header.magic == ENG_MAGIC && file.header.version == ENG_VERSION && file.hashMatches &&
           file.records.size() == file.header.count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    static std::string folder;
    static std::vector<u8> desktop = DesktopFile();
    if (folder.empty()) {
        const char* tmp = OSAL_GetPrivateTempDir();
        if (!tmp) return 0;
        folder = tmp;
    }
    const std::string desktopPath = folder + "/Desk.qbd";
    const std::string devicePath = folder + "/Device.qbd";
    if (!WriteAll(desktopPath, desktop.data(), desktop.size()) || !WriteAll(devicePath, data, size)) return 0;

    CEngine engine(folder.c_str(), false);
    OSAL_FILETIME time;
    OSAL_UnixTimeToFileTime(1700000001, &time);
    try {
        engine.SyncFiles(nullptr, nullptr, devicePath.c_str(), desktopPath.c_str(), (size & 1) != 0,
                         (size & 2) != 0, &time, nullptr);
    } catch (...) {
        __builtin_trap();  // the merge answers every failure itself
    }
    const std::vector<u8> after = ReadAll(desktopPath);
    if (after != desktop && !Sound(after)) __builtin_trap();
    return 0;
}
