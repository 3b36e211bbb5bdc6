/*
 * Hands out record ids from a pool refilled in one request, with single ids as the fallback.
 */
#include "idsource.h"

#include "osal.h"

const u8* ENG_IdSource::Next()
{
    if (m_nPos + ENG_ID_SIZE > m_nFill && !Refill()) return OSAL_GetUUID();
    const u8* id = m_oPool + m_nPos;
    m_nPos += ENG_ID_SIZE;
    return id;
}

bool ENG_IdSource::Refill()
{
    m_nPos = 0;
    m_nFill = OSAL_GetUUIDs(m_oPool, kCount) ? sizeof m_oPool : 0;
    return m_nFill > 0;
}
