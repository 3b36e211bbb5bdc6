// Device selection and pairing.
//
// CBonjour is the modal dialog the connection controller runs before a network connection.
// For WLAN it lists the devices that announce the companion application's sync server by
// DNS-SD ("_bwrpc._tcp"), resolves the chosen one to an IPv4 address and a port, and checks
// the pairing number against the check the device publishes in its record name
// (devrecord.h).  For WLAN in corporate networks it lists the devices used before and an
// entry for a new one, and hands the choice to the address dialog (CWan).
//
// The DNS-SD client library is driven from the event loop: each service reference's socket
// is watched by a QSocketNotifier and DNSServiceProcessResult runs only when it is readable,
// so the window never waits on the library.  Errors of the library are shown as 546 with
// their text.
//
// The pairing store: one settings key "Pairing/" + the encoded record name per device
// connected before (the list of known devices), holding 0; the number itself is kept in the
// credential store under the record name.  A non-zero key is a number an earlier version
// kept there in the clear: it is moved into the credential store once and the key set to 0.
#pragma once
#include <dns_sd.h>

#include <QByteArray>
#include <QDialog>
#include <QHostAddress>
#include <QHostInfo>
#include <QIcon>
#include <QPalette>
#include <QString>

#include "glb_containers.h"
#include "qbtypes.h"
#include "ui_bonjour.h"

class QSocketNotifier;

// One listed device (texts new[]; type and domain may be null for a device of the store).
struct BONJOUR_RECORD {
    char* name;       // the DNS-SD instance name: the device record name
    char* type;       // the registration type as the reply gives it
    char* domain;     // the reply domain
    u32 interfaceIndex;
    bool newEntry;    // the entry that stands for a device not yet known
};
BONJOUR_RECORD* BONJOUR_NewRecord(const char* name, const char* type, const char* domain, u32 interfaceIndex,
                                  bool newEntry);
void BONJOUR_FreeRecord(BONJOUR_RECORD* record);

// The DNS-SD calls this layer makes.  The library's own unless a test installed others.
struct BONJOUR_API {
    DNSServiceErrorType (*browse)(DNSServiceRef* ref, DNSServiceFlags flags, uint32_t interfaceIndex,
                                  const char* type, const char* domain, DNSServiceBrowseReply reply, void* context);
    DNSServiceErrorType (*resolve)(DNSServiceRef* ref, DNSServiceFlags flags, uint32_t interfaceIndex,
                                   const char* name, const char* type, const char* domain,
                                   DNSServiceResolveReply reply, void* context);
    DNSServiceErrorType (*queryRecord)(DNSServiceRef* ref, DNSServiceFlags flags, uint32_t interfaceIndex,
                                       const char* fullName, uint16_t rrType, uint16_t rrClass,
                                       DNSServiceQueryRecordReply reply, void* context);
    int (*sockFD)(DNSServiceRef ref);
    DNSServiceErrorType (*processResult)(DNSServiceRef ref);
    void (*deallocate)(DNSServiceRef ref);
};
// Null puts the library's calls back.
void BONJOUR_SetApi(const BONJOUR_API* api);

// The palettes of a pairing field: green for a number that passes, red for one that does not
// (white text on both), made from the field's own.
void BONJOUR_PairingPalettes(const QPalette& plain, QPalette* green, QPalette* red);

// The text of a DNS-SD error code, null when the table has none.
const char* BONJOUR_ErrorText(DNSServiceErrorType code);

extern const char* const BONJOUR_SERVICE_TYPE;  // "_bwrpc._tcp"

// Browses for one service type; keeps the devices found (it owns the records).
class CBonjourServiceBrowser : public QObject {
    Q_OBJECT
public:
    explicit CBonjourServiceBrowser(QObject* parent = nullptr);
    ~CBonjourServiceBrowser() override;

    void BrowseForServiceType(const char* type);
    // Index of the listed record with the same domain, type and name (byte for byte), -1.
    int Contains(const BONJOUR_RECORD* record) const;
    // Removes and frees the listed record that matches.
    void Remove(const BONJOUR_RECORD* record);
    GLB_CDynArray* Records() { return &m_oRecords; }

    static void DNSSD_API BrowseReply(DNSServiceRef ref, DNSServiceFlags flags, uint32_t interfaceIndex,
                                      DNSServiceErrorType error, const char* name, const char* type,
                                      const char* domain, void* context);

    DNSServiceRef m_pRef = nullptr;
    QSocketNotifier* m_pNotifier = nullptr;

signals:
    void CurrentBonjourRecordsChanged(GLB_CDynArray* records);
    void Error(DNSServiceErrorType code);

private slots:
    void BonjourSocketReadyRead();

private:
    GLB_CDynArray m_oRecords;
    GLB_CDynArray m_oRemoved;  // taken off the list, freed after the next CurrentBonjourRecordsChanged
};

// Resolves one device at a time to a host and port, then the host to its addresses.
class CBonjourServiceResolver : public QObject {
    Q_OBJECT
public:
    explicit CBonjourServiceResolver(QObject* parent = nullptr);
    ~CBonjourServiceResolver() override;

    // False when another resolve still runs (544 shown) or the library refused (Error).
    bool ResolveBonjourRecord(const BONJOUR_RECORD* record);
    bool IsResolving() const { return m_pRef != nullptr; }

    static void DNSSD_API ResolveReply(DNSServiceRef ref, DNSServiceFlags flags, uint32_t interfaceIndex,
                                       DNSServiceErrorType error, const char* fullName, const char* hostTarget,
                                       uint16_t port, uint16_t txtLength, const unsigned char* txt, void* context);
    static void DNSSD_API AddressReply(DNSServiceRef ref, DNSServiceFlags flags, uint32_t interfaceIndex,
                                       DNSServiceErrorType error, const char* fullName, uint16_t rrType,
                                       uint16_t rrClass, uint16_t length, const void* data, uint32_t ttl,
                                       void* context);

    DNSServiceRef m_pRef = nullptr;          // the resolve, null when none runs
    QSocketNotifier* m_pNotifier = nullptr;
    int m_nPort = -1;

signals:
    void BonjourRecordResolved(const QHostInfo& info, int port);
    void Error(DNSServiceErrorType code);

public slots:
    void BonjourSocketReadyRead();
    void FinishConnect(const QHostInfo& info);
    void CleanupResolve();

private slots:
    void AddressSocketReadyRead();

private:
    void LookUpHost(const char* host, uint32_t interfaceIndex);
    void Process(DNSServiceRef ref);  // a reply that has come in on ref's socket
    void Failed(DNSServiceErrorType code);

    DNSServiceRef m_pQuery = nullptr;        // the address query of a host in ".local"
    QSocketNotifier* m_pQueryNotifier = nullptr;
    QString m_oHost;
    int m_nLookup = -1;                      // the QHostInfo look-up in progress
    bool m_bAnswered = false;                // the resolve has given its host
};

class CBonjour : public QDialog, public Ui::IDDBonjour {
    Q_OBJECT
public:
    explicit CBonjour(QWidget* parent);
    ~CBonjour() override;

    void ReloadPairing();

    // The pairing store.
    static unsigned ReadPairing(const char* recordName);
    static void WritePairing(const char* recordName, unsigned pairing);
    static bool VerifyPairing(const char* recordName, unsigned pairing);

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
    QPalette m_oPlain;  // the field's own, for the texts 545 and 549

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
