// LDAP logon profiles and their byte layout (see ldap_profile.h).
#include "ldap_profile.h"

#include <cstdio>
#include <cstring>

#include "glb.h"

namespace {

// Keeps LDAP logon profiles in memory and turns them into a flat byte form and back. A profile
// owns its texts, and the setters exchange them through this helper. CLDAPLogin owns a list of
// profiles and writes their count, the profiles one after another and then the selected index.
// Serialize() and DeSerialize() walk the same fields in the same order, so a change to one needs
// the same change to the other.
void Replace(char*& slot, const char* value, bool emptyIsAbsent)
{
    // The old text is freed before the new one is copied, so value must not point into the text
    // this slot holds.
    delete[] slot;
    slot = GLB_CharToChar(value, emptyIsAbsent);
}

u32 GetU32(const unsigned char* p)
{
    // Lowest byte first, whatever the machine's own order, and without any demand on alignment: 85
    // 01 00 00 gives 0x185, which is 389. The casts come before the shifts so that a high top byte
    // is not shifted into the sign of an int.
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
           static_cast<u32>(p[3]) << 24;
}

unsigned char* PutU32(unsigned char* p, u32 v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
    return p + 4;
}

u32 TextSize(const char* text)
{
    // Must match what PutText() writes: a length, then the text with its zero. "abc" takes 8
    // bytes, an empty text 5 and a null text 4.
    return 4 + (text ? static_cast<u32>(std::strlen(text)) + 1 : 0);
}

unsigned char* PutText(unsigned char* p, const char* text)
{
    // Length 0 stands for null. An empty text has length 1 for its zero, so the two stay distinct
    // in the bytes.
    if (!text) return PutU32(p, 0);
    const u32 n = static_cast<u32>(std::strlen(text)) + 1;
    p = PutU32(p, n);
    std::memcpy(p, text, n);
    return p + n;
}

}  // namespace

std::string LDAP_EscapeDNValue(const char* value)
{
    std::string out;
    if (!value) return out;
    const size_t n = std::strlen(value);
    for (size_t i = 0; i < n; ++i) {
        // Unsigned, so that UTF-8 bytes from 0x80 up are not negative and taken for control
        // characters; they are copied unchanged.
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (c < 0x20 || c == 0x7F) {
            // Exactly enough for a backslash, two hex digits and the zero: a line feed becomes
            // \0A.
            char hex[4];
            std::snprintf(hex, sizeof hex, "\\%02X", c);
            out += hex;
            continue;
        }
        const bool special = std::strchr("\"+,;<=>\\", c) != nullptr;
        const bool edge = (i == 0 && (c == '#' || c == ' ')) || (i + 1 == n && c == ' ');
        if (special || edge) out += '\\';
        out += static_cast<char>(c);
    }
    return out;
}

// ---- CLDAPProfile -----------------------------------------------------------------------

CLDAPProfile::CLDAPProfile()
    : m_nSearchScope(2),
      m_nDereferencing(0),
      m_nPort(389),
      m_nVersion(2),
      m_nBindKind(LDAP_BIND_SIMPLE),
      m_nTransport(LDAP_TRANSPORT_PLAIN),
      m_nSearchKind(LDAP_SEARCH_USERS),
      m_bAnonymous(false),
      m_pName(nullptr),
      m_pHost(nullptr),
      m_pBaseDN(nullptr),
      m_pUserName(nullptr),
      m_pPassWord(nullptr),
      m_pUserDN(nullptr),
      m_pPath(nullptr),
      m_pFilter(nullptr),
      m_pAttrib(nullptr)
{
}

CLDAPProfile::~CLDAPProfile()
{
    if (m_pPassWord) std::memset(m_pPassWord, 0, std::strlen(m_pPassWord));
    for (char* text : {m_pName, m_pHost, m_pBaseDN, m_pUserName, m_pPassWord, m_pUserDN, m_pPath, m_pFilter, m_pAttrib})
        delete[] text;
}

void CLDAPProfile::SetName(const char* name) { Replace(m_pName, name, true); }
void CLDAPProfile::SetHost(const char* host) { Replace(m_pHost, host, true); }
void CLDAPProfile::SetUserName(const char* user) { Replace(m_pUserName, user, true); }
void CLDAPProfile::SetBaseDN(const char* dn) { Replace(m_pBaseDN, dn, false); }
void CLDAPProfile::SetPath(const char* path) { Replace(m_pPath, path, false); }
void CLDAPProfile::SetFilter(const char* filter) { Replace(m_pFilter, filter, false); }
void CLDAPProfile::SetAttrib(const char* attributes) { Replace(m_pAttrib, attributes, false); }

void CLDAPProfile::SetPassWord(const char* password)
{
    if (m_pPassWord) std::memset(m_pPassWord, 0, std::strlen(m_pPassWord));
    Replace(m_pPassWord, password, true);
}

const char* CLDAPProfile::GetUIDBaseDN()
{
    // The DN is built anew on each call because the setters do not update it. The profile owns the
    // result, which is valid until the next call or the profile's end.
    delete[] m_pUserDN;
    m_pUserDN = nullptr;
    if (!m_pBaseDN && !m_pUserName) return nullptr;
    if (!m_bAnonymous && m_pUserName) {
        // Only the user name is escaped, since the base is already a DN whose commas separate its
        // parts: user "Lee, Ann" under "dc=example" gives "uid=Lee\, Ann,dc=example".
        std::string dn = "uid=" + LDAP_EscapeDNValue(m_pUserName);
        if (m_pBaseDN) dn += std::string(",") + m_pBaseDN;
        m_pUserDN = GLB_CharToChar(dn.c_str());
    } else {
        m_pUserDN = GLB_CharToChar(m_pBaseDN, true);
    }
    return m_pUserDN;
}

u32 CLDAPProfile::Serialize(unsigned char* buffer) const
{
    // The password slot stays absent: the credential store keeps it.
    const char* texts[8] = {m_pName, m_pHost, m_pUserName, nullptr, m_pBaseDN, m_pPath, m_pFilter, m_pAttrib};
    u32 size = LDAP_PROFILE_TAIL;
    for (const char* text : texts) size += TextSize(text);
    // Callers run this twice: with null to learn the size, then with a buffer of at least that
    // many bytes, which is not checked here.
    if (!buffer) return size;
    unsigned char* p = buffer;
    for (const char* text : texts) p = PutText(p, text);
    // The tail is seven 32-bit numbers and one flag byte, 29 bytes, and LDAP_PROFILE_TAIL has to
    // agree with that. A profile without any texts thus takes 8 * 4 + 29 = 61 bytes.
    p = PutU32(p, m_nPort);
    p = PutU32(p, m_nVersion);
    p = PutU32(p, m_nBindKind);
    p = PutU32(p, m_nTransport);
    *p++ = m_bAnonymous ? 1 : 0;
    p = PutU32(p, m_nSearchScope);
    p = PutU32(p, m_nDereferencing);
    PutU32(p, m_nSearchKind);
    return size;
}

bool CLDAPProfile::DeSerialize(const unsigned char* data, unsigned int* size)
{
    // On entry *size is the number of bytes available, on success the number this profile used. On
    // failure it is unchanged, but the fields read so far have already been replaced.
    if (!data || !size || *size < 4) return false;
    const unsigned char* p = data;
    unsigned int left = *size;
    // The order must be that of the texts array in Serialize(), including the password's slot.
    void (CLDAPProfile::*setters[8])(const char*) = {&CLDAPProfile::SetName,     &CLDAPProfile::SetHost,
                                                    &CLDAPProfile::SetUserName, &CLDAPProfile::SetPassWord,
                                                    &CLDAPProfile::SetBaseDN,   &CLDAPProfile::SetPath,
                                                    &CLDAPProfile::SetFilter,   &CLDAPProfile::SetAttrib};
    for (auto setter : setters) {
        if (left < 4) return false;
        const u32 length = GetU32(p);
        p += 4;
        left -= 4;
        if (length == 0) {
            (this->*setter)(nullptr);
            continue;
        }
        // The length is checked against the remaining bytes first, so memchr() stays inside the
        // data. The zero it finds ensures that the setter stops within this text.
        if (length > left || !std::memchr(p, 0, length)) return false;
        (this->*setter)(reinterpret_cast<const char*>(p));
        p += length;
        left -= length;
    }
    if (left < LDAP_PROFILE_TAIL) return false;
    m_nPort = GetU32(p);
    m_nVersion = GetU32(p + 4);
    m_nBindKind = GetU32(p + 8);
    m_nTransport = GetU32(p + 12);
    m_bAnonymous = p[16] != 0;
    // The flag before it is a single byte, so the numbers from here on lie at odd offsets: 17, 21
    // and 25.
    m_nSearchScope = GetU32(p + 17);
    m_nDereferencing = GetU32(p + 21);
    m_nSearchKind = GetU32(p + 25);
    *size = static_cast<unsigned int>(p + LDAP_PROFILE_TAIL - data);
    return true;
}

// ---- CLDAPLogin -------------------------------------------------------------------------

CLDAPLogin::CLDAPLogin() : m_nSelected(-1), m_pList(new GLB_CDynArray(10, 1)) {}

CLDAPLogin::~CLDAPLogin()
{
    // The list holds plain pointers, so the profiles have to be deleted before it.
    for (int i = m_pList->GetCount() - 1; i >= 0; --i) delete GetProfile(i);
    delete m_pList;
}

u32 CLDAPLogin::Serialize(unsigned char* buffer) const
{
    // The count in front and the selected index at the end take 4 bytes each. With no profile and
    // no selection (-1) the result is 00 00 00 00 FF FF FF FF.
    u32 size = 8;
    for (int i = 0; i < GetCount(); ++i) size += GetProfile(i)->Serialize(nullptr);
    if (!buffer) return size;
    unsigned char* p = PutU32(buffer, static_cast<u32>(GetCount()));
    for (int i = 0; i < GetCount(); ++i) p += GetProfile(i)->Serialize(p);
    PutU32(p, static_cast<u32>(m_nSelected));
    return size;
}

bool CLDAPLogin::DeSerialize(const unsigned char* data, unsigned int size)
{
    if (!data || size < 4) return false;
    const u32 count = GetU32(data);
    const unsigned char* p = data + 4;
    unsigned int left = size - 4;
    // Nothing is made ahead for the count: each profile is read from the bytes that are
    // left (at least LDAP_PROFILE_MIN of them), so a hostile count ends at the first one
    // that is not there.
    for (u32 i = 0; i < count; ++i) {
        auto* profile = new CLDAPProfile;
        // Goes in as the bytes left and comes back as the bytes used, which is how far p moves on.
        unsigned int used = left;
        if (!profile->DeSerialize(p, &used)) {
            // Not in the list yet, so nobody else would delete it. Profiles added in earlier
            // rounds stay in the list.
            delete profile;
            return false;
        }
        AddProfile(profile);
        p += used;
        left -= used;
    }
    if (left < 4) return false;
    m_nSelected = static_cast<int>(GetU32(p));
    return true;
}

CLDAPProfile* CLDAPLogin::ReplaceProfile(CLDAPProfile* profile, int index)
{
    // With an index out of range nothing is stored, and the new profile still belongs to the
    // caller. Otherwise the list takes it over and the caller has to delete the old one returned.
    if (index < 0 || index >= GetCount()) return nullptr;
    CLDAPProfile* old = GetProfile(index);
    m_pList->SetAt(index, profile);
    return old;
}

CLDAPProfile* CLDAPLogin::RemoveProfile(int index)
{
    if (index < 0 || index >= GetCount()) return nullptr;
    // The profile leaves the list undeleted, so from here on it belongs to the caller.
    return static_cast<CLDAPProfile*>(m_pList->RemoveAt(index));
}
