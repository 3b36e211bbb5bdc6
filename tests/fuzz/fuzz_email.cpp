// The e-mail syntax check on arbitrary text: it reads only up to the NUL, and an address it
// accepts has a non-empty local part, an at-sign and a dotted domain of plain characters.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "glb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exactly sized copy with its NUL, so that ASan sees any read behind it.
    char* text = static_cast<char*>(malloc(size + 1));
    if (!text) return 0;
    memcpy(text, data, size);
    text[size] = '\0';
    if (GLB_IsEmail(text)) {
        const char* at = strrchr(text, '@');
        if (!at || at == text) abort();
        const char* domain = at + 1;
        if (*domain == '\0' || *domain == '.' || !strchr(domain, '.') || strstr(domain, "..")) abort();
        for (const char* p = domain; *p; ++p) {
            unsigned char c = static_cast<unsigned char>(*p);
            if (c <= 32 || c >= 127) abort();
        }
    }
    free(text);
    return 0;
}
