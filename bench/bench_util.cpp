// What every benchmark program shares (see bench_util.h).
#include "bench_util.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bench.h"

namespace bench {

// ---- the command line --------------------------------------------------------------------------

const char kOptionsUsage[] = "[--sizes A,B,...] [--reps N] [--dir FOLDER] [--keep] [--seed N] [--smoke]";

namespace {

// Reads a list such as "1000,50000". Zero, values above 2,000,000 and stray characters are
// refused, and so is an empty list; a comma at the end is accepted. On failure, sizes may hold the
// numbers read so far.
bool ParseSizes(const char* text, std::vector<u32>* sizes)
{
    sizes->clear();
    for (const char* p = text; *p;) {
        char* end = nullptr;
        unsigned long v = std::strtoul(p, &end, 10);
        if (end == p || v == 0 || v > 2000000) return false;
        sizes->push_back(static_cast<u32>(v));
        p = *end == ',' ? end + 1 : end;
        if (*end && *end != ',') return false;
    }
    return !sizes->empty();
}

}  // namespace

// Returns 1 for an option taken, 0 for one not known here and -1 for a bad one, after a message.
// For an option with a value, i is left on the value, so the caller's loop must still step past
// it.
int TakeOption(int argc, char** argv, int& i, Options& o)
{
    const std::string a = argv[i];
    const bool valued = a == "--sizes" || a == "--reps" || a == "--dir" || a == "--seed";
    if (valued && i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", a.c_str());
        return -1;
    }
    if (a == "--sizes") {
        if (!ParseSizes(argv[++i], &o.sizes)) {
            std::fprintf(stderr, "bad --sizes\n");
            return -1;
        }
    } else if (a == "--reps") {
        // atoi gives 0 for text that is not a number, which becomes one repetition.
        o.reps = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--dir") {
        o.dir = argv[++i];
    } else if (a == "--seed") {
        // Base 0 accepts prefixes: "0x10" is 16 and "010" is 8.
        o.seed = std::strtoull(argv[++i], nullptr, 0);
    } else if (a == "--keep") {
        o.keep = true;
    } else if (a == "--smoke") {
        // Overwrites sizes and reps given earlier, while options after it win: "--smoke --reps 3"
        // runs three times, the reverse order once.
        o.smoke = true;
        o.sizes = {200};
        o.reps = 1;
    } else {
        return 0;
    }
    return 1;
}

// mkdtemp replaces the six X in place, so it needs the string's own buffer. An empty TMPDIR counts
// as unset; an empty result means failure.
std::string MakeTempFolder(const std::string& name)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + ".XXXXXX";
    if (!::mkdtemp(&path[0])) return std::string();
    return path;
}

// Changes the environment of the whole process, so it has to run before code that looks up these
// folders. The folder remains until the caller removes it.
std::string MakePrivateHome(const std::string& name, std::initializer_list<const char*> more)
{
    const std::string root = MakeTempFolder(name);
    if (root.empty()) {
        std::fprintf(stderr, "cannot make a private folder\n");
        return root;
    }
    for (const char* sub : {"home", "config", "data", "cache"}) ::mkdir((root + "/" + sub).c_str(), 0700);
    for (const char* sub : more) ::mkdir((root + "/" + sub).c_str(), 0700);
    ::setenv("HOME", (root + "/home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    // A platform chosen by the user is kept; otherwise Qt runs without a display.
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return root;
}

// Keeps the first three fields: "0.52 0.58 0.59 1/467 1234" has its third space at index 14, and
// the text before it is returned.
std::string LoadAverage()
{
    const std::string text = ReadText("/proc/loadavg");
    size_t end = 0;
    for (int fields = 0; fields < 3 && end != std::string::npos; ++fields) end = text.find(' ', end + (fields ? 1 : 0));
    return end == std::string::npos ? text : text.substr(0, end);
}

// ---- failures and message boxes -------------------------------------------------------------

int g_failures = 0;
int g_boxes = 0;

// Counts and prints the failure, but does not stop the program; callers must still return their
// own result. In a forked child the count rises just in the child.
void Fail(const char* format, ...)
{
    ++g_failures;
    std::va_list args;
    va_start(args, format);
    std::fprintf(stderr, "FAILED: ");
    std::vfprintf(stderr, format, args);
    std::fprintf(stderr, "\n");
    va_end(args);
}

// Any message box counts as a failure here. The answer is Yes where that button is offered and OK
// otherwise, so the code that asked can go on.
u32 SilentPresenter(const OSAL_BOX& box)
{
    ++g_boxes;
    Fail("message box %u: %s (argument: %s)", box.id, box.text ? box.text : "",
         box.argument ? box.argument : "-");
    return (box.flags & OSAL_BTN_YES) ? OSAL_BTN_YES : OSAL_BTN_OK;
}

// Reports the box in the same way, but drops that answer and returns the escape button.
u32 EscapingPresenter(const OSAL_BOX& box)
{
    SilentPresenter(box);
    return OSAL_EscapeButton(box.flags);
}

// Turns a false result or a thrown int into a reported failure. Exceptions of other types pass
// through to the caller.
bool Call(const char* what, const std::function<bool()>& f)
{
    try {
        if (f()) return true;
        Fail("%s returned false", what);
        return false;
    } catch (int v) {
        Fail("%s raised %d", what, v);
        return false;
    }
}

// ---- time ---------------------------------------------------------------------------------------

double NowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Takes its own copy because it sorts. The median of 4, 1, 9 is 4; for 1, 3, 5, 10 it is the mean
// of the middle two, also 4. No times at all means ok is false.
Stat Summarize(std::vector<double> v, bool ok)
{
    Stat s;
    s.ok = ok && !v.empty();
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.runs = static_cast<int>(v.size());
    s.min = v.front();
    s.max = v.back();
    size_t m = v.size() / 2;
    s.med = v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
    return s;
}

// ---- memory -----------------------------------------------------------------------------------

long StatusKB(const char* key)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long v = -1;
    // The colon after the key is checked too, so a key that is just the beginning of a longer name
    // does not match.
    size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0 && line[n] == ':') {
            v = std::strtol(line + n + 1, nullptr, 10);
            break;
        }
    std::fclose(f);
    return v;
}

bool ResetHighWater()
{
    // Writing 5 to this file makes Linux set the peak resident size back to the current one.
    int fd = ::open("/proc/self/clear_refs", O_WRONLY);
    if (fd < 0) return false;
    bool ok = ::write(fd, "5", 1) == 1;
    ::close(fd);
    return ok;
}

// ---- files -------------------------------------------------------------------------------------

static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

void RemoveTree(const std::string& dir)
{
    // FTW_DEPTH visits the contents before their folder, which remove needs, and FTW_PHYS removes
    // symbolic links rather than following them.
    nftw(dir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Counts newline characters, so a last line without one is not included: "a", newline, "b" gives
// 1. A file that cannot be opened gives -1.
long CountLines(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    std::unique_ptr<char[]> b(new char[1 << 16]);
    long n = 0;
    size_t got;
    while ((got = std::fread(b.get(), 1, 1 << 16, f)) > 0)
        for (size_t i = 0; i < got; ++i) n += b[i] == '\n';
    std::fclose(f);
    return n;
}

bool WriteText(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose comes first in the condition so that it runs even after a short write; buffered data
    // may fail to reach the file only at this point.
    return std::fclose(f) == 0 && ok;
}

// An unreadable file gives the same empty string as an empty one. Reading until nothing comes also
// suits files in /proc, which report no size.
std::string ReadText(const std::string& path)
{
    std::string s;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return s;
    char b[1 << 16];
    size_t got;
    while ((got = std::fread(b, 1, sizeof b, f)) > 0) s.append(b, got);
    std::fclose(f);
    return s;
}

// ---- CSV ---------------------------------------------------------------------------------------

bool SettingsFromHeader(const std::string& csv, CCSVPtrArray& settings)
{
    CCSVio io(csv.c_str(), "rt", ',', CSV_ENCODING_UTF8);
    if (!io.ReadLine()) return false;
    for (u32 i = 0; i < io.GetColumnCount(); ++i) {
        const char* t = io.GetColumn(i);
        // The copies are made with new[] and do not depend on io, which is gone after the return.
        char* copy = new char[std::strlen(t) + 1];
        std::strcpy(copy, t);
        settings.Add(copy);
    }
    // With a wrong number of columns the result is false, though settings has already been filled.
    return io.GetColumnCount() == FIELDS;
}

}  // namespace bench
