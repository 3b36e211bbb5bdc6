// The LDAP source against a real slapd (tests/run/service_slapd.sh): logon, containers,
// listings in pages, the server's limits and refusals, and the values as shown.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QSettings>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "box_recorder.h"
#include "glb.h"
#include "ldap_source.h"
#include "ldap_standin.h"
#include "ldap_values.h"
#include "strres.h"

// libldap is not instrumented, so ASan does not see it read a page that was freed; freed
// memory filled with a pattern makes such a read show as a wrong value instead.
extern "C" const char* __asan_default_options()
{
    // The sanitizer runtime reads these options at start. On free, up to 1 MiB of a block is
    // overwritten with byte 190 (0xBE), which is neither NUL nor ASCII, so text read through a
    // stale pointer cannot pass for an empty string or a plain DN.
    return "max_free_fill_size=1048576:free_fill_byte=190";
}

namespace {

// Describes the running server as Server() reads it from the environment. base, limited and
// nopaging are the DNs of three trees that answer differently to paging and size limits, ca is the
// authority's file, and bulk is the number of entries the tests expect under ou=Bulk of base.
struct Slapd {
    std::string host, ca, base, limited, nopaging;
    u32 port = 0, ldapsPort = 0, bulk = 0;
    bool ipv6 = false;
};

// Reads the environment on the first call and keeps the answer, absence included, so later calls
// return the same pointer or null. QB_SLAPD_PORT decides whether there is a server. Once it is
// set, the LDAPS port and the bulk count must be numbers too, because std::stoul throws on empty
// or non-numeric text.
const Slapd* Server()
{
    static Slapd server;
    static bool known = false;
    static bool present = false;
    if (!known) {
        known = true;
        const char* port = std::getenv("QB_SLAPD_PORT");
        present = port && *port;
        if (present) {
            // getenv gives null for an unset name, and a std::string must not be built from null,
            // so unset becomes "".
            auto env = [](const char* name) { const char* v = std::getenv(name); return std::string(v ? v : ""); };
            server.host = env("QB_SLAPD_HOST");
            server.port = static_cast<u32>(std::stoul(env("QB_SLAPD_PORT")));
            server.ldapsPort = static_cast<u32>(std::stoul(env("QB_SLAPD_LDAPS_PORT")));
            server.ca = env("QB_SLAPD_CA");
            server.base = env("QB_SLAPD_BASE");
            server.limited = env("QB_SLAPD_LIMITED_BASE");
            server.nopaging = env("QB_SLAPD_NOPAGING_BASE");
            server.bulk = static_cast<u32>(std::stoul(env("QB_SLAPD_BULK")));
            server.ipv6 = env("QB_SLAPD_IPV6") == "1";
        }
    }
    return present ? &server : nullptr;
}

// Gives a test its own copy of the server data, a fresh wrapper and no stored LDAP settings. Lists
// and containers are not handed the wrapper: they work on the session that Logon opened, so a test
// has to log on before it reads. A profile given to Logon belongs to the code behind it, even
// after a failed logon, and a test must not delete it.
class LDAPServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here leaves out the test body, but TearDown still runs.
        if (!Server()) GTEST_SKIP() << "no slapd: QB_SLAPD_PORT is not set (test.sh starts tests/run/service_slapd.sh)";
        s = *Server();
        ClearSettings();
    }
    void TearDown() override
    {
        // End is reached after skipped tests and after tests that already ended their session, so
        // it has to accept that there is none.
        wrapper.End();
        ClearSettings();
    }
    static void ClearSettings()
    {
        // Runs before and after a test, so that a time-out or authority file set by one LogonTable
        // row cannot change a later test. SessionOptions relies on this when it expects the
        // time-out used without a setting.
        QSettings settings;
        settings.remove("Settings/LDAPTimeout");
        settings.remove("Settings/LDAPCACertFile");
    }

    // An anonymous profile for the plain port, version 3, every object below base.
    CLDAPProfile* Profile(const std::string& base, u32 scope = 1, const char* filter = "(objectClass=*)")
    {
        // The caller owns the new profile until it passes it to Logon. Scope 1 reaches the direct
        // children of base and 0 the base object itself. Tests that want a password bind must
        // clear m_bAnonymous themselves.
        auto* p = new CLDAPProfile;
        p->SetHost(s.host.c_str());
        p->m_nPort = s.port;
        p->m_nVersion = 3;
        p->m_bAnonymous = true;
        p->SetBaseDN(base.c_str());
        p->SetPath(base.c_str());
        p->SetFilter(filter);
        p->m_nSearchScope = scope;
        return p;
    }
    // ASSERT_TRUE needs a void function and returns from this helper alone, so the test body goes
    // on after a failed logon.
    void LogOn(CLDAPProfile* profile) { ASSERT_TRUE(wrapper.Logon(profile)); }

    // The attribute of an entry, or "" with found false.
    static PDSA_PROPERTY* Find(CLDAPObjectList& list, PDS_OBJECT* entry, const std::string& name)
    {
        // The position of the walk is kept in the list, so Find must not be called inside another
        // property walk over the same list. Properties that do not match are released on the way.
        // The match is the caller's to release, and a missing attribute gives null.
        for (PDSA_PROPERTY* p = list.GetFirstProperty(entry); p; p = list.GetNextProperty()) {
            if (name == p->name) return p;
            CPDSArray::Release(p);
        }
        return nullptr;
    }

    // Every entry of a listing, released as it is read; its DNs in order.
    static std::vector<std::string> ListAll(CLDAPObjectList& list)
    {
        std::vector<std::string> dns;
        // The name is copied into dns before the entry is released, since it belongs to the entry.
        // Calling ListAll again on the same list starts the listing afresh.
        for (PDS_OBJECT* e = list.GetFirstEntry(true); e; e = list.GetNextEntry(true)) {
            dns.push_back(e->name);
            CPDSObjectList::ReleaseAddress(e);
        }
        return dns;
    }

    Slapd s;
    CLDAPWrapper wrapper;
};

// ---- logon ------------------------------------------------------------------------------

TEST_F(LDAPServer, LogonTable)
{
    qbtest::LDAPStandIn silent;  // accepts and never answers
    ASSERT_NE(silent.port(), 0u);
    const u32 closedPort = silent.port() == 1 ? 2 : 1;  // nothing listens on the low ports here
    struct Case {
        // One logon attempt. adjust is a plain function pointer, so its lambdas capture nothing,
        // and the server data and both ports have to come in as parameters.
        const char* what;
        void (*adjust)(CLDAPProfile&, const Slapd&, u32 silent, u32 closed);
        const char* caFile;  // "ca": the test authority
        const char* timeout;
        u32 message;         // 0: logged on
        std::string argument;  // exact, or with a trailing '*' the start
    };
    // The code a message shows, with the library's own text for it beside it.
    auto said = [](int rc, const std::string& more = "") {
        // For example, said(LDAP_INVALID_CREDENTIALS) gives "49 (Invalid credentials)". The text
        // in more goes inside the brackets, after the library's own words.
        return std::to_string(rc) + " (" + ldap_err2string(rc) + more + ")";
    };
    const std::string refused = "; the server's certificate was refused";
    const Case cases[] = {
        {"simple bind, right password",
         [](CLDAPProfile& p, const Slapd& s, u32, u32) {
             // The simple bind is given a whole DN as user name, while the negotiated row further
             // down gives the bare "jdoe".
             p.m_bAnonymous = false;
             p.SetUserName(("uid=jdoe," + s.base).c_str());
             p.SetPassWord("jdoe-secret");
         },
         nullptr, nullptr, 0, ""},
        {"simple bind, wrong password",
         [](CLDAPProfile& p, const Slapd& s, u32, u32) {
             p.m_bAnonymous = false;
             p.SetUserName(("uid=jdoe," + s.base).c_str());
             p.SetPassWord("wrong");
         },
         nullptr, nullptr, 767, said(LDAP_INVALID_CREDENTIALS)},
        {"anonymous: the name and password typed before are not sent",
         [](CLDAPProfile& p, const Slapd& s, u32, u32) {
             // m_bAnonymous stays true from Profile(). The wrong password would make a simple bind
             // fail, so a successful logon shows that it was not used.
             p.SetUserName(("uid=jdoe," + s.base).c_str());
             p.SetPassWord("wrong");
         },
         nullptr, nullptr, 0, ""},
        {"protocol version 2 is refused by the server",
         [](CLDAPProfile& p, const Slapd&, u32, u32) { p.m_nVersion = 2; }, nullptr, nullptr, 767,
         said(LDAP_PROTOCOL_ERROR, ": historical protocol version requested, use LDAPv3 instead")},
        {"ldaps with the test authority",
         [](CLDAPProfile& p, const Slapd& s, u32, u32) {
             // Transport and port must change together, because Profile() fills in the plain port.
             p.m_nTransport = LDAP_TRANSPORT_SSL;
             p.m_nPort = s.ldapsPort;
         },
         "ca", nullptr, 0, ""},
        {"ldaps without the authority: the certificate is refused",
         [](CLDAPProfile& p, const Slapd& s, u32, u32) {
             // Differs from the row before only in the missing authority file, so the failure can
             // be put down to the certificate.
             p.m_nTransport = LDAP_TRANSPORT_SSL;
             p.m_nPort = s.ldapsPort;
         },
         nullptr, nullptr, 767, said(LDAP_SERVER_DOWN, refused)},
        {"ldaps to the plain port: the handshake fails, and no certificate is blamed",
         [](CLDAPProfile& p, const Slapd&, u32, u32) { p.m_nTransport = LDAP_TRANSPORT_SSL; }, "ca", nullptr, 767,
         std::to_string(LDAP_SERVER_DOWN) + " (" + ldap_err2string(LDAP_SERVER_DOWN) + "*"},
        {"a closed port", [](CLDAPProfile& p, const Slapd&, u32, u32 closed) { p.m_nPort = closed; }, nullptr,
         nullptr, 767, said(LDAP_SERVER_DOWN)},
        {"a server that never answers, after the time-out",
         [](CLDAPProfile& p, const Slapd&, u32 silentPort, u32) { p.m_nPort = silentPort; }, nullptr, "0.3", 767,
         said(LDAP_TIMEOUT)},
        {"the negotiated bind: SASL GSSAPI, its failure in the library's words",
         [](CLDAPProfile& p, const Slapd&, u32, u32) {
             // The expected text ends in a star, because what follows "SASL" depends on the
             // library and the machine.
             p.m_nBindKind = LDAP_BIND_NEGOTIATE;
             p.m_bAnonymous = false;
             p.SetUserName("jdoe");
             p.SetPassWord("jdoe-secret");
         },
         nullptr, nullptr, 767, std::to_string(LDAP_AUTH_UNKNOWN) + " (" + ldap_err2string(LDAP_AUTH_UNKNOWN) + ": SASL*"},
        {"a host that would add another address",
         [](CLDAPProfile& p, const Slapd&, u32, u32) { p.SetHost("127.0.0.1 ldap://127.0.0.2"); }, nullptr,
         nullptr, 772, said(LDAP_PARAM_ERROR)},
        {"no host", [](CLDAPProfile& p, const Slapd&, u32, u32) { p.SetHost(nullptr); }, nullptr, nullptr, 772,
         said(LDAP_PARAM_ERROR)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QSettings settings;
        // caFile is only a flag: any non-null text selects s.ca. Both settings are written or
        // removed for each row, so that no row inherits the value of the one before.
        if (c.caFile)
            settings.setValue("Settings/LDAPCACertFile", QString::fromStdString(s.ca));
        else
            settings.remove("Settings/LDAPCACertFile");
        if (c.timeout)
            settings.setValue("Settings/LDAPTimeout", c.timeout);
        else
            settings.remove("Settings/LDAPTimeout");
        settings.sync();
        CLDAPProfile* profile = Profile(s.base);
        c.adjust(*profile, s, silent.port(), closedPort);
        // The recorder is shared by all rows. Without this the count of one box below would
        // include boxes from earlier rows.
        qbtest::boxes().clear();
        // The box opens inside Logon, so it has to be announced before the call.
        if (c.message) qbtest::boxes().expect(c.message);
        EXPECT_EQ(wrapper.Logon(profile), c.message == 0);
        EXPECT_EQ(LDAP_GetSessionProfile(), profile);  // the unit owns it either way
        if (c.message) {
            ASSERT_EQ(qbtest::boxes().log().size(), 1u);
            const qbtest::Box box = qbtest::boxes().log()[0];
            EXPECT_EQ(box.flags, static_cast<u32>(OSAL_KIND_CRITICAL | OSAL_BTN_OK));
            const std::string& expected = c.argument;
            // back() is undefined on an empty string, so a row with a message must also give an
            // argument. With a trailing star only the characters before it are compared, and a box
            // text shorter than that start counts as different.
            if (expected.back() == '*')
                EXPECT_EQ(box.argument.compare(0, expected.size() - 1, expected, 0, expected.size() - 1), 0)
                    << box.argument;
            else
                EXPECT_EQ(box.argument, expected);
            // Only a certificate that was refused is blamed.
            if (expected.find("certificate") == std::string::npos) {
                // For the exact rows the comparison above already settles this. It matters for the
                // two rows with a star, whose unmatched end could still name a certificate.
                EXPECT_EQ(box.argument.find("certificate"), std::string::npos) << box.argument;
            }
            std::printf("  %-70s -> %u \"%s\"\n", c.what, box.id, box.argument.c_str());
        } else {
            EXPECT_TRUE(qbtest::boxes().log().empty());
            std::printf("  %-70s -> logged on\n", c.what);
        }
        // Ends the session inside the loop so that the next row starts without one, and the check
        // below sees the handle gone.
        wrapper.End();
        EXPECT_EQ(LDAP_GetSession(), nullptr);
    }
}

TEST_F(LDAPServer, NegotiatedBindSpeaksSASLAndNeverAPassword)
{
    CLDAPProfile* profile = Profile(s.base);
    profile->m_nBindKind = LDAP_BIND_NEGOTIATE;
    profile->m_bAnonymous = false;
    // Set so that the message can be searched for it: the text must name SASL and must not repeat
    // the password.
    profile->SetPassWord("jdoe-secret");
    qbtest::boxes().expect(767);
    EXPECT_FALSE(wrapper.Logon(profile));
    // at(0) throws if no box was shown, which fails the test instead of reading past the log.
    const std::string argument = qbtest::boxes().log().at(0).argument;
    EXPECT_NE(argument.find("SASL"), std::string::npos) << argument;
    EXPECT_EQ(argument.find("jdoe-secret"), std::string::npos);
}

TEST_F(LDAPServer, SessionOptions)
{
    CLDAPProfile* profile = Profile(s.base);
    // Differs from the default of 0, so reading 2 back from the handle shows that the profile's
    // value was applied.
    profile->m_nDereferencing = 2;
    LogOn(profile);
    LDAP* ld = LDAP_GetSession();
    ASSERT_NE(ld, nullptr);
    int value = -1;
    ASSERT_EQ(ldap_get_option(ld, LDAP_OPT_DEREF, &value), LDAP_OPT_SUCCESS);
    EXPECT_EQ(value, 2);
    ASSERT_EQ(ldap_get_option(ld, LDAP_OPT_REFERRALS, &value), LDAP_OPT_SUCCESS);
    EXPECT_EQ(value, 0);  // referrals are not chased
    ASSERT_EQ(ldap_get_option(ld, LDAP_OPT_SIZELIMIT, &value), LDAP_OPT_SUCCESS);
    EXPECT_EQ(value, 100);
    // For these two options libldap allocates the timeval it returns, and the caller frees it with
    // ldap_memfree. The 30 seconds apply because SetUp removed the stored time-out.
    for (int option : {LDAP_OPT_NETWORK_TIMEOUT, LDAP_OPT_TIMEOUT}) {
        timeval* tv = nullptr;
        ASSERT_EQ(ldap_get_option(ld, option, &tv), LDAP_OPT_SUCCESS);
        ASSERT_NE(tv, nullptr);
        EXPECT_EQ(tv->tv_sec, 30);
        ldap_memfree(tv);
    }
}

TEST_F(LDAPServer, IPv6HostInBrackets)
{
    if (!s.ipv6) GTEST_SKIP() << "no ::1 on this machine";
    // Both spellings must give the same URI with one pair of brackets. Without brackets the colons
    // of the address could not be told from the one before the port.
    for (const char* host : {"::1", "[::1]"}) {
        SCOPED_TRACE(host);
        // A new profile on each turn, since Logon took over the previous one.
        CLDAPProfile* profile = Profile(s.base);
        profile->SetHost(host);
        std::string uri;
        ASSERT_TRUE(LDAP_MakeURI(*profile, uri));
        EXPECT_EQ(uri, "ldap://[::1]:" + std::to_string(s.port));
        LogOn(profile);
        wrapper.End();
    }
}

// ---- containers -------------------------------------------------------------------------

TEST_F(LDAPServer, ContainerKindsOfTheBaseAndACopiedDN)
{
    // Checks how the children of a container are classified, and that a container with children in
    // several pages and one with none both end properly.
    LogOn(Profile(s.base));
    CLDAPContainer root;
    PDS_CONTAINER* record = CPDSContainer::CreateEmptyObject();
    record->name = GLB_CharToChar(s.base.c_str());
    ASSERT_TRUE(root.Create(record));
    CPDSContainer::ReleaseObject(record);  // the container keeps its own copy of the DN

    // Keyed by DN, so the comparison does not depend on the order in which the server sends the
    // children.
    std::map<std::string, std::pair<u32, u32>> kinds;
    for (PDS_CONTAINER* c = root.GetFirstEntry(); c; c = root.GetNextEntry()) kinds[c->name] = {c->kind, c->leaf};
    const std::map<std::string, std::pair<u32, u32>> expected = {
        {"ou=People," + s.base, {PDS_KIND_OU, PDS_LEAF_NODE}},
        // Loaded as "OU=Caps": slapd hands the DN out with the type as its schema spells it.
        {"ou=Caps," + s.base, {PDS_KIND_OU, PDS_LEAF_NODE}},
        {"cn=Config2," + s.base, {PDS_KIND_CN, PDS_LEAF}},
        {"uid=jdoe," + s.base, {PDS_KIND_ENTRY, PDS_LEAF}},
        {"ou=Values," + s.base, {PDS_KIND_OU, PDS_LEAF_NODE}},
        {"ou=Empty," + s.base, {PDS_KIND_OU, PDS_LEAF_NODE}},
        {"ou=Bulk," + s.base, {PDS_KIND_OU, PDS_LEAF_NODE}},
    };
    // The maps must match as a whole, so an entry added directly below the base has to be added to
    // the expected list too. ou=Empty is a PDS_LEAF_NODE although it has no children: in this
    // table the leaf value goes with the kind, not with what lies below.
    EXPECT_EQ(kinds, expected);

    // 70 children come in three pages; a container without children gives none.
    CLDAPContainer people, empty;
    std::string peopleDN = "ou=People," + s.base;
    // The record borrows the string's buffer and lives on the stack, so unlike the one above it
    // must not go through ReleaseObject.
    PDS_CONTAINER p{const_cast<char*>(peopleDN.c_str()), 0, 0, 0, nullptr, 0};
    std::string emptyDN = "ou=Empty," + s.base;
    PDS_CONTAINER e{const_cast<char*>(emptyDN.c_str()), 0, 0, 0, nullptr, 0};
    people.Create(&p);
    empty.Create(&e);
    int n = 0;
    for (PDS_CONTAINER* c = people.GetFirstEntry(); c; c = people.GetNextEntry()) {
        EXPECT_EQ(c->kind, static_cast<u32>(PDS_KIND_ENTRY));
        ++n;
    }
    EXPECT_EQ(n, 70);
    EXPECT_EQ(empty.GetFirstEntry(), nullptr);
    // Populated means that the children were asked for, not that there are some. This tells an
    // empty container from one not read yet.
    EXPECT_TRUE(empty.IsPopulated());
}

TEST_F(LDAPServer, AMissingContainerEndsItsPopulationWithWhatItHad)
{
    LogOn(Profile(s.base));
    CLDAPContainer missing;
    std::string dn = "ou=Missing," + s.base;
    PDS_CONTAINER record{const_cast<char*>(dn.c_str()), 0, 0, 0, nullptr, 0};
    missing.Create(&record);
    qbtest::boxes().expect(770);
    EXPECT_EQ(missing.GetFirstEntry(), nullptr);
    // A failed search also counts as populated, so the error is not met again each time the
    // container is looked at.
    EXPECT_TRUE(missing.IsPopulated());
    EXPECT_EQ(qbtest::boxes().log().at(0).argument, std::string("32 (") + ldap_err2string(LDAP_NO_SUCH_OBJECT) + ")");
}

TEST_F(LDAPServer, HierarchyOfValues)
{
    LogOn(Profile(s.base));
    CLDAPContainer root;
    std::string dn = "ou=Values," + s.base;
    PDS_CONTAINER record{const_cast<char*>(dn.c_str()), 0, 0, 0, nullptr, 0};
    root.Create(&record);
    CContHierarchy tree;
    // The tree is given a pointer to root. As root is declared first, it is destroyed after the
    // tree.
    ASSERT_TRUE(tree.Create(&root));
    int n = 0;
    for (PDS_CONTHIERARCHY* r = tree.GetFirstEntry(); r; r = tree.GetNextEntry()) {
        // Level 0 is the level of the direct children. The root is an OU and the records are all
        // CN, so the root itself is not among them.
        EXPECT_EQ(r->level, 0u);
        EXPECT_EQ(r->container->kind, static_cast<u32>(PDS_KIND_CN));
        ++n;
    }
    // These are the six named entries and the four Desc entries that AttributeDisplayTable reads.
    // A new test entry there changes this number.
    EXPECT_EQ(n, 10);
}

// ---- listings ---------------------------------------------------------------------------

TEST_F(LDAPServer, PagesOf32)
{
    LogOn(Profile("ou=People," + s.base, 1, "(objectClass=inetOrgPerson)"));
    std::vector<u64> counts;
    std::vector<int> more;
    LDAP_READCHUNK* chunk = nullptr;
    do {
        // The previous chunk goes in and the next comes out, starting from null. Count and more
        // are noted before the next call, and only the last chunk is freed here.
        chunk = CLDAPWrapper::ReadNextChunk(nullptr, chunk, 1);
        ASSERT_NE(chunk, nullptr);
        counts.push_back(chunk->count);
        more.push_back(chunk->more);
    } while (chunk->more);
    LDAP_FreeChunk(chunk);
    // 32 + 32 + 6 = 70. The more flag is 0 on the short last page, so no extra empty page is
    // fetched.
    EXPECT_EQ(counts, (std::vector<u64>{32, 32, 6}));
    EXPECT_EQ(more, (std::vector<int>{1, 1, 0}));
}

TEST_F(LDAPServer, SeventyEntriesPageByPageStayValidWhileShown)
{
    LogOn(Profile("ou=People," + s.base, 1, "(objectClass=inetOrgPerson)"));
    CLDAPObjectList list;
    ASSERT_TRUE(list.Create(nullptr));
    // GetNextEntry does not start a listing by itself: without a GetFirstEntry it gives null.
    EXPECT_EQ(list.GetNextEntry(false), nullptr);  // before the first entry

    // As the Fields page shows them: 32 at a time, and none asked for beyond.
    std::vector<PDS_OBJECT*> all;
    std::vector<size_t> pages;
    PDS_OBJECT* entry = list.GetFirstEntry(false);
    for (;;) {
        size_t shown = 0;
        while (entry) {
            all.push_back(entry);
            // Leaves before asking for entry 33. The outer loop asks for it when the next page
            // begins. With 70 entries the last page shows 6 and ends the loop; with exactly 64 it
            // would end on a page of 0.
            if (++shown == 32) break;
            entry = list.GetNextEntry(false);
        }
        pages.push_back(shown);
        if (shown < 32) break;
        entry = list.GetNextEntry(false);
    }
    EXPECT_EQ(pages, (std::vector<size_t>{32, 32, 6}));
    EXPECT_EQ(list.GetNextEntry(false), nullptr);
    ASSERT_EQ(all.size(), 70u);

    // Every entry still reads, though the pages it came from were replaced long ago.
    std::set<std::string> names;
    int withoutMail = 0, withTwo = 0;
    // The entries in all are still unreleased, and those of the first two pages are read here
    // after later pages were fetched. They must therefore own their data and not point into a
    // page.
    for (PDS_OBJECT* e : all) {
        PDSA_PROPERTY* uid = Find(list, e, "uid");
        ASSERT_NE(uid, nullptr) << e->name;
        EXPECT_EQ(std::string(e->name), "uid=" + std::string(uid->content) + ",ou=People," + s.base);
        names.insert(uid->content);
        CPDSArray::Release(uid);
        PDSA_PROPERTY* cn = Find(list, e, "cn");
        ASSERT_NE(cn, nullptr);
        // A literal, so that a change in how ids are derived shows up here.
        EXPECT_EQ(cn->id, 0xBA364F05u);
        CPDSArray::Release(cn);
        // Several values of one attribute arrive as one property with a newline between them, so a
        // newline means a second address. For the 7 entries without mail, Release is called with
        // null.
        PDSA_PROPERTY* mail = Find(list, e, "mail");
        if (!mail)
            ++withoutMail;
        else if (std::string(mail->content).find('\n') != std::string::npos)
            ++withTwo;
        CPDSArray::Release(mail);
    }
    EXPECT_EQ(names.size(), 70u);
    EXPECT_EQ(withoutMail, 7);
    EXPECT_EQ(withTwo, 9);
    for (PDS_OBJECT* e : all) CPDSObjectList::ReleaseAddress(e);
}

// The DNs ldapsearch reads with the same base, scope and page size.
std::vector<std::string> LdapSearch(const Slapd& s, const std::string& base)
{
    // LDAPNOINIT keeps local client settings out, ldif_wrap=no keeps a DN on one line, and 1.1
    // asks for no attributes. The base stands in single quotes for the shell, so it must not
    // contain one. If the tool is missing or fails, the result is short or empty, and the caller's
    // count check reports it.
    const std::string command = "LDAPNOINIT=1 ldapsearch -x -LLL -o ldif_wrap=no -H ldap://" + s.host + ":" +
                                std::to_string(s.port) + " -b '" + base +
                                "' -s one -E pr=32/noprompt '(objectClass=*)' 1.1 2>/dev/null";
    std::vector<std::string> dns;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return dns;
    // A line must fit with its newline and NUL, or fgets delivers it in pieces and the DN is cut.
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string l(line);
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        // LDIF writes a DN that needs base64 with "dn:: ", which does not match here, so the
        // entries compared this way need plain DNs.
        if (l.compare(0, 4, "dn: ") == 0) dns.push_back(l.substr(4));
    }
    ::pclose(pipe);
    return dns;
}

TEST_F(LDAPServer, TenThousandEntriesCompleteInOrderWithoutDuplicates)
{
    const std::string base = "ou=Bulk," + s.base;
    LogOn(Profile(base));
    CLDAPObjectList list;
    list.Create(nullptr);
    const std::vector<std::string> dns = ListAll(list);
    EXPECT_EQ(dns.size(), s.bulk);
    // A set drops repeats, so an equal size means that no DN came twice.
    EXPECT_EQ(std::set<std::string>(dns.begin(), dns.end()).size(), s.bulk);
    const std::vector<std::string> reference = LdapSearch(s, base);
    ASSERT_EQ(reference.size(), s.bulk) << "ldapsearch read another number";
    // Compared with == inside EXPECT_TRUE, so that a mismatch prints one sentence instead of two
    // lists of thousands of DNs.
    EXPECT_TRUE(dns == reference) << "not in the order the server sends";
    EXPECT_EQ(list.GetDelivered(), s.bulk);
}

TEST_F(LDAPServer, SizeLimitKeepsTheEntriesThatCameAndWarns)
{
    LogOn(Profile("ou=Bulk," + s.limited));
    CLDAPObjectList list;
    list.Create(nullptr);
    qbtest::boxes().expect(770);
    const std::vector<std::string> dns = ListAll(list);
    // 500 is 15 pages of 32 and 20 entries more, so those that arrived before the error in the
    // last page are kept too.
    EXPECT_EQ(dns.size(), 500u);
    const qbtest::Box box = qbtest::boxes().log().at(0);
    EXPECT_EQ(box.argument, std::string("4 (") + ldap_err2string(LDAP_SIZELIMIT_EXCEEDED) + ")");
    // A warning and not a critical box, as the listing can still be used.
    EXPECT_EQ(box.flags, static_cast<u32>(OSAL_KIND_WARNING | OSAL_BTN_OK));
    EXPECT_EQ(qbtest::boxes().log().size(), 1u);
}

TEST_F(LDAPServer, RefusedPagingAsksAndReadsUnpagedOnYes)
{
    LogOn(Profile("ou=Bulk," + s.nopaging));
    CLDAPObjectList list;
    list.Create(nullptr);
    qbtest::boxes().expect(781, OSAL_BTN_YES);
    // 40 entries are more than one page of 32, so the second attempt has to read past the first
    // page's worth without paging.
    EXPECT_EQ(ListAll(list).size(), 40u);
    EXPECT_EQ(qbtest::boxes().log().at(0).flags, static_cast<u32>(OSAL_KIND_CRITICAL | OSAL_BTN_YES | OSAL_BTN_NO));
    // Yes is remembered by lowering the version in the session's profile. That is why the second
    // listing brings no box, though only one answer was prepared.
    EXPECT_EQ(LDAP_GetSessionProfile()->m_nVersion, 2u);  // unpaged for the rest of the session
    EXPECT_EQ(ListAll(list).size(), 40u);                 // without asking again
    EXPECT_EQ(qbtest::boxes().log().size(), 1u);
}

TEST_F(LDAPServer, RefusedPagingAndNoEndsTheListingOnce)
{
    LogOn(Profile("ou=Bulk," + s.nopaging));
    // Made with new so that its destructor runs inside the test, ahead of the last checks.
    auto* list = new CLDAPObjectList;
    list->Create(nullptr);
    qbtest::boxes().expect(781, OSAL_BTN_NO);
    EXPECT_EQ(list->GetFirstEntry(true), nullptr);
    EXPECT_EQ(list->GetNextEntry(true), nullptr);  // no second search, no second box
    delete list;                                  // and the chunk is not freed again
    EXPECT_EQ(qbtest::boxes().log().size(), 1u);
    // No leaves the profile at version 3, so only Yes changes how later searches are made.
    EXPECT_EQ(LDAP_GetSessionProfile()->m_nVersion, 3u);
}

TEST_F(LDAPServer, AFailedSearchEndsTheListingOnce)
{
    LogOn(Profile("ou=Missing," + s.base));
    CLDAPObjectList list;
    list.Create(nullptr);
    qbtest::boxes().expect(770);
    EXPECT_EQ(list.GetFirstEntry(true), nullptr);
    // Going on after the failure must not search again. A second search would add a second box to
    // the log.
    EXPECT_EQ(list.GetNextEntry(true), nullptr);
    EXPECT_EQ(qbtest::boxes().log().size(), 1u);
    EXPECT_EQ(qbtest::boxes().log().at(0).argument, std::string("32 (") + ldap_err2string(LDAP_NO_SUCH_OBJECT) + ")");
}

TEST_F(LDAPServer, RootDSENamesTheNamingContexts)
{
    // As the logon page fetches them: empty base, scope base, namingContexts alone.
    CLDAPProfile* profile = Profile("", 0, "(objectClass=*)");
    profile->SetAttrib("namingContexts");
    LogOn(profile);
    CLDAPObjectList list;
    list.Create(nullptr);
    PDS_OBJECT* root = list.GetFirstEntry(false);
    ASSERT_NE(root, nullptr);
    // The root DSE has a zero-length DN, which arrives as empty text and not as null.
    EXPECT_STREQ(root->name, "");
    PDSA_PROPERTY* contexts = list.GetFirstProperty(root);
    ASSERT_NE(contexts, nullptr);
    EXPECT_STREQ(contexts->name, "namingContexts");
    // The three trees in the order the server names them, joined by newlines like other attributes
    // with several values.
    EXPECT_EQ(std::string(contexts->content), s.base + "\n" + s.limited + "\n" + s.nopaging);
    EXPECT_STREQ(contexts->label, "STRING_ANSI");
    // Continues the walk begun by GetFirstProperty. Nothing follows, because SetAttrib limited the
    // search to one attribute.
    EXPECT_EQ(list.GetNextProperty(), nullptr);
    CPDSArray::Release(contexts);
    CPDSObjectList::ReleaseAddress(root);
}

TEST_F(LDAPServer, AttributeDisplayTable)
{
    std::string hex39, hex19a, hex19b, replaced;
    // hex39 covers the bytes 0x80 to 0xA6, two digits each, 78 characters in all. hex19a stops at
    // 0x92 and hex19b runs from 0xA0 to 0xB2. replaced is 20 times U+FFFD, three bytes each in
    // UTF-8. A binary value of 39 bytes is shown in hex, and one of 40 gives the notice instead.
    for (int i = 0; i < 39; ++i) {
        char b[3];
        std::snprintf(b, sizeof b, "%02X", 0x80 + i);
        hex39 += b;
        if (i < 19) hex19a += b;
        std::snprintf(b, sizeof b, "%02X", 0xA0 + i);
        if (i < 19) hex19b += b;
        if (i < 20) replaced += "\xEF\xBF\xBD";
    }
    struct Case {
        const char* entry;
        const char* attribute;
        std::string content;
        const char* label;
    };
    // 256 bytes in which the two-byte character takes offsets 253 and 254. A cut after 254 bytes
    // would split it, and the whole text is expected back.
    const std::string edge = std::string(253, 'u') + "\xC3\xA4z";
    const Case cases[] = {
        {"Binary39", "audio", hex39, "BINARY"},
        {"Binary40", "audio", "(Large binary data, can't display)", "BINARY"},
        {"TwoBinary", "audio", hex19a + "\n" + hex19b, "BINARY"},
        {"BinaryThenText", "audio", replaced + "\nthen text", "STRING_ANSI"},
        {"Nul", "audio", "abc", "STRING_ANSI"},
        {"Utf8Edge", "description", edge, "STRING_ANSI"},
    };
    LogOn(Profile("ou=Values," + s.base));
    CLDAPObjectList list;
    list.Create(nullptr);
    std::map<std::string, PDS_OBJECT*> entries;
    // The key is the part between "cn=" and the first comma: "cn=Nul,ou=Values,..." gives "Nul".
    // The entries stay unreleased until the end of the test, because the tables below look them up
    // in their own order.
    for (PDS_OBJECT* e = list.GetFirstEntry(false); e; e = list.GetNextEntry(false))
        entries[std::string(e->name).substr(3, std::string(e->name).find(',') - 3)] = e;
    EXPECT_EQ(hex39.size(), 78u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Checked first, because operator[] would insert a null entry for a missing name.
        ASSERT_EQ(entries.count(c.entry), 1u);
        PDSA_PROPERTY* p = Find(list, entries[c.entry], c.attribute);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::string(p->content), c.content);
        EXPECT_STREQ(p->label, c.label);
        // The id in the record must be the one computed from the attribute name alone.
        EXPECT_EQ(p->id, LDAP_PropertyId(c.attribute));
        CPDSArray::Release(p);
    }
    // Lengths just below, at and well above 255, to show that long text is not cut.
    for (int n : {254, 255, 300, 600}) {
        SCOPED_TRACE(n);
        PDSA_PROPERTY* p = Find(list, entries["Desc" + std::to_string(n)], "description");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::strlen(p->content), static_cast<size_t>(n));
        CPDSArray::Release(p);
    }
    for (auto& e : entries) CPDSObjectList::ReleaseAddress(e.second);
}

TEST_F(LDAPServer, PropertyIdsAreStableAcrossEntriesAndSessions)
{
    std::map<std::string, u32> first;
    // The second run logs on anew and meets the ids noted in the first. Within a run the same map
    // also compares entries with each other.
    for (int run = 0; run < 2; ++run) {
        LogOn(Profile("ou=People," + s.base, 1, "(objectClass=inetOrgPerson)"));
        CLDAPObjectList list;
        list.Create(nullptr);
        for (PDS_OBJECT* e = list.GetFirstEntry(false); e; e = list.GetNextEntry(false)) {
            for (PDSA_PROPERTY* p = list.GetFirstProperty(e); p; p = list.GetNextProperty()) {
                // The first sight of a name stores its id, and each later one must agree with it.
                auto known = first.find(p->name);
                if (known == first.end())
                    first[p->name] = p->id;
                else
                    EXPECT_EQ(known->second, p->id) << p->name;
                EXPECT_EQ(p->id & 0xFF, 5u);
                CPDSArray::Release(p);
            }
            CPDSObjectList::ReleaseAddress(e);
        }
        // The list is still alive here, so its destructor runs after the session has ended.
        wrapper.End();
    }
    // Both runs share one process and would agree even if the derivation changed. The two literals
    // catch that.
    EXPECT_EQ(first.at("cn"), 0xBA364F05u);
    EXPECT_EQ(first.at("mail"), 0x5628DE05u);
}

}  // namespace
