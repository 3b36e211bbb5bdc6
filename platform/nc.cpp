// The sync protocol client: requests and replies over a blocking TCP socket.
#include "nc.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "glb.h"
#include "osal.h"
#include "strres.h"

namespace {

enum : u32 {
    MSG_CONNECT = 504,
    MSG_SOCKET = 552,
    MSG_READ = 554,
    MSG_ANSWER = 555,
    MSG_INVALID = 562,
    BOX_FLAGS = OSAL_KIND_CRITICAL | OSAL_BTN_OK,  // 0x403
};

std::atomic<unsigned> g_connectTimeoutMs{NC_DEFAULT_TIMEOUT_MS};
std::atomic<unsigned> g_replyTimeoutMs{NC_DEFAULT_TIMEOUT_MS};

using Clock = std::chrono::steady_clock;

void Show(u32 id)
{
    OSAL_Report(STRRES_Global, id, nullptr, BOX_FLAGS);
}

u32 GetLE32(const u8* p)
{
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
           static_cast<u32>(p[3]) << 24;
}

void PutLE32(u8* p, u32 v)
{
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
    p[2] = static_cast<u8>(v >> 16);
    p[3] = static_cast<u8>(v >> 24);
}

// Milliseconds left until the deadline, at least 0.
int Remaining(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The wake-up of a context's waits: a pipe the waits poll beside the socket, written when
// the user ends the wait from another thread.  Kept beside the contexts (one per context,
// made with it, gone with it); the waiting thread holds its own reference.
struct Wake {
    int pipe[2] = {-1, -1};
    std::atomic<bool> aborted{false};
    std::atomic<Clock::rep> abortedAt{0};  // when the waits were ended (steady clock)
    ~Wake()
    {
        for (int fd : pipe)
            if (fd >= 0)
                ::close(fd);
    }
};

std::mutex g_wakeLock;
std::map<const NC_CONTEXT*, std::shared_ptr<Wake>> g_wakes;

void AddWake(const NC_CONTEXT* context)
{
    auto wake = std::make_shared<Wake>();
    if (::pipe2(wake->pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;  // the waits then end by their time-outs alone
    std::lock_guard<std::mutex> hold(g_wakeLock);
    g_wakes[context] = std::move(wake);
}

std::shared_ptr<Wake> WakeOf(const NC_CONTEXT* context)
{
    std::lock_guard<std::mutex> hold(g_wakeLock);
    auto found = g_wakes.find(context);
    return found == g_wakes.end() ? nullptr : found->second;
}

void RemoveWake(const NC_CONTEXT* context)
{
    std::lock_guard<std::mutex> hold(g_wakeLock);
    g_wakes.erase(context);
}

// What a wait for the socket came to.
enum class Waited { READY, TIMED_OUT, ABORTED, FAILED };

// The end of the grace the user's end of the waits leaves: NC_ABORT_GRACE_MS after it, for
// every wait from then on (a device that answers promptly completes what it is asked; one
// that does not is given up, however many requests are still to come).
Clock::time_point GraceEnd(const Wake* wake)
{
    return Clock::time_point(Clock::duration(wake->abortedAt.load())) + std::chrono::milliseconds(NC_ABORT_GRACE_MS);
}

// Waits until the socket is ready for events, the deadline passes, or the grace after the
// user's end of the waits passes.
Waited WaitFor(const Wake* wake, int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const bool aborting = wake && wake->aborted;
        int timeout = Remaining(deadline);
        if (aborting)
            timeout = std::min(timeout, Remaining(GraceEnd(wake)));
        if (timeout == 0)
            return aborting ? Waited::ABORTED : Waited::TIMED_OUT;
        pollfd p[2] = {{fd, events, 0}, {wake ? wake->pipe[0] : -1, POLLIN, 0}};
        const int r = ::poll(p, aborting || !wake ? 1 : 2, timeout);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return Waited::FAILED;
        if (r > 0 && p[0].revents)
            return Waited::READY;
        // Otherwise the time left, or the wake-up, is looked at again above.
    }
}

void CloseSocket(NC_CONTEXT* context)
{
    if (context->socket >= 0)
        ::close(context->socket);
    context->socket = -1;
}

// A broken or unreliable stream: nothing more can be read from it in step, so the
// connection ends here and every later command fails at once.  The failure is id; it is
// shown unless show is false (the user ended the wait, or only the failure value reports it).
void Break(NC_CONTEXT* context, u32 id, bool show = true)
{
    context->lastFailure = id;
    CloseSocket(context);
    context->loggedIn = 0;
    context->connected = 0;
    if (show)
        Show(id);
}

void TuneSocket(int fd)
{
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));  // fails harmlessly off TCP
}

// Writes all n bytes; false on any failure (a short write included).
bool WriteAll(const Wake* wake, int fd, const u8* data, size_t n, Clock::time_point deadline)
{
    size_t done = 0;
    while (done < n) {
        ssize_t w = ::send(fd, data + done, n - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w > 0) {
            done += static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (WaitFor(wake, fd, POLLOUT, deadline) != Waited::READY)
                return false;
            continue;
        }
        return false;
    }
    return true;
}

// The reply, once received and checked.
struct Reply {
    u32 status = 0;
    u32 value = 0;
    const u8* payload = nullptr;
    u32 payloadSize = 0;
};

// Receives the reply to `command` into the receive buffer.  false after the failure has
// been shown (554 / 555 end the connection; a status is shown and leaves it open).
bool Receive(NC_CONTEXT* context, u32 command, Reply* reply)
{
    u8* buffer = context->receive;
    u32 have = 0;
    u32 length = 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(g_replyTimeoutMs.load());
    const Clock::time_point spinUntil = Clock::now() + std::chrono::microseconds(200);
    const std::shared_ptr<Wake> wake = WakeOf(context);
    for (;;) {
        u32 state = NCCheckReplyFrame(buffer, have, command, &length);
        if (state == 1)
            break;
        if (state != 0) {
            Break(context, state);
            return false;
        }
        // Never more than the frame still lacks: the header first, then the rest.
        u32 want = length ? length - have : NC_HEADER_SIZE - have;
        ssize_t got = ::recv(context->socket, buffer + have, want, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A nearby server answers within microseconds: look again for a moment before
            // sleeping in poll, which costs a wake-up on every reply.
            if (Clock::now() < spinUntil)
                continue;
            const Waited waited = WaitFor(wake.get(), context->socket, POLLIN, deadline);
            if (waited == Waited::ABORTED) {
                Break(context, MSG_READ, false);  // the user ended the wait: the reply is given up
                return false;
            }
            if (waited != Waited::READY) {
                Break(context, MSG_READ);  // failed, or no reply in time
                return false;
            }
            continue;
        }
        if (got <= 0) {
            Break(context, MSG_READ);  // closed or failed
            return false;
        }
        have += static_cast<u32>(got);
    }
    reply->status = GetLE32(buffer + 8);
    reply->value = GetLE32(buffer + 12);
    reply->payload = buffer + NC_HEADER_SIZE;
    reply->payloadSize = length - NC_HEADER_SIZE;
    if (reply->status != 0) {
        context->lastFailure = reply->status;
        if (!context->quiet)
            Show(reply->status);  // an id the table lacks shows nothing and still fails
        return false;
    }
    context->lastFailure = 0;
    return true;
}

// Sends one request and receives its reply.  Refused silently on a null context, a
// context that has not logged in (except for the login itself), a closed socket and a
// payload above the limit.
bool Transact(NC_CONTEXT* context, u32 command, u32 handle, u32 value, const void* payload,
              u32 payloadSize, Reply* reply, bool login = false)
{
    if (!context)
        return false;
    context->lastFailure = MSG_READ;  // until a reply says otherwise
    if (context->socket < 0 || !context->send || !context->receive)
        return false;
    if (!context->loggedIn && !login)
        return false;
    if (payloadSize > NC_MAX_PAYLOAD || (payloadSize && !payload)) {
        context->lastFailure = MSG_INVALID;
        return false;
    }

    u8* frame = context->send;
    const u32 length = NC_HEADER_SIZE + payloadSize + NC_PADDING;
    PutLE32(frame, length);
    PutLE32(frame + 4, command);
    PutLE32(frame + 8, handle);
    PutLE32(frame + 12, value);
    if (payloadSize)
        std::memcpy(frame + NC_HEADER_SIZE, payload, payloadSize);
    std::memset(frame + NC_HEADER_SIZE + payloadSize, 0, NC_PADDING);

    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(g_replyTimeoutMs.load());
    if (!WriteAll(WakeOf(context).get(), context->socket, frame, length, deadline)) {
        // A half-written request leaves the stream out of step: the connection ends, and
        // the failure is only the failure value (that of a read).
        Break(context, MSG_READ, false);
        return false;
    }
    return Receive(context, command, reply);
}

bool Simple(NC_CONTEXT* context, u32 command, u32 handle, u32 value, Reply* reply)
{
    return Transact(context, command, handle, value, nullptr, 0, reply);
}

NC_CONTEXT* NewContext()
{
    NC_CONTEXT* context = new (std::nothrow) NC_CONTEXT{};
    if (context)
        context->socket = -1;
    return context;
}

// Connects with the connect time-out; false on failure or time-out.
bool ConnectWithin(int fd, const sockaddr* address, socklen_t size)
{
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return false;
    int r = ::connect(fd, address, size);
    if (r < 0 && errno != EINPROGRESS && errno != EINTR)
        return false;
    if (r < 0) {
        const Clock::time_point deadline =
            Clock::now() + std::chrono::milliseconds(g_connectTimeoutMs.load());
        for (;;) {
            pollfd p{fd, POLLOUT, 0};
            int timeout = Remaining(deadline);
            if (timeout == 0)
                return false;
            int pr = ::poll(&p, 1, timeout);
            if (pr < 0 && errno == EINTR)
                continue;
            if (pr <= 0)
                return false;
            break;
        }
        int error = 0;
        socklen_t len = sizeof(error);
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) < 0 || error != 0)
            return false;
    }
    return fcntl(fd, F_SETFL, flags) == 0;
}

// The socket address of numeric host text (never a name look-up).  IPv6: a scope (an
// interface name or number) is taken from "%scope" in the host, else from scope.
bool NumericAddress(const char* host, const char* scope, bool ipv6, unsigned short port,
                    sockaddr_storage* out, socklen_t* size)
{
    std::string text = host;
    if (text.size() > 255)
        return false;
    if (!ipv6) {
        auto* a = reinterpret_cast<sockaddr_in*>(out);
        a->sin_family = AF_INET;
        a->sin_port = htons(port);
        *size = sizeof(*a);
        return inet_pton(AF_INET, text.c_str(), &a->sin_addr) == 1;
    }
    if (scope && *scope && text.find('%') == std::string::npos)
        text += std::string("%") + scope;  // the scoped-address text of RFC 4007
    std::string zone;
    size_t percent = text.find('%');
    if (percent != std::string::npos) {
        zone = text.substr(percent + 1);
        text.erase(percent);
        if (zone.empty())
            return false;
    }
    auto* a = reinterpret_cast<sockaddr_in6*>(out);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(port);
    *size = sizeof(*a);
    if (inet_pton(AF_INET6, text.c_str(), &a->sin6_addr) != 1)
        return false;
    if (!zone.empty()) {
        unsigned index = if_nametoindex(zone.c_str());
        if (index == 0) {
            char* end = nullptr;
            unsigned long number = std::strtoul(zone.c_str(), &end, 10);
            if (*end != 0 || number == 0 || number > 0xFFFFFFFFul ||
                zone.find_first_not_of("0123456789") != std::string::npos)
                return false;
            index = static_cast<unsigned>(number);
        }
        a->sin6_scope_id = index;
    }
    return true;
}

}  // namespace

void NCSetTimeouts(unsigned connectMs, unsigned replyMs)
{
    g_connectTimeoutMs = connectMs ? connectMs : static_cast<unsigned>(NC_DEFAULT_TIMEOUT_MS);
    g_replyTimeoutMs = replyMs ? replyMs : static_cast<unsigned>(NC_DEFAULT_TIMEOUT_MS);
}

u32 NCCheckReplyFrame(const u8* frame, u32 have, u32 expectedCommand, u32* length)
{
    if (have < 4)
        return 0;
    u32 n = GetLE32(frame);
    if (n < NC_HEADER_SIZE || n > NC_FRAME_SIZE)
        return MSG_ANSWER;
    if (length)
        *length = n;
    if (have < n)
        return 0;
    if (GetLE32(frame + 4) != expectedCommand)
        return MSG_ANSWER;
    return 1;
}

NC_CONTEXT* NCInitConnection(unsigned short port, const char* host, const char* scope, bool ipv6)
{
    NC_CONTEXT* context = NewContext();
    if (!context)
        return nullptr;
    u32 failure = 0;
    int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        failure = MSG_SOCKET;
    } else {
        context->socket = fd;
        sockaddr_storage address{};
        socklen_t size = 0;
        if (!host || port == 0 || !NumericAddress(host, scope, ipv6, port, &address, &size) ||
            !ConnectWithin(fd, reinterpret_cast<const sockaddr*>(&address), size))
            failure = MSG_CONNECT;
    }
    if (failure) {
        Show(failure);
        CloseSocket(context);
        delete context;
        return nullptr;
    }
    TuneSocket(fd);
    context->connected = 1;
    AddWake(context);
    return context;
}

NC_CONTEXT* NCAttachSocket(int socket)
{
    if (socket < 0)
        return nullptr;
    NC_CONTEXT* context = NewContext();
    if (!context)
        return nullptr;
    TuneSocket(socket);
    context->socket = socket;
    context->connected = 1;
    AddWake(context);
    return context;
}

void NCEndConnection(NC_CONTEXT* context)
{
    if (!context)
        return;
    context->loggedIn = 0;
    CloseSocket(context);
    RemoveWake(context);
    delete[] context->receive;
    delete[] context->send;
    delete context;
}

bool NCMobileDeviceRegisterCallBack(NC_CONTEXT* context, HAL_CALLBACK connect,
                                    HAL_CALLBACK disconnect, long long argument)
{
    if (!context)
        return false;
    context->connect = connect;
    context->disconnect = disconnect;
    context->argument = argument;
    return true;
}

int NCLogin(NC_CONTEXT* context, unsigned pairing)
{
    if (!context)
        return 0;
    if (!context->receive)
        context->receive = new (std::nothrow) u8[NC_FRAME_SIZE];
    if (!context->send)
        context->send = new (std::nothrow) u8[NC_FRAME_SIZE];
    if (context->loggedIn)
        return 1;
    Reply reply;
    if (!Transact(context, NC_CMD_LOGIN, pairing, 0, nullptr, 0, &reply, true))
        return 0;
    context->loggedIn = 1;
    if (context->connect)
        context->connect(context->argument);
    return 1;
}

bool NCLogout(NC_CONTEXT* context, bool silent)
{
    if (!context || !context->loggedIn)
        return true;
    if (silent) {
        context->loggedIn = 0;
        return true;
    }
    Reply reply;
    bool ok = Simple(context, NC_CMD_LOGOUT, 0, 0, &reply);
    context->loggedIn = 0;
    return ok;
}

bool NCIsMobileDeviceConnected(NC_CONTEXT* context)
{
    return context && context->connected;
}

u32 NCCreateFile(NC_CONTEXT* context, bool write, bool create, const char* path)
{
    if (!context || !path)
        return 0;
    const char* mode = create ? "w+" : write ? "r+" : "r";
    size_t pathLength = std::strlen(path);
    size_t modeLength = std::strlen(mode);
    size_t size = pathLength + 1 + modeLength + 1;
    if (size > NC_MAX_PAYLOAD) {
        context->lastFailure = MSG_INVALID;
        return 0;
    }
    u8 payload[NC_MAX_PAYLOAD];
    std::memcpy(payload, path, pathLength);
    payload[pathLength] = '\n';
    std::memcpy(payload + pathLength + 1, mode, modeLength);
    payload[size - 1] = 0;
    Reply reply;
    if (!Transact(context, NC_CMD_OPEN, 0, static_cast<u32>(size), payload, static_cast<u32>(size), &reply))
        return 0;
    return reply.value;
}

bool NCCloseFile(NC_CONTEXT* context, u32 file)
{
    Reply reply;
    return Simple(context, NC_CMD_CLOSE, file, 0, &reply);
}

u32 NCReadFile(NC_CONTEXT* context, void* buffer, unsigned size, unsigned count, u32 file)
{
    const u64 wanted = static_cast<u64>(size) * count;
    if (!buffer || wanted > NC_MAX_PAYLOAD) {
        if (context)
            context->lastFailure = MSG_INVALID;
        return 0xFFFFFFFFu;
    }
    Reply reply;
    if (!Simple(context, NC_CMD_READ, file, static_cast<u32>(wanted), &reply))
        return 0xFFFFFFFFu;
    if (reply.value > wanted || reply.value > reply.payloadSize) {
        Break(context, MSG_ANSWER);  // more than asked, or more than the reply carries
        return 0xFFFFFFFFu;
    }
    if (reply.value)
        std::memcpy(buffer, reply.payload, reply.value);
    return reply.value;
}

u32 NCWriteFile(NC_CONTEXT* context, const void* buffer, unsigned size, unsigned count, u32 file)
{
    const u64 bytes = static_cast<u64>(size) * count;
    if (!buffer || bytes > NC_MAX_PAYLOAD) {
        if (context)
            context->lastFailure = MSG_INVALID;
        return 0xFFFFFFFFu;
    }
    Reply reply;
    if (!Transact(context, NC_CMD_WRITE, file, static_cast<u32>(bytes), buffer, static_cast<u32>(bytes), &reply))
        return 0xFFFFFFFFu;
    if (reply.value > bytes) {
        Break(context, MSG_ANSWER);  // more written than sent
        return 0xFFFFFFFFu;
    }
    return reply.value;
}

long long NCGetFileSize(NC_CONTEXT* context, u32 file)
{
    Reply reply;
    if (!Simple(context, NC_CMD_SIZE, file, 0, &reply))
        return -1;
    return reply.value;
}

bool NCSetFileTime(NC_CONTEXT* context, u32 file, const OSAL_FILETIME* time)
{
    if (!time)
        return false;
    const long long seconds = OSAL_FileTimeToUnixTime(time);
    Reply reply;
    return Simple(context, NC_CMD_SETTIME, file, static_cast<u32>(seconds), &reply);
}

u32 NCFindFirstFile(NC_CONTEXT* context, const char* pattern)
{
    if (!context || !pattern)
        return 0;
    size_t size = std::strlen(pattern) + 1;
    if (size > NC_MAX_PAYLOAD) {
        context->lastFailure = MSG_INVALID;
        return 0;
    }
    Reply reply;
    if (!Transact(context, NC_CMD_FINDFIRST, 0, static_cast<u32>(size), pattern, static_cast<u32>(size), &reply))
        return 0;
    return reply.value;
}

u32 NCFindFirstFileQuiet(NC_CONTEXT* context, const char* pattern)
{
    if (!context)
        return 0;
    context->quiet = 1;
    u32 search = NCFindFirstFile(context, pattern);
    context->quiet = 0;
    return search;
}

void NCAbortWaits(NC_CONTEXT* context, bool abort)
{
    const std::shared_ptr<Wake> wake = WakeOf(context);
    if (!wake)
        return;
    if (abort) {
        if (!wake->aborted)
            wake->abortedAt = Clock::now().time_since_epoch().count();
        wake->aborted = true;
        const char byte = 1;
        ssize_t written = ::write(wake->pipe[1], &byte, 1);  // a full pipe is awake already
        (void)written;
        return;
    }
    wake->aborted = false;
    char drain[64];
    while (::read(wake->pipe[0], drain, sizeof drain) > 0) {
    }
}

u32 NCLastFailure(const NC_CONTEXT* context)
{
    return context ? context->lastFailure : 0;
}

bool NCFindNextFile(NC_CONTEXT* context, u32 search)
{
    Reply reply;
    return Simple(context, NC_CMD_FINDNEXT, search, 0, &reply) && reply.value == search;
}

bool NCFindClose(NC_CONTEXT* context, u32 search)
{
    Reply reply;
    return Simple(context, NC_CMD_FINDCLOSE, search, 0, &reply);
}

char* NCFoundFileName(NC_CONTEXT* context, u32 search)
{
    Reply reply;
    if (!Simple(context, NC_CMD_FOUNDNAME, search, 0, &reply))
        return nullptr;
    if (reply.value > NC_MAX_NAME || reply.value > reply.payloadSize) {
        Break(context, MSG_ANSWER);
        return nullptr;
    }
    const char* bytes = reinterpret_cast<const char*>(reply.payload);
    const size_t limit = reply.value;
    size_t n = 0;
    while (n < limit && bytes[n] != 0)
        ++n;
    // NUL padding behind the name is fine; anything after a NUL would be a name that
    // hides text behind it.
    bool hidden = false;
    for (size_t i = n; i < limit; ++i)
        hidden = hidden || bytes[i] != 0;
    if (hidden || !GLB_IsPlainName(bytes, n)) {
        context->lastFailure = MSG_ANSWER;
        Show(MSG_ANSWER);  // the frame itself was sound: the connection stays
        return nullptr;
    }
    char* name = new (std::nothrow) char[n + 1];
    if (!name)
        return nullptr;
    std::memcpy(name, bytes, n);
    name[n] = 0;
    return name;
}

long long NCFoundFileSize(NC_CONTEXT* context, u32 search)
{
    Reply reply;
    if (!Simple(context, NC_CMD_FOUNDSIZE, search, 0, &reply))
        return 0;
    return reply.value;
}

u64 NCFoundFileTime(NC_CONTEXT* context, u32 search)
{
    Reply reply;
    if (!Simple(context, NC_CMD_FOUNDTIME, search, 0, &reply))
        return 0;
    OSAL_FILETIME time{};
    OSAL_UnixTimeToFileTime(static_cast<long long>(reply.value), &time);
    return OSAL_FileTimeToU64(&time);
}

bool NCFounFileIsDir(NC_CONTEXT*, u32)
{
    return false;
}
