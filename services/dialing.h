// Dialling a number of a record: through the SNOM desk phone's web interface (one HTTP GET of
// "/command.htm" that tells the phone to call), shown in a small progress dialog until the
// user closes it; or through the desktop's handler of tel: addresses.
#pragma once
#include <QDialog>
#include <QNetworkReply>
#include <QUrl>

#include "dialingnumber.h"

class QAuthenticator;
class QNetworkAccessManager;
class Ui_IDDDialing;

// The User-Agent of the dial request.
extern const char* const DIAL_USER_AGENT;

class CDialing : public QDialog {
    Q_OBJECT
public:
    explicit CDialing(QWidget* parent);
    ~CDialing() override;

    // Normalises the number and sends the request to the phone of the telephony settings.
    // An empty number sends nothing; an address that is not a host with an optional port is
    // refused (shown in the dialog) before any request.  The name is not used.
    void Dial(const QString& name, const QString& number);
    // Sends the request for m_oURL.
    void RequestNetworkRequest();

    // The system's default telephony: the normalised number as a tel: address, handed to the
    // desktop's handler.  false when there is nothing to dial or no handler could be started.
    static bool DialByDesktop(const QString& number);
    // The tel: address of a number (empty when there is nothing to dial, or it holds letters).
    static QUrl TelUrl(const QString& number);
    // What is wrong with a phone address, said for the user (empty for DIAL_ADDRESS_OK).
    static QString AddressFaultText(DIAL_ADDRESS_FAULT fault);

    // The URL of the request (empty before one was built).
    const QUrl& url() const { return m_oURL; }

signals:
    void PedingNetworkRequest();
    void FinishedNetworkRequest();
    void FailedNetworkAccess(const char* text);

private slots:
    void finished();
    void error(QNetworkReply::NetworkError code);
    void authenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator);
    void readyRead();
    void redirectedToURL(const QUrl& url);

private:
    // Message MSGID_COULD_NOT_CONNECT_IP with the reason in the dialog; the request counts as failed.
    void ShowFailure(const QString& reason);
    // Lets go of the reply in flight: no signal of it reaches this dialog any more.
    void DropReply();

    Ui_IDDDialing* m_pForm;
    QUrl m_oURL;
    bool m_bFailed;
    QNetworkAccessManager* m_pManager;
    QNetworkReply* m_pReply;
    int m_nAuthAnswers;  // challenges answered for the current request
};
