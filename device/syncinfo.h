// One compared pair of the folder comparison (a file name present on the device, on the
// desktop or on both) and the rules that decide what a synchronisation does with it.
//
// The rules are plain functions over the pair's information, so they can be read and tested
// apart from the dialog: what the scan found (names, sizes, times, header hashes, which side
// could not be read, is no database or has the previous version, whether the security
// settings or the passwords differ) goes in; a sync type, the comment of the last column and
// the sync types the user may choose come out.
#pragma once
#include <QString>

#include "hal.h"
#include "osal.h"
#include "qbtypes.h"

// Sync types.
enum : u32 {
    SYNC_NONE = 0,          // nothing is done with this pair
    SYNC_TODEVICE = 1,      // copy the desktop file to the device
    SYNC_TOPC = 2,          // copy the device file to the desktop
    SYNC_MERGE_PC = 3,      // merge record by record, the desktop copy is newer
    SYNC_MERGE_DEVICE = 4,  // merge record by record, the device copy is newer
    SYNC_EQUAL = 5,         // both copies are the same
    SYNC_UNEQUAL = 6,       // same time, different size
    SYNC_TYPES = 7,
};

// The sides a problem mask names.
enum : u32 {
    SYNC_SIDE_PC = 1,
    SYNC_SIDE_DEVICE = 2,
};

// One row of the comparison: made by the scan (all fields zero, null or empty), owned by the
// dialog's pair list, read by the synchronisation worker, which may change its sync type.
struct SYNC_INFO {
    char* deviceName = nullptr;   // new[] name without folder; null: only on the desktop
    char* desktopName = nullptr;  // new[] name without folder; null: only on the device
    u32 deviceSize = 0;
    u32 desktopSize = 0;
    OSAL_FILETIME deviceTime{};   // cut to an even number of seconds
    OSAL_FILETIME desktopTime{};
    s64 deviceHash = 0;           // file hash of the header, 0 when unknown
    s64 desktopHash = 0;
    u32 syncType = SYNC_NONE;
    u8 securityMismatch = 0;      // both are databases whose security settings differ
    u8 passwordMismatch = 0;      // same security settings, different passwords
    u32 oldVersion = 0;           // side mask: the previous file version
    u32 unreadable = 0;           // side mask: cannot be opened or read (a device entry
                                  // whose name, time or size could not be read too)
    u32 notDatabase = 0;          // side mask: no database
    QString comment;              // shown in the last column
    HAL_HANDLE connection = nullptr;  // the connection that listed the device side
    u32 badName = 0;              // side mask: the name cannot be used as a database name
    u32 entryFailed = 0;          // side mask: the listing could not read name, time or size
    u8 deviceUnlisted = 0;        // the device listing failed: the device may hold it too
    u32 torn = 0;                 // side mask: shorter than the copy with the same file hash
                                  // (a copy that stopped half-way: its header came first)
};

// Frees the names and the row itself; null is ignored.
void SYNC_FreeInfo(SYNC_INFO* row);

// Whether a name (from the device or a folder listing) may be used as a database file name
// inside a folder: not empty, not "." or "..", no '/', '\\' or control character, and
// ending in ".qbd" in any case.
bool SYNC_IsUsableName(const char* name);

// The result of CEngine::Validate for one side: 2 the previous version, 1 no database, -1
// (all ones) unreadable; 0 (current version) sets nothing.
void SYNC_SetValidation(SYNC_INFO& row, u32 side, u32 result);

// Compares the security settings of two database headers (magic, the first 16 bytes of the
// key digest, then of the wrapped key) and sets the mismatch flags.
void SYNC_CompareSecurity(SYNC_INFO& row, u32 deviceMagic, const u8* deviceDigest, const u8* deviceKey,
                          u32 desktopMagic, const u8* desktopDigest, const u8* desktopKey);

// The classification: sets the sync type and the comment from what the scan found.  The
// first rule that applies decides: an unusable name, an unreadable side, no database, the
// previous version, a failed device listing (a desktop-only row), a torn copy (both headers
// carry the same file hash but one copy is shorter: it is damaged, and the copy from the
// other side is proposed), then the times, sizes and hashes; equal hashes count as equal
// only with equal sizes.  noReSync turns the merges into copies of the newer file.
void SYNC_Classify(SYNC_INFO& row, bool noReSync);

// The sync types the user may choose for the row, as a bit per type: problem rows only 0,
// one-sided rows and torn pairs 0 and the copy from the sound side, a security mismatch (the merge refuses differing
// security blocks) or no re-synchronisation 0 to 2, other pairs 0 to 4.
u32 SYNC_OfferedTypes(const SYNC_INFO& row, bool noReSync);

// The message text of a sync type in the active table; null above 6.
const char* SYNC_TypeText(u32 type);
