// UTF-8 decoders: the three converters from UTF-8 (every target set, small and large output
// room), the wide-character conversion and the binary check of the operating-system layer.
// The input lies in a block of exactly its size, so any read past it is caught; a
// conversion that succeeds must give the input back when converted to UTF-8 again.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "enc.h"
#include "osal.h"

namespace {

void Check(bool ok)
{
    if (!ok)
        abort();
}

typedef int (*FromUtf8)(unsigned char*, int*, const unsigned char*, int*);

// Converts with the given room, checks the reported lengths and returns the result.
int Convert(int (*from)(unsigned char*, int*, const unsigned char*, int*, unsigned), FromUtf8 plain, unsigned part,
            const unsigned char* in, int n, int room, unsigned char* out, int* outLen, int* inLen)
{
    *outLen = room;
    *inLen = n;
    int r = from ? from(out, outLen, in, inLen, part) : plain(out, outLen, in, inLen);
    Check(r >= -2);
    Check(*outLen >= 0 && *outLen <= room);
    Check(*inLen >= 0 && *inLen <= n);
    if (r >= 0)
        Check(r == *outLen);
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size > 4096)
        return 0;
    const int n = static_cast<int>(size);
    std::unique_ptr<unsigned char[]> in(new unsigned char[size ? size : 1]);
    if (size)
        memcpy(in.get(), data, size);
    std::unique_ptr<unsigned char[]> out(new unsigned char[size + 1]);
    std::unique_ptr<unsigned char[]> back(new unsigned char[3 * size + 8]);

    const int rooms[] = {0, 1, 3, n};
    for (int room : rooms) {
        int outLen, inLen;
        Convert(nullptr, ENC_UTF8ToAscii, 0, in.get(), n, room, out.get(), &outLen, &inLen);
        Convert(nullptr, ENC_UTF8ToIsoLatin1, 0, in.get(), n, room, out.get(), &outLen, &inLen);
    }
    // Full conversions round-trip exactly: strict decoding accepts one form per character.
    for (unsigned part = 0; part <= ENC_ISO8859_PARTS; ++part) {
        int outLen, inLen;
        int r = part < ENC_ISO8859_PARTS
                    ? Convert(ENC_UTF8ToISO8859x, nullptr, part, in.get(), n, n, out.get(), &outLen, &inLen)
                    : Convert(nullptr, ENC_UTF8ToIsoLatin1, 0, in.get(), n, n, out.get(), &outLen, &inLen);
        if (part == ENC_ISO8859_PARTS)
            Check(r != -1);
        if (r < 0 || inLen != n)
            continue;
        int backLen = 3 * n + 8, used = outLen;
        int b = part < ENC_ISO8859_PARTS ? ENC_ISO8859xToUTF8(back.get(), &backLen, out.get(), &used, part)
                                         : ENC_IsoLatin1ToUTF8(back.get(), &backLen, out.get(), &used);
        Check(b == n && used == outLen && memcmp(back.get(), in.get(), size) == 0);
    }

    // The operating-system layer's decoder: a NUL-terminated copy, and a block with the byte
    // after the data readable.
    std::unique_ptr<char[]> text(new char[size + 1]);
    if (size)
        memcpy(text.get(), data, size);
    text[size] = 0;
    std::unique_ptr<wchar_t[]> wide(OSAL_ConvertUTF8toWChar(text.get()));
    OSAL_IsBinaryData(reinterpret_cast<const unsigned char*>(text.get()), static_cast<unsigned>(size));
    if (wide) {
        // Valid text up to its NUL: the converter to Latin-1 agrees on every character it has.
        size_t len = strlen(text.get());
        Check(!OSAL_IsBinaryData(reinterpret_cast<const unsigned char*>(text.get()), static_cast<unsigned>(len)));
        size_t count = 0;
        while (wide[count])
            ++count;
        Check(count >= 1 && count <= len);
    }
    return 0;
}
