// The directory-source model: what a directory import sees of a directory service, whatever
// kind it is.  A source implements three classes: CPDSContainer (the children of one node of
// the directory tree), CPDSObjectList (the entries of one container and their attributes) and
// CPDSWrapper (the session, pds_wrapper.h).  The records below are what they hand out.
// CContHierarchy is a whole tree built eagerly; CPDSArray is the list of properties the user
// picks for an import, with pass kind, field type and new field name.
//
// Plain C++ (no Qt).  The model reports nothing itself: a source shows its own failures and
// answers with false or null.  All texts are UTF-8, new[] and owned by their record.
#pragma once
#include <cstdint>

#include "glb_containers.h"
#include "qbtypes.h"

// Container kinds; the value is also the index of the icon a tree shows.
enum : u32 {
    PDS_KIND_CN_OPEN = 0,    // kind 1 while expanded in a tree
    PDS_KIND_CN = 1,         // a name that begins with "cn="
    PDS_KIND_ENTRY = 2,      // any other entry
    PDS_KIND_WRITABLE = 3,   // icon slot only
    PDS_KIND_GLOBE = 4,      // icon slot only
    PDS_KIND_FAILED = 5,     // could not be opened (leaf 2)
    PDS_KIND_OU_OPEN = 6,    // kind 7 while expanded in a tree
    PDS_KIND_OU = 7,         // organisational unit: a name that begins with "ou="
};
// Leaf values.
enum : u32 { PDS_LEAF_NODE = 0, PDS_LEAF = 1, PDS_LEAF_FAILED = 2 };
// Deepest level a hierarchy holds (its tree keeps a parent stack of 1024 places).
enum : u32 { PDS_MAX_LEVEL = 1022 };

// One container (a node of the directory tree).
struct PDS_CONTAINER {
    char* name;      // distinguished name
    u32 kind;        // PDS_KIND_*
    u32 leaf;        // PDS_LEAF_*
    u32 dataSize;    // bytes at data (0 = none)
    u8* data;        // source-specific identification (stored in set-up files)
    u8 handedOver;   // 1: the record belongs to someone else now (a tree item)
};

// One node of a flattened tree.
struct PDS_CONTHIERARCHY {
    PDS_CONTAINER* container;  // not owned
    u32 level;                 // 0 for the children of the root
};

// One directory entry, made by an object list; freed by CPDSObjectList::ReleaseAddress.
struct PDS_OBJECT {
    char* name;     // distinguished name
    int kind;       // 0 user, 1 group, 2 folder, 3 globe
    char* second;   // second text, may be null
    void* handle;   // the source's reference to the entry
    // Frees the handle with the record; null when the handle needs no freeing.
    void (*releaseHandle)(void* handle);
};

// One attribute of an entry; freed by CPDSArray::Release.
struct PDSA_PROPERTY {
    char* name;
    char* label;    // type label such as "STRING_ANSI"
    char* content;  // the values joined by line feeds
    u32 id;         // identifies the attribute by its name across entries and runs
};

// A stored field set-up: count elements in each array, each name new[].
struct PDS_PROPERTIES {
    u32 count;
    char** names;
    u32* ids;
    u8* types;
    u8* skips;
};

// ---------------------------------------------------------------------------------------

class CPDSContainer {
public:
    CPDSContainer();
    // Frees every entry record that was not handed over.
    virtual ~CPDSContainer();
    CPDSContainer(const CPDSContainer&) = delete;
    CPDSContainer& operator=(const CPDSContainer&) = delete;

    // A new, empty container of the same source kind.
    virtual CPDSContainer* CreateInstance() = 0;
    // Binds this object to the container the record names.
    virtual bool Create(PDS_CONTAINER* record) = 0;
    // Fills the entry list with the direct children (AddEntry) and sets the entry count.
    virtual bool Populate() = 0;

    // Populates once, then the first child (null for none or a failed population).
    PDS_CONTAINER* GetFirstEntry();
    // The next child; null at the end or while not populated.
    PDS_CONTAINER* GetNextEntry();
    // Populates when not populated yet; false when that failed.
    bool EnsurePopulated();
    bool IsPopulated() const { return m_bPopulated; }
    u64 GetEntryCount() const { return m_nEntries; }

    static PDS_CONTAINER* CreateEmptyObject();
    // Frees the name, the data and the record; null is accepted.
    static void ReleaseObject(PDS_CONTAINER* record);

protected:
    // Appends a child made with CreateEmptyObject and counts it.
    void AddEntry(PDS_CONTAINER* record);
    // Frees the children that were not handed over and empties the list.
    void ClearEntries();

    u64 m_nEntries;
    u32 m_nPosition;
    GLB_CDynArray m_oEntries;  // PDS_CONTAINER*
    bool m_bPopulated;
};

// The whole tree below a root container, flattened in depth-first (pre-)order.
class CContHierarchy {
public:
    CContHierarchy();
    virtual ~CContHierarchy();  // Release
    CContHierarchy(const CContHierarchy&) = delete;
    CContHierarchy& operator=(const CContHierarchy&) = delete;

    // Builds the tree; false only for a null root.  A root that cannot be populated gives an
    // empty tree (true).  Below level PDS_MAX_LEVEL nothing more is asked.
    bool Create(CPDSContainer* root);
    // Frees the records, then deletes the containers made, the last first (always true).
    bool Release();
    // One step of the build; takes the record (always true).
    bool AddToHierarchy(PDS_CONTHIERARCHY* record);
    PDS_CONTHIERARCHY* GetFirstEntry();
    PDS_CONTHIERARCHY* GetNextEntry();
    int GetCount() const { return m_oHierarchy.GetCount(); }

private:
    GLB_CDynArray m_oHierarchy;   // PDS_CONTHIERARCHY*, owned
    GLB_CDynArray m_oContainers;  // CPDSContainer* made while descending, owned
    CPDSContainer* m_pRoot;       // not owned
    u32 m_nPosition;
};

// The entries of one container and their attributes.
class CPDSObjectList {
public:
    CPDSObjectList();
    virtual ~CPDSObjectList();
    CPDSObjectList(const CPDSObjectList&) = delete;
    CPDSObjectList& operator=(const CPDSObjectList&) = delete;

    // The container whose entries are listed (null = the session's base).
    virtual bool Create(PDS_CONTAINER* container) = 0;
    // Narrows the listing to a search text.
    virtual bool SetSearch(const char* text) = 0;
    // Entries in order; null at the end.  GetNextEntry gives null without asking the source
    // while the entries delivered equal the known total (with total 0: before the first).
    virtual PDS_OBJECT* GetFirstEntry(bool forImport) = 0;
    virtual PDS_OBJECT* GetNextEntry(bool forImport) = 0;
    // The entry with that number; null where the source has no random access.
    virtual PDS_OBJECT* GetEntry(int number) = 0;
    // Attributes of an entry; null at the end.
    virtual PDSA_PROPERTY* GetFirstProperty(PDS_OBJECT* entry) = 0;
    virtual PDSA_PROPERTY* GetNextProperty() = 0;
    // Shows the source's own details of an entry parented to a native window; false when it
    // could not.
    virtual bool ReservedCheck(uintptr_t windowId, PDS_OBJECT* entry) = 0;

    u64 GetTotal() const { return m_nTotal; }          // 0 = not known
    u32 GetDelivered() const { return m_nDelivered; }  // since the last GetFirstEntry

    // A new entry record with a copy of the name and the handle.
    static PDS_OBJECT* CreateObject(const char* name, int kind, void* handle, void (*releaseHandle)(void*));
    // Frees name, second text, the handle (through its release function) and the record;
    // null is accepted.
    static void ReleaseAddress(PDS_OBJECT* entry);

protected:
    u64 m_nTotal;
    u32 m_nPosition;   // of the current entry within the current chunk
    u32 m_nDelivered;
};

// One item of the property list.
struct PDSA_ITEM {
    PDSA_PROPERTY* property;  // owned; from a set-up file only the id is known
    char* newName;            // owned; null = the property's name
    u8 skip;
    u8 mark;
    u8 filled;  // holds the property of the entry being merged
    u8 type;    // assigned FIELD_TYPE
};

// Pass kinds: 0 import (mark, no skip), 1 mandatory (mark and skip), 2 skip (skip only).
enum : u32 { PDS_PASS_IMPORT = 0, PDS_PASS_MANDATORY = 1, PDS_PASS_SKIP = 2 };

// The property list of an import: PDSA_ITEM* elements.  An index outside the list gets
// null, 0, false or 255.
class CPDSArray : public GLB_CDynArray {
public:
    CPDSArray();
    virtual ~CPDSArray();  // RemoveAll(false)
    CPDSArray(const CPDSArray&) = delete;
    CPDSArray& operator=(const CPDSArray&) = delete;

    // Merges a property of the entry being shown: the item with its id takes it (when not
    // yet filled), or a new unmarked item is appended.  -1 (and p freed) when an item with
    // the id is already filled.
    int Add(PDSA_PROPERTY* p, unsigned char type);
    // Re-adds a stored property of a set-up file: a new item is marked (the selected count
    // grows); an unfilled item with the id takes name, skip and type.  -1 when filled.
    int Add(const char* name, unsigned int id, bool skip, unsigned char type);

    PDSA_ITEM* GetItemRecord(int i) const;
    PDSA_PROPERTY* GetItem(int i) const;
    bool GetSelectState(int i) const;
    bool GetMark(int i) const { return GetSelectState(i); }
    bool SetMark(int i, bool mark);   // the selected count is not changed
    bool SetSkip(int i, bool skip);
    bool GetSkip(int i) const;
    u8 GetAssignedFieldType(int i) const;  // 255 for a bad index
    bool SetAssignedFieldType(int i, unsigned char type);
    const char* GetAssignedFieldName(int i) const;
    // By property id: the mark and the index; not found: false and -1.
    bool GetSelectState(unsigned int id, int* index) const;
    // Sets the mark of an item, returns the previous one; the selected count goes up by one
    // for true and down by one for false.
    bool SetSelectState(bool mark, int index);
    // By property id: the content and the index; not found: null and -1.
    const char* GetContent(unsigned int id, int* index) const;
    char* GetNew(int i) const;
    // Gives the item with that id a copy of name as new name; returns the previous new name
    // (the caller frees it).  Not found: null and -1.
    char* SetNew(const char* name, unsigned int id, int* index);
    // Empties the list, or with keepMarked keeps the marked items (unfilled again).
    void RemoveAll(bool keepMarked);
    void MarkAll();
    void UnmarkAll();
    // The pass kind of an item (PDS_PASS_*); PDS_PASS_SKIP for a bad index.
    u32 GetPassKind(int i) const;

    u32 GetSelectedCount() const { return m_nSelected; }
    void SetSelectedCount(u32 n) { m_nSelected = n; }

    // Frees the three texts and the record; null accepted.
    static void Release(PDSA_PROPERTY* p);
    // A new property record with copies of the texts.
    static PDSA_PROPERTY* CreateProperty(const char* name, const char* label, const char* content, u32 id);

private:
    int FindId(unsigned int id) const;
    static void FreeItem(PDSA_ITEM* item);

    u32 m_nSelected;
};
