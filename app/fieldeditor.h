// The field-layout editor of a new database: the fields' names, types and order, and the
// name of the file to create.  It edits the engine's field table directly, row by row.
#pragma once
#include <QDialog>
#include <QItemSelection>
#include <QStandardItemModel>
#include <QString>

#include "ui_fieldeditor.h"

class CEngine;
class CFieldDSC;
class CFieldType;

class CFieldEditor : public QDialog {
    Q_OBJECT
public:
    explicit CFieldEditor(QWidget* parent);
    ~CFieldEditor() override;
    Ui::IDDFieldEditor& form() { return m_ui; }
    QStandardItemModel* model() const { return m_pModel; }
    int selectedRow() const { return m_nSelectedRow; }

    // The engine whose field table is edited (not owned); fills the list.
    void Init(CEngine* engine);
    void DeployList();
    void InsertItem(CFieldDSC* field, int row);
    // The delegate's report of a chosen type: key is the field's CFieldDSC*.
    static void DelegateCallBack(long long key, unsigned int value);

    // The file name as typed (simplified); after OK the full path of the database to write.
    QString m_oFileName;

public slots:
    void on_IDCFileName_textChanged(const QString& text);
    void on_IDCAdd_clicked();
    void on_IDCDelete_clicked();
    void on_IDCUp_clicked();
    void on_IDCDown_clicked();
    void on_IDCBrowse_clicked();
    void SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void ItemHasChanged(QStandardItem* item);
    void accept() override;

private:
    CFieldDSC* FieldOfRow(int row) const;
    void SelectRow(int row);
    void MoveSelected(int step);
    void UpdateButtons();
    void UpdateOk();
    int FieldCount() const;

    Ui::IDDFieldEditor m_ui;
    int m_nSelectedRow = -1;
    CEngine* m_pEngine = nullptr;
    bool m_bFilled = false;
    QStandardItemModel* m_pModel = nullptr;
    CFieldType* m_pDelegate = nullptr;
    QString m_oBrowsed;  // the path Browse's file dialog confirmed (it asked about replacing it)
};
