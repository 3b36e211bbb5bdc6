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

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.size() >= start.size() && text.compare(0, start.size(), start) == 0;
}

bool IsPort(const std::string& text, int& port)
{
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
    std::string n = Reduce(number);
    if (n.empty())
        return result;

    bool international = false;
    if (n[0] == '+') {
        n.replace(0, 1, "00");
        international = true;
    } else if (StartsWith(n, "00")) {
        international = true;
    }
    if (international) {
        const std::string code = "00" + std::to_string(ownCountryCode);
        if (StartsWith(n, code))
            n.replace(0, code.size(), "0");
        result.usePrefix = true;
    } else {
        result.usePrefix = n[0] == '0' || n.size() >= 6;
    }

    for (char c : n)
        if (!IsSeparator(c))
            result.digits += c;
    if (result.digits.empty())
        result.usePrefix = false;
    return result;
}

std::string DIAL_NumberItem(const std::string& number, unsigned ownCountryCode, const std::string& prefix)
{
    const DIAL_NUMBER normalised = DIAL_NormaliseNumber(number, ownCountryCode);
    if (normalised.digits.empty())
        return std::string();
    return normalised.usePrefix ? prefix + normalised.digits : normalised.digits;
}

bool DIAL_SplitPhoneAddress(const std::string& address, std::string& host, int& port)
{
    std::string name;
    std::string portText;
    bool hasPort = false;
    if (!address.empty() && address[0] == '[') {
        const size_t close = address.find(']');
        if (close == std::string::npos)
            return false;
        name = address.substr(1, close - 1);
        const std::string rest = address.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':')
                return false;
            hasPort = true;
            portText = rest.substr(1);
        }
        if (name.empty() || name.size() >= INET6_ADDRSTRLEN || name.find('\0') != std::string::npos)
            return false;
        in6_addr v6;
        if (inet_pton(AF_INET6, name.c_str(), &v6) != 1)
            return false;
    } else {
        const size_t colon = address.find(':');
        name = address.substr(0, colon);
        if (colon != std::string::npos) {
            hasPort = true;
            portText = address.substr(colon + 1);
        }
        if (!IsHostName(name))
            return false;
    }
    int number = -1;
    if (hasPort && !IsPort(portText, number))
        return false;
    host = name;
    port = number;
    return true;
}
