// A small HTTP/1.1 server on 127.0.0.1 for the tests of the desk phone and the update check:
// a table of routes (path -> one response, or a sequence whose last entry repeats), modes for
// slow, chunked, dropped and endless bodies, and a record of every request it received.
// It runs in the thread that made it, through that thread's event loop; each response closes
// its connection.
#pragma once
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace qbtest {

struct HttpRequest {
    QByteArray method;
    QByteArray target;                  // path and query as sent
    QByteArray path;                    // the target up to '?'
    QByteArray query;                   // after '?', as sent (still encoded)
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
};

struct HttpResponse {
    enum Mode {
        Normal,       // Content-Length and the whole body at once
        Chunked,      // Transfer-Encoding: chunked, pieces of chunkSize
        Slow,         // Content-Length, then pieces of chunkSize every delayMs
        NoLength,     // no length: the body ends when the connection closes
        DropRequest,  // the connection is closed without any answer
        DropBody,     // Content-Length of the whole body, half of it sent, then closed
        Endless,      // no length, pieces of chunkSize every delayMs until the client goes
    };
    int status = 200;
    QByteArray reason;  // default from the status
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    Mode mode = Normal;
    int chunkSize = 1024;
    int delayMs = 20;

    HttpResponse& header(const QByteArray& name, const QByteArray& value)
    {
        headers.append({name, value});
        return *this;
    }
    static HttpResponse ok(const QByteArray& body, const QByteArray& contentType = "text/plain");
    static HttpResponse status_(int status, const QByteArray& body = QByteArray());
    static HttpResponse redirect(int status, const QByteArray& location);
    static HttpResponse basicChallenge(const QByteArray& realm);
};

class HttpStub : public QObject {
    Q_OBJECT
public:
    HttpStub();
    ~HttpStub() override;

    // Listens on 127.0.0.1 at a free port (or the given one); false when it cannot.
    bool listen(quint16 port = 0);
    quint16 port() const;
    // "http://127.0.0.1:<port>" followed by path.
    QString url(const QString& path = QString()) const;

    // The response for a path (the target without its query).  Unknown paths get 404.
    void route(const QByteArray& path, const HttpResponse& response);
    // Responses in turn for a path; the last one repeats.
    void routeSequence(const QByteArray& path, const QList<HttpResponse>& responses);
    // Decides every response itself (routes are then not used).
    void setHandler(std::function<HttpResponse(const HttpRequest&)> handler);

    QList<HttpRequest> requests() const { return m_oRequests; }
    QList<HttpRequest> requestsFor(const QByteArray& path) const;
    int requestCount() const { return m_oRequests.size(); }
    void clearRequests() { m_oRequests.clear(); }
    // Connections the stub has open at the moment (a client that went away is not counted).
    int openConnections() const;

private:
    struct Connection;
    void Accept();
    void Read(Connection* connection);
    void Respond(Connection* connection, const HttpRequest& request);
    void SendNextPiece(Connection* connection);
    void Close(Connection* connection);
    HttpResponse Lookup(const HttpRequest& request);

    QTcpServer* m_pServer;
    QMap<QByteArray, QList<HttpResponse>> m_oRoutes;
    QMap<QByteArray, int> m_oServed;
    std::function<HttpResponse(const HttpRequest&)> m_oHandler;
    QList<HttpRequest> m_oRequests;
    QList<Connection*> m_oConnections;
};

}  // namespace qbtest
