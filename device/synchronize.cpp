// The synchronisation worker and its progress dialog.
#include "synchronize.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "engine.h"
#include "osal_replace.h"
#include "globals.h"
#include "strres.h"
#include "strres_ids.h"

namespace {

enum : u32 {
    QUESTION = OSAL_KIND_CRITICAL | OSAL_BTN_YES | OSAL_BTN_NO,
    COPY_CHUNK = 16384,
};

char* CopyUtf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    char* copy = new char[bytes.size() + 1];
    std::memcpy(copy, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
    return copy;
}

// Asks a Yes/No question (critical) of the GUI thread; true unless the answer is No.
bool GoOn(u32 id, const char* argument)
{
    return OSAL_Query(STRRES_Global, id, argument, QUESTION) != OSAL_BTN_NO;
}

// A table text with two "%s" filled with a folder and a name (never used as a format).
QString FolderAndName(u32 id, const char* folder, const char* name)
{
    QString text = QString::fromUtf8(STRRES_GetStringResource(id, STRRES_Global));
    const QString parts[2] = {QString::fromUtf8(folder), QString::fromUtf8(name ? name : "")};
    int from = 0;
    for (const QString& part : parts) {
        const int at = text.indexOf(QLatin1String("%s"), from);
        if (at < 0)
            break;
        text.replace(at, 2, part);
        from = at + part.size();
    }
    return text;
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

// ---- CSyncManager ---------------------------------------------------------------------------

CSyncManager::CSyncManager(CSynchronize* dialog) : QThread(dialog), m_pDialog(dialog) {}

CSyncManager::~CSyncManager()
{
    m_bCancel = true;
    wait();
    delete[] m_pDeviceFolder;
    delete[] m_pDesktopFolder;
    delete[] m_pTempFolder;
}

void CSyncManager::InitManager(GLB_CDynArray* list, const QString& desktopFolder, const QString& deviceFolder,
                               bool deleteMature, bool deleteOld, bool noReSync)
{
    m_pList = list;
    m_pDevice = nullptr;
    for (int i = 0; list && i < list->GetCount() && !m_pDevice; ++i)
        m_pDevice = static_cast<const SYNC_INFO*>(list->ElementAt(i))->connection;
    delete[] m_pDesktopFolder;
    delete[] m_pDeviceFolder;
    delete[] m_pTempFolder;
    m_pDesktopFolder = CopyUtf8(desktopFolder);
    m_pDeviceFolder = CopyUtf8(deviceFolder);
    m_pTempFolder = CopyUtf8(GLB_oTempDir);
    m_bDeleteMature = deleteMature;
    m_bDeleteOld = deleteOld;
    m_bNoReSync = noReSync;
}

void CSyncManager::Post(int type)
{
    QCoreApplication::postEvent(m_pDialog, new QEvent(static_cast<QEvent::Type>(type)));
}

void CSyncManager::Percent(u32 percent)
{
    if (percent > m_nPercent) {
        m_nPercent = percent;
        Post(EVT_SYNC_PERCENT);
    }
}

bool CSyncManager::Carries(const SYNC_INFO& row)
{
    if (row.syncType == SYNC_NONE || row.syncType >= SYNC_EQUAL)
        return false;
    // A type the row may not take (a problem row, a merge the security settings refuse, a
    // copy from a side that has no file) is never carried out, whoever set it; nor is a
    // name that could not be used as a file name.
    if (!(SYNC_OfferedTypes(row, false) & (1u << row.syncType)))
        return false;
    return (!row.deviceName || SYNC_IsUsableName(row.deviceName)) &&
           (!row.desktopName || SYNC_IsUsableName(row.desktopName));
}

void CSyncManager::run()
{
    try {
        Run();
    } catch (...) {
        // Nothing leaves the thread; the dialog closes on finished() as after any end.
    }
}

void CSyncManager::Run()
{
    const int count = m_pList ? m_pList->GetCount() : 0;
    int total = 0;
    for (int i = 0; i < count; ++i) {
        SYNC_INFO* row = static_cast<SYNC_INFO*>(m_pList->ElementAt(i));
        if (!Carries(*row))
            continue;
        if (row->syncType == SYNC_MERGE_PC || row->syncType == SYNC_MERGE_DEVICE) {
            if (m_bNoReSync) {
                row->syncType = row->syncType == SYNC_MERGE_PC ? SYNC_TODEVICE : SYNC_TOPC;
                total += 1;
            } else {
                total += 5;
            }
        } else {
            total += 1;
        }
    }
    m_nTotal = total;
    Post(EVT_SYNC_START);

    for (int i = 0; i < count; ++i) {
        SYNC_INFO* row = static_cast<SYNC_INFO*>(m_pList->ElementAt(i));
        if (!Carries(*row))
            continue;
        if (m_bCancel)
            return;
        m_nIndex = i;
        Post(EVT_SYNC_ITEM);
        const bool merge = row->syncType == SYNC_MERGE_PC || row->syncType == SYNC_MERGE_DEVICE;
        if (!(merge ? SyncOperation(row) : CopyOperation(row)))
            return;
    }
}

bool CSyncManager::CopyOperation(SYNC_INFO* row)
{
    m_nPhase = 0;
    m_nPercent = 0;
    Post(EVT_SYNC_PHASE);
    return row->syncType == SYNC_TOPC ? CopyToDesktop(*row) : CopyToDevice(*row);
}

// The device file to a temporary file beside the desktop file, which gets the device time
// and then replaces the desktop file: a copy that fails or is cancelled leaves it as it was.
bool CSyncManager::CopyToDesktop(const SYNC_INFO& row)
{
    // The destination keeps the name its side already has (the pair was matched without
    // regard to case), else the source's.
    const std::string destination =
        std::string(m_pDesktopFolder) + (row.desktopName ? row.desktopName : row.deviceName);
    COPY_SOURCE in;
    if (!OpenSource(std::string(m_pDeviceFolder) + row.deviceName, row.connection, &in))
        return Ask(MSGID_UNABLE_OPEN_SOURCE_FILE, in.path.c_str());
    OSAL_REPLACEMENT temp;  // the new desktop file, beside its target
    if (!OSAL_BeginReplacement(destination.c_str(), temp)) {
        CloseSource(in);
        return Ask(MSGID_UNABLE_OPEN_DESTINATION_FILE, destination.c_str());
    }
    COPY_END end = Transfer(in, [&temp](const u8* bytes, u32 n) { return OSAL_WriteReplacement(temp, bytes, n); });
    if (end == COPY_END::COMPLETE) {
        // The device time (already even), then the finished file in place of the old one.
        OSAL_FILETIME time = row.deviceTime;
        if (!OSAL_SetFileDate(temp.file, &time) || !OSAL_CommitReplacement(temp, destination.c_str()))
            end = COPY_END::FAILED_WRITE;
    }
    CloseSource(in);
    OSAL_DiscardReplacement(temp);
    return Finish(end);
}

// The desktop file to the device; both then carry the desktop time cut to an even second.
bool CSyncManager::CopyToDevice(const SYNC_INFO& row)
{
    const HAL_HANDLE device = row.connection;
    const std::string destination =
        std::string(m_pDeviceFolder) + (row.deviceName ? row.deviceName : row.desktopName);
    COPY_SOURCE in;
    if (!OpenSource(std::string(m_pDesktopFolder) + row.desktopName, nullptr, &in))
        return Ask(MSGID_UNABLE_OPEN_SOURCE_FILE, in.path.c_str());
    if (HALIsLocal(device) && SameFile(in.path, destination)) {
        // The virtual folder holding the desktop file itself: nothing to copy (creating the
        // destination would empty the source).
        CloseSource(in);
        return true;
    }
    u64 out = HALCreateFile(true, true, destination.c_str(), device);
    if (!out) {
        CloseSource(in);
        return Ask(MSGID_UNABLE_OPEN_DESTINATION_FILE, destination.c_str());
    }
    COPY_END end = Transfer(in, [out, device](const u8* bytes, u32 n) {
        return HALWriteFile(bytes, 1, n, out, device) == n;
    });
    if (end == COPY_END::COMPLETE) {
        OSAL_FILETIME time = row.desktopTime;
        OSAL_AdjustFileTime(&time);
        const bool set = HALSetFileTime(out, &time, device);
        const bool closed = HALCloseFile(out, device);
        out = 0;
        // Locally (the virtual folder) setting the time puts the finished file in place and
        // closing writes it: either failing is a failed write.  A network client has
        // reported its own failure.
        if (HALIsLocal(device) && (!set || !closed))
            end = COPY_END::FAILED_WRITE;
        else
            HALSetFileTime(in.file, &time, nullptr);
    }
    if (out)
        HALCloseFile(out, device);  // a copy that stopped sets no time
    CloseSource(in);
    return Finish(end);
}

bool CSyncManager::OpenSource(const std::string& path, HAL_HANDLE connection, COPY_SOURCE* source)
{
    source->path = path;
    source->connection = connection;
    source->file = HALCreateFile(false, false, path.c_str(), connection);
    if (!source->file)
        return false;
    // The length is that of the source as it is now (it may have changed since the scan).
    source->size = HALGetFileSize(source->file, connection);
    return true;
}

void CSyncManager::CloseSource(COPY_SOURCE& source)
{
    if (source.file)
        HALCloseFile(source.file, source.connection);
    source.file = 0;
}

CSyncManager::COPY_END CSyncManager::Transfer(const COPY_SOURCE& in, const std::function<bool(const u8*, u32)>& write)
{
    if (m_bCancel)
        return COPY_END::CANCELLED;
    if (in.size < 0)
        return COPY_END::FAILED_READ;
    const u64 length = static_cast<u64>(in.size);
    std::vector<u8> buffer(COPY_CHUNK);
    u64 copied = 0;
    while (copied < length) {
        const u64 left = length - copied;
        const unsigned want = left < COPY_CHUNK ? static_cast<unsigned>(left) : COPY_CHUNK;
        const u32 got = HALReadFile(buffer.data(), 1, want, in.file, in.connection);
        // Nothing read before the end is a failure too: the copy never loops on it.
        if (got == 0xFFFFFFFFu || got == 0 || got > want)
            return COPY_END::FAILED_READ;
        copied += got;
        Percent(static_cast<u32>(copied * 100 / length));
        if (m_bCancel)
            return COPY_END::CANCELLED;
        if (!write(buffer.data(), got))
            return COPY_END::FAILED_WRITE;
    }
    return COPY_END::COMPLETE;
}

bool CSyncManager::Finish(COPY_END end)
{
    switch (end) {
    case COPY_END::COMPLETE:
        return true;
    case COPY_END::FAILED_READ:
        return Ask(MSGID_UNABLE_READ_SOURCE_FILE, nullptr);
    case COPY_END::FAILED_WRITE:
        return Ask(MSGID_UNABLE_WRITE_DESTINATION_FILE, nullptr);
    default:
        return false;
    }
}

bool CSyncManager::Ask(u32 id, const char* argument)
{
    // After Cancel nothing more is asked: a failure then is the end the user wanted (a
    // stalled device's pending reply given up).
    if (m_bCancel)
        return false;
    return GoOn(id, argument);
}

bool CSyncManager::SyncOperation(SYNC_INFO* row)
{
    m_nPercent = 0;
    m_nLastPhase = 0xFFFFFFFFu;  // every merge announces its first phase
    const std::string devicePath = std::string(m_pDeviceFolder) + row->deviceName;
    const std::string desktopPath = std::string(m_pDesktopFolder) + row->desktopName;
    OSAL_FILETIME time = row->syncType == SYNC_MERGE_PC ? row->desktopTime : row->deviceTime;
    try {
        CEngine engine(m_pTempFolder, false);
        return engine.SyncFiles(SyncCallBack, this, devicePath.c_str(), desktopPath.c_str(), m_bDeleteOld,
                                m_bDeleteMature, &time, row->connection);
    } catch (int) {
        return false;  // the merge raises nothing; were it to, the run stops
    }
}

bool CSyncManager::SyncCallBack(unsigned int phase, unsigned int percent, const void* context)
{
    CSyncManager* worker = const_cast<CSyncManager*>(static_cast<const CSyncManager*>(context));
    if (phase != worker->m_nLastPhase) {
        worker->m_nPhase = phase + 1;
        worker->m_nPercent = 0;
        worker->Post(EVT_SYNC_PHASE);
        worker->m_nLastPhase = phase;
    }
    worker->Percent(percent);
    return worker->m_bCancel;
}

// ---- CSynchronize ---------------------------------------------------------------------------

CSynchronize::CSynchronize(QWidget* parent) : CWorkerDialog(parent)
{
    setupUi(this);
    m_pManager = new CSyncManager(this);
    SetWorker(m_pManager, [this] {
        // The worker stops at its next test; a device that does not answer is given up, so
        // that the worker reaches that test at once; no question follows.
        m_pManager->m_bCancel = true;
        m_oBoxes.Silence();
        HALAbortWaits(m_pManager->m_pDevice, true);
    });
    adjustSize();
}

CSynchronize::~CSynchronize()
{
    EndWorker();
    if (m_pManager)
        HALAbortWaits(m_pManager->m_pDevice, false);
    delete m_pManager;
    m_pManager = nullptr;
}

void CSynchronize::on_cancelButton_clicked()
{
    StopWorker();
}

bool CSynchronize::event(QEvent* event)
{
    switch (static_cast<int>(event->type())) {
    case EVT_SYNC_START:
        IDCAll->setRange(0, m_pManager->m_nTotal);
        break;
    case EVT_SYNC_ITEM: {
        const SYNC_INFO* row = m_pManager->m_pList
                                   ? static_cast<const SYNC_INFO*>(m_pManager->m_pList->ElementAt(m_pManager->m_nIndex))
                                   : nullptr;
        if (!row)
            break;
        const char* desk = m_pManager->m_pDesktopFolder;
        const char* dev = m_pManager->m_pDeviceFolder;
        if (row->syncType == SYNC_TODEVICE || row->syncType == SYNC_MERGE_PC) {
            IDCSourceFileName->setText(FolderAndName(MSGID_SOURCE_PC, desk, row->desktopName));
            IDCDestinationFileName->setText(
                FolderAndName(MSGID_DESTINATION_DEVICE, dev, row->deviceName ? row->deviceName : row->desktopName));
        } else if (row->syncType == SYNC_TOPC || row->syncType == SYNC_MERGE_DEVICE) {
            IDCSourceFileName->setText(FolderAndName(MSGID_SOURCE_DEVICE, dev, row->deviceName));
            IDCDestinationFileName->setText(
                FolderAndName(MSGID_DESTINATION_PC, desk, row->desktopName ? row->desktopName : row->deviceName));
        }
        break;
    }
    case EVT_SYNC_PHASE: {
        static const u32 texts[6] = {MSGID_FILE_COPY_PROGRESS, MSGID_COPY_MOBILE_DEVICE_DATABASE, MSGID_SCAN_PC_FILE_CHANGES,
                                     MSGID_SCAN_MOBILE_DEVICE_FILE, MSGID_ASSEMBLE_NEW_FILE, MSGID_COPY_BACK_MOBILE_DEVICE};
        const u32 phase = m_pManager->m_nPhase;
        IDCSynchronizationDescription->setText(
            phase < 6 ? QString::fromUtf8(STRRES_GetStringResource(texts[phase], STRRES_Global)) : QString());
        IDCSingle->setValue(0);
        IDCAll->setValue(m_pManager->m_nDone);
        m_pManager->m_nDone = m_pManager->m_nDone + 1;
        break;
    }
    case EVT_SYNC_PERCENT:
        IDCSingle->setValue(static_cast<int>(m_pManager->m_nPercent));
        break;
    default:
        return CWorkerDialog::event(event);
    }
    event->accept();
    return true;
}
