// Random (version 4) record ids, drawn from the kernel in large batches: one request per
// two thousand records instead of several system calls for each one.
#pragma once
#include <cstddef>

#include "dbformat.h"
#include "qbtypes.h"

class ENG_IdSource {
public:
    // The next id (ENG_ID_SIZE bytes, valid until the next call); the platform's own when the
    // kernel gives no random bytes.
    const u8* Next();

private:
    bool Refill();

    static constexpr u32 kCount = 2048;
    u8 m_oPool[ENG_ID_SIZE * kCount];
    size_t m_nPos = 0;
    size_t m_nFill = 0;
};
