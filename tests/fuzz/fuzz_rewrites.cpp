// The whole-file rewrites over arbitrary database files: the sort (with and without purge),
// setting and removing a password, and the CSV export.  A damaged file must end in a
// message, never in an overrun, and a rewrite that succeeds must leave a file that opens.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "crypto.h"
#include "engine.h"
#include "fuzz_files.h"
#include "osal.h"

namespace {

using fuzzfiles::WriteAll;

const std::string& Folder()
{
    static std::string folder = [] {
        char tmpl[] = "/tmp/qbfuzz-rw.XXXXXX";
        const char* d = mkdtemp(tmpl);
        // Nothing here needs to reach the disk: the rewrites' fsync costs more than they do.
        OSAL_oFileIO.fsync = [](int) { return 0; };
        return std::string(d ? d : "/tmp");
    }();
    return folder;
}

// An engine that has read the file; null when it does not open.
std::unique_ptr<CEngine> Open(const std::string& path)
{
    std::unique_ptr<CEngine> e(new CEngine(Folder().c_str(), false));
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    bool opened = false;
    try {
        opened = e->Read(f, path.c_str(), 0);
    } catch (int) {
    }
    std::fclose(f);
    return opened ? std::move(e) : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const u8 choice = data[0];
    const std::string path = Folder() + "/in.qbd";
    const std::string csv = Folder() + "/out.csv";
    if (!WriteAll(path, data + 1, size - 1)) return 0;

    std::unique_ptr<CEngine> e = Open(path);
    if (!e) return 0;
    if (e->HasPassword()) {
        // As after a login: the keys of the sort come from the decrypted records.
        CCrypto* c = new CCrypto();
        if (c->Init(true) && c->SetPassWord(reinterpret_cast<const u8*>("fuzzing data key"), 16))
            e->m_oSecurity.pDataCipher = c;
        else
            delete c;
    }
    bool sorted = false;
    try {
        sorted = e->Sort(choice & 7, choice & 8, (choice >> 4) & 7, choice & 0x80, choice & 0x40, nullptr, nullptr);
    } catch (int) {
    }
    if (sorted && !Open(path)) __builtin_trap();  // a sorted file opens again
    if (!e->HasPassword()) {
        if (e->EncryptBase(nullptr, nullptr, "fuzz password")) {
            std::unique_ptr<CEngine> locked = Open(path);
            if (!locked || !locked->Login("fuzz password")) __builtin_trap();
            if (locked->DecryptBase(nullptr, nullptr, "fuzz password") && !Open(path)) __builtin_trap();
        }
        CEngine exporter(Folder().c_str(), false);
        exporter.ExportDataBase(csv.c_str(), path.c_str(), ',', nullptr, nullptr, choice & 3, (choice >> 2) % 17);
    }
    return 0;
}
