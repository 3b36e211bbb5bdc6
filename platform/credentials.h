// The credential store: secrets the program must remember (pairing numbers, LDAP profile
// passwords, the desk-phone password) are kept by the desktop's key ring, never in the
// settings or any file of ours.
//
// One small interface serves every kind of secret; the real store is the Secret Service
// (libsecret's synchronous calls).  When it cannot be reached a Store fails and the secret
// is simply not kept: the user types it again next time.  A session without a bus has no
// store: nothing is launched to find one.  Tests install an in-memory store.
#pragma once
#include <map>
#include <mutex>
#include <string>
#include <utility>

// What a secret belongs to.
extern const char* const CRED_KIND_PAIRING;  // name: the device record name
extern const char* const CRED_KIND_LDAP;     // name: the logon profile's name
extern const char* const CRED_KIND_PHONE;    // name: the desk phone's address

class CCredentialStore {
public:
    virtual ~CCredentialStore() = default;
    // Keeps secret under (kind, name), replacing an earlier one; false when not kept.
    virtual bool Store(const char* kind, const std::string& name, const std::string& secret) = 0;
    // The secret under (kind, name); false when there is none or the store cannot be reached.
    virtual bool Lookup(const char* kind, const std::string& name, std::string& secret) = 0;
    // Forgets the secret under (kind, name); true when none is left.
    virtual bool Remove(const char* kind, const std::string& name) = 0;
};

// The store in use: the Secret Service unless another was installed.
CCredentialStore& OSAL_Credentials();
// Installs store (not owned) in place of the Secret Service; null goes back to it.
void OSAL_SetCredentialStore(CCredentialStore* store);

// Secrets the credential store refused, kept in memory until the program ends so that the same
// run does not ask for them again.  Never written anywhere.  Each caller decides whether its
// kept copy or the credential store is asked first.
class CRunSecrets {
public:
    // The secret kept under (kind, name); false (secret untouched) when there is none.
    bool Find(const char* kind, const std::string& name, std::string& secret) const;
    // Keeps secret under (kind, name), replacing an earlier one.
    void Keep(const char* kind, const std::string& name, const std::string& secret);
    // Forgets the secret under (kind, name), if any.
    void Drop(const char* kind, const std::string& name);

private:
    mutable std::mutex m_lock;
    std::map<std::pair<std::string, std::string>, std::string> m_secrets;
};

// The secrets kept for this run, shared by every kind.
CRunSecrets& OSAL_RunSecrets();
