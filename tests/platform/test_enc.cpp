// Character-set converters: the ISO 8859 tables against an independent golden list, the
// failure and output-room rules, and the encoder name table.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "enc.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Converter = std::function<int(unsigned char*, int*, const unsigned char*, int*)>;

// UTF-8 of a code point, written here from RFC 3629 rather than taken from the converters.
Bytes Utf8(u32 cp)
{
    // Handles code points up to U+FFFF, which is as far as the tests call it; there is no
    // four-byte form and no check for surrogates. U+00E9 gives C3 (0xC0 | 3) and A9 (0x80 | 0x29);
    // U+20AC gives E2, 82, AC.
    if (cp < 0x80)
        return {static_cast<unsigned char>(cp)};
    if (cp < 0x800)
        return {static_cast<unsigned char>(0xC0 | (cp >> 6)), static_cast<unsigned char>(0x80 | (cp & 0x3F))};
    return {static_cast<unsigned char>(0xE0 | (cp >> 12)), static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F)),
            static_cast<unsigned char>(0x80 | (cp & 0x3F))};
}

struct Result {
    // The return value: the number of bytes written, or a negative code. After a failure outLen
    // and inLen still tell how far the converter came, so all three are kept.
    int result;
    Bytes out;
    // The output length as the converter left it, unchecked, so that a wrong count shows up in the
    // comparison.
    int outLen;
    // Bytes of input consumed, not the input's size.
    int inLen;
};

// Runs a converter on an input held in a heap block of exactly its size, so that a read
// past the input is caught by AddressSanitizer.
Result Convert(const Converter& convert, const Bytes& input, int room)
{
    // An empty input still gets a block of one byte, so that the converter sees a valid pointer
    // and not null, which some converters refuse.
    std::unique_ptr<unsigned char[]> in(new unsigned char[input.empty() ? 1 : input.size()]);
    if (!input.empty())
        memcpy(in.get(), input.data(), input.size());
    std::unique_ptr<unsigned char[]> out(new unsigned char[room > 0 ? room : 1]);
    // Both lengths go in and out: the room and the input size before the call, the bytes written
    // and consumed after it.
    int outLen = room;
    int inLen = static_cast<int>(input.size());
    int r = convert(out.get(), &outLen, in.get(), &inLen);
    Result res{r, {}, outLen, inLen};
    // Copies only a count that fits the block. With an impossible outLen the output stays empty,
    // and the test fails on the numbers instead of reading outside the block.
    if (outLen > 0 && outLen <= room)
        res.out.assign(out.get(), out.get() + outLen);
    return res;
}

// Binds the table index, so that the general functions with their fifth argument can be used as a
// Converter. The index is the position in kParts, not the ISO number: 12 means ISO 8859-15.
Converter Part(int (*f)(unsigned char*, int*, const unsigned char*, int*, unsigned), unsigned part)
{
    return [f, part](unsigned char* o, int* ol, const unsigned char* i, int* il) { return f(o, ol, i, il, part); };
}

// Table index to ISO part number. There is no part 12, so from index 10 on the distance grows:
// index 9 is part 11, index 10 is part 13.
const int kParts[ENC_ISO8859_PARTS] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16};

// part number -> byte -> code point, read from the committed golden list.
std::map<int, std::map<int, u32>> ReadGolden()
{
    std::map<int, std::map<int, u32>> golden;
    // A file that cannot be opened gives an empty map and no error here; the caller's check for 14
    // parts reports it.
    std::ifstream file(std::string(QB_TEST_DATA) + "/enc/iso8859_golden.txt");
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        int part = 0;
        std::string byte, cp;
        // The part number is decimal, the byte and the code point are hexadecimal. A line with a
        // missing field makes the conversion below throw.
        fields >> part >> byte >> cp;
        golden[part][std::stoi(byte, nullptr, 16)] = static_cast<u32>(std::stoul(cp, nullptr, 16));
    }
    return golden;
}

}  // namespace

TEST(EncTables, EveryMappedByteOfEveryPartRoundTripsAsTheGoldenListSays)
{
    auto golden = ReadGolden();
    ASSERT_EQ(golden.size(), 14u);
    size_t mapped = 0;
    for (unsigned index = 0; index < ENC_ISO8859_PARTS; ++index) {
        const auto& part = golden[kParts[index]];
        SCOPED_TRACE("ISO 8859-" + std::to_string(kParts[index]));
        Converter toUtf8 = Part(ENC_ISO8859xToUTF8, index);
        Converter fromUtf8 = Part(ENC_UTF8ToISO8859x, index);
        for (int byte = 0; byte < 0x100; ++byte) {
            SCOPED_TRACE("byte " + std::to_string(byte));
            Bytes in{static_cast<unsigned char>(byte)};
            Result r = Convert(toUtf8, in, 8);
            auto it = part.find(byte);
            // The bytes below 0x80 are taken as ASCII in every part without asking the golden
            // list.
            if (byte < 0x80 || it != part.end()) {
                u32 cp = byte < 0x80 ? static_cast<u32>(byte) : it->second;
                Bytes utf8 = Utf8(cp);
                ASSERT_EQ(r.result, static_cast<int>(utf8.size()));
                EXPECT_EQ(r.out, utf8);
                EXPECT_EQ(r.inLen, 1);
                if (byte >= 0x80) {
                    // The table covers the upper half only, so byte 0xA1 is found at 0x21.
                    EXPECT_EQ(ENC_From_ISO8859_X[index][byte - 0x80], cp);
                }
                // The way back starts from the independently written UTF-8, not from the
                // converter's own output, so that two errors cannot cancel out.
                Result back = Convert(fromUtf8, utf8, 4);
                ASSERT_EQ(back.result, 1);
                EXPECT_EQ(back.out, in);
                EXPECT_EQ(back.inLen, static_cast<int>(utf8.size()));
                EXPECT_EQ(ENC_UnicodeToISO8859x(cp, index), byte);
                ++mapped;
            } else {
                // An unmapped byte gives -1 with nothing written and nothing consumed, and the
                // table marks it with 0.
                EXPECT_EQ(r.result, -1);
                EXPECT_EQ(r.outLen, 0);
                EXPECT_EQ(r.inLen, 0);
                EXPECT_EQ(ENC_From_ISO8859_X[index][byte - 0x80], 0);
            }
        }
        // The inverse gives "none" for every code point up to U+FFFF that the part lacks.
        std::map<u32, int> inverse;
        // Turned round to code point -> byte. ASCII is left out, which is why the loop below
        // starts at 0x80.
        for (const auto& e : part)
            inverse[e.second] = e.first;
        for (u32 cp = 0x80; cp <= 0xFFFF; ++cp) {
            auto found = inverse.find(cp);
            int expected = found == inverse.end() ? -1 : found->second;
            // Compares first and reports only a difference: the loop makes 65408 checks for each
            // part.
            if (ENC_UnicodeToISO8859x(cp, index) != expected)
                ADD_FAILURE() << "code point " << cp << " gives " << ENC_UnicodeToISO8859x(cp, index);
        }
    }
    // 1792 + 1690 = 3482. A byte missing from both the list and the table would pass the loop
    // above as unmapped; only this total would show it.
    EXPECT_EQ(mapped, 14u * 128u + 1693u - 3u);  // 128 ASCII bytes per part plus the golden lines
}

TEST(EncTables, Iso8859_7IsThe1987Form)
{
    // Index 5 is part 7. The three bytes must be marked as unmapped in the table.
    for (int byte : {0xA4, 0xA5, 0xAA})
        EXPECT_EQ(ENC_From_ISO8859_X[5][byte - 0x80], 0) << byte;
    EXPECT_EQ(ENC_UnicodeToISO8859x(0x20AC, 5), -1);  // no euro sign in the 1987 form
    EXPECT_EQ(ENC_UnicodeToISO8859x(0x20AC, 12), 0xA4);
    // 14 is the first index past the tables. Even the letter A, which every part has, gives -1
    // there.
    EXPECT_EQ(ENC_UnicodeToISO8859x(0x41, 14), -1);  // no table for index 14
}

TEST(EncTables, EncoderNamesListTheSeventeenChoicesByIndex)
{
    // The first 14 names follow kParts, so their index is also the table index. ASCII, Latin-1 and
    // UTF-8 come after them as 14, 15 and 16.
    const char* names[] = {"ISO8859-2",  "ISO8859-3",  "ISO8859-4",  "ISO8859-5",  "ISO8859-6",  "ISO8859-7",
                           "ISO8859-8",  "ISO8859-9",  "ISO8859-10", "ISO8859-11", "ISO8859-13", "ISO8859-14",
                           "ISO8859-15", "ISO8859-16", "ASCII",      "Latin-1 / ISO8859_1", "UTF-8 UNICODE"};
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(ENC_EncoderNames[i].index, i);
        EXPECT_STREQ(ENC_EncoderNames[i].name, names[i]);
    }
    // The row after the last choice carries the text "NULL", not a null pointer, and index 0,
    // which is also the index of ISO8859-2. Code that walks the table cannot recognise the end by
    // the index.
    EXPECT_EQ(ENC_EncoderNames[17].index, 0);
    EXPECT_STREQ(ENC_EncoderNames[17].name, "NULL");
}

struct ConvCase {
    const char* what;
    Converter convert;
    Bytes in;
    // Output room in bytes offered to the converter; small values make it stop early.
    int room;
    // Bytes written, or -1 for an unmapped byte or missing table and -2 for a character the target
    // lacks or malformed UTF-8.
    int result;
    // What must have been written up to the stop, also when the result is negative.
    Bytes out;
    int inLen;  // bytes consumed; outLen is out.size()
};

TEST(EncConverters, ResultsFailuresAndOutputRoom)
{
    const Converter ascii2u = ENC_AsciiToUTF8, u2ascii = ENC_UTF8ToAscii;
    const Converter latin2u = ENC_IsoLatin1ToUTF8, u2latin = ENC_UTF8ToIsoLatin1;
    const Bytes ten(10, 'x');
    // Running out of room is no failure: the converter stops before the character that does not
    // fit and returns the count so far. With room 3, 'a' and the three-byte euro sign give 1.
    // ENC_AsciiToUTF8 also keeps five bytes free, so room 10 yields 5. An input that ends inside a
    // sequence differs by converter: to ASCII and Latin-1 it stops with the count, while the ISO
    // 8859 parts return -2.
    std::vector<ConvCase> cases = {
        // Results
        {"8859-2 A1 is U+0104", Part(ENC_ISO8859xToUTF8, 0), {0xA1}, 8, 2, {0xC4, 0x84}, 1},
        {"8859-5 Cyrillic A", Part(ENC_ISO8859xToUTF8, 3), {'a', 0xB0}, 8, 3, {'a', 0xD0, 0x90}, 2},
        {"8859-15 A4 is the euro sign", Part(ENC_ISO8859xToUTF8, 12), {0xA4}, 8, 3, {0xE2, 0x82, 0xAC}, 1},
        {"euro to 8859-15", Part(ENC_UTF8ToISO8859x, 12), {0xE2, 0x82, 0xAC}, 8, 1, {0xA4}, 3},
        {"U+00E9 to Latin-1", u2latin, {0xC3, 0xA9}, 8, 1, {0xE9}, 2},
        {"Latin-1 E9 to UTF-8", latin2u, {'a', 0xE9}, 8, 3, {'a', 0xC3, 0xA9}, 2},
        {"ASCII to UTF-8", ascii2u, {'a', 'b'}, 8, 2, {'a', 'b'}, 2},
        {"UTF-8 to ASCII", u2ascii, {'a', 'b'}, 8, 2, {'a', 'b'}, 2},
        {"empty input", u2latin, {}, 8, 0, {}, 0},
        // Bytes the set does not map (-1), progress reported up to them
        {"8859-7 A4 unmapped", Part(ENC_ISO8859xToUTF8, 5), {0xA4}, 8, -1, {}, 0},
        {"8859-7 AA after a letter", Part(ENC_ISO8859xToUTF8, 5), {'k', 0xAA}, 8, -1, {'k'}, 1},
        {"8859-3 A5 unmapped", Part(ENC_ISO8859xToUTF8, 1), {0xA5}, 8, -1, {}, 0},
        {"ASCII byte 0x80", ascii2u, {'a', 'b', 0x80, 'c'}, 16, -1, {'a', 'b'}, 2},
        {"part index 14 has no table", Part(ENC_ISO8859xToUTF8, 14), {'a'}, 8, -1, {}, 0},
        {"part index 14 from UTF-8", Part(ENC_UTF8ToISO8859x, 14), {'a'}, 8, -1, {}, 0},
        // Characters the target lacks (-2)
        {"euro to 8859-2", Part(ENC_UTF8ToISO8859x, 0), {'a', 0xE2, 0x82, 0xAC}, 8, -2, {'a'}, 1},
        {"euro to Latin-1", u2latin, {0xE2, 0x82, 0xAC}, 8, -2, {}, 0},
        {"e acute to ASCII", u2ascii, {'a', 0xC3, 0xA9}, 8, -2, {'a'}, 1},
        {"U+1F600 to Latin-1", u2latin, {0xF0, 0x9F, 0x98, 0x80}, 8, -2, {}, 0},
        {"U+1F600 to a part", Part(ENC_UTF8ToISO8859x, 3), {0xF0, 0x9F, 0x98, 0x80}, 8, -2, {}, 0},
        // Malformed UTF-8 (-2)
        {"lead then letter, ASCII", u2ascii, {0xC3, 0x41}, 8, -2, {}, 0},
        {"lead then letter, Latin-1", u2latin, {0xC3, 0x41}, 8, -2, {}, 0},
        {"lead then letter, part", Part(ENC_UTF8ToISO8859x, 0), {0xC3, 0x41}, 8, -2, {}, 0},
        {"continuation in lead position", u2latin, {'a', 0x80, 'b'}, 8, -2, {'a'}, 1},
        {"lead above F7", u2latin, {0xF8, 0x80, 0x80, 0x80, 0x80}, 8, -2, {}, 0},
        {"bad third byte", Part(ENC_UTF8ToISO8859x, 0), {0xE2, 0x82, 0x41}, 8, -2, {}, 0},
        {"overlong slash", u2ascii, {0xC0, 0xAF}, 8, -2, {}, 0},
        {"overlong three-byte", u2latin, {0xE0, 0x83, 0xA9}, 8, -2, {}, 0},
        {"surrogate", Part(ENC_UTF8ToISO8859x, 0), {0xED, 0xA0, 0x80}, 8, -2, {}, 0},
        {"surrogate, ASCII", u2ascii, {'a', 0xED, 0xA0, 0x80}, 8, -2, {'a'}, 1},
        {"last surrogate, Latin-1", u2latin, {0xED, 0xBF, 0xBF}, 8, -2, {}, 0},
        // A surrogate is malformed from its second byte on, also where the input ends there.
        {"cut-off surrogate, ASCII fails", u2ascii, {'a', 0xED, 0xA0}, 8, -2, {'a'}, 1},
        {"cut-off surrogate, Latin-1 fails", u2latin, {0xED, 0xA0}, 8, -2, {}, 0},
        {"cut-off U+D7FF, Latin-1 stops", u2latin, {'b', 0xED, 0x9F}, 8, 1, {'b'}, 1},
        // Input ending inside a sequence
        {"cut-off sequence, ASCII stops", u2ascii, {'a', 0xE2, 0x82}, 8, 1, {'a'}, 1},
        {"cut-off sequence, Latin-1 stops", u2latin, {'a', 'b', 0xC3}, 8, 2, {'a', 'b'}, 2},
        {"cut-off sequence, part fails", Part(ENC_UTF8ToISO8859x, 0), {'a', 0xC3}, 8, -2, {'a'}, 1},
        {"cut-off four-byte, Latin-1", u2latin, {0xF0, 0x9F, 0x98}, 8, 0, {}, 0},
        // Output room
        {"ASCII keeps five bytes free", ascii2u, ten, 10, 5, Bytes(5, 'x'), 5},
        {"ASCII with room 5 writes nothing", ascii2u, ten, 5, 0, {}, 0},
        {"ASCII with room 6 writes one", ascii2u, ten, 6, 1, {'x'}, 1},
        {"Latin-1 E9 with room 1", latin2u, {0xE9}, 1, 0, {}, 0},
        {"Latin-1 stops before a two-byte character", latin2u, {'a', 0xE9}, 2, 1, {'a'}, 1},
        {"part stops before a three-byte character", Part(ENC_ISO8859xToUTF8, 12), {'a', 0xA4}, 3, 1, {'a'}, 1},
        {"part two-byte characters", Part(ENC_ISO8859xToUTF8, 3), {0xB0, 0xB1}, 3, 2, {0xD0, 0x90}, 1},
        {"to ASCII room 1", u2ascii, {'a', 'b'}, 1, 1, {'a'}, 1},
        {"to Latin-1 room 1", u2latin, {0xC3, 0xA9, 0xC3, 0xA9}, 1, 1, {0xE9}, 2},
        {"to part room 0", Part(ENC_UTF8ToISO8859x, 0), {'a'}, 0, 0, {}, 0},
    };
    for (const ConvCase& c : cases) {
        SCOPED_TRACE(c.what);
        Result r = Convert(c.convert, c.in, c.room);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.out, c.out);
        // Holds after a failure too: outLen counts the bytes written before the stop while the
        // result is -1 or -2.
        EXPECT_EQ(r.outLen, static_cast<int>(c.out.size()));
        EXPECT_EQ(r.inLen, c.inLen);
    }
}

TEST(EncConverters, BadArgumentsAndNullInput)
{
    unsigned char out[8];
    const unsigned char in[] = {'a'};
    using F = int (*)(unsigned char*, int*, const unsigned char*, int*);
    // The ASCII and Latin-1 functions and the first and last of the part wrappers stand for their
    // groups. The two directions are kept apart because they treat a null input differently.
    F fromUtf8[] = {ENC_UTF8ToAscii, ENC_UTF8ToIsoLatin1, ENC_UTF8ToISO8859_2, ENC_UTF8ToISO8859_16};
    F toUtf8[] = {ENC_AsciiToUTF8, ENC_IsoLatin1ToUTF8, ENC_ISO8859_2ToUTF8, ENC_ISO8859_16ToUTF8};
    for (F f : fromUtf8) {
        int outLen = 8, inLen = 1;
        EXPECT_EQ(f(nullptr, &outLen, in, &inLen), -1);
        // The converters write to both lengths, so these are set anew before a call that reads
        // them.
        inLen = 1;
        EXPECT_EQ(f(out, nullptr, in, &inLen), -1);
        outLen = 8;
        EXPECT_EQ(f(out, &outLen, in, nullptr), -1);
        // The length 5 is ignored for a null input and comes back as 0.
        outLen = 8, inLen = 5;
        EXPECT_EQ(f(out, &outLen, nullptr, &inLen), 0);  // null input is empty input
        EXPECT_EQ(outLen, 0);
        EXPECT_EQ(inLen, 0);
        // A negative room is an error, unlike room 0, which just writes nothing.
        outLen = -1, inLen = 1;
        EXPECT_EQ(f(out, &outLen, in, &inLen), -1);
    }
    for (F f : toUtf8) {
        int outLen = 8, inLen = 1;
        // Towards UTF-8 a null input is an error, not an empty input as in the loop above.
        EXPECT_EQ(f(out, &outLen, nullptr, &inLen), -1);
        outLen = 8, inLen = 1;
        EXPECT_EQ(f(nullptr, &outLen, in, &inLen), -1);
        inLen = 1;
        EXPECT_EQ(f(out, nullptr, in, &inLen), -1);
        outLen = 8, inLen = -3;
        EXPECT_EQ(f(out, &outLen, in, &inLen), -1);
    }
}

TEST(EncConverters, WrappersUseTheirPart)
{
    using F = int (*)(unsigned char*, int*, const unsigned char*, int*);
    // Both lists must keep the order of kParts: position p is compared with table index p.
    F to[] = {ENC_ISO8859_2ToUTF8,  ENC_ISO8859_3ToUTF8,  ENC_ISO8859_4ToUTF8,  ENC_ISO8859_5ToUTF8,
              ENC_ISO8859_6ToUTF8,  ENC_ISO8859_7ToUTF8,  ENC_ISO8859_8ToUTF8,  ENC_ISO8859_9ToUTF8,
              ENC_ISO8859_10ToUTF8, ENC_ISO8859_11ToUTF8, ENC_ISO8859_13ToUTF8, ENC_ISO8859_14ToUTF8,
              ENC_ISO8859_15ToUTF8, ENC_ISO8859_16ToUTF8};
    F from[] = {ENC_UTF8ToISO8859_2,  ENC_UTF8ToISO8859_3,  ENC_UTF8ToISO8859_4,  ENC_UTF8ToISO8859_5,
                ENC_UTF8ToISO8859_6,  ENC_UTF8ToISO8859_7,  ENC_UTF8ToISO8859_8,  ENC_UTF8ToISO8859_9,
                ENC_UTF8ToISO8859_10, ENC_UTF8ToISO8859_11, ENC_UTF8ToISO8859_13, ENC_UTF8ToISO8859_14,
                ENC_UTF8ToISO8859_15, ENC_UTF8ToISO8859_16};
    for (unsigned p = 0; p < ENC_ISO8859_PARTS; ++p) {
        // The wrapper and the general function agree byte for byte.
        for (int b = 0xA0; b < 0x100; ++b) {
            Bytes one{static_cast<unsigned char>(b)};
            Result viaWrapper = Convert(to[p], one, 8);
            Result viaGeneral = Convert(Part(ENC_ISO8859xToUTF8, p), one, 8);
            // A wrapper tied to the wrong table shows up here or in the output, at a byte where
            // the two parts differ.
            EXPECT_EQ(viaWrapper.result, viaGeneral.result) << p << " " << b;
            EXPECT_EQ(viaWrapper.out, viaGeneral.out) << p << " " << b;
            // Unmapped bytes return -1 and have no UTF-8 to send back.
            if (viaWrapper.result > 0) {
                Result back = Convert(from[p], viaWrapper.out, 8);
                EXPECT_EQ(back.out, one) << p << " " << b;
            }
        }
    }
}

// ---- Windows-1252, the CSV files' "Latin-1" --------------------------------------------------

// The characters of the bytes 0x80 to 0x9F as web browsers read them (the WHATWG index of
// windows-1252), written out here by name rather than taken from the converters' table.
const u32 kWindows1252High[32] = {
    0x20AC /* euro */, 0x0081, 0x201A /* low single quote */, 0x0192 /* f hook */,
    0x201E /* low double quote */, 0x2026 /* ellipsis */, 0x2020 /* dagger */, 0x2021 /* double dagger */,
    0x02C6 /* circumflex */, 0x2030 /* per mille */, 0x0160 /* S caron */, 0x2039 /* single angle */,
    0x0152 /* OE */, 0x008D, 0x017D /* Z caron */, 0x008F,
    0x0090, 0x2018 /* left single quote */, 0x2019 /* right single quote */, 0x201C /* left double quote */,
    0x201D /* right double quote */, 0x2022 /* bullet */, 0x2013 /* en dash */, 0x2014 /* em dash */,
    0x02DC /* small tilde */, 0x2122 /* trade mark */, 0x0161 /* s caron */, 0x203A /* single angle */,
    0x0153 /* oe */, 0x009D, 0x017E /* z caron */, 0x0178 /* Y diaeresis */,
};

TEST(EncWindows1252, EveryByteReadsAndWritesAsWindowsDoes)
{
    for (int b = 0; b < 0x100; ++b) {
        SCOPED_TRACE(b);
        // Only the 32 bytes from 0x80 to 0x9F need the list. All others stand for the code point
        // of the same number, as in Latin-1: 0xE9 is U+00E9.
        const u32 cp = (b >= 0x80 && b < 0xA0) ? kWindows1252High[b - 0x80] : static_cast<u32>(b);
        const Bytes one{static_cast<unsigned char>(b)};
        Result read = Convert(ENC_Windows1252ToUTF8, one, 8);
        EXPECT_EQ(read.result, static_cast<int>(Utf8(cp).size()));
        EXPECT_EQ(read.out, Utf8(cp));
        EXPECT_EQ(read.inLen, 1);
        // Every byte has to come back, including the five that stand for a control character of
        // their own number.
        Result written = Convert(ENC_UTF8ToWindows1252, Utf8(cp), 8);
        EXPECT_EQ(written.result, 1);
        EXPECT_EQ(written.out, one);
        EXPECT_EQ(ENC_UnicodeToWindows1252(cp), b);
        const Bytes utf8 = Utf8(cp);
        // The Latin-1 choice is read as Windows-1252 here, so 0x80 gives the euro sign. Byte 0
        // gives an empty string instead of one holding a zero character.
        EXPECT_EQ(ENC_CharacterOfByte(static_cast<unsigned>(b), ENC_INDEX_LATIN1),
                  b ? std::string(utf8.begin(), utf8.end()) : std::string());
    }
    // The C1 controls whose bytes carry other characters are not in the set; the others
    // (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for themselves.
    int controls = 0;
    for (u32 cp = 0x80; cp < 0xA0; ++cp) {
        const bool kept = cp == 0x81 || cp == 0x8D || cp == 0x8F || cp == 0x90 || cp == 0x9D;
        Result r = Convert(ENC_UTF8ToWindows1252, Utf8(cp), 8);
        // U+0080 is refused with -2 although byte 0x80 exists, because that byte is the euro sign.
        // Passing it through would turn one character into another.
        EXPECT_EQ(r.result, kept ? 1 : -2) << cp;
        controls += kept ? 0 : 1;
    }
    // 32 control characters less the five that stay.
    EXPECT_EQ(controls, 27);
    // The plain ISO 8859-1 converters, which the rest of the program uses, are unchanged.
    EXPECT_EQ(Convert(ENC_IsoLatin1ToUTF8, {0x80}, 8).out, (Bytes{0xC2, 0x80}));
    EXPECT_EQ(Convert(ENC_UTF8ToIsoLatin1, {0xE2, 0x82, 0xAC}, 8).result, -2);
    // With the UTF-8 choice the byte counts as the code point U+0080 and gives its two-byte form,
    // not the euro sign of the Latin-1 choice.
    EXPECT_EQ(ENC_CharacterOfByte(0x80, ENC_INDEX_UTF8), "\xC2\x80");
}

TEST(EncWindows1252, FailuresAndOutputRoom)
{
    const Converter w2u = ENC_Windows1252ToUTF8, u2w = ENC_UTF8ToWindows1252;
    // The first row writes 3 + 1 + 3 + 3 = 10 bytes for four bytes of input. The room rows stop
    // before the character that does not fit: after 'a', room 3 leaves two bytes, and the euro
    // sign needs three. The way back stops quietly at a cut-off sequence, like the Latin-1
    // converter.
    std::vector<ConvCase> cases = {
        {"quotes and dash", w2u, {0x84, 'a', 0x93, 0x96}, 16, 10, {0xE2, 0x80, 0x9E, 'a', 0xE2, 0x80, 0x9C, 0xE2, 0x80, 0x93}, 4},
        {"euro needs three bytes of room", w2u, {'a', 0x80}, 3, 1, {'a'}, 1},
        {"f hook needs two", w2u, {0x83}, 1, 0, {}, 0},
        {"back to bytes", u2w, {0xE2, 0x82, 0xAC, 0xC3, 0xA9}, 8, 2, {0x80, 0xE9}, 5},
        {"character the set lacks", u2w, {'a', 0xC5, 0x81}, 8, -2, {'a'}, 1},  // U+0141
        {"C1 control the set gives away", u2w, {0xC2, 0x85}, 8, -2, {}, 0},
        {"malformed", u2w, {0xC3, 0x41}, 8, -2, {}, 0},
        {"cut-off sequence stops", u2w, {'a', 0xE2, 0x82}, 8, 1, {'a'}, 1},
        {"room 1", u2w, {0xE2, 0x80, 0x93, 0xE2, 0x80, 0x94}, 1, 1, {0x96}, 3},
    };
    for (const ConvCase& c : cases) {
        SCOPED_TRACE(c.what);
        Result r = Convert(c.convert, c.in, c.room);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.inLen, c.inLen);
    }
    unsigned char out[4];
    int outLen = 4, inLen = 1;
    // The same split as in the other converters: null input is an error on the way to UTF-8 and an
    // empty input on the way back.
    EXPECT_EQ(ENC_Windows1252ToUTF8(out, &outLen, nullptr, &inLen), -1);
    outLen = 4, inLen = 3;
    EXPECT_EQ(ENC_UTF8ToWindows1252(out, &outLen, nullptr, &inLen), 0);  // null input is empty input
}

TEST(EncUtf8Check, ValidLengthStopsAtTheFirstByteThatIsNoUtf8)
{
    struct Case {
        const char* what;
        Bytes in;
        // Length of the leading run of whole, well-formed characters: 'M', 0xFC, 'l' gives 1,
        // since the check does not resume after the bad byte.
        size_t valid;
        // True when the run ends only because the input stops inside a sequence that was good so
        // far, as with 'a', E2, 82. False for bytes that more input could not make valid.
        bool cutOff;
    } cases[] = {
        {"ASCII", {'a', 'b', '\n'}, 3, false},
        {"two, three and four bytes", {0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}, 9, false},
        {"Latin-1 u umlaut", {'M', 0xFC, 'l'}, 1, false},
        {"Windows quote", {'a', 0x93, 'b'}, 1, false},
        {"lead then letter", {0xC3, 'A'}, 0, false},
        {"overlong", {'x', 0xC0, 0xAF}, 1, false},
        {"surrogate", {0xED, 0xA0, 0x80}, 0, false},
        {"above U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, 0, false},
        {"cut off at the end", {'a', 0xE2, 0x82}, 1, true},
        {"cut off four-byte", {0xF0, 0x9F}, 0, true},
        {"empty", {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Held in a block of exactly its size, so that a read past it is caught.
        std::unique_ptr<unsigned char[]> in(new unsigned char[c.in.empty() ? 1 : c.in.size()]);
        if (!c.in.empty())
            memcpy(in.get(), c.in.data(), c.in.size());
        // Starts as the opposite of the expected value, so a function that leaves the flag unset
        // fails in every row.
        bool cutOff = !c.cutOff;
        EXPECT_EQ(ENC_UTF8ValidLength(in.get(), c.in.size(), &cutOff), c.valid);
        EXPECT_EQ(cutOff, c.cutOff);
    }
    // A null input counts as 0 valid bytes whatever its length says, and the flag pointer may be
    // null.
    EXPECT_EQ(ENC_UTF8ValidLength(nullptr, 5, nullptr), 0u);
}
