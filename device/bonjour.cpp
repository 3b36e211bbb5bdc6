#include "bonjour.h"

#include <arpa/inet.h>

#include <QMetaObject>
#include <QSettings>
#include <QSet>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "credentials.h"
#include "devrecord.h"
#include "glb.h"
#include "globals.h"
#include "hal.h"
#include "settingskey.h"
#include "strres.h"
#include "wan.h"

const char* const BONJOUR_SERVICE_TYPE = "_bwrpc._tcp";

namespace {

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

void FreeAll(GLB_CDynArray& records)
{
    for (int i = 0; i < records.GetCount(); ++i)
        BONJOUR_FreeRecord(RecordAt(records, i));
    records.Clear();
}

QSocketNotifier* WatchSocket(DNSServiceRef ref, QObject* owner)
{
    const int fd = Api().sockFD(ref);
    if (fd < 0)
        return nullptr;
    return new QSocketNotifier(fd, QSocketNotifier::Read, owner);
}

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

}  // namespace

void BONJOUR_SetApi(const BONJOUR_API* api)
{
    g_pApi = api ? api : &kLibrary;
}

void BONJOUR_PairingPalettes(const QPalette& plain, QPalette* green, QPalette* red)
{
    *green = plain;
    green->setColor(QPalette::Base, QColor(0, 255, 0));
    green->setColor(QPalette::Text, Qt::white);
    *red = plain;
    red->setColor(QPalette::Base, QColor(255, 0, 0));
    red->setColor(QPalette::Text, Qt::white);
}

const char* BONJOUR_ErrorText(DNSServiceErrorType code)
{
    for (const ERROR_TEXT& row : kErrorTexts)
        if (row.code == code)
            return row.text;
    return nullptr;
}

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

// ---- browsing ---------------------------------------------------------------------------

CBonjourServiceBrowser::CBonjourServiceBrowser(QObject* parent) : QObject(parent) {}

CBonjourServiceBrowser::~CBonjourServiceBrowser()
{
    delete m_pNotifier;  // before the reference closes its socket
    m_pNotifier = nullptr;
    if (m_pRef)
        Api().deallocate(m_pRef);
    FreeAll(m_oRecords);
    FreeAll(m_oRemoved);
}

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
    const DNSServiceErrorType error = Api().processResult(m_pRef);
    if (error != kDNSServiceErr_NoError) {
        // A broken link to the daemon stays readable: one message, not one per wake-up.
        m_pNotifier->setEnabled(false);
        emit Error(error);
    }
}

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
        BONJOUR_RECORD* record = BONJOUR_NewRecord(name, type, domain, interfaceIndex, false);
        if ((flags & kDNSServiceFlagsAdd) && self->Contains(record) < 0) {
            self->m_oRecords.Add(record);
        } else {
            if (!(flags & kDNSServiceFlagsAdd))
                self->Remove(record);
            BONJOUR_FreeRecord(record);
        }
    }
    if (flags & kDNSServiceFlagsMoreComing)
        return;
    emit self->CurrentBonjourRecordsChanged(&self->m_oRecords);
    FreeAll(self->m_oRemoved);
}

// ---- resolving --------------------------------------------------------------------------

CBonjourServiceResolver::CBonjourServiceResolver(QObject* parent) : QObject(parent) {}

CBonjourServiceResolver::~CBonjourServiceResolver()
{
    CleanupResolve();
}

bool CBonjourServiceResolver::ResolveBonjourRecord(const BONJOUR_RECORD* record)
{
    if (m_pRef) {
        OSAL_Report(STRRES_Global, 544, nullptr, 0x2);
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

void CBonjourServiceResolver::Failed(DNSServiceErrorType code)
{
    if (m_pNotifier)
        m_pNotifier->setEnabled(false);
    if (m_pQueryNotifier)
        m_pQueryNotifier->setEnabled(false);
    QMetaObject::invokeMethod(this, &CBonjourServiceResolver::CleanupResolve, Qt::QueuedConnection);
    emit Error(code);
}

void CBonjourServiceResolver::ResolveReply(DNSServiceRef, DNSServiceFlags, uint32_t interfaceIndex,
                                           DNSServiceErrorType error, const char*, const char* hostTarget,
                                           uint16_t port, uint16_t, const unsigned char*, void* context)
{
    CBonjourServiceResolver* self = static_cast<CBonjourServiceResolver*>(context);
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
    self->m_nPort = ntohs(port);
    self->LookUpHost(hostTarget, interfaceIndex);
}

// A host in the mDNS domain is looked up through the DNS-SD library itself (the system's
// resolver may know nothing of ".local"); any other host by the system's resolver.
void CBonjourServiceResolver::LookUpHost(const char* host, uint32_t interfaceIndex)
{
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
            Api().deallocate(m_pQuery);
            m_pQuery = nullptr;
        }
    }
    m_nLookup = QHostInfo::lookupHost(m_oHost, this, SLOT(FinishConnect(QHostInfo)));
}

void CBonjourServiceResolver::AddressReply(DNSServiceRef, DNSServiceFlags flags, uint32_t,
                                           DNSServiceErrorType error, const char*, uint16_t rrType, uint16_t,
                                           uint16_t length, const void* data, uint32_t, void* context)
{
    CBonjourServiceResolver* self = static_cast<CBonjourServiceResolver*>(context);
    if (!self || !self->m_pQueryNotifier || !self->m_pQueryNotifier->isEnabled())
        return;
    if (error != kDNSServiceErr_NoError) {
        self->Failed(error);
        return;
    }
    if (!(flags & kDNSServiceFlagsAdd) || rrType != kDNSServiceType_A || length != 4 || !data)
        return;
    quint32 address = 0;
    std::memcpy(&address, data, 4);
    QHostInfo info;
    info.setHostName(self->m_oHost);
    info.setAddresses({QHostAddress(ntohl(address))});
    self->m_pQueryNotifier->setEnabled(false);
    self->FinishConnect(info);
}

void CBonjourServiceResolver::FinishConnect(const QHostInfo& info)
{
    m_nLookup = -1;
    QMetaObject::invokeMethod(this, &CBonjourServiceResolver::CleanupResolve, Qt::QueuedConnection);
    emit BonjourRecordResolved(info, m_nPort);
}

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
    if (m_pRef) {
        Api().deallocate(m_pRef);
        m_pRef = nullptr;
    }
    m_nPort = -1;
    m_bAnswered = false;
}

// ---- the dialog -------------------------------------------------------------------------

CBonjour::CBonjour(QWidget* parent) : QDialog(parent), m_oStored(10, 10)
{
    setupUi(this);
    m_oDeviceIcon = QIcon(QStringLiteral(":/Quillbox/Resources/device_iphone.png"));
    m_oLockIcon = QIcon(QStringLiteral(":/Quillbox/Resources/device_iphone_lock.png"));
    m_oNewIcon = QIcon(QStringLiteral(":/Quillbox/Resources/device_iphone_new.png"));
    m_oPlain = IDCPairing->palette();
    BONJOUR_PairingPalettes(m_oPlain, &m_oGreen, &m_oRed);

    if (GLB_nConMethod == CON_METHOD_WLAN) {
        m_pBrowser = new CBonjourServiceBrowser(this);
        connect(m_pBrowser, &CBonjourServiceBrowser::CurrentBonjourRecordsChanged, this, &CBonjour::UpdateRecords);
        connect(m_pBrowser, &CBonjourServiceBrowser::Error, this, &CBonjour::Error);
        m_pBrowser->BrowseForServiceType(BONJOUR_SERVICE_TYPE);
    } else {
        ReloadPairing();
        UpdateRecords(&m_oStored);
    }
}

CBonjour::~CBonjour()
{
    m_bFilling = true;  // the list's items go with the form; their records are freed here
    delete m_pResolver;
    m_pResolver = nullptr;
    delete m_pBrowser;
    m_pBrowser = nullptr;
    FreeAll(m_oStored);
}

void CBonjour::ReloadPairing()
{
    FreeAll(m_oStored);
    QScopedPointer<QSettings> settings(PairingSettings());
    settings->beginGroup(QStringLiteral("Pairing"));
    QSet<QByteArray> seen;
    for (const QString& key : settings->allKeys()) {
        const QByteArray name = APP_DecodeKeyPart(key).toUtf8();
        if (!DEV_IsValidRecordName(name.constData(), static_cast<size_t>(name.size())) || seen.contains(name))
            continue;
        seen.insert(name);
        m_oStored.Add(BONJOUR_NewRecord(name.constData(), nullptr, nullptr, 0, false));
    }
    settings->endGroup();
    m_oStored.Add(BONJOUR_NewRecord(STRRES_GetStringResource(548, STRRES_Global), nullptr, nullptr, 0, true));
}

void CBonjour::UpdateRecords(GLB_CDynArray* records)
{
    const bool hadSelection = m_pSelected != nullptr;
    m_bFilling = true;
    IDCServerList->clear();
    m_pSelected = nullptr;
    QListWidgetItem* again = nullptr;
    for (int i = 0; records && i < records->GetCount(); ++i) {
        BONJOUR_RECORD* record = static_cast<BONJOUR_RECORD*>(records->ElementAt(i));
        QListWidgetItem* item = new QListWidgetItem(IDCServerList);
        if (record->newEntry) {
            item->setText(QString::fromUtf8(record->name));
            item->setIcon(m_oNewIcon);
        } else {
            item->setText(QString::fromStdString(DEV_DisplayName(record->name)));
            item->setIcon(DEV_NeedsPairing(record->name) ? m_oLockIcon : m_oDeviceIcon);
        }
        item->setData(Qt::UserRole, QVariant::fromValue<void*>(record));
        if (hadSelection && !again && record->newEntry == m_bSelectedNew && m_oSelectedName == record->name) {
            again = item;
            m_pSelected = record;
        }
    }
    if (again) {
        IDCServerList->setCurrentItem(again);
        again->setSelected(true);
    }
    m_bFilling = false;
    if (hadSelection && !again)
        on_IDCServerList_itemSelectionChanged();  // the chosen device is gone
}

void CBonjour::on_IDCServerList_itemSelectionChanged()
{
    if (m_bFilling)
        return;
    const QList<QListWidgetItem*> selected = IDCServerList->selectedItems();
    if (selected.isEmpty()) {
        m_pSelected = nullptr;
        m_oSelectedName.clear();
        m_nPairing = 0;
        okButton->setEnabled(false);
        IDCPairing->setEnabled(false);
        return;
    }
    m_pSelected = static_cast<BONJOUR_RECORD*>(selected.first()->data(Qt::UserRole).value<void*>());
    m_oSelectedName = m_pSelected->name;
    m_bSelectedNew = m_pSelected->newEntry;

    if (m_pSelected->newEntry) {
        IDCPairing->setEnabled(false);
        IDCPairing->setPalette(m_oPlain);
        IDCPairing->clear();
        okButton->setEnabled(true);
    } else if (!DEV_NeedsPairing(m_pSelected->name)) {
        m_nPairing = 0;
        IDCPairing->setEnabled(false);
        IDCPairing->setPalette(m_oPlain);
        IDCPairing->setText(QString::fromUtf8(STRRES_GetStringResource(549, STRRES_Global)));
        okButton->setEnabled(true);
    } else {
        m_nPairing = ReadPairing(m_pSelected->name);
        if (m_nPairing == 0 || !VerifyPairing(m_pSelected->name, m_nPairing)) {
            IDCPairing->setEnabled(false);  // cleared before it takes typing
            IDCPairing->clear();
            IDCPairing->setPalette(m_oRed);
            IDCPairing->setEnabled(true);
        } else {
            IDCPairing->setEnabled(false);
            IDCPairing->setPalette(m_oPlain);
            IDCPairing->setText(QString::fromUtf8(STRRES_GetStringResource(545, STRRES_Global)));
            okButton->setEnabled(true);
        }
    }
}

void CBonjour::on_IDCPairing_textChanged(const QString& text)
{
    if (!IDCPairing->isEnabled() || !m_pSelected)
        return;
    bool number = false;
    unsigned pairing = text.toUInt(&number);
    m_nPairing = number ? pairing : 0;
    const bool right = VerifyPairing(m_pSelected->name, m_nPairing);
    okButton->setEnabled(right);
    IDCPairing->setPalette(right ? m_oGreen : m_oRed);
}

void CBonjour::accept()
{
    okButton->setEnabled(false);
    if (!m_pSelected)
        return;
    if (GLB_nConMethod != CON_METHOD_WLAN) {
        CWan* wan = new CWan(this);
        wan->Set(m_pSelected->newEntry ? nullptr : m_pSelected->name);
        const bool accepted = wan->exec() == QDialog::Accepted;
        if (accepted) {
            m_oAddress = QHostAddress(wan->m_oAddress);
            m_nPort = static_cast<int>(wan->m_nPort);
            m_oRecordName = wan->m_oRecordName;
            m_oRegType = QString::fromLatin1(BONJOUR_SERVICE_TYPE);
            m_oDomain = QStringLiteral("local.");
            m_nPairing = wan->m_nPairing;
        }
        delete wan;
        if (accepted)
            QDialog::accept();
        return;
    }

    if (!m_pResolver) {
        m_pResolver = new CBonjourServiceResolver(this);
        connect(m_pResolver, &CBonjourServiceResolver::BonjourRecordResolved, this, &CBonjour::IsResolved);
        connect(m_pResolver, &CBonjourServiceResolver::Error, this, &CBonjour::Error);
    }
    if (m_pResolver->IsResolving()) {
        m_pResolver->ResolveBonjourRecord(m_pSelected);  // says that one runs
        return;
    }
    m_oChosen.name = m_pSelected->name;
    m_oChosen.type = m_pSelected->type;
    m_oChosen.domain = m_pSelected->domain;
    m_oChosen.interfaceIndex = m_pSelected->interfaceIndex;
    m_oChosen.pairing = m_nPairing;
    BONJOUR_RECORD chosen = {m_oChosen.name.data(), m_oChosen.type.data(), m_oChosen.domain.data(),
                             m_oChosen.interfaceIndex, false};
    m_pResolver->ResolveBonjourRecord(&chosen);
}

void CBonjour::IsResolved(const QHostInfo& info, int port)
{
    QHostAddress found;
    for (const QHostAddress& address : info.addresses()) {
        if (address.protocol() != QAbstractSocket::IPv6Protocol) {
            found = address;
            break;
        }
    }
    if (found.isNull()) {
        OSAL_Report(STRRES_Global, 547, nullptr, 0x3);
        return;
    }
    m_oAddress = found;
    m_nPort = port;
    m_oRecordName = QString::fromUtf8(m_oChosen.name);
    m_oRegType = QString::fromUtf8(m_oChosen.type);
    m_oDomain = QString::fromUtf8(m_oChosen.domain);
    m_nPairing = m_oChosen.pairing;
    // The number is kept only once the device has accepted it at login.
    QDialog::accept();
}

void CBonjour::Error(DNSServiceErrorType code)
{
    const char* text = BONJOUR_ErrorText(code);
    OSAL_Report(STRRES_Global, 546, text ? text : "", 0x1);
}

unsigned CBonjour::ReadPairing(const char* recordName)
{
    if (!DEV_IsValidRecordName(recordName))
        return 0;
    std::string secret;
    if (OSAL_Credentials().Lookup(CRED_KIND_PAIRING, recordName, secret))
        return ParsePairing(secret);

    // A number an earlier version kept in the settings: moved into the credential store once;
    // the key keeps only 0 (also when the store cannot be reached: never in the clear again).
    QScopedPointer<QSettings> settings(PairingSettings());
    const QString name = QString::fromUtf8(recordName);
    const QString key = PairingKey(name);
    unsigned value = settings->value(key, 0).toUInt();
    if (value == 0 && LegacyPairingKey(name) != key)
        value = settings->value(LegacyPairingKey(name), 0).toUInt();
    if (value == 0)
        return 0;
    OSAL_Credentials().Store(CRED_KIND_PAIRING, recordName, std::to_string(value));
    settings->setValue(key, 0);
    ForgetLegacyKey(*settings, name);
    return value;
}

void CBonjour::WritePairing(const char* recordName, unsigned pairing)
{
    if (!DEV_IsValidRecordName(recordName))
        return;
    if (pairing != 0)
        OSAL_Credentials().Store(CRED_KIND_PAIRING, recordName, std::to_string(pairing));
    QScopedPointer<QSettings> settings(PairingSettings());
    const QString name = QString::fromUtf8(recordName);
    settings->setValue(PairingKey(name), 0);
    ForgetLegacyKey(*settings, name);
}

bool CBonjour::VerifyPairing(const char* recordName, unsigned pairing)
{
    return DEV_VerifyPairing(recordName, pairing);
}
