// The field-type delegate: a combo box of the ten field types with their icons, for the type
// column of the field-layout editor and of the import wizards' field pages.  Each choice is
// reported to the owner through a plain callback with the key held in the cell's user role.
#pragma once
#include <QIcon>
#include <QItemDelegate>

// Called after a choice: key = the edited cell's user-role value, value = the chosen code.
typedef void (*DELEGATE_CALLBACK)(long long key, unsigned int value);

class CFieldType : public QItemDelegate {
    Q_OBJECT
public:
    CFieldType(DELEGATE_CALLBACK callback, QObject* parent);
    ~CFieldType() override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // The icon of a type code 0..9; the invalid-type icon for any other code.
    QIcon GetIcon(unsigned char type) const { return FieldTypeIcon(type); }
    static QIcon FieldTypeIcon(unsigned char type);

private:
    DELEGATE_CALLBACK m_pCallback;
};
