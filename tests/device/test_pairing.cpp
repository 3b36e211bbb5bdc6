// The pairing store: the settings keys that list the devices connected before, the numbers
// in the credential store (the in-memory fake), the numbers an earlier version kept in the
// settings, and the numbers kept for the run when the credential store refuses them.
#include <gtest/gtest.h>

#include <QSettings>
#include <algorithm>
#include <string>
#include <vector>

#include "box_recorder.h"
#include "device_fixture.h"
#include "devrecord.h"
#include "messagetext.h"
#include "pairing.h"
#include "settingskey.h"
#include "wan.h"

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

    // Names that are no record names are neither read nor written.
    CPairingStore::WritePairing((kAnna + "X").c_str(), 5);
    EXPECT_EQ(CPairingStore::ReadPairing((kAnna + "X").c_str()), 0u);
    EXPECT_FALSE(m_credentials.has(CRED_KIND_PAIRING, kAnna + "X"));
}

TEST_F(PairingStore, ANumberTheKeyRingRefusesIsKeptForTheRunAndToldOnce)
{
    QSettings& settings = Settings();
    const auto keyOf = [](const std::string& name) {
        return QStringLiteral("Pairing/") + APP_EncodeKeyPart(QString::fromStdString(name));
    };
    const std::string dora = PaddedName("Dora") + "0000DDDD89ABCDEF" + CheckOf(815);
    // As the address dialog builds it from the identifier text "ASNF-Z4mr-ze8".
    const std::string eve = PaddedName("Eve") + "0123456789ABCDEF" + CheckOf(kPairing);
    m_credentials.unreachable = true;

    // The number a device accepted: the user is told, and the run keeps it.
    qbtest::boxes().expect(APP_NOTICE_SECRET_NOT_KEPT);
    CPairingStore::WritePairing(kAnna.c_str(), kPairing);
    EXPECT_EQ(qbtest::boxes().ids(), std::vector<u32>{APP_NOTICE_SECRET_NOT_KEPT});
    EXPECT_EQ(CPairingStore::ReadPairing(kAnna.c_str()), kPairing);
    EXPECT_EQ(CPairingStore::ReadPairing(kAnna.c_str()), kPairing);
    EXPECT_EQ(settings.value(keyOf(kAnna), -1).toInt(), 0);  // listed, never in the clear

    // A number an earlier version kept in the settings leaves them, and stays for the run.
    const QString legacy = QStringLiteral("Pairing/") + QString::fromStdString(dora);
    settings.setValue(legacy, 815);
    settings.sync();
    EXPECT_EQ(CPairingStore::ReadPairing(dora.c_str()), 815u);
    settings.sync();
    EXPECT_FALSE(settings.contains(legacy));
    EXPECT_EQ(settings.value(keyOf(dora), -1).toInt(), 0);
    EXPECT_EQ(CPairingStore::ReadPairing(dora.c_str()), 815u);
    CPairingStore::WritePairing(dora.c_str(), 815 + 65536);  // a newer number replaces it
    EXPECT_EQ(CPairingStore::ReadPairing(dora.c_str()), 815u + 65536);

    // The address dialog of the same run finds the number: nothing to type.
    CPairingStore::WritePairing(eve.c_str(), kPairing);
    CWan wan(nullptr);
    wan.Set(eve.c_str());
    wan.IDCIPAddress->setText(QStringLiteral("127.0.0.1"));
    wan.IDCPort->setText(QStringLiteral("6000"));
    EXPECT_EQ(wan.IDCPairing->text().toStdString(), "AVAILABLE");
    EXPECT_TRUE(wan.okButton->isEnabled());
    EXPECT_EQ(wan.m_nPairing, kPairing);

    // Told once in the run, whatever else was refused; nothing reached the store.
    EXPECT_EQ(qbtest::boxes().ids().size(), 1u);
    EXPECT_EQ(m_credentials.size(), 0u);

    // Once the key ring takes the numbers, it holds them and the run's copies go.
    m_credentials.unreachable = false;
    for (const std::string* name : {&kAnna, &dora, &eve})
        CPairingStore::WritePairing(name->c_str(), CPairingStore::ReadPairing(name->c_str()));
    EXPECT_EQ(m_credentials.get(CRED_KIND_PAIRING, kAnna), std::to_string(kPairing));
    EXPECT_EQ(m_credentials.get(CRED_KIND_PAIRING, dora), std::to_string(815 + 65536));
    EXPECT_EQ(m_credentials.get(CRED_KIND_PAIRING, eve), std::to_string(kPairing));
    for (const std::string* name : {&kAnna, &dora, &eve}) {
        m_credentials.Remove(CRED_KIND_PAIRING, *name);
        EXPECT_EQ(CPairingStore::ReadPairing(name->c_str()), 0u);
    }
    EXPECT_EQ(qbtest::boxes().ids().size(), 1u);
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
