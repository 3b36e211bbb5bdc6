// Record-level merge of the desktop copy and the device copy of one database.
//
// The device file is fetched through the device file access into a temporary copy, the
// records of both copies are merged by id and time (CSyncLinkedList), and the result is
// written beside the desktop file.  That file gets the even-second file time and replaces
// the desktop copy (rename) before the same bytes are sent to the device: a send that fails
// halfway leaves every record of both sides on the desktop, and the failure is reported.
//
// Records are merged as stored (no decryption), so both copies must hold their records
// under one data key: copies whose security settings differ are refused.  The device copy
// is outside input: every size and length is checked against what is really there.
//
// Every failure ends in one Yes/No question; the result is true exactly when the user
// answers Yes (go on with the remaining synchronisation).
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine.h"
#include "engine_rewrite.h"
#include "strres.h"
#include "synclist.h"

namespace {

enum : u32 {
    SYNC_CHUNK = 8192,
    SYNC_LOCAL_CHUNK = 1u << 20,
    SYNC_QUESTION = ENG_REPORT_INFO | OSAL_BTN_YES | OSAL_BTN_NO,
};

// Whether two headers put their records under the same data key: the same algorithm flag
// and, with a password, the same key digest.  (The wrapped keys may differ: two passwords
// for one data key still merge; the desktop's header is the one written.)
bool SameSecurity(const u8* a, const u8* b)
{
    const u32 wa = ENG_GetU32(a + ENG_OFS_SECURITY) & ENG_SECURITY_ALGO_MASK;
    const u32 wb = ENG_GetU32(b + ENG_OFS_SECURITY) & ENG_SECURITY_ALGO_MASK;
    if (wa != wb) return false;
    if (wa == ENG_ALGO_NONE) return true;
    return std::memcmp(a + ENG_OFS_DIGEST, b + ENG_OFS_DIGEST, ENG_DIGEST_SIZE) == 0;
}

// Reads the descriptor table behind the header; returns the record-area start.
u64 SkipDescriptors(CRecordReader& in, int failure)
{
    u8 count = 0;
    if (!in.Read(&count, 1)) throw failure;
    for (u32 i = 0; i < count; ++i) {
        u8 h[ENG_DSC_HEADER_SIZE];
        if (!in.Read(h, sizeof h)) throw failure;
        u8 name[256];
        const u32 n = h[ENG_DSC_OFS_NAMELEN];
        if (n && !in.Read(name, n)) throw failure;
    }
    return in.Position();
}

// One record as stored: header and data (data points into buffer).
struct RawRecord {
    u8 header[ENG_REC_HEADER_SIZE];
    u32 offset;
    u32 stored;
};

// Reads the next record; false at the end of the file.  A record cut off, too long for
// the file or with data that cannot be a record (plain fields that do not fill it, a cipher
// text that is no whole number of blocks) raises failure.
bool ReadRaw(CRecordReader& in, bool encrypted, RawRecord& r, std::vector<u8>& data, int failure)
{
    if (in.Remaining() == 0) return false;
    const u64 at = in.Position();
    if (at > ENG_MAX_OFFSET) throw failure;
    if (!in.Read(r.header, ENG_REC_HEADER_SIZE)) throw failure;
    r.offset = static_cast<u32>(at);
    r.stored = ENG_GetU32(r.header + ENG_REC_OFS_LENGTH);
    if (r.stored > ENG_MAX_STORED_DATA || r.stored > in.Remaining()) throw failure;
    data.resize(r.stored);
    if (r.stored && !in.Read(data.data(), r.stored)) throw failure;
    if (encrypted) {
        if (r.stored == 0 || r.stored % 16 != 0) throw failure;
    } else if (!RW_PlainFieldsFit(data.data(), r.stored, r.header[ENG_REC_OFS_COUNT])) {
        throw failure;
    }
    return true;
}

}  // namespace

bool CEngine::SyncFiles(ENGINE_PHASECALLBACK progress, const void* context, const char* devicePath,
                        const char* desktopPath, bool purgeInvalidated, bool dropDeviceOnly,
                        OSAL_FILETIME* fileTime, HAL_HANDLE connection)
{
    if (progress && progress(0, 0, context)) return false;
    if (!devicePath) devicePath = "";
    if (!desktopPath) desktopPath = "";

    u64 device = 0;           // the device file (through the connection)
    RW_TEMP copy;             // local copy of the device file
    FILE* desktop = nullptr;
    RW_TEMP output;           // the merged file, beside the desktop file
    FILE* sent = nullptr;     // the merged desktop file while it is sent
    std::unique_ptr<CSyncLinkedList> list;
    CRecordReader reader;
    // Network transfers go in chunks of 8192 bytes; a local file (the local file system,
    // the virtual folder) in larger ones.
    const HAL_CONTEXT* hal = static_cast<const HAL_CONTEXT*>(const_cast<const void*>(connection));
    const bool localDevice = !hal || hal->method == CON_METHOD_LOCALFS;
    try {
        // Phase 0: the device file into a local copy.
        device = HALCreateFile(false, false, devicePath, connection);
        if (!device) throw 636;
        if (localDevice) {
            // A local "device" file that is the desktop file itself would be emptied by the
            // send below: nothing to merge.
            struct stat a, b;
            if (::stat(devicePath, &a) == 0 && ::stat(desktopPath, &b) == 0 && a.st_dev == b.st_dev &&
                a.st_ino == b.st_ino)
                throw 624;
        }
        try {
            RW_CreateTemp(GetTempFolder(), copy);
        } catch (int) {
            throw 635;
        }
        const long long size = HALGetFileSize(device, connection);
        if (size < 0 || static_cast<u64>(size) > ENG_MAX_OFFSET) throw 642;
        const unsigned chunkSize = localDevice ? SYNC_LOCAL_CHUNK : SYNC_CHUNK;
        std::vector<u8> chunk(chunkSize);
        u64 copied = 0;
        while (copied < static_cast<u64>(size)) {
            const u64 left = static_cast<u64>(size) - copied;
            const unsigned want = left < chunkSize ? static_cast<unsigned>(left) : chunkSize;
            const u32 got = HALReadFile(chunk.data(), 1, want, device, connection);
            if (got == 0xFFFFFFFFu || got == 0 || got > want) throw 642;
            if (std::fwrite(chunk.data(), 1, got, copy.file) != got) throw 646;
            copied += got;
            if (progress && progress(0, RW_Percent(copied, static_cast<u64>(size)), context)) throw 666;
        }
        HALCloseFile(device, connection);
        device = 0;
        if (std::fflush(copy.file) != 0) throw 646;

        // Both headers: current version, the same security settings.
        desktop = std::fopen(desktopPath, "rb");
        if (!desktop) throw 635;
        u8 deviceHeader[ENG_HEADER_SIZE];
        u8 desktopHeader[ENG_HEADER_SIZE];
        CRecordReader deviceIn;
        if (!deviceIn.Attach(copy.file, 0) || !deviceIn.Read(deviceHeader, ENG_HEADER_SIZE)) throw 642;
        if (!reader.Attach(desktop, 0) || !reader.Read(desktopHeader, ENG_HEADER_SIZE)) throw 638;
        if (ENG_GetU32(deviceHeader + ENG_OFS_MAGIC) != ENG_MAGIC ||
            ENG_GetU32(deviceHeader + ENG_OFS_VERSION) != ENG_VERSION)
            throw 642;
        if (ENG_GetU32(desktopHeader + ENG_OFS_MAGIC) != ENG_MAGIC ||
            ENG_GetU32(desktopHeader + ENG_OFS_VERSION) != ENG_VERSION)
            throw 638;
        if (!SameSecurity(desktopHeader, deviceHeader)) throw 624;
        const bool encrypted = (ENG_GetU32(desktopHeader + ENG_OFS_SECURITY) & ENG_SECURITY_ALGO_MASK) != 0;

        const u64 capacity = static_cast<u64>(ENG_GetU32(deviceHeader + ENG_OFS_COUNT)) +
                             ENG_GetU32(desktopHeader + ENG_OFS_COUNT);
        list.reset(new CSyncLinkedList(capacity > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(capacity)));

        // Phase 1: the desktop records; phase 2: the device records.
        std::vector<u8> data;
        RawRecord r;
        const u64 desktopStart = SkipDescriptors(reader, 638);
        const u64 desktopSize = reader.FileSize();
        while (ReadRaw(reader, encrypted, r, data, 638)) {
            if (!list->AddToSyncLinkedList(r.header + ENG_REC_OFS_ID,
                                           static_cast<s64>(ENG_GetU64(r.header + ENG_REC_OFS_TIME)), r.offset,
                                           r.header[ENG_REC_OFS_FLAG] != ENG_REC_VALID ? 1 : 0, true))
                throw 638;
            if (progress && progress(1, RW_Percent(r.offset, desktopSize), context)) throw 0;
        }
        const u64 deviceStart = SkipDescriptors(deviceIn, 642);
        const u64 deviceSize = deviceIn.FileSize();
        while (ReadRaw(deviceIn, encrypted, r, data, 642)) {
            if (!list->AddToSyncLinkedList(r.header + ENG_REC_OFS_ID,
                                           static_cast<s64>(ENG_GetU64(r.header + ENG_REC_OFS_TIME)), r.offset,
                                           r.header[ENG_REC_OFS_FLAG] != ENG_REC_VALID ? 1 : 0, false))
                throw 642;
            if (progress && progress(2, RW_Percent(r.offset, deviceSize), context)) throw 0;
        }

        // Phase 3: the merged file: the desktop header and descriptor table, then the
        // elements in arrival order (the desktop records in file order, then the device's).
        try {
            RW_CreateTemp(RW_TargetFolder(desktopPath).c_str(), output);
        } catch (int) {
            throw 635;
        }
        RW_Writer out(output.file, 646);
        out.Append(desktopHeader, ENG_HEADER_SIZE);
        out.StartHash();
        {
            std::vector<u8> table(static_cast<size_t>(desktopStart - ENG_HEADER_SIZE));
            if (!reader.Attach(desktop, ENG_HEADER_SIZE) || (table.size() && !reader.Read(table.data(), table.size())))
                throw 638;
            out.Append(table.data(), table.size());
        }
        if (!reader.Attach(desktop, desktopStart)) throw 638;
        if (!deviceIn.Attach(copy.file, deviceStart)) throw 642;
        const u32 elements = list->GetCount();
        u32 k = 0;
        u32 written = 0;
        for (_ENGINE_SYNC_LL* e = list->GetFirstElement(); e; e = list->GetNextElement(), ++k) {
            const bool keep = (!e->invalid || !purgeInvalidated) && (!e->deviceOnly || !dropDeviceOnly);
            // Walk the element's source up to its record (dropped records are passed over).
            CRecordReader& in = e->fromDesktop ? reader : deviceIn;
            const int failure = e->fromDesktop ? 638 : 642;
            bool found = false;
            while (ReadRaw(in, encrypted, r, data, failure)) {
                if (r.offset == e->offset) {
                    found = true;
                    break;
                }
                if (r.offset > e->offset) break;
            }
            if (!found) throw failure;
            if (keep) {
                if (e->invalid) r.header[ENG_REC_OFS_FLAG] = ENG_REC_INVALID;
                out.Append(r.header, ENG_REC_HEADER_SIZE);
                if (r.stored) out.Append(data.data(), r.stored);
                ++written;
            }
            if (progress && progress(3, RW_Percent(k, elements), context)) throw 666;
        }
        out.Flush();
        RW_FinishHeader(output.file, out.Hash(), written, ENG_GetU32(desktopHeader + ENG_OFS_RESERVED),
                        ENG_GetU32(desktopHeader + ENG_OFS_SECURITY));

        // The device copy is no longer needed.
        reader.Detach();
        deviceIn.Detach();
        CloseFile(desktop);
        list.reset();
        CloseFile(copy.file);
        if (!copy.path.empty() && !OSAL_Remove(copy.path.c_str())) throw 626;
        copy.path.clear();

        // The even-second time, then the merged file in place of the desktop copy.
        OSAL_FILETIME now;
        if (!fileTime) {
            OSAL_UnixTimeToFileTime(OSAL_Time(nullptr), &now);
            fileTime = &now;
        }
        OSAL_AdjustFileTime(fileTime);
        if (!OSAL_SetFileDate(output.file, fileTime)) throw 646;
        try {
            RW_CommitTemp(output, desktopPath);
        } catch (int) {
            throw 627;
        }

        // Phase 4: the same bytes to the device.
        sent = std::fopen(desktopPath, "rb");
        if (!sent) throw 638;
        const long long total = OSAL_GetFileSize(sent);
        if (total < 0) throw 638;
        device = HALCreateFile(true, true, devicePath, connection);
        if (!device) throw 636;
        u64 done = 0;
        while (done < static_cast<u64>(total)) {
            const u64 left = static_cast<u64>(total) - done;
            const unsigned n = left < chunkSize ? static_cast<unsigned>(left) : chunkSize;
            if (std::fread(chunk.data(), 1, n, sent) != n) throw 638;
            const u32 w = HALWriteFile(chunk.data(), 1, n, device, connection);
            if (w != n) throw 650;
            done += n;
            if (progress && progress(4, RW_Percent(done, static_cast<u64>(total)), context)) throw 666;
        }
        CloseFile(sent);
        // Locally (and in the virtual folder) setting the time also flushes the last bytes:
        // its failure is a failed write.  A network client has reported its own failure.
        const bool setTime = HALSetFileTime(device, fileTime, connection);
        const bool closed = HALCloseFile(device, connection);
        device = 0;
        if (localDevice && (!setTime || !closed)) throw 650;
        return true;
    } catch (int id) {
        reader.Detach();
        if (device) HALCloseFile(device, connection);
        CloseFile(desktop);
        CloseFile(sent);
        list.reset();
        RW_DiscardTemp(copy);
        RW_DiscardTemp(output);
        const char* argument = nullptr;
        switch (id) {
        case 0:
            id = 624;
            argument = devicePath;
            break;
        case 625:
        case 635:
        case 638:
            argument = desktopPath;
            break;
        case 626:
            argument = copy.shown.c_str();
            break;
        case 627:
            argument = output.shown.empty() ? desktopPath : output.shown.c_str();
            break;
        case 624:
        case 636:
        case 642:
        case 650:
        case 666:
            argument = devicePath;
            break;
        default:
            break;
        }
        return OSAL_Query(STRRES_Global, static_cast<u32>(id), argument, SYNC_QUESTION) == OSAL_BTN_YES;
    }
}
