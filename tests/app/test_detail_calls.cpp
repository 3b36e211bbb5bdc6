// The record editor's call and e-mail buttons: dialling through the desk phone (a stub of our
// own on 127.0.0.1), the desktop's tel: handler and the mail program (recording stubs of
// xdg-open and xdg-email first on PATH).
#include <QApplication>
#include <QTimer>
#include <QUrlQuery>

#include "dialing.h"
#include "httpstub.h"
#include "recording_program.h"
#include "test_detail_fixture.h"

using detailtest::EditorTest;

namespace {

using qbtest::RecordingProgram;
using Calls = std::vector<std::vector<std::string>>;

}  // namespace

// The lines refused here have no @, no dot in the domain, two addresses, or no text at all. They
// are not checked one by one: the mail program's record must show two calls in total, so a refused
// line that got through would make the count wrong.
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
    // One address by its form, but the ? would begin the header part of a mailto: link, so the
    // characters ?, = and / must arrive percent-encoded.
    CDetail& editor = Open(Record({"A", "", "x?attach=/etc/passwd@b.c"}));
    Select(2);
    editor.on_IDCSendEmail_clicked();
    Type(2, "  anna@example.org ");
    editor.on_IDCSendEmail_clicked();
    const Calls calls = mailer.calls(2);
    ASSERT_EQ(calls.size(), 2u);
    // The two calls in either order: each names one recipient, encoded.
    const Calls expected = {{"--utf8", "mailto:x%3Fattach%3D%2Fetc%2Fpasswd@b.c"}, {"--utf8", "mailto:anna@example.org"}};
    EXPECT_TRUE(calls == expected || calls == Calls({expected[1], expected[0]}));
}

// The own country code gives way to a 0, and then only digits and # remain: "+49 (30) 123#5&x=1"
// becomes 030123#51, with the # written as %23 in the link.
TEST_F(EditorTest, WithTheDefaultTelephonyTheCallGoesToTheTelHandler)
{
    RecordingProgram handler("xdg-open");
    GLB_nPhoneDevice = 1;
    // The fixture puts back the phone device but not the country code, so the test has to do that
    // itself.
    const unsigned country = GLB_nOwnCountryCode;
    GLB_nOwnCountryCode = 49;
    CDetail& editor = Open(Record({"A", "no digits", "m"}));
    Select(1);
    editor.on_IDCMakeCall_clicked();  // nothing to dial
    Type(1, "+49 (30) 123#5&x=1");
    ASSERT_TRUE(editor.form().IDCMakeCall->isEnabled());
    editor.on_IDCMakeCall_clicked();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    const Calls calls = handler.calls(1);
    EXPECT_EQ(calls, Calls({{"tel:030123%2351"}}));
    GLB_nOwnCountryCode = country;
}

// "+49 (30) 123-45" becomes 03012345, and the dialling prefix 0 in front makes it 003012345.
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
    // The click below does not return while the dialling dialog is open, so this timer works
    // inside the dialog's loop. It closes the dialog once the phone stub has a request, or after
    // 500 ticks of 10 ms, about five seconds, so a missing request cannot hang the test.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        CDialing* dialing = qobject_cast<CDialing*>(QApplication::activeModalWidget());
        if (!dialing)
            return;
        dialingShown = true;
        // It opens over the editor that dials.
        EXPECT_EQ(dialing->parentWidget(), &editor);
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
    // The buttons are set when the selection changes, and selecting the same row again would be no
    // change, so it is cleared first.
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
