// Record-level merge of the desktop copy and the device copy of one database.
//
// A device reached over the network: its file is fetched through the device file access into
// a temporary copy (while the desktop file is read on a helper thread), the records of both
// copies are merged by id and time (CSyncLinkedList), and the result is written beside the
// desktop file.  That file gets the even-second file time and replaces the desktop copy
// (rename) before the same bytes are sent to the device: a send that fails halfway leaves
// every record of both sides on the desktop, and the failure is reported.
//
// A device whose files lie on this machine (the local file system, the virtual folder): its
// file is read where it lies, and the merged file is written beside it as it is written
// beside the desktop file, both at once.  It replaces the device file only once the desktop
// copy has been replaced, so the device keeps its old file, whole, when anything fails before
// (a failure of the device side alone is reported once the desktop holds the merge).
//
// Records are merged as stored (no decryption), so both copies must hold their records
// under one data key: copies whose security settings differ are refused.  The device copy
// is outside input: its header is read and checked before anything else is fetched, its
// size must fit the temporary folder, and every size and length is checked against what is
// really there.
//
// Every failure ends in one Yes/No question; the result is true exactly when the user
// answers Yes (go on with the remaining synchronisation).
#include <sys/stat.h>

#include <cerrno>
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

// A header of the current version.
bool IsCurrentHeader(const u8* h)
{
    return ENG_GetU32(h + ENG_OFS_MAGIC) == ENG_MAGIC && ENG_GetU32(h + ENG_OFS_VERSION) == ENG_VERSION;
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

// Where a record read lies in its file, and its stored data length.
struct RawRecord {
    u32 offset;
    u32 stored;
};

// Room for any record as stored: its header and the longest data.
constexpr size_t kRecordRoom = ENG_REC_HEADER_SIZE + ENG_MAX_STORED_DATA;

// Reads the next record as stored (header, then data) into out, which has room for
// kRecordRoom bytes; false at the end of the file.  A record cut off, too long for the file or
// with data that cannot be a record (plain fields that do not fill it, a cipher text that is
// no whole number of blocks) raises failure.
bool ReadRaw(CRecordReader& in, bool encrypted, u8* out, RawRecord& r, int failure)
{
    if (in.Remaining() == 0) return false;
    const u64 at = in.Position();
    if (at > ENG_MAX_OFFSET) throw failure;
    if (!in.Read(out, ENG_REC_HEADER_SIZE)) throw failure;
    r.offset = static_cast<u32>(at);
    r.stored = ENG_GetU32(out + ENG_REC_OFS_LENGTH);
    if (r.stored > ENG_MAX_STORED_DATA || r.stored > in.Remaining()) throw failure;
    u8* data = out + ENG_REC_HEADER_SIZE;
    if (r.stored && !in.Read(data, r.stored)) throw failure;
    if (encrypted) {
        if (r.stored == 0 || r.stored % 16 != 0) throw failure;
    } else if (!RW_PlainFieldsFit(data, r.stored, out[ENG_REC_OFS_COUNT])) {
        throw failure;
    }
    return true;
}

// What the merge list needs of a record.
struct Summary {
    u8 id[ENG_ID_SIZE];
    s64 time;
    u32 offset;
    u8 invalid;
};

// Every record of in, checked as ReadRaw checks it, into out (raises failure); returns how
// many.  out has room for one per header's size of the rest of the file.
size_t CollectRecords(CRecordReader& in, bool encrypted, RW_LargeArray<Summary>& out, int failure)
{
    if (!out.Reset(static_cast<size_t>(in.Remaining() / ENG_REC_HEADER_SIZE) + 1)) throw MSGID_NOT_ENOUGH_MEMORY_PERFOM;
    size_t n = 0;
    std::vector<u8> record(kRecordRoom);
    RawRecord r;
    while (ReadRaw(in, encrypted, record.data(), r, failure)) {
        Summary s;
        std::memcpy(s.id, record.data() + ENG_REC_OFS_ID, ENG_ID_SIZE);
        s.time = static_cast<s64>(ENG_GetU64(record.data() + ENG_REC_OFS_TIME));
        s.offset = r.offset;
        s.invalid = record[ENG_REC_OFS_FLAG] != ENG_REC_VALID ? 1 : 0;
        out[n++] = s;
    }
    return n;
}

// One merge, phase by phase.  Every phase raises the message id of its failure; the files
// still open and the temporary files are closed and removed by Abandon (also by the
// destructor).
class CMerge {
public:
    CMerge(const char* tempFolder, ENGINE_PHASECALLBACK progress, const void* context, const char* devicePath,
           const char* desktopPath, HAL_HANDLE connection)
        : m_pTempFolder(tempFolder),
          m_pProgress(progress),
          m_pContext(context),
          m_oDevicePath(devicePath ? devicePath : ""),
          m_oDesktopPath(desktopPath ? desktopPath : ""),
          m_pConnection(connection)
    {
        // Network transfers go in chunks of 8192 bytes; a local device's file (the local file
        // system, the virtual folder) is read and written where it lies.
        m_bLocalDevice = HALIsLocal(connection);
        if (!m_bLocalDevice) m_oChunk.resize(SYNC_CHUNK);
    }
    ~CMerge() { Abandon(); }
    CMerge(const CMerge&) = delete;
    CMerge& operator=(const CMerge&) = delete;

    // Phase 0: the device copy's header, checked, then the rest of it into a local copy (a
    // local device's file is read where it lies).
    void FetchDeviceHeader();
    void FetchDeviceCopy();
    // The desktop header: the current version, the device copy's security settings.
    void ReadDesktopHeader();
    // Phase 1: the desktop records; phase 2: the device records.  The desktop file is read on
    // a helper thread from StartDesktopRecords on, while the device copy is fetched; the
    // device copy is read here once it is complete.  The records join the merge list desktop
    // first; a failure of the fetch comes before one of the desktop records, which comes
    // before one of the device records.
    void StartDesktopRecords();
    void ReadRecords();
    // Phase 3: the merged file beside the desktop copy (and beside a local device's file).
    void WriteMerged(bool deleteOld, bool deleteMature);
    // The even-second time on the merged file, which then replaces the desktop copy.
    void ReplaceDesktopCopy(OSAL_FILETIME* fileTime);
    // Phase 4: the same bytes to the device, with the same time (a local device's file is
    // replaced by the one written beside it).
    void SendToDevice(const OSAL_FILETIME* fileTime);

    // Closes every file still open and removes the temporary files.
    void Abandon();
    // The file a message of the merge names: the desktop file for the messages about the PC
    // side, the temporary files for theirs, else the device file.  (ReportFailure decides
    // whether the message takes it.)
    const char* FileOf(int id) const;

private:
    void Progress(u32 phase, u64 done, u64 total, int stop);
    // Where the device records are read: the local copy, or a local device's own file.
    FILE* DeviceSource() const { return m_bLocalDevice ? m_pDeviceFile : m_oCopy.file; }
    void PlaceOnLocalDevice(const OSAL_FILETIME* fileTime);

    const char* m_pTempFolder;
    ENGINE_PHASECALLBACK m_pProgress;
    const void* m_pContext;
    std::string m_oDevicePath;
    std::string m_oDesktopPath;
    HAL_HANDLE m_pConnection;
    bool m_bLocalDevice = true;
    std::vector<u8> m_oChunk;

    u64 m_nDevice = 0;         // the device file (through the connection)
    OSAL_REPLACEMENT m_oCopy;           // local copy of the device file
    FILE* m_pDeviceFile = nullptr;      // a local device's file
    OSAL_REPLACEMENT m_oDeviceOutput;   // the merged file, beside a local device's file
    int m_nDeviceOutputFailure = 0;     // why that file cannot replace the device's (0: it can)
    int m_nDeviceOutputError = 0;       // with it: the errno of the failing call
    FILE* m_pDesktop = nullptr;
    OSAL_REPLACEMENT m_oOutput;         // the merged file, beside the desktop file
    FILE* m_pSent = nullptr;   // the merged desktop file while it is sent
    std::unique_ptr<CSyncLinkedList> m_pList;
    u64 m_nDeviceSize = 0;
    CRecordReader m_oDesktopIn;
    CRecordReader m_oDeviceIn;
    u8 m_oDeviceHeader[ENG_HEADER_SIZE] = {};
    u8 m_oDesktopHeader[ENG_HEADER_SIZE] = {};
    bool m_bEncrypted = false;
    u64 m_nDesktopStart = 0;
    u64 m_nDeviceStart = 0;
    RW_LargeArray<Summary> m_oDesktopRecords;  // read by the helper
    size_t m_nDesktopRecords = 0;
    int m_nDesktopFailure = 0;
    std::unique_ptr<RW_HelperThread> m_pDesktopReader;  // last: ends before what it uses
};

void CMerge::Progress(u32 phase, u64 done, u64 total, int stop)
{
    if (m_pProgress && m_pProgress(phase, ENG_Percent(done, total), m_pContext)) throw stop;
}

void CMerge::FetchDeviceHeader()
{
    const char* device = m_oDevicePath.c_str();
    if (m_bLocalDevice) {
        m_pDeviceFile = OSAL_CreateFile(false, false, device);
        if (!m_pDeviceFile) throw MSGID_CANT_OPEN_DEVICE_FILE;
        // A local "device" file that is the desktop file itself: nothing to merge.
        struct stat a, b;
        if (::fstat(::fileno(m_pDeviceFile), &a) == 0 && ::stat(m_oDesktopPath.c_str(), &b) == 0 &&
            a.st_dev == b.st_dev && a.st_ino == b.st_ino)
            throw MSGID_CANT_SYNCHRONIZE_DATABASE;
        const long long size = OSAL_GetFileSize(m_pDeviceFile);
        if (size < static_cast<long long>(ENG_HEADER_SIZE) || static_cast<u64>(size) > ENG_MAX_OFFSET ||
            !m_oDeviceIn.Attach(m_pDeviceFile, 0) || !m_oDeviceIn.Read(m_oDeviceHeader, ENG_HEADER_SIZE) ||
            !IsCurrentHeader(m_oDeviceHeader))
            throw MSGID_CANT_READ_DEVICE_FILE;
        m_nDeviceSize = static_cast<u64>(size);
        return;
    }
    m_nDevice = HALCreateFile(false, false, device, m_pConnection);
    if (!m_nDevice) throw MSGID_CANT_OPEN_DEVICE_FILE;
    const long long size = HALGetFileSize(m_nDevice, m_pConnection);
    if (size < static_cast<long long>(ENG_HEADER_SIZE) || static_cast<u64>(size) > ENG_MAX_OFFSET)
        throw MSGID_CANT_READ_DEVICE_FILE;
    // The header first: a file that is no database of this version, or that the temporary
    // folder cannot hold, is refused before anything else is fetched.
    u32 have = 0;
    while (have < ENG_HEADER_SIZE) {
        const u32 got = HALReadFile(m_oDeviceHeader + have, 1, ENG_HEADER_SIZE - have, m_nDevice, m_pConnection);
        if (got == 0xFFFFFFFFu || got == 0 || got > ENG_HEADER_SIZE - have) throw MSGID_CANT_READ_DEVICE_FILE;
        have += got;
    }
    if (!IsCurrentHeader(m_oDeviceHeader)) throw MSGID_CANT_READ_DEVICE_FILE;
    const long long room = OSAL_FreeSpace(m_pTempFolder);
    if (room >= 0 && static_cast<u64>(size) > static_cast<u64>(room)) throw MSGID_CANT_READ_DEVICE_FILE;
    try {
        RW_CreateTemp(m_pTempFolder, m_oCopy);
    } catch (int) {
        throw MSGID_CANT_OPEN_PC_FILE;
    }
    if (OSAL_FWrite(m_oDeviceHeader, 1, ENG_HEADER_SIZE, m_oCopy.file) != ENG_HEADER_SIZE)
        throw MSGID_CANT_WRITE_DESTINATION_FILE;
    m_nDeviceSize = static_cast<u64>(size);
}

void CMerge::FetchDeviceCopy()
{
    const u64 total = m_nDeviceSize;
    if (m_bLocalDevice) {
        Progress(0, total, total, MSGID_CANCEL_SYNCHRONIZATION);  // at hand already
        return;
    }
    u64 copied = ENG_HEADER_SIZE;
    while (copied < total) {
        const u64 left = total - copied;
        const unsigned want = left < m_oChunk.size() ? static_cast<unsigned>(left) : static_cast<unsigned>(m_oChunk.size());
        const u32 got = HALReadFile(m_oChunk.data(), 1, want, m_nDevice, m_pConnection);
        if (got == 0xFFFFFFFFu || got == 0 || got > want) throw MSGID_CANT_READ_DEVICE_FILE;
        if (OSAL_FWrite(m_oChunk.data(), 1, got, m_oCopy.file) != got) throw MSGID_CANT_WRITE_DESTINATION_FILE;
        copied += got;
        Progress(0, copied, total, MSGID_CANCEL_SYNCHRONIZATION);
    }
    HALCloseFile(m_nDevice, m_pConnection);
    m_nDevice = 0;
    if (OSAL_FFlush(m_oCopy.file) != 0) throw MSGID_CANT_WRITE_DESTINATION_FILE;
}

void CMerge::ReadDesktopHeader()
{
    m_pDesktop = OSAL_FOpen(m_oDesktopPath.c_str(), "rb");
    if (!m_pDesktop) throw MSGID_CANT_OPEN_PC_FILE;
    if (!m_oDesktopIn.Attach(m_pDesktop, 0) || !m_oDesktopIn.Read(m_oDesktopHeader, ENG_HEADER_SIZE))
        throw MSGID_CANT_READ_PC_FILE;
    if (!IsCurrentHeader(m_oDesktopHeader)) throw MSGID_CANT_READ_PC_FILE;
    if (!SameSecurity(m_oDesktopHeader, m_oDeviceHeader)) throw MSGID_CANT_SYNCHRONIZE_DATABASE;
    m_bEncrypted = (ENG_GetU32(m_oDesktopHeader + ENG_OFS_SECURITY) & ENG_SECURITY_ALGO_MASK) != 0;
    const u64 capacity = static_cast<u64>(ENG_GetU32(m_oDeviceHeader + ENG_OFS_COUNT)) +
                         ENG_GetU32(m_oDesktopHeader + ENG_OFS_COUNT);
    m_pList.reset(new CSyncLinkedList(capacity > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(capacity)));
}

void CMerge::StartDesktopRecords()
{
    m_pDesktopReader.reset(new RW_HelperThread());
    m_pDesktopReader->Hand([this] {
        try {
            m_nDesktopStart = SkipDescriptors(m_oDesktopIn, MSGID_CANT_READ_PC_FILE);
            m_nDesktopRecords = CollectRecords(m_oDesktopIn, m_bEncrypted, m_oDesktopRecords, MSGID_CANT_READ_PC_FILE);
        } catch (int id) {
            m_nDesktopFailure = id;
        } catch (...) {
            m_nDesktopFailure = MSGID_NOT_ENOUGH_MEMORY_PERFOM;
        }
    });
}

void CMerge::ReadRecords()
{
    RW_LargeArray<Summary> device;
    size_t devices = 0;
    int deviceFailure = 0;
    try {
        if (!m_oDeviceIn.Attach(DeviceSource(), ENG_HEADER_SIZE)) throw MSGID_CANT_READ_DEVICE_FILE;
        m_nDeviceStart = SkipDescriptors(m_oDeviceIn, MSGID_CANT_READ_DEVICE_FILE);
        devices = CollectRecords(m_oDeviceIn, m_bEncrypted, device, MSGID_CANT_READ_DEVICE_FILE);
    } catch (int id) {
        deviceFailure = id;
    }
    if (m_pDesktopReader) m_pDesktopReader->Wait();
    m_pDesktopReader.reset();
    if (m_nDesktopFailure) throw m_nDesktopFailure;
    if (deviceFailure) throw deviceFailure;
    struct Source {
        const RW_LargeArray<Summary>& records;
        size_t count;
        bool fromDesktop;
        u32 phase;
        u64 size;
        int failure;
    };
    for (const Source& from : {Source{m_oDesktopRecords, m_nDesktopRecords, true, 1, m_oDesktopIn.FileSize(), MSGID_CANT_READ_PC_FILE},
                               Source{device, devices, false, 2, m_oDeviceIn.FileSize(), MSGID_CANT_READ_DEVICE_FILE}}) {
        for (size_t i = 0; i < from.count; ++i) {
            const Summary& r = from.records[i];
            if (!m_pList->AddToSyncLinkedList(r.id, r.time, r.offset, r.invalid, from.fromDesktop)) throw from.failure;
            Progress(from.phase, r.offset, from.size, FAILURE_SHOWN);
        }
    }
    m_oDesktopRecords.Reset(0);
}

void CMerge::WriteMerged(bool deleteOld, bool deleteMature)
{
    try {
        RW_CreateTempBeside(m_oDesktopPath.c_str(), m_oOutput);
    } catch (int raised) {
        FailureRaiseAs(MSGID_CANT_OPEN_PC_FILE, raised);
    }
    // The desktop header and descriptor table, then the elements in arrival order (the
    // desktop records in file order, then the device's).  The writer ends before the file
    // is put in place.  A local device's copy is written beside it at the same time; what
    // fails there stops the device side only.
    RW_Writer out(m_oOutput.file, MSGID_CANT_WRITE_DESTINATION_FILE, MSGID_CANT_WRITE_DESTINATION_FILE);
    if (m_bLocalDevice) {
        if (OSAL_BeginReplacement(m_oDevicePath.c_str(), m_oDeviceOutput)) {
            // The files the virtual folder is given are made durable, as its copies are; on
            // the plain local file system the device file is written without an fsync, as
            // every copy to it is.
            m_oDeviceOutput.durable = m_pConnection != nullptr;
            out.MirrorTo(m_oDeviceOutput.file, m_oDeviceOutput.durable);
        } else {
            m_nDeviceOutputFailure = MSGID_CANT_OPEN_DEVICE_FILE;
            m_nDeviceOutputError = m_oDeviceOutput.error;
        }
    }
    out.Append(m_oDesktopHeader, ENG_HEADER_SIZE);
    out.StartHash();
    {
        std::vector<u8> table(static_cast<size_t>(m_nDesktopStart - ENG_HEADER_SIZE));
        if (!m_oDesktopIn.Attach(m_pDesktop, ENG_HEADER_SIZE) ||
            (table.size() && !m_oDesktopIn.Read(table.data(), static_cast<u32>(table.size()))))
            throw MSGID_CANT_READ_PC_FILE;
        out.Append(table.data(), table.size());
    }
    out.StartRecords();
    if (!m_oDesktopIn.Attach(m_pDesktop, m_nDesktopStart)) throw MSGID_CANT_READ_PC_FILE;
    if (!m_oDeviceIn.Attach(DeviceSource(), m_nDeviceStart)) throw MSGID_CANT_READ_DEVICE_FILE;
    const u32 elements = m_pList->GetCount();
    u32 k = 0;
    u32 written = 0;
    RawRecord r;
    for (_ENGINE_SYNC_LL* e = m_pList->GetFirstElement(); e; e = m_pList->GetNextElement(), ++k) {
        const bool keep = (!e->invalid || !deleteOld) && (!e->deviceOnly || !deleteMature);
        // Walk the element's source up to its record: the records before it (read and checked
        // when the list was made, then dropped) are passed over.
        CRecordReader& in = e->fromDesktop ? m_oDesktopIn : m_oDeviceIn;
        const int failure = e->fromDesktop ? MSGID_CANT_READ_PC_FILE : MSGID_CANT_READ_DEVICE_FILE;
        while (in.Remaining() && in.Position() < e->offset) {
            u8 header[ENG_REC_HEADER_SIZE];
            if (!in.Read(header, ENG_REC_HEADER_SIZE) || !in.Skip(ENG_GetU32(header + ENG_REC_OFS_LENGTH)))
                throw failure;
        }
        // The record is read (and checked again) straight into the writer's buffer.
        u8* record = out.Room(kRecordRoom);
        if (in.Position() != e->offset || !ReadRaw(in, m_bEncrypted, record, r, failure)) throw failure;
        if (keep) {
            if (e->invalid) record[ENG_REC_OFS_FLAG] = ENG_REC_INVALID;
            out.Commit(ENG_REC_HEADER_SIZE + r.stored);
            ++written;
        }
        Progress(3, k, elements, MSGID_CANCEL_SYNCHRONIZATION);
    }
    out.Flush();
    const u32 reserved = ENG_GetU32(m_oDesktopHeader + ENG_OFS_RESERVED);
    const u32 security = ENG_GetU32(m_oDesktopHeader + ENG_OFS_SECURITY);
    RW_FinishHeader(m_oOutput.file, out.Hash(), written, reserved, security);
    if (m_oDeviceOutput.file && !m_nDeviceOutputFailure) {
        m_nDeviceOutputError = out.MirrorError();
        try {
            if (!m_nDeviceOutputError) RW_FinishHeader(m_oDeviceOutput.file, out.Hash(), written, reserved, security);
        } catch (int) {
            m_nDeviceOutputError = FailureLastCause().error;
            if (!m_nDeviceOutputError) m_nDeviceOutputError = EIO;
        }
        if (m_nDeviceOutputError) m_nDeviceOutputFailure = MSGID_CANT_WRITE_DEVICE_FILE;
    }

    // The sources are no longer needed.
    m_oDesktopIn.Detach();
    m_oDeviceIn.Detach();
    CEngine::CloseFile(m_pDesktop);
    CEngine::CloseFile(m_pDeviceFile);
    m_pList.reset();
    CEngine::CloseFile(m_oCopy.file);
    if (!m_oCopy.path.empty() && !OSAL_Remove(m_oCopy.path.c_str())) throw MSGID_CANT_REMOVE_TEMPORARY_DATABASE;
    m_oCopy.path.clear();
}

void CMerge::ReplaceDesktopCopy(OSAL_FILETIME* fileTime)
{
    OSAL_AdjustFileTime(fileTime);
    if (!OSAL_SetFileDate(m_oOutput.file, fileTime)) throw MSGID_CANT_WRITE_DESTINATION_FILE;
    // The old desktop file is let go once the device has its copy: freeing its blocks would
    // slow down the writing of the device's.
    m_oOutput.keepReplaced = true;
    try {
        RW_CommitTemp(m_oOutput, m_oDesktopPath.c_str());
    } catch (int raised) {
        FailureRaiseAs(MSGID_CANT_RENAME_TEMPORARY_DATABASE, raised);
    }
}

void CMerge::PlaceOnLocalDevice(const OSAL_FILETIME* fileTime)
{
    // Written already, with the desktop copy: what is left is putting it in place (a stop
    // here leaves the device its old file).
    Progress(4, 1, 1, MSGID_CANCEL_SYNCHRONIZATION);
    // A failure of the device side carries its reason ("No space left on device").
    if (m_nDeviceOutputFailure)
        FailureRaise(m_nDeviceOutputFailure,
                     m_nDeviceOutputFailure == MSGID_CANT_OPEN_DEVICE_FILE ? FAILURE_STAGE_CREATE : FAILURE_STAGE_RECORDS,
                     m_nDeviceOutputError);
    errno = 0;
    if (!OSAL_SetFileDate(m_oDeviceOutput.file, fileTime))
        FailureRaise(MSGID_CANT_WRITE_DEVICE_FILE, FAILURE_STAGE_FLUSH, errno);
    if (!OSAL_CommitReplacement(m_oDeviceOutput, m_oDevicePath.c_str()))
        FailureRaise(MSGID_CANT_WRITE_DEVICE_FILE, FAILURE_STAGE_RENAME, m_oDeviceOutput.error);
    OSAL_ReleaseReplaced(m_oOutput);
}

void CMerge::SendToDevice(const OSAL_FILETIME* fileTime)
{
    if (m_bLocalDevice) {
        PlaceOnLocalDevice(fileTime);
        return;
    }
    m_pSent = OSAL_FOpen(m_oDesktopPath.c_str(), "rb");
    if (!m_pSent) throw MSGID_CANT_READ_PC_FILE;
    const long long total = OSAL_GetFileSize(m_pSent);
    if (total < 0) throw MSGID_CANT_READ_PC_FILE;
    m_nDevice = HALCreateFile(true, true, m_oDevicePath.c_str(), m_pConnection);
    if (!m_nDevice) throw MSGID_CANT_OPEN_DEVICE_FILE;
    u64 done = 0;
    while (done < static_cast<u64>(total)) {
        const u64 left = static_cast<u64>(total) - done;
        const unsigned n = left < m_oChunk.size() ? static_cast<unsigned>(left) : static_cast<unsigned>(m_oChunk.size());
        if (OSAL_FRead(m_oChunk.data(), 1, n, m_pSent) != n) throw MSGID_CANT_READ_PC_FILE;
        const u32 w = HALWriteFile(m_oChunk.data(), 1, n, m_nDevice, m_pConnection);
        if (w != n) throw MSGID_CANT_WRITE_DEVICE_FILE;
        done += n;
        Progress(4, done, static_cast<u64>(total), MSGID_CANCEL_SYNCHRONIZATION);
    }
    CEngine::CloseFile(m_pSent);
    // The network client has reported its own failure of these.
    HALSetFileTime(m_nDevice, fileTime, m_pConnection);
    HALCloseFile(m_nDevice, m_pConnection);
    m_nDevice = 0;
    OSAL_ReleaseReplaced(m_oOutput);
}

void CMerge::Abandon()
{
    m_pDesktopReader.reset();  // it reads the desktop file until it ends
    m_oDesktopIn.Detach();
    m_oDeviceIn.Detach();
    if (m_nDevice) HALCloseFile(m_nDevice, m_pConnection);
    m_nDevice = 0;
    CEngine::CloseFile(m_pDesktop);
    CEngine::CloseFile(m_pSent);
    CEngine::CloseFile(m_pDeviceFile);
    m_pList.reset();
    OSAL_DiscardReplacement(m_oCopy);
    OSAL_DiscardReplacement(m_oOutput);
    OSAL_DiscardReplacement(m_oDeviceOutput);
}

const char* CMerge::FileOf(int id) const
{
    switch (id) {
    case MSGID_CANT_REMOVE_OLD_DATABASE:
    case MSGID_CANT_OPEN_PC_FILE:
    case MSGID_CANT_READ_PC_FILE:
        return m_oDesktopPath.c_str();
    case MSGID_CANT_REMOVE_TEMPORARY_DATABASE:
        return m_oCopy.Name("");
    case MSGID_CANT_RENAME_TEMPORARY_DATABASE:
        return m_oOutput.Name(m_oDesktopPath.c_str());
    default:
        return m_oDevicePath.c_str();
    }
}

}  // namespace

bool CEngine::SyncFiles(ENGINE_PHASECALLBACK progress, const void* context, const char* devicePath,
                        const char* desktopPath, bool deleteOld, bool deleteMature,
                        OSAL_FILETIME* fileTime, HAL_HANDLE connection)
{
    if (progress && progress(0, 0, context)) return false;
    CMerge merge(GetTempFolder(), progress, context, devicePath, desktopPath, connection);
    OSAL_FILETIME now;
    if (!fileTime) {
        OSAL_UnixTimeToFileTime(OSAL_Time(nullptr), &now);
        fileTime = &now;
    }
    try {
        try {
            RW_CheckWritable(desktopPath);
        } catch (int raised) {
            FailureRaiseAs(MSGID_CANT_OPEN_PC_FILE, raised);
        }
        merge.FetchDeviceHeader();
        merge.ReadDesktopHeader();
        merge.StartDesktopRecords();
        merge.FetchDeviceCopy();
        merge.ReadRecords();
        merge.WriteMerged(deleteOld, deleteMature);
        merge.ReplaceDesktopCopy(fileTime);
        merge.SendToDevice(fileTime);
        return true;
    } catch (int id) {
        merge.Abandon();
        if (id == FAILURE_SHOWN) id = MSGID_CANT_SYNCHRONIZE_DATABASE;
        return ReportFailure(id, merge.FileOf(id), SYNC_QUESTION) == OSAL_BTN_YES;
    }
}
