/*
 * Fills one list from either the DNS-SD browser or the pairing store; both sources go through
 * UpdateRecords(), which attaches each record's pointer to its list item. The selected record
 * decides what the pairing field shows, and typed numbers are checked at each change. On OK the
 * store's path runs the address dialog, while the WLAN path starts a resolve that IsResolved()
 * completes later. A selected record is valid only until the list's records are replaced, so its
 * name and new-entry flag are kept apart to find the device again.
 */
#include "bonjour.h"

#include <QListWidgetItem>
#include <QVariant>

#include "devrecord.h"
#include "globals.h"
#include "hal_types.h"
#include "pairing.h"
#include "strres.h"
#include "strres_ids.h"
#include "wan.h"

CBonjour::CBonjour(QWidget* parent) : QDialog(parent), m_oStored(10, 10)
{
    setupUi(this);
    m_oDeviceIcon = QIcon(QStringLiteral(":/Quillbox/Resources/device_iphone.png"));
    m_oLockIcon = QIcon(QStringLiteral(":/Quillbox/Resources/device_iphone_lock.png"));
    m_oNewIcon = QIcon(QStringLiteral(":/Quillbox/Resources/device_iphone_new.png"));
    // Taken before any colouring, so that the field can be given its own look back.
    m_oPlain = IDCPairing->palette();
    PAIRING_FieldPalettes(m_oPlain, &m_oGreen, &m_oRed);

    if (GLB_nConMethod == CON_METHOD_WLAN) {
        m_pBrowser = new CBonjourServiceBrowser(this);
        connect(m_pBrowser, &CBonjourServiceBrowser::CurrentBonjourRecordsChanged, this, &CBonjour::UpdateRecords);
        connect(m_pBrowser, &CBonjourServiceBrowser::Error, this, &CBonjour::Error);
        m_pBrowser->BrowseForServiceType(BONJOUR_SERVICE_TYPE);
    } else {
        ReloadPairing();
        // The stored devices take the same route as a browse update.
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
    BONJOUR_FreeRecords(m_oStored);
}

// The list items hold bare pointers to these records, so UpdateRecords() has to follow a reload
// before the list is used again.
void CBonjour::ReloadPairing()
{
    BONJOUR_FreeRecords(m_oStored);
    for (const QByteArray& name : CPairingStore::KnownDevices())
        m_oStored.Add(BONJOUR_NewRecord(name.constData(), nullptr, nullptr, 0, false));
    // The entry for a new device comes last; its name is a caption in the user's language, and the
    // true flag tells it from a device.
    m_oStored.Add(BONJOUR_NewRecord(STRRES_GetStringResource(MSGID_NEW_ASSIGNMENT_CONNECTION, STRRES_Global),
                                    nullptr, nullptr, 0, true));
}

// Rebuilds the list and selects the earlier device again if it is still there. A null array gives
// an empty list.
void CBonjour::UpdateRecords(GLB_CDynArray* records)
{
    // Noted before the pointer is reset below; afterwards nothing would tell that a device had
    // been chosen.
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
        // Name and flag must both match, so a device that happens to bear the caption of the new
        // entry is not mistaken for it. With duplicate names the first match is taken.
        if (hadSelection && !again && record->newEntry == m_bSelectedNew && m_oSelectedName == record->name) {
            again = item;
            m_pSelected = record;
        }
    }
    // The handler is still held off by m_bFilling here, so a half-typed pairing number and the
    // state of OK survive the update.
    if (again) {
        IDCServerList->setCurrentItem(again);
        again->setSelected(true);
    }
    m_bFilling = false;
    if (hadSelection && !again)
        on_IDCServerList_itemSelectionChanged();  // the chosen device is gone
}

// Takes over the chosen record and sets up the pairing field for one of four cases: a new entry, a
// device that needs no number, one whose stored number passes the check, and one that needs
// typing.
void CBonjour::on_IDCServerList_itemSelectionChanged()
{
    if (m_bFilling)
        return;
    const QList<QListWidgetItem*> selected = IDCServerList->selectedItems();
    // Also reached from UpdateRecords() when the chosen device has vanished; the kept name goes
    // too, so a later update does not select it again.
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

    // No number is needed yet: the address dialog supplies it after OK.
    if (m_pSelected->newEntry) {
        IDCPairing->setEnabled(false);
        IDCPairing->setPalette(m_oPlain);
        IDCPairing->clear();
        okButton->setEnabled(true);
    } else if (!DEV_NeedsPairing(m_pSelected->name)) {
        m_nPairing = 0;
        IDCPairing->setEnabled(false);
        IDCPairing->setPalette(m_oPlain);
        IDCPairing->setText(QString::fromUtf8(STRRES_GetStringResource(MSGID_NOT_REQUIRED, STRRES_Global)));
        okButton->setEnabled(true);
    } else {
        // Zero stands for no stored number. A stored number that fails the check is treated the
        // same way, and the user has to type one.
        m_nPairing = CPairingStore::ReadPairing(m_pSelected->name);
        if (m_nPairing == 0 || !CPairingStore::VerifyPairing(m_pSelected->name, m_nPairing)) {
            IDCPairing->setEnabled(false);  // cleared before it takes typing
            IDCPairing->clear();
            IDCPairing->setPalette(m_oRed);
            IDCPairing->setEnabled(true);
        } else {
            IDCPairing->setEnabled(false);
            IDCPairing->setPalette(m_oPlain);
            IDCPairing->setText(QString::fromUtf8(STRRES_GetStringResource(MSGID_AVAILABLE, STRRES_Global)));
            okButton->setEnabled(true);
        }
    }
}

void CBonjour::on_IDCPairing_textChanged(const QString& text)
{
    // The texts the program puts in itself are set while the field is disabled, so only typing
    // gets past this test.
    if (!IDCPairing->isEnabled() || !m_pSelected)
        return;
    // Empty text, letters or a number too large for 32 bits make the conversion fail, and the
    // pairing number becomes 0. For example, 4294967295 still converts and 4294967296 does not.
    bool number = false;
    unsigned pairing = text.toUInt(&number);
    m_nPairing = number ? pairing : 0;
    const bool right = CPairingStore::VerifyPairing(m_pSelected->name, m_nPairing);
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
        // Null tells the address dialog that there is no known device to start from.
        wan->Set(m_pSelected->newEntry ? nullptr : m_pSelected->name);
        const bool accepted = wan->exec() == QDialog::Accepted;
        if (accepted) {
            // The results are copied out before the address dialog is deleted.
            m_oAddress = QHostAddress(wan->m_oAddress);
            m_nPort = static_cast<int>(wan->m_nPort);
            m_oRecordName = wan->m_oRecordName;
            m_oRegType = QString::fromLatin1(BONJOUR_SERVICE_TYPE);
            // CConnect::Connect() takes an empty domain as a sign that no device was chosen, so
            // this must not stay empty.
            m_oDomain = QStringLiteral("local.");
            m_nPairing = wan->m_nPairing;
        }
        delete wan;
        if (accepted)
            QDialog::accept();
        // If the address dialog was cancelled, the selection stays open.
        return;
    }

    // One resolver serves all attempts, so its signals are connected once and each answer arrives
    // once.
    if (!m_pResolver) {
        m_pResolver = new CBonjourServiceResolver(this);
        connect(m_pResolver, &CBonjourServiceResolver::BonjourRecordResolved, this, &CBonjour::IsResolved);
        connect(m_pResolver, &CBonjourServiceResolver::Error, this, &CBonjour::Error);
    }
    if (m_pResolver->IsResolving()) {
        m_pResolver->ResolveBonjourRecord(m_pSelected);  // says that one runs
        return;
    }
    // The pairing number is copied along with the name, because m_nPairing follows the selection
    // and may change while the resolve runs; IsResolved() puts it back.
    m_oChosen.name = m_pSelected->name;
    m_oChosen.type = m_pSelected->type;
    m_oChosen.domain = m_pSelected->domain;
    m_oChosen.interfaceIndex = m_pSelected->interfaceIndex;
    m_oChosen.pairing = m_nPairing;
    // This record points into the copies in m_oChosen and not at the listed record.
    BONJOUR_RECORD chosen = {m_oChosen.name.data(), m_oChosen.type.data(), m_oChosen.domain.data(),
                             m_oChosen.interfaceIndex, false};
    m_pResolver->ResolveBonjourRecord(&chosen);
}

void CBonjour::IsResolved(const QHostInfo& info, int port)
{
    // Takes the first address that is not IPv6: from one IPv6 address followed by two IPv4
    // addresses, the second entry is used.
    QHostAddress found;
    for (const QHostAddress& address : info.addresses()) {
        if (address.protocol() != QAbstractSocket::IPv6Protocol) {
            found = address;
            break;
        }
    }
    // An empty address list ends here as well; the dialog stays open.
    if (found.isNull()) {
        OSAL_Report(STRRES_Global, MSGID_COULD_NOT_FIND_VALID, nullptr, OSAL_KIND_CRITICAL);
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
    // A code without a text is reported with an empty one. The dialog stays open after the report.
    const char* text = BONJOUR_ErrorText(code);
    OSAL_Report(STRRES_Global, MSGID_BONJOUR_SERVICE_ERROR_DETECTED, text ? text : "", OSAL_KIND_INFORMATION);
}
