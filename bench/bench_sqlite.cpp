// The sqlite3 side of the benchmark (see bench_sqlite.h).
#include "bench_sqlite.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "bench.h"

namespace bench {

// Runs the sqlite3 command as a separate process on the benchmark's data and records the times.
// SqliteJobs writes the SQL scripts, imports the CSV into a base database and hands each job to
// Measure. The jobs go through RunTool, which forks, redirects the streams to files and judges the
// exit code. They share the files in one folder: the base database must exist before the sort,
// scan and export, and the timed import and sort work on a second database so that the base stays
// as imported.
bool HaveSqlite()
{
    return std::system("sqlite3 -version > /dev/null 2>&1") == 0;
}

bool RunTool(const std::vector<std::string>& args, const char* inPath, const std::string& outPath,
             std::initializer_list<int> accepted)
{
    // fork copies the stdio buffers, so they are emptied first and the child holds no pending
    // output of the parent.
    std::fflush(stdout);
    std::fflush(stderr);
    // The pointers lead into the strings of args, which outlive the call. execvp needs the closing
    // null.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int in = ::open(inPath ? inPath : "/dev/null", O_RDONLY);
        int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit leaves without running the parent's exit handlers in the child. 126 and 127 follow
        // the shell's convention for a command that cannot be run or is not found.
        if (in < 0 || out < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
    // A child killed by a signal has no exit code and counts as -1, which none of the callers here
    // accept.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (std::find(accepted.begin(), accepted.end(), code) == accepted.end()) {
        Fail("%s ended with status %d (output in %s)", args[0].c_str(), code, outPath.c_str());
        return false;
    }
    return true;
}

namespace {

// Runs sqlite3 on db with the script as its input; output into outPath.
bool RunSqlite(const std::string& db, const std::string& script, const std::string& outPath)
{
    // -bail stops at the first error, so a broken script does not run on to the next statement.
    return RunTool({"sqlite3", "-batch", "-bail", db}, script.c_str(), outPath);
}

}  // namespace

void SqliteJobs(const std::string& dir, int reps, SizeResult& result)
{
    auto P = [&dir](const char* name) { return dir + "/" + name; };
    const std::string csv = P("contacts.csv");
    const std::string sImport = P("sq_import.sql"), sSort = P("sq_sort.sql"), sScan = P("sq_scan.sql"),
                      sExport = P("sq_export.sql"), out = P("sq_out.txt");
    // Builds lower("A") LIKE '%x%' OR lower("B") LIKE '%x%' over all fields. Column names are
    // quoted because they can contain spaces. As no term matches, no row can end its test early.
    std::string like;
    for (u32 k = 0; k < FIELDS; ++k)
        like += std::string(k ? " OR " : "") + "lower(\"" + kFieldNames[k] + "\") LIKE '%" + kMissPattern + "%'";
    bool ok = WriteText(sImport, ".mode csv\n.import \"" + csv + "\" contacts\n") &&
              WriteText(sSort, "CREATE TABLE sorted AS SELECT * FROM contacts ORDER BY \"Last name\", \"First name\";\n") &&
              WriteText(sScan, "SELECT count(*) FROM contacts WHERE " + like + ";\n") &&
              WriteText(sExport, ".headers on\n.mode csv\n.output \"" + P("sq_export.csv") + "\"\nSELECT * FROM contacts;\n");
    if (!ok) {
        Fail("cannot write the sqlite3 scripts");
        return;
    }
    const std::string base = P("sq_base.db"), work = P("sq_work.db");
    // .import would add its rows to a table left by an earlier run.
    std::remove(base.c_str());
    if (!RunSqlite(base, sImport, out)) return;
    // Set once the base import has worked; PrintSize and the sqlite3 targets depend on it.
    result.haveSql = true;
    auto measure = [&](SqlJob j, const Op& op) {
        std::fprintf(stderr, "  sqlite3: %-21s", kSqlNames[j]);
        result.sql[j] = Measure(reps, op);
        std::fprintf(stderr, " %10.2f ms\n", result.sql[j].med);
    };
    // A missing work database is fine, as on the first run; any other failure to remove it stops
    // the measurement.
    measure(SQL_IMPORT, {[work] { return std::remove(work.c_str()) == 0 || errno == ENOENT; },
                         [work, sImport, out] { return RunSqlite(work, sImport, out); }, nullptr});
    // Each run needs a fresh copy, because CREATE TABLE fails when the sorted table is already
    // there. The copying is setup and is not timed.
    measure(SQL_SORT, {[work, base] { return CopyFile(base, work); },
                       [work, sSort, out] { return RunSqlite(work, sSort, out); }, nullptr});
    measure(SQL_SCAN, {nullptr,
                       [base, sScan, out] {
                           if (!RunSqlite(base, sScan, out)) return false;
                           std::string r = ReadText(out);
                           if (r != "0\n") Fail("sqlite3 scan found: %s", r.c_str());
                           return r == "0\n";
                       },
                       nullptr});
    // The header adds a line: 200 records make 201 lines.
    const long want = static_cast<long>(result.n) + 1;
    const std::string exported = P("sq_export.csv");
    // The old export is removed first, so that its lines cannot be counted as the result of this
    // run.
    measure(SQL_EXPORT, {[exported] { return std::remove(exported.c_str()) == 0 || errno == ENOENT; },
                         [base, sExport, out, exported, want] {
                             if (!RunSqlite(base, sExport, out)) return false;
                             long lines = CountLines(exported);
                             if (lines != want) Fail("sqlite3 export has %ld lines, expected %ld", lines, want);
                             return lines == want;
                         },
                         nullptr});
    // The floor of a text search over the same data, for reference.
    if (std::system("grep --version > /dev/null 2>&1") == 0)
        measure(SQL_GREP, {nullptr,
                           [csv, out] {
                               if (!RunTool({"grep", "-ci", kMissPattern, csv}, nullptr, out, {1})) return false;
                               return ReadText(out) == "0\n";
                           },
                           nullptr});
}

}  // namespace bench
