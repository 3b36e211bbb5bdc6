// Texts a window cuts off: labels narrower or lower than their text needs.  The window is
// laid out as shown; a test shows it first.
//
// Every program that includes this header checks its windows under the font of the test
// screen, or under the family named by QB_TEST_FONT (the second pass of ./test.sh, see
// docs/development.md): the family becomes the application's font, at the size of the
// default font, before the first test.  A family that is not installed skips the program
// with the reason, and fails it where QB_TEST_FONT_REQUIRED is set (./test.sh installs the
// families it names).
#pragma once
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionViewItem>
#include <QTranslator>
#include <QWidget>
#include <cstdlib>

#include "strres.h"

namespace qbtest {

// One line per label of window (its own, not those of windows inside it) whose text is cut:
// a word-wrapped label lower than its text at its width, another label narrower than its text.
inline QStringList CutTexts(QWidget* window)
{
    QApplication::processEvents();
    if (window->layout())
        window->layout()->activate();
    QStringList cut;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->window() != window || !label->isVisibleTo(window) || label->text().isEmpty())
            continue;
        const QString name = label->objectName().isEmpty() ? label->text().left(30) : label->objectName();
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height() + 1)
                cut << QString("%1: %2 px high, the text needs %3").arg(name).arg(label->height()).arg(needed);
        } else if (label->sizeHint().width() > label->width() + 1) {
            cut << QString("%1: %2 px wide, the text needs %3").arg(name).arg(label->width()).arg(label->sizeHint().width());
        }
    }
    return cut;
}

// The room a line edit gives its text: its contents less the text margins and the two pixels
// the line edit keeps free on either side.
inline int TextRoom(QLineEdit* edit)
{
    QStyleOptionFrame frame;
    frame.initFrom(edit);
    frame.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edit);
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &frame, edit);
    const QMargins margins = edit->textMargins();
    return contents.width() - margins.left() - margins.right() - 4;
}

// Does the line edit show all of its text?
inline bool ShowsWholeText(QLineEdit* edit)
{
    return QFontMetrics(edit->font()).horizontalAdvance(edit->text()) <= TextRoom(edit);
}

// One line per heading of header narrower than its text.
inline QStringList CutHeadings(QHeaderView* header)
{
    QStringList cut;
    QAbstractItemModel* model = header->model();
    for (int section = 0; model && section < header->count(); ++section) {
        if (header->isSectionHidden(section))
            continue;
        if (header->sectionSize(section) < header->sectionSizeHint(section))
            cut << QString("heading \"%1\": %2 px wide, the text needs %3")
                       .arg(model->headerData(section, header->orientation()).toString())
                       .arg(header->sectionSize(section))
                       .arg(header->sectionSizeHint(section));
    }
    return cut;
}

// One line per entry of the combo box's popup narrower than its text: the popup as it opens,
// each entry's cell against what the popup's delegate needs to paint it in that cell (a
// delegate that paints into less room than it is given reports more than the room).
inline QStringList CutEntries(QComboBox* combo)
{
    QStringList cut;
    combo->showPopup();
    QApplication::processEvents();
    QAbstractItemView* view = combo->view();
    for (int row = 0; row < combo->count(); ++row) {
        const QModelIndex index = combo->model()->index(row, combo->modelColumn());
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.rect = view->visualRect(index).intersected(view->viewport()->rect());
        option.font = view->font();
        option.decorationSize = combo->iconSize();
        const int needed = view->itemDelegate(index)->sizeHint(option, index).width();
        if (needed > option.rect.width())
            cut << QString("entry \"%1\": %2 px wide, the text needs %3")
                       .arg(combo->itemText(row))
                       .arg(option.rect.width())
                       .arg(needed);
    }
    combo->hidePopup();
    return cut;
}

// Runs check(inGerman) in English, then in German (the forms' translation and the message
// table), each under a trace that names the language.
template <class Check>
void InBothLanguages(Check check)
{
    QTranslator german;
    ASSERT_TRUE(german.load("quillbox_de", QB_BINARY_DIR));
    for (bool inGerman : {false, true}) {
        SCOPED_TRACE(inGerman ? "German" : "English");
        if (inGerman) {
            QCoreApplication::installTranslator(&german);
            STRRES_Global = STRRES_oGerman;
        }
        check(inGerman);
        STRRES_Global = STRRES_oEnglish;
        QCoreApplication::removeTranslator(&german);
    }
}

// Puts the family of QB_TEST_FONT in place of the test screen's font (see above).
class TestFont : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* family = std::getenv("QB_TEST_FONT");
        if (!family || !*family)
            return;
        const QString wanted = QString::fromUtf8(family);
        QFont font = QApplication::font();
        font.setFamily(wanted);
        // Font matching substitutes a family that is missing: only the family itself counts
        // (named with its foundry, "URW Bookman [urw]", where two foundries have one).
        const QString found = QFontInfo(font).family().remove(QRegularExpression(" \\[.*\\]$"));
        if (found.compare(wanted, Qt::CaseInsensitive) != 0) {
            if (std::getenv("QB_TEST_FONT_REQUIRED"))
                FAIL() << "the font family \"" << family << "\" of QB_TEST_FONT is not installed";
            GTEST_SKIP() << "the font family \"" << family << "\" of QB_TEST_FONT is not installed";
        }
        QApplication::setFont(font);
        printf("Windows checked under the font family \"%s\"\n", family);
    }
};

inline ::testing::Environment* const g_pTestFont = ::testing::AddGlobalTestEnvironment(new TestFont);

}  // namespace qbtest
