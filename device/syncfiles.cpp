// The folder comparison dialog and its sync-type delegate.
#include "syncfiles.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QThread>
#include <QVBoxLayout>
#include <cstring>
#include <functional>
#include <strings.h>

#include "connect.h"
#include "dirpicker.h"
#include "engine.h"
#include "combochoice.h"
#include "fittexts.h"
#include "globals.h"
#include "messagetext.h"
#include "strres.h"
#include "strres_ids.h"
#include "synchronize.h"
#include "workerboxes.h"
#include "workerdialog.h"

namespace {

enum : u32 { PREVIOUS_VERSION = 0x01030000 };

enum : int {
    COL_PC_NAME = 0,
    COL_PC_SIZE = 1,
    COL_PC_DATE = 2,
    COL_TYPE = 3,
    COL_DEVICE_NAME = 4,
    COL_DEVICE_SIZE = 5,
    COL_DEVICE_DATE = 6,
    COL_COMMENT = 7,
    COLUMNS = 8,
};

const char* const kKeyDesktopFolder = "Settings/Desktop folder";
const char* const kKeyDeviceFolder = "Settings/Device folder";

// A folder as the dialog keeps it: white space simplified, '\' made '/', ending with '/'.
QString NormalisedFolder(const QString& text)
{
    QString folder = text.simplified();
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QStandardItem* Cell(const QString& text)
{
    QStandardItem* item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}

// A thread that runs one function.
class CScanThread : public QThread {
public:
    CScanThread(std::function<void()> body, QObject* parent) : QThread(parent), m_oBody(std::move(body)) {}

protected:
    void run() override { m_oBody(); }

private:
    std::function<void()> m_oBody;
};

// The wait of a scan: a busy bar under the Scan button's text and Cancel, while the scan
// runs in its thread.  Cancel, Escape and the close control end the wait (the device's
// pending reply is given up); the dialog closes when the thread is done.
class CScanProgress : public CWorkerDialog {
public:
    CScanProgress(QWidget* parent, const QString& title, const QString& text, std::function<void()> body,
                  std::function<void()> stop)
        : CWorkerDialog(parent), m_pThread(new CScanThread(std::move(body), this))
    {
        setWindowTitle(title);
        QVBoxLayout* layout = new QVBoxLayout(this);
        QLabel* label = new QLabel(text, this);
        label->setWordWrap(true);
        layout->addWidget(label);
        QProgressBar* bar = new QProgressBar(this);
        bar->setRange(0, 0);  // busy: the device tells no total
        bar->setTextVisible(false);
        layout->addWidget(bar);
        QDialogButtonBox* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::rejected, this, [this] { StopWorker(); });
        SetWorker(m_pThread, std::move(stop));
    }
    ~CScanProgress() override { EndWorker(); }

private:
    CScanThread* m_pThread;
};

}  // namespace

// ---- CSyncType ------------------------------------------------------------------------------

CSyncType::CSyncType(QObject* parent) : QItemDelegate(parent)
{
    static const char* const files[SYNC_TYPES] = {"sync_even.png", "sync_odd.png", "sync_dont.png",
                                                  "sync_left.png", "sync_right.png", "sync_halfleft.png",
                                                  "sync_halfright.png"};
    for (u32 i = 0; i < SYNC_TYPES; ++i)
        m_pIcons[i] = new QIcon(QStringLiteral(":/Quillbox/Resources/") + QLatin1String(files[i]));
}

CSyncType::~CSyncType()
{
    for (QIcon* icon : m_pIcons)
        delete icon;
}

const char* CSyncType::GetSyncTypeReadable(unsigned int type)
{
    return SYNC_TypeText(type);
}

const QIcon* CSyncType::GetIcon(unsigned int type) const
{
    // Types 0..6 by the icons' order even, odd, dont, left, right, halfleft, halfright.
    static const int slot[SYNC_TYPES] = {2, 4, 3, 6, 5, 0, 1};
    return m_pIcons[type < SYNC_TYPES ? slot[type] : 2];
}

SYNC_INFO* CSyncType::RowOf(const QModelIndex& index)
{
    const QVariant value = index.data(Qt::UserRole);
    if (!value.isValid())
        return nullptr;
    return reinterpret_cast<SYNC_INFO*>(static_cast<quintptr>(value.toLongLong()));
}

QWidget* CSyncType::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    QComboBox* editor = new QComboBox(parent);
    const SYNC_INFO* row = RowOf(index);
    const u32 offered = row ? SYNC_OfferedTypes(*row, m_bNoReSync) : 1u << SYNC_NONE;
    AddEntries(editor, offered);
    return editor;
}

void CSyncType::AddEntries(QComboBox* editor, u32 offered) const
{
    for (u32 type = SYNC_NONE; type <= SYNC_MERGE_DEVICE; ++type) {
        if (!(offered & (1u << type)))
            continue;
        QString text = QString::fromUtf8(GetSyncTypeReadable(type));
        // The two merges share their text: each is told apart by the way of its icon.
        if (type == SYNC_MERGE_PC || type == SYNC_MERGE_DEVICE)
            text = QStringLiteral("%1 (%2)").arg(
                text, QString::fromUtf8(GetSyncTypeReadable(type == SYNC_MERGE_PC ? SYNC_TODEVICE : SYNC_TOPC)));
        editor->addItem(*GetIcon(type), text, type);
    }
}

int CSyncType::EditorWidth() const
{
    QComboBox every;
    AddEntries(&every, (1u << (SYNC_MERGE_DEVICE + 1)) - 1);
    return every.sizeHint().width();
}

void CSyncType::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    QComboBox* box = static_cast<QComboBox*>(editor);
    const SYNC_INFO* row = RowOf(index);
    const int at = row ? box->findData(row->syncType) : -1;
    box->setCurrentIndex(at >= 0 ? at : 0);
}

void CSyncType::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    QComboBox* box = static_cast<QComboBox*>(editor);
    SYNC_INFO* row = RowOf(index);
    if (!row || box->currentIndex() < 0)
        return;
    const u32 type = box->currentData().toUInt();
    model->setData(index, QString::fromUtf8(GetSyncTypeReadable(type)), Qt::EditRole);
    model->setData(index, *GetIcon(type), Qt::DecorationRole);
    row->syncType = type;
}

void CSyncType::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    GLB_FitChoiceEditor(static_cast<QComboBox*>(editor), option.rect);
}

// ---- CSyncfiles ----------------------------------------------------------------------------

CSyncfiles::CSyncfiles(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    m_pDeviceIcon = new QIcon(QStringLiteral(":/Quillbox/Resources/sync_pda.png"));
    m_pDesktopIcon = new QIcon(QStringLiteral(":/Quillbox/Resources/sync_pc.png"));
    m_pModel = new QStandardItemModel(0, COLUMNS, this);
    struct {
        int column;
        QString text;
        const QIcon* icon;
    } const headers[COLUMNS] = {
        {COL_PC_NAME, APP_Message(MSGID_NAME), m_pDesktopIcon},
        {COL_PC_SIZE, APP_Message(MSGID_SIZE), m_pDesktopIcon},
        {COL_PC_DATE, APP_Message(MSGID_DATE_LABEL), m_pDesktopIcon},
        {COL_TYPE, QStringLiteral("<=>"), nullptr},
        {COL_DEVICE_NAME, APP_Message(MSGID_NAME), m_pDeviceIcon},
        {COL_DEVICE_SIZE, APP_Message(MSGID_SIZE), m_pDeviceIcon},
        {COL_DEVICE_DATE, APP_Message(MSGID_DATE_LABEL), m_pDeviceIcon},
        {COL_COMMENT, APP_Message(MSGID_COMMENT), nullptr},
    };
    for (const auto& h : headers) {
        QStandardItem* item = h.icon ? new QStandardItem(*h.icon, h.text) : new QStandardItem(h.text);
        m_pModel->setHorizontalHeaderItem(h.column, item);
    }
    m_pDelegate = new CSyncType(this);
    IDCList->setItemDelegateForColumn(COL_TYPE, m_pDelegate);
    IDCList->setModel(m_pModel);
    // The type column shows its editor whole, with the longest of its entries.
    IDCList->setColumnWidth(COL_TYPE, m_pDelegate->EditorWidth());
    CheckDirs();
    adjustSize();
    GLB_FitWrappedTextsOnShow(this);
}

CSyncfiles::~CSyncfiles()
{
    EmptyList();
    IDCList->setModel(nullptr);
    delete m_pDelegate;
    m_pDelegate = nullptr;
    delete m_pDeviceIcon;
    delete m_pDesktopIcon;
}

void CSyncfiles::Init(CConnect* connection)
{
    m_pConnection = connection;
    m_bBound = false;
    if (!connection) {
        CheckDirs();
        return;
    }
    switch (connection->m_nPartner) {
    case CON_PARTNER_WINCE: {
        QSettings settings(APP_Product.makerName, APP_Product.productName);
        m_oDeviceFolder = settings.value(kKeyDeviceFolder, QStringLiteral("/My Documents/")).toString();
        break;
    }
    case CON_PARTNER_IPHONE:
        m_oDeviceFolder = QStringLiteral("/");
        IDCDeviceFolder->setEnabled(false);
        IDCBrowseDevice->setEnabled(false);
        break;
    case CON_PARTNER_VIRTUALFOLDER:
    case CON_PARTNER_DROPBOX:
        m_oDeviceFolder = GLB_oVirtualFolder;
        IDCDeviceFolder->setEnabled(false);
        IDCBrowseDevice->setEnabled(false);
        break;
    default:
        // No device folder for this kind of device: nothing can be scanned.
        IDCDeviceFolder->setEnabled(false);
        IDCBrowseDevice->setEnabled(false);
        CheckDirs();
        return;
    }
    m_bBound = true;
    const QString deviceFolder = m_oDeviceFolder;
    IDCDesktopFolder->setText(GLB_oPath);
    IDCDeviceFolder->setText(deviceFolder);
    // setText fires the slots only on a change: the folders are normalised either way.
    on_IDCDesktopFolder_textChanged(IDCDesktopFolder->text());
    on_IDCDeviceFolder_textChanged(IDCDeviceFolder->text());
}

void CSyncfiles::accept()
{
    QSettings settings(APP_Product.makerName, APP_Product.productName);
    settings.setValue(kKeyDesktopFolder, m_oDesktopFolder);
    settings.setValue(kKeyDeviceFolder, m_oDeviceFolder);
    QDialog::accept();
}

HAL_HANDLE CSyncfiles::Handle() const
{
    return m_pConnection ? m_pConnection->m_pConnection : nullptr;
}

SYNC_INFO* CSyncfiles::NewRow() const
{
    SYNC_INFO* row = new SYNC_INFO;
    row->connection = Handle();
    return row;
}

void CSyncfiles::on_IDCDesktopFolder_textChanged(const QString& text)
{
    m_oDesktopFolder = NormalisedFolder(text);
    CheckDirs();
    IDCSynchronize->setEnabled(false);
}

void CSyncfiles::on_IDCDeviceFolder_textChanged(const QString& text)
{
    m_oDeviceFolder = NormalisedFolder(text);
    CheckDirs();
    IDCSynchronize->setEnabled(false);
}

void CSyncfiles::CheckDirs()
{
    // Without a bound device side a scan would wait for a listing that never comes.
    IDCScan->setEnabled(m_bBound && m_pConnection && !m_oDesktopFolder.isEmpty() && !m_oDeviceFolder.isEmpty());
}

void CSyncfiles::on_IDCNoReSync_stateChanged(int state)
{
    m_bNoReSync = state == Qt::Checked;
    m_pDelegate->m_bNoReSync = m_bNoReSync;
}

void CSyncfiles::on_IDCBrowseDesk_clicked()
{
    const QString folder = QFileDialog::getExistingDirectory(this, APP_Message(MSGID_SELECT_PC_FOLDER), m_oDesktopFolder,
                                                             QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        IDCDesktopFolder->setText(folder);
}

void CSyncfiles::on_IDCBrowseDevice_clicked()
{
    if (!m_pConnection)
        return;
    CDirPicker* picker = new CDirPicker(CDirPicker::MODE_FOLDERS_ONLY_CHOSEN, Handle(), this);
    if (picker->exec() == QDialog::Accepted) {
        const QString path = picker->GetFileName();
        if (!path.isEmpty())
            IDCDeviceFolder->setText(path);
    }
    delete picker;
}

void CSyncfiles::EmptyList()
{
    while (!m_oList.IsEmpty())
        SYNC_FreeInfo(static_cast<SYNC_INFO*>(m_oList.RemoveAt(m_oList.GetCount() - 1)));
    if (m_pModel) {
        for (int i = m_pModel->rowCount() - 1; i >= 0; --i)
            m_pModel->removeRow(i);
    }
}

void CSyncfiles::on_IDCScan_clicked()
{
    Scan();
}

void CSyncfiles::Scan()
{
    if (!m_pConnection || !m_bBound)
        return;
    m_pScanned = Handle();
    EmptyList();
    IDCSynchronize->setEnabled(false);
    setCursor(Qt::WaitCursor);
    const bool complete = RunScan();
    unsetCursor();
    // A device that dropped during the scan ends the connection in the window.
    if (m_pConnection)
        m_pConnection->CheckConnection();
    if (!complete) {
        EmptyList();  // stopped: nothing half-compared is offered
        return;
    }
    for (int i = 0; i < m_oList.GetCount(); ++i)
        AddToTreeView(static_cast<SYNC_INFO*>(m_oList.ElementAt(i)), i);
    IDCSynchronize->setEnabled(true);
}

bool CSyncfiles::RunScan()
{
    const HAL_HANDLE handle = Handle();
    std::atomic<bool> cancel{false};
    bool complete = false;
    CWorkerBoxes boxes(1);  // one box at most per scan, none after Cancel
    auto stop = [&cancel, &boxes, handle] {
        cancel = true;
        boxes.Silence();
        HALAbortWaits(handle, true);
    };
    QString text = IDCScan->text();
    text.remove(QLatin1Char('&'));
    CScanProgress* progress =
        new CScanProgress(this, windowTitle(), text, [this, &cancel, &complete] { complete = ScanFolders(cancel); }, stop);
    progress->exec();
    delete progress;  // waits for the thread (told to stop when it has not finished)
    HALAbortWaits(handle, false);
    return complete;  // false when stopped (ScanFolders saw the cancel)
}

bool CSyncfiles::ScanFolders(const std::atomic<bool>& cancel)
{
    const QByteArray devicePattern = (m_oDeviceFolder + QStringLiteral("*.QBD")).toUtf8();
    m_bDeviceGap = false;
    CON_LISTING device;
    if (m_pConnection)
        device = m_pConnection->MobileListFolder(devicePattern.constData(), &cancel);
    else
        device.end = CON_END::FAILED;
    if (device.end == CON_END::CANCELLED)
        return false;
    for (CON_ENTRY& entry : device.entries)
        AddEntry(entry, true);
    const bool failed = DeviceListingFailed(device.end == CON_END::FAILED);

    const QByteArray desktopPattern = (m_oDesktopFolder + QStringLiteral("/*.qbd")).toUtf8();
    CON_LISTING desktop = CON_ListFolder(desktopPattern.constData(), nullptr, &cancel);
    if (desktop.end == CON_END::CANCELLED)
        return false;
    for (CON_ENTRY& entry : desktop.entries)
        AddEntry(entry, false);

    for (int i = 0; i < m_oList.GetCount(); ++i) {
        if (cancel)
            return false;
        SYNC_INFO* row = static_cast<SYNC_INFO*>(m_oList.ElementAt(i));
        if (failed)
            row->deviceUnlisted = 1;
        VerifyFiles(row);
        CompleteFindDataStructure(row);
    }
    return true;
}

bool CSyncfiles::DeviceListingFailed(bool reported) const
{
    if (reported || m_bDeviceGap)
        return true;
    const HAL_HANDLE handle = Handle();
    if (!handle)
        return true;  // no connection: nothing was listed
    if (HALLastFailure(handle) != 0)
        return true;  // the search or its next step failed at the server
    if (HALIsLocal(handle)) {
        // A local search cannot tell a missing folder from an empty one: look.
        const QFileInfo folder(m_oDeviceFolder);
        return !folder.isDir() || !folder.isReadable();
    }
    return false;
}

void CSyncfiles::AddEntry(CON_ENTRY& entry, bool device)
{
    SYNC_INFO* row = NewRow();
    const u32 side = device ? SYNC_SIDE_DEVICE : SYNC_SIDE_PC;
    if (entry.unreadable) {
        row->unreadable |= side;
        row->entryFailed |= side;
    }
    if (entry.name && !SYNC_IsUsableName(entry.name.get()))
        row->badName |= side;
    if (device) {
        // Device entries are not compared with each other.  One whose name could not be
        // read leaves a gap: a desktop file of that name cannot be paired with it.
        if (entry.nameFailed)
            m_bDeviceGap = true;
        row->deviceName = entry.name.release();
        row->deviceTime = entry.time;
        row->deviceSize = entry.size;
        m_oList.Add(row);
        return;
    }
    row->desktopName = entry.name.release();
    row->desktopTime = entry.time;
    row->desktopSize = entry.size;
    if (row->desktopName) {
        for (int i = 0; i < m_oList.GetCount(); ++i) {
            SYNC_INFO* pair = static_cast<SYNC_INFO*>(m_oList.ElementAt(i));
            if (!pair->deviceName || strcasecmp(pair->deviceName, row->desktopName) != 0)
                continue;
            // A second desktop name that matches (a case-sensitive volume) replaces the first.
            delete[] pair->desktopName;
            pair->desktopName = row->desktopName;
            pair->desktopTime = row->desktopTime;
            pair->desktopSize = row->desktopSize;
            pair->unreadable = (pair->unreadable & ~SYNC_SIDE_PC) | (row->unreadable & SYNC_SIDE_PC);
            pair->entryFailed = (pair->entryFailed & ~SYNC_SIDE_PC) | (row->entryFailed & SYNC_SIDE_PC);
            pair->badName = (pair->badName & ~SYNC_SIDE_PC) | (row->badName & SYNC_SIDE_PC);
            row->desktopName = nullptr;
            SYNC_FreeInfo(row);
            return;
        }
    }
    m_oList.Add(row);
}

void CSyncfiles::VerifyFiles(SYNC_INFO* row)
{
    const QByteArray temp = GLB_oTempDir.toUtf8();
    struct SIDE {
        u32 magic = 0;
        u8* digest = nullptr;
        u8* key = nullptr;
        ~SIDE()
        {
            delete[] digest;
            delete[] key;
        }
    } device, desktop;
    try {
        CEngine engine(temp.constData(), false);
        const u32 usable = ~(row->badName | row->unreadable);
        if (row->deviceName && (usable & SYNC_SIDE_DEVICE)) {
            const QByteArray path = m_oDeviceFolder.toUtf8() + QByteArray(row->deviceName);
            SYNC_SetValidation(*row, SYNC_SIDE_DEVICE,
                               engine.Validate(path.constData(), &device.magic, &device.digest, &device.key,
                                               &row->deviceHash, row->connection, PREVIOUS_VERSION));
        }
        if (row->desktopName && (usable & SYNC_SIDE_PC)) {
            const QByteArray path = m_oDesktopFolder.toUtf8() + QByteArray(row->desktopName);
            SYNC_SetValidation(*row, SYNC_SIDE_PC,
                               engine.Validate(path.constData(), &desktop.magic, &desktop.digest, &desktop.key,
                                               &row->desktopHash, nullptr, PREVIOUS_VERSION));
        }
    } catch (int) {
        // Nothing is raised by a header check; should it ever be, both sides count as unreadable.
        if (row->deviceName)
            row->unreadable |= SYNC_SIDE_DEVICE;
        if (row->desktopName)
            row->unreadable |= SYNC_SIDE_PC;
    }
    if (row->deviceName && row->desktopName)
        SYNC_CompareSecurity(*row, device.magic, device.digest, device.key, desktop.magic, desktop.digest,
                             desktop.key);
}

void CSyncfiles::CompleteFindDataStructure(SYNC_INFO* row)
{
    SYNC_Classify(*row, m_bNoReSync);
}

void CSyncfiles::AddToTreeView(SYNC_INFO* row, int index)
{
    QList<QStandardItem*> cells;
    for (int c = 0; c < COLUMNS; ++c)
        cells << Cell(QString());
    QStandardItem* type = cells[COL_TYPE];
    type->setEditable(true);
    type->setText(QString::fromUtf8(CSyncType::GetSyncTypeReadable(row->syncType)));
    type->setData(static_cast<qlonglong>(reinterpret_cast<quintptr>(row)), Qt::UserRole);
    type->setIcon(*m_pDelegate->GetIcon(row->syncType));
    // A side whose entry could not be read shows only its name ("?" when even that could not
    // be read): never a size or a time that may not have been read.
    struct {
        const char* name;
        u32 size;
        const OSAL_FILETIME* time;
        bool listed;
        bool failed;
        int column;
    } const sides[2] = {
        {row->desktopName, row->desktopSize, &row->desktopTime, row->desktopName != nullptr,
         (row->entryFailed & SYNC_SIDE_PC) != 0, COL_PC_NAME},
        {row->deviceName, row->deviceSize, &row->deviceTime,
         row->deviceName != nullptr || (row->entryFailed & SYNC_SIDE_DEVICE) != 0,
         (row->entryFailed & SYNC_SIDE_DEVICE) != 0, COL_DEVICE_NAME},
    };
    for (const auto& side : sides) {
        if (!side.listed)
            continue;
        cells[side.column]->setText(side.name ? QString::fromUtf8(side.name) : QStringLiteral("?"));
        if (side.failed)
            continue;
        cells[side.column + 1]->setText(QString::number(side.size));
        cells[side.column + 2]->setText(QString::fromUtf8(OSAL_ReadableFileTime(side.time)));
    }
    if (!row->comment.isEmpty())
        cells[COL_COMMENT]->setText(row->comment);
    // A column narrower than its text (a date, a comment) shows the whole text as a tip.
    for (int c = 0; c < COLUMNS; ++c)
        if (c != COL_TYPE && !cells[c]->text().isEmpty())
            cells[c]->setToolTip(cells[c]->text());
    m_pModel->insertRow(index, cells);
}

void CSyncfiles::on_IDCSynchronize_clicked()
{
    if (!m_pScanned || Handle() != m_pScanned) {
        // The connection the rows were listed through has ended: they are listed again.
        Scan();
        return;
    }
    CSynchronize* progress = new CSynchronize(this);
    const bool deleteMature = IDCMature->isChecked();
    const bool deleteOld = IDCDelete->isChecked();
    progress->GetManager()->InitManager(&m_oList, m_oDesktopFolder, m_oDeviceFolder, deleteMature,
                                        deleteOld, m_bNoReSync);
    // Accepted when the worker finished; otherwise the application is ending (a quit
    // signal ends every event loop), and the worker is only stopped.
    const bool finished = progress->exec() == QDialog::Accepted;
    delete progress;  // stops and waits for the worker, which gives a stalled device up
    if (m_pConnection)
        m_pConnection->CheckConnection();
    if (finished)
        Scan();
}
