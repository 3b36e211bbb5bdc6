/*
 * Turns the choices of two key lists and three check controls into one sort call to the engine.
 * Init stores the engine and fills the lists, and must come before exec, which otherwise ends at
 * once. A click on the sort button runs ApplySort, which lends the engine a SORT_PROGRESS from its
 * own stack; SortCallBack gets it back with each report and moves the progress dialog. A finished
 * sort accepts the dialog.
 */
#include "sort.h"

#include <memory>

#include "engine.h"
#include "enginecall.h"
#include "fittexts.h"
#include "messagetext.h"
#include "progress.h"
#include "strres_ids.h"

namespace {

// The context of one sort's progress callback.
struct SORT_PROGRESS {
    APP_PROGRESS progress;
    bool storing = false;  // the label already tells that the sorted file is written
};

}  // namespace

CSort::CSort(QWidget* parent) : QDialog(parent)
{
    m_ui.setupUi(this);
    adjustSize();
    GLB_FitWrappedTextsOnShow(this);
}

void CSort::Init(CEngine* engine)
{
    m_pEngine = engine;
    CFieldsDSC* fields = engine ? engine->GetFields() : nullptr;
    const int n = fields ? fields->GetCount() : 0;
    for (int i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(fields->GetField(i)->GetName());
        m_ui.IDCSortFirst->addItem(name);
        m_ui.IDCSortSecond->addItem(name);
    }
    m_ui.IDCSortFirst->setCurrentIndex(n > 0 ? 0 : -1);
    // Three fields preselect indexes 0 and 1, a single field gives 0 in both lists, and no field
    // gives -1 in both.
    m_ui.IDCSortSecond->setCurrentIndex(n > 1 ? 1 : n > 0 ? 0 : -1);
    const bool second = n > 1;
    m_ui.IDCSortSecond->setEnabled(second);
    m_ui.IDCAscending2->setEnabled(second);
    m_ui.IDCDescending2->setEnabled(second);
    m_ui.IDCAscending1->setChecked(true);
    m_ui.IDCAscending2->setChecked(true);
    m_ui.IDCDelete->setChecked(true);
}

int CSort::exec()
{
    if (!m_pEngine || !m_pEngine->GetFields() || m_pEngine->GetFields()->GetCount() == 0) {
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

void CSort::done(int result)
{
    // Set before the base class closes the dialog, so that a click arriving late cannot start
    // another sort. Nothing sets it back.
    m_bEnded = true;
    QDialog::done(result);
}

void CSort::on_IDCSort_clicked()
{
    if (m_bEnded)
        return;
    if (ApplySort())
        accept();
}

bool CSort::ApplySort()
{
    if (!m_pEngine)
        return false;
    const bool purge = m_ui.IDCDelete->isChecked();
    std::unique_ptr<QProgressDialog> dialog(APP_NewProgressDialog(APP_Message(purge ? MSGID_SORTING_CLEANING_DATABASE : MSGID_SORTING_DATABASE), this));
    SORT_PROGRESS context;
    context.progress.dialog = dialog.get();
    // An empty selection is -1, which as u32 would be 4294967295, so it becomes field 0 before the
    // cast.
    const u32 first = u32(m_ui.IDCSortFirst->currentIndex() < 0 ? 0 : m_ui.IDCSortFirst->currentIndex());
    const u32 second = u32(m_ui.IDCSortSecond->currentIndex() < 0 ? 0 : m_ui.IDCSortSecond->currentIndex());
    // The second key goes in also when its controls are disabled (the first field, ascending).
    const bool descending1 = m_ui.IDCDescending1->isChecked();
    const bool descending2 = m_ui.IDCDescending2->isChecked();
    CEngine* engine = m_pEngine;
    const bool sorted = APP_EngineCall([&] {
        return engine->Sort(first, descending1, second, descending2, purge, &CSort::SortCallBack, &context);
    });
    dialog.reset();
    // A cancelled sort leaves the database as it was and the dialog open; so does a failure,
    // which the engine has shown.
    return sorted && !context.progress.cancelled;
}

bool CSort::SortCallBack(unsigned int phase, unsigned int percent, const void* context)
{
    // The const comes only from the callback's signature: the object is ApplySort's own non-const
    // local, so writing to it is allowed.
    SORT_PROGRESS* sort = static_cast<SORT_PROGRESS*>(const_cast<void*>(context));
    if (!sort)
        return false;
    // Phase 1 reports many percentages, but the flag lets the label change on the first one only.
    if (phase == 1 && !sort->storing) {
        sort->storing = true;
        if (sort->progress.dialog)
            sort->progress.dialog->setLabelText(APP_Message(MSGID_SORTED_BASE_STORED_WAIT));
    }
    return APP_ProgressStep(sort->progress, percent);
}
