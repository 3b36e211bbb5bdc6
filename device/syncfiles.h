// The folder comparison: the dialog in which the user compares the databases of a desktop
// folder with those of the device folder of the open connection, sees for every file name
// what a synchronisation would do, changes that proposal where wanted and starts the
// synchronisation.
//
// Nothing is listed until "Scan for files": the device folder through the connection, the
// desktop folder through the local file system, paired by name without regard to case, both
// headers read through the engine, every pair classified (syncinfo.h).  The scan runs in a
// thread of its own behind a busy wait with Cancel (the window keeps answering; a stalled
// device is given up on Cancel); the rows are shown when it is done.  "Synchronize" hands the
// pair list to the progress dialog and its worker (synchronize.h) and scans again when they
// are done.  A connection that broke on the way ends in the window (CConnect::CheckConnection).
//
// Names that come from the device are never used as paths unless they are plain database
// names; a device listing that failed is not taken for an empty device (no desktop file is
// then proposed for the device, where it might replace a file the listing missed).
#pragma once
#include <QDialog>
#include <QIcon>
#include <QItemDelegate>
#include <QPointer>
#include <QStandardItemModel>
#include <atomic>

#include "glb_containers.h"
#include "syncinfo.h"
#include "ui_syncfiles.h"

class CConnect;
struct CON_ENTRY;

// The editor of the sync-type column: a combo box of the types the row may take.
class CSyncType : public QItemDelegate {
    Q_OBJECT
public:
    explicit CSyncType(QObject* parent);
    ~CSyncType() override;

    // The message text of a type in the active table; null above 6.
    static const char* GetSyncTypeReadable(unsigned int type);
    // The icon of a type ("sync_dont.png" for an unknown one).
    const QIcon* GetIcon(unsigned int type) const;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // The row of a cell (its user role), null when there is none.
    static SYNC_INFO* RowOf(const QModelIndex& index);

    bool m_bNoReSync = false;

private:
    // even, odd, dont, left, right, halfleft, halfright
    QIcon* m_pIcons[SYNC_TYPES];
};

class CSyncfiles : public QDialog, public Ui::IDDSyncFiles {
    Q_OBJECT
public:
    explicit CSyncfiles(QWidget* parent);
    ~CSyncfiles() override;

    // Binds the dialog to the connection: the device folder by the kind of device, the
    // desktop folder, the listing signal.  Called once, before exec.  A device kind without
    // a device folder leaves both folders empty and Scan disabled.
    void Init(CConnect* connection);

    // Stores both folders in the settings, then closes as accepted.
    void accept() override;

    // The pair list (SYNC_INFO*), row i of the list model showing element i.
    GLB_CDynArray m_oList{10, 1};
    QPointer<CConnect> m_pConnection;
    QString m_oDesktopFolder;  // ends with "/"
    QString m_oDeviceFolder;   // ends with "/"
    QStandardItemModel* m_pModel = nullptr;
    CSyncType* m_pDelegate = nullptr;
    bool m_bNoReSync = false;
    QIcon* m_pDeviceIcon = nullptr;
    QIcon* m_pDesktopIcon = nullptr;

private slots:
    void on_IDCScan_clicked();
    void on_IDCSynchronize_clicked();
    void on_IDCBrowseDesk_clicked();
    void on_IDCBrowseDevice_clicked();
    void on_IDCDesktopFolder_textChanged(const QString& text);
    void on_IDCDeviceFolder_textChanged(const QString& text);
    void on_IDCNoReSync_stateChanged(int state);

private:
    SYNC_INFO* NewRow() const;
    void AddEntry(CON_ENTRY& entry, bool device);
    void VerifyFiles(SYNC_INFO* row);
    void CompleteFindDataStructure(SYNC_INFO* row);
    void AddToTreeView(SYNC_INFO* row, int index);
    void EmptyList();
    void CheckDirs();
    // Empties the list, then lists and compares both folders off the GUI thread (RunScan)
    // and shows the rows; a scan that was stopped shows none.
    void Scan();
    // Runs ScanFolders in a thread behind a wait with Cancel; true when it completed.
    bool RunScan();
    // The scan's work (the scan's thread): both listings, the pairing, the header checks
    // and the classification of every row; false when cancel was set.
    bool ScanFolders(const std::atomic<bool>& cancel);
    // Whether the device listing that just ended failed (beyond finding nothing).
    bool DeviceListingFailed(bool reported) const;
    HAL_HANDLE Handle() const;

    HAL_HANDLE m_pScanned = nullptr;  // the connection the rows were listed through

    bool m_bBound = false;     // Init found a device folder for the kind of device
    bool m_bDeviceGap = false; // an entry of the device listing could not be read
};
