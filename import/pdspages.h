// The field pages of the directory-import wizard.
//
// Fields (page 4): the entries of the start container, 32 at a time; selecting one shows its
// properties with a sample of their content, and the user marks the properties to import
// (double click, or mark all) and may rename them.  Every property met is merged into the
// wizard's property list, where marks, names and types stay from entry to entry.
//
// Order (page 5): the marked properties as a table in which the user sets their order,
// field type, import mode and field name; Next stores them as the set-up of the wizard's
// wrapper, which Finish may save and the import follows.
#pragma once
#include <QWizardPage>

#include "importpds_state.h"
#include "ui_pdspages_fields.h"
#include "ui_pdspages_order.h"

class CFieldType;
class CPassType;
class QIcon;
class QItemSelection;
class QStandardItem;
class QStandardItemModel;

class CPDSIFields : public QWizardPage, public Ui::IDDPDSIFields {
    Q_OBJECT
public:
    CPDSIFields(CPDSIState& state, QWidget* parent);
    ~CPDSIFields() override;

    int nextId() const override { return PDSI_PAGE_ORDER; }
    // Builds the listing of the start container unless it is built already.
    void initializePage() override;
    bool validatePage() override;
    bool isComplete() const override;

    // Fills the entry page: 0 from the first entry, -1 the next page, n > 0 the page that
    // begins with entry n.  Always true.
    bool DeployFolderContent(int from);
    void ShowEntry(PDS_OBJECT* entry);
    void DeleteAllItems();
    QStandardItemModel* Table() const { return m_pTable; }
    // The text a content shows: a content of more than 512 bytes as its first 500 (never a
    // character cut apart) and "...(more)".
    static QString DisplayContent(const char* content);

public slots:
    void ItemSelectionChanged();
    void ItemChanged(QStandardItem* item);
    void ItemDoubleClicked(const QModelIndex& index);
    void on_IDC_FF_clicked();
    void on_IDC_FB_clicked();
    void on_IDCDetails_clicked();
    void on_IDCMarkAll_clicked();
    void on_IDCUnmarkAll_clicked();
    void on_IDDSearch_textChanged(const QString& text);

private:
    void ShowCount();
    void SetAllIcons(bool marked);

    CPDSIState& m_rState;
    u32 m_nPosition;  // number of the entry after the last one shown
    bool m_bBusy;     // the page fills or empties the table itself
    PDS_OBJECT* m_pCurrent;  // borrowed from the entry page
    QStandardItemModel* m_pTable;
    QIcon* m_pIcons[6];  // user, group, folder, globe, marked, not marked
};

class CPDSIOrder : public QWizardPage, public Ui::IDDPDSIOrder {
    Q_OBJECT
public:
    CPDSIOrder(CPDSIState& state, QWidget* parent);
    ~CPDSIOrder() override;

    int nextId() const override { return PDSI_PAGE_DESTINATION; }
    void initializePage() override;
    // Complete with at least one property to import.
    bool isComplete() const override;
    // Next: the marked properties become the wrapper's set-up; more than a database's 255
    // fields are refused with a message.
    bool validatePage() override;

    bool DeployList();
    void InsertItem(int row);
    static void DelegateCallBackType(long long key, unsigned int type);
    static void DelegateCallBackPass(long long key, unsigned int kind);
    QStandardItemModel* Model() const { return m_pModel; }
    int CurrentRow() const { return m_nCurrentRow; }

public slots:
    void ItemHasChanged(QStandardItem* item);
    void SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void on_IDCUp_clicked();
    void on_IDCDown_clicked();

private:
    // Moves row r to row to (r +- 1) in the table and the property list.
    void Move(int r, int to);
    void SetRowNumber(int row);

    CPDSIState& m_rState;
    int m_nCurrentRow;
    bool m_bReady;
    QStandardItemModel* m_pModel;
    CFieldType* m_pTypeDelegate;
    CPassType* m_pPassDelegate;
};
