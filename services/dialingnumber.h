// The number and the address of a dial request to the desk phone, in plain C++.
//
// A phone number of a record is outside input (typed, imported from CSV or LDAP, synchronised
// from the device).  Before it goes into a request it is reduced to what a phone dials and
// normalised for the user's own country; the phone's address is accepted only as a host with
// an optional port.
#pragma once
#include <string>

// The number as the phone is to dial it, before the outside-line prefix.
struct DIAL_NUMBER {
    std::string digits;      // digits, '*' and '#' only; empty: nothing to dial
    bool usePrefix = false;  // the outside-line prefix goes in front
    bool letters = false;    // refused: the number holds letters (digits then empty)
};

// Normalises a number (UTF-8):
//  0. letters are never dropped: an extension written after a blank ("ext", "ext.",
//     "extension", "x", "Durchwahl", in any case, then digits) ends the number there; a number
//     that holds other letters ("0800-FLOWERS") is refused (letters set, nothing to dial);
//  1. only digits, '*', '#', a leading '+' and the separators blank, tab, '(', ')' and '-'
//     are kept; white space is trimmed and inner runs made one blank; in the international
//     notation a "(0)" behind the country code ("+49 (0)30 ...") is dropped;
//  2. a leading '+' becomes "00"; a number beginning with "00" is international: when it
//     begins with "00" and the own country code, that beginning becomes one "0"; an
//     international number gets the prefix;
//  3. any other number gets the prefix when it begins with "0" or has at least 6 characters
//     (counted with its separators);
//  4. the separators are removed.
DIAL_NUMBER DIAL_NormaliseNumber(const std::string& number, unsigned ownCountryCode);

// The value of the request's "number" item: the digits, behind the prefix when it applies.
// Empty when there is nothing to dial.
std::string DIAL_NumberItem(const std::string& number, unsigned ownCountryCode, const std::string& prefix);
std::string DIAL_NumberItem(const DIAL_NUMBER& normalised, const std::string& prefix);

// Splits a phone address: a host (dotted IPv4, a DNS name, or an IPv6 literal in brackets)
// with an optional ":port" (1 to 65535).  host gets the bare name or address (IPv6 without
// its brackets), port the number or -1.  false for anything else (a scheme, user data, a
// path, blanks, an empty text); host and port are then unchanged.
bool DIAL_SplitPhoneAddress(const std::string& address, std::string& host, int& port);

// What is wrong with a phone address, as DIAL_SplitPhoneAddress sees it.
enum DIAL_ADDRESS_FAULT {
    DIAL_ADDRESS_OK = 0,
    DIAL_ADDRESS_EMPTY,
    DIAL_ADDRESS_BLANKS,    // white space or control characters
    DIAL_ADDRESS_SCHEME,    // "http://..."
    DIAL_ADDRESS_USER,      // user data before an '@'
    DIAL_ADDRESS_PATH,      // a path, query or fragment ('/', '?', '#')
    DIAL_ADDRESS_PORT,      // a port that is not 1 to 65535
    DIAL_ADDRESS_HOST,      // no host name, IPv4 address or bracketed IPv6 address
};
DIAL_ADDRESS_FAULT DIAL_CheckPhoneAddress(const std::string& address);
