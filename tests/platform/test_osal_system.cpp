// Operating-system layer: UUIDs, the user name, the network interfaces and the prepared
// e-mail (against a stub xdg-email that records its arguments).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "osal.h"
#include "recording_program.h"
#include "test_env.h"

namespace {

// Takes ownership of the text: it is copied into a std::string and the original is freed with
// delete[], so only pointers from new[] may be passed. Null becomes an empty string, which then
// fails a comparison with real text instead of crashing the test.
std::string Owned(char* text)
{
    std::string s = text ? text : "";
    delete[] text;
    return s;
}

// Strips newlines, carriage returns and blanks from the end only; tabs and leading white space
// stay. The empty check comes first because back() on an empty string is undefined, so a text of
// nothing but newlines ends as "".
std::string Trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return s;
}

// Runs the command through the shell and returns its standard output unchanged, final newline
// included. A failed popen() also gives "", and the exit status is dropped, so a caller has to
// check for empty output itself.
std::string Command(const char* command)
{
    std::string out;
    if (FILE* p = popen(command, "r")) {
        char buf[256];
        size_t n;
        // fread() returns 0 at the end of the output and on an error, so both end the loop. The
        // buffer is not terminated, which is why the byte count goes to append().
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

}  // namespace

TEST(OsalSystem, UuidsAreRandomRfcUuids)
{
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        // The 16 bytes are copied into the set before the next call, so the test does not depend
        // on how long the returned pointer stays valid.
        const u8* id = OSAL_GetUUID();
        ASSERT_NE(id, nullptr);
        // The high four bits of byte 6 hold the version: 0x4A >> 4 is 4.
        EXPECT_EQ(id[6] >> 4, 4) << "version nibble";     // RFC 4122 byte order: time_hi_and_version
        // Only the top two bits count and must be 10: 0x80 to 0xBF pass, 0xC0 does not.
        EXPECT_EQ(id[8] & 0xC0, 0x80) << "variant bits";  // clock_seq_hi_and_reserved
        // The length is given because a UUID may contain zero bytes, at which a C string would
        // end. insert() reports false in second for a duplicate.
        EXPECT_TRUE(seen.insert(std::string(reinterpret_cast<const char*>(id), 16)).second);
    }
}

TEST(OsalSystem, UserNameIsTheEffectiveUser)
{
    std::string expected = Trimmed(Command("id -un"));
    // Without this stop, a failed command and a null user name would both end as "" and compare
    // equal.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Owned(OSAL_GetUserName()), expected);
}

TEST(OsalSystem, NetworkInterfacesMatchTheKernelsView)
{
    OSAL_IPADDRESSES* a = OSAL_GetIPAddresses();
    ASSERT_NE(a, nullptr);
    // Fatal, because count bounds the index into the arrays below, which are read as 16 slots
    // each.
    ASSERT_LE(a->count, 16u);
    bool sawLoopback = false;
    for (unsigned i = 0; i < a->count; ++i) {
        ASSERT_NE(a->interfaceName[i], nullptr);
        std::string name = a->interfaceName[i];
        SCOPED_TRACE(name);
        EXPECT_EQ(a->rawAddress[i], nullptr);
        // Either kind of address may be missing, but not both: an interface without IPv4 still
        // shows its hardware address, and loopback has only the IPv4 one.
        EXPECT_TRUE(a->address[i] || a->mac[i]) << "an interface without any address is listed";
        // Compares with the earlier names only, which have already passed the null check, so each
        // pair is looked at once.
        for (unsigned j = 0; j < i; ++j)
            EXPECT_NE(name, a->interfaceName[j]) << "listed twice";
        if (name == "lo") {
            sawLoopback = true;
            ASSERT_NE(a->address[i], nullptr);
            EXPECT_STREQ(a->address[i], "127.0.0.1");
            EXPECT_EQ(a->mac[i], nullptr);  // not an Ethernet-type interface
        }
        // The kernel's own view of the interface, from sysfs.
        std::string type = Trimmed(qbtest::readFile("/sys/class/net/" + name + "/type"));
        if (a->mac[i]) {
            EXPECT_EQ(type, "1") << "hardware address of a non-Ethernet interface";
            std::string text = Trimmed(qbtest::readFile("/sys/class/net/" + name + "/address"));
            // Six pairs of hex digits, five colons and the terminating zero: 12 + 5 + 1 = 18.
            char mine[18];
            // Lower-case, zero-padded pairs match the way sysfs writes the address, so the two can
            // be compared as plain text.
            snprintf(mine, sizeof mine, "%02x:%02x:%02x:%02x:%02x:%02x", a->mac[i][0], a->mac[i][1], a->mac[i][2],
                     a->mac[i][3], a->mac[i][4], a->mac[i][5]);
            EXPECT_EQ(text, mine);
        }
    }
    // Slots from count up to 16 must be null, so stale pointers behind the last interface are
    // noticed.
    for (unsigned i = a->count; i < 16; ++i) {
        EXPECT_EQ(a->interfaceName[i], nullptr);
        EXPECT_EQ(a->address[i], nullptr);
        EXPECT_EQ(a->mac[i], nullptr);
    }
    // Without this, a list that lacks "lo" would skip the loopback checks above and still pass.
    EXPECT_TRUE(sawLoopback);
    OSAL_IPAddressesRelease(a);
    // Releasing null must be harmless.
    OSAL_IPAddressesRelease(nullptr);
}

// ---------------------------------------------------------------------------------------
// E-mail

TEST(OsalEmail, RecipientSubjectBodyAndAttachmentArriveAsSeparateArguments)
{
    qbtest::RecordingProgram mailer("xdg-email");
    // Blanks, a semicolon, a tilde and $(x) would be split or expanded by a shell. The path can
    // only arrive whole if it is handed over as one argument.
    const std::string attachment = mailer.dir() + "/my db; rm -rf ~ $(x).qbd";
    qbtest::writeFile(attachment, "db");
    const char* body = "Quillbox Database for synchronization: \n'quoted' \"and\" `ticks` & more";
    ASSERT_TRUE(OSAL_SendEMAIL("sync.user@example.org", "Quillbox E-Mail", body, attachment.c_str(), 0));
    // Comparing whole vectors fixes the order too: options first, the mailto: address last.
    std::vector<std::string> expected = {"--utf8",  "--subject", "Quillbox E-Mail", "--body",
                                         body,      "--attach",  attachment,        "mailto:sync.user@example.org"};
    EXPECT_EQ(mailer.takeCall(), expected);

    // Only a recipient, as the record editor sends it.
    ASSERT_TRUE(OSAL_SendEMAIL("a@b.c", nullptr, nullptr, nullptr, 0));
    // Null values leave out the option itself; no empty argument takes its place.
    EXPECT_EQ(mailer.takeCall(), (std::vector<std::string>{"--utf8", "mailto:a@b.c"}));
    // An empty attachment path adds no attachment; no recipient leaves the field empty.
    ASSERT_TRUE(OSAL_SendEMAIL(nullptr, "S", "", "", 0));
    // The empty body is left out as well: there is no --body in the list.
    EXPECT_EQ(mailer.takeCall(), (std::vector<std::string>{"--utf8", "--subject", "S"}));
}

TEST(OsalEmail, RecipientTextCannotAddAttachmentsHeadersOrRecipients)
{
    qbtest::RecordingProgram mailer("xdg-email");
    struct Case {
        const char* recipient;
        bool accepted;
        const char* uri;  // the last argument when accepted
    };
    // The accepted rows show the escaping: reserved characters become %XX and only the @ before
    // the domain stays bare. A percent sign is escaped itself, so "evil%40x.y" becomes
    // "evil%2540x.y" and decodes back to the literal %40, not to a second @. A blank passes only
    // inside a quoted local part.
    const Case cases[] = {
        {"x?attach=/etc/passwd@b.c", true, "mailto:x%3Fattach%3D%2Fetc%2Fpasswd@b.c"},
        {"a&cc=evil%40x.y@b.c", true, "mailto:a%26cc%3Devil%2540x.y@b.c"},
        {"\"john smith\"@b.c", true, "mailto:%22john%20smith%22@b.c"},
        {"a+tag@b.c", true, "mailto:a%2Btag@b.c"},
        {"a@b.c?attach=/etc/passwd", true, "mailto:a@b.c%3Fattach%3D%2Fetc%2Fpasswd"},
        {"a@b.c,evil@x.y", false, nullptr},   // a second address
        {"a@b.c\nBcc: evil@x.y", false, nullptr},
        {"--attach=/etc/passwd", false, nullptr},
        {"a@b", false, nullptr},
        {"a b@c.d", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipient);
        bool sent = OSAL_SendEMAIL(c.recipient, "s", "b", nullptr, 0);
        EXPECT_EQ(sent, c.accepted);
        if (!c.accepted) {
            // The mailer is a process of its own and would record its call a little later, so
            // looking at once could miss a wrong start.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_FALSE(mailer.called());
            continue;
        }
        std::vector<std::string> args = mailer.takeCall();
        ASSERT_FALSE(args.empty());
        EXPECT_EQ(args.back(), c.uri);
        // No attachment was passed, so this option could only have come from the recipient text.
        for (const std::string& a : args)
            EXPECT_NE(a, "--attach");
        // Nothing in the URI can start a query, a header or a second address.
        EXPECT_EQ(args.back().find_first_of("?&,;=\n \"+"), std::string::npos);
    }
}

TEST(OsalEmail, FailsWhenTheMailerCannotBeStarted)
{
    qbtest::TempDir empty;
    const char* path = getenv("PATH");
    // Copied before setenv(), which may invalidate the pointer that getenv() returned.
    std::string old = path ? path : "";
    // The directory holds no programs, so the search for the mailer finds nothing.
    setenv("PATH", empty.path().c_str(), 1);
    EXPECT_FALSE(OSAL_SendEMAIL("a@b.c", "s", "b", nullptr, 0));
    // PATH belongs to the whole process, and other tests start commands by name. The check above
    // is non-fatal, so this line is reached even when it fails.
    setenv("PATH", old.c_str(), 1);
}
