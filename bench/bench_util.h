// What every benchmark program shares beside the generator: the options of its command line,
// functional failures and the message boxes that count as such, the clock and the summary of
// repeated runs, whole-file helpers, and the column settings the CSV import wizard makes from a
// header line.
#pragma once
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "csv.h"
#include "qbtypes.h"
#include "strres.h"

namespace bench {

// The options every benchmark takes; a program sets its own defaults before reading them.
struct Options {
    std::vector<u32> sizes;  // --sizes A,B,...: the record counts (1 to 2,000,000 each)
    int reps = 7;            // --reps N: runs of each measurement (at least 1)
    std::string dir;         // --dir FOLDER: where the files go; else a fresh temporary folder
    bool keep = false;       // --keep: the files stay
    u64 seed = 0;            // --seed N: of the generated data (decimal, or 0x... hex)
    bool smoke = false;      // --smoke: 200 records once; fails only when a run does not do its job
};
// Takes argv[i] and its value into o when it is one of the options above, i then standing on the
// last argument taken: 1 taken, 0 not one of them, -1 a value missing or wrong (said on stderr).
int TakeOption(int argc, char** argv, int& i, Options& o);
// The usage line of the options above, for a program's own usage text.
extern const char kOptionsUsage[];

// A fresh folder "<name>.XXXXXX" in $TMPDIR (else /tmp); empty when it cannot be made.
std::string MakeTempFolder(const std::string& name);
// A fresh folder as above with the private home, config, data and cache folders of a window
// benchmark (and the further sub-folders named), HOME and the XDG folders pointed at them and
// the offscreen platform unless another is set, so that a run never reaches the user's own
// files.  Empty (said on stderr) when it cannot be made.
std::string MakePrivateHome(const std::string& name, std::initializer_list<const char*> more = {});
// The load average of the last 1, 5 and 15 minutes ("0.52 0.58 0.59").
std::string LoadAverage();

extern int g_failures;  // functional failures so far
extern int g_boxes;     // message boxes so far (each one is a failure too)

// Reports a functional failure (printf form) on stderr and counts it.
void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A presenter for a benchmark run: every box is a failure, answered so that nothing waits
// (Yes where Yes is offered, else Ok).
u32 SilentPresenter(const OSAL_BOX& box);
// The same, answering each box with its Escape button (No, Cancel, else Ok).
u32 EscapingPresenter(const OSAL_BOX& box);
// Runs an engine call; false and a raise are functional failures.
bool Call(const char* what, const std::function<bool()>& f);

// Milliseconds of a steady clock.
double NowMs();

// Median and spread of repeated runs.
struct Stat {
    double med = 0, min = 0, max = 0;
    int runs = 0;
    bool ok = false;  // ok was given and there was at least one run
};
Stat Summarize(std::vector<double> v, bool ok);

// Resident sizes of this process in KB from /proc/self/status ("VmRSS", "VmHWM"); -1 when
// unknown.  ResetHighWater starts VmHWM again from the current size (false where the kernel
// does not allow it).
long StatusKB(const char* key);
bool ResetHighWater();

// Files.
void RemoveTree(const std::string& dir);
long CountLines(const std::string& path);
bool WriteText(const std::string& path, const std::string& text);
// The bytes of a file; empty when it cannot be read.
std::string ReadText(const std::string& path);

// The column settings the import wizard's fields page makes from the header line of a CSV file
// of ',' in UTF-8 (every column imported under its own name); true when the header holds the
// FIELDS columns of the generated files.  A read failure raises the engine's error number.
bool SettingsFromHeader(const std::string& csv, CCSVPtrArray& settings);

}  // namespace bench
