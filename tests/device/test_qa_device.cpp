// The device windows as a user meets them: every text shown whole, in English and in German,
// on the test screen (the offscreen screen, 800 x 600).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include "bonjour.h"
#include "consettings.h"
#include "devrecord.h"
#include "device_fixture.h"
#include "text_fit.h"
#include "virtualfolder.h"
#include "wan.h"

namespace {

class DeviceWindows : public qbtest::DeviceTest {};

TEST_F(DeviceWindows, EveryWindowShowsItsWholeTextsInBothLanguages)
{
    QTranslator german;
    ASSERT_TRUE(german.load("quillbox_de", QB_BINARY_DIR));
    for (bool inGerman : {false, true}) {
        SCOPED_TRACE(inGerman ? "German" : "English");
        if (inGerman)
            QCoreApplication::installTranslator(&german);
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
        QCoreApplication::removeTranslator(&german);
    }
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
