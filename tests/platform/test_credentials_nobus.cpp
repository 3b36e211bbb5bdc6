// The credential store of a session without a bus: it counts as unreachable, and nothing is
// started to find one (GLib would run "dbus-launch --autolaunch", which leaves a bus and a key
// ring daemon behind).  A stand-in dbus-launch tells whether it was started.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "credentials.h"
#include "no_session_bus.h"
#include "test_env.h"

namespace {

void SetOrUnset(const char* name, const char* value)
{
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

TEST(CredentialsWithoutABus, TheStoreIsUnreachableAndNothingIsLaunched)
{
    qbtest::TempDir dir;
    qbtest::NoSessionBus session(dir);
    const std::string runtime = session.runtimeDir();

    const std::string nobody = "unix:path=" + dir.file("no-bus-here");
    const struct {
        const char* what;
        const char* address;  // null: unset
        const char* runtimeDir;
    } rows[] = {
        {"no address, no bus in the runtime folder", nullptr, runtime.c_str()},
        {"no address, no runtime folder", nullptr, nullptr},
        {"an empty address", "", runtime.c_str()},
        {"an address nobody listens at", nobody.c_str(), runtime.c_str()},
        {"an address that would launch a bus", "autolaunch:", runtime.c_str()},
    };
    CCredentialStore& store = OSAL_Credentials();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SetOrUnset("DBUS_SESSION_BUS_ADDRESS", row.address);
        SetOrUnset("XDG_RUNTIME_DIR", row.runtimeDir);
        EXPECT_FALSE(store.Store(CRED_KIND_PHONE, "127.0.0.1", "secret"));
        std::string secret = "untouched";
        EXPECT_FALSE(store.Lookup(CRED_KIND_PHONE, "127.0.0.1", secret));
        EXPECT_EQ(secret, "untouched");
        EXPECT_FALSE(store.Remove(CRED_KIND_PHONE, "127.0.0.1"));
        EXPECT_EQ(session.launches(), "");
    }
}

}  // namespace
