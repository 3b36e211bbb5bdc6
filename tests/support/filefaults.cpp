// File faults for the tests (see filefaults.h).
#include "filefaults.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "osal.h"

namespace qbtest {

namespace {

// Count stands last in the enum, so this is the number of real kinds; it sizes counts and the name
// table, which both use a FileCall as index.
constexpr int kKinds = static_cast<int>(FileCall::Count);

// Shared by the Fake functions and FileFaults: the entries of the table are plain function
// pointers, with no object to carry it. lock guards the maps, vectors and the full-folder rule,
// while the atomics can be read and changed without it.
struct State {
    std::atomic<long> counts[kKinds];
    std::mutex lock;
    std::map<std::pair<int, long>, int> chosen;  // (kind, n) -> errno
    std::map<std::pair<size_t, long>, int> chosenWrites;  // (bytes, n) -> errno
    std::map<size_t, long> writesOf;                      // writes so far by size
    struct OpenRule {
        int flags;
        int error;
        long times;  // -1: every time
    };
    std::vector<OpenRule> openRules;
    std::vector<int> openLog;
    std::vector<std::string> readLog;
    std::atomic<long long> space{-1};
    std::atomic<unsigned> writeDelay{0};
    std::map<FILE*, int> writing;  // streams with writes under way
    std::string fullFolder;        // writes to files there fail beyond fullAfter bytes
    size_t fullAfter = 0;
    int fullError = 0;
    std::map<FILE*, size_t> taken;  // bytes each stream in fullFolder has taken
    std::atomic<long> closedWhileWriting{0};
};

State g_state;

// The error a call fails with, 0 when it goes through.
int Chosen(FileCall call)
{
    // The increment hands each call its own number even across threads, so
    // failCall(FileCall::Write, 3) hits just the third write since the reset. The mutex is not
    // recursive: no caller may hold it here.
    const long n = ++g_state.counts[static_cast<int>(call)];
    std::lock_guard<std::mutex> lock(g_state.lock);
    auto it = g_state.chosen.find({static_cast<int>(call), n});
    return it == g_state.chosen.end() ? 0 : it->second;
}

// A failed transfer sets the stream's error flag, as a failed read(2) or write(2) does
// (glibc keeps it in the stream's flags).
void MarkError(FILE* file)
{
    if (file) file->_flags |= _IO_ERR_SEEN;
}

// Asks /proc for the path behind the descriptor. readlink writes no terminating zero, hence the
// explicit length; a null stream or a failed lookup gives an empty name.
std::string NameOf(FILE* file)
{
    if (!file) return std::string();
    char buffer[4096];
    const std::string proc = "/proc/self/fd/" + std::to_string(fileno(file));
    const ssize_t n = ::readlink(proc.c_str(), buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

int FakeOpen(const char* path, int flags, unsigned mode)
{
    int error = Chosen(FileCall::Open);
    {
        std::lock_guard<std::mutex> lock(g_state.lock);
        g_state.openLog.push_back(flags);
        // The first matching rule decides and only it spends one of its times: 2 goes to 1, then
        // 0, and is skipped from then on, while -1 never runs down. A rule with flags 0 matches
        // every open.
        for (State::OpenRule& rule : g_state.openRules) {
            if (error || (flags & rule.flags) != rule.flags || rule.times == 0) continue;
            error = rule.error;
            if (rule.times > 0) --rule.times;
        }
    }
    if (error) {
        errno = error;
        return -1;
    }
    return OSAL_SystemFileIO().open(path, flags, mode);
}

size_t FakeRead(void* buffer, size_t size, size_t count, FILE* file)
{
    const std::string name = NameOf(file);
    const int error = Chosen(FileCall::Read);
    {
        std::lock_guard<std::mutex> lock(g_state.lock);
        g_state.readLog.push_back(name);
    }
    if (error) {
        MarkError(file);
        errno = error;
        return 0;
    }
    return OSAL_SystemFileIO().read(buffer, size, count, file);
}

size_t FakeWrite(const void* buffer, size_t size, size_t count, FILE* file)
{
    // The stream is touched here, in code the sanitizer watches (the C library is not): a
    // write to a stream already closed (its memory freed) is reported as a use after free.
    if (file) {
        volatile int fd = file->_fileno;
        (void)fd;
    }
    int error = Chosen(FileCall::Write);
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(g_state.lock);
        folder = g_state.fullFolder;
    }
    const std::string name = folder.empty() ? std::string() : NameOf(file);
    {
        std::lock_guard<std::mutex> lock(g_state.lock);
        const size_t bytes = size * count;
        // The added slash keeps /tmp/a from matching /tmp/ab/file.
        if (!error && !folder.empty() && name.compare(0, folder.size() + 1, folder + "/") == 0) {
            size_t& taken = g_state.taken[file];
            // A write goes through or fails as a whole. With a limit of 100, writes of 60 and 40
            // pass and the next byte fails; after 60, a refused 50 takes nothing, so 40 would
            // still fit.
            if (taken + bytes > g_state.fullAfter)
                error = g_state.fullError;
            else
                taken += bytes;
        }
        // Counted even when the write already fails for another reason, and by total bytes: 4
        // items of 1 byte and 1 item of 4 share a count.
        const long n = ++g_state.writesOf[bytes];
        auto it = g_state.chosenWrites.find({bytes, n});
        if (!error && it != g_state.chosenWrites.end()) error = it->second;
        // Marks the write as under way for FakeClose, which tests only whether an entry exists;
        // that is why the entry is erased below once its count is back at zero.
        if (!error) ++g_state.writing[file];
    }
    if (error) {
        MarkError(file);
        errno = error;
        return 0;
    }
    // Sleep and write happen without the lock, so another thread's FakeClose can get in and find
    // the stream still marked.
    if (const unsigned delay = g_state.writeDelay) ::usleep(delay);
    const size_t done = OSAL_SystemFileIO().write(buffer, size, count, file);
    std::lock_guard<std::mutex> lock(g_state.lock);
    if (--g_state.writing[file] == 0) g_state.writing.erase(file);
    return done;
}

int FakeClose(FILE* file)
{
    {
        std::lock_guard<std::mutex> lock(g_state.lock);
        if (g_state.writing.count(file)) ++g_state.closedWhileWriting;
    }
    if (const int error = Chosen(FileCall::Close)) {
        OSAL_SystemFileIO().close(file);  // a failed fclose still ends the stream
        // Set after the real close, which may change errno itself.
        errno = error;
        return EOF;
    }
    return OSAL_SystemFileIO().close(file);
}

int FakeFlush(FILE* file)
{
    if (const int error = Chosen(FileCall::Flush)) {
        MarkError(file);
        errno = error;
        return EOF;
    }
    return OSAL_SystemFileIO().flush(file);
}

int FakeFsync(int fd)
{
    if (const int error = Chosen(FileCall::Fsync)) {
        errno = error;
        return -1;
    }
    return OSAL_SystemFileIO().fsync(fd);
}

int FakeLink(int fd, const char* path)
{
    if (const int error = Chosen(FileCall::Link)) {
        errno = error;
        return -1;
    }
    return OSAL_SystemFileIO().link(fd, path);
}

int FakeRename(const char* from, const char* to)
{
    if (const int error = Chosen(FileCall::Rename)) {
        errno = error;
        return -1;
    }
    return OSAL_SystemFileIO().rename(from, to);
}

int FakeRemove(const char* path)
{
    if (const int error = Chosen(FileCall::Remove)) {
        errno = error;
        return -1;
    }
    return OSAL_SystemFileIO().remove(path);
}

long long FakeSize(int fd)
{
    if (const int error = Chosen(FileCall::Size)) {
        errno = error;
        return -1;
    }
    return OSAL_SystemFileIO().size(fd);
}

// A chosen failure comes first, then the answer set by setFreeSpace, where 0 means a full disk,
// then the system's.
long long FakeSpace(const char* folder)
{
    if (const int error = Chosen(FileCall::Space)) {
        errno = error;
        return -1;
    }
    const long long space = g_state.space;
    return space >= 0 ? space : OSAL_SystemFileIO().space(folder);
}

}  // namespace

const char* fileCallName(FileCall call)
{
    static const char* const names[kKinds] = {"open",   "read",   "write", "flush", "fsync", "close",
                                               "link",   "rename", "remove", "size", "space"};
    const int i = static_cast<int>(call);
    return i >= 0 && i < kKinds ? names[i] : "?";
}

FileFaults::FileFaults()
{
    // Before the table is swapped, so that the first call through it is number 1.
    reset();
    OSAL_oFileIO = OSAL_FILEIO{FakeOpen,  FakeRead,   FakeWrite,  FakeFlush, FakeFsync, FakeClose,
                               FakeLink,  FakeRename, FakeRemove, FakeSize,  FakeSpace};
}

FileFaults::~FileFaults()
{
    OSAL_oFileIO = OSAL_SystemFileIO();
    reset();
}

// Needs a moment with no write under way, since FakeWrite takes its own mark in writing back
// afterwards. The limit and error of the folder rule may stay, as an empty fullFolder switches it
// off.
void FileFaults::reset()
{
    for (auto& c : g_state.counts) c = 0;
    std::lock_guard<std::mutex> lock(g_state.lock);
    g_state.chosen.clear();
    g_state.chosenWrites.clear();
    g_state.writesOf.clear();
    g_state.openRules.clear();
    g_state.openLog.clear();
    g_state.readLog.clear();
    g_state.space = -1;
    g_state.writeDelay = 0;
    g_state.writing.clear();
    g_state.closedWhileWriting = 0;
    g_state.fullFolder.clear();
    g_state.taken.clear();
}

// n counts from the reset, not from this call: after two writes, 3 means the next one, and a
// number already passed never fires.
void FileFaults::failCall(FileCall call, long n, int error)
{
    std::lock_guard<std::mutex> lock(g_state.lock);
    g_state.chosen[{static_cast<int>(call), n}] = error;
}

void FileFaults::failWritesIn(const std::string& folder, size_t bytes, int error)
{
    // NameOf yields resolved paths, so a folder reached through a symbolic link has to be resolved
    // too or it would never match. realpath allocates its result, and free accepts the null of a
    // failed call.
    char* real = ::realpath(folder.c_str(), nullptr);
    std::lock_guard<std::mutex> lock(g_state.lock);
    g_state.fullFolder = real ? real : folder;
    std::free(real);
    g_state.fullAfter = bytes;
    g_state.fullError = error;
    g_state.taken.clear();
}

void FileFaults::failWriteOf(size_t bytes, long n, int error)
{
    std::lock_guard<std::mutex> lock(g_state.lock);
    g_state.chosenWrites[{bytes, n}] = error;
}

void FileFaults::failOpens(int flags, int error, long times)
{
    std::lock_guard<std::mutex> lock(g_state.lock);
    g_state.openRules.push_back(State::OpenRule{flags, error, times});
}

void FileFaults::setFreeSpace(long long bytes) { g_state.space = bytes; }

long FileFaults::calls(FileCall call) const { return g_state.counts[static_cast<int>(call)]; }

std::vector<std::string> FileFaults::readFiles() const
{
    std::lock_guard<std::mutex> lock(g_state.lock);
    return g_state.readLog;
}

long FileFaults::opensWith(int flags) const
{
    std::lock_guard<std::mutex> lock(g_state.lock);
    long n = 0;
    for (int f : g_state.openLog)
        if ((f & flags) == flags) ++n;
    return n;
}

void FileFaults::setWriteDelay(unsigned microseconds) { g_state.writeDelay = microseconds; }

long FileFaults::closedWhileWriting() const { return g_state.closedWhileWriting; }

FileSizeLimit::FileSizeLimit(rlim_t bytes) : m_oSaved(), m_pHandler(nullptr), m_bOk(false)
{
    if (getrlimit(RLIMIT_FSIZE, &m_oSaved) != 0) return;
    // Ignored before the limit drops, because the default action of SIGXFSZ ends the process
    // instead of letting the write return EFBIG.
    m_pHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = m_oSaved;
    // Only the soft limit moves; the hard one stays, so the destructor can raise it again without
    // privileges.
    limit.rlim_cur = bytes;
    m_bOk = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    // In this order, so that the old handler is not back while the low limit still holds.
    setrlimit(RLIMIT_FSIZE, &m_oSaved);
    signal(SIGXFSZ, m_pHandler);
}

}  // namespace qbtest
