// The private clipboard form comes from whatever program put it there: pasted into a fresh
// database, every length in it must be checked against the bytes that are really there.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine.h"

namespace {

const std::string& Folder()
{
    static std::string folder = [] {
        char tmpl[] = "/tmp/qbfuzz-clip.XXXXXX";
        const char* d = mkdtemp(tmpl);
        return std::string(d ? d : "/tmp");
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 70000) return 0;
    const std::string path = Folder() + "/paste.qbd";
    CEngine e(Folder().c_str(), true);
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    try {
        e.Write(f, path.c_str());
    } catch (int) {
        fclose(f);
        return 0;
    }
    fclose(f);

    // The clipboard hands over a copy of exactly size bytes.
    std::unique_ptr<u8[]> copy(new u8[size ? size : 1]);
    if (size) memcpy(copy.get(), data, size);
    try {
        std::unique_ptr<CRecord> r(e.AddClipBoardRecord(copy.get(), static_cast<u32>(size)));
        if (!r) return 0;
        // What was accepted reads back as the same fields.
        std::unique_ptr<CRecord> back(e.GetRecordByOffset(static_cast<u32>(r->m_nFileOffset)));
        if (!back || back->m_nDataLength != r->m_nDataLength ||
            (r->m_nDataLength && memcmp(back->m_pData, r->m_pData, r->m_nDataLength) != 0))
            abort();
        u32 n = 0;
        std::unique_ptr<u8[]> priv(back->ConvertRecordToPrivateClipBoard(&n));
        if (n < ENG_CLIP_HEADER || memcmp(priv.get(), data, 1) != 0 ||
            memcmp(priv.get() + ENG_CLIP_HEADER, data + ENG_CLIP_HEADER, back->m_nDataLength) != 0)
            abort();
        delete[] back->ConvertRecordToTextClipBoard(&n);
    } catch (int) {
    }
    return 0;
}
