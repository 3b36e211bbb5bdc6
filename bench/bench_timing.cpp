// Measuring for the benchmark (see bench_timing.h).
#include "bench_timing.h"

#include <malloc.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "osal.h"

namespace bench {

// Measures operations in two ways: by repeated timed runs and by peak memory. Measure works in
// this process and passes its times to Summarize; PeakRssKB runs the operation once in a forked
// child and gets the figure back through a pipe. PhaseClock collects stamps through the two
// callbacks, and Split turns them into text once start and end have been set.
bool g_settle = true;

// ---- timing --------------------------------------------------------------------------------------

void PhaseClock::tick(unsigned phase)
{
    if (phase >= PHASES) return;
    const double t = NowMs();
    // The first stamp of a phase stays, while the last moves on with every tick.
    if (!seen[phase]) first[phase] = t;
    seen[phase] = true;
    last[phase] = t;
}

// Each segment starts where the previous one ended, so together they cover start to end. Start 0,
// last ticks at 30 and 80 and end 100 with three names give 30.0, 50.0 and 20.0 ms. The last name
// takes the rest, so names must not be empty.
std::string PhaseClock::Split(const std::vector<const char*>& names, int gapAfter, const char* gapName) const
{
    std::string s;
    double at = start;
    char b[96];
    for (int p = 0; p < PHASES && p < static_cast<int>(names.size()) - 1; ++p) {
        if (!seen[p]) continue;
        // The check for gapAfter >= 0 keeps the default -1 from matching phase 0.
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

// This callback carries no phase, so all of its ticks count as phase 0.
bool ProgressTick(unsigned int, const void* context)
{
    const_cast<PhaseClock*>(static_cast<const PhaseClock*>(context))->tick(0);
    return false;
}

// Stops at the first failure; the times gathered until then are still summarized, but ok is false.
// Teardown follows a failed run, though not a failed setup.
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

// Setup and teardown run in the parent and the operation in the child, so its allocations and
// changes to variables do not reach the parent.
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
        // Free heap pages and kept large blocks inherited from the parent go back first, so
        // that memory the operation takes shows up as its own even where it is reused.
        malloc_trim(0);
        OSAL_ReleaseLargeCache();
        // The mark has to be reset before the starting size is read and the operation runs, or an
        // earlier peak could hide its own.
        const bool reset = ResetHighWater();
        long start = StatusKB("VmRSS");
        long before = reset ? start : StatusKB("VmHWM");
        // An operation can report a failure through Fail and still return true, so the counter is
        // compared as well.
        const int failures = g_failures;
        bool ok = op.run() && g_failures == failures;
        long peak = StatusKB("VmHWM");
        // Growth over the starting size: a start of 20000 KB and a peak of 52000 KB give 32000.
        long result[2] = {ok ? peak - std::min(start, before) : -1, reset ? 1 : 0};
        if (::write(pipefd[1], result, sizeof result) != static_cast<ssize_t>(sizeof result)) _exit(2);
        _exit(0);
    }
    ::close(pipefd[1]);
    long result[2] = {-1, 0};
    // The parent has closed its write end, so a child that dies without writing ends the read
    // instead of blocking it.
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

}  // namespace bench
