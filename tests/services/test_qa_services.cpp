// The update offer, its log-on prompt and the telephony dialogs as a user meets them: every
// text shown whole on the test screen (the offscreen screen, 800 x 600).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTranslator>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <initializer_list>

#include "authentication.h"
#include "dialing.h"
#include "phonesettings.h"
#include "strres.h"
#include "test_update_fixture.h"
#include "text_fit.h"

using namespace updtest;

namespace {

class UpdateOffer : public UpdateTest {};

// What is new in an offer takes a few lines; the values, not their names, get the room.
TEST_F(UpdateOffer, ShowsAllOfWhatIsNew)
{
    const QByteArray features =
        "<feature>Faster search in large databases, a new export option for quoted fields, the record "
        "editor keeps the selected line after a paste, and many small repairs of the synchronisation "
        "with the device.</feature>";
    ServeList(List(Product(kOwnId, "3.2.0.0", "http://h.example/quillbox-3.2.0.deb", features)));
    CUpdate* dialog = Check(true);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(qbtest::CutTexts(dialog).join("\n").toStdString(), "");
    EXPECT_GT(dialog->form().IDCFeatures->width(), dialog->form().label_7->width());
    // A few lines need no scrolling.
    EXPECT_EQ(dialog->form().IDCFeaturesArea->verticalScrollBar()->maximum(), 0);

    // A status that takes two lines, set while the dialog shows, shows whole.
    dialog->form().IDCStatus->setText(
        "Download failed: the server closed the connection before the whole package had arrived, "
        "after 12,345,678 of 23,456,789 bytes.");
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(qbtest::CutTexts(dialog).join("\n").toStdString(), "");
}

// A feature text of many paragraphs scrolls in its area: the dialog and its buttons stay on
// the screen.
TEST_F(UpdateOffer, AVeryLongFeatureTextScrolls)
{
    QByteArray text;
    for (int n = 1; n <= 60; ++n)
        text += "Item " + QByteArray::number(n) + ": a repair of the record editor, of the export and of the sync. ";
    ServeList(List(Product(kOwnId, "3.2.0.0", "http://h.example/quillbox-3.2.0.deb", "<feature>" + text + "</feature>")));
    CUpdate* dialog = Check(true);
    ASSERT_NE(dialog, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(qbtest::CutTexts(dialog).join("\n").toStdString(), "");
    const QRect screen = dialog->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(dialog->geometry())) << dialog->width() << " x " << dialog->height();
    for (QWidget* button : std::initializer_list<QWidget*>{dialog->form().IDCDownload, dialog->form().cancelButton,
                                                           dialog->form().IDCOpenDownload, dialog->form().IDCDontShowThis}) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_TRUE(dialog->rect().contains(QRect(button->mapTo(dialog, QPoint(0, 0)), button->size())));
        EXPECT_GE(button->height(), button->minimumSizeHint().height());
    }
    EXPECT_GT(dialog->form().IDCFeaturesArea->verticalScrollBar()->maximum(), 0);
}

// The log-on prompt of the update server and the telephony dialogs, in both languages.
TEST(TelephonyAndLogon, EveryDialogShowsItsWholeTextsInBothLanguages)
{
    qbtest::InBothLanguages([&](bool) {
        {
            CAuthentication logon(nullptr);
            logon.show();
            EXPECT_EQ(qbtest::CutTexts(&logon).join("\n").toStdString(), "");
            CDialing dialing(nullptr);
            dialing.show();
            EXPECT_EQ(qbtest::CutTexts(&dialing).join("\n").toStdString(), "");
            CPhoneSettings settings(nullptr);
            settings.show();
            EXPECT_EQ(qbtest::CutTexts(&settings).join("\n").toStdString(), "");
        }
    });
}

}  // namespace
