// Discovery against the real DNS-SD daemon: the avahi-daemon that test.sh starts on a private
// system bus (tests/run/service_avahi.sh) announces one test device; the device selection
// browses for it, the user picks it and types its pairing number, the resolve gives the sync
// server this test runs on 127.0.0.1, and the controller connects and logs in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>

#include "bonjour.h"
#include "box_recorder.h"
#include "device_fixture.h"
#include "devrecord.h"
#include "syncserver.h"

namespace {

class RealDaemon : public qbtest::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        const char* bus = std::getenv("QB_AVAHI_BUS");
        const char* record = std::getenv("QB_AVAHI_RECORD");
        const char* port = std::getenv("QB_AVAHI_PORT");
        const char* pairing = std::getenv("QB_AVAHI_PAIRING");
        if (!bus || !*bus || !record || !port || !pairing)
            GTEST_SKIP() << "no DNS-SD daemon: QB_AVAHI_BUS is not set (test.sh starts avahi-daemon and "
                            "avahi-publish, tests/run/service_avahi.sh)";
        setenv("DBUS_SYSTEM_BUS_ADDRESS", bus, 1);
        setenv("AVAHI_COMPAT_NOWARN", "1", 1);
        m_record = record;
        m_port = static_cast<unsigned short>(std::atoi(port));
        m_pairing = static_cast<unsigned>(std::strtoul(pairing, nullptr, 10));
    }

    std::string m_record;
    unsigned short m_port = 0;
    unsigned m_pairing = 0;
};

TEST_F(RealDaemon, BrowseResolveConnectLogin)
{
    ASSERT_EQ(m_record.size(), 63u);
    ASSERT_TRUE(DEV_VerifyPairing(m_record.c_str(), m_pairing));
    qbtest::TempDir deviceFolder;
    qbtest::SyncServer server(deviceFolder.path());
    server.setPairing(m_pairing);
    ASSERT_TRUE(server.start(false, m_port));

    GLB_nConMethod = CON_METHOD_WLAN;
    GLB_nConPartner = CON_PARTNER_IPHONE;
    QWidget window;
    CConnect controller(&window);
    qbtest::SignalCount counts(&controller);

    // The user's part, from the event loop of the modal selection: wait for the device to be
    // listed, pick it, type its number, press Connect.  Given up after 10 s.
    bool picked = false;
    bool gaveUp = false;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        CBonjour* dialog = qobject_cast<CBonjour*>(QApplication::activeModalWidget());
        if (!dialog || picked)
            return;
        for (int i = 0; i < dialog->IDCServerList->count(); ++i) {
            QListWidgetItem* item = dialog->IDCServerList->item(i);
            const auto* record = static_cast<const BONJOUR_RECORD*>(item->data(Qt::UserRole).value<void*>());
            if (record && m_record == record->name) {
                dialog->IDCServerList->setCurrentItem(item);
                EXPECT_TRUE(dialog->IDCPairing->isEnabled());
                dialog->IDCPairing->setText(QString::number(m_pairing));
                EXPECT_TRUE(dialog->okButton->isEnabled());
                picked = true;
                dialog->okButton->click();
                return;
            }
        }
    });
    QTimer::singleShot(10000, [&] {
        if (CBonjour* dialog = qobject_cast<CBonjour*>(QApplication::activeModalWidget())) {
            gaveUp = true;
            dialog->reject();
        }
    });
    user.start();
    const bool started = controller.Connect(CON_METHOD_WLAN, CON_PARTNER_IPHONE);
    user.stop();

    ASSERT_FALSE(gaveUp) << "the announced device was not listed, or its resolve did not end";
    ASSERT_TRUE(picked);
    EXPECT_TRUE(started);
    EXPECT_TRUE(controller.m_bConnected);
    EXPECT_EQ(counts.connected, 1);
    EXPECT_EQ(controller.m_oAddress, QHostAddress(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(controller.m_nPort, m_port);
    EXPECT_EQ(controller.m_oRecordName.toStdString(), m_record);
    EXPECT_EQ(controller.m_nDeviceId, DEV_DeviceIdOf(m_record.c_str()));
    EXPECT_EQ(std::string(controller.m_pName), DEV_DeviceNameOf(m_record.c_str()));
    EXPECT_EQ(m_credentials.get(CRED_KIND_PAIRING, m_record), std::to_string(m_pairing));
    ASSERT_FALSE(server.requests().empty());
    EXPECT_EQ(server.requests().front().command, NC_CMD_LOGIN);
    EXPECT_EQ(server.requests().front().handle, m_pairing);
    EXPECT_TRUE(qbtest::boxes().ids().empty());
    controller.Disconnect(false);
}

}  // namespace
