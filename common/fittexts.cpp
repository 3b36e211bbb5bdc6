#include "fittexts.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QTreeView>
#include <QWidget>
#include <QWizard>

#include "screenroom.h"

namespace {

// The room the window may take: the screen's.
QSize Room(const QWidget* window)
{
    const QScreen* screen = window->screen();
    return screen ? screen->availableGeometry().size() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

// The scrolling area whose contents label is, or null.
QScrollArea* AreaOf(QLabel* label)
{
    QWidget* viewport = label->parentWidget();
    QScrollArea* area = viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
    return area && area->widget() == label ? area : nullptr;
}

// The largest height a visible wrapped label of window lacks (0: none lacks any).  A label in
// a scrolling area lacks what its area lacks to show it whole, up to a third of the screen's
// height (the rest scrolls).  With adjust, a label or its holders held to a height lower than
// the text are allowed the height.
int MissingHeight(QWidget* window, bool adjust)
{
    if (window->layout())
        window->layout()->activate();
    int missing = 0;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->wordWrap() || label->window() != window || !label->isVisibleTo(window) || label->text().isEmpty())
            continue;
        if (QScrollArea* area = AreaOf(label)) {
            const int shown = qMin(label->heightForWidth(area->viewport()->width()), Room(window).height() / 3);
            if (shown - area->viewport()->height() > 1)
                missing = qMax(missing, shown - area->viewport()->height());
            continue;
        }
        // A pixel of rounding is no lost text.
        const int needed = label->heightForWidth(label->width());
        const int lacking = needed - label->height();
        if (lacking <= 1)
            continue;
        missing = qMax(missing, lacking);
        if (!adjust)
            continue;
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

// Moves a window that has grown past an edge of the screen back onto it.
void KeepOnScreen(QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen || !window->isVisible())
        return;
    const QRect frame = window->frameGeometry();
    const QPoint at = GLB_TopLeftWithin(frame, screen->availableGeometry());
    if (at != frame.topLeft())
        window->move(at);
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
        if (watched != parent())
            return false;
        QWidget* window = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show) {
            GLB_FitWrappedTexts(window);
            m_nLeft = MissingHeight(window, false);
        } else if (event->type() == QEvent::LayoutRequest && window->isVisible() && !m_bPending) {
            // A text set while the window shows (a status line) may take more lines than it had:
            // once the layout has taken it in, the window grows, unless what it lacks is what
            // it lacked after the last growth (the screen is full).
            m_bPending = true;
            QTimer::singleShot(0, this, [this, window] {
                m_bPending = false;
                const int missing = MissingHeight(window, false);
                if (missing == 0 || missing == m_nLeft)
                    return;
                GLB_FitWrappedTexts(window);
                m_nLeft = MissingHeight(window, false);
            });
        }
        return false;
    }

private:
    bool m_bPending = false;  // a fit after a layout request is on its way
    int m_nLeft = 0;          // what the window lacked after its last fit
};

}  // namespace

void GLB_FitWrappedTexts(QWidget* window)
{
    const QSize room = Room(window);
    // A layout with wrapped texts leaves the window without a minimum size: it first takes the
    // least size its layout needs, then the height its wrapped texts need.
    if (QLayout* layout = window->layout()) {
        layout->activate();
        const QSize least = window->size().expandedTo(layout->totalMinimumSize()).boundedTo(room);
        if (least != window->size())
            window->resize(least);
    }
    bool wider = false;  // more height does not reach the label: its height is held
    int missing = MissingHeight(window, true);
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
        KeepOnScreen(window);
        const int now = MissingHeight(window, true);
        if (!wider && now >= missing) {
            window->resize(before);
            MissingHeight(window, true);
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

void GLB_WidenToColumns(QTreeView* view)
{
    int total = 0;
    for (int column = 0; column < view->header()->count(); ++column)
        if (!view->isColumnHidden(column))
            total += view->columnWidth(column);
    const int scrollBar = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    view->setMinimumWidth(qMax(view->minimumWidth(), total + 2 * view->frameWidth() + scrollBar));
}
