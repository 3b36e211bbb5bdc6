// A synchronisation run: the worker thread CSyncManager carries out the sync types of the
// folder comparison's pair list (whole-file copies either way, record-level merges through
// the engine) while the modal progress dialog CSynchronize shows the current pair, its phase
// and two bars.
//
// The worker tells the dialog only by posting data-less events (1001 run started, 1002 next
// pair, 1003 next phase, 1004 percentage grew); on each the dialog reads the worker's fields,
// which are atomics.  Cancel (the button, Escape, the window's close control) sets a flag the
// worker tests before each pair, after each chunk and in every engine callback; the dialog
// closes only when the worker has finished.  Questions of the worker (and of the engine and
// the device file access it calls) are shown by the GUI thread while the worker waits.
//
// A copy to the desktop is built in a temporary file beside its target, given its time and
// renamed over the target: a failed, cancelled or broken copy leaves the desktop file as it
// was.  A copy to the device cannot be made that way over the network (the protocol has no
// rename; the virtual folder builds it beside and renames it when its time is set): its
// failure is asked about, and the desktop source stays.  A copy runs to the end of its
// source as it is when opened.
//
// Cancel also ends the waits for the device: a device that does not answer at once is given
// up (its connection ends), and the run ends without a further question.
#pragma once
#include <QDialog>
#include <QEvent>
#include <QThread>
#include <atomic>
#include <functional>
#include <string>

#include "glb_containers.h"
#include "syncinfo.h"
#include "ui_synchronize.h"
#include "workerboxes.h"
#include "workerdialog.h"

class CSynchronize;

// The worker's events.
enum : int {
    EVT_SYNC_START = 1001,    // the total step count is known
    EVT_SYNC_ITEM = 1002,     // the next pair begins
    EVT_SYNC_PHASE = 1003,    // a new phase of the pair begins
    EVT_SYNC_PERCENT = 1004,  // the phase's percentage grew
};

class CSyncManager : public QThread {
    Q_OBJECT
public:
    explicit CSyncManager(CSynchronize* dialog);
    ~CSyncManager() override;

    // The pair list (kept, not owned), both folders (each ending with "/") and the options,
    // each under the one name it has from the form to the merge: delete mature records on
    // the device (IDCMature), delete old records (IDCDelete), no re-synchronisation.
    void InitManager(GLB_CDynArray* list, const QString& desktopFolder, const QString& deviceFolder,
                     bool deleteMature, bool deleteOld, bool noReSync);

    // One pair; true = go on with the next pair, false = stop the run.  A copy runs one of
    // the two directions below over the shared steps.
    bool CopyOperation(SYNC_INFO* row);
    bool SyncOperation(SYNC_INFO* row);
    // The engine's phase callback (context: the worker); true asks the engine to stop.
    static bool SyncCallBack(unsigned int phase, unsigned int percent, const void* context);

    // Whether the run carries the row out (a type it may take, usable names).
    static bool Carries(const SYNC_INFO& row);

    CSynchronize* m_pDialog;
    GLB_CDynArray* m_pList = nullptr;
    char* m_pDeviceFolder = nullptr;
    char* m_pDesktopFolder = nullptr;
    char* m_pTempFolder = nullptr;
    bool m_bDeleteOld = false;
    bool m_bDeleteMature = false;
    bool m_bNoReSync = false;
    HAL_HANDLE m_pDevice = nullptr;  // the connection of the rows (Cancel ends its waits)

    // Read by the dialog on its events (the steps done are written by the dialog alone).
    std::atomic<int> m_nTotal{0};
    std::atomic<int> m_nDone{0};
    std::atomic<int> m_nIndex{0};
    std::atomic<u32> m_nPercent{0};
    std::atomic<bool> m_bCancel{false};
    std::atomic<u32> m_nPhase{0};  // 0 file copy; 1 to 5 the merge phases 0 to 4

protected:
    void run() override;

private:
    // How a copy ended.
    enum class COPY_END { COMPLETE, FAILED_READ, FAILED_WRITE, CANCELLED };
    // The open source of a copy: its file, the connection it was opened with (null: the
    // local file system), its size when opened (-1: unknown) and its path.
    struct COPY_SOURCE {
        u64 file = 0;
        HAL_HANDLE connection = nullptr;
        long long size = -1;
        std::string path;
    };

    bool CopyToDesktop(const SYNC_INFO& row);
    bool CopyToDevice(const SYNC_INFO& row);
    // The shared steps of both directions.
    static bool OpenSource(const std::string& path, HAL_HANDLE connection, COPY_SOURCE* source);
    static void CloseSource(COPY_SOURCE& source);
    // Reads the source in chunks and hands each to write, with the percentage and the
    // cancel test between read and write.
    COPY_END Transfer(const COPY_SOURCE& in, const std::function<bool(const u8*, u32)>& write);
    // The result of a copy: true to go on; a failure asks MSGID_UNABLE_READ_SOURCE_FILE / MSGID_UNABLE_WRITE_DESTINATION_FILE.
    bool Finish(COPY_END end);
    // A Yes/No question of the run (true unless No); after Cancel nothing is asked (false).
    bool Ask(u32 id, const char* argument);

    void Post(int type);
    void Percent(u32 percent);
    void Run();

    u32 m_nLastPhase = 0xFFFFFFFFu;  // the engine phase seen last in the current merge
};

// Runs the worker (CWorkerDialog): it ends when the worker has finished.
class CSynchronize : public CWorkerDialog, public Ui::IDDSynchronize {
    Q_OBJECT
public:
    explicit CSynchronize(QWidget* parent);
    // Waits for the worker (it is told to stop first) before deleting it.
    ~CSynchronize() override;

    CSyncManager* GetManager() const { return m_pManager; }

protected:
    bool event(QEvent* event) override;

private slots:
    void on_cancelButton_clicked();

private:
    CWorkerBoxes m_oBoxes;  // the worker asks nothing more once the user ended the run
    CSyncManager* m_pManager;
};
