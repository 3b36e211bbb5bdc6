// Device record names from the network and identifier texts typed from a device's screen:
// the record-name parsing and the pairing check on any bytes, and the identifier decoder on
// any text, whose result must encode and decode back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "devrecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);  // NUL-terminated copy

    if (DEV_IsValidRecordName(text.c_str(), text.size())) {
        const char* name = text.c_str();
        unsigned pairing = 0;
        std::memcpy(&pairing, data, size < sizeof pairing ? size : sizeof pairing);
        (void)DEV_NeedsPairing(name);
        (void)DEV_DeviceIdOf(name);
        (void)DEV_VerifyPairing(name, pairing);
        const std::string device = DEV_DeviceNameOf(name);
        const std::string shown = DEV_DisplayName(name);
        if (device.size() > DEV_NAME_BYTES || shown.size() > DEV_NAME_BYTES - 1)
            std::abort();
        if (DEV_PadName(device).size() != DEV_NAME_BYTES)
            std::abort();
    }

    for (unsigned characters : {11u, 22u}) {
        unsigned char* bytes = ConvertAscii2Bin(text.c_str(), characters);
        if (!bytes)
            continue;
        const unsigned count = characters * 8 / 11;
        char* again = ConvertBin2Ascii(bytes, count, size % 2 == 0);
        if (!again)
            std::abort();
        unsigned char* back = ConvertAscii2Bin(again, characters);
        if (!back || std::memcmp(back, bytes, count) != 0)
            std::abort();
        delete[] back;
        delete[] again;
        delete[] bytes;
    }
    return 0;
}
