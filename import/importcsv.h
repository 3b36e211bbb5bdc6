// The CSV import wizard: a new database from a CSV text file.
//
// Six pages: welcome, the source file, the reading options (separator, line breaks inside
// fields, character set), the columns (order, field type, name and import mode of each), the
// target database with the rule for over-long values, and a closing page.  Finish runs the
// engine's import behind a progress dialog; a failed import leaves the wizard open.
#pragma once
#include <QString>
#include <QWizard>
#include <QWizardPage>

#include "csvwizard.h"
#include "engine.h"
#include "ui_importcsv_destination.h"
#include "ui_importcsv_fields.h"
#include "ui_importcsv_options.h"
#include "ui_importcsv_source.h"

class CCSVPtrArray;
class CFieldType;
class CPassType;
class QItemSelection;
class QLabel;
class QPushButton;
class QStandardItem;
class QStandardItemModel;

// What the pages share, kept for the next run during this run of the program (the character
// set excepted: it is chosen anew on each run).  Only this unit writes them.
extern QString CSVI_oSourceFile;      // full path of the CSV file
extern QString CSVI_oTargetFile;      // full path of the database to write
extern CCSVPtrArray* CSVI_pColumns;   // the column table; lives as long as the fields page
extern char CSVI_cSeparator;          // ',' ';' or TAB
extern CSV_LINEBREAK CSVI_nLineBreak; // the character that becomes a line break in a field
extern IMP255 CSVI_nIMP255;           // over-long values: 0 cut, 1 skip the line, 2 cancel
extern u32 CSVI_nEncoding;            // index into ENC_EncoderNames
extern u32 CSVI_nLastPercent;         // last percentage the progress callback showed

class CImportCSV : public QWizard {
    Q_OBJECT
public:
    explicit CImportCSV(QWidget* parent);

    // The file name (without folder) of the target database as a new[] UTF-8 text, null when
    // none was entered; the caller frees it with delete[].
    char* GetFileName();
    // Finish: runs the import.  The wizard ends accepted when a database was written (also
    // after Abort, with the lines read so far); after a failure it stays open.
    void accept() override;
    static bool ImportCallBack(unsigned int percent, const void* context);

public slots:
    void ShowHelp();
};

class CCSVIWelcome : public CCSVTextPage {
public:
    explicit CCSVIWelcome(QWidget* parent);
    int nextId() const override { return 1; }
};

class CCSVISource : public CCSVFilePage, public Ui::IDDCSVISource {
    Q_OBJECT
public:
    explicit CCSVISource(QWidget* parent);
    int nextId() const override { return 2; }

public slots:
    void on_IDCBrowse_clicked();
    void on_IDCSource_textChanged(const QString& text);
};

class CCSVIOptions : public CCSVOptionsPage, public Ui::IDDCSVIOptions {
    Q_OBJECT
public:
    explicit CCSVIOptions(QWidget* parent);
    int nextId() const override { return 3; }
    // Finds out whether the source file is UTF-8; while UTF-8 is chosen for a file that is
    // not, the page says so and offers the Western set ("Latin-1 / ISO8859_1").
    void initializePage() override;
    QLabel* NotUtf8Notice() const { return m_pNotUtf8; }
    QPushButton* UseWesternButton() const { return m_pUseWestern; }

public slots:
    void on_IDCComma_toggled(bool checked);
    void on_IDCSemicolon_toggled(bool checked);
    void on_IDCTablulator_toggled(bool checked);
    void on_IDCBySpace_toggled(bool checked);
    void on_IDCDont_toggled(bool checked);
    void on_IDCByTab_toggled(bool checked);
    void on_IDCByCharacter_toggled(bool checked);
    void on_IDCCharacter_textChanged(const QString& text);
    void on_IDCEncoding_currentIndexChanged(int index);

private:
    void ShowUtf8Notice();

    QLabel* m_pNotUtf8 = nullptr;
    QPushButton* m_pUseWestern = nullptr;
    u32 m_nNotUtf8Line = 0;  // the first line that is no UTF-8, 0 when the file is UTF-8
};

class CCSVIFields : public QWizardPage, public Ui::IDDCSVIFields {
    Q_OBJECT
public:
    explicit CCSVIFields(QWidget* parent);
    ~CCSVIFields() override;
    int nextId() const override { return 4; }
    // Rebuilds the column table and the list from the file on every entry with Next.
    void initializePage() override;

    void DeployList();
    // Reads the header line and the first data line of the source file into the column
    // table; false (after its message) when the list stays empty.
    static bool ReadInCSV();
    void InsertItem(int row);
    static void DelegateCallBackType(long long row, unsigned int type);
    static void DelegateCallBackPass(long long row, unsigned int kind);
    QStandardItemModel* Model() const { return m_pModel; }
    int CurrentRow() const { return m_nCurrentRow; }

public slots:
    void on_IDCUp_clicked();
    void on_IDCDown_clicked();
    void ItemHasChanged(QStandardItem* item);
    void SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

private:
    void Move(int from, int to);
    void SetRowNumber(int row);

    int m_nCurrentRow = -1;
    bool m_bListReady = false;
    QStandardItemModel* m_pModel;
    CFieldType* m_pTypeDelegate;
    CPassType* m_pPassDelegate;
};

class CCSVIDestination : public CCSVFilePage, public Ui::IDDCSVIDestination {
    Q_OBJECT
public:
    explicit CCSVIDestination(QWidget* parent);
    int nextId() const override { return 5; }

public slots:
    void on_IDCBrowse_clicked();
    void on_IDCFileName_textChanged(const QString& text);
    void on_IDCTruncate_toggled(bool checked);
    void on_IDCSkip_toggled(bool checked);
    void on_IDCAbort_toggled(bool checked);
};

class CCSVIFinish : public CCSVTextPage {
public:
    explicit CCSVIFinish(QWidget* parent);
};
