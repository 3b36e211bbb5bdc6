// The record editor: one record of the open database, field by field and line by line.
//
// Every line of a field's text is a row; the field's first row (its head) carries the name
// and the type icon, marked by a role of its own, so a field whose name is empty is still a
// field of its own.  The user edits lines in place, adds, removes, cuts, copies and pastes
// lines or whole fields, shows or hides empty lines, and saves: a save builds m_pNewRecord,
// which the caller stores.  From a phone line the user dials, from an e-mail line prepares a
// message.  The editor never touches the database file.
//
// Closing with unsaved changes asks whether to save them, unless the database the editor
// works on is no longer the open one (GLB_pEngine): the auto-logoff takes the database away
// first and then closes the editor, which then ends without a question.
#pragma once
#include <QDialog>
#include <QIcon>
#include <QItemSelection>

#include "ui_detail.h"

class CEngine;
class CRecord;
class QAction;
class QStandardItem;
class QStandardItemModel;

// The roles of the column-0 item of a row.
enum : int {
    DETAIL_ROLE_TYPE = Qt::UserRole,      // the field type code (int); 0 for lines pasted in
    DETAIL_ROLE_HEAD = Qt::UserRole + 1,  // true on the first row of a field
};

class CDetail : public QDialog {
    Q_OBJECT
public:
    explicit CDetail(QWidget* parent);
    ~CDetail() override;

    // Fills the rows from the engine's field table and the record (null: a new record).
    // Called once, before exec().  Neither is taken over.
    void SetDetail(CEngine* engine, CRecord* record, bool readOnly);

    Ui::IDDDetail& form() { return m_ui; }
    QStandardItemModel* model() const { return m_pModel; }
    bool isChanged() const { return m_bChanged; }
    int selectedRow() const { return m_nSelectedRow; }
    // The context-menu actions: cut line, cut all, copy line, copy all, paste.
    QAction* action(int i) const { return m_pActions[i]; }

    // The record built by the last save (null before one); the caller owns it once the
    // dialog has returned.
    CRecord* m_pNewRecord;

public slots:
    void accept() override;
    void reject() override;

    void on_IDCMakeCall_clicked();
    void on_IDCSendEmail_clicked();
    void on_IDCSave_clicked();
    void on_IDCDelete_clicked();
    void on_IDCViewall_clicked();
    void on_IDCAdd_clicked();
    void ItemHasChanged(QStandardItem* item);
    void SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void ShowTreeContextMenu(const QPoint& pos);
    void Cut();
    void Copy();
    void CutAll();
    void CopyAll();
    void Paste();

private:
    // Inserts the lines of a field's text from row on; returns the row behind the last one
    // inserted or filled.
    int InsertField(int row, const char* text, const char* name, unsigned char type, bool paste);
    void InsertContent(int row, const char* text, const char* name, bool continuation, unsigned char type,
                       bool neverHide, bool paste);
    // Removes a line; a field's only line is cleared instead.  true when the rows changed.
    bool DeleteRow(int row);
    // The extent (first row, lines, bytes) of the field that holds row.
    void CalculateContentSize(int row);
    void UpdateNumberOfChars();
    void AddToRecord(QString& text);

    bool IsHead(int row) const;
    QString LineText(int row) const;
    // The selection as the view holds it now: selected row, extent, buttons and counter.
    void SyncSelection();
    // Selects row (nothing for -1) and makes it current.
    void SelectRow(int row);
    // After a row was removed at row: the next visible line there, else the one before.
    void SelectAfterRemoval(int row);
    // The record counts as changed: Save enabled, extent and counter recomputed.
    void Changed();
    // Ends an edit in place that is still open, keeping its text: the tool buttons take no
    // focus, so a click on Save or Exit does not end it by itself.
    void FinishEdit();

    Ui::IDDDetail m_ui;
    CEngine* m_pEngine;
    CRecord* m_pRecord;
    bool m_bChanged;
    bool m_bFilled;
    bool m_bReadOnly;
    int m_nSelectedRow;
    int m_nByteCount;
    int m_nLineCount;
    int m_nFirstRow;
    int m_nUpdating;  // the editor's own row operations are under way: item changes not counted
    QStandardItemModel* m_pModel;
    QIcon m_oContinuationIcon;
    QAction* m_pActions[5];
    QString m_oInitialCounter;
};
