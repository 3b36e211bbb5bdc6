// General helpers: small, stateless functions on C strings and byte buffers.
//
// Strings are NUL-terminated byte strings (UTF-8 or plain bytes); the functions work byte
// by byte and know no character set.  A blank is a space or a TAB, nothing else.  Text and
// arrays returned by these functions come from new[] and belong to the caller (an array of
// tokens: delete[] each token, then the array; see GLB_FreeStringArray).  No function keeps
// a static buffer or any other state; all may be called from any thread.
#pragma once
#include <cstdio>
#include "qbtypes.h"

// ---- copies ---------------------------------------------------------------------------

// Copy of s (strlen + 1 bytes) from new[], or from malloc when useMalloc is set.
// Null for a null s, and null for an empty s when nullIfEmpty is set.
char* GLB_CharToChar(const char* s, bool nullIfEmpty = false, bool useMalloc = false);

// new[] copy of the n bytes at p; null for a null p.  (n of 0 gives a valid, empty buffer.)
unsigned char* GLB_ByteToByte(const unsigned char* p, unsigned n);

// ---- hashes ---------------------------------------------------------------------------

// FNV-1a 64-bit.  A start of 0 means the standard offset basis 0xcbf29ce484222325; any
// other start continues a hash, so hashing a stream in pieces (each piece started with the
// previous result) gives the hash of the whole stream.  n of 0 returns the start unchanged.
enum : u64 { GLB_FNV_OFFSET_BASIS = 0xcbf29ce484222325ULL, GLB_FNV_PRIME = 0x100000001b3ULL };
u64 GLB_FNVHash(const unsigned char* data, unsigned long n, long long start);

// CRC-32 register after the n bytes: table of the reflected polynomial 0xEDB88320, the
// caller's start value is the first register value, no final inversion.  n below 1 returns
// start.  (The published CRC-32 is ~GLB_CRC32(p, n, 0xFFFFFFFF).)
unsigned GLB_CRC32(const unsigned char* data, int n, unsigned start);

// ---- blanks and searching -------------------------------------------------------------

enum : unsigned {
    GLB_CVS_LEADING = 1,   // drop blanks before the first non-blank character
    GLB_CVS_TRAILING = 2,  // end the copy after the last non-blank character
    GLB_CVS_BOTH = 3,
    GLB_CVS_NOLIMIT = 0xFFFFFFFFu,  // dstSize for an in-place trim without a limit
};
// Copies src to dst with blanks trimmed by flags.  At most dstSize - 1 characters of src
// are examined (leading blanks count too); dstSize below 2 gives the empty string.  dst may
// be src itself.
void GLB_cvs(unsigned flags, const char* src, char* dst, unsigned dstSize);

// Index of the first character of text that occurs in set; -1 when none or text is empty.
int GLB_FindOneOff(const char* text, const char* set);

// ---- names ----------------------------------------------------------------------------

// True when address is a syntactically valid e-mail address (local part, plain or quoted,
// an at-sign, and a domain holding at least one dot).  Null gives false.
bool GLB_IsEmail(const char* address);

// True when the n bytes of name can be used as one part of a path, as a file name that came
// from outside (the device, a folder listing): not empty, not "." or "..", no '/', '\\' or
// control character (a NUL included).
bool GLB_IsPlainName(const char* name, size_t n);

// Splits a path into drive ("C:" or empty), directory (up to and including the last '/' or
// '\'), name and extension (from the last '.' after the directory, the dot included).  Each
// part is cut to 255 characters and NUL-terminated; the buffers hold at least
// GLB_MAX_PATHPART bytes; a null output is skipped.
enum : int { GLB_MAX_PATHPART = 256 };
void GLB_SplitPath(const char* path, char* drive, char* dir, char* name, char* ext);

// ".doc", ".txt", ".xls" and their like: a dot and three lower-case letters from d/t/x,
// l/o/x, c/s/t at the end of a name of at least 4 characters.
bool GLB_IsFileDocument(const char* name);
// ".exe", ".bat" and their like: a dot and e/b, a/x, t/e.
bool GLB_IsFileExecutable(const char* name);

// ---- tokens ---------------------------------------------------------------------------

// Splits text at each separator into a null-terminated new[] array of new[] strings.  Empty
// tokens stay, but an empty last token is dropped; at most GLB_MAX_TOKENS separators are
// honoured (the text from the 256th on is ignored).  Null for a null text.
enum : int { GLB_MAX_TOKENS = 256 };
char** GLB_TokenToStringArray(const char* text, char separator);
// Frees such an array (each token, then the array); null is allowed.
void GLB_FreeStringArray(char** tokens);

// ---- hex text -------------------------------------------------------------------------

// Writes 2n upper-case hex digits and a NUL into out (room for 2n + 1 bytes); returns 2n.
// n below 1 writes the empty string and returns 0.
int GLB_BinToHex(char* out, const unsigned char* in, int n);
// The same with the size of out: -1 (and the empty string when outSize > 0) when 2n + 1
// bytes do not fit.
int GLB_BinToHexBounded(char* out, unsigned outSize, const unsigned char* in, int n);

// Hex text to bytes: '-' and ':' are skipped anywhere; every other character must be a hex
// digit of either case, else -1 (bytes already written stay).  When the text holds an odd
// number of digits, the first digit forms a byte by itself ("ABC" is 0x0A 0xBC); then the
// digits are paired, high nibble first.  Returns the number of bytes written; a null out
// only validates and returns 0 (or -1).
// Writes without a bound: out must hold strlen(text) / 2 + 1 bytes.  Text that comes from
// outside (files, the network, a device) goes through GLB_HexToBinBounded.
int GLB_HexToBin(unsigned char* out, const char* text);
// The same, writing at most outSize bytes: -1 as soon as another byte would not fit (the
// bytes already written stay).  A null out only validates.
int GLB_HexToBinBounded(unsigned char* out, unsigned outSize, const char* text);

// ---- files ----------------------------------------------------------------------------

// Size of an open file (fstat) or of a path (stat); -1 on failure.
long long GLB_GetFileSize(FILE* stream);
long long GLB_GetFileSize(const char* path);
// Modification time of an open file in Unix seconds (fstat); -1 on failure.
long long GLB_GetFileDate(FILE* stream);

// ---- passwords ------------------------------------------------------------------------

// Quality score of a password, at most 100 and possibly negative, measured against a
// reference length (the password dialog passes GLB_PASSWORD_REFERENCE).  A reference
// below 1 is taken as 1.
enum : int { GLB_PASSWORD_REFERENCE = 16 };
int GLB_CheckPassWordQuality(const char* password, int reference);
