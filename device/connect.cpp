/*
 * Sets up and ends the one device connection held in m_pConnection. Connect() notes the method,
 * lets the user choose a device for the network methods and passes on to DoConnect(), which opens
 * the handle and registers two static callbacks with this object's address as their argument.
 * FinishConnectSlot() confirms the connection, fills in the device's id, name and comment, and
 * emits Connected(). Every teardown goes through Clean(), which resets the state; whether
 * DisConnected() follows depends on its caller. Folder listing is a separate path that only reads
 * from the open handle.
 */
#include "connect.h"

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "bonjour.h"
#include "devrecord.h"
#include "glb.h"
#include "messagetext.h"
#include "osal.h"
#include "pairing.h"
#include "strres.h"
#include "strres_ids.h"
#include "virtualfolder.h"

namespace {

// Thirty seconds, after which TimerEvent() gives the attempt up.
enum : int { ACTIVESYNC_WAIT_MS = 30000 };

// Reverses ArgumentOf(). Both go through intptr_t, which holds a pointer at any pointer size, so
// the two casts must change together.
CConnect* ControllerOf(long long argument)
{
    return reinterpret_cast<CConnect*>(static_cast<intptr_t>(argument));
}

long long ArgumentOf(CConnect* controller)
{
    return static_cast<long long>(reinterpret_cast<intptr_t>(controller));
}

// The identifier of this machine as a virtual device: CRC-32 of the hardware address of the
// first interface that has one not starting with a zero byte.
u32 VirtualDeviceId()
{
    OSAL_IPADDRESSES* interfaces = OSAL_GetIPAddresses();
    if (!interfaces)
        return 0;
    u32 id = 0;
    // Bounded by the array's capacity as well as by the reported count.
    for (unsigned i = 0; i < interfaces->count && i < OSAL_MAXINTERFACES; ++i) {
        const unsigned char* mac = interfaces->mac[i];
        if (mac && mac[0] != 0) {
            // The first match ends the search, so the id depends on the order of the interfaces.
            // With no match it stays 0.
            id = GLB_CRC32(mac, 6, 0x121212);
            break;
        }
    }
    OSAL_IPAddressesRelease(interfaces);
    return id;
}

// The result is kept in members that are freed with delete[].
char* CopyOf(const QByteArray& text)
{
    return GLB_CharToChar(text.constData());
}

// Message MSGID_DEVICE_ID_DEVICE_NAME with its three values.  The text holds "%08x" and two "%s"; each value is put
// in as it stands (a name from the network is never a format), and the search for the next
// placeholder goes on behind the value just put in.
std::string DeviceInfoText(u32 id, const char* name, const char* comment)
{
    const char* format = STRRES_GetStringResource(MSGID_DEVICE_ID_DEVICE_NAME, STRRES_Global);
    std::string text = format ? format : "";
    // Eight hexadecimal digits and the closing zero fit easily.
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", id);
    size_t at = 0;
    // Replaces the next placeholder from position at onwards. With "%08x %s %s" and the name
    // "a%sb", at stands behind the "b" after the name, so the comment goes into the last
    // placeholder and not into the name. If a placeholder is missing from the text, its value is
    // left out and at does not move.
    auto fill = [&](const char* placeholder, const std::string& value) {
        const size_t found = text.find(placeholder, at);
        if (found == std::string::npos)
            return;
        text.replace(found, std::strlen(placeholder), value);
        at = found + value.size();
    };
    fill("%08x", hex);
    fill("%s", name ? name : "- ? -");
    fill("%s", comment ? comment : "- ? -");
    return text;
}

// The current entry of a search: name, time and size in turn, each checked for a failure of
// its own request.
CON_ENTRY ReadEntry(HAL_FINDCONTEXT* search, HAL_HANDLE connection)
{
    // Has to be asked before the next request, or a failure would be charged to the wrong value.
    auto failedNow = [connection] { return HALLastFailure(connection) != 0; };
    CON_ENTRY entry;
    entry.name.reset(HALFoundFileName(search));
    entry.nameFailed = !entry.name || failedNow();
    // A name that came with a failure is dropped, so a non-null name is one that was read
    // properly.
    if (entry.nameFailed)
        entry.name.reset();
    const u64 when = HALFoundFileTime(search);
    const bool timeFailed = when == 0 || failedNow();
    const long long bytes = HALFoundFileSize(search);
    // The entry holds the size in 32 bits: 4294967295 bytes still fit, while 4294967296 count as a
    // failure and are not cut down to 0.
    const bool sizeFailed = bytes < 0 || bytes > 0xFFFFFFFFll || failedNow();
    // One failed value marks the entry, but the values that could be read are still filled in.
    entry.unreadable = entry.nameFailed || timeFailed || sizeFailed;
    if (!timeFailed) {
        entry.time = OSAL_U64ToFileTime(when);
        OSAL_AdjustFileTime(&entry.time);
    }
    if (!sizeFailed)
        entry.size = static_cast<u32>(bytes);
    return entry;
}

}  // namespace

// Collects entries until the search runs out, is cancelled or fails. Entries read before a cancel
// or a failure are returned too, so a caller must look at end before taking the list as complete.
CON_LISTING CON_ListFolder(const char* pattern, HAL_HANDLE connection, const std::atomic<bool>* cancel, u32 limit)
{
    CON_LISTING listing;
    // A null flag means that the listing cannot be cancelled.
    auto cancelled = [cancel] { return cancel && cancel->load(); };
    if (cancelled()) {
        listing.end = CON_END::CANCELLED;
        return listing;
    }
    HAL_FINDCONTEXT* search = HALFindFirstFile(pattern, connection);
    if (!search) {
        // Nothing found, unless the device says the search failed.
        if (cancelled())
            listing.end = CON_END::CANCELLED;
        else if (HALLastFailure(connection) != 0)
            listing.end = CON_END::FAILED;
        return listing;
    }
    std::set<std::string> seen;  // a device that repeats itself never reaches an end
    for (;;) {
        if (cancelled()) {
            listing.end = CON_END::CANCELLED;
            break;
        }
        // Tested before an entry is read, so a folder of exactly limit entries still ends
        // normally. With a limit of 3, the third entry is stored, and only if the search finds a
        // fourth does the loop come back here and fail.
        if (listing.entries.size() >= limit) {
            listing.end = CON_END::FAILED;
            break;
        }
        CON_ENTRY entry = ReadEntry(search, connection);
        // insert() reports false for a name already seen. Entries without a name skip this test,
        // so for them the limit is what stops an endless search.
        if (entry.name && !seen.insert(entry.name.get()).second) {
            listing.end = CON_END::FAILED;
            break;
        }
        listing.entries.push_back(std::move(entry));
        if (!HALFindNextFile(search)) {
            // Cancelling is tested before failure, so a search that was cancelled and also reports
            // a failure counts as cancelled.
            if (cancelled())
                listing.end = CON_END::CANCELLED;
            else if (HALLastFailure(connection) != 0)
                listing.end = CON_END::FAILED;
            break;
        }
    }
    // Each way out of the loop comes through here, so the search is closed once; the returns above
    // it have no search open.
    HALFindClose(search);
    return listing;
}

CConnect::CConnect(QWidget* parent) : QObject(parent), m_pParent(parent) {}

CConnect::~CConnect()
{
    // Clean() can lead back into DisconnectCallBack(), whose DisConnected() must not reach
    // listeners while this object is being destroyed.
    blockSignals(true);
    Clean();
    // Deleted after Clean(), because a virtual-folder connection uses this window as its context.
    delete m_pVirtualFolder;
    m_pVirtualFolder = nullptr;
}

// Returns false, without any signal, if there is no method or the user cancels the selection. True
// means that the outcome is told by a signal, which may already have been emitted before the
// return.
bool CConnect::Connect(CON_METHOD method, CON_PARTNER partner)
{
    // Both network methods share the WLAN path from here on; the tests below still look at the
    // caller's value.
    m_nMethod = method == CON_METHOD_WAN ? CON_METHOD_WLAN : method;
    m_nPartner = partner;
    if (method == CON_METHOD_NONE)
        return false;
    // Relies on the order of the enum: a value above CON_METHOD_CLOUDFS is refused here.
    if (method > CON_METHOD_CLOUDFS) {
        // Nothing can connect this way: say so at once, so nobody waits for an outcome.
        emit DisConnected();
        return true;
    }
    if (method != CON_METHOD_WLAN && method != CON_METHOD_WAN) {
        DoConnect();
        return true;
    }
    QString domain;
    if (!SelectDevice(&domain))
        return false;
    if (domain.isEmpty())
        emit DisConnected();  // accepted without a device: nothing to connect to
    else
        DoConnect();
    return true;
}

// Runs the device dialog and copies its results before deleting it. On a cancel the members and
// replyDomain stay as they were.
bool CConnect::SelectDevice(QString* replyDomain)
{
    CBonjour* selection = new CBonjour(m_pParent);
    const bool accepted = selection->exec() == QDialog::Accepted;
    if (accepted) {
        m_oAddress = selection->m_oAddress;
        m_oRecordName = selection->m_oRecordName;
        m_nPairing = selection->m_nPairing;
        // The dialog's initial port of -1 becomes 0 here; the bare cast would make it 65535.
        m_nPort = static_cast<u16>(selection->m_nPort > 0 ? selection->m_nPort : 0);
        *replyDomain = selection->m_oDomain;
    }
    delete selection;
    return accepted;
}

// Opens the connection for m_nMethod. A case that returns has succeeded, has already dealt with
// its outcome or is waiting; a case that breaks has failed and shares the cleanup at the end.
void CConnect::DoConnect()
{
    m_bBusy = true;
    switch (m_nMethod) {
    case CON_METHOD_WLAN: {
        // The text form of a scoped IPv6 address includes the scope, so it is removed from a copy
        // and passed separately.
        QHostAddress plain(m_oAddress);
        const QByteArray scope = m_oAddress.scopeId().toUtf8();
        plain.setScopeId(QString());
        const QByteArray host = plain.toString().toUtf8();
        const bool ipv6 = m_oAddress.protocol() == QAbstractSocket::IPv6Protocol;
        m_pConnection = HALInitMobile(CON_METHOD_WLAN, m_nPartner, nullptr, m_nPort, host.constData(),
                                      scope.isEmpty() ? nullptr : scope.constData(), ipv6);
        if (!m_pConnection)
            break;  // the network client has said why
        // Linked once per object, since a second connection would run the slot twice for each
        // signal. The direct connection makes the slot run inside the callback.
        if (!m_bLinked) {
            connect(this, &CConnect::FinishConnectSignal, this, &CConnect::FinishConnectSlot, Qt::DirectConnection);
            m_bLinked = true;
        }
        HALMobileDeviceRegisterCallBack(m_pConnection, &CConnect::FinishConnectCallBack,
                                        &CConnect::DisconnectCallBack, ArgumentOf(this));
        // A successful login runs FinishConnectSlot() before it returns.
        m_bInLogin = true;
        // While the flag is set, a failing FinishConnectSlot() leaves the handle alone, because
        // HALLogin() is still working on it.
        const bool loggedIn = HALLogin(m_pConnection, m_nPairing) == 1;
        m_bInLogin = false;
        // Both are needed: the login can succeed while the slot, run during it, finds no
        // connection.
        if (loggedIn && m_bConnected)
            return;
        if (!loggedIn)
            m_bConnected = false;
        break;
    }
    case CON_METHOD_LOCALFS:
        // The window is kept between connections: it is made on first use, then shown and hidden
        // again.
        if (!m_pVirtualFolder)
            m_pVirtualFolder = new CVirtualFolder(m_pParent);
        m_pVirtualFolder->show();
        // The cast selects the VC_CONTEXT base of the window, whose address may differ from that
        // of the window object.
        m_pConnection = HALInitMobile(CON_METHOD_LOCALFS, m_nPartner, static_cast<VC_CONTEXT*>(m_pVirtualFolder), 0,
                                      nullptr, nullptr, false);
        if (!m_pConnection) {
            m_pVirtualFolder->hide();
            break;
        }
        if (!m_bLinked) {
            connect(this, &CConnect::FinishConnectSignal, this, &CConnect::FinishConnectSlot, Qt::DirectConnection);
            m_bLinked = true;
        }
        HALMobileDeviceRegisterCallBack(m_pConnection, &CConnect::FinishConnectCallBack,
                                        &CConnect::DisconnectCallBack, ArgumentOf(this));
        // There is no login on this path, so the slot is called directly.
        FinishConnectSlot();
        return;
    case CON_METHOD_ACTIVESYNC:
    case CON_METHOD_CLOUDFS:
        m_pConnection = HALInitMobile(m_nMethod, m_nPartner, nullptr, 0, nullptr, nullptr, false);
        if (m_pConnection) {
            HALMobileDeviceRegisterCallBack(m_pConnection, &CConnect::FinishConnectCallBack,
                                            &CConnect::DisconnectCallBack, ArgumentOf(this));
            // A device that is already there is finished at once; otherwise the timer limits the
            // wait and this method returns with the attempt still open.
            if (HALIsMobileDeviceConnected(m_pConnection)) {
                FinishConnectSlot();
            } else {
                m_pTimer = new QTimer(this);
                m_pTimer->setSingleShot(true);
                connect(m_pTimer, &QTimer::timeout, this, &CConnect::TimerEvent);
                m_pTimer->start(ACTIVESYNC_WAIT_MS);
            }
            return;
        }
        // No backend for this method here: tell the user instead of failing silently.
        OSAL_Report(STRRES_Global, MSGID_UNABLE_CONNECT_MOBILE_DEVICE, nullptr, OSAL_KIND_CRITICAL | OSAL_BTN_OK);
        break;
    default:
        break;
    }
    // Cleaned up before the signal, so listeners find the controller idle.
    Clean();
    emit DisConnected();
}

// Decides whether the connection really stands and describes the device. On failure it reports,
// then ends the attempt through Fail() unless a login is still running.
void CConnect::FinishConnectSlot()
{
    // Stopped first, so the time-out cannot strike after the outcome is known.
    delete m_pTimer;
    m_pTimer = nullptr;

    // The handle is asked again; the arrival of the signal alone does not count as a connection.
    bool ok = m_pConnection && HALIsMobileDeviceConnected(m_pConnection);
    m_bConnected = ok;
    if (ok && m_nMethod == CON_METHOD_WLAN) {
        const QByteArray record = m_oRecordName.toUtf8();
        // The store learns the number only at this point, so a mistyped one is not remembered.
        CPairingStore::WritePairing(record.constData(), m_nPairing);
        // The id and the name are both derived from the record name, with no further request to
        // the device.
        m_nDeviceId = DEV_DeviceIdOf(record.constData());
        delete[] m_pName;
        m_pName = CopyOf(QByteArray::fromStdString(DEV_DeviceNameOf(record.constData())));
        delete[] m_pComment;
        // A network device has no comment, and ShowDeviceInfo() prints "- ? -" in its place.
        m_pComment = nullptr;
    } else if (ok && m_nMethod == CON_METHOD_LOCALFS) {
        m_nDeviceId = VirtualDeviceId();
        delete[] m_pName;
        m_pName = OSAL_GetUserName();
        delete[] m_pComment;
        m_pComment = GLB_CharToChar(STRRES_GetStringResource(MSGID_THROUGH_FOLDER_VIRTUAL_DEVICE, STRRES_Global));
    } else {
        ok = false;
    }

    if (ok) {
        // Cleared before the signal, so a listener that starts work at once does not find the
        // controller busy.
        m_bBusy = false;
        emit Connected();
        return;
    }
    OSAL_Report(STRRES_Global, MSGID_UNABLE_CONNECT_MOBILE_DEVICE, nullptr, OSAL_KIND_CRITICAL);
    m_bConnected = false;
    if (m_bInLogin)
        return;  // the login still runs on this connection: DoConnect() ends it afterwards
    Fail();
}

void CConnect::Fail()
{
    Clean();
    emit DisConnected();
    m_bBusy = false;
}

void CConnect::TimerEvent()
{
    OSAL_Report(STRRES_Global, MSGID_UNABLE_CONNECT_MOBILE_DEVICE, nullptr, OSAL_KIND_CRITICAL);
    Fail();
}

// Ends any state, connected or not, and tells listeners but not the user. Disconnect() differs: it
// acts only on a standing connection, emits no signal and can show a message.
void CConnect::DoDisconnect()
{
    Clean();
    emit DisConnected();
}

// Resets the controller to its idle state. Pointers are nulled as they are released, so a second
// or nested call finds nothing left to free.
void CConnect::Clean()
{
    delete m_pTimer;
    m_pTimer = nullptr;
    // Cleared before the handle is closed: a DisconnectCallBack() arriving during the close then
    // skips its message and its own Clean().
    m_bConnected = false;
    m_bBusy = false;
    m_nDeviceId = 0;
    m_nPairing = 0;
    // Detached first: ending a virtual-folder connection closes the window, whose closing
    // comes back here through DisconnectCallBack().
    HAL_HANDLE connection = m_pConnection;
    // A nested call sees null here and does not close the same handle twice.
    m_pConnection = nullptr;
    if (connection) {
        HALAbortWaits(connection, true);  // the logout waits a moment, not the time-out
        HALUninitMobile(connection);
    }
    // delete[] accepts null, so this also works for an attempt that never got as far as a name.
    delete[] m_pName;
    m_pName = nullptr;
    delete[] m_pComment;
    m_pComment = nullptr;
    m_nMethod = CON_METHOD_NONE;
    m_nPartner = CON_PARTNER_NONE;
}

void CConnect::Disconnect(bool tell)
{
    // An attempt still under way is not ended here, because m_bConnected is not yet set.
    if (!m_bConnected)
        return;
    Clean();
    if (tell)
        OSAL_Report(STRRES_Global, MSGID_CONNECTION_MOBILE_DEVICE_DROPPED, nullptr, OSAL_KIND_INFORMATION);
}

void CConnect::ShowDeviceInfo()
{
    const std::string info = DeviceInfoText(m_nDeviceId, m_pName, m_pComment);
    OSAL_Report(STRRES_Global, MSGID_FOLLOWING_MOBILE_DEVICE_CONNECTED, info.c_str(), OSAL_KIND_INFORMATION);
}

// A plain function pointer cannot carry an object, so the controller comes back through the
// argument registered with it.
void CConnect::FinishConnectCallBack(long long argument)
{
    if (CConnect* controller = ControllerOf(argument))
        emit controller->FinishConnectSignal();
}

void CConnect::DisconnectCallBack(long long argument)
{
    CConnect* controller = ControllerOf(argument);
    if (!controller)
        return;
    // Only a connection that was standing gives a message. During a deliberate teardown the flag
    // is already false, and just the signal is emitted.
    if (controller->m_bConnected) {
        controller->Clean();
        OSAL_Report(STRRES_Global, MSGID_CONNECTION_MOBILE_DEVICE_DROPPED, nullptr, OSAL_KIND_INFORMATION);
    }
    emit controller->DisConnected();
}

CON_LISTING CConnect::MobileListFolder(const char* pattern, const std::atomic<bool>* cancel) const
{
    // Reported as a failure, so that a missing connection is not taken for an empty folder.
    if (!m_pConnection) {
        CON_LISTING none;
        none.end = CON_END::FAILED;
        return none;
    }
    return CON_ListFolder(pattern, m_pConnection, cancel);
}

// Asks the handle whether the connection still stands and, if it has broken, cleans up and tells
// listeners.
bool CConnect::CheckConnection()
{
    // A handle whose connection is still being set up gives false here and is left alone, so a
    // check does not tear down a running attempt.
    if (!m_bConnected || !m_pConnection)
        return m_bConnected;
    if (HALIsMobileDeviceConnected(m_pConnection))
        return true;
    // The failure that broke it has been shown already (or the user ended the wait): one
    // line in the status bar, no further box.
    Clean();
    emit Message(APP_Message(MSGID_CONNECTION_MOBILE_DEVICE_DROPPED), 0);
    emit DisConnected();
    return false;
}
