// The directory-import worker (see importmanager.h).
#include "importmanager.h"

#include <QCoreApplication>
#include <QEvent>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "enc.h"
#include "globals.h"
#include "pds_model.h"
#include "pds_wrapper.h"
#include "record.h"
#include "strres.h"
#include "strres_ids.h"

namespace {


// The texts the value display puts where it has no value to show, looked up once per
// message table: every property of every entry is checked against them.
struct Placeholders {
    const STRRES_RESOURCE* table = nullptr;
    const char* unknownLabel = nullptr;
    const char* binaryLabel = nullptr;
    const char* null = nullptr;
    const char* large = nullptr;
};

const Placeholders& CurrentPlaceholders()
{
    thread_local Placeholders p;
    if (p.table != STRRES_Global) {
        p.table = STRRES_Global;
        p.unknownLabel = STRRES_GetStringResource(MSGID_UNKNOWN, STRRES_Global);
        p.binaryLabel = STRRES_GetStringResource(MSGID_BINARY, STRRES_Global);
        p.null = STRRES_GetStringResource(MSGID_NULL, STRRES_Global);
        p.large = STRRES_GetStringResource(MSGID_LARGE_BINARY_DATA_CANT, STRRES_Global);
    }
    return p;
}

bool SameText(const char* a, const char* b)
{
    return a && b && std::strcmp(a, b) == 0;
}

// The field name of a marked item: its new name, else its property's name.
const char* FieldName(const CPDSArray& properties, int i)
{
    if (const char* name = properties.GetNew(i)) return name;
    const PDSA_PROPERTY* p = properties.GetItem(i);
    return p && p->name ? p->name : "";
}

}  // namespace

CImportManager::CImportManager(QObject* dialog)
    : QThread(dialog),
      m_pDialog(dialog),
      m_pWrapper(nullptr),
      m_pObjectList(nullptr),
      m_pProperties(nullptr),
      m_pTargetPath(nullptr),
      m_nRule(IMP255_TRUNCATE),
      m_nTotal(0),
      m_nCount(0),
      m_nRecords(0),
      m_bCancel(false),
      m_bWritten(false),
      m_bCountPosted(false)
{
}

CImportManager::~CImportManager()
{
    wait();
}

void CImportManager::InitManager(CPDSWrapper* wrapper, CPDSObjectList* objectList, CPDSArray* properties,
                                 QString* targetPath, IMP255 rule)
{
    m_pWrapper = wrapper;
    m_pObjectList = objectList;
    m_pProperties = properties;
    m_pTargetPath = targetPath;
    m_nRule = rule;
}

const char* CImportManager::ImportContent(const PDSA_PROPERTY* property)
{
    if (!property || !property->content) return nullptr;
    // The value display puts a text of the active language where it has no value to show.
    const Placeholders& p = CurrentPlaceholders();
    if (SameText(property->content, p.null) && SameText(property->label, p.unknownLabel)) return nullptr;
    if (SameText(property->content, p.large) && SameText(property->label, p.binaryLabel)) return nullptr;
    return property->content;
}

void CImportManager::Post(int type, bool now)
{
    if (type == EVT_IMPORT_COUNT) {
        // The dialog shows the newest count when an event reaches it: one waiting event is
        // enough, and a few a second keep it current without repainting for every entry.
        const auto time = std::chrono::steady_clock::now();
        if (!now && time - m_oLastPost < std::chrono::milliseconds(IMP_SHOW_INTERVAL_MS)) return;
        if (m_bCountPosted.exchange(true)) return;
        m_oLastPost = time;
    }
    QCoreApplication::postEvent(m_pDialog, new QEvent(static_cast<QEvent::Type>(type)));
}

void CImportManager::CountShown()
{
    m_bCountPosted.store(false);
}

void CImportManager::run()
{
    // Nothing may leave the thread: a failure has been shown where it arose.
    try {
        Import();
    } catch (...) {
    }
}

// ---- the steps of a run ---------------------------------------------------------------------

// What the run writes: the marked items of the property list in list order, one field each.
struct CImportManager::Plan {
    std::vector<int> marked;  // indexes into the property list
    std::vector<u32> ids;     // the property id of each field
};

namespace {

// Frees an entry (the source's) and a record when a step leaves, however it leaves.
struct EntryReleaser {
    void operator()(PDS_OBJECT* entry) const { CPDSObjectList::ReleaseAddress(entry); }
};
using EntryPtr = std::unique_ptr<PDS_OBJECT, EntryReleaser>;

}  // namespace

void CImportManager::ResetRun()
{
    m_nCount.store(0);
    m_nTotal.store(0);
    m_nRecords.store(0);
    m_bWritten.store(false);
    m_bCountPosted.store(false);
}

CImportManager::Plan CImportManager::MakePlan() const
{
    const CPDSArray& properties = *m_pProperties;
    Plan plan;
    for (int i = 0; i < properties.GetCount(); ++i) {
        if (!properties.GetSelectState(i)) continue;
        plan.marked.push_back(i);
        plan.ids.push_back(properties.GetItem(i) ? properties.GetItem(i)->id : 0);
    }
    return plan;
}

void CImportManager::CreateTarget(CEngine& engine, const Plan& plan) const
{
    // A database holds 1 to 255 fields; the Order page lets no other count through.
    if (plan.marked.empty() || plan.marked.size() > 255) throw static_cast<int>(MSGID_CANT_CREATE_DATABASE_IMPORT);
    std::vector<FIELD_TEMPLATE> templates;
    templates.reserve(plan.marked.size());
    for (int i : plan.marked)
        templates.push_back(FIELD_TEMPLATE{m_pProperties->GetAssignedFieldType(i), 0, FieldName(*m_pProperties, i)});
    const QByteArray target = m_pTargetPath->toUtf8();
    if (!engine.CreateNew(target.constData(), templates.data(), static_cast<u8>(templates.size())))
        throw static_cast<int>(MSGID_CANT_CREATE_DATABASE_IMPORT);
}

PDS_OBJECT* CImportManager::FirstEntry()
{
    if (m_bCancel.load()) return nullptr;
    PDS_OBJECT* entry = m_pObjectList->GetFirstEntry(true);
    m_nTotal.store(static_cast<u32>(m_pObjectList->GetTotal()));
    if (m_nTotal.load() == 0) Post(EVT_IMPORT_BUSY);
    return entry;
}

void CImportManager::ReadProperties(PDS_OBJECT* entry, CPDSArray& entryList)
{
    for (PDSA_PROPERTY* p = m_pObjectList->GetFirstProperty(entry); p; p = m_pObjectList->GetNextProperty())
        entryList.Add(p, m_pWrapper->GetFieldTypeForProperty(p->id));
}

bool CImportManager::FillRecord(CRecord& record, CPDSArray& entryList, const Plan& plan) const
{
    for (size_t f = 0; f < plan.marked.size(); ++f) {
        int at = -1;
        entryList.GetContent(plan.ids[f], &at);
        char* content = at >= 0 ? const_cast<char*>(ImportContent(entryList.GetItem(at))) : nullptr;
        if (!content) {
            if (m_pProperties->GetSkip(plan.marked[f])) return false;  // a mandatory value is missing
            record.AddStringField("", 1);
            continue;
        }
        size_t length = std::strlen(content);
        if (length > IMP_FIELD_MAX) {
            if (m_nRule == IMP255_SKIP) return false;
            if (m_nRule == IMP255_CANCEL) throw static_cast<int>(MSGID_CSV_FIELD_TOO_LONG);
            length = ENC_UTF8CutLength(content, length, IMP_FIELD_MAX);
            content[length] = 0;  // the entry list's own copy
        }
        record.AddStringField(content, static_cast<u8>(length + 1));
    }
    return true;
}

void CImportManager::ImportEntry(CEngine& engine, PDS_OBJECT* entry, const Plan& plan)
{
    CPDSArray entryList;  // the entry's properties, freed with the list
    ReadProperties(entry, entryList);
    CRecord record(nullptr);
    if (!FillRecord(record, entryList, plan)) return;
    if (!engine.RecordNew(&record)) throw static_cast<int>(MSGID_CANT_CREATE_NEW_RECORDS);
    m_nRecords.fetch_add(1);
}

void CImportManager::ImportEntries(CEngine& engine, const Plan& plan)
{
    for (EntryPtr entry(FirstEntry()); entry;) {
        m_nCount.fetch_add(1);
        Post(EVT_IMPORT_COUNT);
        if (m_bCancel.load()) break;
        ImportEntry(engine, entry.get(), plan);
        entry.reset();
        if (m_bCancel.load()) break;
        entry.reset(m_pObjectList->GetNextEntry(true));
    }
}

void CImportManager::Import()
{
    ResetRun();
    Post(EVT_IMPORT_COUNT, true);
    if (!m_pWrapper || !m_pObjectList || !m_pProperties || !m_pTargetPath) return;
    m_pObjectList->SetSearch(nullptr);
    CEngine engine(GLB_oTempDir.toUtf8().constData(), true);
    try {
        const Plan plan = MakePlan();
        CreateTarget(engine, plan);
        ImportEntries(engine, plan);
        if (engine.FinishNew()) m_bWritten.store(true);
    } catch (int id) {
        // A failure the engine raised has been shown (0); the partial database is dropped
        // with the engine, which leaves the target as it was.
        if (id != 0) OSAL_Report(STRRES_Global, static_cast<u32>(id), nullptr, OSAL_KIND_CRITICAL | OSAL_BTN_OK);
    }
    // The final count, whatever the dialog showed last.
    m_bCountPosted.store(false);
    Post(EVT_IMPORT_COUNT, true);
}
