// The directory-import wizard driven page by page against the test slapd: the main road with
// a set-up file, the same import again from that file, the reload's refusals, the listing of
// a reloaded container, the Fields page's paging and marks, the Order page's moves and modes,
// and what is kept for the next run.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QLabel>
#include <random>

#include "fake_credentials.h"
#include "fake_directory.h"
#include "fake_viewer.h"
#include "help.h"
#include "importmanager.h"
#include "passtype.h"
#include "pdsdrive.h"
#include "quillbox.h"

// The AddressSanitizer runtime looks this function up by its plain C name at start-up, so it needs
// C linkage and has to stay outside the anonymous namespace.
extern "C" const char* __asan_default_options()
{
    // Freed blocks are overwritten with byte 190 (0xBE) for up to 1 MiB each, so a read through a
    // dangling pointer finds this pattern instead of the old contents, which could let a test pass
    // by luck.
    return "max_free_fill_size=1048576:free_fill_byte=190";
}

namespace {

using pdstest::PageOf;

// Each test gets its own temporary folder, but the wizard is not built in SetUp: a test calls Open
// itself, after preparing files, the locale or the help viewer that the wizard should meet.
class Wizard : public ::testing::Test {
protected:
    void SetUp() override { pdstest::FreshRun(dir.path()); }
    void TearDown() override { wizard.reset(); }

    // reset builds the new wizard before it deletes the old one. A test that opens a second wizard
    // therefore empties the pointer first, so that the first destructor has run before the second
    // constructor starts. Showing the wizard is also what makes QWizard enter its start page;
    // until then currentId is -1.
    void Open()
    {
        wizard.reset(new CImportPDS(nullptr));
        wizard->show();
    }
    // QWizard moves on only when the current page validates. A refusal is therefore seen as the
    // unchanged page id, which is how the reload refusals are tested.
    int Next()
    {
        wizard->next();
        return wizard->currentId();
    }
    CPDSILDAPLogon* LogonPage() { return PageOf<CPDSILDAPLogon>(*wizard, PDSI_PAGE_LDAPLOGON); }
    CPDSIReLoad* ReloadPage() { return PageOf<CPDSIReLoad>(*wizard, PDSI_PAGE_RELOAD); }
    CPDSIFields* FieldsPage() { return PageOf<CPDSIFields>(*wizard, PDSI_PAGE_FIELDS); }
    CPDSIOrder* OrderPage() { return PageOf<CPDSIOrder>(*wizard, PDSI_PAGE_ORDER); }
    CPDSIDestination* DestinationPage() { return PageOf<CPDSIDestination>(*wizard, PDSI_PAGE_DESTINATION); }

    // From the welcome page through the logon (container path, filter) to the ReLoad page.
    void ToReload(const std::string& path, const char* filter = "(objectClass=inetOrgPerson)")
    {
        // A failed ASSERT leaves only this helper, which must return void for that reason; the
        // calling test carries on with its own next statement.
        ASSERT_EQ(wizard->currentId(), PDSI_PAGE_WELCOME);
        ASSERT_EQ(Next(), PDSI_PAGE_SELECT);
        ASSERT_EQ(Next(), PDSI_PAGE_LDAPLOGON);
        pdstest::FillLogon(LogonPage(), path, filter);
        ASSERT_EQ(Next(), PDSI_PAGE_RELOAD);
    }
    // Takes a copy of the texts shown at the moment of the call, so a result does not follow later
    // paging. An empty page gives an empty vector, on which front() must not be called.
    std::vector<std::string> ListedEntries()
    {
        std::vector<std::string> dns;
        for (int i = 0; i < FieldsPage()->IDCList->count(); ++i)
            dns.push_back(FieldsPage()->IDCList->item(i)->text().toStdString());
        return dns;
    }
    std::string File(const char* name) const { return dir.file(name); }

    // Members are destroyed in reverse order, so the folder and the credentials, declared before
    // the wizard, outlive it.
    qbtest::TempDir dir;
    qbtest::FakeCredentials credentials;
    std::unique_ptr<CImportPDS> wizard;
};

class WizardSlapd : public Wizard {
protected:
    void SetUp() override
    {
        // Has to come before the base set-up: when the test is skipped, this function returns here
        // and nothing of the run is prepared. TearDown still runs after a skip and finds a null
        // wizard, which reset accepts.
        PDS_NEED_SLAPD();
        Wizard::SetUp();
    }
};

// What the main road's database holds: for every person with a mail (every tenth has none),
// cn, the mail values joined by a line feed, and sn.
std::vector<std::vector<std::string>> PeopleWithMail()
{
    std::vector<std::vector<std::string>> rows;
    for (int n = 1; n <= 70; ++n) {
        // Drops 10, 20 and so on up to 70, seven of the 70 people, which leaves 63 rows. Number 70
        // is also a multiple of seven, but it never reaches the second mail address below.
        if (n % 10 == 0) continue;
        char uid[16];
        std::snprintf(uid, sizeof uid, "person%02d", n);
        std::string mail = std::string(uid) + "@example.com";
        if (n % 7 == 0) mail += "\n" + std::string(uid) + ".private@example.org";
        char cn[16], sn[16];
        std::snprintf(cn, sizeof cn, "Person %02d", n);
        std::snprintf(sn, sizeof sn, "Surname%02d", n);
        // The columns stand in the order left by the Order page, where mail is moved up between
        // the name and sn.
        rows.push_back({cn, mail, sn});
    }
    return rows;
}

// Rows are compared by position, so the order of the import counts as well as its contents. The
// record count in the header is checked apart from the number of records actually read, and the
// sizes are asserted before the loop indexes both lists.
void ExpectPeopleDatabase(const std::string& path)
{
    const qbref::File db = pdstest::ReadDatabase(path);
    ASSERT_TRUE(db.ok) << db.error;
    EXPECT_EQ(pdstest::FieldNames(db), (std::vector<std::string>{"Name", "mail", "sn"}));
    EXPECT_EQ(pdstest::FieldTypes(db), (std::vector<int>{FIELD_TYPE_STRING, FIELD_TYPE_EMAIL, FIELD_TYPE_STRING}));
    const auto expected = PeopleWithMail();
    ASSERT_EQ(db.records.size(), expected.size());
    EXPECT_EQ(db.header.count, expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_TRUE(db.records[i].fieldsOk);
        EXPECT_EQ(db.records[i].fields, expected[i]) << i;
    }
}

// The set-up the main road stores: People, then Name (cn), mail (mandatory, E-mail), sn.
std::string PeopleSetup()
{
    // Each entry pairs the name shown to the user with the id of the attribute, so the renamed
    // field keeps the id of cn. The last number is 1 for a mandatory field; being mandatory, mail
    // keeps the people without one out of the database.
    return pdstest::SetupBytes(pdstest::People(), {{"Name", pdstest::AttributeId("cn"), FIELD_TYPE_STRING, 0},
                                                   {"mail", pdstest::AttributeId("mail"), FIELD_TYPE_EMAIL, 1},
                                                   {"sn", pdstest::AttributeId("sn"), FIELD_TYPE_STRING, 0}});
}

// ---- the pages ---------------------------------------------------------------------------------

TEST_F(Wizard, PagesTitlesAndRoad)
{
    Open();
    struct Expect {
        int id;
        u32 title, subtitle;
    };
    // A subtitle of 0 means that the page has none and is compared with an empty string below, not
    // looked up as a message.
    const Expect pages[] = {{0, 615, 0},   {1, 599, 598}, {8, 601, 600}, {2, 604, 603}, {3, 606, 605},
                            {4, 608, 607}, {5, 610, 609}, {6, 612, 611}, {7, 697, 0}};
    for (const Expect& e : pages) {
        QWizardPage* page = wizard->page(e.id);
        ASSERT_NE(page, nullptr) << e.id;
        EXPECT_EQ(page->title(), APP_Message(e.title)) << e.id;
        EXPECT_EQ(page->subTitle(), e.subtitle ? APP_Message(e.subtitle) : QString()) << e.id;
    }
    EXPECT_EQ(wizard->windowTitle(), APP_Message(613));
    EXPECT_EQ(wizard->wizardStyle(), QWizard::ModernStyle);
    EXPECT_TRUE(wizard->testOption(QWizard::HaveHelpButton));
    EXPECT_FALSE(wizard->pixmap(QWizard::LogoPixmap).isNull());
    EXPECT_FALSE(wizard->page(0)->pixmap(QWizard::WatermarkPixmap).isNull());
    EXPECT_EQ(wizard->page(0)->findChild<QLabel*>()->text(), APP_Message(614));
    EXPECT_EQ(wizard->page(7)->findChild<QLabel*>()->text(), APP_Message(740));
    // The LDAP road, and the service type of another platform offered but not enabled.
    auto* select = PageOf<CPDSISelect>(*wizard, PDSI_PAGE_SELECT);
    EXPECT_TRUE(select->IDCUseLDAP->isChecked());
    EXPECT_FALSE(select->IDCUseMAPI->isEnabled());
    EXPECT_FALSE(select->IDCLogin->isEnabled());
    EXPECT_TRUE(PDSI_bLDAP);
    // The page ids do not follow the order of the road: 1 leads to 8, then back to 2, and from
    // there to 4, leaving 3 out. The -1 is QWizard's value for no next page and makes page 7 the
    // last.
    const std::pair<int, int> road[] = {{0, 1}, {1, 8}, {8, 2}, {2, 4}, {4, 5}, {5, 6}, {6, 7}, {7, -1}};
    for (auto step : road) EXPECT_EQ(wizard->page(step.first)->nextId(), step.second) << step.first;
    EXPECT_EQ(wizard->page(PDSI_PAGE_SOURCE)->nextId(), PDSI_PAGE_FIELDS);
    EXPECT_EQ(OrderPage()->IDCHelp->toolTip(), APP_Message(736));
}

TEST_F(Wizard, HelpInTheUsersLanguage)
{
    qbtest::FakeHelpViewer viewer;
    GLB_oHelp.SetViewer(viewer.path());
    // Set before the wizard is opened and kept until the help button has been clicked, so both
    // happen under the same language.
    STRRES_SetLocale(39);  // German
    Open();
    wizard->button(QWizard::HelpButton)->click();
    // The locale and the viewer are global to the process, so both are put back before the test
    // ends; otherwise later tests in the same run would inherit them.
    STRRES_SetLocale(29);
    const std::string log = viewer.log(5).join('\n').toStdString();  // the start: five arguments
    GLB_oHelp.SetViewer(QString());
    EXPECT_NE(log.find("/de/ldapimport.html"), std::string::npos) << log;
}

// ---- the main road -----------------------------------------------------------------------

TEST_F(WizardSlapd, MainRoadThenTheSameImportFromItsSetup)
{
    Open();
    ToReload(pdstest::People());
    // Simple bind as the fixture's user instead of anonymous.
    ASSERT_EQ(wizard->currentId(), PDSI_PAGE_RELOAD);
    // Only the bind is changed on the way back. The container and the filter that ToReload filled
    // in are not entered again.
    wizard->back();
    CPDSILDAPLogon* logon = LogonPage();
    logon->IDCAnonymous->setChecked(false);
    logon->IDCUserName->setText(QString::fromStdString("uid=jdoe," + pdstest::Server()->base));
    logon->IDCPassWord->setText("jdoe-secret");
    ASSERT_EQ(Next(), PDSI_PAGE_RELOAD);
    ASSERT_EQ(Next(), PDSI_PAGE_FIELDS);

    CPDSIFields* fields = FieldsPage();
    // One page of the listing holds 32 entries, so this is the first part of the 70 people, with
    // no entry selected and nothing marked yet. That is why Next is still disabled.
    ASSERT_EQ(fields->IDCList->count(), 32);
    EXPECT_FALSE(wizard->button(QWizard::NextButton)->isEnabled());
    pdstest::SelectEntry(fields, 0);
    ASSERT_GE(pdstest::RowOf(fields->Table(), "cn"), 0);
    for (const char* name : {"cn", "sn", "mail"}) pdstest::ToggleMark(fields, name);
    EXPECT_EQ(fields->IDCCount->text(), "3");
    EXPECT_TRUE(wizard->button(QWizard::NextButton)->isEnabled());
    // Editing the first column changes only the name of the field. The row is looked up as cn for
    // the last time here; from now on it answers to Name, while the stored set-up still carries
    // the id of cn.
    fields->Table()->item(pdstest::RowOf(fields->Table(), "cn"), 0)->setText("Name");
    ASSERT_EQ(Next(), PDSI_PAGE_ORDER);

    CPDSIOrder* order = OrderPage();
    ASSERT_EQ(order->Model()->rowCount(), 3);
    EXPECT_EQ(order->Model()->item(0, 0)->text(), "Name");
    EXPECT_EQ(order->Model()->item(1, 0)->text(), "sn");
    EXPECT_EQ(order->Model()->item(2, 0)->text(), "mail");
    // Column 3 holds the mode and column 2 the field type. Both are set while mail is still in row
    // 2, so the move that follows shows that they travel with their row: Name, sn, mail becomes
    // Name, mail, sn.
    pdstest::EditCell(order, 2, 3, PDS_PASS_MANDATORY);
    pdstest::EditCell(order, 2, 2, FIELD_TYPE_EMAIL);
    EXPECT_EQ(order->Model()->item(2, 3)->text(), APP_Message(845));
    pdstest::SelectRow(order, 2);
    order->IDCUp->click();
    EXPECT_EQ(order->Model()->item(1, 0)->text(), "mail");
    EXPECT_EQ(order->Model()->item(1, 3)->text(), APP_Message(845));
    EXPECT_EQ(order->Model()->item(1, 2)->text(), APP_Message(656));
    ASSERT_EQ(Next(), PDSI_PAGE_DESTINATION);

    CPDSIDestination* destination = DestinationPage();
    EXPECT_FALSE(wizard->button(QWizard::NextButton)->isEnabled());
    destination->IDCFileName->setText("people");
    destination->IDCImpOptFile->setText("people");
    // The target variables follow the text fields at once, before Next is pressed. Both fields get
    // the same bare name and are told apart by the extension added to each.
    EXPECT_EQ(PDSI_oTargetFile.toStdString(), File("people.qbd"));
    EXPECT_EQ(PDSI_oSetupFile.toStdString(), File("people.qbo"));
    ASSERT_EQ(Next(), PDSI_PAGE_FINISH);
    wizard->button(QWizard::FinishButton)->click();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    // 70 people less the seven without a mail, which is mandatory here.
    EXPECT_EQ(wizard->ImportedRecords(), 63u);
    // The caller owns the returned array and has to free it with delete[], hence the array form of
    // unique_ptr. The name comes without its folder.
    std::unique_ptr<char[]> name(wizard->GetFileName());
    EXPECT_STREQ(name.get(), "people.qbd");
    // The first wizard has to be gone before Open builds the next one, so that whatever its
    // destructor does is done by then.
    wizard.reset();

    ExpectPeopleDatabase(File("people.qbd"));
    // A fixed number, because the expected set-up is built with the same function: were the ids to
    // change, the comparison below could change along with them and still pass.
    EXPECT_EQ(pdstest::AttributeId("cn"), 0xBA364F05u);
    // Compared as hex text so that a difference in the binary file can be read in the failure
    // message.
    EXPECT_EQ(qbref::hex(qbtest::readFile(File("people.qbo"))), qbref::hex(PeopleSetup()));

    // The same import again from the set-up file: the names are offered again.
    Open();
    ToReload(pdstest::Values());  // the set-up file's container wins
    // Having written a set-up file in the first run does not make it the one offered for
    // reloading.
    EXPECT_EQ(ReloadPage()->IDCSource->text(), "");
    ReloadPage()->IDCSource->setText("people");
    ASSERT_EQ(Next(), PDSI_PAGE_FIELDS);
    // The three marks come from the file alone, since no entry has been selected yet. They are
    // also what lets Next pass this page without a click in the table.
    EXPECT_EQ(FieldsPage()->IDCCount->text(), "3");
    EXPECT_EQ(ListedEntries().front(), "uid=person01," + pdstest::People());
    ASSERT_EQ(Next(), PDSI_PAGE_ORDER);
    order = OrderPage();
    ASSERT_EQ(order->Model()->rowCount(), 3);
    EXPECT_EQ(order->Model()->item(1, 0)->text(), "mail");
    EXPECT_EQ(order->Model()->item(1, 3)->text(), APP_Message(845));
    ASSERT_EQ(Next(), PDSI_PAGE_DESTINATION);
    destination = DestinationPage();
    EXPECT_EQ(destination->IDCFileName->text().toStdString(), File("people.qbd"));
    EXPECT_EQ(destination->IDCImpOptFile->text().toStdString(), File("people.qbo"));
    destination->IDCFileName->setText("again");
    // With the field emptied no set-up file is to be written, which the last line of the test
    // checks through the missing again.qbo.
    destination->IDCImpOptFile->clear();
    EXPECT_TRUE(PDSI_oSetupFile.isEmpty());
    ASSERT_EQ(Next(), PDSI_PAGE_FINISH);
    wizard->button(QWizard::FinishButton)->click();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    ExpectPeopleDatabase(File("again.qbd"));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(File("again.qbo"))));
}

TEST_F(WizardSlapd, FailedImportKeepsTheWizardOpen)
{
    qbtest::writeFile(File("setup.qbo"), PeopleSetup());
    Open();
    ToReload(pdstest::People());
    ReloadPage()->IDCSource->setText(QString::fromStdString(File("setup.qbo")));
    ASSERT_EQ(Next(), PDSI_PAGE_FIELDS);
    ASSERT_EQ(Next(), PDSI_PAGE_ORDER);
    ASSERT_EQ(Next(), PDSI_PAGE_DESTINATION);
    // The folder does not exist, yet the Destination page accepts the path; the failure shows up
    // only when Finish starts the import.
    DestinationPage()->IDCFileName->setText(QString::fromStdString(File("no folder/people")));
    ASSERT_EQ(Next(), PDSI_PAGE_FINISH);
    // Any message box is let through because the test does not fix which one reports the failure,
    // only that at least one appeared.
    qbtest::boxes().allowAny();
    wizard->button(QWizard::FinishButton)->click();
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_NE(wizard->result(), QDialog::Accepted);
    EXPECT_EQ(wizard->currentId(), PDSI_PAGE_FINISH);
    EXPECT_FALSE(qbtest::boxes().ids().empty());
    qbtest::boxes().clear();

    // The second try reuses the listing, marks and order of the failed one and changes only the
    // target. The full set of 63 rows shows that the failed try used up none of them.
    wizard->back();
    DestinationPage()->IDCFileName->setText("people");
    ASSERT_EQ(Next(), PDSI_PAGE_FINISH);
    wizard->button(QWizard::FinishButton)->click();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    ExpectPeopleDatabase(File("people.qbd"));
}

// ---- reloading -----------------------------------------------------------------------------

TEST_F(WizardSlapd, ReloadRefusals)
{
    std::string cut = PeopleSetup();
    // Takes three bytes off the end, so the file starts like a good one and stops short inside its
    // contents.
    cut.resize(cut.size() - 3);
    qbtest::writeFile(File("cut.qbo"), cut);
    qbtest::writeFile(File("base.qbo"), pdstest::SetupBytes(pdstest::People(), {}, 0xDB514259u));
    // The third argument is one lower than in base.qbo. With it this file gets past the check that
    // refuses base.qbo with 828 and is refused for its last argument instead, with 829.
    qbtest::writeFile(File("version.qbo"), pdstest::SetupBytes(pdstest::People(), {}, 0xDB514258u, 0x01000001u));
    const std::pair<const char*, u32> cases[] = {
        {"missing", 825}, {"cut", 826}, {"base", 828}, {"version", 829}};
    Open();
    ToReload(pdstest::People());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // The path is given without an extension. That cut ends in 826 and not in 825, the answer
        // for the missing file, shows that cut.qbo was found.
        ReloadPage()->IDCSource->setText(QString::fromStdString(File(c.first)));
        // The box opens while Next is running, so it has to be announced beforehand.
        qbtest::boxes().expect(c.second);
        EXPECT_EQ(Next(), PDSI_PAGE_RELOAD);
    }
    // The start container the logon page stored is kept.
    ReloadPage()->IDCSource->clear();
    ASSERT_EQ(Next(), PDSI_PAGE_FIELDS);
    ASSERT_EQ(ListedEntries().size(), 32u);
    EXPECT_EQ(ListedEntries().front(), "uid=person01," + pdstest::People());
}

TEST_F(WizardSlapd, ReloadedContainerIsTheOneListed)
{
    qbtest::writeFile(File("values.qbo"),
                      pdstest::SetupBytes(pdstest::Values(), {{"cn", pdstest::AttributeId("cn"), FIELD_TYPE_STRING, 0}}));
    qbtest::writeFile(File("people.qbo"), PeopleSetup());
    Open();
    ToReload(pdstest::People());
    ReloadPage()->IDCSource->setText("values");
    ASSERT_EQ(Next(), PDSI_PAGE_FIELDS);
    ASSERT_FALSE(ListedEntries().empty());
    // Only the container part of the name is looked for, so the test does not depend on which
    // entry of that container comes first.
    EXPECT_NE(ListedEntries().front().find(pdstest::Values()), std::string::npos);
    pdstest::SelectEntry(FieldsPage(), 0);
    EXPECT_EQ(FieldsPage()->IDCCount->text(), "1");

    // Back, another set-up, Next: the listing is made anew for its container.
    wizard->back();
    ReloadPage()->IDCSource->setText("people");
    ASSERT_EQ(Next(), PDSI_PAGE_FIELDS);
    ASSERT_EQ(ListedEntries().size(), 32u);
    EXPECT_EQ(ListedEntries().front(), "uid=person01," + pdstest::People());
    pdstest::SelectEntry(FieldsPage(), 3);
    EXPECT_EQ(FieldsPage()->IDCCount->text(), "3");
    // And once more with the same file: the marks stay as they were.
    wizard->back();
    ASSERT_EQ(Next(), PDSI_PAGE_FIELDS);
    EXPECT_EQ(FieldsPage()->IDCCount->text(), "3");
    ASSERT_EQ(Next(), PDSI_PAGE_ORDER);
    EXPECT_EQ(OrderPage()->Model()->rowCount(), 3);
}

// ---- the Fields page -------------------------------------------------------------------------

TEST_F(WizardSlapd, FieldsPagingMarksAndSamples)
{
    Open();
    ToReload(pdstest::People());
    ASSERT_EQ(Next(), PDSI_PAGE_FIELDS);
    CPDSIFields* fields = FieldsPage();
    EXPECT_FALSE(fields->IDDSearch->isEnabled());
    EXPECT_FALSE(fields->IDC_FB->isEnabled());
    EXPECT_FALSE(fields->IDCDetails->isEnabled());
    // The 70 people make pages of 32, 32 and 6, and one more click gives an empty page. The
    // forward button stays enabled even there, and the back button is disabled on each of them.
    // The first pass looks at the page already shown, without a click.
    const size_t pages[] = {32, 32, 6, 0};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        if (i) fields->IDC_FF->click();
        EXPECT_EQ(ListedEntries().size(), pages[i]);
        EXPECT_TRUE(fields->IDC_FF->isEnabled());
        EXPECT_FALSE(fields->IDC_FB->isEnabled());
    }
    // Back to the first page by leaving and entering the page: the listing stays as it is.
    wizard->back();
    ASSERT_EQ(Next(), PDSI_PAGE_FIELDS);
    // The list still shows the empty page after the last entry: going back by one page and forward
    // again does not restart the listing.
    EXPECT_TRUE(ListedEntries().empty());

    // A fresh listing: marks and names stay from entry to entry.
    wizard->back();
    // Two steps back reach the logon page. It is passing the logon again that starts the listing
    // from the first entry.
    wizard->back();
    ASSERT_EQ(Next(), PDSI_PAGE_RELOAD);
    ASSERT_EQ(Next(), PDSI_PAGE_FIELDS);
    ASSERT_EQ(ListedEntries().size(), 32u);
    pdstest::SelectEntry(fields, 0);
    pdstest::ToggleMark(fields, "mail");
    fields->Table()->item(pdstest::RowOf(fields->Table(), "mail"), 0)->setText("E-Mail");
    fields->Table()->item(pdstest::RowOf(fields->Table(), "E-Mail"), 0)->setText("");  // ignored
    pdstest::SelectEntry(fields, 9);  // person10 has no mail
    // Entry 9 counts from zero, so it is person10. The row is missing here, but the count stays at
    // 1 because a mark belongs to the attribute and not to the rows on show.
    EXPECT_LT(pdstest::RowOf(fields->Table(), "E-Mail"), 0);
    EXPECT_EQ(fields->IDCCount->text(), "1");
    pdstest::SelectEntry(fields, 1);
    const int row = pdstest::RowOf(fields->Table(), "E-Mail");
    ASSERT_GE(row, 0);
    EXPECT_EQ(fields->Table()->item(row, 1)->text(), "person02@example.com");
    EXPECT_EQ(fields->Table()->item(row, 2)->text(), "STRING_ANSI");
    // A double click into the sample or the type changes no mark.
    fields->ItemDoubleClicked(fields->Table()->index(row, 1));
    EXPECT_EQ(fields->IDCCount->text(), "1");
    fields->IDCMarkAll->click();
    EXPECT_EQ(fields->IDCCount->text(), QString::number(fields->Table()->rowCount()));
    fields->IDCUnmarkAll->click();
    EXPECT_EQ(fields->IDCCount->text(), "0");
    EXPECT_FALSE(wizard->button(QWizard::NextButton)->isEnabled());
}

TEST_F(WizardSlapd, LongSamplesAreShownCut)
{
    Open();
    ToReload(pdstest::Values(), "(cn=Desc600)");
    ASSERT_EQ(Next(), PDSI_PAGE_FIELDS);
    CPDSIFields* fields = FieldsPage();
    ASSERT_EQ(ListedEntries().size(), 1u);
    pdstest::SelectEntry(fields, 0);
    const int row = pdstest::RowOf(fields->Table(), "description");
    ASSERT_GE(row, 0);
    // The opening text has 25 characters and is padded with x to 600. The table is expected to
    // show the first 500 of them, that is the text and 475 x, followed by the marker.
    std::string description = "Description of 600 bytes ";
    description.resize(600, 'x');
    EXPECT_EQ(fields->Table()->item(row, 1)->text().toStdString(), description.substr(0, 500) + "...(more)");
    // The value itself stays whole for the import.
    int index = -1;
    const char* content = wizard->State().m_oProperties.GetContent(pdstest::AttributeId("description"), &index);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(std::string(content), description);

    // The limit for cutting and the length kept are two different numbers: 512 characters are
    // shown whole, while 513 are cut down to 500 plus the marker.
    const std::string s512(512, 'a'), s513(513, 'a');
    EXPECT_EQ(CPDSIFields::DisplayContent(s512.c_str()).size(), 512);
    EXPECT_EQ(CPDSIFields::DisplayContent(s513.c_str()).toStdString(), std::string(500, 'a') + "...(more)");
    // The two bytes of the umlaut stand at positions 499 and 500, so a cut after 500 bytes would
    // split it. The half character is dropped and 499 letters remain.
    const std::string wide = std::string(499, 'a') + "\xC3\xA4" + std::string(20, 'b');
    EXPECT_EQ(CPDSIFields::DisplayContent(wide.c_str()).toStdString(), std::string(499, 'a') + "...(more)");
}

// Listing the directory may block: the paging buttons run it under the wait cursor.
TEST_F(Wizard, PagingUnderTheWaitCursor)
{
    class Watched : public qbtest::FakeObjectList {
    public:
        using qbtest::FakeObjectList::FakeObjectList;
        PDS_OBJECT* GetNextEntry(bool forImport) override
        {
            const QCursor* cursor = QApplication::overrideCursor();
            // Once false, the flag stays false, so a single call without the wait cursor is enough
            // to fail the test.
            waiting = waiting && cursor && cursor->shape() == Qt::WaitCursor;
            ++asked;
            return qbtest::FakeObjectList::GetNextEntry(forImport);
        }
        bool waiting = true;
        int asked = 0;
    };
    qbtest::FakeDirectory directory;
    qbtest::FakeNode& node = directory.node("ou=Many");
    for (int i = 0; i < 40; ++i) node.entries.push_back({"uid=e" + std::to_string(i), {{"uid", "e"}}});
    CPDSIState state;
    auto* list = new Watched(directory);
    PDS_CONTAINER container{const_cast<char*>("ou=Many"), 0, 0, 0, nullptr, 0};
    list->Create(&container);
    state.m_pObjectList = list;
    state.m_bListBuilt = true;
    CPDSIFields page(state, nullptr);
    page.DeployFolderContent(0);
    EXPECT_EQ(page.IDCList->count(), 32);
    page.IDC_FF->click();
    EXPECT_EQ(page.IDCList->count(), 8);
    // The flag starts out true and would stay so if nobody asked. A count above 32 makes sure that
    // entries were really requested; the page sizes before it show 40 entries split into 32 and 8.
    EXPECT_GT(list->asked, 32);
    EXPECT_TRUE(list->waiting);
    // Null means that the stack of override cursors is empty again, so each wait cursor set has
    // also been taken away.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// ---- the Order page ----------------------------------------------------------------------------

class OrderEdits : public ::testing::Test {
protected:
    // The Order page is tested here without a wizard or a directory: it works directly on a state
    // whose property list the test fills by hand.
    void SetUp() override
    {
        pdstest::FreshRun(dir.path());
        state.m_pWrapper = new CLDAPWrapper;
        page.reset(new CPDSIOrder(state, nullptr));
    }
    void TearDown() override
    {
        // The page was built on the state, so it goes before the state is torn down.
        page.reset();
        state.TearDown();
    }
    // n properties met in an entry, the first `marked` of them marked.
    void Properties(int n, int marked)
    {
        for (int i = 0; i < n; ++i) {
            const std::string name = "attr" + std::to_string(i);
            const int at = state.m_oProperties.Add(
                CPDSArray::CreateProperty(name.c_str(), "STRING_ANSI", ("value " + name).c_str(), pdstest::AttributeId(name)),
                FIELD_TYPE_STRING);
            if (i < marked) state.m_oProperties.SetSelectState(true, at);
        }
    }
    // The table agrees with the property list row by row, and the count with the marks.
    void ExpectInStep()
    {
        const CPDSArray& p = state.m_oProperties;
        ASSERT_EQ(page->Model()->rowCount(), p.GetCount());
        for (int row = 0; row < p.GetCount(); ++row) {
            SCOPED_TRACE(row);
            // A null new name means the field was never renamed and shows its attribute name. An
            // empty one is a real choice of the user and has to show as empty, so the two must not
            // be treated alike.
            const QString name = p.GetNew(row) ? QString::fromUtf8(p.GetNew(row)) : QString::fromUtf8(p.GetItem(row)->name);
            EXPECT_EQ(page->Model()->item(row, 0)->text(), name);
            // The row numbers kept in columns 0, 2 and 3 must be those of the present place. After
            // a move, an item that still carried its old number would point to another property.
            EXPECT_EQ(page->Model()->item(row, 0)->data(Qt::UserRole).toInt(), row);
            EXPECT_EQ(page->Model()->item(row, 0)->data(Qt::UserRole + 1).toUInt(), p.GetItem(row)->id);
            EXPECT_EQ(page->Model()->item(row, 2)->data(Qt::UserRole).toLongLong(), row);
            EXPECT_EQ(page->Model()->item(row, 3)->data(Qt::UserRole).toLongLong(), row);
            EXPECT_EQ(page->Model()->item(row, 3)->text(), QString::fromUtf8(CPassType::GetPassTypeReadable(p.GetPassKind(row))));
            EXPECT_EQ(page->Model()->item(row, 2)->text(), QString::fromUtf8(p.GetAssignedFieldName(row)));
        }
        // The count the list keeps by itself is held against the marks counted afresh, so a mode
        // change that misses one of them is noticed.
        EXPECT_EQ(static_cast<int>(p.GetSelectedCount()), state.MarkedCount());
        EXPECT_EQ(page->isComplete(), state.MarkedCount() > 0);
    }
    qbtest::TempDir dir;
    CPDSIState state;
    std::unique_ptr<CPDSIOrder> page;
};

TEST_F(OrderEdits, RandomEditsKeepTableListCountAndSetupInStep)
{
    Properties(12, 12);
    page->initializePage();
    ExpectInStep();
    // The fixed seed gives the same 300 edits in each run, as the C++ standard defines the output
    // of mt19937. The remainder is used instead of a distribution, whose results may differ
    // between libraries.
    std::mt19937 random(20260118);
    for (int step = 0; step < 300; ++step) {
        const int row = static_cast<int>(random() % 12);
        switch (random() % 5) {
        case 0:
        case 1: pdstest::EditCell(page.get(), row, 3, static_cast<int>(random() % 3)); break;
        case 2: pdstest::EditCell(page.get(), row, 2, static_cast<int>(random() % 10)); break;
        case 3:
            pdstest::SelectRow(page.get(), row);
            // On row 0 the button is disabled and the click does nothing, which is a case worth
            // meeting too; the same goes for Down on the last row.
            page->IDCUp->click();
            break;
        default:
            pdstest::SelectRow(page.get(), row);
            page->IDCDown->click();
            break;
        }
        // Without this wrapper a fatal failure would leave only the helper, and the loop would go
        // on with a table already out of step.
        ASSERT_NO_FATAL_FAILURE(ExpectInStep()) << "step " << step;
    }
    // The random edits may have set each row to skip, and the page refuses to go on with no field
    // marked.
    if (state.MarkedCount() == 0) pdstest::EditCell(page.get(), 0, 3, PDS_PASS_IMPORT);
    ASSERT_TRUE(page->validatePage());
    const PDS_PROPERTIES* stored = state.m_pWrapper->GetStoredProperties();
    ASSERT_NE(stored, nullptr);
    const CPDSArray& p = state.m_oProperties;
    std::vector<int> marked;
    for (int i = 0; i < p.GetCount(); ++i)
        if (p.GetSelectState(i)) marked.push_back(i);
    ASSERT_EQ(stored->count, marked.size());
    // The stored list holds only the marked properties, without gaps: if rows 1 and 4 were the
    // first two marked, they would be stored at 0 and 1.
    for (size_t k = 0; k < marked.size(); ++k) {
        EXPECT_STREQ(stored->names[k], p.GetItem(marked[k])->name);
        EXPECT_EQ(stored->ids[k], p.GetItem(marked[k])->id);
        EXPECT_EQ(stored->types[k], p.GetAssignedFieldType(marked[k]));
        // Despite its name, a skips value other than zero stands for a mandatory field. A field
        // set to skip is not in the stored list at all.
        EXPECT_EQ(stored->skips[k] != 0, p.GetPassKind(marked[k]) == PDS_PASS_MANDATORY);
    }
}

TEST_F(OrderEdits, MovesModesAndNames)
{
    Properties(4, 4);
    page->initializePage();
    EXPECT_EQ(page->CurrentRow(), 0);
    EXPECT_FALSE(page->IDCUp->isEnabled());
    EXPECT_TRUE(page->IDCDown->isEnabled());
    // The third row up, then the type of the row now third: that row's property changes.
    pdstest::SelectRow(page.get(), 2);
    page->IDCUp->click();
    EXPECT_EQ(page->CurrentRow(), 1);
    // After the move the order is attr0, attr2, attr1, attr3, so row 2 now means attr1. An edit
    // that still used the old place would change attr2.
    pdstest::EditCell(page.get(), 2, 2, FIELD_TYPE_PHONE);
    EXPECT_STREQ(state.m_oProperties.GetItem(2)->name, "attr1");
    EXPECT_EQ(state.m_oProperties.GetAssignedFieldType(2), FIELD_TYPE_PHONE);
    // A row set to skip and moved up shows skip in its new place.
    pdstest::EditCell(page.get(), 3, 3, PDS_PASS_SKIP);
    pdstest::SelectRow(page.get(), 3);
    page->IDCUp->click();
    EXPECT_EQ(page->Model()->item(2, 3)->text(), APP_Message(846));
    pdstest::SelectRow(page.get(), 3);
    EXPECT_FALSE(page->IDCDown->isEnabled());
    // A field renamed to nothing has no name.
    page->Model()->item(0, 0)->setText("");
    // The new name is the empty string and not null. This differs from the Fields page, where
    // emptying the name is ignored.
    EXPECT_STREQ(state.m_oProperties.GetNew(0), "");
    ExpectInStep();
    ASSERT_TRUE(page->validatePage());
    const PDS_PROPERTIES* stored = state.m_pWrapper->GetStoredProperties();
    ASSERT_EQ(stored->count, 3u);  // the skipped one is not stored
    EXPECT_STREQ(stored->names[0], "");
    // Every mode skip: nothing to import, the page is not complete.
    for (int row = 0; row < 4; ++row) pdstest::EditCell(page.get(), row, 3, PDS_PASS_SKIP);
    EXPECT_FALSE(page->isComplete());
    EXPECT_FALSE(page->validatePage());
}

TEST_F(OrderEdits, AtMost255Fields)
{
    Properties(256, 256);
    page->initializePage();
    qbtest::boxes().expect(PDSI_NOTICE_TOO_MANY_FIELDS);
    EXPECT_FALSE(page->validatePage());
    EXPECT_NE(qbtest::boxes().log().at(0).text.find("256"), std::string::npos);
    // A refusal stores nothing, so no list of 256 fields is left behind for the import.
    EXPECT_EQ(state.m_pWrapper->GetStoredProperties(), nullptr);
    // Rows count from zero, so this is the last of the 256. Skipping one field brings the number
    // down to the 255 allowed.
    pdstest::EditCell(page.get(), 255, 3, PDS_PASS_SKIP);
    EXPECT_TRUE(page->validatePage());
    EXPECT_EQ(state.m_pWrapper->GetStoredProperties()->count, 255u);
}

// ---- kept for the next run -----------------------------------------------------------------

TEST_F(Wizard, KeptForTheNextRun)
{
    Open();
    PDSI_oReloadFile = QString::fromStdString(File("kept.qbo"));
    PDSI_oTargetFile = QString::fromStdString(File("kept.qbd"));
    PDSI_oSetupFile = QString::fromStdString(File("setup.qbo"));
    PDSI_nIMP255 = IMP255_SKIP;
    // Closed by itself before Open, so that the second wizard is built only after the first has
    // been destroyed.
    wizard.reset();
    Open();
    EXPECT_EQ(ReloadPage()->IDCSource->text().toStdString(), File("kept.qbo"));
    EXPECT_EQ(DestinationPage()->IDCFileName->text().toStdString(), File("kept.qbd"));
    EXPECT_EQ(DestinationPage()->IDCImpOptFile->text().toStdString(), File("setup.qbo"));
    // Called directly because the test does not walk to this page, and the choice between skip and
    // abort is checked only after the page has been initialized.
    DestinationPage()->initializePage();
    EXPECT_TRUE(DestinationPage()->IDCSkip->isChecked());
    DestinationPage()->IDCAbort->setChecked(true);
    EXPECT_EQ(PDSI_nIMP255, IMP255_CANCEL);
    // A bare name goes to the database folder with the extension; one typed with it in
    // capitals gets no second one.
    DestinationPage()->IDCFileName->setText("Staff");
    EXPECT_EQ(PDSI_oTargetFile.toStdString(), File("Staff.qbd"));
    DestinationPage()->IDCFileName->setText("Staff.QBD");
    EXPECT_EQ(PDSI_oTargetFile.toStdString(), File("Staff.QBD"));
    DestinationPage()->IDCFileName->clear();
    EXPECT_FALSE(DestinationPage()->isComplete());
    // With no target file there is no name, and the function returns null instead of an empty
    // string.
    std::unique_ptr<char[]> none(wizard->GetFileName());
    EXPECT_EQ(none.get(), nullptr);
}

// ---- the main window's command -------------------------------------------------------------

class WindowSlapd : public WizardSlapd {
protected:
    void SetUp() override
    {
        WizardSlapd::SetUp();
        // A skip inside the base SetUp returns from that function only, so it has to be asked for
        // here before anything else is prepared.
        if (IsSkipped()) return;
        qbtest::writeFile(File("setup.qbo"), PeopleSetup());
        openPath = elsewhere.file("Open.qbd");
    }
    void TearDown() override
    {
        // The engine may already be null when an import closed the database; deleting null does
        // nothing.
        delete GLB_pEngine;
        GLB_pEngine = nullptr;
        WizardSlapd::TearDown();
    }
    void OpenDatabase()
    {
        GLB_pEngine = new CEngine(GLB_oTempDir.toUtf8().constData(), false);
        // The engine is given only a path, and no file is written there by this fixture. The path
        // lies in a second temporary folder, apart from the import targets.
        GLB_pEngine->m_oPath = openPath;
    }
    // The window's directory import, driven from the set-up file to target; finished, and
    // cancelled when it is still open then.
    void ImportThroughTheWindow(const std::string& target)
    {
        // ImportPDS blocks in the event loop of the modal wizard, so the steps are queued first
        // and run from inside that loop. The captures by reference hold because this function does
        // not return before the loop has ended.
        QTimer::singleShot(0, [&] {
            auto* w = qobject_cast<CImportPDS*>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->parentWidget(), &window);
            w->next();
            w->next();
            pdstest::FillLogon(PageOf<CPDSILDAPLogon>(*w, PDSI_PAGE_LDAPLOGON), pdstest::People());
            w->next();
            PageOf<CPDSIReLoad>(*w, PDSI_PAGE_RELOAD)->IDCSource->setText(QString::fromStdString(File("setup.qbo")));
            // Three steps, from the reload page over Fields and Order to the Destination page; the
            // marks of the set-up file let them pass unattended.
            for (int i = 0; i < 3; ++i) w->next();
            PageOf<CPDSIDestination>(*w, PDSI_PAGE_DESTINATION)->IDCFileName->setText(QString::fromStdString(target));
            w->next();
            EXPECT_EQ(w->currentId(), PDSI_PAGE_FINISH);
            w->button(QWizard::FinishButton)->click();
            // After a failed import the wizard stays open. Without this the modal loop would go on
            // and ImportPDS would not return.
            if (w->isVisible()) w->reject();
        });
        window.ImportPDS();
        EXPECT_TRUE(window.findChildren<CImportPDS*>().isEmpty());  // deleted
    }

    qbtest::TempDir elsewhere;
    std::string openPath;
    Quillbox window;
};

TEST_F(WindowSlapd, AnImportOntoTheOpenDatabasesNameClosesIt)
{
    OpenDatabase();
    qbtest::boxes().expect(510);
    // The target differs from Open.qbd in folder and case, yet box 510 is expected and the engine
    // is gone afterwards: the file name alone decides, whatever its case.
    ImportThroughTheWindow(File("open.QBD"));  // another folder, another case
    ExpectPeopleDatabase(File("open.QBD"));
    EXPECT_EQ(GLB_pEngine, nullptr);
}

TEST_F(WindowSlapd, AFailedImportLeavesTheOpenDatabaseOpen)
{
    OpenDatabase();
    CEngine* open = GLB_pEngine;
    qbtest::boxes().allowAny();
    // The name matches that of the open database, so only the failure of the import can be the
    // reason why it stays open.
    ImportThroughTheWindow(File("no such folder/Open"));
    EXPECT_EQ(GLB_pEngine, open);
    for (u32 id : qbtest::boxes().ids()) EXPECT_NE(id, 510u);
    // Empties the record of the failed import, so that the final check speaks for the second
    // import alone, which has to succeed without a box.
    qbtest::boxes().clear();
    ImportThroughTheWindow(File("Other"));  // another name
    EXPECT_EQ(GLB_pEngine, open);
    EXPECT_TRUE(qbtest::boxes().ids().empty());
}

}  // namespace
