// The pairing store: the settings keys that list the devices connected before, the numbers
// in the credential store (the in-memory fake), and the numbers an earlier version kept in
// the settings.
#include <gtest/gtest.h>

#include <QSettings>
#include <algorithm>
#include <string>

#include "device_fixture.h"
#include "devrecord.h"
#include "pairing.h"
#include "settingskey.h"

namespace {

using qbtest::CheckOf;
using qbtest::PaddedName;

class PairingStore : public qbtest::DeviceTest {};

const unsigned kPairing = 4711;
const std::string kAnna = PaddedName("Anna") + "0000ABCD89ABCDEF" + CheckOf(kPairing);  // 63 bytes
const std::string kBen = PaddedName("Ben") + "1111222233334444";                       // 47 bytes

TEST_F(PairingStore, KeysSecretsAndTheNumbersOfAnEarlierVersion)
{
    // A record name with both separators is one key, and comes back whole.
    const std::string slashes = PaddedName("a/b\\c") + "0000ABCD89ABCDEF" + CheckOf(99);
    CPairingStore::WritePairing(slashes.c_str(), 99);
    QSettings& settings = Settings();
    settings.beginGroup(QStringLiteral("Pairing"));
    EXPECT_TRUE(settings.childGroups().isEmpty());
    ASSERT_EQ(settings.childKeys().size(), 1);
    EXPECT_EQ(APP_DecodeKeyPart(settings.childKeys()[0]).toStdString(), slashes);
    EXPECT_EQ(settings.value(settings.childKeys()[0]).toInt(), 0);
    settings.endGroup();
    EXPECT_EQ(m_credentials.get(CRED_KIND_PAIRING, slashes), "99");
    EXPECT_EQ(CPairingStore::ReadPairing(slashes.c_str()), 99u);

    // A number an earlier version kept in the settings under the plain name is moved once.
    settings.clear();
    const QString legacy = QStringLiteral("Pairing/") + QString::fromStdString(kAnna);
    settings.setValue(legacy, kPairing);
    settings.sync();
    EXPECT_EQ(CPairingStore::ReadPairing(kAnna.c_str()), kPairing);
    EXPECT_EQ(m_credentials.get(CRED_KIND_PAIRING, kAnna), std::to_string(kPairing));
    settings.sync();
    EXPECT_FALSE(settings.contains(legacy));
    const QString key = QStringLiteral("Pairing/") + APP_EncodeKeyPart(QString::fromStdString(kAnna));
    EXPECT_EQ(settings.value(key, -1).toInt(), 0);
    EXPECT_EQ(CPairingStore::ReadPairing(kAnna.c_str()), kPairing);  // now from the credential store

    // Without a reachable key ring the number is not kept anywhere, and never in the clear.
    settings.clear();
    m_credentials.Remove(CRED_KIND_PAIRING, kAnna);
    m_credentials.unreachable = true;
    settings.setValue(legacy, kPairing);
    EXPECT_EQ(CPairingStore::ReadPairing(kAnna.c_str()), kPairing);  // still good for this time
    settings.sync();
    EXPECT_FALSE(settings.contains(legacy));
    EXPECT_EQ(settings.value(key, -1).toInt(), 0);
    EXPECT_EQ(CPairingStore::ReadPairing(kAnna.c_str()), 0u);
    CPairingStore::WritePairing(kAnna.c_str(), kPairing);
    EXPECT_EQ(settings.value(key, -1).toInt(), 0);
    m_credentials.unreachable = false;
    EXPECT_FALSE(m_credentials.has(CRED_KIND_PAIRING, kAnna));

    // Names that are no record names are neither read nor written.
    CPairingStore::WritePairing((kAnna + "X").c_str(), 5);
    EXPECT_EQ(CPairingStore::ReadPairing((kAnna + "X").c_str()), 0u);
    EXPECT_FALSE(m_credentials.has(CRED_KIND_PAIRING, kAnna + "X"));
}

TEST_F(PairingStore, KnownDevicesAreTheValidKeysEachOnce)
{
    CPairingStore::WritePairing(kAnna.c_str(), kPairing);
    CPairingStore::WritePairing(kBen.c_str(), 0);
    QSettings& settings = Settings();
    // The plain key an earlier version wrote for Anna, and a key too long for a record name.
    settings.setValue(QStringLiteral("Pairing/") + QString::fromStdString(kAnna), 0);
    settings.setValue(QStringLiteral("Pairing/") + APP_EncodeKeyPart(QString::fromStdString(kAnna + "X")), 0);
    settings.sync();
    QList<QByteArray> names = CPairingStore::KnownDevices();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (QList<QByteArray>{QByteArray::fromStdString(kAnna), QByteArray::fromStdString(kBen)}));
}

}  // namespace
