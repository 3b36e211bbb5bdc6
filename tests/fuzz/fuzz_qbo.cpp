// The import set-up file comes from wherever the user found it: every length in it must be
// checked against the bytes that are there.  A file that is read writes back to a file that
// reads to the same set-up.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fields.h"
#include "pds_wrapper.h"

namespace {

bool Same(const PDS_CONTHIERARCHY* a, const PDS_PROPERTIES* p, const PDS_CONTHIERARCHY* b, const PDS_PROPERTIES* q)
{
    if (a->level != b->level || std::strcmp(a->container->name, b->container->name) != 0 ||
        a->container->kind != b->container->kind || a->container->leaf != b->container->leaf ||
        a->container->dataSize != b->container->dataSize ||
        (a->container->dataSize && std::memcmp(a->container->data, b->container->data, a->container->dataSize) != 0))
        return false;
    if (p->count != q->count) return false;
    for (u32 i = 0; i < p->count; ++i)
        if (std::strcmp(p->names[i], q->names[i]) != 0 || p->ids[i] != q->ids[i] || p->types[i] != q->types[i] ||
            p->skips[i] != q->skips[i])
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (u32 magic : {static_cast<u32>(PDS_MAGIC_LDAP), static_cast<u32>(PDS_MAGIC_BASE)}) {
        PDS_CONTHIERARCHY* container = nullptr;
        PDS_PROPERTIES* properties = nullptr;
        const u32 failure = PDS_ParseSetup(data, size, magic, PDS_SETUP_VERSION, &container, &properties);
        if (failure) {
            if ((failure != 826 && failure != 828 && failure != 829) || container || properties) abort();
            continue;
        }
        for (u32 i = 0; i < properties->count; ++i)
            if (!properties->names[i][0] || properties->types[i] >= FIELD_TYPE_COUNT || properties->skips[i] > 1)
                abort();
        std::vector<u8> written;
        PDS_BuildSetup(magic, PDS_SETUP_VERSION, *container, *properties, written);
        if (written.size() > size) abort();  // nothing is made up; bytes after the records are dropped
        PDS_CONTHIERARCHY* again = nullptr;
        PDS_PROPERTIES* againProperties = nullptr;
        if (PDS_ParseSetup(written.data(), written.size(), magic, PDS_SETUP_VERSION, &again, &againProperties) != 0)
            abort();
        if (!Same(container, properties, again, againProperties)) abort();
        PDS_FreeCH(again);
        PDS_FreeProperties(againProperties);
        PDS_FreeCH(container);
        PDS_FreeProperties(properties);
    }
    return 0;
}
