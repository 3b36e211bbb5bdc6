// The import and export commands of the main window: the CSV import and export wizards and
// the directory import.
#include "quillbox_import.h"

#include <QFileInfo>
#include <memory>

#include "engine.h"
#include "exportcsv.h"
#include "globals.h"
#include "importcsv.h"
#include "importpds.h"
#include "quillbox.h"
#include "strres.h"
#include "strres_ids.h"

namespace {


// Runs an import wizard; after an accepted run that wrote a database of the open one's file
// name, the open one is closed and the user told why.
template <class Wizard>
void RunImportWizard(Quillbox* window)
{
    std::unique_ptr<Wizard> wizard(new Wizard(window));
    if (wizard->exec() != 1)
        return;
    std::unique_ptr<char[]> name(wizard->GetFileName());
    if (GLB_pEngine && SameDatabaseName(GLB_pEngine->GetPath(), name.get())) {
        window->Close();
        OSAL_Report(STRRES_Global, MSGID_OPENED_DATABASE_HAD_SAME, nullptr, OSAL_KIND_INFORMATION);
    }
}

}  // namespace

bool SameDatabaseName(const char* openPath, const char* name)
{
    if (!openPath || !name || !*name)
        return false;
    const QString open = QFileInfo(QString::fromUtf8(openPath)).fileName();
    return open.compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0;
}

void Quillbox::ImportCSV() { RunImportWizard<CImportCSV>(this); }

void Quillbox::ImportPDS() { RunImportWizard<CImportPDS>(this); }

void Quillbox::ExportCSV()
{
    std::unique_ptr<CExportCSV> wizard(new CExportCSV(this));
    wizard->exec();
}
