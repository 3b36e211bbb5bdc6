/*
 * Takes a CSV wizard from the page it stands on to its last page, entering on the way what a run
 * description holds. DriveImport and DriveExport each pass Walk a lambda that fills one page by
 * its id; Walk alone presses next, while SetOptions and EditCell work the widgets. No refusal is
 * reported, so a caller learns how far the run came from the wizard's currentId.
 */
#include "support_csvdrive.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

#include "globals.h"
#include "osal.h"

namespace csvtest {

void UseFolders(const std::string& databaseFolder)
{
    GLB_oPath = QString::fromStdString(databaseFolder);
    GLB_oTempDir = QString::fromUtf8(OSAL_GetPrivateTempDir());
}

void ChooseSeparator(QRadioButton* comma, QRadioButton* semicolon, QRadioButton* tab, char separator)
{
    (separator == ',' ? comma : separator == '\t' ? tab : semicolon)->setChecked(true);
}

namespace {

template <class Page>
void SetOptions(Page* page, QRadioButton* none, const Options& o)
{
    // The separator goes first because the options pages keep TAB out of both places at once and
    // the later choice wins: separator TAB with rule 2 ends as rule 2 and a comma.
    ChooseSeparator(page->IDCComma, page->IDCSemicolon, page->IDCTablulator, o.separator);
    QRadioButton* rules[] = {none, page->IDCBySpace, page->IDCByTab, page->IDCByCharacter};
    // The index is not checked, so the rule must lie between 0 and 3.
    rules[o.rule]->setChecked(true);
    if (o.rule == 3)
        page->IDCCharacter->setText(o.code);
    page->IDCEncoding->setCurrentIndex(o.encoding);
}

void EditCell(CCSVIFields* page, int row, int column, int choice)
{
    QAbstractItemDelegate* delegate = page->IDCList->itemDelegateForColumn(column);
    const QModelIndex index = page->Model()->index(row, column);
    QWidget* editor = delegate->createEditor(page->IDCList->viewport(), QStyleOptionViewItem(), index);
    QComboBox* combo = static_cast<QComboBox*>(editor);
    // findData gives -1 when no item carries the choice, which leaves the combo box without a
    // selection.
    combo->setCurrentIndex(combo->findData(choice));
    delegate->setModelData(editor, page->Model(), index);
    delete editor;
}

}  // namespace

void SetPassKind(CCSVIFields* page, int row, unsigned kind) { EditCell(page, row, 3, static_cast<int>(kind)); }

void SetFieldType(CCSVIFields* page, int row, unsigned type) { EditCell(page, row, 2, static_cast<int>(type)); }

void Rename(CCSVIFields* page, int row, const QString& name) { page->Model()->item(row, 0)->setText(name); }

namespace {

// Fills the page the wizard stands on and goes on, up to its last page.
void Walk(QWizard& wizard, int lastPage, const std::function<void(int page)>& fill)
{
    // A wizard that is not yet shown has the id -1, so the loop ends before anything is filled.
    while (wizard.currentId() >= 0 && wizard.currentId() < lastPage) {
        const int before = wizard.currentId();
        fill(before);
        wizard.next();
        if (wizard.currentId() == before)
            break;  // the page refused
    }
}

}  // namespace

void DriveImport(CImportCSV& wizard, const ImportRun& run)
{
    Walk(wizard, 5, [&](int page) {
        if (page == 1) {
            PageOf<CCSVISource>(wizard, 1)->IDCSource->setText(run.source);
        } else if (page == 2) {
            CCSVIOptions* p = PageOf<CCSVIOptions>(wizard, 2);
            SetOptions(p, p->IDCDont, run.options);
        } else if (page == 3 && run.fields) {
            run.fields(PageOf<CCSVIFields>(wizard, 3));
        } else if (page == 4) {
            CCSVIDestination* p = PageOf<CCSVIDestination>(wizard, 4);
            p->IDCFileName->setText(run.target);
            // The order must follow the values of IMP255, since overLong is the index.
            QRadioButton* rules[] = {p->IDCTruncate, p->IDCSkip, p->IDCAbort};
            rules[run.overLong]->setChecked(true);
        }
    });
}

void DriveExport(CExportCSV& wizard, const ExportRun& run)
{
    Walk(wizard, 4, [&](int page) {
        if (page == 1) {
            PageOf<CCSVESource>(wizard, 1)->IDCSource->setText(run.source);
        } else if (page == 2) {
            CCSVEOptions* p = PageOf<CCSVEOptions>(wizard, 2);
            // The export has no rule 0, so its space button takes that place and rules 0 and 1 do
            // the same.
            SetOptions(p, p->IDCBySpace, run.options);
        } else if (page == 3) {
            PageOf<CCSVEDestination>(wizard, 3)->IDCFileName->setText(run.target);
        }
    });
}

}  // namespace csvtest
