/*
 * Turns a written phone number into the digits to dial, and decides whether a phone address is a
 * plain host with an optional port. DIAL_NormaliseNumber works in a fixed order: cut the
 * extension, refuse letters, reduce the characters, drop the trunk zero, settle country code and
 * prefix. Only then does it strip the separators, because the earlier steps still read them. Both
 * public address functions go through Split, so the yes-or-no answer and the named fault cannot
 * disagree. Nothing is kept between calls, and the character tests compare ASCII ranges, so the
 * locale has no influence.
 */
#include "dialingnumber.h"

#include <arpa/inet.h>

#include <cstring>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSeparator(char c) { return c == ' ' || c == '(' || c == ')' || c == '-'; }
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Step 1: what a phone dials and the separators of a written number, white space made
// single blanks and trimmed; a '+' survives only as the first character.
std::string Reduce(const std::string& number)
{
    std::string out;
    out.reserve(number.size());
    bool blank = false;
    for (char c : number) {
        if (IsWhite(c)) {
            // White space is only remembered here and written as one blank before the next kept
            // character, so blanks at either end vanish. A dropped character leaves the blank
            // pending: "030 / 12" gives "030 12".
            blank = !out.empty();
            continue;
        }
        const bool keep = IsDigit(c) || c == '*' || c == '#' || c == '(' || c == ')' || c == '-' ||
                          (c == '+' && out.empty());
        if (!keep)
            continue;
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The words that begin an extension written behind a number.
const char* const kExtensionWords[] = {"ext", "extension", "x", "durchwahl"};

// The number without an extension written behind it after white space ("... ext. 7"): the
// word, then perhaps '.' or ':', blanks, and only what a number holds up to the end.
std::string WithoutExtension(const std::string& number)
{
    // Each word behind white space is a candidate. In "030 1234 ext. 7" the word at index 9 is
    // "ext", the '.' is skipped and " 7" passes, so the first 8 characters remain.
    for (size_t i = 1; i < number.size(); ++i) {
        if (!IsWhite(number[i - 1]) || !IsLetter(number[i]))
            continue;
        size_t end = i;
        std::string word;
        while (end < number.size() && IsLetter(number[end]))
            word += Lower(number[end++]);
        bool known = false;
        for (const char* w : kExtensionWords)
            known = known || word == w;
        if (!known)
            continue;
        if (end < number.size() && (number[end] == '.' || number[end] == ':'))
            ++end;
        bool digits = false;
        bool rest = true;
        for (size_t j = end; j < number.size() && rest; ++j) {
            digits = digits || IsDigit(number[j]);
            rest = IsDigit(number[j]) || IsWhite(number[j]) || IsSeparator(number[j]);
        }
        // A word with no digit behind it is no extension: "030 12 ext" stays whole, and its
        // letters then make DIAL_NormaliseNumber refuse it.
        if (digits && rest)
            return number.substr(0, i - 1);
    }
    return number;
}

bool HasLetters(const std::string& number)
{
    for (char c : number)
        if (IsLetter(c))
            return true;
    return false;
}

// "+49 (0)30 ..." or "0049(0)30 ...": the trunk zero written behind the country code goes.
void DropTrunkZero(std::string& n)
{
    size_t i = n[0] == '+' ? 1 : n.compare(0, 2, "00") == 0 ? 2 : 0;
    if (i == 0)
        return;
    const size_t codeStart = i;
    while (i < n.size() && IsDigit(n[i]))
        ++i;
    if (i == codeStart)
        return;
    // Erasing from the gap takes the blank along: in "+49 (0)30 12" gap is 3 and i becomes 4, so
    // four characters go and "+4930 12" remains. Reduce leaves single blanks, so skipping one is
    // enough.
    const size_t gap = i;
    if (i < n.size() && n[i] == ' ')
        ++i;
    if (n.compare(i, 3, "(0)") == 0)
        n.erase(gap, i + 3 - gap);
}

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.size() >= start.size() && text.compare(0, start.size(), start) == 0;
}

bool IsPort(const std::string& text, int& port)
{
    // At most five digits keep value at 99999 or below, so it cannot overflow. Leading zeros are
    // accepted: "00080" is port 80.
    if (text.empty() || text.size() > 5)
        return false;
    long value = 0;
    for (char c : text) {
        if (!IsDigit(c))
            return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535)
        return false;
    port = int(value);
    return true;
}

// Dotted IPv4 or a DNS name of letters, digits and hyphens (labels of 1 to 63, not beginning
// or ending with a hyphen, 253 characters at most).  A name of digits and dots only must be
// an IPv4 address.
bool IsHostName(const std::string& host)
{
    if (host.empty() || host.size() > 253)
        return false;
    bool numeric = true;
    size_t labelStart = 0;
    // The extra pass at i == host.size() treats the end like a dot, so the last label gets the
    // same checks. An empty label is refused, and with it a trailing dot; testing the length first
    // also keeps host[i - 1] from being read at i = 0.
    for (size_t i = 0; i <= host.size(); ++i) {
        if (i == host.size() || host[i] == '.') {
            const size_t length = i - labelStart;
            if (length == 0 || length > 63 || host[labelStart] == '-' || host[i - 1] == '-')
                return false;
            labelStart = i + 1;
            continue;
        }
        const char c = host[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !IsDigit(c) && c != '-')
            return false;
        if (!IsDigit(c))
            numeric = false;
    }
    // inet_pton wants all four parts, so "192.168.1" is refused instead of passing as a DNS name.
    if (numeric) {
        in_addr v4;
        return inet_pton(AF_INET, host.c_str(), &v4) == 1;
    }
    return true;
}

}  // namespace

DIAL_NUMBER DIAL_NormaliseNumber(const std::string& number, unsigned ownCountryCode)
{
    DIAL_NUMBER result;
    // The extension and letter checks must see the text before Reduce, which would drop letters
    // silently and turn "0800-FLOWERS" into a dialable "0800".
    const std::string written = WithoutExtension(number);
    if (HasLetters(written)) {
        result.letters = true;
        return result;
    }
    std::string n = Reduce(written);
    if (n.empty())
        return result;
    DropTrunkZero(n);

    bool international = false;
    if (n[0] == '+') {
        n.replace(0, 1, "00");
        international = true;
    } else if (StartsWith(n, "00")) {
        international = true;
    }
    if (international) {
        // With own code 49, "004930 12" begins with "0049" and becomes "030 12". Own code 0 looks
        // for "000", so other international numbers keep their full form.
        const std::string code = "00" + std::to_string(ownCountryCode);
        if (StartsWith(n, code))
            n.replace(0, code.size(), "0");
        result.usePrefix = true;
    } else {
        // The separators still count here: "12-345" has six characters and gets the prefix,
        // "12345" has five and does not.
        result.usePrefix = n[0] == '0' || n.size() >= 6;
    }

    for (char c : n)
        if (!IsSeparator(c))
            result.digits += c;
    // A text of separators alone, such as "------", would otherwise keep the prefix flag with
    // nothing to dial.
    if (result.digits.empty())
        result.usePrefix = false;
    return result;
}

std::string DIAL_NumberItem(const std::string& number, unsigned ownCountryCode, const std::string& prefix)
{
    return DIAL_NumberItem(DIAL_NormaliseNumber(number, ownCountryCode), prefix);
}

std::string DIAL_NumberItem(const DIAL_NUMBER& normalised, const std::string& prefix)
{
    // The prefix is never returned on its own, so callers can take an empty text as nothing to
    // dial.
    if (normalised.digits.empty())
        return std::string();
    return normalised.usePrefix ? prefix + normalised.digits : normalised.digits;
}

namespace {

// Splits an address into host and port, or says what is wrong with it.
DIAL_ADDRESS_FAULT Split(const std::string& address, std::string& host, int& port)
{
    if (address.empty())
        return DIAL_ADDRESS_EMPTY;
    // The cast matters where char is signed: UTF-8 bytes above 0x7f would be negative and count as
    // control characters.
    for (char c : address)
        if (IsWhite(c) || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return DIAL_ADDRESS_BLANKS;
    if (address.find("://") != std::string::npos)
        return DIAL_ADDRESS_SCHEME;
    if (address.find('@') != std::string::npos)
        return DIAL_ADDRESS_USER;
    if (address.find_first_of("/?#") != std::string::npos)
        return DIAL_ADDRESS_PATH;
    std::string name;
    std::string portText;
    bool hasPort = false;
    if (address[0] == '[') {
        const size_t close = address.find(']');
        if (close == std::string::npos)
            return DIAL_ADDRESS_HOST;
        name = address.substr(1, close - 1);
        const std::string rest = address.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':')
                return DIAL_ADDRESS_HOST;
            hasPort = true;
            portText = rest.substr(1);
        }
        if (name.empty() || name.size() >= INET6_ADDRSTRLEN || name.find('\0') != std::string::npos)
            return DIAL_ADDRESS_HOST;
        in6_addr v6;
        if (inet_pton(AF_INET6, name.c_str(), &v6) != 1)
            return DIAL_ADDRESS_HOST;
    } else {
        // The first colon splits, so an IPv6 address without brackets fails: "fe80::1" gives host
        // "fe80" and port text ":1", a port fault.
        const size_t colon = address.find(':');
        name = address.substr(0, colon);
        if (colon != std::string::npos) {
            hasPort = true;
            portText = address.substr(colon + 1);
        }
        if (!IsHostName(name))
            return DIAL_ADDRESS_HOST;
    }
    int number = -1;
    if (hasPort && !IsPort(portText, number))
        return DIAL_ADDRESS_PORT;
    // The outputs are written only after every test has passed, which leaves the caller's values
    // unchanged on a refusal.
    host = name;
    port = number;
    return DIAL_ADDRESS_OK;
}

}  // namespace

bool DIAL_SplitPhoneAddress(const std::string& address, std::string& host, int& port)
{
    return Split(address, host, port) == DIAL_ADDRESS_OK;
}

DIAL_ADDRESS_FAULT DIAL_CheckPhoneAddress(const std::string& address)
{
    std::string host;
    int port = -1;
    return Split(address, host, port);
}
