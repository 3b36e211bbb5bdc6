// The device folder picker: a modal dialog that shows the folder tree of the connected device
// and returns the folder the user picks.  The tree is listed lazily: the root folder when the
// dialog is made, a folder's content when the user first expands it, through the directory
// search of the device file access.
//
// The sync protocol cannot tell a folder from a file: over the network a name is taken for a
// folder when a search of "<name>/*" finds something (HALIsFolder).  "." and ".." are never
// listed, nor a name that could not be used as one part of a path.
#pragma once
#include <QDialog>
#include <QAbstractItemModel>
#include <QIcon>
#include <QList>
#include <QVariant>

#include "hal.h"
#include "ui_dirpicker.h"

// One node of the tree: a folder, a file, or the placeholder child of a folder not listed yet.
class CTreeItem {
public:
    CTreeItem(const QList<QVariant>& data, int kind, CTreeItem* parent);
    ~CTreeItem();  // deletes the children
    CTreeItem(const CTreeItem&) = delete;
    CTreeItem& operator=(const CTreeItem&) = delete;

    void AppendChild(CTreeItem* child);
    CTreeItem* Child(int row) const;  // null outside the range
    int ChildCount() const;
    int ColumnCount() const;
    QVariant Data(int column) const;  // invalid outside the range
    void SetData(const QList<QVariant>& data);
    CTreeItem* Parent() const;
    int Row() const;  // 0 for the root, -1 when not found
    // The folder path of the item: "/", the names from the topmost to the item, each
    // followed by "/"; "/" for the root.  new[] UTF-8, or null when a node on the way holds
    // no name.
    char* TraceBackToRoot() const;

    int Kind() const { return m_nKind; }
    void SetKind(int kind) { m_nKind = kind; }
    bool IsPlaceholder() const { return !Data(0).isValid(); }

private:
    QList<CTreeItem*> m_oChildren;
    QList<QVariant> m_oData;
    CTreeItem* m_pParent;
    int m_nKind;
};

class CTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // Node kinds (and their icons).
    enum : int {
        KIND_UNKNOWN = 0,
        KIND_DOCUMENT = 1,
        KIND_EXECUTABLE = 2,
        KIND_FOLDER = 3,
        KIND_FOLDER_OPEN = 4,
        KIND_PLACEHOLDER = 5,
        KINDS = 6,
    };

    // Lists the device's root folder into the first level.
    CTreeModel(u32 mode, HAL_HANDLE connection, QObject* parent);
    ~CTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Lists folder (ending with "/") under parent: append adds every entry behind the
    // children; otherwise the first entry takes the place of the placeholder.  The rows are
    // announced to the views as they come.  The number of entries added, -1 when the folder
    // cannot be listed.
    int GetDirectoryContent(const char* folder, CTreeItem* parent, bool append);

    void beginInsertRows(const QModelIndex& parent, int first, int last)
    {
        QAbstractItemModel::beginInsertRows(parent, first, last);
    }
    void endInsertRows() { QAbstractItemModel::endInsertRows(); }

    CTreeItem* ItemOf(const QModelIndex& index) const;
    QModelIndex IndexOf(CTreeItem* item) const;
    // Changes the kind (the icon) of an item and tells the views.
    void SetKind(CTreeItem* item, int kind);

private:
    CTreeItem* m_pRoot;
    QIcon m_oIcons[KINDS];
    u32 m_nMode;
    HAL_HANDLE m_pConnection;
};

class CDirPicker : public QDialog, public Ui::IDDDirPicker {
    Q_OBJECT
public:
    // Mode bits.
    enum : u32 {
        MODE_NO_FILES = 1,               // files are not listed
        MODE_FOLDERS_ONLY_CHOSEN = 2,    // files are listed but only folders can be chosen
    };

    CDirPicker(u32 mode, HAL_HANDLE connection, QWidget* parent);
    ~CDirPicker() override;

    // The chosen folder's path, a null string when nothing was chosen.
    QString GetFileName() const;

    CTreeModel* m_pModel;
    u32 m_nMode;
    CTreeItem* m_pChosen = nullptr;

private slots:
    void ItemExpanded(const QModelIndex& index);
    void ItemCollapsed(const QModelIndex& index);
    void Clicked(const QModelIndex& index);
};
