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

// Whether the message of id names a file: its text has a place for one ("%s").  The one
// place that decides which messages get a path; the record and descriptor messages (they
// speak of "the current data base"), the password messages and the CSV reader's messages
// have none.
bool FailureTakesPath(int id);

// Shows message id of the active table, with path in its "%s" when it takes one (see
// FailureTakesPath), as a box of the given flags; returns the button pressed.  0, 1 and ids
// the tables do not hold show nothing and give 0.
u32 ReportFailure(int id, const char* path, u32 flags = ENG_REPORT_CRITICAL);

// The messages of one record (read, decrypt, encrypt, write).  An operation that walks every
// record shows its own follow-up after one of them (the sort 623, the merge 624, the export
// 620, the import 621), as after a raised 0.
bool FailureIsRecordLevel(int id);
