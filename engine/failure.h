// How a failure travels, from the step that meets it to the user.
//
//  1. A failing step raises its message id (`throw MSGID_CANT_OPEN_DATABASE;`, the names of
//     strres_ids.h).  The steps below the operations (engine_rewrite.h, the record walk, the
//     CSV reader's helpers) never show anything themselves: they raise the id or return it.
//     The record and descriptor steps are the exception the file format's readers share:
//     they show their own message and raise 0.
//  2. Every operation of CEngine catches once, at its end, closes what it opened, shows the
//     id with ReportFailure(id, path) and then does what its contract in engine.h says:
//     returns its failure value, asks the merge's question, or raises 0.
//  3. A raised 0 (FAILURE_SHOWN) has been shown; the caller shows at most the follow-up
//     message the operation's contract names (617 creation, 620 export, 621 import, 623 sort,
//     624 merge).  A raised 1 (FAILURE_CANCELLED) is a step the user cancelled (the window
//     layers raise it) and shows nothing.  Any other raised id has not been shown yet.
//  4. The window layers call the engine through APP_EngineCall (common/enginecall.h),
//     which catches the raised int and shows an id not yet shown with ReportFailure, so a
//     failure is shown exactly once.
//  5. A failure of a file write keeps its cause: the step raises with FailureRaise(id, stage,
//     errno), the id being the message of that stage (the records, the header, making the
//     file durable, naming or renaming it), and ReportFailure of that id shows the system's
//     reason for the errno ("No space left on device") as the box's detail text.
#pragma once
#include "qbtypes.h"
#include "strres_ids.h"

// ints (not enumerators), so that `throw FAILURE_SHOWN;` is caught by catch (int).
constexpr int FAILURE_SHOWN = 0;      // raised: the failure has been shown already
constexpr int FAILURE_CANCELLED = 1;  // raised: the user cancelled a step; nothing to show

// Message box flags of the engine's reports.
enum : u32 {
    ENG_REPORT_CRITICAL = 0x403,  // critical, Ok
    ENG_REPORT_INFO = 0x1,        // information, no button given
};

// The stage of writing a file that failed.
enum FAILURE_STAGE : int {
    FAILURE_STAGE_NONE = 0,
    FAILURE_STAGE_CREATE,   // making the new file
    FAILURE_STAGE_RECORDS,  // the records (the data area)
    FAILURE_STAGE_HEADER,   // the header and the descriptor table
    FAILURE_STAGE_FLUSH,    // flushing, fsync or close of the finished file
    FAILURE_STAGE_LINK,     // naming the new file beside its target
    FAILURE_STAGE_RENAME,   // renaming it over the target
};

// What a raised id carries besides itself: its stage and the errno of the first failing call.
struct FAILURE_CAUSE {
    int id = 0;  // 0: no cause kept
    FAILURE_STAGE stage = FAILURE_STAGE_NONE;
    int error = 0;
};

// Raises id (caught by every catch (int)) and keeps its cause for the calling thread, until
// the next ReportFailure or FailureRaise of that thread.
[[noreturn]] void FailureRaise(int id, FAILURE_STAGE stage, int error);
// Raises id with the cause (stage and errno) of the id raised just before in this thread, when
// it had one: a step that tells the failure of a step below by a message of its own.
[[noreturn]] void FailureRaiseAs(int id, int raised);
// The cause kept for the calling thread (id 0 when none is kept).
FAILURE_CAUSE FailureLastCause();

// Whether the message of id names a file: its text has a place for one ("%s").  The one
// place that decides which messages get a path; the record and descriptor messages (they
// speak of "the current data base"), the password messages and the CSV reader's messages
// have none.
bool FailureTakesPath(int id);

// Shows message id of the active table, with path in its "%s" when it takes one (see
// FailureTakesPath), as a box of the given flags; returns the button pressed.  When id is the
// one the thread last raised with a cause, the system's reason for its errno is the box's
// detail text; the cause is forgotten either way.  0, 1 and ids
// the tables do not hold show nothing and give 0.
u32 ReportFailure(int id, const char* path, u32 flags = ENG_REPORT_CRITICAL);

// The messages of one record (read, decrypt, encrypt, write).  An operation that walks every
// record shows its own follow-up after one of them (the sort 623, the merge 624, the export
// 620, the import 621), as after a raised 0.
bool FailureIsRecordLevel(int id);
