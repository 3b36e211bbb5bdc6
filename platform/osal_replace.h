// Operating-system layer: atomic replacement of a file.
//
// A new file is built beside its target and put in place by rename(2) only once it is
// complete and on disk, so that the target is at every moment either the complete old file or
// the complete new one.  The steps:
//
//   OSAL_REPLACEMENT r;
//   if (!OSAL_BeginReplacement(target, r)) ...        // a new, empty file beside the target
//   OSAL_WriteReplacement(r, data, n) or OSAL_FWrite(.., r.file)   // its bytes
//   if (!OSAL_CommitReplacement(r, target)) ...       // fsync, name, rename, fsync the folder
//   OSAL_DiscardReplacement(r);                       // on any other way out (harmless after
//                                                     // a commit)
//
// Where the file system allows it, the new file has no name while it is written (O_TMPFILE):
// a process that dies halfway leaves nothing behind.  It gets a name ("DB" and seven
// characters, beside the target) only to be renamed over the target.  Elsewhere it is a named
// file, created exclusively (mode 0600).  The old file is never removed first.
//
// Every call of these steps goes through the file-call table OSAL_oFileIO (osal.h), so a
// test can fail any of them.  Failures are returned, never shown: the replacement keeps the
// stage that failed and the errno of the first failing call, for the caller's message.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

// Prefix of the new files: "DB" and seven characters follow.
extern const char OSAL_REPLACEMENT_PREFIX[];

// The step of a replacement that failed.
enum OSAL_REPLACE_STAGE : int {
    OSAL_STAGE_NONE = 0,
    OSAL_STAGE_CREATE,  // the new file could not be made
    OSAL_STAGE_WRITE,   // a write of its bytes failed (OSAL_WriteReplacement or the caller's)
    OSAL_STAGE_FLUSH,   // flushing, fsync or close of the new file failed
    OSAL_STAGE_LINK,    // the unnamed new file could not be given its name
    OSAL_STAGE_RENAME,  // the rename over the target failed
};

// One new file on its way to replace a target.
struct OSAL_REPLACEMENT {
    FILE* file = nullptr;  // open for reading and writing until committed or discarded
    std::string path;      // its name; empty while it has none
    std::string shown;     // the last name it had, for messages
    OSAL_REPLACE_STAGE stage = OSAL_STAGE_NONE;  // the first step that failed
    int error = 0;                               // errno of that step's failing call (0: none known)
    // The name to show in a message about it: the last name it had, else fallback.
    const char* Name(const char* fallback) const { return shown.empty() ? fallback : shown.c_str(); }
    // Keeps the first failure only: the later steps of a failed replacement fail because of it.
    void Fail(OSAL_REPLACE_STAGE at, int err)
    {
        if (stage == OSAL_STAGE_NONE) {
            stage = at;
            error = err;
        }
    }
};

// The folder of the file a path names in the end (through symbolic links).
std::string OSAL_TargetFolder(const char* path);

// A new, empty file in folder, open for reading and writing; false (stage CREATE) when none
// can be made.  Any file r held before is discarded first.
bool OSAL_BeginReplacementIn(const char* folder, OSAL_REPLACEMENT& r);
// The same in the folder of the file target names in the end.
bool OSAL_BeginReplacement(const char* target, OSAL_REPLACEMENT& r);

// Appends n bytes through the file-call table; false (stage WRITE, errno kept) when they were
// not all written.
bool OSAL_WriteReplacement(OSAL_REPLACEMENT& r, const void* data, size_t n);

// Puts the finished file in place of the file target names in the end: the target's mode
// (keepMode; else the new file's own 0600), flush and fsync (stage FLUSH), a name beside the
// target (LINK), close (FLUSH), rename(2) over the target (RENAME) and fsync of the folder
// (best effort: the file is in place by then).  True when it is in place.  On failure the
// target stays as it was and the new file is gone.  A replacement whose stage already holds a
// failure is not committed.
bool OSAL_CommitReplacement(OSAL_REPLACEMENT& r, const char* target, bool keepMode = true);

// Closes and removes the new file (nothing reported); the stage and errno stay.
void OSAL_DiscardReplacement(OSAL_REPLACEMENT& r);
