#include "pairing.h"

#include <QColor>
#include <QScopedPointer>
#include <QSet>
#include <QSettings>
#include <QString>
#include <cstdlib>
#include <string>

#include "credentials.h"
#include "devrecord.h"
#include "globals.h"
#include "messagetext.h"
#include "settingskey.h"

namespace {

// The settings key of a record name, and the key an earlier version used for it.
QString PairingKey(const QString& name)
{
    return QStringLiteral("Pairing/") + APP_EncodeKeyPart(name);
}

QString LegacyPairingKey(const QString& name)
{
    return QStringLiteral("Pairing/") + name;
}

// Overwrites a key an earlier version wrote under the plain record name with 0 and drops it.
void ForgetLegacyKey(QSettings& settings, const QString& name)
{
    const QString legacy = LegacyPairingKey(name);
    if (legacy == PairingKey(name) || !settings.contains(legacy))
        return;
    settings.setValue(legacy, 0);
    settings.remove(legacy);
}

unsigned ParsePairing(const std::string& text)
{
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    return value > 0xFFFFFFFFull ? 0 : static_cast<unsigned>(value);
}

QSettings* PairingSettings()
{
    return new QSettings(APP_Product.makerName, APP_Product.productName);
}

// Hands the number to the credential store; one it refuses is kept for the run, and the user
// is told (once in a run) that it will not be remembered.
void StoreNumber(const char* recordName, unsigned pairing)
{
    if (OSAL_Credentials().Store(CRED_KIND_PAIRING, recordName, std::to_string(pairing))) {
        OSAL_RunSecrets().Drop(CRED_KIND_PAIRING, recordName);
        return;
    }
    OSAL_RunSecrets().Keep(CRED_KIND_PAIRING, recordName, std::to_string(pairing));
    APP_TellSecretNotKept();
}

}  // namespace

unsigned CPairingStore::ReadPairing(const char* recordName)
{
    if (!DEV_IsValidRecordName(recordName))
        return 0;
    std::string secret;
    if (OSAL_RunSecrets().Find(CRED_KIND_PAIRING, recordName, secret))
        return ParsePairing(secret);  // newer than anything the credential store may hold
    if (OSAL_Credentials().Lookup(CRED_KIND_PAIRING, recordName, secret))
        return ParsePairing(secret);

    // A number an earlier version kept in the settings: moved into the credential store once;
    // the key keeps only 0 (also when the store cannot be reached: never in the clear again,
    // and kept for the run instead).
    QScopedPointer<QSettings> settings(PairingSettings());
    const QString name = QString::fromUtf8(recordName);
    const QString key = PairingKey(name);
    unsigned value = settings->value(key, 0).toUInt();
    if (value == 0 && LegacyPairingKey(name) != key)
        value = settings->value(LegacyPairingKey(name), 0).toUInt();
    if (value == 0)
        return 0;
    StoreNumber(recordName, value);
    settings->setValue(key, 0);
    ForgetLegacyKey(*settings, name);
    return value;
}

void CPairingStore::WritePairing(const char* recordName, unsigned pairing)
{
    if (!DEV_IsValidRecordName(recordName))
        return;
    if (pairing != 0)
        StoreNumber(recordName, pairing);
    QScopedPointer<QSettings> settings(PairingSettings());
    const QString name = QString::fromUtf8(recordName);
    settings->setValue(PairingKey(name), 0);
    ForgetLegacyKey(*settings, name);
}

bool CPairingStore::VerifyPairing(const char* recordName, unsigned pairing)
{
    return DEV_VerifyPairing(recordName, pairing);
}

QList<QByteArray> CPairingStore::KnownDevices()
{
    QScopedPointer<QSettings> settings(PairingSettings());
    settings->beginGroup(QStringLiteral("Pairing"));
    QList<QByteArray> names;
    QSet<QByteArray> seen;
    for (const QString& key : settings->allKeys()) {
        const QByteArray name = APP_DecodeKeyPart(key).toUtf8();
        if (!DEV_IsValidRecordName(name.constData(), static_cast<size_t>(name.size())) || seen.contains(name))
            continue;
        seen.insert(name);
        names.append(name);
    }
    settings->endGroup();
    return names;
}

void PAIRING_FieldPalettes(const QPalette& plain, QPalette* green, QPalette* red)
{
    *green = plain;
    green->setColor(QPalette::Base, QColor(0, 255, 0));
    green->setColor(QPalette::Text, Qt::white);
    *red = plain;
    red->setColor(QPalette::Base, QColor(255, 0, 0));
    red->setColor(QPalette::Text, Qt::white);
}
