// The record list, the central widget of the main window.  While no database is open it
// shows the welcome header over the welcome background; with one, a column per field and at
// most one page (51 records) of rows.
#pragma once
#include <QSet>
#include <QTimer>
#include <QTreeWidget>

#include "qbtypes.h"

class CEngine;
class CRecord;

class CQuillboxView : public QTreeWidget {
    Q_OBJECT
public:
    enum : int { PAGE_ROWS = 51 };

    explicit CQuillboxView(QWidget* parent);
    ~CQuillboxView() override;

    void ShowWelcome();
    // The columns of an engine's fields, or the welcome header for null; no rows, the normal
    // view.  Column widths still waiting to be written go to the engine shown so far first.
    // A column whose width the user never set fits the first rows shown afterwards.
    void ResetColumns(CEngine* engine);
    // Restarts the listing (a search with a pattern, all records without) and lists the
    // first page.
    void Search(char* pattern, CEngine* engine);
    void Next(CEngine* engine);
    void Previous(CEngine* engine);
    // One page from the engine's listing position.
    void ListItems(CEngine* engine);
    // One record as a row; false (no row) for a record without fields.  Every row is one
    // line high: a value with line breaks shows its first line, the whole as the tooltip.
    bool InsertRecord(int row, CRecord* record);
    // Removes the selected row (after its record was deleted or reactivated).
    void RemoveSelectedRow();

    // Writes column widths the user changed and that are not written yet.
    void FlushColumnWidths();
    // How long a width waits for the next change before it is written (tests shorten it).
    void SetWidthWriteDelay(int ms) { m_oWidthTimer.setInterval(ms); }
    bool HasPendingWidths() const { return !m_oPendingWidths.isEmpty(); }

    CEngine* engine() const { return m_pEngine; }
    bool showDeleted() const { return m_bShowDeleted; }
    void setShowDeleted(bool on) { m_bShowDeleted = on; }
    // The text colour of the rows: red in the deleted view, the normal one otherwise.
    void SetDeletedColours(bool deleted);
    QTreeWidgetItem* selectedItem() const { return m_pSelectedItem; }
    // The selected item's row now (rows come and go above it without a selection change).
    qint64 selectedRow() const { return m_pSelectedItem ? indexOfTopLevelItem(m_pSelectedItem) : -1; }
    qint64 selectedOffset() const { return m_nSelectedOffset; }

public slots:
    void HeaderSectionResized(int logicalIndex, int oldSize, int newSize);
    void ItemSelectionChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Once after the columns were rebuilt, when rows are there: each column whose width the
    // user never set becomes as wide as its values and header need, at most a third of the
    // window.  That width is the program's, never written to the file.
    void FitUnsetColumns();
    // Starts a listing; false (after MSGID_SEARCH_INITIALIZATION_FAILED_FILE for a start that failed without a message).
    bool StartListing(CEngine* engine, const void* pattern, u32 length, bool restart, bool back);

    bool m_bColumnsReady = false;
    bool m_bFitPending = false;  // the unset columns still wait for the first rows
    CEngine* m_pEngine = nullptr;
    bool m_bShowDeleted = false;
    QTreeWidgetItem* m_pSelectedItem = nullptr;
    qint64 m_nSelectedRow = -1;
    qint64 m_nSelectedOffset = -1;
    bool m_bHeaderPressed = false;  // the user works the header with the mouse
    QSet<int> m_oPendingWidths;     // columns whose new width is not written yet
    QTimer m_oWidthTimer;
};
