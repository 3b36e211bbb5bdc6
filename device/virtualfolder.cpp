/*
 * Shows the database files of the virtual folder and lets the user add, delete or mail them. Drops
 * and the Add button share one path: CheckFileName turns a source into a destination, asking the
 * user where needed, and PlaceFile then copies, moves or links the file there. The list is not
 * updated by hand: the model watches the folder and the view follows it. The selected index and
 * the validity of the typed address together decide which buttons are enabled. Closing goes
 * through reject, whoever asks for it, so the connection ends with the window.
 */
#include "virtualfolder.h"

#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QSaveFile>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QUrl>
#include <QVector>
#include <utility>

#include "glb.h"
#include "globals.h"
#include "messagetext.h"
#include "osal.h"
#include "strres.h"
#include "strres_ids.h"

namespace {

bool IsPlacingAction(Qt::DropAction action)
{
    return action == Qt::CopyAction || action == Qt::MoveAction || action == Qt::LinkAction;
}

bool IsSameFile(const QFileInfo& a, const QFileInfo& b)
{
    // canonicalFilePath is empty for a missing file, so without the exists tests two missing files
    // would count as the same. Links are resolved: a link and its target are one file here.
    return a.exists() && b.exists() && a.canonicalFilePath() == b.canonicalFilePath();
}

// A free name beside destination for the file being made.
QString PartialName(const QString& destination)
{
    const QFileInfo target(destination);
    for (int i = 0; i < 100; ++i) {
        const QString name = target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                             QStringLiteral(".part%1").arg(i);
        // exists follows links and is false for a dangling one, so links are tested separately.
        // For Work.qbd the first candidate is .Work.qbd.part0; when .part99 is taken too, the
        // empty result makes the caller give up.
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
            return name;
    }
    return QString();
}

// QSaveFile writes to a temporary file and puts it in place of the destination only in commit, so
// a failure before that leaves an existing destination as it was.
bool CopyBeside(const QString& source, const QString& destination)
{
    QFile in(source);
    if (!QFileInfo(source).isFile() || !in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    for (;;) {
        chunk = in.read(65536);
        if (chunk.isEmpty())
            break;
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            break;
        }
    }
    // read gives an empty chunk at the end and on an error alike, so a broken read is told from a
    // complete one only here. After cancelWriting, commit returns false.
    if (in.error() != QFileDevice::NoError || !in.atEnd())
        out.cancelWriting();
    if (!out.commit())
        return false;
    QFile::setPermissions(destination, in.permissions());
    return true;
}

}  // namespace

// ---- icon provider, view, model ---------------------------------------------------------

VirtualFolderIconProv::VirtualFolderIconProv()
    : m_pIcon(new QIcon(QStringLiteral(":/Quillbox/Resources/quillbox_24x24.png")))
{
}

VirtualFolderIconProv::~VirtualFolderIconProv()
{
    delete m_pIcon;
}

QIcon VirtualFolderIconProv::icon(IconType) const
{
    return *m_pIcon;
}

QIcon VirtualFolderIconProv::icon(const QFileInfo&) const
{
    return *m_pIcon;
}

CFileView::CFileView(QWidget* parent) : QTreeView(parent) {}

CFileView::~CFileView() = default;

void CFileView::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    bool databases = IsPlacingAction(event->proposedAction()) && data && data->hasUrls();
    if (databases) {
        for (const QUrl& url : data->urls())
            databases = databases && url.toLocalFile().endsWith(QLatin1String(".qbd"), Qt::CaseInsensitive);
    }
    if (databases)
        event->acceptProposedAction();
    else
        event->ignore();
}

void CFileView::dragMoveEvent(QDragMoveEvent* event)
{
    // Qt sends move events only after the enter event was accepted, so the files need no second
    // test.
    event->acceptProposedAction();
}

CDirModel::CDirModel(QObject* parent, CVirtualFolder* window) : QFileSystemModel(parent), m_pWindow(window) {}

CDirModel::~CDirModel() = default;

// The row, column and parent of the drop are unused: wherever the pointer is, the files go into
// the one virtual folder.
bool CDirModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int, int, const QModelIndex&)
{
    if (!IsPlacingAction(action) || !data || !data->hasUrls())
        return false;
    const QList<QUrl> urls = data->urls();
    // Every file is checked (from the last to the first) before any is put into the folder:
    // one refusal refuses the whole drop.
    QVector<std::pair<QString, QString>> placing;
    for (int i = urls.size() - 1; i >= 0; --i) {
        const QString source = urls.at(i).toLocalFile();
        const QString destination = source.isEmpty() ? QString() : m_pWindow->CheckFileName(source, false, m_pWindow);
        if (destination.isEmpty())
            return false;
        placing.prepend({source, destination});
    }
    bool all = true;
    // PlaceFile stands before all in the condition so that the remaining files are still placed
    // after one has failed; the other order would skip them.
    for (const auto& file : placing)
        all = CVirtualFolder::PlaceFile(file.first, file.second, action) && all;
    return all;
}

// ---- the window -------------------------------------------------------------------------

CVirtualFolder::CVirtualFolder(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    // The field starts with its prompt as text, which must show whole in every language (the
    // line edit keeps two pixels free on either side of its text).
    const QMargins margins = IDCAddress->textMargins();
    QStyleOptionFrame frame;
    frame.initFrom(IDCAddress);
    frame.lineWidth = IDCAddress->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, IDCAddress);
    const QSize text(IDCAddress->fontMetrics().horizontalAdvance(IDCAddress->text()) + 4 + margins.left() + margins.right(),
                     IDCAddress->fontMetrics().height());
    const int prompt = IDCAddress->style()->sizeFromContents(QStyle::CT_LineEdit, &frame, text, IDCAddress).width();
    IDCAddress->setMinimumWidth(qMax(IDCAddress->minimumWidth(), prompt));

    m_pFileView = new CFileView(this);
    m_pFileView->setObjectName(QStringLiteral("IDCFileList"));
    m_pFileView->setRootIsDecorated(false);
    m_pFileView->setItemsExpandable(false);
    gridLayout->removeItem(verticalSpacer);
    delete verticalSpacer;
    verticalSpacer = nullptr;
    gridLayout->addWidget(m_pFileView, 1, 0);

    m_pIconProvider = new VirtualFolderIconProv;

    m_pModel = new CDirModel(this, this);
    m_pModel->setFilter(QDir::Files);
    m_pModel->setNameFilters({QStringLiteral("*.qbd"), QStringLiteral("*.QBD")});
    m_pModel->setIconProvider(m_pIconProvider);
    // QFileSystemModel is read-only by default and then offers no folder as a drop target.
    m_pModel->setReadOnly(false);
    m_pModel->setRootPath(GLB_oVirtualFolder);

    m_pFileView->setModel(m_pModel);
    m_pFileView->setDragEnabled(true);
    m_pFileView->setAcceptDrops(true);
    m_pFileView->setRootIndex(m_pModel->index(GLB_oVirtualFolder));
    // The names whole as the files come in (the model fills its rows after it inserts them);
    // a column the user widened stays as wide.
    connect(m_pModel, &QAbstractItemModel::rowsInserted, this, [this] {
        QTimer::singleShot(0, this, [this] {
            const int before = m_pFileView->columnWidth(0);
            m_pFileView->resizeColumnToContents(0);
            if (m_pFileView->columnWidth(0) < before)
                m_pFileView->setColumnWidth(0, before);
        });
    });

    // setText runs on_IDCAddress_textChanged, connected by name in setupUi, so the stored address
    // is checked like a typed one.
    if (!GLB_oEmailSyncAddress.isEmpty())
        IDCAddress->setText(GLB_oEmailSyncAddress);

    // setModel creates the selection model, so this connection has to come after it.
    connect(m_pFileView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CVirtualFolder::SelectionChanged);
    adjustSize();
}

CVirtualFolder::~CVirtualFolder()
{
    // The order matters: the view uses the model, and the model keeps a plain pointer to the icon
    // provider. Deleting a child widget or object also takes it from its parent, so QDialog does
    // not delete it again.
    delete m_pFileView;
    m_pFileView = nullptr;
    delete m_pModel;
    m_pModel = nullptr;
    delete m_pIconProvider;
    m_pIconProvider = nullptr;
}

void CVirtualFolder::VCClose()
{
    reject();
}

void CVirtualFolder::reject()
{
    // Escape and the window's close button arrive here as well, through QDialog. The connection is
    // ended before the dialog closes.
    VCDisconnected();
    QDialog::reject();
}

void CVirtualFolder::SelectionChanged(const QItemSelection& selected, const QItemSelection&)
{
    // Only newly selected cells are passed, so clearing the selection gives an empty list and an
    // invalid index. The cells of a row stand for the same file, so the first one is enough.
    const QModelIndexList indexes = selected.indexes();
    m_oSelected = indexes.isEmpty() ? QPersistentModelIndex() : QPersistentModelIndex(indexes.first());
    UpdateButtons();
}

void CVirtualFolder::UpdateButtons()
{
    const bool file = m_oSelected.isValid();
    IDCDelete->setEnabled(file);
    IDCEmail->setEnabled(file && m_bAddressValid);
}

QString CVirtualFolder::CheckFileName(const QString& path, bool silent, QWidget*)
{
    const QFileInfo source(path);
    const QByteArray name = source.fileName().toUtf8();
    // The database folder itself, compared as the file system sees it (links resolved, case
    // kept): copying from there would sync a database against itself.
    const QString folder = QFileInfo(source.absolutePath()).canonicalFilePath();
    const QString databases = QFileInfo(GLB_oPath).canonicalFilePath();
    // A missing folder has an empty canonical path; without the isEmpty test two missing folders
    // would match.
    if (!folder.isEmpty() && folder == databases) {
        if (silent)
            return QString();
        if (OSAL_Query(STRRES_Global, MSGID_YOUVE_SELECTED_DATABASE_OUT, name.constData(),
                       OSAL_KIND_WARNING | OSAL_BTN_YES | OSAL_BTN_NO) !=
            OSAL_BTN_YES)
            return QString();
    }
    // Only the file name is taken over: /tmp/Work.qbd becomes Work.qbd directly in the virtual
    // folder.
    const QString destination = GLB_oVirtualFolder + QStringLiteral("/") + source.fileName();
    const QFileInfo target(destination);
    // A dangling link does not count as existing but still occupies the name, so it leads to the
    // overwrite question too.
    if (target.exists() || target.isSymLink()) {
        if (IsSameFile(source, target))
            return destination;  // already there: left alone
        if (silent)
            return QString();
        if (OSAL_Query(STRRES_Global, MSGID_DATABASE_ALREADY_EXISTS_OVERWRITE, name.constData(),
                       OSAL_KIND_WARNING | OSAL_BTN_YES | OSAL_BTN_NO) !=
            OSAL_BTN_YES)
            return QString();
    }
    return destination;
}

bool CVirtualFolder::PlaceFile(const QString& source, const QString& destination, Qt::DropAction action)
{
    if (source.isEmpty() || destination.isEmpty())
        return false;
    // This also holds when the source is a link to the destination: moving that link over its own
    // target would destroy the file.
    if (IsSameFile(QFileInfo(source), QFileInfo(destination)))
        return true;
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(destination);
    switch (action) {
    case Qt::MoveAction:
        // rename(2) replaces the destination in one step; across volumes the copy is made
        // beside it and renamed over it before the source goes.
        return QFileInfo(source).isFile() && OSAL_Rename(from.constData(), to.constData());
    case Qt::LinkAction: {
        // QFile::link does not overwrite, so the link is made under a free name and renamed over
        // the destination. Its target is absolute because a relative one would be resolved from
        // the link's own folder.
        const QString partial = PartialName(destination);
        if (partial.isEmpty() || !QFile::link(QFileInfo(source).absoluteFilePath(), partial))
            return false;
        const QByteArray made = QFile::encodeName(partial);
        if (!OSAL_Rename(made.constData(), to.constData())) {
            QFile::remove(partial);
            return false;
        }
        return true;
    }
    case Qt::CopyAction:
        return CopyBeside(source, destination);
    default:
        return false;
    }
}

bool CVirtualFolder::AddFile(const QString& path)
{
    const QString destination = CheckFileName(path, false, this);
    return !destination.isEmpty() && PlaceFile(path, destination, Qt::CopyAction);
}

void CVirtualFolder::on_IDCAdd_clicked()
{
    const QString file = QFileDialog::getOpenFileName(this, APP_Message(MSGID_OPEN_DATABASE_FILE), QStringLiteral("/"),
                                                      APP_Message(MSGID_QUILLBOX_FILES_QBD_QBD));
    if (!file.isEmpty())
        AddFile(file);
}

void CVirtualFolder::on_IDCDelete_clicked()
{
    if (!m_oSelected.isValid())
        return;
    // encodeName gives the file system's byte form of the path. The model notices the removal and
    // drops the row, which makes the persistent index m_oSelected invalid.
    const QByteArray path = QFile::encodeName(m_pModel->filePath(m_oSelected));
    OSAL_Remove(path.constData());
}

void CVirtualFolder::on_IDCAddress_textChanged(const QString& text)
{
    const QByteArray address = text.toUtf8();
    m_bAddressValid = GLB_IsEmail(address.constData());
    UpdateButtons();
}

void CVirtualFolder::on_IDCEmail_clicked()
{
    if (!m_oSelected.isValid())
        return;
    // The global keeps the address while the program runs, and the setting written below outlasts
    // it. Both are stored whatever the mail call returns.
    GLB_oEmailSyncAddress = IDCAddress->text();
    const QByteArray recipient = GLB_oEmailSyncAddress.toUtf8();
    const QByteArray attachment = QFile::encodeName(m_pModel->filePath(m_oSelected));
    OSAL_SendEMAIL(recipient.constData(), "Quillbox E-Mail", STRRES_GetStringResource(MSGID_QUILLBOX_DATABASE, STRRES_Global),
                   attachment.constData(), 0);
    QSettings settings(APP_Product.makerName, APP_Product.productName);
    settings.setValue(QStringLiteral("Settings/EmailSyncAddress"), GLB_oEmailSyncAddress);
}
