// The rules of the folder comparison.
#include "syncinfo.h"

#include <QCoreApplication>
#include <cstring>
#include <strings.h>

#include "glb.h"
#include "messagetext.h"
#include "strres.h"
#include "strres_ids.h"

namespace {

// The comment of a side mask: the desktop's text, a line feed when both sides are named,
// the device's text.
QString SideComment(u32 mask, const QString& pc, const QString& device)
{
    QString comment;
    if (mask & SYNC_SIDE_PC)
        comment += pc;
    if ((mask & SYNC_SIDE_PC) && (mask & SYNC_SIDE_DEVICE))
        comment += QLatin1Char('\n');
    if (mask & SYNC_SIDE_DEVICE)
        comment += device;
    return comment;
}

// Reduces a file time to one number, so that SYNC_Classify can test two times with == and >.
u64 Value(const OSAL_FILETIME& time)
{
    return OSAL_FileTimeToU64(&time);
}

// Covers the same cases in which SYNC_Classify returns early with SYNC_NONE; the two must stay in
// step, since SYNC_OfferedTypes relies on this test to refuse every copy of such a row. An
// incomplete device listing counts only for a row without a device name: a file that was listed is
// known to exist.
bool HasProblem(const SYNC_INFO& row)
{
    return row.badName || row.unreadable || row.notDatabase || row.oldVersion ||
           (row.deviceUnlisted && !row.deviceName);
}

// The same header on both sides but not the same length: the shorter copy stopped half-way
// (the header is written first, and the time last); the sound one is copied over it.
void MarkTorn(SYNC_INFO& row)
{
    // The caller has ruled out equal sizes, so the else branch means a shorter desktop file. With
    // 4096 bytes on the device and 10240 on the desktop the row becomes SYNC_TODEVICE.
    if (row.deviceSize < row.desktopSize) {
        row.torn = SYNC_SIDE_DEVICE;
        row.comment = QCoreApplication::translate(
            "CSyncfiles", "The copy on the device is incomplete (damaged): copy the desktop file to the device.");
        row.syncType = SYNC_TODEVICE;
    } else {
        row.torn = SYNC_SIDE_PC;
        row.comment = QCoreApplication::translate(
            "CSyncfiles", "The copy on the PC is incomplete (damaged): copy the device file to the PC.");
        row.syncType = SYNC_TOPC;
    }
}

}  // namespace

// The row owns both names, which must come from new[]; a null row is ignored.
void SYNC_FreeInfo(SYNC_INFO* row)
{
    if (!row)
        return;
    delete[] row->deviceName;
    delete[] row->desktopName;
    delete row;
}

bool SYNC_IsUsableName(const char* name)
{
    if (!name)
        return false;
    const size_t n = std::strlen(name);
    if (!GLB_IsPlainName(name, n))
        return false;
    // The length test comes first, as a shorter name would make the pointer start before the
    // string. Case is ignored: "A.QBD" passes.
    return n >= 4 && strcasecmp(name + n - 4, ".qbd") == 0;
}

// The masks collect the sides, so calls for both sides of one row add up. A result other than 0, 1
// or 2 counts as unreadable.
void SYNC_SetValidation(SYNC_INFO& row, u32 side, u32 result)
{
    if (result == 2)
        row.oldVersion |= side;
    else if (result == 1)
        row.notDatabase |= side;
    else if (result != 0)
        row.unreadable |= side;
}

// Digests and keys are 16 bytes each; if one is missing, neither flag is touched. The keys are
// compared only when magic and digest agree, so one call sets at most one flag.
void SYNC_CompareSecurity(SYNC_INFO& row, u32 deviceMagic, const u8* deviceDigest, const u8* deviceKey,
                          u32 desktopMagic, const u8* desktopDigest, const u8* desktopKey)
{
    if (!deviceDigest || !deviceKey || !desktopDigest || !desktopKey)
        return;
    if (deviceMagic != desktopMagic || std::memcmp(deviceDigest, desktopDigest, 16) != 0)
        row.securityMismatch = 1;
    else if (std::memcmp(deviceKey, desktopKey, 16) != 0)
        row.passwordMismatch = 1;
}

void SYNC_Classify(SYNC_INFO& row, bool noReSync)
{
    row.comment.clear();
    row.torn = 0;
    // An unusable name, a side that cannot be read, is no database or has the previous
    // version: in this order.
    const struct {
        u32 mask;
        QString pc;
        QString device;
    } problems[] = {
        {row.badName, QCoreApplication::translate("CSyncfiles", "Unusable file name on the PC!"),
         QCoreApplication::translate("CSyncfiles", "Unusable file name on the device!")},
        {row.unreadable, APP_Message(MSGID_READ_ACCESS_PC_FILE), APP_Message(MSGID_READ_ACCESS_DEVICE_FILE)},
        {row.notDatabase, APP_Message(MSGID_FILE_PC_NO_VALID), APP_Message(MSGID_FILE_DEVICE_NO_VALID)},
        {row.oldVersion, APP_Message(MSGID_DESKTOP_DATABASE_OLD_VERSION), APP_Message(MSGID_MOBILE_DEVICE_DATABASE_OLD)},
    };
    // The first mask that is set decides the comment: a PC file that is no database hides an old
    // version on the device.
    for (const auto& problem : problems) {
        if (problem.mask) {
            row.comment = SideComment(problem.mask, problem.pc, problem.device);
            row.syncType = SYNC_NONE;
            return;
        }
    }
    if (row.deviceUnlisted && !row.deviceName) {
        // The device folder could not be listed: the device may hold this file, so copying
        // the desktop file there could replace it.
        row.comment = QCoreApplication::translate(
            "CSyncfiles", "The device folder could not be listed completely: this file may also exist on the device.");
        row.syncType = SYNC_NONE;
        return;
    }
    // This sets only the comment, which MarkTorn may still replace. A password mismatch does not
    // rule out a merge, a security mismatch does.
    if (row.securityMismatch)
        row.comment = APP_Message(MSGID_NO_MATCH_SECURITY_SETTINGS);
    else if (row.passwordMismatch)
        row.comment = APP_Message(MSGID_DIFFERENT_PASSWORTS_ASSIGNED);

    const bool copyOnly = row.securityMismatch || noReSync;
    if (!row.desktopName) {
        row.syncType = SYNC_TOPC;
    } else if (!row.deviceName) {
        row.syncType = SYNC_TODEVICE;
    } else if (Value(row.deviceTime) == Value(row.desktopTime)) {
        // With equal times neither side is newer, so a difference in size proposes no direction;
        // the worker skips the row until the user picks one.
        row.syncType = row.deviceSize == row.desktopSize ? SYNC_EQUAL : SYNC_UNEQUAL;
    } else if (row.deviceHash != 0 && row.deviceHash == row.desktopHash) {
        if (row.deviceSize == row.desktopSize)
            row.syncType = SYNC_EQUAL;
        else
            MarkTorn(row);
    } else if (Value(row.deviceTime) > Value(row.desktopTime)) {
        // The newer side gives the direction, and SyncOperation passes that side's time to the
        // merge.
        row.syncType = copyOnly ? SYNC_TOPC : SYNC_MERGE_DEVICE;
    } else {
        row.syncType = copyOnly ? SYNC_TODEVICE : SYNC_MERGE_PC;
    }
}

// Bit t of the result stands for type t. SYNC_EQUAL and SYNC_UNEQUAL are findings, not actions,
// and are never offered.
u32 SYNC_OfferedTypes(const SYNC_INFO& row, bool noReSync)
{
    const u32 none = 1u << SYNC_NONE;
    if (HasProblem(row) || (!row.deviceName && !row.desktopName))
        return none;
    if (!row.desktopName)
        return none | 1u << SYNC_TOPC;
    if (!row.deviceName)
        return none | 1u << SYNC_TODEVICE;
    // Only the sound copy may replace the torn one; the opposite copy and both merges are
    // withheld.
    if (row.torn)
        return none | 1u << (row.torn == SYNC_SIDE_DEVICE ? SYNC_TODEVICE : SYNC_TOPC);
    const u32 copies = none | 1u << SYNC_TODEVICE | 1u << SYNC_TOPC;
    if (row.securityMismatch || noReSync)
        return copies;
    return copies | 1u << SYNC_MERGE_PC | 1u << SYNC_MERGE_DEVICE;
}

const char* SYNC_TypeText(u32 type)
{
    // Indexed by the sync type, so the order must follow the type values; both merge directions
    // share one text.
    static const u32 ids[SYNC_TYPES] = {MSGID_NO_SYNC, MSGID_DEVICE, MSGID_PC, MSGID_RECORD_FINE,
                                        MSGID_RECORD_FINE, MSGID_EQUAL, MSGID_UNEQUAL};
    if (type >= SYNC_TYPES)
        return nullptr;
    return STRRES_GetStringResource(ids[type], STRRES_Global);
}
