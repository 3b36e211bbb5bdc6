/*
 * Gives a test program its own folder tree and points the environment at it. The setup creates the
 * root, keeps its path in g_root and registers its removal at exit; a TempDir made afterwards
 * lands in the root's tmp folder and is removed by its destructor. The setup has to run before any
 * code that reads HOME or the XDG variables.
 */
#include "test_env.h"

#include "refformat.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qbtest {

namespace {
std::string g_root;

std::string makeDir(const std::string& pattern)
{
    // mkdtemp writes the chosen name over the six X in place, so it needs a writable copy.
    std::string buf = pattern;
    if (!mkdtemp(&buf[0]))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    return buf;
}

void cleanUp() { removeTree(g_root); }
}  // namespace

void removeTree(const std::string& path)
{
    if (path.empty())
        return;
    // lstat does not follow links: a link to a folder is itself unlinked and its target stays.
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        // A folder left without read or write permission could not be listed or emptied, so the
        // owner's rights are restored first.
        chmod(path.c_str(), 0700);
        if (DIR* dir = opendir(path.c_str())) {
            while (dirent* e = readdir(dir)) {
                std::string name = e->d_name;
                if (name == "." || name == "..")
                    continue;
                removeTree(path + "/" + name);
            }
            closedir(dir);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

void setUpPrivateEnvironment()
{
    // A second call changes nothing, so there is one root and one exit handler.
    if (!g_root.empty())
        return;
    const char* base = getenv("QB_TEST_ROOT");
    std::string parent = base && *base ? base : "/tmp";
    g_root = makeDir(parent + "/qbtest.XXXXXX");
    const char* dirs[] = {"home", "tmp", "config", "data", "cache", "runtime"};
    for (const char* d : dirs)
        mkdir((g_root + "/" + d).c_str(), 0700);
    setenv("HOME", (g_root + "/home").c_str(), 1);
    setenv("TMPDIR", (g_root + "/tmp").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_root + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (g_root + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (g_root + "/runtime").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Keep any proxy configuration of the machine out of the tests: loopback only.
    unsetenv("http_proxy");
    unsetenv("https_proxy");
    unsetenv("HTTP_PROXY");
    unsetenv("HTTPS_PROXY");
    unsetenv("all_proxy");
    unsetenv("ALL_PROXY");
    // Nor the user's key ring: without a session bus the real credential store fails at
    // once; the one test of the real store points it at the key ring test.sh starts.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Registered after g_root was constructed, so it runs before that string is destroyed.
    atexit(cleanUp);
}

const std::string& privateRoot() { return g_root; }

TempDir::TempDir()
{
    // Without the private environment, case folders go directly below /tmp.
    std::string parent = g_root.empty() ? std::string("/tmp") : g_root + "/tmp";
    m_path = makeDir(parent + "/case.XXXXXX");
}

TempDir::~TempDir() { removeTree(m_path); }

std::string readFile(const std::string& path) { return qbref::readFile(path); }

void writeFile(const std::string& path, const std::string& bytes) { qbref::writeFile(path, bytes); }

}  // namespace qbtest
