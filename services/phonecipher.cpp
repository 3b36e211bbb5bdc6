/*
 * Recovers an enciphered phone password: CCrypto deciphers the value, the text before the first
 * NUL is kept, and the plain buffer is wiped and freed.
 */
#include "phonecipher.h"

#include <openssl/crypto.h>

#include <cstring>
#include <limits>

#include "crypto.h"

const char* const PHONE_DEFAULT_KEY_STRING = "7B3F0D28-5E6A-47C9-8D1B-3C5E9F0A6B74";

bool PHONE_DecryptPassword(const unsigned char* data, size_t n, const char* keyString, std::string& password)
{
    password.clear();
    if (!data || n == 0 || n > std::numeric_limits<u32>::max() || !keyString || !*keyString)
        return false;
    CCrypto cipher;
    if (!cipher.Init(true) || !cipher.SetPassWord(keyString))
        return false;
    u32 length = 0;
    u8* plain = cipher.Decrypt(data, u32(n), &length);
    if (!plain)
        return false;
    const void* nul = memchr(plain, 0, length);
    const size_t kept = nul ? size_t(static_cast<const u8*>(nul) - plain) : length;
    password.assign(reinterpret_cast<const char*>(plain), kept);
    // Wipes n bytes, the length of the cipher text, so the buffer from Decrypt must hold at least
    // that many.
    OPENSSL_cleanse(plain, n);
    delete[] plain;
    return true;
}
