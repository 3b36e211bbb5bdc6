// The address dialog of a device that DNS-SD cannot find (WLAN in corporate networks): the
// user types the sync server's address and port and the device name and identifier text the
// companion application shows.  The dialog builds the record name a DNS-SD announcement
// would carry (devrecord.h) and checks the pairing number against it.
#pragma once
#include <QDialog>
#include <QPalette>
#include <QString>

#include "qbtypes.h"
#include "ui_wan.h"

class QIntValidator;

class CWan : public QDialog, public Ui::IDDWan {
    Q_OBJECT
public:
    explicit CWan(QWidget* parent);

    // A known device (a record name of the pairing store): its name and identifier are put
    // into their fields, which are disabled; null leaves every field empty and editable.
    void Set(const char* recordName);

    QIntValidator* m_pPortValidator = nullptr;
    QIntValidator* m_pPairingValidator = nullptr;
    // Read by the device selection after the dialog was accepted.
    QString m_oAddress;     // the address text without the white space around it
    QString m_oName;        // the device name padded with blanks to 31 bytes
    QString m_oIdHex;       // the identifier as upper-case hex: 16 or 32 digits
    QString m_oRecordName;  // name followed by idHex
    u32 m_nPort = 0;
    u32 m_nPairing = 0;
    bool m_bPairingRequired = false;  // the identifier text carries a pairing check
    QPalette m_oGreen;
    QPalette m_oRed;

private slots:
    void on_IDCIPAddress_textChanged(const QString& text);
    void on_IDCPort_textChanged(const QString& text);
    void on_IDCDeviceName_textChanged(const QString& text);
    void on_IDCDeviceID_textChanged(const QString& text);
    void on_IDCPairing_textChanged(const QString& text);

private:
    void Verify();
    void Refuse();  // OK and the pairing field disabled
    QPalette m_oPlain;
    bool m_bNameTyped = false;  // the name field holds more than blanks
};
