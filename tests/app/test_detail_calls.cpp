// The record editor's call and e-mail buttons: dialling through the desk phone (a stub of our
// own on 127.0.0.1), the desktop's tel: handler and the mail program (recording stubs of
// xdg-open and xdg-email first on PATH).
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QUrlQuery>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "dialing.h"
#include "httpstub.h"
#include "test_detail_fixture.h"

using detailtest::EditorTest;

namespace {

// A program of the given name first on PATH for the life of the object; each call writes its
// arguments, each followed by a NUL, into a file of its own.
class RecordingProgram {
public:
    explicit RecordingProgram(const std::string& name)
    {
        qbtest::writeFile(m_dir.file(name),
                          "#!/bin/sh\n"
                          "out='" + m_dir.file("call") + ".'$$\n"
                          "for a in \"$@\"; do printf '%s\\000' \"$a\"; done > \"$out.part\"\n"
                          "mv \"$out.part\" \"$out\"\n");
        chmod(m_dir.file(name).c_str(), 0700);
        const char* path = getenv("PATH");
        m_oldPath = path ? path : "";
        setenv("PATH", (m_dir.path() + ":" + m_oldPath).c_str(), 1);
    }
    ~RecordingProgram() { setenv("PATH", m_oldPath.c_str(), 1); }

    // The arguments of every call so far, once at least `count` have arrived (10 s at most).
    std::vector<std::vector<std::string>> Calls(int count)
    {
        QDir dir(QString::fromStdString(m_dir.path()));
        QStringList files;
        for (int i = 0; i < 1000; ++i) {
            files = dir.entryList({"call.*"}, QDir::Files);
            files.erase(std::remove_if(files.begin(), files.end(), [](const QString& f) { return f.endsWith(".part"); }),
                        files.end());
            if (files.size() >= count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::vector<std::vector<std::string>> calls;
        for (const QString& f : files) {
            const std::string bytes = qbtest::readFile(m_dir.file(f.toStdString()));
            std::vector<std::string> args;
            size_t start = 0;
            for (size_t i = 0; i < bytes.size(); ++i) {
                if (bytes[i] == 0) {
                    args.push_back(bytes.substr(start, i - start));
                    start = i + 1;
                }
            }
            calls.push_back(args);
        }
        return calls;
    }

private:
    qbtest::TempDir m_dir;
    std::string m_oldPath;
};

using Calls = std::vector<std::vector<std::string>>;

}  // namespace

TEST_F(EditorTest, TheMailButtonHandsACheckedAddressToTheMailProgram)
{
    RecordingProgram mailer("xdg-email");
    const char* const refused[] = {"not an address", "a@b", "two@a.b, three@c.d", ""};
    for (const char* line : refused) {
        SCOPED_TRACE(line);
        CDetail& editor = Open(Record({"A", "", line}));
        Select(2);
        editor.on_IDCSendEmail_clicked();
    }
    CDetail& editor = Open(Record({"A", "", "x?attach=/etc/passwd@b.c"}));
    Select(2);
    editor.on_IDCSendEmail_clicked();
    Type(2, "  anna@example.org ");
    editor.on_IDCSendEmail_clicked();
    const Calls calls = mailer.Calls(2);
    ASSERT_EQ(calls.size(), 2u);
    // The two calls in either order: each names one recipient, encoded.
    const Calls expected = {{"--utf8", "mailto:x%3Fattach%3D%2Fetc%2Fpasswd@b.c"}, {"--utf8", "mailto:anna@example.org"}};
    EXPECT_TRUE(calls == expected || calls == Calls({expected[1], expected[0]}));
}

TEST_F(EditorTest, WithTheDefaultTelephonyTheCallGoesToTheTelHandler)
{
    RecordingProgram handler("xdg-open");
    GLB_nPhoneDevice = 1;
    const unsigned country = GLB_nOwnCountryCode;
    GLB_nOwnCountryCode = 49;
    CDetail& editor = Open(Record({"A", "no digits", "m"}));
    Select(1);
    editor.on_IDCMakeCall_clicked();  // nothing to dial
    Type(1, "+49 (30) 123#5&x=1");
    ASSERT_TRUE(editor.form().IDCMakeCall->isEnabled());
    editor.on_IDCMakeCall_clicked();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    const Calls calls = handler.Calls(1);
    EXPECT_EQ(calls, Calls({{"tel:030123%2351"}}));
    GLB_nOwnCountryCode = country;
}

TEST_F(EditorTest, WithTheDeskPhoneTheCallRunsTheDialingDialog)
{
    qbtest::HttpStub stub;
    ASSERT_TRUE(stub.listen());
    stub.route("/command.htm", qbtest::HttpResponse::ok("ok"));
    GLB_nPhoneDevice = 2;
    GLB_oIPPhoneIPAddress = QString("127.0.0.1:%1").arg(stub.port());
    GLB_oDialingPrefix = "0";
    GLB_oOwnPhoneNumber = "22";
    const unsigned country = GLB_nOwnCountryCode;
    GLB_nOwnCountryCode = 49;

    CDetail& editor = Open(Record({"Anna Example", "+49 (30) 123-45", "m"}));
    Select(1);
    bool dialingShown = false;
    QTimer poll;
    int ticks = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        CDialing* dialing = qobject_cast<CDialing*>(QApplication::activeModalWidget());
        if (!dialing)
            return;
        dialingShown = true;
        if (stub.requestCount() > 0 || ++ticks > 500)
            dialing->reject();
    });
    poll.start(10);
    editor.on_IDCMakeCall_clicked();
    poll.stop();
    EXPECT_TRUE(dialingShown);
    ASSERT_EQ(stub.requestCount(), 1);
    const QUrlQuery query(QString::fromLatin1(stub.requests().first().query));
    EXPECT_EQ(query.queryItemValue("number"), "003012345");
    EXPECT_EQ(query.queryItemValue("outgoing_uri"), "22");

    // Without telephony the button stays off and a click does nothing.
    GLB_nPhoneDevice = 0;
    Select(-1);
    Select(1);
    EXPECT_FALSE(editor.form().IDCMakeCall->isEnabled());
    editor.on_IDCMakeCall_clicked();
    EXPECT_EQ(stub.requestCount(), 1);

    GLB_oIPPhoneIPAddress.clear();
    GLB_oDialingPrefix.clear();
    GLB_oOwnPhoneNumber.clear();
    GLB_nOwnCountryCode = country;
}
