// Where the saved LDAP logon profiles live: the profile list as one byte array in
// GLB_oLDAPLogin and the settings key "Settings/LDAPLoginProfiles", the passwords in the
// credential store (kind CRED_KIND_LDAP, named by the profile's name).
#pragma once

class CLDAPLogin;

// Appends the stored profiles (GLB_oLDAPLogin) to login and gives each its password from
// the credential store (or, when the store refused it, the one kept for this run).  A list
// written by an earlier version may still hold passwords: each is moved into the credential
// store, and once the store has taken every one the stored list is written again without
// them; until then the list stays as it is.  false when the bytes are damaged; the profiles
// read before the damage stay in login, and the stored bytes are left as they are.
bool LDAP_LoadLogin(CLDAPLogin& login);

// Writes the list (without passwords) into GLB_oLDAPLogin and the settings key, keeps the
// password of each named profile in the credential store (or removes the entry of one
// without a password, or an anonymous one), and removes the entries of profiles that were
// stored before and are no longer in the list.  A password the store refuses is kept for
// this run, and the user is told once (APP_TellSecretNotKept).
void LDAP_StoreLogin(const CLDAPLogin& login);
