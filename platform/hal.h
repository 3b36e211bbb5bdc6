// Device file access: one set of file and directory functions for the local file system,
// a device reached over the network (the sync protocol client of nc.h) and the virtual
// folder (vc.h).
//
// Every function takes a connection handle as its last argument (the search functions take
// the search instead):
//   - a null handle is the local file system (the OSAL file functions);
//   - a connection of method CON_METHOD_WLAN or CON_METHOD_WAN goes to the sync server;
//   - a connection of method CON_METHOD_LOCALFS goes to the virtual-folder backend;
//   - anything else (ActiveSync, the cloud file system, a missing backend) gives the
//     function's failure value without doing anything.
// The dispatch reports nothing itself.  The network client has shown its own message
// before a network function returns its failure value.
//
// File handles are 64-bit values: a FILE* for the local file system and the virtual
// folder, the server's 32-bit file handle for a network connection.  A handle is valid only
// with the connection that made it.  A connection and its searches are used by one thread
// at a time.
#pragma once
#include "hal_types.h"
#include "osal.h"

struct HAL_CONTEXT;  // the connection behind a handle: the dispatch's own

// One directory search.
struct HAL_FINDCONTEXT {
    HAL_CONTEXT* connection;  // null = local file system
    u64 handle;               // local search handle (a pointer) or the server's search handle
};

// ---- connections --------------------------------------------------------------------------

// New connection.  Network methods need a non-zero port and a numeric host (scope: the
// interface name of a scoped IPv6 address, may be null); the client connects and has shown
// its message when that fails.  The virtual folder needs vcContext, which must point at the
// VC_CONTEXT part of the window (pass static_cast<VC_CONTEXT*>(window), never the window's
// own address converted to void*).  Null on any failure and for every other method.
HAL_HANDLE HALInitMobile(CON_METHOD method, CON_PARTNER partner, const void* vcContext,
                         unsigned short port, const char* host, const char* scope, bool ipv6);
// Virtual folder: closes the window (whose closing runs the disconnect callback once).
// Network: logs out and ends the client; no callback runs.  Then frees the connection.
// False only for null.  A disconnect callback that ends the same connection again while
// this runs gets true at once; the outer call frees the connection.
bool HALUninitMobile(HAL_HANDLE connection);
// Logs in to the sync server; 1 on success (the connect callback has run by then), 0 on
// failure and for a connection without a network client.
int HALLogin(HAL_HANDLE connection, unsigned pairing);
// Network: the client's connected flag; virtual folder / cloud: true; else false.
bool HALIsMobileDeviceConnected(HAL_HANDLE connection, bool unused = false);
// Stores the callbacks with the backend; true when stored.
bool HALMobileDeviceRegisterCallBack(HAL_HANDLE connection, HAL_CALLBACK connect,
                                     HAL_CALLBACK disconnect, long long argument);
const char* HALMobileGetDeviceName(HAL_HANDLE connection);     // always null
const char* HALMobileGetDeviceComment(HAL_HANDLE connection);  // always null
u64 HALMobileGetDeviceID(HAL_HANDLE connection);               // always 0

// What kind of connection a handle is, for callers that choose by it (chunk sizes, where a
// file lies, what the protocol can tell).  Null is the local file system.
CON_METHOD HALConnectionMethod(HAL_HANDLE connection);  // CON_METHOD_NONE for null
// The files lie on this machine: the local file system (null) or the virtual folder.
bool HALIsLocal(HAL_HANDLE connection);
// The sync server over the network: WLAN or WLAN in corporate networks.
bool HALIsNetwork(HAL_HANDLE connection);

// ---- files --------------------------------------------------------------------------------

// create: a new empty file for reading and writing ("w+"); else write: an existing file for
// reading and writing ("r+"); else an existing file for reading ("r").  0 on failure.
u64 HALCreateFile(bool write, bool create, const char* path, HAL_HANDLE connection);
// Reads size * count bytes.  Local and virtual folder: size * count when all were read,
// 0xFFFFFFFF otherwise (a short read too).  Network: the number of bytes the server sent
// (size * count must not exceed NC_MAX_PAYLOAD), 0xFFFFFFFF on failure.
u32 HALReadFile(void* buffer, unsigned size, unsigned count, u64 file, HAL_HANDLE connection);
// Writes size * count bytes (network: at most NC_MAX_PAYLOAD per call); the count written,
// 0xFFFFFFFF on failure.
u32 HALWriteFile(const void* buffer, unsigned size, unsigned count, u64 file, HAL_HANDLE connection);
bool HALCloseFile(u64 file, HAL_HANDLE connection);
// Size of the open file, -1 on failure; 0 for the methods without a backend.
long long HALGetFileSize(u64 file, HAL_HANDLE connection);
// Sets the modification time to the whole seconds of the value; true on success.
bool HALSetFileTime(u64 file, const OSAL_FILETIME* time, HAL_HANDLE connection);

// ---- directory search ---------------------------------------------------------------------

// pattern: a path whose last component holds wildcards ("/folder/*.QBD").  The search is
// positioned on the first match; null when nothing matches or the search fails.
HAL_FINDCONTEXT* HALFindFirstFile(const char* pattern, HAL_HANDLE connection);
bool HALFindNextFile(HAL_FINDCONTEXT* search);       // false at the end, on failure, for null
char* HALFoundFileName(HAL_FINDCONTEXT* search);     // new[] name without folder, null on failure
u64 HALFoundFileTime(HAL_FINDCONTEXT* search);       // OSAL_FILETIME as 64 bits, 0 on failure
long long HALFoundFileSize(HAL_FINDCONTEXT* search); // 0 on failure (local: -1 when unreadable)
bool HALFoundFileIsDir(HAL_FINDCONTEXT* search);     // always false on a network connection
void HALFindClose(HAL_FINDCONTEXT* search);          // ends and frees the search; null ignored

// ---- what a failure value alone cannot tell -------------------------------------------------

// Network: the message id of the failure of the connection's last request (a server status,
// 554, 555; 554 also for a request refused because the connection has ended), 0 when it
// succeeded.  So a caller tells a search that found nothing (or a listing that reached its
// end) from one that failed, and a found size of 0 from a failed one.  Local file system and
// virtual folder: 0 (their searches fail only on a folder that cannot be opened).
u32 HALLastFailure(HAL_HANDLE connection);
// Whether path (a folder path without the trailing '/') names a folder.  Local file system
// and virtual folder: by the file system.  Network, where the protocol cannot tell a folder
// from a file: when a search of "<path>/*" finds an entry; the search is closed again, and
// a status the server answers to it is not shown (a file is simply no folder).
bool HALIsFolder(const char* path, HAL_HANDLE connection);

// ---- waits the user may end ---------------------------------------------------------------

// Network: ends the waits for the device from any thread (see NCAbortWaits): a device that
// does not answer at once is given up and the connection ends without a box; abort false
// restores the time-outs.  Other connections: nothing (their calls do not wait).
void HALAbortWaits(HAL_HANDLE connection, bool abort);
