#include "combochoice.h"

#include <QComboBox>
#include <QStandardItemModel>

CComboChoice::CComboChoice(DELEGATE_CALLBACK callback, QObject* parent) : QItemDelegate(parent), m_pCallback(callback)
{
}

CComboChoice::~CComboChoice() = default;

void CComboChoice::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    QComboBox* combo = static_cast<QComboBox*>(editor);
    const int current = combo->currentIndex();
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
    if (m_pCallback)
        m_pCallback(index.data(Qt::UserRole).toLongLong(), static_cast<unsigned int>(value));
}

void CComboChoice::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}
