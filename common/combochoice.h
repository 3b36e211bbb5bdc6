// The base of the combo-box delegates of the field tables (field type, pass kind): the cell is
// edited with a combo box over the whole cell, and a choice stores the item's text and icon in
// the cell and is reported to the owner through a plain callback with the key held in the
// cell's user role.  A subclass fills the combo box and selects the cell's current entry.
#pragma once
#include <QItemDelegate>

class QComboBox;

// Places the combo box that edits a cell over the cell, with a popup as wide as its longest
// entry.  For every delegate that edits with a combo box.
void GLB_FitChoiceEditor(QComboBox* combo, const QRect& cell);

// Called after a choice: key = the edited cell's user-role value, value = the chosen code.
typedef void (*DELEGATE_CALLBACK)(long long key, unsigned int value);

class CComboChoice : public QItemDelegate {
    Q_OBJECT
public:
    CComboChoice(DELEGATE_CALLBACK callback, QObject* parent);
    ~CComboChoice() override;

    // Stores the chosen item's text and icon and reports the item's code (its user-role data).
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    // The combo box over the cell (GLB_FitChoiceEditor).
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    DELEGATE_CALLBACK m_pCallback;
};
