// The pass-kind delegate of the import wizards' field tables and the completion of typed
// file names.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QWidget>
#include <string>
#include <vector>

#include "box_recorder.h"
#include "globals.h"
#include "passtype.h"
#include "strres.h"
#include "util_path.h"

namespace {

struct PathCase {
    const char* typed;
    const char* extension;
    std::string expected;  // "@" stands for the database folder, "." for the current folder
};

// Turns the shorthand of the table into a real path. It reads GLB_oPath and the current folder
// when called, so the path must be set first.
std::string Expand(const std::string& pattern)
{
    // rfind with position 0 tests for a prefix. substr(1) drops the "@" but keeps the slash:
    // "@/name.qbd" becomes "/data/Quillbox/name.qbd".
    if (pattern.rfind("@/", 0) == 0)
        return GLB_oPath.toStdString() + pattern.substr(1);
    if (pattern.rfind("./", 0) == 0)
        return QDir::currentPath().toStdString() + pattern.substr(1);
    // Absolute paths and the empty result are compared as they stand.
    return pattern;
}

TEST(MakeFullPath, CompletesTypedNames)
{
    // Set before the loop, because both the expected paths and the completed bare names depend on
    // it.
    GLB_oPath = "/data/Quillbox";
    // A slash decides the folder: a name without one goes to the database folder, a relative one
    // with a slash to the current folder.
    const PathCase cases[] = {
        {"", ".csv", ""},
        {"   \t ", ".csv", ""},                           // blanks only: no file
        {"contacts", ".csv", "@/contacts.csv"},            // bare name: database folder, extension
        {"contacts.CSV", ".csv", "@/contacts.CSV"},        // the extension in other letters is kept
        {"base.Qbd", ".qbd", "@/base.Qbd"},
        {"list.txt", ".csv", "@/list.txt.csv"},            // another extension gets ours behind it
        {"  my   contacts  ", ".csv", "@/my   contacts.csv"},  // only the ends are trimmed
        {"\tname\n", ".qbd", "@/name.qbd"},
        {"back\\slash", ".csv", "@/back\\slash.csv"},      // '\' is part of a file name here
        {"C:\\Users\\x.csv", ".csv", "@/C:\\Users\\x.csv"},
        {"/tmp/a  b/x", ".csv", "/tmp/a  b/x.csv"},        // a real folder keeps its inner blanks
        {"/tmp/./a/../x.csv", ".csv", "/tmp/x.csv"},       // "." and ".." resolved
        {"//tmp//x", ".qbd", "/tmp/x.qbd"},                // doubled separators resolved
        {"sub/x", ".csv", "./sub/x.csv"},                  // relative folder: the current one
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(UTIL_MakeFullPath(QString::fromUtf8(c.typed), c.extension).toStdString(), Expand(c.expected))
            << '"' << c.typed << '"';
}

// ---- pass-kind delegate ---------------------------------------------------------------------------

std::vector<std::pair<long long, unsigned>> g_calls;
// The callback handed to the delegates. It appends to the shared g_calls, so a test that counts
// calls has to clear the list first.
void Record(long long key, unsigned value) { g_calls.emplace_back(key, value); }

// Icons have no comparison of their own, so they are drawn at 16 by 16 and compared as images.
QImage ImageOf(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }

// A model with one filled cell in its last row and column, (2, 3), and the index that points to
// it.
struct Cell {
    QStandardItemModel model{3, 4};
    QStandardItem* item = new QStandardItem;
    QModelIndex index;
    explicit Cell(const QString& text)
    {
        item->setText(text);
        // The row's key, a 64-bit number under Qt::UserRole, which the delegate passes to its
        // callback.
        item->setData(QVariant::fromValue<qlonglong>(2), Qt::UserRole);
        // The model takes ownership of the item here, so no test deletes it.
        model.setItem(2, 3, item);
        index = model.index(2, 3);
    }
};

TEST(PassTypeDelegate, OffersTheThreeKindsWithTheirIcons)
{
    CPassType delegate(&Record, nullptr);
    QWidget parent;
    Cell cell("import");
    // The editor is a child of parent and is deleted with it when the test ends.
    QComboBox* combo = static_cast<QComboBox*>(delegate.createEditor(&parent, QStyleOptionViewItem(), cell.index));
    EXPECT_EQ(combo->parent(), &parent);
    ASSERT_EQ(combo->count(), 3);
    const char* texts[] = {"import", "mandatory", "skip"};
    const char* icons[] = {"pass_import.png", "pass_mandatory.png", "pass_skip.png"};
    for (int kind = 0; kind < 3; ++kind) {
        EXPECT_EQ(combo->itemText(kind).toStdString(), texts[kind]);
        EXPECT_EQ(combo->itemData(kind).toInt(), kind);
        EXPECT_STREQ(CPassType::GetPassTypeReadable(kind), texts[kind]);
        const QImage expected = ImageOf(QIcon(QString(":/Quillbox/Resources/") + icons[kind]));
        // A missing resource would give a null image, and two null images compare equal; this
        // keeps the icon checks below from passing on nothing.
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(ImageOf(combo->itemIcon(kind)), expected) << kind;
        ASSERT_NE(delegate.GetIcon(kind), nullptr);
        EXPECT_EQ(ImageOf(*delegate.GetIcon(kind)), expected) << kind;
    }
    // No fourth kind.
    EXPECT_EQ(delegate.GetIcon(3), nullptr);
    EXPECT_EQ(delegate.GetIcon(-1), nullptr);
    EXPECT_EQ(CPassType::GetPassTypeReadable(3), nullptr);
    // The parameter is unsigned, so this is what a kind of -1 would arrive as.
    EXPECT_EQ(CPassType::GetPassTypeReadable(0xFFFFFFFFu), nullptr);

    // The texts follow the active message table.
    STRRES_Global = STRRES_oGerman;
    // Kind 1 is "mandatory" in English; its German text comes from message 845.
    EXPECT_STREQ(CPassType::GetPassTypeReadable(1), STRRES_GetStringResource(845, STRRES_oGerman));
    // Back to English, since the other tests compare with the English texts.
    STRRES_Global = STRRES_oEnglish;

    QStyleOptionViewItem option;
    // Four different numbers, so that a swapped or dropped coordinate shows.
    option.rect = QRect(7, 9, 120, 21);
    delegate.updateEditorGeometry(combo, option, cell.index);
    EXPECT_EQ(combo->geometry(), option.rect);
}

TEST(PassTypeDelegate, SelectsTheCellsKindWithoutRegardToCase)
{
    CPassType delegate(&Record, nullptr);
    QWidget parent;
    struct {
        const char* text;
        // -1 is already Qt's index for no selection, so the marker is -2.
        int current;  // -2: unchanged
    } cases[] = {{"MANDATORY", 1}, {"Skip", 2}, {"import", 0}, {"mandatory ", -2}, {"", -2}, {"imp", -2}};
    for (const auto& c : cases) {
        Cell cell(c.text);
        QComboBox* combo = static_cast<QComboBox*>(delegate.createEditor(&parent, QStyleOptionViewItem(), cell.index));
        combo->setCurrentIndex(1);
        // Starts away from the expected index, so that a delegate that does nothing fails:
        // "MANDATORY" goes from 0 to 1, "Skip" from 1 to 2.
        if (c.current == 1)
            combo->setCurrentIndex(0);
        const int before = combo->currentIndex();
        delegate.setEditorData(combo, cell.index);
        EXPECT_EQ(combo->currentIndex(), c.current == -2 ? before : c.current) << c.text;
        // Deleted in each round, or the editors would pile up in parent until the test ends.
        delete combo;
    }
}

TEST(PassTypeDelegate, StoresTheChoiceInTheCellAndReportsItWithTheRow)
{
    // Drops calls recorded by earlier tests, as the count is checked below.
    g_calls.clear();
    CPassType delegate(&Record, nullptr);
    QWidget parent;
    Cell cell("import");
    QComboBox* combo = static_cast<QComboBox*>(delegate.createEditor(&parent, QStyleOptionViewItem(), cell.index));
    combo->setCurrentIndex(2);
    // One call changes the cell's text and icon and runs the callback.
    delegate.setModelData(combo, &cell.model, cell.index);
    EXPECT_EQ(cell.item->text().toStdString(), "skip");
    EXPECT_EQ(ImageOf(cell.item->icon()), ImageOf(*delegate.GetIcon(2)));
    ASSERT_EQ(g_calls.size(), 1u);
    // The first 2 is the key from the cell's Qt::UserRole, the second the chosen kind, skip.
    EXPECT_EQ(g_calls[0], (std::pair<long long, unsigned>(2, 2)));

    // Without a callback the cell still changes.
    CPassType silent(nullptr, nullptr);
    combo->setCurrentIndex(1);
    silent.setModelData(combo, &cell.model, cell.index);
    EXPECT_EQ(cell.item->text().toStdString(), "mandatory");
    // Still the one call from before: the delegate without a callback recorded nothing.
    EXPECT_EQ(g_calls.size(), 1u);
}

}  // namespace
