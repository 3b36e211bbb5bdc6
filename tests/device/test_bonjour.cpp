// The device selection: browse replies and resolves driven through the library's callbacks
// (the DNS-SD calls replaced by a fake), the pairing field, and the address dialog of a device
// that DNS-SD cannot find.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <arpa/inet.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bonjour.h"
#include "box_recorder.h"
#include "device_fixture.h"
#include "devrecord.h"
#include "pairing.h"
#include "strres.h"
#include "wan.h"

namespace {

// ---- a DNS-SD library that only records what it is asked -------------------------------

struct FakeDnsSd {
    // Counts of the calls that reached the table below. A refused browse counts too, because the
    // counter goes up before the error is looked at.
    int browses = 0;
    int resolves = 0;
    int queries = 0;
    int deallocations = 0;
    // Returned by the browse entry when it is not zero. A test must set it before it creates a
    // dialog, because the constructor already browses.
    DNSServiceErrorType browseError = kDNSServiceErr_NoError;
    // Copies of the strings passed in, so a test can compare them after the caller's own buffers
    // are gone.
    std::string resolvedName, resolvedType, resolvedDomain, queriedName;
    uint32_t resolvedInterface = 0;
    void* resolveContext = nullptr;
    void* queryContext = nullptr;
    // Both ends stay -1 until SetUp opens them. Nothing writes to the pipe, so a notifier on its
    // read end stays quiet and replies come from the tests' direct calls.
    int pipe[2] = {-1, -1};  // a socket that never becomes readable
};
// The entries of kFake are lambdas without captures, as plain function pointers require, so they
// reach the counters of the running test through this pointer. It must be set whenever an entry
// can be called, since they use it unchecked.
FakeDnsSd* g_fake = nullptr;

// Gives each call its own non-null reference. The block comes from new char[8], so the deallocate
// entry has to release it with delete[] on a char pointer; the two must change together.
DNSServiceRef NewRef()
{
    return reinterpret_cast<DNSServiceRef>(new char[8]);
}

// The entries are matched to the members of BONJOUR_API by position: browse, resolve, query,
// socket, process result, deallocate. The reply callbacks passed in are ignored, so starting an
// operation never answers it. A test answers by calling the static reply function itself, which
// lets it choose the moment and the order.
const BONJOUR_API kFake = {
    [](DNSServiceRef* ref, DNSServiceFlags, uint32_t, const char*, const char*, DNSServiceBrowseReply,
       void*) -> DNSServiceErrorType {
        ++g_fake->browses;
        // Leaves before the reference is written, so after a refusal the caller has nothing from
        // here to deallocate.
        if (g_fake->browseError)
            return g_fake->browseError;
        *ref = NewRef();
        return kDNSServiceErr_NoError;
    },
    [](DNSServiceRef* ref, DNSServiceFlags, uint32_t interfaceIndex, const char* name, const char* type,
       const char* domain, DNSServiceResolveReply, void* context) -> DNSServiceErrorType {
        ++g_fake->resolves;
        g_fake->resolvedName = name;
        g_fake->resolvedType = type;
        g_fake->resolvedDomain = domain;
        g_fake->resolvedInterface = interfaceIndex;
        g_fake->resolveContext = context;
        *ref = NewRef();
        return kDNSServiceErr_NoError;
    },
    [](DNSServiceRef* ref, DNSServiceFlags, uint32_t, const char* name, uint16_t, uint16_t,
       DNSServiceQueryRecordReply, void* context) -> DNSServiceErrorType {
        ++g_fake->queries;
        g_fake->queriedName = name;
        g_fake->queryContext = context;
        *ref = NewRef();
        return kDNSServiceErr_NoError;
    },
    [](DNSServiceRef) -> int { return g_fake->pipe[0]; },
    [](DNSServiceRef) -> DNSServiceErrorType { return kDNSServiceErr_NoError; },
    [](DNSServiceRef ref) {
        ++g_fake->deallocations;
        delete[] reinterpret_cast<char*>(ref);
    },
};

using qbtest::CheckOf;
using qbtest::PaddedName;

// QIcon has no comparison of its own, so icons are compared by their pixels, drawn at one fixed
// size.
QImage ImageOf(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage();
}

// Puts the fake library under the selection dialog for the length of one test. The dialogs are
// locals of the test bodies, so they are destroyed before TearDown and their deallocations still
// find the fake.
class Selection : public qbtest::DeviceTest {
protected:
    void SetUp() override
    {
        // The base comes first: it resets the globals and the settings that a dialog created in
        // the test body depends on.
        DeviceTest::SetUp();
        g_fake = &m_fake;
        // A fatal failure here makes the test framework skip the test body, so no dialog runs with
        // a half-prepared fake.
        ASSERT_EQ(::pipe(m_fake.pipe), 0);
        BONJOUR_SetApi(&kFake);
    }
    void TearDown() override
    {
        // Undone in the reverse order: the table is withdrawn before its descriptors are closed
        // and before g_fake becomes null, so no entry is reachable without its data.
        BONJOUR_SetApi(nullptr);
        ::close(m_fake.pipe[0]);
        ::close(m_fake.pipe[1]);
        g_fake = nullptr;
        DeviceTest::TearDown();
    }

    // Calls the browse callback the way the library would, with the browser as context. Flags
    // without kDNSServiceFlagsAdd mean that the device has gone. Interface 7, the type and the
    // domain are fixed here, and the resolve test expects exactly these values back when it
    // presses OK.
    static void Reply(CBonjour& dialog, DNSServiceFlags flags, const std::string& name,
                      DNSServiceErrorType error = kDNSServiceErr_NoError)
    {
        CBonjourServiceBrowser::BrowseReply(dialog.m_pBrowser->m_pRef, flags, 7, error, name.c_str(), "_bwrpc._tcp.",
                                            "local.", dialog.m_pBrowser);
    }
    // The visible texts in list order. They show the bare device name, so "Anna" stands for the
    // whole 63-byte record name.
    static std::vector<std::string> Listed(CBonjour& dialog)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < dialog.IDCServerList->count(); ++i)
            texts.push_back(dialog.IDCServerList->item(i)->text().toStdString());
        return texts;
    }
    // Moves the current row as a click would, which sets off the dialog's selection handling. A
    // text that is not listed leaves the selection as it was.
    static void Select(CBonjour& dialog, const std::string& text)
    {
        for (int i = 0; i < dialog.IDCServerList->count(); ++i)
            if (dialog.IDCServerList->item(i)->text().toStdString() == text)
                dialog.IDCServerList->setCurrentRow(i);
    }

    // The framework builds a new fixture object for each test, so the counts start at zero.
    FakeDnsSd m_fake;
};

const unsigned kPairing = 4711;
// 31 bytes of padded name, 16 identifier digits and 16 check digits make 63 bytes, the longest
// label DNS allows. One more byte gives the name that is too long in the browse table.
const std::string kAnna = PaddedName("Anna") + "0000ABCD89ABCDEF" + CheckOf(kPairing);  // 63 bytes
// 31 + 16 bytes with no check digits, which is what marks a device that needs no pairing number.
const std::string kBen = PaddedName("Ben") + "1111222233334444";                       // 47 bytes
const std::string kCarl = PaddedName("Carl") + "5555666677778888";

TEST_F(Selection, BrowseReplyTable)
{
    // Set before the dialog exists, because its constructor chooses by this method whether to
    // browse.
    GLB_nConMethod = CON_METHOD_WLAN;
    CBonjour dialog(nullptr);
    ASSERT_EQ(m_fake.browses, 1);
    ASSERT_NE(dialog.m_pBrowser, nullptr);
    ASSERT_NE(dialog.m_pBrowser->m_pNotifier, nullptr);

    // The rows share one dialog and build on each other, so their order matters. Ben arrives with
    // more replies announced and stays hidden; Carl's reply ends the batch and both appear. A row
    // inserted in the middle changes what the later ones must expect.
    struct Row {
        const char* what;
        DNSServiceFlags flags;
        std::string name;
        std::vector<std::string> listed;
    } rows[] = {
        {"add", kDNSServiceFlagsAdd, kAnna, {"Anna"}},
        {"add, more coming: no refresh yet", kDNSServiceFlagsAdd | kDNSServiceFlagsMoreComing, kBen, {"Anna"}},
        {"the last of the batch", kDNSServiceFlagsAdd, kCarl, {"Anna", "Ben", "Carl"}},
        {"duplicate add", kDNSServiceFlagsAdd, kBen, {"Anna", "Ben", "Carl"}},
        {"remove of a device not listed", 0, PaddedName("Dora") + "0000000000000000", {"Anna", "Ben", "Carl"}},
        {"remove", 0, kBen, {"Anna", "Carl"}},
        {"a name too long for DNS-SD", kDNSServiceFlagsAdd, kAnna + "X", {"Anna", "Carl"}},
        {"a name that is not UTF-8", kDNSServiceFlagsAdd, PaddedName("Ev\xE9") + "0000000000000000", {"Anna", "Carl"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Reply(dialog, row.flags, row.name);
        EXPECT_EQ(Listed(dialog), row.listed);
    }
    // The table leaves Anna and Carl. Anna's name carries check digits and gets the lock; Carl's
    // does not and gets the plain device icon.
    EXPECT_EQ(ImageOf(dialog.IDCServerList->item(0)->icon()), ImageOf(dialog.m_oLockIcon));
    EXPECT_EQ(ImageOf(dialog.IDCServerList->item(1)->icon()), ImageOf(dialog.m_oDeviceIcon));
    // Without this, two icons that failed to load would be equal and the two checks above would
    // prove nothing.
    EXPECT_NE(ImageOf(dialog.m_oLockIcon), ImageOf(dialog.m_oDeviceIcon));

    // An error code: 546 with the library's text (none for a code the table lacks); the list stays.
    qbtest::boxes().expect(546);
    // With flags 0 and no error this reply would remove Anna. That she is still listed at the end
    // shows that the error is handled before the flags.
    Reply(dialog, 0, kAnna, -65563);
    qbtest::boxes().expect(546);
    Reply(dialog, 0, kAnna, -1);
    const auto boxes = qbtest::boxes().log();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].argument, "Bojour service is not running. Please install Bonjour and/or start the service");
    EXPECT_EQ(boxes[0].flags & 0xF, 1u);
    EXPECT_EQ(boxes[1].argument, "");
    EXPECT_EQ(Listed(dialog), (std::vector<std::string>{"Anna", "Carl"}));
}

TEST_F(Selection, TheLibraryRefusingToBrowseIsShown)
{
    GLB_nConMethod = CON_METHOD_WLAN;
    m_fake.browseError = kDNSServiceErr_NoMemory;
    // Announced before the dialog is created, since the message already appears during
    // construction.
    qbtest::boxes().expect(546);
    CBonjour dialog(nullptr);
    ASSERT_EQ(qbtest::boxes().log().size(), 1u);
    EXPECT_EQ(qbtest::boxes().log()[0].argument, "Not enough memory.");
    EXPECT_EQ(dialog.IDCServerList->count(), 0);
}

TEST_F(Selection, PairingFieldFollowsTheSelectionAndTheTyping)
{
    GLB_nConMethod = CON_METHOD_WLAN;
    CBonjour dialog(nullptr);
    Reply(dialog, kDNSServiceFlagsAdd | kDNSServiceFlagsMoreComing, kAnna);
    Reply(dialog, kDNSServiceFlagsAdd, kBen);

    Select(dialog, "Ben");  // needs no number
    EXPECT_TRUE(dialog.okButton->isEnabled());
    EXPECT_FALSE(dialog.IDCPairing->isEnabled());
    EXPECT_EQ(dialog.IDCPairing->text().toStdString(), "NOT REQUIRED");

    Select(dialog, "Anna");  // needs one, none stored
    EXPECT_TRUE(dialog.IDCPairing->isEnabled());
    EXPECT_TRUE(dialog.IDCPairing->text().isEmpty());
    EXPECT_EQ(dialog.IDCPairing->palette().color(QPalette::Base), QColor(255, 0, 0));
    // 4712 has another check than 4711, so OK is held back.
    dialog.IDCPairing->setText(QString::number(kPairing + 1));
    EXPECT_FALSE(dialog.okButton->isEnabled());
    // 4711 + 65536 = 70247 has the same low 16 bits as 4711 and therefore the same check. The
    // dialog accepts it and keeps the number as typed, not reduced to 4711.
    dialog.IDCPairing->setText(QString::number(kPairing + 65536));  // the check has 16 bits
    EXPECT_TRUE(dialog.okButton->isEnabled());
    EXPECT_EQ(dialog.IDCPairing->palette().color(QPalette::Base), QColor(0, 255, 0));
    EXPECT_EQ(dialog.m_nPairing, kPairing + 65536);

    // A stored number that verifies: shown as available, nothing to type.
    m_credentials.Store(CRED_KIND_PAIRING, kAnna, std::to_string(kPairing));
    // The store is consulted when a device is selected, so Anna has to be deselected and chosen
    // again before the number just stored is noticed.
    dialog.IDCServerList->clearSelection();
    EXPECT_FALSE(dialog.okButton->isEnabled());
    Select(dialog, "Anna");
    EXPECT_FALSE(dialog.IDCPairing->isEnabled());
    EXPECT_EQ(dialog.IDCPairing->text().toStdString(), "AVAILABLE");
    EXPECT_TRUE(dialog.okButton->isEnabled());
    // The stored 4711 has replaced the 70247 typed earlier.
    EXPECT_EQ(dialog.m_nPairing, kPairing);

    // A stored number that does not verify is typed again.
    m_credentials.Store(CRED_KIND_PAIRING, kAnna, std::to_string(kPairing + 1));
    // Going through Ben makes the return to Anna a real change of selection; selecting the current
    // row again would not look up the new number.
    Select(dialog, "Ben");
    Select(dialog, "Anna");
    EXPECT_TRUE(dialog.IDCPairing->isEnabled());
    EXPECT_TRUE(dialog.IDCPairing->text().isEmpty());
}

TEST_F(Selection, TheChosenDeviceIsKeptThroughBrowseUpdatesAndItsResolve)
{
    GLB_nConMethod = CON_METHOD_WLAN;
    m_credentials.Store(CRED_KIND_PAIRING, kAnna, std::to_string(kPairing));
    // Taken after the test's own Store, so that a later difference could come only from the
    // dialog.
    const int storesBefore = m_credentials.stores;
    CBonjour dialog(nullptr);
    Reply(dialog, kDNSServiceFlagsAdd, kAnna);
    Select(dialog, "Anna");
    ASSERT_TRUE(dialog.okButton->isEnabled());

    // Another device appears: the choice stays selected, its state as it was.
    Reply(dialog, kDNSServiceFlagsAdd, kBen);
    ASSERT_EQ(dialog.IDCServerList->selectedItems().size(), 1);
    EXPECT_EQ(dialog.IDCServerList->selectedItems()[0]->text().toStdString(), "Anna");
    // The list text is just "Anna"; the full record name shows that the selection still points to
    // the right record.
    EXPECT_STREQ(dialog.m_pSelected->name, kAnna.c_str());
    EXPECT_EQ(dialog.IDCPairing->text().toStdString(), "AVAILABLE");

    dialog.okButton->click();
    ASSERT_EQ(m_fake.resolves, 1);
    EXPECT_EQ(m_fake.resolvedName, kAnna);
    EXPECT_EQ(m_fake.resolvedType, "_bwrpc._tcp.");
    EXPECT_EQ(m_fake.resolvedDomain, "local.");
    EXPECT_EQ(m_fake.resolvedInterface, 7u);
    // OK is off while the resolve runs, and click() on a disabled button does nothing. Selecting
    // Ben below turns it on again, which is how the second click can reach message 544.
    EXPECT_FALSE(dialog.okButton->isEnabled());

    // OK again while the resolve runs says so.
    Select(dialog, "Ben");
    qbtest::boxes().expect(544);
    dialog.okButton->click();
    EXPECT_EQ(m_fake.resolves, 1);

    // The chosen device leaves the list before its resolve answers: its record is freed, the
    // answer still connects to it.
    Reply(dialog, 0, kAnna);
    Select(dialog, "Ben");
    EXPECT_EQ(Listed(dialog), std::vector<std::string>{"Ben"});
    CBonjourServiceResolver* resolver = dialog.m_pResolver;
    // The port arrives in network byte order, hence htons. The host name comes with a trailing
    // dot, which the address query that follows must not have.
    CBonjourServiceResolver::ResolveReply(resolver->m_pRef, 0, 7, kDNSServiceErr_NoError, "full", "annas-phone.local.",
                                          htons(40123), 0, nullptr, resolver);
    ASSERT_EQ(m_fake.queries, 1);
    EXPECT_EQ(m_fake.queriedName, "annas-phone.local");
    // The record data of an A record: four address bytes in network order.
    const unsigned char loopback[4] = {127, 0, 0, 1};
    CBonjourServiceResolver::AddressReply(nullptr, kDNSServiceFlagsAdd, 7, kDNSServiceErr_NoError, "annas-phone.local",
                                          kDNSServiceType_A, kDNSServiceClass_IN, 4, loopback, 120, resolver);
    // Accepted inside the address callback, before any event has been processed.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Ben is selected now and Anna's record is gone, so these values must come from copies kept
    // since OK was pressed, not from the selection.
    EXPECT_EQ(dialog.m_oRecordName.toStdString(), kAnna);
    EXPECT_EQ(dialog.m_oDomain.toStdString(), "local.");
    EXPECT_EQ(dialog.m_oRegType.toStdString(), "_bwrpc._tcp.");
    EXPECT_EQ(dialog.m_oAddress, QHostAddress(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(dialog.m_nPort, 40123);
    EXPECT_EQ(dialog.m_nPairing, kPairing);
    // Nothing is stored before the device has accepted the number at login.
    EXPECT_EQ(m_credentials.stores, storesBefore);
    EXPECT_TRUE(Settings().allKeys().isEmpty());

    // The resolve ends from the event loop.
    QCoreApplication::processEvents();
    EXPECT_FALSE(resolver->IsResolving());
    EXPECT_EQ(resolver->m_nPort, -1);
}

TEST_F(Selection, AHostWithoutAnIPv4AddressIsRefused)
{
    GLB_nConMethod = CON_METHOD_WLAN;
    CBonjour dialog(nullptr);
    Reply(dialog, kDNSServiceFlagsAdd, kBen);
    Select(dialog, "Ben");
    dialog.okButton->click();
    // A lookup result holding nothing but an IPv6 address is handed straight to FinishConnect, so
    // the refusal does not depend on the machine's network.
    QHostInfo info;
    info.setAddresses({QHostAddress(QStringLiteral("::1"))});
    qbtest::boxes().expect(547);
    dialog.m_pResolver->FinishConnect(info);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(qbtest::boxes().log().at(0).flags & 0xF, 3u);

    // A host outside ".local" goes to the system's resolver ("localhost" is in the hosts file).
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog.okButton->isEnabled());  // until the selection changes
    dialog.IDCServerList->clearSelection();
    Select(dialog, "Ben");
    dialog.okButton->click();
    ASSERT_TRUE(dialog.m_pResolver->IsResolving());
    CBonjourServiceResolver::ResolveReply(dialog.m_pResolver->m_pRef, 0, 7, kDNSServiceErr_NoError, "full",
                                          "localhost.", htons(5000), 0, nullptr, dialog.m_pResolver);
    // No DNS-SD query: the name does not end in ".local". The system lookup answers
    // asynchronously, so the test runs the event loop until the dialog accepts, for ten seconds at
    // most.
    EXPECT_EQ(m_fake.queries, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.result() == QDialog::Accepted; }, 10000));
    EXPECT_EQ(dialog.m_oAddress, QHostAddress(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(dialog.m_nPort, 5000);
}

TEST_F(Selection, DevicesUsedBeforeAndTheAddressDialog)
{
    GLB_nConMethod = CON_METHOD_WAN;
    {
        CBonjour empty(nullptr);
        ASSERT_EQ(empty.IDCServerList->count(), 1);
        EXPECT_EQ(empty.IDCServerList->item(0)->text().toStdString(), "New assignment for connection");
        EXPECT_EQ(ImageOf(empty.IDCServerList->item(0)->icon()), ImageOf(empty.m_oNewIcon));
        // This method lists remembered devices and does not browse the network.
        EXPECT_EQ(m_fake.browses, 0);
    }
    CPairingStore::WritePairing(kAnna.c_str(), kPairing);
    // A device stored with number 0 is still remembered and listed.
    CPairingStore::WritePairing(kBen.c_str(), 0);
    CBonjour dialog(nullptr);
    EXPECT_EQ(Listed(dialog), (std::vector<std::string>{"Anna", "Ben", "New assignment for connection"}));

    // Anna is known: the address dialog shows her name and identifier, the stored number
    // verifies, and only the address and the port are typed.
    Select(dialog, "Anna");
    bool driven = false;
    // OK opens the address dialog modally and click() does not return until it closes. The driver
    // is therefore queued first and runs inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        CWan* wan = qobject_cast<CWan*>(QApplication::activeModalWidget());
        // In a lambda this leaves just the lambda, not the test; the flag checked after the click
        // shows whether the driver got to its end.
        ASSERT_NE(wan, nullptr);
        EXPECT_FALSE(wan->IDCDeviceName->isEnabled());
        EXPECT_FALSE(wan->IDCDeviceID->isEnabled());
        // 32 hex digits are 16 bytes, or 22 base64 characters without padding. In groups of four
        // they take 5 hyphens, so 22 + 5 = 27.
        EXPECT_EQ(wan->IDCDeviceID->text().size(), 27);
        wan->IDCIPAddress->setText(QStringLiteral("127.0.0.1"));
        EXPECT_FALSE(wan->okButton->isEnabled());
        wan->IDCPort->setText(QStringLiteral("40999"));
        EXPECT_EQ(wan->IDCPairing->text().toStdString(), "AVAILABLE");
        EXPECT_TRUE(wan->okButton->isEnabled());
        driven = true;
        wan->okButton->click();
    });
    dialog.okButton->click();
    EXPECT_TRUE(driven);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.m_oRecordName.toStdString(), kAnna);
    EXPECT_EQ(dialog.m_oDomain.toStdString(), "local.");
    // No trailing dot here, unlike the type that a browse reply delivers.
    EXPECT_EQ(dialog.m_oRegType.toStdString(), "_bwrpc._tcp");
    EXPECT_EQ(dialog.m_nPort, 40999);
    EXPECT_EQ(dialog.m_nPairing, kPairing);
    EXPECT_EQ(dialog.m_oAddress, QHostAddress(QStringLiteral("127.0.0.1")));
}

// ---- the address dialog ---------------------------------------------------------------

class Address : public qbtest::DeviceTest {};

TEST_F(Address, VerifyTable)
{
    // 8 bytes give 11 base64 characters plus 2 hyphens. The row with 10 characters is this
    // identifier cut short by one.
    const std::string id8 = "ASNF-Z4mr-ze8";                 // 01 23 45 67 89 AB CD EF
    const std::string id16 = "ASNF-Z4mr-ze8B-I0Vn-iavN-7w";  // the same twice
    struct Row {
        const char* what;
        const char* address;
        const char* port;
        const char* name;
        std::string id;
        bool ok;
        bool pairingEnabled;
        const char* pairingText;
    } rows[] = {
        {"IPv4 with a trailing blank", "127.0.0.1 ", "5000", "Anna", id8, true, false, "NOT REQUIRED"},
        {"a host name", "localhost", "5000", "Anna", id8, false, false, ""},
        {"port 0", "127.0.0.1", "0", "Anna", id8, false, false, ""},
        {"no port", "127.0.0.1", "", "Anna", id8, false, false, ""},
        {"a scoped IPv6 address", "fe80::1%lo", "5000", "Anna", id8, true, false, "NOT REQUIRED"},
        {"no name", "127.0.0.1", "5000", "   ", id8, false, false, ""},
        {"an identifier of 10 characters", "127.0.0.1", "5000", "Anna", "ASNFZ4mrze", false, false, ""},
        {"16 bytes: a number to type", "::1", "5000", "Anna", id16, false, true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new dialog for each row, so nothing carries over. The state is read right after the
        // last setText, with no click, because the dialog checks its fields as they change.
        CWan wan(nullptr);
        wan.IDCIPAddress->setText(QString::fromUtf8(row.address));
        wan.IDCPort->setText(QString::fromUtf8(row.port));
        wan.IDCDeviceName->setText(QString::fromUtf8(row.name));
        wan.IDCDeviceID->setText(QString::fromStdString(row.id));
        EXPECT_EQ(wan.okButton->isEnabled(), row.ok);
        EXPECT_EQ(wan.IDCPairing->isEnabled(), row.pairingEnabled);
        // The other rows are refused before the pairing number matters, so their empty text is not
        // compared.
        if (row.ok || row.pairingEnabled) {
            EXPECT_EQ(wan.IDCPairing->text().toStdString(), row.pairingText);
        }
        if (row.ok) {
            // Cuts the expected address at the first blank. When there is none, find gives npos
            // and substr keeps the whole string.
            EXPECT_EQ(wan.m_oAddress.toStdString(), std::string(row.address).substr(0, std::string(row.address).find(' ')));
            EXPECT_EQ(wan.m_nPort, 5000u);
            EXPECT_EQ(wan.m_nPairing, 0u);
            EXPECT_EQ(wan.m_oRecordName.toStdString(), PaddedName("Anna") + "0123456789ABCDEF");
        }
    }

    // The pairing number of a 16-byte identifier is checked against its last 16 digits.
    CWan wan(nullptr);
    wan.IDCIPAddress->setText(QStringLiteral("127.0.0.1"));
    wan.IDCPort->setText(QStringLiteral("5000"));
    wan.IDCDeviceName->setText(QStringLiteral("Anna"));
    wan.IDCDeviceID->setText(QString::fromStdString(id16));
    ASSERT_TRUE(wan.IDCPairing->isEnabled());
    EXPECT_EQ(wan.m_oIdHex.toStdString(), "0123456789ABCDEF0123456789ABCDEF");
    // 31 + 32 characters, the same 63-byte layout as a browsed name, so the second half of the
    // identifier takes the place of the check digits.
    EXPECT_EQ(wan.m_oRecordName.toStdString(), PaddedName("Anna") + "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_FALSE(wan.okButton->isEnabled());
    // This record name's check is "0123456789ABCDEF": no number of 0..99999 has it.
    wan.IDCPairing->setText(QStringLiteral("4711"));
    EXPECT_FALSE(wan.okButton->isEnabled());
    EXPECT_EQ(wan.IDCPairing->palette().color(QPalette::Base), QColor(255, 0, 0));

    // The same layout with the real check digits of 4711, so here a number can verify.
    const std::string record = PaddedName("Anna") + "0123456789ABCDEF" + CheckOf(kPairing);
    CWan known(nullptr);
    // Stored before Set, which fills the dialog from the record name and finds the number under
    // it.
    m_credentials.Store(CRED_KIND_PAIRING, record, std::to_string(kPairing));
    known.Set(record.c_str());
    EXPECT_FALSE(known.IDCDeviceName->isEnabled());
    EXPECT_FALSE(known.IDCDeviceID->isEnabled());
    // The device and its number are settled, but the address and the port are still empty.
    EXPECT_FALSE(known.okButton->isEnabled());
    known.IDCIPAddress->setText(QStringLiteral("127.0.0.1"));
    known.IDCPort->setText(QStringLiteral("6000"));
    EXPECT_TRUE(known.okButton->isEnabled());
    EXPECT_FALSE(known.IDCPairing->isEnabled());
    EXPECT_EQ(known.IDCPairing->text().toStdString(), "AVAILABLE");
    EXPECT_EQ(known.m_oRecordName.toStdString(), record);
    EXPECT_EQ(known.m_nPairing, kPairing);

    // With the stored number gone, the same record has to ask for it.
    m_credentials.Remove(CRED_KIND_PAIRING, record);
    CWan typed(nullptr);
    typed.Set(record.c_str());
    typed.IDCIPAddress->setText(QStringLiteral("127.0.0.1"));
    typed.IDCPort->setText(QStringLiteral("6000"));
    ASSERT_TRUE(typed.IDCPairing->isEnabled());
    EXPECT_FALSE(typed.okButton->isEnabled());
    // The number is the last thing missing, so typing it turns both the field green and OK on.
    typed.IDCPairing->setText(QString::number(kPairing));
    EXPECT_TRUE(typed.okButton->isEnabled());
    EXPECT_EQ(typed.IDCPairing->palette().color(QPalette::Base), QColor(0, 255, 0));
    EXPECT_EQ(typed.m_nPairing, kPairing);
}

}  // namespace
