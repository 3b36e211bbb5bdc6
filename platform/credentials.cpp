#include "credentials.h"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>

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

// Whether the session has a bus to ask, found without starting one.  Asked for the session
// bus, GLib falls back to "dbus-launch --autolaunch" where there is none, and that leaves a
// bus and a key ring daemon behind that outlive the program, once per start.  So without a
// bus address (or the runtime folder's "bus" socket that GLib looks for first), or with an
// address that would itself launch one, the store counts as unreachable; only then is GLib
// asked, which now connects or fails without launching anything.
bool SessionBusReachable()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) {
        if (std::string(address).find("autolaunch:") != std::string::npos)
            return false;
    } else {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime)
            return false;
        struct stat st;
        const std::string socket = std::string(runtime) + "/bus";
        if (::stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
            return false;
    }
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (error)
        g_error_free(error);
    if (!bus)
        return false;
    g_object_unref(bus);
    return true;
}

class CSecretServiceStore : public CCredentialStore {
public:
    bool Store(const char* kind, const std::string& name, const std::string& secret) override
    {
        if (!SessionBusReachable())
            return false;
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
        if (!SessionBusReachable())
            return false;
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
        if (!SessionBusReachable())
            return false;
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

bool CRunSecrets::Find(const char* kind, const std::string& name, std::string& secret) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_secrets.find({kind, name});
    if (found == m_secrets.end())
        return false;
    secret = found->second;
    return true;
}

void CRunSecrets::Keep(const char* kind, const std::string& name, const std::string& secret)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_secrets[{kind, name}] = secret;
}

void CRunSecrets::Drop(const char* kind, const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_secrets.erase({kind, name});
}

CRunSecrets& OSAL_RunSecrets()
{
    static CRunSecrets kept;
    return kept;
}
