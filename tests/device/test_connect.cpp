// The connection controller: network connections against the loopback sync server (the
// device selection replaced by a fixed choice), the virtual folder, the methods without a
// backend, the device information and device folder listings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

#include "box_recorder.h"
#include "device_fixture.h"
#include "devrecord.h"
#include "osal.h"
#include "settingskey.h"
#include "strres.h"
#include "syncserver.h"
#include "virtualfolder.h"

namespace {

using qbtest::SyncFault;

// A controller whose device selection is a fixed choice.
class ChosenConnect : public CConnect {
public:
    // The parent goes straight to CConnect; the choice itself is set through the public fields
    // before Connect is called.
    explicit ChosenConnect(QWidget* parent) : CConnect(parent) {}
    QString record;
    unsigned short port = 0;
    unsigned pairing = 0;
    // Has to be non-empty for a connection to come about; a test clears it to see the attempt end
    // without one.
    QString domain = QStringLiteral("local.");
    bool accept = true;
    int selections = 0;

protected:
    // Stands in for the selection dialog: hands the prepared address, port, record name and
    // pairing number to the base class members that Connect works with. A refusal returns before
    // any of them is touched, so a cancelled selection leaves the controller as it was.
    bool SelectDevice(QString* replyDomain) override
    {
        ++selections;
        if (!accept)
            return false;
        m_oAddress = QHostAddress(QStringLiteral("127.0.0.1"));
        m_nPort = port;
        m_oRecordName = record;
        m_nPairing = pairing;
        *replyDomain = domain;
        return true;
    }
};

using qbtest::CheckOf;
using qbtest::PaddedName;

// Returns a loopback port on which nobody listens, so that connecting to it is refused at once.
// Port 0 in the zeroed address lets the system pick a free one, and getsockname reads the number
// back. The socket is closed without ever having listened.
unsigned short ClosedPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// Adds a lazily started server and a parent window to the device fixture; a test that never calls
// Server() runs without one.
class Controller : public qbtest::DeviceTest {
protected:
    // The loopback sync server of a test, on a device folder of its own.
    qbtest::SyncServer& Server()
    {
        if (!m_server) {
            m_server = std::make_unique<qbtest::SyncServer>(m_deviceFolder.path());
            // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void
            // and this one returns a reference.
            EXPECT_TRUE(m_server->start());
        }
        return *m_server;
    }

    // The order of these members matters: they are destroyed in reverse, so the server is gone
    // before the folder it serves is removed.
    qbtest::TempDir m_deviceFolder;
    std::unique_ptr<qbtest::SyncServer> m_server;
    QWidget m_window;
};

TEST_F(Controller, NetworkConnectTable)
{
    const unsigned right = 31337;
    // The record name is built from the padded device name, 16 hex digits and the check of the
    // pairing number. The first eight digits are the device id, here 0000ABCD, which is why
    // m_nDeviceId is expected to be 0xABCD.
    const std::string record = PaddedName("Anna's phone") + "0000ABCD89ABCDEF" + CheckOf(right);
    qbtest::TempDir deviceFolder;

    struct Row {
        const char* what;
        bool listening;
        unsigned pairing;
        bool noAnswer;
        u32 box;
        bool connected;
    } rows[] = {
        {"right pairing number", true, right, false, 0, true},
        {"the device refuses the number", true, right + 1, false, 564, false},
        {"nothing listening", false, right, false, 504, false},
        {"no answer to the login", true, right, true, 554, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The rows share the key ring, the settings and the box log. Without this reset the
        // pairing number stored by the first row would still be there when the failing rows check
        // that nothing was saved.
        qbtest::boxes().clear();
        m_credentials.Remove(CRED_KIND_PAIRING, record);
        Settings().clear();
        // Low limits, so that the row whose login gets no answer ends soon.
        NCSetTimeouts(2000, 300);

        qbtest::SyncServer server(deviceFolder.path());
        // The server accepts 31337 only. The second row sends 31338, reaches the server and is
        // turned down there, which must bring up a different box than an unreachable device.
        server.setPairing(right);
        ASSERT_TRUE(server.start());
        if (row.noAnswer)
            server.script(SyncFault{SyncFault::NoAnswer, NC_CMD_LOGIN, 0, {}});

        QWidget window;
        ChosenConnect controller(&window);
        // Attached before Connect, because the signals are emitted while that call runs.
        qbtest::SignalCount counts(&controller);
        controller.record = QString::fromStdString(record);
        // The server runs in every row; for "nothing listening" the controller is simply pointed
        // at another, closed port.
        controller.port = row.listening ? server.port() : ClosedPort();
        controller.pairing = row.pairing;
        if (row.box)
            qbtest::boxes().expect(row.box);

        // True means that an attempt was made and reported its end, not that it succeeded. The
        // failing rows return true as well, and the outcome is in m_bConnected and in exactly one
        // of the two signals.
        EXPECT_TRUE(controller.Connect(CON_METHOD_WLAN, CON_PARTNER_IPHONE));
        EXPECT_EQ(controller.m_bConnected, row.connected);
        EXPECT_FALSE(controller.m_bBusy);
        EXPECT_EQ(counts.connected, row.connected ? 1 : 0);
        EXPECT_EQ(counts.disconnected, row.connected ? 0 : 1);
        EXPECT_EQ(qbtest::boxes().ids(), row.box ? std::vector<u32>{row.box} : std::vector<u32>{});
        if (row.connected) {
            EXPECT_EQ(controller.m_nDeviceId, 0xABCDu);
            EXPECT_STREQ(controller.m_pName, "Anna's phone");
            EXPECT_EQ(controller.m_pComment, nullptr);
            EXPECT_NE(controller.m_pConnection, nullptr);
            EXPECT_EQ(controller.m_nMethod, CON_METHOD_WLAN);
            // The number is kept in the key ring after a successful login, as decimal text under
            // the record name. The settings entry below holds just 0, so the number itself does
            // not end up there.
            EXPECT_EQ(m_credentials.get(CRED_KIND_PAIRING, record), std::to_string(right));
            const QString key = QStringLiteral("Pairing/") + APP_EncodeKeyPart(QString::fromStdString(record));
            // The default -1 tells a missing key from a stored 0.
            EXPECT_EQ(Settings().value(key, -1).toInt(), 0);
            ASSERT_FALSE(server.requests().empty());
            EXPECT_EQ(server.requests().front().command, NC_CMD_LOGIN);
            // The login request carries the pairing number in its handle field.
            EXPECT_EQ(server.requests().front().handle, right);
        } else {
            EXPECT_EQ(controller.m_pConnection, nullptr);
            // A failed login must not leave a wrong number or a known device behind, or the next
            // attempt would start from it.
            EXPECT_FALSE(m_credentials.has(CRED_KIND_PAIRING, record));
            EXPECT_TRUE(Settings().allKeys().isEmpty());
        }
        // Also runs for the rows that never connected, where it has to be harmless.
        controller.Disconnect(false);
        EXPECT_FALSE(controller.m_bConnected);
    }
}

TEST_F(Controller, ConnectingTwiceRunsTheFinishOnceEachTime)
{
    ChosenConnect controller(&m_window);
    qbtest::SignalCount counts(&controller);
    controller.record = QString::fromStdString(PaddedName("Ben") + "12345678ABCDEF01");  // no pairing
    controller.port = Server().port();
    int finishes = 0;
    // Counts the internal finishing step apart from the public signal. If a second Connect hooked
    // its handler up again without dropping the first, the signals would run twice and the count
    // of connections would become 3 instead of 2.
    QObject::connect(&controller, &CConnect::FinishConnectSignal, [&finishes] { ++finishes; });

    ASSERT_TRUE(controller.Connect(CON_METHOD_WAN, CON_PARTNER_IPHONE));  // 4 is handled as 2
    EXPECT_EQ(controller.m_nMethod, CON_METHOD_WLAN);
    EXPECT_EQ(controller.m_nDeviceId, 0x12345678u);
    qbtest::boxes().expect(713);
    controller.Disconnect(true);  // 713 once, no signal of its own
    EXPECT_EQ(counts.disconnected, 0);
    ASSERT_TRUE(controller.Connect(CON_METHOD_WLAN, CON_PARTNER_IPHONE));
    EXPECT_EQ(counts.connected, 2);
    EXPECT_EQ(finishes, 2);
    EXPECT_TRUE(controller.m_bConnected);
    // A device without a pairing check: nothing goes to the key ring, the device is known.
    EXPECT_EQ(m_credentials.size(), 0u);
    // Both connections write the same record's key, so there is one entry and not two.
    EXPECT_EQ(Settings().allKeys().size(), 1);
}

TEST_F(Controller, SelectionCancelledOrWithoutDomainLeavesNothingPending)
{
    QWidget window;
    ChosenConnect controller(&window);
    qbtest::SignalCount counts(&controller);
    controller.accept = false;
    // A cancelled selection returns false and emits no signal: the caller learns of it from the
    // return value alone.
    EXPECT_FALSE(controller.Connect(CON_METHOD_WLAN, CON_PARTNER_IPHONE));
    EXPECT_EQ(counts.disconnected, 0);

    controller.accept = true;
    controller.domain.clear();
    // Here the device was chosen but has no domain, so the attempt counts as begun. Connect
    // returns true and the end is reported by one DisConnected(), with m_bBusy cleared so that
    // another attempt is possible.
    EXPECT_TRUE(controller.Connect(CON_METHOD_WLAN, CON_PARTNER_IPHONE));
    EXPECT_EQ(counts.disconnected, 1);
    EXPECT_FALSE(controller.m_bBusy);
    EXPECT_FALSE(controller.m_bConnected);
}

TEST_F(Controller, MethodsWithoutABackendEndAtOnce)
{
    QWidget window;
    CConnect controller(&window);
    qbtest::SignalCount counts(&controller);

    // CON_METHOD_NONE is turned down with false and without a signal, but the partner is stored
    // all the same.
    EXPECT_FALSE(controller.Connect(CON_METHOD_NONE, CON_PARTNER_IPHONE));
    EXPECT_EQ(controller.m_nPartner, CON_PARTNER_IPHONE);
    EXPECT_EQ(counts.disconnected, 0);

    // An unknown number counts as a begun attempt: true, one DisConnected(), and no box, unlike
    // the two known methods below that show 711.
    EXPECT_TRUE(controller.Connect(6, CON_PARTNER_IPHONE));  // no such method
    EXPECT_EQ(counts.disconnected, 1);
    EXPECT_TRUE(qbtest::boxes().ids().empty());

    for (CON_METHOD method : {CON_METHOD_ACTIVESYNC, CON_METHOD_CLOUDFS}) {
        SCOPED_TRACE(method);
        qbtest::boxes().clear();
        qbtest::boxes().expect(711);
        // The signal counter and the box log go back to zero for each method, so the expected
        // count is 1 in both passes.
        counts.disconnected = 0;
        EXPECT_TRUE(controller.Connect(method, CON_PARTNER_WINCE));
        EXPECT_EQ(counts.disconnected, 1);
        EXPECT_FALSE(controller.m_bBusy);
        EXPECT_FALSE(controller.m_bConnected);
        ASSERT_EQ(qbtest::boxes().log().size(), 1u);
        EXPECT_EQ(qbtest::boxes().log()[0].flags & 0xF, 3u);
    }
}

// The CRC-32 register of the helpers, written out bit by bit.
u32 Crc32Register(const unsigned char* data, int n, u32 start)
{
    // The start value goes in as given and the result is not inverted at the end. The usual CRC-32
    // starts with all ones and inverts, so its library functions would give a different number
    // here.
    u32 crc = start;
    for (int i = 0; i < n; ++i) {
        crc ^= data[i];
        // Works from the lowest bit up, with the polynomial in its reflected form. Byte 1 on a
        // zero register becomes 0xEDB88320 after the first step and 0x77073096 after all eight.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320u : 0);
    }
    return crc;
}

TEST_F(Controller, VirtualFolderLifecycle)
{
    QWidget window;
    // Created with new because the test deletes it while it is still connected. If an assertion
    // ends the test early, the parent window deletes it instead.
    CConnect* controller = new CConnect(&window);
    qbtest::SignalCount counts(controller);

    ASSERT_TRUE(controller->Connect(CON_METHOD_LOCALFS, CON_PARTNER_VIRTUALFOLDER));
    EXPECT_EQ(counts.connected, 1);
    EXPECT_TRUE(controller->m_bConnected);
    EXPECT_FALSE(controller->m_bBusy);
    CVirtualFolder* folder = controller->m_pVirtualFolder;
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(folder->isVisible());
    EXPECT_STREQ(controller->m_pName, getpwuid(geteuid())->pw_name);
    EXPECT_STREQ(controller->m_pComment, STRRES_GetStringResource(814, STRRES_Global));
    // Stays 0 when no interface has a suitable hardware address, and the controller must then
    // report 0 as well.
    u32 expectedId = 0;
    // The device id is derived from the first interface whose hardware address does not begin with
    // a zero byte; an address such as 00:1a:2b:3c:4d:5e is passed over. Its six bytes run through
    // the register starting at 0x121212. The list must be released after the loop, as the
    // addresses are read from it.
    if (OSAL_IPADDRESSES* interfaces = OSAL_GetIPAddresses()) {
        for (unsigned i = 0; i < interfaces->count; ++i)
            if (interfaces->mac[i] && interfaces->mac[i][0] != 0) {
                expectedId = Crc32Register(interfaces->mac[i], 6, 0x121212);
                break;
            }
        OSAL_IPAddressesRelease(interfaces);
    }
    EXPECT_EQ(controller->m_nDeviceId, expectedId);

    // The user closes the window: the connection ends, 713 once, DisConnected() once.
    qbtest::boxes().expect(713);
    folder->close();
    EXPECT_FALSE(folder->isVisible());
    EXPECT_FALSE(controller->m_bConnected);
    EXPECT_EQ(controller->m_pConnection, nullptr);
    EXPECT_EQ(counts.disconnected, 1);
    EXPECT_EQ(qbtest::boxes().ids(), std::vector<u32>{713});

    // Connected again: the same window comes back; Disconnect from the menu closes it,
    // DisConnected() once from the window's close, and 713 only when asked for.
    qbtest::boxes().clear();
    ASSERT_TRUE(controller->Connect(CON_METHOD_LOCALFS, CON_PARTNER_VIRTUALFOLDER));
    EXPECT_EQ(counts.connected, 2);
    // Closing hides the window without destroying it, so the pointer taken at the first connection
    // remains valid and is the one shown again.
    EXPECT_EQ(controller->m_pVirtualFolder, folder);
    EXPECT_TRUE(folder->isVisible());
    controller->Disconnect(false);
    EXPECT_FALSE(folder->isVisible());
    // Disconnect closes the window, and closing the window ends the connection by itself. The
    // count going from 1 to 2 shows that this loop back into the controller does not report the
    // end twice.
    EXPECT_EQ(counts.disconnected, 2);
    EXPECT_TRUE(qbtest::boxes().ids().empty());

    ASSERT_TRUE(controller->Connect(CON_METHOD_LOCALFS, CON_PARTNER_VIRTUALFOLDER));
    qbtest::boxes().expect(713);
    controller->Disconnect(true);
    EXPECT_EQ(counts.disconnected, 3);
    EXPECT_EQ(qbtest::boxes().ids(), std::vector<u32>{713});

    // Destroyed while connected: the window goes with it and no signal leaves the dying object.
    qbtest::boxes().clear();
    ASSERT_TRUE(controller->Connect(CON_METHOD_LOCALFS, CON_PARTNER_VIRTUALFOLDER));
    // From here on both the controller and the folder pointer are dangling. The checks therefore
    // use the counters, the box log and the children of the parent window.
    delete controller;
    EXPECT_EQ(counts.disconnected, 3);
    EXPECT_TRUE(qbtest::boxes().ids().empty());
    EXPECT_TRUE(window.findChildren<CVirtualFolder*>().isEmpty());
}

TEST_F(Controller, DeviceInfoPutsTheNameInAsItStands)
{
    ChosenConnect controller(&m_window);
    // The name is full of printf conversions. Passed on as a format string it would read arguments
    // that do not exist, and %n would even write to memory; it has to appear unchanged in the box.
    controller.record = QString::fromStdString(PaddedName("%s%n%x %08x") + "0000ABCD89ABCDEF");
    controller.port = Server().port();
    ASSERT_TRUE(controller.Connect(CON_METHOD_WLAN, CON_PARTNER_IPHONE));
    ASSERT_TRUE(controller.m_bConnected);

    qbtest::boxes().expect(714);
    controller.ShowDeviceInfo();
    ASSERT_EQ(qbtest::boxes().log().size(), 1u);
    const qbtest::Box box = qbtest::boxes().log()[0];
    EXPECT_EQ(box.flags & 0xF, 1u);
    // The id is shown as eight lower-case hex digits with leading zeros, so 0xABCD becomes
    // 0000abcd. A network connection has no comment, and the null m_pComment is shown as "- ? -".
    EXPECT_EQ(box.argument, "Device ID:\t\t0000abcd\nDevice Name:\t%s%n%x %08x\nComment:\t- ? -");
    EXPECT_EQ(box.text, "The following mobile device is currently connected:\n" + box.argument);
}

TEST_F(Controller, DeviceFolderListing)
{
    QWidget window;
    CConnect controller(&window);
    ASSERT_TRUE(controller.Connect(CON_METHOD_LOCALFS, CON_PARTNER_VIRTUALFOLDER));
    const std::string pattern = GLB_oVirtualFolder.toStdString() + "/*.QBD";
    CON_LISTING listing = controller.MobileListFolder(pattern.c_str());
    // An empty folder is a complete listing without entries. The end value is what separates it
    // from a listing that failed.
    EXPECT_EQ(listing.end, CON_END::COMPLETE);
    EXPECT_TRUE(listing.entries.empty());

    // The temporary streams are destroyed at the end of their statements, so both files are closed
    // and three bytes long before the listing runs. The lower-case name also has to match the
    // upper-case *.QBD.
    std::ofstream(VirtualFile("a.qbd")) << "abc";
    std::ofstream(VirtualFile("b.QBD")) << "xyz";
    listing = controller.MobileListFolder(pattern.c_str());
    EXPECT_EQ(listing.end, CON_END::COMPLETE);
    std::vector<std::string> names;
    for (const CON_ENTRY& entry : listing.entries) {
        ASSERT_TRUE(entry.name);
        names.push_back(entry.name.get());
        EXPECT_EQ(entry.size, 3u);
        EXPECT_FALSE(entry.unreadable);
        EXPECT_NE(OSAL_FileTimeToU64(&entry.time), 0u);
    }
    // A folder listing has no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.qbd", "b.QBD"}));

    // A cancel set before a step ends the listing there.
    std::atomic<bool> cancel{true};
    EXPECT_EQ(controller.MobileListFolder(pattern.c_str(), &cancel).end, CON_END::CANCELLED);
    controller.Disconnect(false);
    // Without a connection nothing can be listed: a failed listing, not an empty folder.
    EXPECT_EQ(controller.MobileListFolder(pattern.c_str()).end, CON_END::FAILED);
}

}  // namespace
