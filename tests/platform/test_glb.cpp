// General helpers: hashes against values computed outside the project (Python, zlib), the
// string helpers against hand-written tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "glb.h"
#include "test_env.h"

namespace {

// Views a literal as unsigned bytes without copying it. The length is not carried along, so each
// call below passes its own.
const unsigned char* U(const char* s) { return reinterpret_cast<const unsigned char*>(s); }

// The same pseudo-random block the reference values were computed over in Python:
// bytes((i*31+7) & 0xff for i in range(100003)).
std::vector<unsigned char> BigBlock()
{
    // The length is no multiple of 8: 100003 leaves 3 bytes over after 12500 steps of eight, so
    // the tail handling of a hash is exercised too.
    std::vector<unsigned char> v(100003);
    // The first values are 7, 38 and 69; the mask wraps them at i = 9, where 286 becomes 30.
    // Because 31 is odd, the pattern runs through all 256 byte values before it repeats. Any
    // change here invalidates the FNV and CRC reference values below.
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<unsigned char>((i * 31 + 7) & 0xFF);
    return v;
}

// ---- FNV-1a 64 ------------------------------------------------------------------------

TEST(GlbFnv, KnownAnswers)
{
    struct Case { const char* text; u64 expected; };
    const Case cases[] = {
        {"", 0xcbf29ce484222325ULL},
        {"a", 0xaf63dc4c8601ec8cULL},
        {"foobar", 0x85944171f73967e8ULL},
        {"123456789", 0x06d5573923c6cdfcULL},
        {"The quick brown fox jumps over the lazy dog", 0xf3f9b7f5e7e47110ULL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GLB_FNVHash(U(c.text), strlen(c.text), 0), c.expected) << c.text;
}

// A start of 0 stands for the FNV offset basis, and any other start is used as it is. With no
// bytes to mix in, the effective start comes back, and the data pointer may then be null.
TEST(GlbFnv, ZeroLengthReturnsStart)
{
    EXPECT_EQ(GLB_FNVHash(U("x"), 0, 0x1234), 0x1234u);
    EXPECT_EQ(GLB_FNVHash(nullptr, 0, 0), GLB_FNV_OFFSET_BASIS);
}

TEST(GlbFnv, ChunkedEqualsOnePass)
{
    const std::vector<unsigned char> big = BigBlock();
    const u64 whole = 0x0eb3cb7bca08bbbfULL;  // Python over the whole block
    EXPECT_EQ(GLB_FNVHash(big.data(), big.size(), 0), whole);
    // Chunk sizes that do and do not match the unrolled step, and the file engine's 32768.
    for (size_t chunk : {1u, 3u, 7u, 8u, 9u, 4096u, 32768u, 100002u}) {
        // The 0 makes the first chunk begin at the offset basis, just as the one-pass call does.
        u64 h = 0;
        for (size_t at = 0; at < big.size(); at += chunk) {
            // The last chunk is cut to what is left. For a chunk of 100002 that means a second
            // call with a single byte; for 32768 it means three full chunks and one of 1699 bytes.
            size_t n = std::min(chunk, big.size() - at);
            // The running hash goes back in as the next start. The cast turns a hash with its top
            // bit set into a negative number, so the final comparison also proves that the bits
            // survive the signed type.
            h = GLB_FNVHash(big.data() + at, n, static_cast<long long>(h));
        }
        EXPECT_EQ(h, whole) << "chunk " << chunk;
    }
}

// ---- CRC-32 ---------------------------------------------------------------------------

TEST(GlbCrc, KnownAnswers)
{
    // The data is a std::string rather than a char pointer because the last row begins with a zero
    // byte; its explicit length of 6 keeps strlen out of the matter.
    struct Case { std::string data; unsigned start; unsigned expected; };
    const Case cases[] = {
        {"123456789", 0xFFFFFFFFu, 0x340BC6D9u},  // complement of the published 0xCBF43926
        {"123456789", 0u, 0x2DFD2D88u},
        {"a", 0u, 0x3AB551CEu},
        {"cn", 0x78ABC8FAu, 0x9F364F25u},         // attribute names of the directory source
        {"mail", 0x78ABC8FAu, 0x1528DE43u},
        {std::string("\x00\x1a\x2b\x3c\x4d\x5e", 6), 0x121212u, 0x17380E35u},  // a MAC address
    };
    for (const Case& c : cases)
        EXPECT_EQ(GLB_CRC32(U(c.data.data()), static_cast<int>(c.data.size()), c.start), c.expected)
            << c.data;
}

// The length is a signed int. Zero and negative lengths both mean no input, and the start value is
// returned without any final inversion.
TEST(GlbCrc, ShortOrNoInputReturnsStart)
{
    EXPECT_EQ(GLB_CRC32(U("abc"), 0, 0xDEADBEEFu), 0xDEADBEEFu);
    EXPECT_EQ(GLB_CRC32(U("abc"), -5, 7u), 7u);
}

TEST(GlbCrc, LongBlockAndChunks)
{
    const std::vector<unsigned char> big = BigBlock();
    EXPECT_EQ(GLB_CRC32(big.data(), static_cast<int>(big.size()), 0xFFFFFFFFu), 0xE8CBF69Cu);
    EXPECT_EQ(GLB_CRC32(big.data(), static_cast<int>(big.size()), 0u), 0xD2DA750Bu);
    for (size_t chunk : {1u, 5u, 8u, 13u, 1000u}) {
        // Since the function does not invert its result, the value of one chunk can be passed on
        // unchanged as the start of the next. A caller that wants the published CRC-32 has to
        // start with all bits set and complement only the very last value.
        unsigned c = 0xFFFFFFFFu;
        for (size_t at = 0; at < big.size(); at += chunk) {
            size_t n = std::min(chunk, big.size() - at);
            c = GLB_CRC32(big.data() + at, static_cast<int>(n), c);
        }
        EXPECT_EQ(c, 0xE8CBF69Cu) << "chunk " << chunk;
    }
}

// ---- copies ---------------------------------------------------------------------------

TEST(GlbCopy, CharToChar)
{
    // The second argument decides what an empty text becomes: with true the result is null, with
    // false it is an allocated empty string that the caller must release. A null source gives null
    // even with false.
    EXPECT_EQ(GLB_CharToChar(nullptr, false, false), nullptr);
    EXPECT_EQ(GLB_CharToChar("", true, false), nullptr);
    char* empty = GLB_CharToChar("", false, false);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    delete[] empty;
    const char* text = "Feld";
    // The third argument selects the allocator, and with it the way to release the copy: false
    // pairs with delete[], true with free().
    char* a = GLB_CharToChar(text, true, false);
    ASSERT_NE(a, nullptr);
    // This compares the two addresses, not the texts, and so proves that a new buffer was
    // returned.
    EXPECT_NE(a, text);
    EXPECT_STREQ(a, text);
    delete[] a;
    char* m = GLB_CharToChar(text, false, true);  // freed with free(): ASan checks the pairing
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m, text);
    free(m);
}

TEST(GlbCopy, ByteToByte)
{
    // The zeros at both ends would stop a string copy at once, so the length argument alone has to
    // decide how much is copied.
    const unsigned char bytes[] = {0, 1, 0xFF, 0};
    unsigned char* c = GLB_ByteToByte(bytes, 4);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(memcmp(c, bytes, 4), 0);
    delete[] c;
    EXPECT_EQ(GLB_ByteToByte(nullptr, 3), nullptr);
}

// ---- trimming -------------------------------------------------------------------------

TEST(GlbCvs, Table)
{
    // Bit 1 of flags trims the front, bit 2 trims the end, and 3 does both. The size counts the
    // terminating NUL, so at most size - 1 characters of src are looked at: with size 4, "  a b  "
    // is read as "  a", which flags 3 turns into "a". In the last row size 31 covers exactly the
    // 30 characters of the name, so the blanks and the "xx" behind it are never reached.
    struct Case { unsigned flags; const char* src; unsigned size; const char* expected; };
    const Case cases[] = {
        {3, "  a b  ", 100, "a b"},
        {1, "  a b  ", 100, "a b  "},
        {2, "  a b  ", 100, "  a b"},
        {0, "  a b  ", 100, "  a b  "},
        {3, "  a b  ", 4, "a"},       // only "  a" is examined
        {0, "  a b  ", 4, "  a"},
        {2, "  ", 100, ""},
        {1, " \t x", 100, "x"},       // a TAB is a blank
        {3, "\n x \n", 100, "\n x \n"},  // a line feed is not
        {3, "abc", 1, ""},
        {3, "abc", 0, ""},
        {3, "abc", 2, "a"},
        {2, "name of thirty characters long   xx", 31, "name of thirty characters long"},
    };
    for (const Case& c : cases) {
        char out[64];
        // The fill leaves no NUL in the buffer, so a result that was not terminated shows up as
        // trailing Z characters instead of passing by luck.
        memset(out, 'Z', sizeof out);
        GLB_cvs(c.flags, c.src, out, c.size);
        if (c.size == 0) continue;  // nothing may be written into a buffer of no size
        EXPECT_STREQ(out, c.expected) << c.flags << " '" << c.src << "' " << c.size;
    }
}

TEST(GlbCvs, InPlaceWithoutLimit)
{
    char text[] = " \t Anna Maria \t ";
    // Source and target are the same array, so the kept text has to move towards the front over
    // its own old place. The blank between the two words stays.
    GLB_cvs(GLB_CVS_BOTH, text, text, GLB_CVS_NOLIMIT);
    EXPECT_STREQ(text, "Anna Maria");
    char lead[] = "   x  ";
    GLB_cvs(GLB_CVS_LEADING, lead, lead, GLB_CVS_NOLIMIT);
    EXPECT_STREQ(lead, "x  ");
}

// The result is the index of the first character that belongs to the set, whichever member of the
// set it is, or -1. An empty set finds nothing; in particular the terminating NUL does not count
// as a match.
TEST(GlbFindOneOff, Table)
{
    EXPECT_EQ(GLB_FindOneOff("abc;def", ";,"), 3);
    EXPECT_EQ(GLB_FindOneOff(",abc", ";,"), 0);
    EXPECT_EQ(GLB_FindOneOff("abc", ";,"), -1);
    EXPECT_EQ(GLB_FindOneOff("", ";,"), -1);
    EXPECT_EQ(GLB_FindOneOff("abc", ""), -1);
}

// ---- e-mail ---------------------------------------------------------------------------

TEST(GlbIsEmail, Table)
{
    struct Case { const char* address; bool valid; };
    // In these literals a \x escape swallows every hex digit that follows it, so the next
    // character must not be one. In "a@ex\xc3\xa4mple.com" the 'm' ends the escape; a letter from
    // a to f in that place would change the byte.
    const Case cases[] = {
        {"anna.maria@mail.example.com", true},
        {"a@b.c", true},
        {"\"anna maria\"@example.com", true},       // quoted local part with a space
        {"\"a\\\"b\"@example.com", true},           // escaped quote inside the quotes
        {"\"a\\ b\"@example.com", true},            // escaped space
        {"first.\"second part\".third@x.org", true},
        {"a@example.com.", true},                   // a dot at the end of the domain
        {"a+tag@x.de", true},
        {"a@localhost", false},                     // no dot in the domain
        {"anna.@example.com", false},               // local part ends in a dot
        {"@example.com", false},                    // empty local part
        {"a@.example.com", false},                  // domain starts with a dot
        {"a@example..com", false},                  // two dots in a row
        {"anna maria@example.com", false},          // unquoted space
        {"anna.example.com", false},                // no at-sign
        {"a@", false},                              // empty domain
        {"", false},
        {"a@b@c.d", false},                         // second at-sign
        {"a(b)@c.d", false},
        {"a<b>@c.d", false},
        {"a,b@c.d", false},
        {"a;b@c.d", false},
        {"a:b@c.d", false},
        {"a\\b@c.d", false},
        {"a[b]@c.d", false},
        {"a\"b@c.d", false},                        // quote in the middle opens nothing
        {"\"open@example.com", false},              // missing closing quote
        {"\"ab\"x@example.com", false},             // nothing may follow a closing quote but . or @
        {"\"a\x01\"@example.com", false},           // control character inside the quotes
        {"\"a\x7f\"@example.com", false},
        {"a\x7f@c.d", false},
        {"a@c\x7f.d", false},
        {"\xc3\xa4@example.com", false},            // bytes of 128 and above
        {"a@ex\xc3\xa4mple.com", false},
        {"a\t@c.d", false},
        {"a@c .d", false},
        {"a@c(.d", false},
        {"\"a\\", false},                           // escape at the end of the text
        {"x?attach=/etc/passwd@b.c", true},         // syntax only: '?', '=' and '/' are allowed
    };
    for (const Case& c : cases) EXPECT_EQ(GLB_IsEmail(c.address), c.valid) << c.address;
    EXPECT_FALSE(GLB_IsEmail(nullptr));
}

// ---- paths ----------------------------------------------------------------------------

TEST(GlbSplitPath, Table)
{
    // The separators stay with their parts: the colon with the drive, the last slash or backslash
    // with the directory, the dot with the extension. Joining the four parts in order therefore
    // gives each path back. The extension starts at the last dot behind the last separator, so
    // "/dir.x/file" has none and "file.tar.gz" keeps "file.tar" as its name.
    struct Case { const char* path; const char* drive; const char* dir; const char* name; const char* ext; };
    const Case cases[] = {
        {"C:/dir.x/file.tar.gz", "C:", "/dir.x/", "file.tar", ".gz"},
        {"/dir.x/file", "", "/dir.x/", "file", ""},
        {"file.qbd", "", "", "file", ".qbd"},
        {"C:\\data\\Adressen.QBD", "C:", "\\data\\", "Adressen", ".QBD"},
        {"/home/u/.hidden", "", "/home/u/", "", ".hidden"},
        {"/home/u/", "", "/home/u/", "", ""},
        {"dir/", "", "dir/", "", ""},
        {"a/b\\c.d", "", "a/b\\", "c", ".d"},
        {"", "", "", "", ""},
        {"C:", "C:", "", "", ""},
        {"x", "", "", "x", ""},
        {"name.", "", "", "name", "."},
    };
    for (const Case& c : cases) {
        char drive[GLB_MAX_PATHPART], dir[GLB_MAX_PATHPART], name[GLB_MAX_PATHPART], ext[GLB_MAX_PATHPART];
        GLB_SplitPath(c.path, drive, dir, name, ext);
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
}

TEST(GlbSplitPath, NullOutputsAndLongParts)
{
    char name[GLB_MAX_PATHPART];
    // Each output may be null when the caller does not need that part; the others are still
    // filled.
    GLB_SplitPath("/a/b.c", nullptr, nullptr, name, nullptr);
    EXPECT_STREQ(name, "b");
    std::string longName(600, 'n');
    // The directory part is 402 characters with its two slashes and the name is 600. Both are cut
    // to 255, yet the extension behind the overlong name is still found whole, so the cutting
    // happens per part and not on the path.
    std::string path = "/" + std::string(400, 'd') + "/" + longName + ".ext";
    char drive[GLB_MAX_PATHPART], dir[GLB_MAX_PATHPART], ext[GLB_MAX_PATHPART];
    GLB_SplitPath(path.c_str(), drive, dir, name, ext);
    EXPECT_EQ(strlen(dir), 255u);
    EXPECT_EQ(strlen(name), 255u);
    EXPECT_STREQ(ext, ".ext");
}

TEST(GlbFileKinds, DocumentAndExecutable)
{
    // The ending is compared with its dot and with case: "a.DOC", "adoc" and "a.docx" are no
    // documents, while a bare ".doc" is one. The row "a.bxe" fixes that this ending counts as
    // executable too.
    struct Case { const char* name; bool document; bool executable; };
    const Case cases[] = {
        {"letter.doc", true, false}, {"notes.txt", true, false}, {"sheet.xls", true, false},
        {"a.dot", true, false}, {"a.xlt", true, false}, {"a.DOC", false, false},
        {"setup.exe", false, true}, {"run.bat", false, true}, {"a.bxe", false, true},
        {".doc", true, false}, {"doc", false, false}, {"a.docx", false, false},
        {"a.qbd", false, false}, {"", false, false}, {"adoc", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GLB_IsFileDocument(c.name), c.document) << c.name;
        EXPECT_EQ(GLB_IsFileExecutable(c.name), c.executable) << c.name;
    }
}

// ---- tokens ---------------------------------------------------------------------------

std::vector<std::string> Tokens(const char* text, char separator)
{
    std::vector<std::string> out;
    char** t = GLB_TokenToStringArray(text, separator);
    // ASSERT_NE cannot be used here, because it returns without a value and this function returns
    // a vector. The check records the failure and the next line leaves by hand.
    EXPECT_NE(t, nullptr);
    if (!t) return out;
    // The array ends with a null pointer, not with a count. An empty token is a valid pointer to
    // "" and does not stop the loop.
    for (char** p = t; *p; ++p) out.push_back(*p);
    // The strings were copied into the vector above, so the whole array can be released before the
    // vector is returned.
    GLB_FreeStringArray(t);
    return out;
}

TEST(GlbTokens, Table)
{
    using V = std::vector<std::string>;
    // Every separator closes a token, even an empty one, but text behind the last separator counts
    // only if there is some. So "a;" gives one token and not two, and ";;" gives two empty ones.
    EXPECT_EQ(Tokens("a;;b", ';'), (V{"a", "", "b"}));
    EXPECT_EQ(Tokens("a;", ';'), (V{"a"}));
    EXPECT_EQ(Tokens(";", ';'), (V{""}));
    EXPECT_EQ(Tokens("", ';'), V{});
    EXPECT_EQ(Tokens("cn;mail;telephoneNumber", ';'), (V{"cn", "mail", "telephoneNumber"}));
    EXPECT_EQ(Tokens(";;", ';'), (V{"", ""}));
    EXPECT_EQ(Tokens("a,b", ';'), (V{"a,b"}));
    // Null text gives a null array, unlike empty text, which gives an array without tokens.
    // Tokens() would report the null as a failure, so the function is called directly.
    EXPECT_EQ(GLB_TokenToStringArray(nullptr, ';'), nullptr);
}

TEST(GlbTokens, AtMost256Separators)
{
    std::string text;
    // This builds "0;1;2;" and so on up to "299;", so each token names its own position and the
    // last one kept shows where the splitting stopped.
    for (int i = 0; i < 300; ++i) text += std::to_string(i) + ";";
    std::vector<std::string> t = Tokens(text.c_str(), ';');
    // The check has to be fatal, because front() and back() on an empty vector are undefined.
    ASSERT_EQ(t.size(), 256u);
    EXPECT_EQ(t.front(), "0");
    EXPECT_EQ(t.back(), "255");
    // Exactly 256 separators with text behind the last one: that text is ignored.
    std::string exact(256, ';');
    exact += "tail";
    t = Tokens(exact.c_str(), ';');
    EXPECT_EQ(t.size(), 256u);
    for (const std::string& s : t) EXPECT_EQ(s, "");
    // 255 separators: the text behind the last one is the 256th token.
    std::string below(255, ';');
    below += "tail";
    t = Tokens(below.c_str(), ';');
    ASSERT_EQ(t.size(), 256u);
    EXPECT_EQ(t.back(), "tail");
}

// ---- hex ------------------------------------------------------------------------------

TEST(GlbHex, BinToHex)
{
    // The return value counts the digits without the NUL: five bytes give 10 and need 11
    // characters of room. Digits come out in upper case, so 0x7f becomes "7F".
    const unsigned char bytes[] = {0x00, 0x0A, 0x1B, 0xFF, 0x7f};
    char out[16];
    EXPECT_EQ(GLB_BinToHex(out, bytes, 5), 10);
    EXPECT_STREQ(out, "000A1BFF7F");
    // The buffer still holds the digits of the first call, so the empty string can only come from
    // a NUL written by this one. A negative count is treated like zero.
    EXPECT_EQ(GLB_BinToHex(out, bytes, 0), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(GLB_BinToHex(out, bytes, -3), 0);
    EXPECT_STREQ(out, "");
}

TEST(GlbHex, BinToHexBounded)
{
    const unsigned char bytes[] = {0xAB, 0xCD, 0xEF};
    char out[8];
    memset(out, 'Z', sizeof out);
    // Three bytes need 6 digits and a NUL, so 7 is the smallest size that works. One less gives -1
    // and an empty string instead of a shortened text.
    EXPECT_EQ(GLB_BinToHexBounded(out, 7, bytes, 3), 6);
    EXPECT_STREQ(out, "ABCDEF");
    memset(out, 'Z', sizeof out);
    EXPECT_EQ(GLB_BinToHexBounded(out, 6, bytes, 3), -1);  // no room for the NUL
    EXPECT_STREQ(out, "");
    // With a size of 0 there is not even room for the empty string, so the error code is the only
    // result to check.
    EXPECT_EQ(GLB_BinToHexBounded(out, 0, bytes, 3), -1);
}

TEST(GlbHex, HexToBinTable)
{
    // The result is the number of bytes written, or -1 for a character that is neither a hex digit
    // nor one of the separators '-' and ':'. Separators are skipped wherever they stand. With an
    // odd number of digits the first one forms a byte of its own, so "A-BC" is read as ABC and
    // gives 0A BC, while "A:B" gives the single byte AB.
    struct Case { const char* text; int result; std::vector<unsigned char> bytes; };
    const Case cases[] = {
        {"0A-1b:FF", 3, {0x0A, 0x1B, 0xFF}},
        {"ABC", 2, {0x0A, 0xBC}},         // odd length: the first digit stands alone
        {"AG", -1, {}},
        {"", 0, {}},
        {"--", 0, {}},
        {"abcdef0123456789", 8, {0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89}},
        // The digits decide the pairing, not the separators around them.
        {"0A-1B", 2, {0x0A, 0x1B}},
        {"00:1A:2B:3C", 4, {0x00, 0x1A, 0x2B, 0x3C}},
        {"A-BC", 2, {0x0A, 0xBC}},
        {"A:B", 1, {0xAB}},
        {"-A", 1, {0x0A}},
        {"12 34", -1, {}},
        {"0x12", -1, {}},
    };
    for (const Case& c : cases) {
        unsigned char out[32];
        // No row expects the byte 0xEE, so it marks the places that the call left alone.
        memset(out, 0xEE, sizeof out);
        int r = GLB_HexToBin(out, c.text);
        EXPECT_EQ(r, c.result) << c.text;
        for (size_t i = 0; i < c.bytes.size() && r >= 0; ++i) EXPECT_EQ(out[i], c.bytes[i]) << c.text << " byte " << i;
        // A failed call returns -1, which must not be used as an index into out.
        if (r >= 0) {
            EXPECT_EQ(out[r], 0xEE) << c.text << ": wrote past the result";
        }
        // Validation only.
        EXPECT_EQ(GLB_HexToBin(nullptr, c.text), c.result < 0 ? -1 : 0) << c.text;
    }
}

// The bytes are stored while the text is being read, so 12 and 34 are already in the buffer when
// the first 'z' is met. After -1 a caller must not assume that its buffer is unchanged.
TEST(GlbHex, HexToBinKeepsBytesBeforeAFault)
{
    unsigned char out[4] = {0, 0, 0, 0};
    EXPECT_EQ(GLB_HexToBin(out, "1234zz"), -1);
    EXPECT_EQ(out[0], 0x12);
    EXPECT_EQ(out[1], 0x34);
}

TEST(GlbHex, HexToBinBoundedStopsAtTheEndOfTheBuffer)
{
    unsigned char out[4];
    // The buffer is one byte larger than the largest limit passed below, which leaves a marker
    // byte behind the permitted range.
    memset(out, 0xEE, sizeof out);
    EXPECT_EQ(GLB_HexToBinBounded(out, 3, "0A1BFF"), 3);
    // Filled again, because the call before stored the same leading bytes and would hide a call
    // that writes nothing.
    memset(out, 0xEE, sizeof out);
    EXPECT_EQ(GLB_HexToBinBounded(out, 2, "0A1BFF"), -1);  // a third byte would not fit
    EXPECT_EQ(out[0], 0x0A);
    EXPECT_EQ(out[1], 0x1B);
    EXPECT_EQ(out[2], 0xEE);
    // A room of 0 is no error in itself. It fails only when the text yields a byte, and a single
    // digit is enough for that.
    EXPECT_EQ(GLB_HexToBinBounded(out, 0, ""), 0);
    EXPECT_EQ(GLB_HexToBinBounded(out, 0, "0"), -1);
    EXPECT_EQ(GLB_HexToBinBounded(nullptr, 0, "0A1BFF"), 0);  // validation needs no room
    // A long hostile text into a small buffer: ASan would see a write behind it.
    std::string longText(10000, 'F');
    unsigned char small[8];
    EXPECT_EQ(GLB_HexToBinBounded(small, sizeof small, longText.c_str()), -1);
}

// ---- files ----------------------------------------------------------------------------

TEST(GlbFiles, SizeAndDate)
{
    qbtest::TempDir d;
    std::string path = d.file("seven.bin");
    qbtest::writeFile(path, "1234567");
    // The size can be asked for by path or by open stream; both forms have to agree.
    EXPECT_EQ(GLB_GetFileSize(path.c_str()), 7);
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(GLB_GetFileSize(f), 7);
    long long when = GLB_GetFileDate(f);
    // The clock is read after the file date, and both count seconds. The window reaches from ten
    // minutes back to five seconds ahead, so small differences between the file system's time and
    // the system clock do not fail the test.
    long long now = static_cast<long long>(time(nullptr));
    EXPECT_GT(when, now - 600);
    EXPECT_LE(when, now + 5);
    fclose(f);
    EXPECT_EQ(GLB_GetFileSize(d.file("missing").c_str()), -1);
    // The cast picks the overload for streams; a plain nullptr would fit the path version just as
    // well and would not compile.
    EXPECT_EQ(GLB_GetFileSize(static_cast<FILE*>(nullptr)), -1);
    EXPECT_EQ(GLB_GetFileDate(static_cast<FILE*>(nullptr)), -1);
}

// ---- password quality -----------------------------------------------------------------

TEST(GlbPassWordQuality, KnownScores)
{
    // Scores computed by an independent Python transcription of the scoring rule.
    struct Case { const char* password; int reference; int expected; };
    // The reference shifts the score as much as the password does: "abc" reaches 36 against 4 but
    // 100 against 1. Repetition earns little, as 24 times 'a' scores 22 while the 11 mixed
    // characters of "Tr0ub4dor&3" score 70. Results are capped at 100 but may fall below zero.
    const Case cases[] = {
        {"", 16, 0},
        {"aB3$cD4%eF5&gH6/", 16, 100},  // 40 + 30 + 40 = 110, cut to 100
        {"a", 16, 10},
        {"aaaa", 16, 15},
        {"password", 16, 23},
        {"Password1", 16, 43},
        {"Tr0ub4dor&3", 16, 70},
        {"correcthorsebatterystaple", 16, 27},
        {"aaaaaaaaaaaaaaaaaaaaaaaa", 16, 22},
        {"AAAA1111", 8, 48},
        {"zz", 1, 78},
        {"\xc3\x84pfel", 16, 35},          // UTF-8 bytes count as "other"
        {"1234567890", 16, 26},
        {"abc", 4, 36},
        {"aaaaaaaa", 1000, -5},             // no lower bound
        {"\xff\xfe\xfd", 16, 16},
        {"AbAbAbAb", 16, 47},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GLB_CheckPassWordQuality(c.password, c.reference), c.expected)
            << c.password << " / " << c.reference;
}

TEST(GlbPassWordQuality, ReferenceBelowOneIsTakenAsOne)
{
    // A reference of 0 would divide by zero; it scores as a reference of 1.
    EXPECT_EQ(GLB_CheckPassWordQuality("abc", 0), 100);
    // The equality ties 0 and negative references to the result for 1, so it holds even if the
    // scoring itself is changed later.
    EXPECT_EQ(GLB_CheckPassWordQuality("abc", 0), GLB_CheckPassWordQuality("abc", 1));
    EXPECT_EQ(GLB_CheckPassWordQuality("abc", -7), GLB_CheckPassWordQuality("abc", 1));
    // A missing or empty password scores 0 whatever the reference is, so the highest score that a
    // reference of 1 gives "abc" is not reached without any characters.
    EXPECT_EQ(GLB_CheckPassWordQuality("", 0), 0);
    EXPECT_EQ(GLB_CheckPassWordQuality(nullptr, 16), 0);
}

}  // namespace
