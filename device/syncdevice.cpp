// The device side of a folder comparison over a connection handle.
#include "syncdevice.h"

CHalDevice::CHalDevice(CON_PARTNER partner, HAL_HANDLE connection, QObject* parent)
    : CSyncDevice(parent), m_nPartner(partner), m_pConnection(connection)
{
}

CHalDevice::~CHalDevice()
{
    HALFindClose(m_pSearch);
}

// Slots must connect directly and not start another listing here, since the loop steps the shared
// m_pSearch.
void CHalDevice::MobileFindFirstFile(const char* pattern)
{
    HALFindClose(m_pSearch);
    m_pSearch = m_pConnection ? HALFindFirstFile(pattern, m_pConnection) : nullptr;
    if (!m_pSearch) {
        // No connection and a null search both end here with failed false, just like an empty
        // folder.
        emit MobileFoundNextFile(true, false);
        return;
    }
    // The first entry is already current, so three matches give three emissions before the end
    // signal.
    do {
        emit MobileFoundNextFile(false, false);
    } while (HALFindNextFile(m_pSearch));
    emit MobileFoundNextFile(true, false);
    // Cleared before the close, so m_pSearch never points to a closed search.
    HAL_FINDCONTEXT* search = m_pSearch;
    m_pSearch = nullptr;
    HALFindClose(search);
}

char* CHalDevice::MobileFoundFileName()
{
    return HALFoundFileName(m_pSearch);
}

u64 CHalDevice::MobileFoundFileTime()
{
    return HALFoundFileTime(m_pSearch);
}

long long CHalDevice::MobileFoundFileSize()
{
    return HALFoundFileSize(m_pSearch);
}
