/*
 * Serves scripted HTTP answers on the loopback address and records what clients asked. Accept
 * wraps each socket in a Connection, Read gathers input until a request is complete, Lookup picks
 * its response from the handler or the routes, and Respond writes the head and then either the
 * body at once or starts a timer that runs SendNextPiece. A connection carries one request and
 * ends in Close, which frees it. All of this runs on the event loop of the stub's thread;
 * HttpStubThread gives it a thread of its own and passes work in through call, so a test may block
 * meanwhile.
 */
#include "httpstub.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace qbtest {

namespace {

QByteArray ReasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

const int kMaxHeaderBytes = 64 * 1024;

}  // namespace

HttpResponse HttpResponse::ok(const QByteArray& body, const QByteArray& contentType)
{
    HttpResponse r;
    r.body = body;
    r.header("Content-Type", contentType);
    return r;
}

HttpResponse HttpResponse::status_(int status, const QByteArray& body)
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    return r;
}

HttpResponse HttpResponse::redirect(int status, const QByteArray& location)
{
    HttpResponse r;
    r.status = status;
    r.header("Location", location);
    return r;
}

HttpResponse HttpResponse::basicChallenge(const QByteArray& realm)
{
    HttpResponse r;
    r.status = 401;
    r.header("WWW-Authenticate", "Basic realm=\"" + realm + "\"");
    r.body = "authorisation required";
    return r;
}

// A negative announced leaves out Content-Length, so the client cannot tell from the head that the
// body has no end.
HttpResponse HttpResponse::endless(qint64 announced, int chunkSize)
{
    HttpResponse r;
    r.mode = Endless;
    r.length = announced;
    r.chunkSize = chunkSize;
    r.delayMs = 0;
    return r;
}

HttpResponse HttpResponse::generated(qint64 size, int chunkSize)
{
    HttpResponse r;
    r.mode = Generated;
    r.length = size;
    r.chunkSize = chunkSize;
    r.delayMs = 0;
    return r;
}

// A negative length sends nothing at all; otherwise the head promises length bytes and firstBytes
// are all that come.
HttpResponse HttpResponse::stall(qint64 length, const QByteArray& firstBytes)
{
    HttpResponse r;
    r.mode = Stall;
    r.length = length;
    r.body = firstBytes;
    return r;
}

// Kept in m_oConnections from Accept until Close deletes it. response is a copy, so changing the
// routes does not alter a body being sent.
struct HttpStub::Connection {
    QTcpSocket* socket = nullptr;
    QByteArray input;
    bool answered = false;
    HttpResponse response;
    qint64 sent = 0;  // body bytes sent so far
    QTimer* timer = nullptr;
};

HttpStub::HttpStub() : m_pServer(new QTcpServer(this))
{
    connect(m_pServer, &QTcpServer::newConnection, this, &HttpStub::Accept);
}

HttpStub::~HttpStub()
{
    while (!m_oConnections.isEmpty())
        Close(m_oConnections.first());
}

bool HttpStub::listen(quint16 port) { return m_pServer->listen(QHostAddress::LocalHost, port); }

quint16 HttpStub::port() const { return m_pServer->serverPort(); }

// The path goes in last, so that a %20 in it is not taken for a place marker.
QString HttpStub::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void HttpStub::route(const QByteArray& path, const HttpResponse& response) { m_oRoutes[path] = {response}; }

void HttpStub::routeSequence(const QByteArray& path, const QList<HttpResponse>& responses)
{
    m_oRoutes[path] = responses;
    // Starts again at the first response, also when the path has been served before.
    m_oServed[path] = 0;
}

void HttpStub::setHandler(std::function<HttpResponse(const HttpRequest&)> handler) { m_oHandler = std::move(handler); }

QList<HttpRequest> HttpStub::requestsFor(const QByteArray& path) const
{
    QList<HttpRequest> found;
    for (const HttpRequest& r : m_oRequests)
        if (r.path == path)
            found.append(r);
    return found;
}

int HttpStub::openConnections() const
{
    int n = 0;
    for (Connection* c : m_oConnections)
        if (c->socket->state() == QAbstractSocket::ConnectedState)
            ++n;
    return n;
}

void HttpStub::Accept()
{
    while (QTcpSocket* socket = m_pServer->nextPendingConnection()) {
        Connection* connection = new Connection;
        connection->socket = socket;
        m_oConnections.append(connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, connection] { Read(connection); });
        connect(socket, &QTcpSocket::disconnected, this, [this, connection] {
            // Closing waits for the event loop: disconnected may be emitted from inside a socket
            // call in Respond or SendNextPiece, which still use the connection. The list is
            // checked again then because the connection may have been closed meanwhile.
            if (m_oConnections.contains(connection))
                QTimer::singleShot(0, this, [this, connection] {
                    if (m_oConnections.contains(connection))
                        Close(connection);
                });
        });
    }
}

void HttpStub::Read(Connection* connection)
{
    connection->input += connection->socket->readAll();
    // Input after the request is drained and ignored, as each connection gets one answer.
    if (connection->answered)
        return;
    const int end = connection->input.indexOf("\r\n\r\n");
    if (end < 0) {
        if (connection->input.size() > kMaxHeaderBytes)
            Close(connection);
        return;
    }
    HttpRequest request;
    const QList<QByteArray> lines = connection->input.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    // A target of /a?x=1 gives path /a and query x=1; routes and requestsFor go by the path alone.
    const int q = request.target.indexOf('?');
    request.path = q < 0 ? request.target : request.target.left(q);
    request.query = q < 0 ? QByteArray() : request.target.mid(q + 1);
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const int colon = line.indexOf(':');
        // Names are stored in lower case, which the lookup of content-length below relies on.
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    const int length = request.header("content-length").toInt();
    // With the blank line found at offset 60 and a Content-Length of 5, 69 bytes must be there;
    // until then the input is kept and parsed anew at the next arrival.
    if (connection->input.size() < end + 4 + length)
        return;
    request.body = connection->input.mid(end + 4, length);
    connection->answered = true;
    m_oRequests.append(request);
    Respond(connection, request);
}

// A handler, when set, replaces the routes altogether. In a sequence the last response repeats:
// with two in the list, served runs 0, 1, 2 and picks 0, 1, 1.
HttpResponse HttpStub::Lookup(const HttpRequest& request)
{
    if (m_oHandler)
        return m_oHandler(request);
    auto found = m_oRoutes.find(request.path);
    if (found == m_oRoutes.end() || found->isEmpty())
        return HttpResponse::status_(404, "not found");
    int& served = m_oServed[request.path];
    const HttpResponse response = found->at(qMin(served, found->size() - 1));
    ++served;
    return response;
}

void HttpStub::Respond(Connection* connection, const HttpRequest& request)
{
    const HttpResponse response = Lookup(request);
    connection->response = response;
    if (response.mode == HttpResponse::DropRequest) {
        // Close deletes the connection, so nothing may touch it after this.
        Close(connection);
        return;
    }
    if (response.mode == HttpResponse::Stall && response.length < 0)
        return;  // no answer: the client waits until it gives up
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                      (response.reason.isEmpty() ? ReasonOf(response.status) : response.reason) + "\r\n";
    for (const auto& h : response.headers)
        head += h.first + ": " + h.second + "\r\n";
    switch (response.mode) {
    case HttpResponse::Chunked:
        head += "Transfer-Encoding: chunked\r\n";
        break;
    case HttpResponse::NoLength:
        break;
    case HttpResponse::Endless:
        if (response.length >= 0)
            head += "Content-Length: " + QByteArray::number(response.length) + "\r\n";
        break;
    case HttpResponse::Generated:
    case HttpResponse::Stall:
        head += "Content-Length: " + QByteArray::number(qMax<qint64>(response.length, 0)) + "\r\n";
        break;
    default:
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        break;
    }
    head += "Connection: close\r\n\r\n";
    connection->socket->write(head);
    if (request.method == "HEAD") {
        connection->socket->disconnectFromHost();
        return;
    }
    switch (response.mode) {
    case HttpResponse::Normal:
    case HttpResponse::NoLength:
        connection->socket->write(response.body);
        m_nBodyBytes += response.body.size();
        connection->socket->disconnectFromHost();
        break;
    case HttpResponse::Stall:
        connection->socket->write(response.body);
        m_nBodyBytes += response.body.size();
        break;  // and nothing more
    case HttpResponse::DropBody:
        // The head promised the full size: of 10 bytes, 5 are sent. flush comes before abort
        // because abort throws away what is still buffered.
        connection->socket->write(response.body.left(response.body.size() / 2));
        m_nBodyBytes += response.body.size() / 2;
        connection->socket->flush();
        connection->socket->abort();
        break;
    default:
        // The modes sent piece by piece. An interval of 0 fires whenever the event loop has
        // nothing else to do, so other connections are served in between.
        connection->timer = new QTimer(this);
        connection->timer->setInterval(response.mode == HttpResponse::Chunked ? 0 : response.delayMs);
        connect(connection->timer, &QTimer::timeout, this, [this, connection] { SendNextPiece(connection); });
        connection->timer->start();
        break;
    }
}

void HttpStub::SendNextPiece(Connection* connection)
{
    QTcpSocket* socket = connection->socket;
    const HttpResponse& r = connection->response;
    if (socket->state() != QAbstractSocket::ConnectedState) {
        connection->timer->stop();
        return;
    }
    if (r.mode == HttpResponse::Endless || r.mode == HttpResponse::Generated) {
        // As fast as the client takes it: a few pieces wait in the socket at most.
        if (socket->bytesToWrite() >= 4 * r.chunkSize)
            return;
        qint64 n = r.chunkSize;
        if (r.mode == HttpResponse::Generated)
            n = qMin(n, r.length - connection->sent);
        if (n > 0) {
            // Byte p of the body is 'a' + p % 26.
            static const QByteArray pattern = [] {
                // The extra 26 bytes leave room for any start offset from 0 to 25 with a full 1
                // MiB piece. After 27 bytes sent, the next piece starts at offset 1, with 'b'.
                QByteArray p((1 << 20) + 26, 0);
                for (int i = 0; i < p.size(); ++i)
                    p[i] = char('a' + i % 26);
                return p;
            }();
            QByteArray piece = pattern.mid(int(connection->sent % 26), int(qMin<qint64>(n, 1 << 20)));
            socket->write(piece);
            connection->sent += piece.size();
            m_nBodyBytes += piece.size();
        }
        if (r.mode == HttpResponse::Generated && connection->sent >= r.length) {
            connection->timer->stop();
            socket->disconnectFromHost();
        }
        return;
    }
    const QByteArray piece = r.body.mid(int(connection->sent), r.chunkSize);
    connection->sent += piece.size();
    m_nBodyBytes += piece.size();
    if (r.mode == HttpResponse::Chunked) {
        // An empty piece is skipped, as a chunk of size 0 would end the body. Sizes are
        // hexadecimal: 255 bytes go out as ff.
        if (!piece.isEmpty())
            socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        if (connection->sent >= r.body.size()) {
            socket->write("0\r\n\r\n");
            connection->timer->stop();
            socket->disconnectFromHost();
        }
        return;
    }
    socket->write(piece);
    if (connection->sent >= r.body.size()) {
        connection->timer->stop();
        socket->disconnectFromHost();
    }
}

void HttpStub::Close(Connection* connection)
{
    m_oConnections.removeOne(connection);
    ++m_nClosed;
    if (connection->timer) {
        connection->timer->stop();
        connection->timer->deleteLater();
    }
    // Signals are cut first, since abort emits disconnected and the connection is about to go. The
    // socket is freed through deleteLater because Close may run inside a signal of that very
    // socket, as it does from Read.
    connection->socket->disconnect(this);
    connection->socket->abort();
    connection->socket->deleteLater();
    delete connection;
}

HttpStubThread::HttpStubThread() : m_pThread(new QThread), m_pStub(new HttpStub)
{
    // Moving works only because the stub has no parent; its server is a child and goes along.
    m_pStub->moveToThread(m_pThread);
    m_pThread->start();
    // Blocks until the stub has tried to listen, so the result and the port are there when the
    // constructor returns. The thread must be running by then, or the wait would never end.
    call([this](HttpStub& stub) {
        m_bListening = stub.listen();
        m_nPort = stub.port();
    });
}

HttpStubThread::~HttpStubThread()
{
    HttpStub* stub = m_pStub;
    // Its sockets and timers belong to its thread: they go there.
    QMetaObject::invokeMethod(stub, [stub] { delete stub; }, Qt::BlockingQueuedConnection);
    m_pThread->quit();
    m_pThread->wait();
    delete m_pThread;
}

// The caller waits until work has run in the stub's thread, which is why work can be captured by
// reference. Calling this from that thread itself would deadlock.
void HttpStubThread::call(const std::function<void(HttpStub&)>& work)
{
    HttpStub* stub = m_pStub;
    QMetaObject::invokeMethod(stub, [stub, &work] { work(*stub); }, Qt::BlockingQueuedConnection);
}

}  // namespace qbtest
