#include "fieldtype.h"

#include <QComboBox>
#include <QStandardItemModel>

#include "engine.h"

namespace {

const char* const kTypeIconFiles[] = {
    "type_void.png",    "type_number.png",  "type_date.png",   "type_phone.png",  "type_binary.png",
    "type_string.png",  "type_boolean.png", "type_masked.png", "type_float.png",  "type_email.png",
};

}  // namespace

CFieldType::CFieldType(DELEGATE_CALLBACK callback, QObject* parent) : QItemDelegate(parent), m_pCallback(callback) {}

CFieldType::~CFieldType() = default;

QIcon CFieldType::FieldTypeIcon(unsigned char type)
{
    static const QString prefix = QStringLiteral(":/Quillbox/Resources/");
    if (type < FIELD_TYPE_COUNT)
        return QIcon(prefix + QLatin1String(kTypeIconFiles[type]));
    return QIcon(prefix + QStringLiteral("type_invalid.png"));
}

QWidget* CFieldType::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    QComboBox* combo = new QComboBox(parent);
    for (int index = 0; index < 255; ++index) {
        const u8 code = CEngine::GetFieldTypeByIndex(index);
        if (code == FIELD_TYPE_NONE)
            break;
        const char* name = CEngine::GetFieldNameByIndex(index);
        combo->addItem(FieldTypeIcon(code), QString::fromUtf8(name ? name : ""), int(code));
    }
    return combo;
}

void CFieldType::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    QComboBox* combo = static_cast<QComboBox*>(editor);
    const int found = combo->findData(index.data(Qt::DisplayRole), Qt::DisplayRole);
    if (found >= 0)
        combo->setCurrentIndex(found);
}

void CFieldType::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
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
    if (m_pCallback) {
        const long long key = index.data(Qt::UserRole).toLongLong();
        m_pCallback(key, static_cast<unsigned int>(value & 0xFF));
    }
}

void CFieldType::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}
