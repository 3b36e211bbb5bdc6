// The connection controller: the one object through which the application connects to a
// device.  For the network methods it runs the device selection, opens the device
// connection and logs in; for the virtual folder it shows the virtual-folder window and
// uses it as the device.  It works out the connected device's identifier, name and
// comment, tells its owner by signals when a connection is made or lost, and lists device
// folders for the synchronisation dialog (a function that returns the entries, bounded).
//
// GUI thread only; the connection handle is also used by the synchronisation worker while
// the GUI thread waits in its modal progress dialog.  Its owner (the main window) reads the
// state fields below.
#pragma once
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

#include "hal.h"

// One entry of a folder listing: its name (null when it could not be read), its time cut to
// an even second and its size; unreadable when any of the three could not be read (a size
// of 0 or a name may come from a failed request of the network client, which is asked).
struct CON_ENTRY {
    std::unique_ptr<char[]> name;
    OSAL_FILETIME time{};
    u32 size = 0;
    bool nameFailed = false;
    bool unreadable = false;
};

// How a listing ended: at its end, failed (the search or a step failed at the device, an
// entry came twice, more entries than the limit), or stopped by the caller.
enum class CON_END { COMPLETE, FAILED, CANCELLED };

struct CON_LISTING {
    std::vector<CON_ENTRY> entries;  // in listing order
    CON_END end = CON_END::COMPLETE;
};

// The most entries a listing takes: a device that never reports the end is cut off here.
enum : u32 { CON_MAX_ENTRIES = 100000 };

// Lists a folder through a connection (null: the local file system): pattern is a path whose
// last component holds wildcards.  Every entry in listing order; the search is closed on
// every path.  cancel (may be null) is looked at before each step.  Runs on any thread (the
// one that uses the connection at the time); shows nothing itself.
CON_LISTING CON_ListFolder(const char* pattern, HAL_HANDLE connection, const std::atomic<bool>* cancel = nullptr,
                           u32 limit = CON_MAX_ENTRIES);

class CVirtualFolder;
class QTimer;
class QWidget;

class CConnect : public QObject {
    Q_OBJECT
public:
    explicit CConnect(QWidget* parent);
    // Blocks its signals first: nothing reaches an owner that is being destroyed.
    ~CConnect() override;

    // Starts a connection attempt.  False when there is nothing to wait for (method 0, the
    // device selection cancelled); otherwise the outcome arrives as Connected() or
    // DisConnected().
    bool Connect(CON_METHOD method, CON_PARTNER partner);
    // When connected: ends the connection; with tell set shows MSGID_CONNECTION_MOBILE_DEVICE_DROPPED.
    void Disconnect(bool tell);
    // Shows MSGID_FOLLOWING_MOBILE_DEVICE_CONNECTED with the device's identifier, name and comment.
    void ShowDeviceInfo();

    // Lists a device folder of the connection (CON_ListFolder); any thread that may use the
    // connection at the time.
    CON_LISTING MobileListFolder(const char* pattern, const std::atomic<bool>* cancel = nullptr) const;

    // Whether the connection still stands.  A network connection that broke (no reply, a
    // reply out of step, a wait the user ended) is ended here: the status bar is told by
    // Message, the owner by DisConnected(), and the user can connect again.  GUI thread.
    bool CheckConnection();

    // Ends everything: timer, search, connection, name and comment; not connected, not busy.
    void Clean();

    static void FinishConnectCallBack(long long argument);
    static void DisconnectCallBack(long long argument);

    // State others read.
    QTimer* m_pTimer = nullptr;                // the wait of a method-1 connection
    CON_METHOD m_nMethod = CON_METHOD_NONE;    // of the attempt or connection; 4 kept as 2
    CON_PARTNER m_nPartner = CON_PARTNER_NONE;
    CVirtualFolder* m_pVirtualFolder = nullptr;  // made on the first virtual-folder connect
    QWidget* m_pParent = nullptr;              // parent of the dialogs opened here
    QHostAddress m_oAddress;                   // from the device selection
    u32 m_nPairing = 0;
    u16 m_nPort = 0;
    bool m_bConnected = false;
    HAL_HANDLE m_pConnection = nullptr;        // the device connection, null when none
    char* m_pName = nullptr;                   // new[] UTF-8, null when none
    char* m_pComment = nullptr;                // new[] UTF-8, null when none
    bool m_bBusy = false;                      // an attempt is under way
    u32 m_nDeviceId = 0;
    QString m_oRecordName;                     // the chosen device's record name

signals:
    void FinishConnectSignal();
    void Connected();
    void DisConnected();
    void Message(const QString& text, int timeout);
    void Message(const QString& text);

public slots:
    void DoConnect();
    void DoDisconnect();
    void FinishConnectSlot();
    void TimerEvent();

protected:
    // The device selection of the network methods: fills address, port, record name and
    // pairing number and says whether the user accepted; replyDomain is the chosen
    // device's DNS-SD domain (empty: nothing was chosen).
    virtual bool SelectDevice(QString* replyDomain);

private:
    void Fail();  // MSGID_UNABLE_CONNECT_MOBILE_DEVICE, Clean(), DisConnected(), not busy
    bool m_bLinked = false;   // FinishConnectSignal() is linked to FinishConnectSlot()
    bool m_bInLogin = false;  // HALLogin() is on the stack
};
