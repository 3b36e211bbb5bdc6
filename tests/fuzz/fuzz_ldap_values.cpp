// Attribute values come from the directory server as they are: whatever their bytes, the
// content shown is valid UTF-8 without a NUL, and no byte past a value is read.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ldap_values.h"
#include "osal_internal.h"
#include "strres_ids.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each value: a length byte, then that many bytes (or what is left), each in a buffer of
    // its own exactly as long, so ASan sees a read past it.
    std::vector<std::unique_ptr<unsigned char[]>> buffers;
    std::vector<LDAP_VALUE> values;
    for (size_t at = 0; at < size && values.size() < 64;) {
        size_t n = data[at++];
        if (n > size - at) n = size - at;
        buffers.emplace_back(new unsigned char[n ? n : 1]);
        if (n) std::memcpy(buffers.back().get(), data + at, n);
        values.push_back(LDAP_VALUE{buffers.back().get(), n});
        at += n;
    }
    u32 label = 0;
    char* content = LDAP_FormatValues(values.data(), values.size(), &label);
    if (!content) abort();
    if (label != MSGID_STRING_ANSI && label != MSGID_BINARY && label != MSGID_UNKNOWN) abort();
    const size_t length = std::strlen(content);
    for (size_t i = 0; i < length;) {
        u32 cp = 0;
        const int step = osal_DecodeUTF8(reinterpret_cast<const unsigned char*>(content + i), length - i, &cp);
        if (step <= 0) abort();
        i += static_cast<size_t>(step);
    }
    size_t total = 0;
    for (const LDAP_VALUE& v : values) total += v.size;
    if (label == MSGID_STRING_ANSI && length > 3 * total + values.size()) abort();
    delete[] content;

    // Attribute names and DNs of any bytes.
    std::string name(reinterpret_cast<const char*>(data), size);
    if ((LDAP_PropertyId(name.c_str()) & 0xFF) != 5) abort();
    u32 kind = 0, leaf = 0;
    LDAP_ContainerKind(name.c_str(), &kind, &leaf);
    if (leaf > 1 || (kind != 1 && kind != 2 && kind != 7)) abort();
    return 0;
}
