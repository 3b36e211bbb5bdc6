// What the device tests share: fresh database and virtual folders in the globals, the
// in-memory credential store, empty settings, and a recorder of a controller's signals.
#pragma once
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QObject>
#include <QSettings>
#include <memory>
#include <string>

#include "connect.h"
#include "devrecord.h"
#include "fake_credentials.h"
#include "globals.h"
#include "nc.h"
#include "test_env.h"

namespace qbtest {

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = std::make_unique<TempDir>();
        GLB_oPath = QString::fromStdString(m_root->file("Quillbox"));
        GLB_oVirtualFolder = QString::fromStdString(m_root->file("SyncFolder"));
        QDir().mkpath(GLB_oPath);
        QDir().mkpath(GLB_oVirtualFolder);
        GLB_oEmailSyncAddress.clear();
        GLB_nConMethod = 0;
        GLB_nConPartner = 0;
        GLB_nDeviceID = 0;
        Settings().clear();
        NCSetTimeouts(2000, 2000);
    }
    void TearDown() override
    {
        NCSetTimeouts(0, 0);
        Settings().clear();
        m_root.reset();
    }

    static QSettings& Settings()
    {
        static QSettings settings(APP_Product.makerName, APP_Product.productName);
        settings.sync();
        return settings;
    }
    std::string VirtualFile(const std::string& name) const { return GLB_oVirtualFolder.toStdString() + "/" + name; }
    std::string DatabaseFile(const std::string& name) const { return GLB_oPath.toStdString() + "/" + name; }
    std::string Scratch(const std::string& name) const { return m_root->file(name); }

    FakeCredentials m_credentials;
    std::unique_ptr<TempDir> m_root;
};

// A device name padded to the 31 bytes of a record name, and the check digits of a number.
inline std::string PaddedName(const std::string& name)
{
    return name + std::string(DEV_NAME_BYTES - name.size(), ' ');
}
inline std::string CheckOf(unsigned pairing)
{
    char check[DEV_CHECK_DIGITS + 1];
    DEV_PairingCheck(pairing, check);
    return check;
}

// Counts what a controller signals.
struct SignalCount {
    explicit SignalCount(CConnect* controller)
    {
        QObject::connect(controller, &CConnect::Connected, [this] { ++connected; });
        QObject::connect(controller, &CConnect::DisConnected, [this] { ++disconnected; });
    }
    int connected = 0;
    int disconnected = 0;
};

}  // namespace qbtest
