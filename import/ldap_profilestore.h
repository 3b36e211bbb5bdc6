// Where the saved LDAP logon profiles live: the profile list as one byte array in
// GLB_oLDAPLogin and the settings key "Settings/LDAPLoginProfiles", the passwords in the
// credential store (kind CRED_KIND_LDAP, named by the profile's name).
#pragma once

class CLDAPLogin;

// Appends the stored profiles (GLB_oLDAPLogin) to login and gives each its password from
// the credential store.  A list written by an earlier version may still hold passwords:
// every one of them is moved into the credential store, and the stored list is written
// again without them (a password the store cannot keep is used for this run only).  false
// when the bytes are damaged; the profiles read before the damage stay in login, and the
// stored bytes are left as they are.
bool LDAP_LoadLogin(CLDAPLogin& login);

// Writes the list (without passwords) into GLB_oLDAPLogin and the settings key, keeps the
// password of each named profile in the credential store (or removes the entry of one
// without a password), and removes the entries of profiles that were stored before and are
// no longer in the list.
void LDAP_StoreLogin(const CLDAPLogin& login);
