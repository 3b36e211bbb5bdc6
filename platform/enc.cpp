// Character-set converters between UTF-8 and ASCII, ISO 8859-1 and ISO 8859-2 to -16.
#include "enc.h"

#include "enc_tables.h"

// Converts text between UTF-8 and single-byte character sets in buffers supplied by the caller.
// The two length arguments work both ways: they bring in the room and the input size, and take
// back the bytes written and consumed, so a caller can go on from where a call stopped.
// Conversions from UTF-8 share one loop that decodes a character and looks up its byte; the
// opposite direction mostly looks up a code point and encodes it. A character is written whole or
// not at all. The ISO 8859 tables are chosen by an index from 0, paired with its name here.
const ENC_ENCODERNAME ENC_EncoderNames[] = {
    {0, "ISO8859-2"},   {1, "ISO8859-3"},   {2, "ISO8859-4"},   {3, "ISO8859-5"},
    {4, "ISO8859-6"},   {5, "ISO8859-7"},   {6, "ISO8859-8"},   {7, "ISO8859-9"},
    {8, "ISO8859-10"},  {9, "ISO8859-11"},  {10, "ISO8859-13"}, {11, "ISO8859-14"},
    {12, "ISO8859-15"}, {13, "ISO8859-16"}, {14, "ASCII"},      {15, "Latin-1 / ISO8859_1"},
    {16, "UTF-8 UNICODE"}, {0, "NULL"},
};

// Windows-1252 as web browsers read it (the WHATWG index): 0x81, 0x8D, 0x8F, 0x90 and 0x9D,
// which the set leaves free, stand for themselves.
const u16 ENC_Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

namespace {

// Both values lie below the shortest character length, so a caller can test for "no character"
// with len <= 0.
enum Decoded { kMalformed = -1, kCutOff = 0 };

// Decodes one character of the n (> 0) bytes at p.  Returns its length (1 to 4) with the
// code point in *cp, kCutOff when the input ends inside a sequence that is well-formed so
// far, kMalformed otherwise.  No byte beyond p[n - 1] is read.
int Decode(const unsigned char* p, int n, u32* cp)
{
    unsigned char c = p[0];
    if (c < 0x80) {
        *cp = c;
        return 1;
    }
    int len;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    u32 value;
    // Leads 0xC0 and 0xC1 are left out because they could only spell code points below 0x80 in an
    // overlong form.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        value = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        value = c & 0x0F;
        if (c == 0xE0)
            lo = 0xA0;  // no overlong forms
        else if (c == 0xED)
            hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        value = c & 0x07;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return kMalformed;  // continuation byte in lead position, 0xC0, 0xC1, 0xF5 and above
    }
    // The bytes that are present get checked before a cut is reported: 0xE2 0x82 is cut off, but
    // 0xE2 0x28 is malformed, as no further input could mend it.
    int have = n < len ? n : len;
    for (int i = 1; i < have; ++i) {
        unsigned char b = p[i];
        // Only the second byte has a narrowed range; the later ones may be any continuation byte.
        if (i == 1 ? (b < lo || b > hi) : ((b & 0xC0) != 0x80))
            return kMalformed;
        // Each continuation byte adds six bits: 0xE2 0x82 0xAC goes from 0x02 to 0x82 to 0x20AC.
        value = (value << 6) | (b & 0x3F);
    }
    if (have < len)
        return kCutOff;
    *cp = value;
    return len;
}

// Writes the UTF-8 form of a code point up to U+FFFF; false when it does not fit.
bool Encode(u32 cp, unsigned char* out, int room, int* written)
{
    if (cp < 0x80) {
        if (room < 1)
            return false;
        out[0] = static_cast<unsigned char>(cp);
        *written = 1;
    } else if (cp < 0x800) {
        if (room < 2)
            return false;
        out[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        *written = 2;
    } else {
        if (room < 3)
            return false;
        // Three bytes carry 16 bits, hence the limit of U+FFFF: 0x20AC becomes 0xE2 0x82 0xAC.
        out[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        *written = 3;
    }
    return true;
}

// On bad arguments it zeroes whichever lengths exist, so the caller sees nothing written and
// nothing consumed. A null input passes only where inMayBeNull is set.
bool BadArguments(unsigned char* out, int* outLen, const unsigned char* in, int* inLen, bool inMayBeNull)
{
    bool bad = !out || !outLen || !inLen || (!in && !inMayBeNull) || *outLen < 0 || *inLen < 0;
    if (bad) {
        if (outLen)
            *outLen = 0;
        if (inLen)
            *inLen = 0;
    }
    return bad;
}

// Target of a conversion from UTF-8: the byte of a code point, or -1 when the set lacks it.
enum Target { kAscii, kLatin1, kWindows1252, kPart };

int TargetByte(Target target, unsigned part, u32 cp)
{
    switch (target) {
    case kAscii:
        return cp < 0x80 ? static_cast<int>(cp) : -1;
    case kLatin1:
        return cp < 0x100 ? static_cast<int>(cp) : -1;
    case kWindows1252:
        return ENC_UnicodeToWindows1252(cp);
    case kPart:
        return ENC_UnicodeToISO8859x(cp, part);
    }
    return -1;
}

// Returns the bytes written, -1 for bad arguments, or -2 for a character that cannot be converted.
// With -2 the lengths still describe the good part, and *inLen is the offset of the offending
// character.
int FromUTF8(unsigned char* out, int* outLen, const unsigned char* in, int* inLen, Target target, unsigned part)
{
    if (BadArguments(out, outLen, in, inLen, true))
        return -1;
    // Caught here because the lookup would answer -1 for each character, which the loop would
    // report as -2.
    if (target == kPart && part >= ENC_ISO8859_PARTS) {
        *outLen = 0;
        *inLen = 0;
        return -1;
    }
    const int room = *outLen;
    const int n = in ? *inLen : 0;
    int read = 0, written = 0, result = 0;
    while (read < n) {
        u32 cp = 0;
        int len = Decode(in + read, n - read, &cp);
        // Outside the ISO 8859 parts a cut sequence is a normal stop. For Latin-1, the input 0x41
        // 0xE2 0x82 returns 1 with *inLen = 1, and the caller can put the two remaining bytes
        // before its next piece.
        if (len == kCutOff) {
            if (target == kPart)
                result = -2;
            break;
        }
        if (len == kMalformed) {
            result = -2;
            break;
        }
        int byte = TargetByte(target, part, cp);
        if (byte < 0) {
            result = -2;
            break;
        }
        // Tested after the lookup, so a character the set lacks is reported even when the output
        // is already full.
        if (written >= room)
            break;
        out[written++] = static_cast<unsigned char>(byte);
        read += len;
    }
    *outLen = written;
    *inLen = read;
    return result < 0 ? result : written;
}

}  // namespace

int ENC_UnicodeToISO8859x(u32 codePoint, unsigned part)
{
    if (part >= ENC_ISO8859_PARTS)
        return -1;
    if (codePoint < 0x80)
        return static_cast<int>(codePoint);
    // Finds the first pair not below codePoint, which requires the table to be sorted by ascending
    // code point. lo ends at count when all pairs are smaller, hence the bounds test before the
    // comparison.
    const ENC_INVERSE_TABLE& t = ENC_To_ISO8859_X[part];
    size_t lo = 0, hi = t.count;
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (t.pairs[mid].codePoint < codePoint)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < t.count && t.pairs[lo].codePoint == codePoint)
        return t.pairs[lo].byte;
    return -1;
}

int ENC_UnicodeToWindows1252(u32 codePoint)
{
    // In these ranges byte and code point agree. The rest goes through the table: U+20AC is entry
    // 0 and gives 0x80, while U+0080 is not in it and gives -1.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint < 0x100))
        return static_cast<int>(codePoint);
    for (int i = 0; i < 32; ++i)
        if (ENC_Windows1252High[i] == codePoint)
            return 0x80 + i;
    return -1;
}

// Converting all n bytes takes room for n + 5. With 10 input bytes and 10 of room, 5 are
// converted; with room for 5 or fewer the result is 0 and nothing is consumed. A byte of 0x80 or
// above gives -1, with both lengths set to its offset.
int ENC_AsciiToUTF8(unsigned char* out, int* outLen, const unsigned char* in, int* inLen)
{
    if (BadArguments(out, outLen, in, inLen, false))
        return -1;
    const int room = *outLen, n = *inLen;
    int i = 0, result = 0;
    // Converts only while more than five bytes of room remain before a byte is written.
    while (i < n && room - i > 5) {
        if (in[i] >= 0x80) {
            result = -1;
            break;
        }
        out[i] = in[i];
        ++i;
    }
    *outLen = i;
    *inLen = i;
    return result < 0 ? result : i;
}

namespace {

// ISO 8859-1 and Windows-1252 towards UTF-8: every byte is mapped, a byte the code point of
// its own value except 0x80 to 0x9F, which take the characters of c1 when it is given.
int EveryByteToUTF8(unsigned char* out, int* outLen, const unsigned char* in, int* inLen, const u16* c1)
{
    if (BadArguments(out, outLen, in, inLen, false))
        return -1;
    const int room = *outLen, n = *inLen;
    int read = 0, written = 0;
    while (read < n) {
        const unsigned char b = in[read];
        const u32 cp = (c1 && b >= 0x80 && b < 0xA0) ? c1[b - 0x80] : b;
        int len = 0;
        // A full output is no error: the byte stays unread and the count so far is returned. With
        // the c1 table, byte 0x80 becomes U+20AC and needs three bytes of room.
        if (!Encode(cp, out + written, room - written, &len))
            break;
        written += len;
        ++read;
    }
    *outLen = written;
    *inLen = read;
    return written;
}

}  // namespace

int ENC_IsoLatin1ToUTF8(unsigned char* out, int* outLen, const unsigned char* in, int* inLen)
{
    // Without a table, 0x80 to 0x9F become the control characters U+0080 to U+009F.
    return EveryByteToUTF8(out, outLen, in, inLen, nullptr);
}

int ENC_Windows1252ToUTF8(unsigned char* out, int* outLen, const unsigned char* in, int* inLen)
{
    return EveryByteToUTF8(out, outLen, in, inLen, ENC_Windows1252High);
}

int ENC_ISO8859xToUTF8(unsigned char* out, int* outLen, const unsigned char* in, int* inLen, unsigned part)
{
    if (BadArguments(out, outLen, in, inLen, false))
        return -1;
    if (part >= ENC_ISO8859_PARTS) {
        *outLen = 0;
        *inLen = 0;
        return -1;
    }
    const int room = *outLen, n = *inLen;
    int read = 0, written = 0, result = 0;
    while (read < n) {
        unsigned char b = in[read];
        u32 cp = b < 0x80 ? b : ENC_From_ISO8859_X[part][b - 0x80];
        // A zero in the table marks a byte the part does not define. The test on b keeps a real
        // NUL byte, whose code point is also 0, from being taken for one. Here the failure is -1,
        // not the -2 used in the other direction.
        if (b >= 0x80 && cp == 0) {
            result = -1;
            break;
        }
        int len = 0;
        if (!Encode(cp, out + written, room - written, &len))
            break;
        written += len;
        ++read;
    }
    *outLen = written;
    *inLen = read;
    return result < 0 ? result : written;
}

int ENC_UTF8ToAscii(unsigned char* out, int* outLen, const unsigned char* in, int* inLen)
{
    return FromUTF8(out, outLen, in, inLen, kAscii, 0);
}

int ENC_UTF8ToIsoLatin1(unsigned char* out, int* outLen, const unsigned char* in, int* inLen)
{
    return FromUTF8(out, outLen, in, inLen, kLatin1, 0);
}

int ENC_UTF8ToWindows1252(unsigned char* out, int* outLen, const unsigned char* in, int* inLen)
{
    return FromUTF8(out, outLen, in, inLen, kWindows1252, 0);
}

int ENC_UTF8ToISO8859x(unsigned char* out, int* outLen, const unsigned char* in, int* inLen, unsigned part)
{
    return FromUTF8(out, outLen, in, inLen, kPart, part);
}

// Gives the length of the longest well-formed prefix. *cutOff tells whether more input might
// complete the rest, and is false when a malformed byte ended the scan or all of it was valid.
size_t ENC_UTF8ValidLength(const unsigned char* in, size_t n, bool* cutOff)
{
    if (cutOff)
        *cutOff = false;
    if (!in)
        return 0;
    size_t i = 0;
    while (i < n) {
        if (in[i] < 0x80) {
            ++i;
            continue;
        }
        const size_t left = n - i;
        u32 cp = 0;
        // No character is longer than 4 bytes, so capping the count loses nothing and lets a large
        // size_t fit the int parameter.
        const int len = Decode(in + i, left < 4 ? static_cast<int>(left) : 4, &cp);
        if (len <= 0) {
            if (cutOff)
                *cutOff = (len == kCutOff);
            break;
        }
        i += static_cast<size_t>(len);
    }
    return i;
}

#define ENC_DEFINE_PART(n, index)                                                                   \
    int ENC_ISO8859_##n##ToUTF8(unsigned char* out, int* outLen, const unsigned char* in, int* inLen) \
    {                                                                                               \
        return ENC_ISO8859xToUTF8(out, outLen, in, inLen, index);                                   \
    }                                                                                               \
    int ENC_UTF8ToISO8859_##n(unsigned char* out, int* outLen, const unsigned char* in, int* inLen) \
    {                                                                                               \
        return ENC_UTF8ToISO8859x(out, outLen, in, inLen, index);                                   \
    }
// The index is the part number less 2 up to part 11, and less 3 from part 13 on, as there is no
// part 12.
ENC_DEFINE_PART(2, 0)
ENC_DEFINE_PART(3, 1)
ENC_DEFINE_PART(4, 2)
ENC_DEFINE_PART(5, 3)
ENC_DEFINE_PART(6, 4)
ENC_DEFINE_PART(7, 5)
ENC_DEFINE_PART(8, 6)
ENC_DEFINE_PART(9, 7)
ENC_DEFINE_PART(10, 8)
ENC_DEFINE_PART(11, 9)
ENC_DEFINE_PART(13, 10)
ENC_DEFINE_PART(14, 11)
ENC_DEFINE_PART(15, 12)
ENC_DEFINE_PART(16, 13)
#undef ENC_DEFINE_PART

size_t ENC_UTF8CutLength(const char* text, size_t len, size_t max)
{
    if (len <= max)
        return len;
    // text[cut] is the first byte left out, and it is readable because max < len here. If it is a
    // continuation byte, the cut steps back to the lead: "a" followed by 0xE2 0x82 0xAC with max =
    // 3 is cut to 1, so the whole character goes.
    size_t cut = max;
    int back = 0;
    while (cut > 0 && back < 3 && (static_cast<u8>(text[cut]) & 0xC0) == 0x80) {
        --cut;
        ++back;
    }
    // Not UTF-8 at all (more continuation bytes than a character has): cut at max.
    if ((static_cast<u8>(text[cut]) & 0xC0) == 0x80)
        cut = max;
    return cut;
}

// An empty string means there is no character to show: a code above 0xFF, NUL, or a byte the
// encoding does not define. Unlike ENC_IsoLatin1ToUTF8, the Latin-1 index here takes 0x80 to 0x9F
// from the Windows-1252 table. An encoding that matches no branch keeps the byte value as code
// point.
std::string ENC_CharacterOfByte(unsigned code, unsigned encoding)
{
    std::string out;
    if (code > 0xFF)
        return out;
    u32 cp = code;
    if (code >= 0x80) {
        if (encoding < ENC_ISO8859_PARTS)
            cp = ENC_From_ISO8859_X[encoding][code - 0x80];
        else if (encoding == ENC_INDEX_ASCII)
            cp = 0;
        else if (encoding == ENC_INDEX_LATIN1 && code < 0xA0)
            cp = ENC_Windows1252High[code - 0x80];
        if (cp == 0)
            return out;
    }
    // Three bytes suffice, since Encode writes no more than that.
    unsigned char bytes[3];
    int n = 0;
    if (code == 0 || !Encode(cp, bytes, static_cast<int>(sizeof bytes), &n))
        return out;
    out.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    return out;
}
