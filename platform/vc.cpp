// The virtual-folder backend: local files in the folder that stands in for a device.
//
// A file the synchronisation creates in the virtual folder is built beside its target, under
// a temporary name, and put in place by rename when it is complete, as copies to the desktop
// are: a copy or merge that stops half-way leaves the old file (or none), never a torn one.
// A writer marks its file complete by setting its time (the copy and the merge set it last,
// and only after every byte was written); a file closed before that is removed.  The files
// are made and put in place by the replacement service of osal_replace.h.
#include "vc.h"

#include <map>
#include <mutex>
#include <string>

#include "osal.h"
#include "osal_replace.h"

namespace {

// A file on its way to replace its target (the replacement service of osal_replace.h).
struct BESIDE {
    OSAL_REPLACEMENT replacement;
    std::string target;
    bool placed = false;  // committed: the stream is closed already
};

std::mutex g_besideLock;
std::map<FILE*, BESIDE> g_beside;

FILE* CreateBeside(const char* path)
{
    BESIDE beside;
    if (!OSAL_BeginReplacement(path, beside.replacement))
        return nullptr;
    beside.target = path;
    FILE* file = beside.replacement.file;
    std::lock_guard<std::mutex> hold(g_besideLock);
    g_beside[file] = std::move(beside);
    return file;
}

// Puts a file built beside in place (synced, named, renamed over its target; the stream is
// closed by it).  True for a file that was not built beside.
bool PlaceBeside(FILE* file)
{
    std::lock_guard<std::mutex> hold(g_besideLock);
    auto found = g_beside.find(file);
    if (found == g_beside.end() || found->second.placed)
        return true;
    found->second.placed = OSAL_CommitReplacement(found->second.replacement, found->second.target.c_str());
    return found->second.placed;
}

// Whether the file was built beside and is in place (its stream closed by then).
bool IsPlaced(FILE* file)
{
    std::lock_guard<std::mutex> hold(g_besideLock);
    auto found = g_beside.find(file);
    return found != g_beside.end() && found->second.placed;
}

// Ends a file at its close: false when it is no file built beside (the caller closes it).  One
// never put in place is removed.
bool EndBeside(FILE* file)
{
    BESIDE beside;
    {
        std::lock_guard<std::mutex> hold(g_besideLock);
        auto found = g_beside.find(file);
        if (found == g_beside.end())
            return false;
        beside = std::move(found->second);
        g_beside.erase(found);
    }
    OSAL_DiscardReplacement(beside.replacement);  // harmless after the commit
    return true;
}

}  // namespace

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

FILE* VCCreateFile(VC_CONTEXT* context, bool write, bool create, const char* path)
{
    if (!path)
        return nullptr;
    if (context && create)
        return CreateBeside(path);  // the virtual folder: put in place when complete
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
    if (!file)
        return false;
    if (EndBeside(file))
        return true;  // in place already, or discarded: nothing is left to fail
    return OSAL_CloseFile(file) == 0;
}

long long VCGetFileSize(VC_CONTEXT*, FILE* file)
{
    return file ? OSAL_GetFileSize(file) : -1;
}

bool VCSetFileTime(VC_CONTEXT*, FILE* file, const OSAL_FILETIME* time)
{
    // The time is set before the rename (a rename keeps it), so the file appears complete.
    // A file already in place has no stream left to set it on.
    return file && time && !IsPlaced(file) && OSAL_SetFileDate(file, time) && PlaceBeside(file);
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
