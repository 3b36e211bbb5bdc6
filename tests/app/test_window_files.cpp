// The main window's databases: creating one with its field layout, opening (and every way an
// open fails), the recent files, dropping files on the window, and the field-layout editor.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTranslator>
#include <QUrl>
#include <cstdio>

#include "box_recorder.h"
#include "engine.h"
#include "enterpwd.h"
#include "fieldeditor.h"
#include "setpassword.h"
#include "sort.h"
#include "globals.h"
#include "quillbox.h"
#include "quillboxview.h"
#include "refformat.h"
#include "strres.h"
#include "support_window.h"

using qbwin::ModalDriver;
using qbwin::On;

namespace {

// Opens the user's stored settings with a fresh object per call, so a test sees what has been
// stored and not what a window shows in its menu.
QSettings Store() { return QSettings(QSettings::UserScope, "Brindlework", "Quillbox"); }

QStringList HeaderTexts(CQuillboxView* view)
{
    QStringList out;
    for (int i = 0; i < view->columnCount(); ++i)
        out << view->headerItem()->text(i);
    return out;
}

// Chooses a type in the type column of a row through the delegate's combo box, as a double
// click and a choice would.
void ChooseType(CFieldEditor* editor, int row, int typeIndex)
{
    QTreeView* list = editor->form().IDCList;
    // Column 1 holds the type, column 0 the name.
    const QModelIndex cell = editor->model()->index(row, 1);
    list->setCurrentIndex(cell);
    // edit() makes the delegate create its combo box as a child of the list, which is why the box
    // is searched for among the list's children afterwards.
    list->edit(cell);
    QComboBox* combo = nullptr;
    for (QComboBox* c : list->findChildren<QComboBox*>())
        if (c->isVisible())
            combo = c;  // an editor closed before waits for its deletion, hidden
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(typeIndex);
    // Return commits the choice, so the model holds the new type when the helper returns.
    // typeIndex is the row in the combo box: rows 3 and 9, chosen in the first test below, come
    // out as types 3 and 9 in the file.
    QTest::keyClick(combo, Qt::Key_Return);
}

// Clears the old selection and selects the whole row, so that exactly one row is selected. The
// Add, Delete, Up and Down buttons work from this selection, which a new current cell alone need
// not change.
void SelectRow(CFieldEditor* editor, int row)
{
    editor->form().IDCList->selectionModel()->select(editor->model()->index(row, 0),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Builds the step that answers a password prompt. Both values are captured by copy, because the
// step runs after this function has returned. The minutes are set before the click on OK, which
// ends the prompt.
ModalDriver::Step EnterPassword(const QString& password, int minutes)
{
    return On<CEnterPwd>([password, minutes](CEnterPwd* prompt) {
        prompt->form().IDCSetTime->setValue(minutes);
        prompt->form().IDCPassword->setText(password);
        QTest::mouseClick(prompt->form().okButton, Qt::LeftButton);
    });
}

// Leaves the prompt by the Escape key, the way a user would, instead of calling reject().
ModalDriver::Step CancelPassword()
{
    return On<CEnterPwd>([](CEnterPwd* prompt) { QTest::keyClick(prompt, Qt::Key_Escape); });
}

// Gives the tests of the main window their own group name; the window, the temporary folder and
// Path() come from WindowTest. As the dialogs are modal, a test queues its steps and box answers
// first, then starts the action, and afterwards checks the window, the engine and the file.
class WindowFiles : public qbwin::WindowTest {};

}  // namespace

// Goes from the field editor through one stored record, the file's contents and Close to reopening
// from the recent files. The five default fields change like this: two are renamed, row 4 is
// deleted, New Field is appended as row 4 and moved up to row 3. This gives Name, Phone, Field 2,
// New Field, Field 3, the order checked in the header and in the file.
TEST_F(WindowFiles, FirstSessionNewDatabaseWithOwnFieldsThenReopen)
{
    ModalDriver driver;
    driver.then(On<CFieldEditor>([](CFieldEditor* editor) {
        Ui::IDDFieldEditor& f = editor->form();
        QStandardItemModel* model = editor->model();
        // Five String fields, the first one selected.
        ASSERT_EQ(model->rowCount(), 5);
        EXPECT_EQ(editor->selectedRow(), 0);
        EXPECT_FALSE(f.IDCUp->isEnabled());
        EXPECT_TRUE(f.IDCDown->isEnabled());
        // There are fields already, but OK also needs a file name, which is still empty.
        EXPECT_FALSE(f.okButton->isEnabled());
        model->item(0, 0)->setText("Name");
        model->item(1, 0)->setText("Phone");
        ChooseType(editor, 1, 3);
        ChooseType(editor, 2, 9);
        EXPECT_EQ(model->item(1, 1)->text(), "Phone Number");
        SelectRow(editor, 4);
        QTest::mouseClick(f.IDCDelete, Qt::LeftButton);
        // After the deletion no row is selected, so the next Add has no row to insert before and
        // puts the new field at the end, as row 4.
        EXPECT_EQ(editor->selectedRow(), -1);
        QTest::mouseClick(f.IDCAdd, Qt::LeftButton);  // appended without a selection
        ASSERT_EQ(model->rowCount(), 5);
        EXPECT_EQ(model->item(4, 0)->text(), "New Field");
        EXPECT_EQ(editor->selectedRow(), 4);
        QTest::mouseClick(f.IDCUp, Qt::LeftButton);
        EXPECT_EQ(model->item(3, 0)->text(), "New Field");
        EXPECT_EQ(editor->selectedRow(), 3);
        f.IDCFileName->setText("  first   session ");
        // Outer blanks are removed and the run of three inside becomes one. The folder and the
        // extension are added later, with OK, hence the path "first session.qbd" below.
        EXPECT_EQ(editor->m_oFileName, "first session");
        EXPECT_TRUE(f.okButton->isEnabled());
        QTest::mouseClick(f.okButton, Qt::LeftButton);
    }));
    window->form().actionNew->trigger();
    EXPECT_EQ(driver.left(), 0u);
    const std::string path = Path("first session.qbd");
    ASSERT_NE(GLB_pEngine, nullptr);
    EXPECT_EQ(std::string(GLB_pEngine->GetPath()), path);
    EXPECT_EQ(window->windowTitle(), "Quillbox - first session.qbd");
    EXPECT_EQ(HeaderTexts(window->recordList()), QStringList({"Name", "Phone", "Field 2", "New Field", "Field 3"}));
    EXPECT_EQ(window->autoLogoffTimer(), nullptr);

    // One record through the engine.
    CRecord record;
    // The length counts the terminating zero: "Ada" gives 4, and the empty text still gives 1.
    for (const char* text : {"Ada", "+49 30 1234", "ada@example.org", "", "x"})
        record.AddStringField(text, u8(strlen(text) + 1));
    ASSERT_TRUE(GLB_pEngine->AddRecord(&record));

    // The file as the device would read it.
    qbref::File db = qbref::parseFile(path);
    ASSERT_TRUE(db.ok) << db.error;
    EXPECT_EQ(db.header.magic, 0xDB55DB55u);
    EXPECT_EQ(db.header.version, 0x01040000u);
    EXPECT_EQ(db.header.security, 0u);
    EXPECT_EQ(db.header.count, 1u);
    EXPECT_TRUE(db.hashMatches);
    ASSERT_EQ(db.descriptors.size(), 5u);
    const char* names[] = {"Name", "Phone", "Field 2", "New Field", "Field 3"};
    // The types in the final order of the fields. Untouched fields keep the default type 5, and 3
    // and 9 are the combo box rows chosen above. Field 3 has moved to the end and still has its
    // own type.
    const uint8_t types[] = {5, 3, 9, 5, 5};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(db.descriptors[i].name, names[i]);
        EXPECT_EQ(db.descriptors[i].type, types[i]) << i;
        EXPECT_EQ(db.descriptors[i].rank, 0u);
        EXPECT_EQ(db.descriptors[i].width, 0u);
    }
    ASSERT_EQ(db.records.size(), 1u);
    EXPECT_EQ(qbref::plainTexts(db.records[0]), qbwin::Texts({"Ada", "+49 30 1234", "ada@example.org", "", "x"}));
    EXPECT_EQ(db.records[0].flag, 0);

    // Reopen from the recent files.
    window->Close();
    // Close removes the engine, yet the title keeps the file name, so the title alone does not
    // tell whether a database is open.
    EXPECT_EQ(GLB_pEngine, nullptr);
    EXPECT_EQ(window->windowTitle(), "Quillbox - first session.qbd");
    ASSERT_TRUE(window->recentAction(0)->isVisible());
    EXPECT_EQ(window->recentAction(0)->text(), "&1 first session.qbd");
    window->recentAction(0)->trigger();
    ASSERT_NE(GLB_pEngine, nullptr);
    EXPECT_EQ(window->windowTitle(), "Quillbox - first session.qbd");
    EXPECT_EQ(Store().value("RecentFileList").toStringList(), QStringList({QString::fromStdString(path)}));
    // canonicalPath resolves symbolic links. Comparing with the plain temporary path would fail on
    // a system where that folder is reached through a link.
    EXPECT_EQ(Store().value("DefaultPath").toString(), QDir(QString::fromStdString(dir.path())).canonicalPath());
    EXPECT_EQ(GLB_oPath, QDir(QString::fromStdString(dir.path())).canonicalPath());
    Ui_QuillboxClass& ui = window->form();
    for (QAction* on : {ui.actionDeleted, ui.actionPassword, ui.actionSort, ui.actionCreate, ui.actionFirst})
        EXPECT_TRUE(on->isEnabled()) << on->objectName().toStdString();
    for (QAction* off : {ui.actionNext, ui.actionPrevious, ui.actionPaste, ui.actionCut, ui.actionCopy})
        EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
    EXPECT_TRUE(window->searchField()->isEnabled());
    EXPECT_EQ(window->recordCounter()->text(), "Records in base: 1");
    EXPECT_EQ(window->recordList()->columnCount(), 5);
    EXPECT_EQ(window->recordList()->styleSheet(), "background-image: url()");
    ui.actionFirst->trigger();
    ASSERT_EQ(window->recordList()->topLevelItemCount(), 1);
    EXPECT_EQ(window->recordList()->topLevelItem(0)->text(2), "ada@example.org");
    EXPECT_TRUE(qbtest::boxes().log().empty());
}

namespace {

// One attempt to open a file. make prepares it in the folder of the case and returns its path;
// boxes are the ids expected in order, each with its answer; an empty prompt means that no
// password dialog is expected. logoffMs counts only for a case that opens.
struct OpenCase {
    const char* name;
    std::function<std::string(qbwin::WindowTest&, const std::string& dir)> make;
    std::vector<std::pair<u32, u32>> boxes;  // shown, in order, with the answer
    std::function<void(ModalDriver&)> prompt;
    bool opens;
    unsigned logoffMs;
};

// The cases work on a copy because answering Yes to question 501 converts the file in place, which
// would change the test data used by other runs.
std::string Copy(const std::string& from, const std::string& to)
{
    qbtest::writeFile(to, qbtest::readFile(from));
    return to;
}

// Three records protected with "Secret#42x". The wrong-password case enters "secret#42x", which
// differs only in the case of the first letter.
std::string Protected(const std::string& path)
{
    qbwin::MakeNumbered(path, 3);
    qbwin::Protect(path, "Secret#42x");
    return path;
}

}  // namespace

// Each case first opens a good database of 4 records and then tries the file in question, so a
// failure has a state to preserve: engine, path, title and rows must be the same as before. After
// a success the new database must have taken their place.
TEST_F(WindowFiles, EachOpenFailureIsShownOnceAndLeavesTheOpenDatabase)
{
    const std::string v13 = std::string(QB_TEST_DATA) + "/engine/v13_two.qbd";
    const OpenCase cases[] = {
        {"missing file", [](auto&, const std::string& d) { return d + "/nothing here.qbd"; }, {{512, OSAL_BTN_OK}},
         nullptr, false, 0},
        {"text file",
         [](auto&, const std::string& d) {
             qbtest::writeFile(d + "/notes.qbd", "Shopping list: milk, bread, a new keyboard.\n");
             return d + "/notes.qbd";
         },
         {{663, OSAL_BTN_OK}}, nullptr, false, 0},
        {"previous version, No", [&](auto&, const std::string& d) { return Copy(v13, d + "/old.qbd"); },
         {{501, OSAL_BTN_NO}, {507, OSAL_BTN_OK}}, nullptr, false, 0},
        {"previous version, Yes", [&](auto&, const std::string& d) { return Copy(v13, d + "/old.qbd"); },
         {{501, OSAL_BTN_YES}, {847, OSAL_BTN_OK}}, nullptr, false, 0},
        {"wrong version",
         [](auto&, const std::string& d) {
             qbwin::MakeNumbered(d + "/future.qbd", 2);
             std::string bytes = qbtest::readFile(d + "/future.qbd");
             // The version follows the 4-byte magic and is stored low byte first, so 0x01040000
             // stands as 00 00 04 01 at offsets 4 to 7. Changing offset 6 from 04 to 05 gives
             // 0x01050000.
             bytes[6] = 0x05;  // 0x01050000
             qbtest::writeFile(d + "/future.qbd", bytes);
             return d + "/future.qbd";
         },
         {{664, OSAL_BTN_OK}}, nullptr, false, 0},
        {"protected, cancelled", [](auto&, const std::string& d) { return Protected(d + "/p.qbd"); }, {},
         [](ModalDriver& m) { m.then(CancelPassword()); }, false, 0},
        {"protected, wrong password", [](auto&, const std::string& d) { return Protected(d + "/p.qbd"); },
         {{667, OSAL_BTN_OK}}, [](ModalDriver& m) { m.then(EnterPassword("secret#42x", 10)); }, false, 0},
        {"protected, right password, 0 minutes", [](auto&, const std::string& d) { return Protected(d + "/p.qbd"); },
         {}, [](ModalDriver& m) { m.then(EnterPassword("Secret#42x", 0)); }, true, 0},
        {"protected, right password, 10 minutes",
         [](auto&, const std::string& d) { return Protected(d + "/p.qbd"); }, {},
         [](ModalDriver& m) { m.then(EnterPassword("Secret#42x", 10)); }, true, 600000},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder lives for one pass of the loop. The window still has a database from it open
        // at the end, so Close() has to come before the folder goes.
        qbtest::TempDir folder;
        const std::string open = folder.file("open.qbd");
        qbwin::MakeNumbered(open, 4);
        ASSERT_TRUE(window->OpenFile(QString::fromStdString(open)));
        window->form().actionFirst->trigger();
        CEngine* before = GLB_pEngine;
        const std::string path = c.make(*this, folder.path());
        // Read before the attempt to open, as the conversion changes the file. For the missing
        // file there is nothing to compare, which the later test for empty bytes allows for.
        const std::string bytes = qbref::readFile(path);
        qbtest::boxes().clear();
        for (const auto& box : c.boxes)
            qbtest::boxes().expect(box.first, box.second);
        ModalDriver driver;
        // The cases with nullptr have no step to queue, and calling an empty std::function would
        // throw.
        if (c.prompt)
            c.prompt(driver);
        const bool opened = window->OpenFile(QString::fromStdString(path));
        EXPECT_EQ(opened, c.opens);
        EXPECT_EQ(driver.left(), 0u);
        std::vector<u32> ids;
        for (const auto& box : c.boxes)
            ids.push_back(box.first);
        // Compares the complete list of ids, so a failure reported twice fails here just like one
        // not reported. For a cancelled prompt the list must be empty.
        EXPECT_EQ(qbtest::boxes().ids(), ids);
        for (const qbtest::Box& box : qbtest::boxes().log())
            if (box.id != 501) {
                EXPECT_EQ(box.flags & 0xF, box.id == 847 ? 1u : 3u) << box.id;
            }
        if (c.opens) {
            ASSERT_NE(GLB_pEngine, before);
            EXPECT_EQ(std::string(GLB_pEngine->GetPath()), path);
            EXPECT_TRUE(GLB_pEngine->HasPassword());
            // 10 minutes become 10 * 60 * 1000 = 600000 milliseconds. With 0 minutes there must be
            // no timer object, and not merely a stopped one.
            EXPECT_EQ(window->autoLogoffInterval(), c.logoffMs);
            EXPECT_EQ(window->autoLogoffRunning(), c.logoffMs != 0);
            EXPECT_EQ(window->autoLogoffTimer() != nullptr, c.logoffMs != 0);
            if (window->autoLogoffTimer()) {
                EXPECT_EQ(window->autoLogoffTimer()->interval(), int(c.logoffMs));
            }
            // Its first page shows at once, as after First.
            EXPECT_EQ(window->recordList()->topLevelItemCount(), int(qbref::parseFile(path).records.size()));
            // The line before would also pass with 0 rows and 0 records read, so this one makes
            // sure that there are rows.
            EXPECT_GT(window->recordList()->topLevelItemCount(), 0);
        } else {
            // The database open so far stays, and so does its page.
            EXPECT_EQ(GLB_pEngine, before);
            EXPECT_EQ(std::string(GLB_pEngine->GetPath()), open);
            EXPECT_EQ(window->recordList()->topLevelItemCount(), 4);
            EXPECT_EQ(window->windowTitle(), "Quillbox - open.qbd");
            if (std::string(c.name) == "previous version, Yes") {
                EXPECT_EQ(qbref::parseFile(path).header.version, 0x01040000u);  // converted, not opened
            } else if (!bytes.empty()) {
                EXPECT_EQ(qbref::readFile(path), bytes);
            }
            // No header copy of a file that was not read as a database.
            if (std::string(c.name) == "missing file" || std::string(c.name) == "text file" ||
                std::string(c.name) == "wrong version") {
                // The copy's name is the path with one more d: notes.qbd would give notes.qbdd.
                EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path + "d")));
            }
        }
        window->Close();
        qbtest::boxes().clear();
    }
}

// Opens six files with room for five, so db0 drops out and the newest stands first. Choosing db3
// again then turns the order 5 4 3 2 1 into 3 5 4 2 1: the entry moves and is not added a second
// time.
TEST_F(WindowFiles, RecentFilesKeepTheFiveNewestWithoutDuplicates)
{
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i) {
        files.push_back(Path("db" + std::to_string(i) + ".qbd"));
        qbwin::MakeNumbered(files.back(), 1);
        ASSERT_TRUE(window->OpenFile(QString::fromStdString(files.back())));
    }
    auto list = [] { return Store().value("RecentFileList").toStringList(); };
    auto q = [&](int i) { return QString::fromStdString(files[size_t(i)]); };
    EXPECT_EQ(list(), QStringList({q(5), q(4), q(3), q(2), q(1)}));
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(window->recentAction(i)->isVisible());
        // Entry i shows file 5 - i. Entry 0 holds db5 with the text "&1 db5.qbd", entry 4 holds
        // db1 with "&5 db1.qbd".
        EXPECT_EQ(window->recentAction(i)->data().toString(), q(5 - i));
        EXPECT_EQ(window->recentAction(i)->text(), QString("&%1 db%2.qbd").arg(i + 1).arg(5 - i));
    }
    // Reopening the third moves it to the front; opening the open file again keeps one entry.
    window->recentAction(2)->trigger();
    EXPECT_EQ(std::string(GLB_pEngine->GetPath()), files[3]);
    EXPECT_EQ(list(), QStringList({q(3), q(5), q(4), q(2), q(1)}));
    CEngine* before = GLB_pEngine;
    ASSERT_TRUE(window->OpenFile(q(3)));
    // Opening the file that is already open makes a new engine. Its entry stands at the front
    // already, so the list stays as it was.
    EXPECT_NE(GLB_pEngine, before);
    EXPECT_EQ(list(), QStringList({q(3), q(5), q(4), q(2), q(1)}));
    // Another window of the program shows the same list.
    Quillbox second;
    EXPECT_EQ(second.recentAction(0)->data().toString(), q(3));
    ASSERT_TRUE(window->OpenFile(q(0)));
    // db0 was opened through the first window, and nothing was done in the second. Its menu must
    // follow all the same, so the two lists cannot be independent copies.
    EXPECT_EQ(second.recentAction(0)->data().toString(), q(0));
}

namespace {

// One drag onto the window. accepted and opened are separate results: the link case is accepted
// and still opens nothing, so its opened is -1.
struct DropCase {
    const char* name;
    QStringList files;  // local files, or "http:" addresses
    Qt::DropActions actions;
    Qt::KeyboardModifiers modifiers;
    bool accepted;
    int opened;  // index into files of the one opened, -1 none
};

// Strings that start with "http:" become web addresses, the others local file addresses. The
// object has no parent, so the caller must delete it, and only after both events are done, because
// they hold just the pointer.
QMimeData* UrlData(const QStringList& files)
{
    QList<QUrl> urls;
    for (const QString& f : files)
        urls << (f.startsWith("http:") ? QUrl(f) : QUrl::fromLocalFile(f));
    QMimeData* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

}  // namespace

// Sends the window the two events of a drag, enter and drop. One file that is not a database makes
// the window refuse the whole drag; of two databases the first is opened, and an extension in
// capitals counts as well.
TEST_F(WindowFiles, DropsOfDatabaseFiles)
{
    const QString a = QString::fromStdString(Path("a.qbd"));
    const QString b = QString::fromStdString(Path("B.QBD"));
    const QString text = QString::fromStdString(Path("c.txt"));
    qbwin::MakeNumbered(a.toStdString(), 1);
    qbwin::MakeNumbered(b.toStdString(), 1);
    qbtest::writeFile(text.toStdString(), "text");
    const DropCase cases[] = {
        {"two databases, copy", {a, b}, Qt::CopyAction, Qt::NoModifier, true, 0},
        {"upper-case extension first, move", {b, a}, Qt::MoveAction, Qt::NoModifier, true, 0},
        {"a text file among them", {a, text}, Qt::CopyAction, Qt::NoModifier, false, -1},
        {"a web address", {"http://example.org/a.qbd"}, Qt::CopyAction, Qt::NoModifier, false, -1},
        {"a link", {a}, Qt::LinkAction, Qt::AltModifier, true, -1},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets GLB_pEngine back to null, so that null after the drop means that this case opened
        // nothing, and a database found there cannot come from the case before.
        window->Close();
        QMimeData* data = UrlData(c.files);
        QDragEnterEvent enter(QPoint(10, 10), c.actions, data, Qt::LeftButton, c.modifiers);
        QApplication::sendEvent(window, &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted);
        // Qt delivers a drop only to a widget that has accepted the drag, so for a refused case no
        // drop is sent.
        if (c.accepted) {
            QDropEvent drop(QPointF(10, 10), c.actions, data, Qt::LeftButton, c.modifiers);
            QApplication::sendEvent(window, &drop);
            // An opening that the drop handler leaves to the event loop gets its turn here, before
            // the engine is checked.
            QCoreApplication::processEvents();
            if (c.opened < 0) {
                EXPECT_EQ(GLB_pEngine, nullptr);
            } else {
                ASSERT_NE(GLB_pEngine, nullptr);
                EXPECT_EQ(QString::fromUtf8(GLB_pEngine->GetPath()), c.files[c.opened]);
            }
        }
        delete data;
    }
    EXPECT_TRUE(qbtest::boxes().log().empty());
}

// Checks how a typed name becomes a path: a relative one starts at the default folder, and a
// missing extension is added, so "sub/kept" meets the existing sub/kept.qbd. Replacing that file
// takes an OK to question 848.
TEST_F(WindowFiles, NewNeverReplacesAFileWithoutAskingAndTakesNamesInTheDefaultFolder)
{
    QDir(QString::fromStdString(dir.path())).mkdir("sub");
    const std::string existing = Path("sub/kept.qbd");
    qbwin::MakeNumbered(existing, 7);
    const std::string bytes = qbref::readFile(existing);

    // A typed path with a folder is asked about too; Cancel keeps the dialog and the file.
    ModalDriver driver;
    driver.then(On<CFieldEditor>([&](CFieldEditor* editor) {
        editor->form().IDCFileName->setText("sub/kept");
        qbtest::boxes().expect(848, OSAL_BTN_CANCEL);
        QTest::mouseClick(editor->form().okButton, Qt::LeftButton);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->m_oFileName, "sub/kept");
        EXPECT_EQ(qbref::readFile(existing), bytes);
        // The same name must be asked about a second time; a cancelled question does not count as
        // consent for the next click.
        qbtest::boxes().expect(848, OSAL_BTN_CANCEL);
        QTest::mouseClick(editor->form().okButton, Qt::LeftButton);  // asked again
        EXPECT_TRUE(editor->isVisible());
        QTest::mouseClick(editor->form().cancelButton, Qt::LeftButton);
    }));
    window->New();
    EXPECT_EQ(driver.left(), 0u);
    EXPECT_EQ(GLB_pEngine, nullptr);
    EXPECT_EQ(qbref::readFile(existing), bytes);
    ASSERT_EQ(qbtest::boxes().log().size(), 2u);
    EXPECT_EQ(qbtest::boxes().log()[0].argument, "kept.qbd");
    EXPECT_EQ(qbtest::boxes().log()[0].flags, 0x400402u);

    // Ok replaces it with the new, empty database, built beside it; nothing else is left there.
    qbtest::boxes().clear();
    driver.then(On<CFieldEditor>([&](CFieldEditor* editor) {
        editor->form().IDCFileName->setText(QString::fromStdString(existing));
        qbtest::boxes().expect(848, OSAL_BTN_OK);
        QTest::mouseClick(editor->form().okButton, Qt::LeftButton);
    }));
    window->New();
    ASSERT_NE(GLB_pEngine, nullptr);
    qbref::File db = qbref::parseFile(existing);
    EXPECT_EQ(db.header.count, 0u);
    EXPECT_EQ(db.records.size(), 0u);
    EXPECT_EQ(db.descriptors.size(), 5u);
    // Hidden files are listed too, so a temporary file left behind under a name with a leading dot
    // would also show up.
    EXPECT_EQ(QDir(QString::fromStdString(dir.path()) + "/sub").entryList(QDir::Files | QDir::Hidden),
              QStringList({"kept.qbd"}));

    // A back slash is part of the name; only '/' separates folders.  The default folder is
    // now the one of the last database made.
    driver.then(On<CFieldEditor>([&](CFieldEditor* editor) {
        editor->form().IDCFileName->setText("a\\b.QBD");
        QTest::mouseClick(editor->form().okButton, Qt::LeftButton);
    }));
    window->New();
    // The database made just before lies in sub, so the bare name goes there. The doubled back
    // slash in the source is one character in the name, and ".QBD" counts as the extension, so no
    // second one is added.
    EXPECT_EQ(std::string(GLB_pEngine->GetPath()), Path("sub/a\\b.QBD"));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(Path("sub/a\\b.QBD"))));
}

// The dialogs come in a chain: the field editor, the file dialog, its question about replacing,
// and the editor again. The Yes given in the third step must be enough, so OK in the editor
// replaces the file without question 848.
TEST_F(WindowFiles, BrowseHasAlreadyAskedAboutReplacingItsFile)
{
    const std::string existing = Path("picked.qbd");
    qbwin::MakeNumbered(existing, 2);
    ModalDriver driver;
    driver.then(On<CFieldEditor>([](CFieldEditor* editor) { QTest::mouseClick(editor->form().IDCBrowse, Qt::LeftButton); }))
        .then(On<QFileDialog>([&](QFileDialog* files) {
            EXPECT_EQ(files->windowTitle(), "Save Database File");
            // Only puts the name into the dialog. accept is then posted and not called, because it
            // opens the replace question; a direct call would hold this step up while the driver
            // has to serve the next one.
            files->selectFile(QString::fromStdString(existing));
            // The file dialog asks about replacing, then closes.
            QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
        }))
        .then(On<QMessageBox>([](QMessageBox* replace) { replace->button(QMessageBox::Yes)->click(); }))
        .then(On<CFieldEditor>([&](CFieldEditor* editor) {
            EXPECT_EQ(editor->form().IDCFileName->text().toStdString(), existing);
            QTest::mouseClick(editor->form().okButton, Qt::LeftButton);  // no 848
        }));
    window->New();
    EXPECT_EQ(driver.left(), 0u);
    ASSERT_NE(GLB_pEngine, nullptr);
    EXPECT_EQ(qbref::parseFile(existing).header.count, 0u);
    // The question of the file dialog was a QMessageBox of Qt's own and did not go through the
    // recorder, so the log stays empty.
    EXPECT_TRUE(qbtest::boxes().log().empty());
}

// Drives the editor without a main window. The field table belongs to the engine and the model
// shows it, so a change made in one place is checked in both. The parts build on each other:
// names, adding and moving, the limit of 255, and the conditions for OK.
TEST(FieldEditor, NamesTypesAndTheLimitsOfTheTable)
{
    qbtest::TempDir temp;
    CEngine engine(temp.path().c_str(), true);
    // Declared after the engine and therefore destroyed before it, since Init gives the editor the
    // engine's address.
    CFieldEditor editor(nullptr);
    editor.Init(&engine);
    editor.show();
    Ui::IDDFieldEditor& f = editor.form();
    QStandardItemModel* model = editor.model();
    EXPECT_EQ(editor.windowTitle(), "Field Editor");
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Field name:");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Assigned field type:");
    EXPECT_EQ(f.IDCList->minimumWidth(), 300);
    EXPECT_EQ(f.IDCList->maximumWidth(), 401);
    EXPECT_EQ(model->item(0, 1)->text(), "String");
    CFieldsDSC* fields = engine.GetFields();

    // A name of two-byte characters; an empty name is refused; a long one is cut at a character.
    model->item(0, 0)->setText(QString::fromUtf8("Größe"));
    EXPECT_STREQ(fields->GetField(0)->GetName(), "Größe");
    // In UTF-8 the characters ö and ß take two bytes each: 1 + 1 + 2 + 2 + 1 = 7, and the
    // terminating zero makes 8.
    EXPECT_EQ(fields->GetField(0)->m_nNameLength, 8);
    // The refused text must also disappear from the model, otherwise the list would show a name
    // that the table does not have.
    model->item(0, 0)->setText("");
    EXPECT_STREQ(fields->GetField(0)->GetName(), "Größe");
    EXPECT_EQ(model->item(0, 0)->text(), QString::fromUtf8("Größe"));
    model->item(1, 0)->setText("   ");
    EXPECT_STREQ(fields->GetField(1)->GetName(), "Field 1");
    model->item(2, 0)->setText(QString(200, QChar(0x00E9)));  // 400 bytes
    // 254 bytes are 127 characters of two bytes. The 128th would end at byte 256, and cutting it
    // in half would leave invalid UTF-8 in the name.
    EXPECT_EQ(strlen(fields->GetField(2)->GetName()), 254u);
    EXPECT_EQ(model->item(2, 0)->text(), QString(127, QChar(0x00E9)));

    // Add with the third field selected inserts before it; table and list agree.
    SelectRow(&editor, 2);
    QTest::mouseClick(f.IDCAdd, Qt::LeftButton);
    EXPECT_EQ(fields->GetCount(), 6);
    EXPECT_STREQ(fields->GetField(2)->GetName(), "New Field");
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(model->item(i, 0)->text(), QString::fromUtf8(fields->GetField(i)->GetName())) << i;
    // Add has left the new field selected, so Down moves that field from index 2 to 3, in the
    // table as well as in the list.
    QTest::mouseClick(f.IDCDown, Qt::LeftButton);
    EXPECT_STREQ(fields->GetField(3)->GetName(), "New Field");
    EXPECT_EQ(model->item(3, 0)->text(), "New Field");

    // The table holds at most 255 fields.
    while (fields->GetCount() < 255)
        QTest::mouseClick(f.IDCAdd, Qt::LeftButton);
    EXPECT_EQ(model->rowCount(), 255);
    EXPECT_FALSE(f.IDCAdd->isEnabled());
    // A click on the disabled button would have no effect, so the slot is called directly: it has
    // to refuse the 256th field by itself.
    editor.on_IDCAdd_clicked();
    EXPECT_EQ(fields->GetCount(), 255);
    EXPECT_EQ(model->rowCount(), 255);
    SelectRow(&editor, 0);
    QTest::mouseClick(f.IDCDelete, Qt::LeftButton);
    EXPECT_TRUE(f.IDCAdd->isEnabled());

    // OK needs a name and a field; the name gets the folder and the extension once.
    EXPECT_FALSE(f.okButton->isEnabled());
    // Without a main window nothing here has set the default folder, and OK needs it to turn the
    // bare name into a path.
    GLB_oPath = QString::fromStdString(temp.path());
    f.IDCFileName->setText(" Contacts.QBD ");
    EXPECT_TRUE(f.okButton->isEnabled());
    // Deleting a row moves the others up, so row 0 is selected anew in each turn until the table
    // is empty.
    while (fields->GetCount() > 0) {
        SelectRow(&editor, 0);
        QTest::mouseClick(f.IDCDelete, Qt::LeftButton);
    }
    // The file name is still there, but without a field OK must be off. Adding one field switches
    // it on again.
    EXPECT_FALSE(f.okButton->isEnabled());
    EXPECT_TRUE(f.IDCAdd->isEnabled());
    QTest::mouseClick(f.IDCAdd, Qt::LeftButton);
    EXPECT_TRUE(f.okButton->isEnabled());
    QTest::mouseClick(f.okButton, Qt::LeftButton);
    EXPECT_EQ(editor.result(), int(QDialog::Accepted));
    // The blanks around the name are gone, and ".QBD" is taken as the extension, so the path does
    // not end in ".QBD.qbd".
    EXPECT_EQ(editor.m_oFileName.toStdString(), temp.path() + "/Contacts.QBD");
}

TEST(EnterPassword, SixteenCharactersOkOnlyWithAPasswordAndTheTime)
{
    CEnterPwd prompt(nullptr);
    prompt.show();
    Ui::IDDPassword& f = prompt.form();
    EXPECT_EQ(prompt.windowTitle(), "Enter Password");
    EXPECT_EQ(prompt.m_nAutoLogoff, 10);
    EXPECT_EQ(f.IDCTime->intValue(), 10);
    EXPECT_EQ(f.IDCSetTime->minimum(), 0);
    EXPECT_EQ(f.IDCSetTime->maximum(), 30);
    EXPECT_FALSE(f.okButton->isEnabled());
    EXPECT_EQ(f.IDCPassword->echoMode(), QLineEdit::Password);
    QTest::keyClicks(f.IDCPassword, "abcdefghijklmnopq");
    // 17 letters are typed and 16 kept; the q is dropped. The set-password dialog has the same
    // limit.
    EXPECT_EQ(f.IDCPassword->text(), "abcdefghijklmnop");
    EXPECT_EQ(prompt.m_oPassWord, "abcdefghijklmnop");
    EXPECT_TRUE(f.okButton->isEnabled());
    f.IDCPassword->clear();
    EXPECT_FALSE(f.okButton->isEnabled());
    // An empty field disables OK but does not clear the member, which keeps the last text. Its
    // value therefore says nothing about the field while OK is disabled.
    EXPECT_EQ(prompt.m_oPassWord, "abcdefghijklmnop");
    f.IDCSetTime->setValue(0);
    EXPECT_EQ(prompt.m_nAutoLogoff, 0);
    EXPECT_EQ(f.IDCTime->intValue(), 0);
    QTest::keyClick(&prompt, Qt::Key_Escape);
    EXPECT_EQ(prompt.result(), int(QDialog::Rejected));
}

namespace {

// The named widgets in the order the Tab key visits them, from the first one.
QStringList TabOrder(QWidget* dialog, const QStringList& names)
{
    QWidget* first = dialog->findChild<QWidget*>(names.first());
    QStringList order;
    QWidget* w = first;
    do {
        // The focus chain holds other widgets of the dialog as well, so those not asked for are
        // passed over. It is a ring, and the loop ends when it comes back to the first widget.
        if (names.contains(w->objectName()) && !order.contains(w->objectName()))
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w && w != first);
    return order;
}

}  // namespace

// Each list serves twice, as the filter for TabOrder and as the expected order, so a widget
// missing from the chain fails as well as one out of place. The English texts are read before a
// translator is installed.
TEST(Forms, TabOrderAndGermanTexts)
{
    qbtest::TempDir temp;
    CEngine engine(temp.path().c_str(), true);
    CFieldEditor editor(nullptr);
    const QStringList editorOrder = {"IDCList", "IDCAdd", "IDCUp", "IDCDelete", "IDCDown",
                                     "IDCFileName", "IDCBrowse", "okButton", "cancelButton"};
    EXPECT_EQ(TabOrder(&editor, editorOrder), editorOrder);
    CSort sort(nullptr);
    const QStringList sortOrder = {"IDCSortFirst", "IDCAscending1", "IDCDescending1", "IDCSortSecond", "IDCAscending2",
                                   "IDCDescending2", "IDCDelete", "IDCSort", "cancelButton"};
    EXPECT_EQ(TabOrder(&sort, sortOrder), sortOrder);
    CSetPassWord password(nullptr);
    const QStringList passwordOrder = {"IDCOldPwd", "IDCNewPwd", "IDCConfPwd", "IDCApply", "IDCDeletePwd",
                                       "cancelButton"};
    EXPECT_EQ(TabOrder(&password, passwordOrder), passwordOrder);
    CEnterPwd prompt(nullptr);
    const QStringList promptOrder = {"IDCSetTime", "IDCPassword", "okButton"};
    EXPECT_EQ(TabOrder(&prompt, promptOrder), promptOrder);
    EXPECT_EQ(sort.form().IDCSort->text(), "&Sort/Clean");
    EXPECT_EQ(sort.form().cancelButton->text(), "&Close");

    QTranslator german;
    ASSERT_TRUE(german.load(QString(QB_BINARY_DIR) + "/quillbox_de.qm"));
    // The dialogs take their texts while they are constructed, so the translator has to be in
    // place before them. It is removed straight afterwards: the finished dialogs keep their German
    // texts, and later tests start without it.
    QCoreApplication::installTranslator(&german);
    CFieldEditor editorDe(nullptr);
    CSort sortDe(nullptr);
    CSetPassWord passwordDe(nullptr);
    CEnterPwd promptDe(nullptr);
    QCoreApplication::removeTranslator(&german);
    EXPECT_EQ(editorDe.windowTitle(), "Feldeditor");
    EXPECT_EQ(editorDe.form().IDCAdd->text(), QString::fromUtf8("&Neu hinzufügen"));
    EXPECT_EQ(sortDe.windowTitle(), "Datenbanken sortieren und bereinigen");
    EXPECT_EQ(sortDe.form().IDCDelete->text(), QString::fromUtf8("Alte Datensätze löschen"));
    EXPECT_EQ(passwordDe.form().IDCApply->text(), "Passwort &setzen");
    EXPECT_EQ(promptDe.windowTitle(), "Passwort eingeben");
    EXPECT_EQ(promptDe.form().label_2->text(), "Aus");
}
