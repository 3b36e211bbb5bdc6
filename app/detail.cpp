/*
 * Edits one record as a flat list of lines, where a head row opens a field and the rows down to
 * the next head continue it. SetDetail fills the model once; after that the rows hold the text
 * being edited until on_IDCSave_clicked gathers them into m_pNewRecord. Commands work on
 * m_nSelectedRow and the extent CalculateContentSize derived from it, so a command that changes
 * rows must end in SyncSelection, directly or through SelectRow or Changed. While the editor
 * itself alters rows it raises m_nUpdating, which keeps ItemHasChanged from counting that as
 * typing.
 */
#include "detail.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QStandardItemModel>

#include <cstring>
#include <string>
#include <vector>

#include "dialing.h"
#include "enc.h"
#include "engine.h"
#include "fieldtype.h"
#include "glb.h"
#include "globals.h"
#include "messagetext.h"
#include "osal.h"
#include "strres.h"
#include "strres_ids.h"

namespace {

// The context-menu actions in menu order: text and status tip.
const struct {
    u32 text;
    u32 tip;
} kActions[5] = {
    {MSGID_CU_T_LINE, MSGID_CUT_SELECTIONS_LINE_CONTENTS},
    {MSGID_C_UT_ALL_LINES, MSGID_CUT_ALL_LINES_BELONGING},
    {MSGID_COPY_LINE, MSGID_COPY_SELECTIONS_CONTENTS_CLIPBOARD},
    {MSGID_C_OPY_ALL_LINES, MSGID_COPY_ALL_LINES_BELONGING},
    {MSGID_PASTE, MSGID_PASTE_CLIPBOARDS_CONTENTS_INTO}};
// These index both kActions and m_pActions, so a new action must take the same place in the table,
// in this enum and in the menu.
enum { ACT_CUT, ACT_CUTALL, ACT_COPY, ACT_COPYALL, ACT_PASTE };

// A stored field holds at most 255 bytes with its NUL.
enum : int { DETAIL_FIELD_ROOM = 255 };

}  // namespace

CDetail::CDetail(QWidget* parent)
    : QDialog(parent), m_pNewRecord(nullptr), m_pEngine(nullptr), m_pRecord(nullptr), m_bChanged(false),
      m_bFilled(false), m_bReadOnly(false), m_nSelectedRow(-1), m_nByteCount(-1), m_nLineCount(-1),
      m_nFirstRow(-1), m_nUpdating(0)
{
    m_ui.setupUi(this);
    // The counter text from the form is kept because UpdateNumberOfChars shows it again whenever
    // no line is selected.
    m_oInitialCounter = m_ui.IDCSize->text();

    m_pModel = new QStandardItemModel(0, 2, this);
    m_pModel->setHorizontalHeaderLabels({APP_Message(MSGID_FIELD), APP_Message(MSGID_CONTENT)});
    // Setting the model gives the view a new selection model, so the connection to
    // selectionChanged below has to come after this line.
    m_ui.IDCTable->setModel(m_pModel);
    m_oContinuationIcon = QIcon(QStringLiteral(":/Quillbox/Resources/type_add.png"));

    for (int i = 0; i < 5; ++i) {
        m_pActions[i] = new QAction(APP_Message(kActions[i].text), this);
        m_pActions[i]->setStatusTip(APP_Message(kActions[i].tip));
    }
    connect(m_pModel, &QStandardItemModel::itemChanged, this, &CDetail::ItemHasChanged);
    connect(m_ui.IDCTable->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CDetail::SelectionChanged);
    connect(m_pActions[ACT_CUT], &QAction::triggered, this, &CDetail::Cut);
    connect(m_pActions[ACT_CUTALL], &QAction::triggered, this, &CDetail::CutAll);
    connect(m_pActions[ACT_COPY], &QAction::triggered, this, &CDetail::Copy);
    connect(m_pActions[ACT_COPYALL], &QAction::triggered, this, &CDetail::CopyAll);
    connect(m_pActions[ACT_PASTE], &QAction::triggered, this, &CDetail::Paste);
    connect(m_ui.IDCTable, &QWidget::customContextMenuRequested, this, &CDetail::ShowTreeContextMenu);
    addAction(m_pActions[ACT_CUT]);
    addAction(m_pActions[ACT_COPY]);
    addAction(m_pActions[ACT_PASTE]);
    resize(size().expandedTo(sizeHint()));
}

CDetail::~CDetail() = default;

void CDetail::SetDetail(CEngine* engine, CRecord* record, bool readOnly)
{
    m_pEngine = engine;
    m_pRecord = record;
    m_bReadOnly = readOnly;
    if (readOnly)
        m_ui.IDCTable->setSelectionMode(QAbstractItemView::NoSelection);

    // Descriptors lead and the record follows: the two are paired by position, not by name. A
    // record with two fields under a table of three descriptors fills two heads and gets an empty
    // line for the third.
    CFieldsDSC* fields = engine ? engine->GetFields() : nullptr;
    RECORD_FIELD* field = record ? record->GetFirstField() : nullptr;
    int row = 0;
    for (CFieldDSC* d = fields ? fields->GetFirstField() : nullptr; d; d = fields->GetNextField()) {
        if (field) {
            // The field's bytes behind its length byte, up to the NUL (never past its length).
            const std::string text(field->text, strnlen(field->text, field->length));
            row = InsertField(row, text.c_str(), d->GetName(), d->m_nType, false);
            field = record->GetNextField();
        } else {
            InsertContent(row, "", d->GetName(), false, d->m_nType, false, false);
            ++row;
        }
    }
    // Record fields behind the last descriptor are neither shown nor saved again.

    m_ui.IDCViewall->setChecked(record == nullptr);
    m_ui.IDCTable->resizeColumnToContents(0);
    // Set last, so that nothing done to the items while filling can mark the record as changed.
    m_bFilled = true;
}

// ---- rows ------------------------------------------------------------------------------

bool CDetail::IsHead(int row) const
{
    const QStandardItem* item = m_pModel->item(row, 0);
    return item && item->data(DETAIL_ROLE_HEAD).toBool();
}

QString CDetail::LineText(int row) const
{
    const QStandardItem* item = m_pModel->item(row, 1);
    return item ? item->text() : QString();
}

// Splits the text at line feeds and hands each line that is kept to InsertContent. Loaded text
// "a\n\nb\n" gives the pieces "a", "", "b" and "", of which the middle blank is dropped and three
// rows remain; pasted, the same text gives only "a" and "b". A paste starts out as a continuation,
// so it never opens a field of its own.
int CDetail::InsertField(int row, const char* text, const char* name, unsigned char type, bool paste)
{
    // The lines, each without blanks and tabs around it.
    std::vector<std::string> pieces;
    const std::string all = text ? text : "";
    size_t start = 0;
    for (;;) {
        const size_t end = all.find('\n', start);
        std::string piece = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        GLB_cvs(GLB_CVS_BOTH, piece.c_str(), &piece[0], GLB_CVS_NOLIMIT);
        // The trimming works inside the string's own buffer and leaves its size alone, so the size
        // is cut back to the NUL here; otherwise empty() below would miss a line of blanks.
        piece.resize(strlen(piece.c_str()));
        pieces.push_back(piece);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }

    // Empty lines are dropped, but for the last one of a field that is not pasted: so a
    // field always gets its head, and a final line feed survives as an empty last line.
    bool continuation = paste;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const bool last = i + 1 == pieces.size();
        if (pieces[i].empty() && (!last || paste))
            continue;
        InsertContent(row, pieces[i].c_str(), continuation ? "" : name, continuation, type, paste, paste);
        continuation = true;
        ++row;
    }
    return row;
}

void CDetail::InsertContent(int row, const char* text, const char* name, bool continuation, unsigned char type,
                            bool neverHide, bool paste)
{
    // The extent of the selected field, as last computed by SyncSelection; it is what tells a
    // paste which rows belong to that field.
    const int first = m_nFirstRow;
    const int lines = m_nLineCount;
    const QString line = QString::fromUtf8(text ? text : "");

    // A pasted line fills an empty line of the selected field in its place.
    if (paste && first >= 0 && row >= first && row < first + lines && row < m_pModel->rowCount() &&
        LineText(row).isEmpty()) {
        m_pModel->item(row, 1)->setText(line);
        // The filled line may have been hidden for being empty, and now it has something to show.
        m_ui.IDCTable->setRowHidden(row, QModelIndex(), false);
        return;
    }

    QStandardItem* head = new QStandardItem(continuation ? QString() : QString::fromUtf8(name ? name : ""));
    head->setData(int(type), DETAIL_ROLE_TYPE);
    head->setData(!continuation, DETAIL_ROLE_HEAD);
    head->setEditable(false);
    head->setIcon(continuation ? m_oContinuationIcon : CFieldType::FieldTypeIcon(type));
    QStandardItem* content = new QStandardItem(line);
    content->setEditable(!m_bReadOnly);
    m_pModel->insertRow(row, QList<QStandardItem*>{head, content});

    // A line pasted before the selected field's head becomes the head.
    if (paste && row == first) {
        // The clone carries name, icon, type and head mark up to the new row, and the old head is
        // then stripped of all but its type. Exactly one head per field must remain, or a save
        // would split the field in two or join it to the one before.
        QStandardItem* former = m_pModel->item(row + 1, 0);
        m_pModel->setItem(row, 0, former->clone());
        former->setText(QString());
        former->setIcon(m_oContinuationIcon);
        former->setData(false, DETAIL_ROLE_HEAD);
    }

    // Empty lines are hidden only when an existing record is shown; a new record needs them all
    // visible to be filled in. Added and pasted lines pass neverHide, since the user is about to
    // work on them.
    if (line.isEmpty() && m_pRecord && !neverHide)
        m_ui.IDCTable->setRowHidden(row, QModelIndex(), true);
}

// Keeps the number of heads unchanged in each of its cases. Fields are matched to descriptors by
// position when a record is loaded, so a lost head would shift the fields behind it under the
// wrong names.
bool CDetail::DeleteRow(int row)
{
    if (row < 0 || row >= m_pModel->rowCount())
        return false;
    if (!IsHead(row)) {
        m_pModel->removeRow(row);
        return true;
    }
    if (row + 1 < m_pModel->rowCount() && !IsHead(row + 1)) {
        // The next line becomes the head: it takes the name, icon and type code.
        QStandardItem* head = m_pModel->takeItem(row, 0);
        // Taking the item out first hands it over without destroying it; the row removed next then
        // no longer holds it.
        m_pModel->setItem(row + 1, 0, head);
        m_pModel->removeRow(row);
        return true;
    }
    // A field keeps at least one line.
    if (LineText(row).isEmpty())
        return false;
    m_pModel->item(row, 1)->setText(QString());
    return true;
}

// Counts from row down to the next head, then from row up to its own head. For a field on rows 4
// to 6 with row 5 given, the first loop counts rows 5 and 6, the second adds row 4, and the extent
// is first row 4 with 3 lines. A row outside the model sets all three values to -1.
void CDetail::CalculateContentSize(int row)
{
    const int rows = m_pModel->rowCount();
    if (row < 0 || row >= rows) {
        m_nByteCount = m_nLineCount = m_nFirstRow = -1;
        return;
    }
    m_nByteCount = 0;
    m_nLineCount = 0;
    for (int r = row; r < rows && (r == row || !IsHead(r)); ++r) {
        m_nByteCount += LineText(r).toUtf8().size();
        ++m_nLineCount;
    }
    // On the head itself nothing lies above that belongs to the field, so the count is already
    // complete.
    if (IsHead(row) || row == 0) {
        m_nFirstRow = row;
        return;
    }
    int r = row - 1;
    for (; r >= 0; --r) {
        m_nByteCount += LineText(r).toUtf8().size();
        ++m_nLineCount;
        if (IsHead(r))
            break;
    }
    m_nFirstRow = r < 0 ? 0 : r;
}

void CDetail::UpdateNumberOfChars()
{
    if (m_nByteCount < 0 || m_nLineCount < 0) {
        m_ui.IDCSize->setText(m_oInitialCounter);
        return;
    }
    // The lines' bytes, a line feed between two lines and the NUL must fit the field.
    const int left = DETAIL_FIELD_ROOM - m_nByteCount - m_nLineCount;
    char* text = left < 0 ? STRRES_GetStringResourceVAList(MSGID_CHARS_LEFT, STRRES_Global, "<span style=\"color:#ff0000\">", left,
                                                           "</span>")
                          : STRRES_GetStringResourceVAList(MSGID_CHARS_LEFT, STRRES_Global, "", left, "");
    m_ui.IDCSize->setText(QString::fromUtf8(text ? text : ""));
    // The formatted text is an array that belongs to this method; fromUtf8 has already copied it.
    delete[] text;
}

// Turns the gathered text into the stored form: a length byte that counts the NUL, the text, the
// NUL. At most 254 text bytes pass the cut, so the length byte reaches 255 at most and the buffer
// of 256 is just filled.
void CDetail::AddToRecord(QString& text)
{
    if (!m_pNewRecord)
        return;
    const QByteArray utf8 = text.toUtf8();
    // Cut at a character boundary: a character that would cross the limit goes whole.
    const int n = int(ENC_UTF8CutLength(utf8.constData(), size_t(utf8.size()), DETAIL_FIELD_ROOM - 1));
    unsigned char buffer[1 + DETAIL_FIELD_ROOM];
    buffer[0] = static_cast<unsigned char>(n + 1);
    memcpy(buffer + 1, utf8.constData(), size_t(n));
    buffer[1 + n] = 0;
    m_pNewRecord->AddField(reinterpret_cast<const RECORD_FIELD*>(buffer));
}

// ---- selection and changes ---------------------------------------------------------------

void CDetail::SyncSelection()
{
    const QModelIndexList selected = m_ui.IDCTable->selectionModel()->selectedIndexes();
    const bool any = !selected.isEmpty() && !m_bReadOnly;
    if (any) {
        m_nSelectedRow = selected.first().row();
        CalculateContentSize(m_nSelectedRow);
        const int type = m_pModel->item(m_nSelectedRow, 0)->data(DETAIL_ROLE_TYPE).toInt();
        m_ui.IDCMakeCall->setEnabled((GLB_nPhoneDevice == 1 || GLB_nPhoneDevice == 2) && type == FIELD_TYPE_PHONE);
        m_ui.IDCSendEmail->setEnabled(type == FIELD_TYPE_EMAIL);
    } else {
        m_nSelectedRow = m_nByteCount = m_nLineCount = m_nFirstRow = -1;
        m_ui.IDCMakeCall->setEnabled(false);
        m_ui.IDCSendEmail->setEnabled(false);
    }
    m_ui.IDCAdd->setEnabled(any);
    m_ui.IDCDelete->setEnabled(any);
    m_ui.IDCSendSMS->setEnabled(false);
    UpdateNumberOfChars();
}

void CDetail::SelectionChanged(const QItemSelection&, const QItemSelection&) { SyncSelection(); }

void CDetail::SelectRow(int row)
{
    QItemSelectionModel* selection = m_ui.IDCTable->selectionModel();
    selection->clearSelection();
    if (row >= 0 && row < m_pModel->rowCount()) {
        const QModelIndex index = m_pModel->index(row, 0);
        selection->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // NoUpdate moves the current line, where the keyboard acts, without touching the selection
        // just made.
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    // Called outright because no signal comes when the selection did not change, as for -1 with
    // nothing selected, though the rows and extent may have.
    SyncSelection();
}

void CDetail::SelectAfterRemoval(int row)
{
    const int rows = m_pModel->rowCount();
    for (int r = row; r < rows; ++r) {
        if (!m_ui.IDCTable->isRowHidden(r, QModelIndex())) {
            SelectRow(r);
            return;
        }
    }
    // Starts one above the removed place, or at the last row if the model has become shorter than
    // that. With no visible line left, nothing is selected.
    for (int r = qMin(row, rows) - 1; r >= 0; --r) {
        if (!m_ui.IDCTable->isRowHidden(r, QModelIndex())) {
            SelectRow(r);
            return;
        }
    }
    SelectRow(-1);
}

void CDetail::Changed()
{
    if (!m_bChanged) {
        m_bChanged = true;
        m_ui.IDCSave->setEnabled(true);
    }
    // Runs even when the record already counts as changed, since each edit alters the bytes left.
    SyncSelection();
}

void CDetail::ItemHasChanged(QStandardItem*)
{
    if (!m_bFilled || m_nUpdating > 0 || m_bReadOnly)
        return;
    Changed();
}

// ---- commands ----------------------------------------------------------------------------

void CDetail::on_IDCViewall_clicked()
{
    const bool all = m_ui.IDCViewall->isChecked();
    for (int r = 0; r < m_pModel->rowCount(); ++r)
        m_ui.IDCTable->setRowHidden(r, QModelIndex(), !all && LineText(r).isEmpty());
}

void CDetail::on_IDCAdd_clicked()
{
    if (m_nSelectedRow < 0)
        return;
    const int row = m_nSelectedRow;
    // The new line takes over the type of the selected one, so a second line in a phone field can
    // be dialled as well.
    const unsigned char type =
        static_cast<unsigned char>(m_pModel->item(row, 0)->data(DETAIL_ROLE_TYPE).toInt());
    ++m_nUpdating;
    InsertContent(row + 1, "", "", true, type, true, false);
    --m_nUpdating;
    SelectRow(row + 1);
    Changed();
}

void CDetail::on_IDCDelete_clicked()
{
    if (m_nSelectedRow < 0)
        return;
    // The line goes to the clipboard before it is removed, which is why Cut can simply call this
    // slot.
    Copy();
    // Kept in a local, because removing the row can change the selection and with it
    // m_nSelectedRow.
    const int row = m_nSelectedRow;
    ++m_nUpdating;
    const bool changed = DeleteRow(row);
    --m_nUpdating;
    SelectAfterRemoval(row);
    if (changed)
        Changed();
}

void CDetail::Cut() { on_IDCDelete_clicked(); }

void CDetail::Copy()
{
    if (m_nSelectedRow < 0)
        return;
    QGuiApplication::clipboard()->setText(LineText(m_nSelectedRow));
}

void CDetail::CopyAll()
{
    if (m_nSelectedRow < 0)
        return;
    QStringList lines;
    for (int r = m_nFirstRow; r < m_nFirstRow + m_nLineCount; ++r)
        lines << LineText(r);
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

void CDetail::CutAll()
{
    if (m_nSelectedRow < 0)
        return;
    CopyAll();
    const int first = m_nFirstRow;
    const int lines = m_nLineCount;
    bool changed = false;
    ++m_nUpdating;
    // From the bottom up, so the rows still to be handled keep their numbers. For rows 4 to 6,
    // rows 6 and 5 are removed and row 4, by then the field's only line, is merely emptied.
    for (int r = first + lines - 1; r >= first; --r)
        changed = DeleteRow(r) || changed;
    --m_nUpdating;
    SelectRow(first);
    if (changed)
        Changed();
}

void CDetail::Paste()
{
    if (m_nSelectedRow < 0)
        return;
    const QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
    const int row = m_nSelectedRow;
    ++m_nUpdating;
    // An unchanged row number means that the clipboard held nothing but blank lines, so the record
    // does not count as changed.
    const int behind = InsertField(row, text.constData(), "", 0, true);
    --m_nUpdating;
    if (behind != row)
        Changed();
    else
        SyncSelection();
}

void CDetail::ShowTreeContextMenu(const QPoint& pos)
{
    if (!m_ui.IDCTable->indexAt(pos).isValid())
        return;
    QMenu menu(this);
    for (QAction* action : m_pActions)
        menu.addAction(action);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    m_pActions[ACT_PASTE]->setEnabled(data && data->hasText());
    menu.exec(m_ui.IDCTable->viewport()->mapToGlobal(pos));
}

void CDetail::FinishEdit()
{
    // The open line editor hands its text to the model when it loses the focus.
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus != m_ui.IDCTable && m_ui.IDCTable->isAncestorOf(focus))
        m_ui.IDCTable->setFocus();
}

void CDetail::on_IDCSave_clicked()
{
    if (m_bReadOnly)
        return;
    FinishEdit();
    // A second save in the same session replaces the record of the first, so the caller finds only
    // the latest.
    delete m_pNewRecord;
    m_pNewRecord = new CRecord(m_pEngine ? &m_pEngine->m_oSecurity : nullptr);

    // One field per head line, in row order: its lines joined by line feeds.
    QString gathered;
    const int rows = m_pModel->rowCount();
    for (int r = 0; r < rows; ++r) {
        if (IsHead(r)) {
            // A head closes the field before it, and row 0 has none before it. Rows "a" (head),
            // "b", "c" (head) store "a\nb" on reaching "c", and "c" itself after the loop.
            if (r != 0)
                AddToRecord(gathered);
            gathered = LineText(r);
        } else {
            gathered += QLatin1Char('\n') + LineText(r);
        }
    }
    if (rows > 0)
        AddToRecord(gathered);

    m_bChanged = false;
    m_ui.IDCSave->setEnabled(false);
}

void CDetail::on_IDCMakeCall_clicked()
{
    if (m_nSelectedRow < 0)
        return;
    const QString number = LineText(m_nSelectedRow);
    if (GLB_nPhoneDevice == 2) {
        CDialing dialing(this);  // over the editor that dials
        // The first row's text goes along with the number, whichever field the number is in.
        dialing.Dial(LineText(0), number);
        dialing.exec();
    } else if (GLB_nPhoneDevice == 1) {
        CDialing::DialByDesktop(number);
    }
}

void CDetail::on_IDCSendEmail_clicked()
{
    if (m_nSelectedRow < 0)
        return;
    const QByteArray address = LineText(m_nSelectedRow).trimmed().toUtf8();
    if (!GLB_IsEmail(address.constData()))
        return;
    OSAL_SendEMAIL(address.constData(), nullptr, nullptr, nullptr, 0);
}

// ---- closing -----------------------------------------------------------------------------

void CDetail::accept()
{
    // Has to come before m_bChanged is tested: text still in an open line editor sets that flag
    // only once it reaches the model.
    FinishEdit();
    // Only while the database is still open is there anything to save the changes to.
    if (m_bChanged && !m_bReadOnly && m_pEngine && m_pEngine == GLB_pEngine &&
        OSAL_Query(STRRES_Global, MSGID_CHANGES_WANT_SAVE_THEM, nullptr, OSAL_BTN_YES | OSAL_BTN_NO) == OSAL_BTN_YES)
        on_IDCSave_clicked();
    QDialog::accept();
}

// Escape and the window's close button arrive here, so they ask about unsaved changes too. The
// dialog result is therefore Accepted in any case, and a save shows only in m_pNewRecord.
void CDetail::reject() { accept(); }
