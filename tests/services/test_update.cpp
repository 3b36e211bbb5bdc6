// The update dialog against the loopback HTTP stub standing in for the maker's update server:
// the outcome of a check, the files a download leaves, redirects, logins and limits.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QDesktopServices>

#include "authentication.h"
#include "box_recorder.h"
#include "strres.h"
#include "test_update_fixture.h"

using qbtest::HttpResponse;
using namespace updtest;

// Takes the addresses the dialog hands to the desktop, so no program is started.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // Addresses in order of arrival, so a test can compare the first and second click by index. A
    // count that stays the same shows that a click opened nothing.
    QList<QUrl> urls;
public slots:
    // Has to stay a slot under this name: the fixture registers it with the desktop by the string
    // "open", and Qt looks it up through the meta-object.
    void open(const QUrl& url) { urls.append(url); }
};

namespace {

// Random content over all 256 byte values, so a chunk that is lost, repeated or out of order shows
// in the comparison with the saved file, as does a byte changed by text conversion.
QByteArray Bytes(int size)
{
    QByteArray data(size, 0);
    for (int i = 0; i < size; ++i)
        data[i] = char(QRandomGenerator::global()->bounded(256));
    return data;
}

// Fetches a string resource with its argument filled in, so the tests compare the dialog's texts
// with the resource itself and not with a copy of the wording. Leave argument null for a message
// without one.
QString Message(u32 id, const char* argument = nullptr)
{
    // The caller owns the returned buffer, which is an array: it is converted from UTF-8 first and
    // then freed with delete[].
    char* text = STRRES_GetStringResourceWithOption(id, STRRES_Global, argument);
    const QString s = QString::fromUtf8(text);
    delete[] text;
    return s;
}

// A list of 160 KB whose one feature expands an internal entity of 4000 characters 20,000
// times: 80 million characters.
QByteArray EntityList()
{
    QByteArray xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE productinfo [\n<!ENTITY word \"" + QByteArray(4000, 'w') +
                     "\">\n]>\n<productinfo><product><productid>33307.00.10.5</productid><version>4.0</version>"
                     "<feature>";
    // Each reference takes 8 bytes, so 20,000 of them make 160,000 bytes. That is far below the
    // 1,048,576 byte limit of a list, so the download succeeds and the failure has to come from
    // reading the XML.
    for (int i = 0; i < 20000; ++i)
        xml += "&word;  ";
    return xml + "</feature></product></productinfo>";
}

// Turns a ready response into one that is sent in another way. It works on its own copy, so a call
// can wrap HttpResponse::ok(...) directly inside a table row.
HttpResponse Mode(HttpResponse r, HttpResponse::Mode mode, int chunkSize = 1024, int delayMs = 20)
{
    r.mode = mode;
    r.chunkSize = chunkSize;
    r.delayMs = delayMs;
    return r;
}

// Calls act with each login prompt once it is open (it runs modally inside the dialog's slot),
// for as long as owner lives.
void OnPrompt(QObject* owner, int* shown, const std::function<void(CAuthentication*)>& act)
{
    // The timer is a child of owner, and the connection ends with the timer. The counter behind
    // shown has to stay valid for as long as the timer can fire.
    QTimer* timer = new QTimer(owner);
    // The test itself is blocked inside Check() while a prompt is open. The prompt's own event
    // loop still delivers timer events, so polling every 5 ms can reach it.
    timer->setInterval(5);
    // act is captured by value: the parameter is a reference that may be gone by the time the
    // timer first fires.
    QObject::connect(timer, &QTimer::timeout, [shown, act] {
        auto* prompt = qobject_cast<CAuthentication*>(QApplication::activeModalWidget());
        // The timer keeps firing while a prompt stays open, so the property marks a prompt that
        // was already handled. It is set before act runs, which keeps the count at one per prompt,
        // while a second prompt object is unmarked and gets counted too.
        if (prompt && prompt->isVisible() && !prompt->property("seen").toBool()) {
            prompt->setProperty("seen", true);
            ++*shown;
            act(prompt);
        }
    });
    timer->start();
}

// Adds to the update fixture a catcher for file addresses and a short way to offer a package
// served by the stub.
class Update : public UpdateTest {
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        // From here on a file address opened by the dialog lands in opened. GoogleTest builds a
        // new fixture for each test, so the list starts empty every time.
        QDesktopServices::setUrlHandler("file", &opened, "open");
    }
    void TearDown() override
    {
        // The desktop services hold a plain pointer to opened, so the handler has to go before the
        // fixture and its member are destroyed.
        QDesktopServices::unsetUrlHandler("file");
        UpdateTest::TearDown();
    }
    // A list that offers 3.2.0.0 with its package at path of the stub.
    void OfferPackage(const QByteArray& path)
    {
        // Serves only the list. What the stub answers at path itself is up to the test, which sets
        // that route separately.
        ServeList(List(Product(kOwnId, "3.2.0.0", stub.url(QString::fromLatin1(path)).toUtf8())));
    }
    OpenedUrls opened;
};

// One list and what both kinds of check make of it. There is no column for a box of the automatic
// check because that check is expected to stay silent in every row.
struct DecisionRow {
    const char* what;
    QByteArray products;
    // In the table 832 goes with an entry of the own id that is not newer, and 833 with a list
    // that has no such entry or no feature text to show for a newer one.
    u32 explicitBox;  // 0: the offer is shown
    bool automaticOffers;
    // The feature text the offer shows; null in the rows without an offer, where it is not read.
    const char* feature;
};

TEST_F(Update, DecisionTableExplicitAndAutomatic)
{
    const QByteArray none;
    const DecisionRow rows[] = {
        {"the same version", Product(kOwnId, "3.1.1.0", "http://h.example/p.deb"), 832, false, nullptr},
        {"3.1.1.9: the fourth number does not count", Product(kOwnId, "3.1.1.9", "http://h.example/p.deb"), 832,
         false, nullptr},
        {"3.1.2.0: only the third number is greater", Product(kOwnId, "3.1.2.0", "http://h.example/p.deb"), 0, true,
         "All of it"},
        {"3.2.0.0", Product(kOwnId, "3.2.0.0", "http://h.example/p.deb"), 0, true, "All of it"},
        {"4.0.0.0", Product(kOwnId, "00004.00000.00000.00000", "http://h.example/p.deb"), 0, true, "All of it"},
        {"3.0.9.9", Product(kOwnId, "3.0.9.9", "http://h.example/p.deb"), 832, false, nullptr},
        {"two entries of the own id: the first counts",
         Product(kOwnId, "3.1.1.0", "http://h.example/a.deb") + Product(kOwnId, "4.0.0.0", "http://h.example/b.deb"),
         832, false, nullptr},
        {"another product only", Product("33307.00.11.5", "9.0.0.0", "http://h.example/p.deb"), 833, false, nullptr},
        {"newer, without any feature", Product(kOwnId, "3.2.0.0", "http://h.example/p.deb", none), 833, false, nullptr},
        {"newer, a German feature only",
         Product(kOwnId, "3.2.0.0", "http://h.example/p.deb", "<feature language=\"de\">Neu</feature>"), 833, false,
         nullptr},
        {"newer, an English feature",
         Product(kOwnId, "3.2.0.0", "http://h.example/p.deb",
                 "<feature language=\"en\">New</feature><feature language=\"de\">Neu</feature>"),
         0, true, "New"},
        {"newer, a feature for every language",
         Product(kOwnId, "3.2.0.0", "http://h.example/p.deb", "<feature>For all</feature>"), 0, true, "For all"},
        {"a signed version is no version", Product(kOwnId, "-1.0.0.0", "http://h.example/p.deb"), 832, false,
         nullptr},
        {"an over-long group is no version", Product(kOwnId, "123456.1.1.1", "http://h.example/p.deb"), 832, false,
         nullptr},
    };
    for (const DecisionRow& row : rows) {
        ServeList(List(row.products));
        for (bool explicitCheck : {true, false}) {
            SCOPED_TRACE(std::string(row.what) + (explicitCheck ? ", explicit" : ", automatic"));
            // The two kinds of check are stated separately in the table, although in its present
            // rows a list is offered either to both or to neither.
            const bool offers = explicitCheck ? row.explicitBox == 0 : row.automaticOffers;
            // Announced before the check, because the box comes up while Check() is still running.
            if (explicitCheck && row.explicitBox)
                qbtest::boxes().expect(row.explicitBox);
            CUpdate* dialog = Check(explicitCheck);
            EXPECT_EQ(dialog != nullptr, offers);
            // An explicit check without an offer gives exactly one box; an offer, or any automatic
            // check, gives none.
            EXPECT_EQ(qbtest::boxes().ids(), explicitCheck && row.explicitBox ? std::vector<u32>{row.explicitBox}
                                                                              : std::vector<u32>{});
            if (explicitCheck && row.explicitBox) {
                EXPECT_EQ(qbtest::boxes().log()[0].flags, u32(OSAL_BTN_OK));
            }
            // The box log outlives a pass, so without this the next one would count the boxes of
            // this one.
            qbtest::boxes().clear();
            if (dialog) {
                EXPECT_EQ(dialog->form().IDCFeatures->text(), row.feature);
                EXPECT_EQ(dialog->form().IDCOldVersion->text(), "00003.00001.00001.00000");
                EXPECT_EQ(dialog->form().IDCProduct->text(), kOwnId);
                // The test owns the dialog that Check() returns and removes it before the next
                // pass opens another.
                delete dialog;
            }
        }
    }
}

TEST_F(Update, TheOfferShowsTheEntryAndASuppressedVersionOnlyAsked)
{
    // The version has only two numbers: the missing ones count as zero, so 3.2 is shown as
    // 00003.00002.00000.00000. The address carries a password to prove that it is dropped from the
    // display while the user name stays.
    ServeList(List(Product(kOwnId, "3.2", "http://user:pw@h.example/q/quillbox-3.2.deb")));
    CUpdate* dialog = Check(false);
    ASSERT_NE(dialog, nullptr);
    Ui::IDDUpdate& f = dialog->form();
    EXPECT_EQ(f.IDCURL->text(), "http://user@h.example/q/quillbox-3.2.deb");  // no password shown
    EXPECT_TRUE(f.IDCURL->isReadOnly());
    EXPECT_EQ(f.IDCOldVersion->text(), "00003.00001.00001.00000");
    EXPECT_EQ(f.IDCNewVersion->text(), "00003.00002.00000.00000");
    EXPECT_EQ(f.IDCProduct->text(), kOwnId);
    EXPECT_EQ(f.IDCDate->text(), "2024-05-01");
    EXPECT_EQ(f.IDCSize->text(), "2 kB");
    // The text comes from the server, so any markup in it has to appear as typed and not be
    // rendered.
    EXPECT_EQ(f.IDCFeatures->textFormat(), Qt::PlainText);
    EXPECT_FALSE(f.IDCDontShowThis->isChecked());
    // Both buttons need a saved package and are enabled only after a download has succeeded.
    EXPECT_FALSE(f.IDCTakeMeToDownload->isEnabled());
    EXPECT_FALSE(f.IDCOpenDownload->isEnabled());
    EXPECT_TRUE(f.IDCDownload->isEnabled());
    EXPECT_EQ(dialog->windowTitle(), "Download Software Update");

    // The choice is stored as soon as the box is ticked, without closing the dialog. Its key is
    // the full version, so a later version is still offered.
    f.IDCDontShowThis->setChecked(true);
    EXPECT_EQ(QSettings().value("00003.00002.00000.00000").toInt(), 1);
    delete dialog;

    EXPECT_EQ(Check(false), nullptr);  // automatic: not offered again
    dialog = Check(true);              // explicit: offered, with the box unchecked
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->form().IDCDontShowThis->isChecked());
    // Ticked first because the box opens unticked: setting it to false right away would change
    // nothing, emit no signal and leave the stored 1 in place.
    dialog->form().IDCDontShowThis->setChecked(true);
    dialog->form().IDCDontShowThis->setChecked(false);
    EXPECT_EQ(QSettings().value("00003.00002.00000.00000").toInt(), 0);
    delete dialog;
    // With the stored value back at 0 the automatic check offers this version again.
    dialog = Check(false);
    EXPECT_NE(dialog, nullptr);
    delete dialog;
}

// A list can name the address to fetch the next list from. These rows show when it is accepted:
// https on any host, http only on the host of the present list, and ftp or file not even there.
TEST_F(Update, NextListAddressTable)
{
    const QString sameHost = stub.url("/next.xml");
    const struct {
        QByteArray named;
        QString stored;  // empty: unchanged
    } rows[] = {
        {"https://ab", QString()},                            // ten bytes
        {"https://a.b", "https://a.b"},                       // eleven
        {"http://other.example/list.xml", QString()},         // http on another host
        {sameHost.toUtf8(), sameHost},                        // http on the list's host
        {"https://user:pw@lists.example/x.xml", "https://lists.example/x.xml"},
        {"ftp://127.0.0.1/list.xml", QString()},
        {"file:///etc/passwd", QString()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.named.toStdString());
        QSettings().setValue("UpdateXMLdownload", listAddress);
        ServeList(List(Product(kOwnId, "3.1.1.0", "http://h.example/p.deb"), row.named));
        qbtest::boxes().expect(832);  // changed even when nothing newer is offered
        EXPECT_EQ(Check(true), nullptr);
        EXPECT_EQ(QSettings().value("UpdateXMLdownload").toString(), row.stored.isEmpty() ? listAddress : row.stored);
    }
}

// Follows one offer through its whole life: the list is saved, the package downloaded, opened,
// downloaded again and finally missing from the folder.
TEST_F(Update, ListAndPackageSavedExactly)
{
    // Leaves an empty file of that name. The new list has to replace it, unlike a package, which
    // gets a numbered name when its own is taken.
    ASSERT_TRUE(QFile(updates + "updatelist.xml").open(QIODevice::WriteOnly));  // an old list
    const QByteArray package = Bytes(300 * 1024);
    const QByteArray list = List(Product(kOwnId, "3.2.0.0", stub.url("/pkg/quillbox-3.2.0.deb").toUtf8()));
    ServeList(list);
    // Chunked transfer announces no total length, so the 300 KB arrive without the dialog knowing
    // in advance how much will come.
    stub.route("/pkg/quillbox-3.2.0.deb", Mode(HttpResponse::ok(package, "application/octet-stream"),
                                               HttpResponse::Chunked, 16 * 1024));
    CUpdate* dialog = Check(true);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Files(updates), QStringList{"updatelist.xml"});
    EXPECT_EQ(QByteArray::fromStdString(qbtest::readFile((updates + "updatelist.xml").toStdString())), list);

    Download(dialog);
    EXPECT_TRUE(qbtest::boxes().log().empty());
    EXPECT_EQ(Files(downloads), QStringList{"quillbox-3.2.0.deb"});
    EXPECT_EQ(QByteArray::fromStdString(qbtest::readFile((downloads + "quillbox-3.2.0.deb").toStdString())), package);
    Ui::IDDUpdate& f = dialog->form();
    EXPECT_EQ(f.IDCStatus->text(), Message(835, "quillbox-3.2.0.deb"));
    EXPECT_TRUE(f.IDCDownload->isEnabled());
    EXPECT_TRUE(f.cancelButton->isEnabled());
    EXPECT_TRUE(f.IDCTakeMeToDownload->isEnabled());
    EXPECT_TRUE(f.IDCOpenDownload->isEnabled());
    // The progress window is hidden after the download but kept, so its texts and range can still
    // be read here.
    ASSERT_NE(dialog->progress(), nullptr);
    EXPECT_EQ(dialog->progress()->windowTitle(), "HTTP Download");
    EXPECT_EQ(dialog->progress()->labelText(), Message(837, stub.url("/pkg/quillbox-3.2.0.deb").toUtf8()));
    EXPECT_FALSE(dialog->progress()->isVisible());
    // While no length is known the bar is busy; lengths beyond int are shown in KiB.
    dialog->UpdateDataReadProgress(5, -1);
    // A range from 0 to 0 is how Qt shows a busy bar.
    EXPECT_EQ(dialog->progress()->maximum(), 0);
    dialog->UpdateDataReadProgress(qint64(3) << 30, qint64(5) << 30);
    // 5 << 30 is 5,368,709,120 bytes, more than the 2,147,483,647 an int can hold. Divided by 1024
    // it is 5 << 20 = 5,242,880, and the value is scaled in the same way so the proportion stays
    // right.
    EXPECT_EQ(dialog->progress()->maximum(), 5 << 20);
    EXPECT_EQ(dialog->progress()->value(), 3 << 20);

    f.IDCOpenDownload->click();
    f.IDCTakeMeToDownload->click();
    // The count is asserted first because the next lines read both entries by index.
    ASSERT_EQ(opened.urls.size(), 2);
    EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(downloads + "quillbox-3.2.0.deb"));
    EXPECT_EQ(opened.urls[1], QUrl::fromLocalFile(downloads));

    // Once more: the first file stays, the second gets a name of its own.
    stub.route("/pkg/quillbox-3.2.0.deb", HttpResponse::ok(package.left(1000)));
    // The second package is only the first 1000 bytes of the first, so the two files can be told
    // apart and an overwritten first file would show.
    Download(dialog);
    EXPECT_EQ(Files(downloads), QStringList({"quillbox-3.2.0 (1).deb", "quillbox-3.2.0.deb"}));
    EXPECT_EQ(QByteArray::fromStdString(qbtest::readFile((downloads + "quillbox-3.2.0.deb").toStdString())), package);
    // The bar is back to plain bytes, taken from the known length, after the KiB range set above.
    EXPECT_EQ(dialog->progress()->maximum(), 1000);

    // Open only what is still there.
    ASSERT_TRUE(QFile::remove(downloads + "quillbox-3.2.0 (1).deb"));
    // The click finds the file gone: nothing is handed to the desktop, so the count stays at 2,
    // and the button turns itself off.
    f.IDCOpenDownload->click();
    EXPECT_EQ(opened.urls.size(), 2);
    EXPECT_FALSE(f.IDCOpenDownload->isEnabled());
    delete dialog;
}

TEST_F(Update, PackageRedirectAcceptedSavesUnderTheFirstName)
{
    const QByteArray package = Bytes(5000);
    OfferPackage("/pkg/quillbox-3.2.0.deb");
    // The target is relative. The question has to show it resolved to a full address, while the
    // saved file keeps the name from the first address and not q.bin.
    stub.route("/pkg/quillbox-3.2.0.deb", HttpResponse::redirect(302, "/mirror/q.bin"));
    stub.route("/mirror/q.bin", HttpResponse::ok(package));
    CUpdate* dialog = Check(true);
    ASSERT_NE(dialog, nullptr);
    // The second argument is the button the recorder presses, so the question is answered without
    // a user.
    qbtest::boxes().expect(838, OSAL_BTN_YES);
    Download(dialog);
    ASSERT_EQ(qbtest::boxes().log().size(), 1u);
    EXPECT_EQ(qbtest::boxes().log()[0].argument, stub.url("/mirror/q.bin").toStdString());
    EXPECT_EQ(qbtest::boxes().log()[0].flags, u32(OSAL_KIND_QUESTION | OSAL_BTN_YES | OSAL_BTN_NO));
    EXPECT_EQ(Files(downloads), QStringList{"quillbox-3.2.0.deb"});
    EXPECT_EQ(QByteArray::fromStdString(qbtest::readFile((downloads + "quillbox-3.2.0.deb").toStdString())), package);
    dialog->form().IDCOpenDownload->click();
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(downloads + "quillbox-3.2.0.deb"));
    delete dialog;
}

TEST_F(Update, PackageRedirectDeclinedLeavesNoFile)
{
    OfferPackage("/pkg/quillbox-3.2.0.deb");
    HttpResponse moved = HttpResponse::redirect(302, "/mirror/q.bin");
    // A redirect can carry a body of its own. It must not end up in the folder as if it were the
    // package.
    moved.body = "moved to the mirror";
    stub.route("/pkg/quillbox-3.2.0.deb", moved);
    CUpdate* dialog = Check(false);
    ASSERT_NE(dialog, nullptr);
    qbtest::boxes().expect(838, OSAL_BTN_NO);
    Download(dialog);
    EXPECT_TRUE(Files(downloads).isEmpty());
    // The new address is not contacted before the user has agreed to it.
    EXPECT_TRUE(stub.requestsFor("/mirror/q.bin").isEmpty());
    EXPECT_TRUE(dialog->form().IDCDownload->isEnabled());
    EXPECT_TRUE(dialog->form().cancelButton->isEnabled());
    EXPECT_FALSE(dialog->form().IDCOpenDownload->isEnabled());
    // Declining ends with the same status text as pressing Cancel in the progress window.
    EXPECT_EQ(dialog->form().IDCStatus->text(), Message(834));
    delete dialog;
}

// A package the user asked for reports its failure whatever kind of check offered it.
TEST_F(Update, PackageFailuresRemoveThePartialFileAndReport836)
{
    const struct {
        const char* what;
        HttpResponse response;
        const char* cause;  // part of the reported cause
    } rows[] = {
        {"404", HttpResponse::status_(404, "no such package"), "Not Found"},
        {"dropped body", Mode(HttpResponse::ok(Bytes(20000)), HttpResponse::DropBody), ""},
        {"more than the limit without a length", Mode(HttpResponse::ok(Bytes(5000)), HttpResponse::NoLength),
         "larger than 1000 bytes"},
        {"a redirect to ftp", HttpResponse::redirect(302, "ftp://127.0.0.1/q.deb"), "neither http nor https"},
    };
    // The second number limits the package, as the expected cause "larger than 1000 bytes" shows.
    // The lists in this test still load with 0 as the first. Without an announced length the limit
    // can only be noticed by counting the bytes that arrive.
    UPD_SetDownloadLimits(0, 1000);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        OfferPackage("/pkg/q.deb");
        stub.route("/pkg/q.deb", row.response);
        CUpdate* dialog = Check(false);
        ASSERT_NE(dialog, nullptr);
        qbtest::boxes().expect(836);
        Download(dialog);
        ASSERT_EQ(qbtest::boxes().ids(), std::vector<u32>{836});
        const qbtest::Box box = qbtest::boxes().log()[0];
        EXPECT_EQ(box.flags, u32(OSAL_KIND_CRITICAL | OSAL_BTN_OK));
        EXPECT_NE(box.argument.find(row.cause), std::string::npos) << box.argument;
        // The cause in the box is used to build the expected status, so both places have to name
        // the same one.
        EXPECT_EQ(dialog->form().IDCStatus->text(), Message(836, box.argument.c_str()));
        EXPECT_TRUE(Files(downloads).isEmpty());
        // After a failure the dialog is usable again: the user can retry or close it.
        EXPECT_TRUE(dialog->form().IDCDownload->isEnabled());
        EXPECT_TRUE(dialog->form().cancelButton->isEnabled());
        EXPECT_FALSE(dialog->form().IDCOpenDownload->isEnabled());
        qbtest::boxes().clear();
        delete dialog;
    }
    // The package is not offered an address of another kind, nor a folder that is gone.
    ServeList(List(Product(kOwnId, "3.2.0.0", "file:///etc/hostname")));
    CUpdate* dialog = Check(true);
    ASSERT_NE(dialog, nullptr);
    qbtest::boxes().expect(836);
    dialog->form().IDCDownload->click();
    // Checked straight after the click with no waiting: an address of this kind is refused before
    // any transfer starts.
    EXPECT_FALSE(dialog->downloading());
    EXPECT_TRUE(Files(downloads).isEmpty());
    delete dialog;

    OfferPackage("/pkg/q.deb");
    stub.route("/pkg/q.deb", HttpResponse::ok("package"));
    dialog = Check(true);
    ASSERT_NE(dialog, nullptr);
    // Removed only after the offer is open, so the click itself is what meets the missing folder.
    ASSERT_TRUE(QDir(downloads).removeRecursively());
    stub.clearRequests();
    qbtest::boxes().expect(836);
    dialog->form().IDCDownload->click();
    EXPECT_FALSE(dialog->downloading());
    // The folder is tried before the network: the failure is reported without a single request for
    // the package.
    EXPECT_TRUE(stub.requestsFor("/pkg/q.deb").isEmpty());
    EXPECT_TRUE(dialog->form().IDCDownload->isEnabled());
    delete dialog;
}

TEST_F(Update, CancelDuringASlowBody)
{
    OfferPackage("/pkg/q.deb");
    // 400 KB in pieces of 1024 bytes with a 10 ms delay leave plenty of time to cancel in the
    // middle.
    stub.route("/pkg/q.deb", Mode(HttpResponse::ok(Bytes(400 * 1024)), HttpResponse::Slow, 1024, 10));
    CUpdate* dialog = Check(true);
    ASSERT_NE(dialog, nullptr);
    dialog->form().IDCDownload->click();
    ASSERT_TRUE(dialog->downloading());
    EXPECT_FALSE(dialog->form().IDCDownload->isEnabled());
    // While the package loads, the dialog's own buttons are off and the way to stop is the Cancel
    // button of the progress window.
    EXPECT_FALSE(dialog->form().cancelButton->isEnabled());
    // Waits for the first bytes, so the cancel meets a transfer that is really under way and not
    // one that has yet to begin.
    ASSERT_TRUE(WaitFor([&] {
        return dialog->progress()->value() > 0;
    }));
    EXPECT_EQ(dialog->progress()->maximum(), 400 * 1024);
    QPushButton* cancel = dialog->progress()->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");
    cancel->click();
    // No waiting here either: the cancel has finished, with the status set and the partial file
    // removed, when click() returns.
    EXPECT_FALSE(dialog->downloading());
    EXPECT_EQ(dialog->form().IDCStatus->text(), Message(834));
    EXPECT_TRUE(dialog->form().IDCDownload->isEnabled());
    EXPECT_TRUE(dialog->form().cancelButton->isEnabled());
    EXPECT_FALSE(dialog->form().IDCOpenDownload->isEnabled());
    EXPECT_TRUE(Files(downloads).isEmpty());
    dialog->CancelDownload();  // nothing runs: nothing happens
    EXPECT_TRUE(qbtest::boxes().log().empty());
    delete dialog;
}

TEST_F(Update, ClosingTheDialogDuringADownloadRemovesThePartialFile)
{
    OfferPackage("/pkg/q.deb");
    stub.route("/pkg/q.deb", Mode(HttpResponse::ok(Bytes(400 * 1024)), HttpResponse::Slow, 1024, 10));
    // Closing makes the dialog delete itself, and a QPointer turns null when that happens. A plain
    // pointer could not show it, and a delete at the end of the test would free the dialog twice.
    QPointer<CUpdate> dialog = Check(true);
    ASSERT_TRUE(dialog);
    dialog->form().IDCDownload->click();
    ASSERT_TRUE(WaitFor([&] { return dialog->progress() && dialog->progress()->value() > 0; }));
    dialog->close();
    // The deletion may need the event loop, so the test waits for it before it looks for leftovers
    // in the folder.
    ASSERT_TRUE(WaitFor([&] { return !dialog; }));
    EXPECT_TRUE(Files(downloads).isEmpty());
}

// A file that takes the package's name while it downloads is never overwritten: the package
// takes the next free name.  Nothing of it shows in the folder before it is complete.
TEST_F(Update, AFileThatTakesTheNameMeanwhileIsNeverOverwritten)
{
    const QByteArray package = Bytes(64 * 1024);
    OfferPackage("/pkg/q.deb");
    stub.route("/pkg/q.deb", Mode(HttpResponse::ok(package), HttpResponse::Slow, 4096, 10));
    CUpdate* dialog = Check(true);
    ASSERT_NE(dialog, nullptr);
    dialog->form().IDCDownload->click();
    ASSERT_TRUE(WaitFor([&] { return dialog->progress()->value() > 0; }));
    EXPECT_TRUE(Files(downloads).isEmpty());
    // Written after the transfer began, so a name found free at the start is no longer free at the
    // end. The final name has to be settled when the package is complete.
    qbtest::writeFile((downloads + "q.deb").toStdString(), "the user's own file");
    ASSERT_TRUE(WaitFor([&] { return !dialog->downloading(); }));
    EXPECT_TRUE(qbtest::boxes().log().empty());
    EXPECT_EQ(Files(downloads), QStringList({"q (1).deb", "q.deb"}));
    EXPECT_EQ(qbtest::readFile((downloads + "q.deb").toStdString()), "the user's own file");
    EXPECT_EQ(QByteArray::fromStdString(qbtest::readFile((downloads + "q (1).deb").toStdString())), package);
    // The dialog reports the name really used, not the one taken from the address.
    EXPECT_EQ(dialog->downloadedPackage(), downloads + "q (1).deb");
    delete dialog;
}

TEST_F(Update, ListFailuresTable)
{
    // The list address redirects to itself, so only the limit on redirections can end it.
    HttpResponse loop = HttpResponse::redirect(302, "/updatelist.xml");
    HttpResponse drop;
    drop.mode = HttpResponse::DropRequest;
    // 836 stands with lists that could not be fetched and carries a cause; 528 stands with lists
    // that arrived in full but could not be used.
    const struct {
        const char* what;
        HttpResponse response;
        u32 explicitBox;
        const char* cause;
    } rows[] = {
        {"a redirect loop ends after five hops", loop, 836, "too many redirections"},
        {"a redirect to another kind of address", HttpResponse::redirect(301, "file:///etc/passwd"), 836,
         "neither http nor https"},
        {"404", HttpResponse::status_(404), 836, "Not Found"},
        {"an endless list", Mode(HttpResponse(), HttpResponse::Endless, 16384, 1), 836, "larger than 1048576 bytes"},
        {"a dropped body", Mode(HttpResponse::ok(List(Product(kOwnId, "4.0", "http://h.example/p"))),
                                HttpResponse::DropBody), 836, ""},
        {"a dropped request", drop, 836, ""},
        {"not XML", HttpResponse::ok("<html><body>Moved</body></html>"), 528, ""},
        {"an entity expanded 20,000 times", HttpResponse::ok(EntityList(), "text/xml"), 528, ""},
        {"a 401 for an automatic check", HttpResponse::basicChallenge("updates"), 836, ""},
    };
    for (const auto& row : rows) {
        for (bool explicitCheck : {true, false}) {
            SCOPED_TRACE(std::string(row.what) + (explicitCheck ? ", explicit" : ", automatic"));
            if (explicitCheck && row.response.status == 401)
                continue;  // the login tests show the prompt of an explicit check
            stub.clearRequests();
            stub.route("/updatelist.xml", row.response);
            // Created anew in each pass, so the timer that looks for prompts ends with the pass
            // and does not touch the next counter.
            QObject watch;
            int prompts = 0;
            // No prompt is expected here. If one came up it would block the check, so it is
            // rejected and the count below then reports it.
            OnPrompt(&watch, &prompts, [](CAuthentication* prompt) { prompt->reject(); });
            if (explicitCheck)
                qbtest::boxes().expect(row.explicitBox);
            QPointer<CUpdate> dialog = Check(explicitCheck);
            EXPECT_FALSE(dialog);
            EXPECT_EQ(prompts, 0);
            EXPECT_EQ(qbtest::boxes().ids(), explicitCheck ? std::vector<u32>{row.explicitBox} : std::vector<u32>{});
            if (explicitCheck && row.explicitBox == 836) {
                EXPECT_NE(qbtest::boxes().log()[0].argument.find(row.cause), std::string::npos)
                    << qbtest::boxes().log()[0].argument;
            }
            qbtest::boxes().clear();
            const QStringList left = Files(updates);
            // A list that arrived in full but could not be read may stay in the folder; a failed
            // transfer must leave nothing.
            EXPECT_TRUE(left.isEmpty() || (row.explicitBox == 528 && left == QStringList{"updatelist.xml"}))
                << left.join(' ').toStdString();
            // Only the loop row has status 302. The first request plus one for each permitted
            // redirection makes 1 + 5 = 6, counted per pass because the requests were cleared
            // above.
            if (row.response.status == 302) {
                EXPECT_EQ(stub.requestsFor("/updatelist.xml").size(), 1 + UPD_MAX_REDIRECTS);
            }
            // Clears away a list left by an unreadable reply, so the next pass starts with an
            // empty folder. If there is none, the call just returns false.
            QFile::remove(updates + "updatelist.xml");
        }
    }
    // An update folder that cannot take the list.
    ServeList(List(Product(kOwnId, "4.0", "http://h.example/p")));
    ASSERT_TRUE(QDir(updates).removeRecursively());
    // Not cleared again between the two checks below, so the final count of zero covers both:
    // without a folder for the list nothing is requested.
    stub.clearRequests();
    EXPECT_EQ(Check(false), nullptr);
    EXPECT_TRUE(qbtest::boxes().log().empty());
    qbtest::boxes().expect(836);
    EXPECT_EQ(Check(true), nullptr);
    EXPECT_EQ(stub.requestCount(), 0);
}

TEST_F(Update, LoginPromptPrefilledFromTheAddressSendsTheRightAuthorization)
{
    // Basic authorization is the word Basic followed by user:password in base64. The stub accepts
    // this one value and challenges everything else.
    const QByteArray good = "Basic " + QByteArray("alice:s3cret").toBase64();
    const QByteArray list = List(Product(kOwnId, "3.1.1.0", "http://h.example/p.deb"));
    stub.setHandler([&](const qbtest::HttpRequest& request) {
        if (request.header("Authorization") == good)
            return HttpResponse::ok(list);
        // The realm holds markup and a %2 on purpose. The prompt has to show both as they are: the
        // markup unrendered, and the %2 not taken for a placeholder when the host is filled in.
        return HttpResponse::basicChallenge("Quillbox <b>updates</b> %2");
    });
    QUrl address(listAddress);
    address.setUserName("alice");
    address.setPassword("wrong");
    // The stored address carries the right user with a wrong password, so the server refuses it
    // and the prompt opens with both fields filled in.
    QSettings().setValue("UpdateXMLdownload", address.toString());
    QObject watch;
    int prompts = 0;
    OnPrompt(&watch, &prompts, [](CAuthentication* prompt) {
        EXPECT_EQ(prompt->windowTitle(), "Http authentication required");
        EXPECT_EQ(prompt->IDCSite->text(), "Quillbox <b>updates</b> %2 at 127.0.0.1");
        EXPECT_EQ(prompt->IDCSite->textFormat(), Qt::PlainText);
        EXPECT_EQ(prompt->IDCUser->text(), "alice");
        EXPECT_EQ(prompt->IDCPassword->text(), "wrong");
        EXPECT_EQ(prompt->IDCPassword->echoMode(), QLineEdit::Password);
        // Only the password is corrected; the user name is sent as it was prefilled.
        prompt->IDCPassword->setText("s3cret");
        prompt->accept();
    });
    qbtest::boxes().expect(832);
    EXPECT_EQ(Check(true), nullptr);
    // The corrected login is accepted the first time, so the prompt does not come back.
    EXPECT_EQ(prompts, 1);
    ASSERT_FALSE(stub.requests().isEmpty());
    EXPECT_EQ(stub.requests().last().header("Authorization"), good);
    // The password typed into the prompt serves this check only and is not written to the stored
    // address.
    EXPECT_FALSE(QSettings().value("UpdateXMLdownload").toString().contains("s3cret"));
}

TEST_F(Update, LoginPromptCancelledFailsTheDownload)
{
    stub.route("/updatelist.xml", HttpResponse::basicChallenge(""));
    QObject watch;
    int prompts = 0;
    OnPrompt(&watch, &prompts, [](CAuthentication* prompt) {
        EXPECT_EQ(prompt->IDCSite->text(), " at 127.0.0.1");
        // The stored address names no user here, so there is nothing to prefill.
        EXPECT_TRUE(prompt->IDCUser->text().isEmpty());
        prompt->reject();
    });
    qbtest::boxes().expect(836);
    EXPECT_EQ(Check(true), nullptr);
    EXPECT_EQ(prompts, 1);
    // The body of the refused reply is not kept as a list.
    EXPECT_TRUE(Files(updates).isEmpty());
}

// The password of an address is never shown: not in a failure, a question or the progress.
TEST_F(Update, APasswordInAnAddressIsNeverShown)
{
    QUrl address(listAddress);
    address.setUserName("alice");
    // The password has characters that are escaped in an address. The search below looks for
    // "secret", which reads the same escaped or not, so either form would be found.
    address.setPassword("pw%/secret");
    QSettings().setValue("UpdateXMLdownload", address.toString());
    stub.route("/updatelist.xml", HttpResponse::status_(404));
    qbtest::boxes().expect(836);
    EXPECT_EQ(Check(true), nullptr);
    ASSERT_EQ(qbtest::boxes().log().size(), 1u);
    std::string shown = qbtest::boxes().log()[0].argument;
    // The user name may be shown, and finding it proves that the address with the login was the
    // one reported.
    EXPECT_NE(shown.find("alice@127.0.0.1"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("secret"), std::string::npos) << shown;
    qbtest::boxes().clear();

    QUrl package(stub.url("/pkg/q.deb"));
    package.setUserName("bob");
    package.setPassword("hidden");
    ServeList(List(Product(kOwnId, "3.2.0.0", package.toString().toUtf8())));
    // Back to the address without a login, so the rest of the test is about the package alone.
    QSettings().setValue("UpdateXMLdownload", listAddress);
    QUrl mirror(stub.url("/mirror/q.deb"));
    mirror.setUserName("carol");
    mirror.setPassword("hidden");
    // The redirect target has a password too, and no route is set up for it: after the user
    // agrees, the download fails. One run thus yields a question, a failure, a status and a
    // progress text to search.
    stub.route("/pkg/q.deb", HttpResponse::redirect(302, mirror.toEncoded()));
    CUpdate* dialog = Check(true);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->form().IDCURL->text().indexOf("hidden"), -1);
    // Announced in the order they appear: first the question about the redirect, then the failure
    // behind it.
    qbtest::boxes().expect(838, OSAL_BTN_YES);
    qbtest::boxes().expect(836);
    Download(dialog);
    ASSERT_EQ(qbtest::boxes().log().size(), 2u);
    for (const qbtest::Box& box : qbtest::boxes().log())
        EXPECT_EQ(box.argument.find("hidden"), std::string::npos) << box.argument;
    EXPECT_EQ(dialog->form().IDCStatus->text().indexOf("hidden"), -1);
    EXPECT_EQ(dialog->progress()->labelText().indexOf("hidden"), -1);
    delete dialog;
}

TEST_F(Update, PathSafetyTableOfPackageAddresses)
{
    const QByteArray package = "the package";
    // The handler holds this by reference and builds the list when it is asked for, so changing
    // the variable between rows is enough to change the offer.
    QByteArray address;
    // Every path but the list's gets the package, so even odd addresses succeed and only the
    // choice of the file name is under test.
    stub.setHandler([&](const qbtest::HttpRequest& request) {
        if (request.path == "/updatelist.xml")
            return HttpResponse::ok(List(Product(kOwnId, "3.2.0.0", stub.url(QString::fromLatin1(address)).toUtf8())));
        return HttpResponse::ok(package);
    });
    // With its 304 characters this name is longer than the 255 bytes common file systems allow.
    const QByteArray longName = "/" + QByteArray(300, 'a') + ".deb";
    // A last path part that cannot serve as a file name falls back to index.html. As that name is
    // taken in every row, it becomes "index (1).html". The number goes before the whole ending, so
    // .tar.gz stays together, while the dots of 3.2.0 are not mistaken for an ending.
    const struct {
        QByteArray path;
        const char* saved;
    } rows[] = {
        {"/..", "index (1).html"},
        {"/%2E%2E", "index (1).html"},
        {"/a%2Fb", "index (1).html"},
        {"/x%00.deb", "index (1).html"},
        {"/.hidden", "index (1).html"},
        {"/pkg/", "index (1).html"},
        {longName, "index (1).html"},
        {"/quillbox.deb", "quillbox (1).deb"},
        {"/quillbox.tar.gz", "quillbox (1).tar.gz"},
        {"/quillbox-3.2.0.deb", "quillbox-3.2.0.deb"},
    };
    const QString home = root + "/home";
    // Lies one level above the download folder, where a name such as ".." would lead.
    qbtest::writeFile((home + "/outside.txt").toStdString(), "the user's");
    const QStringList users = {"index.html", "quillbox.deb", "quillbox.tar.gz"};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        // A fresh folder for each row, since the package saved by the last one would push the next
        // to a higher number.
        ASSERT_TRUE(QDir(downloads).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(downloads));
        for (const QString& name : users)
            qbtest::writeFile((downloads + name).toStdString(), "the user's " + name.toStdString());
        // Set before the check, because the list is built from it during that check.
        address = row.path;
        CUpdate* dialog = Check(true);
        ASSERT_NE(dialog, nullptr);
        Download(dialog);
        EXPECT_TRUE(qbtest::boxes().log().empty());
        QStringList expected = users;
        expected << row.saved;
        // The directory listing is sorted by name, so the expected names have to be in the same
        // order.
        expected.sort();
        EXPECT_EQ(Files(downloads), expected);
        EXPECT_EQ(qbtest::readFile((downloads + row.saved).toStdString()), "the package");
        for (const QString& name : users)
            EXPECT_EQ(qbtest::readFile((downloads + name).toStdString()), "the user's " + name.toStdString());
        // Lists hidden entries and folders as well, so a file that landed beside the download
        // folder would show under any name.
        EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList({"Downloads", "outside.txt"}));
        EXPECT_EQ(QDir(root + "/data").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{"Updates"});
        // The package must not reach the folder of the lists either.
        EXPECT_EQ(Files(updates), QStringList{"updatelist.xml"});
        delete dialog;
    }
}

}  // namespace

#include "test_update.moc"
