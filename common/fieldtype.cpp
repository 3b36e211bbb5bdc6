/*
 * Offers the engine's field types as combo-box entries and preselects the one the cell shows.
 * Names and order of the entries come from the engine, while the icons come from a table here,
 * indexed by type code.
 */
#include "fieldtype.h"

#include <QComboBox>

#include "engine.h"

namespace {

// The position is the type code: 0 gives type_void.png and 9 type_email.png, so reordering changes
// the icons.
const char* const kTypeIconFiles[] = {
    "type_void.png",    "type_number.png",  "type_date.png",   "type_phone.png",  "type_binary.png",
    "type_string.png",  "type_boolean.png", "type_masked.png", "type_float.png",  "type_email.png",
};

}  // namespace

CFieldType::CFieldType(DELEGATE_CALLBACK callback, QObject* parent) : CComboChoice(callback, parent) {}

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
        // The code goes into the entry's user role, where the base class's setModelData reads it
        // back for the callback.
        combo->addItem(FieldTypeIcon(code), QString::fromUtf8(name ? name : ""), int(code));
    }
    return combo;
}

void CFieldType::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    QComboBox* combo = static_cast<QComboBox*>(editor);
    // Matched by text, as the cell's user role holds the owner's key; without a match the box
    // stays on its first entry.
    const int found = combo->findData(index.data(Qt::DisplayRole), Qt::DisplayRole);
    if (found >= 0)
        combo->setCurrentIndex(found);
}
