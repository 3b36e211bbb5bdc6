// LDAP logon profiles: the byte layout written by hand, round trips, refusals at every cut and
// with hostile lengths, the bind DN, and the passwords' way into the credential store.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QSettings>
#include <cstring>
#include <string>

#include "box_recorder.h"
#include "fake_credentials.h"
#include "globals.h"
#include "ldap_profile.h"
#include "ldap_profilestore.h"
#include "messagetext.h"

namespace {

std::string Bytes(std::initializer_list<int> list)
{
    std::string out;
    for (int b : list) out += static_cast<char>(b);
    return out;
}

// The default numbers as the tail writes them: port 389, version 2, simple, plain, not
// anonymous, subtree, never dereference, users.
const std::string kDefaultTail = Bytes({0x85, 0x01, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
const std::string kAbsent = Bytes({0, 0, 0, 0});

// Every text absent: 8 * 4 + 29 = 61 bytes.
std::string EmptyProfile()
{
    std::string out;
    for (int i = 0; i < 8; ++i) out += kAbsent;
    return out + kDefaultTail;
}

// "Office" on host "ldap.local", an empty base DN and filter, port 636 over SSL, version 3,
// anonymous, one level, always dereference, own filter: 61 + 7 + 11 + 1 + 1 = 81 bytes.
std::string OfficeProfile()
{
    return Bytes({7, 0, 0, 0}) + std::string("Office", 7) +      // name
           Bytes({11, 0, 0, 0}) + std::string("ldap.local", 11) +  // host
           kAbsent + kAbsent +                                     // user name, password
           Bytes({1, 0, 0, 0, 0}) +                                // base DN ""
           kAbsent +                                               // path
           Bytes({1, 0, 0, 0, 0}) +                                // filter ""
           kAbsent +                                               // attribute list
           Bytes({0x7C, 0x02, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0});
}

CLDAPProfile* MakeOffice()
{
    auto* p = new CLDAPProfile;
    p->SetName("Office");
    p->SetHost("ldap.local");
    p->SetBaseDN("");
    p->SetFilter("");
    p->SetPath(nullptr);
    p->m_nPort = 636;
    p->m_nVersion = 3;
    p->m_nTransport = LDAP_TRANSPORT_SSL;
    p->m_bAnonymous = true;
    p->m_nSearchScope = 1;
    p->m_nDereferencing = 3;
    p->m_nSearchKind = LDAP_SEARCH_FILTER;
    return p;
}

std::string Serialized(const CLDAPLogin& login)
{
    std::string out(login.Serialize(nullptr), '\0');
    login.Serialize(reinterpret_cast<unsigned char*>(&out[0]));
    return out;
}

bool Read(CLDAPLogin& login, const std::string& bytes)
{
    return login.DeSerialize(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned>(bytes.size()));
}

std::string List(std::initializer_list<std::string> profiles, int selected)
{
    std::string out = Bytes({static_cast<int>(profiles.size()), 0, 0, 0});
    for (const std::string& p : profiles) out += p;
    for (int i = 0; i < 4; ++i) out += static_cast<char>(static_cast<u32>(selected) >> (8 * i));
    return out;
}

TEST(LDAPProfile, GoldenBytes)
{
    CLDAPLogin empty;
    EXPECT_EQ(Serialized(empty), Bytes({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));

    CLDAPProfile blank;
    std::string bytes(blank.Serialize(nullptr), '\0');
    EXPECT_EQ(bytes.size(), 61u);
    blank.Serialize(reinterpret_cast<unsigned char*>(&bytes[0]));
    EXPECT_EQ(bytes, EmptyProfile());

    CLDAPLogin login;
    login.AddProfile(MakeOffice());
    login.m_nSelected = 0;
    EXPECT_EQ(login.GetProfile(0)->Serialize(nullptr), 81u);
    EXPECT_EQ(Serialized(login), List({OfficeProfile()}, 0));
}

TEST(LDAPProfile, RoundTripKeepsEmptyAndAbsentTexts)
{
    CLDAPLogin login;
    ASSERT_TRUE(Read(login, List({OfficeProfile(), EmptyProfile()}, 1) + "bytes after the index are ignored"));
    ASSERT_EQ(login.GetCount(), 2);
    EXPECT_EQ(login.m_nSelected, 1);
    const CLDAPProfile* office = login.GetProfile(0);
    EXPECT_STREQ(office->GetName(), "Office");
    EXPECT_STREQ(office->GetBaseDN(), "");
    EXPECT_STREQ(office->GetFilter(), "");
    EXPECT_EQ(office->GetPath(), nullptr);
    EXPECT_EQ(office->GetUserName(), nullptr);
    EXPECT_EQ(office->m_nPort, 636u);
    EXPECT_EQ(office->m_nDereferencing, 3u);
    EXPECT_EQ(office->m_nSearchKind, 2u);
    EXPECT_TRUE(office->m_bAnonymous);
    EXPECT_EQ(Serialized(login), List({OfficeProfile(), EmptyProfile()}, 1));

    // An empty host comes back absent; an empty name too.
    CLDAPProfile p;
    p.SetHost("");
    p.SetName("");
    p.SetFilter("");
    EXPECT_EQ(p.GetHost(), nullptr);
    EXPECT_EQ(p.GetName(), nullptr);
    EXPECT_STREQ(p.GetFilter(), "");
}

TEST(LDAPProfile, PasswordsAreReadButNeverWritten)
{
    // A list written by an earlier version, with the password "pw" in its slot.
    std::string legacy = Bytes({4, 0, 0, 0}) + std::string("Old", 4);
    legacy += kAbsent + kAbsent + Bytes({3, 0, 0, 0}) + std::string("pw", 3);
    for (int i = 0; i < 4; ++i) legacy += kAbsent;
    legacy += kDefaultTail;
    CLDAPLogin login;
    ASSERT_TRUE(Read(login, List({legacy}, -1)));
    EXPECT_STREQ(login.GetProfile(0)->GetPassWord(), "pw");
    const std::string written = Serialized(login);
    EXPECT_EQ(written.find("pw"), std::string::npos);
    EXPECT_EQ(written.size(), 8u + 61u + 4u);
}

TEST(LDAPProfile, RefusesEveryCut)
{
    const std::string whole = List({OfficeProfile(), EmptyProfile()}, 1);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        CLDAPLogin login;
        EXPECT_FALSE(Read(login, whole.substr(0, cut)));
        // Profiles read before the damage stay.
        EXPECT_EQ(login.GetCount(), cut >= 4 + 81 + 61 ? 2 : cut >= 4 + 81 ? 1 : 0);
    }
}

TEST(LDAPProfile, RefusesHostileLengths)
{
    struct Case {
        const char* what;
        size_t at;
        u32 value;
    };
    const Case cases[] = {
        {"a count of 0xFFFFFFFF", 0, 0xFFFFFFFFu},
        {"a count of one more than there is", 0, 2},
        {"a name of 0xFFFFFFFF bytes", 4, 0xFFFFFFFFu},
        {"a name running past the end", 4, 200},
        {"a host running past the end", 15, 1000},
        {"a name without its NUL", 4, 6},  // "Office" without the NUL, the NUL read as the host's length
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = List({OfficeProfile()}, 0);
        for (int i = 0; i < 4; ++i) bytes[c.at + i] = static_cast<char>(c.value >> (8 * i));
        CLDAPLogin login;
        EXPECT_FALSE(Read(login, bytes));
    }
    // The six bytes of "Office" without its NUL, as a text of its own.
    CLDAPProfile p;
    std::string noNul = Bytes({6, 0, 0, 0}) + "Office";
    unsigned size = static_cast<unsigned>(noNul.size());
    EXPECT_FALSE(p.DeSerialize(reinterpret_cast<const unsigned char*>(noNul.data()), &size));
    CLDAPLogin none;
    EXPECT_FALSE(none.DeSerialize(nullptr, 8));
    EXPECT_FALSE(Read(none, Bytes({0, 0, 0})));
}

TEST(LDAPProfile, BindDNOfUserAndBase)
{
    struct Case {
        const char* user;
        const char* base;
        bool anonymous;
        const char* dn;  // null: none
    };
    const Case cases[] = {
        {"jdoe", "dc=example,dc=com", false, "uid=jdoe,dc=example,dc=com"},
        {"jdoe", "dc=example,dc=com", true, "dc=example,dc=com"},
        {"jdoe", nullptr, false, "uid=jdoe"},
        {nullptr, "dc=example,dc=com", false, "dc=example,dc=com"},
        {nullptr, "", false, nullptr},
        {nullptr, nullptr, false, nullptr},
        // A user name is a value inside the DN: it cannot add names or components.
        {"doe,cn=admin", "dc=x", false, "uid=doe\\,cn\\=admin,dc=x"},
        {" #lead+trail ", "dc=x", false, "uid=\\ #lead\\+trail\\ ,dc=x"},
        {"#hash", nullptr, false, "uid=\\#hash"},
        {"a\"b\\c<d>e;f", nullptr, false, "uid=a\\\"b\\\\c\\<d\\>e\\;f"},
        {"tab\there", nullptr, false, "uid=tab\\09here"},
        {"J\xC3\xBCrgen", nullptr, false, "uid=J\xC3\xBCrgen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user ? c.user : "(no user)");
        CLDAPProfile p;
        p.SetUserName(c.user);
        p.SetBaseDN(c.base);
        p.m_bAnonymous = c.anonymous;
        const char* dn = p.GetUIDBaseDN();
        if (c.dn)
            EXPECT_STREQ(dn, c.dn);
        else
            EXPECT_EQ(dn, nullptr);
    }
}

TEST(LDAPLogin, ReplaceAndRemove)
{
    CLDAPLogin login;
    login.AddProfile(MakeOffice());
    auto* other = new CLDAPProfile;
    EXPECT_EQ(login.ReplaceProfile(other, 1), nullptr);
    CLDAPProfile* old = login.ReplaceProfile(other, 0);
    ASSERT_NE(old, nullptr);
    EXPECT_STREQ(old->GetName(), "Office");
    delete old;
    EXPECT_EQ(login.RemoveProfile(1), nullptr);
    EXPECT_EQ(login.RemoveProfile(-1), nullptr);
    CLDAPProfile* removed = login.RemoveProfile(0);
    EXPECT_EQ(removed, other);
    EXPECT_EQ(login.GetCount(), 0);
    delete removed;
}

// ---- the stored list and the credential store ------------------------------------------

class ProfileStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().remove("Settings/LDAPLoginProfiles");
        GLB_oLDAPLogin.clear();
    }
    void TearDown() override
    {
        QSettings().remove("Settings/LDAPLoginProfiles");
        GLB_oLDAPLogin.clear();
    }
    static std::string Named(const char* name, const char* password)
    {
        std::string p;
        auto text = [&p](const char* t) {
            if (!t) {
                p += kAbsent;
                return;
            }
            const u32 n = static_cast<u32>(std::strlen(t)) + 1;
            p += Bytes({static_cast<int>(n), 0, 0, 0}) + std::string(t, n);
        };
        text(name);
        text("ldap.example.com");
        text("user");
        text(password);
        for (int i = 0; i < 4; ++i) p += kAbsent;
        return p + kDefaultTail;
    }
    static QByteArray Q(const std::string& s) { return QByteArray(s.data(), static_cast<int>(s.size())); }
    static QByteArray StoredKey() { return QSettings().value("Settings/LDAPLoginProfiles").toByteArray(); }

    qbtest::FakeCredentials creds;
};

TEST_F(ProfileStore, LegacyPasswordsOfEveryProfileMoveToTheStoreAtLoad)
{
    creds.Store(CRED_KIND_LDAP, "Stored", "from the store");
    GLB_oLDAPLogin = Q(List({Named("First", "secret-1"), Named("Second", "secret-2"), Named("Stored", nullptr)}, 2));
    QSettings().setValue("Settings/LDAPLoginProfiles", GLB_oLDAPLogin);

    CLDAPLogin login;
    ASSERT_TRUE(LDAP_LoadLogin(login));
    ASSERT_EQ(login.GetCount(), 3);
    EXPECT_STREQ(login.GetProfile(0)->GetPassWord(), "secret-1");
    EXPECT_STREQ(login.GetProfile(1)->GetPassWord(), "secret-2");
    EXPECT_STREQ(login.GetProfile(2)->GetPassWord(), "from the store");
    EXPECT_EQ(creds.get(CRED_KIND_LDAP, "First"), "secret-1");
    EXPECT_EQ(creds.get(CRED_KIND_LDAP, "Second"), "secret-2");

    // Both copies of the list no longer hold a password, and nothing else changed.
    const QByteArray expected = Q(List({Named("First", nullptr), Named("Second", nullptr), Named("Stored", nullptr)}, 2));
    EXPECT_EQ(GLB_oLDAPLogin, expected);
    EXPECT_EQ(StoredKey(), expected);
    EXPECT_FALSE(StoredKey().contains("secret"));
}

TEST_F(ProfileStore, WithoutAStoreAnEarlierPasswordStaysWhereItIsUntilTheStoreTakesIt)
{
    creds.unreachable = true;
    const QByteArray legacy = Q(List({Named("First", "secret-1")}, 0));
    GLB_oLDAPLogin = legacy;
    QSettings().setValue("Settings/LDAPLoginProfiles", legacy);
    CLDAPLogin login;
    ASSERT_TRUE(LDAP_LoadLogin(login));
    EXPECT_STREQ(login.GetProfile(0)->GetPassWord(), "secret-1");
    // Removing it now would lose it for good: the store has not taken it.
    EXPECT_EQ(GLB_oLDAPLogin, legacy);
    EXPECT_EQ(StoredKey(), legacy);

    creds.unreachable = false;
    CLDAPLogin again;
    ASSERT_TRUE(LDAP_LoadLogin(again));
    EXPECT_EQ(creds.get(CRED_KIND_LDAP, "First"), "secret-1");
    EXPECT_FALSE(GLB_oLDAPLogin.contains("secret"));
    EXPECT_FALSE(StoredKey().contains("secret"));
}

// A password the store refuses is kept for the run, and the user is told once; an anonymous
// profile has no password to keep, whatever was typed.
TEST_F(ProfileStore, RefusedPasswordIsKeptForTheRunAndToldOnce)
{
    CLDAPLogin login;
    auto* named = new CLDAPProfile;
    named->SetName("A");
    named->SetHost("ldap.example.com");
    named->SetPassWord("pw-A");
    login.AddProfile(named);
    auto* anonymous = new CLDAPProfile;
    anonymous->SetName("Anon");
    anonymous->SetHost("ldap.example.com");
    anonymous->SetPassWord("typed before the box was checked");
    anonymous->m_bAnonymous = true;
    login.AddProfile(anonymous);

    creds.unreachable = true;
    qbtest::boxes().expect(APP_NOTICE_SECRET_NOT_KEPT);
    LDAP_StoreLogin(login);
    EXPECT_EQ(qbtest::boxes().ids(), std::vector<u32>{APP_NOTICE_SECRET_NOT_KEPT});
    EXPECT_EQ(creds.stores, 1);  // the anonymous profile's is never offered
    EXPECT_FALSE(GLB_oLDAPLogin.contains("pw-"));

    // Read again in this run (the logon page shown again): the password is there.
    CLDAPLogin back;
    ASSERT_TRUE(LDAP_LoadLogin(back));
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_STREQ(back.GetProfile(0)->GetPassWord(), "pw-A");
    EXPECT_EQ(back.GetProfile(1)->GetPassWord(), nullptr);

    // Saved again: nothing is said a second time.
    qbtest::boxes().clear();
    LDAP_StoreLogin(login);
    EXPECT_TRUE(qbtest::boxes().log().empty());

    // Once the store can be reached the password goes there, and the anonymous one never.
    creds.unreachable = false;
    creds.Store(CRED_KIND_LDAP, "Anon", "stale");
    LDAP_StoreLogin(login);
    EXPECT_EQ(creds.get(CRED_KIND_LDAP, "A"), "pw-A");
    EXPECT_FALSE(creds.has(CRED_KIND_LDAP, "Anon"));
}

TEST_F(ProfileStore, DamagedListKeepsWhatWasReadAndIsNotRewritten)
{
    const std::string damaged = List({Named("First", "secret-1"), Named("Second", nullptr)}, 0);
    GLB_oLDAPLogin = Q(damaged.substr(0, damaged.size() - 10));
    CLDAPLogin login;
    EXPECT_FALSE(LDAP_LoadLogin(login));
    EXPECT_EQ(login.GetCount(), 1);
    EXPECT_EQ(GLB_oLDAPLogin, Q(damaged.substr(0, damaged.size() - 10)));
    EXPECT_TRUE(StoredKey().isEmpty());
}

TEST_F(ProfileStore, StoringKeepsPasswordsInTheStoreAndForgetsRemovedProfiles)
{
    CLDAPLogin login;
    for (const char* name : {"A", "B", "C"}) {
        auto* p = new CLDAPProfile;
        p->SetName(name);
        p->SetHost("ldap.example.com");
        p->SetPassWord((std::string("pw-") + name).c_str());
        login.AddProfile(p);
    }
    login.GetProfile(2)->SetPassWord(nullptr);  // anonymous: no password
    creds.Store(CRED_KIND_LDAP, "C", "stale");
    login.m_nSelected = 1;
    LDAP_StoreLogin(login);
    EXPECT_EQ(creds.get(CRED_KIND_LDAP, "A"), "pw-A");
    EXPECT_EQ(creds.get(CRED_KIND_LDAP, "B"), "pw-B");
    EXPECT_FALSE(creds.has(CRED_KIND_LDAP, "C"));
    EXPECT_EQ(GLB_oLDAPLogin, Q(Serialized(login)));
    EXPECT_EQ(StoredKey(), GLB_oLDAPLogin);
    EXPECT_FALSE(GLB_oLDAPLogin.contains("pw-"));

    // B removed, A renamed: the store forgets both old names.
    delete login.RemoveProfile(1);
    login.GetProfile(0)->SetName("A2");
    LDAP_StoreLogin(login);
    EXPECT_FALSE(creds.has(CRED_KIND_LDAP, "A"));
    EXPECT_FALSE(creds.has(CRED_KIND_LDAP, "B"));
    EXPECT_EQ(creds.get(CRED_KIND_LDAP, "A2"), "pw-A");

    CLDAPLogin back;
    ASSERT_TRUE(LDAP_LoadLogin(back));
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_STREQ(back.GetProfile(0)->GetPassWord(), "pw-A");
    EXPECT_EQ(back.GetProfile(1)->GetPassWord(), nullptr);
}

}  // namespace
