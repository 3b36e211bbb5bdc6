/*
 * Stores what was picked in a cell's combo box and sizes the box with its popup. A subclass
 * supplies the editor; setModelData then writes text and icon to the model before it tells the
 * owner, and updateEditorGeometry leaves the measuring to GLB_FitChoiceEditor.
 */
#include "combochoice.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QStandardItemModel>

CComboChoice::CComboChoice(DELEGATE_CALLBACK callback, QObject* parent) : QItemDelegate(parent), m_pCallback(callback)
{
}

CComboChoice::~CComboChoice() = default;

void CComboChoice::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    QComboBox* combo = static_cast<QComboBox*>(editor);
    const int current = combo->currentIndex();
    // Index -1 means nothing is selected: the cell keeps its contents and the owner hears nothing.
    if (current < 0)
        return;
    const int value = combo->itemData(current, Qt::UserRole).toInt();
    model->setData(index, combo->itemText(current), Qt::EditRole);
    if (QStandardItemModel* standard = qobject_cast<QStandardItemModel*>(model)) {
        if (QStandardItem* item = standard->itemFromIndex(index))
            item->setIcon(combo->itemIcon(current));
    } else {
        model->setData(index, combo->itemIcon(current), Qt::DecorationRole);
    }
    // Runs last, so an owner that looks at the cell from the callback finds the new text and icon
    // there.
    if (m_pCallback)
        m_pCallback(index.data(Qt::UserRole).toLongLong(), static_cast<unsigned int>(value));
}

void CComboChoice::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    GLB_FitChoiceEditor(static_cast<QComboBox*>(editor), option.rect);
}

void GLB_FitChoiceEditor(QComboBox* combo, const QRect& cell)
{
    // The style's menu-like delegate of the popup measures no text, and paints into less room
    // than its item has: the popup's items are drawn by an item delegate that measures them.
    if (!qobject_cast<QStyledItemDelegate*>(combo->itemDelegate()))
        combo->setItemDelegate(new QStyledItemDelegate(combo));
    // The size hints below depend on the view's delegate and icon size, so both are set before
    // measuring.
    QAbstractItemView* view = combo->view();
    view->setIconSize(combo->iconSize());
    int widest = 0;
    for (int row = 0; row < combo->count(); ++row)
        widest = qMax(widest, view->sizeHintForIndex(combo->model()->index(row, combo->modelColumn())).width());
    // With Qt's default of ten visible items, eleven entries reserve room for a scroll bar and ten
    // do not.
    const int scrollBar = combo->count() > combo->maxVisibleItems()
                              ? view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view)
                              : 0;
    view->setMinimumWidth(widest + 2 * view->frameWidth() + scrollBar);
    combo->setGeometry(cell);
}
