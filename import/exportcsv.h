// The CSV export wizard: the valid records of a database written to a CSV text file.
//
// Five pages: welcome, the source database, the writing options (separator, what replaces a
// line break inside a field, character set), the target CSV file and a closing page.  Finish
// runs the engine's export behind a progress dialog; a failed export leaves the wizard open.
#pragma once
#include <QString>
#include <QWizard>

#include "csvwizard.h"
#include "ui_exportcsv_destination.h"
#include "ui_exportcsv_options.h"
#include "ui_exportcsv_source.h"

// What the pages share, kept for the next run during this run of the program (the character
// set excepted: it is chosen anew on each run).  Only this unit writes them.
extern QString CSVE_oSourceFile;      // full path of the database to export
extern QString CSVE_oTargetFile;      // full path of the CSV file to write
extern char CSVE_cSeparator;          // ',' ';' or TAB
extern CSV_LINEBREAK CSVE_nLineBreak; // what replaces a line break in a field: 1 space, 2 TAB, 3 a character
extern u32 CSVE_nEncoding;            // index into ENC_EncoderNames
extern u32 CSVE_nLastPercent;         // last percentage the progress callback showed

class CExportCSV : public QWizard {
    Q_OBJECT
public:
    explicit CExportCSV(QWidget* parent);

    // Finish: asks before an existing file is replaced, then runs the export.  The wizard
    // ends accepted when the CSV file was written (also after Abort, with the records written
    // so far); after a failure it stays open.
    void accept() override;
    static bool ExportCallBack(unsigned int percent, const void* context);

public slots:
    void ShowHelp();
};

class CCSVEWelcome : public CCSVTextPage {
public:
    explicit CCSVEWelcome(QWidget* parent);
    int nextId() const override { return 1; }
};

class CCSVESource : public CCSVFilePage, public Ui::IDDCSVESource {
    Q_OBJECT
public:
    explicit CCSVESource(QWidget* parent);
    int nextId() const override { return 2; }

public slots:
    void on_IDCBrowse_clicked();
    void on_IDCSource_textChanged(const QString& text);
};

class CCSVEOptions : public CCSVOptionsPage, public Ui::IDDCSVEOptions {
    Q_OBJECT
public:
    explicit CCSVEOptions(QWidget* parent);
    int nextId() const override { return 3; }

public slots:
    void on_IDCComma_toggled(bool checked);
    void on_IDCSemicolon_toggled(bool checked);
    void on_IDCTablulator_toggled(bool checked);
    void on_IDCBySpace_toggled(bool checked);
    void on_IDCByTab_toggled(bool checked);
    void on_IDCByCharacter_toggled(bool checked);
    void on_IDCCharacter_textChanged(const QString& text);
    void on_IDCEncoding_currentIndexChanged(int index);
};

class CCSVEDestination : public CCSVFilePage, public Ui::IDDCSVEDestination {
    Q_OBJECT
public:
    explicit CCSVEDestination(QWidget* parent);
    int nextId() const override { return 4; }

public slots:
    void on_IDCBrowse_clicked();
    void on_IDCFileName_textChanged(const QString& text);
};

class CCSVEFinish : public CCSVTextPage {
public:
    explicit CCSVEFinish(QWidget* parent);
};
