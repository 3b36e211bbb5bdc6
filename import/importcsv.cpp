/*
 * Imports a CSV file into a new database through six pages. Settings go into the CSVI_ variables
 * as they are made. The fields page reads the header line and the first data line into
 * CSVI_pColumns and keeps that array and the rows of its table in the same order, joined by row
 * numbers stored in the items. Edits and moves there change the array at once, and accept hands it
 * to the engine with the other settings. The fields page's destructor frees the array, so the
 * import must run while the wizard still exists.
 */
#include "importcsv.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>

#include <algorithm>
#include <cstdio>

#include "csv.h"
#include "enc.h"
#include "enginecall.h"
#include "fieldtype.h"
#include "fittexts.h"
#include "glb.h"
#include "globals.h"
#include "help.h"
#include "mnemonics.h"
#include "passtype.h"
#include "strres.h"

QString CSVI_oSourceFile;
QString CSVI_oTargetFile;
// Null until the fields page is first filled and again once that page is destroyed, so the static
// delegate callbacks test it.
CCSVPtrArray* CSVI_pColumns = nullptr;
char CSVI_cSeparator = ';';
CSV_LINEBREAK CSVI_nLineBreak = 0;
IMP255 CSVI_nIMP255 = IMP255_TRUNCATE;
u32 CSVI_nEncoding = ENC_INDEX_UTF8;
u32 CSVI_nLastPercent = 0;

namespace {

const u32 kReport = OSAL_KIND_CRITICAL | OSAL_BTN_OK;
// The widest a column of the field list starts, unless its heading needs more.
const int kMaxColumnWidth = 240;

enum : int { PAGE_WELCOME, PAGE_SOURCE, PAGE_OPTIONS, PAGE_FIELDS, PAGE_DESTINATION, PAGE_FINISH };
enum : int { COL_NAME, COL_SAMPLE, COL_TYPE, COL_MODE, COLUMNS };
enum : int { MAX_COLUMNS = 255 };

// The pass kind an entry's two flags stand for.
unsigned int PassKind(int entry)
{
    // The mark is read first: without it an entry is skipped whatever its skip flag says. With it,
    // the skip flag means mandatory and its absence an ordinary import. DelegateCallBackPass
    // writes the flags to match.
    if (!CSVI_pColumns->GetMark(entry))
        return PASS_SKIP;
    return CSVI_pColumns->GetSkip(entry) ? PASS_MANDATORY : PASS_IMPORT;
}

QString FromUtf8(const char* text) { return QString::fromUtf8(text ? text : ""); }

// The reader's last note in this run of the wizard: the fields page and the import read the
// same file, and the user hears of a place in it once.
struct {
    u32 note;
    u32 line;
    QString file;
} g_oLastNote;

// What the reader meets in a file and tells beside its failures: a quote that is never closed.
void TellReaderNote(u32 note, u32 line)
{
    if (note == g_oLastNote.note && line == g_oLastNote.line && CSVI_oSourceFile == g_oLastNote.file)
        return;
    g_oLastNote = {note, line, CSVI_oSourceFile};
    if (note == CSV_NOTE_OPEN_QUOTE)
        APP_Notice(APP_NOTICE_CSV_OPEN_QUOTE,
                   QCoreApplication::translate("CImportCSV",
                                               "Line %1 of the CSV file opens a quoted value that is never closed. "
                                               "Its text up to the end of the file is kept as the last field of that "
                                               "line; please check the file.")
                       .arg(line));
    else if (note == CSV_NOTE_QUOTE_TOO_LONG)
        APP_Notice(APP_NOTICE_CSV_QUOTE_TOO_LONG,
                   QCoreApplication::translate("CImportCSV",
                                               "The quoted value that begins in line %1 of the CSV file runs on past "
                                               "the longest line Quillbox reads; perhaps its closing quote is missing.")
                       .arg(line));
}

// The bytes of toUtf8 last only for this statement, so the result is a new array that its receiver
// owns.
char* CopyOf(const QString& text) { return GLB_CharToChar(text.toUtf8().constData()); }

}  // namespace

// ---- the wizard -----------------------------------------------------------------------------------

CImportCSV::CImportCSV(QWidget* parent) : QWizard(parent)
{
    setPage(PAGE_WELCOME, new CCSVIWelcome(this));
    setPage(PAGE_SOURCE, new CCSVISource(this));
    setPage(PAGE_OPTIONS, new CCSVIOptions(this));
    setPage(PAGE_FIELDS, new CCSVIFields(this));
    setPage(PAGE_DESTINATION, new CCSVIDestination(this));
    setPage(PAGE_FINISH, new CCSVIFinish(this));
    setStartId(PAGE_WELCOME);
    setWizardStyle(QWizard::ModernStyle);
    setOption(QWizard::HaveHelpButton, true);
    APP_SetWizardButtonTexts(this);
    setPixmap(QWizard::LogoPixmap, QPixmap(QStringLiteral(":/Quillbox/Resources/csvwbanner.png")));
    setWindowTitle(APP_Message(MSGID_CSV_IMPORT_WIZARD));
    connect(this, &QWizard::helpRequested, this, &CImportCSV::ShowHelp);
    // Cleared before the handler is set, so a new wizard tells a place again that an earlier one
    // had already told.
    g_oLastNote = {0, 0, QString()};
    CSV_SetNoteHandler(&TellReaderNote);
    // Long page texts and subtitles (the German ones above all) need more room than the pages ask for.
    GLB_FitWrappedTextsOnShow(this);
}

// Gives the bare file name without its folder, or null while no target is chosen; the copy passes
// to the caller.
char* CImportCSV::GetFileName()
{
    if (CSVI_oTargetFile.isEmpty())
        return nullptr;
    return CopyOf(QFileInfo(CSVI_oTargetFile).fileName());
}

void CImportCSV::ShowHelp()
{
    char page[64];
    std::snprintf(page, sizeof page, "%s/csvimport.html", STRRES_Language);
    GLB_oHelp.Help(page);
}

bool CImportCSV::ImportCallBack(unsigned int percent, const void* context)
{
    return CSVW_ProgressStep(percent, context, &CSVI_nLastPercent);
}

void CImportCSV::accept()
{
    // A database already under the target name is replaced only when the user agrees (and
    // then only once the import has succeeded).
    const QString target = CSVI_oTargetFile;
    const QByteArray name = QFileInfo(target).fileName().toUtf8();
    if (QFileInfo::exists(target) &&
        OSAL_Query(STRRES_Global, MSGID_DATABASE_ALREADY_EXISTS_OVERWRITE, name.constData(), OSAL_KIND_WARNING | OSAL_BTN_OK | OSAL_BTN_CANCEL) !=
            OSAL_BTN_OK)
        return;

    const QByteArray temp = GLB_oTempDir.toUtf8(), source = CSVI_oSourceFile.toUtf8(), database = target.toUtf8();
    // Declared outside the lambda, because m_nRecordCount is still read for the notice after the
    // run.
    CEngine engine(temp.constData(), true);
    bool cancelled = false;
    const bool imported =
        CSVW_RunWithProgress(this, MSGID_IMPORTING_CSV_FILE_WAIT, &CSVI_nLastPercent, &cancelled, [&](const void* context) {
            // CSVI_pColumns carries the result of the fields page: the order of the fields, their
            // new names and types, and which to skip or require.
            return engine.ImportDataBase(source.constData(), database.constData(), CSVI_cSeparator, &ImportCallBack,
                                         context, CSVI_pColumns, CSVI_nLineBreak, CSVI_nIMP255, CSVI_nEncoding);
        });
    if (!imported)
        return;  // shown by the engine; the user may change the settings or cancel
    if (cancelled)
        CSVW_Notice(CSVW_NOTICE_IMPORT_STOPPED,
                    QCoreApplication::translate(
                        "CImportCSV", "The import was stopped. The database %1 holds the records read so far: %2.")
                        .arg(QString::fromUtf8(name))
                        .arg(engine.m_nRecordCount));
    QDialog::accept();
}

// ---- welcome and finish ---------------------------------------------------------------------------

CCSVIWelcome::CCSVIWelcome(QWidget* parent) : CCSVTextPage(MSGID_WELCOME_CSV_TEXT_FILE_IMPORT, MSGID_ALLOWS_IMPORT_FORM_COMMA, parent) {}

CCSVIFinish::CCSVIFinish(QWidget* parent) : CCSVTextPage(MSGID_CONGRATULATION, MSGID_PRESSING_FINISH_BUTTON_START_IMPORT, parent) {}

// ---- source ---------------------------------------------------------------------------------------------

CCSVISource::CCSVISource(QWidget* parent) : CCSVFilePage(CSVI_oSourceFile, ".csv", parent)
{
    setupUi(this);
    setTitle(APP_Message(MSGID_CSV_IMPORT_STEP_1));
    setSubTitle(APP_Message(MSGID_SELECT_SOURCE_CSV_TEXT));
    ShowKept(IDCSource);
}

void CCSVISource::on_IDCBrowse_clicked() { Browse(IDCSource, false, MSGID_SELECT_DATABASE_SOURCE, MSGID_COMMA_SEPARATED_VALUES_CSV); }

void CCSVISource::on_IDCSource_textChanged(const QString& text) { NameEdited(text); }

// ---- options ---------------------------------------------------------------------------------------------

CCSVIOptions::CCSVIOptions(QWidget* parent)
    : CCSVOptionsPage(CSVI_cSeparator, CSVI_nLineBreak, CSVI_nEncoding, parent)
{
    setupUi(this);
    setTitle(APP_Message(MSGID_CSV_IMPORT_STEP_2));
    setSubTitle(APP_Message(MSGID_DEFINE_OPTIONS_IMPORT_OPERATION));
    // Filling the combo box here already raises currentIndexChanged, before the notice widgets
    // below exist; the slot therefore tests m_pNotUtf8.
    Prepare({IDCComma, IDCSemicolon, IDCTablulator, IDCDont, IDCBySpace, IDCByTab, IDCByCharacter, IDCCharacter,
             IDCHexValue, IDCEncoding});

    // Said below the character sets when UTF-8 is chosen for a file that is not UTF-8.
    m_pNotUtf8 = new QLabel(this);
    m_pNotUtf8->setObjectName(QStringLiteral("IDCNotUtf8"));
    m_pNotUtf8->setWordWrap(true);
    m_pUseWestern = new QPushButton(QCoreApplication::translate("CCSVIOptions", "&Use Latin-1"), this);
    m_pUseWestern->setObjectName(QStringLiteral("IDCUseWestern"));
    QHBoxLayout* notice = new QHBoxLayout;
    notice->addWidget(m_pNotUtf8, 1);
    notice->addWidget(m_pUseWestern, 0, Qt::AlignTop);
    gridLayout_2->addLayout(notice, gridLayout_2->rowCount(), 0, 1, 2);
    connect(m_pUseWestern, &QPushButton::clicked, this, [this] { IDCEncoding->setCurrentIndex(ENC_INDEX_LATIN1); });
    ShowUtf8Notice();
}

// QWizard calls this when the page is reached with Next, so a file changed on the source page is
// checked again.
void CCSVIOptions::initializePage()
{
    // The file chosen on the page before: where it stops being UTF-8, if it does.
    m_nNotUtf8Line = 0;
    if (!CSVI_oSourceFile.isEmpty()) {
        u32 line = 0;
        // A result of 0 says that the file is not UTF-8, and line names the place; otherwise the
        // stored line stays 0, which means no notice.
        if (CSV_CheckUTF8(CSVI_oSourceFile.toUtf8().constData(), &line) == 0)
            m_nNotUtf8Line = line;
    }
    ShowUtf8Notice();
}

void CCSVIOptions::ShowUtf8Notice()
{
    const bool show = m_nNotUtf8Line != 0 && CSVI_nEncoding == ENC_INDEX_UTF8;
    if (show)
        m_pNotUtf8->setText(QCoreApplication::translate("CCSVIOptions",
                                                        "This file is not UTF-8: line %1 holds bytes that are no UTF-8 "
                                                        "text. Files of Windows programs are mostly in the Western set, "
                                                        "\"Latin-1 / ISO8859_1\".")
                                .arg(m_nNotUtf8Line));
    m_pNotUtf8->setVisible(show);
    m_pUseWestern->setVisible(show);
}

void CCSVIOptions::on_IDCComma_toggled(bool checked) { SeparatorChosen(checked, ','); }
void CCSVIOptions::on_IDCSemicolon_toggled(bool checked) { SeparatorChosen(checked, ';'); }
void CCSVIOptions::on_IDCTablulator_toggled(bool checked) { SeparatorChosen(checked, '\t'); }
void CCSVIOptions::on_IDCDont_toggled(bool checked) { RuleChosen(checked, 0); }
void CCSVIOptions::on_IDCBySpace_toggled(bool checked) { RuleChosen(checked, 1); }
void CCSVIOptions::on_IDCByTab_toggled(bool checked) { RuleChosen(checked, 2); }
void CCSVIOptions::on_IDCByCharacter_toggled(bool checked) { RuleChosen(checked, 3); }
void CCSVIOptions::on_IDCCharacter_textChanged(const QString& text) { CharacterEdited(text); }
void CCSVIOptions::on_IDCEncoding_currentIndexChanged(int index)
{
    EncodingChosen(index);
    if (m_pNotUtf8)
        ShowUtf8Notice();
}

// ---- fields ------------------------------------------------------------------------------------------------

CCSVIFields::CCSVIFields(QWidget* parent) : QWizardPage(parent)
{
    setupUi(this);
    setTitle(APP_Message(MSGID_CSV_IMPORT_STEP_3));
    setSubTitle(APP_Message(MSGID_CHANGE_ORDER_FIELDS_APPEAR_DATABASE));
    m_pModel = new QStandardItemModel(0, COLUMNS, this);
    m_pModel->setHorizontalHeaderLabels(
        {APP_Message(MSGID_FIELD_NAME), APP_Message(MSGID_SAMPLE_CONTENT), APP_Message(MSGID_ASSIGNED_FIELD_TYPE), APP_Message(MSGID_IMPORT_MODE)});
    // Both get no parent, and a view does not own its delegates, so the destructor deletes them.
    m_pTypeDelegate = new CFieldType(&DelegateCallBackType, nullptr);
    m_pPassDelegate = new CPassType(&DelegateCallBackPass, nullptr);
    IDCList->setItemDelegateForColumn(COL_TYPE, m_pTypeDelegate);
    IDCList->setItemDelegateForColumn(COL_MODE, m_pPassDelegate);
    IDCList->setModel(m_pModel);
    IDCHelp->setToolTip(APP_Message(MSGID_CSV_FIELDS_HELP));
    // setModel gives the view a new selection model, so this connection has to come after it.
    connect(IDCList->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CCSVIFields::SelectionChanged);
    // This signal also comes from changes the page makes itself; m_bListReady tells them from the
    // user's.
    connect(m_pModel, &QStandardItemModel::itemChanged, this, &CCSVIFields::ItemHasChanged);
}

CCSVIFields::~CCSVIFields()
{
    IDCList->setItemDelegateForColumn(COL_TYPE, nullptr);
    IDCList->setItemDelegateForColumn(COL_MODE, nullptr);
    delete m_pModel;
    delete m_pTypeDelegate;
    delete m_pPassDelegate;
    // The pointer is cleared as well, so the next wizard makes an array of its own.
    if (CSVI_pColumns) {
        CSVI_pColumns->RemoveAll(false);
        delete CSVI_pColumns;
        CSVI_pColumns = nullptr;
    }
}

void CCSVIFields::initializePage()
{
    // Held false while rows are taken out and put in, so ItemHasChanged does not write to the
    // array meanwhile.
    m_bListReady = false;
    // removeRow frees the row's items.
    for (int row = m_pModel->rowCount() - 1; row >= 0; --row)
        m_pModel->removeRow(row);
    // Reads the file afresh on each call, so names, types and order set on an earlier visit give
    // way to the new reading.
    DeployList();
    // Every heading whole; a long sample does not push the other columns out of sight.
    GLB_FitColumns(IDCList, kMaxColumnWidth);
    m_bListReady = true;
}

void CCSVIFields::DeployList()
{
    if (CSVI_pColumns)
        CSVI_pColumns->RemoveAll(false);
    else
        CSVI_pColumns = new CCSVPtrArray;
    // After a failure no rows are made, even if header names were already read.
    if (!ReadInCSV())
        return;
    for (int i = 0; i < CSVI_pColumns->GetCount(); ++i)
        InsertItem(i);
    // The first row is selected so that SelectionChanged sets the current row and the two buttons.
    IDCList->selectionModel()->select(m_pModel->index(0, COL_NAME),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

bool CCSVIFields::ReadInCSV()
{
    if (!CSVI_pColumns)
        return false;
    const QByteArray path = CSVI_oSourceFile.toUtf8();
    // The reader raises when the file cannot be opened (MSGID_CANT_OPEN_CSV_FILE shown).
    return APP_EngineCall([&path]() -> bool {
        CCSVio reader(path.constData(), "rt", CSVI_cSeparator, CSVI_nEncoding);
        if (!reader.ReadLine()) {
            OSAL_Report(STRRES_Global, MSGID_SELECTED_CSV_FILE_SEEMS_EMPTY, nullptr, kReport);
            return false;
        }
        const u32 columns = reader.GetColumnCount();
        // 255 columns still pass, 256 are refused, before any entry is added.
        if (columns > MAX_COLUMNS) {
            OSAL_Report(STRRES_Global, MSGID_CSV_TOO_MANY_FIELDS, nullptr, kReport);
            return false;
        }
        for (u32 i = 0; i < columns; ++i)
            CSVI_pColumns->Add(GLB_CharToChar(reader.GetColumn(i)));
        if (!reader.ReadLine()) {
            // A failure of the reader has been shown; a file of a header alone says so.
            if (!reader.GetError())
                CSVW_Notice(CSVW_NOTICE_NO_DATA,
                            QCoreApplication::translate("CCSVIFields",
                                                        "The CSV file holds only a header line and no data lines."));
            return false;
        }
        // A data line may be shorter or longer than the header: with 5 names and 3 values two
        // entries get no sample, with 7 values the last two are not used.
        const u32 samples = std::min<u32>(reader.GetColumnCount(), static_cast<u32>(CSVI_pColumns->GetCount()));
        for (u32 i = 0; i < samples; ++i)
            delete[] CSVI_pColumns->SetContent(GLB_CharToChar(reader.GetColumn(i)), static_cast<int>(i));
        return true;
    });
}

void CCSVIFields::InsertItem(int row)
{
    const CSV_COLUMN* entry = CSVI_pColumns ? CSVI_pColumns->GetEntry(row) : nullptr;
    if (!entry)
        return;
    const unsigned int kind = PassKind(row);
    // A name the user gave wins over the header; this matters when Move rebuilds the row.
    QStandardItem* name = new QStandardItem(FromUtf8(entry->newName ? entry->newName : entry->header));
    // The row number is the index of the entry: ItemHasChanged and the delegates' callbacks find
    // the array entry by it. The delegate columns hold it as qlonglong, like the row the callbacks
    // take.
    name->setData(row, Qt::UserRole);
    QStandardItem* sample = new QStandardItem(FromUtf8(entry->sample));
    sample->setEditable(false);
    QStandardItem* type = new QStandardItem(m_pTypeDelegate->GetIcon(entry->type),
                                            FromUtf8(CSVI_pColumns->GetAssignedFieldName(row, &CEngine::GetAssignedFieldName)));
    type->setData(static_cast<qlonglong>(row), Qt::UserRole);
    QStandardItem* mode = new QStandardItem(*m_pPassDelegate->GetIcon(static_cast<int>(kind)),
                                            FromUtf8(CPassType::GetPassTypeReadable(kind)));
    mode->setData(static_cast<qlonglong>(row), Qt::UserRole);
    // The items are complete before they enter the model, so filling them raises no itemChanged.
    m_pModel->insertRow(row, {name, sample, type, mode});
}

// Setting data on items in the model raises itemChanged, so call this while m_bListReady is false.
void CCSVIFields::SetRowNumber(int row)
{
    m_pModel->item(row, COL_NAME)->setData(row, Qt::UserRole);
    for (int column : {COL_TYPE, COL_MODE})
        m_pModel->item(row, column)->setData(static_cast<qlonglong>(row), Qt::UserRole);
}

void CCSVIFields::DelegateCallBackType(long long row, unsigned int type)
{
    if (CSVI_pColumns)
        CSVI_pColumns->SetAssignedFieldType(static_cast<int>(row), static_cast<u8>(type & 0xFF));
}

void CCSVIFields::DelegateCallBackPass(long long row, unsigned int kind)
{
    if (!CSVI_pColumns || row < 0 || row >= CSVI_pColumns->GetCount() || kind >= PASS_KINDS)
        return;
    const int entry = static_cast<int>(row);
    // PASS_IMPORT sets the mark alone and PASS_MANDATORY both flags. PASS_SKIP clears the mark and
    // sets the skip flag, which PassKind then does not look at.
    CSVI_pColumns->SetMark(entry, kind != PASS_SKIP);
    CSVI_pColumns->SetSkip(entry, kind != PASS_IMPORT);
}

void CCSVIFields::ItemHasChanged(QStandardItem* item)
{
    // Only a name edited by the user goes on: type and mode reach the array through the delegates.
    if (!m_bListReady || !item || item->column() != COL_NAME || !CSVI_pColumns)
        return;
    const int entry = item->data(Qt::UserRole).toInt();
    if (entry < 0 || entry >= CSVI_pColumns->GetCount())
        return;
    // SetNew takes over the copy and returns the name held before, which is freed here.
    delete[] CSVI_pColumns->SetNew(CopyOf(item->text()), entry);
}

void CCSVIFields::SelectionChanged(const QItemSelection& selected, const QItemSelection&)
{
    // selected lists only what was newly selected, so it is empty when a selection merely ends,
    // for instance when its row is removed.
    const QModelIndexList indexes = selected.indexes();
    if (indexes.isEmpty()) {
        m_nCurrentRow = -1;
        IDCUp->setEnabled(false);
        IDCDown->setEnabled(false);
        return;
    }
    m_nCurrentRow = indexes.first().row();
    const int entries = CSVI_pColumns ? CSVI_pColumns->GetCount() : 0;
    IDCUp->setEnabled(m_nCurrentRow != 0);
    IDCDown->setEnabled(m_nCurrentRow != entries - 1);
}

void CCSVIFields::on_IDCUp_clicked()
{
    if (m_nCurrentRow < 1)
        return;
    Move(m_nCurrentRow, m_nCurrentRow - 1);
}

void CCSVIFields::on_IDCDown_clicked()
{
    // With 4 entries row 2 still moves, 2 + 2 not being above 4; row 3 is the last and stays.
    if (m_nCurrentRow < 0 || !CSVI_pColumns || m_nCurrentRow + 2 > CSVI_pColumns->GetCount())
        return;
    Move(m_nCurrentRow, m_nCurrentRow + 1);
}

// Moves the entry and row from one place to the neighbouring one; the neighbour takes the
// place left free, and every row's number stays its position.
void CCSVIFields::Move(int from, int to)
{
    m_bListReady = false;
    // Taking out the row can change the selection and with it m_nCurrentRow; from and to are
    // copies and keep their values.
    m_pModel->removeRow(from);
    // The entry is taken out before the insertion, so to counts in the shortened array. For A B C
    // D, a move from 1 to 2 leaves A C D and inserts B before 2: A C B D. A move to the last place
    // passes an index equal to the remaining count.
    CSVI_pColumns->InsertBefore(to, CSVI_pColumns->RemoveAt(from));
    // Needs the array already in its new order, because it builds the row from the entry at to.
    InsertItem(to);
    // The neighbour now stands at from, whichever way the move went: in the example C has gone
    // from 2 to 1.
    SetRowNumber(from);
    // Selecting the moved row lets SelectionChanged set m_nCurrentRow and the buttons anew, so
    // repeated clicks carry the same field on.
    IDCList->selectionModel()->select(m_pModel->index(to, COL_NAME),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_bListReady = true;
}

// ---- destination ------------------------------------------------------------------------------------------

CCSVIDestination::CCSVIDestination(QWidget* parent) : CCSVFilePage(CSVI_oTargetFile, ".qbd", parent)
{
    setupUi(this);
    setTitle(APP_Message(MSGID_CSV_IMPORT_STEP_4));
    setSubTitle(APP_Message(MSGID_SPECIFY_DESTINATION_DATABASE));
    // Both kept choices are shown again: the path through NameEdited, and the button of
    // CSVI_nIMP255, with IDCTruncate for whatever is neither skip nor cancel.
    ShowKept(IDCFileName);
    (CSVI_nIMP255 == IMP255_SKIP ? IDCSkip : CSVI_nIMP255 == IMP255_CANCEL ? IDCAbort : IDCTruncate)->setChecked(true);
}

void CCSVIDestination::on_IDCBrowse_clicked() { Browse(IDCFileName, true, MSGID_CSV_IMPORT_TARGET_CAPTION, MSGID_QUILLBOX_FILES_QBD_QBD); }

void CCSVIDestination::on_IDCFileName_textChanged(const QString& text) { NameEdited(text); }

// Only the button switched on writes; otherwise the order of the two toggled signals would decide
// which value stays.
void CCSVIDestination::on_IDCTruncate_toggled(bool checked)
{
    if (checked)
        CSVI_nIMP255 = IMP255_TRUNCATE;
}

void CCSVIDestination::on_IDCSkip_toggled(bool checked)
{
    if (checked)
        CSVI_nIMP255 = IMP255_SKIP;
}

void CCSVIDestination::on_IDCAbort_toggled(bool checked)
{
    if (checked)
        CSVI_nIMP255 = IMP255_CANCEL;
}
