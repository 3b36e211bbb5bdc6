#include "credentials.h"

#include <libsecret/secret.h>

#include <atomic>

const char* const CRED_KIND_PAIRING = "pairing";
const char* const CRED_KIND_LDAP = "ldap";
const char* const CRED_KIND_PHONE = "phone";

namespace {

const SecretSchema* QuillboxSchema()
{
    static const SecretSchema schema = {
        "com.brindlework.Quillbox.Secret",
        SECRET_SCHEMA_NONE,
        {
            {"kind", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

class CSecretServiceStore : public CCredentialStore {
public:
    bool Store(const char* kind, const std::string& name, const std::string& secret) override
    {
        const std::string label = std::string("Quillbox ") + kind + " " + name;
        GError* error = nullptr;
        const gboolean ok = secret_password_store_sync(QuillboxSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                       secret.c_str(), nullptr, &error, "kind", kind, "name",
                                                       name.c_str(), nullptr);
        if (error)
            g_error_free(error);
        return ok != FALSE;
    }

    bool Lookup(const char* kind, const std::string& name, std::string& secret) override
    {
        GError* error = nullptr;
        gchar* found = secret_password_lookup_sync(QuillboxSchema(), nullptr, &error, "kind", kind, "name",
                                                   name.c_str(), nullptr);
        if (error)
            g_error_free(error);
        if (!found)
            return false;
        secret.assign(found);
        secret_password_free(found);
        return true;
    }

    bool Remove(const char* kind, const std::string& name) override
    {
        GError* error = nullptr;
        secret_password_clear_sync(QuillboxSchema(), nullptr, &error, "kind", kind, "name", name.c_str(), nullptr);
        if (error) {
            g_error_free(error);
            return false;
        }
        return true;
    }
};

std::atomic<CCredentialStore*> g_pInstalled{nullptr};

}  // namespace

CCredentialStore& OSAL_Credentials()
{
    if (CCredentialStore* installed = g_pInstalled.load())
        return *installed;
    static CSecretServiceStore secretService;
    return secretService;
}

void OSAL_SetCredentialStore(CCredentialStore* store) { g_pInstalled.store(store); }
