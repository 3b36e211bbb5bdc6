// The field pages of the directory-import wizard (see pdspages.h).
#include "pdspages.h"

#include <QIcon>
#include <QItemSelectionModel>
#include <QListWidgetItem>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <cstring>
#include <vector>

#include "enc.h"
#include "fieldtype.h"
#include "fittexts.h"
#include "ldap_source.h"
#include "ldap_wait.h"
#include "passtype.h"
#include "pds_wrapper.h"
#include "strres.h"
#include "strres_ids.h"

namespace {


// The two roles tie a cell to its data. ROLE_ID holds the property id, by which the edit and
// double-click handlers find the property again; ROLE_ROW holds the row number. The icon values
// are indexes into m_pIcons, where 0 to 3 are taken by the entry kinds, so the mark icons begin at
// 4.
enum : int {
    ROLE_ROW = Qt::UserRole,
    ROLE_ID = Qt::UserRole + 1,
    ICON_MARKED = 4,
    ICON_UNMARKED = 5,
    DISPLAY_LIMIT = 512,  // longer contents are shown cut
    DISPLAY_SHOWN = 500,
    COLUMN_MOST = 200,  // a long sample takes no more of the table's width
};

// The order is fixed by its users: DeployFolderContent takes 0 to 3 directly from an entry's kind,
// and ICON_MARKED and ICON_UNMARKED pick 4 and 5. A new picture cannot be put in between without
// changing those values and the loop in the constructor.
const char* const kIconFiles[6] = {"pds_user.png",  "pds_group.png",   "pds_folder_closed.png",
                                   "pds_globe.png", "pass_import.png", "pass_skip.png"};


// The field name of item i: its new name, else its property's name.
QString FieldName(const CPDSArray& properties, int i)
{
    if (const char* name = properties.GetNew(i)) return PDSI_Utf8(name);
    const PDSA_PROPERTY* p = properties.GetItem(i);
    return PDSI_Utf8(p ? p->name : nullptr);
}

// Standard items are editable by default, so each cell the user must not type into has to be made
// through this helper.
QStandardItem* ReadOnlyItem(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}

// The Order page being edited; the delegates' callbacks reach the property list through it.
CPDSIOrder* g_pOrderPage = nullptr;

}  // namespace

// ---- Fields -------------------------------------------------------------------------------

CPDSIFields::CPDSIFields(CPDSIState& state, QWidget* parent)
    : QWizardPage(parent), m_rState(state), m_nPosition(0), m_bBusy(true), m_pCurrent(nullptr), m_pTable(nullptr),
      m_pIcons{}
{
    // setupUi also connects the on_<object>_<signal> slots by name. Renaming a widget or such a
    // slot breaks the link without a compile error.
    setupUi(this);
    setTitle(APP_Message(MSGID_PUBLIC_DIRECTORY_SERVICE_IMPORT_WIZARD_STEP_4));
    setSubTitle(APP_Message(MSGID_SELECT_LEFT_LIST_DIRECTORY));
    for (int i = 0; i < 6; ++i)
        m_pIcons[i] = new QIcon(QStringLiteral(":/Quillbox/Resources/") + QLatin1String(kIconFiles[i]));
    // The model has the page as its parent and goes with it; the icons are no QObjects and are
    // deleted in the destructor.
    m_pTable = new QStandardItemModel(0, 3, this);
    m_pTable->setHorizontalHeaderLabels(QStringList() << APP_Message(MSGID_FIELD_NAME) << APP_Message(MSGID_SAMPLE_CONTENT)
                                                      << APP_Message(MSGID_IMPORT_MODE));
    IDCFields->setModel(m_pTable);
    GLB_FitColumns(IDCFields, COLUMN_MOST);
    connect(IDCList, &QListWidget::itemSelectionChanged, this, &CPDSIFields::ItemSelectionChanged);
    connect(IDCFields, &QTreeView::doubleClicked, this, &CPDSIFields::ItemDoubleClicked);
    connect(m_pTable, &QStandardItemModel::itemChanged, this, &CPDSIFields::ItemChanged);
    m_bBusy = false;
}

CPDSIFields::~CPDSIFields()
{
    for (QIcon* icon : m_pIcons) delete icon;
}

QString CPDSIFields::DisplayContent(const char* content)
{
    // A null content counts as length 0 and takes the short way out below, so the cutting code
    // sees only real text.
    const size_t length = content ? std::strlen(content) : 0;
    if (length <= DISPLAY_LIMIT) return PDSI_Utf8(content);
    // A copy is cut: the content itself belongs to the property list.
    const size_t shown = ENC_UTF8CutLength(content, length, DISPLAY_SHOWN);
    // The length is passed because the text goes on after the cut. A content of 513 bytes is shown
    // as 500 bytes, or slightly fewer if byte 500 falls inside a character, plus the "more" text;
    // one of 512 bytes is shown whole.
    return QString::fromUtf8(content, static_cast<int>(shown)) + APP_Message(MSGID_MORE);
}

void CPDSIFields::ShowCount()
{
    IDCCount->setText(QString::number(m_rState.m_oProperties.GetSelectedCount()));
}

bool CPDSIFields::isComplete() const
{
    // The count covers marked properties of entries viewed earlier too, so Next can be available
    // although the current table shows no mark. Whatever changes a mark must emit completeChanged,
    // or the wizard does not ask again.
    return m_rState.m_oProperties.GetSelectedCount() != 0;
}

void CPDSIFields::initializePage()
{
    IDDSearch->setEnabled(!PDSI_bLDAP);
    // Coming back to the page keeps the listing, its position and the selection. Everything below
    // runs only for a first or a failed listing, or when the state no longer counts the old one as
    // built.
    if (m_rState.m_bListBuilt && m_rState.m_pObjectList) return;
    ShowCount();
    if (m_rState.m_pObjectList) {
        // The entries are released while the list they came from still exists.
        m_rState.ReleaseEntries();
        delete m_rState.m_pObjectList;
        m_rState.m_pObjectList = nullptr;
    }
    // What was shown belongs to the listing that went.
    m_pCurrent = nullptr;
    {
        const QSignalBlocker blocker(IDCList);
        IDCList->clear();
    }
    m_bBusy = true;
    DeleteAllItems();
    // With true the marked properties stay, so marks survive a new listing.
    m_rState.m_oProperties.RemoveAll(true);
    m_bBusy = false;

    m_rState.m_pObjectList = new CLDAPObjectList;
    PDS_CONTAINER* start = m_rState.m_pWrapper ? m_rState.m_pWrapper->GetStoredContainer() : nullptr;
    // On failure m_bListBuilt stays false although the list object exists. The next visit
    // therefore passes the early return, deletes that object and tries again.
    if (!m_rState.m_pObjectList->Create(start)) {
        OSAL_Report(STRRES_Global, MSGID_CANT_OPEN_ROOT_CONTAINER, nullptr, OSAL_KIND_CRITICAL | OSAL_BTN_OK);
        return;
    }
    DeployFolderContent(0);
    m_rState.m_bListBuilt = true;
}

bool CPDSIFields::DeployFolderContent(int from)
{
    CPDSObjectList* list = m_rState.m_pObjectList;
    {
        // The blocker keeps signals of the list from reaching ItemSelectionChanged while it is
        // emptied; m_pCurrent and the Details button are reset by hand instead.
        const QSignalBlocker blocker(IDCList);
        IDCList->clear();
    }
    // The pointer is borrowed from the entry page, so it must be dropped before ReleaseEntries.
    m_pCurrent = nullptr;
    IDCDetails->setEnabled(false);
    m_rState.ReleaseEntries();
    if (!list) return true;

    // For -1 the position is left alone and simply goes on counting. With 32 entries to a page it
    // is 32 after the first page and 64 after a full second one.
    if (from == 0) m_nPosition = 0;
    if (from > 0) m_nPosition = static_cast<u32>(from);
    // The page is read on a worker thread behind the wait dialog; a cancelled read shows the
    // entries that came.
    std::vector<PDS_OBJECT*> page;
    // The lambda touches only the list and the local vector. Widgets may be used only on the GUI
    // thread, so the rows are built after the wait has ended.
    LDAP_Wait(this, [&] {
        PDS_OBJECT* next = from == -1 ? list->GetNextEntry(false)
                           : from == 0 ? list->GetFirstEntry(false)
                                       : list->GetEntry(from);
        for (; next; next = list->GetNextEntry(false)) {
            page.push_back(next);
            // Leaving here skips the loop's own GetNextEntry call. Testing the size in the loop
            // condition instead would fetch one entry too many, and the next page would begin
            // after it.
            if (page.size() == static_cast<size_t>(PDSI_ENTRIES)) break;
        }
    });
    int shown = 0;
    for (PDS_OBJECT* entry : page) {
        auto* item = new QListWidgetItem(PDSI_Utf8(entry->name));
        item->setData(Qt::UserRole, entry->kind);
        // Kinds outside 0 to 3 get no icon; 4 and 5 would wrongly show the mark pictures.
        if (entry->kind >= 0 && entry->kind < 4) item->setIcon(*m_pIcons[entry->kind]);
        IDCList->addItem(item);
        // Row n of the list and m_pEntries[n] are the same entry. ItemSelectionChanged relies on
        // this, so the list must not be sorted or filtered on its own.
        m_rState.m_pEntries[shown++] = entry;
        ++m_nPosition;
    }
    IDC_FF->setEnabled(list->GetDelivered() != list->GetTotal());
    // The position exceeds the number shown only when the page does not begin with the first
    // entry: 32 > 32 is false on the first page, 64 > 32 is true on the second. An LDAP source
    // gets no way back.
    IDC_FB->setEnabled(m_nPosition > static_cast<u32>(shown) && !PDSI_bLDAP);
    return true;
}

void CPDSIFields::on_IDC_FF_clicked()
{
    CPDSObjectList* list = m_rState.m_pObjectList;
    if (!list || list->GetDelivered() == list->GetTotal()) return;
    DeployFolderContent(-1);
}

void CPDSIFields::on_IDC_FB_clicked()
{
    if (m_nPosition < static_cast<u32>(PDSI_ENTRIES)) return;
    const long long from = static_cast<long long>(m_nPosition) - 2 * PDSI_ENTRIES;
    DeployFolderContent(from < 0 ? 0 : static_cast<int>(from));
}

void CPDSIFields::DeleteAllItems()
{
    // Rows go from the last to the first, so a removal never shifts a row still to be removed. The
    // model's clear() would take the column headers away as well.
    for (int row = m_pTable->rowCount() - 1; row >= 0; --row) m_pTable->removeRow(row);
}

void CPDSIFields::ItemSelectionChanged()
{
    const QList<QListWidgetItem*> selected = IDCList->selectedItems();
    if (selected.isEmpty()) {
        m_pCurrent = nullptr;
        IDCDetails->setEnabled(false);
        m_bBusy = true;
        DeleteAllItems();
        // The unmarked properties of the entry just left are dropped here; the marked ones are
        // kept for the Order page.
        m_rState.m_oProperties.RemoveAll(true);
        m_bBusy = false;
        return;
    }
    const int row = IDCList->row(selected.first());
    m_pCurrent = row >= 0 && row < PDSI_ENTRIES ? m_rState.m_pEntries[row] : nullptr;
    IDCDetails->setEnabled(!PDSI_bLDAP);
    ShowEntry(m_pCurrent);
}

// Rebuilds the table from one entry while the property list keeps what was marked in earlier
// entries. The list can thus hold properties that have no row here, so a table row is not a list
// index; handlers must look properties up by ROLE_ID.
void CPDSIFields::ShowEntry(PDS_OBJECT* entry)
{
    m_bBusy = true;
    DeleteAllItems();
    CPDSArray& properties = m_rState.m_oProperties;
    properties.RemoveAll(true);
    CPDSObjectList* list = m_rState.m_pObjectList;
    if (!entry || !list) {
        m_bBusy = false;
        return;
    }
    int r = 0;
    for (PDSA_PROPERTY* p = list->GetFirstProperty(entry); p; p = list->GetNextProperty()) {
        // The id is read before Add takes p over; after that call the property is reached only
        // through its index in the list.
        const u32 id = p->id;
        const u8 type = m_rState.m_pWrapper ? m_rState.m_pWrapper->GetFieldTypeForProperty(id) : static_cast<u8>(FIELD_TYPE_STRING);
        const int i = properties.Add(p, type);  // the list owns p from here on
        if (i < 0) continue;                    // the same attribute twice
        const PDSA_PROPERTY* shown = properties.GetItem(i);
        auto* name = new QStandardItem(FieldName(properties, i));
        name->setData(static_cast<uint>(r), ROLE_ROW);
        name->setData(static_cast<uint>(id), ROLE_ID);
        // An attribute marked in an earlier entry appears marked here at once, because its state
        // comes from the merged list.
        name->setIcon(*m_pIcons[properties.GetSelectState(i) ? ICON_MARKED : ICON_UNMARKED]);
        m_pTable->appendRow(QList<QStandardItem*>() << name << ReadOnlyItem(DisplayContent(shown->content))
                                                    << ReadOnlyItem(PDSI_Utf8(shown->label)));
        ++r;
    }
    GLB_FitColumns(IDCFields, COLUMN_MOST);
    m_bBusy = false;
}

void CPDSIFields::ItemChanged(QStandardItem* item)
{
    // itemChanged also fires for icon and data changes, not only for typing. m_bBusy filters out
    // those the page makes itself.
    if (m_bBusy || !item || item->column() != 0) return;
    const QString text = item->text();
    // An emptied name is not stored; the property keeps the name it had in the list.
    if (text.isEmpty()) return;
    int index = -1;
    // SetNew returns an array the caller must free, and delete[] accepts null. The UTF-8 buffer is
    // a temporary that lives only until the end of this statement.
    delete[] m_rState.m_oProperties.SetNew(text.toUtf8().constData(), item->data(ROLE_ID).toUInt(), &index);
}

void CPDSIFields::ItemDoubleClicked(const QModelIndex& index)
{
    if (!index.isValid() || index.column() != 0) return;  // only the name cell names a property
    CPDSArray& properties = m_rState.m_oProperties;
    int i = -1;
    // i stays -1 when no property has this id, and then nothing is toggled.
    const bool mark = properties.GetSelectState(index.data(ROLE_ID).toUInt(), &i);
    if (i >= 0) {
        properties.SetSelectState(!mark, i);
        if (QStandardItem* item = m_pTable->itemFromIndex(index)) {
            // Setting the icon emits itemChanged. Without the flag ItemChanged would store the
            // displayed name as a new name given by the user.
            m_bBusy = true;
            item->setIcon(*m_pIcons[mark ? ICON_UNMARKED : ICON_MARKED]);
            m_bBusy = false;
        }
    }
    ShowCount();
    emit completeChanged();
}

// Redraws the marks only. The callers change the property list first, since ShowCount and the
// wizard's isComplete query read it from here.
void CPDSIFields::SetAllIcons(bool marked)
{
    m_bBusy = true;
    for (int row = 0; row < m_pTable->rowCount(); ++row)
        if (QStandardItem* item = m_pTable->item(row, 0)) item->setIcon(*m_pIcons[marked ? ICON_MARKED : ICON_UNMARKED]);
    m_bBusy = false;
    ShowCount();
    emit completeChanged();
}

void CPDSIFields::on_IDCMarkAll_clicked()
{
    m_rState.m_oProperties.MarkAll();
    SetAllIcons(true);
}

void CPDSIFields::on_IDCUnmarkAll_clicked()
{
    m_rState.m_oProperties.UnmarkAll();
    SetAllIcons(false);
}

void CPDSIFields::on_IDDSearch_textChanged(const QString& text)
{
    if (!m_rState.m_pObjectList) return;
    m_rState.m_pObjectList->SetSearch(text.toUtf8().constData());
    // A new search text starts again at the first entry, as the old position means nothing in the
    // changed result.
    DeployFolderContent(0);
}

void CPDSIFields::on_IDCDetails_clicked()
{
    if (!m_pCurrent || !m_rState.m_pObjectList) return;
    if (!m_rState.m_pObjectList->ReservedCheck(static_cast<uintptr_t>(winId()), m_pCurrent))
        OSAL_Report(STRRES_Global, MSGID_CANT_DISPLAY_DETAILS_SELECTED, nullptr, OSAL_KIND_CRITICAL | OSAL_BTN_OK);
}

bool CPDSIFields::validatePage()
{
    // No entry selected: the table empties and the list keeps only the marked properties.
    IDCList->clearSelection();
    // Called directly because clearSelection signals nothing when no entry is selected, for
    // instance after paging, which empties the list with its signals blocked. The table and the
    // unmarked properties could then remain. A second run changes nothing.
    ItemSelectionChanged();
    return true;
}

// ---- Order --------------------------------------------------------------------------------

CPDSIOrder::CPDSIOrder(CPDSIState& state, QWidget* parent)
    : QWizardPage(parent), m_rState(state), m_nCurrentRow(-1), m_bReady(false), m_pModel(nullptr),
      m_pTypeDelegate(nullptr), m_pPassDelegate(nullptr)
{
    setupUi(this);
    setTitle(APP_Message(MSGID_PUBLIC_DIRECTORY_SERVICE_IMPORT_WIZARD_STEP_5));
    setSubTitle(APP_Message(MSGID_CHANGE_ORDER_FIELDS_APPEAR));
    IDCHelp->setToolTip(APP_Message(MSGID_CSV_FIELDS_HELP));
    m_pModel = new QStandardItemModel(0, 4, this);
    m_pModel->setHorizontalHeaderLabels(QStringList() << APP_Message(MSGID_FIELD_NAME) << APP_Message(MSGID_SAMPLE_CONTENT)
                                                      << APP_Message(MSGID_ASSIGNED_FIELD_TYPE) << APP_Message(MSGID_IMPORT_MODE));
    // A view does not own its delegates, and these have no parent, so the destructor deletes them.
    m_pTypeDelegate = new CFieldType(DelegateCallBackType, nullptr);
    m_pPassDelegate = new CPassType(DelegateCallBackPass, nullptr);
    IDCList->setModel(m_pModel);
    GLB_FitColumns(IDCList, COLUMN_MOST);
    IDCList->setItemDelegateForColumn(2, m_pTypeDelegate);
    IDCList->setItemDelegateForColumn(3, m_pPassDelegate);
    // The selection model exists only after setModel and is replaced by another setModel call, so
    // this connection has to follow it.
    connect(IDCList->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CPDSIOrder::SelectionChanged);
    connect(m_pModel, &QStandardItemModel::itemChanged, this, &CPDSIOrder::ItemHasChanged);
    g_pOrderPage = this;
}

CPDSIOrder::~CPDSIOrder()
{
    // Another Order page may have taken the pointer over meanwhile; only the page's own
    // registration is withdrawn.
    if (g_pOrderPage == this) g_pOrderPage = nullptr;
    // The view is still alive here, since the base classes destroy the child widgets later. It
    // must let go of the delegates and the model before they are deleted.
    IDCList->setItemDelegateForColumn(2, nullptr);
    IDCList->setItemDelegateForColumn(3, nullptr);
    IDCList->setModel(nullptr);
    delete m_pModel;
    delete m_pTypeDelegate;
    delete m_pPassDelegate;
}

void CPDSIOrder::initializePage()
{
    g_pOrderPage = this;
    // While m_bReady is false ItemHasChanged ignores changes, so filling the table is not taken
    // for renaming.
    m_bReady = false;
    for (int row = m_pModel->rowCount() - 1; row >= 0; --row) m_pModel->removeRow(row);
    DeployList();
    GLB_FitColumns(IDCList, COLUMN_MOST);
    m_bReady = true;
}

bool CPDSIOrder::DeployList()
{
    CPDSArray& properties = m_rState.m_oProperties;
    // Dropping the unmarked properties makes table row and list index the same number. The whole
    // page builds on this, including Move and the delegates' callbacks. A property set to skip on
    // an earlier visit loses its row here.
    properties.RemoveAll(true);
    for (int i = 0; i < properties.GetCount(); ++i) InsertItem(i);
    // Selecting the first row runs SelectionChanged, which sets m_nCurrentRow and the Up and Down
    // buttons.
    if (m_pModel->rowCount() > 0)
        IDCList->selectionModel()->select(m_pModel->index(0, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    return true;
}

// Builds the table row from the property at the same index, so the property must be in its place
// in the list before this is called.
void CPDSIOrder::InsertItem(int row)
{
    const CPDSArray& properties = m_rState.m_oProperties;
    const PDSA_PROPERTY* p = properties.GetItem(row);
    const u32 kind = properties.GetPassKind(row);
    const u8 type = properties.GetAssignedFieldType(row);

    auto* name = new QStandardItem(FieldName(properties, row));
    name->setData(row, ROLE_ROW);
    name->setData(static_cast<uint>(p ? p->id : 0), ROLE_ID);
    auto* typeCell = new QStandardItem(PDSI_Utf8(properties.GetAssignedFieldName(row)));
    typeCell->setData(static_cast<qlonglong>(row), ROLE_ROW);
    typeCell->setIcon(CFieldType::FieldTypeIcon(type));
    auto* passCell = new QStandardItem(PDSI_Utf8(CPassType::GetPassTypeReadable(kind)));
    passCell->setData(static_cast<qlonglong>(row), ROLE_ROW);
    if (QIcon* icon = m_pPassDelegate->GetIcon(static_cast<int>(kind))) passCell->setIcon(*icon);
    // The former value is restored rather than true, because initializePage and Move call this
    // with the flag already off and need it to stay off.
    const bool ready = m_bReady;
    m_bReady = false;
    m_pModel->insertRow(row, QList<QStandardItem*>() << name << ReadOnlyItem(PDSI_Utf8(p ? p->content : nullptr))
                                                     << typeCell << passCell);
    m_bReady = ready;
}

void CPDSIOrder::SetRowNumber(int row)
{
    // Changing data of an item in the model emits itemChanged; for column 0 this would otherwise
    // store the displayed name as a new one.
    const bool ready = m_bReady;
    m_bReady = false;
    if (QStandardItem* item = m_pModel->item(row, 0)) item->setData(row, ROLE_ROW);
    if (QStandardItem* item = m_pModel->item(row, 2)) item->setData(static_cast<qlonglong>(row), ROLE_ROW);
    if (QStandardItem* item = m_pModel->item(row, 3)) item->setData(static_cast<qlonglong>(row), ROLE_ROW);
    m_bReady = ready;
}

void CPDSIOrder::SelectionChanged(const QItemSelection&, const QItemSelection&)
{
    // A selected row yields one index per cell, so the first is enough to tell the row.
    const QModelIndexList rows = IDCList->selectionModel()->selectedIndexes();
    m_nCurrentRow = rows.isEmpty() ? -1 : rows.first().row();
    IDCUp->setEnabled(m_nCurrentRow > 0);
    // The last row cannot go down: with three properties, row 2 turns the button off.
    IDCDown->setEnabled(m_nCurrentRow >= 0 && m_nCurrentRow != m_rState.m_oProperties.GetCount() - 1);
}

void CPDSIOrder::Move(int r, int to)
{
    CPDSArray& properties = m_rState.m_oProperties;
    m_bReady = false;
    // takeRow hands the items over to the caller, which must delete them.
    qDeleteAll(m_pModel->takeRow(r));
    void* item = properties.RemoveAt(r);
    // List first, then table, as InsertItem reads the property at its new index. Moving B down in
    // A, B, C (r = 1, to = 2) leaves A, C after the removal, and inserting at 2 gives A, C, B.
    properties.InsertBefore(to, item);
    InsertItem(to);
    // With to next to r, only this one other row changes its number; in the example C goes from 2
    // to 1. A move over a longer distance would need all rows between renumbered.
    SetRowNumber(r);  // the row that took the moved one's place
    // The selection follows the moved row and SelectionChanged updates m_nCurrentRow, so repeated
    // clicks carry the same field on.
    IDCList->selectionModel()->select(m_pModel->index(to, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_bReady = true;
}

void CPDSIOrder::on_IDCUp_clicked()
{
    const int r = m_nCurrentRow;
    if (r < 1 || r >= m_rState.m_oProperties.GetCount()) return;
    Move(r, r - 1);
}

void CPDSIOrder::on_IDCDown_clicked()
{
    const int r = m_nCurrentRow;
    // The row below must exist: with three properties r = 1 gives 3 > 3 and moves, while r = 2
    // gives 4 > 3 and returns.
    if (r < 0 || r + 2 > m_rState.m_oProperties.GetCount()) return;
    Move(r, r + 1);
}

void CPDSIOrder::DelegateCallBackType(long long key, unsigned int type)
{
    // The callback is static and finds its page through g_pOrderPage, which is null once that page
    // is destroyed. The key is used as an index into the property list.
    if (!g_pOrderPage || key < 0) return;
    g_pOrderPage->m_rState.m_oProperties.SetAssignedFieldType(static_cast<int>(key), static_cast<unsigned char>(type));
}

void CPDSIOrder::DelegateCallBackPass(long long key, unsigned int kind)
{
    if (!g_pOrderPage || key < 0 || kind > PDS_PASS_SKIP) return;
    CPDSArray& properties = g_pOrderPage->m_rState.m_oProperties;
    const int i = static_cast<int>(key);
    if (i >= properties.GetCount()) return;
    // Two flags carry the mode. PDS_PASS_IMPORT means marked and no skip flag, PDS_PASS_SKIP means
    // unmarked with the skip flag, and any other accepted kind stays marked with the skip flag
    // set.
    const bool mark = kind != PDS_PASS_SKIP;
    // The selected count follows the mark, so that it equals the marked items.
    if (properties.GetSelectState(i) != mark) properties.SetSelectState(mark, i);
    properties.SetSkip(i, kind != PDS_PASS_IMPORT);
    // Skipping the last marked field must turn Next off, and this makes the wizard ask isComplete
    // again.
    emit g_pOrderPage->completeChanged();
}

void CPDSIOrder::ItemHasChanged(QStandardItem* item)
{
    if (!m_bReady || !item || item->column() != 0) return;
    int index = -1;
    delete[] m_rState.m_oProperties.SetNew(item->text().toUtf8().constData(), item->data(ROLE_ID).toUInt(), &index);
}

bool CPDSIOrder::isComplete() const
{
    return m_rState.MarkedCount() > 0;
}

bool CPDSIOrder::validatePage()
{
    const CPDSArray& properties = m_rState.m_oProperties;
    const int marked = m_rState.MarkedCount();
    if (marked == 0) return false;
    if (marked > PDSI_MAX_FIELDS) {
        PDSI_Notice(PDSI_NOTICE_TOO_MANY_FIELDS,
                    tr("A database holds at most 255 fields, and %1 are marked for import. Set the import mode "
                       "\"skip\" for the fields you can do without.")
                        .arg(marked));
        return false;
    }
    CPDSWrapper* wrapper = m_rState.m_pWrapper;
    // Without a wrapper there is nowhere to store the set-up, so the wizard stays on this page.
    if (!wrapper) return false;
    // The number of fields is announced before the first one is stored, and it must match the
    // calls made in the loop.
    wrapper->InitStoreProperties(static_cast<unsigned int>(marked));
    unsigned int k = 0;
    for (int i = 0; i < properties.GetCount(); ++i) {
        // Properties set to skip are still in the list but are left out, so k numbers only the
        // stored ones: with marks at 0, 2 and 3 they are stored as 0, 1 and 2, in the order the
        // user set.
        if (!properties.GetSelectState(i)) continue;
        const PDSA_PROPERTY* p = properties.GetItem(i);
        wrapper->StoreProperties(FieldName(properties, i).toUtf8().constData(), p ? p->id : 0,
                                 properties.GetAssignedFieldType(i), properties.GetSkip(i), k++);
    }
    return true;
}
