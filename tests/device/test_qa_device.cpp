// The device windows as a user meets them: every text shown whole, in English and in German,
// on the test screen (the offscreen screen, 800 x 600).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTreeView>
#include <set>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include "bonjour.h"
#include "consettings.h"
#include "devrecord.h"
#include "dirpicker.h"
#include "device_fixture.h"
#include "sync_fixture.h"
#include "text_fit.h"
#include "virtualfolder.h"
#include "wan.h"

namespace {

class DeviceWindows : public qbtest::DeviceTest {};

TEST_F(DeviceWindows, EveryWindowShowsItsWholeTextsInBothLanguages)
{
    qbtest::InBothLanguages([&](bool) {
        {
            CVirtualFolder folder(nullptr);
            folder.show();
            EXPECT_EQ(qbtest::CutTexts(&folder).join("\n").toStdString(), "");
            // The e-mail field starts with its prompt as text: all of it shows.
            EXPECT_TRUE(qbtest::ShowsWholeText(folder.IDCAddress)) << folder.IDCAddress->text().toStdString();
            CConSettings settings(nullptr);
            settings.show();
            EXPECT_EQ(qbtest::CutTexts(&settings).join("\n").toStdString(), "");
            GLB_nConMethod = 4;  // the devices used before: no network
            CBonjour selection(nullptr);
            selection.show();
            EXPECT_EQ(qbtest::CutTexts(&selection).join("\n").toStdString(), "");
            CWan address(nullptr);
            address.show();
            EXPECT_EQ(qbtest::CutTexts(&address).join("\n").toStdString(), "");
            // A device met before: its name and identifier, which the user cannot scroll, show whole.
            CWan known(nullptr);
            known.Set((DEV_PadName("Anna's iPhone") + "0123456789ABCDEF0123456789ABCDEF").c_str());
            known.show();
            EXPECT_EQ(qbtest::CutTexts(&known).join("\n").toStdString(), "");
            EXPECT_FALSE(known.IDCDeviceName->isEnabled());
            EXPECT_TRUE(qbtest::ShowsWholeText(known.IDCDeviceName)) << known.IDCDeviceName->text().toStdString();
            EXPECT_EQ(known.IDCDeviceName->cursorPosition(), 0);
            EXPECT_TRUE(qbtest::ShowsWholeText(known.IDCDeviceID)) << known.IDCDeviceID->text().toStdString();
            EXPECT_EQ(known.m_oName.toStdString(), DEV_PadName("Anna's iPhone"));
        }
    });
}

// The folder comparison after a scan: its texts whole, each date and comment also as a tip,
// and the sync-type editor of a pair to merge showing its entries whole and the two merges
// apart.
class FolderComparison : public synctest::SyncTest {};

TEST_F(FolderComparison, ShowsItsWholeTextsInBothLanguages)
{
    const std::string db = synctest::Database({{1, 100, "one"}});
    const std::string newer = synctest::Database({{1, 200, "one, edited"}});
    const long long t0 = 1700000000;
    synctest::Put(Dev("Addresses.QBD"), newer, t0 + 10);  // the device copy is newer
    synctest::Put(Desk("addresses.qbd"), db, t0);
    synctest::Put(Dev("Customers and suppliers.QBD"), db, t0);  // the desktop copy is newer
    synctest::Put(Desk("Customers and suppliers.qbd"), newer, t0 + 10);
    synctest::Put(Dev("Junk.QBD"), "no database at all", t0);  // a comment
    synctest::Put(Desk("Junk.qbd"), db, t0);
    qbtest::InBothLanguages([&](bool) {
        ConnectNetwork();
        Scan();
        CSyncfiles* dialog = Dialog();
        dialog->show();
        ASSERT_EQ(Rows(), 3);
        EXPECT_EQ(qbtest::CutTexts(dialog).join("\n").toStdString(), "");
        QStandardItemModel* model = dialog->m_pModel;
        for (int row = 0; row < model->rowCount(); ++row)
            for (int column : {2, 6, 7}) {
                const QModelIndex cell = model->index(row, column);
                EXPECT_EQ(cell.data(Qt::ToolTipRole).toString().toStdString(), cell.data().toString().toStdString()) << row << ", " << column;
            }
        for (int row = 0; row < Rows(); ++row) {
            if (Row(row) == RowOf("Junk.qbd")) {
                EXPECT_FALSE(model->index(row, 7).data(Qt::ToolTipRole).toString().isEmpty());
            }
        }
        int merges = 0;
        for (int row = 0; row < Rows(); ++row) {
            if (Row(row)->syncType != SYNC_MERGE_PC && Row(row)->syncType != SYNC_MERGE_DEVICE)
                continue;
            ++merges;
            SCOPED_TRACE(Row(row)->desktopName);
            dialog->IDCList->edit(model->index(row, 3));
            QComboBox* combo = dialog->IDCList->viewport()->findChild<QComboBox*>();
            ASSERT_NE(combo, nullptr);
            EXPECT_GE(combo->width(), combo->sizeHint().width());
            EXPECT_EQ(qbtest::CutEntries(combo).join("\n").toStdString(), "");
            std::set<QString> texts;
            for (int entry = 0; entry < combo->count(); ++entry)
                texts.insert(combo->itemText(entry));
            EXPECT_EQ(texts.size(), static_cast<size_t>(combo->count()));
            EXPECT_GE(combo->findData(SYNC_MERGE_PC), 0);
            EXPECT_GE(combo->findData(SYNC_MERGE_DEVICE), 0);
            // A choice shows in the cell as the list shows it.
            combo->setCurrentIndex(combo->findData(SYNC_MERGE_PC));
            dialog->IDCList->itemDelegateForColumn(3)->setModelData(combo, model, model->index(row, 3));
            EXPECT_EQ(model->index(row, 3).data().toString().toStdString(), SYNC_TypeText(SYNC_MERGE_PC));
            emit dialog->IDCList->itemDelegateForColumn(3)->closeEditor(combo);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_EQ(merges, 2);
        // What the comparison opens: the progress of the synchronisation and the folder picker.
        {
            CSynchronize progress(dialog);
            progress.show();
            EXPECT_EQ(qbtest::CutTexts(&progress).join("\n").toStdString(), "");
            CDirPicker picker(CDirPicker::MODE_NO_FILES, m_connection, dialog);
            picker.show();
            EXPECT_EQ(qbtest::CutTexts(&picker).join("\n").toStdString(), "");
        }
        EndAll();
    });
}

// A user types the address for the e-mail and presses Enter: that does not open the file
// dialog of Add Database.
TEST_F(DeviceWindows, EnterInTheAddressOfTheVirtualFolderAddsNothing)
{
    CVirtualFolder folder(nullptr);
    folder.show();
    QApplication::setActiveWindow(&folder);
    folder.IDCAddress->setFocus();
    folder.IDCAddress->setText("sync@example.org");
    QString opened;
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = modal->windowTitle();
            modal->close();
        }
    });
    guard.start(0);
    QTest::keyClick(folder.IDCAddress, Qt::Key_Return);
    guard.stop();
    EXPECT_EQ(opened.toStdString(), "");
}

// The databases in the folder show their whole names.
TEST_F(DeviceWindows, TheVirtualFolderShowsWholeFileNames)
{
    const QString name = QString::fromUtf8("Gesch\xC3\xA4""ftskontakte und Lieferanten 2026.qbd");
    qbtest::writeFile(VirtualFile(name.toStdString()), "x");
    CVirtualFolder folder(nullptr);
    folder.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return folder.m_pModel->rowCount(folder.m_pFileView->rootIndex()) == 1; }, 5000));
    QApplication::processEvents();
    // The name beside its icon, with a few pixels of margin.
    const int needed = QFontMetrics(folder.m_pFileView->font()).horizontalAdvance(name) + 16 + 8;
    EXPECT_GE(folder.m_pFileView->columnWidth(0), needed);
}

}  // namespace
