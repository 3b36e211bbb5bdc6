// CEngine: one database file and every operation on it.
//
// Conventions (every engine operation follows them):
//  - No file stays open between operations: each opens the database by its path, works and
//    closes it.  Only a listing (Init ... GetNextResult ... Stop) and a creation record by
//    record (CreateNew ... RecordNew ... FinishNew) keep a file open across calls, and no
//    other operation of the same engine may run in between.
//  - Failures travel as failure.h says: a step raises a message id, the operation catches it
//    once, shows it with ReportFailure and keeps its contract below.  A raised 0 has been
//    shown; the caller shows nothing more (or the follow-up its contract names).  Files
//    opened by an operation are closed on every path.
//  - The file hash (header offset 68) is refreshed after every change of the data area.
//    Written data is flushed before it is hashed or sized.
//
// Contracts of the whole-file operations (what each returns, what it has shown, what the
// caller may still show).  "Raises 0" means: the failure has been shown, nothing is left
// for the caller to show.  None of them raises another id.  A failure leaves the database
// (and, for the merge, the desktop copy) exactly as it was.
//
//   Sort                 true: sorted, or stopped by the callback (the file as it was).
//                        false: the new file could not be put in place (645/627 shown).
//                        Raises 0 after any other failure (a record failure is followed
//                        by 623).
//   EncryptBase          true: protected.  false: stopped by the callback (nothing shown),
//   DecryptBase          or failed (shown: 628, 667, the record or file message).  The
//                        engine's security state is that of the file afterwards.  Never raises.
//   ChangePassWord       true: changed.  false: failed (667, 628 or the file message shown).
//                        Never raises.
//   SyncFiles            true: merged (both sides hold the result, no message).  After a
//                        failure: the answer to its one Yes/No question (true for Yes: go on
//                        with the remaining synchronisation; 624 after a failure already
//                        shown).  false: the callback stopped it before it began (nothing
//                        shown).  Never raises.
//   ImportDataBase       true: imported (also after a stop: the records read so far).
//                        false: refused, its message shown (629, 630, 670, 745).  Raises 0
//                        after any other failure (shown; a failure the CSV reader showed is
//                        followed by 621 with the CSV path).
//   ExportDataBase       true: exported (also after a stop).  false: failed, shown (665, the
//                        file message, or 620 after a failure already shown).  Never raises.
//   CreateNew, RecordNew,
//   FinishNew            true: done.  Raise 0 after a failure (shown, then 617 for CreateNew
//                        and 618 for the other two).
//   CreateDataBaseDigest true: copied.  false: failed, shown.  Never raises.
//   ExecutePatchV13toV14 true: converted.  false: failed, shown.  Never raises.
//
// Building blocks of the whole-file operations (raising message ids like every step):
//  - OpenDatabase(mode)                 the database file by its path (622)
//  - ReadRawHeader(f, header)           the 180 header bytes from offset 0 (644, 637)
//  - CopyHeaderAndTable(from, to)       the bytes up to the record-area start, raw (644/637/645)
//  - the temporary-file steps           engine_rewrite.h (RW_CreateTempBeside, RW_CommitTemp) over
//                                       the replacement of osal_replace.h (OSAL_DiscardReplacement):
//                                       built beside the target, put in place by rename(2), the
//                                       old file never removed first
//  - Init / GetNextResult / Stop        the record walk (buffered); GetNextResultChecked raises
//                                       634 where GetNextResult would end the list at a record
//                                       that cannot be decrypted (whole-file operations must not
//                                       silently drop the records behind it)
//  - WalkEndedOnUnreadable()            whether the last walk ended at such a record
//  - CRecord::Write(f, id, time)        writes a record; no id and -1 keep id and time
//  - UpdateHeader(f, count, reserved)   count, reserved word and file hash (645, 644, 633, 634);
//                                       the hash follows this engine's security state
//  - RefreshFileHash(f, securityWord)   the hash of a file whose header holds securityWord
//                                       (no hash is written when a wrapped key of a length other
//                                       than 48 covers its bytes)
//  - UpdateSecurity(f), WriteSecurity(f) the security block
//  - ResetListing()                     after a rewrite moved the record offsets
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "csv.h"
#include "dbformat.h"
#include "failure.h"
#include "fields.h"
#include "glb_containers.h"
#include "hal.h"
#include "osal.h"
#include "qbtypes.h"
#include "engine_rewrite.h"
#include "record.h"

// A true result asks the running operation to stop.
typedef bool (*ENGINE_PROGRESSCALLBACK)(unsigned int percent, const void* context);
typedef bool (*ENGINE_PHASECALLBACK)(unsigned int phase, unsigned int percent, const void* context);

// Percentage of done out of total for the progress callbacks, in 64 bits: 0 while the total
// is not known (0; a header count of 0 with records behind it occurs), never above 100.
inline unsigned ENG_Percent(u64 done, u64 total)
{
    if (total == 0) return 0;
    if (done >= total) return 100;
    return static_cast<unsigned>(done * 100 / total);
}

class ENG_IdSource;

class CEngine {
public:
    // tempFolder: folder for temporary files (the application's private temporary folder).
    // defaultFields: five String fields (a new database, an import); false to open a file.
    CEngine(const char* tempFolder, bool defaultFields);
    virtual ~CEngine();
    CEngine(const CEngine&) = delete;
    CEngine& operator=(const CEngine&) = delete;

    // ---- header ------------------------------------------------------------------------------
    // Header values back to a new database; security cleared; listing state reset; path
    // empty; field table deleted (m_pFields null afterwards).
    void DeleteContent();
    // Reads header, security block and field table of a file opened by the caller (who closes
    // it).  false after 663 (wrong magic, or a file above the 4 GiB that record offsets can
    // address) or 664 (other version); false without a message for olderVersion (the caller
    // may offer the conversion).  Raises 0 after a shown failure.
    bool Read(FILE* file, const char* path, u32 olderVersion);
    // Writes header, security block and field table to a new file and the hash of the table;
    // adopts the path.  The stream may be write-only.  Raises 0 after a shown failure.
    bool Write(FILE* file, const char* path);
    // The bytes a new file of this engine begins with: header (with the hash of the table)
    // and field table (raises 633).
    void BuildFileStart(std::vector<u8>& bytes);
    // After those bytes were written as the start of the file at path: the descriptor offsets,
    // the record-area start, the path, a new listing.
    void AdoptFileStart(const char* path);
    // Security word and 160 bytes at the current position (raises 645).
    bool WriteSecurity(FILE* file);
    // The same at offset 16 (raises 644, 645).
    bool UpdateSecurity(FILE* file);
    // Reads the security word and block at the current position (raises 637).
    bool ReadSecurity(FILE* file);
    // Count and reserved word at offset 8, then the file hash.
    bool UpdateHeader(FILE* file);
    bool UpdateHeader(FILE* file, u32 count);
    bool UpdateHeader(FILE* file, u32 count, u32 reserved);
    // Flushes, computes the hash of the data area and writes it at offset 68 (633 for 0).
    // With a password and a wrapped-key length other than 48 the hash has no bytes of its
    // own: nothing is written (the value stays unknown).
    bool UpdateFileHash(FILE* file);
    // FNV-1a 64-bit of bytes 180..end; 0 for a file of 180 bytes or less.  Raises 644/634.
    static s64 FNVHash(FILE* file);
    // The hash refresh for a file whose header holds securityWord (a file this engine's
    // security state does not describe: a merge output, a converted file).
    static bool RefreshFileHash(FILE* file, u32 securityWord);
    // Header check over the device file access (null connection = local file system):
    // 0 current version, 2 olderVersion, 1 no database (short, wrong magic or version),
    // 0xFFFFFFFF the file cannot be opened or read.  For 0 and 2 fills magic, hash (0 when the
    // header holds none), new[] copies of the digest (32 bytes) and the key area (128 bytes).
    u32 Validate(const char* path, u32* magic, u8** digest, u8** wrappedKey, s64* hash,
                 HAL_HANDLE connection, u32 olderVersion);

    // ---- single records ------------------------------------------------------------------------
    // The record at a file offset (decrypted), null when none can be read there; caller deletes.
    CRecord* GetRecordByOffset(u32 offset);
    // Appends with a new UUID and the current time; count + 1.  Fails (652) when no UUID can
    // be made.  A failed append is cut off again, so no torn record stays behind.
    bool AddRecord(CRecord* record);
    // Appends the edited record with the previous copy's id and the current time, then
    // invalidates the previous copy; count + 1.
    bool ReplaceRecord(CRecord* edited, CRecord* previous);
    bool InvalidateRecord(u32 offset);
    // Reactivates with a new UUID and the current time.
    bool ValidateRecord(u32 offset);
    // Builds a record from the private clipboard form (size bytes; from other programs, so
    // every length is checked against size) and appends it.  A form whose lengths do not fit
    // is refused with 618 (raised 0) and nothing is written.
    CRecord* AddClipBoardRecord(const void* privateForm, u32 size);
    // Rewrites a descriptor's type, rank word and width in place and refreshes the hash.
    bool UpdateFieldDSCHeader(CFieldDSC* descriptor);
    // Renumbers and rewrites every rank word in display order and refreshes the hash.
    bool UpdateFieldDSCRanks();
    // Closes the operation file if one is open (the end of a listing).
    void Stop();

    // ---- listing and search ----------------------------------------------------------------------
    // Opens the file for reading and positions it: restart (a new listing; a pattern of length
    // above 0 starts a search, cut to 32 bytes), back (the page before) or forward.
    bool Init(const void* pattern, u32 length, bool restart, bool back);
    // The next record that passes the filters (and the search), null at the end.
    CRecord* GetNextResult(bool includeInvalidated, bool onlyInvalidated);
    // The same, but a record that cannot be decrypted is a failure (634, raised 0).
    CRecord* GetNextResultChecked(bool includeInvalidated, bool onlyInvalidated);
    bool WalkEndedOnUnreadable() const { return m_bWalkUnreadable != 0; }
    bool HasPreviousPage() const { return !m_oPageStack.IsEmpty(); }
    // Ends a search and sets the restarted flag (after a rewrite).
    void EndSearch();
    // The listing starts again from the first record: no page stack, no search, not at the
    // end (after an open, a creation or a rewrite that moved the record offsets).
    void ResetListing();

    // ---- security (engine_security.cpp) ---------------------------------------------------------
    bool Login(const char* password);
    bool EncryptBase(ENGINE_PROGRESSCALLBACK progress, const void* context, const char* password);
    bool DecryptBase(ENGINE_PROGRESSCALLBACK progress, const void* context, const char* password);
    bool ChangePassWord(const char* oldPassword, const char* newPassword);

    // ---- sort (engine_sort.cpp) ------------------------------------------------------------------
    bool Sort(u32 key1, bool descending1, u32 key2, bool descending2, bool purge,
              ENGINE_PHASECALLBACK progress, const void* context);
    // Deletes a record through its virtual destructor (free function of the sort list).
    static void CallBack(void* object);

    // ---- merge (engine_merge.cpp) ----------------------------------------------------------------
    bool SyncFiles(ENGINE_PHASECALLBACK progress, const void* context, const char* devicePath,
                   const char* desktopPath, bool deleteOld, bool deleteMature,
                   OSAL_FILETIME* fileTime, HAL_HANDLE connection);

    // ---- CSV (engine_csv.cpp) --------------------------------------------------------------------
    bool ImportDataBase(const char* csvPath, const char* databasePath, char separator,
                        ENGINE_PROGRESSCALLBACK progress, const void* context, CCSVPtrArray* settings,
                        CSV_LINEBREAK lineBreak, IMP255 rule, u32 encoding);
    bool ExportDataBase(const char* csvPath, const char* databasePath, char separator,
                        ENGINE_PROGRESSCALLBACK progress, const void* context, CSV_LINEBREAK lineBreak,
                        u32 encoding);

    // ---- creation record by record and header copy -------------------------------------------------
    // Creates the database (built in a temporary file beside path, put in place by FinishNew)
    // with count fields from the templates; the file stays open.
    bool CreateNew(const char* path, const FIELD_TEMPLATE* templates, u8 count);
    // Appends a record as it is (no security) with a new UUID and the current time.
    bool RecordNew(CRecord* record);
    // Count, reserved word and hash; closes the file and moves it to the path.
    bool FinishNew();
    // Copies the first 180 bytes of the database at path into path + "d" (mode 0600), only
    // when they were read as a database header and never over a file that is not itself a
    // header copy.  false after a shown failure (no raise).
    bool CreateDataBaseDigest(const char* path);
    // A record bound to this engine with one empty field per descriptor; caller deletes.
    CRecord* CreateEmptyRecord();

    // ---- field types ---------------------------------------------------------------------------------
    static u8 GetFieldTypeByIndex(int index);         // 0..9 -> the same code, else 255
    static int GetFieldIndexByType(u8 code);          // 0..9 -> the same index, else -1
    static const char* GetFieldNameByIndex(int index);  // name from the active table, null outside 0..9
    static const char* GetAssignedFieldName(u8 code);   // the same by code

    // ---- building blocks (see the top of this file) -----------------------------------------------
    FILE* OpenDatabase(const char* mode);
    void ReadRawHeader(FILE* file, u8* header);
    void CopyHeaderAndTable(FILE* from, FILE* to);
    static void CloseFile(FILE*& file);
    const char* GetPath() const { return m_oPath.c_str(); }
    u64 GetRecordAreaStart() const { return m_nRecordStart; }
    const char* GetTempFolder() const { return m_pTempFolder ? m_pTempFolder : ""; }
    CFieldsDSC* GetFields() const { return m_pFields; }
    bool HasPassword() const { return m_oSecurity.nAlgorithm != ENG_ALGO_NONE; }
    // Frees the security buffers and the data cipher; mode, flag and length 0.
    void ClearSecurity();
    // The security word this engine's state stands for (algorithm flag | wrapped-key length).
    u32 SecurityWord() const { return m_oSecurity.nAlgorithm | m_oSecurity.nWrappedKeyLength; }
    // Whether offset can hold a record of this file (inside the record area, header fits).
    bool IsRecordOffset(FILE* file, u64 offset);
    // Raises the damaged-tail notice when the record chain of the open database does not reach
    // the end of the file (no edit may append behind it); remembers a size found whole.
    void CheckRecordsReachEnd(FILE* file);
    // Raises the count notice when the header's record count cannot grow (it never wraps).
    void CheckCountCanGrow() const;
    // Whether the database's record chain stops before the end of its file (false also when
    // the file cannot be read); shows nothing.
    bool RecordsStopBeforeTheEnd();

    // ---- state (read by the windows; written only by the engine) ---------------------------------------
    u32 m_nMagic;
    u32 m_nVersion;
    u32 m_nRecordCount;  // records in the file, invalidated ones included
    u32 m_nReserved;
    ENGINE_SECURITY m_oSecurity;
    u64 m_nRecordStart;  // offset of the first record
    u64 m_nCheckedEnd;   // a file size whose record chain was found to reach it (all ones: none)
    u64 m_nListPos;      // where the next listing page starts
    u64 m_nPageStart;    // where the current page started
    u8 m_bRestarted;     // set by a listing restart, cleared by the next record fetch
    u8 m_bEnd;           // the listing has reached the end of the records
    u8 m_bSearch;        // a search pattern is in force
    u8 m_bWalkUnreadable;  // the last walk ended at a record that cannot be decrypted
    std::string m_oPath;   // the database's path (no length limit)
    u8 m_oPattern[ENG_PATTERN_MAX + 1];  // folded search pattern
    u32 m_nPatternLength;
    char* m_pTempFolder;        // new[]
    GLB_CDynStack m_oPageStack;  // start offsets of earlier pages (as pointer-sized values)
    FILE* m_pFile;               // operation file (listing)
    CFieldsDSC* m_pFields;       // owned
    OSAL_REPLACEMENT m_oCreate;  // the file of a creation record by record until FinishNew
    u64 m_nCreateEnd = 0;        // its length: records are only appended to it
    std::unique_ptr<ENG_IdSource> m_pCreateIds;  // the ids of its records

private:
    CRecord* NextResult(bool includeInvalidated, bool onlyInvalidated, bool strict);
    void AppendRecord(FILE* file, CRecord* record, const u8* id);
    void CloseCreation(bool commit);

    CRecordReader m_oReader;  // buffered walk over m_pFile
};

// Converts the previous file version in place (through a temporary file in the database's
// own folder, renamed over it); true on success.  Failures are shown; nothing is raised.
bool ExecutePatchV13toV14(const char* path);
