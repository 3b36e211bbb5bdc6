// The application's dialogs as a user meets them: every text shown whole, in English and in
// German, on the test screen (the offscreen screen, 800 x 600, where a dialog sized to its
// contents is held to 533 pixels of width); the keys a user presses in them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTranslator>
#include <functional>
#include <memory>

#include "enterpwd.h"
#include "engine.h"
#include "fieldeditor.h"
#include "globals.h"
#include "quillbox.h"
#include "setpassword.h"
#include "sort.h"
#include "support_window.h"
#include "test_env.h"
#include "text_fit.h"

namespace {

// A database of the five default fields, in memory only.
class Fields : public ::testing::Test {
protected:
    qbtest::TempDir temp;
    CEngine engine{temp.path().c_str(), true};
};

TEST_F(Fields, EveryDialogShowsItsWholeTextsInBothLanguages)
{
    const struct {
        const char* name;
        std::function<QDialog*(CEngine*)> make;
    } dialogs[] = {
        {"field editor",
         [](CEngine* e) {
             CFieldEditor* d = new CFieldEditor(nullptr);
             d->Init(e);
             return d;
         }},
        {"password prompt", [](CEngine*) { return new CEnterPwd(nullptr); }},
        {"password dialog",
         [](CEngine* e) {
             CSetPassWord* d = new CSetPassWord(nullptr);
             d->Init(e, true);
             return d;
         }},
        {"sort dialog",
         [](CEngine* e) {
             CSort* d = new CSort(nullptr);
             d->Init(e);
             return d;
         }},
    };
    QTranslator german;
    ASSERT_TRUE(german.load(QString(QB_BINARY_DIR) + "/quillbox_de.qm"));
    for (bool inGerman : {false, true}) {
        if (inGerman)
            QCoreApplication::installTranslator(&german);
        for (const auto& dialog : dialogs) {
            SCOPED_TRACE(std::string(dialog.name) + (inGerman ? ", German" : ", English"));
            std::unique_ptr<QDialog> d(dialog.make(&engine));
            d->show();
            EXPECT_EQ(qbtest::CutTexts(d.get()).join("\n").toStdString(), "");
        }
        QCoreApplication::removeTranslator(&german);
    }
}

// A user types the name of the new database and presses Enter: that is OK, not Add New.
TEST_F(Fields, EnterInTheFileNameOfTheFieldEditorIsOk)
{
    qbtest::TempDir folder;
    GLB_oPath = QString::fromStdString(folder.path());
    CFieldEditor editor(nullptr);
    editor.Init(&engine);
    editor.show();
    editor.form().IDCFileName->setFocus();
    QTest::keyClicks(editor.form().IDCFileName, "Contacts");
    QTest::keyClick(editor.form().IDCFileName, Qt::Key_Return);
    EXPECT_EQ(engine.GetFields()->GetCount(), 5);
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(editor.m_oFileName.toStdString(), folder.file("Contacts.qbd"));
}

// A file name with an ampersand shows as it is in the recent files, not as a mnemonic.
class RecentFiles : public qbwin::WindowTest {};

TEST_F(RecentFiles, AnAmpersandInAFileNameShows)
{
    const std::string path = Path("Tom & Jerry.qbd");
    qbwin::MakeNumbered(path, 1);
    ASSERT_TRUE(window->OpenFile(QString::fromStdString(path)));
    EXPECT_EQ(window->recentAction(0)->text().toStdString(), "&1 Tom && Jerry.qbd");
    EXPECT_EQ(window->recentAction(0)->data().toString().toStdString(), path);
}

}  // namespace
