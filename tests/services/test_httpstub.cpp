// The loopback HTTP stub the desk-phone and update tests talk to: routes, sequences, the
// body modes and the request record, seen through Qt's own HTTP client.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include "httpstub.h"

namespace {

using qbtest::HttpResponse;
using qbtest::HttpStub;

// What one request gave the client. The status stays 0 when no HTTP status arrived, as after a
// dropped connection, because a missing attribute converts to 0.
struct Got {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
};

// The request is asynchronous, so a local event loop runs until the reply finishes or the time is
// up. A timeout fails the expectation but still returns whatever has arrived.
Got Get(QNetworkAccessManager& manager, const QString& url, int timeoutMs = 5000)
{
    QNetworkRequest request{QUrl(url)};
    // Without the manual policy Qt may follow the redirect, and "/r" would then report the 200 of
    // "/c" in place of its own 302.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop is the timer's context object, so a timer still pending when Get returns dies with
    // it and cannot quit a loop that is gone.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    Got got;
    EXPECT_TRUE(reply->isFinished()) << url.toStdString();
    got.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    got.error = reply->error();
    got.body = reply->readAll();
    delete reply;
    return got;
}

HttpResponse WithMode(HttpResponse r, HttpResponse::Mode mode, int chunkSize, int delayMs = 5)
{
    r.mode = mode;
    r.chunkSize = chunkSize;
    r.delayMs = delayMs;
    return r;
}

TEST(HttpStub, AnswersRoutesInTurnAndRecordsEveryRequest)
{
    HttpStub stub;
    ASSERT_TRUE(stub.listen());
    stub.routeSequence("/a", {HttpResponse::basicChallenge("phone"), HttpResponse::ok("second")});
    // 5000 is no multiple of 700: seven full pieces make 4900 and a last one of 100 remains, so
    // the short end is tested too.
    stub.route("/c", WithMode(HttpResponse::ok(QByteArray(5000, 'c')), HttpResponse::Chunked, 700));
    stub.route("/s", WithMode(HttpResponse::ok("slow body"), HttpResponse::Slow, 3));
    HttpResponse drop;
    drop.mode = HttpResponse::DropRequest;
    stub.route("/drop", drop);
    stub.route("/r", HttpResponse::redirect(302, "/c"));

    QNetworkAccessManager manager;
    Got first = Get(manager, stub.url("/a?number=1&x=%26"));
    EXPECT_EQ(first.status, 401);
    Got second = Get(manager, stub.url("/a"));
    EXPECT_EQ(second.status, 200);
    EXPECT_EQ(second.body, "second");
    EXPECT_EQ(Get(manager, stub.url("/a")).body, "second");  // the last one repeats
    EXPECT_EQ(Get(manager, stub.url("/c")).body, QByteArray(5000, 'c'));
    EXPECT_EQ(Get(manager, stub.url("/s")).body, "slow body");
    EXPECT_EQ(Get(manager, stub.url("/nowhere")).status, 404);
    EXPECT_NE(Get(manager, stub.url("/drop")).error, QNetworkReply::NoError);
    EXPECT_EQ(Get(manager, stub.url("/r")).status, 302);

    ASSERT_GE(stub.requestCount(), 9);  // Qt may retry the dropped request once
    const qbtest::HttpRequest r0 = stub.requests().first();
    EXPECT_EQ(r0.method, "GET");
    EXPECT_EQ(r0.path, "/a");
    // The query is kept apart from the path and stays percent-encoded: "%26" is not turned into
    // "&".
    EXPECT_EQ(r0.query, "number=1&x=%26");
    EXPECT_FALSE(r0.header("User-Agent").isEmpty());
    EXPECT_EQ(stub.requestsFor("/a").size(), 3);
}

TEST(HttpStub, AnEndlessBodyGoesOnUntilTheClientLeaves)
{
    HttpStub stub;
    ASSERT_TRUE(stub.listen());
    stub.route("/big", WithMode(HttpResponse(), HttpResponse::Endless, 4096, 1));

    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(stub.url("/big"))));
    qint64 received = 0;
    QEventLoop loop;
    // Each call drains the buffer, so no byte counts twice. With pieces of 4096 the limit is
    // passed after 49 of them (200704 bytes); abort() then makes the reply finish, which quits the
    // loop.
    QObject::connect(reply, &QNetworkReply::readyRead, [&] {
        received += reply->readAll().size();
        if (received > 200000)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_GT(received, 200000);
    // This error shows that the client's abort ended the transfer, not the stub closing it.
    EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
    delete reply;
    // The stub learns of the disconnect only while events run, so this waits in steps of 10 ms, 50
    // at most.
    for (int i = 0; i < 50 && stub.openConnections() > 0; ++i) {
        QEventLoop wait;
        QTimer::singleShot(10, &wait, &QEventLoop::quit);
        wait.exec();
    }
    EXPECT_EQ(stub.openConnections(), 0);
}

}  // namespace
