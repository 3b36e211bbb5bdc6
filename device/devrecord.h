// The device record name, its pairing check and the device-identifier text: plain C++, no
// Qt, so that the fuzz target can build them alone.
//
// A device announces its sync server by DNS-SD under an instance name of this layout (all
// positions are byte offsets):
//   bytes  0-30  the device name, padded with blanks to 31 bytes
//   bytes 31-46  16 upper-case hex digits: the device's 8-byte identifier; bytes 31-38 (its
//                first 4 bytes) are read as the numeric device identifier
//   bytes 47-62  present only when the device requires a pairing number: 16 upper-case hex
//                digits, the pairing check
// A record name of 48 bytes or more requires a pairing number.  The same record name is the
// key of the pairing store.
//
// Pairing check of a number p: the MD5 digest of its two low bytes (p & 0xFF, then
// (p >> 8) & 0xFF), bytes 8 to 15 of it as 16 upper-case hex digits.  It is the device's
// own 16-bit check: numbers that differ by a multiple of 65536 pass alike.
//
// Device-identifier text: the identifier's bits, most significant first, in 6-bit groups,
// each group one character of DEV_ID_ALPHABET, the last group filled with zero bits; a '-'
// before every fourth character after the first.  8 bytes give 11 characters (13 with the
// dashes, 4-4-3), 16 bytes 22 characters (27 with the dashes, 4-4-4-4-4-2).
#pragma once
#include <cstddef>
#include <string>

#include "qbtypes.h"

enum : unsigned {
    DEV_NAME_BYTES = 31,        // the padded device name
    DEV_ID_HEX_DIGITS = 16,     // the 8-byte identifier as hex
    DEV_ID_NUMBER_DIGITS = 8,   // its first 4 bytes: the numeric identifier
    DEV_RECORD_PLAIN = 47,      // name + identifier
    DEV_PAIRING_FROM = 48,      // from this length on a pairing number is required
    DEV_RECORD_PAIRED = 63,     // name + identifier + pairing check
    DEV_MAX_RECORD_NAME = 63,   // the longest DNS-SD instance name (one DNS label)
    DEV_CHECK_DIGITS = 16,
};

// The 64 characters of the device-identifier text, in the order of their 6-bit values: the
// standard base64 alphabet, as the companion application shows identifiers.
extern const char DEV_ID_ALPHABET[65];

// A record name we accept from the network or the pairing store: 1 to 63 bytes, no NUL among
// them, valid UTF-8.
bool DEV_IsValidRecordName(const char* name, size_t length);
bool DEV_IsValidRecordName(const char* name);

// Whether the record name requires a pairing number (48 bytes or more).
bool DEV_NeedsPairing(const char* name);

// Bytes 31-38 read as a hexadecimal number; 0 when the name is shorter or they are not eight
// hex digits.
u32 DEV_DeviceIdOf(const char* name);

// Bytes 0-30 with the white space around them removed (whole UTF-8 characters only).
std::string DEV_DeviceNameOf(const char* name);

// What a device list shows: bytes 0-29 with the trailing blanks cut (whole UTF-8 characters
// only).
std::string DEV_DisplayName(const char* name);

// A typed device name as the record name holds it: cut to at most 31 bytes at a character
// boundary, then padded with blanks to exactly 31 bytes.
std::string DEV_PadName(const std::string& name);

// The 16 check digits of a pairing number, NUL-terminated.
void DEV_PairingCheck(unsigned pairing, char out[DEV_CHECK_DIGITS + 1]);

// True when the record name from byte 47 to its end is exactly the check of the number (a
// record name of 47 bytes or fewer never matches).
bool DEV_VerifyPairing(const char* recordName, unsigned pairing);

// The identifier text of count bytes (a multiple of 8, not 0; else null): new[], count*11/8
// characters, with the dashes when dashes is set, NUL-terminated.  The bytes are not changed.
char* ConvertBin2Ascii(unsigned char* bytes, unsigned count, bool dashes);

// The bytes of an identifier text: characters must be a multiple of 11 (not 0) and the text
// at least that long (dashes counted), else null.  Returns new[] characters*8/11 bytes: the
// characters other than '-' in order, the first in the top 6 bits; a character outside the
// alphabet counts as 0; groups beyond the byte count fall off the low end.
unsigned char* ConvertAscii2Bin(const char* text, unsigned characters);
