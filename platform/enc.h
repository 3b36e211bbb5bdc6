// Character-set converters between UTF-8 and 7-bit ASCII, ISO 8859-1 and the parts 2 to 16
// (without 12) of ISO 8859, by the published mapping tables (ISO 8859-7 in its 1987 form:
// 0xA4, 0xA5 and 0xAA unmapped).  The functions keep no state.
//
// Calling form: (out, outLen, in, inLen) plus, for the two general ISO 8859 functions, the
// part index (0 to 13, see ENC_EncoderNames).  On entry *outLen is the room in out and
// *inLen the number of bytes in in; on return they hold the bytes written and the bytes
// consumed, also when the conversion stopped early or failed (a failing character is not
// consumed).  The result is the number of bytes written; -1 for bad arguments or (towards
// UTF-8) an input byte the set does not map; -2 (from UTF-8) for malformed UTF-8 or a
// character the target set lacks.  No NUL is written.  When the next character does not
// fit, the conversion stops and reports what it consumed; the caller calls again with the
// rest.
//
// UTF-8 is decoded strictly (RFC 3629): overlong forms, surrogates and values above
// U+10FFFF are malformed, and every sequence is checked to lie inside the input before it
// is read.  A sequence cut off by the end of the input is left unconsumed by
// ENC_UTF8ToAscii and ENC_UTF8ToIsoLatin1 (they return what they wrote), while
// ENC_UTF8ToISO8859x gives -2.  The converters from UTF-8 take a null in as empty input.
#pragma once
#include <cstddef>
#include <string>

#include "qbtypes.h"

struct ENC_ENCODERNAME {
    int index;
    const char* name;
};

// The 17 character sets offered to the user, by index, ended by {0, "NULL"}:
// 0-13 "ISO8859-2" .. "ISO8859-16" (without 12), 14 "ASCII", 15 "Latin-1 / ISO8859_1"
// (the default), 16 "UTF-8 UNICODE" (no conversion).
extern const ENC_ENCODERNAME ENC_EncoderNames[];

enum : unsigned {
    ENC_ISO8859_PARTS = 14,   // part indexes 0 to 13
    ENC_INDEX_ASCII = 14,
    ENC_INDEX_LATIN1 = 15,
    ENC_INDEX_UTF8 = 16,
    ENC_INDEX_COUNT = 17,
    ENC_INDEX_DEFAULT = 15,
};

// Code points of the bytes 0x80 to 0xFF per part index; 0 marks an unmapped byte (bytes below
// 0x80 are ASCII in every part).
extern const u16 ENC_From_ISO8859_X[ENC_ISO8859_PARTS][128];

// The byte of a code point in a part, or -1 when the part lacks it (or the part index is
// out of range).
int ENC_UnicodeToISO8859x(u32 codePoint, unsigned part);

int ENC_AsciiToUTF8(unsigned char* out, int* outLen, const unsigned char* in, int* inLen);
int ENC_UTF8ToAscii(unsigned char* out, int* outLen, const unsigned char* in, int* inLen);
int ENC_IsoLatin1ToUTF8(unsigned char* out, int* outLen, const unsigned char* in, int* inLen);
int ENC_UTF8ToIsoLatin1(unsigned char* out, int* outLen, const unsigned char* in, int* inLen);
int ENC_ISO8859xToUTF8(unsigned char* out, int* outLen, const unsigned char* in, int* inLen, unsigned part);
int ENC_UTF8ToISO8859x(unsigned char* out, int* outLen, const unsigned char* in, int* inLen, unsigned part);

// Windows-1252, the Western set of Windows programs, as web browsers read it: the bytes 0x80
// to 0x9F are its characters (euro sign, low and curly quotes, dashes, ellipsis, ...), the five
// it leaves free (0x81, 0x8D, 0x8F, 0x90, 0x9D) the control characters of the same value, and
// every other byte the character of ISO 8859-1.  The CSV files' choice "Latin-1 / ISO8859_1"
// reads and writes this set, since no real text holds the C1 control characters that ISO
// 8859-1 gives those bytes; ENC_IsoLatin1ToUTF8 and ENC_UTF8ToIsoLatin1 stay plain ISO 8859-1.
// Same calling form and results as the Latin-1 pair: towards UTF-8 every byte is mapped; from
// UTF-8 a character the set lacks (the 27 C1 controls whose bytes carry other characters
// among them) gives -2, and a sequence cut off at the end is left unconsumed.
extern const u16 ENC_Windows1252High[32];  // code points of the bytes 0x80 to 0x9F
int ENC_Windows1252ToUTF8(unsigned char* out, int* outLen, const unsigned char* in, int* inLen);
int ENC_UTF8ToWindows1252(unsigned char* out, int* outLen, const unsigned char* in, int* inLen);
// The byte of a code point in Windows-1252, or -1 when the set lacks it.
int ENC_UnicodeToWindows1252(u32 codePoint);

// The length of the longest start of the n bytes at in that is whole, well-formed UTF-8 (as
// the converters decode it).  When that is less than n, *cutOff (when given) tells whether the
// bytes behind it begin a character that the end of the input cut off (more bytes may complete
// it) rather than being malformed.
size_t ENC_UTF8ValidLength(const unsigned char* in, size_t n, bool* cutOff);

// The largest length up to max of the len bytes of UTF-8 text that does not cut a character
// apart (len itself when it is not above max).  Text that is no UTF-8 there (more
// continuation bytes than a character has) is cut at max.
size_t ENC_UTF8CutLength(const char* text, size_t len, size_t max);

// The UTF-8 form of the character that byte code stands for in character set encoding (an
// index of ENC_EncoderNames): itself below 0x80; above, the character of that byte in the ISO
// 8859 part, the Windows-1252 character for "Latin-1 / ISO8859_1" (as the CSV files read that
// set), U+0080..U+00FF for UTF-8 (where a single byte is no character of its own); empty for
// ASCII and for a byte the part does not map.
std::string ENC_CharacterOfByte(unsigned code, unsigned encoding);

// One wrapper per part and direction.
#define ENC_DECLARE_PART(n)                                                                       \
    int ENC_ISO8859_##n##ToUTF8(unsigned char* out, int* outLen, const unsigned char* in, int* inLen); \
    int ENC_UTF8ToISO8859_##n(unsigned char* out, int* outLen, const unsigned char* in, int* inLen);
ENC_DECLARE_PART(2)
ENC_DECLARE_PART(3)
ENC_DECLARE_PART(4)
ENC_DECLARE_PART(5)
ENC_DECLARE_PART(6)
ENC_DECLARE_PART(7)
ENC_DECLARE_PART(8)
ENC_DECLARE_PART(9)
ENC_DECLARE_PART(10)
ENC_DECLARE_PART(11)
ENC_DECLARE_PART(13)
ENC_DECLARE_PART(14)
ENC_DECLARE_PART(15)
ENC_DECLARE_PART(16)
#undef ENC_DECLARE_PART
