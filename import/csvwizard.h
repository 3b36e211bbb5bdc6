// What the CSV import and export wizards share: texts of the message table, boxes of their
// own, the welcome and finish pages, the file-name pages, the options page with its
// separator / line-break rules, and the progress display of the long run behind Finish.
#pragma once
#include <QString>
#include <QWizardPage>

#include <functional>

#include "csv.h"
#include "messagetext.h"
#include "qbtypes.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;


// Boxes of the CSV wizards whose texts come from the translations rather than the message
// tables; they go through the message presenter like every other box, under ids of their
// own beyond the tables' range.
enum : u32 {
    CSVW_NOTICE_NO_DATA = 9001,         // the CSV file has a header line and no data line
    CSVW_NOTICE_IMPORT_STOPPED = 9002,  // Abort: the new database holds the records read so far
    CSVW_NOTICE_EXPORT_STOPPED = 9003,  // Abort: the CSV file holds the records written so far
};
void CSVW_Notice(u32 id, const QString& text);

// How long a run goes before its progress dialog (window-modal, range 0 to 100, cancel text
// "Abort") shows; below 0 Qt's own delay (the default).  Tests set 0, so that the dialog
// shows and answers Abort at once.
void CSVW_SetProgressShowDelay(int milliseconds);
// One callback step: only a percentage different from *last sets the dialog's value (which
// lets the dialog answer Abort) and polls its cancel state.  Returns true to stop.
bool CSVW_ProgressStep(unsigned int percent, const void* context, u32* last);
// Runs a wizard's work behind a progress dialog over parent made for this run alone (no
// percentage seen yet in *lastPercent); work gets the callback's context and calls the
// engine, whose raises are caught and whose failures it shows itself.  true when the work
// succeeded, also after Abort (*cancelled then tells).
bool CSVW_RunWithProgress(QWidget* parent, u32 labelId, u32* lastPercent, bool* cancelled,
                          const std::function<bool(const void* context)>& work);

// Whether a line-break rule can be used with a separator: rules 0 to 2 always; rule 3 only
// with a character code (as typed) from 1 to 255 that is neither the separator, nor the
// double quote, nor a carriage return or line feed (each of them would change how the file
// is split, or lose text).
bool CSVW_LineBreakUsable(unsigned int rule, int typedCode, char separator);

// Welcome and finish pages: a title, the watermark and one word-wrapped text.
class CCSVTextPage : public QWizardPage {
public:
    CCSVTextPage(u32 titleId, u32 textId, QWidget* parent);
    ~CCSVTextPage() override;

protected:
    QLabel* m_pLabel;
    QVBoxLayout* m_pLayout;
};

// A page that asks for one file: every change of its line edit stores the completed path in
// the wizard's state; the page is complete once that is not empty.
class CCSVFilePage : public QWizardPage {
    Q_OBJECT
public:
    bool isComplete() const override { return !m_rPath.isEmpty(); }

protected:
    CCSVFilePage(QString& path, const char* extension, QWidget* parent);
    // Puts a kept path into the line edit (after the form is set up).
    void ShowKept(QLineEdit* edit);
    void NameEdited(const QString& text);
    // A file dialog in the database folder; a chosen file replaces the text of edit.  The
    // save dialog does not ask about an existing file: the wizard asks when it writes.
    void Browse(QLineEdit* edit, bool save, u32 captionId, u32 filterId);

private:
    QString& m_rPath;
    const char* m_pExtension;
};

// The controls of an options page.
struct CSV_OPTIONCONTROLS {
    QRadioButton* comma;
    QRadioButton* semicolon;
    QRadioButton* tab;
    QRadioButton* none;  // "Do not create them": the import only
    QRadioButton* bySpace;
    QRadioButton* byTab;
    QRadioButton* byCharacter;
    QLineEdit* character;
    QLabel* hexValue;
    QComboBox* encoding;
};

// The options page: separator, line-break rule and character set.  A TAB is never both the
// separator and the line-break character; the page is complete while the rule can be used.
class CCSVOptionsPage : public QWizardPage {
    Q_OBJECT
public:
    bool isComplete() const override;
    // Shows the character of code and its hexadecimal value (and whether it can be used).
    void ShowHex(unsigned short code);

protected:
    CCSVOptionsPage(char& separator, CSV_LINEBREAK& lineBreak, u32& encoding, QWidget* parent);
    // After the form is set up: fills the character sets (UTF-8 chosen) and shows the kept
    // separator and rule.
    void Prepare(const CSV_OPTIONCONTROLS& controls);
    void SeparatorChosen(bool checked, char separator);
    void RuleChosen(bool checked, unsigned int rule);
    void CharacterEdited(const QString& text);
    void EncodingChosen(int index);

private:
    int TypedCode() const;
    void Refresh();

    CSV_OPTIONCONTROLS m_oControls = {};
    char& m_rSeparator;
    CSV_LINEBREAK& m_rLineBreak;
    u32& m_rEncoding;
};
