// The directory-import worker: one new database from the entries of one directory
// container, one record per entry and one field per marked property, in the order of the
// property list.  It runs in a thread of its own while its progress dialog (CProgress) is
// open, reports only by posting data-less events to the dialog (EVT_IMPORT_COUNT when the
// count grew, one at a time and a few a second: the dialog shows the newest count, and the
// final one at the end; EVT_IMPORT_BUSY when the source gives no total), and stops when the dialog sets its cancel flag, which it tests
// before every entry and before asking the source for the next one.
//
// The database is built beside its target and put in place only when the import ends
// without failure (also after Cancel, with the records written so far, and after a failure
// of the source, which the source has shown, with the entries read); after a failure of its
// own (MSGID_CANT_CREATE_DATABASE_IMPORT, MSGID_CANT_CREATE_NEW_RECORDS, MSGID_CSV_FIELD_TOO_LONG) or of the engine the target stays as it was.  Messages are shown by
// the GUI thread while the worker waits (the message presenter).
#pragma once
#include <QString>
#include <QThread>
#include <atomic>
#include <chrono>

#include "csv.h"
#include "engine.h"
#include "qbtypes.h"

class CEngine;
class CPDSArray;
class CPDSObjectList;
class CPDSWrapper;
class CRecord;
struct PDS_OBJECT;
struct PDSA_PROPERTY;

enum : int {
    EVT_IMPORT_COUNT = 1001,  // the count of handled entries changed
    EVT_IMPORT_BUSY = 1002,   // no total available: show a busy indicator
};

enum : u32 {
    IMP_FIELD_MAX = 254,        // bytes of text a field holds (with its NUL 255)
    IMP_SHOW_INTERVAL_MS = 50,  // the count is shown at most this often
};

class CImportManager : public QThread {
    Q_OBJECT
public:
    // dialog: the object the events go to, and the thread's parent.
    explicit CImportManager(QObject* dialog);
    // Waits for a run still going.
    ~CImportManager() override;

    // What to import; borrowed, used only while the dialog runs.
    void InitManager(CPDSWrapper* wrapper, CPDSObjectList* objectList, CPDSArray* properties, QString* targetPath,
                     IMP255 rule);

    void Cancel() { m_bCancel.store(true); }
    bool IsCancelled() const { return m_bCancel.load(); }
    u32 GetCount() const { return m_nCount.load(); }
    u32 GetTotal() const { return m_nTotal.load(); }
    // Whether the last run put a database at the target path.
    bool Written() const { return m_bWritten.load(); }
    // Records written by the last run.
    u32 GetWritten() const { return m_nRecords.load(); }
    // The dialog is about to read the count of the event it got: the next change posts again.
    void CountShown();

    // The content of a value as it goes into a field: null for a property that has none or
    // shows only a placeholder of the value display ("(NULL)", the note on large binary
    // data), which are texts of the user's language and not data.
    static const char* ImportContent(const PDSA_PROPERTY* property);

protected:
    void run() override;

private:
    struct Plan;

    // The run and its steps; a failure of its own is raised as its message id, one of the
    // engine's (already shown) as 0.
    void Import();
    void ResetRun();
    Plan MakePlan() const;
    // The new database beside the target, one field per marked item.
    void CreateTarget(CEngine& engine, const Plan& plan) const;
    // Every entry of the listing until it ends or the user cancels.
    void ImportEntries(CEngine& engine, const Plan& plan);
    // The first entry (null after Cancel), with the total the source knows.
    PDS_OBJECT* FirstEntry();
    // One entry as one record, unless the rules for missing and over-long values drop it.
    void ImportEntry(CEngine& engine, PDS_OBJECT* entry, const Plan& plan);
    // The entry's properties into an empty list.
    void ReadProperties(PDS_OBJECT* entry, CPDSArray& entryList);
    // The fields of the plan from the entry's values; false: the record is dropped.
    bool FillRecord(CRecord& record, CPDSArray& entryList, const Plan& plan) const;
    // Posts an event; a count only while none waits and, unless now, not more often than
    // every IMP_SHOW_INTERVAL_MS.
    void Post(int type, bool now = false);

    QObject* m_pDialog;
    CPDSWrapper* m_pWrapper;
    CPDSObjectList* m_pObjectList;
    CPDSArray* m_pProperties;
    QString* m_pTargetPath;
    IMP255 m_nRule;
    std::atomic<u32> m_nTotal;
    std::atomic<u32> m_nCount;
    std::atomic<u32> m_nRecords;
    std::atomic<bool> m_bCancel;
    std::atomic<bool> m_bWritten;
    std::atomic<bool> m_bCountPosted;  // a count event waits for the dialog
    std::chrono::steady_clock::time_point m_oLastPost;
};
