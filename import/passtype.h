// The pass-kind delegate: the "Import mode:" column of the import wizards' field tables is
// edited with a combo box of the three pass kinds, and each choice is reported to the page
// through a plain callback with the key held in the cell's user role.
#pragma once
#include <QIcon>

#include "combochoice.h"

// Pass kinds of an import field.
enum : unsigned int {
    PASS_IMPORT = 0,     // the value is imported
    PASS_MANDATORY = 1,  // imported; a record without it is not imported
    PASS_SKIP = 2,       // not imported
    PASS_KINDS = 3,
};

class CPassType : public CComboChoice {
    Q_OBJECT
public:
    // The wizard pages make it without a parent and delete it themselves.
    CPassType(DELEGATE_CALLBACK callback, QObject* parent);
    ~CPassType() override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;

    // The icon of kind 0, 1 or 2 (owned by the delegate); null for any other kind.
    QIcon* GetIcon(int kind) const;
    // The kind's text in the active message table ("import", "mandatory", "skip"); null for
    // a kind of 3 or more.
    static const char* GetPassTypeReadable(unsigned int kind);

private:
    QIcon* m_pIcon[PASS_KINDS];
};
