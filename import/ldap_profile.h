// LDAP logon profiles: CLDAPProfile holds what opens and searches one LDAP session;
// CLDAPLogin is the list of saved profiles with the index of the one selected last, kept as
// one byte array (GLB_oLDAPLogin and the settings key "Settings/LDAPLoginProfiles", see
// ldap_profilestore.h).
//
// A serialised profile (little-endian, no padding): eight texts - name, host, user name,
// password, base DN, path, filter, attribute list - each a u32 length L and L bytes (L = 0
// absent, else the text and its NUL), then a 29-byte tail: port, protocol version, bind
// kind, transport (u32 each), anonymous (u8), search scope, dereferencing, search kind (u32
// each).  The list: u32 count, the profiles, i32 selected index.
//
// The password slot is always written absent: passwords live in the credential store.  A
// list written before that still holds them; it is read, and the store takes them over.
//
// Plain C++ (no Qt).  Texts are UTF-8 new[] copies owned by the profile.
#pragma once
#include <string>

#include "glb_containers.h"
#include "qbtypes.h"

enum : u32 {
    LDAP_BIND_SIMPLE = 0,
    LDAP_BIND_NEGOTIATE = 1,  // SASL GSSAPI with the current user's credentials
    LDAP_TRANSPORT_PLAIN = 0,
    LDAP_TRANSPORT_SSL = 1,   // "ldaps"
    LDAP_TRANSPORT_SASL = 2,
    LDAP_SEARCH_USERS = 0,
    LDAP_SEARCH_PERSONS = 1,
    LDAP_SEARCH_FILTER = 2,
    LDAP_PROFILE_TAIL = 29,
    LDAP_PROFILE_MIN = 8 * 4 + LDAP_PROFILE_TAIL,  // a profile with every text absent
};

class CLDAPProfile {
public:
    CLDAPProfile();
    ~CLDAPProfile();
    CLDAPProfile(const CLDAPProfile&) = delete;
    CLDAPProfile& operator=(const CLDAPProfile&) = delete;

    // An empty or null argument leaves the text absent.
    void SetName(const char* name);
    void SetHost(const char* host);
    void SetUserName(const char* user);
    void SetPassWord(const char* password);
    // An empty argument gives an empty text, null an absent one.
    void SetBaseDN(const char* dn);
    void SetPath(const char* path);
    void SetFilter(const char* filter);
    void SetAttrib(const char* attributes);

    const char* GetName() const { return m_pName; }
    const char* GetHost() const { return m_pHost; }
    const char* GetUserName() const { return m_pUserName; }
    const char* GetPassWord() const { return m_pPassWord; }
    const char* GetBaseDN() const { return m_pBaseDN; }
    const char* GetPath() const { return m_pPath; }
    const char* GetFilter() const { return m_pFilter; }
    const char* GetAttrib() const { return m_pAttrib; }

    // The bind DN made of the user name and the base DN: "uid=<user>,<base>" (the user name
    // escaped as an attribute value, RFC 4514), "uid=<user>" without a base; anonymous or
    // without a user name the base DN alone (absent when empty).  Null when both are absent.
    // Owned by the profile until the next call.
    const char* GetUIDBaseDN();

    // Size of the serialised profile; the bytes too when buffer is not null (room for them).
    u32 Serialize(unsigned char* buffer) const;
    // Reads one profile into this newly made one; *size is the number of bytes available
    // and becomes the number used.  false for bytes that do not hold a whole profile: a
    // length past the end, a text without its NUL, a cut tail.
    bool DeSerialize(const unsigned char* data, unsigned int* size);

    u32 m_nSearchScope;    // 0 base, 1 one level, 2 subtree
    u32 m_nDereferencing;  // 0 never .. 3 always
    u32 m_nPort;
    u32 m_nVersion;        // 2 or 3
    u32 m_nBindKind;       // LDAP_BIND_*
    u32 m_nTransport;      // LDAP_TRANSPORT_*
    u32 m_nSearchKind;     // LDAP_SEARCH_*
    bool m_bAnonymous;

private:
    char* m_pName;
    char* m_pHost;
    char* m_pBaseDN;
    char* m_pUserName;
    char* m_pPassWord;
    char* m_pUserDN;
    char* m_pPath;
    char* m_pFilter;
    char* m_pAttrib;
};

class CLDAPLogin {
public:
    CLDAPLogin();
    ~CLDAPLogin();  // deletes the profiles, the last first
    CLDAPLogin(const CLDAPLogin&) = delete;
    CLDAPLogin& operator=(const CLDAPLogin&) = delete;

    u32 Serialize(unsigned char* buffer) const;
    // Appends the stored profiles and sets the selected index.  false for damaged bytes; the
    // profiles read before the damage stay in the list.  Bytes after the index are ignored.
    bool DeSerialize(const unsigned char* data, unsigned int size);

    // Puts profile at index and returns the one that was there (the caller deletes it); null
    // and nothing taken for an index outside the list.
    CLDAPProfile* ReplaceProfile(CLDAPProfile* profile, int index);
    // Takes the profile out of the list and returns it; null outside the list.
    CLDAPProfile* RemoveProfile(int index);

    int GetCount() const { return m_pList->GetCount(); }
    CLDAPProfile* GetProfile(int index) const { return static_cast<CLDAPProfile*>(m_pList->ElementAt(index)); }
    int AddProfile(CLDAPProfile* profile) { return m_pList->Add(profile); }

    int m_nSelected;           // -1 = none
    GLB_CDynArray* m_pList;    // CLDAPProfile*, owned
};

// value escaped as the value of a relative distinguished name (RFC 4514): '"', '+', ',',
// ';', '<', '=', '>' and '\' get a backslash, so do a leading '#' or blank and a trailing
// blank; control characters are written as "\XX".
std::string LDAP_EscapeDNValue(const char* value);
