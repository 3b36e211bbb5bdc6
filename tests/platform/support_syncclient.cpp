// Helpers shared by the device file access tests.
#include "support_syncclient.h"

#include <cctype>
#include <stdexcept>

namespace qbtest {

std::string ncHex(const std::string& hex)
{
    std::string out;
    // Here -1 means that no first digit is waiting; 0 could not, being a digit itself.
    int high = -1;
    for (char c : hex) {
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
        if (v < 0 || v > 15)
            throw std::invalid_argument("bad hex");
        if (high < 0) {
            high = v;
        } else {
            // The first digit is the high half: "41" gives 4 * 16 + 1 = 65. Blanks may even split
            // a pair.
            out.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0)
        throw std::invalid_argument("odd hex");
    return out;
}

}  // namespace qbtest
