// The update offer and the telephony dialogs as a user meets them: every text shown whole on
// the test screen (the offscreen screen, 800 x 600).
#include <gtest/gtest.h>

#include <QLabel>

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
}

}  // namespace
