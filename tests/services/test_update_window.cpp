// The update commands of the main window: the check at start by the stored last start, and one
// update dialog at a time with the update command disabled while it lives.
#include <QAction>
#include <QTranslator>

#include "box_recorder.h"
#include "quillbox.h"
#include "quillbox_update.h"
#include "startup.h"
#include "test_update_fixture.h"

using namespace updtest;

namespace {

// Beyond what 32 bits hold, so the stored start must be kept in 64.
const qint64 kNow = 5000000000LL;
qint64 Now() { return kNow; }

class UpdateWindow : public UpdateTest {
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        STARTUP_BuildWelcomeStyle();
        APP_SetUpdateClock(Now);
    }
    void TearDown() override
    {
        APP_SetUpdateClock(nullptr);
        UpdateTest::TearDown();
    }
};

TEST_F(UpdateWindow, LastUpdateCheckBoundaryTable)
{
    ServeList(List(Product(kOwnId, "3.1.1.0", "http://h.example/p.deb")));  // nothing newer: silent
    const struct {
        const char* what;
        QVariant stored;  // invalid: none
        bool checks;
    } rows[] = {
        {"865120 s back", kNow - 865120, false},
        {"865121 s back", kNow - 865121, true},
        {"a day back", kNow - 86400, false},
        {"none stored (first start)", QVariant(), true},
        {"in the future", kNow + 1, true},
        {"not a number", "yesterday", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.stored.isValid())
            QSettings().setValue("LastUpdateCheck", row.stored);
        else
            QSettings().remove("LastUpdateCheck");
        stub.clearRequests();
        Quillbox* window = new Quillbox;
        EXPECT_EQ(window->updateDialog() != nullptr, row.checks);
        EXPECT_EQ(window->form().actionUpdate->isEnabled(), !row.checks);
        bool ok = false;
        EXPECT_EQ(QSettings().value("LastUpdateCheck").toLongLong(&ok), kNow);
        EXPECT_TRUE(ok);
        EXPECT_TRUE(WaitFor([&] { return window->updateDialog() == nullptr; }));
        EXPECT_TRUE(window->form().actionUpdate->isEnabled());
        EXPECT_EQ(stub.requestsFor("/updatelist.xml").size(), row.checks ? 1 : 0);
        EXPECT_TRUE(qbtest::boxes().log().empty());
        delete window;
    }
}

TEST_F(UpdateWindow, OneDialogAtATimeAndTheCommandDisabledWhileItLives)
{
    ServeList(List(Product(kOwnId, "3.2.0.0", "http://h.example/p.deb")));
    QSettings().setValue("LastUpdateCheck", kNow);
    Quillbox* window = new Quillbox;
    ASSERT_EQ(window->updateDialog(), nullptr);
    QAction* action = window->form().actionUpdate;
    ASSERT_TRUE(action->isEnabled());

    action->trigger();
    CUpdate* dialog = window->updateDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parent(), window);
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_FALSE(action->isEnabled());
    window->Update();
    window->DoUpdate(false);
    EXPECT_EQ(window->updateDialog(), dialog);
    ASSERT_TRUE(WaitFor([&] { return dialog->isVisible(); }));
    EXPECT_FALSE(window->isModal() || dialog->isModal());  // the offer does not block the window
    EXPECT_EQ(stub.requestsFor("/updatelist.xml").size(), 1);
    EXPECT_FALSE(action->isEnabled());

    dialog->form().cancelButton->click();  // Quit
    ASSERT_TRUE(WaitFor([&] { return window->updateDialog() == nullptr; }));
    EXPECT_TRUE(action->isEnabled());

    // Update while an automatic check is still open does nothing.
    window->DoUpdate(false);
    dialog = window->updateDialog();
    ASSERT_NE(dialog, nullptr);
    window->Update();
    EXPECT_EQ(window->updateDialog(), dialog);
    ASSERT_TRUE(WaitFor([&] { return dialog->isVisible(); }));
    EXPECT_EQ(stub.requestsFor("/updatelist.xml").size(), 2);
    EXPECT_TRUE(qbtest::boxes().log().empty());

    // The window may go while its update dialog is open.
    delete window;
}

// The texts of the update dialog and the login prompt exist in German.
TEST(UpdateTexts, GermanFormsAndCauses)
{
    QTranslator german;
    ASSERT_TRUE(german.load("quillbox_de", QB_BINARY_DIR));
    EXPECT_EQ(german.translate("IDDUpdate", "&Quit"), "&Beenden");
    EXPECT_EQ(german.translate("IDDUpdate", "Don't offer me this version again"), "Diese Version nicht mehr anbieten");
    EXPECT_EQ(german.translate("IDDAuthentication", "Username:"), "Benutzername:");
    EXPECT_EQ(german.translate("CUpdate", "%1 at %2"), "%1 auf %2");
    EXPECT_EQ(german.translate("CUpdate", "too many redirections"), "zu viele Umleitungen");
}

}  // namespace
