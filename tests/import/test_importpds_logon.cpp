// The LDAP logon page: what the controls do to each other, the saved profiles with the
// credential store, a damaged stored list, and Test, Fetch and Next against the test slapd.
#include <gtest/gtest.h>

#include <QSettings>
#include <functional>

#include "fake_credentials.h"
#include "ldap_profilestore.h"
#include "pdsdrive.h"

// Drives the LDAP logon page through its own widgets and compares them with the page's member
// values, the stored profile list and the fake credential store. The fixture builds a new page on
// its own import state for each test, so what one test types does not reach the next. Message
// boxes are announced with expect() before the action that raises them, because the action runs to
// its end inside click() or validatePage(). The tests at the end also need the test server: there
// Test and Next leave the connection's wrapper in the import state, and a refused Next removes it
// again.
extern "C" const char* __asan_default_options()
{
    // AddressSanitizer asks this function for its options at start. Freed blocks are overwritten
    // with byte 190 for up to 1048576 bytes, so a read of freed memory yields a fixed pattern and
    // not the plausible old content.
    return "max_free_fill_size=1048576:free_fill_byte=190";
}

namespace {

// The page is constructed with a reference to the state, so state is declared before page and is
// destroyed after it.
class Logon : public ::testing::Test {
protected:
    void SetUp() override
    {
        pdstest::FreshRun(dir.path());
        page.reset(new CPDSILDAPLogon(state, nullptr));
    }
    // The page goes first because it was built on the state; only then is the state torn down,
    // with whatever connection a test left in it.
    void TearDown() override
    {
        page.reset();
        state.TearDown();
    }
    // The stored profile list as it is in the settings (no passwords filled in).
    CLDAPLogin* Stored()
    {
        // The previous list is deleted here, so a pointer from an earlier call dangles. Tests that
        // save in between fetch the list again before they look at it.
        stored.reset(new CLDAPLogin);
        const QByteArray bytes = QSettings().value("Settings/LDAPLoginProfiles").toByteArray();
        // The list exists twice, in the settings and in the global byte array; a save has to leave
        // both with the same bytes.
        EXPECT_EQ(bytes, GLB_oLDAPLogin);
        // EXPECT and not ASSERT, since an ASSERT cannot leave a function that returns a value. A
        // caller gets a list even after a failed read.
        EXPECT_TRUE(stored->DeSerialize(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                        static_cast<unsigned>(bytes.size())));
        return stored.get();
    }
    // The ASSERT leaves this helper only: when Save is disabled the test goes on without having
    // saved.
    void SaveAs(const char* name)
    {
        page->IDCProfiles->setEditText(QString::fromUtf8(name));
        // click() on a disabled button does nothing, so without this check a save that did not
        // happen would show up only in later comparisons.
        ASSERT_TRUE(page->IDCSave->isEnabled());
        page->IDCSave->click();
    }

    qbtest::TempDir dir;
    // Looked up by credential kind and profile name, which is how the tests see where a password
    // was put.
    qbtest::FakeCredentials credentials;
    CPDSIState state;
    std::unique_ptr<CPDSILDAPLogon> page;
    // Owns the list handed out by Stored() until its next call.
    std::unique_ptr<CLDAPLogin> stored;
};

// ---- the controls ------------------------------------------------------------------------

TEST_F(Logon, ControlSequences)
{
    // One row: the actions on a new page and what the page must show after them.
    struct Case {
        const char* what;
        std::function<void(CPDSILDAPLogon*)> act;
        // 0 with neither box checked, 1 with SSL, 2 with SASL. The expected state of both check
        // boxes is worked out from this one value.
        u32 transport;
        const char* port;
        int version;
        // Whether the SASL box can be used, which is separate from whether it is checked: after
        // GSS-API alone it is enabled while the transport is still 0.
        bool saslEnabled, userEnabled;
        bool complete;
    };
    // Fills what is needed besides the logon data. The path follows the base DN and a fixed filter
    // is preset, so only the account or Anonymous is left to decide completeness.
    auto host = [](CPDSILDAPLogon* p) {
        p->IDCHost->setText("ldap.example.com");
        p->IDCBaseDNs->setEditText("dc=example,dc=com");
    };
    const Case cases[] = {
        {"start", [](CPDSILDAPLogon*) {}, 0, "389", 3, false, true, false},
        {"SSL", [](CPDSILDAPLogon* p) { p->IDCUseSSL->setChecked(true); }, 1, "636", 3, false, true, false},
        {"SSL off again",
         [](CPDSILDAPLogon* p) {
             // The port goes from 389 to 636 and must come back to 389 when SSL is unchecked.
             p->IDCUseSSL->setChecked(true);
             p->IDCUseSSL->setChecked(false);
         },
         0, "389", 3, false, true, false},
        {"GSS-API offers SASL", [](CPDSILDAPLogon* p) { p->IDCGSS->setChecked(true); }, 0, "389", 3, true, true, false},
        {"SASL while SSL is on unchecks SSL",
         [](CPDSILDAPLogon* p) {
             // GSS-API comes first because the SASL box is disabled without it. SSL then gives
             // transport 1 and port 636, and SASL must turn these into 2 and 389.
             p->IDCGSS->setChecked(true);
             p->IDCUseSSL->setChecked(true);
             p->IDCUseSASL->setChecked(true);
         },
         2, "389", 3, true, true, false},
        {"SASL raises the version to 3",
         [](CPDSILDAPLogon* p) {
             p->IDCGSS->setChecked(true);
             p->IDCVersion->setValue(2);
             p->IDCVersion->setValue(3);
             p->IDCUseSASL->setChecked(true);
         },
         2, "389", 3, true, true, false},
        {"version 2 ends SASL",
         [](CPDSILDAPLogon* p) {
             p->IDCGSS->setChecked(true);
             p->IDCUseSASL->setChecked(true);
             // Version 2 takes the transport from 2 back to 0 and also disables the SASL box, so
             // it cannot be checked again at that version.
             p->IDCVersion->setValue(2);
         },
         0, "389", 2, false, true, false},
        {"simple authentication ends SASL",
         [](CPDSILDAPLogon* p) {
             p->IDCGSS->setChecked(true);
             p->IDCUseSASL->setChecked(true);
             p->IDCSimple->setChecked(true);
         },
         0, "389", 3, false, true, false},
        {"anonymous: host, base DN and filter are enough",
         [&](CPDSILDAPLogon* p) {
             host(p);
             // Disables the user name and password fields, and the page no longer waits for them.
             p->IDCAnonymous->setChecked(true);
         },
         0, "389", 3, false, false, true},
        {"an account needs a user name and a password",
         [&](CPDSILDAPLogon* p) {
             host(p);
             // Without a password the page stays incomplete although host and base DN are filled.
             p->IDCUserName->setText("uid=jdoe");
         },
         0, "389", 3, false, true, false},
        {"with both it is complete",
         [&](CPDSILDAPLogon* p) {
             host(p);
             p->IDCUserName->setText("uid=jdoe");
             p->IDCPassWord->setText("secret");
         },
         0, "389", 3, false, true, true},
        {"a filter of one's own, left empty",
         [&](CPDSILDAPLogon* p) {
             host(p);
             p->IDCAnonymous->setChecked(true);
             p->IDCFilterSearch->setChecked(true);
             // Two blanks count as an empty filter, so the page is incomplete even with host, base
             // DN and an anonymous logon.
             p->IDCFilter->setPlainText("  ");
         },
         0, "389", 3, false, false, false},
        {"a typed port", [](CPDSILDAPLogon* p) { p->IDCPort->setText("3268"); }, 0, "3268", 3, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A state and a page for each row, so no row depends on the controls left by the one
        // before; the fixture's page is not used here.
        CPDSIState fresh;
        CPDSILDAPLogon p(fresh, nullptr);
        c.act(&p);
        EXPECT_EQ(p.m_nTransport, c.transport);
        EXPECT_EQ(p.IDCPort->text().toStdString(), c.port);
        // The text and the number are kept separately and must agree, here "636" with 636.
        EXPECT_EQ(p.m_nPort, static_cast<u32>(std::stoul(c.port)));
        EXPECT_EQ(p.IDCVersion->value(), c.version);
        EXPECT_EQ(static_cast<int>(p.m_nVersion), c.version);
        // For transport 2 this demands SSL unchecked and the next line SASL checked, so the two
        // can never both pass as checked.
        EXPECT_EQ(p.IDCUseSSL->isChecked(), c.transport == LDAP_TRANSPORT_SSL);
        EXPECT_EQ(p.IDCUseSASL->isChecked(), c.transport == LDAP_TRANSPORT_SASL);
        EXPECT_EQ(p.IDCUseSASL->isEnabled(), c.saslEnabled);
        EXPECT_EQ(p.IDCUserName->isEnabled(), c.userEnabled);
        EXPECT_EQ(p.IDCPassWord->isEnabled(), c.userEnabled);
        EXPECT_EQ(p.isComplete(), c.complete);
        // Test needs a host and a usable logon but no filter. In the row with the empty filter the
        // page is incomplete and Test is enabled all the same; in the row with a user name but no
        // password it is disabled.
        EXPECT_EQ(p.IDCTest->isEnabled(),
                  !p.m_oHost.isEmpty() && (p.m_bAnonymous || (!p.m_oUserName.isEmpty() && !p.m_oPassWord.isEmpty())));
        // The caption of the anonymous box depends on the kind of bind: message 595 for kind 0,
        // 596 otherwise.
        EXPECT_EQ(p.IDCAnonymous->text(), APP_Message(p.m_nBindKind ? 596 : 595));
    }
}

// Texts are compared by message number, so a new wording of a message does not break the test.
TEST_F(Logon, StartValuesAndTexts)
{
    EXPECT_EQ(page->title(), APP_Message(601));
    EXPECT_EQ(page->subTitle(), APP_Message(600));
    EXPECT_EQ(page->nextId(), PDSI_PAGE_RELOAD);
    // Subtree search, no dereferencing, users searched for with their fixed filter.
    EXPECT_EQ(page->m_nSearchScope, 2u);
    // The scope value is also the index in the box: three entries with the values 0 to 2, of which
    // 2, the subtree, is preset.
    EXPECT_EQ(page->IDCSearchScope->currentText(), APP_Message(780));
    EXPECT_EQ(page->IDCSearchScope->count(), 3);
    EXPECT_EQ(page->IDCAliases->count(), 4);
    EXPECT_EQ(page->IDCAliases->itemText(2), APP_Message(775));
    EXPECT_TRUE(page->IDCSimpleSearch->isChecked());
    EXPECT_EQ(page->m_oFilter, "(&(objectCategory=person)(objectClass=user))");
    EXPECT_FALSE(page->IDCFilter->isEnabled());
    // The fixed choices write their own filter into m_oFilter. The filter field opens only when
    // the user's own filter is chosen.
    page->IDCReserved->setChecked(true);
    EXPECT_EQ(page->m_oFilter, "objectClass=person");
    page->IDCFilterSearch->setChecked(true);
    EXPECT_TRUE(page->IDCFilter->isEnabled());
    // Index 1 must arrive as scope 1, and index 3 of the alias box as dereferencing 3.
    page->IDCSearchScope->setCurrentIndex(1);
    page->IDCAliases->setCurrentIndex(3);
    EXPECT_EQ(page->m_nSearchScope, 1u);
    EXPECT_EQ(page->m_nDereferencing, 3u);
}

// The copy goes one way so that a search can start below the base DN: the path may be narrowed to
// ou=People while the base stays at dc=example,dc=com.
TEST_F(Logon, BaseDNCopiedIntoThePathNotBack)
{
    page->IDCBaseDNs->setEditText("  dc=example,dc=com ");
    EXPECT_EQ(page->m_oBaseDN, "dc=example,dc=com");
    EXPECT_EQ(page->m_oPath, "dc=example,dc=com");
    page->IDCPath->setText("ou=People,dc=example,dc=com");
    EXPECT_EQ(page->m_oBaseDN, "dc=example,dc=com");
    EXPECT_EQ(page->m_oPath, "ou=People,dc=example,dc=com");
}

// Blanks can be part of a password, so trimming it would make a correct one fail. The profile made
// for the logon must carry the same untrimmed text.
TEST_F(Logon, PasswordTakenAsTypedUserNameTrimmed)
{
    page->IDCUserName->setText("  uid=jdoe ");
    page->IDCPassWord->setText(" pass word ");
    EXPECT_EQ(page->m_oUserName, "uid=jdoe");
    EXPECT_EQ(page->m_oPassWord, " pass word ");
    std::unique_ptr<CLDAPProfile> profile(page->CreateLogonProfile(false));
    EXPECT_STREQ(profile->GetPassWord(), " pass word ");
    EXPECT_STREQ(profile->GetUserName(), "uid=jdoe");
}

TEST_F(Logon, RootProfileForFetchAndBrowse)
{
    pdstest::FillLogon(page.get(), "ou=People,dc=example,dc=com", "(cn=*)");
    // With true the profile asks for the server's root entry, whose namingContexts attribute names
    // the trees it holds. The path and filter just filled in must therefore not appear in it. The
    // caller owns the profile.
    std::unique_ptr<CLDAPProfile> root(page->CreateLogonProfile(true));
    EXPECT_STREQ(root->GetBaseDN(), "");
    EXPECT_STREQ(root->GetPath(), "");
    EXPECT_STREQ(root->GetFilter(), "(objectClass=*)");
    EXPECT_STREQ(root->GetAttrib(), "namingContexts");
    // Scope 0 reads the base object alone, which with an empty base DN is the root entry.
    EXPECT_EQ(root->m_nSearchScope, 0u);
    EXPECT_EQ(root->m_nSearchKind, 2u);
    EXPECT_EQ(root->GetName(), nullptr);
    // With false the same page values pass through unchanged, so the first call must not have
    // altered them.
    std::unique_ptr<CLDAPProfile> search(page->CreateLogonProfile(false));
    EXPECT_STREQ(search->GetPath(), "ou=People,dc=example,dc=com");
    EXPECT_STREQ(search->GetFilter(), "(cn=*)");
    EXPECT_TRUE(search->m_bAnonymous);
}

// ---- profiles ------------------------------------------------------------------------------

TEST_F(Logon, SaveReplaceRemoveWithTheCredentialStore)
{
    page->initializePage();
    EXPECT_EQ(page->IDCProfiles->count(), 0);
    page->IDCHost->setText("one.example.com");
    page->IDCUserName->setText("uid=a");
    // The blank at the end is deliberate: it has to come back unchanged from the credential store.
    page->IDCPassWord->setText("secret a ");
    SaveAs("First");
    ASSERT_EQ(page->IDCProfiles->count(), 1);
    EXPECT_TRUE(page->IDCRemove->isEnabled());
    EXPECT_EQ(credentials.get(CRED_KIND_LDAP, "First"), "secret a ");
    CLDAPLogin* list = Stored();
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_STREQ(list->GetProfile(0)->GetHost(), "one.example.com");
    EXPECT_EQ(list->GetProfile(0)->GetPassWord(), nullptr);  // never in the settings
    // The selection is a zero-based index into the list; -1 stands for no selection.
    EXPECT_EQ(list->m_nSelected, 0);

    // Saving leaves the fields as they are, so only host and password are typed again and the user
    // name carries over.
    page->IDCHost->setText("two.example.com");
    page->IDCPassWord->setText("secret b");
    SaveAs("Second");
    EXPECT_EQ(Stored()->m_nSelected, 1);  // follows the one last saved

    // Typing the name of a saved profile picks it for Save, which replaces it in place.
    page->IDCHost->setText("three.example.com");
    // The page still holds "secret b" from the second save, so the password stored for First
    // changes with it. The list stays at two and the selection returns to 0.
    SaveAs("First");
    list = Stored();
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_STREQ(list->GetProfile(0)->GetName(), "First");
    EXPECT_STREQ(list->GetProfile(0)->GetHost(), "three.example.com");
    EXPECT_EQ(list->m_nSelected, 0);
    EXPECT_EQ(credentials.get(CRED_KIND_LDAP, "First"), "secret b");
    EXPECT_EQ(page->IDCProfiles->count(), 2);

    // Remove takes the profile, its box item and its password; the page keeps its values.
    page->IDCProfiles->setEditText("First");
    page->IDCRemove->click();
    list = Stored();
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_STREQ(list->GetProfile(0)->GetName(), "Second");
    // The removed profile was the selected one. The selection becomes -1 and does not slide on to
    // Second, which has moved up to index 0.
    EXPECT_EQ(list->m_nSelected, -1);
    EXPECT_FALSE(credentials.has(CRED_KIND_LDAP, "First"));
    EXPECT_TRUE(credentials.has(CRED_KIND_LDAP, "Second"));
    EXPECT_EQ(page->IDCProfiles->count(), 1);
    EXPECT_EQ(page->IDCProfiles->itemText(0), "Second");
    EXPECT_EQ(page->m_oHost, "three.example.com");
    EXPECT_FALSE(page->IDCRemove->isEnabled());
    // Remove without a saved profile named does nothing.
    page->IDCProfiles->setEditText("Unknown");
    EXPECT_FALSE(page->IDCRemove->isEnabled());
    // The slot is called directly because click() would not get past the disabled button; this
    // reaches the slot's own handling of an unknown name.
    page->on_IDCRemove_clicked();
    EXPECT_EQ(Stored()->GetCount(), 1);
}

TEST_F(Logon, LoadingAProfileShowsItAsSaved)
{
    // An SSL profile on the Global Catalog's port, a path of its own and a filter.
    page->initializePage();
    page->IDCHost->setText("gc.example.com");
    page->IDCUseSSL->setChecked(true);
    // Typed after SSL is checked, because checking SSL puts 636 into the port.
    page->IDCPort->setText("3269");
    page->IDCGSS->setChecked(true);
    page->IDCAnonymous->setChecked(true);
    page->IDCBaseDNs->setEditText("dc=example,dc=com");
    // Set after the base DN, whose edit would otherwise copy dc=example,dc=com over it.
    page->IDCPath->setText("ou=Staff,dc=example,dc=com");
    page->IDCFilterSearch->setChecked(true);
    page->IDCFilter->setPlainText("(mail=*)");
    page->IDCSearchScope->setCurrentIndex(1);
    page->IDCAliases->setCurrentIndex(2);
    SaveAs("Global catalog");
    // The second profile differs in host and transport, so the checks below can tell which of the
    // two was loaded.
    page->IDCHost->setText("other.example.com");
    page->IDCUseSSL->setChecked(false);
    SaveAs("Other");

    // A new visit of the page loads the profile last saved; choosing the first shows it.
    page.reset(new CPDSILDAPLogon(state, nullptr));
    page->initializePage();
    EXPECT_EQ(page->IDCProfiles->count(), 2);  // each saved profile once
    EXPECT_EQ(page->IDCProfiles->currentText(), "Other");
    EXPECT_EQ(page->m_oHost, "other.example.com");
    // The box stands at index 1, so this is a real change and loads the profile.
    page->IDCProfiles->setCurrentIndex(0);
    EXPECT_EQ(page->IDCHost->text(), "gc.example.com");
    // Loading must not let the SSL box put its default 636 over the saved 3269.
    EXPECT_EQ(page->IDCPort->text(), "3269");
    EXPECT_EQ(page->m_nPort, 3269u);
    EXPECT_TRUE(page->IDCUseSSL->isChecked());
    EXPECT_EQ(page->m_nTransport, 1u);
    EXPECT_TRUE(page->IDCGSS->isChecked());
    EXPECT_EQ(page->IDCAnonymous->text(), APP_Message(596));
    // Nor may loading the base DN overwrite the saved path.
    EXPECT_EQ(page->IDCPath->text(), "ou=Staff,dc=example,dc=com");
    EXPECT_EQ(page->IDCBaseDNs->currentText(), "dc=example,dc=com");
    EXPECT_EQ(page->IDCFilter->toPlainText(), "(mail=*)");
    EXPECT_TRUE(page->IDCFilterSearch->isChecked());
    EXPECT_EQ(page->IDCSearchScope->currentIndex(), 1);
    EXPECT_EQ(page->IDCAliases->currentIndex(), 2);
    EXPECT_EQ(page->m_nDereferencing, 2u);
    EXPECT_TRUE(page->isComplete());
}

TEST_F(Logon, FillingTheListLoadsNoProfileOverWhatWasTyped)
{
    page->initializePage();
    page->IDCHost->setText("saved.example.com");
    SaveAs("Saved");
    // No profile is remembered as selected: the list is filled and nothing is loaded.
    CLDAPLogin* list = Stored();
    list->m_nSelected = -1;
    // The first call with null gives the size, the second writes that many bytes into the array.
    QByteArray bytes(static_cast<int>(list->Serialize(nullptr)), '\0');
    list->Serialize(reinterpret_cast<unsigned char*>(bytes.data()));
    // Only the global is replaced; the settings still say that profile 0 is selected.
    GLB_oLDAPLogin = bytes;
    page->IDCHost->setText("typed.example.com");
    page->initializePage();
    EXPECT_EQ(page->IDCProfiles->count(), 1);
    EXPECT_EQ(page->m_oHost, "typed.example.com");
    EXPECT_EQ(page->IDCHost->text(), "typed.example.com");
    // QComboBox makes the first item added to an empty box current by itself. That must neither
    // load the profile over the typed host nor leave its name in the edit field.
    EXPECT_EQ(page->IDCProfiles->currentText(), "");
}

TEST_F(Logon, DamagedStoredListGives591AndThePageWorks)
{
    page->initializePage();
    page->IDCHost->setText("kept.example.com");
    SaveAs("Kept");
    // A second profile whose text length runs past the end.
    QByteArray bytes = GLB_oLDAPLogin;
    // The list now claims two profiles although one was saved, so reading goes on past the first.
    bytes[0] = 2;
    bytes.chop(4);
    // The largest positive 32-bit value in little-endian order: a check for negative lengths would
    // let it through, so the length must be compared with the bytes left.
    bytes.append("\xff\xff\xff\x7f", 4);
    GLB_oLDAPLogin = bytes;
    qbtest::boxes().expect(591);
    page->initializePage();
    // The box lists what the list holds: the profile read before the damage.
    ASSERT_EQ(page->IDCProfiles->count(), 1);
    EXPECT_EQ(page->IDCProfiles->itemText(0), "Kept");
    page->IDCProfiles->setCurrentIndex(0);
    EXPECT_EQ(page->m_oHost, "kept.example.com");
    page->IDCHost->setText("new.example.com");
    SaveAs("New");
    // Stored() also proves that the save wrote a readable list again: the kept profile and the new
    // one, without the damaged bytes.
    CLDAPLogin* list = Stored();
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_STREQ(list->GetProfile(1)->GetHost(), "new.example.com");
}

// ---- against the test slapd ---------------------------------------------------------------

class LogonSlapd : public Logon {
protected:
    void SetUp() override
    {
        PDS_NEED_SLAPD();
        // The override replaces the fixture's SetUp, so the page has to be built by this call;
        // TearDown is inherited.
        Logon::SetUp();
    }
};

TEST_F(LogonSlapd, NextRightAndWrong)
{
    page->initializePage();
    pdstest::FillLogon(page.get(), pdstest::People());
    ASSERT_TRUE(page->isComplete());
    // Set by hand to see Next clear it: a list built for an earlier logon does not belong to the
    // new one.
    state.m_bListBuilt = true;
    // QWizard calls validatePage() on Next and leaves the page only when it returns true.
    ASSERT_TRUE(page->validatePage());
    ASSERT_NE(state.m_pWrapper, nullptr);
    EXPECT_FALSE(state.m_bListBuilt);
    const PDS_CONTAINER* start = state.m_pWrapper->GetStoredContainer();
    ASSERT_NE(start, nullptr);
    // The wrapper starts at the path given on the page, at level 0.
    EXPECT_STREQ(start->name, pdstest::People().c_str());
    EXPECT_EQ(state.m_pWrapper->GetStoredCH()->level, 0u);
    EXPECT_EQ(start->kind, 0u);
    EXPECT_EQ(start->leaf, 0u);

    // A wrong password: the server's refusal, then 587; the connection is torn down and
    // the page stays.
    state.m_oProperties.Add("cn", pdstest::AttributeId("cn"), false, FIELD_TYPE_STRING);
    page->IDCAnonymous->setChecked(false);
    page->IDCUserName->setText(QString::fromStdString("uid=jdoe," + pdstest::Server()->base));
    page->IDCPassWord->setText("wrong");
    qbtest::boxes().expect(767);
    qbtest::boxes().expect(587);
    EXPECT_FALSE(page->validatePage());
    // 49 is LDAP's result code for invalid credentials. It belongs to the first box logged, so 767
    // came before 587.
    EXPECT_EQ(qbtest::boxes().log().at(0).argument, "49 (Invalid credentials)");
    EXPECT_EQ(state.m_pWrapper, nullptr);
    // The cn property added above is dropped together with the connection it was meant for.
    EXPECT_EQ(state.m_oProperties.GetCount(), 0);

    // The next attempt starts with no wrapper in the state, and correcting the password on the
    // same page is enough.
    page->IDCPassWord->setText("jdoe-secret");
    EXPECT_TRUE(page->validatePage());
}

TEST_F(LogonSlapd, NextRemembersTheProfileUsed)
{
    page->initializePage();
    pdstest::FillLogon(page.get(), pdstest::People());
    SaveAs("People");
    page->IDCPath->setText(QString::fromStdString(pdstest::Values()));
    SaveAs("Values");
    ASSERT_EQ(Stored()->m_nSelected, 1);
    // Loads the first profile while the stored selection is still 1 from the last save.
    page->IDCProfiles->setCurrentIndex(0);
    ASSERT_TRUE(page->validatePage());
    EXPECT_EQ(Stored()->m_nSelected, 0);
    // The connection starts at the path of the loaded profile, not at the Values path typed before
    // it.
    EXPECT_STREQ(state.m_pWrapper->GetStoredContainer()->name, pdstest::People().c_str());
}

TEST_F(LogonSlapd, TestAndFetch)
{
    page->initializePage();
    pdstest::FillLogon(page.get(), pdstest::People());
    qbtest::boxes().expect(592);
    page->IDCTest->click();
    // A successful Test leaves its connection in the state.
    ASSERT_NE(state.m_pWrapper, nullptr);

    page->IDCFetch->click();
    std::vector<std::string> contexts;
    for (int i = 0; i < page->IDCBaseDNs->count(); ++i) contexts.push_back(page->IDCBaseDNs->itemText(i).toStdString());
    // The server may hold further naming contexts, so the base is searched for and not expected at
    // a fixed row.
    EXPECT_NE(std::find(contexts.begin(), contexts.end(), pdstest::Server()->base), contexts.end());
    EXPECT_EQ(page->m_oBaseDN, page->IDCBaseDNs->itemText(0));

    // Test with a wrong password shows the server's refusal only.
    page->IDCAnonymous->setChecked(false);
    page->IDCUserName->setText(QString::fromStdString("uid=jdoe," + pdstest::Server()->base));
    page->IDCPassWord->setText("wrong");
    // One box only, where Next with the same password adds 587.
    qbtest::boxes().expect(767);
    page->IDCTest->click();
}

}  // namespace
