// What the pages of the directory-import wizard share.
//
// Kept for the next run during this run of the program (file-scope values of the wizard's
// unit): the reload file, the target database, the set-up file, the service type and the
// rule for over-long values.  Everything that talks to the directory - the logged-on wrapper
// with its stored set-up, the listing of the start container, the page of entries the
// Fields page shows, the container tree, the saved logon profiles and the property list - is
// held by one CPDSIState that the wizard owns and tears down when it ends.
#pragma once
#include <QString>

#include "csv.h"
#include "engine.h"
#include "messagetext.h"
#include "pds_model.h"

class CContHierarchy;
class CPDSContainer;
class CLDAPLogin;
class CPDSObjectList;
class CPDSWrapper;
class QWidget;

// Page ids of the wizard.  The LDAP road is 0, 1, 8, 2, 4, 5, 6, 7; page 3 belongs to a
// service type this system does not offer.
enum : int {
    PDSI_PAGE_WELCOME = 0,
    PDSI_PAGE_SELECT = 1,
    PDSI_PAGE_RELOAD = 2,
    PDSI_PAGE_SOURCE = 3,
    PDSI_PAGE_FIELDS = 4,
    PDSI_PAGE_ORDER = 5,
    PDSI_PAGE_DESTINATION = 6,
    PDSI_PAGE_FINISH = 7,
    PDSI_PAGE_LDAPLOGON = 8,
};

enum : int {
    PDSI_ENTRIES = 32,    // entries on one page of the Fields page (one chunk of the source)
    PDSI_MAX_FIELDS = 255,  // fields a database holds
};

// Kept from one run of the wizard to the next.
extern QString PDSI_oReloadFile;  // full path of the set-up file to reload; empty = none
extern QString PDSI_oTargetFile;  // full path of the database to create
extern QString PDSI_oSetupFile;   // full path of the set-up file to write; empty = none
extern bool PDSI_bLDAP;           // the service type chosen: LDAP
extern IMP255 PDSI_nIMP255;       // over-long values: 0 cut, 1 drop the record, 2 cancel

class CPDSIState {
public:
    CPDSIState();
    // The whole teardown: the property list emptied, the connection ended (TearDown), then
    // the saved logon profiles deleted.
    ~CPDSIState();
    CPDSIState(const CPDSIState&) = delete;
    CPDSIState& operator=(const CPDSIState&) = delete;

    // Empties the property list, deletes the container tree, releases the entry page, deletes
    // the listing, ends and deletes the wrapper.  Run when the logon page is left backwards or
    // fails, and by the wizard's end.
    void TearDown();
    // Releases every entry of the entry page (null slots are skipped) and clears the slots.
    void ReleaseEntries();
    // Number of marked items of the property list, counted item by item.
    int MarkedCount() const;

    CPDSArray m_oProperties;               // the properties met, with mark, skip, type, name
    PDS_OBJECT* m_pEntries[PDSI_ENTRIES];  // the entries the Fields page shows (null = empty)
    CLDAPLogin* m_pLogin;                  // the saved logon profiles while the logon page is used
    CPDSWrapper* m_pWrapper;               // the logged-on connection and its stored set-up
    CPDSObjectList* m_pObjectList;         // the listing of the start container's entries
    CContHierarchy* m_pHierarchy;          // the container tree of the Source page
    CPDSContainer* m_pRoot;                // the root that tree was built from
    bool m_bListBuilt;                     // the listing belongs to the current start container
};

// A UTF-8 text of the lower layers as a QString ("" for null).
QString PDSI_Utf8(const char* text);

// A box whose text is not in the message tables (it goes through the message presenter
// like every other box, under an id of its own beyond the tables' range): information, Ok.
enum : u32 { PDSI_NOTICE_TOO_MANY_FIELDS = 9101 };
void PDSI_Notice(u32 id, const QString& text);

// The wait cursor while a call that may block on the directory runs (the source's own
// time-outs bound it).
class CPDSIWaitCursor {
public:
    CPDSIWaitCursor();
    ~CPDSIWaitCursor();
    CPDSIWaitCursor(const CPDSIWaitCursor&) = delete;
    CPDSIWaitCursor& operator=(const CPDSIWaitCursor&) = delete;
};
