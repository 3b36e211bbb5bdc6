// The loopback sync server as a program of its own, for trying the application by hand:
//   syncserver FOLDER PORT [PAIRING] [ADDRESS]
// serves FOLDER as the device's "/" on ADDRESS (default 127.0.0.1) and PORT until it is
// interrupted.  PAIRING (default 0) is the pairing number a login must carry; 0 takes any.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <thread>

#include "syncserver.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int)
{
    g_stop = 1;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER PORT [PAIRING] [ADDRESS]\n", argv[0]);
        return 2;
    }
    struct stat st{};
    if (stat(argv[1], &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "%s: not a folder: %s\n", argv[0], argv[1]);
        return 2;
    }
    long port = std::strtol(argv[2], nullptr, 10);
    if (port < 1 || port > 65535) {
        std::fprintf(stderr, "%s: bad port: %s\n", argv[0], argv[2]);
        return 2;
    }
    const char* address = argc > 4 ? argv[4] : nullptr;
    const bool ipv6 = address && std::strchr(address, ':');
    qbtest::SyncServer server(argv[1]);
    server.setKeepRaw(false);
    server.setIdleLimit(0);
    server.setVerbose(true);
    if (argc > 3)
        server.setPairing(static_cast<u32>(std::strtoul(argv[3], nullptr, 10)));
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    if (!server.start(ipv6, static_cast<unsigned short>(port), address)) {
        std::fprintf(stderr, "%s: cannot listen on port %ld\n", argv[0], port);
        return 1;
    }
    std::fprintf(stderr, "syncserver: serving %s on %s port %u\n", argv[1],
                 address ? address : "127.0.0.1", server.port());
    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.stop();
    return 0;
}
