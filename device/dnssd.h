// The DNS-SD client: finds the devices that announce the companion application's sync
// server ("_bwrpc._tcp") and resolves the chosen one to an address and a port.  No widgets:
// the device selection (bonjour.h) shows what it finds.
//
// The client library is driven from the event loop: each service reference's socket is
// watched by a QSocketNotifier and DNSServiceProcessResult runs only when it is readable, so
// the window never waits on the library.  Errors of the library are signalled with their
// code; BONJOUR_ErrorText gives their text.
#pragma once
#include <dns_sd.h>

#include <QHostInfo>
#include <QObject>
#include <QString>

#include "glb_containers.h"
#include "qbtypes.h"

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
// Frees every record of the list (GLB_CDynArray of BONJOUR_RECORD*) and empties it.
void BONJOUR_FreeRecords(GLB_CDynArray& records);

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

    // False when another resolve still runs (MSGID_ALREADY_RESOLVING_ANOTHER_HOST shown) or the library refused (Error).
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
