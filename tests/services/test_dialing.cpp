// Dialling: the number normalisation and the address check, and the dial request against a
// desk-phone stub of our own on 127.0.0.1 (exactly one GET, its items, authentication,
// redirects, errors, and closing while the phone is slow).
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>
#include <QUrlQuery>

#include <memory>
#include <string>

#include "dialing.h"
#include "dialingnumber.h"
#include "globals.h"
#include "httpstub.h"
#include "strres.h"
#include "test_phone_globals.h"

namespace {

using qbtest::HttpResponse;
using qbtest::HttpStub;

// Waits in a local event loop, so network replies, timers and queued signals are still handled. A
// plain sleep would hold up the very events the tests wait for.
void Pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QString Message(u32 id) { return QString::fromUtf8(STRRES_GetStringResource(id, STRRES_Global)); }
// Builds the full failure text from message 796. Tests use Failure("") as the fixed beginning,
// which works only while the placeholder ends the message.
QString Failure(const QString& reason) { return Message(796).replace("%s", reason); }

// A dialog dialling through the stub with the access data of a test phone.
class Dialing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Listening comes first because the port used in the telephony settings is known only
        // afterwards. The fatal check keeps the test body from running without a stub.
        ASSERT_TRUE(stub.listen());
        stub.route("/command.htm", HttpResponse::ok("<html>ok</html>", "text/html"));
        // The blanks around and inside " p w " are deliberate test data: the authentication test
        // expects them to arrive unchanged.
        phonetest::SetTelephony({2, QString("127.0.0.1:%1").arg(stub.port()), "desk", " p w ", "0", "4711", 49});
    }
    // The settings are globals that some tests overwrite, so they are reset after each test.
    void TearDown() override { phonetest::SetTelephony({}); }

    // Dials and waits (at most 10 s) until the reply has ended.
    void DialAndWait(const QString& number)
    {
        // Each call uses a fresh dialog and destroys the previous one. The new one stays alive
        // after the call so that Info() and Progress() can read it.
        dialog.reset(new CDialing(nullptr));
        // The connections are made before Dial() because it can emit signals before it returns: a
        // refused number reports its failure without any waiting.
        QObject::connect(dialog.get(), &CDialing::PedingNetworkRequest, [this] { ++sent; });
        QObject::connect(dialog.get(), &CDialing::FinishedNetworkRequest, [this] { ++ended; });
        // The text arrives as a bare pointer and is converted at once, so nothing depends on how
        // long it stays valid.
        QObject::connect(dialog.get(), &CDialing::FailedNetworkAccess, [this](const char* text) {
            failures << QString::fromUtf8(text);
        });
        dialog->Dial("Anna Example", number);
        // 1000 rounds of 10 ms make the 10 seconds. If nothing was sent, both counters are equal
        // and the loop is skipped.
        for (int i = 0; i < 1000 && sent > ended; ++i)
            Pause(10);
        EXPECT_EQ(sent, ended) << "the request did not end";
    }
    // The widget is found by its object name, so renaming it in the dialog gives a null pointer
    // here. A dialog must have been created before.
    QString Info() const { return dialog->findChild<QLabel*>("IDCDialingInfo")->text(); }
    // The tests expect 0 when no request was started, 1 when it failed and 2 when it completed.
    int Progress() const { return dialog->findChild<QProgressBar*>("IDCProgress")->value(); }

    HttpStub stub;
    // Declared after the stub and therefore destroyed before it, so the dialog is gone by the time
    // the server closes.
    std::unique_ptr<CDialing> dialog;
    // sent and ended add up over all dials of a test and are not reset between them, so a single
    // check at the end covers every dial.
    int sent = 0;
    int ended = 0;
    QStringList failures;
};

}  // namespace

TEST(DialNumber, NormalisationForTheOwnCountryAndThePrefix)
{
    struct Case {
        const char* number;
        unsigned country;
        const char* prefix;
        // The complete expected item, outside-line prefix included.
        const char* item;
        bool letters;  // refused: it holds letters
    };
    // "+49 (30) 123-45" loses its own country code, gains the national 0 and then the prefix: 0 +
    // 0 + 3012345. "+33 1 23 45" keeps its code, with the plus written as 00: 0 + 00 + 3312345.
    // Length decides whether a number without a leading 0 is an extension: five characters get no
    // prefix, seven do. With own code 0, "+0 30 12" starts with "000", which is replaced by a
    // single 0.
    const Case cases[] = {
        {"+49 (30) 123-45", 49, "0", "003012345", false},  // own country: a national number, behind the prefix
        {"+33 1 23 45", 49, "0", "0003312345", false},     // another country stays international
        {"0049 89 12", 49, "0", "008912", false},
        {"030 123 45", 49, "0", "003012345", false},       // begins with 0
        {"234", 49, "0", "234", false},                    // an extension: no prefix
        {"23 45", 49, "0", "2345", false},
        {"234 567", 49, "0", "0234567", false},            // 7 characters counted with the blank
        {"12 34", 49, "0", "1234", false},                 // 5 characters
        {"  +49\t 30   12 ", 49, "0", "003012", false},    // white space trimmed and made single blanks
        {"+0 30 12", 0, "0", "003012", false},             // own code 0: "000"
        {"+0012345", 0, "0", "00012345", false},
        {"030 123 45", 49, "9", "903012345", false},
        {"030 123 45", 49, "", "03012345", false},
        {"12&=1#+%41", 49, "0", "0121#41", false},        // what a phone does not dial is dropped
        {"*31#", 49, "0", "*31#", false},
        {"030/12 34-5", 49, "0", "003012345", false},
        {"", 49, "0", "", false},
        {"   ", 49, "0", "", false},
        {"()- ", 49, "0", "", false},
        // The trunk zero written behind a country code is not dialled.
        {"+49 (0)30 1234-567", 49, "0", "00301234567", false},
        {"+49(0)30 1234-567", 49, "0", "00301234567", false},
        {"0049 (0)89 12", 49, "0", "008912", false},
        {"+33 (0)1 23 45", 49, "0", "0003312345", false},
        {"+49 (0) 30 12", 49, "0", "003012", false},
        {"030 (0)12 34", 49, "0", "003001234", false},  // not international: kept
        // An extension after a blank ends the number.
        {"+49 30 12345 ext. 7", 49, "0", "003012345", false},
        {"030 12345 x 7", 49, "0", "003012345", false},
        {"030 12345 X7", 49, "0", "003012345", false},
        {"030 12345 Durchwahl: 7-8", 49, "0", "003012345", false},
        {"030 12345 EXTENSION 77", 49, "0", "003012345", false},
        // Any other letters: refused, never dialled without them.
        {"0800-FLOWERS", 49, "0", "", true},
        {"030 12345x7", 49, "0", "", true},
        {"030 12345 ext", 49, "0", "", true},
        {"030 12345 ext. 7 please", 49, "0", "", true},
        {"12&x=1#+%41", 49, "0", "", true},
        {"Tel. 030/12 34-5", 49, "0", "", true},
        {"call me", 49, "0", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(DIAL_NumberItem(c.number, c.country, c.prefix), c.item);
        // An empty number and a refused one both give an empty item; only the letters flag tells
        // them apart.
        const DIAL_NUMBER n = DIAL_NormaliseNumber(c.number, c.country);
        EXPECT_EQ(n.letters, c.letters);
        if (c.letters) {
            // No partial digits may remain, or a caller that ignores the flag could dial a wrong
            // number.
            EXPECT_TRUE(n.digits.empty());
        }
    }
}

TEST(DialNumber, ThePhoneAddressIsAHostWithAnOptionalPort)
{
    struct Good {
        const char* address;
        const char* host;
        // -1 stands for an address without a port.
        int port;
    };
    // Brackets are removed from an IPv6 host, and upper and lower case are kept as written.
    const Good good[] = {
        {"192.168.1.20", "192.168.1.20", -1}, {"192.168.1.20:8080", "192.168.1.20", 8080},
        {"snom.local", "snom.local", -1},     {"desk-phone:80", "desk-phone", 80},
        {"localhost:65535", "localhost", 65535}, {"[::1]:8080", "::1", 8080},
        {"[fe80::1]", "fe80::1", -1},         {"PHONE7.example.org", "PHONE7.example.org", -1},
    };
    for (const Good& g : good) {
        SCOPED_TRACE(g.address);
        std::string host;
        // Starts at a value no row expects, so even the -1 must really have been written.
        int port = 0;
        ASSERT_TRUE(DIAL_SplitPhoneAddress(g.address, host, port));
        EXPECT_EQ(host, g.host);
        EXPECT_EQ(port, g.port);
    }
    // Covers URL parts around the host (scheme, user, path, query, fragment), ports outside 1 to
    // 65535 or not numeric, IPv6 without complete brackets, IPv4 inside brackets, malformed IPv4
    // numbers and labels with bad characters or hyphens at an edge.
    const char* const bad[] = {
        "",           "http://1.2.3.4", "1.2.3.4/x",   "user@1.2.3.4", "user:pw@1.2.3.4", "1.2.3.4:0",
        "1.2.3.4:65536", "1.2.3.4:",    "1.2.3.4:80:81", "1.2.3.4:8o",  "::1",             "[::1",
        "[::1]x",     "[::1]:",         "[1.2.3.4]",    "[]",           "a b",             " 1.2.3.4",
        "999.1.1.1",  "1.2.3",          "-bad.host",    "host-.x",      "a..b",            "1.2.3.4?x=1",
        "1.2.3.4#f",  "exa_mple",       "[::1]:80/x",   "h%41st",       "1.2.3.4\n",       "[::1%eth0]",
    };
    for (const char* address : bad) {
        SCOPED_TRACE(address);
        // Marker values: a refused address must leave both outputs as they were.
        std::string host = "unchanged";
        int port = 7;
        EXPECT_FALSE(DIAL_SplitPhoneAddress(address, host, port));
        EXPECT_EQ(host, "unchanged");
        EXPECT_EQ(port, 7);
    }
    std::string host;
    int port;
    // The length, 7 + 1 + 3 = 11, keeps the zero byte and what follows it. Without it the string
    // would end at the zero and be the valid address 1.2.3.4.
    EXPECT_FALSE(DIAL_SplitPhoneAddress(std::string("1.2.3.4\0:80", 11), host, port));
}

TEST_F(Dialing, OneGetWithTheItemsInOrderAndTheUserAgent)
{
    DialAndWait("+49 (30) 123-45");
    // Fatal, because first() must not be called on an empty list.
    ASSERT_EQ(stub.requestCount(), 1);
    const qbtest::HttpRequest r = stub.requests().first();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, "/command.htm");
    // The query is compared raw, which also fixes the order of the items. 4711 is the own number
    // from SetUp().
    EXPECT_EQ(r.query, "number=003012345&outgoing_uri=4711");
    EXPECT_EQ(r.header("User-Agent"), "Quillbox/3.0.0");
    // Access data is not offered unasked; it goes out only after a challenge.
    EXPECT_TRUE(r.header("Authorization").isEmpty());
    EXPECT_EQ(Info(), "Phone call request completed, close this window");
    EXPECT_EQ(Progress(), 2);
    EXPECT_EQ(sent, 1);
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(Dialing, WhatTheNumberHoldsNeverBecomesPartOfTheQuery)
{
    // The own number is sent with all its characters, so it holds everything that could end or
    // split a query item. The dialled number is reduced to what a phone can dial.
    GLB_oOwnPhoneNumber = "sip:me@pbx&number=1#x %41+";
    DialAndWait("12&=1#+%41");
    ASSERT_EQ(stub.requestCount(), 1);
    const QUrlQuery query(QString::fromLatin1(stub.requests().first().query));
    const auto items = query.queryItems(QUrl::FullyDecoded);
    // Exactly two items show that the & inside the own number was escaped and did not start a
    // third.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].first, "number");
    EXPECT_EQ(items[0].second, "0121#41");
    EXPECT_EQ(items[1].first, "outgoing_uri");
    EXPECT_EQ(items[1].second, "sip:me@pbx&number=1#x %41+");
    // Checked on the raw query: a bare # would begin the fragment, and everything behind it would
    // never reach the phone.
    EXPECT_TRUE(stub.requests().first().query.startsWith("number=0121%2341&"));
}

TEST_F(Dialing, APhoneThatAsksForAuthenticationGetsTheStoredAccessDataOnce)
{
    // The first request is answered with a challenge, the second with success.
    stub.routeSequence("/command.htm", {HttpResponse::basicChallenge("snom"), HttpResponse::ok("ok")});
    DialAndWait("030 123 45");
    ASSERT_EQ(stub.requestCount(), 2);
    EXPECT_TRUE(stub.requests()[0].header("Authorization").isEmpty());
    // The blanks of the password belong to the encoded pair; trimming it would give a different
    // header.
    EXPECT_EQ(stub.requests()[1].header("Authorization"), "Basic " + QByteArray("desk: p w ").toBase64());
    EXPECT_EQ(Info(), "Phone call request completed, close this window");
    EXPECT_EQ(Progress(), 2);

    // A phone that refuses them ends the request after the second try.
    stub.clearRequests();
    // Replaces the sequence, so from now on every request is challenged.
    stub.route("/command.htm", HttpResponse::basicChallenge("snom"));
    DialAndWait("030 123 45");
    // One request without access data and one with it. Qt asks again after each rejection, so the
    // dialog itself has to stop after the first answer.
    EXPECT_EQ(stub.requestCount(), 2);
    EXPECT_TRUE(Info().startsWith(Failure("")));
    EXPECT_EQ(Progress(), 1);
    // The list was not cleared after the first dial, so this also shows that the successful one
    // reported no failure.
    EXPECT_EQ(failures.size(), 1);
}

TEST_F(Dialing, RedirectsAreNotFollowedAndErrorsAreShown)
{
    struct Case {
        const char* what;
        HttpResponse response;
        bool completed;
    };
    // A redirect counts as completed because the phone did receive the request. Its target is
    // another port, which is not the stub's; following it would leave the outcome to that address
    // instead of the phone.
    const Case cases[] = {
        {"302", HttpResponse::redirect(302, "http://127.0.0.1:1/elsewhere"), true},
        {"500", HttpResponse::status_(500, "broken"), false},
        {"404", HttpResponse::status_(404), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The request list and the failures outlive a dial, so each case starts by emptying them.
        stub.clearRequests();
        failures.clear();
        stub.route("/command.htm", c.response);
        DialAndWait("030 123 45");
        EXPECT_EQ(stub.requestCount(), 1);
        if (c.completed) {
            EXPECT_EQ(Info(), "Phone call request completed, close this window");
            EXPECT_EQ(Progress(), 2);
        } else {
            EXPECT_TRUE(Info().startsWith(Failure(""))) << Info().toStdString();
            EXPECT_GT(Info().size(), Failure("").size());  // Qt's error text follows
            EXPECT_EQ(Progress(), 1);
            // The signal carries the same text that the label shows, and it is emitted once.
            EXPECT_EQ(failures, QStringList{Info()});
        }
    }
}

TEST_F(Dialing, AnUnreachablePhoneShowsWhy)
{
    // The system picks a free port for the probe. Leaving the block closes it again, so the dial
    // goes to a port where nothing listens any more.
    quint16 closedPort;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    GLB_oIPPhoneIPAddress = QString("127.0.0.1:%1").arg(closedPort);
    DialAndWait("030 123 45");
    EXPECT_TRUE(Info().startsWith(Failure(""))) << Info().toStdString();
    EXPECT_GT(Info().size(), Failure("").size());
    // The request was started and then failed, hence 1; an address refused beforehand leaves the
    // bar at 0.
    EXPECT_EQ(Progress(), 1);
}

TEST_F(Dialing, NothingIsSentForAnEmptyNumberOrAnAddressThatIsNoHost)
{
    for (const char* number : {"", "   ", "()-"}) {
        SCOPED_TRACE(number);
        DialAndWait(number);
        // With nothing to dial, the dialog stays in its starting state.
        EXPECT_EQ(Info(), "IP-Phone prepare to dial");
        EXPECT_EQ(Progress(), 0);
    }
    // A number with letters is refused with the reason, never dialled without them.
    for (const char* number : {"0800-FLOWERS", "no digits", "030 12345x7"}) {
        SCOPED_TRACE(number);
        failures.clear();
        DialAndWait(number);
        ASSERT_EQ(failures.size(), 1);
        // The reason is translated in the context of CDialing, so the comparison follows the
        // dialog's own translation.
        EXPECT_EQ(Info(), Failure(CDialing::tr("The number holds letters, which the phone cannot dial.")));
        EXPECT_EQ(Progress(), 0);
    }
    const QString port = QString::number(stub.port());
    // The first three addresses carry the stub's real port. If the dialog dropped the bad part and
    // dialled the rest, the request would arrive and be counted.
    for (const QString& address : {"127.0.0.1:" + port + "/x?number=1#", "user@127.0.0.1:" + port,
                                   "http://127.0.0.1:" + port, QString()}) {
        SCOPED_TRACE(address.toStdString());
        GLB_oIPPhoneIPAddress = address;
        failures.clear();
        DialAndWait("030 123 45");
        EXPECT_EQ(failures.size(), 1);
        EXPECT_TRUE(Info().startsWith(Failure(""))) << Info().toStdString();
        EXPECT_EQ(Progress(), 0);
    }
    // The counter was never reset, so this covers every dial of the three loops.
    EXPECT_EQ(sent, 0);
    // Gives a request that was sent by mistake time to reach the stub before the count is read.
    Pause(50);
    EXPECT_EQ(stub.requestCount(), 0);
}

TEST_F(Dialing, AnIPv6PhoneIsReachedInBrackets)
{
    // The URL built from a bracketed literal (the request itself goes to a closed port).
    GLB_oIPPhoneIPAddress = "[::1]:9";
    // A local dialog without waiting: the URL is already complete when Dial() returns, and the
    // outcome of the request does not matter here.
    CDialing dialing(nullptr);
    dialing.Dial("", "030 123 45");
    // QUrl returns the host without brackets, but the encoded URL below must have them, or the
    // colons could not be told from the port.
    EXPECT_EQ(dialing.url().host(), "::1");
    EXPECT_EQ(dialing.url().port(), 9);
    EXPECT_EQ(dialing.url().toString(QUrl::FullyEncoded),
              "http://[::1]:9/command.htm?number=003012345&outgoing_uri=4711");
}

TEST_F(Dialing, ClosingTheDialogWhileThePhoneIsSlowEndsTheRequest)
{
    // 4000 bytes in pieces of 10 are 400 pieces; at 50 ms each the reply takes about 20 seconds,
    // so the dialog is certain to go while it is still arriving.
    HttpResponse slow = HttpResponse::ok(QByteArray(4000, 'x'));
    slow.mode = HttpResponse::Slow;
    slow.chunkSize = 10;
    slow.delayMs = 50;
    stub.route("/command.htm", slow);
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step == 0 ? "closed with Close" : "destroyed at once");
        stub.clearRequests();
        // A plain pointer, because the moment of deletion is what the test is about.
        auto* dialing = new CDialing(nullptr);
        dialing->Dial("", "030 123 45");
        // Waits up to 5 seconds for the request to arrive; only then is there a running reply to
        // interrupt.
        for (int i = 0; i < 500 && stub.requestCount() == 0; ++i)
            Pause(10);
        ASSERT_EQ(stub.requestCount(), 1);
        Pause(100);  // part of the body is under way
        if (step == 0) {
            // exec() does not return until the dialog closes, so the click has to be queued before
            // it and is delivered from inside its event loop.
            QTimer::singleShot(0, dialing->findChild<QPushButton*>("pushButton"), &QPushButton::click);
            dialing->exec();
        }
        delete dialing;
        // Runs the event loop after the deletion, so a late signal that still used the dialog
        // would show up here and not in some later test.
        Pause(200);  // anything still queued for the dialog would arrive now
    }
    // Closing a connection takes a few rounds of the event loop, so up to 1 second is allowed.
    // That is far less than the reply needs, so reaching 0 means the request was cut off and did
    // not simply run out.
    for (int i = 0; i < 100 && stub.openConnections() > 0; ++i)
        Pause(10);
    EXPECT_EQ(stub.openConnections(), 0);
}
