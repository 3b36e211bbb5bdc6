/*
 * Moves the telephony settings between the globals, the dialog's fields, the application's
 * settings and the credential store. The constructor fills the fields from the globals; accept()
 * writes them back through StoreFields() and then encrypt(), which handles the password
 * separately. decrypt() needs no dialog, but GLB_oIPPhoneIPAddress must be loaded before it runs,
 * because the password is looked up under that address. The radio button slots change only
 * m_nDevice and the enabled state of fields, so nothing reaches the globals before OK.
 */
#include "phonesettings.h"

#include <QRegularExpressionValidator>
#include <QSettings>

#include <string>

#include "credentials.h"
#include "globals.h"
#include "mnemonics.h"
#include "phonecipher.h"

const char* const PHONE_KEY_DEVICE = "Settings/PhoneDevice";
const char* const PHONE_KEY_ADDRESS = "Settings/IPPhoneAddress";
const char* const PHONE_KEY_USERNAME = "Settings/IPPhoneUserName";
const char* const PHONE_KEY_PASSWORD = "Settings/IPPhonePassword";
const char* const PHONE_KEY_PREFIX = "Settings/DialingPrefix";
const char* const PHONE_KEY_OWNNUMBER = "Settings/OwnPhoneNumber";
const char* const PHONE_KEY_COUNTRYCODE = "Settings/OwnCountryCode";
const char* const PHONE_KEY_KEYSTRING = "Settings/IPPhoneKeyString";

namespace {

// A short-lived settings store of the application.
class CAppSettings : public QSettings {
public:
    // Maker and product are named explicitly, so the store does not depend on the organisation and
    // application names set in QCoreApplication.
    CAppSettings() : QSettings(QSettings::UserScope, APP_Product.makerName, APP_Product.productName) {}
};

// The credential's name is the address text as it stands, in UTF-8. Storing, removing and looking
// up must all build it this way, or a stored password is not found again.
std::string CredentialName(const QString& address) { return address.toUtf8().toStdString(); }

}  // namespace

// m_oOldAddress remembers the address the dialog was opened with, since StoreFields() overwrites
// the global before encrypt() compares the two.
CPhoneSettings::CPhoneSettings(QWidget* parent)
    : QDialog(parent), m_pValidator(nullptr), m_nDevice(GLB_nPhoneDevice), m_oOldAddress(GLB_oIPPhoneIPAddress)
{
    // setupUi also connects the on_..._toggled slots by name, so a setChecked() below that changes
    // a button's state already runs its slot.
    setupUi(this);
    APP_SetButtonBoxTexts(buttonBox);

    // The system's default telephony is not offered here: device 1 shows as no telephony,
    // which OK then stores.
    if (GLB_nPhoneDevice == 0 || GLB_nPhoneDevice == 1)
        IDCNoPhone->setChecked(true);
    else if (GLB_nPhoneDevice == 2)
        IDCUseSNOM->setChecked(true);

    IDCUserName->setText(GLB_oIPPhoneUserName);
    IDCPassword->setText(GLB_oIPPhonePassword);
    IDCIPAddress->setText(GLB_oIPPhoneIPAddress);
    IDCDialPrefix->setText(GLB_oDialingPrefix);
    IDCOwnNumber->setText(GLB_oOwnPhoneNumber);
    IDCOwnCountryCode->setText(QString::number(GLB_nOwnCountryCode));

    m_pValidator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")));
    IDCDialPrefix->setValidator(m_pValidator);
    IDCOwnCountryCode->setValidator(m_pValidator);
}

CPhoneSettings::~CPhoneSettings()
{
    // The fields are children of the dialog and outlive this body, so they let go of the validator
    // first. It was created without a parent and has to be deleted here.
    IDCDialPrefix->setValidator(nullptr);
    IDCOwnCountryCode->setValidator(nullptr);
    delete m_pValidator;
}

void CPhoneSettings::on_IDCNoPhone_toggled(bool on)
{
    // A change of choice also sends toggled(false) from the button that loses it. Reacting to true
    // alone makes the order of the two signals irrelevant.
    if (on)
        m_nDevice = 0;
}

void CPhoneSettings::on_IDCUseDefault_toggled(bool on)
{
    if (on)
        m_nDevice = 1;
}

void CPhoneSettings::on_IDCUseSNOM_toggled(bool on)
{
    // Both directions pass here, so the fields follow the button; disabled ones keep their text.
    for (QWidget* field : {static_cast<QWidget*>(IDCDialPrefix), static_cast<QWidget*>(IDCIPAddress),
                           static_cast<QWidget*>(IDCUserName), static_cast<QWidget*>(IDCPassword),
                           static_cast<QWidget*>(IDCOwnNumber), static_cast<QWidget*>(IDCOwnCountryCode)})
        field->setEnabled(on);
    if (on)
        m_nDevice = 2;
}

void CPhoneSettings::accept()
{
    // StoreFields() must run first: encrypt() files the password under the trimmed address that it
    // puts into GLB_oIPPhoneIPAddress.
    StoreFields();
    encrypt();
    QDialog::accept();
}

// The fields are stored whatever device is chosen, so the access data survives a switch to no
// telephony.
void CPhoneSettings::StoreFields()
{
    CAppSettings settings;
    GLB_nPhoneDevice = m_nDevice;
    settings.setValue(PHONE_KEY_DEVICE, unsigned(GLB_nPhoneDevice));
    GLB_oIPPhoneIPAddress = IDCIPAddress->text().trimmed();
    settings.setValue(PHONE_KEY_ADDRESS, GLB_oIPPhoneIPAddress);
    GLB_oIPPhoneUserName = IDCUserName->text().trimmed();
    settings.setValue(PHONE_KEY_USERNAME, GLB_oIPPhoneUserName);
    GLB_oDialingPrefix = IDCDialPrefix->text().trimmed();
    settings.setValue(PHONE_KEY_PREFIX, GLB_oDialingPrefix);
    GLB_oOwnPhoneNumber = IDCOwnNumber->text().trimmed();
    settings.setValue(PHONE_KEY_OWNNUMBER, GLB_oOwnPhoneNumber);
    bool number = false;
    // The validator lets an empty field and overlong digit strings through; toUInt fails on both,
    // and the code is then stored as 0.
    const unsigned code = IDCOwnCountryCode->text().trimmed().toUInt(&number, 10);
    GLB_nOwnCountryCode = number ? code : 0;
    settings.setValue(PHONE_KEY_COUNTRYCODE, unsigned(GLB_nOwnCountryCode));
}

void CPhoneSettings::encrypt()
{
    // Blanks around a password are part of it.
    GLB_oIPPhonePassword = IDCPassword->text();
    CCredentialStore& store = OSAL_Credentials();
    const std::string name = CredentialName(GLB_oIPPhoneIPAddress);
    if (GLB_oIPPhonePassword.isEmpty())
        store.Remove(CRED_KIND_PHONE, name);
    else
        store.Store(CRED_KIND_PHONE, name, GLB_oIPPhonePassword.toUtf8().toStdString());
    if (m_oOldAddress != GLB_oIPPhoneIPAddress)
        store.Remove(CRED_KIND_PHONE, CredentialName(m_oOldAddress));
    m_oOldAddress = GLB_oIPPhoneIPAddress;

    // No enciphered copy of an earlier version stays behind.
    CAppSettings settings;
    settings.remove(PHONE_KEY_PASSWORD);
}

void CPhoneSettings::decrypt()
{
    // Cleared first, so the password stays empty when neither source yields one.
    GLB_oIPPhonePassword.clear();
    CCredentialStore& store = OSAL_Credentials();
    const std::string name = CredentialName(GLB_oIPPhoneIPAddress);

    CAppSettings settings;
    const QByteArray legacy = settings.value(PHONE_KEY_PASSWORD, QByteArray()).toByteArray();
    if (!legacy.isEmpty()) {
        const QByteArray keyString =
            settings.value(PHONE_KEY_KEYSTRING, QString::fromLatin1(PHONE_DEFAULT_KEY_STRING)).toString().toUtf8();
        std::string password;
        if (PHONE_DecryptPassword(reinterpret_cast<const unsigned char*>(legacy.constData()), size_t(legacy.size()),
                                  keyString.constData(), password)) {
            GLB_oIPPhonePassword = QString::fromUtf8(password.data(), int(password.size()));
            // Moved once: the enciphered value goes only when the store has taken the
            // password (an empty one needs no keeping).  Without a store it waits for the
            // next start or the next OK of the dialog.
            if (password.empty() || store.Store(CRED_KIND_PHONE, name, password))
                settings.remove(PHONE_KEY_PASSWORD);
        }
        return;
    }

    // Reached only when the settings hold no enciphered value; a failed lookup leaves the password
    // empty.
    std::string secret;
    if (store.Lookup(CRED_KIND_PHONE, name, secret))
        GLB_oIPPhonePassword = QString::fromUtf8(secret.data(), int(secret.size()));
}
