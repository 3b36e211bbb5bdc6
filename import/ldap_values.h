// How the LDAP source shows what it reads: the printable content of an attribute's values,
// the property id of an attribute name and the container kind of a child's DN.
//
// Plain C++ (no Qt, no libldap): the values come as (bytes, length) pairs, read only within
// their length.
#pragma once
#include <cstddef>

#include "qbtypes.h"
#include "strres_ids.h"

struct LDAP_VALUE {
    const unsigned char* data;
    size_t size;
};

enum : u32 {
    LDAP_BINARY_SHOWN = 81,  // hex digits (and separators) from which binary data is not shown
};

// The content of an attribute with count values (new[], UTF-8, the values joined by line
// feeds) and the message id of its type label:
// - no values: "(NULL)", label UNKNOWN;
// - every value binary: upper-case hex digits, two per byte, label BINARY; once the digits
//   and one separator per value reach LDAP_BINARY_SHOWN, the text of MSGID_LARGE_BINARY_DATA_CANT alone;
// - a text value met first: every value as text up to its first NUL, label STRING_ANSI.
//   A value is text when the bytes up to its first NUL are valid UTF-8; a binary value
//   among text ones has each byte that is not part of valid UTF-8 replaced by U+FFFD, so
//   the content is always valid UTF-8.
// The labels and placeholders come from the active message table.
char* LDAP_FormatValues(const LDAP_VALUE* values, size_t count, u32* labelId);

// Whether the bytes up to the first NUL within size are valid UTF-8 (null data: an empty
// value, text).
bool LDAP_IsTextValue(const unsigned char* data, size_t size);

// The text of a label or placeholder message of the active table ("" when it has none).
const char* LDAP_LabelText(u32 id);

// Property id of an attribute: GLB_CRC32 of the name with start value 0x78ABC8FA, folded so
// that the low byte is 5 (FIELD_TYPE String).  Same in every entry and run.
u32 LDAP_PropertyId(const char* name);

// Kind and leaf value of a child container by its DN: "ou=" (any case) an organisational
// unit that may hold containers (kind 7, leaf 0); "cn=" kind 1, anything else kind 2, both
// leaf 1.
void LDAP_ContainerKind(const char* dn, u32* kind, u32* leaf);
