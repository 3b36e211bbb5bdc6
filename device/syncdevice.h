// The device side of a folder comparison as the synchronisation dialog sees it: the kind of
// device, its connection handle and the listing of a device folder.  The connection
// controller (CConnect) is the device of the application; CHalDevice lists through a
// connection handle of the device file access directly (the benchmark, tests).
//
// A listing is synchronous: MobileFindFirstFile emits MobileFoundNextFile(false, false) once
// per entry (the entry is current during the emission and is read with the three
// MobileFound functions), then MobileFoundNextFile(true, failed) once, also when nothing
// matched, all before it returns.  failed may say that the listing broke off; the dialog
// also asks the device file access itself (HALLastFailure), since the controller does not
// tell.
#pragma once
#include <QObject>

#include "hal.h"

class CSyncDevice : public QObject {
    Q_OBJECT
public:
    explicit CSyncDevice(QObject* parent = nullptr) : QObject(parent) {}

    virtual CON_PARTNER Partner() const = 0;
    virtual HAL_HANDLE Connection() const = 0;
    virtual void MobileFindFirstFile(const char* pattern) = 0;
    virtual char* MobileFoundFileName() = 0;  // new[], null on failure
    virtual u64 MobileFoundFileTime() = 0;    // OSAL_FILETIME value, 0 on failure
    virtual long long MobileFoundFileSize() = 0;

signals:
    void MobileFoundNextFile(bool end, bool failed);
};

// Lists through a connection handle (which it does not own) as the controller does.
class CHalDevice : public CSyncDevice {
    Q_OBJECT
public:
    CHalDevice(CON_PARTNER partner, HAL_HANDLE connection, QObject* parent = nullptr);
    ~CHalDevice() override;

    CON_PARTNER Partner() const override { return m_nPartner; }
    HAL_HANDLE Connection() const override { return m_pConnection; }
    void MobileFindFirstFile(const char* pattern) override;
    char* MobileFoundFileName() override;
    u64 MobileFoundFileTime() override;
    long long MobileFoundFileSize() override;

private:
    CON_PARTNER m_nPartner;
    HAL_HANDLE m_pConnection;
    HAL_FINDCONTEXT* m_pSearch = nullptr;
};
