#include "idsource.h"

#include <sys/random.h>

#include <cerrno>

#include "osal.h"

const u8* ENG_IdSource::Next()
{
    if (m_nPos + ENG_ID_SIZE > m_nFill && !Refill()) return OSAL_GetUUID();
    u8* id = m_oPool + m_nPos;
    m_nPos += ENG_ID_SIZE;
    id[6] = static_cast<u8>((id[6] & 0x0F) | 0x40);
    id[8] = static_cast<u8>((id[8] & 0x3F) | 0x80);
    return id;
}

bool ENG_IdSource::Refill()
{
    size_t got = 0;
    while (got < sizeof m_oPool) {
        ssize_t n = getrandom(m_oPool + got, sizeof m_oPool - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        got += static_cast<size_t>(n);
    }
    m_nFill = got - got % ENG_ID_SIZE;
    m_nPos = 0;
    return m_nFill > 0;
}
