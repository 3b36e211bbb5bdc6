// Saved LDAP profiles against the real credential store: the unlocked gnome-keyring-daemon
// on the private session bus that test.sh starts (QB_KEYRING_BUS).
#include <gtest/gtest.h>

#include <QSettings>
#include <cstdlib>
#include <string>

#include "credentials.h"
#include "globals.h"
#include "ldap_profile.h"
#include "ldap_profilestore.h"

namespace {

// Stores a profile through one login object, reads it back through a second, then removes it and
// stores again, checking after each store what the settings and the key ring hold.
TEST(LDAPProfileKeyring, PasswordsLiveInTheKeyRingNotInTheSettings)
{
    const char* bus = std::getenv("QB_KEYRING_BUS");
    if (!bus || !*bus) GTEST_SKIP() << "no key ring: QB_KEYRING_BUS is not set (test.sh starts gnome-keyring-daemon)";
    // The 1 replaces an address already set, so this has to come before the first access to the
    // key ring.
    setenv("DBUS_SESSION_BUS_ADDRESS", bus, 1);
    // QSettings treats a slash as a group separator; here the name must also work unchanged as the
    // lookup key.
    const std::string name = "Quillbox test profile/with a slash";

    CLDAPLogin login;
    auto* profile = new CLDAPProfile;
    profile->SetName(name.c_str());
    profile->SetHost("ldap.example.com");
    profile->SetUserName("uid=jdoe,dc=example,dc=com");
    profile->SetPassWord("keyring-secret");
    login.AddProfile(profile);
    LDAP_StoreLogin(login);
    EXPECT_FALSE(QSettings().value("Settings/LDAPLoginProfiles").toByteArray().contains("keyring-secret"));
    std::string secret;
    ASSERT_TRUE(OSAL_Credentials().Lookup(CRED_KIND_LDAP, name, secret));
    EXPECT_EQ(secret, "keyring-secret");

    // Starts empty, so the password compared below can only come from storage.
    CLDAPLogin loaded;
    ASSERT_TRUE(LDAP_LoadLogin(loaded));
    ASSERT_EQ(loaded.GetCount(), 1);
    EXPECT_STREQ(loaded.GetProfile(0)->GetPassWord(), "keyring-secret");

    // Removing the profile removes its entry.
    delete login.RemoveProfile(0);
    LDAP_StoreLogin(login);
    EXPECT_FALSE(OSAL_Credentials().Lookup(CRED_KIND_LDAP, name, secret));
    // Settings and the global login outlive this test.
    QSettings().remove("Settings/LDAPLoginProfiles");
    GLB_oLDAPLogin.clear();
}

}  // namespace
