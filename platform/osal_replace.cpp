// Atomic replacement of a file (see osal_replace.h).
#include "osal_replace.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "osal.h"
#include "osal_internal.h"

const char OSAL_REPLACEMENT_PREFIX[] = ".quillbox-";
const char OSAL_REPLACEMENT_SUFFIX[] = ".new";

namespace {

std::string RealPath(const char* path)
{
    std::string p(path ? path : "");
    if (char* real = path ? ::realpath(path, nullptr) : nullptr) {
        p = real;
        std::free(real);
    }
    return p;
}

// The folder, a '/', the prefix, this process's id and '-': the stem of every new name.
std::string Stem(const std::string& folder)
{
    return folder + (folder.empty() || folder.back() != '/' ? "/" : "") + OSAL_REPLACEMENT_PREFIX +
           std::to_string(static_cast<long>(::getpid())) + "-";
}

// The writer's lock on its new file, held while the file is open (a file of a writer that
// died is free).  The name alone does not tell a live writer on another machine.
void Lock(FILE* file)
{
    (void)::flock(::fileno(file), LOCK_EX | LOCK_NB);
}

// A file replaced by a rename keeps its blocks while a descriptor holds it; the last close
// frees them, which for a large file (and on a file system that discards what it frees)
// takes tens of milliseconds.  The descriptor opened before the rename is closed on a thread
// of its own, so the caller does not wait for that.
int HoldReplaced(const std::string& path)
{
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
}

void ReleaseReplaced(int fd)
{
    if (fd < 0) return;
    try {
        std::thread([fd] { ::close(fd); }).detach();
    } catch (...) {
        ::close(fd);  // no thread to be had: close it here
    }
}

// An unnamed file can be named later only through its entry in /proc.
bool CanNameUnnamed()
{
    return ::access("/proc/self/fd", X_OK) == 0;
}

// Gives the unnamed new file a name beside the target: false when no name could be made.
bool NameUnnamed(OSAL_REPLACEMENT& r, const std::string& folder)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[8];
        osal_RandomSuffix(suffix);
        suffix[7] = 0;
        const std::string name = Stem(folder) + suffix + OSAL_REPLACEMENT_SUFFIX;
        if (OSAL_oFileIO.link(::fileno(r.file), name.c_str()) == 0) {
            r.path = r.shown = name;
            return true;
        }
        if (errno != EEXIST) break;
    }
    r.Fail(OSAL_STAGE_LINK, errno);
    return false;
}

// Fails the replacement at a step: the new file is removed, the errno of the failing call kept.
bool FailAt(OSAL_REPLACEMENT& r, OSAL_REPLACE_STAGE stage)
{
    r.Fail(stage, errno);
    OSAL_DiscardReplacement(r);
    return false;
}

// Whether a replacement may be committed: it has its file and no failure yet (else it is
// discarded).
bool CanCommit(OSAL_REPLACEMENT& r)
{
    if (r.file && r.stage == OSAL_STAGE_NONE) return true;
    if (!r.file) r.Fail(OSAL_STAGE_RENAME, EBADF);
    OSAL_DiscardReplacement(r);
    return false;
}

// A name put in a folder is durable once the folder is (best effort: the name is there either
// way).
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

long OSAL_ReplacementOwner(const char* name)
{
    return OSAL_OwnerInName(name, OSAL_REPLACEMENT_PREFIX, 7, OSAL_REPLACEMENT_SUFFIX);
}

int OSAL_RemoveStaleReplacements(const char* folder)
{
    DIR* dir = folder ? ::opendir(folder) : nullptr;
    if (!dir) return 0;
    int removed = 0;
    const std::string base = std::string(folder) + (*folder && folder[std::strlen(folder) - 1] == '/' ? "" : "/");
    while (dirent* entry = ::readdir(dir)) {
        const long owner = OSAL_ReplacementOwner(entry->d_name);
        if (owner == 0 || owner == static_cast<long>(::getpid())) continue;
        if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to ask
        const std::string path = base + entry->d_name;
        const int fd = OSAL_oFileIO.open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0);
        if (fd < 0) continue;
        struct stat st;
        // A writer elsewhere (another machine on a shared folder) still holds its lock.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && OSAL_oFileIO.remove(path.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

std::string OSAL_TargetFolder(const char* path)
{
    const std::string p = RealPath(path);
    const size_t slash = p.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

bool OSAL_CanReplace(const char* path)
{
    struct stat st;
    if (!path || ::stat(path, &st) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

bool OSAL_MayWrite(const char* path)
{
    struct stat st;
    if (!path || ::stat(path, &st) != 0) return true;  // nothing there (yet)
    if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) {
        errno = EACCES;
        return false;
    }
    const int fd = OSAL_oFileIO.open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
    if (fd < 0) return errno != EACCES && errno != EPERM && errno != EROFS && errno != ETXTBSY;
    ::close(fd);
    return true;
}

bool OSAL_BeginReplacementIn(const char* folder, OSAL_REPLACEMENT& r)
{
    OSAL_DiscardReplacement(r);
    r = OSAL_REPLACEMENT();
    const std::string where = (folder && *folder) ? folder : ".";
    if (CanNameUnnamed()) {
        const int fd = OSAL_oFileIO.open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            r.file = ::fdopen(fd, "w+b");
            if (r.file) {
                Lock(r.file);
                return true;
            }
            ::close(fd);
        }
    }
    std::string name;
    const int fd = osal_CreateUniqueFile(Stem(where), OSAL_REPLACEMENT_SUFFIX, 0600, &name);  // exclusive, empty
    if (fd < 0) {
        r.Fail(OSAL_STAGE_CREATE, errno);
        return false;
    }
    r.path = r.shown = name;
    r.file = ::fdopen(fd, "w+b");
    if (!r.file) {
        const int error = errno;
        ::close(fd);
        OSAL_oFileIO.remove(name.c_str());
        r.path.clear();
        r.Fail(OSAL_STAGE_CREATE, error);
        return false;
    }
    Lock(r.file);
    return true;
}

bool OSAL_BeginReplacement(const char* target, OSAL_REPLACEMENT& r)
{
    const bool replaceable = OSAL_CanReplace(target);
    if (!replaceable || !OSAL_MayWrite(target)) {
        const int error = replaceable ? errno : EINVAL;
        OSAL_DiscardReplacement(r);
        r = OSAL_REPLACEMENT();
        r.Fail(OSAL_STAGE_TARGET, error);
        return false;
    }
    return OSAL_BeginReplacementIn(OSAL_TargetFolder(target).c_str(), r);
}

std::string OSAL_ReplacementPath(const OSAL_REPLACEMENT& r)
{
    if (!r.path.empty()) return r.path;
    return r.file ? "/proc/self/fd/" + std::to_string(::fileno(r.file)) : std::string();
}

bool OSAL_WriteReplacement(OSAL_REPLACEMENT& r, const void* data, size_t n)
{
    if (!r.file) {
        r.Fail(OSAL_STAGE_WRITE, EBADF);
        return false;
    }
    if (n == 0) return true;
    errno = 0;
    if (OSAL_FWrite(data, 1, n, r.file) == n) return true;
    r.Fail(OSAL_STAGE_WRITE, errno ? errno : EIO);
    return false;
}

bool OSAL_CommitReplacement(OSAL_REPLACEMENT& r, const char* target, bool keepMode)
{
    if (!CanCommit(r)) return false;
    const std::string real = RealPath(target);
    struct stat st;
    if (keepMode && ::stat(real.c_str(), &st) == 0) (void)::fchmod(::fileno(r.file), st.st_mode & 07777);
    if ((r.durable ? OSAL_FSync(r.file) : OSAL_FFlush(r.file)) != 0) return FailAt(r, OSAL_STAGE_FLUSH);
    const std::string folder = OSAL_TargetFolder(real.c_str());
    if (r.path.empty() && !NameUnnamed(r, folder)) {
        OSAL_DiscardReplacement(r);
        return false;
    }
    const int closed = OSAL_FClose(r.file);
    r.file = nullptr;
    if (closed != 0) return FailAt(r, OSAL_STAGE_FLUSH);
    const int replaced = HoldReplaced(real);
    if (OSAL_oFileIO.rename(r.path.c_str(), real.c_str()) != 0) {
        if (replaced >= 0) ::close(replaced);
        return FailAt(r, OSAL_STAGE_RENAME);
    }
    if (r.keepReplaced) {
        OSAL_ReleaseReplaced(r);  // one held before
        r.replaced = replaced;
    } else {
        ReleaseReplaced(replaced);
    }
    r.path.clear();
    if (r.durable) SyncFolder(folder);
    return true;
}

bool OSAL_CommitReplacementAsNew(OSAL_REPLACEMENT& r, const char* target)
{
    if (!CanCommit(r)) return false;
    if (OSAL_FSync(r.file) != 0) return FailAt(r, OSAL_STAGE_FLUSH);
    // link(2) never replaces: a name taken meanwhile fails with EEXIST, and another may be tried.
    if (OSAL_oFileIO.link(::fileno(r.file), target) != 0) {
        if (errno == EEXIST) return false;
        return FailAt(r, OSAL_STAGE_RENAME);
    }
    const int closed = OSAL_FClose(r.file);
    r.file = nullptr;
    if (!r.path.empty()) OSAL_oFileIO.remove(r.path.c_str());  // the name it was written under
    r.path.clear();
    if (closed != 0) {
        r.Fail(OSAL_STAGE_FLUSH, errno);
        OSAL_oFileIO.remove(target);
        return false;
    }
    SyncFolder(OSAL_TargetFolder(target));
    return true;
}

void OSAL_ReleaseReplaced(OSAL_REPLACEMENT& r)
{
    ReleaseReplaced(r.replaced);
    r.replaced = -1;
}

void OSAL_DiscardReplacement(OSAL_REPLACEMENT& r)
{
    OSAL_ReleaseReplaced(r);
    if (r.file) OSAL_FClose(r.file);
    r.file = nullptr;
    if (!r.path.empty()) OSAL_oFileIO.remove(r.path.c_str());
    r.path.clear();
}
