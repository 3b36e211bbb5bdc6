// The application's dialogs as a user meets them: every text shown whole, in English and in
// German, on the test screen (the offscreen screen, 800 x 600, where a dialog sized to its
// contents is held to 533 pixels of width); the keys a user presses in them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QTreeView>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <functional>
#include <memory>

#include "about.h"
#include "box_recorder.h"
#include "enterpwd.h"
#include "engine.h"
#include "fieldeditor.h"
#include "globals.h"
#include "presenter_qt.h"
#include "quillbox.h"
#include "setpassword.h"
#include "sort.h"
#include "strres.h"
#include "test_detail_fixture.h"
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
        {"product information", [](CEngine*) { return new CAbout(nullptr); }},
    };
    qbtest::InBothLanguages([&](bool) {
        for (const auto& dialog : dialogs) {
            SCOPED_TRACE(dialog.name);
            std::unique_ptr<QDialog> d(dialog.make(&engine));
            d->show();
            EXPECT_EQ(qbtest::CutTexts(d.get()).join("\n").toStdString(), "");
            for (QTreeView* view : d->findChildren<QTreeView*>())
                EXPECT_EQ(qbtest::CutHeadings(view->header()).join("\n").toStdString(), "");
        }
    });
}

// The field-type popup shows every type whole, however narrow the type column is.
TEST_F(Fields, TheFieldTypePopupShowsItsEntriesWhole)
{
    qbtest::InBothLanguages([&](bool) {
        CFieldEditor editor(nullptr);
        editor.Init(&engine);
        editor.show();
        QTreeView* list = editor.form().IDCList;
        list->header()->resizeSection(1, 60);
        list->edit(list->model()->index(0, 1));
        QComboBox* combo = list->viewport()->findChild<QComboBox*>();
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(qbtest::CutEntries(combo).join("\n").toStdString(), "");
    });
}

// A short question makes a narrow box: the box still has the width its title needs in the
// bold face of a title bar, beside the window's icon and three buttons (each at least a
// line and a half high), so that no window manager cuts the title.
TEST(MessageBoxes, AreAsWideAsTheirTitleNeeds)
{
    const OSAL_PRESENTER saved = OSAL_GetPresenter();
    PRESENTER_InstallQt();
    qbtest::InBothLanguages([&](bool) {
        QString title;
        int width = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                poll.stop();
                title = box->windowTitle();
                width = box->width();
                box->button(QMessageBox::Yes)->click();
            }
        });
        poll.start(10);
        EXPECT_EQ(OSAL_Query(STRRES_Global, 688, "a.csv", OSAL_KIND_QUESTION | OSAL_BTN_YES | OSAL_BTN_NO), OSAL_BTN_YES);
        QFont bold = QApplication::font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        ASSERT_FALSE(title.isEmpty());
        EXPECT_GE(width, metrics.horizontalAdvance(title) + 6 * metrics.height()) << title.toStdString();
    });
    OSAL_SetPresenter(saved);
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

// A line the user is still typing in (its editor open) belongs to the record when the user
// clicks Save or Exit at once: the tool buttons take no focus, so nothing else ends the edit.
class EditingLine : public detailtest::EditorTest {
protected:
    // Opens the editor on a new record and types text into the open editor of row 0.
    void TypeWithoutEnter(const QString& text)
    {
        Open(nullptr);
        editor->show();
        QApplication::setActiveWindow(editor.get());
        View()->setCurrentIndex(Model()->index(0, 1));
        View()->edit(Model()->index(0, 1));
        QWidget* line = QApplication::focusWidget();
        ASSERT_NE(qobject_cast<QLineEdit*>(line), nullptr);
        QTest::keyClicks(line, text);
    }
};

// The record editor, on a new record and on a record with a long value, in both languages.
TEST_F(EditingLine, TheRecordEditorShowsItsWholeTextsInBothLanguages)
{
    qbtest::InBothLanguages([&](bool) {
        Open(nullptr).show();
        EXPECT_EQ(qbtest::CutTexts(editor.get()).join("\n").toStdString(), "");
        Open(Record({"Ada Lovelace-Byron, Countess of Lovelace", "+44 20 7946 0000", "ada@example.org"})).show();
        EXPECT_EQ(qbtest::CutTexts(editor.get()).join("\n").toStdString(), "");
        EXPECT_EQ(qbtest::CutHeadings(View()->header()).join("\n").toStdString(), "");
        editor.reset();
    });
}

TEST_F(EditingLine, SaveKeepsTheLineBeingTyped)
{
    TypeWithoutEnter("Ada");
    Type(1, "0301234");  // an earlier line, finished: Save is enabled
    ASSERT_TRUE(editor->form().IDCSave->isEnabled());
    QTest::mouseClick(editor->form().IDCSave, Qt::LeftButton);
    ASSERT_NE(editor->m_pNewRecord, nullptr);
    EXPECT_EQ(detailtest::Bytes(editor->m_pNewRecord), detailtest::FieldBytes({"Ada", "0301234", ""}));
    EXPECT_FALSE(editor->isChanged());
}

TEST_F(EditingLine, ExitAsksToSaveTheLineBeingTyped)
{
    TypeWithoutEnter("Ada");
    qbtest::boxes().expect(535, OSAL_BTN_YES);
    QTest::mouseClick(editor->form().cancelButton, Qt::LeftButton);
    EXPECT_EQ(qbtest::boxes().ids(), std::vector<u32>{535});
    ASSERT_NE(editor->m_pNewRecord, nullptr);
    EXPECT_EQ(detailtest::Bytes(editor->m_pNewRecord), detailtest::FieldBytes({"Ada", "", ""}));
}

}  // namespace
