// The desk-phone password as earlier versions stored it in the settings, in plain C++.
//
// "Settings/IPPhonePassword" held the pass-phrase cipher text (CCrypto: AES-128-CBC, zero
// IV, PKCS#7, key from the SHA-256 of the phone key string) of the password's UTF-8 bytes
// and a NUL.  The password now lives in the credential store; a value of an earlier version
// is read once with this cipher and moved there.
#pragma once
#include <cstddef>
#include <string>

// The phone key string of earlier installations: the default of its setting.
extern const char* const PHONE_DEFAULT_KEY_STRING;

// Deciphers a stored value under keyString: password = the plain bytes up to the first NUL
// (all of them when there is none).  false, and an empty password, when the value cannot be
// deciphered (damaged, cut, made under another key string) or the key string is empty.
bool PHONE_DecryptPassword(const unsigned char* data, size_t n, const char* keyString, std::string& password);
