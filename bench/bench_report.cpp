// The report of the benchmark (see bench_report.h).
#include "bench_report.h"

#include <cstdio>
#include <string>

namespace bench {

// Turns the collected results into Markdown on stdout and changes none of them. PrintSize writes
// the tables of one size, with the sqlite3 jobs beside their operations when there are any.
// PrintTargets takes all sizes, judges mainly the largest, gathers its rows in a vector and prints
// them at the end. The name arrays are indexed by OpId and SqlJob, so their order must follow
// those enums. Failed or unmeasured results are filtered by flags and negative values before they
// reach the arithmetic.
const char* const kOpNames[OP_COUNT] = {
    "floor: sequential read",
    "floor: FNV-1a pass",
    "open + first page of 51",
    "page forward to the end",
    "search, no hit",
    "search, no hit, password",
    "add one record",
    "replace one record",
    "sort by two keys",
    "sort with purge",
    "encrypt (set password)",
    "decrypt (remove password)",
    "merge, 10 % differ",
    "merge, device header count 0",
    "CSV import",
    "CSV export",
    "copy to device (loopback)",
    "copy from device (loopback)",
};

const char* const kSqlNames[SQL_COUNT] = {".import of the CSV", "table sorted by the two keys",
                                          "lower(...) LIKE scan, no hit", "CSV export",
                                          "grep -ci over the CSV, no hit"};
// Indexed by SqlJob. OP_SEARCH stands twice because both the LIKE scan and the grep are held
// against the same search.
const OpId kSqlPeer[SQL_COUNT] = {OP_IMPORT, OP_SORT, OP_SEARCH, OP_EXPORT, OP_SEARCH};

namespace {

// Keeps about four significant digits at each magnitude: 3.14159 gives "3.142", 42.5 gives "42.50"
// and 250 gives "250.0".
std::string Ms(double ms)
{
    char b[32];
    if (ms < 10) std::snprintf(b, sizeof b, "%.3f", ms);
    else if (ms < 100) std::snprintf(b, sizeof b, "%.2f", ms);
    else std::snprintf(b, sizeof b, "%.1f", ms);
    return b;
}

// The format must hold exactly one conversion, for a double; the text is cut at 63 characters.
std::string Fmt(const char* format, double v)
{
    char b[64];
    std::snprintf(b, sizeof b, format, v);
    return b;
}

}  // namespace

void PrintSize(const SizeResult& s)
{
    const Result& fnv = s.op[OP_FNV];
    std::printf("\n### N = %u (database %.1f MB, CSV %.1f MB)\n\n", s.n, s.dbBytes / 1e6, s.csvBytes / 1e6);
    std::printf("| operation | median ms | spread ms (min-max) | throughput | x read | x FNV pass | peak RSS MiB |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
    for (int i = 0; i < OP_COUNT; ++i) {
        const Result& r = s.op[i];
        // An operation that was not run gets no row, while one that ran and failed gets a FAILED
        // row with the remaining cells empty.
        if (!r.measured) continue;
        if (!r.st.ok) {
            std::printf("| %s | FAILED | | | | | |\n", kOpNames[i]);
            continue;
        }
        std::string tp;
        // The median is in ms, so 50 MB in 200 ms is 50 / 0.2 = 250 MB/s. Bytes take precedence
        // over records; with neither, the cell stays empty.
        const double sec = r.st.med / 1000;
        if (r.bytes > 0) tp = Fmt("%.0f MB/s", r.bytes / 1e6 / sec);
        else if (r.records > 0) tp = Fmt("%.0f rec/s", r.records / sec);
        const Result& rd = s.op[OP_READ];
        // Both ratios need a baseline that succeeded and is above zero, which keeps the division
        // defined. 30 ms against an FNV pass of 12 ms gives "2.50".
        std::string ratio = fnv.st.ok && fnv.st.med > 0 ? Fmt("%.2f", r.st.med / fnv.st.med) : "";
        std::string ratioRead = rd.st.ok && rd.st.med > 0 ? Fmt("%.1f", r.st.med / rd.st.med) : "";
        // Negative values mean not measured or failed and leave the cell empty; 0 is a real result
        // and is printed.
        std::string rss = r.rssKB >= 0 ? Fmt("%.1f", r.rssKB / 1024.0) : "";
        std::printf("| %s | %s | %s-%s | %s | %s | %s | %s |\n", kOpNames[i], Ms(r.st.med).c_str(), Ms(r.st.min).c_str(),
                    Ms(r.st.max).c_str(), tp.c_str(), ratioRead.c_str(), ratio.c_str(), rss.c_str());
    }
    if (s.haveSql) {
        std::printf("\n| job (same data) | Quillbox ms | sqlite3 ms | its spread ms | Quillbox / sqlite3 |\n");
        std::printf("|---|---:|---:|---:|---:|\n");
        for (int j = 0; j < SQL_COUNT; ++j) {
            const Result& q = s.op[kSqlPeer[j]];
            const Stat& t = s.sql[j];
            if (!t.ok) {
                // A grep job without a completed run is dropped silently, since grep may not be
                // installed. The other jobs show up as FAILED.
                if (t.runs || j != SQL_GREP) std::printf("| %s | | FAILED | | |\n", kSqlNames[j]);
                continue;
            }
            // The temporary strings behind the c_str() calls live until printf has returned. A
            // failed peer operation gives "-" for its time and for the ratio.
            std::printf("| %s (vs %s) | %s | %s | %s-%s | %s |\n", kSqlNames[j], kOpNames[kSqlPeer[j]],
                        q.st.ok ? Ms(q.st.med).c_str() : "-", Ms(t.med).c_str(), Ms(t.min).c_str(), Ms(t.max).c_str(),
                        q.st.ok && t.med > 0 ? Fmt("%.2f", q.st.med / t.med).c_str() : "-");
        }
    }
    if (!s.notes.empty()) {
        std::printf("\nWhere the time goes (one run each, from the progress callbacks):\n\n");
        for (const auto& n : s.notes) std::printf("- %s\n", n.c_str());
    }
}

namespace {

// One row of the target table, with its texts already formatted. A comparison can be stored in
// state directly, as true becomes 1 and false 0.
struct Target {
    std::string what, measured, limit;
    int state;  // 1 met, 0 missed, -1 not measured
};

}  // namespace

void PrintTargets(const std::vector<SizeResult>& all)
{
    const SizeResult* big = nullptr;
    const SizeResult* ten = nullptr;
    const SizeResult* small = nullptr;
    // The pointers refer to elements of all, which is not changed here. With a single size, big
    // and small are the same element, and the comparisons between sizes below are skipped.
    for (const auto& s : all) {
        if (!big || s.n > big->n) big = &s;
        if (!small || s.n < small->n) small = &s;
        if (s.n == 10000) ten = &s;
    }
    if (!big) return;
    std::vector<Target> t;
    auto ok = [](const Result& r) { return r.measured && r.st.ok; };
    // The unrounded median is compared, so 250.04 ms is shown as "250.0 ms" and still misses a
    // limit of 250. A missing result yields a "not measured" row.
    auto timeTarget = [&](const char* what, OpId id, double limit) {
        const Result& r = big->op[id];
        if (!ok(r)) return t.push_back({what, "-", Fmt("<= %.0f ms", limit), -1});
        t.push_back({what, Ms(r.st.med) + " ms", Fmt("<= %.0f ms", limit), r.st.med <= limit});
    };
    // Unlike timeTarget, this adds no row when either side is missing, so a machine without
    // sqlite3 gets no such lines.
    auto sqlTarget = [&](const char* what, OpId id, SqlJob j) {
        const Result& r = big->op[id];
        if (!big->haveSql || !big->sql[j].ok || !ok(r)) return;
        t.push_back({what, Ms(r.st.med) + " ms vs " + Ms(big->sql[j].med) + " ms", "<= sqlite3",
                     r.st.med <= big->sql[j].med});
    };
    // Relates the time to the checksum pass of the same run, which makes the limit less dependent
    // on the machine. 40 ms against a pass of 16 ms reads "2.50 x FNV" and just meets a limit of
    // 2.5.
    auto fnvTarget = [&](const char* what, OpId id, double limit = 1.5) {
        const Result& r = big->op[id];
        const Result& f = big->op[OP_FNV];
        const std::string bound = Fmt("<= %.1f x FNV pass", limit);
        if (!ok(r) || !ok(f)) return t.push_back({what, "-", bound, -1});
        t.push_back({what, Ms(r.st.med) + " ms = " + Fmt("%.2f", r.st.med / f.st.med) + " x FNV", bound,
                     r.st.med <= limit * f.st.med});
    };
    timeTarget("open + first page", OP_OPEN, 5);
    // Needs two different sizes. 0.4 ms at the smallest and 0.7 ms at the largest give 1.75 x,
    // which is met.
    if (small != big && ok(small->op[OP_OPEN]) && ok(big->op[OP_OPEN])) {
        double q = big->op[OP_OPEN].st.med / small->op[OP_OPEN].st.med;
        t.push_back({"open + first page flat in N", Fmt("%.2f x", q) + " the N=" + std::to_string(small->n) + " time",
                     "<= 2 x", q <= 2});
    }
    timeTarget("search, no hit", OP_SEARCH, 100);
    timeTarget("search, no hit, password", OP_SEARCHPW, 150);
    fnvTarget("add one record", OP_ADD);
    fnvTarget("replace one record", OP_REPLACE);
    timeTarget("CSV import", OP_IMPORT, 200);
    sqlTarget("CSV import vs sqlite3 .import", OP_IMPORT, SQL_IMPORT);
    timeTarget("sort", OP_SORT, 250);
    sqlTarget("sort vs sqlite3", OP_SORT, SQL_SORT);
    timeTarget("sort with purge", OP_SORTPURGE, 250);
    sqlTarget("sort with purge vs sqlite3", OP_SORTPURGE, SQL_SORT);
    sqlTarget("search vs sqlite3 LIKE scan", OP_SEARCH, SQL_SCAN);
    timeTarget("CSV export", OP_EXPORT, 200);
    sqlTarget("CSV export vs sqlite3", OP_EXPORT, SQL_EXPORT);
    timeTarget("encrypt", OP_ENCRYPT, 300);
    timeTarget("decrypt", OP_DECRYPT, 300);
    timeTarget("merge", OP_MERGE, 500);
    timeTarget("merge, device header count 0", OP_MERGE_NOCOUNT, 500);
    // The whole-file rewrites against the pass every one of them must make over its bytes.
    fnvTarget("sort, to the FNV pass", OP_SORT, 2.5);
    fnvTarget("sort with purge, to the FNV pass", OP_SORTPURGE, 2.5);
    fnvTarget("encrypt, to the FNV pass", OP_ENCRYPT, 2.5);
    fnvTarget("decrypt, to the FNV pass", OP_DECRYPT, 2.5);
    fnvTarget("merge, to the FNV pass", OP_MERGE, 3.5);
    fnvTarget("merge, device header count 0, to the FNV pass", OP_MERGE_NOCOUNT, 3.5);
    for (OpId id : {OP_TODEVICE, OP_FROMDEVICE}) {
        const Result& r = big->op[id];
        if (!ok(r)) continue;
        double mbs = r.bytes / 1e6 / (r.st.med / 1000);
        t.push_back({kOpNames[id], Fmt("%.0f MB/s", mbs), ">= 100 MB/s", mbs >= 100});
    }
    // Ten times the records may take up to 15 times as long when the largest size is 100,000. If
    // the largest is 10,000 itself, there is nothing to compare.
    if (ten && ten != big) {
        for (OpId id : {OP_SORT, OP_SORTPURGE, OP_MERGE}) {
            if (!ok(big->op[id]) || !ok(ten->op[id])) continue;
            double q = big->op[id].st.med / ten->op[id].st.med;
            t.push_back({std::string(kOpNames[id]) + ": time N=" + std::to_string(big->n) + " / N=10000",
                         Fmt("%.1f", q), "<= 15", q <= 15});
        }
    }
    for (OpId id : {OP_SORT, OP_SORTPURGE, OP_MERGE}) {
        const Result& r = big->op[id];
        if (r.rssKB < 0) continue;
        // rssKB counts units of 1024 bytes and dbBytes single bytes: 40960 KB over a file of
        // 20,000,000 bytes is 2.10.
        double q = r.rssKB * 1024.0 / big->dbBytes;
        t.push_back({std::string(kOpNames[id]) + ": peak RSS", Fmt("%.1f MiB", r.rssKB / 1024.0) + Fmt(" = %.2f x file", q),
                     "<= 2.5 x file size", q <= 2.5});
    }
    // Independent of N: fixed buffers make the small sizes smaller still, so the largest size
    // is held against the next smaller one of at least 10,000 records (1 MB of allocator slack).
    const SizeResult* ref = nullptr;
    for (const auto& s : all)
        if (s.n >= 10000 && s.n < big->n && (!ref || s.n > ref->n)) ref = &s;
    // Without a middle size of at least 10,000, the smallest serves: for 1000, 5000 and 20000 the
    // reference is 1000.
    if (!ref && small != big) ref = small;
    if (ref) {
        for (OpId id : {OP_IMPORT, OP_EXPORT}) {
            const Result& a = ref->op[id];
            const Result& b = big->op[id];
            if (a.rssKB < 0 || b.rssKB < 0) continue;
            // Lists every size that has a figure, in the order of all, although the verdict below
            // uses just ref and big.
            std::string sizes;
            for (const auto& s : all)
                if (s.op[id].rssKB >= 0)
                    sizes += (sizes.empty() ? "" : ", ") + std::to_string(s.n) + Fmt(": %.1f", s.op[id].rssKB / 1024.0);
            t.push_back({std::string(kOpNames[id]) + ": peak RSS", sizes + " MiB",
                         "independent of N (N=" + std::to_string(big->n) + " <= N=" + std::to_string(ref->n) + " + 1 MB)",
                         b.rssKB <= a.rssKB + 1024});
        }
    }
    std::printf("\n### Targets at N = %u\n\n| target | measured | limit | |\n|---|---:|---:|---|\n", big->n);
    for (const auto& x : t)
        std::printf("| %s | %s | %s | %s |\n", x.what.c_str(), x.measured.c_str(), x.limit.c_str(),
                    x.state < 0 ? "not measured" : x.state ? "met" : "**missed**");
}

}  // namespace bench
