/*
 * Places a call either by an HTTP request to an IP phone or by handing a tel: address to the
 * desktop. For the phone, Dial checks the number and the address, builds m_oURL and lets
 * RequestNetworkRequest send it; the reply's signals then lead to error and finished, which write
 * the outcome into the form. One reply at a time is held in m_pReply, and DropReply must detach
 * the old one before another starts. m_bFailed carries a failure from ShowFailure to finished, so
 * that the closing message does not overwrite it.
 */
#include "dialing.h"

#include <QAuthenticator>
#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QProcess>
#include <QUrlQuery>

#include <string>

#include "dialingnumber.h"
#include "globals.h"
#include "strres.h"
#include "ui_dialing.h"
#include "strres_ids.h"

const char* const DIAL_USER_AGENT = "Quillbox/3.0.0";

namespace {

// A query item whose value is percent-encoded here, so that no character of it ('&', '=',
// '#', '+', '%') can be read as part of the query's syntax.
void AddEncodedItem(QUrlQuery& query, const QString& key, const QString& value)
{
    // For example "+49" goes in as "%2B49"; a bare plus could be read as a blank by the receiver.
    query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
}

}  // namespace

CDialing::CDialing(QWidget* parent)
    : QDialog(parent), m_pForm(new Ui_IDDDialing), m_bFailed(false), m_pManager(new QNetworkAccessManager),
      m_pReply(nullptr), m_nAuthAnswers(0)
{
    m_pForm->setupUi(this);
    // Redirects are not followed, so the number and the caller's own number go to no address but
    // the configured one.
    m_pManager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    connect(m_pManager, &QNetworkAccessManager::authenticationRequired, this, &CDialing::authenticationRequired);
}

CDialing::~CDialing()
{
    // The reply goes first: aborting it must not reach a slot that writes into the form.
    DropReply();
    // Frees only the form's pointer holder; the widgets are children of the dialog and go with it.
    delete m_pForm;
    delete m_pManager;
}

void CDialing::DropReply()
{
    if (!m_pReply)
        return;
    QNetworkReply* reply = m_pReply;
    // Cleared and disconnected before the abort, because abort() emits the reply's signals at
    // once: error and finished would otherwise report a failure for a request that was dropped on
    // purpose and release the reply a second time.
    m_pReply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    delete reply;
}

// Joins the particular fault with a general hint on what an address must look like.
// DIAL_ADDRESS_OK gives an empty text without the hint.
QString CDialing::AddressFaultText(DIAL_ADDRESS_FAULT fault)
{
    QString what;
    switch (fault) {
    case DIAL_ADDRESS_OK: return QString();
    case DIAL_ADDRESS_EMPTY: what = tr("No address of the phone is set."); break;
    case DIAL_ADDRESS_BLANKS: what = tr("The address holds blanks or control characters."); break;
    case DIAL_ADDRESS_SCHEME: what = tr("The address begins with a scheme such as \"http://\"."); break;
    case DIAL_ADDRESS_USER: what = tr("The address holds a user name (\"...@\")."); break;
    case DIAL_ADDRESS_PATH: what = tr("The address holds a path, a query or a fragment (\"/\", \"?\", \"#\")."); break;
    case DIAL_ADDRESS_PORT: what = tr("The port is not a number from 1 to 65535."); break;
    case DIAL_ADDRESS_HOST:
        what = tr("The host is neither a host name nor an IP address (an IPv6 address in brackets).");
        break;
    }
    return what + QLatin1Char(' ') +
           tr("The phone's address must be a host name or an IP address, with an optional port.");
}

void CDialing::Dial(const QString&, const QString& number)
{
    const DIAL_NUMBER normalised = DIAL_NormaliseNumber(number.toUtf8().toStdString(), GLB_nOwnCountryCode);
    if (normalised.letters) {
        // Dialled without its letters it would call someone else.
        ShowFailure(tr("The number holds letters, which the phone cannot dial."));
        return;
    }
    // Without digits no request is sent, and the form stays as it is.
    if (normalised.digits.empty())
        return;
    const std::string item = DIAL_NumberItem(normalised, GLB_oDialingPrefix.toUtf8().toStdString());

    std::string host;
    // -1 is QUrl's value for no explicit port; http then uses its default, 80.
    int port = -1;
    const std::string address = GLB_oIPPhoneIPAddress.toUtf8().toStdString();
    if (!DIAL_SplitPhoneAddress(address, host, port)) {
        // The split says only whether it succeeded, so the address is checked again to learn the
        // reason.
        ShowFailure(AddressFaultText(DIAL_CheckPhoneAddress(address)));
        return;
    }

    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QString::fromStdString(host));
    url.setPort(port);
    url.setPath(QStringLiteral("/command.htm"));
    QUrlQuery query;
    AddEncodedItem(query, QStringLiteral("number"), QString::fromStdString(item));
    AddEncodedItem(query, QStringLiteral("outgoing_uri"), GLB_oOwnPhoneNumber);
    url.setQuery(query);
    m_oURL = url;

    const char* start = STRRES_GetStringResource(MSGID_START_DIALING, STRRES_Global);
    m_pForm->IDCDialingInfo->setText(QString::fromUtf8(start ? start : ""));
    RequestNetworkRequest();
}

// Sends m_oURL, which must be set before. The failure mark and the count of login answers belong
// to a single request and start afresh here; a count left over would keep the stored access data
// from being offered again.
void CDialing::RequestNetworkRequest()
{
    DropReply();
    QNetworkRequest request(m_oURL);
    request.setRawHeader("User-Agent", DIAL_USER_AGENT);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_bFailed = false;
    m_nAuthAnswers = 0;
    m_pForm->IDCProgress->setValue(1);

    m_pReply = m_pManager->get(request);
    connect(m_pReply, &QNetworkReply::finished, this, &CDialing::finished);
    connect(m_pReply, &QNetworkReply::readyRead, this, &CDialing::readyRead);
    connect(m_pReply, &QNetworkReply::errorOccurred, this, &CDialing::error);
    connect(m_pReply, &QNetworkReply::redirected, this, &CDialing::redirectedToURL);
    emit PedingNetworkRequest();
}

// Puts the reason into the "could not connect" message, shows it and passes it on by signal. Also
// used for faults found before any request exists, in which case no finished follows.
void CDialing::ShowFailure(const QString& reason)
{
    const QByteArray utf8 = reason.toUtf8();
    char* text = STRRES_GetStringResourceWithOption(MSGID_COULD_NOT_CONNECT_IP, STRRES_Global, utf8.constData());
    m_pForm->IDCDialingInfo->setText(QString::fromUtf8(text ? text : ""));
    m_bFailed = true;
    emit FailedNetworkAccess(text ? text : "");
    // Released only after the signal, which is given this same buffer. If the message is missing,
    // text is null and delete[] does nothing.
    delete[] text;
}

void CDialing::error(QNetworkReply::NetworkError)
{
    // sender() is the reply only while its signal is being delivered; without one the message is
    // shown with an empty reason.
    QNetworkReply* reply = qobject_cast<QNetworkReply*>(sender());
    ShowFailure(reply ? reply->errorString() : QString());
}

void CDialing::finished()
{
    // Qt emits finished after an error too, so only the mark set by ShowFailure tells success from
    // failure here.
    if (!m_bFailed) {
        m_pForm->IDCDialingInfo->setText(tr("Phone call request completed, close this window"));
        m_pForm->IDCProgress->setValue(2);
    }
    emit FinishedNetworkRequest();
    if (m_pReply) {
        disconnect(m_pReply, nullptr, this, nullptr);
        // Deleted later, not at once, because this slot runs inside a signal of that very reply.
        m_pReply->deleteLater();
        m_pReply = nullptr;
    }
}

void CDialing::authenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator)
{
    // The stored access data are offered once; a phone that refuses them ends the request
    // with its authentication error instead of being asked again and again.
    if (reply != m_pReply || m_nAuthAnswers++ > 0)
        return;
    authenticator->setUser(GLB_oIPPhoneUserName);
    authenticator->setPassword(GLB_oIPPhonePassword);
}

// The body of the phone's answer is not read; the outcome rests on error and finished alone.
void CDialing::readyRead() {}

void CDialing::redirectedToURL(const QUrl&) {}

QUrl CDialing::TelUrl(const QString& number)
{
    const DIAL_NUMBER normalised = DIAL_NormaliseNumber(number.toUtf8().toStdString(), GLB_nOwnCountryCode);
    if (normalised.digits.empty())
        return QUrl();
    // The asterisk is exempted from the encoding and stays readable, while a "#" would become
    // "%23" instead of starting a fragment.
    return QUrl::fromEncoded("tel:" + QUrl::toPercentEncoding(QString::fromStdString(normalised.digits), "*"));
}

// True means that a handler was started, not that the call came about. A number without digits
// gives an empty address and false.
bool CDialing::DialByDesktop(const QString& number)
{
    const QUrl url = TelUrl(number);
    if (url.isEmpty())
        return false;
    if (QDesktopServices::openUrl(url))
        return true;
    // A platform plugin without desktop services of its own (offscreen, minimal): the
    // desktop's handler directly, with the address as one argument.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}
