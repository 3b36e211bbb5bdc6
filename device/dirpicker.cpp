// The device folder picker and its lazily listed tree.
#include "dirpicker.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "glb.h"
#include "strres.h"
#include "strres_ids.h"

// ---- CTreeItem ------------------------------------------------------------------------------

CTreeItem::CTreeItem(const QList<QVariant>& data, int kind, CTreeItem* parent)
    : m_oData(data), m_pParent(parent), m_nKind(kind)
{
}

// An item owns its children, so deleting one frees the whole branch. The parent's list is not
// updated, so an item still listed there must not be deleted by itself.
CTreeItem::~CTreeItem()
{
    qDeleteAll(m_oChildren);
}

// Takes ownership but does not set the child's parent: the child must have been constructed with
// this item as its parent, or Row() and TraceBackToRoot() give wrong results.
void CTreeItem::AppendChild(CTreeItem* child)
{
    m_oChildren.append(child);
}

CTreeItem* CTreeItem::Child(int row) const
{
    return row >= 0 && row < m_oChildren.size() ? m_oChildren.at(row) : nullptr;
}

int CTreeItem::ChildCount() const
{
    return m_oChildren.size();
}

int CTreeItem::ColumnCount() const
{
    return m_oData.size();
}

QVariant CTreeItem::Data(int column) const
{
    return column >= 0 && column < m_oData.size() ? m_oData.at(column) : QVariant();
}

void CTreeItem::SetData(const QList<QVariant>& data)
{
    m_oData = data;
}

CTreeItem* CTreeItem::Parent() const
{
    return m_pParent;
}

int CTreeItem::Row() const
{
    // The root has no parent and counts as row 0. For the others the position is searched in the
    // parent's list, so it costs more in large folders.
    if (!m_pParent)
        return 0;
    return m_pParent->m_oChildren.indexOf(const_cast<CTreeItem*>(this));
}

// Collects names upwards and stops before the root, whose text is the column caption. An item "b"
// inside "a" gives "/a/b/", and the root itself gives "/". The closing slash lets
// GetDirectoryContent() append its pattern directly. A placeholder has no string and gives null;
// otherwise the caller frees the result with delete[].
char* CTreeItem::TraceBackToRoot() const
{
    QStringList names;
    for (const CTreeItem* node = this; node && node->m_pParent; node = node->m_pParent) {
        const QVariant value = node->Data(0);
        if (value.type() != QVariant::String)
            return nullptr;
        names.prepend(value.toString());
    }
    QString path = QStringLiteral("/");
    for (const QString& name : names)
        path += name + QLatin1Char('/');
    const QByteArray bytes = path.toUtf8();
    char* result = new (std::nothrow) char[bytes.size() + 1];
    if (result)
        std::memcpy(result, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
    return result;
}

// ---- CTreeModel -----------------------------------------------------------------------------

CTreeModel::CTreeModel(u32 mode, HAL_HANDLE connection, QObject* parent)
    : QAbstractItemModel(parent), m_nMode(mode), m_pConnection(connection)
{
    // The order must match the KIND_ values, because data() uses an item's kind as the index into
    // m_oIcons.
    static const char* const files[KINDS] = {"dir_unknown.png", "dir_document.png", "dir_executable.png",
                                             "dir_folder_closed.png", "dir_folder_open.png", "dir_empty.png"};
    for (int i = 0; i < KINDS; ++i)
        m_oIcons[i] = QIcon(QStringLiteral(":/Quillbox/Resources/") + QLatin1String(files[i]));
    // The root is never shown as a row; its data supplies the header text and the column count.
    m_pRoot = new CTreeItem({QString::fromUtf8(STRRES_GetStringResource(MSGID_FILE_NAME, STRRES_Global))},
                            KIND_UNKNOWN, nullptr);
    // The top level is listed at once, with append set because the root has no placeholder to
    // replace.
    GetDirectoryContent("/", m_pRoot, true);
}

CTreeModel::~CTreeModel()
{
    delete m_pRoot;
}

CTreeItem* CTreeModel::ItemOf(const QModelIndex& index) const
{
    // An invalid index stands for the root, and IndexOf() and parent() turn the root back into an
    // invalid index. A valid one carries the item pointer given to createIndex(), which stays good
    // because listing only adds items.
    return index.isValid() ? static_cast<CTreeItem*>(index.internalPointer()) : m_pRoot;
}

QModelIndex CTreeModel::IndexOf(CTreeItem* item) const
{
    if (!item || item == m_pRoot)
        return QModelIndex();
    return createIndex(item->Row(), 0, item);
}

QModelIndex CTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // hasIndex() checks row and column against rowCount() and columnCount() for this parent.
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    CTreeItem* child = ItemOf(parent)->Child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex CTreeModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return QModelIndex();
    CTreeItem* up = ItemOf(index)->Parent();
    if (!up || up == m_pRoot)
        return QModelIndex();
    return createIndex(up->Row(), 0, up);
}

int CTreeModel::rowCount(const QModelIndex& parent) const
{
    // Children hang on column 0 only, which is also the column that parent() and IndexOf() put
    // into their indexes.
    if (parent.column() > 0)
        return 0;
    return ItemOf(parent)->ChildCount();
}

int CTreeModel::columnCount(const QModelIndex& parent) const
{
    // Every level shows the one column of the header (a placeholder holds no value).
    (void)parent;
    return m_pRoot->ColumnCount();
}

QVariant CTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const CTreeItem* item = ItemOf(index);
    if (role == Qt::DecorationRole) {
        const int kind = item->Kind();
        return kind >= 0 && kind < KINDS ? m_oIcons[kind] : QVariant();
    }
    if (role == Qt::DisplayRole)
        return item->Data(index.column());
    return QVariant();
}

QVariant CTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_pRoot->Data(section);
    return QVariant();
}

Qt::ItemFlags CTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void CTreeModel::SetKind(CTreeItem* item, int kind)
{
    // An unchanged kind sends no signal, and the root has no index of its own to report.
    if (!item || item == m_pRoot || item->Kind() == kind)
        return;
    item->SetKind(kind);
    const QModelIndex at = IndexOf(item);
    emit dataChanged(at, at, {Qt::DecorationRole});
}

// Lists one folder, whose path must end in '/', and adds what it finds under parent. Returns -1
// when the search can't start, 0 when nothing is left to show, else the number of entries. With
// append false, a placeholder in row 0 is replaced by the first entry.
int CTreeModel::GetDirectoryContent(const char* folder, CTreeItem* parent, bool append)
{
    if (!folder || !parent)
        return -1;
    const std::string path = folder;
    HAL_FINDCONTEXT* search = HALFindFirstFile((path + "*.*").c_str(), m_pConnection);
    if (!search)
        return -1;
    struct FOUND {
        QString name;
        int kind;
    };
    // Names are gathered and the search is closed before HALIsFolder() asks about them, so its
    // requests don't run over the connection in the middle of this listing.
    std::vector<std::pair<std::string, bool>> entries;
    do {
        char* name = HALFoundFileName(search);
        if (name && GLB_IsPlainName(name, std::strlen(name)))
            entries.emplace_back(name, HALFoundFileIsDir(search));
        delete[] name;
    } while (HALFindNextFile(search));
    HALFindClose(search);

    std::vector<FOUND> found;
    for (const auto& entry : entries) {
        // The protocol has no folder flag: a name is a folder when it can be searched.
        const bool folderEntry = entry.second || (HALIsNetwork(m_pConnection) && HALIsFolder((path + entry.first).c_str(), m_pConnection));
        int kind = KIND_FOLDER;
        if (!folderEntry) {
            // A folder that holds only files thus counts as empty in this mode: the method returns
            // 0 and the placeholder stays.
            if (m_nMode & CDirPicker::MODE_NO_FILES)
                continue;
            kind = GLB_IsFileExecutable(entry.first.c_str()) ? KIND_EXECUTABLE
                   : GLB_IsFileDocument(entry.first.c_str()) ? KIND_DOCUMENT
                                                             : KIND_UNKNOWN;
        }
        found.push_back({QString::fromUtf8(entry.first.c_str()), kind});
    }
    if (found.empty())
        return 0;

    const QModelIndex at = IndexOf(parent);
    // The placeholder child gives a folder one row, so the view offers to expand it before its
    // content is known. It is added while the item is still outside the model, so it needs no
    // insert signal of its own.
    auto makeItem = [parent](const FOUND& f) {
        CTreeItem* item = new CTreeItem({f.name}, f.kind, parent);
        if (f.kind == KIND_FOLDER)
            item->AppendChild(new CTreeItem({}, KIND_PLACEHOLDER, item));
        return item;
    };
    size_t next = 0;
    CTreeItem* first = parent->Child(0);
    // With three entries found, the first is written into row 0 and reported by dataChanged(); the
    // other two are inserted as rows 1 and 2. The open folder is never without a child in between.
    if (!append && first && first->IsPlaceholder()) {
        // The first entry takes the placeholder's place.
        first->SetData({found[0].name});
        first->SetKind(found[0].kind);
        const QModelIndex row0 = index(0, 0, at);
        emit dataChanged(row0, row0);
        // This item is already a row of the model, so its new child must be announced, unlike the
        // one makeItem() adds.
        if (found[0].kind == KIND_FOLDER) {
            beginInsertRows(row0, 0, 0);
            first->AppendChild(new CTreeItem({}, KIND_PLACEHOLDER, first));
            endInsertRows();
        }
        next = 1;
    }
    if (next < found.size()) {
        const int start = parent->ChildCount();
        // The last row is inclusive: start 1 with two entries left gives 1 + 2 - 1 = 2. The rows
        // appended below must match this range exactly.
        beginInsertRows(at, start, start + static_cast<int>(found.size() - next) - 1);
        for (; next < found.size(); ++next)
            parent->AppendChild(makeItem(found[next]));
        endInsertRows();
    }
    return static_cast<int>(found.size());
}

// ---- CDirPicker ----------------------------------------------------------------------------

CDirPicker::CDirPicker(u32 mode, HAL_HANDLE connection, QWidget* parent) : QDialog(parent), m_nMode(mode)
{
    setupUi(this);
    m_pModel = new CTreeModel(mode, connection, parent);
    IDCTree->setModel(m_pModel);
    connect(IDCTree, &QTreeView::expanded, this, &CDirPicker::ItemExpanded);
    connect(IDCTree, &QTreeView::collapsed, this, &CDirPicker::ItemCollapsed);
    connect(IDCTree, &QTreeView::clicked, this, &CDirPicker::Clicked);
    adjustSize();
}

CDirPicker::~CDirPicker()
{
    // The view lets go of the model before it is deleted, as the view itself lives on until the
    // base class destructor.
    IDCTree->setModel(nullptr);
    delete m_pModel;
}

// Gives an empty string when nothing is chosen or the path can't be built. The path is worked out
// from the item on each call.
QString CDirPicker::GetFileName() const
{
    if (!m_pChosen)
        return QString();
    char* path = m_pChosen->TraceBackToRoot();
    if (!path)
        return QString();
    const QString result = QString::fromUtf8(path);
    delete[] path;
    return result;
}

void CDirPicker::ItemExpanded(const QModelIndex& index)
{
    CTreeItem* item = m_pModel->ItemOf(index);
    // Child(0) is used below without a null check, so an item with no children has to leave here.
    if (!index.isValid() || !item || item->ChildCount() == 0)
        return;
    m_pModel->SetKind(item, CTreeModel::KIND_FOLDER_OPEN);
    // A first child other than a placeholder means the folder was listed before; its content is
    // kept and not read again.
    if (!item->Child(0)->IsPlaceholder())
        return;  // listed before
    char* path = item->TraceBackToRoot();
    if (!path)
        return;
    // Nothing found (or a failure) keeps the placeholder: the next expansion tries again.
    m_pModel->GetDirectoryContent(path, item, false);
    delete[] path;
}

void CDirPicker::ItemCollapsed(const QModelIndex& index)
{
    // Only the icon changes; the children stay in the model for the next expansion.
    if (index.isValid())
        m_pModel->SetKind(m_pModel->ItemOf(index), CTreeModel::KIND_FOLDER);
}

void CDirPicker::Clicked(const QModelIndex& index)
{
    CTreeItem* item = index.isValid() ? m_pModel->ItemOf(index) : nullptr;
    // An expanded folder has the open kind, so both kinds count as folders.
    const bool folder = item && (item->Kind() == CTreeModel::KIND_FOLDER || item->Kind() == CTreeModel::KIND_FOLDER_OPEN);
    // With MODE_FOLDERS_ONLY_CHOSEN, clicking a document clears an earlier choice and disables OK;
    // a click on a placeholder does so in every mode. OK is thus enabled here only together with a
    // chosen item.
    if (item && !item->IsPlaceholder() && (folder || !(m_nMode & MODE_FOLDERS_ONLY_CHOSEN))) {
        m_pChosen = item;
        okButton->setEnabled(true);
    } else {
        m_pChosen = nullptr;
        okButton->setEnabled(false);
    }
}
