// The device commands of the main window: the first Connect, the actions through the states
// of the connection, Synchronize with an open database, the device information, and the
// window going away while a device is connected; Exit while connected.
#include <gtest/gtest.h>
#include "syncfiles.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>

#include "box_recorder.h"
#include "connect.h"
#include "consettings.h"
#include "device_fixture.h"
#include "engine.h"
#include "quillbox.h"
#include "startup.h"
#include "syncserver.h"
#include "virtualfolder.h"

namespace {

class DeviceCommands : public qbtest::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // No update check at start: the last one was just now.
        Settings().setValue("LastUpdateCheck", QDateTime::currentSecsSinceEpoch());
        Settings().sync();
        STARTUP_BuildWelcomeStyle();
        window = new Quillbox;
    }
    void TearDown() override
    {
        delete window;
        DeviceTest::TearDown();
    }

    // Which of Connect, Disconnect, Synchronize and Show are enabled, as four letters.
    std::string Actions() const
    {
        Ui_QuillboxClass& ui = window->form();
        std::string out;
        out += ui.actionConnect->isEnabled() ? 'C' : '-';
        out += ui.actionDisconnect->isEnabled() ? 'D' : '-';
        out += ui.actionSynchronize->isEnabled() ? 'S' : '-';
        out += ui.actionShow->isEnabled() ? 'I' : '-';
        return out;
    }

    Quillbox* window = nullptr;
};

TEST_F(DeviceCommands, FirstConnectWithNothingStoredOpensTheSettingsFirst)
{
    EXPECT_EQ(Actions(), "C---");
    bool asked = false;
    QTimer::singleShot(0, [&] {
        CConSettings* settings = qobject_cast<CConSettings*>(QApplication::activeModalWidget());
        ASSERT_NE(settings, nullptr);
        EXPECT_FALSE(settings->cancelButton->isEnabled());
        settings->IDCVirtualFolder->click();
        asked = true;
        settings->okButton->click();
    });
    window->form().actionConnect->trigger();
    ASSERT_TRUE(asked);
    ASSERT_NE(window->connection(), nullptr);
    EXPECT_TRUE(window->connection()->m_bConnected);
    EXPECT_EQ(Actions(), "-DSI");
    EXPECT_EQ(Settings().value("Settings/ConMethod").toInt(), 3);

    // Connect again while connected only sets the actions; while busy it does nothing.
    window->Connect();
    EXPECT_EQ(Actions(), "-DSI");
    window->connection()->m_bBusy = true;
    window->form().actionConnect->setEnabled(true);
    window->Connect();
    EXPECT_EQ(Actions(), "CDSI");
    window->connection()->m_bBusy = false;

    // The menu's Disconnect tells nothing; the window's close leaves everything reset.
    window->form().actionDisconnect->trigger();
    EXPECT_FALSE(window->connection()->m_bConnected);
    EXPECT_EQ(Actions(), "C---");
    EXPECT_TRUE(qbtest::boxes().ids().empty());
    EXPECT_FALSE(window->connection()->m_pVirtualFolder->isVisible());

    // Closing the virtual-folder window: 713 once, the task slot runs twice and copes.
    window->Connect();
    EXPECT_EQ(Actions(), "-DSI");
    qbtest::boxes().expect(713);
    window->connection()->m_pVirtualFolder->close();
    EXPECT_EQ(Actions(), "C---");
    EXPECT_EQ(qbtest::boxes().ids(), std::vector<u32>{713});

    // Disconnect(true) tells once; without a connection it only resets the actions.
    qbtest::boxes().clear();
    window->Connect();
    qbtest::boxes().expect(713);
    window->Disconnect(true);
    EXPECT_EQ(qbtest::boxes().ids(), std::vector<u32>{713});
    window->Disconnect(true);
    EXPECT_EQ(qbtest::boxes().ids(), std::vector<u32>{713});
    EXPECT_EQ(Actions(), "C---");
}

TEST_F(DeviceCommands, AStuckMethodGivesConnectBack)
{
    GLB_nConPartner = CON_PARTNER_IPHONE;
    GLB_nConMethod = 6;  // no such method
    window->Connect();
    EXPECT_EQ(Actions(), "C---");
    EXPECT_TRUE(qbtest::boxes().ids().empty());

    GLB_nConPartner = CON_PARTNER_WINCE;
    GLB_nConMethod = CON_METHOD_ACTIVESYNC;  // no backend here: said so
    qbtest::boxes().expect(711);
    window->Connect();
    EXPECT_EQ(Actions(), "C---");
    EXPECT_FALSE(window->connection()->m_bBusy);
}

TEST_F(DeviceCommands, SynchronizeClosesTheOpenDatabaseAfterAskingAndStoresTheDevice)
{
    GLB_nConPartner = CON_PARTNER_VIRTUALFOLDER;
    GLB_nConMethod = CON_METHOD_LOCALFS;
    window->Synchronize();  // nothing without a connection
    window->Connect();
    ASSERT_TRUE(window->connection()->m_bConnected);
    window->connection()->m_nDeviceId = 0x1234ABCD;

    // The folder comparison opens with the controller; the test closes it again.
    int comparisons = 0;
    auto closeComparison = [&comparisons] {
        QTimer::singleShot(0, [&comparisons] {
            if (CSyncfiles* dialog = qobject_cast<CSyncfiles*>(QApplication::activeModalWidget())) {
                ++comparisons;
                dialog->reject();
            }
        });
    };

    CEngine* open = new CEngine(GLB_oTempDir.toUtf8().constData(), true);
    GLB_pEngine = open;
    qbtest::boxes().expect(508, OSAL_BTN_NO);
    window->form().actionSynchronize->trigger();
    EXPECT_EQ(qbtest::boxes().log().at(0).flags, u32(OSAL_KIND_QUESTION | OSAL_BTN_YES | OSAL_BTN_NO));
    EXPECT_EQ(GLB_pEngine, open);
    EXPECT_EQ(GLB_nDeviceID, 0u);
    EXPECT_FALSE(Settings().contains("Settings/DeviceID"));
    EXPECT_EQ(comparisons, 0);

    qbtest::boxes().clear();
    qbtest::boxes().expect(508, OSAL_BTN_YES);
    closeComparison();
    window->Synchronize();
    EXPECT_EQ(comparisons, 1);
    EXPECT_EQ(GLB_nDeviceID, 0x1234ABCDu);
    Settings().sync();
    EXPECT_EQ(Settings().value("Settings/DeviceID").toUInt(), 0x1234ABCDu);
    EXPECT_EQ(GLB_pEngine, nullptr);  // closed before the comparison opened

    // Without an open database nothing is asked.
    qbtest::boxes().clear();
    window->connection()->m_nDeviceId = 7;
    closeComparison();
    window->Synchronize();
    EXPECT_EQ(comparisons, 2);
    EXPECT_TRUE(qbtest::boxes().ids().empty());
    EXPECT_EQ(GLB_nDeviceID, 7u);
}

TEST_F(DeviceCommands, DeviceInformationAndTheWindowGoingAwayWhileConnected)
{
    GLB_nConPartner = CON_PARTNER_VIRTUALFOLDER;
    GLB_nConMethod = CON_METHOD_LOCALFS;
    window->ShowDeviceInfo();  // nothing without a controller
    window->Connect();
    qbtest::boxes().expect(714);
    window->form().actionShow->trigger();
    ASSERT_EQ(qbtest::boxes().log().size(), 1u);
    EXPECT_NE(qbtest::boxes().log()[0].argument.find("Comment:\tSynchronization through folder (virtual device)"),
              std::string::npos);

    // Deleted while connected: the controller goes first, its window with it, no box, no
    // signal into the half-destroyed main window.
    qbtest::boxes().clear();
    QPointer<CVirtualFolder> folder = window->connection()->m_pVirtualFolder;
    ASSERT_TRUE(folder);
    delete window;
    window = nullptr;
    EXPECT_TRUE(folder.isNull());
    EXPECT_TRUE(qbtest::boxes().ids().empty());
}

// A device that stops answering during a scan: after the one 554 the window no longer shows
// the device as connected (Connect offered again, the status bar says the connection
// dropped), and the user can connect again.
TEST_F(DeviceCommands, ADroppedConnectionResetsTheWindow)
{
    QDir().mkpath(QString::fromStdString(m_root->file("device/My Documents")));
    qbtest::SyncServer server(m_root->file("device"));
    ASSERT_TRUE(server.start());
    GLB_nConPartner = CON_PARTNER_VIRTUALFOLDER;
    GLB_nConMethod = CON_METHOD_LOCALFS;
    window->Connect();  // makes the window's controller
    window->Disconnect(false);
    // The controller reaches the loopback server as a device entered by address would.
    CConnect* controller = window->connection();
    auto connectNetwork = [&] {
        controller->m_nMethod = CON_METHOD_WLAN;
        controller->m_nPartner = CON_PARTNER_WINCE;
        controller->m_oAddress = QHostAddress(QStringLiteral("127.0.0.1"));
        controller->m_nPort = server.port();
        controller->DoConnect();
    };
    connectNetwork();
    ASSERT_TRUE(controller->m_bConnected);
    EXPECT_EQ(Actions(), "-DSI");

    server.setStalled(true);
    qbtest::boxes().expect(554);
    bool scanned = false;
    QTimer::singleShot(0, [&scanned] {
        CSyncfiles* dialog = qobject_cast<CSyncfiles*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->IDCScan->click();
        scanned = true;
        dialog->reject();
    });
    window->form().actionSynchronize->trigger();
    ASSERT_TRUE(scanned);
    EXPECT_EQ(qbtest::boxes().ids(), std::vector<u32>{554});
    EXPECT_FALSE(controller->m_bConnected);
    EXPECT_EQ(Actions(), "C---");
    EXPECT_EQ(window->statusBar()->currentMessage().toStdString(), "Connection to the mobile device has dropped.");

    server.setStalled(false);
    connectNetwork();
    EXPECT_TRUE(controller->m_bConnected);
    EXPECT_EQ(Actions(), "-DSI");
    window->Disconnect(false);
}

// Exit closes the main window, then the application closes every window that is left: the
// virtual-folder window goes without telling the user that the connection dropped.
TEST_F(DeviceCommands, ExitEndsAVirtualFolderConnectionQuietly)
{
    GLB_nConPartner = CON_PARTNER_VIRTUALFOLDER;
    GLB_nConMethod = CON_METHOD_LOCALFS;
    window->show();
    window->Connect();
    QPointer<CVirtualFolder> folder = window->connection()->m_pVirtualFolder;
    ASSERT_TRUE(folder && folder->isVisible());
    ASSERT_TRUE(window->connection()->m_bConnected);
    window->form().actionExit->trigger();
    QApplication::closeAllWindows();
    EXPECT_TRUE(qbtest::boxes().ids().empty());
    EXPECT_FALSE(window->connection()->m_bConnected);
    EXPECT_FALSE(folder->isVisible());
}

}  // namespace
