// The operations the benchmark measures, the sqlite3 jobs beside them, and the results of
// one size.
#pragma once
#include <string>
#include <vector>

#include "bench_timing.h"
#include "qbtypes.h"

namespace bench {

enum OpId {
    OP_READ,
    OP_FNV,
    OP_OPEN,
    OP_PAGE,
    OP_SEARCH,
    OP_SEARCHPW,
    OP_ADD,
    OP_REPLACE,
    OP_SORT,
    OP_SORTPURGE,
    OP_ENCRYPT,
    OP_DECRYPT,
    OP_MERGE,
    OP_MERGE_NOCOUNT,
    OP_IMPORT,
    OP_EXPORT,
    OP_TODEVICE,
    OP_FROMDEVICE,
    OP_COUNT
};
// The names in the tables (and what --only looks for).
extern const char* const kOpNames[OP_COUNT];

enum SqlJob { SQL_IMPORT, SQL_SORT, SQL_SCAN, SQL_EXPORT, SQL_GREP, SQL_COUNT };
extern const char* const kSqlNames[SQL_COUNT];
// The operation each job is held against.
extern const OpId kSqlPeer[SQL_COUNT];

struct Result {
    Stat st;
    double bytes = 0;    // bytes processed (throughput in MB/s) ...
    double records = 0;  // ... or records handled (records/s)
    long rssKB = -2;     // -2 not measured
    bool measured = false;
};

struct SizeResult {
    u32 n = 0;
    u64 dbBytes = 0;
    u64 csvBytes = 0;
    u32 valid = 0;
    Result op[OP_COUNT];
    Stat sql[SQL_COUNT];
    bool haveSql = false;
    std::vector<std::string> notes;  // where the time of the rewrites goes (one extra run each)
};

}  // namespace bench
