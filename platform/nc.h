// The sync protocol client: file access on a mobile device through the companion
// application's sync server, over TCP, one request and one reply at a time.
//
// Frames are four little-endian 32-bit words (length, command, handle or status, value)
// followed by a payload.  A request's length is 19 + payload length and exactly that many
// bytes are sent, the last three zero; a reply is 16 to 32731 bytes long, echoes the
// command and carries 0 or a message id as its status.
//
// Every failure is shown as an error box (message id, flag word 0x403) before the function
// returns its failure value: 552 socket, 504 connect (also its time-out), 554 reading the
// reply failed / the connection closed / no reply within the time-out, 555 a malformed
// reply, a reply to another command or an unacceptable value, and any non-zero status by
// its own id.  After a 554 or 555 the connection is closed: every later command fails at
// once without a box.  (One exception: a found name that is no plain file name is refused
// with 555 while the connection stays open, since the frame itself was sound.)  A request that cannot be written fails without a box.  Commands on
// a context that has not logged in send nothing and fail silently.
//
// Time-outs: connecting and waiting for a reply each give up after 30 s by default.
// NCSetTimeouts changes both for the whole process (tests use a fraction of a second).
//
// A context is used by one thread at a time.  Writes never raise SIGPIPE.
#pragma once
#include "qbtypes.h"
#include "hal_types.h"
#include "osal.h"

enum : u32 {
    NC_HEADER_SIZE = 16,
    NC_PADDING = 3,
    NC_MAX_PAYLOAD = 32712,
    NC_FRAME_SIZE = NC_HEADER_SIZE + NC_MAX_PAYLOAD + NC_PADDING,  // 32731, the buffers
    NC_MAX_NAME = 260,
    NC_DEFAULT_TIMEOUT_MS = 30000,
};

// Command codes.
enum : u32 {
    NC_CMD_LOGIN = 1,
    NC_CMD_LOGOUT = 2,
    NC_CMD_OPEN = 3,
    NC_CMD_CLOSE = 4,
    NC_CMD_READ = 5,
    NC_CMD_WRITE = 6,
    NC_CMD_SETTIME = 8,
    NC_CMD_SIZE = 9,
    NC_CMD_FINDFIRST = 10,
    NC_CMD_FINDNEXT = 11,
    NC_CMD_FINDCLOSE = 12,
    NC_CMD_FOUNDNAME = 13,
    NC_CMD_FOUNDSIZE = 14,
    NC_CMD_FOUNDTIME = 15,
};

struct NC_CONTEXT {
    s32 socket;             // -1 when none
    u8 loggedIn;
    u8 connected;
    s64 argument;           // handed to the callbacks
    HAL_CALLBACK connect;   // called by a successful login
    HAL_CALLBACK disconnect;  // kept, never called by the client
    u8* receive;            // NC_FRAME_SIZE bytes each, from the first login to the end
    u8* send;
    u32 lastFailure;        // message id of the last command's failure, 0 after a success
    u8 quiet;               // a server status fails the command without a box
};

// Time-outs in milliseconds for connecting and for each reply; 0 restores the default of
// 30 s.  Process-wide; meant for tests.
void NCSetTimeouts(unsigned connectMs, unsigned replyMs);

// Connects to the numeric host (dotted IPv4, or IPv6 when ipv6 is set; a non-empty scope
// is appended as "%scope" unless the host already holds a '%').  Null after 552 / 504.
NC_CONTEXT* NCInitConnection(unsigned short port, const char* host, const char* scope, bool ipv6);
// A context over a socket that is already connected (tests and fuzzing); it takes the
// socket over.  Connected, not logged in.
NC_CONTEXT* NCAttachSocket(int socket);
// Clears loggedIn, closes the socket, frees the buffers and the context; null ignored.
void NCEndConnection(NC_CONTEXT* context);
bool NCMobileDeviceRegisterCallBack(NC_CONTEXT* context, HAL_CALLBACK connect,
                                    HAL_CALLBACK disconnect, long long argument);
// 1 on success (the connect callback has run), 0 on failure.  Already logged in: 1 at once,
// nothing sent, no callback.
int NCLogin(NC_CONTEXT* context, unsigned pairing);
// Not logged in: true.  Otherwise clears loggedIn; silent: true without sending; else the
// logout command and whether its reply was a success.
bool NCLogout(NC_CONTEXT* context, bool silent);
bool NCIsMobileDeviceConnected(NC_CONTEXT* context);

u32 NCCreateFile(NC_CONTEXT* context, bool write, bool create, const char* path);  // 0 on failure
bool NCCloseFile(NC_CONTEXT* context, u32 file);
// size * count at most NC_MAX_PAYLOAD; the number of bytes returned, 0xFFFFFFFF on failure.
u32 NCReadFile(NC_CONTEXT* context, void* buffer, unsigned size, unsigned count, u32 file);
// size * count at most NC_MAX_PAYLOAD; the count the server wrote, 0xFFFFFFFF on failure.
u32 NCWriteFile(NC_CONTEXT* context, const void* buffer, unsigned size, unsigned count, u32 file);
long long NCGetFileSize(NC_CONTEXT* context, u32 file);  // -1 on failure
bool NCSetFileTime(NC_CONTEXT* context, u32 file, const OSAL_FILETIME* time);

u32 NCFindFirstFile(NC_CONTEXT* context, const char* pattern);  // 0 on failure or no match
// The same, but a status the server answers fails the search without a box (a probe whose
// failure is an answer, not a fault); 554 and 555 are shown as always.
u32 NCFindFirstFileQuiet(NC_CONTEXT* context, const char* pattern);
bool NCFindNextFile(NC_CONTEXT* context, u32 search);
bool NCFindClose(NC_CONTEXT* context, u32 search);
// new[] name; null on failure and for a name that is not a plain file name (empty, "." or
// "..", or holding '/', '\\' or a control character).
char* NCFoundFileName(NC_CONTEXT* context, u32 search);
long long NCFoundFileSize(NC_CONTEXT* context, u32 search);  // 0 on failure
u64 NCFoundFileTime(NC_CONTEXT* context, u32 search);        // OSAL_FILETIME value, 0 on failure
bool NCFounFileIsDir(NC_CONTEXT* context, u32 search);       // always false, sends nothing

// The message id of the failure of the last command on this context (a server status, 554,
// 555; 554 also for a command refused because the connection has ended or is not logged in),
// 0 when it succeeded.  A find-first that found nothing and a find-next at the end are
// successes.  0 for null.
u32 NCLastFailure(const NC_CONTEXT* context);

// Checks the header of a reply that has `have` bytes so far (the receive loop runs it as
// bytes arrive; the fuzz target feeds it directly).  Returns 0 when more bytes are needed
// (*length set once the length field is in), 1 when the frame of *length bytes is
// complete, or the message id of the fault (555).  Status and value are not examined.
u32 NCCheckReplyFrame(const u8* frame, u32 have, u32 expectedCommand, u32* length);

// Ending the waits from another thread (the user's Cancel, closing the window, quitting):
// with abort set, every wait ends NC_ABORT_GRACE_MS after the call at the latest; a reply
// that has not come by then ends the connection without a box (its failure is 554).  A
// device that answers promptly completes what the caller still asks while it winds down.
// abort false restores the time-outs.  Callable from any thread while the context lives.
enum : u32 { NC_ABORT_GRACE_MS = 700 };
void NCAbortWaits(NC_CONTEXT* context, bool abort);
