// The virtual-folder window: while a virtual-folder connection lasts it shows the local
// folder (GLB_oVirtualFolder) that stands in for a device.  The user adds databases by a
// file dialog or by drag and drop, removes them, and sends one as the attachment of a
// prepared e-mail.  It is the device connection's VC_CONTEXT: closing it ends the
// connection (the registered disconnect callback), ending the connection closes it.
//
// Files are put into the folder so that an existing database there is replaced only by a
// complete copy (built beside it and renamed over it); a file that already is its own
// destination is left alone.
#pragma once
#include <QDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QPersistentModelIndex>
#include <QTreeView>

#include "ui_virtualfolder.h"
#include "vc.h"

class CVirtualFolder;
class QItemSelection;

// Every entry shows the database icon.
class VirtualFolderIconProv : public QFileIconProvider {
public:
    VirtualFolderIconProv();
    ~VirtualFolderIconProv() override;
    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo& info) const override;

private:
    QIcon* m_pIcon;
};

// Accepts drags of database files only.
class CFileView : public QTreeView {
    Q_OBJECT
public:
    explicit CFileView(QWidget* parent);
    ~CFileView() override;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
};

// The folder's files; a drop is checked file by file and placed by the window.
class CDirModel : public QFileSystemModel {
    Q_OBJECT
public:
    CDirModel(QObject* parent, CVirtualFolder* window);
    ~CDirModel() override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    CVirtualFolder* m_pWindow;
};

class CVirtualFolder : public QDialog, public Ui::IDDVirtualFolder, public VC_CONTEXT {
    Q_OBJECT
public:
    explicit CVirtualFolder(QWidget* parent);
    ~CVirtualFolder() override;

    // The destination in the virtual folder for a file to be put there, or an empty text to
    // refuse it: a file of the database folder asks MSGID_YOUVE_SELECTED_DATABASE_OUT, an existing destination MSGID_DATABASE_ALREADY_EXISTS_OVERWRITE (silent:
    // both refuse).  A file that is its own destination gives that destination (placing it
    // then does nothing).
    QString CheckFileName(const QString& path, bool silent, QWidget* parent);
    // Puts source at destination (copied, moved or linked): the complete file is made beside
    // the destination and renamed over it, so an existing destination is replaced only on
    // success.  A source that is the destination itself is left alone.  True on success.
    static bool PlaceFile(const QString& source, const QString& destination, Qt::DropAction action);
    // Add for one chosen file (what the file dialog of Add leads to).
    bool AddFile(const QString& path);

    // VC_CONTEXT: the device connection tells the window to close.
    void VCClose() override;

    CDirModel* m_pModel = nullptr;
    VirtualFolderIconProv* m_pIconProvider = nullptr;
    CFileView* m_pFileView = nullptr;
    QPersistentModelIndex m_oSelected;  // the selected file, invalid when none
    bool m_bAddressValid = false;

public slots:
    // Runs the disconnect callback (once per connection), then closes as a dialog does.
    void reject() override;

private slots:
    void SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void on_IDCAdd_clicked();
    void on_IDCDelete_clicked();
    void on_IDCEmail_clicked();
    void on_IDCAddress_textChanged(const QString& text);

private:
    void UpdateButtons();
};
