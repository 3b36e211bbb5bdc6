// The saved LDAP logon profiles in the settings and the credential store (see
// ldap_profilestore.h).
#include "ldap_profilestore.h"

#include <QByteArray>
#include <QSettings>
#include <set>
#include <string>

#include "credentials.h"
#include "globals.h"
#include "ldap_profile.h"
#include "messagetext.h"

namespace {

const char kProfilesKey[] = "Settings/LDAPLoginProfiles";

QByteArray SerializeLogin(const CLDAPLogin& login)
{
    QByteArray bytes(static_cast<int>(login.Serialize(nullptr)), '\0');
    login.Serialize(reinterpret_cast<unsigned char*>(bytes.data()));
    return bytes;
}

void WriteStored(const QByteArray& bytes)
{
    GLB_oLDAPLogin = bytes;
    QSettings settings;
    settings.setValue(kProfilesKey, bytes);
}

// The names of the profiles in the stored list (as far as it can be read).
std::set<std::string> StoredNames()
{
    std::set<std::string> names;
    CLDAPLogin stored;
    stored.DeSerialize(reinterpret_cast<const unsigned char*>(GLB_oLDAPLogin.constData()),
                       static_cast<unsigned int>(GLB_oLDAPLogin.size()));
    for (int i = 0; i < stored.GetCount(); ++i)
        if (const char* name = stored.GetProfile(i)->GetName()) names.insert(name);
    return names;
}

}  // namespace

bool LDAP_LoadLogin(CLDAPLogin& login)
{
    const int before = login.GetCount();
    if (GLB_oLDAPLogin.isEmpty()) return true;
    const bool read = login.DeSerialize(reinterpret_cast<const unsigned char*>(GLB_oLDAPLogin.constData()),
                                        static_cast<unsigned int>(GLB_oLDAPLogin.size()));
    CCredentialStore& store = OSAL_Credentials();
    CRunSecrets& kept = OSAL_RunSecrets();
    bool legacy = false;
    bool allMoved = true;
    for (int i = before; i < login.GetCount(); ++i) {
        CLDAPProfile* profile = login.GetProfile(i);
        const char* name = profile->GetName();
        if (profile->GetPassWord()) {
            legacy = true;
            if (!name || !store.Store(CRED_KIND_LDAP, name, profile->GetPassWord())) allMoved = false;
            continue;
        }
        std::string password;
        if (name && (store.Lookup(CRED_KIND_LDAP, name, password) || kept.Find(CRED_KIND_LDAP, name, password)))
            profile->SetPassWord(password.c_str());
    }
    // A password written by an earlier version stays where it is until the store has taken it.
    if (legacy && allMoved && read) {
        // Written again from the bytes read, not from login, which may hold more.
        CLDAPLogin stored;
        stored.DeSerialize(reinterpret_cast<const unsigned char*>(GLB_oLDAPLogin.constData()),
                           static_cast<unsigned int>(GLB_oLDAPLogin.size()));
        WriteStored(SerializeLogin(stored));
    }
    return read;
}

void LDAP_StoreLogin(const CLDAPLogin& login)
{
    std::set<std::string> gone = StoredNames();
    CCredentialStore& store = OSAL_Credentials();
    CRunSecrets& kept = OSAL_RunSecrets();
    bool refused = false;
    for (int i = 0; i < login.GetCount(); ++i) {
        const CLDAPProfile* profile = login.GetProfile(i);
        const char* name = profile->GetName();
        if (!name) continue;
        gone.erase(name);
        // An anonymous profile binds without a password: none is kept for it.
        const char* password = profile->m_bAnonymous ? nullptr : profile->GetPassWord();
        if (password && store.Store(CRED_KIND_LDAP, name, password)) {
            kept.Drop(CRED_KIND_LDAP, name);
        } else if (password) {
            kept.Keep(CRED_KIND_LDAP, name, password);
            refused = true;
        } else {
            kept.Drop(CRED_KIND_LDAP, name);
            store.Remove(CRED_KIND_LDAP, name);
        }
    }
    for (const std::string& name : gone) {
        kept.Drop(CRED_KIND_LDAP, name);
        store.Remove(CRED_KIND_LDAP, name);
    }
    WriteStored(SerializeLogin(login));
    if (refused) APP_TellSecretNotKept();
}
