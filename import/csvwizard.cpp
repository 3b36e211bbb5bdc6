/*
 * Carries what both CSV wizards do alike. A long run goes through CSVW_RunWithProgress, which puts
 * a new dialog into a context record; the engine's callback hands that record to
 * CSVW_ProgressStep, whose true stops the work. The page classes hold references to the wizard's
 * own variables and write each change there at once, so nothing is collected at Finish. On the
 * options page a newly checked button adjusts the other group where the two conflict and then
 * refreshes the controls; Prepare has to run first, because these reactions use the controls it
 * stores.
 */
#include "csvwizard.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWizard>
#include <memory>

#include "enc.h"
#include "enginecall.h"
#include "progress.h"
#include "globals.h"
#include "strres.h"
#include "util_path.h"

namespace {

const char kWatermark[] = ":/Quillbox/Resources/csvwwatermrk.png";

int g_nProgressShowDelay = -1;  // -1: Qt's own delay

}  // namespace

void CSVW_Notice(u32 id, const QString& text)
{
    APP_Notice(id, text);
}


// The dialog and its context live only as long as this call, so work must not keep the pointer.
// lastPercent has to be the variable the wizard's callback compares with: the start value
// 0xFFFFFFFF equals no percentage from 0 to 100, so even a first report of 0 reaches the dialog.
bool CSVW_RunWithProgress(QWidget* parent, u32 labelId, u32* lastPercent, bool* cancelled,
                          const std::function<bool(const void* context)>& work)
{
    *lastPercent = 0xFFFFFFFFu;  // nothing shown yet in this run
    std::unique_ptr<QProgressDialog> dialog(APP_NewProgressDialog(APP_Message(labelId), parent, g_nProgressShowDelay));
    APP_PROGRESS context;
    context.dialog = dialog.get();
    const bool done = APP_EngineCall([&] { return work(&context); });
    *cancelled = context.cancelled;
    return done;
}

void CSVW_SetProgressShowDelay(int milliseconds) { g_nProgressShowDelay = milliseconds; }

bool CSVW_ProgressStep(unsigned int percent, const void* context, u32* last)
{
    // The context is the caller's own record on its stack, handed through the engine.
    APP_PROGRESS* progress = static_cast<APP_PROGRESS*>(const_cast<void*>(context));
    if (!progress)
        return false;
    // The wizards keep the last percentage of a run in state of their own (*last).
    if (percent != *last) {
        // For a modal dialog setValue also processes pending events, so a click on Abort is taken
        // in here and wasCanceled sees it in the same step. Of the reports 41, 41, 42 the second
        // skips all this and returns the answer of the first.
        progress->dialog->setValue(static_cast<int>(percent));
        *last = percent;
        progress->cancelled = progress->dialog->wasCanceled();
    }
    return progress->cancelled;
}

// The rule may come packed with its character in the higher bits; only the low byte counts here.
// The character is judged as typed, because packing loses its size: 300 is stored as 300 & 0xFF =
// 44, a comma, but is refused here for being above 255.
bool CSVW_LineBreakUsable(unsigned int rule, int typedCode, char separator)
{
    if ((rule & 0xFF) != 3)
        return true;
    return typedCode >= 1 && typedCode <= 255 && typedCode != static_cast<unsigned char>(separator) &&
           typedCode != '"' && typedCode != '\r' && typedCode != '\n';
}

// ---- welcome and finish pages ------------------------------------------------------------------

CCSVTextPage::CCSVTextPage(u32 titleId, u32 textId, QWidget* parent) : QWizardPage(parent)
{
    setTitle(APP_Message(titleId));
    setPixmap(QWizard::WatermarkPixmap, QPixmap(QString::fromLatin1(kWatermark)));
    m_pLabel = new QLabel(APP_Message(textId), this);
    m_pLabel->setWordWrap(true);
    m_pLayout = new QVBoxLayout;
    m_pLayout->addWidget(m_pLabel);
    setLayout(m_pLayout);
}

CCSVTextPage::~CCSVTextPage()
{
    delete m_pLabel;
    delete m_pLayout;
}

// ---- file-name pages -------------------------------------------------------------------------------

CCSVFilePage::CCSVFilePage(QString& path, const char* extension, QWidget* parent)
    : QWizardPage(parent), m_rPath(path), m_pExtension(extension)
{
}

// setText raises textChanged, so the kept path passes through NameEdited like typed text.
void CCSVFilePage::ShowKept(QLineEdit* edit)
{
    if (!m_rPath.isEmpty())
        edit->setText(m_rPath);
}

void CCSVFilePage::NameEdited(const QString& text)
{
    m_rPath = UTIL_MakeFullPath(text, m_pExtension);
    emit completeChanged();
}

void CCSVFilePage::Browse(QLineEdit* edit, bool save, u32 captionId, u32 filterId)
{
    const QString caption = APP_Message(captionId), filter = APP_Message(filterId);
    const QString file = save ? QFileDialog::getSaveFileName(this, caption, GLB_oPath, filter, nullptr,
                                                             QFileDialog::DontConfirmOverwrite)
                              : QFileDialog::getOpenFileName(this, caption, GLB_oPath, filter);
    if (!file.isEmpty())
        edit->setText(file);
}

// ---- options page --------------------------------------------------------------------------------------

CCSVOptionsPage::CCSVOptionsPage(char& separator, CSV_LINEBREAK& lineBreak, u32& encoding, QWidget* parent)
    : QWizardPage(parent), m_rSeparator(separator), m_rLineBreak(lineBreak), m_rEncoding(encoding)
{
}

void CCSVOptionsPage::Prepare(const CSV_OPTIONCONTROLS& controls)
{
    m_oControls = controls;
    const CSV_OPTIONCONTROLS& c = m_oControls;

    // The character set is chosen anew on every run, UTF-8 first.
    c.encoding->clear();
    for (unsigned int i = 0; i < ENC_INDEX_COUNT; ++i)
        c.encoding->addItem(QString::fromUtf8(ENC_EncoderNames[i].name));
    c.encoding->setCurrentIndex(ENC_INDEX_UTF8);

    // The kept separator and rule, through the same reactions as the user's clicks.
    (m_rSeparator == ',' ? c.comma : m_rSeparator == '\t' ? c.tab : c.semicolon)->setChecked(true);
    switch (m_rLineBreak & 0xFF) {
    case 3:
        // The text goes in before the button is checked: RuleChosen packs the code it finds in the
        // field, so the other way round an empty field would turn a kept 65 into 0.
        c.character->setText(QString::number(m_rLineBreak >> 8));
        c.byCharacter->setChecked(true);
        break;
    case 2:
        c.byTab->setChecked(true);
        break;
    case 1:
        c.bySpace->setChecked(true);
        break;
    default:
        (c.none ? c.none : c.bySpace)->setChecked(true);
        break;
    }
    // A button that was checked already raises no toggled, so the states are refreshed here in any
    // case.
    Refresh();
}

// Empty or non-numeric text gives 0, which CSVW_LineBreakUsable refuses under rule 3, so the page
// stays incomplete.
int CCSVOptionsPage::TypedCode() const
{
    bool number = false;
    const int code = m_oControls.character ? m_oControls.character->text().toInt(&number) : 0;
    return number ? code : 0;
}

void CCSVOptionsPage::SeparatorChosen(bool checked, char separator)
{
    if (!checked)
        return;
    m_rSeparator = separator;
    // TAB passes from line breaks to the separator: checking bySpace runs RuleChosen with rule 1,
    // whose own test then finds no conflict. m_rSeparator must be set before this.
    if (separator == '\t' && (m_rLineBreak & 0xFF) == 2)
        m_oControls.bySpace->setChecked(true);
    Refresh();
}

void CCSVOptionsPage::RuleChosen(bool checked, unsigned int rule)
{
    if (!checked)
        return;
    // The rule sits in the low byte and the character above it: code 59 gives (59 << 8) | 3 =
    // 15107.
    m_rLineBreak = static_cast<CSV_LINEBREAK>(rule == 3 ? ((TypedCode() & 0xFF) << 8) | 3 : rule);
    if (rule == 2 && m_rSeparator == '\t')
        m_oControls.comma->setChecked(true);
    Refresh();
}

// The field is enabled only under rule 3, so the rule is written as 3 without looking at the
// buttons. It has to be stored before ShowHex, which reads it.
void CCSVOptionsPage::CharacterEdited(const QString&)
{
    const int code = TypedCode();
    m_rLineBreak = static_cast<CSV_LINEBREAK>(((code & 0xFF) << 8) | 3);
    ShowHex(static_cast<unsigned short>(code));
    emit completeChanged();
}

void CCSVOptionsPage::EncodingChosen(int index)
{
    if (index >= 0)
        m_rEncoding = static_cast<u32>(index);
}

void CCSVOptionsPage::ShowHex(unsigned short code)
{
    // Code 65 shows as := A := 0x41; a character that cannot be printed leaves its place empty.
    const QChar character(code);
    QString text = QStringLiteral(":= %1 := 0x%2")
                       .arg(character.isPrint() ? QString(character) : QString())
                       .arg(code, 0, 16);
    if ((m_rLineBreak & 0xFF) == 3 && !CSVW_LineBreakUsable(3, code, m_rSeparator))
        text += QLatin1Char(' ') + QCoreApplication::translate("CCSVOptionsPage", "(not usable)");
    m_oControls.hexValue->setText(text);
}

void CCSVOptionsPage::Refresh()
{
    const CSV_OPTIONCONTROLS& c = m_oControls;
    const unsigned int rule = m_rLineBreak & 0xFF;
    // While one group holds TAB, the TAB button of the other is disabled, so the user cannot pick
    // it twice.
    c.byTab->setEnabled(m_rSeparator != '\t');
    c.tab->setEnabled(rule != 2);
    c.character->setEnabled(rule == 3);
    c.hexValue->setEnabled(rule == 3);
    if (rule == 3)
        ShowHex(static_cast<unsigned short>(TypedCode()));
    emit completeChanged();
}

bool CCSVOptionsPage::isComplete() const
{
    return CSVW_LineBreakUsable(m_rLineBreak, TypedCode(), m_rSeparator);
}
