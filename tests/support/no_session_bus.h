// A session without a bus for the credential tests: DBUS_SESSION_BUS_ADDRESS unset, an empty
// runtime folder, an X display named (what GLib's autolaunch needs, so that it would be
// tried), and a stand-in dbus-launch first in PATH that notes each start of it.  The
// environment stays so for the rest of the test program.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "test_env.h"

namespace qbtest {

class NoSessionBus {
public:
    explicit NoSessionBus(const TempDir& dir)
        : m_runtime(dir.file("runtime")), m_marker(dir.file("launched"))
    {
        const std::string bin = dir.file("bin");
        mkdir(bin.c_str(), 0700);
        mkdir(m_runtime.c_str(), 0700);
        const std::string script = bin + "/dbus-launch";
        writeFile(script, "#!/bin/sh\necho \"$0 $*\" >> '" + m_marker + "'\nexit 1\n");
        chmod(script.c_str(), 0700);
        const char* path = std::getenv("PATH");
        setenv("PATH", (bin + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
        setenv("DISPLAY", ":97", 1);
        setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    const std::string& runtimeDir() const { return m_runtime; }
    // The starts of dbus-launch so far, one line each ("" when there was none).
    std::string launches() const { return access(m_marker.c_str(), F_OK) == 0 ? readFile(m_marker) : std::string(); }

private:
    std::string m_runtime;
    std::string m_marker;
};

}  // namespace qbtest
