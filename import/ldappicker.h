// The LDAP picker: browses an LDAP directory lazily, from a start DN down, listing the
// children of a container (one one-level search) only when the user first expands it.  It
// uses the session of the LDAP source, logged on for browsing; each listing runs on a worker
// thread behind the wait dialog (ldap_wait.h), within the source's time-outs.
#pragma once
#include <QDialog>
#include <QString>

#include "containerpicker.h"
#include "pds_model.h"
#include "ui_containerpicker.h"

// An item of the LDAP tree: the container record it shows (owned).  A placeholder - no
// column values and no record - stands below a container whose children have not been
// listed yet, so that the view offers to expand it.
class CLDAPTreeItem : public CPDSTreeNode {
public:
    CLDAPTreeItem(const QList<QVariant>& data, PDS_CONTAINER* record, CPDSTreeNode* parent);
    ~CLDAPTreeItem() override;  // frees the record
    PDS_CONTAINER* Record() const { return m_pRecord; }
    // Takes a record (freeing one it had) and its kind.
    void SetRecord(PDS_CONTAINER* record);
    bool IsPlaceholder() const { return !Data(0).isValid(); }

private:
    PDS_CONTAINER* m_pRecord;
};

class CLDAPTreeModel : public CPDSTreeBase {
public:
    CLDAPTreeModel(const char* startDN, QObject* parent);

    // Lists the children of record below parent: with create, as new items appended to
    // parent; without, the first child takes parent's placeholder.  Every change is
    // announced to the views before it is made.  The number of children, -1 for none or a
    // failed or cancelled listing (a failure is shown by the source).  The listing runs on a
    // worker thread behind the wait dialog (ldap_wait.h); a cancelled one changes nothing.
    int GetDirectoryContent(PDS_CONTAINER* record, CLDAPTreeItem* parent, bool create);
    // A first expansion lists the item's children (a container without any loses its
    // expander); the icon opens when the item has children.
    void ExpandItem(const QModelIndex& index);
    void CollapseItem(const QModelIndex& index);
    // The last listing was cancelled by the user.
    bool Cancelled() const { return m_bCancelled; }

private:
    CLDAPTreeItem* NewItem(PDS_CONTAINER* record);

    bool m_bCancelled;
};

class CLDAPPicker : public QDialog, public Ui::IDDContainer {
    Q_OBJECT
public:
    CLDAPPicker(const char* startDN, QWidget* parent);
    ~CLDAPPicker() override;

    // The chosen item's DN; a null string when nothing is chosen.
    QString GetFileName() const;
    CLDAPTreeModel* Model() const { return m_pModel; }
    // The first listing (of the start DN) was cancelled: nothing to choose from.
    bool Cancelled() const { return m_pModel->Cancelled(); }

public slots:
    void ItemExpanded(const QModelIndex& index);
    void ItemCollapsed(const QModelIndex& index);
    void Clicked(const QModelIndex& index);

private:
    CLDAPTreeModel* m_pModel;
    CLDAPTreeItem* m_pChosen;
};
