// The stored desk-phone password of an earlier version, deciphered from arbitrary settings
// bytes: it never reads outside the input, a failure gives an empty password, and what comes
// back is never longer than the input.  The first byte chooses the key string: the built-in
// one, or a key string taken from the input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "phonecipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::string keyString = PHONE_DEFAULT_KEY_STRING;
    size_t skip = 1;
    if (data[0] & 1) {
        const size_t n = size > 1 ? data[1] % 40 : 0;
        skip = 2 + n;
        if (skip > size)
            return 0;
        keyString.assign(reinterpret_cast<const char*>(data + 2), n);
        keyString = keyString.c_str();  // a key string ends at its NUL
    }
    // An exactly sized copy, so that ASan sees any read behind it.
    std::vector<unsigned char> stored(data + skip, data + size);
    std::string password = "left over";
    const bool ok = PHONE_DecryptPassword(stored.empty() ? nullptr : stored.data(), stored.size(),
                                          keyString.c_str(), password);
    if (!ok && !password.empty())
        abort();
    if (ok && (password.size() >= stored.size() || stored.size() % 16 != 0 ||
               memchr(password.data(), 0, password.size())))
        abort();
    return 0;
}
