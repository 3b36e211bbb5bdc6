// The record list of the main window: pages, search, the deleted view, column widths, and
// the record commands with the clipboard.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include "box_recorder.h"
#include "detail.h"
#include <QStandardItemModel>
#include "engine.h"
#include "globals.h"
#include "quillbox.h"
#include "quillboxview.h"
#include "refformat.h"
#include "strres.h"
#include "support_window.h"

namespace {

// Drives a real main window over small database files built for each test, then checks three
// places against each other: the rows on screen, the enabled state of the actions, and the bytes
// of the file read back through qbref. Message boxes do not appear on screen here; a test
// announces the ones it expects and compares the log afterwards, so an empty log means the window
// asked and reported nothing.
class WindowList : public qbwin::WindowTest {
protected:
    CQuillboxView* view() const { return window->recordList(); }
    Ui_QuillboxClass& ui() const { return window->form(); }
    // A missing row gives a text such as "<no row 3>" instead of a null dereference, so a list
    // that is too short fails as a readable text mismatch.
    QString Cell(int row, int column = 0) const
    {
        QTreeWidgetItem* item = view()->topLevelItem(row);
        return item ? item->text(column) : QString("<no row %1>").arg(row);
    }
    // The ASSERT returns from Open only, not from the test that called it. A test whose open
    // failed is marked as failed but runs on to its next check.
    void Open(const std::string& path) { ASSERT_TRUE(window->OpenFile(QString::fromStdString(path))); }
    // Makes the row the current item, which is what the record commands act on. A page change
    // rebuilds the rows, so tests select again after First or after switching views.
    void Select(int row) { view()->setCurrentItem(view()->topLevelItem(row)); }
};

// A palette keeps a separate text colour for each group, so a colour set for the active window
// alone would not show in an inactive or disabled one.
QColor TextColour(QWidget* w, QPalette::ColorGroup group = QPalette::Active)
{
    return w->palette().color(group, QPalette::Text);
}

}  // namespace

// 120 records split into 51 + 51 + 18, so the pages start at Name 0, Name 51 and Name 102. The
// test walks to the short last page and back, checking the two paging actions at both ends.
TEST_F(WindowList, PagesOf51RecordsForwardAndBack)
{
    const std::string path = Path("120.qbd");
    qbwin::MakeNumbered(path, 120);
    // Opening lists the first page at once, as First does.
    Open(path);
    ASSERT_EQ(view()->topLevelItemCount(), 51);
    EXPECT_EQ(Cell(0), "Name 0");
    EXPECT_TRUE(ui().actionNext->isEnabled());
    EXPECT_FALSE(ui().actionPrevious->isEnabled());
    EXPECT_EQ(window->recordCounter()->text(), "Records in base: 120");

    ui().actionFirst->trigger();
    ASSERT_EQ(view()->topLevelItemCount(), 51);
    EXPECT_EQ(Cell(0), "Name 0");
    EXPECT_EQ(Cell(50, 2), "Note 50");
    EXPECT_TRUE(ui().actionNext->isEnabled());
    EXPECT_FALSE(ui().actionPrevious->isEnabled());

    ui().actionNext->trigger();
    ASSERT_EQ(view()->topLevelItemCount(), 51);
    EXPECT_EQ(Cell(0), "Name 51");
    EXPECT_TRUE(ui().actionPrevious->isEnabled());

    ui().actionNext->trigger();
    ASSERT_EQ(view()->topLevelItemCount(), 18);
    // The last page starts at record 102, so its row 17 is 102 + 17 = 119, the final record.
    EXPECT_EQ(Cell(17), "Name 119");
    EXPECT_TRUE(GLB_pEngine->m_bEnd);
    EXPECT_FALSE(ui().actionNext->isEnabled());
    // Called directly because triggering a disabled action does nothing; ListNext itself has to
    // hold at the end.
    window->ListNext();  // at the end: the page stays
    EXPECT_EQ(view()->topLevelItemCount(), 18);

    ui().actionPrevious->trigger();
    ASSERT_EQ(view()->topLevelItemCount(), 51);
    EXPECT_EQ(Cell(0), "Name 51");
    EXPECT_TRUE(ui().actionPrevious->isEnabled());
    EXPECT_TRUE(ui().actionNext->isEnabled());
    // Back on the first page Previous must go off again, which shows that paging back reaches the
    // start and not just an earlier page.
    ui().actionPrevious->trigger();
    EXPECT_EQ(Cell(0), "Name 0");
    EXPECT_FALSE(ui().actionPrevious->isEnabled());
    // Column 0 carries the record's position in the file under Qt::UserRole. The commands find the
    // record through it, so a row without a real offset would be useless even if its text were
    // right.
    EXPECT_EQ(view()->topLevelItem(7)->data(0, Qt::UserRole).toLongLong() > 180, true);
    EXPECT_TRUE(qbtest::boxes().log().empty());
}

TEST_F(WindowList, ARecordWithoutFieldsDoesNotHideTheRowsAfterIt)
{
    const std::string path = Path("gap.qbd");
    // The second record has no fields at all. It takes no row, and the two records behind it must
    // still be listed: four records, three rows.
    qbwin::MakeDatabase(path, {"A", "B"}, {{"one", "1"}, {}, {"three", "3"}, {"four", "4"}});
    Open(path);
    ui().actionFirst->trigger();
    ASSERT_EQ(view()->topLevelItemCount(), 3);
    EXPECT_EQ(Cell(0), "one");
    EXPECT_EQ(Cell(1), "three");
    EXPECT_EQ(Cell(2, 1), "4");
}

// Text is trimmed and case-folded before the search, and one remaining character is too little: it
// brings box 515 and leaves the list alone. Matches replace the list in file order, and no match
// gives an empty list without a box.
TEST_F(WindowList, SearchFromTheSearchField)
{
    const std::string path = Path("people.qbd");
    qbwin::MakeDatabase(path, {"Name", "City"},
                        {{"Anna Müller", "Zürich"}, {"ALICE Brown", "Leeds"}, {"Bob", "Bern"}, {"alice smith", "Bonn"}});
    Open(path);
    ui().actionFirst->trigger();
    struct Row {
        const char* typed;
        u32 box;  // 0 none
        // Expected first-column texts of the hits, in list order; not looked at when a box is
        // expected.
        QStringList names;
    };
    const Row rows[] = {
        {"a", 515, {}},
        {"  ü ", 515, {}},
        {"alice", 0, {"ALICE Brown", "alice smith"}},
        {" aLiCe ", 0, {"ALICE Brown", "alice smith"}},
        {"ü", 515, {}},
        {"zü", 0, {"Anna Müller"}},  // "zü" of Zürich, folded
        {"müll", 0, {"Anna Müller"}},
        {"qq", 0, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        // Starts every case from the full first page. Otherwise the hits of the previous search
        // would still be listed and the row count kept after a refusal would prove little.
        ui().actionFirst->trigger();
        const int before = view()->topLevelItemCount();
        qbtest::boxes().clear();
        // Only the refused searches announce a box; for the others the log must stay empty.
        if (r.box)
            qbtest::boxes().expect(r.box);
        window->searchField()->setText(QString::fromUtf8(r.typed));
        QTest::keyClick(window->searchField(), Qt::Key_Return);
        EXPECT_EQ(window->searchField()->text(), QString::fromUtf8(r.typed));  // kept
        if (r.box) {
            ASSERT_EQ(qbtest::boxes().log().size(), 1u);
            EXPECT_EQ(qbtest::boxes().log()[0].flags, 0x2u);
            EXPECT_EQ(view()->topLevelItemCount(), before);
            continue;
        }
        EXPECT_TRUE(qbtest::boxes().log().empty());
        QStringList names;
        for (int i = 0; i < view()->topLevelItemCount(); ++i)
            names << Cell(i);
        EXPECT_EQ(names, r.names);
    }

    // An empty database.
    const std::string empty = Path("empty.qbd");
    qbwin::MakeDatabase(empty, {"Name"}, {});
    Open(empty);
    EXPECT_FALSE(window->searchField()->isEnabled());
    // Long enough to pass the length rule, so box 517 can only come from the database being empty.
    // Search is called directly because the field is disabled.
    window->searchField()->setText("anything");
    qbtest::boxes().clear();
    qbtest::boxes().expect(517);
    window->Search();
    EXPECT_EQ(qbtest::boxes().ids(), std::vector<u32>({517}));
}

TEST_F(WindowList, TheDeletedViewAndBack)
{
    const std::string path = Path("deleted.qbd");
    qbwin::MakeNumbered(path, 6);
    // Marks records 1 and 4 as deleted before the file is opened, leaving 0, 2, 3 and 5 for the
    // normal view and two for the deleted one.
    qbwin::Invalidate(path, {1, 4});
    Open(path);
    QMimeData* data = new QMimeData;
    // A well-formed record with one empty field: field count 1, data length 2, then a length byte
    // of 1 and the terminating zero. The size 13 is passed explicitly because the bytes contain
    // zeros, at which a plain C string would end.
    data->setData(GLB_pClipBoardMIME, QByteArray("\x01\0\0\0\x02\0\0\0\x01\0\0\0\0", 13));
    // The clipboard takes ownership of the data object. With a record on it before the view
    // changes, Paste going off below is due to the deleted view and not to an empty clipboard.
    QApplication::clipboard()->setMimeData(data);
    EXPECT_TRUE(ui().actionPaste->isEnabled());
    const QColor normal = TextColour(view());
    ui().actionFirst->trigger();
    ASSERT_EQ(view()->topLevelItemCount(), 4);

    ui().actionDeleted->trigger();  // checked
    EXPECT_TRUE(view()->showDeleted());
    // Switching to the deleted view only empties the list; its rows come with First. Switching
    // back is different and lists at once.
    EXPECT_EQ(view()->topLevelItemCount(), 0);
    EXPECT_FALSE(ui().actionNext->isEnabled());
    EXPECT_FALSE(ui().actionPaste->isEnabled());
    EXPECT_FALSE(ui().actionCreate->isEnabled());
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(TextColour(view(), g), QColor(Qt::red));
    ui().actionFirst->trigger();
    ASSERT_EQ(view()->topLevelItemCount(), 2);
    EXPECT_EQ(Cell(0), "Name 1");
    EXPECT_EQ(Cell(1), "Name 4");
    Select(0);
    EXPECT_TRUE(ui().actionReactivate->isEnabled());
    EXPECT_FALSE(ui().actionCut->isEnabled());
    EXPECT_TRUE(ui().actionCopy->isEnabled());

    ui().actionDeleted->trigger();  // unchecked: the first page of the normal view at once
    EXPECT_FALSE(view()->showDeleted());
    ASSERT_EQ(view()->topLevelItemCount(), 4);
    EXPECT_EQ(Cell(0), "Name 0");
    EXPECT_EQ(Cell(1), "Name 2");
    EXPECT_EQ(TextColour(view()), normal);
    EXPECT_TRUE(ui().actionPaste->isEnabled());
    EXPECT_TRUE(ui().actionCreate->isEnabled());

    // Opening a database from the deleted view shows the normal view, its colour and actions.
    ui().actionDeleted->trigger();
    Open(path);
    EXPECT_FALSE(ui().actionDeleted->isChecked());
    EXPECT_FALSE(view()->showDeleted());
    EXPECT_EQ(TextColour(view()), normal);
    EXPECT_TRUE(ui().actionCreate->isEnabled());
    EXPECT_TRUE(ui().actionPaste->isEnabled());
}

TEST_F(WindowList, ColumnWidthsAreWrittenOnceTheDragEnds)
{
    const std::string path = Path("widths.qbd");
    qbwin::MakeNumbered(path, 3);
    Open(path);
    ui().actionFirst->trigger();
    QHeaderView* header = view()->header();
    QWidget* grip = header->viewport();
    // Taken after opening, so that the later comparisons show only what resizing writes.
    const std::string before = qbref::readFile(path);

    // The window's own changes (the last column stretching with it) are not written.
    window->resize(900, 500);
    // Resized with no mouse button down, which counts as the window's own change. That is why the
    // stored width of column 1 is still 0 after the drag below.
    header->resizeSection(1, 77);
    QCoreApplication::processEvents();
    EXPECT_EQ(qbref::readFile(path), before);

    // A drag: many steps, nothing written until the button comes up, then the last width once.
    view()->SetWidthWriteDelay(60000);
    // Sent to the header's viewport, since that is the widget that receives the mouse in a scroll
    // area. The press is what marks the resizes that follow as the user's.
    QTest::mousePress(grip, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // 21 steps from 60 to 140, the last landing exactly on 140, the one width that may reach the
    // file.
    for (int w = 60; w <= 140; w += 4)
        header->resizeSection(0, w);
    QCoreApplication::processEvents();
    EXPECT_EQ(qbref::readFile(path), before);
    EXPECT_TRUE(view()->HasPendingWidths());
    QTest::mouseRelease(grip, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCoreApplication::processEvents();
    EXPECT_FALSE(view()->HasPendingWidths());
    qbref::File db = qbref::parseFile(path);
    ASSERT_EQ(db.descriptors.size(), 3u);
    EXPECT_EQ(db.descriptors[0].width, 140);
    EXPECT_EQ(db.descriptors[1].width, 0);
    // The hash stored in the file has to be brought up to date with the new width, or the file
    // would no longer match it.
    EXPECT_TRUE(db.hashMatches);

    // A pause while the button is still down writes too.
    view()->SetWidthWriteDelay(1);
    QTest::mousePress(grip, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    header->resizeSection(1, 2500);
    QTest::qWait(20);
    EXPECT_EQ(qbref::parseFile(path).descriptors[1].width, 2500);
    QTest::mouseRelease(grip, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));

    // On the next open the column has its width; 2001 or more comes back as fit-to-contents.
    Open(path);
    EXPECT_EQ(view()->columnWidth(0), 140);
    // The file still holds 2500, but the field loaded from it has width 0, the same value as a
    // column that was never sized.
    EXPECT_EQ(GLB_pEngine->GetFields()->GetField(1)->m_nWidth, 0);
    EXPECT_LT(view()->columnWidth(1), 2001);
    EXPECT_TRUE(qbtest::boxes().log().empty());
}

TEST_F(WindowList, RowsAreOneLineHighAndUnsetColumnsFitTheirValues)
{
    const std::string path = Path("fit.qbd");
    const std::string longName = "Annabelle Fitzgerald-Montgomery";
    // 400 wide letters, far more than a third of the window, so the upper limit for fitted columns
    // comes into play.
    const std::string huge(400, 'W');
    qbwin::MakeDatabase(path, {"Name", "Phone", "Wide", "Note"},
                        {{longName, "+1 555", "x", "first line\nsecond line\nthird"},
                         {"Bob", "+2 666", huge, "one line"},
                         {"Cy", "+3 777", "y", ""}});
    const std::string before = qbref::readFile(path);
    Open(path);
    ASSERT_EQ(view()->topLevelItemCount(), 3);

    // A value with line breaks shows its first line; the whole is the tooltip.
    EXPECT_EQ(Cell(0, 3), "first line");
    EXPECT_EQ(view()->topLevelItem(0)->toolTip(3), "first line\nsecond line\nthird");
    EXPECT_EQ(Cell(1, 3), "one line");
    EXPECT_TRUE(view()->topLevelItem(1)->toolTip(3).isEmpty());
    // Every row one line high, without gaps between them.
    const int height = view()->visualItemRect(view()->topLevelItem(1)).height();
    EXPECT_LT(height, 2 * view()->fontMetrics().lineSpacing());
    for (int row = 0; row < 3; ++row) {
        const QRect rect = view()->visualItemRect(view()->topLevelItem(row));
        EXPECT_EQ(rect.height(), height) << row;
        // Each top is the first row's top plus row times height; any spacing between rows would
        // add up and show by the third.
        EXPECT_EQ(rect.top(), view()->visualItemRect(view()->topLevelItem(0)).top() + row * height) << row;
    }

    // Columns the user never sized open wide enough for the page's values, at most a third of
    // the window; none of it is written to the file.
    const QFontMetrics metrics = view()->fontMetrics();
    EXPECT_GE(view()->columnWidth(0), metrics.horizontalAdvance(QString::fromStdString(longName)));
    EXPECT_LE(view()->columnWidth(2), window->width() / 3);
    // One pixel of leeway for the rounding of the third.
    EXPECT_GE(view()->columnWidth(2), window->width() / 3 - 1);
    EXPECT_GE(view()->columnWidth(1), metrics.horizontalAdvance("+1 555"));
    QCoreApplication::processEvents();
    // The comparison comes after Close, so widths written on closing would be noticed too.
    window->Close();
    EXPECT_EQ(qbref::readFile(path), before);

    // A width the user set is kept as it is.
    Open(path);
    view()->SetWidthWriteDelay(1);
    QTest::mousePress(view()->header()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    view()->header()->resizeSection(0, 60);
    QTest::mouseRelease(view()->header()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCoreApplication::processEvents();
    ASSERT_EQ(qbref::parseFile(path).descriptors[0].width, 60);
    Open(path);
    // The long name is still in this column, yet the stored 60 wins over fitting. Column 1 was
    // never sized and goes on fitting its values.
    EXPECT_EQ(view()->columnWidth(0), 60);
    EXPECT_GE(view()->columnWidth(1), metrics.horizontalAdvance("+1 555"));
    EXPECT_TRUE(qbtest::boxes().log().empty());
}

namespace {

// The std::string keeps zero bytes, so the whole binary form can be compared, not just the part
// before the first zero.
std::string PrivateForm(const QMimeData* data) { return data->data(GLB_pClipBoardMIME).toStdString(); }

}  // namespace

TEST_F(WindowList, CutCopyAndPasteThroughTheClipboard)
{
    const std::string path = Path("clip.qbd");
    qbwin::MakeDatabase(path, {"Name", "Phone"}, {{"Ada", "+1 555"}, {"Bob", "+2 666"}, {"Cy", "+3 777"}});
    Open(path);
    ui().actionFirst->trigger();
    EXPECT_FALSE(ui().actionPaste->isEnabled());
    Select(1);
    ASSERT_TRUE(ui().actionCut->isEnabled());
    ui().actionCut->trigger();

    // Both forms on the clipboard; the row is gone and the record is a deleted one.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // In the text form a tab follows each field, the last one included.
    EXPECT_EQ(data->text(), "Bob\t+2 666\t");
    const std::string form = PrivateForm(data);
    // Field count 2, then data length 0x0d = 13: a length byte and "Bob" with its zero (1 + 4), a
    // length byte and "+2 666" with its zero (1 + 7). Three zero bytes close it, 8 + 13 + 3 = 24.
    // The literal is split before "Bob" because B is a hex digit and would be read into the
    // escape.
    EXPECT_EQ(form, std::string("\x02\0\0\0\x0d\0\0\0\x04" "Bob\0\x07+2 666\0\0\0\0", 24));
    ASSERT_EQ(view()->topLevelItemCount(), 2);
    EXPECT_EQ(Cell(1), "Cy");
    // Whatever the list selects now is what the commands act on.
    if (QTreeWidgetItem* current = view()->selectedItem()) {
        EXPECT_EQ(view()->selectedRow(), view()->indexOfTopLevelItem(current));
        EXPECT_EQ(view()->selectedOffset(), current->data(0, Qt::UserRole).toLongLong());
    }
    qbref::File db = qbref::parseFile(path);
    // Cutting does not shrink the file: the record stays where it was with its flag set to 1.
    ASSERT_EQ(db.records.size(), 3u);
    EXPECT_EQ(db.records[1].flag, 1);
    EXPECT_TRUE(ui().actionPaste->isEnabled());

    // Paste adds it again as a new record with a new id, at the top of the list.
    ui().actionPaste->trigger();
    ASSERT_EQ(view()->topLevelItemCount(), 3);
    EXPECT_EQ(Cell(0), "Bob");
    EXPECT_EQ(Cell(0, 1), "+2 666");
    db = qbref::parseFile(path);
    ASSERT_EQ(db.records.size(), 4u);
    // The header count includes the deleted original: three records before, four after pasting.
    EXPECT_EQ(db.header.count, 4u);
    EXPECT_EQ(qbref::plainTexts(db.records[3]), qbwin::Texts({"Bob", "+2 666"}));
    EXPECT_EQ(db.records[3].flag, 0);
    EXPECT_NE(db.records[3].id, db.records[1].id);
    EXPECT_TRUE(db.hashMatches);
    // The pasted record is the last thing in the file and takes 30 bytes besides its data, so its
    // start follows from the file size.
    EXPECT_EQ(view()->topLevelItem(0)->data(0, Qt::UserRole).toLongLong(),
              qlonglong(qbref::readFile(path).size() - 30 - db.records[3].data.size()));

    // Copy leaves the record in place.
    Select(2);
    ui().actionCopy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "Cy\t+3 777\t");
    EXPECT_EQ(view()->topLevelItemCount(), 3);

    // Plain text from another program leaves Paste off and does nothing.
    QApplication::clipboard()->setText("just text");
    EXPECT_FALSE(ui().actionPaste->isEnabled());
    const std::string bytes = qbref::readFile(path);
    // Called directly to get past the disabled action; Paste must check the clipboard format for
    // itself.
    window->Paste();
    EXPECT_EQ(qbref::readFile(path), bytes);
    EXPECT_TRUE(qbtest::boxes().log().empty());
}

// Three malformed private forms, each refused with box 618 and with neither the file nor the list
// changed.
TEST_F(WindowList, AHostileClipboardRecordIsRefused)
{
    const std::string path = Path("hostile.qbd");
    qbwin::MakeNumbered(path, 2);
    Open(path);
    const std::string bytes = qbref::readFile(path);
    const QByteArray forms[] = {
        QByteArray("\x01\0\0\0\xff\0\0\0\x02" "a\0\0\0\0", 14),  // length beyond the data
        QByteArray("\x01\0\0", 3),
        QByteArray("\x02\0\0\0\x04\0\0\0\x02" "a\0\0\0\0\0", 15),  // two fields announced, one there
    };
    for (const QByteArray& form : forms) {
        QMimeData* data = new QMimeData;
        data->setData(GLB_pClipBoardMIME, form);
        QApplication::clipboard()->setMimeData(data);
        // Paste is enabled by the presence of the format alone; the content is checked only when
        // the command runs.
        ASSERT_TRUE(ui().actionPaste->isEnabled());
        qbtest::boxes().clear();
        qbtest::boxes().expect(618);
        ui().actionPaste->trigger();
        EXPECT_EQ(qbtest::boxes().ids(), std::vector<u32>({618}));
        EXPECT_EQ(qbref::readFile(path), bytes);
        EXPECT_EQ(view()->topLevelItemCount(), 2) << "no row was added";
    }
}

TEST_F(WindowList, ReactivateAsksThenRemovesTheRow)
{
    const std::string path = Path("reactivate.qbd");
    qbwin::MakeNumbered(path, 3);
    // The deleted view lists Name 0 and Name 2, so row 1 stands for record 2 of the file.
    qbwin::Invalidate(path, {0, 2});
    Open(path);
    ui().actionDeleted->trigger();
    ui().actionFirst->trigger();
    ASSERT_EQ(view()->topLevelItemCount(), 2);
    const std::string bytes = qbref::readFile(path);
    Select(1);
    // Answering No must leave the file and the row alone. The selection survives as well, since
    // the second attempt below does not select again.
    qbtest::boxes().expect(529, OSAL_BTN_NO);
    ui().actionReactivate->trigger();
    EXPECT_EQ(qbref::readFile(path), bytes);
    EXPECT_EQ(view()->topLevelItemCount(), 2);
    EXPECT_EQ(qbtest::boxes().log().at(0).flags, 0x14000u);

    qbtest::boxes().expect(529, OSAL_BTN_YES);
    // Read before the command runs, because a reactivated record gets a new id, as a pasted one
    // does.
    const qbref::Id oldId = qbref::parseFile(path).records[2].id;
    ui().actionReactivate->trigger();
    ASSERT_EQ(view()->topLevelItemCount(), 1);
    EXPECT_EQ(Cell(0), "Name 0");
    qbref::File db = qbref::parseFile(path);
    EXPECT_EQ(db.records[2].flag, 0);
    EXPECT_NE(db.records[2].id, oldId);
    EXPECT_TRUE(db.hashMatches);

    // The Delete key does nothing in the deleted view.
    Select(0);
    const std::string now = qbref::readFile(path);
    ui().actionRemove->trigger();
    EXPECT_EQ(qbref::readFile(path), now);
    EXPECT_EQ(view()->topLevelItemCount(), 1);
}

TEST_F(WindowList, RecordCommandsWithoutADatabaseDoNothing)
{
    const std::string path = Path("gone.qbd");
    qbwin::MakeNumbered(path, 3);
    Open(path);
    ui().actionFirst->trigger();
    Select(1);
    const std::string bytes = qbref::readFile(path);
    // The list still shows a selection while no database is open.
    CEngine* engine = GLB_pEngine;
    // Commands reach the database through this global. Only the pointer is swapped, so the engine
    // lives on and must be put back for the rest of the window to use. Keep ASSERT checks out of
    // this stretch: an early return would leave the pointer null.
    GLB_pEngine = nullptr;
    ui().actionRemove->trigger();
    window->Cut();
    window->Copy();
    window->Paste();
    window->ReactivateRecord();
    window->EditRecord();
    window->NewRecord();
    window->Search();
    window->ListNext();
    window->ListPrevious();
    window->ShowDeleted();
    window->Password();
    window->Sort();
    GLB_pEngine = engine;
    EXPECT_EQ(qbref::readFile(path), bytes);
    EXPECT_EQ(view()->topLevelItemCount(), 3);
    EXPECT_TRUE(qbtest::boxes().log().empty());
}

TEST_F(WindowList, CloseEmptiesTheClipboardOfOurRecordsOnly)
{
    const std::string path = Path("close.qbd");
    qbwin::MakeNumbered(path, 2);
    Open(path);
    ui().actionFirst->trigger();
    Select(0);
    ui().actionCopy->trigger();
    ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(GLB_pClipBoardMIME));
    window->Close();
    const QMimeData* left = QApplication::clipboard()->mimeData();
    // The clipboard may return no data object at all, which also counts as emptied.
    EXPECT_FALSE(left && left->hasFormat(GLB_pClipBoardMIME));
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
    EXPECT_EQ(view()->headerItem()->text(0), "Welcome to Quillbox. No database open.");
    EXPECT_FALSE(ui().actionDeleted->isEnabled());
    EXPECT_FALSE(ui().actionCopy->isEnabled());
    // The title goes on naming the file after it is closed.
    EXPECT_EQ(window->windowTitle(), "Quillbox - close.qbd");

    Open(path);
    // The clipboard now belongs to someone else, so Close must look at what is on it before
    // emptying it.
    QApplication::clipboard()->setText("someone else's text");
    window->Close();
    EXPECT_EQ(QApplication::clipboard()->text(), "someone else's text");
}

TEST_F(WindowList, TheContextMenuOfARow)
{
    const std::string path = Path("menu.qbd");
    qbwin::MakeNumbered(path, 3);
    qbwin::Invalidate(path, {2});
    Open(path);
    ui().actionFirst->trigger();
    // Returns the entries of a row's menu by object name, with "-" for a separator and " (off)"
    // after a disabled action.
    auto menuOf = [&](int row) {
        QStringList entries;
        // Queued before the menu is opened, because the menu call blocks until the menu closes.
        // The timer fires in the menu's own event loop, reads the entries and closes it, which
        // lets the call return.
        QTimer::singleShot(0, [&] {
            if (QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* a : menu->actions())
                    entries << (a->isSeparator() ? QString("-") : a->objectName() + (a->isEnabled() ? "" : " (off)"));
                menu->close();
            }
        });
        window->ShowTreeContextMenu(view()->visualItemRect(view()->topLevelItem(row)).center());
        return entries;
    };
    Select(0);
    // Paste is off because no record is on the clipboard, and Reactivate because this is the
    // normal view. The deleted view leaves Cut and Paste out altogether.
    EXPECT_EQ(menuOf(0), QStringList({"actionCut", "actionCopy", "actionPaste (off)", "-", "actionReactivate (off)"}));
    ui().actionDeleted->trigger();
    ui().actionFirst->trigger();
    Select(0);
    EXPECT_EQ(menuOf(0), QStringList({"actionCopy", "-", "actionReactivate"}));
    // Nothing without a row under the pointer.
    bool shown = false;
    QTimer::singleShot(0, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            shown = true;
            popup->close();
        }
    });
    // Three pixels above the bottom of the viewport, well below the single row listed.
    window->ShowTreeContextMenu(QPoint(5, view()->viewport()->height() - 3));
    // With no menu there is no inner event loop, so the queued check has to be run here before its
    // result is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
}

TEST_F(WindowList, EditNewRecordAndDoubleClickThroughTheRecordEditor)
{
    const std::string path = Path("edit.qbd");
    qbwin::MakeDatabase(path, {"Name", "Phone"}, {{"Ada", "+1 555"}, {"Bob", "+2 666"}, {"Cy", "+3 777"}});
    Open(path);
    ui().actionFirst->trigger();
    const qbref::File before = qbref::parseFile(path);

    // Edit and save: the row is replaced in place; the file holds the old copy as a deleted
    // record and the edited one, with the same id, at the end.
    Select(1);
    qbwin::ModalDriver driver;
    // The editor is modal and blocks the command that opens it, so its handling is queued
    // beforehand. A later left() of 0 proves that the editor really came up.
    driver.then(qbwin::On<CDetail>([](CDetail* editor) {
        // The editor's model has one row per field, with the value in column 1.
        EXPECT_EQ(editor->model()->item(0, 1)->text(), "Bob");
        editor->model()->item(0, 1)->setText("Robert");
        editor->on_IDCSave_clicked();
        editor->form().cancelButton->click();
    }));
    ui().actionEdit->trigger();
    EXPECT_EQ(driver.left(), 0u);
    ASSERT_EQ(view()->topLevelItemCount(), 3);
    EXPECT_EQ(Cell(1), "Robert");
    EXPECT_EQ(Cell(1, 1), "+2 666");
    EXPECT_EQ(Cell(2), "Cy");
    qbref::File db = qbref::parseFile(path);
    ASSERT_EQ(db.records.size(), 4u);
    EXPECT_EQ(db.header.count, 4u);
    EXPECT_EQ(db.records[1].flag, 1);
    EXPECT_EQ(db.records[3].flag, 0);
    EXPECT_EQ(db.records[3].id, before.records[1].id);
    EXPECT_EQ(qbref::plainTexts(db.records[3]), qbwin::Texts({"Robert", "+2 666"}));
    EXPECT_TRUE(db.hashMatches);
    // The row must point to the new copy at the end of the file; with the old offset the next
    // command would work on the deleted record.
    EXPECT_EQ(view()->topLevelItem(1)->data(0, Qt::UserRole).toLongLong(), qlonglong(db.records[3].offset));
    EXPECT_EQ(view()->selectedRow(), 1);
    EXPECT_EQ(view()->selectedOffset(), qlonglong(db.records[3].offset));

    // A double click opens the editor on the row; closing it unchanged changes nothing.
    const std::string bytes = qbref::readFile(path);
    driver.then(qbwin::On<CDetail>([](CDetail* editor) {
        EXPECT_EQ(editor->model()->item(0, 1)->text(), "Robert");
        editor->form().cancelButton->click();
    }));
    // Emits the signal a double click leads to, without simulating the mouse.
    emit view()->itemActivated(view()->topLevelItem(1), 0);
    EXPECT_EQ(driver.left(), 0u);
    EXPECT_EQ(qbref::readFile(path), bytes);

    // A new record is added and counted, and shows at the top of the list.
    driver.then(qbwin::On<CDetail>([](CDetail* editor) {
        editor->model()->item(0, 1)->setText("Dora");
        editor->on_IDCSave_clicked();
        editor->form().cancelButton->click();
    }));
    ui().actionCreate->trigger();
    EXPECT_EQ(driver.left(), 0u);
    // Deleted records are counted too: three original ones, the edited copy and the new one make
    // 5, while the list shows four rows.
    EXPECT_EQ(window->recordCounter()->text(), "Records in base: 5");
    ASSERT_EQ(view()->topLevelItemCount(), 4);
    EXPECT_EQ(Cell(0), "Dora");
    EXPECT_EQ(Cell(2), "Robert");
    db = qbref::parseFile(path);
    ASSERT_EQ(db.records.size(), 5u);
    // The field left untouched in the editor is stored as an empty text, so the record still has
    // both fields.
    EXPECT_EQ(qbref::plainTexts(db.records[4]), qbwin::Texts({"Dora", ""}));
    EXPECT_EQ(view()->topLevelItem(0)->data(0, Qt::UserRole).toLongLong(), qlonglong(db.records[4].offset));

    // In the deleted view the editor is read-only.
    ui().actionDeleted->trigger();
    ui().actionFirst->trigger();
    // The only deleted record is the old copy of Bob that the edit left behind.
    ASSERT_EQ(view()->topLevelItemCount(), 1);
    Select(0);
    const std::string now = qbref::readFile(path);
    driver.then(qbwin::On<CDetail>([](CDetail* editor) {
        EXPECT_FALSE(editor->form().IDCSave->isEnabled());
        editor->form().cancelButton->click();
    }));
    ui().actionEdit->trigger();
    EXPECT_EQ(driver.left(), 0u);
    EXPECT_EQ(qbref::readFile(path), now);
    EXPECT_TRUE(qbtest::boxes().log().empty());
}
