// The folder comparison dialog: folders by the kind of device, the scan over the loopback
// sync server and the virtual folder, pairing and classification of what it finds, and a
// hostile or failing device listing.
#include <QLineEdit>
#include <QPushButton>
#include <QTranslator>

#include "dirpicker.h"
#include "text_fit.h"

#include "device_fixture.h"
#include "sync_fixture.h"

using namespace synctest;

namespace {

const long long T0 = 1700000000;  // an even second

class SyncScan : public SyncTest {};

TEST_F(SyncScan, FoldersByKindOfDevice)
{
    ConnectNetwork(CON_PARTNER_WINCE);
    {
        CSyncfiles dialog(nullptr);
        dialog.Init(m_controller.get());
        EXPECT_EQ(dialog.m_oDeviceFolder.toStdString(), "/My Documents/");
        EXPECT_EQ(dialog.m_oDesktopFolder.toStdString(), m_desktop + "/");
        EXPECT_TRUE(dialog.IDCDeviceFolder->isEnabled());
        EXPECT_TRUE(dialog.IDCScan->isEnabled());
        EXPECT_FALSE(dialog.IDCSynchronize->isEnabled());
        // Folder texts are normalised; an empty one is "/".
        dialog.IDCDeviceFolder->setText("  \\Data\\  Sub ");
        EXPECT_EQ(dialog.m_oDeviceFolder.toStdString(), "/Data/ Sub/");
        dialog.IDCDesktopFolder->setText("");
        EXPECT_EQ(dialog.m_oDesktopFolder.toStdString(), "/");
        EXPECT_TRUE(dialog.IDCScan->isEnabled());
        dialog.IDCDeviceFolder->setText("/Stored/");
        dialog.accept();
    }
    QSettings settings(APP_Product.makerName, APP_Product.productName);
    EXPECT_EQ(settings.value("Settings/Device folder").toString().toStdString(), "/Stored/");
    EXPECT_EQ(settings.value("Settings/Desktop folder").toString().toStdString(), "/");
    {
        CSyncfiles dialog(nullptr);  // a Windows mobile device reads its folder back
        dialog.Init(m_controller.get());
        EXPECT_EQ(dialog.m_oDeviceFolder.toStdString(), "/Stored/");
    }
    {
        m_controller->m_nPartner = CON_PARTNER_IPHONE;
        CSyncfiles dialog(nullptr);
        dialog.Init(m_controller.get());
        EXPECT_EQ(dialog.m_oDeviceFolder.toStdString(), "/");
        EXPECT_FALSE(dialog.IDCDeviceFolder->isEnabled());
        EXPECT_FALSE(dialog.IDCBrowseDevice->isEnabled());
    }
}

// A kind of device without a device folder leaves the folders empty, and no typing into the
// fields makes Scan possible: a scan would wait for a listing that never comes.
TEST_F(SyncScan, NoScanWithoutDeviceFolder)
{
    ConnectNetwork(CON_PARTNER_ANDROID);
    CSyncfiles dialog(nullptr);
    dialog.Init(m_controller.get());
    EXPECT_TRUE(dialog.IDCDesktopFolder->text().isEmpty());
    EXPECT_TRUE(dialog.IDCDeviceFolder->text().isEmpty());
    EXPECT_FALSE(dialog.IDCScan->isEnabled());
    dialog.IDCDesktopFolder->setText(QString::fromStdString(m_desktop));
    dialog.IDCDeviceFolder->setText("/My Documents/");
    EXPECT_FALSE(dialog.IDCScan->isEnabled());
    QMetaObject::invokeMethod(&dialog, "on_IDCScan_clicked", Qt::DirectConnection);
    EXPECT_EQ(dialog.m_oList.GetCount(), 0);
    EXPECT_NE(dialog.cursor().shape(), Qt::WaitCursor);
    EXPECT_TRUE(m_server->commands().empty());
}

// Every case of the comparison as the scan finds it: pairing without regard to case, the
// header checks through the engine on both sides, the rows in the order of the device
// listing followed by the desktop-only files, and the cells of each row.
TEST_F(SyncScan, PairsAndClassifiesBothFolders)
{
    const std::string db = Database({{1, 100, "one"}});
    const std::string newer = Database({{1, 200, "one, edited"}});
    Put(Dev("Addresses.QBD"), newer, T0 + 10);   // device newer than the desktop copy
    Put(Desk("addresses.qbd"), db, T0);
    Put(Dev("Same.QBD"), db, T0 + 1);            // one second apart: the same even second
    Put(Desk("Same.qbd"), db, T0);
    Put(Dev("Odd.QBD"), db, T0);
    Put(Desk("Odd.qbd"), newer + "x", T0);
    Put(Dev("Hash.QBD"), db, T0 + 100);           // times differ, header hashes equal
    Put(Desk("Hash.qbd"), db, T0);
    std::string old = db;
    qbref::put32(old, 4, 0x01030000);
    Put(Dev("Old.QBD"), old, T0);
    Put(Desk("Old.qbd"), db, T0 + 50);
    Put(Dev("Junk.QBD"), "no database at all", T0);
    Put(Desk("Junk.qbd"), db, T0);
    std::string otherKey = newer;
    otherKey.replace(148, 32, std::string(32, '\x22'));
    Put(Dev("Secure.QBD"), otherKey, T0 + 20);
    Put(Desk("Secure.qbd"), db, T0);
    Put(Dev("OnlyDevice.QBD"), db, T0);
    Put(Desk("OnlyDesk.qbd"), db, T0);
    QDir().mkpath(QString::fromStdString(Desk("Folder.qbd")));  // matches, cannot be read
    Put(Desk("notes.txt"), "not listed", T0);

    ConnectNetwork();
    Scan();
    EXPECT_TRUE(Dialog()->IDCSynchronize->isEnabled());
    ASSERT_EQ(Rows(), 10);
    const std::map<std::string, u32> expected = {
        {"addresses.qbd", 4}, {"same.qbd", 5}, {"odd.qbd", 6},     {"hash.qbd", 5},
        {"old.qbd", 0},       {"junk.qbd", 0}, {"secure.qbd", 2},  {"onlydevice.qbd", 2},
        {"onlydesk.qbd", 1},  {"folder.qbd", 0}};
    EXPECT_EQ(Types(), expected);
    EXPECT_EQ(RowOf("Old.qbd")->comment.toStdString(), STRRES_GetStringResource(503, STRRES_Global));
    EXPECT_EQ(RowOf("Junk.qbd")->comment.toStdString(), STRRES_GetStringResource(805, STRRES_Global));
    EXPECT_EQ(RowOf("Secure.qbd")->comment.toStdString(), STRRES_GetStringResource(807, STRRES_Global));
    EXPECT_EQ(RowOf("Folder.qbd")->comment.toStdString(), STRRES_GetStringResource(808, STRRES_Global));
    EXPECT_NE(RowOf("Hash.qbd")->deviceHash, 0);

    // Device rows first, in the order of the device listing; then the desktop-only files.
    std::vector<std::string> listed;
    HAL_FINDCONTEXT* search = HALFindFirstFile("/My Documents/*.QBD", m_connection);
    ASSERT_NE(search, nullptr);
    do {
        char* name = HALFoundFileName(search);
        listed.push_back(name);
        delete[] name;
    } while (HALFindNextFile(search));
    HALFindClose(search);
    ASSERT_EQ(listed.size(), 8u);
    for (size_t i = 0; i < listed.size(); ++i)
        EXPECT_STREQ(Row(static_cast<int>(i))->deviceName, listed[i].c_str());
    std::set<std::string> tail;
    for (int i = 8; i < Rows(); ++i) {
        EXPECT_EQ(Row(i)->deviceName, nullptr);
        tail.insert(Row(i)->desktopName);
    }
    EXPECT_EQ(tail, (std::set<std::string>{"OnlyDesk.qbd", "Folder.qbd"}));

    // The cells: desktop name, size, date; the type with its pointer; device name, size,
    // date; comment.  A missing side stays empty.
    QStandardItemModel* model = Dialog()->m_pModel;
    for (int i = 0; i < Rows(); ++i) {
        SYNC_INFO* row = Row(i);
        EXPECT_EQ(CSyncType::RowOf(model->index(i, 3)), row);
        EXPECT_EQ(Cell(i, 3), SYNC_TypeText(row->syncType));
        if (row->desktopName && !row->deviceName && std::string(row->desktopName) == "OnlyDesk.qbd") {
            EXPECT_EQ(Cell(i, 0), "OnlyDesk.qbd");
            EXPECT_EQ(Cell(i, 1), std::to_string(db.size()));
            EXPECT_EQ(Cell(i, 2), OSAL_ReadableFileTime(&row->desktopTime));
            EXPECT_EQ(Cell(i, 4), "");
            EXPECT_EQ(Cell(i, 5), "");
        }
        if (row->deviceName && std::string(row->deviceName) == "Addresses.QBD") {
            EXPECT_EQ(Cell(i, 0), "addresses.qbd");
            EXPECT_EQ(Cell(i, 4), "Addresses.QBD");
            EXPECT_EQ(Cell(i, 5), std::to_string(newer.size()));
            EXPECT_EQ(OSAL_FileTimeToUnixTime(&row->deviceTime), T0 + 10);
            EXPECT_EQ(OSAL_FileTimeToUnixTime(&row->desktopTime), T0);
            EXPECT_EQ(Cell(i, 7), "");
        }
        if (row->deviceName && std::string(row->deviceName) == "Same.QBD") {
            EXPECT_EQ(OSAL_FileTimeToUnixTime(&row->deviceTime), T0);  // cut to the even second
        }
        EXPECT_EQ(row->connection, m_connection);
        EXPECT_FALSE(model->index(i, 0).flags() & Qt::ItemIsEditable);
        EXPECT_TRUE(model->index(i, 3).flags() & Qt::ItemIsEditable);
    }
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString().toStdString(), STRRES_GetStringResource(815, STRRES_Global));
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString().toStdString(), "<=>");
    EXPECT_EQ(model->headerData(7, Qt::Horizontal).toString().toStdString(), STRRES_GetStringResource(811, STRRES_Global));
    EXPECT_FALSE(model->headerData(4, Qt::Horizontal, Qt::DecorationRole).value<QIcon>().isNull());

    // No re-synchronisation, ticked before a scan, turns the merge into a copy.
    Dialog()->IDCNoReSync->setChecked(true);
    Scan();
    EXPECT_EQ(RowOf("Addresses.QBD")->syncType, 2u);
    // A changed folder needs a new scan.
    Dialog()->IDCDeviceFolder->setText("/Other/");
    EXPECT_FALSE(Dialog()->IDCSynchronize->isEnabled());
    EXPECT_EQ(m_server->openFiles(), 0u);
    EXPECT_EQ(m_server->openSearches(), 0u);
}

// Names from the device that are no plain database names never become paths: the client
// refuses names with a path in them (555), the comparison refuses names that are no database
// names; an entry whose name, time or size cannot be read is unreadable, and since a desktop
// file of its name cannot be paired with it, no desktop file is proposed for the device.  Of
// the four failures the client reports, the scan shows the first alone: one box per scan.
TEST_F(SyncScan, HostileDeviceNames)
{
    const std::string db = Database({{1, 100, "one"}});
    for (const char* name : {"h1.QBD", "h2.QBD", "h3.QBD", "h4.QBD", "h5.QBD"})
        Put(Dev(name), db, T0);
    Put(Desk("evil.qbd"), db, T0);
    Put(Desk("mine.qbd"), db, T0);
    ConnectNetwork();
    using F = qbtest::SyncFault;
    m_server->script({F::FoundName, NC_CMD_FOUNDNAME, 0, "../evil.QBD"});
    m_server->script({F::FoundName, NC_CMD_FOUNDNAME, 0, "sub/x.QBD"});
    m_server->script({F::FoundName, NC_CMD_FOUNDNAME, 0, "notes.txt"});
    m_server->script({F::Status, NC_CMD_FOUNDNAME, 557, ""});  // a name whose read fails
    for (int i = 0; i < 4; ++i)
        m_server->script({F::Delay, NC_CMD_FOUNDSIZE, 0, ""});  // the first four sizes as they are
    m_server->script({F::Status, NC_CMD_FOUNDSIZE, 557, ""});      // the fifth cannot be read
    qbtest::boxes().expect(555);
    Scan();
    EXPECT_EQ(qbtest::boxes().ids(), std::vector<u32>{555});
    ASSERT_EQ(Rows(), 7);
    int unreadable = 0, badName = 0;
    for (int i = 0; i < 5; ++i) {
        SYNC_INFO* row = Row(i);
        EXPECT_EQ(row->syncType, 0u);
        EXPECT_EQ(SYNC_OfferedTypes(*row, false), 1u);
        if (row->unreadable & SYNC_SIDE_DEVICE) {
            ++unreadable;
            EXPECT_EQ(row->comment.toStdString(), STRRES_GetStringResource(809, STRRES_Global));
        }
        if (row->badName) {
            ++badName;
            EXPECT_STREQ(row->deviceName, "notes.txt");
        }
    }
    // h5.QBD: its name was read, its size was not.
    SYNC_INFO* sized = RowOf("h5.QBD");
    ASSERT_NE(sized, nullptr);
    EXPECT_EQ(sized->syncType, 0u);
    EXPECT_EQ(Cell(Dialog()->m_oList.Find(sized), 5), "");
    EXPECT_EQ(unreadable, 4);
    EXPECT_EQ(badName, 1);
    for (const char* name : {"evil.qbd", "mine.qbd"}) {
        SYNC_INFO* row = RowOf(name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->deviceName, nullptr);
        EXPECT_EQ(row->syncType, 0u);
        EXPECT_EQ(SYNC_OfferedTypes(*row, false), 1u);
    }
    // A synchronisation of this list touches nothing.
    const std::set<std::string> rootBefore = Names(m_root->path());
    Synchronize();
    EXPECT_EQ(Names(m_root->path()), rootBefore);
    EXPECT_EQ(Names(m_device), (std::set<std::string>{"h1.QBD", "h2.QBD", "h3.QBD", "h4.QBD", "h5.QBD"}));
    EXPECT_EQ(Names(m_desktop), (std::set<std::string>{"evil.qbd", "mine.qbd"}));
    EXPECT_EQ(qbtest::readFile(Desk("mine.qbd")), db);
}

// A device listing that fails is no empty device: the failure is shown and no desktop file
// is proposed for the device; the next scan that lists works again.
TEST_F(SyncScan, FailedDeviceListing)
{
    const std::string db = Database({{1, 100, "one"}});
    Put(Dev("Both.QBD"), db, T0 + 10);
    Put(Dev("Next.QBD"), db, T0);
    Put(Desk("Both.qbd"), db, T0);
    Put(Desk("Mine.qbd"), db, T0);
    ConnectNetwork();
    using F = qbtest::SyncFault;

    m_server->script({F::Status, NC_CMD_FINDFIRST, 557, ""});
    qbtest::boxes().expect(557);
    Scan();
    ASSERT_EQ(Rows(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Row(i)->syncType, 0u);
        EXPECT_EQ(Row(i)->deviceName, nullptr);
    }
    EXPECT_TRUE(Dialog()->IDCSynchronize->isEnabled());
    EXPECT_EQ(Cell(0, 7), "The device folder could not be listed completely: this file may also exist on the device.");

    // find-next failing half way: the entries before it are real, the desktop-only file is
    // not proposed for the device.
    m_server->script({F::Status, NC_CMD_FINDNEXT, 557, ""});
    qbtest::boxes().expect(557);
    Scan();
    ASSERT_GE(Rows(), 2);  // the one device entry read (paired or not), and the desktop files
    ASSERT_NE(Row(0)->deviceName, nullptr);
    EXPECT_NE(Row(0)->syncType, 0u);
    for (int i = 1; i < Rows(); ++i) {
        EXPECT_EQ(Row(i)->deviceName, nullptr);
        EXPECT_EQ(Row(i)->syncType, 0u) << Row(i)->desktopName;
    }

    // Nothing found is an empty device: the desktop files go to it.
    QDir(QString::fromStdString(m_device)).removeRecursively();
    QDir().mkpath(QString::fromStdString(m_device));
    Scan();
    EXPECT_EQ(Types(), (std::map<std::string, u32>{{"both.qbd", 1}, {"mine.qbd", 1}}));

    // A broken connection fails every listing (silently after its first message).
    m_server->script({F::CloseNow, NC_CMD_FINDFIRST, 0, ""});
    qbtest::boxes().expect(554);
    Scan();
    EXPECT_EQ(Types(), (std::map<std::string, u32>{{"both.qbd", 0}, {"mine.qbd", 0}}));
    Scan();
    EXPECT_EQ(Types(), (std::map<std::string, u32>{{"both.qbd", 0}, {"mine.qbd", 0}}));
    EXPECT_NE(Dialog()->cursor().shape(), Qt::WaitCursor);
}

// The virtual folder: the device folder is a local folder; a missing one is a failed
// listing, not an empty device.
TEST_F(SyncScan, VirtualFolder)
{
    const std::string db = Database({{1, 100, "one"}});
    ConnectVirtual();
    Put(Dev("Both.qbd"), db, T0 + 10);
    Put(Desk("Both.qbd"), db, T0);
    Put(Desk("Mine.qbd"), db, T0);
    Scan();
    EXPECT_FALSE(Dialog()->IDCDeviceFolder->isEnabled());
    EXPECT_EQ(Dialog()->m_oDeviceFolder.toStdString(), m_device + "/");
    EXPECT_EQ(Types(), (std::map<std::string, u32>{{"both.qbd", 5}, {"mine.qbd", 1}}));

    QDir(QString::fromStdString(m_device)).removeRecursively();
    Scan();
    EXPECT_EQ(Types(), (std::map<std::string, u32>{{"both.qbd", 0}, {"mine.qbd", 0}}));
}

// A device whose listing never ends: the same entry again and again ends the listing as a
// failed one (the desktop files are not proposed for the device), a device that always has
// a new entry is cut off at the limit, and Cancel ends such a listing.
TEST_F(SyncScan, EndlessListingEndsAsAFailedListing)
{
    const std::string db = Database({{1, 100, "one"}});
    Put(Dev("Loop.QBD"), db, T0);
    Put(Desk("Mine.qbd"), db, T0);
    ConnectNetwork();
    m_server->setEndlessListing(qbtest::SyncServer::Listing::SameEntry);
    Scan();
    EXPECT_EQ(Types(), (std::map<std::string, u32>{{"loop.qbd", 2}, {"mine.qbd", 0}}));
    EXPECT_EQ(Cell(1, 7), "The device folder could not be listed completely: this file may also exist on the device.");
    EXPECT_LT(m_server->requests().size(), 20u);
    EXPECT_EQ(m_server->openSearches(), 0u);

    m_server->setEndlessListing(qbtest::SyncServer::Listing::NewEntries);
    const CON_LISTING capped = CON_ListFolder("/My Documents/*.QBD", m_connection, nullptr, 50);
    EXPECT_EQ(capped.end, CON_END::FAILED);
    EXPECT_EQ(capped.entries.size(), 50u);
    EXPECT_EQ(m_server->openSearches(), 0u);

    // Cancel (Escape on the wait) while the device keeps listing: the scan ends, shows
    // nothing, and the connection stays (the device did answer).
    {
        WaitEnder ender([this] { return m_server->requests().size() > 200; });
        Scan();
        EXPECT_GE(ender.ended, 1);
    }
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(Dialog()->IDCSynchronize->isEnabled());
    EXPECT_TRUE(m_controller->m_bConnected);
    m_server->setEndlessListing(qbtest::SyncServer::Listing::Finite);
    Scan();
    EXPECT_EQ(Types(), (std::map<std::string, u32>{{"loop.qbd", 2}, {"mine.qbd", 1}}));
}

// A device that stops answering during the scan: Cancel gives it up at once, without a box;
// without Cancel the reply time-out shows 554 once.  Either way the dropped connection ends
// in the window: the controller disconnects and says so in the status bar.
TEST_F(SyncScan, StalledDeviceDuringTheScan)
{
    const std::string db = Database({{1, 100, "one"}});
    Put(Dev("A.QBD"), db, T0);
    Put(Desk("Mine.qbd"), db, T0);
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel);
        EndAll();
        ConnectNetwork();
        qbtest::SignalCount count(m_controller.get());
        QStringList told;
        QObject::connect(m_controller.get(), qOverload<const QString&, int>(&CConnect::Message),
                         [&told](const QString& text, int) { told << text; });
        m_server->setStalled(true);
        std::unique_ptr<WaitEnder> ender;
        if (cancel)
            ender = std::make_unique<WaitEnder>([this] { return !m_server->requests().empty(); });
        else
            qbtest::boxes().expect(554);
        Scan();
        ender.reset();
        EXPECT_EQ(qbtest::boxes().log().size(), cancel ? 0u : 1u);
        EXPECT_FALSE(m_controller->m_bConnected);
        EXPECT_EQ(m_controller->m_pConnection, nullptr);
        EXPECT_EQ(count.disconnected, 1);
        EXPECT_EQ(told, QStringList{"Connection to the mobile device has dropped."});
        EXPECT_FALSE(Dialog()->IDCSynchronize->isEnabled() && cancel);
        qbtest::boxes().clear();
    }
}

// A scan after the connection has ended (the controller cleaned it, the dialog still bound
// to it) lists nothing: not the local disk under the device folder's name.  The listing
// counts as failed, so no desktop file is proposed for the device.
TEST_F(SyncScan, ScanAfterTheConnectionEndedListsNothing)
{
    const std::string db = Database({{1, 100, "one"}});
    Put(Dev("Local.QBD"), db, T0 + 10);
    Put(Desk("Local.qbd"), db, T0);
    Put(Desk("Mine.qbd"), db, T0);
    ConnectNetwork();
    Scan();
    EXPECT_EQ(Types(), (std::map<std::string, u32>{{"local.qbd", 5}, {"mine.qbd", 1}}));

    m_controller->Clean();
    ASSERT_EQ(m_controller->m_pConnection, nullptr);
    m_server->clearLog();
    // The device folder named as the folder of this disk that holds the device's files.
    Dialog()->IDCDeviceFolder->setText(QString::fromStdString(m_device));
    Scan();
    ASSERT_EQ(Rows(), 2);
    for (int i = 0; i < Rows(); ++i) {
        EXPECT_EQ(Row(i)->deviceName, nullptr) << Row(i)->desktopName;
        EXPECT_EQ(Row(i)->syncType, 0u) << Row(i)->desktopName;
        EXPECT_TRUE(Row(i)->deviceUnlisted) << Row(i)->desktopName;
    }
    EXPECT_TRUE(m_server->requests().empty());
    EXPECT_NE(Dialog()->cursor().shape(), Qt::WaitCursor);
}

// The comparison after a scan, the progress dialog with the paths of a pair, and the folder
// picker show their texts whole, in English and in German.
TEST_F(SyncScan, DialogsShowTheirWholeTexts)
{
    ConnectNetwork();
    Put(Dev("Addresses of the whole family and friends.QBD"), Database({{1, 100, "one"}}), T0);
    QTranslator german;
    ASSERT_TRUE(german.load(QString(QB_BINARY_DIR) + "/quillbox_de.qm"));
    for (bool inGerman : {false, true}) {
        SCOPED_TRACE(inGerman ? "German" : "English");
        if (inGerman)
            QCoreApplication::installTranslator(&german);
        m_dialog.reset();
        Scan();
        Dialog()->show();
        EXPECT_TRUE(qbtest::CutTexts(Dialog()).isEmpty()) << qbtest::CutTexts(Dialog()).join("; ").toStdString();
        {
            CSynchronize progress(nullptr);
            progress.GetManager()->InitManager(&Dialog()->m_oList, Dialog()->m_oDesktopFolder, Dialog()->m_oDeviceFolder,
                                               false, false, false);
            QEvent item(static_cast<QEvent::Type>(EVT_SYNC_ITEM));
            QCoreApplication::sendEvent(&progress, &item);
            progress.show();
            EXPECT_TRUE(qbtest::CutTexts(&progress).isEmpty()) << qbtest::CutTexts(&progress).join("; ").toStdString();
        }
        CDirPicker picker(CDirPicker::MODE_FOLDERS_ONLY_CHOSEN, m_connection, nullptr);
        picker.show();
        EXPECT_TRUE(qbtest::CutTexts(&picker).isEmpty()) << qbtest::CutTexts(&picker).join("; ").toStdString();
        Dialog()->hide();
    }
    QCoreApplication::removeTranslator(&german);
}

}  // namespace
