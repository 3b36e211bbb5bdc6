// The dial request's number and the phone's address from arbitrary text: the number item
// holds only what a phone dials (digits, '*', '#') behind the prefix, and an accepted address
// is a bare host with a port in range.  The first byte gives the own country code and the
// prefix length; the rest is split into the prefix, the number and the address at NULs.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dialingnumber.h"

namespace {

bool Dialable(const std::string& text)
{
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '*' || c == '#'))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const unsigned country = data[0] * 7u;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t cut = rest.find('\0');
    const std::string number = rest.substr(0, cut);
    const std::string address = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
    const std::string prefix = std::string("0123456789").substr(0, data[0] % 4);

    const DIAL_NUMBER normalised = DIAL_NormaliseNumber(number, country);
    if (!Dialable(normalised.digits) || (normalised.digits.empty() && normalised.usePrefix))
        abort();
    const std::string item = DIAL_NumberItem(number, country, prefix);
    if (!Dialable(item) || item.size() > 2 * number.size() + prefix.size())
        abort();
    if (!item.empty() && item != (normalised.usePrefix ? prefix : std::string()) + normalised.digits)
        abort();

    std::string host;
    int port = -1;
    if (DIAL_SplitPhoneAddress(address, host, port)) {
        if (host.empty() || port == 0 || port > 65535 || port < -1)
            abort();
        for (char c : host) {
            const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
                            c == '-' || c == ':';
            if (!ok)
                abort();
        }
    }
    return 0;
}
