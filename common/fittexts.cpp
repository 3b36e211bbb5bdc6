#include "fittexts.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QTreeView>
#include <QWidget>
#include <QWizard>

namespace {

// The largest height a visible wrapped label of window lacks (0: none lacks any).
int MissingHeight(QWidget* window)
{
    if (window->layout())
        window->layout()->activate();
    int missing = 0;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->wordWrap() || label->window() != window || !label->isVisibleTo(window) || label->text().isEmpty())
            continue;
        // A pixel of rounding is no lost text.
        const int needed = label->heightForWidth(label->width());
        const int lacking = needed - label->height();
        if (lacking <= 1)
            continue;
        missing = qMax(missing, lacking);
        // A label held to fewer lines than its text takes (the subtitle of a wizard page, in a
        // header of fixed height) may take the lines it needs.
        if (label->minimumHeight() > 0 && label->minimumHeight() < needed)
            label->setMinimumHeight(needed);
        for (QWidget* holder = label; holder && holder != window; holder = holder->parentWidget())
            if (holder->maximumHeight() < QWIDGETSIZE_MAX)
                holder->setMaximumHeight(holder->maximumHeight() + lacking);
    }
    return missing;
}

class CFitOnShow : public QObject {
public:
    explicit CFitOnShow(QWidget* window) : QObject(window)
    {
        window->installEventFilter(this);
        if (QWizard* wizard = qobject_cast<QWizard*>(window))
            // After the new page has been laid out.
            connect(wizard, &QWizard::currentIdChanged, this,
                    [wizard] { QTimer::singleShot(0, wizard, [wizard] { GLB_FitWrappedTexts(wizard); }); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent())
            GLB_FitWrappedTexts(static_cast<QWidget*>(watched));
        return false;
    }
};

}  // namespace

void GLB_FitWrappedTexts(QWidget* window)
{
    const QScreen* screen = window->screen();
    const QSize room = screen ? screen->availableGeometry().size() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // A layout with wrapped texts leaves the window without a minimum size: it first takes the
    // least size its layout needs, then the height its wrapped texts need.
    if (QLayout* layout = window->layout()) {
        layout->activate();
        const QSize least = window->size().expandedTo(layout->totalMinimumSize()).boundedTo(room);
        if (least != window->size())
            window->resize(least);
    }
    bool wider = false;  // more height does not reach the label: its height is held
    int missing = MissingHeight(window);
    for (int round = 0; missing > 0 && round < 24; ++round) {
        const QSize before = window->size();
        QSize size = before;
        if (!wider && size.height() < room.height())
            size.setHeight(qMin(room.height(), size.height() + missing));
        else if (size.width() < room.width())
            size.setWidth(qMin(room.width(), size.width() + qMax(16, size.width() / 16)));
        else
            return;  // the screen is full
        window->resize(size);
        const int now = MissingHeight(window);
        if (!wider && now >= missing) {
            window->resize(before);
            MissingHeight(window);
            wider = true;
            continue;
        }
        missing = now;
    }
}

void GLB_FitWrappedTextsOnShow(QWidget* window) { new CFitOnShow(window); }

void GLB_WidenToText(QLineEdit* edit)
{
    // The line edit keeps two pixels free on either side of its text.
    const QMargins margins = edit->textMargins();
    QStyleOptionFrame frame;
    frame.initFrom(edit);
    frame.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edit);
    const QSize text(edit->fontMetrics().horizontalAdvance(edit->text()) + 4 + margins.left() + margins.right(),
                     edit->fontMetrics().height());
    const int needed = edit->style()->sizeFromContents(QStyle::CT_LineEdit, &frame, text, edit).width();
    edit->setMinimumWidth(qMax(edit->minimumWidth(), needed));
    edit->setCursorPosition(0);
}

void GLB_FitColumns(QTreeView* view, int most)
{
    for (int column = 0; column < view->header()->count(); ++column) {
        // The wider of the heading and the contents.
        view->resizeColumnToContents(column);
        if (view->columnWidth(column) > most)
            view->setColumnWidth(column, qMax(most, view->header()->sectionSizeHint(column)));
    }
}
