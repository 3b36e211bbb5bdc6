// General helpers.
#include "glb.h"

#include "osal.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

// ---- copies ---------------------------------------------------------------------------

char* GLB_CharToChar(const char* s, bool nullIfEmpty, bool useMalloc)
{
    // A copy made with useMalloc must go back through free, any other copy through delete[];
    // mixing the two is undefined behaviour.
    if (!s) return nullptr;
    if (nullIfEmpty && *s == '\0') return nullptr;
    size_t n = strlen(s) + 1;
    char* copy = useMalloc ? static_cast<char*>(malloc(n)) : new char[n];
    // Only malloc can give null here, since a failed new[] throws.
    if (copy) memcpy(copy, s, n);
    return copy;
}

// With n = 0 a non-null p still yields a buffer, so a null result tells the caller that p itself
// was null.
unsigned char* GLB_ByteToByte(const unsigned char* p, unsigned n)
{
    if (!p) return nullptr;
    unsigned char* copy = new unsigned char[n ? n : 1];
    if (n) memcpy(copy, p, n);
    return copy;
}

// ---- hashes ---------------------------------------------------------------------------

u64 GLB_FNVHash(const unsigned char* data, unsigned long n, long long start)
{
    u64 h = start ? static_cast<u64>(start) : GLB_FNV_OFFSET_BASIS;
    if (!data) return h;
    const u64 prime = GLB_FNV_PRIME;
    // The hash is a chain of dependent multiplications; unrolling only removes the loop
    // overhead around it, which is most of what can be saved.
    const unsigned char* p = data;
    // Clearing the low three bits rounds n down to a multiple of 8, so that p lands exactly on
    // end8 and the != test ends the loop. With n = 21 the unrolled loop takes 16 bytes and the
    // loop after it the other 5.
    const unsigned char* end8 = data + (n & ~7UL);
    while (p != end8) {
        h = (h ^ p[0]) * prime;
        h = (h ^ p[1]) * prime;
        h = (h ^ p[2]) * prime;
        h = (h ^ p[3]) * prime;
        h = (h ^ p[4]) * prime;
        h = (h ^ p[5]) * prime;
        h = (h ^ p[6]) * prime;
        h = (h ^ p[7]) * prime;
        p += 8;
    }
    const unsigned char* end = data + n;
    while (p != end) h = (h ^ *p++) * prime;
    return h;
}

namespace {

// t[s][i] is the register that byte i leaves, starting from 0, once s zero bytes have followed it;
// row 0 is the ordinary bytewise table. Because the CRC is linear under xor, GLB_CRC32 can look up
// eight bytes separately and xor the results.
struct Crc32Table {
    u32 t[8][256];
    constexpr Crc32Table() : t()
    {
        // Row 0 has to be complete before the later rows are built, as they index it with whatever
        // low byte the previous row holds.
        for (u32 i = 0; i < 256; ++i) {
            u32 c = i;
            // One round per bit, lowest bit first. For i = 0x80 seven rounds only shift, leaving
            // 1, and the eighth gives 0xEDB88320.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            t[0][i] = c;
        }
        // Further tables let the loop take eight bytes per step (slicing by 8).
        for (u32 i = 0; i < 256; ++i)
            for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
};
constexpr Crc32Table kCrc;

}  // namespace

unsigned GLB_CRC32(const unsigned char* data, int n, unsigned start)
{
    if (!data || n < 1) return start;
    u32 c = start;
    const unsigned char* p = data;
    // The test above has already turned away a negative n, which this cast would make a huge
    // length.
    size_t left = static_cast<size_t>(n);
    while (left >= 8) {
        // The shifts put the bytes together in the same order on every host and need no alignment.
        // The register is four bytes wide, so it is mixed into lo only.
        u32 lo = c ^ (u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24);
        u32 hi = u32(p[4]) | u32(p[5]) << 8 | u32(p[6]) << 16 | u32(p[7]) << 24;
        // The first byte of the block has seven more behind it and uses row 7, the last has none
        // and uses row 0. For n = 20 this runs twice and the bytewise loop takes the remaining 4.
        c = kCrc.t[7][lo & 0xFF] ^ kCrc.t[6][(lo >> 8) & 0xFF] ^ kCrc.t[5][(lo >> 16) & 0xFF] ^
            kCrc.t[4][lo >> 24] ^ kCrc.t[3][hi & 0xFF] ^ kCrc.t[2][(hi >> 8) & 0xFF] ^
            kCrc.t[1][(hi >> 16) & 0xFF] ^ kCrc.t[0][hi >> 24];
        p += 8;
        left -= 8;
    }
    while (left--) c = (c >> 8) ^ kCrc.t[0][(c ^ *p++) & 0xFF];
    return c;
}

// ---- blanks and searching -------------------------------------------------------------

static inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// One pass with a read index i and a write index j. Trimming " ab " on both sides skips the first
// blank, copies "ab " and ends the text at endKeep = 2, giving "ab".
void GLB_cvs(unsigned flags, const char* src, char* dst, unsigned dstSize)
{
    if (!dst) return;
    if (dstSize < 2 || !src) {
        // A size of 0 normally means that not even a NUL may be written. In place, dst is the
        // source text itself and has room for at least its own NUL.
        if (dstSize > 0 || src == dst) *dst = '\0';
        return;
    }
    const unsigned limit = dstSize - 1;
    unsigned i = 0, j = 0, endKeep = 0;
    bool leading = (flags & GLB_CVS_LEADING) != 0;
    for (; i < limit && src[i] != '\0'; ++i) {
        char c = src[i];
        if (leading) {
            if (IsBlank(c)) continue;
            leading = false;
        }
        dst[j++] = c;  // j <= i: safe in place
        // A blank inside the text is kept because the next non-blank character moves endKeep past
        // it. Text of blanks alone leaves endKeep at 0, so a trailing trim makes it empty.
        if (!IsBlank(c)) endKeep = j;
    }
    dst[(flags & GLB_CVS_TRAILING) ? endKeep : j] = '\0';
}

int GLB_FindOneOff(const char* text, const char* set)
{
    if (!text || !set) return -1;
    // The loop must stop before the NUL: strchr also finds the terminator of set and would report
    // a match there.
    for (int i = 0; text[i] != '\0'; ++i)
        if (strchr(set, text[i])) return i;
    return -1;
}

// ---- names ----------------------------------------------------------------------------

// A character of an unquoted local part or of the domain.
static bool IsAtomChar(unsigned char c)
{
    // Bytes from 0x80 up are refused, so an address with UTF-8 letters fails. A dot passes; where
    // it may stand is for GLB_IsEmail to check.
    if (c <= 32 || c >= 127) return false;
    switch (c) {
    case '(': case ')': case '<': case '>': case '@': case ',':
    case ';': case ':': case '\\': case '"': case '[': case ']':
        return false;
    default:
        return true;
    }
}

bool GLB_IsPlainName(const char* name, size_t n)
{
    if (!name || n == 0 || (n == 1 && name[0] == '.') || (n == 2 && name[0] == '.' && name[1] == '.'))
        return false;
    for (size_t i = 0; i < n; ++i) {
        // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed,
        // and UTF-8 names would fail the control character test.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    }
    return true;
}

// Scans the local part up to its at-sign, then the domain behind it. Each index step follows a
// test for NUL, which keeps the scan inside the string.
bool GLB_IsEmail(const char* address)
{
    if (!address) return false;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(address);
    size_t i = 0;
    size_t localLength = 0;
    unsigned char last = 0;  // last character of the local part

    // Local part, up to the first at-sign outside quotes.
    for (;;) {
        unsigned char c = s[i];
        if (c == '\0') return false;  // no at-sign
        if (c == '@') break;
        // A quoted piece may open only at the start or after a dot; elsewhere the quote falls
        // through to IsAtomChar, which refuses it. The inner loop consumes an at-sign between the
        // quotes, so it does not end the local part.
        if (c == '"' && (i == 0 || s[i - 1] == '.' || s[i - 1] == '"')) {
            ++i;
            for (;;) {
                unsigned char q = s[i];
                if (q == '\0') return false;  // no closing quote
                bool escaped = false;
                // A backslash takes the next character literally, so an escaped quote does not
                // close the piece. The NUL test covers text that ends right after the backslash.
                if (q == '\\') {
                    q = s[++i];
                    if (q == '\0') return false;
                    escaped = true;
                }
                if (q == '"' && !escaped) break;
                if (q < 32 || q >= 127) return false;
                ++i;
            }
            ++i;  // closing quote
            localLength = i;
            last = '"';
            if (s[i] != '.' && s[i] != '@') return false;
            continue;
        }
        if (!IsAtomChar(c)) return false;
        last = c;
        ++i;
        localLength = i;
    }
    if (localLength == 0 || last == '.') return false;

    // Domain.
    const unsigned char* d = s + i + 1;
    if (*d == '\0') return false;
    bool dot = false;
    for (size_t k = 0; d[k] != '\0'; ++k) {
        unsigned char c = d[k];
        if (c == '.') {
            // Refuses a domain that starts with a dot or has two in a row, as in "a@b..c".
            if (k == 0 || d[k - 1] == '.') return false;
            dot = true;
            continue;
        }
        if (!IsAtomChar(c)) return false;
    }
    return dot;
}

static void CopyPart(char* out, const char* from, size_t n)
{
    if (!out) return;
    if (n > GLB_MAX_PATHPART - 1) n = GLB_MAX_PATHPART - 1;
    memcpy(out, from, n);
    out[n] = '\0';
}

// "C:\a.b\c.tar.gz" gives "C:", "\a.b\", "c.tar" and ".gz". As long as no part is cut, the four
// joined in order are the path again. A name such as ".profile" is all extension and leaves the
// name empty.
void GLB_SplitPath(const char* path, char* drive, char* dir, char* name, char* ext)
{
    if (!path) path = "";
    const char* p = path;
    // Any single character before a colon counts as a drive. Testing p[0] first keeps p[1] inside
    // an empty string.
    if (p[0] != '\0' && p[1] == ':') {
        CopyPart(drive, p, 2);
        p += 2;
    } else {
        CopyPart(drive, p, 0);
    }
    const char* lastSep = nullptr;
    const char* lastDot = nullptr;
    const char* q = p;
    for (; *q; ++q) {
        if (*q == '/' || *q == '\\') {
            lastSep = q;
            lastDot = nullptr;  // a dot of the directory does not count
        } else if (*q == '.') {
            lastDot = q;
        }
    }
    const char* nameStart = lastSep ? lastSep + 1 : p;
    CopyPart(dir, p, static_cast<size_t>(nameStart - p));
    const char* nameEnd = lastDot ? lastDot : q;
    CopyPart(name, nameStart, static_cast<size_t>(nameEnd - nameStart));
    CopyPart(ext, nameEnd, static_cast<size_t>(q - nameEnd));
}

// Each letter is matched against its own set, so mixed forms such as ".dot" or ".xlt" pass as
// documents too. Upper-case extensions do not match.
static bool EndsWithClass(const char* name, const char* a, const char* b, const char* c)
{
    if (!name) return false;
    size_t n = strlen(name);
    if (n < 4) return false;
    const char* e = name + n - 4;
    return e[0] == '.' && e[1] && strchr(a, e[1]) && e[2] && strchr(b, e[2]) && e[3] &&
           strchr(c, e[3]);
}

bool GLB_IsFileDocument(const char* name) { return EndsWithClass(name, "dtx", "lox", "cst"); }
bool GLB_IsFileExecutable(const char* name) { return EndsWithClass(name, "eb", "ax", "te"); }

// ---- tokens ---------------------------------------------------------------------------

char** GLB_TokenToStringArray(const char* text, char separator)
{
    // "a,b,," split at commas gives "a", "b" and "": the token between the last two commas stays,
    // the empty one at the end is dropped. An empty text gives an array holding just the closing
    // null.
    if (!text) return nullptr;
    // Token boundaries first, then the copies.
    const char* starts[GLB_MAX_TOKENS + 1];
    size_t lengths[GLB_MAX_TOKENS + 1];
    int count = 0;
    int separators = 0;
    const char* start = text;
    const char* p = text;
    bool cut = false;
    for (; *p; ++p) {
        if (*p != separator) continue;
        starts[count] = start;
        lengths[count] = static_cast<size_t>(p - start);
        ++count;
        start = p + 1;
        if (++separators == GLB_MAX_TOKENS) {
            // Here p stands on the separator while start is already one past it. Without the flag
            // the test below would take a last token of length -1.
            cut = true;
            break;
        }
    }
    if (!cut && p != start) {  // the last token, unless it is empty
        starts[count] = start;
        lengths[count] = static_cast<size_t>(p - start);
        ++count;
    }
    // The extra slot holds the null that GLB_FreeStringArray stops at; the array carries no count.
    char** tokens = new char*[count + 1];
    for (int i = 0; i < count; ++i) {
        tokens[i] = new char[lengths[i] + 1];
        memcpy(tokens[i], starts[i], lengths[i]);
        tokens[i][lengths[i]] = '\0';
    }
    tokens[count] = nullptr;
    return tokens;
}

void GLB_FreeStringArray(char** tokens)
{
    if (!tokens) return;
    // The walk ends at the first null, so a caller that nulls an entry hides the tokens behind it
    // from being freed.
    for (char** t = tokens; *t; ++t) delete[] *t;
    delete[] tokens;
}

// ---- hex text -------------------------------------------------------------------------

static const char kHexDigits[] = "0123456789ABCDEF";

int GLB_BinToHex(char* out, const unsigned char* in, int n)
{
    if (!out) return 0;
    if (n < 1 || !in) {
        *out = '\0';
        return 0;
    }
    for (int i = 0; i < n; ++i) {
        out[2 * i] = kHexDigits[in[i] >> 4];
        out[2 * i + 1] = kHexDigits[in[i] & 0x0F];
    }
    out[2 * n] = '\0';
    return 2 * n;
}

int GLB_BinToHexBounded(char* out, unsigned outSize, const unsigned char* in, int n)
{
    if (!out || outSize == 0) return -1;
    if (n < 1 || !in) {
        *out = '\0';
        return 0;
    }
    // Widening before the multiplication keeps a large n from wrapping. Three bytes need 7: six
    // digits and the NUL.
    if (static_cast<unsigned long long>(n) * 2 + 1 > outSize) {
        *out = '\0';
        return -1;
    }
    return GLB_BinToHex(out, in, n);
}

static inline int HexValue(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Two passes: the first counts digits to learn whether the count is odd, the second converts.
// "ABC" has three, so A becomes 0x0A alone and BC pairs to 0xBC. After that first digit an even
// number remains, so no half byte is left over at the end.
static int HexToBin(unsigned char* out, unsigned long long outSize, const char* text)
{
    if (!text) return -1;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    size_t length = strlen(text);
    unsigned long long written = 0;
    // With an odd number of digits the first one forms a byte by itself.  The separators do
    // not count: "0A-1B" is the two bytes 0x0A 0x1B, not 0x00 0xA1 with the B lost.
    size_t digits = 0;
    for (size_t i = 0; i < length; ++i)
        if (s[i] != '-' && s[i] != ':') ++digits;
    bool single = (digits & 1) != 0;
    int high = -1;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = s[i];
        if (c == '-' || c == ':') continue;
        int v = HexValue(c);
        if (v < 0) return -1;
        if (single) {
            single = false;
            if (out) {
                if (written >= outSize) return -1;
                out[written] = static_cast<unsigned char>(v);
            }
            // Counted with a null out as well, although a pure validation returns 0 and not this
            // count.
            ++written;
            continue;
        }
        if (high < 0) {
            high = v;
            continue;
        }
        if (out) {
            if (written >= outSize) return -1;
            out[written] = static_cast<unsigned char>(high << 4 | v);
        }
        ++written;
        high = -1;
    }
    if (!out) return 0;
    return written > 0x7FFFFFFF ? -1 : static_cast<int>(written);
}

int GLB_HexToBin(unsigned char* out, const char* text)
{
    // The largest 64-bit value serves as "no limit", so the room checks in HexToBin never fail for
    // this caller.
    return HexToBin(out, ~0ULL, text);
}

int GLB_HexToBinBounded(unsigned char* out, unsigned outSize, const char* text)
{
    return HexToBin(out, outSize, text);
}

// ---- files ----------------------------------------------------------------------------

long long GLB_GetFileSize(FILE* stream)
{
    return OSAL_FSize(stream);  // through the file-call table, like every size of the plain layers
}

long long GLB_GetFileSize(const char* path)
{
    if (!path) return -1;
    struct stat st;
    if (stat(path, &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

long long GLB_GetFileDate(FILE* stream)
{
    if (!stream) return -1;
    struct stat st;
    // The time comes from the descriptor, so data still waiting in the stdio buffer has not
    // changed it yet.
    if (fstat(fileno(stream), &st) != 0) return -1;
    return static_cast<long long>(st.st_mtime);
}

// ---- passwords ------------------------------------------------------------------------

int GLB_CheckPassWordQuality(const char* password, int reference)
{
    if (!password) return 0;
    if (reference < 1) reference = 1;  // the score divides by it
    const unsigned char* s = reinterpret_cast<const unsigned char*>(password);
    long long n = 0;
    // Lower case, upper case, digits, and everything else, which includes bytes from 0x80 up.
    long long classes[4] = {0, 0, 0, 0};
    long long alternation = 0;
    long long histogram[256] = {0};
    int previous = -1;
    for (; s[n] != '\0'; ++n) {
        unsigned char c = s[n];
        int k = (c >= 'a' && c <= 'z') ? 0 : (c >= 'A' && c <= 'Z') ? 1 : (c >= '0' && c <= '9') ? 2 : 3;
        ++classes[k];
        // A change of class adds 1, staying in it takes 1 away. The first character always counts
        // as a change because previous starts at -1.
        alternation += (k != previous) ? 1 : -1;
        previous = k;
        ++histogram[c];
    }
    long long repeats = 0;
    for (long long count : histogram)
        if (count >= 2) repeats += count;
    // L is at least reference, hence never 0, and at least n, which keeps c / L within 1 and each
    // class bonus between 0 and 10.
    long long L = n > reference ? n : reference;
    long long score = 0;
    for (long long c : classes) {
        if (c == 0) continue;
        // The bonus peaks at 10 when a class fills a quarter of L (x = 0) and falls to 0 when it
        // fills all of it (x = 1), so an even mix scores best.
        double x = 2.0 * std::sqrt(static_cast<double>(c) / static_cast<double>(L)) - 1.0;
        score += static_cast<long long>(10.0 * (1.0 - x * x));
    }
    // For "aB1!" and reference 16 the classes give 4 * 7 = 28, the length 120 / 16 = 7 and the
    // alternation 20 * 8 / 16 = 10, together 45. "aaaa" gets 10 + 7 + 2 - 4 = 15.
    score += (30 * n) / reference + (20 * (alternation + n)) / L - repeats;
    if (score > 100) score = 100;
    // Repeats can drive the sum far down for a very long password; the bound keeps it within int.
    if (score < -0x7FFFFFFFLL) score = -0x7FFFFFFFLL;
    return static_cast<int>(score);
}
