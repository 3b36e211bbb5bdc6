// The directory session's stored import set-up and its file (see pds_wrapper.h).
#include "pds_wrapper.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "fields.h"
#include "glb.h"
#include "osal.h"
#include "osal_replace.h"
#include "strres.h"
#include "strres_ids.h"

namespace {

enum : u32 {
    // Adds up to 11: name length 4, the NUL 1, id 4, type 1, skip 1. An empty name is refused only
    // later, so this is a lower bound and not an exact size.
    RECORD_MIN = 4 + 1 + 4 + 1 + 1,  // a property record with the shortest name
};

void ShowFailure(u32 id, const char* detail = nullptr)
{
    OSAL_Report(STRRES_Global, id, nullptr, OSAL_KIND_CRITICAL | OSAL_BTN_OK, detail);
}

// Reads the image field by field; every read is checked against what is left.
class Reader {
public:
    // Does not copy or own the bytes; they must stay valid while the reader is used. A null
    // pointer is fine with size 0, as every read that needs bytes then fails first.
    Reader(const u8* data, size_t size) : m_pData(data), m_nLeft(size) {}
    size_t Left() const { return m_nLeft; }
    bool U32(u32& out)
    {
        if (m_nLeft < 4) return false;
        // Built byte by byte, so the result does not depend on the machine's byte order: 59 42 51
        // DB gives 0xDB514259. Each byte is widened to u32 first, because shifting a promoted int
        // by 24 could reach its sign bit.
        out = static_cast<u32>(m_pData[0]) | static_cast<u32>(m_pData[1]) << 8 | static_cast<u32>(m_pData[2]) << 16 |
              static_cast<u32>(m_pData[3]) << 24;
        Skip(4);
        return true;
    }
    bool U8(u8& out)
    {
        if (m_nLeft < 1) return false;
        out = m_pData[0];
        Skip(1);
        return true;
    }
    // A text stored in n bytes that hold its NUL: a new[] copy up to the first NUL.
    bool Text(u32 n, char*& out)
    {
        // n includes the NUL, so 0 cannot be valid. The check against the bytes left must come
        // before memchr looks at n bytes.
        if (n == 0 || n > m_nLeft) return false;
        const void* nul = std::memchr(m_pData, 0, n);
        if (!nul) return false;
        const size_t length = static_cast<const u8*>(nul) - m_pData;
        out = new char[length + 1];
        std::memcpy(out, m_pData, length + 1);
        // Moves by the stored length, not by the text's. With n = 6 and the bytes "ab", NUL,
        // "xyz", the copy is "ab" and the next field starts after "xyz".
        Skip(n);
        return true;
    }
    // Zero bytes is a success with a null pointer, matching a container without data.
    bool Bytes(u32 n, u8*& out)
    {
        if (n > m_nLeft) return false;
        out = n ? GLB_ByteToByte(m_pData, n) : nullptr;
        Skip(n);
        return true;
    }

private:
    // Callers have checked n against m_nLeft; a larger n would wrap the unsigned remainder and
    // defeat the later checks.
    void Skip(size_t n)
    {
        m_pData += n;
        m_nLeft -= n;
    }
    const u8* m_pData;
    size_t m_nLeft;
};

void PutU32(std::vector<u8>& out, u32 v)
{
    const u8 b[4] = {static_cast<u8>(v), static_cast<u8>(v >> 8), static_cast<u8>(v >> 16), static_cast<u8>(v >> 24)};
    out.insert(out.end(), b, b + 4);
}

// The length written counts the NUL, as Reader::Text expects: "cn" becomes 3, then 63 6E 00. Null
// becomes length 1 and a single NUL.
void PutText(std::vector<u8>& out, const char* text)
{
    const char* t = text ? text : "";
    const size_t n = std::strlen(t) + 1;
    PutU32(out, static_cast<u32>(n));
    out.insert(out.end(), reinterpret_cast<const u8*>(t), reinterpret_cast<const u8*>(t) + n);
}

// These deleters let PDS_ParseSetup return from any failed read without freeing its half-built
// records by hand.
struct PropertiesDeleter {
    void operator()(PDS_PROPERTIES* p) const { PDS_FreeProperties(p); }
};
struct CHDeleter {
    void operator()(PDS_CONTHIERARCHY* p) const { PDS_FreeCH(p); }
};

}  // namespace

// ---- records ----------------------------------------------------------------------------

PDS_PROPERTIES* PDS_NewProperties(u32 n)
{
    // The empty parentheses zero the arrays. Null names matter most: a list that is only partly
    // filled can then be freed over its full count.
    auto* p = new PDS_PROPERTIES{n, new char*[n](), new u32[n](), new u8[n](), new u8[n]()};
    return p;
}

void PDS_FreeProperties(PDS_PROPERTIES* properties)
{
    if (!properties) return;
    for (u32 i = 0; i < properties->count; ++i) delete[] properties->names[i];
    delete[] properties->names;
    delete[] properties->ids;
    delete[] properties->types;
    delete[] properties->skips;
    delete properties;
}

// A deep copy, so the result does not depend on the tree or container the record came from. It
// starts with handedOver 0.
PDS_CONTHIERARCHY* PDS_CopyCH(const PDS_CONTHIERARCHY* record)
{
    if (!record) return nullptr;
    PDS_CONTAINER* container = CPDSContainer::CreateEmptyObject();
    if (const PDS_CONTAINER* from = record->container) {
        container->name = GLB_CharToChar(from->name);
        container->kind = from->kind;
        container->leaf = from->leaf;
        // Without data the size is forced to 0, so size and pointer always agree in the copy.
        container->dataSize = from->data ? from->dataSize : 0;
        container->data = container->dataSize ? GLB_ByteToByte(from->data, from->dataSize) : nullptr;
    }
    return new PDS_CONTHIERARCHY{container, record->level};
}

// Frees the container too, so it is meant for records from PDS_CopyCH or PDS_ParseSetup. Records
// inside a CContHierarchy only borrow their container and must not come here.
void PDS_FreeCH(PDS_CONTHIERARCHY* record)
{
    if (!record) return;
    CPDSContainer::ReleaseObject(record->container);
    delete record;
}

u32 PDS_ParseSetup(const u8* data, size_t size, u32 magic, u32 version, PDS_CONTHIERARCHY** container,
                   PDS_PROPERTIES** properties)
{
    *container = nullptr;
    *properties = nullptr;
    Reader in(data, data ? size : 0);
    u32 value = 0;
    if (!in.U32(value)) return MSGID_CANT_READ_IMPORT_PROPERTY;
    // Checked before the version, so a file of another kind is reported as such and not as a wrong
    // version.
    if (value != magic) return MSGID_GIVEN_PROPERTY_FILE_INVALID;
    if (!in.U32(value)) return MSGID_CANT_READ_IMPORT_PROPERTY;
    if (value != version) return MSGID_GIVEN_VERSION_PROPERTY_FILE;

    u32 count = 0, level = 0, nameLength = 0;
    if (!in.U32(count) || !in.U32(level) || !in.U32(nameLength)) return MSGID_CANT_READ_IMPORT_PROPERTY;
    std::unique_ptr<PDS_CONTHIERARCHY, CHDeleter> ch(new PDS_CONTHIERARCHY{CPDSContainer::CreateEmptyObject(), level});
    PDS_CONTAINER* c = ch->container;
    if (!in.Text(nameLength, c->name) || !in.U32(c->kind) || !in.U32(c->leaf) || !in.U32(c->dataSize) ||
        !in.Bytes(c->dataSize, c->data))
        return MSGID_CANT_READ_IMPORT_PROPERTY;

    // Every record takes at least RECORD_MIN bytes: a count that cannot be there is refused
    // before the slots are made.
    if (static_cast<u64>(count) * RECORD_MIN > in.Left()) return MSGID_CANT_READ_IMPORT_PROPERTY;
    // With 110 bytes left, at most 10 slots are made here. The product above is formed in 64 bits
    // because a large count times 11 would wrap in 32.
    std::unique_ptr<PDS_PROPERTIES, PropertiesDeleter> list(PDS_NewProperties(count));
    for (u32 i = 0; i < count; ++i) {
        u32 length = 0;
        // Values go straight into the list's slots, so when a later record fails, the names read
        // so far are freed with the list.
        if (!in.U32(length) || !in.Text(length, list->names[i]) || !in.U32(list->ids[i]) || !in.U8(list->types[i]) ||
            !in.U8(list->skips[i]))
            return MSGID_CANT_READ_IMPORT_PROPERTY;
        if (list->names[i][0] == 0 || list->types[i] >= FIELD_TYPE_COUNT) return MSGID_CANT_READ_IMPORT_PROPERTY;
        // Any non-zero byte counts as set; it is stored as 1.
        list->skips[i] = list->skips[i] ? 1 : 0;
    }
    *container = ch.release();
    *properties = list.release();
    // Ownership passes to the caller only after the last check, so both output pointers are still
    // null whenever a message id is returned.
    return 0;
}

// The order must mirror PDS_ParseSetup; the property count stands before the container, far from
// its records. A container "dc=x" without data takes 37 bytes, and one property "mail" adds 15.
void PDS_BuildSetup(u32 magic, u32 version, const PDS_CONTHIERARCHY& container, const PDS_PROPERTIES& properties,
                    std::vector<u8>& out)
{
    out.clear();
    PutU32(out, magic);
    PutU32(out, version);
    PutU32(out, properties.count);
    PutU32(out, container.level);
    const PDS_CONTAINER* c = container.container;
    PutText(out, c ? c->name : nullptr);
    PutU32(out, c ? c->kind : 0);
    PutU32(out, c ? c->leaf : 0);
    const u32 dataSize = c && c->data ? c->dataSize : 0;
    PutU32(out, dataSize);
    if (dataSize) out.insert(out.end(), c->data, c->data + dataSize);
    for (u32 i = 0; i < properties.count; ++i) {
        PutText(out, properties.names[i]);
        PutU32(out, properties.ids[i]);
        out.push_back(properties.types[i]);
        out.push_back(properties.skips[i] ? 1 : 0);
    }
}

// ---- CPDSWrapper ------------------------------------------------------------------------

CPDSWrapper::CPDSWrapper()
    : m_pStoredCH(nullptr), m_pStoredProperties(nullptr), m_nMagic(PDS_MAGIC_BASE), m_nVersion(PDS_SETUP_VERSION)
{
}

// End is not called: in a base destructor a virtual call would not reach a source's override.
CPDSWrapper::~CPDSWrapper()
{
    RemoveCH();
    RemoveProperties();
}

void CPDSWrapper::End()
{
    RemoveCH();
    RemoveProperties();
}

// The old copy is freed first, so record must not be the one GetStoredCH returned. A null record
// leaves nothing stored.
void CPDSWrapper::StoreCH(const PDS_CONTHIERARCHY* record)
{
    RemoveCH();
    m_pStoredCH = PDS_CopyCH(record);
}

void CPDSWrapper::RemoveCH()
{
    PDS_FreeCH(m_pStoredCH);
    m_pStoredCH = nullptr;
}

// Each slot needs a non-empty name before the set-up is written, since PDS_ParseSetup refuses a
// file with an empty one.
void CPDSWrapper::InitStoreProperties(unsigned int n)
{
    RemoveProperties();
    m_pStoredProperties = PDS_NewProperties(n);
}

void CPDSWrapper::StoreProperties(const char* name, unsigned int id, unsigned char type, bool skip, unsigned int index)
{
    // A missing list or an index past its end is ignored without a message.
    if (!m_pStoredProperties || index >= m_pStoredProperties->count) return;
    delete[] m_pStoredProperties->names[index];
    m_pStoredProperties->names[index] = GLB_CharToChar(name);
    m_pStoredProperties->ids[index] = id;
    m_pStoredProperties->types[index] = type;
    m_pStoredProperties->skips[index] = skip ? 1 : 0;
}

void CPDSWrapper::StoreProperties(PDS_PROPERTIES* properties)
{
    // Storing the list already held must do nothing, or RemoveProperties would free it just before
    // it is kept.
    if (properties == m_pStoredProperties) return;
    RemoveProperties();
    m_pStoredProperties = properties;
}

void CPDSWrapper::RemoveProperties()
{
    PDS_FreeProperties(m_pStoredProperties);
    m_pStoredProperties = nullptr;
}

bool CPDSWrapper::WriteStoresToDisk(const char* path)
{
    if (!m_pStoredProperties || !m_pStoredCH || !path) return false;
    std::vector<u8> bytes;
    PDS_BuildSetup(m_nMagic, m_nVersion, *m_pStoredCH, *m_pStoredProperties, bytes);
    // Built beside the file and renamed over it: a failure leaves the old set-up as it was.
    OSAL_REPLACEMENT temp;
    u32 failure = 0;
    if (!OSAL_BeginReplacement(path, temp))
        failure = MSGID_CANT_OPEN_IMPORT_PROPERTY;
    else if (!OSAL_WriteReplacement(temp, bytes.data(), bytes.size()) || !OSAL_CommitReplacement(temp, path, true))
        failure = MSGID_CANT_WRITE_IMPORT_PROPERTY;
    // Runs on every path, after a successful commit as well; temp.error is still read below.
    OSAL_DiscardReplacement(temp);
    if (failure) {
        // The system's reason for the failing call beside the message.
        ShowFailure(failure, temp.error ? std::strerror(temp.error) : nullptr);
        return false;
    }
    return true;
}

bool CPDSWrapper::ReadStoresFromDisk(const char* path)
{
    FILE* file = path ? OSAL_FOpen(path, "rbe") : nullptr;
    if (!file) {
        ShowFailure(MSGID_CANT_OPEN_IMPORT_PROPERTY);
        return false;
    }
    std::vector<u8> image;
    const long long size = GLB_GetFileSize(file);
    // The size is checked before the buffer is made. Exactly 64 MiB is still accepted; a negative
    // size counts as a failed read.
    bool read = size >= 0 && size <= PDS_SETUP_MAXFILE;
    if (read) {
        image.resize(static_cast<size_t>(size));
        // An empty file passes here and is then refused by PDS_ParseSetup with the same read
        // message.
        read = image.empty() || OSAL_FRead(image.data(), 1, image.size(), file) == image.size();
    }
    OSAL_FClose(file);
    if (!read) {
        ShowFailure(MSGID_CANT_READ_IMPORT_PROPERTY);
        return false;
    }
    PDS_CONTHIERARCHY* container = nullptr;
    PDS_PROPERTIES* properties = nullptr;
    const u32 failure = PDS_ParseSetup(image.data(), image.size(), m_nMagic, m_nVersion, &container, &properties);
    if (failure) {
        ShowFailure(failure);
        return false;
    }
    // Reached only after the whole image was parsed, so every earlier failure leaves the old
    // set-up in place. The new records are kept as they are, without copying, because the parser
    // gave up ownership.
    RemoveCH();
    m_pStoredCH = container;
    StoreProperties(properties);
    return true;
}
