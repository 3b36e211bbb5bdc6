// The LDAP directory source: the directory-source model (pds_model.h, pds_wrapper.h) over
// OpenLDAP's libldap.
//
// One session and one session profile exist per process, shared by every LDAP object:
// CLDAPWrapper::Logon opens and binds the session from a CLDAPProfile; every search reads
// its base, filter, attributes, scope and protocol version from that profile.  Searches
// run in pages of 32 entries when the version is 3 (the paged-results control); a server
// that refuses the control is asked about (question MSGID_SERVER_NOT_SUPPORT_SEARCHING) and, on Yes, read unpaged for the
// rest of the session.
//
// The session never chases referrals, applies the profile's alias dereferencing, checks
// the server's certificate over "ldaps" (against the system's authorities, or the file of
// "Settings/LDAPCACertFile"), and gives up on a silent server after "Settings/LDAPTimeout"
// seconds (default 30), both for connecting and for each request.
//
// Entries handed out (PDS_OBJECT) keep the page they came from alive until they are
// released, so they stay valid whatever size the server's pages have.
//
// Used by one thread at a time: a worker thread while the GUI thread waits behind the wait
// dialog (ldap_wait.h), or the import worker.  Failures are shown (critical box, Ok; the
// argument is the LDAP result code with the library's text beside it) and answered with
// false or null.  A call that waits on the server can be interrupted from another thread
// (LDAP_Interrupt): the connection is shut, the call fails at once and shows nothing.
#pragma once
#include <ldap.h>

#include <memory>
#include <string>

#include "ldap_profile.h"
#include "pds_model.h"
#include "pds_wrapper.h"

enum : u32 {
    LDAP_PAGE_SIZE = 32,
    LDAP_SESSION_SIZELIMIT = 100,
    LDAP_DEFAULT_TIMEOUT = 30,  // seconds
};

// The state of one search, reused from page to page.
struct LDAP_READCHUNK {
    berval cookie{0, nullptr};            // paged-results cookie for the next page (owned)
    std::shared_ptr<LDAPMessage> result;  // the last page; entries handed out share it
    LDAPMessage* current = nullptr;       // entry inside result
    u64 count = 0;                        // entries in result
    u8 more = 0;                          // another page can be asked for
    int pending = -1;                     // the request of the next page, sent already (-1: none)
};
// Frees a chunk (cookie, its share of the result, a request still pending, the record); null
// accepted.
void LDAP_FreeChunk(LDAP_READCHUNK* chunk);

class CLDAPWrapper : public CPDSWrapper {
public:
    CLDAPWrapper();
    // Ends a session that is still open.
    ~CLDAPWrapper() override;

    bool Init() override;
    // Deletes the session profile, unbinds the session, then clears the stored set-up.
    void End() override;
    // Takes the CLDAPProfile (owned from now on, whatever the outcome), opens the session
    // and binds: MSGID_CANT_INIT_LDAP_SESSION when the session cannot be made, MSGID_CANT_SET_PROPPER_OPTIONS when its options cannot be set,
    // MSGID_FAILED_AUTHENTICATE_USER_SERVER when the bind fails.  After a failure the session stays until End.
    bool Logon(void* profile) override;
    CPDSContainer* GetRoot() override;
    u8 GetFieldTypeForProperty(u32 id) override { return static_cast<u8>(id & 0xFF); }

    // One search request for base (null: the profile's base DN) and scope into chunk (null:
    // a new one).  Null when the search failed (shown) or the user stopped it; the chunk
    // given is then freed, so callers keep only the pointer returned.  A size or time limit
    // keeps the entries that came and warns (MSGID_FAILED_FETCH_BASE_DNS as a warning).
    static LDAP_READCHUNK* ReadNextChunk(const char* base, LDAP_READCHUNK* chunk, unsigned long scope);

    static const char* GetSearchScopeReadable(int index);
    static int GetSearchScopeInt(int index);
    static int GetSearchScopeIndex(int value);
    static const char* GetDereferencingReadable(int index);
    static int GetDereferencingInt(int index);
    static int GetDereferencingIndex(int value);
};

class CLDAPContainer : public CPDSContainer {
public:
    CLDAPContainer();
    ~CLDAPContainer() override;

    CPDSContainer* CreateInstance() override;
    // Keeps a copy of the record's name (null record or name: the profile's base DN).
    bool Create(PDS_CONTAINER* record) override;
    // The children one level below, with the profile's filter.
    bool Populate() override;
    const char* GetDN() const { return m_pDN; }

private:
    char* m_pDN;
};

class CLDAPObjectList : public CPDSObjectList {
public:
    CLDAPObjectList();
    ~CLDAPObjectList() override;

    // Keeps a copy of the container's name (null: the profile's base DN).
    bool Create(PDS_CONTAINER* container) override;
    bool SetSearch(const char*) override { return false; }
    PDS_OBJECT* GetFirstEntry(bool forImport) override;
    PDS_OBJECT* GetNextEntry(bool forImport) override;
    PDS_OBJECT* GetEntry(int) override { return nullptr; }
    PDSA_PROPERTY* GetFirstProperty(PDS_OBJECT* entry) override;
    PDSA_PROPERTY* GetNextProperty() override;
    bool ReservedCheck(uintptr_t, PDS_OBJECT*) override { return true; }

private:
    PDS_OBJECT* NextEntry(bool first);
    PDSA_PROPERTY* NextProperty();
    void DropCursor();

    LDAP_READCHUNK* m_pChunk;
    PDS_OBJECT* m_pCurrent;                 // entry whose attributes are read (borrowed)
    char* m_pDN;                            // container listed (null: the base DN)
    BerElement* m_pCursor;                  // attribute cursor
    std::shared_ptr<LDAPMessage> m_oEntryPage;  // keeps the current entry's page while read
    LDAPMessage* m_pEntry;
    bool m_bEnded;                          // the listing ended (end or failure) until restarted
};

// The session and its profile (null when none); for the pickers and tests.
LDAP* LDAP_GetSession();
CLDAPProfile* LDAP_GetSessionProfile();
// The address a profile opens: "ldap://" or "ldaps://", the host (an IPv6 address in
// brackets), ":" and the port; false for a host that is empty or holds characters no host
// name or address has.
bool LDAP_MakeURI(const CLDAPProfile& profile, std::string& uri);

// Ends the call that waits on the session's server (from any thread): the connection is shut
// (also one that is only now being made), so the call fails at once; until
// LDAP_ClearInterrupt (LDAP_Wait clears it when its worker has ended) no failure is shown,
// question MSGID_SERVER_NOT_SUPPORT_SEARCHING is answered No and no further search is sent.  The session is
// of no further use; the next Logon opens a new one.
void LDAP_Interrupt();
void LDAP_ClearInterrupt();
