// A recording stand-in for a program the system starts (xdg-open, xdg-email): a script of the
// given name first on PATH for the life of the object.  Each call writes its arguments, each
// followed by a NUL, into a file of its own once it has them all, so a test reads exactly the
// argument vector the program was given.
#pragma once
#include <string>
#include <vector>

#include "test_env.h"

namespace qbtest {

class RecordingProgram {
public:
    explicit RecordingProgram(const std::string& name);
    ~RecordingProgram();
    RecordingProgram(const RecordingProgram&) = delete;
    RecordingProgram& operator=(const RecordingProgram&) = delete;

    // The arguments of every call so far (ordered by the names of their files), once at least
    // count have arrived (10 s at most).
    std::vector<std::vector<std::string>> calls(int count);
    // The arguments of the next call (empty after 10 s without one); the calls so far are
    // forgotten, so the next takeCall() waits for a new one.
    std::vector<std::string> takeCall();
    // Whether a call has arrived since the last takeCall().
    bool called() const;
    // The folder of the script (free for a test's own files).
    const std::string& dir() const { return m_dir.path(); }

private:
    std::vector<std::string> callFiles() const;

    TempDir m_dir;
    std::string m_oldPath;
};

}  // namespace qbtest
