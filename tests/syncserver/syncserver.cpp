// The loopback sync server of the tests.
#include "syncserver.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qbtest {

namespace {

// FRAME_MAX is the largest request frame: 16 header bytes, PAYLOAD_MAX bytes of payload and 3
// closing zero bytes, 32712 + 19 = 32731. The ST_ values go into a reply's status, where 0 means
// success. MAX_OPEN limits files and searches separately.
enum : u32 {
    FRAME_MAX = 32731,
    PAYLOAD_MAX = 32712,
    ST_FAILED = 557,
    ST_NOTFOUND = 558,
    ST_NOMODIFY = 559,
    ST_READPROTECTED = 560,
    ST_WRITEPROTECTED = 561,
    ST_INVALID = 562,
    ST_BADHANDLE = 563,
    ST_PAIRING = 564,
    ST_NOASSOCIATION = 565,
    ST_TOOMANY = 566,
    MAX_OPEN = 16,
};

// Reads the low byte first, whatever the byte order of the host. The casts come before the shifts
// because a byte promoted to int and shifted by 24 could reach the sign bit.
u32 Get32(const u8* p)
{
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
           static_cast<u32>(p[3]) << 24;
}

void Put32(std::string& out, u32 v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(v >> (8 * i)));
}

// send may take only part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a connection closed by the client into a false result instead of a SIGPIPE that would end
// the test program.
bool SendAll(int fd, const char* data, size_t n)
{
    size_t done = 0;
    while (done < n) {
        ssize_t w = ::send(fd, data + done, n - done, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

// The answer to one request. A command handler fills in status, value and payload; handle sets
// command to the echo of the request's command, which a fault may change afterwards.
struct SyncServer::Reply {
    u32 command = 0;
    u32 status = 0;
    u32 value = 0;
    std::string payload;
};

// One request while it is being handled. The pointers lead into serve's receive buffer and to a
// local of handle, so a Request must not be kept once handle has returned; the log gets copies.
struct SyncServer::Request {
    SyncRequest log;                  // as it goes into the log
    const u8* frame = nullptr;
    const u8* payload = nullptr;
    u32 size = 0;                     // payload bytes
    const SyncFault* fault = nullptr;  // a fault that changes the answer, if any
};

namespace {

std::string Frame(const SyncServer::Reply& r)
{
    std::string out;
    out.reserve(16 + r.payload.size());
    // The length counts the header too, itself included: a payload of 6 bytes gives 22. Unlike a
    // request, a reply has no closing zero bytes.
    Put32(out, static_cast<u32>(16 + r.payload.size()));
    Put32(out, r.command);
    Put32(out, r.status);
    Put32(out, r.value);
    out += r.payload;
    return out;
}

}  // namespace

// Keeps an open file or search under the next handle and gives that handle.
template <class T>
u32 Keep(std::map<u32, T>& table, u32& next, const T& item, std::atomic<unsigned>& open)
{
    // Handles count upwards and are not given again after a close, so a stale handle is refused
    // instead of reaching a newer file or search.
    const u32 handle = next++;
    table[handle] = item;
    // The count is an atomic because tests read it from their own thread while the server thread
    // changes the table.
    open = static_cast<unsigned>(table.size());
    return handle;
}

// The state of one connection. File handles start at 1, which leaves 0 free for "nothing found",
// and search handles at 0x1000, so that mixing up the two kinds shows as a bad handle. The session
// has no destructor that closes its files: each way out of serve has to call closeAll.
struct SyncServer::Session {
    int fd = -1;
    bool loggedIn = false;
    std::map<u32, int> files;
    std::map<u32, Search> searches;
    u32 nextFile = 1;
    u32 nextSearch = 0x1000;

    void closeAll(SyncServer& server)
    {
        for (auto& f : files)
            ::close(f.second);
        files.clear();
        searches.clear();
        server.m_openFiles = 0;
        server.m_openSearches = 0;
    }
};

SyncServer::SyncServer(const std::string& folder) : m_folder(folder)
{
    // Device paths begin with a slash and are appended to the folder as they are, so "/tmp/dev/"
    // becomes "/tmp/dev". A lone "/" stays.
    while (m_folder.size() > 1 && m_folder.back() == '/')
        m_folder.pop_back();
}

SyncServer::~SyncServer()
{
    // The thread has to be joined first: destroying a std::thread that is still joinable ends the
    // program.
    stop();
}

// Binds and listens before the thread starts, so a client may connect as soon as this returns
// true. Each failure after the socket is made closes it and leaves the members as they were.
bool SyncServer::start(bool ipv6, unsigned short port, const char* address)
{
    // A thread that ended by itself at the idle limit is still joinable, so stop has to be called
    // before another start in that case too.
    if (m_thread.joinable())
        return false;
    int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int one = 1;
    // Lets a new server take a port on which connections of an earlier one are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_storage storage{};
    socklen_t size = 0;
    if (ipv6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        // inet_pton takes numeric addresses only; a host name makes start fail.
        if (inet_pton(AF_INET6, address ? address : "::1", &a->sin6_addr) != 1) {
            ::close(fd);
            return false;
        }
        size = sizeof(*a);
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&storage);
        a->sin_family = AF_INET;
        a->sin_port = htons(port);
        if (inet_pton(AF_INET, address ? address : "127.0.0.1", &a->sin_addr) != 1) {
            ::close(fd);
            return false;
        }
        size = sizeof(*a);
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), size) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return false;
    }
    // With port 0 the system picks a free port, so the real number is read back from the socket.
    socklen_t got = sizeof(storage);
    getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &got);
    m_port = ipv6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port)
                  : ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    m_listen = fd;
    // An earlier stop left the flag set; it must be cleared before the thread starts, or run would
    // return at once.
    m_stop = false;
    m_thread = std::thread([this] { run(); });
    return true;
}

// The listening socket is closed only after the join, because run still polls it until then.
// Calling this twice, or without a start, does no harm: there is nothing to join and m_listen is
// -1 after the first time.
void SyncServer::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listen >= 0)
        ::close(m_listen);
    m_listen = -1;
}

// Faults queue up in the order given, and each is used for one request; takeFault picks the first
// that matches.
void SyncServer::script(const SyncFault& fault)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_faults.push_back(fault);
}

std::vector<SyncRequest> SyncServer::requests() const
{
    // The server thread appends to the log while tests read it, so the caller gets a copy made
    // under the lock.
    std::lock_guard<std::mutex> lock(m_lock);
    return m_log;
}

std::vector<u32> SyncServer::commands() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<u32> out;
    for (const auto& r : m_log)
        out.push_back(r.command);
    return out;
}

std::vector<std::string> SyncServer::violations() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_violations;
}

unsigned SyncServer::openFiles() const
{
    return m_openFiles;
}

unsigned SyncServer::openSearches() const
{
    return m_openSearches;
}

void SyncServer::clearLog()
{
    // Only the records go; scripted faults that have not been used yet stay in the queue.
    std::lock_guard<std::mutex> lock(m_lock);
    m_log.clear();
    m_violations.clear();
}

// Only records the violation. What follows is up to the caller: serve ends the connection over a
// bad length, handle answers a bad frame with ST_INVALID.
void SyncServer::violation(const std::string& what)
{
    if (m_verbose)
        std::fprintf(stderr, "syncserver: protocol violation: %s\n", what.c_str());
    std::lock_guard<std::mutex> lock(m_lock);
    m_violations.push_back(what);
}

// Gives the oldest fault for this command and removes it; a fault with command 0 fits any. With
// faults for 5 and 0 queued, command 3 takes the second and the one for 5 goes on waiting.
bool SyncServer::takeFault(u32 command, SyncFault* fault)
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (it->command == 0 || it->command == command) {
            *fault = *it;
            m_faults.erase(it);
            return true;
        }
    }
    return false;
}

// Sleeps in slices of 5 ms so that stop does not have to wait out a long delay. False means the
// server is stopping and the caller should give up the connection.
bool SyncServer::sleepFor(unsigned ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (m_stop)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Serves one connection at a time on this thread; a second client waits in the listen queue until
// serve returns. The poll ends after 50 ms at the latest so that m_stop and the idle limit are
// looked at.
void SyncServer::run()
{
    auto last = std::chrono::steady_clock::now();
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        int r = ::poll(&p, 1, 50);
        if (r > 0) {
            int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                ++m_connections;
                int one = 1;
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
                serve(fd);
                ::close(fd);
            }
            // The idle time counts from the end of the last connection, not from its start.
            last = std::chrono::steady_clock::now();
        }
        // A limit of 0 means none. Reaching it ends only the thread; the listening socket stays
        // open until stop.
        unsigned limit = m_idleLimitMs;
        if (limit && std::chrono::steady_clock::now() - last > std::chrono::milliseconds(limit))
            break;
    }
}

// Collects bytes until a whole frame is there, since TCP keeps no message boundaries: one recv may
// bring half a request or several. Requests are handled strictly in the order they arrive.
void SyncServer::serve(int fd)
{
    Session session;
    session.fd = fd;
    // What is left after the inner loop is shorter than one frame, so recv has room for more than
    // FRAME_MAX bytes. It is never asked for 0 bytes, whose result of 0 would look like a closed
    // connection.
    std::vector<u8> in(2 * FRAME_MAX);
    size_t have = 0;
    auto last = std::chrono::steady_clock::now();
    while (!m_stop) {
        // Every complete frame in the buffer first.
        while (have >= 4) {
            u32 length = Get32(in.data());
            // 19 is a frame without payload: 16 header bytes and 3 closing ones. After a wrong
            // length the start of the next frame cannot be found, so the connection ends.
            if (length < 19 || length > FRAME_MAX) {
                violation("request length " + std::to_string(length));
                session.closeAll(*this);
                return;
            }
            if (have < length)
                break;
            bool keep = handle(session, in.data(), length);
            // Moves the bytes of the following requests to the front: with 50 bytes in the buffer
            // and a frame of 20, the other 30 move. The areas may overlap, hence memmove.
            std::memmove(in.data(), in.data() + length, have - length);
            have -= length;
            if (!keep) {
                session.closeAll(*this);
                return;
            }
            last = std::chrono::steady_clock::now();
        }
        ssize_t got = ::recv(fd, in.data() + have, in.size() - have, MSG_DONTWAIT);
        if (got > 0) {
            have += static_cast<size_t>(got);
            last = std::chrono::steady_clock::now();
            continue;
        }
        // 0 means the client closed its side. Of the errors, only "nothing there yet" and an
        // interrupted call let the loop go on.
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            break;
        // The next request of a transfer follows within microseconds: wait for it awake
        // for a moment before going to sleep in poll.
        if (std::chrono::steady_clock::now() - last < std::chrono::microseconds(500))
            continue;
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 50);
        unsigned limit = m_idleLimitMs;
        if (limit && std::chrono::steady_clock::now() - last > std::chrono::milliseconds(limit))
            break;
    }
    if (have)
        violation("connection ended inside a request frame");
    session.closeAll(*this);
}

bool SyncServer::localPath(const std::string& devicePath, std::string* local) const
{
    if (devicePath.empty() || devicePath[0] != '/')
        return false;
    // No component may climb out of the served folder.
    size_t start = 1;
    // Looks at whole components: "/a/../b" is refused, while "/a..b" passes. An empty component,
    // as after the slash of "/", passes too.
    while (start <= devicePath.size()) {
        size_t end = devicePath.find('/', start);
        if (end == std::string::npos)
            end = devicePath.size();
        std::string part = devicePath.substr(start, end - start);
        if (part == "..")
            return false;
        start = end + 1;
    }
    *local = m_folder + devicePath;
    return true;
}

// The strict checks of a request frame; empty when it is sound.
std::string SyncServer::checkFrame(const Request& r) const
{
    const u32 cmd = r.log.command;
    const u32 n = r.size;
    const u8* payload = r.payload;
    // These are the 3 bytes after the payload; serve's minimum length of 19 keeps the indexes
    // inside the frame.
    if (r.frame[r.log.length - 3] || r.frame[r.log.length - 2] || r.frame[r.log.length - 1])
        return "padding not zero";
    if (cmd < 1 || cmd > 15 || cmd == 7)
        return "unknown command " + std::to_string(cmd);
    // Open and find first carry a text; a write carries its bytes, none for a write of 0.
    const bool text = cmd == 3 || cmd == 10;
    // For a text the value repeats the payload length, its NUL included. Refusing an empty payload
    // here also makes payload[n - 1] valid further down.
    if (text && (n == 0 || r.log.value != n))
        return "payload length " + std::to_string(n) + " but value " + std::to_string(r.log.value);
    if (cmd == 6 && r.log.value != n)
        return "payload length " + std::to_string(n) + " but value " + std::to_string(r.log.value);
    if (!text && cmd != 6 && n != 0)
        return "payload on command " + std::to_string(cmd);
    if ((cmd == 2 || cmd == 3 || cmd == 10) && r.log.handle != 0)
        return "handle on command " + std::to_string(cmd);
    if ((cmd == 1 || cmd == 2 || cmd == 4 || cmd == 9 || cmd >= 11) && r.log.value != 0)
        return "value on command " + std::to_string(cmd);
    if (cmd == 5 && r.log.value > PAYLOAD_MAX)
        return "read of " + std::to_string(r.log.value);
    // The NUL has to be the last byte and the only one. The handlers rely on this when they build
    // a string from size - 1 bytes.
    if (text && (payload[n - 1] != 0 || std::memchr(payload, 0, n - 1)))
        return "payload not one NUL-terminated text";
    // The text of an open is the path, a line feed and the mode, for example "/notes.txt", a line
    // feed, then "r+". An empty path or another mode is refused.
    if (cmd == 3) {
        std::string line(reinterpret_cast<const char*>(payload), n - 1);
        size_t lf = line.find('\n');
        std::string mode = lf == std::string::npos ? "" : line.substr(lf + 1);
        if (lf == std::string::npos || lf == 0 || (mode != "w+" && mode != "r+" && mode != "r"))
            return "open payload '" + line + "'";
    }
    return std::string();
}

// Gives the descriptor for the request's handle, or -1 with the reply's status already set, so
// callers just return. The session keeps the ownership of the descriptor.
int SyncServer::fileOf(Session& s, const Request& r, Reply& reply)
{
    auto it = s.files.find(r.log.handle);
    if (it != s.files.end())
        return it->second;
    reply.status = ST_BADHANDLE;
    return -1;
}

// The pointer leads into the session's map and holds only until that search is closed.
SyncServer::Search* SyncServer::searchOf(Session& s, const Request& r, Reply& reply)
{
    auto it = s.searches.find(r.log.handle);
    if (it != s.searches.end())
        return &it->second;
    reply.status = ST_BADHANDLE;
    return nullptr;
}

// The pairing number travels in the handle field. If the server expects 1234, a login with 1233
// gets ST_PAIRING; if it expects 0, any number will do.
void SyncServer::login(Session& s, const Request& r, Reply& reply)
{
    if (m_pairing != 0 && r.log.handle != m_pairing)
        reply.status = ST_PAIRING;
    else
        s.loggedIn = true;
}

// The connection itself stays open: later commands get ST_NOASSOCIATION until a new login. Files
// and searches the client left open are closed here.
void SyncServer::logout(Session& s, const Request&, Reply&)
{
    s.loggedIn = false;
    s.closeAll(*this);
}

void SyncServer::open(Session& s, const Request& r, Reply& reply)
{
    std::string text(reinterpret_cast<const char*>(r.payload), r.size - 1);
    size_t lf = text.find('\n');
    std::string path = lf == std::string::npos ? text : text.substr(0, lf);
    std::string mode = lf == std::string::npos ? "" : text.substr(lf + 1);
    std::string local;
    int flags = -1;
    if (mode == "w+")
        flags = O_RDWR | O_CREAT | O_TRUNC;
    else if (mode == "r+")
        flags = O_RDWR;
    else if (mode == "r")
        flags = O_RDONLY;
    if (flags < 0) {
        reply.status = ST_INVALID;  // (already logged as a violation)
        return;
    }
    if (!localPath(path, &local)) {
        reply.status = ST_NOTFOUND;
        return;
    }
    if (s.files.size() >= MAX_OPEN) {
        reply.status = ST_TOOMANY;
        return;
    }
    // Opening a folder read-only succeeds, so the type is checked after the open. errno is set
    // after the close, which might change it, and leads to ST_FAILED below.
    int fd = ::open(local.c_str(), flags | O_CLOEXEC, 0644);
    struct stat st{};
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
        errno = EISDIR;
    }
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            reply.status = ST_NOTFOUND;
        else if (errno == EACCES || errno == EPERM || errno == EROFS)
            reply.status = mode == "r" ? ST_READPROTECTED : ST_NOMODIFY;
        else
            reply.status = ST_FAILED;
        return;
    }
    reply.value = Keep(s.files, s.nextFile, fd, m_openFiles);
}

void SyncServer::close(Session& s, const Request& r, Reply& reply)
{
    const int fd = fileOf(s, r, reply);
    if (fd < 0)
        return;
    ::close(fd);
    s.files.erase(r.log.handle);
    m_openFiles = static_cast<unsigned>(s.files.size());
}

// Reads until the wanted count or the end of the file, so a reply with less than was asked for
// tells the client that the end is reached. checkFrame has already limited the count to
// PAYLOAD_MAX.
void SyncServer::read(Session& s, const Request& r, Reply& reply)
{
    const int fd = fileOf(s, r, reply);
    if (fd < 0)
        return;
    u32 want = r.log.value;
    if (r.fault && r.fault->kind == SyncFault::ShortRead && r.fault->number < want)
        want = r.fault->number;
    // The payload starts out as zero bytes. With an announced size set, the part past the real end
    // stays in: 100 bytes wanted with 30 left in the file gives those 30 and 70 zeros.
    reply.payload.resize(want);
    size_t got = 0;
    while (got < want) {
        ssize_t n = ::read(fd, &reply.payload[got], want - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    // A file announced larger than it is goes on and on.
    if (m_announcedSize != 0)
        got = want;
    reply.payload.resize(got);
    reply.value = static_cast<u32>(got);
}

void SyncServer::write(Session& s, const Request& r, Reply& reply)
{
    const int fd = fileOf(s, r, reply);
    if (fd < 0)
        return;
    size_t done = 0;
    while (done < r.size) {
        ssize_t w = ::write(fd, r.payload + done, r.size - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        done += static_cast<size_t>(w);
    }
    // The status tells of an error only if nothing was written. If 600 of 1000 bytes went through,
    // the status stays 0 and the value 600 shows the shortfall. EBADF comes from a file opened in
    // mode "r".
    if (done == 0 && r.size > 0)
        reply.status = errno == EBADF ? ST_WRITEPROTECTED : ST_FAILED;
    reply.value = static_cast<u32>(done);
}

void SyncServer::setTime(Session& s, const Request& r, Reply& reply)
{
    const int fd = fileOf(s, r, reply);
    if (fd < 0)
        return;
    timespec times[2];
    // UTIME_OMIT leaves the access time alone; only the modification time is set, to the request's
    // value in seconds since 1970.
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(r.log.value);
    times[1].tv_nsec = 0;
    if (futimens(fd, times) != 0)
        reply.status = ST_NOMODIFY;
}

void SyncServer::size(Session& s, const Request& r, Reply& reply)
{
    const int fd = fileOf(s, r, reply);
    struct stat st{};
    if (fd < 0)
        return;
    if (fstat(fd, &st) != 0)
        reply.status = ST_FAILED;
    else
        reply.value = m_announcedSize != 0 ? m_announcedSize.load() : static_cast<u32>(st.st_size);
}

void SyncServer::findFirst(Session& s, const Request& r, Reply& reply)
{
    std::string pattern(reinterpret_cast<const char*>(r.payload), r.size - 1);
    size_t slash = pattern.rfind('/');
    std::string folder = slash == std::string::npos ? "/" : pattern.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    std::string local;
    if (!localPath(folder, &local)) {
        reply.status = ST_NOTFOUND;
        return;
    }
    if (s.searches.size() >= MAX_OPEN) {
        reply.status = ST_TOOMANY;
        return;
    }
    DIR* dir = ::opendir(local.c_str());
    if (!dir) {
        reply.status = ST_NOTFOUND;
        return;
    }
    Search search;
    search.folder = local;
    // As on the device's file system, "*.*" is every name, with a dot or without.
    const bool every = name == "*.*";
    while (dirent* e = ::readdir(dir)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, ".."))
            continue;
        // All matching names are collected now, in the order readdir gives them and without regard
        // to case. Files created later do not turn up in this search.
        if (every || ::fnmatch(name.c_str(), e->d_name, FNM_CASEFOLD) == 0)
            search.names.push_back(e->d_name);
    }
    ::closedir(dir);
    // No search is kept in this case, so the client has no handle to close.
    if (search.names.empty()) {
        reply.value = 0;  // nothing found
        return;
    }
    reply.value = Keep(s.searches, s.nextSearch, search, m_openSearches);
}

void SyncServer::findNext(Session& s, const Request& r, Reply& reply)
{
    Search* search = searchOf(s, r, reply);
    if (!search)
        return;
    const Listing endless = m_endless;
    if (endless == Listing::SameEntry) {
        reply.value = r.log.handle;  // "there is a next entry", and it is this one again
        return;
    }
    // Adds a made-up name whenever the last entry is reached: with 3 names and index 2,
    // "endless3.QBD" is appended and becomes the current entry, so the listing never ends.
    if (endless == Listing::NewEntries && search->index + 1 >= search->names.size())
        search->names.push_back("endless" + std::to_string(search->names.size()) + ".QBD");
    if (search->index < search->names.size())
        ++search->index;
    // 0 says there are no more entries, but the search stays open until findClose. With 2 names
    // the first call gives the handle and the second gives 0.
    reply.value = search->index < search->names.size() ? r.log.handle : 0;
}

void SyncServer::findClose(Session& s, const Request& r, Reply& reply)
{
    if (s.searches.erase(r.log.handle) == 0)
        reply.status = ST_BADHANDLE;
    m_openSearches = static_cast<unsigned>(s.searches.size());
}

// Found name, size and time.
void SyncServer::found(Session& s, const Request& r, Reply& reply)
{
    Search* search = searchOf(s, r, reply);
    if (!search)
        return;
    // Happens when the client asks about an entry after findNext has answered 0.
    if (search->index >= search->names.size()) {
        reply.status = ST_FAILED;
        return;
    }
    const std::string& name = search->names[search->index];
    // Command 13 asks for the name, 14 for the size and 15 for the time. The value leaves out the
    // NUL that the payload carries: "A.QBD" gives 5 and 6 bytes.
    if (r.log.command == 13) {
        reply.value = static_cast<u32>(name.size());
        reply.payload = name;
        reply.payload.push_back('\0');
        return;
    }
    struct stat st{};
    // Size and time are looked up now, not when the search began, so a file deleted in between
    // gives ST_FAILED.
    if (::stat((search->folder + name).c_str(), &st) != 0) {
        if (name.compare(0, 7, "endless") == 0) {  // a made-up entry of an endless listing
            reply.value = r.log.command == 14 ? 1000u : 1700000000u;
            return;
        }
        reply.status = ST_FAILED;
        return;
    }
    reply.value = r.log.command == 14 ? static_cast<u32>(st.st_size) : static_cast<u32>(st.st_mtime);
}

// A fault that changes the answer of a command.
void SyncServer::alter(const SyncFault& fault, u32 command, Reply& reply)
{
    // Runs after the command, whose effects on files and handles therefore remain; only what the
    // client is told changes. Kinds that fall to the default act elsewhere: Status in handle,
    // ShortRead in read, and the two about sending in send.
    switch (fault.kind) {
    case SyncFault::WrongEcho:
        reply.command = fault.number ? fault.number : command + 1;
        break;
    case SyncFault::Value:
        reply.value = fault.number;
        break;
    case SyncFault::PayloadValue:
        reply.value = fault.number;
        // Fills the payload with as many bytes as the value claims, up to 32715, the room left in
        // a frame after the header. A larger number is only claimed, with no payload behind it.
        reply.payload.assign(fault.number <= FRAME_MAX - 16 ? fault.number : 0, 'p');
        break;
    case SyncFault::ValueLarger:
        // Claims more bytes than the reply carries: a payload of 6 and a number of 10 give 16.
        reply.value = static_cast<u32>(reply.payload.size()) + fault.number;
        break;
    case SyncFault::Payload:
        reply.value = fault.number;
        reply.payload = fault.bytes;
        break;
    case SyncFault::FoundName:
        reply.status = 0;
        reply.value = static_cast<u32>(fault.bytes.size());
        reply.payload = fault.bytes;
        reply.payload.push_back('\0');
        break;
    default:
        break;
    }
}

// Sends the reply as the fault (if any) says; false when the connection is to end.
bool SyncServer::send(Session& s, const SyncFault* fault, const Reply& reply)
{
    std::string out = Frame(reply);
    if (fault && fault->kind == SyncFault::CloseMidFrame) {
        // 10 bytes end inside the 16-byte header, so the client has the length but not a whole
        // frame.
        SendAll(s.fd, out.data(), out.size() < 10 ? out.size() : 10);
        return false;
    }
    if (fault && fault->kind == SyncFault::OneBytePieces) {
        for (char c : out) {
            if (!SendAll(s.fd, &c, 1))
                return false;
            // The pause, together with TCP_NODELAY set in run, lets the bytes go out singly, so
            // that a client which expects a whole reply from one recv fails.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    return SendAll(s.fd, out.data(), out.size());
}

// Logs the request, checks it, applies the delays and faults, runs the command and sends the
// reply. False tells serve to end the connection. Logging comes first, so requests that get no
// answer are in the log as well.
bool SyncServer::handle(Session& s, const u8* frame, u32 length)
{
    Request r;
    r.frame = frame;
    r.payload = frame + 16;
    // serve lets no frame shorter than 19 bytes through, so this cannot wrap around.
    r.size = length - 19;
    r.log.length = length;
    r.log.command = Get32(frame + 4);
    r.log.handle = Get32(frame + 8);
    r.log.value = Get32(frame + 12);
    if (m_keepRaw) {
        r.log.payload.assign(reinterpret_cast<const char*>(r.payload), r.size);
        r.log.raw.assign(reinterpret_cast<const char*>(frame), length);
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_log.push_back(r.log);
    }
    const u32 cmd = r.log.command;
    if (m_verbose)
        std::fprintf(stderr, "syncserver: command %u handle %u value %u payload %u\n", cmd, r.log.handle,
                     r.log.value, r.size);
    const std::string bad = checkFrame(r);
    if (!bad.empty())
        violation(bad);

    // A stalled device reads every request and answers none; a slow one answers each late.
    if (m_stalled)
        return true;
    if (m_replyDelayMs && !sleepFor(m_replyDelayMs))
        return false;

    // Faults that answer before, or instead of, the command.
    SyncFault fault;
    if (takeFault(cmd, &fault)) {
        switch (fault.kind) {
        // The command is not carried out, but the connection stays open and the client has to run
        // into its own timeout.
        case SyncFault::NoAnswer:
            return true;
        case SyncFault::CloseNow:
            return false;
        // Only puts the answer off: r.fault stays null and the command then runs as usual.
        case SyncFault::Delay:
            if (!sleepFor(fault.number))
                return false;
            break;
        // Sends a reply whose length field is the fault's number, with about as many bytes behind
        // it, and does not run the command. The bytes sent stay between 4 and FRAME_MAX + 1: 100
        // sends 16 header bytes and 84 fillers, 2 sends just the length field, 100000 sends 32732
        // bytes.
        case SyncFault::Length: {
            std::string out;
            Put32(out, fault.number);
            Put32(out, cmd);
            Put32(out, 0);
            Put32(out, 0);
            size_t total = fault.number;
            if (total > FRAME_MAX + 1)
                total = FRAME_MAX + 1;
            if (total < 4)
                total = 4;
            out.resize(total, 'x');
            return SendAll(s.fd, out.data(), out.size());
        }
        default:
            r.fault = &fault;
            break;
        }
    }

    typedef void (SyncServer::*Command)(Session&, const Request&, Reply&);
    // Indexed by the command number, so the order has to match the protocol; 0 and 7 have no
    // handler.
    static const Command commands[16] = {
        nullptr,   &SyncServer::login,   &SyncServer::logout,    &SyncServer::open,      &SyncServer::close,
        &SyncServer::read,     &SyncServer::write,   nullptr,    &SyncServer::setTime,   &SyncServer::size,
        &SyncServer::findFirst, &SyncServer::findNext, &SyncServer::findClose, &SyncServer::found,
        &SyncServer::found,    &SyncServer::found,
    };
    Reply reply;
    reply.command = cmd;
    // The order decides which status wins: a malformed frame, then a scripted status, then a
    // missing login. In each of these cases the command itself is not run. Only command 1, the
    // login, is allowed without one.
    if (!bad.empty())
        reply.status = ST_INVALID;
    else if (r.fault && r.fault->kind == SyncFault::Status)
        reply.status = r.fault->number;
    else if (cmd != 1 && !s.loggedIn)
        reply.status = ST_NOASSOCIATION;
    else if (cmd < 16 && commands[cmd])
        (this->*commands[cmd])(s, r, reply);
    else
        reply.status = ST_INVALID;
    if (r.fault)
        alter(*r.fault, cmd, reply);
    return send(s, r.fault, reply);
}

}  // namespace qbtest
