// The field-type delegate: a combo box of the ten field types with their icons, for the type
// column of the field-layout editor and of the import wizards' field pages.  Each choice is
// reported to the owner through a plain callback with the key held in the cell's user role.
#pragma once
#include <QIcon>

#include "combochoice.h"

class CFieldType : public CComboChoice {
    Q_OBJECT
public:
    CFieldType(DELEGATE_CALLBACK callback, QObject* parent);
    ~CFieldType() override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;

    // The icon of a type code 0..9; the invalid-type icon for any other code.
    QIcon GetIcon(unsigned char type) const { return FieldTypeIcon(type); }
    static QIcon FieldTypeIcon(unsigned char type);
};
