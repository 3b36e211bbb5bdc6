/*
 * Browses for a service type and resolves one record to an address, with the library's sockets
 * driving both. A notifier wakes a slot, the slot runs processResult, and the library then calls
 * the static reply function, which gets its object back through the context pointer. The browser
 * keeps a record list and hands it out by signal when a batch of replies ends. The resolver goes
 * through two stages, service to host and port, then host to address, and both success and failure
 * end in a queued CleanupResolve. Its m_pRef doubles as the busy flag, so a new resolve can start
 * only after that cleanup has run.
 */
#include "dnssd.h"

#include <arpa/inet.h>

#include <QMetaObject>
#include <QSocketNotifier>
#include <cstring>

#include "devrecord.h"
#include "glb.h"
#include "strres.h"
#include "strres_ids.h"

const char* const BONJOUR_SERVICE_TYPE = "_bwrpc._tcp";

namespace {

// Filled by position, so the order must match the members of BONJOUR_API.
const BONJOUR_API kLibrary = {
    &DNSServiceBrowse, &DNSServiceResolve, &DNSServiceQueryRecord,
    &DNSServiceRefSockFD, &DNSServiceProcessResult, &DNSServiceRefDeallocate,
};
const BONJOUR_API* g_pApi = &kLibrary;

const BONJOUR_API& Api()
{
    return *g_pApi;
}

struct ERROR_TEXT {
    DNSServiceErrorType code;
    const char* text;
};

const ERROR_TEXT kErrorTexts[] = {
    {-65537, "Unknown error."},
    {-65538, "There is no such name."},
    {-65539, "Not enough memory."},
    {-65540, "Bad parameter."},
    {-65541, "Bad reference."},
    {-65542, "Bad state."},
    {-65543, "Bad flags."},
    {-65544, "Not supported operation."},
    {-65545, "Service not initialized."},
    {-65547, "Already registered."},
    {-65548, "Name conflict."},
    {-65549, "Invalid operation."},
    {-65550, "Firewall detected."},
    {-65551, "Operation incompatible."},
    {-65552, "Bad interface index."},
    {-65553, "Operation refused."},
    {-65554, "No such record."},
    {-65555, "No authentication."},
    {-65556, "No such key."},
    {-65557, "NAT traversal detected."},
    {-65558, "Double NAT detected."},
    {-65559, "Bad timing."},
    {-65560, "Bad signal."},
    {-65561, "Bad key."},
    {-65562, "Transient detected."},
    {-65563, "Bojour service is not running. Please install Bonjour and/or start the service"},
    {-65564, "NAT doesn't support NAT-PMP or UPnP."},
    {-65565, "NAT supports NAT-PMP or UPnP but it's disabled by the administrator."},
    {-65566, "No router currently configured (probably no network connectivity)."},
    {-65567, "Polling mode."},
};

// Null equals only null: two nulls match, while null against "local." does not. This lets records
// without a type or domain be compared without passing null to strcmp.
bool Same(const char* a, const char* b)
{
    if (!a || !b)
        return a == b;
    return std::strcmp(a, b) == 0;
}

BONJOUR_RECORD* RecordAt(GLB_CDynArray& records, int i)
{
    return static_cast<BONJOUR_RECORD*>(records.ElementAt(i));
}

// Returns null when the reference has no socket. The notifier becomes a child of owner, and the
// caller still has to connect its activated signal.
QSocketNotifier* WatchSocket(DNSServiceRef ref, QObject* owner)
{
    const int fd = Api().sockFD(ref);
    if (fd < 0)
        return nullptr;
    return new QSocketNotifier(fd, QSocketNotifier::Read, owner);
}

}  // namespace

// Only the pointer is kept, so the table must outlive its use. Switch it while no reference is
// open: a reference is released through whichever table is current at that time, not the one that
// made it.
void BONJOUR_SetApi(const BONJOUR_API* api)
{
    g_pApi = api ? api : &kLibrary;
}

// Codes without a row, such as 0 or -65546, give null, so callers need a fallback.
const char* BONJOUR_ErrorText(DNSServiceErrorType code)
{
    for (const ERROR_TEXT& row : kErrorTexts)
        if (row.code == code)
            return row.text;
    return nullptr;
}

// The record owns its three texts separately from the caller's strings, because BONJOUR_FreeRecord
// releases each with delete[].
BONJOUR_RECORD* BONJOUR_NewRecord(const char* name, const char* type, const char* domain, u32 interfaceIndex,
                                  bool newEntry)
{
    BONJOUR_RECORD* record = new BONJOUR_RECORD;
    record->name = GLB_CharToChar(name);
    record->type = GLB_CharToChar(type);
    record->domain = GLB_CharToChar(domain);
    record->interfaceIndex = interfaceIndex;
    record->newEntry = newEntry;
    return record;
}

void BONJOUR_FreeRecord(BONJOUR_RECORD* record)
{
    if (!record)
        return;
    delete[] record->name;
    delete[] record->type;
    delete[] record->domain;
    delete record;
}

void BONJOUR_FreeRecords(GLB_CDynArray& records)
{
    for (int i = 0; i < records.GetCount(); ++i)
        BONJOUR_FreeRecord(RecordAt(records, i));
    records.Clear();
}

// ---- browsing ---------------------------------------------------------------------------

CBonjourServiceBrowser::CBonjourServiceBrowser(QObject* parent) : QObject(parent) {}

// Both lists are freed without a signal, so no receiver may go on using the list pointer it got
// from CurrentBonjourRecordsChanged.
CBonjourServiceBrowser::~CBonjourServiceBrowser()
{
    delete m_pNotifier;  // before the reference closes its socket
    m_pNotifier = nullptr;
    if (m_pRef)
        Api().deallocate(m_pRef);
    BONJOUR_FreeRecords(m_oRecords);
    BONJOUR_FreeRecords(m_oRemoved);
}

// Returns at once. The browse stays open until the destructor, and devices arrive later through
// BrowseReply; a failure to start is reported only by the Error signal.
void CBonjourServiceBrowser::BrowseForServiceType(const char* type)
{
    DNSServiceRef ref = nullptr;
    const DNSServiceErrorType error = Api().browse(&ref, 0, kDNSServiceInterfaceIndexAny, type, nullptr,
                                                   &CBonjourServiceBrowser::BrowseReply, this);
    if (error != kDNSServiceErr_NoError) {
        emit Error(error);
        return;
    }
    m_pRef = ref;
    m_pNotifier = WatchSocket(m_pRef, this);
    if (!m_pNotifier) {
        emit Error(kDNSServiceErr_Invalid);
        return;
    }
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CBonjourServiceBrowser::BonjourSocketReadyRead);
}

void CBonjourServiceBrowser::BonjourSocketReadyRead()
{
    // BrowseReply runs inside this call, possibly several times, so the list may have changed and
    // its signal may have been emitted by the time it returns.
    const DNSServiceErrorType error = Api().processResult(m_pRef);
    if (error != kDNSServiceErr_NoError) {
        // A broken link to the daemon stays readable: one message, not one per wake-up.
        m_pNotifier->setEnabled(false);
        emit Error(error);
    }
}

// The interface index is not compared, so one device announced on two interfaces counts as the
// same record.
int CBonjourServiceBrowser::Contains(const BONJOUR_RECORD* record) const
{
    for (int i = 0; i < m_oRecords.GetCount(); ++i) {
        const BONJOUR_RECORD* listed = static_cast<const BONJOUR_RECORD*>(m_oRecords.ElementAt(i));
        if (Same(listed->domain, record->domain) && Same(listed->type, record->type) &&
            Same(listed->name, record->name))
            return i;
    }
    return -1;
}

void CBonjourServiceBrowser::Remove(const BONJOUR_RECORD* record)
{
    const int at = Contains(record);
    if (at < 0)
        return;
    // Freed once the list has been handed out anew: until then a window may still show it.
    m_oRemoved.Add(m_oRecords.RemoveAt(at));
}

// Called by the library from within processResult. Error replies return before the list is touched
// or handed out.
void CBonjourServiceBrowser::BrowseReply(DNSServiceRef, DNSServiceFlags flags, uint32_t interfaceIndex,
                                         DNSServiceErrorType error, const char* name, const char* type,
                                         const char* domain, void* context)
{
    CBonjourServiceBrowser* self = static_cast<CBonjourServiceBrowser*>(context);
    if (!self)
        return;
    if (error != kDNSServiceErr_NoError) {
        emit self->Error(error);
        return;
    }
    // A name that is no device record name (too long for DNS-SD, not UTF-8) is not listed.
    if (type && domain && DEV_IsValidRecordName(name)) {
        // Built first because Contains and Remove compare whole records. Ownership passes to the
        // list only for a new device; otherwise the record is freed below. For example, an add on
        // interface 4 is listed, and the same name added on interface 5 is found and dropped, so
        // the listed record keeps index 4.
        BONJOUR_RECORD* record = BONJOUR_NewRecord(name, type, domain, interfaceIndex, false);
        if ((flags & kDNSServiceFlagsAdd) && self->Contains(record) < 0) {
            self->m_oRecords.Add(record);
        } else {
            if (!(flags & kDNSServiceFlagsAdd))
                self->Remove(record);
            BONJOUR_FreeRecord(record);
        }
    }
    // Holds back the signal until the batch ends: three adds, the first two flagged as more
    // coming, give one signal.
    if (flags & kDNSServiceFlagsMoreComing)
        return;
    // Must come before the freeing: receivers replace their old pointers during this signal, after
    // which the removed records can go.
    emit self->CurrentBonjourRecordsChanged(&self->m_oRecords);
    BONJOUR_FreeRecords(self->m_oRemoved);
}

// ---- resolving --------------------------------------------------------------------------

CBonjourServiceResolver::CBonjourServiceResolver(QObject* parent) : QObject(parent) {}

CBonjourServiceResolver::~CBonjourServiceResolver()
{
    CleanupResolve();
}

// True means only that the resolve has started; the outcome comes as BonjourRecordResolved or
// Error.
bool CBonjourServiceResolver::ResolveBonjourRecord(const BONJOUR_RECORD* record)
{
    if (m_pRef) {
        OSAL_Report(STRRES_Global, MSGID_ALREADY_RESOLVING_ANOTHER_HOST, nullptr, OSAL_KIND_WARNING);
        return false;
    }
    if (!record || !record->name)
        return false;
    DNSServiceRef ref = nullptr;
    const DNSServiceErrorType error =
        Api().resolve(&ref, 0, record->interfaceIndex, record->name, record->type, record->domain,
                      &CBonjourServiceResolver::ResolveReply, this);
    if (error != kDNSServiceErr_NoError) {
        emit Error(error);
        return false;
    }
    m_pRef = ref;
    m_bAnswered = false;
    m_pNotifier = WatchSocket(m_pRef, this);
    if (!m_pNotifier) {
        // m_pRef is already set here, so the reference is released by the cleanup that Failed
        // queues, and IsResolving stays true until then.
        Failed(kDNSServiceErr_Invalid);
        return false;
    }
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CBonjourServiceResolver::BonjourSocketReadyRead);
    return true;
}

void CBonjourServiceResolver::BonjourSocketReadyRead()
{
    Process(m_pRef);
}

void CBonjourServiceResolver::AddressSocketReadyRead()
{
    Process(m_pQuery);
}

void CBonjourServiceResolver::Process(DNSServiceRef ref)
{
    if (!ref)
        return;
    const DNSServiceErrorType error = Api().processResult(ref);
    if (error != kDNSServiceErr_NoError)
        Failed(error);
}

// Turns off both sockets at once so that no further reply is processed, but leaves the references
// open: this can run inside processResult, which is still using one of them.
void CBonjourServiceResolver::Failed(DNSServiceErrorType code)
{
    if (m_pNotifier)
        m_pNotifier->setEnabled(false);
    if (m_pQueryNotifier)
        m_pQueryNotifier->setEnabled(false);
    // Queued before the signal is emitted, so the cleanup also runs if a receiver opens a nested
    // event loop, and nothing here touches the object after the receivers return.
    QMetaObject::invokeMethod(this, &CBonjourServiceResolver::CleanupResolve, Qt::QueuedConnection);
    emit Error(code);
}

void CBonjourServiceResolver::ResolveReply(DNSServiceRef, DNSServiceFlags, uint32_t interfaceIndex,
                                           DNSServiceErrorType error, const char*, const char* hostTarget,
                                           uint16_t port, uint16_t, const unsigned char*, void* context)
{
    CBonjourServiceResolver* self = static_cast<CBonjourServiceResolver*>(context);
    // Later answers are ignored once one host has been accepted, even those delivered within the
    // same processResult call.
    if (!self || self->m_bAnswered)
        return;
    if (error != kDNSServiceErr_NoError) {
        self->Failed(error);
        return;
    }
    if (!hostTarget || !*hostTarget) {
        self->Failed(kDNSServiceErr_NoSuchName);
        return;
    }
    self->m_bAnswered = true;
    if (self->m_pNotifier)
        self->m_pNotifier->setEnabled(false);  // one answer is all this resolve needs
    // The port comes in network byte order: bytes 0x1F 0x90 become 8080.
    self->m_nPort = ntohs(port);
    self->LookUpHost(hostTarget, interfaceIndex);
}

// A host in the mDNS domain is looked up through the DNS-SD library itself (the system's
// resolver may know nothing of ".local"); any other host by the system's resolver.
void CBonjourServiceResolver::LookUpHost(const char* host, uint32_t interfaceIndex)
{
    // Trailing dots are stripped so the suffix test works: "phone.local." becomes "phone.local".
    m_oHost = QString::fromUtf8(host);
    while (m_oHost.endsWith('.'))
        m_oHost.chop(1);
    if (m_oHost.endsWith(QLatin1String(".local"), Qt::CaseInsensitive)) {
        DNSServiceRef query = nullptr;
        const QByteArray name = m_oHost.toUtf8();
        const DNSServiceErrorType error =
            Api().queryRecord(&query, 0, interfaceIndex, name.constData(), kDNSServiceType_A, kDNSServiceClass_IN,
                              &CBonjourServiceResolver::AddressReply, this);
        if (error == kDNSServiceErr_NoError) {
            m_pQuery = query;
            m_pQueryNotifier = WatchSocket(m_pQuery, this);
            if (m_pQueryNotifier) {
                connect(m_pQueryNotifier, &QSocketNotifier::activated, this,
                        &CBonjourServiceResolver::AddressSocketReadyRead);
                return;
            }
            // A query without a watchable socket could never deliver its answer, so it is dropped
            // and the system's resolver is tried instead, as when the query is refused.
            Api().deallocate(m_pQuery);
            m_pQuery = nullptr;
        }
    }
    // The slot is named by text, so a changed name or signature of FinishConnect would show up
    // only at run time.
    m_nLookup = QHostInfo::lookupHost(m_oHost, this, SLOT(FinishConnect(QHostInfo)));
}

void CBonjourServiceResolver::AddressReply(DNSServiceRef, DNSServiceFlags flags, uint32_t,
                                           DNSServiceErrorType error, const char*, uint16_t rrType, uint16_t,
                                           uint16_t length, const void* data, uint32_t, void* context)
{
    CBonjourServiceResolver* self = static_cast<CBonjourServiceResolver*>(context);
    // The enabled notifier marks the query as still open. It is disabled after the first address
    // or a failure, so further replies in the same batch are ignored.
    if (!self || !self->m_pQueryNotifier || !self->m_pQueryNotifier->isEnabled())
        return;
    if (error != kDNSServiceErr_NoError) {
        self->Failed(error);
        return;
    }
    // Only an added IPv4 address of exactly 4 bytes counts; other replies are skipped and the
    // query goes on waiting.
    if (!(flags & kDNSServiceFlagsAdd) || rrType != kDNSServiceType_A || length != 4 || !data)
        return;
    quint32 address = 0;
    // Copied because data may not be aligned for a 32-bit read. QHostAddress expects host order:
    // bytes 192, 168, 1, 20 become 0xC0A80114.
    std::memcpy(&address, data, 4);
    QHostInfo info;
    info.setHostName(self->m_oHost);
    info.setAddresses({QHostAddress(ntohl(address))});
    self->m_pQueryNotifier->setEnabled(false);
    self->FinishConnect(info);
}

// Both look-up routes end here. A failed system look-up arrives too, with the error inside info,
// so receivers must check it before using the addresses.
void CBonjourServiceResolver::FinishConnect(const QHostInfo& info)
{
    // The look-up is over, so the queued cleanup must not try to abort it.
    m_nLookup = -1;
    QMetaObject::invokeMethod(this, &CBonjourServiceResolver::CleanupResolve, Qt::QueuedConnection);
    emit BonjourRecordResolved(info, m_nPort);
}

// Can be called repeatedly, since each handle is reset once released. The notifiers are disabled
// before the references are deallocated, because deallocating closes the sockets they watch.
void CBonjourServiceResolver::CleanupResolve()
{
    if (m_nLookup != -1) {
        QHostInfo::abortHostLookup(m_nLookup);
        m_nLookup = -1;
    }
    // The notifiers go from the event loop: this may run inside one of their own signals
    // (a message box of a failure runs a nested loop).  Disabled, they watch nothing.
    for (QSocketNotifier** notifier : {&m_pQueryNotifier, &m_pNotifier}) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            (*notifier)->deleteLater();
            *notifier = nullptr;
        }
    }
    if (m_pQuery) {
        Api().deallocate(m_pQuery);
        m_pQuery = nullptr;
    }
    // From here IsResolving is false and another record can be resolved.
    if (m_pRef) {
        Api().deallocate(m_pRef);
        m_pRef = nullptr;
    }
    m_nPort = -1;
    m_bAnswered = false;
}
