// The device selection: the modal dialog the connection controller runs before a network
// connection.  For WLAN it lists the devices the DNS-SD client (dnssd.h) finds, resolves the
// chosen one to an IPv4 address and a port, and checks the pairing number against the check
// the device publishes in its record name (devrecord.h).  For WLAN in corporate networks it
// lists the devices of the pairing store (pairing.h) and an entry for a new one, and hands
// the choice to the address dialog (CWan).
#pragma once
#include <QByteArray>
#include <QDialog>
#include <QHostAddress>
#include <QHostInfo>
#include <QIcon>
#include <QPalette>
#include <QString>

#include "dnssd.h"
#include "glb_containers.h"
#include "qbtypes.h"
#include "ui_bonjour.h"

class CBonjour : public QDialog, public Ui::IDDBonjour {
    Q_OBJECT
public:
    explicit CBonjour(QWidget* parent);
    ~CBonjour() override;

    void ReloadPairing();

    // Read by the connection controller after the dialog was accepted.
    QString m_oRecordName;
    QString m_oRegType;
    QString m_oDomain;
    u32 m_nPairing = 0;
    int m_nPort = -1;
    QHostAddress m_oAddress;

    CBonjourServiceBrowser* m_pBrowser = nullptr;    // WLAN only
    CBonjourServiceResolver* m_pResolver = nullptr;  // made on the first OK
    GLB_CDynArray m_oStored;                         // the devices of the store (WLAN in corporate networks)
    QIcon m_oDeviceIcon;
    QIcon m_oLockIcon;
    QIcon m_oNewIcon;
    BONJOUR_RECORD* m_pSelected = nullptr;
    QPalette m_oGreen;
    QPalette m_oRed;
    QPalette m_oPlain;  // the field's own, for the texts MSGID_AVAILABLE and MSGID_NOT_REQUIRED

public slots:
    void accept() override;
    void UpdateRecords(GLB_CDynArray* records);
    void IsResolved(const QHostInfo& info, int port);
    void Error(DNSServiceErrorType code);

private slots:
    void on_IDCServerList_itemSelectionChanged();
    void on_IDCPairing_textChanged(const QString& text);

private:
    // The device OK was pressed for, copied then: a browse update may free its listed record
    // while the resolve runs.
    struct Chosen {
        QByteArray name;
        QByteArray type;
        QByteArray domain;
        u32 interfaceIndex = 0;
        u32 pairing = 0;
    };
    Chosen m_oChosen;
    QByteArray m_oSelectedName;  // reselected after every browse update
    bool m_bSelectedNew = false;
    bool m_bFilling = false;     // the list is being rebuilt
};
