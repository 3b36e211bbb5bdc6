// Texts a window cuts off: labels narrower or lower than their text needs.  The window is
// laid out as shown; a test shows it first.
#pragma once
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QStringList>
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

}  // namespace qbtest
