// The update dialog: fetches the update list into the update folder, reads it, and when a
// newer version of this program is offered shows the offer without blocking; the package can
// then be downloaded into the download folder, and it or its folder opened.
//
// Files from the server are written beside their target through the replacement service of
// the operating-system layer (a file without a name while it is written, where the file system
// allows it): the list then replaces the previous list of its name; a package is put in place
// under a name that no file of the download folder has yet (" (1)", " (2)", ...) and that is
// never taken over (link(2)), so no file of the user's is ever removed or overwritten.  Names come from the last component of the address and are used only when they
// are plain names (else "index.html").
#pragma once
#include <QDialog>
#include <QNetworkReply>
#include <QUrl>

#include "osal_replace.h"
#include "ui_update.h"

class QAuthenticator;
class QFile;
class QNetworkAccessManager;
class QProgressDialog;

// The built-in address of the maker's update list (a build setting).
extern const char* const UPD_DefaultListAddress;

// The name a file from address is saved under: the last component of its path, decoded, when
// it is a plain name ([A-Za-z0-9._-], no leading dot, at most 255 bytes, not "." or ".."),
// else "index.html".
QString UPD_FileName(const QUrl& address);
// Why a redirect from one address to another is not followed (empty: it may be).
QString UPD_RedirectRefusal(const QUrl& from, const QUrl& to, int hopsSoFar);
// Whether a next-list address named by a list fetched from listAddress may replace the
// stored address of the list.
bool UPD_NextListAllowed(const QUrl& listAddress, const QUrl& next);
// The most a list and a package may hold.  A download may hold no more than the smaller of
// its announced length and this bound; one that announces more, or that the free space of
// its folder cannot take (announced, or reached while it is written, keeping
// UPD_FREE_SPACE_RESERVE free), is refused at once.  Tests make them small; zero or less
// restores the defaults (1 MiB, 1 GiB).
void UPD_SetDownloadLimits(qint64 list, qint64 package);
const int UPD_MAX_REDIRECTS = 5;
// What a download leaves free in its folder at the least.
const qint64 UPD_FREE_SPACE_RESERVE = qint64(16) << 20;
// How many bytes of a reply wait in memory at the most: the rest waits in the socket until
// the file has taken what came before.
const qint64 UPD_READ_BUFFER = qint64(256) << 10;

class CUpdate : public QDialog {
    Q_OBJECT
public:
    explicit CUpdate(QWidget* parent);
    ~CUpdate() override;

    // Starts a check against the stored list address ("UpdateXMLdownload", by default
    // defaultAddress); explicitCheck reports every outcome.  The dialog shows itself when
    // there is an offer and deletes itself when there is none.
    void CheckAndProcessUpdate(const char* defaultAddress, bool explicitCheck, bool languageInId);

    Ui::IDDUpdate& form() { return m_ui; }
    QProgressDialog* progress() const { return m_pProgress; }
    // The package downloaded last in this dialog (empty before).
    QString downloadedPackage() const { return m_oPackagePath; }
    // A download runs, or one that was stopped has not been reported yet.
    bool downloading() const { return m_pReply != nullptr || m_bEnding; }

public slots:
    void on_IDCDownload_clicked();
    void on_IDCTakeMeToDownload_clicked();
    void on_IDCOpenDownload_clicked();
    void on_IDCDontShowThis_toggled(bool checked);
    void AuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator);
    void DownLoadFinished();
    void ReadReady();
    void HeadersArrived();
    void UpdateDataReadProgress(qint64 received, qint64 total);
    void CancelDownload();

protected:
    // The offer opens centred over the window that started the check.
    void showEvent(QShowEvent* event) override;

private:
    bool DownloadFile(bool list);
    bool StartRequest();
    void CreateProgress(const char* text);
    void HideProgress();
    void CheckXML();
    // Ends the running download as failed with cause: removes the partial file and reports.
    void DownloadFailed(const QString& cause);
    // The same at the end of a reply, which goes too; a failed list ends the check.
    void FinishFailed(const QString& cause);
    // Ends a transfer that is still running with cause: the reply is aborted and let go, the
    // partial file removed, and only then, once the reply's own signal is over, the failure
    // reported.
    void StopTransfer(const QString& cause);
    // Why a download of `more` further bytes cannot go on (empty: it can).
    QString Refusal(qint64 more) const;
    // Moves the finished partial file to its name; false (and cause) when it cannot.
    bool Commit(QString* cause);
    void DropTarget();
    void ReleaseReply();
    void SetButtons(bool enabled);

    Ui::IDDUpdate m_ui;
    QProgressDialog* m_pProgress = nullptr;
    QNetworkAccessManager* m_pManager = nullptr;
    QNetworkReply* m_pReply = nullptr;
    OSAL_REPLACEMENT m_oTarget;  // the file the running download writes, made beside
    QString m_oFolder;           // where it goes
    QUrl m_oUrl;                     // the address being fetched; follows redirects
    QString m_oListFile;
    bool m_bCancelled = false;
    bool m_bListDownload = false;
    bool m_bExplicit = false;
    bool m_bLanguageInId = false;

    QString m_oFileName;     // the name the address gives the running download
    QString m_oTargetPath;   // the name the running download gets when it is complete
    QUrl m_oPackageUrl;      // the offered package's address as the list gives it
    QString m_oPackagePath;  // the package downloaded last by this dialog
    int m_nRedirects = 0;
    qint64 m_nReceived = 0;
    qint64 m_nLimit = 0;     // the most the running download may hold
    QString m_oFailure;      // set when the running download is stopped by us
    bool m_bEnding = false;  // stopped, its report still to come
    QByteArray m_oChunk;     // what one read of the reply takes
};
