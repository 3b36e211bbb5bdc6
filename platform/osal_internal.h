// Helpers shared by the files of the operating-system layer (not part of its interface).
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "qbtypes.h"

// Decodes one UTF-8 character of the n bytes at p (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF; the whole sequence must lie inside the n bytes).
// Returns its length (1 to 4), 0 for n == 0, -1 for malformed or cut-off input.
int osal_DecodeUTF8(const unsigned char* p, size_t n, u32* cp);

// Seven random characters of [A-Za-z0-9] into out7 (no terminating 0).
void osal_RandomSuffix(char* out7);

// Creates stem + seven random characters exclusively (O_CREAT|O_EXCL) with the mode; the
// open descriptor (read-write), the name in *name; -1 on failure.
int osal_CreateUniqueFile(const std::string& stem, mode_t mode, std::string* name);

// Tests set this to make the directory search behave as on a file system whose entries
// carry no type (DT_UNKNOWN), so that the stat fall-back runs.
extern bool osal_findIgnoresEntryType;
