// The LDAP picker (see ldappicker.h).
#include "ldappicker.h"

#include <QItemSelectionModel>
#include <vector>

#include "glb.h"
#include "importpds_state.h"
#include "ldap_source.h"
#include "ldap_wait.h"

namespace {

// The label of a child: its first relative name (the DN up to its first comma that is not
// escaped).
QString Label(const char* dn)
{
    // A null DN gives an empty label. The text is split after decoding, so left() cuts between
    // characters. For "CN=Smith\, John,OU=Staff" the first comma is skipped as escaped and the
    // label is "CN=Smith\, John", with its backslash kept.
    const QString text = QString::fromUtf8(dn ? dn : "");
    bool escaped = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (escaped) {
            escaped = false;
        } else if (c == QLatin1Char('\\')) {
            escaped = true;
        } else if (c == QLatin1Char(',')) {
            return text.left(i);
        }
    }
    return text;
}

}  // namespace

// ---- CLDAPTreeItem ----------------------------------------------------------------------

CLDAPTreeItem::CLDAPTreeItem(const QList<QVariant>& data, PDS_CONTAINER* record, CPDSTreeNode* parent)
    : CPDSTreeNode(data, parent, record ? record->kind : PDS_KIND_FAILED), m_pRecord(record)
{
}

CLDAPTreeItem::~CLDAPTreeItem()
{
    CPDSContainer::ReleaseObject(m_pRecord);
}

void CLDAPTreeItem::SetRecord(PDS_CONTAINER* record)
{
    // Without this check, setting the same record again would free it and then keep a dangling
    // pointer.
    if (record == m_pRecord) return;
    CPDSContainer::ReleaseObject(m_pRecord);
    m_pRecord = record;
    // The kind must follow the record: CLDAPPicker::Clicked refuses an item whose kind is
    // PDS_KIND_FAILED, which is what an item without a record gets.
    m_nKind = record ? record->kind : PDS_KIND_FAILED;
}

// ---- CLDAPTreeModel ---------------------------------------------------------------------

CLDAPTreeModel::CLDAPTreeModel(const char* startDN, QObject* parent) : CPDSTreeBase(parent), m_bCancelled(false)
{
    PDS_CONTAINER* record = CPDSContainer::CreateEmptyObject();
    record->name = GLB_CharToChar(startDN ? startDN : "");
    auto* root = new CLDAPTreeItem(Header(), record, nullptr);
    m_pRoot = root;
    // The first level is listed before the constructor returns, so Cancelled() already tells how
    // it went.
    GetDirectoryContent(record, root, true);
}

CLDAPTreeItem* CLDAPTreeModel::NewItem(PDS_CONTAINER* record)
{
    auto* item = new CLDAPTreeItem(QList<QVariant>() << Label(record->name), record, nullptr);
    // The empty child makes the view offer an expander; ExpandItem later recognises it and runs
    // the real listing.
    if (record->leaf != PDS_LEAF_FAILED) item->AppendChild(new CLDAPTreeItem(QList<QVariant>(), nullptr, nullptr));
    return item;
}

int CLDAPTreeModel::GetDirectoryContent(PDS_CONTAINER* record, CLDAPTreeItem* parent, bool create)
{
    if (!parent) return -1;
    std::vector<PDS_CONTAINER*> children;
    // The lambda runs on the worker thread, so it only reads the record and fills the local
    // vector. Tree items and model signals are touched after the wait, on the calling thread.
    m_bCancelled = !LDAP_Wait(nullptr, [&] {
        CLDAPContainer container;
        container.Create(record);
        for (PDS_CONTAINER* entry = container.GetFirstEntry(); entry; entry = container.GetNextEntry()) {
            entry->handedOver = 1;  // the tree owns it from now on
            children.push_back(entry);
        }
    });
    if (m_bCancelled) {
        // Nothing changes: the container keeps its placeholder and can be expanded again.
        for (PDS_CONTAINER* entry : children) CPDSContainer::ReleaseObject(entry);
        return -1;
    }
    // From here each entry in children has to end up in an item, which then frees it.
    const QModelIndex parentIndex = IndexOf(parent);
    const int n = static_cast<int>(children.size());
    size_t next = 0;
    if (!create && parent->ChildCount() > 0) {
        auto* first = static_cast<CLDAPTreeItem*>(parent->Child(0));
        if (n == 0) {
            // Nothing below: the placeholder goes, and with it the expander.
            beginRemoveRows(parentIndex, 0, 0);
            delete parent->TakeChild(0);
            endRemoveRows();
            return -1;
        }
        // The first entry reuses the placeholder's row, so the parent is not left without children
        // while it is being expanded. The new label also makes IsPlaceholder() false, which stops
        // a second listing.
        PDS_CONTAINER* entry = children[next++];
        const QModelIndex firstIndex = index(0, 0, parentIndex);
        first->SetData(QList<QVariant>() << Label(entry->name));
        first->SetRecord(entry);
        emit dataChanged(firstIndex, firstIndex);
        if (entry->leaf != PDS_LEAF_FAILED) {
            beginInsertRows(firstIndex, 0, 0);
            first->AppendChild(new CLDAPTreeItem(QList<QVariant>(), nullptr, nullptr));
            endInsertRows();
        }
    }
    if (next < children.size()) {
        const int from = parent->ChildCount();
        // The last row is inclusive. With 3 children and a reused placeholder, next is 1 and from
        // is 1, so rows 1 to 2 are announced; with create on an empty parent they are 0 to 2. A
        // single child that took the placeholder leaves nothing to insert, and the outer test
        // avoids an empty range.
        beginInsertRows(parentIndex, from, from + static_cast<int>(children.size() - next) - 1);
        for (; next < children.size(); ++next) parent->AppendChild(NewItem(children[next]));
        endInsertRows();
    }
    return n > 0 ? n : -1;
}

void CLDAPTreeModel::ExpandItem(const QModelIndex& index)
{
    // Cleared first because an expansion that needs no listing would otherwise keep an earlier
    // cancellation, and ItemExpanded would collapse the item again.
    m_bCancelled = false;
    auto* item = static_cast<CLDAPTreeItem*>(NodeOf(index));
    if (!index.isValid() || item->ChildCount() == 0) return;
    auto* first = static_cast<CLDAPTreeItem*>(item->Child(0));
    // Looking at the first child is enough: once listed it has a label, so expanding again shows
    // the same children without another search.
    if (first->IsPlaceholder()) GetDirectoryContent(item->Record(), item, false);
    // The count is read again because the listing may have removed the only child.
    if (item->ChildCount() > 0 && !m_bCancelled) OpenIcon(index);
}

void CLDAPTreeModel::CollapseItem(const QModelIndex& index)
{
    CloseIcon(index);
}

// ---- CLDAPPicker ------------------------------------------------------------------------

CLDAPPicker::CLDAPPicker(const char* startDN, QWidget* parent)
    : QDialog(parent), m_pModel(nullptr), m_pChosen(nullptr)
{
    setupUi(this);
    m_pModel = new CLDAPTreeModel(startDN, nullptr);
    // This must come before the currentChanged connection below, since setModel gives the view a
    // new selection model.
    IDCTree->setModel(m_pModel);
    connect(IDCTree, &QTreeView::expanded, this, &CLDAPPicker::ItemExpanded);
    connect(IDCTree, &QTreeView::collapsed, this, &CLDAPPicker::ItemCollapsed);
    connect(IDCTree, &QTreeView::clicked, this, &CLDAPPicker::Clicked);
    // The choice follows the current item however it was reached: a click, the arrow keys,
    // Home and End, or typing its first letters.
    connect(IDCTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { Clicked(current); });
}

CLDAPPicker::~CLDAPPicker()
{
    // The view outlives this destructor body, so it is detached before its model is deleted; the
    // model has no parent to delete it.
    IDCTree->setModel(nullptr);
    delete m_pModel;
}

QString CLDAPPicker::GetFileName() const
{
    // The result is the full DN from the record, not the shortened label shown in the tree.
    if (!m_pChosen || !m_pChosen->Record() || !m_pChosen->Record()->name) return QString();
    return QString::fromUtf8(m_pChosen->Record()->name);
}

void CLDAPPicker::ItemExpanded(const QModelIndex& index)
{
    m_pModel->ExpandItem(index);
    // After a cancelled listing the placeholder is still there, so collapsing the item lets the
    // next expansion try again.
    if (m_pModel->Cancelled()) IDCTree->collapse(index);
}

void CLDAPPicker::ItemCollapsed(const QModelIndex& index)
{
    m_pModel->CollapseItem(index);
}

void CLDAPPicker::Clicked(const QModelIndex& index)
{
    auto* item = index.isValid() ? static_cast<CLDAPTreeItem*>(m_pModel->NodeOf(index)) : nullptr;
    // A click can arrive both here directly and through currentChanged; running twice gives the
    // same result. Refusing placeholders also keeps m_pChosen valid, because the rows ExpandItem
    // deletes are placeholders.
    if (!item || item->IsPlaceholder() || item->Kind() == PDS_KIND_FAILED) {
        m_pChosen = nullptr;
        okButton->setEnabled(false);
        return;
    }
    m_pChosen = item;
    okButton->setEnabled(true);
}
