/*
 * Walks the user through five pages and then exports a database to a CSV file. The pages write
 * their choices into the CSVE_ variables as they change, and accept reads them when Finish is
 * pressed, so no data is handed from page to page. accept asks about an existing target, runs the
 * engine behind a progress dialog and closes the wizard only after success. During the run the
 * engine calls the static ExportCallBack, which has no object and therefore works through its
 * context and CSVE_nLastPercent.
 */
#include "exportcsv.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

#include "enc.h"
#include "engine.h"
#include "fittexts.h"
#include "globals.h"
#include "help.h"
#include "mnemonics.h"
#include "strres.h"

QString CSVE_oSourceFile;
QString CSVE_oTargetFile;
char CSVE_cSeparator = ';';
CSV_LINEBREAK CSVE_nLineBreak = 1;
u32 CSVE_nEncoding = ENC_INDEX_UTF8;
u32 CSVE_nLastPercent = 0;

namespace {

// The nextId overrides in the header return these values as plain numbers (welcome 1, source 2,
// options 3, destination 4), so a page inserted or moved has to be changed in both places.
enum : int { PAGE_WELCOME, PAGE_SOURCE, PAGE_OPTIONS, PAGE_DESTINATION, PAGE_FINISH };

}  // namespace

CExportCSV::CExportCSV(QWidget* parent) : QWizard(parent)
{
    // The page constructors already read the CSVE_ variables, which outlive the wizard; that is
    // how the last run's paths and options come back.
    setPage(PAGE_WELCOME, new CCSVEWelcome(this));
    setPage(PAGE_SOURCE, new CCSVESource(this));
    setPage(PAGE_OPTIONS, new CCSVEOptions(this));
    setPage(PAGE_DESTINATION, new CCSVEDestination(this));
    setPage(PAGE_FINISH, new CCSVEFinish(this));
    setStartId(PAGE_WELCOME);
    setWizardStyle(QWizard::ModernStyle);
    setOption(QWizard::HaveHelpButton, true);
    APP_SetWizardButtonTexts(this);
    setPixmap(QWizard::LogoPixmap, QPixmap(QStringLiteral(":/Quillbox/Resources/csvwbanner.png")));
    setWindowTitle(APP_Message(MSGID_CSV_EXPORT_WIZARD));
    connect(this, &QWizard::helpRequested, this, &CExportCSV::ShowHelp);
    // Long page texts and subtitles (the German ones above all) need more room than the pages ask for.
    GLB_FitWrappedTextsOnShow(this);
}

void CExportCSV::ShowHelp()
{
    char page[64];
    std::snprintf(page, sizeof page, "%s/csvexport.html", STRRES_Language);
    GLB_oHelp.Help(page);
}

bool CExportCSV::ExportCallBack(unsigned int percent, const void* context)
{
    return CSVW_ProgressStep(percent, context, &CSVE_nLastPercent);
}

void CExportCSV::accept()
{
    const QString target = CSVE_oTargetFile;
    const QByteArray name = QFileInfo(target).fileName().toUtf8();
    // Any answer but Yes leaves the method before the engine exists, with the wizard open and its
    // settings unchanged.
    if (QFileInfo::exists(target) &&
        OSAL_Query(STRRES_Global, MSGID_OVERWRITE, name.constData(), OSAL_KIND_QUESTION | OSAL_BTN_YES | OSAL_BTN_NO) !=
            OSAL_BTN_YES)
        return;

    // Named arrays, because the engine gets bare pointers into them; temporaries would be gone
    // before the export runs.
    const QByteArray temp = GLB_oTempDir.toUtf8(), csv = target.toUtf8(), database = CSVE_oSourceFile.toUtf8();
    CEngine engine(temp.constData(), false);
    bool cancelled = false;
    const bool exported =
        CSVW_RunWithProgress(this, MSGID_EXPORTING_DATABASE_WAIT, &CSVE_nLastPercent, &cancelled, [&](const void* context) {
            return engine.ExportDataBase(csv.constData(), database.constData(), CSVE_cSeparator, &ExportCallBack,
                                         context, CSVE_nLineBreak, CSVE_nEncoding);
        });
    if (!exported)
        return;  // shown by the engine; the user may change the settings or cancel
    // Abort is not a failure: exported is then true and cancelled tells the difference, so the
    // wizard closes after the notice.
    if (cancelled)
        CSVW_Notice(CSVW_NOTICE_EXPORT_STOPPED,
                    QCoreApplication::translate(
                        "CExportCSV", "The export was stopped. The CSV file %1 holds only the records written so far.")
                        .arg(QString::fromUtf8(name)));
    QDialog::accept();
}

CCSVEWelcome::CCSVEWelcome(QWidget* parent) : CCSVTextPage(MSGID_WELCOME_CSV_TEXT_FILE, MSGID_ALLOWS_EXPORT_INTO_TEXT, parent) {}

CCSVEFinish::CCSVEFinish(QWidget* parent) : CCSVTextPage(MSGID_CONGRATULATION, MSGID_PRESSING_FINISH_BUTTON_START, parent) {}

CCSVESource::CCSVESource(QWidget* parent) : CCSVFilePage(CSVE_oSourceFile, ".qbd", parent)
{
    setupUi(this);
    setTitle(APP_Message(MSGID_CSV_EXPORT_STEP_1));
    setSubTitle(APP_Message(MSGID_SELECT_SOURCE_QUILLBOX_DATABASE));
    // Only after setupUi does IDCSource exist and is its textChanged slot connected, so the kept
    // path is completed like a typed one.
    ShowKept(IDCSource);
}

void CCSVESource::on_IDCBrowse_clicked() { Browse(IDCSource, false, MSGID_SELECT_DATABASE_SOURCE, MSGID_QUILLBOX_FILES_QBD_QBD); }

void CCSVESource::on_IDCSource_textChanged(const QString& text) { NameEdited(text); }

CCSVEOptions::CCSVEOptions(QWidget* parent)
    : CCSVOptionsPage(CSVE_cSeparator, CSVE_nLineBreak, CSVE_nEncoding, parent)
{
    setupUi(this);
    setTitle(APP_Message(MSGID_CSV_EXPORT_STEP_2));
    setSubTitle(APP_Message(MSGID_DEFINE_OPTIONS_EXPORT_OPERATION));
    // The order is that of CSV_OPTIONCONTROLS. The export has no button for rule 0, hence the
    // null, and Prepare would show a kept rule 0 as the space rule.
    Prepare({IDCComma, IDCSemicolon, IDCTablulator, nullptr, IDCBySpace, IDCByTab, IDCByCharacter, IDCCharacter,
             IDCHexValue, IDCEncoding});
}

// setupUi connects these slots by their names, on_ plus control plus signal; after renaming a
// control or a slot alone the code may still compile, but the slot is no longer called.
void CCSVEOptions::on_IDCComma_toggled(bool checked) { SeparatorChosen(checked, ','); }
void CCSVEOptions::on_IDCSemicolon_toggled(bool checked) { SeparatorChosen(checked, ';'); }
void CCSVEOptions::on_IDCTablulator_toggled(bool checked) { SeparatorChosen(checked, '\t'); }
void CCSVEOptions::on_IDCBySpace_toggled(bool checked) { RuleChosen(checked, 1); }
void CCSVEOptions::on_IDCByTab_toggled(bool checked) { RuleChosen(checked, 2); }
void CCSVEOptions::on_IDCByCharacter_toggled(bool checked) { RuleChosen(checked, 3); }
void CCSVEOptions::on_IDCCharacter_textChanged(const QString& text) { CharacterEdited(text); }
void CCSVEOptions::on_IDCEncoding_currentIndexChanged(int index) { EncodingChosen(index); }

CCSVEDestination::CCSVEDestination(QWidget* parent) : CCSVFilePage(CSVE_oTargetFile, ".csv", parent)
{
    setupUi(this);
    setTitle(APP_Message(MSGID_CSV_EXPORT_STEP_3));
    setSubTitle(APP_Message(MSGID_SPECIFY_DESTINATION_CSV_TEXT));
    ShowKept(IDCFileName);
}

void CCSVEDestination::on_IDCBrowse_clicked() { Browse(IDCFileName, true, MSGID_CSV_EXPORT_TARGET_CAPTION, MSGID_COMMA_SEPARATED_VALUES_CSV); }

void CCSVEDestination::on_IDCFileName_textChanged(const QString& text) { NameEdited(text); }
