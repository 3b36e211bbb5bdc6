// The pairing store on the real desktop key ring: the unlocked gnome-keyring-daemon on the
// private session bus that test.sh starts (QB_KEYRING_BUS).
#include <gtest/gtest.h>

#include <QSettings>
#include <cstdlib>
#include <string>

#include "credentials.h"
#include "devrecord.h"
#include "globals.h"
#include "pairing.h"
#include "settingskey.h"

namespace {

// Plants a pairing number under the plain settings key and lets the first ReadPairing move it into
// the key ring; later reads, a replacement and a removal then show that the ring alone supplies
// the number. The steps build on each other, so their order matters.
TEST(PairingKeyRing, ALegacyNumberMovesIntoTheKeyRingAndStaysThere)
{
    const char* bus = std::getenv("QB_KEYRING_BUS");
    if (!bus || !*bus)
        GTEST_SKIP() << "no key ring: QB_KEYRING_BUS is not set (test.sh starts gnome-keyring-daemon)";
    // Must come before OSAL_Credentials is first used here, so that the ring is looked up on the
    // private bus.
    setenv("DBUS_SESSION_BUS_ADDRESS", bus, 1);

    char check[17];
    DEV_PairingCheck(815, check);
    // 16 characters of name, 15 spaces, 16 of identifier and 16 of check make the 63 asserted
    // next.
    const std::string record = std::string("Key ring/phone\\1") + std::string(15, ' ') + "0123456789ABCDEF" + check;
    ASSERT_EQ(record.size(), 63u);
    CCredentialStore& ring = OSAL_Credentials();
    ring.Remove(CRED_KIND_PAIRING, record);

    QSettings settings(APP_Product.makerName, APP_Product.productName);
    settings.clear();
    const QString name = QString::fromStdString(record);
    settings.setValue(QStringLiteral("Pairing/") + name, 815);  // as an earlier version kept it
    settings.sync();

    EXPECT_EQ(CPairingStore::ReadPairing(record.c_str()), 815u);
    std::string secret;
    ASSERT_TRUE(ring.Lookup(CRED_KIND_PAIRING, record, secret));
    EXPECT_EQ(secret, "815");
    settings.sync();
    EXPECT_FALSE(settings.contains(QStringLiteral("Pairing/") + name));
    // The default of -1 tells a missing key from the stored 0.
    EXPECT_EQ(settings.value(QStringLiteral("Pairing/") + APP_EncodeKeyPart(name), -1).toInt(), 0);
    EXPECT_EQ(CPairingStore::ReadPairing(record.c_str()), 815u);

    // 66351 is 815 + 65536, so the low 16 bits agree and the record name stays valid.
    CPairingStore::WritePairing(record.c_str(), 66351);  // the same check, another number
    EXPECT_EQ(CPairingStore::ReadPairing(record.c_str()), 66351u);
    EXPECT_TRUE(ring.Remove(CRED_KIND_PAIRING, record));
    // Zero here shows that no copy outlived the ring's entry.
    EXPECT_EQ(CPairingStore::ReadPairing(record.c_str()), 0u);
    settings.clear();
}

}  // namespace
