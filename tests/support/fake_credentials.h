// An in-memory credential store for tests: installed for the lifetime of the object, it keeps
// what is stored in a map that the test can read, and can be told to refuse (store away).
#pragma once
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "credentials.h"

namespace qbtest {

class FakeCredentials : public CCredentialStore {
public:
    FakeCredentials() { OSAL_SetCredentialStore(this); }
    ~FakeCredentials() override { OSAL_SetCredentialStore(nullptr); }

    bool Store(const char* kind, const std::string& name, const std::string& secret) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++stores;
        if (unreachable)
            return false;
        m_secrets[{kind, name}] = secret;
        return true;
    }
    bool Lookup(const char* kind, const std::string& name, std::string& secret) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (unreachable)
            return false;
        auto found = m_secrets.find({kind, name});
        if (found == m_secrets.end())
            return false;
        secret = found->second;
        return true;
    }
    bool Remove(const char* kind, const std::string& name) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (unreachable)
            return false;
        m_secrets.erase({kind, name});
        return true;
    }

    // The secret kept under (kind, name), or "" with has() false.
    bool has(const char* kind, const std::string& name) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_secrets.count({kind, name}) != 0;
    }
    std::string get(const char* kind, const std::string& name) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto found = m_secrets.find({kind, name});
        return found == m_secrets.end() ? std::string() : found->second;
    }
    size_t size() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_secrets.size();
    }

    bool unreachable = false;  // every call fails, as with no key ring running
    int stores = 0;            // Store calls, kept or not

private:
    mutable std::mutex m_lock;
    std::map<std::pair<std::string, std::string>, std::string> m_secrets;
};

}  // namespace qbtest
