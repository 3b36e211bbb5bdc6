// Driving the CSV wizards in tests: the folders they use, and every page filled in the way a
// user fills it (line edits typed, radio buttons checked, cells edited through their
// delegates).
#pragma once
#include <QString>
#include <functional>
#include <string>

#include "csv.h"
#include "exportcsv.h"
#include "importcsv.h"

namespace csvtest {

// The database folder and the private temporary folder the wizards use.
void UseFolders(const std::string& databaseFolder);

template <class Page>
Page* PageOf(QWizard& wizard, int id)
{
    return static_cast<Page*>(wizard.page(id));
}

// The options a user sets on an options page.
struct Options {
    char separator = ',';
    unsigned rule = 0;    // 0 none (import only), 1 space, 2 TAB, 3 the character typed
    QString code;         // typed into the character field for rule 3
    int encoding = CSV_ENCODING_UTF8;
};

struct ImportRun {
    QString source;
    Options options;
    std::function<void(CCSVIFields*)> fields;  // edits on the fields page, if any
    QString target;
    IMP255 overLong = IMP255_TRUNCATE;
};

struct ExportRun {
    QString source;
    Options options{',', 1, QString(), CSV_ENCODING_UTF8};
    QString target;
};

// From wherever the wizard stands to its last page, filling each page on the way.  The
// wizard must be shown (or running) already.
void DriveImport(CImportCSV& wizard, const ImportRun& run);
void DriveExport(CExportCSV& wizard, const ExportRun& run);

// The options page's controls checked the way the user checks them.
void ChooseSeparator(QRadioButton* comma, QRadioButton* semicolon, QRadioButton* tab, char separator);

// Cell edits of the fields page through the delegates of their columns.
void SetPassKind(CCSVIFields* page, int row, unsigned kind);
void SetFieldType(CCSVIFields* page, int row, unsigned type);
void Rename(CCSVIFields* page, int row, const QString& name);

}  // namespace csvtest
