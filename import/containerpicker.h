// The directory pickers: modal dialogs (form IDDContainer) that show a one-column tree of a
// directory's containers, with icons by container kind, and let the user choose one.
//
// CContainerPicker shows a container tree built in full beforehand (CContHierarchy) through
// CPDSTreeModel; CLDAPPicker (ldappicker.h) browses an LDAP directory lazily.  Both models
// share CPDSTreeBase and the item base CPDSTreeNode below.
#pragma once
#include <QAbstractItemModel>
#include <QDialog>
#include <QIcon>
#include <QList>
#include <QVariant>

#include "pds_model.h"
#include "ui_containerpicker.h"

// One item of a picker's tree: its children (owned), its column values, its parent and the
// container kind that picks its icon.
class CPDSTreeNode {
public:
    CPDSTreeNode(const QList<QVariant>& data, CPDSTreeNode* parent, u32 kind);
    virtual ~CPDSTreeNode();  // deletes the children
    CPDSTreeNode(const CPDSTreeNode&) = delete;
    CPDSTreeNode& operator=(const CPDSTreeNode&) = delete;

    void AppendChild(CPDSTreeNode* child);
    // Takes the child at row out of the children (the caller deletes it); null outside.
    CPDSTreeNode* TakeChild(int row);
    CPDSTreeNode* Child(int row) const;
    int ChildCount() const { return m_oChildren.count(); }
    // Index among the parent's children; 0 for the root.
    int Row() const { return m_pParent ? m_nRow : 0; }
    int ColumnCount() const { return m_oData.count(); }
    // The value of a column; invalid outside the values.
    QVariant Data(int column) const;
    void SetData(const QList<QVariant>& data) { m_oData = data; }
    CPDSTreeNode* Parent() const { return m_pParent; }
    u32 Kind() const { return m_nKind; }
    void SetKind(u32 kind) { m_nKind = kind; }

protected:
    QList<CPDSTreeNode*> m_oChildren;
    QList<QVariant> m_oData;
    CPDSTreeNode* m_pParent;
    u32 m_nKind;
    int m_nRow;  // position among the parent's children
};

// The item model over a tree of CPDSTreeNode: one column, the root's value ("Folder Name",
// message MSGID_FOLDER_NAME) as its header, the icon of each item's kind as its decoration.
class CPDSTreeBase : public QAbstractItemModel {
public:
    explicit CPDSTreeBase(QObject* parent);
    ~CPDSTreeBase() override;  // deletes the tree

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The item of an index; the root for an invalid one.
    CPDSTreeNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(CPDSTreeNode* node) const;
    // The icon of an expanded container opens (7 -> 6, 1 -> 0), a collapsed one closes.
    void OpenIcon(const QModelIndex& index);
    void CloseIcon(const QModelIndex& index);

protected:
    void SetKind(const QModelIndex& index, u32 kind);
    static QList<QVariant> Header();

    CPDSTreeNode* m_pRoot;
    QIcon m_oIcons[8];  // one per container kind
};

// An item of the full tree: the hierarchy record it shows (not owned).
class CPDSTreeItem : public CPDSTreeNode {
public:
    CPDSTreeItem(const QList<QVariant>& data, PDS_CONTHIERARCHY* record, CPDSTreeNode* parent);
    PDS_CONTHIERARCHY* Record() const { return m_pRecord; }

private:
    PDS_CONTHIERARCHY* m_pRecord;
};

class CPDSTreeModel : public CPDSTreeBase {
public:
    CPDSTreeModel(CContHierarchy* hierarchy, QObject* parent);
    // Puts every record of the hierarchy below root, each below the last record one level
    // up.  A record that has no parent there (deeper than 1022 levels, or more than one level
    // below the one before it) is left out with everything below it.
    void DeployTree(CContHierarchy* hierarchy, CPDSTreeItem* root);
};

class CContainerPicker : public QDialog, public Ui::IDDContainer {
    Q_OBJECT
public:
    CContainerPicker(CContHierarchy* hierarchy, QWidget* parent);
    ~CContainerPicker() override;

    // The chosen container's record after an accepted exec(); null when none was chosen.
    PDS_CONTHIERARCHY* GetChosen() const { return m_pChosen ? m_pChosen->Record() : nullptr; }
    CPDSTreeModel* Model() const { return m_pModel; }

public slots:
    void ItemExpanded(const QModelIndex& index);
    void ItemCollapsed(const QModelIndex& index);
    void Clicked(const QModelIndex& index);

private:
    CPDSTreeModel* m_pModel;
    CPDSTreeItem* m_pChosen;
    CContHierarchy* m_pHierarchy;
};
