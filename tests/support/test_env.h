// Private folders for tests: each test program runs with its own HOME and XDG folders, so it
// never touches the user's files or settings, and makes fresh folders for its cases.
#pragma once
#include <string>

namespace qbtest {

// Sets HOME, TMPDIR and the XDG_* variables to fresh folders below one private root,
// removed again at exit.  Called by the test mains before anything else runs.
void setUpPrivateEnvironment();
// The private root of this test program.
const std::string& privateRoot();

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Removes a folder and everything below it.
void removeTree(const std::string& path);
// Whole-file helpers for fixtures.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

}  // namespace qbtest
