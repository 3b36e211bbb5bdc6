// Texts a window cuts off: labels narrower or lower than their text needs, line edits, headings
// and popup entries too narrow for theirs.  The window is laid out as shown; a caller shows it
// first.  Qt only, so that a program outside the tests (the screenshot tool) can use them;
// text_fit.h adds what the tests need around them.
#pragma once
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionViewItem>
#include <QWidget>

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

}  // namespace qbtest
