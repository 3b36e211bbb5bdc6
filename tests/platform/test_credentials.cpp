// The credential store against the real Secret Service: the unlocked gnome-keyring-daemon on
// the private session bus that test.sh starts (QB_KEYRING_BUS).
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

}  // namespace
