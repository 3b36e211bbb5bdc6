// Operating-system layer (Linux): time, text, stdio files, temporary files, moving files.
#include "osal.h"

#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "osal_internal.h"

// ---------------------------------------------------------------------------------------
// Time

long long OSAL_Time(long long* out)
{
    struct timespec now;
    long long seconds = 0;
    // The plain clock of time() stands in when clock_gettime fails, so the caller gets a value
    // either way.
    if (clock_gettime(CLOCK_REALTIME, &now) == 0)
        seconds = static_cast<long long>(now.tv_sec);
    else
        seconds = static_cast<long long>(time(nullptr));
    if (out)
        *out = seconds;
    return seconds;
}

// Second 0 becomes 116444736000000000. Second -1 wraps as an unsigned product, and adding the
// epoch wraps it back to 116444735990000000, so times before 1970 come out right. A null out is
// ignored.
void OSAL_UnixTimeToFileTime(long long seconds, OSAL_FILETIME* out)
{
    if (!out)
        return;
    // Unsigned arithmetic: defined for every input (out-of-range values wrap).
    u64 value = static_cast<u64>(seconds) * 10000000ULL + OSAL_FILETIME_UNIX_EPOCH;
    *out = OSAL_U64ToFileTime(value);
}

long long OSAL_FileTimeToUnixTime(const OSAL_FILETIME* time)
{
    if (!time)
        return 0;
    u64 value = OSAL_FileTimeToU64(time);
    // Division cut toward zero on both sides of the Unix epoch.
    if (value >= OSAL_FILETIME_UNIX_EPOCH)
        return static_cast<long long>((value - OSAL_FILETIME_UNIX_EPOCH) / 10000000ULL);
    // Subtracting the smaller from the larger keeps the unsigned difference from wrapping. A value
    // 15000000 intervals before the epoch gives 1 after the division, so -1 is returned.
    return -static_cast<long long>((OSAL_FILETIME_UNIX_EPOCH - value) / 10000000ULL);
}

void OSAL_AdjustFileTime(OSAL_FILETIME* time)
{
    if (!time)
        return;
    long long seconds = OSAL_FileTimeToUnixTime(time);
    // Integer division drops the odd second: 7 becomes 6 and -7 becomes -6. Any fraction of a
    // second has already gone in the conversion above.
    seconds = (seconds / 2) * 2;
    OSAL_UnixTimeToFileTime(seconds, time);
}

const char* OSAL_ReadableFileTime(const OSAL_FILETIME* time)
{
    static thread_local char buffer[64];
    // Emptied first, so that a null time or a failed conversion returns "" and not the text of the
    // previous call.
    buffer[0] = 0;
    if (!time)
        return buffer;
    time_t seconds = static_cast<time_t>(OSAL_FileTimeToUnixTime(time));
    struct tm local;
    if (!localtime_r(&seconds, &local))
        return buffer;
    // struct tm counts years from 1900 and months from 0, hence the two additions.
    snprintf(buffer, sizeof buffer, "%04d-%02d-%02d, %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
             local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return buffer;
}

// ---------------------------------------------------------------------------------------
// Text

int osal_DecodeUTF8(const unsigned char* p, size_t n, u32* cp)
{
    // The result is the number of bytes used (1 to 4), 0 for no input and -1 for invalid input.
    // *cp is written only on success, and callers advance by the result, so they must stop at 0 or
    // below.
    if (n == 0)
        return 0;
    unsigned char c = p[0];
    if (c < 0x80) {
        *cp = c;
        return 1;
    }
    size_t len;
    u32 value, min;
    // Lead bytes C0 and C1 could only start overlong forms, F5 and above would pass 0x10FFFF, and
    // 80 to BF are continuation bytes. They all fall through to the -1 below.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        value = c & 0x1F;
        // The smallest code point that needs this length; the final check uses it to refuse
        // overlong forms.
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        value = c & 0x0F;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        value = c & 0x07;
        min = 0x10000;
    } else {
        return -1;
    }
    // Checked before the loop, so that a sequence cut off by the end of the text is refused
    // without reading past n.
    if (len > n)
        return -1;
    for (size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return -1;
        // Each continuation byte adds six bits. For E2 82 AC the value goes from 0x2 to 0x82 to
        // 0x20AC.
        value = (value << 6) | (p[i] & 0x3F);
    }
    // E0 80 80 decodes to 0, below its min of 0x800, and is refused as overlong. F4 90 80 80 gives
    // 0x110000, beyond the last code point, and D800 to DFFF are surrogates, which UTF-8 may not
    // carry.
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return -1;
    *cp = value;
    return static_cast<int>(len);
}

wchar_t* OSAL_ConvertUTF8toWChar(const char* text)
{
    if (!text || !*text)
        return nullptr;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    size_t n = strlen(text);
    // Every character takes at least one byte, so n + 1 wide characters are always enough.
    wchar_t* out = new wchar_t[n + 1];
    size_t count = 0;
    for (size_t i = 0; i < n;) {
        u32 cp = 0;
        int len = osal_DecodeUTF8(p + i, n - i, &cp);
        // One invalid sequence gives up the whole conversion: the partial copy is freed here, so
        // the caller has nothing to release.
        if (len <= 0) {
            delete[] out;
            return nullptr;
        }
        // wchar_t has 32 bits on Linux, so each code point fills exactly one element and needs no
        // surrogate pair.
        out[count++] = static_cast<wchar_t>(cp);
        i += static_cast<size_t>(len);
    }
    out[count] = 0;
    return out;
}

bool OSAL_IsBinaryData(const unsigned char* data, unsigned n)
{
    if (!data || data[n] != 0)
        return true;
    // Only the bytes before the first NUL are decoded; what lies between that NUL and data[n] does
    // not affect the result. With a NUL at the very start the loop is skipped and the data counts
    // as text.
    size_t len = strnlen(reinterpret_cast<const char*>(data), n);
    for (size_t i = 0; i < len;) {
        u32 cp = 0;
        int step = osal_DecodeUTF8(data + i, len - i, &cp);
        if (step <= 0)
            return true;
        i += static_cast<size_t>(step);
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// The file I/O table

namespace {

int SystemOpen(const char* path, int flags, unsigned mode)
{
    int fd;
    // A signal can interrupt open before it finishes; that is no real failure, so the call is
    // repeated.
    do {
        fd = ::open(path, flags, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    return fd;
}

size_t SystemRead(void* buffer, size_t size, size_t count, FILE* file)
{
    return fread(buffer, size, count, file);
}

size_t SystemWrite(const void* buffer, size_t size, size_t count, FILE* file)
{
    return fwrite(buffer, size, count, file);
}

int SystemFlush(FILE* file)
{
    return fflush(file);
}

int SystemFsync(int fd)
{
    return ::fsync(fd);
}

int SystemClose(FILE* file)
{
    return fclose(file);
}

int SystemLink(int fd, const char* path)
{
    // An unnamed file (O_TMPFILE) gets its name through its entry in /proc.
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    // The /proc entry is a symbolic link. AT_SYMLINK_FOLLOW makes linkat name the file behind it
    // instead of the link itself. Unlike rename, linkat fails with EEXIST when path already
    // exists.
    return ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path, AT_SYMLINK_FOLLOW);
}

int SystemRename(const char* from, const char* to)
{
    return ::rename(from, to);
}

int SystemRemove(const char* path)
{
    return ::unlink(path);
}

long long SystemSize(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return -1;
    return static_cast<long long>(st.st_size);
}

long long SystemSpace(const char* folder)
{
    struct statvfs st;
    if (!folder || ::statvfs(folder, &st) != 0)
        return -1;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. The count is
    // widened to 64 bits before the multiplication.
    return static_cast<long long>(static_cast<u64>(st.f_bavail) * st.f_frsize);
}

const OSAL_FILEIO kSystemFileIO = {SystemOpen,   SystemRead,   SystemWrite, SystemFlush,
                                   SystemFsync,  SystemClose,  SystemLink,  SystemRename,
                                   SystemRemove, SystemSize,   SystemSpace};

}  // namespace

// A modifiable copy of the constant table: replacing an entry here leaves kSystemFileIO intact, so
// OSAL_SystemFileIO can still supply the original entries.
OSAL_FILEIO OSAL_oFileIO = kSystemFileIO;

const OSAL_FILEIO& OSAL_SystemFileIO()
{
    return kSystemFileIO;
}

FILE* OSAL_FOpen(const char* path, const char* mode)
{
    if (!path || !mode || !*mode) {
        errno = EINVAL;
        return nullptr;
    }
    // The '+' may stand anywhere after the first letter, so "r+b" and "rb+" mean the same.
    const bool plus = strchr(mode, '+') != nullptr;
    int flags;
    const char* streamMode;
    switch (mode[0]) {
    case 'r':
        flags = plus ? O_RDWR : O_RDONLY;
        streamMode = plus ? "r+" : "r";
        break;
    case 'w':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        streamMode = plus ? "w+" : "w";
        break;
    case 'a':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        streamMode = plus ? "a+" : "a";
        break;
    default:
        errno = EINVAL;
        return nullptr;
    }
    // The streamMode given to fdopen carries neither 'e' nor 'x'. Both must act while the file is
    // being opened, so they become open flags here.
    if (strchr(mode, 'e'))
        flags |= O_CLOEXEC;
    if (strchr(mode, 'x'))
        flags |= O_EXCL;
    const int fd = OSAL_oFileIO.open(path, flags, 0666);
    if (fd < 0)
        return nullptr;
    FILE* file = fdopen(fd, streamMode);
    if (!file) {
        // close may change errno, so the reason fdopen failed is kept across it for the caller.
        const int saved = errno;
        ::close(fd);
        errno = saved;
    }
    return file;
}

int OSAL_FSync(FILE* file)
{
    // fsync covers only data that has reached the kernel. Bytes still in the stream's buffer would
    // be missed without the flush, so a failed flush ends the call.
    if (!file || OSAL_oFileIO.flush(file) != 0)
        return -1;
    return OSAL_oFileIO.fsync(fileno(file));
}

long long OSAL_FSize(FILE* file)
{
    return file ? OSAL_oFileIO.size(fileno(file)) : -1;
}

// ---------------------------------------------------------------------------------------
// Files

FILE* OSAL_CreateFile(bool write, bool create, const char* path)
{
    if (!path)
        return nullptr;
    // create takes precedence over write: a new file is opened for reading and writing whatever
    // write says. The 'e' keeps the descriptor from programs started later.
    const char* mode = create ? "w+be" : (write ? "r+be" : "rbe");
    return OSAL_FOpen(path, mode);
}

u32 OSAL_ReadFile(void* buffer, unsigned size, unsigned count, FILE* file)
{
    // The product is formed in 64 bits, because 65536 items of 65536 bytes would wrap to 0 in 32.
    // A total of 0xFFFFFFFF is refused as well, since that value reports failure.
    u64 total = static_cast<u64>(size) * count;
    if (!file || (!buffer && total) || total >= 0xFFFFFFFFULL)
        return 0xFFFFFFFFu;
    // An empty transfer succeeds without touching the stream, and a null buffer is allowed for it.
    if (total == 0)
        return 0;
    if (OSAL_FRead(buffer, size, count, file) != count)
        return 0xFFFFFFFFu;
    return static_cast<u32>(total);
}

u32 OSAL_WriteFile(const void* buffer, unsigned size, unsigned count, FILE* file)
{
    u64 total = static_cast<u64>(size) * count;
    if (!file || (!buffer && total) || total >= 0xFFFFFFFFULL)
        return 0xFFFFFFFFu;
    if (total == 0)
        return 0;
    // A full count may only mean that the stream has buffered the data; an error such as a full
    // disk can still appear at the flush or close.
    if (OSAL_FWrite(buffer, size, count, file) != count)
        return 0xFFFFFFFFu;
    return static_cast<u32>(total);
}

int OSAL_CloseFile(FILE* file)
{
    if (!file)
        return EOF;
    return OSAL_FClose(file);
}

long long OSAL_GetFileSize(FILE* file)
{
    if (!file)
        return -1;
    // Bytes still in the stream's buffer are not yet part of the size that fstat reports.
    OSAL_FFlush(file);
    return OSAL_FSize(file);
}

bool OSAL_SetFileDate(FILE* file, const OSAL_FILETIME* time)
{
    if (!file || !time)
        return false;
    // Buffered data written after futimens would move the modification time to the present again,
    // so it goes out first.
    if (OSAL_FFlush(file) != 0)
        return false;
    int fd = fileno(file);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        return false;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // access time stays
    times[1].tv_sec = static_cast<time_t>(OSAL_FileTimeToUnixTime(time));
    times[1].tv_nsec = 0;
    return futimens(fd, times) == 0;
}

// Seven characters from the kernel's random bytes.
void osal_RandomSuffix(char* out7)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[7];
    size_t have = 0;
    // getrandom may deliver fewer bytes than asked for or be interrupted by a signal; the loop
    // then asks for the rest.
    while (have < sizeof bytes) {
        ssize_t got = getrandom(bytes + have, sizeof bytes - have, 0);
        if (got > 0) {
            have += static_cast<size_t>(got);
        } else if (got < 0 && errno != EINTR) {
            // No kernel randomness: fall back to a clock-based mix; O_EXCL still keeps
            // the name unique.
            struct timespec ts;
            clock_gettime(CLOCK_MONOTONIC, &ts);
            u64 mix = static_cast<u64>(ts.tv_nsec) ^ (static_cast<u64>(ts.tv_sec) << 20) ^
                      (static_cast<u64>(getpid()) << 40);
            // Bytes already received from the kernel are kept and only the remaining ones are
            // filled. The top byte is taken because it depends on all lower bits of mix.
            for (size_t i = have; i < sizeof bytes; ++i) {
                mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
                bytes[i] = static_cast<unsigned char>(mix >> 56);
            }
            have = sizeof bytes;
        }
    }
    // 62 characters: a byte mod 62 is close enough to even for names.
    for (size_t i = 0; i < 7; ++i)
        out7[i] = alphabet[bytes[i] % 62];
}

int osal_CreateUniqueFile(const std::string& stem, mode_t mode, std::string* name)
{
    return osal_CreateUniqueFile(stem, "", mode, name);
}

// Returns an open descriptor that the caller must close, and sets *name only on success. O_EXCL
// makes the test for an existing name and the creation a single step, so two processes cannot both
// get the same file.
int osal_CreateUniqueFile(const std::string& stem, const char* suffix, mode_t mode, std::string* name)
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // osal_RandomSuffix writes seven characters and no terminator; the eighth place is for the
        // NUL.
        char random[8];
        osal_RandomSuffix(random);
        random[7] = 0;
        std::string candidate = stem + random + (suffix ? suffix : "");
        int fd = OSAL_oFileIO.open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) {
            *name = candidate;
            return fd;
        }
        // Only a taken name or an interrupted call is worth another try. A missing folder or a
        // refused permission would fail the same way each time.
        if (errno != EEXIST && errno != EINTR)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

char* OSAL_GetTempFileName(const char* folder, const char* prefix)
{
    if (!folder || !*folder)
        return nullptr;
    std::string stem = folder;
    if (stem.back() != '/')
        stem += '/';
    if (prefix)
        stem += prefix;
    std::string name;
    int fd = osal_CreateUniqueFile(stem, 0600, &name);
    if (fd < 0)
        return nullptr;
    close(fd);
    char* out = new char[name.size() + 1];
    memcpy(out, name.c_str(), name.size() + 1);
    return out;
}

// The private temporary folder.
static std::mutex s_tempMutex;
// Empty means that no folder exists at present. It is read and changed under s_tempMutex, and
// OSAL_GetPrivateTempDir hands out a pointer into this very string.
static std::string s_tempDir;
// Stays true when the folder is removed and made again, so the exit handler is registered once.
static bool s_atExitRegistered = false;

// Folders arrive after their contents because of FTW_DEPTH, so rmdir finds them empty. The result
// is 0 even when a removal fails, since any other value would stop the walk and leave the rest
// behind.
static int osal_RemoveEntry(const char* path, const struct stat*, int flag, struct FTW*)
{
    if (flag == FTW_DP || flag == FTW_D)
        rmdir(path);
    else
        unlink(path);
    return 0;
}

void OSAL_RemoveTree(const std::string& path)
{
    // The empty path is what OSAL_RemovePrivateTempDir passes when no folder was made. 16 limits
    // the directories held open at once, not the depth of the tree.
    if (!path.empty())
        nftw(path.c_str(), osal_RemoveEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

const char OSAL_RUN_TEMPDIR_PREFIX[] = "quillbox-";

// For "quillbox-1234-AbC9xZ" with prefix "quillbox-", 6 random characters and no suffix, the
// length is 20, the dash is at 20 - 0 - 6 - 1 = 13, and the digits are the four characters from 9
// on: 1234.
long OSAL_OwnerInName(const char* name, const char* prefix, size_t randomChars, const char* suffix)
{
    if (!name || !prefix || !suffix) return 0;
    const std::string n = name;
    const size_t front = std::strlen(prefix), back = std::strlen(suffix);
    // The shortest valid name has one digit and one dash between prefix and random part. Testing
    // the length first keeps the subtractions below from wrapping.
    if (n.size() < front + 1 + 1 + randomChars + back || n.compare(0, front, prefix) != 0 ||
        n.compare(n.size() - back, back, suffix) != 0)
        return 0;
    const size_t dash = n.size() - back - randomChars - 1;
    if (n[dash] != '-') return 0;
    for (size_t i = dash + 1; i < dash + 1 + randomChars; ++i) {
        const char c = n[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return 0;
    }
    const std::string digits = n.substr(front, dash - front);
    // At most ten digits always fit a long long, so stoll cannot throw. A number such as
    // 9999999999 gets through here and is refused by the range test at the end.
    if (digits.empty() || digits.size() > 10 || digits[0] == '0') return 0;
    for (char c : digits)
        if (c < '0' || c > '9') return 0;
    const long long pid = std::stoll(digits);
    return pid > 0 && pid <= 0x7FFFFFFF ? static_cast<long>(pid) : 0;
}

std::string OSAL_MakeRunTempDir(const std::string& root)
{
    std::string pattern = root;
    // "/tmp///" is cut to "/tmp", while a lone "/" is kept.
    while (pattern.size() > 1 && pattern.back() == '/')
        pattern.pop_back();
    pattern += '/';
    pattern += OSAL_RUN_TEMPDIR_PREFIX;
    pattern += std::to_string(static_cast<long long>(getpid()));
    pattern += "-XXXXXX";
    // mkdtemp replaces the X characters inside the string itself, so pattern holds the real folder
    // name afterwards.
    if (!mkdtemp(&pattern[0]))
        return std::string();
    // The umask can take owner bits away from the mode mkdtemp uses; this puts them back.
    chmod(pattern.c_str(), 0700);
    return pattern;
}

static void osal_RemoveTempDirAtExit()
{
    OSAL_RemovePrivateTempDir();
}

const char* OSAL_GetPrivateTempDir()
{
    // Held until the return, so that two threads making the first call together get one folder and
    // not two.
    std::lock_guard<std::mutex> lock(s_tempMutex);
    if (!s_tempDir.empty())
        return s_tempDir.c_str();
    const char* base = getenv("TMPDIR");
    // A relative TMPDIR is ignored, because its meaning would change with the working directory.
    const std::string root = (base && *base == '/') ? base : "/tmp";
    std::string made = OSAL_MakeRunTempDir(root);
    // An unusable TMPDIR falls back to /tmp, which is not tried a second time when it was the root
    // already.
    if (made.empty() && root != "/tmp")
        made = OSAL_MakeRunTempDir("/tmp");
    if (made.empty())
        return nullptr;
    s_tempDir = made;
    if (!s_atExitRegistered) {
        s_atExitRegistered = true;
        atexit(osal_RemoveTempDirAtExit);
    }
    return s_tempDir.c_str();
}

void OSAL_RemovePrivateTempDir()
{
    std::lock_guard<std::mutex> lock(s_tempMutex);
    OSAL_RemoveTree(s_tempDir);
    s_tempDir.clear();
}

// ---------------------------------------------------------------------------------------
// Moving and removing files

static bool osal_WriteAll(int fd, const unsigned char* data, size_t n)
{
    // write may take only part of the data: if 60 of 100 bytes go out, the next round sends the
    // other 40.
    while (n > 0) {
        ssize_t done = write(fd, data, n);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // No progress counts as failure, otherwise the loop might never end.
        if (done == 0)
            return false;
        data += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}

bool OSAL_MoveByCopy(const char* from, const char* to)
{
    if (!from || !to || !*from || !*to)
        return false;
    int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st;
    // Only regular files are copied. Mode and times come from the open descriptor, so they belong
    // to the file actually being read.
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        return false;
    }
    std::string target = to;
    size_t slash = target.rfind('/');
    // The partial copy lies beside the target, so the final rename stays on one volume. "/a/b.txt"
    // gives the stem "/a/", and a bare file name gives an empty one, meaning the current folder.
    std::string stem = (slash == std::string::npos) ? std::string() : target.substr(0, slash + 1);
    std::string partial;
    int out = osal_CreateUniqueFile(stem + ".qbmove", 0600, &partial);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    static const size_t kChunk = 65536;
    unsigned char* chunk = new unsigned char[kChunk];
    for (;;) {
        ssize_t got = read(in, chunk, kChunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (got == 0)
            break;
        if (!osal_WriteAll(out, chunk, static_cast<size_t>(got))) {
            ok = false;
            break;
        }
    }
    delete[] chunk;
    close(in);
    // The copy has mode 0600 while it is filled and takes the source's permissions only once
    // complete.
    if (ok && fchmod(out, st.st_mode & 07777) != 0)
        ok = false;
    if (ok) {
        // Set after the last write, which would otherwise replace the modification time.
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (futimens(out, times) != 0)
            ok = false;
    }
    // The data must be on disk before the rename; otherwise a crash could leave the target's name
    // on an incomplete file.
    if (ok && OSAL_oFileIO.fsync(out) != 0)
        ok = false;
    // Runs after earlier failures too, so the descriptor is not leaked, and an error reported by
    // close itself also prevents the rename.
    if (close(out) != 0)
        ok = false;
    if (ok && OSAL_oFileIO.rename(partial.c_str(), to) != 0)
        ok = false;
    if (!ok) {
        OSAL_oFileIO.remove(partial.c_str());
        return false;
    }
    // The copy is in place; a source that cannot be removed leaves two copies, never none.
    OSAL_oFileIO.remove(from);
    return true;
}

bool OSAL_Rename(const char* from, const char* to)
{
    if (!from || !to || !*from || !*to)
        return false;
    if (OSAL_oFileIO.rename(from, to) == 0)
        return true;
    // Only EXDEV, two different volumes, can be solved by copying. Other errors, such as a missing
    // source, are returned as failure.
    if (errno != EXDEV)
        return false;
    return OSAL_MoveByCopy(from, to);
}

bool OSAL_Remove(const char* path)
{
    if (!path)
        return false;
    return OSAL_oFileIO.remove(path) == 0;
}
