// The directory-source model (see pds_model.h).
#include "pds_model.h"

#include <cstring>

#include "engine.h"
#include "glb.h"

// ---- CPDSContainer ----------------------------------------------------------------------

CPDSContainer::CPDSContainer() : m_nEntries(0), m_nPosition(0), m_oEntries(10, 1), m_bPopulated(false) {}

CPDSContainer::~CPDSContainer()
{
    ClearEntries();
}

// Records marked handedOver now belong to another owner, so they are only dropped from the list.
// The others were made by CreateEmptyObject and are freed here.
void CPDSContainer::ClearEntries()
{
    for (int i = 0; i < m_oEntries.GetCount(); ++i) {
        auto* record = static_cast<PDS_CONTAINER*>(m_oEntries.ElementAt(i));
        if (record && !record->handedOver) ReleaseObject(record);
    }
    m_oEntries.Clear();
    m_nEntries = 0;
    m_nPosition = 0;
}

void CPDSContainer::AddEntry(PDS_CONTAINER* record)
{
    m_oEntries.Add(record);
    ++m_nEntries;
}

// The flag is set only after Populate succeeds, so a failed population is tried again on the next
// call, while a successful one is not repeated.
bool CPDSContainer::EnsurePopulated()
{
    if (m_bPopulated) return true;
    if (!Populate()) return false;
    m_bPopulated = true;
    return true;
}

PDS_CONTAINER* CPDSContainer::GetFirstEntry()
{
    if (!EnsurePopulated()) return nullptr;
    m_nPosition = 0;
    if (m_nEntries == 0 || m_oEntries.GetCount() == 0) return nullptr;
    // m_nPosition is the index of the child that GetNextEntry gives next. With three children this
    // call returns index 0 and leaves 1, two further calls return indexes 1 and 2, and the next
    // finds 3 >= 3 and returns null.
    m_nPosition = 1;
    return static_cast<PDS_CONTAINER*>(m_oEntries.ElementAt(0));
}

PDS_CONTAINER* CPDSContainer::GetNextEntry()
{
    if (!m_bPopulated || m_nPosition >= m_nEntries || static_cast<int>(m_nPosition) >= m_oEntries.GetCount())
        return nullptr;
    return static_cast<PDS_CONTAINER*>(m_oEntries.ElementAt(static_cast<int>(m_nPosition++)));
}

// Starts with null texts, kind 0, PDS_LEAF_NODE and handedOver 0, so the record can be released at
// once or filled field by field.
PDS_CONTAINER* CPDSContainer::CreateEmptyObject()
{
    return new PDS_CONTAINER{nullptr, 0, 0, 0, nullptr, 0};
}

void CPDSContainer::ReleaseObject(PDS_CONTAINER* record)
{
    if (!record) return;
    delete[] record->name;
    delete[] record->data;
    delete record;
}

// ---- CContHierarchy ---------------------------------------------------------------------

CContHierarchy::CContHierarchy() : m_oHierarchy(10, 1), m_oContainers(10, 1), m_pRoot(nullptr), m_nPosition(0) {}

CContHierarchy::~CContHierarchy()
{
    Release();
}

bool CContHierarchy::Create(CPDSContainer* root)
{
    if (!root) return false;
    m_pRoot = root;
    Release();
    if (!root->EnsurePopulated()) return true;
    // The walk uses root's single position counter. Deeper levels are read through separate
    // instances from CreateInstance, so the recursion does not move it.
    for (PDS_CONTAINER* entry = root->GetFirstEntry(); entry; entry = root->GetNextEntry())
        AddToHierarchy(new PDS_CONTHIERARCHY{entry, 0});
    return true;
}

// m_pRoot is neither deleted nor reset, since the caller owns it.
bool CContHierarchy::Release()
{
    for (int i = 0; i < m_oHierarchy.GetCount(); ++i) delete static_cast<PDS_CONTHIERARCHY*>(m_oHierarchy.ElementAt(i));
    m_oHierarchy.Clear();
    // A child container is bound to a record that lies in its parent's entry list, and parents are
    // added before their children. Deleting from the end therefore removes each child before the
    // record it was created from.
    for (int i = m_oContainers.GetCount() - 1; i >= 0; --i)
        delete static_cast<CPDSContainer*>(m_oContainers.ElementAt(i));
    m_oContainers.Clear();
    m_nPosition = 0;
    return true;
}

bool CContHierarchy::AddToHierarchy(PDS_CONTHIERARCHY* record)
{
    // Appending before descending gives the pre-order. If the root holds A and B, and A holds A1,
    // the list becomes A (level 0), A1 (level 1), B (level 0).
    m_oHierarchy.Add(record);
    PDS_CONTAINER* container = record->container;
    // A record at level 1021 is still opened and gives children at 1022; those are listed but not
    // opened. This also bounds the depth of the recursion.
    if (!container || container->leaf != PDS_LEAF_NODE || !m_pRoot || record->level >= PDS_MAX_LEVEL) return true;
    CPDSContainer* child = m_pRoot->CreateInstance();
    if (!child) return true;
    if (!child->Create(container)) {
        delete child;
        // The change is made in the record owned by the parent container, so whoever reads the
        // tree sees the node as failed, and its leaf value keeps it from being opened again.
        container->kind = PDS_KIND_FAILED;
        container->leaf = PDS_LEAF_FAILED;
        return true;
    }
    // The child must outlive this call, because the hierarchy records added below point to entries
    // that it owns. It is kept even when it cannot be populated; the node then just has no
    // children.
    m_oContainers.Add(child);
    if (!child->EnsurePopulated()) return true;
    for (PDS_CONTAINER* entry = child->GetFirstEntry(); entry; entry = child->GetNextEntry())
        AddToHierarchy(new PDS_CONTHIERARCHY{entry, record->level + 1});
    return true;
}

PDS_CONTHIERARCHY* CContHierarchy::GetFirstEntry()
{
    m_nPosition = 0;
    return GetNextEntry();
}

PDS_CONTHIERARCHY* CContHierarchy::GetNextEntry()
{
    if (static_cast<int>(m_nPosition) >= m_oHierarchy.GetCount()) return nullptr;
    return static_cast<PDS_CONTHIERARCHY*>(m_oHierarchy.ElementAt(static_cast<int>(m_nPosition++)));
}

// ---- CPDSObjectList ---------------------------------------------------------------------

CPDSObjectList::CPDSObjectList() : m_nTotal(0), m_nPosition(0), m_nDelivered(0) {}

CPDSObjectList::~CPDSObjectList() = default;

// A null name is stored as an empty text. The record takes over the handle, which ReleaseAddress
// later passes to releaseHandle.
PDS_OBJECT* CPDSObjectList::CreateObject(const char* name, int kind, void* handle, void (*releaseHandle)(void*))
{
    return new PDS_OBJECT{GLB_CharToChar(name ? name : ""), kind, nullptr, handle, releaseHandle};
}

void CPDSObjectList::ReleaseAddress(PDS_OBJECT* entry)
{
    if (!entry) return;
    if (entry->releaseHandle && entry->handle) entry->releaseHandle(entry->handle);
    delete[] entry->name;
    delete[] entry->second;
    delete entry;
}

// ---- CPDSArray --------------------------------------------------------------------------

CPDSArray::CPDSArray() : GLB_CDynArray(10, 1), m_nSelected(0) {}

CPDSArray::~CPDSArray()
{
    RemoveAll(false);
}

PDSA_PROPERTY* CPDSArray::CreateProperty(const char* name, const char* label, const char* content, u32 id)
{
    return new PDSA_PROPERTY{GLB_CharToChar(name), GLB_CharToChar(label), GLB_CharToChar(content), id};
}

void CPDSArray::Release(PDSA_PROPERTY* p)
{
    if (!p) return;
    delete[] p->name;
    delete[] p->label;
    delete[] p->content;
    delete p;
}

void CPDSArray::FreeItem(PDSA_ITEM* item)
{
    if (!item) return;
    delete[] item->newName;
    Release(item->property);
    delete item;
}

PDSA_ITEM* CPDSArray::GetItemRecord(int i) const
{
    return static_cast<PDSA_ITEM*>(ElementAt(i));
}

// Linear search that gives the first match. Both Add methods look here before appending, which
// keeps each id in the list once.
int CPDSArray::FindId(unsigned int id) const
{
    for (int i = 0; i < GetCount(); ++i) {
        PDSA_ITEM* item = GetItemRecord(i);
        if (item && item->property && item->property->id == id) return i;
    }
    return -1;
}

// Takes ownership of p whatever the result, so after -1 the caller must not touch it again.
int CPDSArray::Add(PDSA_PROPERTY* p, unsigned char type)
{
    if (!p) return -1;
    const int i = FindId(p->id);
    if (i >= 0) {
        PDSA_ITEM* item = GetItemRecord(i);
        if (item->filled) {
            Release(p);
            return -1;
        }
        // Reached for items that RemoveAll(true) kept: the new entry's property replaces the old
        // one, while new name, skip, mark and the assigned type stay. The type argument counts
        // only for a new item.
        Release(item->property);
        item->property = p;
        item->filled = 1;
        return i;
    }
    return GLB_CDynArray::Add(new PDSA_ITEM{p, nullptr, 0, 0, 1, type});
}

// Works without a directory entry at hand.
int CPDSArray::Add(const char* name, unsigned int id, bool skip, unsigned char type)
{
    const int i = FindId(id);
    if (i >= 0) {
        PDSA_ITEM* item = GetItemRecord(i);
        if (item->filled) return -1;
        item->skip = skip ? 1 : 0;
        item->type = type;
        delete[] item->newName;
        item->newName = GLB_CharToChar(name);
        item->filled = 1;
        return i;
    }
    // Only the id is known, so name, label and content stay null. The item still counts as filled;
    // RemoveAll(true) has to clear that before Add can put a real property in its place.
    auto* property = new PDSA_PROPERTY{nullptr, nullptr, nullptr, id};
    ++m_nSelected;
    return GLB_CDynArray::Add(new PDSA_ITEM{property, GLB_CharToChar(name), static_cast<u8>(skip ? 1 : 0), 1, 1, type});
}

PDSA_PROPERTY* CPDSArray::GetItem(int i) const
{
    PDSA_ITEM* item = GetItemRecord(i);
    return item ? item->property : nullptr;
}

bool CPDSArray::GetSelectState(int i) const
{
    PDSA_ITEM* item = GetItemRecord(i);
    return item && item->mark;
}

bool CPDSArray::SetMark(int i, bool mark)
{
    PDSA_ITEM* item = GetItemRecord(i);
    if (!item) return false;
    item->mark = mark ? 1 : 0;
    return true;
}

bool CPDSArray::SetSkip(int i, bool skip)
{
    PDSA_ITEM* item = GetItemRecord(i);
    if (!item) return false;
    item->skip = skip ? 1 : 0;
    return true;
}

bool CPDSArray::GetSkip(int i) const
{
    PDSA_ITEM* item = GetItemRecord(i);
    return item && item->skip;
}

u8 CPDSArray::GetAssignedFieldType(int i) const
{
    PDSA_ITEM* item = GetItemRecord(i);
    return item ? item->type : static_cast<u8>(FIELD_TYPE_NONE);
}

bool CPDSArray::SetAssignedFieldType(int i, unsigned char type)
{
    PDSA_ITEM* item = GetItemRecord(i);
    if (!item) return false;
    item->type = type;
    return true;
}

const char* CPDSArray::GetAssignedFieldName(int i) const
{
    PDSA_ITEM* item = GetItemRecord(i);
    return item ? CEngine::GetAssignedFieldName(item->type) : nullptr;
}

bool CPDSArray::GetSelectState(unsigned int id, int* index) const
{
    const int i = FindId(id);
    if (index) *index = i;
    // The index test comes first, so -1 is never used to fetch an item.
    return i >= 0 && GetItemRecord(i)->mark;
}

// A false result means either that the item was unmarked or that the index is bad.
bool CPDSArray::SetSelectState(bool mark, int index)
{
    PDSA_ITEM* item = GetItemRecord(index);
    if (!item) return false;
    const bool previous = item->mark != 0;
    item->mark = mark ? 1 : 0;
    if (mark)
        ++m_nSelected;
    else if (m_nSelected > 0)
        --m_nSelected;
    return previous;
}

// The text still belongs to the property and is gone once that property is released or replaced.
// Null can also mean an item known only by its id; the index tells the two cases apart.
const char* CPDSArray::GetContent(unsigned int id, int* index) const
{
    const int i = FindId(id);
    if (index) *index = i;
    return i >= 0 ? GetItemRecord(i)->property->content : nullptr;
}

char* CPDSArray::GetNew(int i) const
{
    PDSA_ITEM* item = GetItemRecord(i);
    return item ? item->newName : nullptr;
}

// The old name is not freed here but passed to the caller, who must use delete[]. Null is returned
// both for an unknown id and for an item without a new name; only the index differs.
char* CPDSArray::SetNew(const char* name, unsigned int id, int* index)
{
    const int i = FindId(id);
    if (index) *index = i;
    if (i < 0) return nullptr;
    PDSA_ITEM* item = GetItemRecord(i);
    char* previous = item->newName;
    item->newName = GLB_CharToChar(name);
    return previous;
}

void CPDSArray::RemoveAll(bool keepMarked)
{
    m_nSelected = 0;
    // Runs from the end so that removing an item does not shift those still to be visited.
    for (int i = GetCount() - 1; i >= 0; --i) {
        PDSA_ITEM* item = GetItemRecord(i);
        if (keepMarked && item && item->mark) {
            // The kept item still holds its old property until Add brings one with the same id.
            // The selected count is rebuilt from the items kept.
            item->filled = 0;
            ++m_nSelected;
            continue;
        }
        FreeItem(item);
        RemoveAt(i);
    }
}

void CPDSArray::MarkAll()
{
    for (int i = 0; i < GetCount(); ++i) GetItemRecord(i)->mark = 1;
    m_nSelected = static_cast<u32>(GetCount());
}

void CPDSArray::UnmarkAll()
{
    for (int i = 0; i < GetCount(); ++i) GetItemRecord(i)->mark = 0;
    m_nSelected = 0;
}

// The mark is tested first: an unmarked item gives 2 whatever its skip flag says, a marked one
// gives 1 with skip and 0 without.
u32 CPDSArray::GetPassKind(int i) const
{
    PDSA_ITEM* item = GetItemRecord(i);
    if (!item || !item->mark) return PDS_PASS_SKIP;
    return item->skip ? PDS_PASS_MANDATORY : PDS_PASS_IMPORT;
}
