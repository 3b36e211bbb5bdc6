// Field descriptors and the descriptor table.
#include "fields.h"

#include <cstring>
#include <memory>

#include "enc.h"
#include "failure.h"
#include "osal.h"
#include "strres.h"

namespace {

// Raises 0 once the message is shown, so whoever catches it must not show it again. It never
// returns, which is why the checks below need no else branch.
[[noreturn]] void Fail(u32 id)
{
    ReportFailure(static_cast<int>(id), nullptr);
    throw FAILURE_SHOWN;
}

// Cannot clash with a field index, as those stay below 255. Cast to int it becomes -1, for which
// GetField returns null.
const u32 kNoIndex = 0xFFFFFFFFu;

}  // namespace

// ---- CFieldDSC ----------------------------------------------------------------------------

CFieldDSC::CFieldDSC()
    : m_nType(FIELD_TYPE_VOID), m_nRank(0), m_nWidth(0), m_nNameLength(0), m_pName(nullptr), m_nFileOffset(0)
{
}

CFieldDSC::CFieldDSC(const char* name)
    : m_nType(FIELD_TYPE_STRING), m_nRank(0), m_nWidth(0), m_nNameLength(0), m_pName(nullptr), m_nFileOffset(0)
{
    SetName(name);
}

CFieldDSC::~CFieldDSC() { delete[] m_pName; }

// The argument must not point into this descriptor's own name, because the old buffer is freed
// before the copy is made.
void CFieldDSC::SetName(const char* name)
{
    delete[] m_pName;
    m_pName = nullptr;
    m_nNameLength = 0;
    if (!name) return;
    // Cut at a character boundary: a name is UTF-8.
    const size_t n = ENC_UTF8CutLength(name, strlen(name), ENG_MAX_NAME_TEXT);
    m_pName = new char[n + 1];
    memcpy(m_pName, name, n);
    m_pName[n] = 0;
    // The length counts the NUL: "Field 0" is kept as 8, and a name of 254 bytes as 255, which
    // just fits the byte. An empty string gives 1 and so differs from no name, which gives 0.
    m_nNameLength = static_cast<u8>(n + 1);
}

void CFieldDSC::Serialize(u8* out) const
{
    out[ENG_DSC_OFS_TYPE] = m_nType;
    ENG_PutU32(out + ENG_DSC_OFS_RANK, m_nRank);
    ENG_PutU16(out + ENG_DSC_OFS_WIDTH, m_nWidth);
    out[ENG_DSC_OFS_NAMELEN] = m_nNameLength;
    if (m_nNameLength) {
        // Zeros stand in when a length is set without a name, so the bytes put out still add up to
        // StoredSize().
        if (m_pName)
            memcpy(out + ENG_DSC_HEADER_SIZE, m_pName, m_nNameLength);
        else
            memset(out + ENG_DSC_HEADER_SIZE, 0, m_nNameLength);
    }
}

bool CFieldDSC::Write(FILE* stream)
{
    if (!stream) Fail(MSGID_CANT_WRITE_FIELD_HEADER);
    off_t at = ftello(stream);
    if (at < 0) Fail(MSGID_CANT_WRITE_FIELD_HEADER);
    // UpdateHeader and UpdateFieldDSCRank seek back to this position, so they suit only the file
    // this descriptor was last written to or read from.
    m_nFileOffset = static_cast<u32>(at);
    u8 b[ENG_DSC_HEADER_SIZE + 255];
    Serialize(b);
    if (OSAL_FWrite(b, ENG_DSC_HEADER_SIZE, 1, stream) != 1) Fail(MSGID_CANT_WRITE_FIELD_HEADER);
    if (m_nNameLength && OSAL_FWrite(b + ENG_DSC_HEADER_SIZE, m_nNameLength, 1, stream) != 1) Fail(MSGID_CANT_WRITE_FIELD_NAME);
    return true;
}

bool CFieldDSC::Read(FILE* stream)
{
    if (!stream) Fail(MSGID_CANT_READ_FIELD_HEADER);
    off_t at = ftello(stream);
    if (at < 0) Fail(MSGID_CANT_READ_FIELD_HEADER);
    m_nFileOffset = static_cast<u32>(at);
    u8 h[ENG_DSC_HEADER_SIZE];
    if (OSAL_FRead(h, sizeof h, 1, stream) != 1) Fail(MSGID_CANT_READ_FIELD_HEADER);
    m_nType = h[ENG_DSC_OFS_TYPE];
    m_nRank = ENG_GetU32(h + ENG_DSC_OFS_RANK);
    m_nWidth = ENG_GetU16(h + ENG_DSC_OFS_WIDTH);
    delete[] m_pName;
    m_pName = nullptr;
    m_nNameLength = h[ENG_DSC_OFS_NAMELEN];
    if (m_nNameLength) {
        // One spare byte keeps a stored name without its NUL a C string.
        m_pName = new char[m_nNameLength + 1u];
        m_pName[m_nNameLength] = 0;
        if (OSAL_FRead(m_pName, m_nNameLength, 1, stream) != 1) Fail(MSGID_CANT_READ_FIELD_NAME);
    }
    return true;
}

bool CFieldDSC::UpdateHeader(FILE* stream)
{
    if (!stream || fseeko(stream, static_cast<off_t>(m_nFileOffset), SEEK_SET) != 0) Fail(MSGID_CANT_WRITE_FIELD_HEADER);
    u8 b[ENG_DSC_HEADER_SIZE + 255];
    Serialize(b);
    // The name length and the name stay as stored: a name of another length would move everything
    // behind it in the file.
    if (OSAL_FWrite(b, ENG_DSC_UPDATE_SIZE, 1, stream) != 1) Fail(MSGID_CANT_WRITE_FIELD_HEADER);
    return true;
}

bool CFieldDSC::UpdateFieldDSCRank(FILE* stream)
{
    if (!stream || fseeko(stream, static_cast<off_t>(m_nFileOffset) + ENG_DSC_OFS_RANK, SEEK_SET) != 0) Fail(MSGID_CANT_WRITE_FIELD_HEADER);
    u8 b[4];
    ENG_PutU32(b, m_nRank);
    if (OSAL_FWrite(b, 4, 1, stream) != 1) Fail(MSGID_CANT_WRITE_FIELD_HEADER);
    return true;
}

// ---- CFieldsDSC ---------------------------------------------------------------------------

CFieldsDSC::CFieldsDSC(bool withDefaults)
    : m_nCount(0), m_oFields(10, 1), m_nCursor(0), m_nRankedCursor(0), m_pRank(new u32[ENG_MAX_FIELDS + 1])
{
    if (!withDefaults) return;
    char name[] = "Field x";
    for (char c = '0'; c <= '4'; ++c) {
        // Index 6 is the x of the pattern. The buffer can be reused for the next name because the
        // descriptor keeps its own copy.
        name[6] = c;
        InsertField(new CFieldDSC(name), -1);
    }
}

CFieldsDSC::CFieldsDSC(u8 n, GLB_CDynArray* names)
    : m_nCount(0), m_oFields(10, 1), m_nCursor(0), m_nRankedCursor(0), m_pRank(new u32[ENG_MAX_FIELDS + 1])
{
    for (int i = 0; i < n; ++i) {
        // A missing list or entry gives an empty name, which still takes one NUL byte in the file.
        const char* name = names ? static_cast<const char*>(names->ElementAt(i)) : nullptr;
        InsertField(new CFieldDSC(name ? name : ""), -1);
    }
}

CFieldsDSC::CFieldsDSC(u8 n, const FIELD_TEMPLATE* templates)
    : m_nCount(0), m_oFields(10, 1), m_nCursor(0), m_nRankedCursor(0), m_pRank(new u32[ENG_MAX_FIELDS + 1])
{
    for (int i = 0; templates && i < n; ++i) {
        CFieldDSC* d = new CFieldDSC(templates[i].pName ? templates[i].pName : "");
        // Replaces the String type that the constructor has just set.
        d->m_nType = templates[i].nType;
        d->m_nRank = templates[i].nRank;
        InsertField(d, -1);
    }
}

CFieldsDSC::~CFieldsDSC()
{
    RemoveAll();
    delete[] m_pRank;
}

void CFieldsDSC::RemoveAll()
{
    for (int i = m_oFields.GetCount() - 1; i >= 0; --i) delete static_cast<CFieldDSC*>(m_oFields.ElementAt(i));
    m_oFields.Clear();
    m_nCount = 0;
    m_nCursor = m_nRankedCursor = 0;
}

u32 CFieldsDSC::StoredSize() const
{
    u32 n = 1;
    for (int i = 0; i < m_nCount; ++i) n += GetField(i)->StoredSize();
    return n;
}

void CFieldsDSC::Serialize(u8* out) const
{
    out[0] = m_nCount;
    u32 at = 1;
    for (int i = 0; i < m_nCount; ++i) {
        const CFieldDSC* d = GetField(i);
        d->Serialize(out + at);
        at += d->StoredSize();
    }
}

bool CFieldsDSC::Write(FILE* stream)
{
    if (!stream || OSAL_FWrite(&m_nCount, 1, 1, stream) != 1) Fail(MSGID_CANT_WRITE_FIELD_COUNT);
    for (int i = 0; i < m_nCount; ++i) GetField(i)->Write(stream);
    return true;
}

bool CFieldsDSC::Read(FILE* stream)
{
    RemoveAll();
    u8 count = 0;
    if (!stream || OSAL_FRead(&count, 1, 1, stream) != 1) Fail(MSGID_CANT_READ_FIELD_COUNT);
    for (int i = 0; i < count; ++i) {
        // The pointer owns the descriptor while its Read may raise; afterwards the table owns it.
        // A count byte is at most 255, so InsertField has room for each one. After a failure the
        // table keeps the descriptors read so far.
        std::unique_ptr<CFieldDSC> d(new CFieldDSC());
        d->Read(stream);
        InsertField(d.release(), -1);
    }
    return true;
}

CFieldDSC* CFieldsDSC::GetFirstField()
{
    m_nCursor = 0;
    return GetNextField();
}

CFieldDSC* CFieldsDSC::GetNextField()
{
    if (m_nCursor >= m_nCount) return nullptr;
    return GetField(static_cast<int>(m_nCursor++));
}

CFieldDSC* CFieldsDSC::GetField(int index) const
{
    if (index < 0 || index >= m_nCount) return nullptr;
    return static_cast<CFieldDSC*>(m_oFields.ElementAt(index));
}

int CFieldsDSC::InsertField(CFieldDSC* d, int position)
{
    if (!d) return 0;
    if (m_nCount >= ENG_MAX_FIELDS) return -1;
    // With 3 fields, position 1 inserts before field 1, while 3 or -1 appends at index 3.
    int index = (position >= 0 && position < m_nCount) ? position : m_nCount;
    m_oFields.InsertBefore(index, d);
    ++m_nCount;
    return index;
}

bool CFieldsDSC::RemoveField(CFieldDSC* d)
{
    if (!d) return false;
    int index = m_oFields.Find(d);
    if (index < 0) return false;
    m_oFields.RemoveAt(index);
    --m_nCount;
    // Fields behind the removed one move down by one index but the cursor does not follow, so
    // start a walk again with GetFirstField after a removal.
    if (m_nCursor > m_nCount) m_nCursor = m_nCount;
    return true;
}

// The first pass gives each field the place its rank asks for, the second fills the gaps in table
// order. Ranks 2, 2, 0 put field 0 in the second place, then field 1 in the first and field 2 in
// the third: 1, 0, 2. The array belongs to the table and the next call overwrites it.
u32* CFieldsDSC::GetFieldRank()
{
    // Rebuilt on every call, so that inserts, removals and changed ranks always show.
    const u32 n = m_nCount;
    bool ranked[ENG_MAX_FIELDS + 1] = {};
    for (u32 i = 0; i <= n; ++i) m_pRank[i] = kNoIndex;
    for (u32 i = 0; i < n; ++i) {
        u32 r = GetField(static_cast<int>(i))->GetRank();
        if (r >= 1 && r <= n && m_pRank[r - 1] == kNoIndex) {
            m_pRank[r - 1] = i;
            ranked[i] = true;
        }
    }
    u32 free = 0;
    for (u32 i = 0; i < n; ++i) {
        if (ranked[i]) continue;
        while (free < n && m_pRank[free] != kNoIndex) ++free;
        if (free < n) m_pRank[free] = i;
    }
    return m_pRank;
}

CFieldDSC* CFieldsDSC::GetFirstFieldRanked()
{
    // The order is fixed here for the whole walk; ranks changed later show only when the walk
    // starts again.
    GetFieldRank();
    m_nRankedCursor = 0;
    return GetNextFieldRanked();
}

CFieldDSC* CFieldsDSC::GetNextFieldRanked()
{
    if (m_nRankedCursor >= m_nCount) return nullptr;
    u32 index = m_pRank[m_nRankedCursor++];
    return index == kNoIndex ? nullptr : GetField(static_cast<int>(index));
}

bool CFieldsDSC::UpdateFieldDSCRanks(FILE* stream)
{
    u32* rank = GetFieldRank();
    for (u32 p = 0; p < m_nCount; ++p) {
        CFieldDSC* d = GetField(static_cast<int>(rank[p]));
        if (!d) continue;
        // Only the rank bits change, the rest of the word is kept. With at most 255 fields, p + 1
        // fits in a byte. The descriptors must have been read from or written to this stream
        // before, as the rewrite uses their file offsets.
        d->m_nRank = (d->m_nRank & ~static_cast<u32>(ENG_DSC_RANK_MASK)) | (p + 1);
        d->UpdateFieldDSCRank(stream);
    }
    return true;
}
