// The credential store against the real Secret Service: the unlocked gnome-keyring-daemon on
// the private session bus that test.sh starts (QB_KEYRING_BUS); and the secrets kept for the
// run, which need no bus.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "credentials.h"

namespace {

class SecretService : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* bus = std::getenv("QB_KEYRING_BUS");
        if (!bus || !*bus)
            GTEST_SKIP() << "no key ring: QB_KEYRING_BUS is not set (test.sh starts gnome-keyring-daemon)";
        setenv("DBUS_SESSION_BUS_ADDRESS", bus, 1);
    }
};

TEST_F(SecretService, StoresLooksUpReplacesAndRemovesPerKindAndName)
{
    CCredentialStore& store = OSAL_Credentials();
    const std::string device = "Anna's phone/desk\\1  0123456789ABCDEF";
    ASSERT_TRUE(store.Store(CRED_KIND_PAIRING, device, "4711"));
    ASSERT_TRUE(store.Store(CRED_KIND_LDAP, device, "other kind, same name"));

    std::string secret;
    ASSERT_TRUE(store.Lookup(CRED_KIND_PAIRING, device, secret));
    EXPECT_EQ(secret, "4711");
    ASSERT_TRUE(store.Lookup(CRED_KIND_LDAP, device, secret));
    EXPECT_EQ(secret, "other kind, same name");
    EXPECT_FALSE(store.Lookup(CRED_KIND_PAIRING, device + "x", secret));

    // A secret is kept exactly: blanks around it and non-ASCII text included.
    ASSERT_TRUE(store.Store(CRED_KIND_PAIRING, device, "  p\xC3\xA4ss  "));
    ASSERT_TRUE(store.Lookup(CRED_KIND_PAIRING, device, secret));
    EXPECT_EQ(secret, "  p\xC3\xA4ss  ");

    EXPECT_TRUE(store.Remove(CRED_KIND_PAIRING, device));
    EXPECT_FALSE(store.Lookup(CRED_KIND_PAIRING, device, secret));
    ASSERT_TRUE(store.Lookup(CRED_KIND_LDAP, device, secret));
    EXPECT_TRUE(store.Remove(CRED_KIND_LDAP, device));
}

TEST(RunSecrets, KeepsFindsReplacesAndDropsPerKindAndName)
{
    CRunSecrets kept;
    const std::string device = "Anna's phone/desk\\1  0123456789ABCDEF";
    kept.Keep(CRED_KIND_PAIRING, device, "4711");
    kept.Keep(CRED_KIND_LDAP, device, "other kind, same name");
    kept.Keep(CRED_KIND_PAIRING, device + "x", "  p\xC3\xA4ss  ");
    kept.Keep(CRED_KIND_PAIRING, device, "4712");  // replaces the first

    const struct {
        const char* kind;
        std::string name;
        bool found;
        const char* secret;  // what Find leaves behind
    } rows[] = {
        {CRED_KIND_PAIRING, device, true, "4712"},
        {CRED_KIND_LDAP, device, true, "other kind, same name"},
        {CRED_KIND_PAIRING, device + "x", true, "  p\xC3\xA4ss  "},
        {CRED_KIND_PHONE, device, false, "untouched"},
        {CRED_KIND_PAIRING, "", false, "untouched"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.kind) + " " + row.name);
        std::string secret = "untouched";
        EXPECT_EQ(kept.Find(row.kind, row.name, secret), row.found);
        EXPECT_EQ(secret, row.secret);
    }

    // Dropping forgets one secret only, and dropping what is not there does nothing.
    kept.Drop(CRED_KIND_PAIRING, device);
    kept.Drop(CRED_KIND_PHONE, device);
    std::string secret;
    EXPECT_FALSE(kept.Find(CRED_KIND_PAIRING, device, secret));
    ASSERT_TRUE(kept.Find(CRED_KIND_LDAP, device, secret));
    EXPECT_EQ(secret, "other kind, same name");
    ASSERT_TRUE(kept.Find(CRED_KIND_PAIRING, device + "x", secret));
    EXPECT_EQ(secret, "  p\xC3\xA4ss  ");

    // The run has one set, whoever asks for it.
    EXPECT_EQ(&OSAL_RunSecrets(), &OSAL_RunSecrets());
}

}  // namespace
