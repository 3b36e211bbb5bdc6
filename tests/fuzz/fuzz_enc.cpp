// Converters towards UTF-8 (ASCII, Latin-1, Windows-1252 and every ISO 8859 part) with varying output
// room: lengths stay in bounds, the output is valid UTF-8, and converting it back gives
// the bytes that were consumed.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "enc.h"

namespace {

void Check(bool ok)
{
    if (!ok)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    // The first byte picks the output room; the rest is the text.
    const int room = data[0] == 0xFF ? static_cast<int>(3 * size) : data[0];
    const int n = static_cast<int>(size - 1);
    std::unique_ptr<unsigned char[]> in(new unsigned char[n ? n : 1]);
    if (n)
        memcpy(in.get(), data + 1, static_cast<size_t>(n));
    std::unique_ptr<unsigned char[]> out(new unsigned char[room ? room : 1]);
    std::unique_ptr<unsigned char[]> back(new unsigned char[n + 1]);

    for (unsigned kind = 0; kind < ENC_ISO8859_PARTS + 3; ++kind) {
        int outLen = room, inLen = n;
        int r;
        if (kind < ENC_ISO8859_PARTS)
            r = ENC_ISO8859xToUTF8(out.get(), &outLen, in.get(), &inLen, kind);
        else if (kind == ENC_ISO8859_PARTS)
            r = ENC_AsciiToUTF8(out.get(), &outLen, in.get(), &inLen);
        else if (kind == ENC_ISO8859_PARTS + 1)
            r = ENC_IsoLatin1ToUTF8(out.get(), &outLen, in.get(), &inLen);
        else
            r = ENC_Windows1252ToUTF8(out.get(), &outLen, in.get(), &inLen);
        Check(r == -1 || r == outLen);
        Check(outLen >= 0 && outLen <= room && inLen >= 0 && inLen <= n);
        if (kind > ENC_ISO8859_PARTS)
            Check(r >= 0);  // every Latin-1 and Windows-1252 byte is mapped
        // What was written is whole UTF-8.
        Check(ENC_UTF8ValidLength(out.get(), static_cast<size_t>(outLen), nullptr) == static_cast<size_t>(outLen));
        // What was written converts back to exactly the consumed bytes.
        int backLen = n + 1, used = outLen;
        int b;
        if (kind < ENC_ISO8859_PARTS)
            b = ENC_UTF8ToISO8859x(back.get(), &backLen, out.get(), &used, kind);
        else if (kind == ENC_ISO8859_PARTS)
            b = ENC_UTF8ToAscii(back.get(), &backLen, out.get(), &used);
        else if (kind == ENC_ISO8859_PARTS + 1)
            b = ENC_UTF8ToIsoLatin1(back.get(), &backLen, out.get(), &used);
        else
            b = ENC_UTF8ToWindows1252(back.get(), &backLen, out.get(), &used);
        Check(b == inLen && used == outLen && memcmp(back.get(), in.get(), static_cast<size_t>(inLen)) == 0);
    }
    return 0;
}
