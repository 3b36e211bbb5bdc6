// Measuring for the benchmark: functional failures and message boxes, timings (median and
// spread of repeated runs, phase times from the progress callbacks), peak memory in a forked
// child, and the file helpers the measurements share.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "qbtypes.h"
#include "strres.h"

namespace bench {

extern int g_failures;  // functional failures so far
extern int g_boxes;     // message boxes so far (each one is a failure too)
extern bool g_settle;   // sync before every timed run (off for the smoke size)

// Reports a functional failure (printf form) on stderr and counts it.
void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The presenter while the benchmark runs: every box is a failure, answered so that nothing
// waits (Yes where Yes is offered, else Ok).
u32 SilentPresenter(const OSAL_BOX& box);
// Runs an engine call; false and a raise are functional failures.
bool Call(const char* what, const std::function<bool()>& f);

double NowMs();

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

struct Stat {
    double med = 0, min = 0, max = 0;
    int runs = 0;
    bool ok = false;
};
Stat Summarize(std::vector<double> v, bool ok);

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

// Files.
void RemoveTree(const std::string& dir);
long CountLines(const std::string& path);
bool WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);

}  // namespace bench
