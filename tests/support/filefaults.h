// File faults for the tests: the operating-system layer's table of file calls (OSAL_oFileIO)
// replaced by counting entries that fail the calls a test chooses, and the file-size limit
// of the process.
#pragma once
#include <sys/resource.h>

#include <string>
#include <vector>

namespace qbtest {

// The kinds of call of the file I/O table.
enum class FileCall { Open, Read, Write, Flush, Fsync, Close, Link, Rename, Remove, Size, Space, Count };
const char* fileCallName(FileCall call);

// While it lives, every file call of the plain layers is counted by kind and passed on to the
// system, except the ones chosen to fail: they fail the way the system call fails (-1 and
// errno; a read or write transfers nothing and sets the stream's error flag).  The destructor
// puts the system's entries back.  One at a time; the counts are safe to take from the
// writers' helper threads.
class FileFaults {
public:
    FileFaults();
    ~FileFaults();
    FileFaults(const FileFaults&) = delete;
    FileFaults& operator=(const FileFaults&) = delete;

    // Counts start again from 0, no call is chosen to fail.
    void reset();
    // The n-th call (from 1, counted from the last reset) of that kind fails with error.
    void failCall(FileCall call, long n, int error = 5 /* EIO */);
    // The n-th write of exactly `bytes` bytes fails with error (a write told by what it
    // writes: a count byte, a descriptor's header).
    void failWriteOf(size_t bytes, long n = 1, int error = 5 /* EIO */);
    // Writes to files in folder (an unnamed one among them) fail with error once the stream has
    // taken `bytes` bytes: a file there that fills up halfway.  One such rule at a time.
    void failWritesIn(const std::string& folder, size_t bytes, int error = 28 /* ENOSPC */);
    // Opens whose flags hold every bit of flags fail with error, the first `times` of them
    // (-1: all).  Several such rules may stand side by side.
    void failOpens(int flags, int error, long times = -1);
    // What the free-space query answers (-1 again: the system's answer).
    void setFreeSpace(long long bytes);

    long calls(FileCall call) const;
    // The file of each read, in order (as /proc names it; an unnamed file ends in "(deleted)").
    std::vector<std::string> readFiles() const;
    // Opens with every bit of flags, counted from the last reset.
    long opensWith(int flags) const;
    // Every write takes this long (microseconds) before it goes through: a stream closed
    // while a thread still writes to it is then caught in the act.
    void setWriteDelay(unsigned microseconds);
    // Streams closed while a write to them was under way (counted from the last reset).
    long closedWhileWriting() const;
};

// The file-size limit (RLIMIT_FSIZE) of this process while it lives, SIGXFSZ ignored: a
// write that would take a file beyond it fails (EFBIG).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return m_bOk; }

private:
    struct rlimit m_oSaved;
    void (*m_pHandler)(int);
    bool m_bOk;
};

}  // namespace qbtest
