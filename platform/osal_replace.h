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
// a process that dies halfway leaves nothing behind.  It gets a name beside the target only
// to be renamed over the target.  Elsewhere it is a named file, created exclusively (mode
// 0600).  The old file is never removed first.  Every name it has follows one reserved
// pattern, ".quillbox-<pid>-XXXXXXX.new" (the writer's process id and seven random
// characters), and the writer holds a lock on the file while it lives, so that a copy left
// by a writer that died (between the link and the rename, or during a whole rewrite on a
// file system without unnamed files) is known and removed by OSAL_RemoveStaleReplacements.
//
// Every call of these steps goes through the file-call table OSAL_oFileIO (osal.h), so a
// test can fail any of them.  Failures are returned, never shown: the replacement keeps the
// stage that failed and the errno of the first failing call, for the caller's message.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

// The reserved pattern of the new files' names: the prefix, the writer's process id, '-',
// seven characters of [A-Za-z0-9] and the suffix.
extern const char OSAL_REPLACEMENT_PREFIX[];  // ".quillbox-"
extern const char OSAL_REPLACEMENT_SUFFIX[];  // ".new"
// The process id of the writer of a name of the reserved pattern (no folder), 0 for any
// other name.
long OSAL_ReplacementOwner(const char* name);
// Removes from folder the new files of the reserved pattern whose writer is gone (its
// process no longer exists and no one holds the file's lock), the calling process's own
// excepted; only regular files of this user.  Returns how many were removed.
int OSAL_RemoveStaleReplacements(const char* folder);

// The step of a replacement that failed.
enum OSAL_REPLACE_STAGE : int {
    OSAL_STAGE_NONE = 0,
    OSAL_STAGE_TARGET,  // the target exists and may not be written (OSAL_MayWrite)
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
    // The replaced file's blocks are freed on a helper thread once the new file is in place;
    // a caller that goes on writing large files at once asks to hold them (keepReplaced) and
    // lets them go with OSAL_ReleaseReplaced when done, so that the two do not wait for each
    // other.
    bool keepReplaced = false;
    // A commit flushes the new file and fsyncs it, then the folder; a caller that never kept the
    // target durable (a file a device's stand-in folder is given) may leave the fsyncs out: the
    // rename still puts the whole new file in place, or nothing.
    bool durable = true;
    int replaced = -1;  // the replaced file, held (keepReplaced) after a commit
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

// Whether the file at path may be written: true when there is none; false when its mode gives
// no one the right to write it (a file the user marked read-only, refused for every user,
// the administrator too) or the system refuses to open it for writing.  errno tells why.
bool OSAL_MayWrite(const char* path);

// Whether a new file may be renamed over path: nothing is there, or (through links) a regular
// file.  A device, a pipe or a folder is never replaced (renaming over /dev/full would put a
// plain file in the device's place); a writer that must reach one opens it itself.
bool OSAL_CanReplace(const char* path);

// A new, empty file in folder, open for reading and writing; false (stage CREATE) when none
// can be made.  Any file r held before is discarded first.
bool OSAL_BeginReplacementIn(const char* folder, OSAL_REPLACEMENT& r);
// The same in the folder of the file target names in the end, after OSAL_CanReplace(target)
// and OSAL_MayWrite(target) (stage TARGET, errno EINVAL or why it may not be written): a
// target that may not be written is never replaced.
bool OSAL_BeginReplacement(const char* target, OSAL_REPLACEMENT& r);

// A path that opens the new file again, for a writer that takes a path (the CSV writer): its
// name, or while it has none its entry in /proc.  What is written through it is committed
// with the replacement once that writer has closed it.
std::string OSAL_ReplacementPath(const OSAL_REPLACEMENT& r);

// Appends n bytes through the file-call table; false (stage WRITE, errno kept) when they were
// not all written.
bool OSAL_WriteReplacement(OSAL_REPLACEMENT& r, const void* data, size_t n);

// Puts the finished file in place of the file target names in the end: the target's mode
// (keepMode; else the new file's own 0600), flush and fsync (stage FLUSH; the fsync only when
// durable), a name beside the target (LINK), close (FLUSH), rename(2) over the target (RENAME)
// and fsync of the folder (when durable; best effort: the file is in place by then).  True when it is in place.  On failure the
// target stays as it was and the new file is gone.  A replacement whose stage already holds a
// failure is not committed.
bool OSAL_CommitReplacement(OSAL_REPLACEMENT& r, const char* target, bool keepMode = true);
// The same for a target that must not exist yet (a download into a folder shared with other
// programs): the file is put in place under that name by link(2) instead of rename(2), so a
// file that has the name is never replaced.  When the name is taken, false with errno EEXIST
// and r as it was, so that another name may be tried; any other failure ends the replacement
// as above.
bool OSAL_CommitReplacementAsNew(OSAL_REPLACEMENT& r, const char* target);

// Closes and removes the new file (nothing reported), and lets a replaced file held go; the
// stage and errno stay.
void OSAL_DiscardReplacement(OSAL_REPLACEMENT& r);
// Lets the replaced file held after a commit go (its blocks freed on a helper thread).
void OSAL_ReleaseReplaced(OSAL_REPLACEMENT& r);
