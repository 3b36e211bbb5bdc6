// Field descriptors: one descriptor (name, type, display rank, column width) and the ordered
// table a database carries.  Field i of every record belongs to descriptor i.
//
// Read and write failures are shown at once (critical box, Ok) and raised as the integer 0:
// 639/640/641 reading the count, a descriptor header, a name; 647/648/649 writing them.
#pragma once
#include <cstdio>

#include "dbformat.h"
#include "glb_containers.h"
#include "qbtypes.h"

// Field type codes; the engine stores them and treats every field as text.
typedef u8 FIELD_TYPE;
enum : u8 {
    FIELD_TYPE_VOID = 0,
    FIELD_TYPE_NUMBER = 1,
    FIELD_TYPE_DATE = 2,
    FIELD_TYPE_PHONE = 3,
    FIELD_TYPE_BINARY = 4,
    FIELD_TYPE_STRING = 5,  // the default for new fields
    FIELD_TYPE_BOOLEAN = 6,
    FIELD_TYPE_MASKED = 7,
    FIELD_TYPE_FLOAT = 8,
    FIELD_TYPE_EMAIL = 9,
    FIELD_TYPE_COUNT = 10,
    FIELD_TYPE_NONE = 255,  // no type, where an operation must return a code
};

// One field of a database to be created.
struct FIELD_TEMPLATE {
    u8 nType;
    u32 nRank;  // rank word
    const char* pName;
};

class CFieldDSC {
public:
    CFieldDSC();                      // type 0, no name; filled by Read
    explicit CFieldDSC(const char* name);  // String field with a copy of the name
    virtual ~CFieldDSC();
    CFieldDSC(const CFieldDSC&) = delete;
    CFieldDSC& operator=(const CFieldDSC&) = delete;

    // Notes the position as file offset, then writes type, rank word, width, name length and
    // the name (when the length is not 0).
    bool Write(FILE* stream);
    // Notes the position and reads the same fields.
    bool Read(FILE* stream);
    // Rewrites type, rank word and width (7 bytes) at the file offset.
    bool UpdateHeader(FILE* stream);
    // Rewrites the rank word at the file offset + 1.
    bool UpdateFieldDSCRank(FILE* stream);

    // Replaces the name by a copy (cut to at most 254 bytes at a character boundary; null =
    // no name).
    void SetName(const char* name);
    // The name, never null ("" without one).
    const char* GetName() const { return m_pName ? m_pName : ""; }
    u8 GetRank() const { return static_cast<u8>(m_nRank & ENG_DSC_RANK_MASK); }
    // Bytes this descriptor occupies in the file.
    u32 StoredSize() const { return ENG_DSC_HEADER_SIZE + m_nNameLength; }
    // Puts those bytes at out (StoredSize() bytes).
    void Serialize(u8* out) const;

    u8 m_nType;
    u32 m_nRank;
    u16 m_nWidth;
    u8 m_nNameLength;  // name bytes including the NUL; 0 = no name
    char* m_pName;     // new[], NUL-terminated (null without a name)
    u32 m_nFileOffset;
};

class CFieldsDSC {
public:
    // withDefaults: five String fields "Field 0" to "Field 4"; else empty.
    explicit CFieldsDSC(bool withDefaults);
    // n String fields named by the first n strings (char*) of names.
    CFieldsDSC(u8 n, GLB_CDynArray* names);
    // n fields with type, rank word and name from the templates.
    CFieldsDSC(u8 n, const FIELD_TEMPLATE* templates);
    virtual ~CFieldsDSC();
    CFieldsDSC(const CFieldsDSC&) = delete;
    CFieldsDSC& operator=(const CFieldsDSC&) = delete;

    // Count byte, then every descriptor in table order.
    bool Write(FILE* stream);
    // Empties the table, then reads the count byte and that many descriptors.
    bool Read(FILE* stream);
    // Bytes the table occupies in the file (count byte included) and those bytes.
    u32 StoredSize() const;
    void Serialize(u8* out) const;

    CFieldDSC* GetFirstField();
    CFieldDSC* GetNextField();
    CFieldDSC* GetField(int index) const;
    int GetCount() const { return m_nCount; }
    int IndexOf(const CFieldDSC* d) const { return m_oFields.Find(d); }

    // The table takes d: position 0 inserts first, a position inside the table before that
    // field, any other appends.  Returns the index; 0 for a null d; -1 (d not taken) when the
    // table already holds 255 fields.
    int InsertField(CFieldDSC* d, int position);
    // Takes d out of the table without deleting it; false for null or a stranger.
    bool RemoveField(CFieldDSC* d);
    // Deletes every descriptor.
    void RemoveAll();

    // Field indexes in display order (count + 1 entries, unused ones all ones).  Ranks outside
    // 1..count and a rank already taken count as no rank, so the order is always a permutation.
    u32* GetFieldRank();
    CFieldDSC* GetFirstFieldRanked();
    CFieldDSC* GetNextFieldRanked();
    // Renumbers the rank bytes 1..count in display order and rewrites each rank word in place.
    bool UpdateFieldDSCRanks(FILE* stream);

    u8 m_nCount;
    GLB_CDynArray m_oFields;  // CFieldDSC*, owned
    u32 m_nCursor;
    u32 m_nRankedCursor;
    u32* m_pRank;  // new[] 256 entries, rebuilt by GetFieldRank
};
