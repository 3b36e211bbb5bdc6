// The session with a directory service (CPDSWrapper) and the import set-up it holds: the
// start container and the chosen properties, which it writes to and reads from an import
// set-up file (".qbo").
//
// File layout (integers u32 little-endian, no padding): magic, version 0x01000000, N
// property records, the container's level, L, L bytes of its name with the NUL, kind, leaf,
// D, D data bytes; then N records of M, M bytes of the field name with the NUL, property id,
// one byte field type, one byte skip flag.
//
// The reader checks every length against the bytes that are there before it allocates, and
// replaces the stored set-up only when the whole file was read; the writer builds a new
// file beside the target and renames it over it.  Plain C++ (no Qt).
#pragma once
#include <cstddef>
#include <vector>

#include "pds_model.h"
#include "qbtypes.h"

enum : u32 {
    PDS_MAGIC_BASE = 0xDB514259,
    PDS_MAGIC_LDAP = 0xDB514258,
    PDS_SETUP_VERSION = 0x01000000,
    PDS_SETUP_MAXFILE = 64u << 20,  // larger files are not set-up files
};

class CPDSWrapper {
public:
    CPDSWrapper();
    virtual ~CPDSWrapper();  // RemoveCH, RemoveProperties
    CPDSWrapper(const CPDSWrapper&) = delete;
    CPDSWrapper& operator=(const CPDSWrapper&) = delete;

    // Prepares the source.
    virtual bool Init() = 0;
    // Ends the session and frees the stored set-up (a source closes its session first).
    virtual void End();
    // Opens and authenticates the session with a source-specific profile, which the wrapper
    // owns from then on.
    virtual bool Logon(void* profile) = 0;
    // A new container bound to the profile's start container (the caller deletes it).
    virtual CPDSContainer* GetRoot() = 0;
    // The field type proposed for a property.
    virtual u8 GetFieldTypeForProperty(u32 id) = 0;

    // Keeps a private copy of the record and its container.
    void StoreCH(const PDS_CONTHIERARCHY* record);
    void RemoveCH();
    // The stored start container (null = none).
    const PDS_CONTHIERARCHY* GetStoredCH() const { return m_pStoredCH; }
    PDS_CONTAINER* GetStoredContainer() const { return m_pStoredCH ? m_pStoredCH->container : nullptr; }

    // A new list of n empty slots in place of the stored one.
    void InitStoreProperties(unsigned int n);
    // Fills slot index (below n) with a copy of name, the id, type and skip flag.
    void StoreProperties(const char* name, unsigned int id, unsigned char type, bool skip, unsigned int index);
    // Takes ownership of the list.
    void StoreProperties(PDS_PROPERTIES* properties);
    void RemoveProperties();
    const PDS_PROPERTIES* GetStoredProperties() const { return m_pStoredProperties; }

    // The set-up file.  Failures are shown (MSGID_CANT_OPEN_IMPORT_PROPERTY open, MSGID_CANT_READ_IMPORT_PROPERTY read, MSGID_CANT_WRITE_IMPORT_PROPERTY write, MSGID_GIVEN_PROPERTY_FILE_INVALID wrong kind,
    // MSGID_GIVEN_VERSION_PROPERTY_FILE wrong version) and give false; writing without a stored set-up gives false and
    // shows nothing.  A failed read keeps the set-up that was there.
    bool WriteStoresToDisk(const char* path);
    bool ReadStoresFromDisk(const char* path);

    u32 GetMagic() const { return m_nMagic; }

protected:
    PDS_CONTHIERARCHY* m_pStoredCH;
    PDS_PROPERTIES* m_pStoredProperties;
    u32 m_nMagic;
    u32 m_nVersion;
};

// ---- the byte level of the set-up file (also used by its fuzz target) -------------------

// A new list of n empty slots; freeing (null accepted).
PDS_PROPERTIES* PDS_NewProperties(u32 n);
void PDS_FreeProperties(PDS_PROPERTIES* properties);
// A private copy of a hierarchy record and its container; freeing it (null accepted).
PDS_CONTHIERARCHY* PDS_CopyCH(const PDS_CONTHIERARCHY* record);
void PDS_FreeCH(PDS_CONTHIERARCHY* record);

// Reads a whole set-up file image.  0 with the new records (the caller owns them), or the
// message id: MSGID_CANT_READ_IMPORT_PROPERTY for anything cut short, a length that does not fit, a text without its NUL,
// an empty field name or a field type above 9; MSGID_GIVEN_PROPERTY_FILE_INVALID for another magic, MSGID_GIVEN_VERSION_PROPERTY_FILE for another
// version.  Nothing is made on failure.  Bytes after the last record are not looked at.
u32 PDS_ParseSetup(const u8* data, size_t size, u32 magic, u32 version, PDS_CONTHIERARCHY** container,
                   PDS_PROPERTIES** properties);
// The bytes of a set-up file.  A null name is written as the empty text.
void PDS_BuildSetup(u32 magic, u32 version, const PDS_CONTHIERARCHY& container, const PDS_PROPERTIES& properties,
                    std::vector<u8>& out);
