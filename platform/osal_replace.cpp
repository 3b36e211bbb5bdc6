// Atomic replacement of a file (see osal_replace.h).
#include "osal_replace.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "osal.h"
#include "osal_internal.h"

const char OSAL_REPLACEMENT_PREFIX[] = "DB";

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

// The folder, a '/' and the prefix: the stem of every new file's name.
std::string Stem(const std::string& folder)
{
    return folder + (folder.empty() || folder.back() != '/' ? "/" : "") + OSAL_REPLACEMENT_PREFIX;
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
        const std::string name = Stem(folder) + suffix;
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

}  // namespace

std::string OSAL_TargetFolder(const char* path)
{
    const std::string p = RealPath(path);
    const size_t slash = p.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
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
            if (r.file) return true;
            ::close(fd);
        }
    }
    std::string name;
    const int fd = osal_CreateUniqueFile(Stem(where), 0600, &name);  // exclusive, empty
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
    return true;
}

bool OSAL_BeginReplacement(const char* target, OSAL_REPLACEMENT& r)
{
    return OSAL_BeginReplacementIn(OSAL_TargetFolder(target).c_str(), r);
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
    if (!r.file || r.stage != OSAL_STAGE_NONE) {
        if (!r.file) r.Fail(OSAL_STAGE_RENAME, EBADF);
        OSAL_DiscardReplacement(r);
        return false;
    }
    const std::string real = RealPath(target);
    struct stat st;
    if (keepMode && ::stat(real.c_str(), &st) == 0) (void)::fchmod(::fileno(r.file), st.st_mode & 07777);
    if (OSAL_FSync(r.file) != 0) return FailAt(r, OSAL_STAGE_FLUSH);
    const std::string folder = OSAL_TargetFolder(real.c_str());
    if (r.path.empty() && !NameUnnamed(r, folder)) {
        OSAL_DiscardReplacement(r);
        return false;
    }
    const int closed = OSAL_FClose(r.file);
    r.file = nullptr;
    if (closed != 0) return FailAt(r, OSAL_STAGE_FLUSH);
    if (OSAL_oFileIO.rename(r.path.c_str(), real.c_str()) != 0) return FailAt(r, OSAL_STAGE_RENAME);
    r.path.clear();
    // The rename is durable once the folder is; the file is in place either way.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
    return true;
}

void OSAL_DiscardReplacement(OSAL_REPLACEMENT& r)
{
    if (r.file) OSAL_FClose(r.file);
    r.file = nullptr;
    if (!r.path.empty()) OSAL_oFileIO.remove(r.path.c_str());
    r.path.clear();
}
