#include "update.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QProgressDialog>
#include <QSettings>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "authentication.h"
#include "fittexts.h"
#include "globals.h"
#include "osal.h"
#include "osal_replace.h"
#include "strres.h"
#include "updatelist.h"
#include "windowplace.h"
#include "strres_ids.h"

#ifndef QB_UPDATE_LIST_URL
#error "QB_UPDATE_LIST_URL (the built-in address of the update list) is set by the build"
#endif
const char* const UPD_DefaultListAddress = QB_UPDATE_LIST_URL;

namespace {

const qint64 kListLimit = 1 << 20;
const qint64 kPackageLimit = qint64(1) << 30;
const int kChunk = 64 * 1024;  // one read of the reply
qint64 g_nListLimit = kListLimit;
qint64 g_nPackageLimit = kPackageLimit;
const int kMaxNumbered = 1000;
const int kMaxNameBytes = 255;

// Causes and states of our own, translated in the update dialog's context.
const char kTooManyRedirects[] = QT_TRANSLATE_NOOP("CUpdate", "too many redirections");
const char kRedirectNotHttp[] =
    QT_TRANSLATE_NOOP("CUpdate", "redirection to an address that is neither http nor https");
const char kRedirectToHttp[] = QT_TRANSLATE_NOOP("CUpdate", "redirection from https to http");
const char kNotStarted[] = QT_TRANSLATE_NOOP("CUpdate", "the request could not be started");
const char kNotHttp[] = QT_TRANSLATE_NOOP("CUpdate", "the address is neither http nor https");
const char kListTooLarge[] = QT_TRANSLATE_NOOP("CUpdate", "the update list is larger than %1 bytes");
const char kPackageTooLarge[] = QT_TRANSLATE_NOOP("CUpdate", "the package is larger than %1 bytes");
const char kNoRoom[] =
    QT_TRANSLATE_NOOP("CUpdate", "the folder %1 has not enough free space for the download");
const char kPackageGone[] = QT_TRANSLATE_NOOP("CUpdate", "The downloaded package is no longer in the download folder.");

QString Tr(const char* text) { return QCoreApplication::translate("CUpdate", text); }

bool IsPlainName(const QByteArray& name)
{
    if (name.isEmpty() || name.size() > kMaxNameBytes || name.startsWith('.'))
        return false;
    for (char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

// name for n = 0, else the name with " (n)" before its extension; cut so that it still fits
// into a directory entry.
QString Numbered(const QString& name, int n)
{
    QString stem = name;
    QString extension;
    const int dot = name.lastIndexOf('.');
    if (dot > 0) {
        stem = name.left(dot);
        extension = name.mid(dot);
        if (stem.size() > 4 && stem.endsWith(QLatin1String(".tar"), Qt::CaseInsensitive)) {
            extension.prepend(stem.right(4));
            stem.chop(4);
        }
    }
    const QString mark = n ? QStringLiteral(" (%1)").arg(n) : QString();
    int room = kMaxNameBytes - mark.size() - extension.size();
    if (room < 1) {
        stem = name;
        extension.clear();
        room = kMaxNameBytes - mark.size();
    }
    if (stem.size() > room)
        stem.truncate(room);
    return stem + mark + extension;
}

// A message of the active table with its "%s" filled in.
QString MessageText(u32 id, const char* argument = nullptr)
{
    char* text = STRRES_GetStringResourceWithOption(id, STRRES_Global, argument);
    const QString message = QString::fromUtf8(text);
    delete[] text;
    return message;
}

// Neither a file nor a link (a dangling one too) of that path.
bool IsFree(const QString& path)
{
    const QFileInfo info(path);
    return !info.exists() && !info.isSymLink();
}

// The text of an address as it may be shown: without its password.
QByteArray Shown(const QUrl& address) { return address.toDisplayString(QUrl::RemovePassword).toUtf8(); }

// A text about an address (an error of the network layer) without the address's password.
QString WithoutPassword(QString text, const QUrl& address)
{
    if (address.password().isEmpty())
        return text;
    for (QUrl::ComponentFormattingOptions form : {QUrl::PrettyDecoded, QUrl::FullyEncoded, QUrl::FullyDecoded})
        text.replace(QLatin1Char(':') + address.password(form) + QLatin1Char('@'), QStringLiteral("@"));
    return text;
}

bool IsHttp(const QUrl& address)
{
    const QString scheme = address.scheme().toLower();
    return address.isValid() && !address.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// The system's text for an errno.
QString ErrnoText(int error) { return QString::fromLocal8Bit(strerror(error ? error : EIO)); }

// Opens a local file or folder with the desktop's handler for it.
void OpenLocal(const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

}  // namespace

QString UPD_FileName(const QUrl& address)
{
    const QByteArray path = address.path(QUrl::FullyEncoded).toLatin1();
    const QByteArray name = QByteArray::fromPercentEncoding(path.mid(path.lastIndexOf('/') + 1));
    return IsPlainName(name) ? QString::fromLatin1(name) : QStringLiteral("index.html");
}

QString UPD_RedirectRefusal(const QUrl& from, const QUrl& to, int hopsSoFar)
{
    if (hopsSoFar >= UPD_MAX_REDIRECTS)
        return Tr(kTooManyRedirects);
    if (!IsHttp(to))
        return Tr(kRedirectNotHttp);
    if (from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
        to.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0)
        return Tr(kRedirectToHttp);
    return QString();
}

bool UPD_NextListAllowed(const QUrl& listAddress, const QUrl& next)
{
    if (!IsHttp(next))
        return false;
    if (next.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return true;
    return next.host().compare(listAddress.host(), Qt::CaseInsensitive) == 0;
}

void UPD_SetDownloadLimits(qint64 list, qint64 package)
{
    g_nListLimit = list > 0 ? list : kListLimit;
    g_nPackageLimit = package > 0 ? package : kPackageLimit;
}

CUpdate::CUpdate(QWidget* parent) : QDialog(parent)
{
    m_ui.setupUi(this);
    m_pManager = new QNetworkAccessManager(this);
    connect(m_pManager, &QNetworkAccessManager::authenticationRequired, this, &CUpdate::AuthenticationRequired);
    adjustSize();
    // The offer is filled in after this, just before the dialog shows.
    GLB_FitWrappedTextsOnShow(this);
}

CUpdate::~CUpdate()
{
    // Closed while a download runs: it ends here, and its partial file goes with it.
    if (m_pReply) {
        m_pReply->disconnect(this);
        m_pReply->abort();
    }
    DropTarget();
    delete m_pManager;
    m_pManager = nullptr;
    m_pReply = nullptr;
    delete m_pProgress;
}

void CUpdate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    SVC_CentreOver(this, parentWidget());
}

void CUpdate::CheckAndProcessUpdate(const char* defaultAddress, bool explicitCheck, bool languageInId)
{
    m_bExplicit = explicitCheck;
    m_oUrl = QUrl(QSettings().value("UpdateXMLdownload", QString::fromUtf8(defaultAddress)).toString());
    m_bLanguageInId = languageInId;
    if (!DownloadFile(true))
        deleteLater();
}

bool CUpdate::DownloadFile(bool list)
{
    m_bListDownload = list;
    m_nRedirects = 0;
    m_nReceived = 0;
    m_nLimit = list ? g_nListLimit : g_nPackageLimit;
    m_oFailure.clear();
    m_oFileName = UPD_FileName(m_oUrl);
    const QString& name = m_oFileName;
    const QString folder = list ? GLB_oSWUpdateStorage : GLB_oSWDownloadFolder;
    // The update folder is ours: the new list replaces the old one once it is complete.  The
    // download folder is the user's: the package takes a name no file there has (the commit
    // makes sure of it again).  Until then the file is made beside, through the replacement
    // service.
    m_oTargetPath.clear();
    for (int n = 0; n < (list ? 1 : kMaxNumbered) && m_oTargetPath.isEmpty(); ++n) {
        const QString candidate = folder + (list ? name : Numbered(name, n));
        if (list || IsFree(candidate))
            m_oTargetPath = candidate;
    }
    m_oFolder = folder;
    const QByteArray where = QFile::encodeName(folder);
    if (m_oTargetPath.isEmpty() || !OSAL_BeginReplacementIn(where.constData(), m_oTarget)) {
        const QString cause = ErrnoText(m_oTargetPath.isEmpty() ? EEXIST : m_oTarget.error);
        DropTarget();
        if (!list || m_bExplicit)
            DownloadFailed(cause);
        return false;
    }
    if (list) {
        m_oListFile = m_oTargetPath;
    } else {
        CreateProgress(Shown(m_oUrl).constData());
        SetButtons(false);
    }
    m_bCancelled = false;
    if (!StartRequest()) {
        const QString cause = Tr(IsHttp(m_oUrl) ? kNotStarted : kNotHttp);
        DropTarget();
        if (!list || m_bExplicit)
            DownloadFailed(cause);
        return false;
    }
    return true;
}

bool CUpdate::StartRequest()
{
    if (!IsHttp(m_oUrl))
        return false;
    QNetworkRequest request(m_oUrl);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_pReply = m_pManager->get(request);
    if (!m_pReply)
        return false;
    // The reply holds this much at the most; the file takes it as it comes.
    m_pReply->setReadBufferSize(UPD_READ_BUFFER);
    connect(m_pReply, &QNetworkReply::finished, this, &CUpdate::DownLoadFinished);
    connect(m_pReply, &QNetworkReply::readyRead, this, &CUpdate::ReadReady);
    connect(m_pReply, &QNetworkReply::metaDataChanged, this, &CUpdate::HeadersArrived);
    connect(m_pReply, &QNetworkReply::downloadProgress, this, &CUpdate::UpdateDataReadProgress);
    connect(m_pReply, &QNetworkReply::errorOccurred, this, [this] {
        // An error page is not the file: nothing more of this reply is written.
        if (m_oFailure.isEmpty() && m_pReply)
            m_oFailure = m_pReply->errorString();
    });
    return true;
}

void CUpdate::HeadersArrived()
{
    if (!m_pReply || m_bCancelled || !m_oFailure.isEmpty())
        return;
    bool known = false;
    const qint64 announced = m_pReply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (!known || announced < 0)
        return;
    const qint64 bound = m_bListDownload ? g_nListLimit : g_nPackageLimit;
    m_nLimit = qMin(announced, bound);
    QString refusal;
    if (announced > bound)
        refusal = Tr(m_bListDownload ? kListTooLarge : kPackageTooLarge).arg(bound);
    else
        refusal = Refusal(announced - m_nReceived);
    if (!refusal.isEmpty())
        StopTransfer(refusal);
}

QString CUpdate::Refusal(qint64 more) const
{
    if (!m_oTarget.file)
        return QString();
    const long long space = OSAL_FreeSpace(QFile::encodeName(m_oFolder).constData());
    if (space >= 0 && space - more < UPD_FREE_SPACE_RESERVE)
        return Tr(kNoRoom).arg(QDir::toNativeSeparators(QDir::cleanPath(m_oFolder)));
    return QString();
}

void CUpdate::ReadReady()
{
    if (!m_pReply || !m_oTarget.file || m_bCancelled)
        return;
    if (!m_oFailure.isEmpty()) {
        // An error page is not the file: the transfer ends here.
        StopTransfer(m_oFailure);
        return;
    }
    if (m_oChunk.size() != kChunk)
        m_oChunk.resize(kChunk);
    // Piece by piece into the file: no more than the reply's buffer is ever held.
    while (m_pReply && m_pReply->bytesAvailable() > 0) {
        const qint64 n = m_pReply->read(m_oChunk.data(), kChunk);
        if (n <= 0)
            break;
        if (m_nReceived + n > m_nLimit) {
            const qint64 bound = m_bListDownload ? g_nListLimit : g_nPackageLimit;
            StopTransfer(Tr(m_bListDownload ? kListTooLarge : kPackageTooLarge).arg(qMin(bound, m_nLimit)));
            return;
        }
        const QString refusal = Refusal(n);
        if (!refusal.isEmpty()) {
            StopTransfer(refusal);
            return;
        }
        if (!OSAL_WriteReplacement(m_oTarget, m_oChunk.constData(), size_t(n))) {
            StopTransfer(ErrnoText(m_oTarget.error));
            return;
        }
        m_nReceived += n;
    }
}

void CUpdate::StopTransfer(const QString& cause)
{
    m_oFailure = cause;
    QNetworkReply* reply = m_pReply;
    m_pReply = nullptr;
    m_bEnding = true;
    if (reply) {
        // Nothing of ours runs inside abort(): the reply ends here, its buffer goes with it.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    DropTarget();
    if (!m_bListDownload)
        HideProgress();
    // The report may open a box with an event loop of its own: it waits until the reply's
    // signal has returned and the reply is gone.
    QPointer<QNetworkReply> dying(reply);
    QMetaObject::invokeMethod(
        this,
        [this, dying, cause] {
            delete dying.data();
            m_bEnding = false;
            DownloadFailed(cause);
            if (m_bListDownload)
                deleteLater();  // no list, no check
        },
        Qt::QueuedConnection);
}

void CUpdate::CreateProgress(const char* text)
{
    if (!m_pProgress) {
        m_pProgress = new QProgressDialog(this);
        connect(m_pProgress, &QProgressDialog::canceled, this, &CUpdate::CancelDownload);
        m_pProgress->setWindowTitle(tr("HTTP Download"));
    }
    m_pProgress->reset();
    m_pProgress->setLabelText(MessageText(MSGID_DOWNLOADING, text));
}

void CUpdate::HideProgress()
{
    if (!m_pProgress)
        return;
    // Back to its start for the next download.
    m_pProgress->reset();
    m_pProgress->hide();
}

void CUpdate::UpdateDataReadProgress(qint64 received, qint64 total)
{
    if (m_bListDownload || m_bCancelled || !m_pProgress)
        return;
    if (total <= 0) {
        m_pProgress->setRange(0, 0);  // the size is not known: busy
        return;
    }
    // The dialog counts in int: large packages are shown in KiB.
    const int shift = total > std::numeric_limits<int>::max() ? 10 : 0;
    m_pProgress->setMaximum(int(total >> shift));
    m_pProgress->setValue(int(qMin(received, total) >> shift));
}

void CUpdate::CancelDownload()
{
    if (!m_pReply || m_bListDownload || m_bCancelled)
        return;
    m_ui.IDCStatus->setText(MessageText(MSGID_DOWNLOAD_CANCELED));
    m_bCancelled = true;
    SetButtons(true);
    // abort() finishes the reply at once: DownLoadFinished cleans up, nothing here after it.
    m_pReply->abort();
}

void CUpdate::DownLoadFinished()
{
    QNetworkReply* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply || reply != m_pReply)
        return;
    if (m_bCancelled) {
        DropTarget();
        ReleaseReply();
        HideProgress();
        return;
    }
    if (!m_bListDownload)
        HideProgress();
    const QVariant target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (reply->error() == QNetworkReply::NoError && m_oFailure.isEmpty() && target.isValid()) {
        const QUrl next = m_oUrl.resolved(target.toUrl());
        const QString refusal = UPD_RedirectRefusal(m_oUrl, next, m_nRedirects);
        if (!refusal.isEmpty()) {
            FinishFailed(refusal);
            return;
        }
        bool follow = m_bListDownload;
        if (!follow) {
            const QByteArray shown = Shown(next);
            const u32 flags = OSAL_KIND_QUESTION | OSAL_BTN_YES | OSAL_BTN_NO;
            follow = OSAL_Query(STRRES_Global, MSGID_ACCEPT_REDIRECTION, shown.constData(), flags) == OSAL_BTN_YES;
        }
        if (follow) {
            ++m_nRedirects;
            m_oUrl = next;
            ReleaseReply();
            m_nReceived = 0;
            m_nLimit = m_bListDownload ? g_nListLimit : g_nPackageLimit;
            // What the redirect's reply brought is not the file: a new one begins.
            const QByteArray where = QFile::encodeName(m_oFolder);
            if (!OSAL_BeginReplacementIn(where.constData(), m_oTarget)) {
                FinishFailed(ErrnoText(m_oTarget.error));
                return;
            }
            if (StartRequest())
                return;
            FinishFailed(Tr(kNotStarted));
            return;
        }
        // Declined: the download ends, and so does its partial file.
        DropTarget();
        m_ui.IDCStatus->setText(MessageText(MSGID_DOWNLOAD_CANCELED));
        SetButtons(true);
        ReleaseReply();
        return;
    }
    QString cause;
    const bool ok = reply->error() == QNetworkReply::NoError && m_oFailure.isEmpty() && Commit(&cause);
    if (!ok) {
        FinishFailed(!m_oFailure.isEmpty() ? m_oFailure : !cause.isEmpty() ? cause : reply->errorString());
        return;
    }
    ReleaseReply();
    if (m_bListDownload) {
        CheckXML();
        return;
    }
    m_oPackagePath = m_oTargetPath;
    const QByteArray name = QFileInfo(m_oPackagePath).fileName().toUtf8();
    m_ui.IDCStatus->setText(MessageText(MSGID_DOWNLOAD_COMPLETE, name.constData()));
    SetButtons(true);
    m_ui.IDCTakeMeToDownload->setEnabled(true);
    m_ui.IDCOpenDownload->setEnabled(true);
}

bool CUpdate::Commit(QString* cause)
{
    if (!m_oTarget.file)
        return false;
    if (m_bListDownload) {
        // The previous list is replaced in one step.
        if (OSAL_CommitReplacement(m_oTarget, QFile::encodeName(m_oTargetPath).constData()))
            return true;
        *cause = ErrnoText(m_oTarget.error);
        DropTarget();
        return false;
    }
    // Never over a file of the user's: a name taken meanwhile moves on to the next one.
    for (int n = 0; n < kMaxNumbered; ++n) {
        if (n > 0)
            m_oTargetPath = m_oFolder + Numbered(m_oFileName, n);
        if (!IsFree(m_oTargetPath))
            continue;
        if (OSAL_CommitReplacementAsNew(m_oTarget, QFile::encodeName(m_oTargetPath).constData()))
            return true;
        if (!m_oTarget.file)
            break;  // failed for another reason than the name
    }
    *cause = ErrnoText(m_oTarget.file ? EEXIST : m_oTarget.error);
    DropTarget();
    return false;
}

void CUpdate::DownloadFailed(const QString& cause)
{
    DropTarget();
    const QByteArray text = WithoutPassword(cause, m_oUrl).toUtf8();
    if (!m_bListDownload) {
        m_ui.IDCStatus->setText(MessageText(MSGID_DOWNLOAD_FAILED_CAUSE, text.constData()));
        SetButtons(true);
    }
    // A package the user asked for always reports; the list only in a check asked for.
    if (!m_bListDownload || m_bExplicit)
        OSAL_Report(STRRES_Global, MSGID_DOWNLOAD_FAILED_CAUSE, text.constData(), OSAL_KIND_CRITICAL | OSAL_BTN_OK);
}

void CUpdate::FinishFailed(const QString& cause)
{
    // The reply and its file go before the report, which may wait for the user.
    ReleaseReply();
    DownloadFailed(cause);
    if (m_bListDownload)
        deleteLater();  // no list, no check
}

void CUpdate::DropTarget()
{
    // Closed and gone: nothing of a download that did not end well stays.
    OSAL_DiscardReplacement(m_oTarget);
}

void CUpdate::ReleaseReply()
{
    if (!m_pReply)
        return;
    m_pReply->disconnect(this);
    m_pReply->deleteLater();
    m_pReply = nullptr;
}

void CUpdate::SetButtons(bool enabled)
{
    m_ui.IDCDownload->setEnabled(enabled);
    m_ui.cancelButton->setEnabled(enabled);
}

void CUpdate::CheckXML()
{
    UpdateListXML handler;
    QFile file(m_oListFile);
    int result = UPDT_UNREADABLE;
    if (file.open(QIODevice::ReadOnly) && UPDT_Parse(handler, file)) {
        // The next list's address counts whatever this check finds.
        if (handler.m_pXMLURL && strlen(handler.m_pXMLURL) > 10) {
            const QUrl next(QString::fromUtf8(handler.m_pXMLURL), QUrl::StrictMode);
            if (UPD_NextListAllowed(m_oUrl, next))
                QSettings().setValue("UpdateXMLdownload", next.toString(QUrl::RemoveUserInfo));
        }
        const QString ownId = UPDT_ProductIdText(APP_Product.productId, m_bLanguageInId, STRRES_nLanguage);
        const UPDT_DECISION decision =
            UPDT_Decide(handler, ownId, APP_Product.version, STRRES_nLanguage, m_bExplicit,
                        [](const QString& version) { return QSettings().value(version, 0).toInt() == 1; });
        result = decision.result;
        if (result == UPDT_OFFER) {
            const UPDT_XMLPRODUCT* product = decision.product;
            u32 own[4] = {APP_Product.version[0], APP_Product.version[1], APP_Product.version[2],
                          APP_Product.version[3]};
            m_oPackageUrl = QUrl(QString::fromUtf8(product->url ? product->url : ""));
            m_ui.IDCURL->setText(m_oPackageUrl.toDisplayString(QUrl::RemovePassword));
            m_ui.IDCURL->setCursorPosition(0);
            m_ui.IDCOldVersion->setText(UPDT_VersionText(own));
            m_ui.IDCNewVersion->setText(UPDT_VersionText(product->version));
            m_ui.IDCDate->setText(QString::fromUtf8(product->date ? product->date : ""));
            m_ui.IDCSize->setText(QString::fromUtf8(product->size ? product->size : ""));
            m_ui.IDCProduct->setText(QString::fromLatin1(product->productid));
            m_ui.IDCFeatures->setText(QString::fromUtf8(decision.feature->text));
        }
    }
    file.close();
    if (result == UPDT_OFFER) {
        show();
        return;
    }
    if (m_bExplicit) {
        const u32 id = result == UPDT_NOTNEWER ? MSGID_SOFTWARE_UP_DATE : result == UPDT_NOPRODUCT ? MSGID_NOT_UPDATE_FOUND_PRODUCT : MSGID_COULD_NOT_CHECK_SOFTWARE;
        OSAL_Report(STRRES_Global, id, nullptr, OSAL_BTN_OK);
    }
    deleteLater();
}

void CUpdate::on_IDCDownload_clicked()
{
    m_oUrl = m_oPackageUrl;
    DownloadFile(false);
}

void CUpdate::on_IDCTakeMeToDownload_clicked() { OpenLocal(GLB_oSWDownloadFolder); }

void CUpdate::on_IDCOpenDownload_clicked()
{
    // Only a package this dialog downloaded, and only while it is still there.
    if (m_oPackagePath.isEmpty() || !QFileInfo(m_oPackagePath).isFile()) {
        m_ui.IDCOpenDownload->setEnabled(false);
        m_ui.IDCStatus->setText(Tr(kPackageGone));
        return;
    }
    OpenLocal(m_oPackagePath);
}

void CUpdate::on_IDCDontShowThis_toggled(bool checked)
{
    QSettings().setValue(m_ui.IDCNewVersion->text(), checked ? 1 : 0);
}

void CUpdate::AuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator)
{
    // A check nobody asked for never interrupts with a prompt: it fails quietly.
    if (m_bListDownload && !m_bExplicit)
        return;
    QPointer<QNetworkReply> alive(reply);
    // Over the window the user sees: this dialog once it shows an offer, else (the list of a
    // check) the window that started the check.
    QWidget* over = isVisible() || !parentWidget() ? static_cast<QWidget*>(this) : parentWidget()->window();
    CAuthentication* prompt = new CAuthentication(over);
    prompt->IDCSite->setText(tr("%1 at %2").arg(authenticator->realm(), m_oUrl.host()));
    prompt->IDCUser->setText(m_oUrl.userName());
    prompt->IDCPassword->setText(m_oUrl.password());
    const int answer = prompt->exec();
    if (answer == QDialog::Accepted && alive) {
        authenticator->setUser(prompt->IDCUser->text());
        authenticator->setPassword(prompt->IDCPassword->text());
    }
    delete prompt;
}
