// Device file access: the dispatch of every file and search function to the local file
// system, the sync protocol client or the virtual folder.
#include "hal.h"

#include <cstdint>
#include <new>

#include "nc.h"
#include "vc.h"

namespace {

enum class Backend { Local, Network, Virtual, None };

HAL_CONTEXT* Context(HAL_HANDLE connection)
{
    return const_cast<HAL_CONTEXT*>(static_cast<volatile HAL_CONTEXT*>(connection));
}

bool IsNetworkMethod(u32 method)
{
    return method == CON_METHOD_WLAN || method == CON_METHOD_WAN;
}

Backend BackendOf(const HAL_CONTEXT* context)
{
    if (!context)
        return Backend::Local;
    if (IsNetworkMethod(context->method) && context->nc)
        return Backend::Network;
    if (context->method == CON_METHOD_LOCALFS && context->vc)
        return Backend::Virtual;
    return Backend::None;
}

FILE* AsStream(u64 file)
{
    return reinterpret_cast<FILE*>(static_cast<uintptr_t>(file));
}

u64 FromStream(FILE* stream)
{
    return static_cast<u64>(reinterpret_cast<uintptr_t>(stream));
}

void* AsSearch(u64 handle)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(handle));
}

// The server's handles are 32 bits; anything wider did not come from it.
bool AsServerHandle(u64 value, u32* handle)
{
    if (value == 0 || value > 0xFFFFFFFFu)
        return false;
    *handle = static_cast<u32>(value);
    return true;
}

}  // namespace

// ---- connections ----------------------------------------------------------------------------

HAL_HANDLE HALInitMobile(CON_METHOD method, CON_PARTNER partner, const void* vcContext,
                         unsigned short port, const char* host, const char* scope, bool ipv6)
{
    if (IsNetworkMethod(method)) {
        if (port == 0 || !host)
            return nullptr;
    } else if (method == CON_METHOD_LOCALFS || method == CON_METHOD_CLOUDFS) {
        if (!vcContext)
            return nullptr;
    } else {
        return nullptr;
    }

    HAL_CONTEXT* context = new (std::nothrow) HAL_CONTEXT{};
    if (!context)
        return nullptr;
    context->method = method;
    context->partner = partner;
    if (IsNetworkMethod(method)) {
        context->nc = NCInitConnection(port, host, scope, ipv6);
        if (!context->nc) {
            delete context;
            return nullptr;
        }
    } else {
        context->vc = const_cast<VC_CONTEXT*>(static_cast<const VC_CONTEXT*>(vcContext));
    }
    return context;
}

bool HALUninitMobile(HAL_HANDLE connection)
{
    HAL_CONTEXT* context = Context(connection);
    if (!context)
        return false;
    if (context->closing)
        return true;  // re-entered from a callback: the outer call frees the connection
    context->closing = 1;
    if (context->method == CON_METHOD_LOCALFS && context->vc) {
        // The window's closing may run the disconnect callback, which may end this
        // connection again: the context is detached first so that nothing runs twice.
        VC_CONTEXT* vc = context->vc;
        context->vc = nullptr;
        VCEndConnection(vc);
    }
    if (context->nc) {
        NC_CONTEXT* nc = context->nc;
        context->nc = nullptr;
        NCLogout(nc, false);
        NCEndConnection(nc);
    }
    delete context;
    return true;
}

int HALLogin(HAL_HANDLE connection, unsigned pairing)
{
    HAL_CONTEXT* context = Context(connection);
    if (BackendOf(context) != Backend::Network || !context)
        return 0;
    return NCLogin(context->nc, pairing);
}

bool HALIsMobileDeviceConnected(HAL_HANDLE connection, bool)
{
    HAL_CONTEXT* context = Context(connection);
    if (!context)
        return false;
    if (IsNetworkMethod(context->method))
        return context->nc && NCIsMobileDeviceConnected(context->nc);
    return context->method == CON_METHOD_LOCALFS || context->method == CON_METHOD_CLOUDFS;
}

bool HALMobileDeviceRegisterCallBack(HAL_HANDLE connection, HAL_CALLBACK connect,
                                     HAL_CALLBACK disconnect, long long argument)
{
    HAL_CONTEXT* context = Context(connection);
    if (!context)
        return false;
    if (context->method == CON_METHOD_ACTIVESYNC) {
        context->connect = connect;
        context->disconnect = disconnect;
        context->argument = argument;
        return true;
    }
    switch (BackendOf(context)) {
    case Backend::Network:
        context->argument = argument;
        return NCMobileDeviceRegisterCallBack(context->nc, connect, disconnect, argument);
    case Backend::Virtual:
        context->argument = argument;
        return VCMobileDeviceRegisterCallBack(context->vc, connect, disconnect, argument);
    default:
        return false;
    }
}

const char* HALMobileGetDeviceName(HAL_HANDLE)
{
    return nullptr;
}

const char* HALMobileGetDeviceComment(HAL_HANDLE)
{
    return nullptr;
}

u64 HALMobileGetDeviceID(HAL_HANDLE)
{
    return 0;
}

// ---- files ----------------------------------------------------------------------------------

u64 HALCreateFile(bool write, bool create, const char* path, HAL_HANDLE connection)
{
    HAL_CONTEXT* context = Context(connection);
    switch (BackendOf(context)) {
    case Backend::Local:
        return FromStream(VCCreateFile(nullptr, write, create, path));
    case Backend::Virtual:
        return FromStream(VCCreateFile(context->vc, write, create, path));
    case Backend::Network:
        return NCCreateFile(context->nc, write, create, path);
    default:
        return 0;
    }
}

u32 HALReadFile(void* buffer, unsigned size, unsigned count, u64 file, HAL_HANDLE connection)
{
    HAL_CONTEXT* context = Context(connection);
    u32 handle = 0;
    switch (BackendOf(context)) {
    case Backend::Local:
        return VCReadFile(nullptr, buffer, size, count, AsStream(file));
    case Backend::Virtual:
        return VCReadFile(context->vc, buffer, size, count, AsStream(file));
    case Backend::Network:
        if (!AsServerHandle(file, &handle))
            return 0xFFFFFFFFu;
        return NCReadFile(context->nc, buffer, size, count, handle);
    default:
        return 0xFFFFFFFFu;
    }
}

u32 HALWriteFile(const void* buffer, unsigned size, unsigned count, u64 file, HAL_HANDLE connection)
{
    HAL_CONTEXT* context = Context(connection);
    u32 handle = 0;
    switch (BackendOf(context)) {
    case Backend::Local:
        return VCWriteFile(nullptr, buffer, size, count, AsStream(file));
    case Backend::Virtual:
        return VCWriteFile(context->vc, buffer, size, count, AsStream(file));
    case Backend::Network:
        if (!AsServerHandle(file, &handle))
            return 0xFFFFFFFFu;
        return NCWriteFile(context->nc, buffer, size, count, handle);
    default:
        return 0xFFFFFFFFu;
    }
}

bool HALCloseFile(u64 file, HAL_HANDLE connection)
{
    HAL_CONTEXT* context = Context(connection);
    u32 handle = 0;
    switch (BackendOf(context)) {
    case Backend::Local:
        return VCCloseFile(nullptr, AsStream(file));
    case Backend::Virtual:
        return VCCloseFile(context->vc, AsStream(file));
    case Backend::Network:
        return AsServerHandle(file, &handle) && NCCloseFile(context->nc, handle);
    default:
        return false;
    }
}

long long HALGetFileSize(u64 file, HAL_HANDLE connection)
{
    HAL_CONTEXT* context = Context(connection);
    u32 handle = 0;
    switch (BackendOf(context)) {
    case Backend::Local:
        return VCGetFileSize(nullptr, AsStream(file));
    case Backend::Virtual:
        return VCGetFileSize(context->vc, AsStream(file));
    case Backend::Network:
        if (!AsServerHandle(file, &handle))
            return -1;
        return NCGetFileSize(context->nc, handle);
    default:
        return 0;
    }
}

bool HALSetFileTime(u64 file, const OSAL_FILETIME* time, HAL_HANDLE connection)
{
    HAL_CONTEXT* context = Context(connection);
    u32 handle = 0;
    switch (BackendOf(context)) {
    case Backend::Local:
        return VCSetFileTime(nullptr, AsStream(file), time);
    case Backend::Virtual:
        return VCSetFileTime(context->vc, AsStream(file), time);
    case Backend::Network:
        return time && AsServerHandle(file, &handle) && NCSetFileTime(context->nc, handle, time);
    default:
        return false;
    }
}

// ---- directory search -----------------------------------------------------------------------

HAL_FINDCONTEXT* HALFindFirstFile(const char* pattern, HAL_HANDLE connection)
{
    HAL_CONTEXT* context = Context(connection);
    u64 handle = 0;
    switch (BackendOf(context)) {
    case Backend::Local:
        handle = reinterpret_cast<uintptr_t>(VCFindFirstFile(nullptr, pattern));
        break;
    case Backend::Virtual:
        handle = reinterpret_cast<uintptr_t>(VCFindFirstFile(context->vc, pattern));
        break;
    case Backend::Network:
        handle = NCFindFirstFile(context->nc, pattern);
        if (handle == 0xFFFFFFFFu)
            return nullptr;  // all ones is no search handle
        break;
    default:
        return nullptr;
    }
    if (handle == 0)
        return nullptr;
    HAL_FINDCONTEXT* search = new (std::nothrow) HAL_FINDCONTEXT{context, handle};
    if (!search) {
        if (!context)
            VCFindClose(nullptr, AsSearch(handle));
        else if (BackendOf(context) == Backend::Virtual)
            VCFindClose(context->vc, AsSearch(handle));
        else
            NCFindClose(context->nc, static_cast<u32>(handle));
    }
    return search;
}

bool HALFindNextFile(HAL_FINDCONTEXT* search)
{
    if (!search)
        return false;
    switch (BackendOf(search->connection)) {
    case Backend::Local:
        return VCFindNextFile(nullptr, AsSearch(search->handle));
    case Backend::Virtual:
        return VCFindNextFile(search->connection->vc, AsSearch(search->handle));
    case Backend::Network:
        return NCFindNextFile(search->connection->nc, static_cast<u32>(search->handle));
    default:
        return false;
    }
}

char* HALFoundFileName(HAL_FINDCONTEXT* search)
{
    if (!search)
        return nullptr;
    switch (BackendOf(search->connection)) {
    case Backend::Local:
        return VCFoundFileName(nullptr, AsSearch(search->handle));
    case Backend::Virtual:
        return VCFoundFileName(search->connection->vc, AsSearch(search->handle));
    case Backend::Network:
        return NCFoundFileName(search->connection->nc, static_cast<u32>(search->handle));
    default:
        return nullptr;
    }
}

u64 HALFoundFileTime(HAL_FINDCONTEXT* search)
{
    if (!search)
        return 0;
    switch (BackendOf(search->connection)) {
    case Backend::Local:
        return VCFoundFileTime(nullptr, AsSearch(search->handle));
    case Backend::Virtual:
        return VCFoundFileTime(search->connection->vc, AsSearch(search->handle));
    case Backend::Network:
        return NCFoundFileTime(search->connection->nc, static_cast<u32>(search->handle));
    default:
        return 0;
    }
}

long long HALFoundFileSize(HAL_FINDCONTEXT* search)
{
    if (!search)
        return 0;
    switch (BackendOf(search->connection)) {
    case Backend::Local:
        return VCFoundFileSize(nullptr, AsSearch(search->handle));
    case Backend::Virtual:
        return VCFoundFileSize(search->connection->vc, AsSearch(search->handle));
    case Backend::Network:
        return NCFoundFileSize(search->connection->nc, static_cast<u32>(search->handle));
    default:
        return 0;
    }
}

bool HALFoundFileIsDir(HAL_FINDCONTEXT* search)
{
    if (!search)
        return false;
    switch (BackendOf(search->connection)) {
    case Backend::Local:
        return VCFounFileIsDir(nullptr, AsSearch(search->handle));
    case Backend::Virtual:
        return VCFounFileIsDir(search->connection->vc, AsSearch(search->handle));
    default:
        return false;  // the protocol cannot tell
    }
}

void HALFindClose(HAL_FINDCONTEXT* search)
{
    if (!search)
        return;
    switch (BackendOf(search->connection)) {
    case Backend::Local:
        VCFindClose(nullptr, AsSearch(search->handle));
        break;
    case Backend::Virtual:
        VCFindClose(search->connection->vc, AsSearch(search->handle));
        break;
    case Backend::Network:
        NCFindClose(search->connection->nc, static_cast<u32>(search->handle));
        break;
    default:
        break;
    }
    delete search;
}
