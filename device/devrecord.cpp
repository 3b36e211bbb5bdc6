/*
 * Takes record names apart at fixed byte positions, checks their pairing digits and converts
 * identifiers to and from 6-bit text. Lengths are counted in bytes; the name functions cut through
 * CharBoundary() so that a multi-byte character is dropped whole. DEV_VerifyPairing() recomputes
 * the digits with DEV_PairingCheck() and compares them with the tail of the name. The functions
 * share no state but the constant alphabet, and the two converters return new[] memory that the
 * caller frees.
 */
#include "devrecord.h"

#include <cstring>
#include <new>

#include "crypto.h"
#include "enc.h"
#include "glb.h"
#include "osal.h"

const char DEV_ID_ALPHABET[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

namespace {

// The length of s cut to at most max bytes without splitting a UTF-8 character.
size_t CharBoundary(const std::string& s, size_t max) { return ENC_UTF8CutLength(s.data(), s.size(), max); }

// Plain comparisons keep the result independent of the locale, and the bytes of a multi-byte UTF-8
// character never match.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int AlphabetValue(char c)
{
    // strchr() would find the terminating NUL at position 64, which is no 6-bit value, so a zero
    // character is kept away from it.
    const char* at = c ? std::strchr(DEV_ID_ALPHABET, c) : nullptr;
    return at ? static_cast<int>(at - DEV_ID_ALPHABET) : 0;
}

}  // namespace

bool DEV_IsValidRecordName(const char* name, size_t length)
{
    if (!name || length == 0 || length > DEV_MAX_RECORD_NAME)
        return false;
    const std::string copy(name, length);  // NUL-terminated for the check below
    // A NUL inside the name ends strlen() early: four bytes with a NUL in third place measure 2,
    // not 4, and are refused.
    if (std::strlen(copy.c_str()) != length)
        return false;
    return !OSAL_IsBinaryData(reinterpret_cast<const unsigned char*>(copy.c_str()), static_cast<unsigned>(length));
}

bool DEV_IsValidRecordName(const char* name)
{
    return name && DEV_IsValidRecordName(name, std::strlen(name));
}

bool DEV_NeedsPairing(const char* name)
{
    return name && std::strlen(name) >= DEV_PAIRING_FROM;
}

u32 DEV_DeviceIdOf(const char* name)
{
    // At least 39 bytes are needed, 31 of name and 8 digits. Eight digits of 4 bits fill the u32
    // exactly: "0000012C" gives 300. Eight zeros also give 0, so a caller can't tell that
    // identifier from a failure.
    if (!name || std::strlen(name) < DEV_NAME_BYTES + DEV_ID_NUMBER_DIGITS)
        return 0;
    u32 id = 0;
    for (unsigned i = 0; i < DEV_ID_NUMBER_DIGITS; ++i) {
        const int digit = HexValue(name[DEV_NAME_BYTES + i]);
        if (digit < 0)
            return 0;
        id = (id << 4) | static_cast<u32>(digit);
    }
    return id;
}

std::string DEV_DeviceNameOf(const char* name)
{
    if (!name)
        return std::string();
    const std::string all(name);
    std::string part = all.substr(0, CharBoundary(all, DEV_NAME_BYTES));
    size_t begin = 0;
    size_t end = part.size();
    while (begin < end && IsSpace(part[begin]))
        ++begin;
    while (end > begin && IsSpace(part[end - 1]))
        --end;
    return part.substr(begin, end - begin);
}

std::string DEV_DisplayName(const char* name)
{
    if (!name)
        return std::string();
    const std::string all(name);
    // One byte less than the name field: a 31-byte ASCII name loses its last letter here. Leading
    // blanks stay, unlike in DEV_DeviceNameOf().
    std::string part = all.substr(0, CharBoundary(all, DEV_NAME_BYTES - 1));
    size_t end = part.size();
    while (end > 0 && (part[end - 1] == ' ' || part[end - 1] == '\t'))
        --end;
    part.resize(end);
    return part;
}

std::string DEV_PadName(const std::string& name)
{
    // The cut leaves at most 31 bytes, so the blank count below can't wrap. Thirty ASCII letters
    // followed by a two-byte character are cut to 30 and get one blank.
    std::string padded = name.substr(0, CharBoundary(name, DEV_NAME_BYTES));
    padded.append(DEV_NAME_BYTES - padded.size(), ' ');
    return padded;
}

void DEV_PairingCheck(unsigned pairing, char out[DEV_CHECK_DIGITS + 1])
{
    // An empty string is the sign of failure; DEV_VerifyPairing() depends on it being set before
    // any hashing step can fail.
    out[0] = 0;
    // Higher bits are dropped: 0x12345 hashes the bytes 0x45, 0x23, just as 0x2345 does.
    const u8 low[2] = {static_cast<u8>(pairing & 0xFF), static_cast<u8>((pairing >> 8) & 0xFF)};
    u8 digest[OSAL_CRYPTO_MD5_LENGTH];
    OSAL_CRYPTOCONTEXT* md5 = OSAL_CryptoInit(false);
    const bool ok = md5 && OSAL_CryptoCreateHash(md5) && OSAL_CryptoHashData(md5, low, 2) &&
                    OSAL_CryptoGetHash(md5, digest, sizeof digest) == sizeof digest;
    if (md5) {
        OSAL_CryptoReleaseHash(md5);
        OSAL_CryptoRelease(md5);
    }
    if (ok)
        GLB_BinToHex(out, digest + 8, 8);
}

bool DEV_VerifyPairing(const char* recordName, unsigned pairing)
{
    if (!recordName || std::strlen(recordName) != DEV_RECORD_PLAIN + DEV_CHECK_DIGITS)
        return false;
    char check[DEV_CHECK_DIGITS + 1];
    DEV_PairingCheck(pairing, check);
    // Without the check[0] test, a failed digest would leave the other digits unset and still
    // compare them. The comparison is case-sensitive.
    return check[0] && std::memcmp(recordName + DEV_RECORD_PLAIN, check, DEV_CHECK_DIGITS) == 0;
}

char* ConvertBin2Ascii(unsigned char* bytes, unsigned count, bool dashes)
{
    if (!bytes || count == 0 || count % 8 != 0)
        return nullptr;
    // Eight bytes are 64 bits and need 11 characters (66 bits), with dashes before characters 4
    // and 8: (11 - 1) / 4 = 2. The last character then holds 4 real bits and 2 zeros, so eight
    // bytes of 0xFF end in value 60, the character '8'.
    const unsigned characters = count * 11 / 8;
    const unsigned dashCount = dashes ? (characters - 1) / 4 : 0;
    char* text = new (std::nothrow) char[characters + dashCount + 1];
    if (!text)
        return nullptr;
    const unsigned long long bits = 8ULL * count;
    unsigned at = 0;
    for (unsigned c = 0; c < characters; ++c) {
        unsigned value = 0;
        for (unsigned b = 0; b < 6; ++b) {
            const unsigned long long bit = 6ULL * c + b;
            unsigned one = 0;
            if (bit < bits)
                one = (bytes[bit / 8] >> (7 - bit % 8)) & 1u;  // beyond the bytes: zero fill
            value = (value << 1) | one;
        }
        if (dashes && c > 0 && c % 4 == 0)
            text[at++] = '-';
        text[at++] = DEV_ID_ALPHABET[value];
    }
    text[at] = 0;
    return text;
}

unsigned char* ConvertAscii2Bin(const char* text, unsigned characters)
{
    if (!text || characters == 0 || characters % 11 != 0 || std::strlen(text) < characters)
        return nullptr;
    const unsigned count = characters * 8 / 11;
    unsigned char* bytes = new (std::nothrow) unsigned char[count];
    if (!bytes)
        return nullptr;
    // The loop only sets bits, so the bytes must start at zero; a text that runs out early leaves
    // the rest zero.
    std::memset(bytes, 0, count);
    const unsigned long long bits = 8ULL * count;
    unsigned long long group = 0;
    // Stops once the bytes are filled, not after the given number of characters. For a dashed text
    // of 13 with characters = 11 it therefore reads on past the eleventh position, since dashes
    // don't advance group.
    for (const char* p = text; *p && 6 * group < bits; ++p) {
        if (*p == '-')
            continue;
        const unsigned value = static_cast<unsigned>(AlphabetValue(*p));
        for (unsigned b = 0; b < 6; ++b) {
            const unsigned long long bit = 6 * group + b;
            // Drops the fill bits: of the 11th group, only bits 60 to 63 belong to the 8 bytes.
            if (bit < bits && ((value >> (5 - b)) & 1u))
                bytes[bit / 8] |= static_cast<unsigned char>(0x80u >> (bit % 8));
        }
        ++group;
    }
    return bytes;
}
