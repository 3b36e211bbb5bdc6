// The tree model both pickers share and the picker over a container tree built in full
// (see containerpicker.h).
#include "containerpicker.h"

#include <QItemSelectionModel>
#include <vector>

#include "importpds_state.h"
#include "strres_ids.h"

namespace {


// Indexed by node kind: the CPDSTreeBase constructor loads entry n as the icon that data() shows
// for kind n, so the order must follow the PDS_KIND_ values. The count 8 is repeated in both
// places.
const char* const kIconFiles[8] = {
    "pds_folder_open.png",   "pds_folder_closed.png",  "pds_node_ro.png",        "pds_node_rw.png",
    "pds_globe.png",         "pds_disconnect.png",     "pds_folder_gopen.png",   "pds_folder_gclosed.png",
};

// Places of the parent stack: records of level 0 to 1022 have a place for their children.
enum : int { STACK_PLACES = 1024 };

}  // namespace

// ---- CPDSTreeNode -----------------------------------------------------------------------

CPDSTreeNode::CPDSTreeNode(const QList<QVariant>& data, CPDSTreeNode* parent, u32 kind)
    : m_oData(data), m_pParent(parent), m_nKind(kind), m_nRow(0)
{
}

// A node owns its children, so deleting it frees the whole subtree. It does not remove itself from
// its parent's list; take it out with TakeChild first, or the parent would delete it again.
CPDSTreeNode::~CPDSTreeNode()
{
    qDeleteAll(m_oChildren);
}

void CPDSTreeNode::AppendChild(CPDSTreeNode* child)
{
    child->m_pParent = this;
    // The row is the count before the append, so it equals the child's index in the list. IndexOf
    // and parent() rely on this stored row.
    child->m_nRow = m_oChildren.count();
    m_oChildren.append(child);
}

// Hands ownership of the child to the caller, or returns null for a row out of range. No model
// signals are sent from here.
CPDSTreeNode* CPDSTreeNode::TakeChild(int row)
{
    if (row < 0 || row >= m_oChildren.count()) return nullptr;
    CPDSTreeNode* child = m_oChildren.takeAt(row);
    // The later siblings move up and need new stored rows: taking row 1 of 4 turns rows 2 and 3
    // into 1 and 2.
    for (int i = row; i < m_oChildren.count(); ++i) m_oChildren[i]->m_nRow = i;
    child->m_pParent = nullptr;
    return child;
}

CPDSTreeNode* CPDSTreeNode::Child(int row) const
{
    return row >= 0 && row < m_oChildren.count() ? m_oChildren[row] : nullptr;
}

QVariant CPDSTreeNode::Data(int column) const
{
    return column >= 0 && column < m_oData.count() ? m_oData[column] : QVariant();
}

// ---- CPDSTreeBase -----------------------------------------------------------------------

CPDSTreeBase::CPDSTreeBase(QObject* parent) : QAbstractItemModel(parent), m_pRoot(nullptr)
{
    for (int kind = 0; kind < 8; ++kind)
        m_oIcons[kind] = QIcon(QStringLiteral(":/Quillbox/Resources/") + QLatin1String(kIconFiles[kind]));
}

CPDSTreeBase::~CPDSTreeBase()
{
    delete m_pRoot;
}

// These values become the root's data, so the root supplies both the header text and the top-level
// column count, here one.
QList<QVariant> CPDSTreeBase::Header()
{
    return QList<QVariant>() << APP_Message(MSGID_FOLDER_NAME);
}

CPDSTreeNode* CPDSTreeBase::NodeOf(const QModelIndex& index) const
{
    // An invalid index stands for the invisible root, which is null until a derived model has set
    // it.
    return index.isValid() ? static_cast<CPDSTreeNode*>(index.internalPointer()) : m_pRoot;
}

QModelIndex CPDSTreeBase::IndexOf(CPDSTreeNode* node) const
{
    // The root and detached nodes have no index of their own.
    if (!node || node == m_pRoot || !node->Parent()) return QModelIndex();
    return createIndex(node->Row(), 0, node);
}

QModelIndex CPDSTreeBase::index(int row, int column, const QModelIndex& parent) const
{
    // hasIndex asks rowCount and columnCount, which give 0 without a root, so NodeOf(parent) is
    // not null below.
    if (!hasIndex(row, column, parent)) return QModelIndex();
    CPDSTreeNode* child = NodeOf(parent)->Child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex CPDSTreeBase::parent(const QModelIndex& index) const
{
    if (!index.isValid()) return QModelIndex();
    CPDSTreeNode* parentNode = NodeOf(index)->Parent();
    // Top-level nodes report an invalid parent, which keeps the root hidden from the view.
    if (!parentNode || parentNode == m_pRoot) return QModelIndex();
    return createIndex(parentNode->Row(), 0, parentNode);
}

int CPDSTreeBase::rowCount(const QModelIndex& parent) const
{
    // Only column 0 carries children, as Qt's tree convention expects.
    if (parent.column() > 0) return 0;
    CPDSTreeNode* node = NodeOf(parent);
    return node ? node->ChildCount() : 0;
}

int CPDSTreeBase::columnCount(const QModelIndex& parent) const
{
    CPDSTreeNode* node = parent.isValid() ? NodeOf(parent) : m_pRoot;
    return node ? node->ColumnCount() : 0;
}

QVariant CPDSTreeBase::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return QVariant();
    CPDSTreeNode* node = NodeOf(index);
    if (role == Qt::DisplayRole) return node->Data(index.column());
    if (role == Qt::DecorationRole) {
        // The bound keeps kinds without a table entry from reading past m_oIcons.
        if (node->Kind() < 8) return m_oIcons[node->Kind()];
        return node->Data(index.column());
    }
    return QVariant();
}

Qt::ItemFlags CPDSTreeBase::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QVariant CPDSTreeBase::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && m_pRoot) return m_pRoot->Data(section);
    return QVariant();
}

void CPDSTreeBase::SetKind(const QModelIndex& index, u32 kind)
{
    CPDSTreeNode* node = NodeOf(index);
    // An unchanged kind sends no signal, so the view repaints only when the icon really differs.
    if (!index.isValid() || node->Kind() == kind) return;
    node->SetKind(kind);
    emit dataChanged(index, index, QVector<int>() << Qt::DecorationRole);
}

void CPDSTreeBase::OpenIcon(const QModelIndex& index)
{
    // The kind is read once, before any change, so both tests see the old value. Kinds other than
    // these two keep their icon.
    const u32 kind = NodeOf(index)->Kind();
    if (kind == PDS_KIND_OU) SetKind(index, PDS_KIND_OU_OPEN);
    if (kind == PDS_KIND_CN) SetKind(index, PDS_KIND_CN_OPEN);
}

void CPDSTreeBase::CloseIcon(const QModelIndex& index)
{
    const u32 kind = NodeOf(index)->Kind();
    if (kind == PDS_KIND_CN_OPEN) SetKind(index, PDS_KIND_CN);
    if (kind == PDS_KIND_OU_OPEN) SetKind(index, PDS_KIND_OU);
}

// ---- the full tree ----------------------------------------------------------------------

CPDSTreeItem::CPDSTreeItem(const QList<QVariant>& data, PDS_CONTHIERARCHY* record, CPDSTreeNode* parent)
    : CPDSTreeNode(data, parent, record && record->container ? record->container->kind : PDS_KIND_FAILED),
      m_pRecord(record)
{
}

CPDSTreeModel::CPDSTreeModel(CContHierarchy* hierarchy, QObject* parent) : CPDSTreeBase(parent)
{
    auto* root = new CPDSTreeItem(Header(), nullptr, nullptr);
    // The root must be in place before DeployTree appends to it, and the base destructor frees it
    // with the whole tree.
    m_pRoot = root;
    DeployTree(hierarchy, root);
}

// Builds the tree from a flat list in which each record follows its parent and carries its depth.
// places[n] holds the parent for records of level n, so levels 0, 1, 1, 0 give a node with two
// children, then a second top-level node.
void CPDSTreeModel::DeployTree(CContHierarchy* hierarchy, CPDSTreeItem* root)
{
    if (!hierarchy || !root) return;
    std::vector<CPDSTreeNode*> places(STACK_PLACES, nullptr);
    places[0] = root;
    u32 valid = 1;  // places 0 .. valid - 1 hold the current line of parents
    beginResetModel();
    for (PDS_CONTHIERARCHY* record = hierarchy->GetFirstEntry(); record; record = hierarchy->GetNextEntry()) {
        const u32 level = record->level;
        // After a level 0 record valid is 2, so level 0 or 1 may follow, while level 2 has no
        // parent and is skipped. Testing against valid first also keeps level + 1 from wrapping
        // for a huge level.
        if (level >= valid || level + 1 >= static_cast<u32>(STACK_PLACES)) {
            // No parent for it: it and what lies below it stay out of the tree.
            if (level < valid) valid = level + 1;
            continue;
        }
        const char* name = record->container && record->container->name ? record->container->name : "";
        auto* item = new CPDSTreeItem(QList<QVariant>() << QString::fromUtf8(name), record, places[level]);
        places[level]->AppendChild(item);
        places[level + 1] = item;
        // The record's own children may come next; deeper places left from an earlier branch no
        // longer count.
        valid = level + 2;
    }
    endResetModel();
}

// ---- CContainerPicker -------------------------------------------------------------------

CContainerPicker::CContainerPicker(CContHierarchy* hierarchy, QWidget* parent)
    : QDialog(parent), m_pModel(nullptr), m_pChosen(nullptr), m_pHierarchy(hierarchy)
{
    setupUi(this);
    m_pModel = new CPDSTreeModel(hierarchy, nullptr);
    IDCTree->setModel(m_pModel);
    connect(IDCTree, &QTreeView::expanded, this, &CContainerPicker::ItemExpanded);
    // The selection model exists only once setModel has run, so the currentChanged connection
    // below must come after it.
    connect(IDCTree, &QTreeView::collapsed, this, &CContainerPicker::ItemCollapsed);
    connect(IDCTree, &QTreeView::clicked, this, &CContainerPicker::Clicked);
    // The choice follows the current item however it was reached: a click, the arrow keys,
    // Home and End, or typing its first letters.
    connect(IDCTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { Clicked(current); });
    adjustSize();
}

CContainerPicker::~CContainerPicker()
{
    // The view outlives this destructor body, so it lets go of the model before the model is
    // deleted.
    IDCTree->setModel(nullptr);
    delete m_pModel;
}

void CContainerPicker::ItemExpanded(const QModelIndex& index)
{
    // A node without children keeps its closed icon.
    if (m_pModel->NodeOf(index)->ChildCount() == 0) return;
    m_pModel->OpenIcon(index);
}

void CContainerPicker::ItemCollapsed(const QModelIndex& index)
{
    m_pModel->CloseIcon(index);
}

void CContainerPicker::Clicked(const QModelIndex& index)
{
    // The cast holds because DeployTree creates every node of this model as a CPDSTreeItem.
    auto* item = index.isValid() ? static_cast<CPDSTreeItem*>(m_pModel->NodeOf(index)) : nullptr;
    // Entries of these two kinds can be selected in the view but not chosen: the earlier choice is
    // dropped and OK is disabled. A mouse click may run this twice, with the same result.
    if (!item || item->Kind() == PDS_KIND_ENTRY || item->Kind() == PDS_KIND_WRITABLE) {
        m_pChosen = nullptr;
        okButton->setEnabled(false);
        return;
    }
    // Points into the tree owned by m_pModel, so it is valid only as long as the picker lives.
    m_pChosen = item;
    okButton->setEnabled(true);
}
