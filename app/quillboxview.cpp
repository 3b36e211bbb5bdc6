#include "quillboxview.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <cstring>
#include <memory>

#include "engine.h"
#include "enginecall.h"
#include "globals.h"
#include "strres.h"
#include "strres_ids.h"

namespace {

// How long a changed column width waits for the next change before it is written.
const int kWidthWriteDelayMs = 600;
// Stored widths from here on come back as fit-to-contents.
const u16 kWidestColumn = 2001;

// One record as a row's item; null for a record without fields.  Every row is one line
// high: a value with line breaks shows its first line, and the whole value as its tooltip.
QTreeWidgetItem* MakeItem(CRecord* record)
{
    RECORD_FIELD* field = record->GetFirstField();
    if (!field)
        return nullptr;
    QTreeWidgetItem* item = new QTreeWidgetItem;
    item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(record->m_nFileOffset));
    for (int column = 0; field; field = record->GetNextField(), ++column) {
        const size_t length = field->length ? strnlen(field->text, field->length) : 0;
        const QString text = QString::fromUtf8(field->text, int(length));
        const int lineEnd = text.indexOf(QLatin1Char('\n'));
        if (lineEnd < 0) {
            item->setText(column, text);
            continue;
        }
        QString first = text.left(lineEnd);
        if (first.endsWith(QLatin1Char('\r')))
            first.chop(1);
        item->setText(column, first);
        item->setToolTip(column, text);
    }
    return item;
}

}  // namespace

CQuillboxView::CQuillboxView(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setAllColumnsShowFocus(true);
    setUniformRowHeights(true);
    m_oWidthTimer.setSingleShot(true);
    m_oWidthTimer.setInterval(kWidthWriteDelayMs);
    connect(&m_oWidthTimer, &QTimer::timeout, this, &CQuillboxView::FlushColumnWidths);
    ShowWelcome();
    connect(header(), &QHeaderView::sectionResized, this, &CQuillboxView::HeaderSectionResized);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &CQuillboxView::ItemSelectionChanged);
    header()->viewport()->installEventFilter(this);
}

CQuillboxView::~CQuillboxView() = default;

void CQuillboxView::ShowWelcome()
{
    m_bColumnsReady = false;
    m_pEngine = nullptr;
    m_oPendingWidths.clear();
    clear();
    setColumnCount(1);
    const char* text = STRRES_GetStringResource(MSGID_WELCOME_NO_DATABASE_OPEN, STRRES_Global);
    setHeaderLabels({QString::fromUtf8(text ? text : "").arg(APP_Product.productName)});
    setStyleSheet(QString::fromUtf8(GLB_iBackImageR));
}

void CQuillboxView::SetDeletedColours(bool deleted)
{
    QPalette colours = palette();
    const QPalette normal = QApplication::palette(this);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        colours.setColor(group, QPalette::Text, deleted ? QColor(Qt::red) : normal.color(group, QPalette::Text));
    setPalette(colours);
}

void CQuillboxView::ResetColumns(CEngine* engine)
{
    // Widths still pending belong to the engine shown so far; the window writes them before
    // it lets that engine go.
    m_oWidthTimer.stop();
    m_oPendingWidths.clear();
    m_nSelectedRow = -1;
    m_bShowDeleted = false;
    m_bColumnsReady = false;
    m_bFitPending = engine != nullptr;
    clear();
    m_pEngine = engine;
    SetDeletedColours(false);
    if (!engine) {
        ShowWelcome();
        return;
    }
    setStyleSheet(QStringLiteral("background-image: url()"));
    CFieldsDSC* fields = engine->GetFields();
    const int n = fields ? fields->GetCount() : 0;
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << QString::fromUtf8(fields->GetField(i)->GetName());
    setColumnCount(n);
    setHeaderLabels(names);
    setRootIsDecorated(false);
    for (int i = 0; i < n; ++i) {
        CFieldDSC* field = fields->GetField(i);
        if (field->m_nWidth >= kWidestColumn)
            field->m_nWidth = 0;  // in memory only
        if (field->m_nWidth == 0)
            resizeColumnToContents(i);
        else
            setColumnWidth(i, field->m_nWidth);
    }
    m_bColumnsReady = true;
}

bool CQuillboxView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == header()->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            m_bHeaderPressed = true;
            break;
        case QEvent::MouseButtonRelease:
            m_bHeaderPressed = false;
            // The drag has ended: its width is written now, once.
            if (!m_oPendingWidths.isEmpty())
                QTimer::singleShot(0, this, &CQuillboxView::FlushColumnWidths);
            break;
        default:
            break;
        }
    }
    return QTreeWidget::eventFilter(watched, event);
}

void CQuillboxView::HeaderSectionResized(int logicalIndex, int, int newSize)
{
    // Only what the user does with the header is kept; the rebuild of the columns and the
    // stretching of the last column with the window are not.
    if (!m_pEngine || !m_bColumnsReady || !m_bHeaderPressed)
        return;
    CFieldsDSC* fields = m_pEngine->GetFields();
    CFieldDSC* field = fields ? fields->GetField(logicalIndex) : nullptr;
    if (!field)
        return;
    field->m_nWidth = u16(newSize < 0 ? 0 : newSize > 0xFFFF ? 0xFFFF : newSize);
    m_oPendingWidths.insert(logicalIndex);
    m_oWidthTimer.start();
}

void CQuillboxView::FlushColumnWidths()
{
    m_oWidthTimer.stop();
    if (!m_pEngine || m_oPendingWidths.isEmpty()) {
        m_oPendingWidths.clear();
        return;
    }
    if (CBusyGuard::IsBusy()) {
        // Another operation of the engine is under way: write once it has returned.
        QPointer<CQuillboxView> self(this);
        CBusyGuard::WhenIdle([self] {
            if (self)
                self->FlushColumnWidths();
        });
        return;
    }
    const QSet<int> pending = m_oPendingWidths;
    m_oPendingWidths.clear();
    CEngine* engine = m_pEngine;
    CFieldsDSC* fields = engine->GetFields();
    for (int column : pending) {
        CFieldDSC* field = fields ? fields->GetField(column) : nullptr;
        // A failure has been shown; the remaining widths are not tried again.
        if (field && !APP_EngineCall([&] { return engine->UpdateFieldDSCHeader(field); }))
            break;
    }
}

void CQuillboxView::ItemSelectionChanged()
{
    const QList<QTreeWidgetItem*> items = selectedItems();
    if (items.isEmpty()) {
        m_pSelectedItem = nullptr;
        m_nSelectedRow = -1;
        m_nSelectedOffset = -1;
        return;
    }
    m_pSelectedItem = items.first();
    m_nSelectedRow = indexOfTopLevelItem(m_pSelectedItem);
    m_nSelectedOffset = m_pSelectedItem->data(0, Qt::UserRole).toLongLong();
}

bool CQuillboxView::StartListing(CEngine* engine, const void* pattern, u32 length, bool restart, bool back)
{
    int raised = APP_NOT_RAISED;
    const bool started =
        APP_EngineCall([&] { return engine->Init(pattern, length, restart, back); }, &raised);
    // A start that failed with a message of its own is not reported twice.
    if (!started && raised == APP_NOT_RAISED)
        OSAL_Report(STRRES_Global, MSGID_SEARCH_INITIALIZATION_FAILED_FILE, nullptr, OSAL_KIND_WARNING);
    return started;
}

void CQuillboxView::Search(char* pattern, CEngine* engine)
{
    if (!engine)
        return;
    StartListing(engine, pattern, pattern ? u32(strlen(pattern)) : 0, true, false);
    ListItems(engine);
}

void CQuillboxView::Next(CEngine* engine)
{
    if (!engine || engine->m_bEnd)
        return;
    StartListing(engine, nullptr, 0, false, false);
    ListItems(engine);
}

void CQuillboxView::Previous(CEngine* engine)
{
    if (!engine)
        return;
    StartListing(engine, nullptr, 0, false, true);
    ListItems(engine);
}

void CQuillboxView::ListItems(CEngine* engine)
{
    if (!engine)
        return;
    setCursor(Qt::WaitCursor);
    clear();
    QList<QTreeWidgetItem*> rows;
    // A page is PAGE_ROWS records of the listing; a record without fields gives no row, and
    // the rows after it still show.  A record that cannot be read ends the page (the engine
    // has shown why).
    APP_EngineCall([&] {
        for (int taken = 0; taken < PAGE_ROWS; ++taken) {
            std::unique_ptr<CRecord> record(engine->GetNextResult(m_bShowDeleted, m_bShowDeleted));
            if (!record)
                break;
            if (QTreeWidgetItem* item = MakeItem(record.get()))
                rows.append(item);
        }
    });
    APP_EngineCall([&] { engine->Stop(); });
    insertTopLevelItems(0, rows);
    FitUnsetColumns();
    unsetCursor();
}

bool CQuillboxView::InsertRecord(int row, CRecord* record)
{
    QTreeWidgetItem* item = record ? MakeItem(record) : nullptr;
    if (!item)
        return false;
    insertTopLevelItem(row, item);
    FitUnsetColumns();
    return true;
}

void CQuillboxView::FitUnsetColumns()
{
    if (!m_bFitPending || !m_pEngine || topLevelItemCount() == 0)
        return;
    m_bFitPending = false;
    CFieldsDSC* fields = m_pEngine->GetFields();
    const int n = fields ? qMin(fields->GetCount(), columnCount()) : 0;
    const int widest = qMax(window()->width() / 3, 1);
    // Set by the program, not the user: the header reports it, but it is not written.
    for (int i = 0; i < n; ++i) {
        if (fields->GetField(i)->m_nWidth != 0)
            continue;  // the user's own width
        // The header is always shown here, so the fit takes in its label as well as the rows.
        resizeColumnToContents(i);
        if (columnWidth(i) > widest)
            setColumnWidth(i, widest);
    }
}

void CQuillboxView::RemoveSelectedRow()
{
    QTreeWidgetItem* item = m_pSelectedItem;
    if (!item)
        return;
    m_pSelectedItem = nullptr;
    m_nSelectedRow = -1;
    m_nSelectedOffset = -1;
    delete item;
    // The selection was reported while the row was still there: take it again.
    ItemSelectionChanged();
}
