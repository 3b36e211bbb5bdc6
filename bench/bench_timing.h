// Measuring for the engine benchmark: timings of repeated runs, phase times from the progress
// callbacks, peak memory in a forked child.  The failures, the summary of runs and the file
// helpers are those every benchmark shares (bench_util.h).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "bench_util.h"
#include "qbtypes.h"

namespace bench {

extern bool g_settle;  // sync before every timed run (off for the smoke size)

// Time stamps of the progress callbacks of one run: where the time of an operation goes.
struct PhaseClock {
    enum { PHASES = 5 };
    double start = 0, end = 0;
    double first[PHASES] = {}, last[PHASES] = {};
    bool seen[PHASES] = {};
    void tick(unsigned phase);
    // "name ms" per segment: up to the last tick of each phase seen, then the rest; with
    // gapAfter, the time between the end of that phase and the first tick of the next apart.
    std::string Split(const std::vector<const char*>& names, int gapAfter = -1, const char* gapName = nullptr) const;
};
// Progress callbacks that tick a PhaseClock (the context).
bool PhaseTick(unsigned int phase, unsigned int, const void* context);
bool ProgressTick(unsigned int, const void* context);

// One operation: setup (not timed), the timed run, teardown (not timed).  Each returns
// false on a functional failure (already reported).
struct Op {
    std::function<bool()> setup;
    std::function<bool()> run;
    std::function<void()> teardown;
};
// The operation reps times (each after a sync when g_settle is set).
Stat Measure(int reps, const Op& op);
// Peak resident memory the operation adds, in KB, measured in a forked child; -1 when it
// failed there.
long PeakRssKB(const Op& op);

}  // namespace bench
