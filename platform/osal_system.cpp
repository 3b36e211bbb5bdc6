// Operating-system layer (Linux): UUIDs, the user name, network interfaces and e-mail.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "glb.h"
#include "osal.h"

// Wraps Linux calls for random identifiers, the account name, the machine's IPv4 and Ethernet
// addresses and the composing of an e-mail. Strings handed to callers are copied by osal_Copy into
// new[] memory and must be released with delete[]; OSAL_IPAddressesRelease does so for an address
// list. The mail path runs from OSAL_SendEMAIL, which builds an argument list and encodes the
// recipient, to osal_StartDetached, which launches the program. The only state kept between calls
// is a per-thread UUID buffer.
static char* osal_Copy(const char* text)
{
    size_t n = strlen(text);
    char* out = new char[n + 1];
    memcpy(out, text, n + 1);
    return out;
}

// ---------------------------------------------------------------------------------------
// UUID and user

const u8* OSAL_GetUUID()
{
    // The next call on the same thread overwrites these bytes, so a caller that needs two
    // identifiers must copy the first.
    static thread_local u8 buffer[16];
    uuid_t id;
    uuid_generate_random(id);  // version 4, bytes in RFC 4122 (network) order
    memcpy(buffer, id, 16);
    return buffer;
}

// Fills out, which must hold count * 16 bytes, with random data in bulk and then stamps each group
// of 16. After false the buffer may be partly filled, without the version bits.
bool OSAL_GetUUIDs(u8* out, u32 count)
{
    const size_t want = static_cast<size_t>(count) * 16;
    size_t got = 0;
    while (got < want) {
        // getrandom may deliver fewer bytes than asked for, so the loop goes on from got.
        const ssize_t n = getrandom(out + got, want - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        got += static_cast<size_t>(n);
    }
    for (u32 i = 0; i < count; ++i) {
        u8* id = out + static_cast<size_t>(i) * 16;
        // Only the marker bits change, the rest stays random: 0xAB becomes 0x4B here, and 0xFF
        // becomes 0xBF in byte 8.
        id[6] = static_cast<u8>((id[6] & 0x0F) | 0x40);  // version 4
        id[8] = static_cast<u8>((id[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    }
    return true;
}

char* OSAL_GetUserName()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it knows no limit, which as a size_t would be a huge allocation.
    if (size < 1024)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    struct passwd pw;
    struct passwd* found = nullptr;
    // An unknown user id also returns 0, but with found null. The name lies inside buffer, so it
    // is copied before buffer goes away.
    if (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name &&
        *found->pw_name)
        return osal_Copy(found->pw_name);
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Network interfaces

OSAL_IPADDRESSES* OSAL_GetIPAddresses()
{
    auto* result = new OSAL_IPADDRESSES;
    // Unused slots stay null, so the release can apply delete[] to every slot.
    memset(result, 0, sizeof *result);
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        delete result;
        return nullptr;
    }
    for (struct ifaddrs* e = list; e && result->count < OSAL_MAXINTERFACES; e = e->ifa_next) {
        if (!e->ifa_addr || !e->ifa_name)
            continue;
        int family = e->ifa_addr->sa_family;
        const struct sockaddr_ll* link = nullptr;
        if (family == AF_PACKET) {
            link = reinterpret_cast<const struct sockaddr_ll*>(e->ifa_addr);
            if (link->sll_hatype != ARPHRD_ETHER || link->sll_halen == 0)
                continue;
        } else if (family != AF_INET) {
            continue;
        }
        unsigned slot = 0;
        // getifaddrs lists an interface once per address, so entries are merged by name: the
        // packet entry of eth0 fills its MAC, and a later IPv4 entry finds the same slot and adds
        // the address.
        while (slot < result->count && strcmp(result->interfaceName[slot], e->ifa_name) != 0)
            ++slot;
        bool fresh = slot == result->count;
        if (link) {
            size_t n = link->sll_halen;
            if (n > sizeof link->sll_addr)
                n = sizeof link->sll_addr;
            // At least six bytes, so a reader of an Ethernet address never runs past the end.
            size_t room = n < 6 ? 6 : n;
            unsigned char* mac = new unsigned char[room]();
            memcpy(mac, link->sll_addr, n);
            // A further entry of the same kind for this interface replaces the earlier one.
            delete[] result->mac[slot];
            result->mac[slot] = mac;
        } else {
            const auto* in = reinterpret_cast<const struct sockaddr_in*>(e->ifa_addr);
            char text[INET_ADDRSTRLEN] = {0};
            if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) {
                if (fresh)
                    continue;
            } else {
                delete[] result->address[slot];
                result->address[slot] = osal_Copy(text);
            }
        }
        if (fresh) {
            // The slot counts only once it holds data; an entry skipped above leaves it free for
            // the next interface.
            result->interfaceName[slot] = osal_Copy(e->ifa_name);
            result->count++;
        }
    }
    freeifaddrs(list);
    for (unsigned i = 0; i < OSAL_MAXINTERFACES; ++i)
        result->rawAddress[i] = nullptr;
    return result;
}

void OSAL_IPAddressesRelease(OSAL_IPADDRESSES* addresses)
{
    if (!addresses)
        return;
    for (unsigned i = 0; i < OSAL_MAXINTERFACES; ++i) {
        delete[] addresses->address[i];
        delete[] addresses->interfaceName[i];
        delete[] addresses->mac[i];
    }
    delete addresses;
}

// ---------------------------------------------------------------------------------------
// E-mail

// A mailto: URI whose address part is percent-encoded: only unreserved characters and the
// at-sign stay as they are, so '?', '&', '%', ',' and the rest cannot start a query or add
// recipients.
static std::string osal_MailtoURI(const char* address)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "mailto:";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(address); *p; ++p) {
        // Unsigned, so that the shift below yields 0 to 15 for bytes above 127 too: '?' (0x3F)
        // becomes %3F.
        unsigned char c = *p;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || c == '@') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

// Starts the program with the arguments, detached (it is not waited for); true when the
// program could be started.
static bool osal_StartDetached(const std::vector<std::string>& args)
{
    // Built before the fork, because allocating in the child could deadlock on a lock another
    // thread held. The pointers refer into args.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        close(report[0]);
        // The second fork lets the middle process exit at once and be reaped below, while the
        // program is adopted by another process and leaves no zombie here.
        pid_t grandchild = fork();
        if (grandchild < 0) {
            int e = errno;
            ssize_t ignored = write(report[1], &e, sizeof e);
            (void)ignored;
            _exit(1);
        }
        if (grandchild == 0) {
            // A session of its own keeps the caller's terminal from signalling the program.
            setsid();
            int devnull = open("/dev/null", O_RDONLY);
            if (devnull >= 0) {
                dup2(devnull, 0);
                close(devnull);
            }
            execvp(argv[0], argv.data());
            int e = errno;
            ssize_t ignored = write(report[1], &e, sizeof e);
            (void)ignored;
            _exit(127);
        }
        _exit(0);
    }
    // With this write end open, the read below would never see the end of the pipe.
    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes at the program's exec (close-on-exec); an errno means it failed.
    int failure = 0;
    ssize_t got;
    do {
        got = read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    // Zero bytes mean the pipe closed at a successful exec; a failed fork or exec sends its errno
    // first.
    return got == 0;
}

bool OSAL_SendEMAIL(const char* recipient, const char* subject, const char* body, const char* attachmentPath,
                    unsigned client)
{
    (void)client;
    // Each value is an argument of its own and no shell is involved, so quotes and spaces in a
    // subject need no escaping.
    std::vector<std::string> args = {"xdg-email", "--utf8"};
    if (subject && *subject) {
        args.push_back("--subject");
        args.push_back(subject);
    }
    if (body && *body) {
        args.push_back("--body");
        args.push_back(body);
    }
    if (attachmentPath && *attachmentPath) {
        args.push_back("--attach");
        args.push_back(attachmentPath);
    }
    if (recipient && *recipient) {
        if (!GLB_IsEmail(recipient))
            return false;
        args.push_back(osal_MailtoURI(recipient));
    }
    // True means that the mail helper started, not that a message was sent.
    return osal_StartDetached(args);
}
