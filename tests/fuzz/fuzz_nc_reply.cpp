// Arbitrary reply streams into the sync client: the stream is what a server sends back,
// fed through a socket pair to a context that runs one whole session against it.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "nc.h"
#include "osal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool configured = [] {
        NCSetTimeouts(200, 200);
        return true;
    }();
    (void)configured;
    if (size > 65536)
        return 0;

    // The header check by itself, on the stream as one frame.
    u32 length = 0;
    NCCheckReplyFrame(data, static_cast<u32>(size), NC_CMD_READ, &length);

    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return 0;
    size_t done = 0;
    while (done < size) {
        ssize_t w = send(pair[1], data + done, size - done, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (w <= 0)
            break;
        done += static_cast<size_t>(w);
    }
    shutdown(pair[1], SHUT_WR);  // the end of the stream reads as a closed connection

    NC_CONTEXT* nc = NCAttachSocket(pair[0]);
    if (NCLogin(nc, 1)) {
        static u8 buffer[NC_MAX_PAYLOAD];
        u32 file = NCCreateFile(nc, true, false, "/a.QBD");
        NCReadFile(nc, buffer, 1, NC_MAX_PAYLOAD, file);
        NCReadFile(nc, buffer, 1, 16, file);
        NCWriteFile(nc, "data", 1, 4, file);
        NCGetFileSize(nc, file);
        OSAL_FILETIME time{};
        OSAL_UnixTimeToFileTime(1000000000, &time);
        NCSetFileTime(nc, file, &time);
        NCCloseFile(nc, file);
        u32 search = NCFindFirstFile(nc, "/*.QBD");
        for (int i = 0; i < 4; ++i) {
            char* name = NCFoundFileName(nc, search);
            delete[] name;
            NCFoundFileSize(nc, search);
            NCFoundFileTime(nc, search);
            if (!NCFindNextFile(nc, search))
                break;
        }
        NCFindClose(nc, search);
        NCLogout(nc, false);
    }
    NCEndConnection(nc);
    close(pair[1]);
    return 0;
}
