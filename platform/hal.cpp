// Device file access: the dispatch of every file and search function to the local file
// system, the sync protocol client or the virtual folder.
#include "hal.h"

#include <sys/stat.h>

#include <cstdint>
#include <new>
#include <string>

#include "nc.h"
#include "vc.h"

// The connection behind a HAL_HANDLE: the dispatch's own (callers ask hal.h what kind it is).
struct HAL_CONTEXT {
    HAL_CALLBACK connect;     // stored here only for ActiveSync (no backend here)
    HAL_CALLBACK disconnect;  // stored here only for ActiveSync
    u32 method;               // CON_METHOD
    u32 partner;              // CON_PARTNER
    s64 argument;             // the value both callbacks get
    NC_CONTEXT* nc;           // network methods
    VC_CONTEXT* vc;           // virtual folder and cloud file system
    u8 closing;               // set while HALUninitMobile runs (a callback may re-enter it)
};

namespace {

// Only removes the type erasure and the volatile qualifier; nothing is looked up or checked. The
// handle must therefore be null or come from HALInitMobile and not yet have been passed to
// HALUninitMobile, which deletes the object behind it.
HAL_CONTEXT* Context(HAL_HANDLE connection)
{
    return const_cast<HAL_CONTEXT*>(static_cast<volatile HAL_CONTEXT*>(connection));
}

bool IsNetworkMethod(u32 method)
{
    return method == CON_METHOD_WLAN || method == CON_METHOD_WAN;
}

// The detour through uintptr_t keeps the conversion well formed where pointers are narrower than
// 64 bits. FromStream does the reverse, so a null stream travels as 0, the value that
// HALCreateFile gives for failure.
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
    // Rejecting wide values matters because the cast below would cut them: 0x100000005 would
    // become 5 and could name a different open file on the server. On false, *handle is left as it
    // was, so callers test the result before they use it.
    if (value == 0 || value > 0xFFFFFFFFu)
        return false;
    *handle = static_cast<u32>(value);
    return true;
}

// One backend of the dispatch: the file and search functions of one kind of connection.
// File handles and search handles travel as 64-bit values; a search handle of 0 is none.
struct HAL_BACKEND {
    // Both tables below fill these members by position. Several neighbours have the same signature
    // (foundTime takes and returns the same types as other u64 getters would, findNext matches
    // foundIsDir), so a swapped entry can compile unnoticed; a new member needs an entry at the
    // same place in both tables. The entries are lambdas without captures, which convert to these
    // pointers only when the return type matches exactly.
    u64 (*createFile)(HAL_CONTEXT* context, bool write, bool create, const char* path);
    u32 (*readFile)(HAL_CONTEXT* context, void* buffer, unsigned size, unsigned count, u64 file);
    u32 (*writeFile)(HAL_CONTEXT* context, const void* buffer, unsigned size, unsigned count, u64 file);
    bool (*closeFile)(HAL_CONTEXT* context, u64 file);
    long long (*getFileSize)(HAL_CONTEXT* context, u64 file);
    bool (*setFileTime)(HAL_CONTEXT* context, u64 file, const OSAL_FILETIME* time);
    u64 (*findFirst)(HAL_CONTEXT* context, const char* pattern);
    bool (*findNext)(HAL_CONTEXT* context, u64 search);
    char* (*foundName)(HAL_CONTEXT* context, u64 search);
    u64 (*foundTime)(HAL_CONTEXT* context, u64 search);
    long long (*foundSize)(HAL_CONTEXT* context, u64 search);
    bool (*foundIsDir)(HAL_CONTEXT* context, u64 search);
    void (*findClose)(HAL_CONTEXT* context, u64 search);
};

// The local file system (a null connection) and the virtual folder: the virtual-folder
// functions, with no window for the local file system.
VC_CONTEXT* Window(HAL_CONTEXT* context)
{
    // BackendOf picks the folder table for a non-null context only when its vc is set, so within
    // that table a null window means the local file system and nothing else.
    return context ? context->vc : nullptr;
}

const HAL_BACKEND kFolderBackend = {
    [](HAL_CONTEXT* c, bool write, bool create, const char* path) {
        return FromStream(VCCreateFile(Window(c), write, create, path));
    },
    [](HAL_CONTEXT* c, void* buffer, unsigned size, unsigned count, u64 file) {
        return VCReadFile(Window(c), buffer, size, count, AsStream(file));
    },
    [](HAL_CONTEXT* c, const void* buffer, unsigned size, unsigned count, u64 file) {
        return VCWriteFile(Window(c), buffer, size, count, AsStream(file));
    },
    [](HAL_CONTEXT* c, u64 file) { return VCCloseFile(Window(c), AsStream(file)); },
    [](HAL_CONTEXT* c, u64 file) { return VCGetFileSize(Window(c), AsStream(file)); },
    [](HAL_CONTEXT* c, u64 file, const OSAL_FILETIME* time) { return VCSetFileTime(Window(c), AsStream(file), time); },
    [](HAL_CONTEXT* c, const char* pattern) {
        // The search object's address serves as the 64-bit handle; a null result becomes 0, which
        // HALFindFirstFile takes as no search.
        return static_cast<u64>(reinterpret_cast<uintptr_t>(VCFindFirstFile(Window(c), pattern)));
    },
    [](HAL_CONTEXT* c, u64 search) { return VCFindNextFile(Window(c), AsSearch(search)); },
    [](HAL_CONTEXT* c, u64 search) { return VCFoundFileName(Window(c), AsSearch(search)); },
    [](HAL_CONTEXT* c, u64 search) { return VCFoundFileTime(Window(c), AsSearch(search)); },
    [](HAL_CONTEXT* c, u64 search) { return VCFoundFileSize(Window(c), AsSearch(search)); },
    [](HAL_CONTEXT* c, u64 search) { return VCFounFileIsDir(Window(c), AsSearch(search)); },
    [](HAL_CONTEXT* c, u64 search) { VCFindClose(Window(c), AsSearch(search)); },
};

// A device's sync server, through the network client.
const HAL_BACKEND kNetworkBackend = {
    [](HAL_CONTEXT* c, bool write, bool create, const char* path) {
        return static_cast<u64>(NCCreateFile(c->nc, write, create, path));
    },
    [](HAL_CONTEXT* c, void* buffer, unsigned size, unsigned count, u64 file) {
        u32 handle = 0;
        // The handle is checked before the client is called, so a value that cannot be a server
        // handle costs no request and gives the same all-ones result as a failed read.
        return AsServerHandle(file, &handle) ? NCReadFile(c->nc, buffer, size, count, handle) : 0xFFFFFFFFu;
    },
    [](HAL_CONTEXT* c, const void* buffer, unsigned size, unsigned count, u64 file) {
        u32 handle = 0;
        return AsServerHandle(file, &handle) ? NCWriteFile(c->nc, buffer, size, count, handle) : 0xFFFFFFFFu;
    },
    [](HAL_CONTEXT* c, u64 file) {
        u32 handle = 0;
        return AsServerHandle(file, &handle) && NCCloseFile(c->nc, handle);
    },
    [](HAL_CONTEXT* c, u64 file) {
        u32 handle = 0;
        return AsServerHandle(file, &handle) ? NCGetFileSize(c->nc, handle) : -1LL;
    },
    [](HAL_CONTEXT* c, u64 file, const OSAL_FILETIME* time) {
        u32 handle = 0;
        // The null test on time comes first, so the client gets neither a missing time nor an
        // unusable handle.
        return time && AsServerHandle(file, &handle) && NCSetFileTime(c->nc, handle, time);
    },
    [](HAL_CONTEXT* c, const char* pattern) {
        const u64 handle = NCFindFirstFile(c->nc, pattern);
        // HALFindFirstFile tests for 0 alone, so the client's other "none" value is folded into it
        // here. Handle 7 passes unchanged, while 0xFFFFFFFF becomes 0 and no search object is made
        // for it.
        return handle == 0xFFFFFFFFu ? 0 : handle;  // all ones is no search handle
    },
    [](HAL_CONTEXT* c, u64 search) { return NCFindNextFile(c->nc, static_cast<u32>(search)); },
    [](HAL_CONTEXT* c, u64 search) { return NCFoundFileName(c->nc, static_cast<u32>(search)); },
    [](HAL_CONTEXT* c, u64 search) { return NCFoundFileTime(c->nc, static_cast<u32>(search)); },
    [](HAL_CONTEXT* c, u64 search) { return NCFoundFileSize(c->nc, static_cast<u32>(search)); },
    [](HAL_CONTEXT*, u64) { return false; },  // the protocol cannot tell
    [](HAL_CONTEXT* c, u64 search) { NCFindClose(c->nc, static_cast<u32>(search)); },
};

// The backend of a connection; null for a method without one (ActiveSync, the cloud file
// system, a missing backend context), whose functions give their failure values.
const HAL_BACKEND* BackendOf(const HAL_CONTEXT* context)
{
    // Must stay the first test, since the ones below read through the pointer. It also means that
    // a null connection has a backend: callers that need a real connection have to check for null
    // themselves or compare with kNetworkBackend, which is chosen only for a non-null context with
    // a client.
    if (!context)
        return &kFolderBackend;
    if (IsNetworkMethod(context->method) && context->nc)
        return &kNetworkBackend;
    // The test on vc takes effect while HALUninitMobile runs: once the window is detached, file
    // calls made from a callback find no backend and give their failure values.
    if (context->method == CON_METHOD_LOCALFS && context->vc)
        return &kFolderBackend;
    return nullptr;
}

}  // namespace

// ---- connections ----------------------------------------------------------------------------

HAL_HANDLE HALInitMobile(CON_METHOD method, CON_PARTNER partner, const void* vcContext,
                         unsigned short port, const char* host, const char* scope, bool ipv6)
{
    // Arguments are checked by method before anything is allocated. Network methods ignore
    // vcContext, and the folder methods ignore port, host, scope and ipv6.
    if (IsNetworkMethod(method)) {
        if (port == 0 || !host)
            return nullptr;
    } else if (method == CON_METHOD_LOCALFS || method == CON_METHOD_CLOUDFS) {
        if (!vcContext)
            return nullptr;
    } else {
        return nullptr;
    }

    // The empty braces zero all members. BackendOf and HALUninitMobile rely on this: a null nc or
    // vc means there is no such backend to use or close, and closing must start at 0 or the first
    // HALUninitMobile would return without freeing anything.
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
        // The cast from void* adjusts no address, so the pointer is taken as it comes. The const
        // is dropped because the folder functions and VCEndConnection take a mutable window.
        context->vc = const_cast<VC_CONTEXT*>(static_cast<const VC_CONTEXT*>(vcContext));
    }
    return context;
}

// Marks the connection as closing, detaches and ends its backend, then deletes it. Searches keep a
// plain pointer to the connection, so they must be closed with HALFindClose before this call;
// later use would read freed memory.
bool HALUninitMobile(HAL_HANDLE connection)
{
    HAL_CONTEXT* context = Context(connection);
    if (!context)
        return false;
    // Example: the outer call sets closing to 1 and closes the window, the window's disconnect
    // callback calls this function again, and that inner call returns true here. Control goes back
    // to the outer call, which alone reaches the delete.
    if (context->closing)
        return true;  // re-entered from a callback: the outer call frees the connection
    context->closing = 1;
    if (context->method == CON_METHOD_LOCALFS && context->vc) {
        // The window's closing may run the disconnect callback, which may end this
        // connection again: the context is detached first so that nothing runs twice.
        VC_CONTEXT* vc = context->vc;
        // With vc null, BackendOf gives null for this connection, so file calls from the callback
        // do not reach a window that is being closed. A cloud connection does not enter this
        // block, and its vc is left untouched.
        context->vc = nullptr;
        VCEndConnection(vc);
    }
    if (context->nc) {
        NC_CONTEXT* nc = context->nc;
        // Detached first for the same reason as the window above; the local copy is then used for
        // the logout, which needs the client and so must come before NCEndConnection.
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
    // A null connection maps to the folder table and a network connection without a client to no
    // table, so both end here with 0 and context->nc is valid below.
    if (BackendOf(context) != &kNetworkBackend || !context)
        return 0;
    return NCLogin(context->nc, pairing);
}

CON_METHOD HALConnectionMethod(HAL_HANDLE connection)
{
    const HAL_CONTEXT* context = Context(connection);
    return context ? context->method : CON_METHOD_NONE;
}

// Null counts as local because HALConnectionMethod reports it as CON_METHOD_NONE. A cloud
// connection is neither local nor network, so a false result here does not imply HALIsNetwork.
bool HALIsLocal(HAL_HANDLE connection)
{
    const CON_METHOD method = HALConnectionMethod(connection);
    return method == CON_METHOD_NONE || method == CON_METHOD_LOCALFS;
}

bool HALIsNetwork(HAL_HANDLE connection)
{
    return IsNetworkMethod(HALConnectionMethod(connection));
}

// Null gives false although file functions accept it as the local file system, so this is no test
// for whether files can be reached. A cloud connection gives true, yet its file functions fail for
// want of a backend.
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
    // A null connection was turned away above, so kFolderBackend here means a real window and vc
    // can be passed directly. The callbacks go to the backend; the connection itself keeps just
    // the argument.
    const HAL_BACKEND* backend = BackendOf(context);
    if (backend == &kNetworkBackend) {
        context->argument = argument;
        return NCMobileDeviceRegisterCallBack(context->nc, connect, disconnect, argument);
    }
    if (backend == &kFolderBackend) {
        context->argument = argument;
        return VCMobileDeviceRegisterCallBack(context->vc, connect, disconnect, argument);
    }
    return false;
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
    // The file functions below share this pattern: resolve the handle, choose the table, then call
    // through it or give a fixed failure value. The choice is made anew on each call, so it
    // follows a backend that has been detached in the meantime.
    HAL_CONTEXT* context = Context(connection);
    const HAL_BACKEND* backend = BackendOf(context);
    return backend ? backend->createFile(context, write, create, path) : 0;
}

u32 HALReadFile(void* buffer, unsigned size, unsigned count, u64 file, HAL_HANDLE connection)
{
    HAL_CONTEXT* context = Context(connection);
    const HAL_BACKEND* backend = BackendOf(context);
    // Failure is all ones rather than 0, because 0 is a possible byte count. Callers must compare
    // with 0xFFFFFFFF before using the result as a length.
    return backend ? backend->readFile(context, buffer, size, count, file) : 0xFFFFFFFFu;
}

u32 HALWriteFile(const void* buffer, unsigned size, unsigned count, u64 file, HAL_HANDLE connection)
{
    HAL_CONTEXT* context = Context(connection);
    const HAL_BACKEND* backend = BackendOf(context);
    return backend ? backend->writeFile(context, buffer, size, count, file) : 0xFFFFFFFFu;
}

bool HALCloseFile(u64 file, HAL_HANDLE connection)
{
    HAL_CONTEXT* context = Context(connection);
    const HAL_BACKEND* backend = BackendOf(context);
    return backend && backend->closeFile(context, file);
}

long long HALGetFileSize(u64 file, HAL_HANDLE connection)
{
    HAL_CONTEXT* context = Context(connection);
    const HAL_BACKEND* backend = BackendOf(context);
    return backend ? backend->getFileSize(context, file) : 0;
}

bool HALSetFileTime(u64 file, const OSAL_FILETIME* time, HAL_HANDLE connection)
{
    HAL_CONTEXT* context = Context(connection);
    const HAL_BACKEND* backend = BackendOf(context);
    return backend && backend->setFileTime(context, file, time);
}

// ---- directory search -----------------------------------------------------------------------

HAL_FINDCONTEXT* HALFindFirstFile(const char* pattern, HAL_HANDLE connection)
{
    HAL_CONTEXT* context = Context(connection);
    const HAL_BACKEND* backend = BackendOf(context);
    const u64 handle = backend ? backend->findFirst(context, pattern) : 0;
    // A non-zero handle implies a backend, since 0 is used when there is none; the findClose call
    // below can therefore use the pointer unchecked.
    if (handle == 0)
        return nullptr;
    HAL_FINDCONTEXT* search = new (std::nothrow) HAL_FINDCONTEXT{context, handle};
    // Without the wrapper the caller has nothing to pass to HALFindClose, so the backend's search
    // is ended here instead of being left open.
    if (!search)
        backend->findClose(context, handle);
    return search;
}

bool HALFindNextFile(HAL_FINDCONTEXT* search)
{
    // The null test on search must come first: a null connection inside a search is valid and
    // means the local file system, whereas a null search has no connection to read.
    const HAL_BACKEND* backend = search ? BackendOf(search->connection) : nullptr;
    return backend && backend->findNext(search->connection, search->handle);
}

char* HALFoundFileName(HAL_FINDCONTEXT* search)
{
    const HAL_BACKEND* backend = search ? BackendOf(search->connection) : nullptr;
    return backend ? backend->foundName(search->connection, search->handle) : nullptr;
}

u64 HALFoundFileTime(HAL_FINDCONTEXT* search)
{
    const HAL_BACKEND* backend = search ? BackendOf(search->connection) : nullptr;
    return backend ? backend->foundTime(search->connection, search->handle) : 0;
}

long long HALFoundFileSize(HAL_FINDCONTEXT* search)
{
    const HAL_BACKEND* backend = search ? BackendOf(search->connection) : nullptr;
    return backend ? backend->foundSize(search->connection, search->handle) : 0;
}

bool HALFoundFileIsDir(HAL_FINDCONTEXT* search)
{
    const HAL_BACKEND* backend = search ? BackendOf(search->connection) : nullptr;
    return backend && backend->foundIsDir(search->connection, search->handle);
}

void HALFindClose(HAL_FINDCONTEXT* search)
{
    if (!search)
        return;
    // The wrapper is deleted even when the connection no longer has a backend, so the pointer is
    // invalid after this call in either case.
    if (const HAL_BACKEND* backend = BackendOf(search->connection))
        backend->findClose(search->connection, search->handle);
    delete search;
}

// ---- what a failure value alone cannot tell -----------------------------------------------

u32 HALLastFailure(HAL_HANDLE connection)
{
    HAL_CONTEXT* context = Context(connection);
    // Equality with kNetworkBackend also proves that context and its nc are not null, which is why
    // neither is tested again.
    return BackendOf(context) == &kNetworkBackend ? NCLastFailure(context->nc) : 0;
}

bool HALIsFolder(const char* path, HAL_HANDLE connection)
{
    if (!path || !*path)
        return false;
    HAL_CONTEXT* context = Context(connection);
    const HAL_BACKEND* backend = BackendOf(context);
    if (backend == &kFolderBackend) {
        struct stat st;
        // stat follows symbolic links, so a link to a folder counts as a folder; a path that
        // cannot be examined gives false.
        return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (backend != &kNetworkBackend)
        return false;
    const std::string pattern = std::string(path) + "/*";
    const u32 search = NCFindFirstFileQuiet(context->nc, pattern.c_str());
    // The client is called directly here, not through the table, so both of its "none" values have
    // to be tested.
    if (search == 0 || search == 0xFFFFFFFFu)
        return false;
    NCFindClose(context->nc, search);
    return true;
}

// ---- waits the user may end -----------------------------------------------------------------

void HALAbortWaits(HAL_HANDLE connection, bool abort)
{
    HAL_CONTEXT* context = Context(connection);
    // Leaves the connection and its client in place; ending them remains the job of
    // HALUninitMobile.
    if (BackendOf(context) == &kNetworkBackend)
        NCAbortWaits(context->nc, abort);
}
