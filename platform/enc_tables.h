// The inverse ISO 8859 mapping tables of the converters (generated into enc_tables.cpp).
#pragma once
#include <cstddef>

#include "enc.h"

struct ENC_INVERSE {
    u16 codePoint;
    u8 byte;
};

struct ENC_INVERSE_TABLE {
    const ENC_INVERSE* pairs;  // sorted by code point
    size_t count;
};

extern const ENC_INVERSE_TABLE ENC_To_ISO8859_X[ENC_ISO8859_PARTS];
