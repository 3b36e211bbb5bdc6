// Hex text to bytes on arbitrary input: never writes behind the buffer it is given, and the
// bounded and unbounded forms agree wherever the bounded one has room.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "glb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();  // up to the first NUL, as a C string arrives
    const size_t room = text.size() / 2 + 1;

    std::vector<unsigned char> full(room);
    int whole = GLB_HexToBin(full.data(), text.c_str());
    int checked = GLB_HexToBin(nullptr, text.c_str());
    if ((whole < 0) != (checked < 0) || (checked > 0)) abort();
    if (whole > static_cast<int>(room)) abort();

    // Every output size from 0 to the room needed, each in a buffer of exactly that size
    // (ASan sees any write behind it).
    for (unsigned n = 0; n <= room && n <= 64; ++n) {
        unsigned char* buffer = new unsigned char[n];
        int r = GLB_HexToBinBounded(buffer, n, text.c_str());
        bool bad = r > static_cast<int>(n) ||
                   (whole >= 0 && static_cast<unsigned>(whole) <= n && r != whole) ||
                   (r > 0 && memcmp(buffer, full.data(), static_cast<size_t>(r)) != 0);
        delete[] buffer;
        if (bad) abort();
    }

    // Bytes to text and back.
    if (size > 0 && size < 4096) {
        std::vector<char> hex(2 * size + 1);
        int h = GLB_BinToHexBounded(hex.data(), static_cast<unsigned>(hex.size()), data, static_cast<int>(size));
        if (h != static_cast<int>(2 * size)) abort();
        std::vector<unsigned char> back(size);
        if (GLB_HexToBinBounded(back.data(), static_cast<unsigned>(size), hex.data()) != static_cast<int>(size)) abort();
        if (memcmp(back.data(), data, size) != 0) abort();
        if (GLB_BinToHexBounded(hex.data(), static_cast<unsigned>(2 * size), data, static_cast<int>(size)) != -1) abort();
    }
    return 0;
}
