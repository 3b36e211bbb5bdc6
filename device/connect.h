// The connection controller: the one object through which the application connects to a
// device.  For the network methods it runs the device selection, opens the device
// connection and logs in; for the virtual folder it shows the virtual-folder window and
// uses it as the device.  It works out the connected device's identifier, name and
// comment, tells its owner by signals when a connection is made or lost, and lists device
// folders for the synchronisation dialog.
//
// GUI thread only; the connection handle is also used by the synchronisation worker while
// the GUI thread waits in its modal progress dialog.  Its owner (the main window) reads the
// state fields below.
#pragma once
#include <QHostAddress>
#include <QObject>
#include <QString>

#include "hal.h"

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
    // When connected: ends the connection; with tell set shows 713.
    void Disconnect(bool tell);
    // Shows 714 with the device's identifier, name and comment.
    void ShowDeviceInfo();

    // Lists a device folder: MobileFoundNextFile(false, false) for each entry (read it with
    // the three functions below during the emission), then MobileFoundNextFile(true, false).
    void MobileFindFirstFile(const char* pattern);
    char* MobileFoundFileName();       // new[], null on failure
    u64 MobileFoundFileTime();         // OSAL_FILETIME value
    long long MobileFoundFileSize();

    // Ends everything: timer, search, connection, name and comment; not connected, not busy.
    void Clean();

    static void FinishConnectCallBack(long long argument);
    static void DisconnectCallBack(long long argument);

    // State others read.
    QTimer* m_pTimer = nullptr;                // the wait of a method-1 connection
    CON_METHOD m_nMethod = CON_METHOD_NONE;    // of the attempt or connection; 4 kept as 2
    CON_PARTNER m_nPartner = CON_PARTNER_NONE;
    HAL_FINDCONTEXT* m_pSearch = nullptr;      // the device folder listing in progress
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
    void MobileFoundNextFile(bool end, bool unused);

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
    void Fail();  // 711, Clean(), DisConnected(), not busy
    bool m_bLinked = false;   // FinishConnectSignal() is linked to FinishConnectSlot()
    bool m_bInLogin = false;  // HALLogin() is on the stack
};
