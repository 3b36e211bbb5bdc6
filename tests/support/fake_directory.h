// A directory source in memory for tests of the directory-source model and of what builds
// on it: a tree of named nodes, each container listing its children, and an object list
// handing out the entries of a node with their attributes.  Nodes can be made to fail to
// bind or to populate, and every population is counted.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "glb.h"
#include "pds_model.h"

namespace qbtest {

struct FakeNode {
    std::string name;
    u32 kind = PDS_KIND_OU;
    u32 leaf = PDS_LEAF_NODE;
    bool failCreate = false;    // a container cannot be bound to it
    bool failPopulate = false;  // listing its children fails
    std::vector<std::string> children;
    // Entries of an object list made for this node: (name, [(attribute, content)]).
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> entries;
};

class FakeDirectory {
public:
    FakeNode& node(const std::string& name)
    {
        FakeNode& n = m_nodes[name];
        n.name = name;
        return n;
    }
    // Adds child below parent (both made when missing) and returns it.
    FakeNode& add(const std::string& parent, const std::string& child, u32 kind = PDS_KIND_OU,
                  u32 leaf = PDS_LEAF_NODE)
    {
        node(parent).children.push_back(child);
        FakeNode& n = node(child);
        n.kind = kind;
        n.leaf = leaf;
        return n;
    }
    const FakeNode* find(const std::string& name) const
    {
        auto it = m_nodes.find(name);
        return it == m_nodes.end() ? nullptr : &it->second;
    }
    int populations = 0;

private:
    std::map<std::string, FakeNode> m_nodes;
};

class FakeContainer : public CPDSContainer {
public:
    FakeContainer(FakeDirectory& directory, std::string name = std::string())
        : m_directory(directory), m_name(std::move(name))
    {
    }
    CPDSContainer* CreateInstance() override { return new FakeContainer(m_directory); }
    bool Create(PDS_CONTAINER* record) override
    {
        m_name = record && record->name ? record->name : "";
        const FakeNode* n = m_directory.find(m_name);
        return !(n && n->failCreate);
    }
    bool Populate() override
    {
        ++m_directory.populations;
        const FakeNode* n = m_directory.find(m_name);
        if (!n) return true;
        if (n->failPopulate) return false;
        for (const std::string& child : n->children) {
            const FakeNode* c = m_directory.find(child);
            PDS_CONTAINER* record = CreateEmptyObject();
            record->name = GLB_CharToChar(child.c_str());
            record->kind = c ? c->kind : PDS_KIND_ENTRY;
            record->leaf = c ? c->leaf : PDS_LEAF;
            AddEntry(record);
        }
        return true;
    }

private:
    FakeDirectory& m_directory;
    std::string m_name;
};


// The entries of one node, each with its attributes; property ids are a CRC of the name
// with the low byte 5 (String), as a real source makes them.
class FakeObjectList : public CPDSObjectList {
public:
    explicit FakeObjectList(FakeDirectory& directory, u64 total = 0) : m_directory(directory) { m_nTotal = total; }
    bool Create(PDS_CONTAINER* container) override
    {
        m_node = m_directory.find(container && container->name ? container->name : "");
        return m_node != nullptr;
    }
    bool SetSearch(const char*) override { return false; }
    PDS_OBJECT* GetFirstEntry(bool) override
    {
        m_nDelivered = 0;
        m_nPosition = 0;
        return Next();
    }
    PDS_OBJECT* GetNextEntry(bool) override
    {
        if (m_nDelivered == m_nTotal) return nullptr;
        return Next();
    }
    PDS_OBJECT* GetEntry(int) override { return nullptr; }
    PDSA_PROPERTY* GetFirstProperty(PDS_OBJECT* entry) override
    {
        m_entry = entry ? static_cast<size_t*>(entry->handle) : nullptr;
        m_attribute = 0;
        return GetNextProperty();
    }
    PDSA_PROPERTY* GetNextProperty() override
    {
        if (!m_entry || !m_node || *m_entry >= m_node->entries.size()) return nullptr;
        const auto& attributes = m_node->entries[*m_entry].second;
        if (m_attribute >= attributes.size()) return nullptr;
        const auto& a = attributes[m_attribute++];
        return CPDSArray::CreateProperty(a.first.c_str(), "STRING_ANSI", a.second.c_str(), PropertyId(a.first));
    }
    bool ReservedCheck(uintptr_t, PDS_OBJECT*) override { return true; }

    static u32 PropertyId(const std::string& name)
    {
        return (GLB_CRC32(reinterpret_cast<const unsigned char*>(name.data()), static_cast<int>(name.size()), 0) &
                0xFFFFFF00u) | 5u;
    }

private:
    PDS_OBJECT* Next()
    {
        if (!m_node || m_nPosition >= m_node->entries.size()) return nullptr;
        const size_t i = m_nPosition++;
        ++m_nDelivered;
        return CreateObject(m_node->entries[i].first.c_str(), 0, new size_t(i),
                            [](void* handle) { delete static_cast<size_t*>(handle); });
    }

    FakeDirectory& m_directory;
    const FakeNode* m_node = nullptr;
    size_t* m_entry = nullptr;
    size_t m_attribute = 0;
};

}  // namespace qbtest
