// The sqlite3 side of the benchmark: the same jobs on the same data, done by the sqlite3
// command (only where it is installed), each timed as a whole process.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "bench_results.h"

namespace bench {

bool HaveSqlite();
// Runs a program (found on PATH) with stdin from inPath (null: /dev/null) and stdout and
// stderr into outPath; true when it ends with one of the accepted exit codes.
bool RunTool(const std::vector<std::string>& args, const char* inPath, const std::string& outPath,
             std::initializer_list<int> accepted = {0});
// The jobs (import of the CSV, the sorted table, the scan, the export, grep as a reference)
// on the files of one size in dir (contacts.csv); into result.sql and result.haveSql.
void SqliteJobs(const std::string& dir, int reps, SizeResult& result);

}  // namespace bench
