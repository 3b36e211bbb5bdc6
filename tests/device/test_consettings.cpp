// The connection settings: what the stored choice checks and enables, the globals the clicks
// change, and what OK and Cancel leave in the settings store.
#include <gtest/gtest.h>

#include <QFile>
#include <QRadioButton>
#include <QSettings>
#include <set>
#include <string>

#include "box_recorder.h"
#include "consettings.h"
#include "device_fixture.h"

namespace {

class ConnectionSettings : public qbtest::DeviceTest {};

// Returns the object names of the checked buttons joined by commas, so one string comparison
// covers both the choice and its exclusiveness: no checked button gives "", and two give both
// names, which equals no single expected name.
std::string Checked(QGroupBox* group)
{
    std::string names;
    for (QRadioButton* button : group->findChildren<QRadioButton*>())
        if (button->isChecked())
            names += (names.empty() ? "" : ",") + button->objectName().toStdString();
    return names;
}

// A set, so the order in which findChildren returns the buttons does not matter. isEnabled() is
// also false when a parent widget is disabled, so a disabled group box gives an empty set.
std::set<std::string> Enabled(QGroupBox* group)
{
    std::set<std::string> names;
    for (QRadioButton* button : group->findChildren<QRadioButton*>())
        if (button->isEnabled())
            names.insert(button->objectName().toStdString());
    return names;
}

TEST_F(ConnectionSettings, StoredChoiceTable)
{
    const std::set<std::string> wlan = {"IDCWLANSync", "IDCWANSync"};
    // partner and method are put into the globals before the dialog exists; the After pair is what
    // its constructor leaves there. A method that does not fit the partner is replaced: 2/1
    // becomes 2/2 and 3/7 becomes 3/3, while 2/4 stays. Stored partner 0 becomes 1, and those rows
    // are the ones with Cancel disabled.
    struct Row {
        int partner, method;
        const char* partnerButton;
        const char* methodButton;
        std::set<std::string> methods;
        int partnerAfter, methodAfter;
        bool cancel;
    } rows[] = {
        {0, 0, "IDCWinCE", "IDCActiveSync", {"IDCActiveSync"}, 1, 1, false},
        {0, 3, "IDCWinCE", "IDCActiveSync", {"IDCActiveSync"}, 1, 1, false},
        {1, 1, "IDCWinCE", "IDCActiveSync", {"IDCActiveSync"}, 1, 1, true},
        {2, 4, "IDCiPhone", "IDCWANSync", wlan, 2, 4, true},
        {2, 1, "IDCiPhone", "IDCWLANSync", wlan, 2, 2, true},
        {2, 0, "IDCiPhone", "IDCWLANSync", wlan, 2, 2, true},
        {3, 0, "IDCVirtualFolder", "IDCLocalFileSystem", {"IDCLocalFileSystem"}, 3, 3, true},
        {3, 7, "IDCVirtualFolder", "IDCLocalFileSystem", {"IDCLocalFileSystem"}, 3, 3, true},
        {5, 2, "IDCAndroid", "IDCWLANSync", wlan, 5, 2, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.partner) + "/" + std::to_string(row.method));
        GLB_nConPartner = row.partner;
        GLB_nConMethod = row.method;
        CConSettings dialog(nullptr);
        EXPECT_EQ(Checked(dialog.groupBox), row.partnerButton);
        EXPECT_EQ(Checked(dialog.groupBox_2), row.methodButton);
        EXPECT_EQ(Enabled(dialog.groupBox_2), row.methods);
        // The same three partners are expected in each row, even for partner 5, whose button
        // IDCAndroid is checked but not enabled.
        EXPECT_EQ(Enabled(dialog.groupBox), (std::set<std::string>{"IDCWinCE", "IDCiPhone", "IDCVirtualFolder"}));
        EXPECT_EQ(GLB_nConPartner, row.partnerAfter);
        EXPECT_EQ(GLB_nConMethod, row.methodAfter);
        EXPECT_EQ(dialog.cancelButton->isEnabled(), row.cancel);
    }
    // Nine dialogs have corrected the globals by now, but without OK none of that may reach the
    // store.
    EXPECT_TRUE(Settings().allKeys().isEmpty());
}

TEST_F(ConnectionSettings, ClicksChangeTheGlobalsOkStoresThem)
{
    GLB_nConPartner = 3;
    GLB_nConMethod = 3;
    {
        CConSettings dialog(nullptr);
        // Method 3 does not belong to partner 2, so this one click has to move both globals, the
        // method to 2.
        dialog.IDCiPhone->click();
        EXPECT_EQ(GLB_nConPartner, 2);
        EXPECT_EQ(GLB_nConMethod, 2);
        dialog.IDCWANSync->click();
        EXPECT_EQ(GLB_nConMethod, 4);
        dialog.cancelButton->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    // Cancel: the run keeps the clicks, the store keeps nothing.
    EXPECT_EQ(GLB_nConPartner, 2);
    EXPECT_EQ(GLB_nConMethod, 4);
    EXPECT_TRUE(Settings().allKeys().isEmpty());

    {
        CConSettings dialog(nullptr);
        // This dialog starts from the 2/4 the cancelled one left behind, so the click must change
        // both values again.
        dialog.IDCVirtualFolder->click();
        dialog.okButton->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(GLB_nConPartner, 3);
    EXPECT_EQ(GLB_nConMethod, 3);
    // QSettings may delay its writing; without sync() the file read below could still lack the new
    // values.
    Settings().sync();
    EXPECT_EQ(Settings().value("Settings/ConDevice"), QVariant(3));
    EXPECT_EQ(Settings().value("Settings/ConMethod"), QVariant(3));
    QFile file(Settings().fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    // The raw text pins how the value is spelled in the file; the newline keeps a value such as 30
    // from matching.
    EXPECT_TRUE(stored.contains("ConDevice=3\n")) << stored.constData();
    EXPECT_TRUE(stored.contains("ConMethod=3\n")) << stored.constData();
}

}  // namespace
