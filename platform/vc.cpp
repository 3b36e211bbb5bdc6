// The virtual-folder backend: local files in the folder that stands in for a device.
#include "vc.h"

#include "osal.h"

VC_CONTEXT::~VC_CONTEXT() = default;

void VC_CONTEXT::VCRegisterCallBack(HAL_CALLBACK connect, HAL_CALLBACK disconnect, long long argument)
{
    m_pConnect = connect;
    m_pDisconnect = disconnect;
    m_nArgument = argument;
    m_bDisconnectArmed = disconnect != nullptr;
}

void VC_CONTEXT::VCDisconnected()
{
    if (!m_bDisconnectArmed || !m_pDisconnect)
        return;
    // Disarmed before the call: the callback may end the connection, which closes the
    // window again and comes back here.
    m_bDisconnectArmed = false;
    m_pDisconnect(m_nArgument);
}

bool VCMobileDeviceRegisterCallBack(VC_CONTEXT* context, HAL_CALLBACK connect,
                                    HAL_CALLBACK disconnect, long long argument)
{
    if (!context)
        return false;
    context->VCRegisterCallBack(connect, disconnect, argument);
    return true;
}

void VCEndConnection(VC_CONTEXT* context)
{
    if (context)
        context->VCClose();
}

FILE* VCCreateFile(VC_CONTEXT*, bool write, bool create, const char* path)
{
    if (!path)
        return nullptr;
    return OSAL_CreateFile(write, create, path);
}

u32 VCReadFile(VC_CONTEXT*, void* buffer, unsigned size, unsigned count, FILE* file)
{
    if (!file || !buffer)
        return 0xFFFFFFFFu;
    return OSAL_ReadFile(buffer, size, count, file);
}

u32 VCWriteFile(VC_CONTEXT*, const void* buffer, unsigned size, unsigned count, FILE* file)
{
    if (!file || !buffer)
        return 0xFFFFFFFFu;
    return OSAL_WriteFile(buffer, size, count, file);
}

bool VCCloseFile(VC_CONTEXT*, FILE* file)
{
    return file && OSAL_CloseFile(file) == 0;
}

long long VCGetFileSize(VC_CONTEXT*, FILE* file)
{
    return file ? OSAL_GetFileSize(file) : -1;
}

bool VCSetFileTime(VC_CONTEXT*, FILE* file, const OSAL_FILETIME* time)
{
    return file && time && OSAL_SetFileDate(file, time);
}

void* VCFindFirstFile(VC_CONTEXT*, const char* pattern)
{
    return pattern ? OSAL_FindFirstFile(pattern) : nullptr;
}

bool VCFindNextFile(VC_CONTEXT*, void* search)
{
    return OSAL_FindNextFile(search);
}

char* VCFoundFileName(VC_CONTEXT*, void* search)
{
    return OSAL_FoundFileName(search);
}

u64 VCFoundFileTime(VC_CONTEXT*, void* search)
{
    return OSAL_FoundFileTime(search);
}

long long VCFoundFileSize(VC_CONTEXT*, void* search)
{
    return OSAL_FoundFileSize(search);
}

bool VCFounFileIsDir(VC_CONTEXT*, void* search)
{
    return search && OSAL_FoundFileIsDir(search);
}

void VCFindClose(VC_CONTEXT*, void* search)
{
    OSAL_FindClose(search);
}
