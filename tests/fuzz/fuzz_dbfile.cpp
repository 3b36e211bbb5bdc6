// Whole database files from anywhere (the device, a download, a damaged disk): open, header
// check, listing with and without the deleted records, search, single-record reads and, for
// the previous version, the conversion.  Damage must end in a message, never in an overrun.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "crypto.h"
#include "engine.h"
#include "fuzz_files.h"

namespace {

using fuzzfiles::ReadAll;
using fuzzfiles::WriteAll;

// The folder is made on the first call and reused for the whole process, so each input overwrites
// the same file. mkdtemp writes the final name into its argument, which is why the template is a
// local array. If it fails, /tmp itself is used.
const std::string& Folder()
{
    static std::string folder = [] {
        char tmpl[] = "/tmp/qbfuzz-db.XXXXXX";
        const char* d = mkdtemp(tmpl);
        return std::string(d ? d : "/tmp");
    }();
    return folder;
}

// Runs one listing or search and touches what each record offers. Damage is reported by a thrown
// int, which ends the walk quietly.
void Walk(CEngine& e, const void* pattern, u32 length, bool deleted)
{
    try {
        if (!e.Init(pattern, length, true, false)) return;
        for (int page = 0; page < 4 && !e.m_bEnd; ++page) {
            if (page) e.Init(nullptr, 0, false, page == 3);
            for (u32 n = 0; n < ENG_PAGE_RECORDS; ++n) {
                std::unique_ptr<CRecord> r(e.GetNextResult(deleted, deleted));
                if (!r) break;
                u32 size = 0;
                for (RECORD_FIELD* f = r->GetFirstField(); f; f = r->GetNextField()) size += f->length;
                delete[] r->ConvertRecordToTextClipBoard(&size);
                delete[] r->ConvertRecordToPrivateClipBoard(&size);
                // GetRecordByOffset takes a u32, so the offset is checked before it is narrowed.
                // The listing is stopped for this single read, and the walk therefore ends here.
                if (n == 0 && r->m_nFileOffset > 0 && r->m_nFileOffset <= 0xFFFFFFFF) {
                    const u32 offset = static_cast<u32>(r->m_nFileOffset);
                    e.Stop();
                    try {
                        delete e.GetRecordByOffset(offset);
                    } catch (int) {
                    }
                    return;
                }
            }
            e.Stop();
        }
    } catch (int) {
    }
    e.Stop();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = Folder() + "/in.qbd";
    if (!WriteAll(path, data, size)) return 0;

    CEngine e(Folder().c_str(), false);
    u32 magic;
    // Both start as null, so the deletes below do no harm if Validate sets neither.
    u8* digest = nullptr;
    u8* key = nullptr;
    s64 hash;
    const u32 kind = e.Validate(path.c_str(), &magic, &digest, &key, &hash, nullptr, ENG_VERSION_PREVIOUS);
    delete[] digest;
    delete[] key;

    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return 0;
    bool opened = false;
    try {
        opened = e.Read(f, path.c_str(), ENG_VERSION_PREVIOUS);
    } catch (int) {
    }
    // Closed whether or not Read threw, and before the conversion below works on the same path.
    fclose(f);

    if (opened) {
        if (e.HasPassword()) {
            // As after a login: records are decrypted (and mostly found damaged).
            CCrypto* c = new CCrypto();
            // The engine gets the cipher only when both steps succeed; otherwise it is deleted
            // here.
            if (c->Init(true) && c->SetPassWord(reinterpret_cast<const u8*>("fuzzing data key"), 16))
                e.m_oSecurity.pDataCipher = c;
            else
                delete c;
        }
        for (CFieldDSC* d = e.GetFields()->GetFirstFieldRanked(); d; d = e.GetFields()->GetNextFieldRanked()) (void)d->GetName();
        Walk(e, nullptr, 0, false);
        Walk(e, nullptr, 0, true);
        Walk(e, "an", 2, false);
        // Searches for the input's own last 40 bytes, a pattern that does occur in the file. The
        // size check keeps the start of the pattern inside the input.
        if (size > 40) Walk(e, data + size - 40, 40, false);
    } else if (kind == 2) {
        ExecutePatchV13toV14(path.c_str());
    }
    return 0;
}
