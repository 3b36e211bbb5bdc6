// Operating-system layer (Linux): directory search with name and extension patterns.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "osal.h"
#include "osal_internal.h"

bool osal_findIgnoresEntryType = false;

namespace {

struct FindContext {
    DIR* dir = nullptr;
    std::string folder;      // directory part of the pattern, with its separator (may be empty)
    std::string namePattern;
    std::string extPattern;  // with its dot, empty when the pattern has none
    std::string current;     // name of the current entry
    bool currentIsDir = false;
};

// Splits the last component of a path at its last dot: name and extension (dot included).
void SplitName(const std::string& component, std::string* name, std::string* ext)
{
    size_t dot = component.rfind('.');
    if (dot == std::string::npos) {
        *name = component;
        ext->clear();
    } else {
        *name = component.substr(0, dot);
        *ext = component.substr(dot);
    }
}

bool Matches(const FindContext& f, const char* entry)
{
    std::string name, ext;
    SplitName(entry, &name, &ext);
    return fnmatch(f.namePattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0 &&
           fnmatch(f.extPattern.c_str(), ext.c_str(), FNM_CASEFOLD) == 0;
}

// Reads on to the next matching entry; false at the end of the directory.
bool Advance(FindContext* f)
{
    for (;;) {
        struct dirent* e = readdir(f->dir);
        if (!e)
            return false;
        if (!Matches(*f, e->d_name))
            continue;
        f->current = e->d_name;
        if (e->d_type == DT_UNKNOWN || osal_findIgnoresEntryType) {
            // The file system gives no type in the entry: ask the file itself.
            struct stat st;
            std::string path = f->folder + f->current;
            f->currentIsDir = lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        } else {
            f->currentIsDir = e->d_type == DT_DIR;
        }
        return true;
    }
}

bool StatCurrent(const FindContext* f, struct stat* st)
{
    std::string path = f->folder + f->current;
    return stat(path.c_str(), st) == 0;
}

}  // namespace

void* OSAL_FindFirstFile(const char* pattern)
{
    if (!pattern || !*pattern)
        return nullptr;
    std::string text = pattern;
    size_t sep = text.find_last_of("/\\");
    auto* f = new FindContext;
    std::string last;
    if (sep == std::string::npos) {
        last = text;
    } else {
        f->folder = text.substr(0, sep + 1);
        last = text.substr(sep + 1);
    }
    SplitName(last, &f->namePattern, &f->extPattern);
    // A directory part written with a backslash is opened by the same folder with '/'.
    std::string open = f->folder.empty() ? std::string("./") : f->folder;
    if (!open.empty() && open.back() == '\\')
        open.back() = '/';
    if (!f->folder.empty() && f->folder.back() == '\\')
        f->folder.back() = '/';
    f->dir = opendir(open.c_str());
    if (!f->dir) {
        delete f;
        return nullptr;
    }
    if (!Advance(f)) {
        closedir(f->dir);
        delete f;
        return nullptr;
    }
    return f;
}

bool OSAL_FindNextFile(void* handle)
{
    if (!handle)
        return false;
    return Advance(static_cast<FindContext*>(handle));
}

char* OSAL_FoundFileName(void* handle)
{
    if (!handle)
        return nullptr;
    const std::string& name = static_cast<FindContext*>(handle)->current;
    char* out = new char[name.size() + 1];
    memcpy(out, name.c_str(), name.size() + 1);
    return out;
}

u64 OSAL_FoundFileTime(void* handle)
{
    if (!handle)
        return 0;
    struct stat st;
    if (!StatCurrent(static_cast<FindContext*>(handle), &st))
        return 0;
    OSAL_FILETIME t;
    OSAL_UnixTimeToFileTime(static_cast<long long>(st.st_mtim.tv_sec), &t);
    return OSAL_FileTimeToU64(&t);
}

long long OSAL_FoundFileSize(void* handle)
{
    if (!handle)
        return 0;
    struct stat st;
    if (!StatCurrent(static_cast<FindContext*>(handle), &st))
        return -1;
    return static_cast<long long>(st.st_size);
}

bool OSAL_FoundFileIsDir(void* handle)
{
    return handle && static_cast<FindContext*>(handle)->currentIsDir;
}

void OSAL_FindClose(void* handle)
{
    if (!handle)
        return;
    auto* f = static_cast<FindContext*>(handle);
    if (f->dir)
        closedir(f->dir);
    delete f;
}
