// The record editor: a record's fields split into rows and saved again, the counter and the
// cut at 254 bytes, the line commands, and what closing returns.  Saved records are checked as
// bytes written by the test itself.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "box_recorder.h"
#include "fieldtype.h"
#include "strres.h"
#include "test_detail_fixture.h"

using detailtest::Bytes;
using detailtest::EditorTest;
using detailtest::FieldBytes;

namespace {

QString Clipboard() { return QGuiApplication::clipboard()->text(); }
// The label's raw text, markup included, so a comparison with it also checks the colour of a
// negative count.
QString Counter(CDetail& editor) { return editor.form().IDCSize->text(); }
// The form for a count below 0; a field of exactly 254 bytes still has Plain(0).
QString Red(int left) { return QString("Chars left: <span style=\"color:#ff0000\">%1</span>").arg(left); }
QString Plain(int left) { return QString("Chars left: %1").arg(left); }
// Icons are compared pixel by pixel at one fixed size, because QIcon has no comparison of its own.
QImage ImageOf(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }

}  // namespace

// Loading trims the blanks around a line and drops empty lines, except that one line feed at the
// end of a field with text survives as a hidden empty line. So "1\n \n\t2\n" gives the rows 1, 2
// and a hidden one, and saves as "1\n2\n", while a lone "\n" has no text to follow and saves as
// "".
TEST_F(EditorTest, FieldsSplitIntoLinesAndSaveAsTheyWereTrimmed)
{
    // The middle field carries the text under test; its neighbours "before" and "after" show that
    // nothing spills into another field.
    struct Case {
        const char* stored;
        const char* rows;   // the rows of the middle field
        const char* saved;
    };
    const Case cases[] = {
        {"  555 \t\n\n\t 666\t", "Phone>555 | +>666", "555\n666"},  // blanks, tabs and an empty line
        {"555\n", "Phone>555 | +>~", "555\n"},                        // a final line feed stays, hidden
        {"", "Phone>~", ""},                                           // an empty field of a record is hidden
        {"\n\n555", "Phone>555", "555"},
        {"1\n \n\t2\n", "Phone>1 | +>2 | +>~", "1\n2\n"},
        {" \t ", "Phone>~", ""},
        {"\n", "Phone>~", ""},
        {"a\tb  c", "Phone>a\tb  c", "a\tb  c"},                      // inner blanks stay
        {"x\n\n\ny\n\nz", "Phone>x | +>y | +>z", "x\ny\nz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        CDetail& editor = Open(Record({"before", c.stored, "after"}));
        EXPECT_EQ(Rows(), std::string("Name>before | ") + c.rows + " | Mail>after");
        EXPECT_FALSE(editor.form().IDCViewall->isChecked());
        // Trimming at load does not count as a change, so the button is off. Save() still works
        // because it calls the slot directly and not through the button.
        EXPECT_FALSE(editor.form().IDCSave->isEnabled());
        EXPECT_EQ(Save(), FieldBytes({"before", c.saved, "after"}));
        EXPECT_EQ(SavedCount(), 3);
    }
}

// With no record to fill from, the editor switches show-all on by itself; otherwise the empty
// lines would be hidden and there would be nothing to type into. A save still writes one empty
// field per table entry.
TEST_F(EditorTest, ANewRecordShowsOneEmptyLinePerFieldAndSavesThemAll)
{
    CDetail& editor = Open(nullptr);
    EXPECT_EQ(Rows(), "Name> | Phone> | Mail>");
    EXPECT_TRUE(editor.form().IDCViewall->isChecked());
    EXPECT_EQ(Save(), FieldBytes({"", "", ""}));

    // Trimming belongs to loading a record and not to saving it, which is why the blanks around
    // this number stay.
    Type(1, "  0301234 ");  // a typed line is stored as typed
    EXPECT_EQ(Save(), FieldBytes({"", "  0301234 ", ""}));
}

// The button only changes what is visible. The rows stay in the model with the same numbers, and a
// second click hides the same two empty lines again.
TEST_F(EditorTest, ShowAllLinesShowsAndHidesTheEmptyOnes)
{
    CDetail& editor = Open(Record({"", "1\n", "x"}));
    EXPECT_EQ(Rows(), "Name>~ | Phone>1 | +>~ | Mail>x");
    editor.form().IDCViewall->click();
    EXPECT_EQ(Rows(), "Name> | Phone>1 | +> | Mail>x");
    editor.form().IDCViewall->click();
    EXPECT_EQ(Rows(), "Name>~ | Phone>1 | +>~ | Mail>x");
}

// The table decides how many fields are saved. A record that is too short is filled up with empty
// fields, and the surplus of one that is too long is neither shown nor written back.
TEST_F(EditorTest, RecordsWithFewerOrMoreFieldsThanTheTable)
{
    Table({{5, "A"}, {5, "B"}, {5, "C"}, {5, "D"}});
    Open(Record({"1", "2"}));
    EXPECT_EQ(Rows(), "A>1 | B>2 | C>~ | D>~");
    EXPECT_EQ(Save(), FieldBytes({"1", "2", "", ""}));
    EXPECT_EQ(SavedCount(), 4);

    // Table() destroys the editor, the record and the engine before it builds new ones, so it has
    // to come before Record(), which uses the new engine, and no reference to the earlier editor
    // may be used after it.
    Table({{5, "A"}, {5, "B"}, {5, "C"}});
    Open(Record({"1", "2", "3", "4", "5"}));
    EXPECT_EQ(Rows(), "A>1 | B>2 | C>3");
    EXPECT_EQ(Save(), FieldBytes({"1", "2", "3"}));
    EXPECT_EQ(SavedCount(), 3);
}

// Whether a row starts a field is told by DETAIL_ROLE_HEAD and not by a name in column 0. If an
// empty name meant a continuation, "2" would be joined to field A and the saved record would come
// out one field short.
TEST_F(EditorTest, AFieldWithAnEmptyNameIsAFieldOfItsOwn)
{
    Table({{5, "A"}, {5, ""}, {5, "C"}, {5, ""}});
    CDetail& editor = Open(Record({"1", "2\n3", "4", "5"}));
    EXPECT_EQ(Rows(), "A>1 | >2 | +>3 | C>4 | >5");
    EXPECT_EQ(Save(), FieldBytes({"1", "2\n3", "4", "5"}));
    EXPECT_EQ(SavedCount(), 4);

    // Its head keeps its place through the line commands too.
    Select(1);
    EXPECT_EQ(editor.selectedRow(), 1);
    // Two lines of one byte, each with one more byte for its line feed or the closing NUL: 255 - 2
    // - 2 = 251.
    EXPECT_EQ(Counter(editor), Plain(255 - 2 - 2));
    // The deleted row is the nameless head, so "3" has to take over as head; as a mere
    // continuation it would end up in field A.
    editor.on_IDCDelete_clicked();
    EXPECT_EQ(Rows(), "A>1 | >3 | C>4 | >5");
    EXPECT_EQ(Save(), FieldBytes({"1", "3", "4", "5"}));
}

TEST_F(EditorTest, HeadLinesShowTheTypeIconAndTheRestTheContinuationIcon)
{
    // Types 3 and 9 have icons of their own, while 12 and 255 both fall back to the invalid icon.
    // The two lines of Phone make the rows 0 and 1, so Mail, Odd and None are the rows 2, 3 and 4.
    Table({{3, "Phone"}, {9, "Mail"}, {12, "Odd"}, {255, "None"}});
    Open(Record({"1\n2", "a@b.c", "x", "y"}));
    const QImage continuation = ImageOf(QIcon(":/Quillbox/Resources/type_add.png"));
    // A resource that cannot be loaded gives a null image, and two null images compare equal, so
    // without this check the comparison with row 1 could pass with no icon at all.
    ASSERT_FALSE(continuation.isNull());
    EXPECT_EQ(ImageOf(Model()->item(0, 0)->icon()), ImageOf(CFieldType::FieldTypeIcon(3)));
    EXPECT_EQ(ImageOf(Model()->item(1, 0)->icon()), continuation);
    EXPECT_EQ(ImageOf(Model()->item(2, 0)->icon()), ImageOf(CFieldType::FieldTypeIcon(9)));
    const QImage invalid = ImageOf(QIcon(":/Quillbox/Resources/type_invalid.png"));
    EXPECT_EQ(ImageOf(Model()->item(3, 0)->icon()), invalid);
    EXPECT_EQ(ImageOf(Model()->item(4, 0)->icon()), invalid);
    for (int r = 0; r < 5; ++r) {
        EXPECT_FALSE(Model()->item(r, 0)->isEditable());
        EXPECT_TRUE(Model()->item(r, 1)->isEditable());
    }
    // A continuation line carries the type of its field, and an unknown type keeps its number even
    // though its icon is the invalid one.
    EXPECT_EQ(Model()->item(1, 0)->data(DETAIL_ROLE_TYPE).toInt(), 3);
    EXPECT_EQ(Model()->item(3, 0)->data(DETAIL_ROLE_TYPE).toInt(), 12);
    EXPECT_EQ(Model()->headerData(0, Qt::Horizontal).toString(), "Field:");
    EXPECT_EQ(Model()->headerData(1, Qt::Horizontal).toString(), "Content:");
}

// The counter shows 254 minus the bytes of the field, with one byte for each line feed between its
// lines. "abc" and "de" take 3 + 1 + 2 = 6 bytes, which leaves 248. Typing past the limit is
// allowed and turns the count negative and red; the cut comes at saving.
TEST_F(EditorTest, TheCounterAndTheCutAt254Bytes)
{
    struct Case {
        const char* what;
        std::vector<QString> lines;  // typed into the Name field of a new record
        QString counter;
        std::string saved;
    };
    const QString ae = QString::fromUtf8("\xC3\xA4");
    const std::string aeBytes = "\xC3\xA4";
    // 127 characters of two bytes are exactly 254 bytes, the most that a field keeps.
    std::string ae127;
    for (int i = 0; i < 127; ++i)
        ae127 += aeBytes;
    // The cut falls on a character boundary. With 253 x and a four-byte character the field has
    // 257 bytes, so the counter shows 255 - 257 - 1 = -3, and the character is dropped whole: 253
    // bytes are saved, not 254 with a broken one at the end.
    const Case cases[] = {
        {"three characters", {"abc"}, Plain(251), "abc"},
        {"two lines of three and two", {"abc", "de"}, Plain(248), "abc\nde"},
        {"254 bytes fit", {QString(254, 'x')}, Plain(0), std::string(254, 'x')},
        {"two lines that fill the field", {QString(127, 'a'), QString(126, 'b')}, Plain(0),
         std::string(127, 'a') + "\n" + std::string(126, 'b')},
        {"255 bytes: red and cut", {QString(255, 'x')}, Red(-1), std::string(254, 'x')},
        {"a line feed too many", {QString(127, 'a'), QString(127, 'b')}, Red(-1),
         std::string(127, 'a') + "\n" + std::string(126, 'b')},
        {"200 two-byte characters", {ae.repeated(200)}, Red(255 - 400 - 1), ae127},
        {"a four-byte character across the limit", {QString(253, 'x') + QString::fromUtf8("\xF0\x9F\x98\x80")},
         Red(255 - 257 - 1), std::string(253, 'x')},
        {"two-byte character at the limit", {QString(253, 'x') + ae}, Red(-1), std::string(253, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDetail& editor = Open(nullptr);
        EXPECT_EQ(Counter(editor), "Chars left: 000");  // nothing selected yet
        Select(0);
        // A new record already has one line per field, so the loop starts at 1. An added line
        // becomes the selected one, so the next goes under it and the Name field takes the rows
        // from 0 on without a gap.
        for (size_t i = 1; i < c.lines.size(); ++i)
            editor.on_IDCAdd_clicked();
        for (size_t i = 0; i < c.lines.size(); ++i)
            Type(int(i), c.lines[i]);
        // The count belongs to the whole field, so its last and its first line must show the same
        // number.
        Select(int(c.lines.size()) - 1);
        EXPECT_EQ(Counter(editor), c.counter);
        Select(0);
        EXPECT_EQ(Counter(editor), c.counter);
        const std::string saved = Save();
        EXPECT_EQ(saved, FieldBytes({c.saved, "", ""}));
        // The length byte includes the NUL, so a full field gives 254 + 1 = 255, the largest value
        // a byte holds. The cast is needed because a signed char would read it as -1.
        EXPECT_EQ(static_cast<unsigned char>(saved[0]), c.saved.size() + 1);
    }
    // Nothing selected: the counter goes back to its first text.
    Select(-1);
    EXPECT_EQ(Counter(*editor), "Chars left: 000");
}

// Delete also puts the line's text on the clipboard. A row is taken out only while its field keeps
// another one, since each field needs a head row to be saved from.
TEST_F(EditorTest, DeletingLines)
{
    CDetail& editor = Open(Record({"Anna", "h\nc1\nc2", "a@b.c"}));

    // A continuation line goes; the next line is selected.
    Select(2);
    editor.on_IDCDelete_clicked();
    EXPECT_EQ(Clipboard(), "c1");
    EXPECT_EQ(Rows(), "Name>Anna | Phone>h | +>c2 | Mail>a@b.c");
    EXPECT_EQ(editor.selectedRow(), 2);
    EXPECT_TRUE(editor.isChanged());
    EXPECT_TRUE(editor.form().IDCSave->isEnabled());
    EXPECT_EQ(Save(), FieldBytes({"Anna", "h\nc2", "a@b.c"}));
    // Saving makes the present state the unchanged one, so the button goes off until the next
    // edit.
    EXPECT_FALSE(editor.form().IDCSave->isEnabled());

    // The only line of a field is cleared, never removed.
    Select(0);
    editor.on_IDCDelete_clicked();
    EXPECT_EQ(Clipboard(), "Anna");
    EXPECT_EQ(Rows(), "Name> | Phone>h | +>c2 | Mail>a@b.c");
    EXPECT_EQ(editor.selectedRow(), 0);
    EXPECT_EQ(Save(), FieldBytes({"", "h\nc2", "a@b.c"}));
}

// The row that moves up has to take over everything a head has: the field's name, the type icon in
// place of the continuation icon, and the type. Cut() acts here just as the delete button does.
TEST_F(EditorTest, DeletingTheHeadOfAThreeLineFieldMakesTheSecondLineTheHead)
{
    CDetail& editor = Open(Record({"Anna", "h\nc1\nc2", "a@b.c"}));
    Select(1);
    editor.Cut();
    EXPECT_EQ(Clipboard(), "h");
    EXPECT_EQ(Rows(), "Name>Anna | Phone>c1 | +>c2 | Mail>a@b.c");
    EXPECT_EQ(ImageOf(Model()->item(1, 0)->icon()), ImageOf(CFieldType::FieldTypeIcon(3)));
    EXPECT_EQ(Model()->item(1, 0)->data(DETAIL_ROLE_TYPE).toInt(), 3);
    EXPECT_EQ(editor.selectedRow(), 1);
    EXPECT_EQ(Save(), FieldBytes({"Anna", "c1\nc2", "a@b.c"}));
}

TEST_F(EditorTest, CutAllLeavesOneEmptyHeadAndCopiesEveryLine)
{
    CDetail& editor = Open(Record({"Anna", "h\nc1\nc2", "a@b.c"}));
    // A continuation line is selected on purpose: the command must find the head above it and the
    // lines below it, and leave the selection on the head.
    Select(2);
    editor.CutAll();
    EXPECT_EQ(Clipboard(), "h\nc1\nc2");
    EXPECT_EQ(Rows(), "Name>Anna | Phone> | Mail>a@b.c");
    EXPECT_EQ(editor.selectedRow(), 1);
    EXPECT_EQ(Save(), FieldBytes({"Anna", "", "a@b.c"}));

    // Copy and copy all leave the rows as they are.
    Select(0);
    // The save just above has reset the changed state, so the check at the end shows that copying
    // does not set it again. Name has a single line, so both commands give the same text.
    editor.CopyAll();
    EXPECT_EQ(Clipboard(), "Anna");
    editor.Copy();
    EXPECT_EQ(Clipboard(), "Anna");
    EXPECT_FALSE(editor.isChanged());
}

// Pasting trims the clipboard's lines and drops the empty ones. On a line with text they go in
// front of it, so on a head the first pasted line becomes the new head. On an empty line the first
// one fills it and the rest follow: "p\nq" on the empty line of "h\n" gives h, p, q.
TEST_F(EditorTest, PastingLines)
{
    struct Case {
        const char* what;
        const char* stored;  // the Phone field
        // Counted over the whole table: row 0 is Name, and Phone starts at row 1.
        int selected;
        const char* clipboard;
        const char* rows;
        const char* saved;
        // False when the clipboard holds nothing but blanks, since then no line is left to paste.
        bool changed;
    };
    const Case cases[] = {
        {"two lines on a head", "h\nc", 1, "x\n\ny", "Name>A | Phone>x | +>y | +>h | +>c | Mail>m", "x\ny\nh\nc", true},
        {"one line on an empty line", "h\nc\n", 3, "z", "Name>A | Phone>h | +>c | +>z | Mail>m", "h\nc\nz", true},
        {"into an empty head", "", 1, "  z  ", "Name>A | Phone>z | Mail>m", "z", true},
        {"fills the empty line, then goes on behind it", "h\n", 2, "p\nq", "Name>A | Phone>h | +>p | +>q | Mail>m",
         "h\np\nq", true},
        {"in front of a line with text, though an empty one follows", "h\nt\n", 2, "p\nq",
         "Name>A | Phone>h | +>p | +>q | +>t | +> | Mail>m", "h\np\nq\nt\n", true},
        {"before a continuation line with text", "h\nc", 2, "x", "Name>A | Phone>h | +>x | +>c | Mail>m", "h\nx\nc",
         true},
        {"nothing but empty lines", "h", 1, "\n \n\t", "Name>A | Phone>h | Mail>m", "h", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDetail& editor = Open(Record({"A", c.stored, "m"}));
        editor.form().IDCViewall->click();  // the empty lines show
        Select(c.selected);
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
        editor.Paste();
        // Two clicks hide the empty lines and show them again, so the rows are compared with
        // show-all on and an empty line appears without the "~" mark.
        editor.form().IDCViewall->click();
        editor.form().IDCViewall->click();
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(editor.isChanged(), c.changed);
        EXPECT_EQ(Save(), FieldBytes({"A", c.saved, "m"}));
    }
}

TEST_F(EditorTest, PastedLinesAreNeverHiddenAndCarryTypeZero)
{
    // With telephony on, the call button depends on the type of the selected line, which makes the
    // type of a pasted line visible to the user.
    GLB_nPhoneDevice = 2;
    CDetail& editor = Open(Record({"A", "0301\n", "m"}));
    EXPECT_EQ(Rows(), "Name>A | Phone>0301 | +>~ | Mail>m");
    Select(1);
    QGuiApplication::clipboard()->setText("new head\n\nsecond");
    editor.Paste();
    EXPECT_EQ(Rows(), "Name>A | Phone>new head | +>second | +>0301 | +>~ | Mail>m");
    // The new head has the field's type; the line pasted as a continuation has type 0.
    Select(1);
    EXPECT_EQ(Model()->item(1, 0)->data(DETAIL_ROLE_TYPE).toInt(), 3);
    EXPECT_TRUE(editor.form().IDCMakeCall->isEnabled());
    Select(2);
    EXPECT_EQ(Model()->item(2, 0)->data(DETAIL_ROLE_TYPE).toInt(), 0);
    EXPECT_FALSE(editor.form().IDCMakeCall->isEnabled());
    // The old head is now a continuation line but has kept type 3, so it can still be dialled.
    Select(3);
    EXPECT_TRUE(editor.form().IDCMakeCall->isEnabled());
    EXPECT_EQ(Save(), FieldBytes({"A", "new head\nsecond\n0301\n", "m"}));
}

// An added line takes the type of its field, unlike a pasted one. It costs one byte at once for
// its line feed: 254 - 4 = 250 before, 249 after, and 248 with "x" typed.
TEST_F(EditorTest, AddingALineUnderTheSelectedOne)
{
    CDetail& editor = Open(Record({"A", "0301", "m"}));
    Select(1);
    EXPECT_EQ(Counter(editor), Plain(250));
    editor.on_IDCAdd_clicked();
    EXPECT_EQ(Rows(), "Name>A | Phone>0301 | +> | Mail>m");
    EXPECT_EQ(editor.selectedRow(), 2);
    EXPECT_EQ(Model()->item(2, 0)->data(DETAIL_ROLE_TYPE).toInt(), 3);
    EXPECT_EQ(Counter(editor), Plain(249));
    EXPECT_TRUE(editor.isChanged());
    Type(2, "x");
    EXPECT_EQ(Counter(editor), Plain(248));
    EXPECT_EQ(Save(), FieldBytes({"A", "0301\nx", "m"}));

    // Under a line of a full field: allowed, the counter goes below 0 once text is typed.
    CDetail& full = Open(Record({"A", std::string(253, '1'), "m"}));
    Select(1);
    EXPECT_EQ(Counter(full), Plain(1));
    full.on_IDCAdd_clicked();
    EXPECT_EQ(Counter(full), Plain(0));
    Type(2, "y");
    EXPECT_EQ(Counter(full), Red(-1));
    // 253 digits and the line feed fill the 254 bytes. The "y" is cut off, but the line feed in
    // front of it stays.
    EXPECT_EQ(Save(), FieldBytes({"A", std::string(253, '1') + "\n", "m"}));
}

// The call button needs a phone line and device 1 or 2; with 0 or 7 it stays off. The mail button
// depends on the line alone, and the SMS button stays off in all of these cases.
TEST_F(EditorTest, ButtonsFollowTheSelectedLine)
{
    struct Case {
        int device;
        int row;  // 0 Name, 1 Phone, 2 Mail
        bool call;
        bool mail;
    };
    const Case cases[] = {
        {2, 1, true, false}, {1, 1, true, false}, {0, 1, false, false}, {7, 1, false, false},
        {2, 2, false, true}, {0, 2, false, true}, {2, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.device) + "/" + std::to_string(c.row));
        GLB_nPhoneDevice = c.device;
        CDetail& editor = Open(Record({"A", "0301", "a@b.c"}));
        for (QToolButton* b : {editor.form().IDCMakeCall, editor.form().IDCSendEmail, editor.form().IDCSendSMS,
                               editor.form().IDCAdd, editor.form().IDCDelete, editor.form().IDCSave})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        Select(c.row);
        EXPECT_EQ(editor.form().IDCMakeCall->isEnabled(), c.call);
        EXPECT_EQ(editor.form().IDCSendEmail->isEnabled(), c.mail);
        EXPECT_FALSE(editor.form().IDCSendSMS->isEnabled());
        EXPECT_TRUE(editor.form().IDCAdd->isEnabled());
        EXPECT_TRUE(editor.form().IDCDelete->isEnabled());
        Select(-1);
        EXPECT_FALSE(editor.form().IDCMakeCall->isEnabled());
        EXPECT_FALSE(editor.form().IDCSendEmail->isEnabled());
        EXPECT_FALSE(editor.form().IDCAdd->isEnabled());
        EXPECT_EQ(editor.selectedRow(), -1);
        // The line commands do nothing without a selection.
        QGuiApplication::clipboard()->setText("kept");
        editor.Cut();
        editor.CutAll();
        editor.Copy();
        editor.Paste();
        editor.on_IDCDelete_clicked();
        editor.on_IDCAdd_clicked();
        EXPECT_EQ(Clipboard(), "kept");
        EXPECT_EQ(Rows(), "Name>A | Phone>0301 | Mail>a@b.c");
        EXPECT_FALSE(editor.isChanged());
    }
}

// Answering No drops the edits made since the last save but not that save, so the output still
// holds "first".
TEST_F(EditorTest, ClosingWithChangesAsksAndNoReturnsTheEarlierSave)
{
    CDetail& editor = Open(Record({"A", "0301", "m"}));
    Type(0, "first");
    const std::string first = Save();
    EXPECT_EQ(first, FieldBytes({"first", "0301", "m"}));
    Type(0, "second");
    EXPECT_TRUE(editor.isChanged());
    // The answer has to be set up before reject(), which asks the question while it runs.
    qbtest::boxes().expect(535, OSAL_BTN_NO);
    editor.reject();
    ASSERT_EQ(qbtest::boxes().log().size(), 1u);
    EXPECT_EQ(qbtest::boxes().log()[0].flags, 0x14000u);
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(Bytes(editor.m_pNewRecord), first);
}

// The dialog ends with Accepted in each of these cases, even when there is nothing to store. A
// caller must therefore look at m_pNewRecord, which stays null unless a save took place, be it by
// the button or by answering Yes.
TEST_F(EditorTest, WhatClosingReturns)
{
    struct Case {
        const char* what;
        bool saveFirst;
        bool changeAfter;
        int answer;  // 0: no question expected
        const char* expected;  // the first field of the output, null: none
    };
    const Case cases[] = {
        {"nothing changed", false, false, 0, nullptr},
        {"changed, No", false, true, OSAL_BTN_NO, nullptr},
        {"changed, Yes", false, true, OSAL_BTN_YES, "changed"},
        {"saved, nothing since", true, false, 0, "saved"},
        {"saved, changed, Yes", true, true, OSAL_BTN_YES, "changed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log would otherwise still hold the question of the case before and spoil the count
        // below.
        qbtest::boxes().clear();
        CDetail& editor = Open(Record({"A", "0301", "m"}));
        if (c.saveFirst) {
            Type(0, "saved");
            Save();
        }
        if (c.changeAfter)
            Type(0, "changed");
        if (c.answer)
            qbtest::boxes().expect(535, u32(c.answer));
        // Exit, through the dialog's own loop.
        QTimer::singleShot(0, editor.form().cancelButton, &QToolButton::click);
        EXPECT_EQ(editor.exec(), QDialog::Accepted);
        EXPECT_EQ(qbtest::boxes().log().size(), c.answer ? 1u : 0u);
        if (c.expected)
            EXPECT_EQ(Bytes(editor.m_pNewRecord), FieldBytes({c.expected, "0301", "m"}));
        else
            EXPECT_EQ(editor.m_pNewRecord, nullptr);
    }
}

TEST_F(EditorTest, ReadOnlyViewSelectsNothingAndNeverAsks)
{
    CDetail& editor = Open(Record({"A", "0301\n", "a@b.c"}), true);
    editor.show();
    // Mouse events need a laid-out window on the screen; before that the row's rectangle is not
    // reliable.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    const QRect rect = View()->visualRect(Model()->index(1, 1));
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::keyClick(View(), Qt::Key_Down);
    QTest::mouseDClick(View()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    EXPECT_TRUE(View()->selectionModel()->selectedIndexes().isEmpty());
    EXPECT_EQ(editor.selectedRow(), -1);
    EXPECT_TRUE(View()->findChildren<QLineEdit*>().isEmpty());  // no line editor opened
    EXPECT_EQ(Counter(editor), "Chars left: 000");
    for (QToolButton* b : {editor.form().IDCMakeCall, editor.form().IDCSendEmail, editor.form().IDCAdd,
                           editor.form().IDCDelete, editor.form().IDCSave})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (int r = 0; r < Model()->rowCount(); ++r)
        EXPECT_FALSE(Model()->item(r, 1)->isEditable());

    // Show all still works; Save does nothing; closing never asks.
    editor.form().IDCViewall->click();
    EXPECT_EQ(Rows(), "Name>A | Phone>0301 | +> | Mail>a@b.c");
    editor.on_IDCSave_clicked();
    EXPECT_EQ(editor.m_pNewRecord, nullptr);
    // Setting the item's text goes through the model and gets past the read-only flag, so there is
    // a real difference at closing and still no question.
    Type(0, "changed by someone");
    editor.close();
    EXPECT_TRUE(qbtest::boxes().log().empty());
    EXPECT_EQ(editor.m_pNewRecord, nullptr);
}

TEST_F(EditorTest, OnceTheDatabaseIsClosedTheEditorClosesWithoutAsking)
{
    // The auto-logoff takes the database away from the window, then closes the open dialogs.
    CDetail& editor = Open(Record({"A", "0301", "m"}));
    Type(0, "saved");
    Save();
    Type(0, "unsaved");
    editor.show();
    // Only the global pointer is cleared; the fixture keeps the engine itself alive. The editor
    // has to take the null pointer as the sign to drop "unsaved" without a question and keep the
    // record saved before.
    GLB_pEngine = nullptr;
    EXPECT_TRUE(editor.close());
    EXPECT_TRUE(qbtest::boxes().log().empty());
    EXPECT_EQ(Bytes(editor.m_pNewRecord), FieldBytes({"saved", "0301", "m"}));
}

TEST_F(EditorTest, TheContextMenuOffersTheFiveLineCommands)
{
    CDetail& editor = Open(Record({"A", "0301", "m"}));
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    Select(1);
    const QPoint over = View()->visualRect(Model()->index(1, 1)).center();
    for (bool text : {true, false}) {
        SCOPED_TRACE(text ? "text on the clipboard" : "no text");
        if (text)
            QGuiApplication::clipboard()->setText("t");
        else
            QGuiApplication::clipboard()->clear();
        QStringList shown;
        // Starts as the opposite of what is expected, so the check below cannot pass if the timer
        // finds no menu.
        bool pasteEnabled = !text;
        // The menu holds up the call that opens it until it closes, so reading and closing it must
        // be queued beforehand.
        QTimer::singleShot(0, [&] {
            QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* a : menu->actions())
                shown << a->text();
            pasteEnabled = menu->actions().last()->isEnabled();
            menu->close();
        });
        editor.ShowTreeContextMenu(over);
        EXPECT_EQ(shown, (QStringList{"Cu&t this line", "C&ut all lines", "&Copy this line", "C&opy all lines", "&Paste"}));
        EXPECT_EQ(pasteEnabled, text);
    }
    EXPECT_EQ(editor.action(0)->statusTip(), "Cut the current selection's line contents to the clipboard");
    EXPECT_EQ(editor.actions().size(), 3);

    // Not over a row: no menu.
    bool opened = false;
    // Should a menu open after all, this closes it, so the test fails instead of hanging.
    QTimer::singleShot(0, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            opened = true;
            popup->close();
        }
    });
    editor.ShowTreeContextMenu(QPoint(5, View()->viewport()->height() - 2));
    // With no menu there is no loop to run the timer, so this wait lets it fire while "opened"
    // still exists.
    QTest::qWait(1);
    EXPECT_FALSE(opened);
}
