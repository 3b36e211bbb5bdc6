// Driving the CSV wizards in tests: the folders they use, and every page filled in the way a
// user fills it (line edits typed, radio buttons checked, cells edited through their
// delegates).  A header of its own, so that only the CSV tests compile it.
#pragma once
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QString>
#include <QStyleOptionViewItem>
#include <functional>
#include <string>

#include "csv.h"
#include "exportcsv.h"
#include "globals.h"
#include "importcsv.h"
#include "osal.h"

namespace csvtest {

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

// The database folder and the private temporary folder the wizards use.
inline void UseFolders(const std::string& databaseFolder)
{
    GLB_oPath = QString::fromStdString(databaseFolder);
    GLB_oTempDir = QString::fromUtf8(OSAL_GetPrivateTempDir());
}

// The options page's separator checked the way the user checks it.
inline void ChooseSeparator(QRadioButton* comma, QRadioButton* semicolon, QRadioButton* tab, char separator)
{
    (separator == ',' ? comma : separator == '\t' ? tab : semicolon)->setChecked(true);
}

namespace detail {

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

inline void EditCell(CCSVIFields* page, int row, int column, int choice)
{
    QAbstractItemDelegate* delegate = page->IDCList->itemDelegateForColumn(column);
    const QModelIndex index = page->Model()->index(row, column);
    QWidget* editor = delegate->createEditor(page->IDCList->viewport(), QStyleOptionViewItem(), index);
    QComboBox* combo = static_cast<QComboBox*>(editor);
    combo->setCurrentIndex(combo->findData(choice));
    delegate->setModelData(editor, page->Model(), index);
    delete editor;
}

// Fills the page the wizard stands on and goes on, up to its last page.
inline void Walk(QWizard& wizard, int lastPage, const std::function<void(int page)>& fill)
{
    while (wizard.currentId() >= 0 && wizard.currentId() < lastPage) {
        const int before = wizard.currentId();
        fill(before);
        wizard.next();
        if (wizard.currentId() == before)
            break;  // the page refused
    }
}

}  // namespace detail

// Cell edits of the fields page through the delegates of their columns.
inline void SetPassKind(CCSVIFields* page, int row, unsigned kind)
{
    detail::EditCell(page, row, 3, static_cast<int>(kind));
}

inline void SetFieldType(CCSVIFields* page, int row, unsigned type)
{
    detail::EditCell(page, row, 2, static_cast<int>(type));
}

inline void Rename(CCSVIFields* page, int row, const QString& name) { page->Model()->item(row, 0)->setText(name); }

// From wherever the wizard stands to its last page, filling each page on the way.  The
// wizard must be shown (or running) already.
inline void DriveImport(CImportCSV& wizard, const ImportRun& run)
{
    detail::Walk(wizard, 5, [&](int page) {
        if (page == 1) {
            PageOf<CCSVISource>(wizard, 1)->IDCSource->setText(run.source);
        } else if (page == 2) {
            CCSVIOptions* p = PageOf<CCSVIOptions>(wizard, 2);
            detail::SetOptions(p, p->IDCDont, run.options);
        } else if (page == 3 && run.fields) {
            run.fields(PageOf<CCSVIFields>(wizard, 3));
        } else if (page == 4) {
            CCSVIDestination* p = PageOf<CCSVIDestination>(wizard, 4);
            p->IDCFileName->setText(run.target);
            QRadioButton* rules[] = {p->IDCTruncate, p->IDCSkip, p->IDCAbort};
            rules[run.overLong]->setChecked(true);
        }
    });
}

inline void DriveExport(CExportCSV& wizard, const ExportRun& run)
{
    detail::Walk(wizard, 4, [&](int page) {
        if (page == 1) {
            PageOf<CCSVESource>(wizard, 1)->IDCSource->setText(run.source);
        } else if (page == 2) {
            CCSVEOptions* p = PageOf<CCSVEOptions>(wizard, 2);
            detail::SetOptions(p, p->IDCBySpace, run.options);
        } else if (page == 3) {
            PageOf<CCSVEDestination>(wizard, 3)->IDCFileName->setText(run.target);
        }
    });
}

}  // namespace csvtest
