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
    ChooseSeparator(page->IDCComma, page->IDCSemicolon, page->IDCTablulator, o.separator);
    QRadioButton* rules[] = {none, page->IDCBySpace, page->IDCByTab, page->IDCByCharacter};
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
    combo->setCurrentIndex(combo->findData(choice));
    delegate->setModelData(editor, page->Model(), index);
    delete editor;
}

}  // namespace

void SetPassKind(CCSVIFields* page, int row, unsigned kind) { EditCell(page, row, 3, static_cast<int>(kind)); }

void SetFieldType(CCSVIFields* page, int row, unsigned type) { EditCell(page, row, 2, static_cast<int>(type)); }

void Rename(CCSVIFields* page, int row, const QString& name) { page->Model()->item(row, 0)->setText(name); }

void DriveImport(CImportCSV& wizard, const ImportRun& run)
{
    while (wizard.currentId() < 5) {
        switch (wizard.currentId()) {
        case 1:
            PageOf<CCSVISource>(wizard, 1)->IDCSource->setText(run.source);
            break;
        case 2: {
            CCSVIOptions* page = PageOf<CCSVIOptions>(wizard, 2);
            SetOptions(page, page->IDCDont, run.options);
            break;
        }
        case 3:
            if (run.fields)
                run.fields(PageOf<CCSVIFields>(wizard, 3));
            break;
        case 4: {
            CCSVIDestination* page = PageOf<CCSVIDestination>(wizard, 4);
            page->IDCFileName->setText(run.target);
            QRadioButton* rules[] = {page->IDCTruncate, page->IDCSkip, page->IDCAbort};
            rules[run.overLong]->setChecked(true);
            break;
        }
        default:
            break;
        }
        const int before = wizard.currentId();
        wizard.next();
        if (wizard.currentId() == before)
            break;  // not shown, or the page refused
    }
}

void DriveExport(CExportCSV& wizard, const ExportRun& run)
{
    while (wizard.currentId() < 4) {
        switch (wizard.currentId()) {
        case 1:
            PageOf<CCSVESource>(wizard, 1)->IDCSource->setText(run.source);
            break;
        case 2: {
            CCSVEOptions* page = PageOf<CCSVEOptions>(wizard, 2);
            SetOptions(page, page->IDCBySpace, run.options);
            break;
        }
        case 3:
            PageOf<CCSVEDestination>(wizard, 3)->IDCFileName->setText(run.target);
            break;
        default:
            break;
        }
        const int before = wizard.currentId();
        wizard.next();
        if (wizard.currentId() == before)
            break;  // not shown, or the page refused
    }
}

}  // namespace csvtest
