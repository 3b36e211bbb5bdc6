// The telephony settings: how the record editor's call button dials, and the access data of a
// SNOM desk phone (address, web-interface user and password, outside-line prefix, own number,
// own country code).
//
// The dialog shows the globals; OK writes all of them back to the globals and the settings,
// Cancel changes nothing, the device choice included.  The password is kept by the credential
// store under the phone's address, never in the settings; decrypt() restores it at start-up
// and moves a value of an earlier version (the settings key "Settings/IPPhonePassword",
// enciphered under the phone key string) into the store once.
#pragma once
#include <QDialog>
#include <QString>

#include "ui_phonesettings.h"

class QValidator;

// The settings keys of the telephony.
extern const char* const PHONE_KEY_DEVICE;
extern const char* const PHONE_KEY_ADDRESS;
extern const char* const PHONE_KEY_USERNAME;
extern const char* const PHONE_KEY_PASSWORD;  // earlier versions only: read once, then removed
extern const char* const PHONE_KEY_PREFIX;
extern const char* const PHONE_KEY_OWNNUMBER;
extern const char* const PHONE_KEY_COUNTRYCODE;
extern const char* const PHONE_KEY_KEYSTRING;  // the phone key string, default the built-in one

class CPhoneSettings : public QDialog, public Ui::IDDPhoneSettings {
    Q_OBJECT
public:
    explicit CPhoneSettings(QWidget* parent);
    ~CPhoneSettings() override;

    // Keeps the password of the dialog in GLB_oIPPhonePassword and in the credential store
    // (an empty one is removed from it); the entry of an earlier address and the value of an
    // earlier version go only once the store has taken the password.  A password the store
    // does not take serves this run, and the user is told once that it is not remembered.
    void encrypt();
    // Start-up: GLB_oIPPhonePassword from the credential store (under GLB_oIPPhoneIPAddress),
    // or from the enciphered value of an earlier version, which is then moved into the store.
    static void decrypt();

    // The device the radio buttons have chosen, stored by OK.
    int chosenDevice() const { return m_nDevice; }

public slots:
    void accept() override;

private slots:
    void on_IDCNoPhone_toggled(bool on);
    void on_IDCUseDefault_toggled(bool on);
    void on_IDCUseSNOM_toggled(bool on);

private:
    // The device choice and the six fields into the globals and the settings.
    void StoreFields();
    // Whether the address can dial; if not, the user is told what is wrong with it.
    bool AddressDials();

    QValidator* m_pValidator;  // digits only, for the prefix and the country code
    int m_nDevice;             // the choice of the radio buttons
    QString m_oOldAddress;     // the address the stored password belongs to
    QString m_oOldPassword;    // the password the dialog was opened with
};
