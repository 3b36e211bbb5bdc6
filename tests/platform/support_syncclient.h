// Helpers shared by the device file access tests.
#pragma once
#include <string>

namespace qbtest {

// Bytes of a hex text; blanks and line breaks are ignored.
std::string ncHex(const std::string& hex);

}  // namespace qbtest
