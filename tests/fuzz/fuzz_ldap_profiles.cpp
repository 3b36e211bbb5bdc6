// The stored LDAP profile list is read back from the settings, where anything may have put
// bytes: every length must be checked against what is there.  A list that reads writes back
// to bytes that read to the same list, without a password.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ldap_profile.h"

namespace {

std::vector<unsigned char> Write(const CLDAPLogin& login)
{
    std::vector<unsigned char> out(login.Serialize(nullptr));
    if (login.Serialize(out.data()) != out.size()) abort();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    CLDAPLogin login;
    const bool read = login.DeSerialize(data, static_cast<unsigned>(size));
    for (int i = 0; i < login.GetCount(); ++i) {
        CLDAPProfile* p = login.GetProfile(i);
        for (const char* text : {p->GetName(), p->GetHost(), p->GetUserName(), p->GetPassWord(), p->GetBaseDN(),
                                 p->GetPath(), p->GetFilter(), p->GetAttrib()})
            if (text && std::strlen(text) >= size) abort();
        p->GetUIDBaseDN();
    }
    if (!read) return 0;
    const std::vector<unsigned char> first = Write(login);
    CLDAPLogin again;
    if (!again.DeSerialize(first.data(), static_cast<unsigned>(first.size()))) abort();
    if (again.GetCount() != login.GetCount() || again.m_nSelected != login.m_nSelected) abort();
    for (int i = 0; i < again.GetCount(); ++i)
        if (again.GetProfile(i)->GetPassWord()) abort();
    if (Write(again) != first) abort();
    return 0;
}
