/*
 * Edits the field table of an engine and asks for the name of the database file to go with it. The
 * rows of the list mirror the engine's table one to one, and both items of a row carry the address
 * of its descriptor. Names come back through ItemHasChanged and types through DelegateCallBack,
 * each written into the descriptor at once, while adding, deleting and moving change table and
 * list together. OK works out the full path and asks before an existing file is replaced.
 */
#include "fieldeditor.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "engine.h"
#include "fieldtype.h"
#include "fittexts.h"
#include "globals.h"
#include "messagetext.h"
#include "progress.h"
#include "strres.h"
#include "strres_ids.h"

namespace {

const QLatin1String kExtension(".qbd");

// The address travels as a plain integer, which FieldOfRow, ItemHasChanged and DelegateCallBack
// turn back into a pointer; a row must therefore go when its descriptor is deleted.
QVariant PointerData(CFieldDSC* field) { return QVariant::fromValue<qlonglong>(qlonglong(reinterpret_cast<intptr_t>(field))); }

// The UTF-8 bytes of a name, cut at a character boundary to what a descriptor holds.
QByteArray NameBytes(QString name)
{
    QByteArray bytes = name.toUtf8();
    // Takes whole characters off the end until the UTF-8 form fits. A character beyond the 16-bit
    // range is a pair of QChars, so both go together; chopping one would leave half a character.
    while (bytes.size() > int(ENG_MAX_NAME_TEXT)) {
        name.chop(name.size() >= 2 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
        bytes = name.toUtf8();
    }
    return bytes;
}

}  // namespace

CFieldEditor::CFieldEditor(QWidget* parent) : QDialog(parent)
{
    m_ui.setupUi(this);
    m_pModel = new QStandardItemModel(0, 2, this);
    m_pModel->setHorizontalHeaderLabels({APP_Message(MSGID_FIELD_NAME), APP_Message(MSGID_ASSIGNED_FIELD_TYPE)});
    m_ui.IDCList->setModel(m_pModel);
    m_pDelegate = new CFieldType(&CFieldEditor::DelegateCallBack, this);
    m_ui.IDCList->setItemDelegateForColumn(1, m_pDelegate);
    connect(m_ui.IDCList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CFieldEditor::SelectionChanged);
    connect(m_pModel, &QStandardItemModel::itemChanged, this, &CFieldEditor::ItemHasChanged);
    adjustSize();
    GLB_FitWrappedTextsOnShow(this);
}

CFieldEditor::~CFieldEditor()
{
    // The view lets go of the model before it is deleted. Deleting model and delegate here is
    // compatible with their having a parent, as Qt takes a deleted child off its parent's list.
    m_ui.IDCList->setModel(nullptr);
    delete m_pModel;
    delete m_pDelegate;
}

int CFieldEditor::FieldCount() const
{
    return m_pEngine && m_pEngine->GetFields() ? m_pEngine->GetFields()->GetCount() : 0;
}

void CFieldEditor::Init(CEngine* engine)
{
    m_pEngine = engine;
    DeployList();
    // Every heading and type whole, the list as wide as its columns.
    GLB_FitColumns(m_ui.IDCList, QWIDGETSIZE_MAX);
    GLB_WidenToColumns(m_ui.IDCList);
    m_bFilled = true;
    UpdateButtons();
}

void CFieldEditor::DeployList()
{
    CFieldsDSC* fields = m_pEngine ? m_pEngine->GetFields() : nullptr;
    if (!fields)
        return;
    for (int i = 0; i < fields->GetCount(); ++i)
        InsertItem(fields->GetField(i), i);
    // Selecting the first row also sets m_nSelectedRow, by way of SelectionChanged.
    if (m_pModel->rowCount() > 0)
        m_ui.IDCList->selectionModel()->select(m_pModel->index(0, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void CFieldEditor::InsertItem(CFieldDSC* field, int row)
{
    QStandardItem* name = new QStandardItem(QString::fromUtf8(field->GetName()));
    name->setData(PointerData(field), Qt::UserRole);
    const char* typeName = CEngine::GetAssignedFieldName(field->m_nType);
    QStandardItem* type = new QStandardItem(CFieldType::FieldTypeIcon(field->m_nType),
                                            QString::fromUtf8(typeName ? typeName : ""));
    type->setData(PointerData(field), Qt::UserRole);
    m_pModel->insertRow(row, {name, type});
}

CFieldDSC* CFieldEditor::FieldOfRow(int row) const
{
    QStandardItem* item = m_pModel->item(row, 0);
    return item ? reinterpret_cast<CFieldDSC*>(intptr_t(item->data(Qt::UserRole).toLongLong())) : nullptr;
}

void CFieldEditor::SelectRow(int row)
{
    const QModelIndex index = m_pModel->index(row, 0);
    m_ui.IDCList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
}

void CFieldEditor::DelegateCallBack(long long key, unsigned int value)
{
    // The key is the address InsertItem stored in the row; a key of 0 is ignored.
    if (CFieldDSC* field = reinterpret_cast<CFieldDSC*>(intptr_t(key)))
        field->m_nType = u8(value);
}

void CFieldEditor::SelectionChanged(const QItemSelection&, const QItemSelection&)
{
    const QModelIndexList rows = m_ui.IDCList->selectionModel()->selectedIndexes();
    m_nSelectedRow = rows.isEmpty() ? -1 : rows.first().row();
    UpdateButtons();
}

void CFieldEditor::UpdateButtons()
{
    const int count = FieldCount();
    const bool selected = m_nSelectedRow >= 0;
    // Add New appends without a selection; a table holds at most 255 fields.
    m_ui.IDCAdd->setEnabled(m_pEngine && count < int(ENG_MAX_FIELDS));
    m_ui.IDCDelete->setEnabled(selected);
    m_ui.IDCUp->setEnabled(selected && m_nSelectedRow > 0);
    // Down is off on the last row: with 3 fields that is row 2.
    m_ui.IDCDown->setEnabled(selected && m_nSelectedRow != count - 1);
}

void CFieldEditor::UpdateOk() { m_ui.okButton->setEnabled(FieldCount() >= 1 && !m_oFileName.isEmpty()); }

void CFieldEditor::ItemHasChanged(QStandardItem* item)
{
    // Only names in column 0 matter here, as types arrive through the delegate. m_bFilled is false
    // while the list is being filled or rearranged by the editor itself.
    if (!m_bFilled || !item || item->column() != 0)
        return;
    CFieldDSC* field = reinterpret_cast<CFieldDSC*>(intptr_t(item->data(Qt::UserRole).toLongLong()));
    if (!field)
        return;
    const QString text = item->text();
    if (!text.trimmed().isEmpty())
        field->SetName(NameBytes(text).constData());
    // An empty name is refused (the record editor tells a field by its name); a name too
    // long for the descriptor shows as it was stored.
    const QString stored = QString::fromUtf8(field->GetName());
    if (stored != text) {
        // Without this the corrected text would come back into this slot as a further change.
        m_bFilled = false;
        item->setText(stored);
        m_bFilled = true;
    }
}

void CFieldEditor::on_IDCAdd_clicked()
{
    CFieldsDSC* fields = m_pEngine ? m_pEngine->GetFields() : nullptr;
    if (!fields)
        return;
    CFieldDSC* field = new CFieldDSC(STRRES_GetStringResource(MSGID_NEW_FIELD, STRRES_Global));
    m_bFilled = false;
    // The new field goes in at the selected row, or at the end for -1; the returned index is used
    // for the list as well, which keeps both in step.
    const int index = fields->InsertField(field, m_nSelectedRow >= 0 ? m_nSelectedRow : -1);
    if (index < 0) {  // the table is full
        // A refused descriptor was not taken into the table and still belongs to this method.
        delete field;
        m_bFilled = true;
        UpdateButtons();
        return;
    }
    InsertItem(field, index);
    m_bFilled = true;
    // The new field is the selected one, so Delete, Up and Down act on what is highlighted.
    SelectRow(index);
    UpdateOk();
    UpdateButtons();
}

void CFieldEditor::on_IDCDelete_clicked()
{
    CFieldsDSC* fields = m_pEngine ? m_pEngine->GetFields() : nullptr;
    const int row = m_nSelectedRow;
    // With nothing selected the row is -1, for which the model has no item, so the result is null
    // and the slot ends.
    CFieldDSC* field = FieldOfRow(row);
    if (!fields || !field)
        return;
    m_bFilled = false;
    fields->RemoveField(field);
    m_pModel->removeRow(row);
    // The descriptor goes last, after neither the table nor a row refers to it.
    delete field;
    m_bFilled = true;
    UpdateOk();
    // Removing a row can leave a neighbour selected; clearing that keeps a second click on Delete
    // from taking the next field too.
    m_ui.IDCList->selectionModel()->clearSelection();
    m_nSelectedRow = -1;
    UpdateButtons();
}

void CFieldEditor::MoveSelected(int step)
{
    CFieldsDSC* fields = m_pEngine ? m_pEngine->GetFields() : nullptr;
    const int row = m_nSelectedRow;
    const int target = row + step;
    CFieldDSC* field = FieldOfRow(row);
    if (!fields || !field || target < 0 || target >= fields->GetCount())
        return;
    m_bFilled = false;
    // The field is taken out before it is put back, so target counts in the shortened table.
    // Moving A down in A, B, C leaves B, C, and inserting at 1 gives B, A, C.
    fields->RemoveField(field);
    m_pModel->removeRow(row);
    fields->InsertField(field, target);
    InsertItem(field, target);
    SelectRow(target);
    m_bFilled = true;
}

void CFieldEditor::on_IDCUp_clicked() { MoveSelected(-1); }

void CFieldEditor::on_IDCDown_clicked() { MoveSelected(1); }

void CFieldEditor::on_IDCFileName_textChanged(const QString& text)
{
    // Outer blanks go and inner runs of them shrink to one, so a name of blanks alone counts as
    // empty and leaves OK disabled.
    m_oFileName = text.simplified();
    UpdateOk();
}

void CFieldEditor::on_IDCBrowse_clicked()
{
    const QString name = QFileDialog::getSaveFileName(this, APP_Message(MSGID_SAVE_DATABASE_FILE), GLB_oPath, APP_Message(MSGID_QUILLBOX_FILES_QBD_QBD));
    if (name.isEmpty())
        return;
    m_oBrowsed = name;
    m_ui.IDCFileName->setText(name);
}

void CFieldEditor::accept()
{
    QString name = m_oFileName;
    if (name.isEmpty() || FieldCount() < 1)
        return;
    // The test ignores case, so "team.QBD" stays as it is while "team" becomes "team.qbd".
    if (!name.endsWith(kExtension, Qt::CaseInsensitive))
        name += kExtension;
    // Only '/' separates folders; a name without a folder, or a relative one, lies in the
    // default folder.
    if (!name.startsWith(QLatin1Char('/')))
        name = GLB_oPath + QLatin1Char('/') + name;
    // An existing file is replaced only when the user said so: in Browse's dialog for the
    // very path it returned, else here.
    const bool confirmed = !m_oBrowsed.isEmpty() && name == m_oBrowsed;
    if (!confirmed && QFileInfo::exists(name)) {
        // The question shows only the file name, the part behind the last slash.
        const QByteArray shown = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1).toUtf8();
        const u32 answer = OSAL_Query(STRRES_Global, MSGID_DATABASE_ALREADY_EXISTS_OVERWRITE, shown.constData(),
                                      OSAL_KIND_WARNING | OSAL_BTN_OK | OSAL_BTN_CANCEL);
        if (answer == OSAL_BTN_CANCEL || answer == 0)
            return;  // the name stays as typed; a further OK completes and asks again
    }
    m_oFileName = name;
    QDialog::accept();
}
