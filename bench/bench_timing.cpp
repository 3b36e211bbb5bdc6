// Measuring for the benchmark (see bench_timing.h).
#include "bench_timing.h"

#include <fcntl.h>
#include <ftw.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace bench {

// ---- failures and message boxes -------------------------------------------------------------

int g_failures = 0;
bool g_settle = true;
int g_boxes = 0;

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

u32 SilentPresenter(const OSAL_BOX& box)
{
    ++g_boxes;
    Fail("message box %u: %s (argument: %s)", box.id, box.text ? box.text : "",
         box.argument ? box.argument : "-");
    return (box.flags & OSAL_BTN_YES) ? OSAL_BTN_YES : OSAL_BTN_OK;
}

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

// ---- timing --------------------------------------------------------------------------------------

double NowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void PhaseClock::tick(unsigned phase)
{
    if (phase >= PHASES) return;
    const double t = NowMs();
    if (!seen[phase]) first[phase] = t;
    seen[phase] = true;
    last[phase] = t;
}

std::string PhaseClock::Split(const std::vector<const char*>& names, int gapAfter, const char* gapName) const
{
    std::string s;
    double at = start;
    char b[96];
    for (int p = 0; p < PHASES && p < static_cast<int>(names.size()) - 1; ++p) {
        if (!seen[p]) continue;
        if (p == gapAfter + 1 && gapName && gapAfter >= 0) {
            std::snprintf(b, sizeof b, "%s%s %.1f", s.empty() ? "" : ", ", gapName, first[p] - at);
            s += b;
            at = first[p];
        }
        std::snprintf(b, sizeof b, "%s%s %.1f", s.empty() ? "" : ", ", names[p], last[p] - at);
        s += b;
        at = last[p];
    }
    std::snprintf(b, sizeof b, "%s%s %.1f ms", s.empty() ? "" : ", ", names.back(), end - at);
    return s + b;
}

bool PhaseTick(unsigned int phase, unsigned int, const void* context)
{
    const_cast<PhaseClock*>(static_cast<const PhaseClock*>(context))->tick(phase);
    return false;
}

bool ProgressTick(unsigned int, const void* context)
{
    const_cast<PhaseClock*>(static_cast<const PhaseClock*>(context))->tick(0);
    return false;
}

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

Stat Measure(int reps, const Op& op)
{
    std::vector<double> times;
    bool ok = true;
    for (int i = 0; i < reps && ok; ++i) {
        if (op.setup && !op.setup()) {
            ok = false;
            break;
        }
        // Each run starts without dirty pages of earlier runs being written out under it.
        if (g_settle) ::sync();
        double t0 = NowMs();
        ok = op.run();
        double t1 = NowMs();
        if (op.teardown) op.teardown();
        if (ok) times.push_back(t1 - t0);
    }
    return Summarize(times, ok);
}

namespace {

long StatusKB(const char* key)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long v = -1;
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
    int fd = ::open("/proc/self/clear_refs", O_WRONLY);
    if (fd < 0) return false;
    bool ok = ::write(fd, "5", 1) == 1;
    ::close(fd);
    return ok;
}

}  // namespace

long PeakRssKB(const Op& op)
{
    if (op.setup && !op.setup()) return -1;
    std::fflush(stdout);
    std::fflush(stderr);
    int pipefd[2];
    if (pipe(pipefd) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        ::close(pipefd[0]);
        // Free heap pages inherited from the parent go back first, so that memory the
        // operation takes shows up as its own even where the allocator reuses them.
        malloc_trim(0);
        const bool reset = ResetHighWater();
        long start = StatusKB("VmRSS");
        long before = reset ? start : StatusKB("VmHWM");
        const int failures = g_failures;
        bool ok = op.run() && g_failures == failures;
        long peak = StatusKB("VmHWM");
        long result[2] = {ok ? peak - std::min(start, before) : -1, reset ? 1 : 0};
        if (::write(pipefd[1], result, sizeof result) != static_cast<ssize_t>(sizeof result)) _exit(2);
        _exit(0);
    }
    ::close(pipefd[1]);
    long result[2] = {-1, 0};
    bool got = pid > 0 && ::read(pipefd[0], result, sizeof result) == static_cast<ssize_t>(sizeof result);
    ::close(pipefd[0]);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    if (op.teardown) op.teardown();
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || result[0] < 0) {
        Fail("the operation failed in the memory-measuring child");
        return -1;
    }
    static bool warned = false;
    if (!result[1] && !warned) {
        warned = true;
        std::fprintf(stderr, "note: /proc/self/clear_refs is not writable; peak memory includes the "
                             "benchmark's own resident size at the fork\n");
    }
    return result[0];
}

// ---- files -------------------------------------------------------------------------------------

static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

void RemoveTree(const std::string& dir)
{
    nftw(dir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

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
    return std::fclose(f) == 0 && ok;
}

std::string ReadText(const std::string& path)
{
    std::string s;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return s;
    char b[4096];
    size_t got;
    while ((got = std::fread(b, 1, sizeof b, f)) > 0) s.append(b, got);
    std::fclose(f);
    return s;
}

}  // namespace bench
