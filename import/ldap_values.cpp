// The display rules of LDAP values (see ldap_values.h).
#include "ldap_values.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "glb.h"
#include "osal_internal.h"
#include "pds_model.h"
#include "strres.h"
#include "strres_ids.h"

namespace {

// Turns raw attribute bytes into display text, attribute names into numeric ids and DNs into
// container kinds. LDAP_FormatValues scans the values with LDAP_IsTextValue until one is text,
// then either joins hex digits or passes the values through AppendText. Both routes rest on
// TextLength and ValidPrefix, so the decision and the output agree on where a value ends and which
// bytes are valid.
const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

size_t TextLength(const unsigned char* data, size_t size)
{
    const void* nul = data ? std::memchr(data, 0, size) : nullptr;
    return nul ? static_cast<size_t>(static_cast<const unsigned char*>(nul) - data) : (data ? size : 0);
}

// Length of the valid UTF-8 at the start of the n bytes.
size_t ValidPrefix(const unsigned char* data, size_t n)
{
    size_t i = 0;
    while (i < n) {
        if (data[i] < 0x80) {
            ++i;
            continue;
        }
        u32 cp = 0;
        const int step = osal_DecodeUTF8(data + i, n - i, &cp);
        // A step of zero or less marks an invalid sequence: i stays on its first byte, which is
        // what the callers compare with n.
        if (step <= 0) break;
        i += static_cast<size_t>(step);
    }
    return i;
}

// The bytes up to the first NUL, with every byte outside valid UTF-8 replaced; valid runs
// are copied whole.
void AppendText(std::string& out, const unsigned char* data, size_t size)
{
    const size_t n = TextLength(data, size);
    for (size_t i = 0; i < n;) {
        const size_t run = ValidPrefix(data + i, n - i);
        out.append(reinterpret_cast<const char*>(data + i), run);
        i += run;
        // ValidPrefix stopped on a bad byte: U+FFFD stands for that one byte and decoding restarts
        // at the next. The bytes 41 FF 42 give "A", U+FFFD, "B".
        if (i < n) {
            out += kReplacement;
            ++i;
        }
    }
}

char* TableText(u32 id)
{
    return GLB_CharToChar(LDAP_LabelText(id));
}

}  // namespace

bool LDAP_IsTextValue(const unsigned char* data, size_t size)
{
    if (!data) return true;  // an empty value
    const size_t n = TextLength(data, size);
    return ValidPrefix(data, n) == n;
}

const char* LDAP_LabelText(u32 id)
{
    // Looked up once per table: every attribute of every entry asks for one of these.
    static const u32 ids[] = {MSGID_STRING_ANSI, MSGID_BINARY, MSGID_NULL, MSGID_UNKNOWN, MSGID_LARGE_BINARY_DATA_CANT};
    thread_local const STRRES_RESOURCE* table = nullptr;
    thread_local const char* texts[sizeof ids / sizeof ids[0]];
    // A change of message table shows as a changed pointer and refills the texts. The cache is per
    // thread, so a worker and the GUI thread need no lock.
    if (table != STRRES_Global) {
        table = STRRES_Global;
        for (size_t i = 0; i < sizeof ids / sizeof ids[0]; ++i) texts[i] = STRRES_GetStringResource(ids[i], table);
    }
    for (size_t i = 0; i < sizeof ids / sizeof ids[0]; ++i)
        if (ids[i] == id) return texts[i] ? texts[i] : "";
    const char* text = STRRES_GetStringResource(id, STRRES_Global);
    return text ? text : "";
}

char* LDAP_FormatValues(const LDAP_VALUE* values, size_t count, u32* labelId)
{
    u32 label = MSGID_UNKNOWN;
    std::string content;
    bool text = count == 0 || !values;
    if (!text) {
        // Binary as long as no text value is met; stop once it grows too large to show.
        u64 shown = 0;
        for (size_t i = 0; i < count && !text; ++i) {
            if (LDAP_IsTextValue(values[i].data, values[i].size)) {
                text = true;
                break;
            }
            shown += 2 * static_cast<u64>(values[i].size) + 1;
            // One value of 39 bytes counts 2 * 39 + 1 = 79 and is shown; 40 bytes count 81 and are
            // not. Reaching the limit ends the scan, so a text value further on no longer changes
            // the outcome.
            if (shown >= LDAP_BINARY_SHOWN) {
                if (labelId) *labelId = MSGID_BINARY;
                return TableText(MSGID_LARGE_BINARY_DATA_CANT);
            }
        }
        if (!text) {
            for (size_t i = 0; i < count; ++i) {
                if (i) content += '\n';
                // The buffer has one byte more than the digits, and it is left out of content. The
                // limit above keeps sizes small enough for the int cast.
                std::string digits(2 * values[i].size + 1, '\0');
                GLB_BinToHex(&digits[0], values[i].data, static_cast<int>(values[i].size));
                content.append(digits.data(), 2 * values[i].size);
            }
            if (labelId) *labelId = MSGID_BINARY;
            return GLB_CharToChar(content.c_str());
        }
    }
    if (count == 0 || !values) {
        if (labelId) *labelId = label;
        return TableText(MSGID_NULL);
    }
    for (size_t i = 0; i < count; ++i) {
        if (i) content += '\n';
        AppendText(content, values[i].data, values[i].size);
    }
    if (labelId) *labelId = MSGID_STRING_ANSI;
    return GLB_CharToChar(content.c_str());
}

u32 LDAP_PropertyId(const char* name)
{
    const size_t n = name ? std::strlen(name) : 0;
    const u32 crc = GLB_CRC32(reinterpret_cast<const unsigned char*>(name ? name : ""), static_cast<int>(n), 0x78ABC8FAu);
    // The CRC's low byte is folded into the top byte before 5 replaces it, so it still counts:
    // 0x12345678 becomes 0x12345600 ^ 0x78000000 = 0x6A345600, then 0x6A345605.
    return ((crc & 0xFFFFFF00u) ^ (crc << 24)) | 5u;
}

void LDAP_ContainerKind(const char* dn, u32* kind, u32* leaf)
{
    u32 k = PDS_KIND_ENTRY, l = PDS_LEAF;
    if (dn && strncasecmp(dn, "ou=", 3) == 0) {
        k = PDS_KIND_OU;
        l = PDS_LEAF_NODE;
    } else if (dn && strncasecmp(dn, "cn=", 3) == 0) {
        k = PDS_KIND_CN;
    }
    if (kind) *kind = k;
    if (leaf) *leaf = l;
}
