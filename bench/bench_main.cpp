// qb_bench: speed and memory of every engine operation that grows with the database, next
// to the floor (one sequential read, one FNV-1a pass over the file) and, where the sqlite3
// command is installed, next to the same jobs done by sqlite3 on the same data.
//
//   qb_bench [--sizes 1000,10000,100000] [--reps N] [--dir FOLDER] [--keep] [--no-sqlite]
//            [--no-rss] [--seed N] [--only WORD,...] [--smoke]
//
// --only runs just the operations whose names contain one of the words (the floors always
// run), for profiling one of them.
//
// Every operation runs on warm files (the page cache holds them, as it does for a user who
// works with a database).  Times are the median of the repetitions with the spread (min to
// max).  Peak memory is measured in a forked child that runs the operation once: its VmHWM
// after the operation minus its resident size when it started (the high-water mark is reset
// first through /proc/self/clear_refs).
//
// --smoke runs one tiny size once and fails only when an operation does not do its job
// (a wrong result, a message box, a raised failure), never because of a time.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench.h"
#include "bench_report.h"
#include "bench_results.h"
#include "bench_sqlite.h"
#include "bench_timing.h"
#include "csv.h"
#include "engine.h"
#include "glb.h"
#include "hal.h"
#include "nc.h"
#include "osal.h"
#include "record.h"
#include "strres.h"
#include "syncserver.h"

using namespace bench;

namespace {

// ---- engine helpers ------------------------------------------------------------------------------

std::string g_temp;  // the engine's temporary folder (the benchmark folder)

// Opens a database in a fresh engine and gives the caller sole ownership. The stream is closed as
// soon as Read returns, on success and on failure, so nothing done with the engine later may count
// on it. Null means the open or the Read failed, and callers must test for it.
std::unique_ptr<CEngine> OpenDb(const std::string& path)
{
    std::unique_ptr<CEngine> e(new CEngine(g_temp.c_str(), false));
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        Fail("cannot open %s", path.c_str());
        return nullptr;
    }
    bool ok = Call("Read", [&] { return e->Read(f, path.c_str(), 0); });
    std::fclose(f);
    return ok ? std::move(e) : nullptr;
}

// Walks a listing (restart) to its end; the number of records handed out, -1 on failure.
long Walk(CEngine& e, const u8* pattern, u32 length, bool includeInvalidated,
          const std::function<void(CRecord*)>& each = nullptr)
{
    // The whole walk runs inside one Call, so a failure in the middle discards the partial count
    // and turns the result into -1 instead of a number that looks plausible.
    long n = 0;
    bool ok = Call("listing", [&] {
        if (!e.Init(pattern, length, true, false)) return false;
        while (CRecord* r = e.GetNextResult(includeInvalidated, false)) {
            // The callback only borrows the record, which is deleted right after it returns, so it
            // must copy whatever it wants to keep.
            if (each) each(r);
            delete r;
            ++n;
        }
        e.Stop();
        return true;
    });
    // The Stop inside the lambda is reached only when the loop runs to its end; this one closes
    // the listing after a failed Init or a failure during the walk.
    if (!ok) e.Stop();
    return ok ? n : -1;
}

// Search patterns go through the ToLower table before they reach Init. The bytes are held as u8,
// so values above 127 index the upper half of the table and never become negative.
std::vector<u8> Folded(const std::string& text)
{
    std::vector<u8> p(text.begin(), text.end());
    for (u8& c : p) c = ToLower[c];
    return p;
}

// The caller owns the returned record. Each field length counts the closing NUL and must fit in a
// u8, so a text may have at most 254 bytes: 254 gives 255, while 255 would wrap to 0.
CRecord* MakeRecord(CEngine& e, const Contact& c)
{
    CRecord* r = new CRecord(&e.m_oSecurity);
    for (u32 k = 0; k < FIELDS; ++k) r->AddStringField(c.f[k].c_str(), static_cast<u8>(c.f[k].size() + 1));
    return r;
}

// k counts from zero: k = 2 costs one GetFirstField and two GetNextField calls. It moves the
// record's own field cursor, so it must not be called inside another iteration over the same
// record. The result is null when the record has too few fields.
const RECORD_FIELD* FieldAt(CRecord* r, u32 k)
{
    RECORD_FIELD* f = r->GetFirstField();
    for (u32 i = 0; f && i < k; ++i) f = r->GetNextField();
    return f;
}

// The sort's field order: unsigned bytes over the shorter text (each with its NUL), then
// the shorter first.
int CompareKey(const std::string& a, const std::string& b)
{
    // Both texts carry their NUL, so a prefix is normally settled here: for "Li" and "Lim" the
    // third byte compares 0 with 'm' and "Li" comes first. The length test below matters only when
    // the shorter text matches the longer one in full, NUL included.
    int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (c) return c;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Copies the field by its length, which keeps the NUL that CompareKey relies on. A missing field
// becomes a single NUL and therefore sorts like an empty text.
std::string Key(CRecord* r, u32 k)
{
    const RECORD_FIELD* f = FieldAt(r, k);
    return f ? std::string(f->text, f->length) : std::string(1, '\0');
}

// Checks that the database is in the benchmark's sort order and holds `expected` records.
bool CheckSorted(const std::string& path, long expected)
{
    // The file is opened again with a new engine, so the check sees what the sort left on disk.
    // Invalidated records are walked too, so the caller must pass a count that includes any the
    // sort kept.
    auto e = OpenDb(path);
    if (!e) return false;
    std::string prevLast, prevFirst;
    bool ordered = true, first = true;
    long n = Walk(*e, nullptr, 0, true, [&](CRecord* r) {
        std::string l = Key(r, KEY_LAST), f = Key(r, KEY_FIRST);
        if (!first) {
            int c = CompareKey(prevLast, l);
            // The first name decides only when the last names are equal. Records equal in both
            // keys are accepted in either order, because only a result above zero counts as
            // disorder.
            if (c == 0) c = CompareKey(prevFirst, f);
            if (c > 0) ordered = false;
        }
        first = false;
        prevLast = l;
        prevFirst = f;
    });
    // The count is tested before the order because a failed walk returns -1 and may have seen only
    // part of the file, which would make the order result meaningless.
    if (n != expected) {
        Fail("sorted file %s holds %ld records, expected %ld", path.c_str(), n, expected);
        return false;
    }
    if (!ordered) {
        Fail("%s is not in order after the sort", path.c_str());
        return false;
    }
    return true;
}

// Adds the engine benchmark's own switches to the shared options. The constructor assigns
// inherited members, so these defaults are in place before main parses the command line and any
// option given there replaces them.
struct EngineOptions : Options {
    EngineOptions()
    {
        sizes = {1000, 10000, 100000};
        seed = 0x51424D31ULL;  // fixed: every run generates the same data
    }
    bool sqlite = true;
    bool rss = true;
    std::vector<std::string> only;  // run only the operations whose names contain one of these
};

// Generate encrypts locked.qbd with this password, and Listing and Rewrites log in with it, so all
// of them must keep using the same constant.
const char kPassword[] = "Bench-Passw0rd!";

// Runs all jobs for one database size inside one folder. Generate writes the input files there,
// the later steps read them or work on copies, and every step stores its figures in m_r, which Run
// hands back.
class SizeRun {
public:
    SizeRun(const EngineOptions& o, const std::string& dir, u32 n) : m_o(o), m_dir(dir)
    {
        m_r.n = n;
    }
    SizeResult Run();

private:
    // False both for an operation that failed and for one that --only left out, so the checks that
    // depend on an operation's output are skipped when there is no output to look at.
    bool Done(OpId id) const { return m_r.op[id].measured && m_r.op[id].st.ok; }
    std::string P(const char* name) const { return m_dir + "/" + name; }
    void Record(OpId id, const Op& op, double bytes, double records, bool rss = false);
    bool Generate();
    void Floors();
    void Listing();
    void Edits();
    void Rewrites();
    void Csv();
    void Device();

    // Held by reference, so the options object must outlive the run.
    const EngineOptions& m_o;
    std::string m_dir;
    SizeResult m_r;
    u32 m_edited = 0;  // records the device copy holds in a newer version
};

// Measures one operation and files the result under its id. An Op is given as three callbacks:
// preparation, the job itself and cleanup, where null stands for nothing to do.
void SizeRun::Record(OpId id, const Op& op, double bytes, double records, bool rss)
{
    // The floors escape the filter by their position: ids up to OP_FNV always run, so a new
    // operation has to be placed after OP_FNV in the enumeration to obey --only. The words are
    // matched as case-sensitive parts of the name.
    if (!m_o.only.empty() && id > OP_FNV &&
        std::none_of(m_o.only.begin(), m_o.only.end(),
                     [id](const std::string& w) { return std::strstr(kOpNames[id], w.c_str()) != nullptr; }))
        return;
    std::fprintf(stderr, "  %-30s", kOpNames[id]);
    Result& r = m_r.op[id];
    r.st = Measure(m_o.reps, op);
    r.bytes = bytes;
    r.records = records;
    r.measured = true;
    // Memory is measured in an extra run after the timing, and only when the timed runs succeeded.
    // It happens in a forked child, so changes to engine objects vanish with the child, while the
    // files it writes stay and are what later checks read.
    if (rss && m_o.rss && r.st.ok) r.rssKB = PeakRssKB(op);
    std::fprintf(stderr, " %10.2f ms%s\n", r.st.med, r.st.ok ? "" : "  (FAILED)");
}

// Writes the inputs for every later step and checks them with the engine before anything is timed.
// A false result ends the run for this size, since no figure taken from a bad file would mean
// anything.
bool SizeRun::Generate()
{
    GenInfo info, dev;
    if (!WriteDatabase(P("base.qbd"), m_r.n, m_o.seed, false, &info) ||
        !WriteDatabase(P("device.qbd"), m_r.n, m_o.seed, true, &dev) ||
        !WriteCsv(P("contacts.csv"), m_r.n, m_o.seed, &m_r.csvBytes)) {
        Fail("cannot write the generated files in %s", m_dir.c_str());
        return false;
    }
    m_r.dbBytes = info.bytes;
    m_r.valid = info.valid;
    // Counts the edited records with a predicate on the index alone. Rewrites needs the number to
    // predict how many records a merged file holds.
    for (u32 i = 0; i < m_r.n; ++i) m_edited += IsDeviceEdited(i) ? 1 : 0;
    // The generated file must be a sound database for the engine.
    auto e = OpenDb(P("base.qbd"));
    if (!e) return false;
    // The count announced in the header is compared first, then the number of records really
    // walked. Both include invalidated records, so both must equal n.
    if (e->m_nRecordCount != m_r.n) {
        Fail("generated database: count %u, expected %u", e->m_nRecordCount, m_r.n);
        return false;
    }
    long all = Walk(*e, nullptr, 0, true);
    if (all != static_cast<long>(m_r.n)) {
        Fail("generated database: %ld records walked, expected %u", all, m_r.n);
        return false;
    }
    FILE* f = std::fopen(P("base.qbd").c_str(), "rb");
    u8 h[ENG_HEADER_SIZE];
    bool ok = f && std::fread(h, 1, sizeof h, f) == sizeof h;
    s64 hash = 0;
    // If the hash call fails, hash stays 0 and the comparison below reports a mismatch with any
    // nonzero stored value.
    if (ok) Call("FNVHash", [&] { hash = CEngine::FNVHash(f); return true; });
    if (f) std::fclose(f);
    if (!ok || static_cast<u64>(hash) != ENG_GetU64(h + ENG_OFS_HASH)) {
        Fail("generated database: file hash does not match");
        return false;
    }
    // Encrypted copy for the password search and the decryption.
    if (!CopyFile(P("base.qbd"), P("locked.qbd"))) return false;
    // The encryption works on a copy, because base.qbd must stay plain: later steps list it, copy
    // it and compare against it.
    auto l = OpenDb(P("locked.qbd"));
    if (!l || !Call("EncryptBase", [&] { return l->EncryptBase(nullptr, nullptr, kPassword); })) return false;
    return true;
}

// Times plain stdio work on the database file without the engine, as a lower bound for the
// operations that follow.
void SizeRun::Floors()
{
    const std::string base = P("base.qbd");
    const double bytes = static_cast<double>(m_r.dbBytes);
    Record(OP_READ,
           {nullptr,
            [base] {
                FILE* f = std::fopen(base.c_str(), "rb");
                if (!f) return false;
                std::unique_ptr<u8[]> b(new u8[256 * 1024]);
                u64 total = 0;
                size_t got;
                while ((got = std::fread(b.get(), 1, 256 * 1024, f)) > 0) total += got;
                std::fclose(f);
                // Returning a value that depends on the bytes read makes an empty or unreadable
                // file count as a failure.
                return total > 0;
            },
            nullptr},
           bytes, 0);
    Record(OP_FNV,
           {nullptr,
            [base] {
                FILE* f = std::fopen(base.c_str(), "rb");
                if (!f) return false;
                std::unique_ptr<u8[]> b(new u8[ENG_HASH_CHUNK]);
                u64 h = 0;
                size_t got;
                // Each chunk's hash is passed in as the starting value for the next one, beginning
                // with 0, so the chunks must be fed in file order.
                while ((got = std::fread(b.get(), 1, ENG_HASH_CHUNK, f)) > 0)
                    h = GLB_FNVHash(b.get(), got, static_cast<long long>(h));
                std::fclose(f);
                return h != 0;
            },
            nullptr},
           bytes, 0);
}

void SizeRun::Listing()
{
    const std::string base = P("base.qbd");
    const u32 valid = m_r.valid;
    const u32 page = ENG_PAGE_RECORDS;
    Record(OP_OPEN,
           {nullptr,
            [base, valid, page] {
                // The open happens inside the timed part, so this figure covers reading the
                // database and showing its first page, with a new engine for every repetition.
                auto e = OpenDb(base);
                if (!e) return false;
                u32 got = 0;
                bool ok = Call("first page", [&] {
                    if (!e->Init(nullptr, 0, true, false)) return false;
                    while (got < page) {
                        CRecord* r = e->GetNextResult(false, false);
                        if (!r) break;
                        delete r;
                        ++got;
                    }
                    e->Stop();
                    return true;
                });
                // A database with fewer valid records than a page ends the loop early on null, so
                // the goal is the smaller of the two numbers.
                if (ok && got != std::min(valid, page)) {
                    Fail("first page holds %u records", got);
                    ok = false;
                }
                return ok;
            },
            nullptr},
           0, page);

    // Shared by the three callbacks below through reference capture, which works because Record
    // has finished with them before this variable goes out of scope.
    std::shared_ptr<CEngine> e;
    Record(OP_PAGE,
           {[&e, base, page] {
                // Opening the file and reading the first page belong to the preparation, so the
                // timed part covers only the pages after the first. A new engine is needed each
                // time because the previous repetition left its listing at the end.
                e = OpenDb(base);
                if (!e) return false;
                return Call("first page", [&] {
                    if (!e->Init(nullptr, 0, true, false)) return false;
                    for (u32 i = 0; i < page; ++i) {
                        CRecord* r = e->GetNextResult(false, false);
                        if (!r) break;
                        delete r;
                    }
                    e->Stop();
                    return true;
                });
            },
            [&e, valid, page] {
                // Starts with the records the preparation already consumed. With 120 valid records
                // and a page of 50, for instance, it starts at 50 and the loop adds 50 and 20.
                u32 total = std::min(valid, page);
                bool ok = Call("page forward", [&] {
                    while (!e->m_bEnd) {
                        // The third argument is false here, so the listing goes on where the last
                        // page stopped. With true it would restart at the first record and m_bEnd
                        // might never be reached.
                        if (!e->Init(nullptr, 0, false, false)) return false;
                        for (u32 i = 0; i < page; ++i) {
                            CRecord* r = e->GetNextResult(false, false);
                            if (!r) break;
                            delete r;
                            ++total;
                        }
                        e->Stop();
                    }
                    return true;
                });
                // Comparing the total with the number of valid records catches a record lost or
                // handed out twice where one page ends and the next begins.
                if (ok && total != valid) {
                    Fail("paging to the end gave %u records, expected %u", total, valid);
                    ok = false;
                }
                return ok;
            },
            [&e] { e.reset(); }},
           0, valid);

    // Search with no hit: the plain file, then the same records behind a password.
    const std::vector<u8> miss = Folded(kMissPattern);
    for (int locked = 0; locked < 2; ++locked) {
        // Held in a shared_ptr so that the lambda can capture the engine by value and still be
        // copied, which a captured unique_ptr would prevent.
        std::shared_ptr<CEngine> s(OpenDb(P(locked ? "locked.qbd" : "base.qbd")).release());
        // The login is done once, outside the timed part, so the password figure covers the search
        // alone.
        if (!s || (locked && !Call("Login", [&] { return s->Login(kPassword); }))) {
            m_r.op[locked ? OP_SEARCHPW : OP_SEARCH].measured = true;
            continue;
        }
        const double bytes = static_cast<double>(FileSize(P(locked ? "locked.qbd" : "base.qbd")));
        Record(locked ? OP_SEARCHPW : OP_SEARCH,
               {nullptr,
                [s, miss] {
                    // Without a match the engine cannot stop early, so the search has to pass over
                    // the whole file. The test against 0 also rejects the -1 of a failed walk.
                    long hits = Walk(*s, miss.data(), static_cast<u32>(miss.size()), false);
                    if (hits != 0) Fail("search with no hit found %ld records", hits);
                    return hits == 0;
                },
                nullptr},
               bytes, 0);
    }
    // The search must find what is there (checked once, not timed).
    if (Done(OP_SEARCH)) {
        Contact c = MakeContact(m_o.seed, 0, false);
        // Record 0 is used as the known hit. The walk leaves out invalidated records, so this
        // works only as long as the generator keeps record 0 valid.
        std::vector<u8> hit = Folded(c.f[4]);
        for (int locked = 0; locked < 2; ++locked) {
            auto s = OpenDb(P(locked ? "locked.qbd" : "base.qbd"));
            if (!s || (locked && !Call("Login", [&] { return s->Login(kPassword); }))) continue;
            // An address longer than the engine's pattern limit is cut, and its beginning still
            // matches. The shortened text could match other records too, so the test asks for at
            // least one hit and not exactly one.
            long hits = Walk(*s, hit.data(), static_cast<u32>(std::min<size_t>(hit.size(), ENG_PATTERN_MAX)), false);
            if (hits < 1) Fail("search for an existing e-mail address found %ld records%s", hits, locked ? " (password)" : "");
        }
    }
}

// Times single-record changes on one open copy of the database. Both operations share the engine
// and the file keeps growing through the repetitions, which the count check at the end takes into
// account.
void SizeRun::Edits()
{
    const std::string work = P("edit.qbd");
    if (!CopyFile(P("base.qbd"), work)) {
        Fail("cannot copy the database");
        return;
    }
    std::shared_ptr<CEngine> e(OpenDb(work).release());
    if (!e) return;
    const double bytes = static_cast<double>(m_r.dbBytes);
    const u64 seed = m_o.seed;
    const u32 n = m_r.n;
    int added = 0;
    Record(OP_ADD,
           {nullptr,
            [e, seed, n, &added] {
                // The counter gives every repetition a different contact, numbered past the
                // generated ones: with n = 1000 they are 2000, 2001 and so on, while the file was
                // filled from 0 to 999.
                std::unique_ptr<CRecord> r(MakeRecord(*e, MakeContact(seed, n + 1000 + added++, false)));
                return Call("AddRecord", [&] { return e->AddRecord(r.get()); });
            },
            nullptr},
           bytes, 1);

    // Replace: each repetition edits another record of the first page.
    std::vector<s64> offsets;
    Call("first page", [&] {
        if (!e->Init(nullptr, 0, true, false)) return false;
        while (CRecord* r = e->GetNextResult(false, false)) {
            // Only the offsets are kept, and the records are read again one at a time during
            // preparation, so no record stays in memory across repetitions.
            offsets.push_back(r->m_nFileOffset);
            delete r;
            if (offsets.size() >= ENG_PAGE_RECORDS) break;
        }
        e->Stop();
        return true;
    });
    size_t next = 0;
    std::shared_ptr<CRecord> previous, edited;
    Record(OP_REPLACE,
           {[&] {
                // Every repetition uses up one offset, because a replaced record is no longer
                // valid and cannot be replaced again. The repetitions are therefore limited by the
                // first page, or by the valid records if there are fewer.
                if (next >= offsets.size()) {
                    Fail("no record left to replace");
                    return false;
                }
                CRecord* p = nullptr;
                Call("GetRecordByOffset", [&] {
                    // The offset is narrowed to 32 bits, so this holds only for records below 4
                    // GiB in the file.
                    p = e->GetRecordByOffset(static_cast<u32>(offsets[next++]));
                    return p != nullptr;
                });
                if (!p) return false;
                previous.reset(p);
                // Each chosen record gets the same new text, the device version of contact 0.
                // Building it here keeps the timed part down to ReplaceRecord alone.
                Contact c = MakeContact(seed, 0, true);
                edited.reset(MakeRecord(*e, c));
                return true;
            },
            [&] { return Call("ReplaceRecord", [&] { return e->ReplaceRecord(edited.get(), previous.get()); }); },
            [&] {
                previous.reset();
                edited.reset();
            }},
           bytes, 1);
    // A replacement also raises the count by one, since the old version stays in the file as an
    // invalidated record. With n = 1000, five additions and five replacements the count must be
    // 1010.
    if (Done(OP_ADD) && Done(OP_REPLACE) && e->m_nRecordCount != n + static_cast<u32>(m_r.op[OP_ADD].st.runs + m_r.op[OP_REPLACE].st.runs))
        Fail("after the edits the count is %u", e->m_nRecordCount);
}

// Times the operations that write whole files anew. Each repetition begins with a fresh copy,
// because the job before it has already sorted, encrypted or merged the working file.
void SizeRun::Rewrites()
{
    const std::string base = P("base.qbd"), locked = P("locked.qbd"), work = P("work.qbd");
    const double bytes = static_cast<double>(m_r.dbBytes);
    std::shared_ptr<CEngine> e;
    // Builds a preparation callback for the given source file. The source name and login flag are
    // captured by value, since the callback outlives this call, while the engine is captured by
    // reference so that the job sees the one opened here.
    auto openCopy = [&e, work](const std::string& from, bool login) {
        return [&e, work, from, login] {
            // The old engine is released before its file is overwritten by the next copy.
            e.reset();
            if (!CopyFile(from, work)) {
                Fail("cannot copy %s", from.c_str());
                return false;
            }
            e = OpenDb(work);
            if (!e) return false;
            return !login || Call("Login", [&] { return e->Login(kPassword); });
        };
    };
    auto release = [&e] { e.reset(); };

    for (int purge = 0; purge < 2; ++purge) {
        Record(purge ? OP_SORTPURGE : OP_SORT,
               {openCopy(base, false),
                [&e, purge] {
                    return Call("Sort", [&] {
                        return e->Sort(KEY_LAST, false, KEY_FIRST, false, purge != 0, nullptr, nullptr);
                    });
                },
                release},
               bytes, m_r.n, true);
        if (Done(purge ? OP_SORTPURGE : OP_SORT)) {
            // Must come before the phase run below, which overwrites the same working file. The
            // plain sort keeps invalidated records, so it must hold n; the purging sort drops them
            // and must hold only the valid ones.
            CheckSorted(work, purge ? m_r.valid : m_r.n);
            PhaseClock pc;
            // The timed repetitions pass no progress callback, so the split into phases comes from
            // one additional run. The preparation callback is built and called on the spot, and
            // pending disk writes are flushed before the clock starts so that they are not charged
            // to the sort.
            if (!purge && !m_o.smoke && openCopy(base, false)()) {
                ::sync();
                pc.start = NowMs();
                Call("Sort", [&] { return e->Sort(KEY_LAST, false, KEY_FIRST, false, false, PhaseTick, &pc); });
                pc.end = NowMs();
                e.reset();
                m_r.notes.push_back("sort: " + pc.Split({"read and keys", "write records", "flush, hash and rename"}, 0,
                                                        "order"));
            }
        }
    }

    const u32 valid = m_r.valid;
    Record(OP_ENCRYPT,
           {openCopy(base, false),
            [&e, valid] {
                bool ok = Call("EncryptBase", [&] { return e->EncryptBase(nullptr, nullptr, kPassword); });
                // Encrypting rewrites the file without its invalidated records, so the count must
                // drop from n to the valid ones.
                if (ok && (!e->HasPassword() || e->m_nRecordCount != valid)) {
                    Fail("after EncryptBase: password %d, count %u", e->HasPassword(), e->m_nRecordCount);
                    ok = false;
                }
                return ok;
            },
            release},
           bytes, m_r.n);
    // Starts from the encrypted copy and logs in during preparation. That copy already lost its
    // invalidated records in Generate, so the work is reported as valid records and not as n.
    Record(OP_DECRYPT,
           {openCopy(locked, true),
            [&e, valid] {
                bool ok = Call("DecryptBase", [&] { return e->DecryptBase(nullptr, nullptr, kPassword); });
                if (ok && (e->HasPassword() || e->m_nRecordCount != valid)) {
                    Fail("after DecryptBase: password %d, count %u", e->HasPassword(), e->m_nRecordCount);
                    ok = false;
                }
                return ok;
            },
            release},
           static_cast<double>(FileSize(locked)), valid);
    if (Done(OP_DECRYPT)) {
        // The working file is read again with a new engine, which tests the bytes on disk and not
        // the state the decrypting engine had in memory.
        auto d = OpenDb(work);
        if (d && Walk(*d, nullptr, 0, false) != static_cast<long>(valid)) Fail("decrypted file lost records");
    }

    // Merge of the desktop file with a device copy in which one record in ten is newer.
    const std::string desk = P("desk.qbd"), dev = P("dev.qbd"), devSrc = P("device.qbd");
    // For an edited record the merged file holds both the new version and the invalidated old one.
    // With one in ten edited, n = 1000 gives 1100.
    const u32 expected = m_r.n + m_edited;
    // The merge with a device copy as the generator wrote it, and with one whose header
    // announces no records (the merge list then grows as the records arrive).
    auto mergeWith = [desk, dev, base, expected](const std::string& deviceCopy) -> Op {
        // Both files are restored before each repetition because the merge rewrites the two of
        // them.
        return {[desk, dev, base, deviceCopy] { return CopyFile(base, desk) && CopyFile(deviceCopy, dev); },
                [desk, dev, expected] {
                    CEngine m(g_temp.c_str(), false);
                    OSAL_FILETIME t;
                    // A fixed time keeps the input of every repetition identical.
                    OSAL_UnixTimeToFileTime(1700000000, &t);
                    // The failure counter is compared before and after, so a failure counted
                    // during the merge rejects the repetition even when SyncFiles itself returns
                    // true.
                    const int failures = g_failures;
                    bool ok = Call("SyncFiles", [&] {
                        return m.SyncFiles(nullptr, nullptr, dev.c_str(), desk.c_str(), false, false, &t, nullptr);
                    });
                    if (!ok || g_failures != failures) return false;
                    auto r = OpenDb(desk);
                    if (!r || r->m_nRecordCount != expected) {
                        Fail("merged file holds %u records, expected %u", r ? r->m_nRecordCount : 0, expected);
                        return false;
                    }
                    return true;
                },
                nullptr};
    };
    Record(OP_MERGE, mergeWith(devSrc), static_cast<double>(m_r.dbBytes) * 2, static_cast<double>(m_r.n) * 2, true);
    const std::string devNoCount = P("device_nocount.qbd");
    if (CopyFile(devSrc, devNoCount)) {
        FILE* f = std::fopen(devNoCount.c_str(), "r+b");
        const u8 zero[4] = {0, 0, 0, 0};
        // Overwrites only the four count bytes; the r+b mode keeps the rest of the file. The
        // stream has to be closed before the merge is measured, because its preparation copies
        // this file and buffered bytes would be missing.
        const bool written = f && std::fseek(f, ENG_OFS_COUNT, SEEK_SET) == 0 && std::fwrite(zero, 1, 4, f) == 4;
        if (f) std::fclose(f);
        if (written)
            Record(OP_MERGE_NOCOUNT, mergeWith(devNoCount), static_cast<double>(m_r.dbBytes) * 2,
                   static_cast<double>(m_r.n) * 2);
        else
            Fail("cannot write the device copy without a count");
    }
    // The phase split again takes its own run on restored files. It leaves a complete merge result
    // in desk, which the check below reads.
    if (Done(OP_MERGE) && !m_o.smoke && CopyFile(base, desk) && CopyFile(devSrc, dev)) {
        CEngine m(g_temp.c_str(), false);
        OSAL_FILETIME t;
        OSAL_UnixTimeToFileTime(1700000000, &t);
        PhaseClock pc;
        ::sync();
        pc.start = NowMs();
        Call("SyncFiles", [&] { return m.SyncFiles(PhaseTick, &pc, dev.c_str(), desk.c_str(), false, false, &t, nullptr); });
        pc.end = NowMs();
        m_r.notes.push_back("merge: " + pc.Split({"device header", "read both copies, list the desktop's",
                                                  "list the device's", "write both merged files",
                                                  "flush, fsync and rename the desktop's", "device file in place"}));
    }
    // The merge result: per id the newest copy valid, the desktop copy of an edited record invalidated.
    if (Done(OP_MERGE)) {
        auto r = OpenDb(desk);
        if (r) {
            long validAfter = Walk(*r, nullptr, 0, false);
            // Each edited record adds one valid version and invalidates one, so the number of
            // valid records stays what it was before the merge, although the total count grew.
            if (validAfter != static_cast<long>(m_r.valid)) Fail("merged file: %ld valid records, expected %u", validAfter, m_r.valid);
        }
    }
}

void SizeRun::Csv()
{
    const std::string csv = P("contacts.csv"), out = P("imported.qbd"), exported = P("exported.csv"),
                      base = P("base.qbd");
    const u32 n = m_r.n, valid = m_r.valid;
    std::shared_ptr<CCSVPtrArray> settings;
    Record(OP_IMPORT,
           {[&settings, csv, out] {
                // Removes the output of the previous repetition, so that each import creates its
                // file from nothing.
                std::remove(out.c_str());
                settings.reset(new CCSVPtrArray);
                // The column settings as the import wizard makes them from the header line.
                return Call("CSV header", [&] { return SettingsFromHeader(csv, *settings); });
            },
            [&settings, csv, out, n] {
                CEngine e(g_temp.c_str(), true);
                bool ok = Call("ImportDataBase", [&] {
                    return e.ImportDataBase(csv.c_str(), out.c_str(), ',', nullptr, nullptr, settings.get(), 0,
                                            IMP255_TRUNCATE, CSV_ENCODING_UTF8);
                });
                if (!ok) return false;
                // The result is opened with a separate engine, so the count comes from the
                // finished file. This check is part of the timed job.
                auto r = OpenDb(out);
                if (!r || r->m_nRecordCount != n) {
                    Fail("imported database holds %u records, expected %u", r ? r->m_nRecordCount : 0, n);
                    return false;
                }
                return true;
            },
            [&settings] { settings.reset(); }},
           static_cast<double>(m_r.csvBytes), n, true);
    {
        // The imported records hold the generated texts.
        auto r = Done(OP_IMPORT) ? OpenDb(out) : nullptr;
        // The import keeps the order of the CSV lines, so the record walked last must be contact n
        // - 1. The callback overwrites the same string for each record, which leaves the text of
        // the final one.
        Contact c = MakeContact(m_o.seed, n - 1, false);
        std::string last;
        if (r)
            Walk(*r, nullptr, 0, false, [&](CRecord* rec) {
                const RECORD_FIELD* f = FieldAt(rec, 7);
                // The stored length includes the NUL, which is dropped here because the generated
                // text it is compared with does not contain one.
                last = f ? std::string(f->text, f->length - 1u) : std::string();
            });
        if (r && last != c.f[7]) Fail("the last imported record does not hold the generated note");
    }

    if (Done(OP_IMPORT) && !m_o.smoke) {
        CCSVPtrArray st;
        SettingsFromHeader(csv, st);
        std::remove(out.c_str());
        CEngine e(g_temp.c_str(), true);
        PhaseClock pc;
        ::sync();
        pc.start = NowMs();
        Call("ImportDataBase", [&] {
            return e.ImportDataBase(csv.c_str(), out.c_str(), ',', ProgressTick, &pc, &st, 0, IMP255_TRUNCATE,
                                    CSV_ENCODING_UTF8);
        });
        pc.end = NowMs();
        m_r.notes.push_back("CSV import: " + pc.Split({"header and lines", "finish (header, hash, rename)"}));
    }

    Record(OP_EXPORT,
           {[exported] {
                std::remove(exported.c_str());
                return true;
            },
            [exported, base, valid] {
                CEngine e(g_temp.c_str(), false);
                bool ok = Call("ExportDataBase", [&] {
                    return e.ExportDataBase(exported.c_str(), base.c_str(), ',', nullptr, nullptr, 1, CSV_ENCODING_UTF8);
                });
                long lines = ok ? CountLines(exported) : -1;
                // The file has one header line above the records, and invalidated records are not
                // exported: 950 valid records must give 951 lines.
                if (ok && lines != static_cast<long>(valid) + 1) {
                    Fail("exported CSV has %ld lines, expected %u", lines, valid + 1);
                    ok = false;
                }
                return ok;
            },
            nullptr},
           static_cast<double>(m_r.dbBytes), valid, true);
}

// Times the file transfer to and from a device, played by a test server in this process and
// reached over the loopback address. The upload must run before the download, which fetches the
// same remote file.
void SizeRun::Device()
{
    const std::string folder = P("device");
    ::mkdir(folder.c_str(), 0700);
    qbtest::SyncServer server(folder);
    server.setKeepRaw(false);
    if (!server.start(false, 0)) {
        Fail("the test sync server does not start");
        return;
    }
    HAL_HANDLE c = HALInitMobile(CON_METHOD_WLAN, CON_PARTNER_ANDROID, nullptr, server.port(), "127.0.0.1", nullptr, false);
    // A handle can exist although the login failed, so it is released separately before the server
    // is stopped.
    if (!c || HALLogin(c, 0) != 1) {
        Fail("cannot log in to the test sync server");
        if (c) HALUninitMobile(c);
        server.stop();
        return;
    }
    const std::string base = P("base.qbd"), back = P("from_device.qbd");
    const char* remote = "/bench.qbd";
    const double bytes = static_cast<double>(m_r.dbBytes);
    Record(OP_TODEVICE,
           {nullptr,
            [c, base, remote] {
                FILE* f = std::fopen(base.c_str(), "rb");
                if (!f) return false;
                u64 h = HALCreateFile(true, true, remote, c);
                if (!h) {
                    std::fclose(f);
                    Fail("cannot create the device file");
                    return false;
                }
                std::unique_ptr<u8[]> b(new u8[NC_MAX_PAYLOAD]);
                bool ok = true;
                size_t got;
                // A piece holds at most NC_MAX_PAYLOAD bytes, and the loop ends at the first piece
                // the device does not take in full.
                while (ok && (got = std::fread(b.get(), 1, NC_MAX_PAYLOAD, f)) > 0)
                    ok = HALWriteFile(b.get(), 1, static_cast<unsigned>(got), h, c) == got;
                std::fclose(f);
                // The remote file is closed even after a failed write, and a failing close fails
                // the whole copy.
                if (!HALCloseFile(h, c)) ok = false;
                if (!ok) Fail("copy to the device failed");
                return ok;
            },
            nullptr},
           bytes, 0);
    Record(OP_FROMDEVICE,
           {nullptr,
            [c, back, remote] {
                u64 h = HALCreateFile(false, false, remote, c);
                if (!h) {
                    Fail("cannot open the device file");
                    return false;
                }
                long long size = HALGetFileSize(h, c);
                FILE* f = std::fopen(back.c_str(), "wb");
                std::unique_ptr<u8[]> b(new u8[NC_MAX_PAYLOAD]);
                bool ok = f && size >= 0;
                long long left = size;
                // Counts down from the size the device reported. If that is two and a half
                // payloads, the requests are for one, one and a half; a shorter answer is accepted
                // and simply leads to another round.
                while (ok && left > 0) {
                    unsigned want = static_cast<unsigned>(std::min<long long>(left, NC_MAX_PAYLOAD));
                    u32 got = HALReadFile(b.get(), 1, want, h, c);
                    // All ones is the error result. Zero bytes would repeat the loop forever, and
                    // more bytes than requested would exceed what was asked for, so both end the
                    // copy as failures.
                    if (got == 0xFFFFFFFFu || got == 0 || got > want) {
                        ok = false;
                        break;
                    }
                    ok = std::fwrite(b.get(), 1, got, f) == got;
                    left -= got;
                }
                // Closing writes out what stdio still buffers, so an error such as a full disk may
                // appear only here.
                if (f && std::fclose(f) != 0) ok = false;
                if (!HALCloseFile(h, c)) ok = false;
                if (!ok) Fail("copy from the device failed");
                return ok;
            },
            nullptr},
           bytes, 0);
    // The client disconnects before the server goes down; the violations are read afterwards, when
    // the whole session is over.
    HALUninitMobile(c);
    server.stop();
    // Compares the file of the last round trip with the original, sizes first, so the two files
    // are hashed only when their sizes agree.
    if (Done(OP_FROMDEVICE) && (FileSize(back) != FileSize(base) || FileHash(back) != FileHash(base)))
        Fail("the file copied to the device and back differs from the original");
    if (!server.violations().empty()) Fail("the sync server saw %zu protocol violations", server.violations().size());
}

// Generate has to come first, as all other steps depend on its files. When it fails, the result
// goes back without any measured operation, and the failure already counted makes the program exit
// with 1.
SizeResult SizeRun::Run()
{
    std::fprintf(stderr, "N = %u\n", m_r.n);
    if (!Generate()) return m_r;
    std::fprintf(stderr, "  database %.2f MB, CSV %.2f MB, %u valid records\n", m_r.dbBytes / 1e6,
                 m_r.csvBytes / 1e6, m_r.valid);
    Floors();
    Listing();
    Edits();
    Rewrites();
    Csv();
    Device();
    if (m_o.sqlite) SqliteJobs(m_dir, m_o.reps, m_r);
    return m_r;
}

}  // namespace

int main(int argc, char** argv)
{
    EngineOptions o;
    for (int i = 1; i < argc; ++i) {
        // A negative result is a bad shared option, a positive one means the option was handled,
        // and zero leaves the argument to the checks below.
        const int took = TakeOption(argc, argv, i, o);
        if (took < 0) return 2;
        if (took > 0) continue;
        const std::string a = argv[i];
        if (a == "--only" && i + 1 < argc) {
            const std::string list = argv[++i];
            // Splits the list at commas and drops empty pieces. For "sort,,csv" p goes 0, 5, 6,
            // 10: it stores "sort", skips the empty piece, stores "csv" and ends because 10 is
            // past the length of 9.
            for (size_t p = 0; p <= list.size();) {
                size_t e = list.find(',', p);
                if (e == std::string::npos) e = list.size();
                if (e > p) o.only.push_back(list.substr(p, e - p));
                p = e + 1;
            }
        } else if (a == "--no-sqlite") {
            o.sqlite = false;
        } else if (a == "--no-rss") {
            o.rss = false;
        } else {
            std::fprintf(stderr, "usage: %s %s [--no-sqlite] [--no-rss] [--only WORD,...]\n", argv[0], kOptionsUsage);
            return 2;
        }
    }
    // Decided after all arguments are read, so --smoke switches the sqlite3 jobs off wherever it
    // stands on the command line.
    if (o.smoke) o.sqlite = false;
    OSAL_SetPresenter(SilentPresenter);
    g_settle = !o.smoke;
    NCSetTimeouts(10000, 10000);

    std::string root = o.dir;
    bool made = false;
    if (root.empty()) {
        root = MakeTempFolder("qb_bench");
        if (root.empty()) {
            std::perror("mkdtemp");
            return 1;
        }
        // Only a folder created here is removed at the end. One named with --dir may hold other
        // files and stays, although the subfolder of each size inside it is still deleted unless
        // --keep is given.
        made = true;
    } else if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) {
        std::perror(root.c_str());
        return 1;
    }
    // Every engine gets this path when it is constructed, so it must be set before the first
    // database is opened.
    g_temp = root;
    if (o.sqlite && !HaveSqlite()) {
        std::fprintf(stderr, "sqlite3 is not installed: the side-by-side jobs are left out\n");
        o.sqlite = false;
    }
    std::fprintf(stderr, "qb_bench: folder %s, %d repetition(s), seed 0x%llx\n", root.c_str(), o.reps,
                 static_cast<unsigned long long>(o.seed));

    const std::string loadBefore = LoadAverage();
    std::vector<SizeResult> all;
    for (u32 n : o.sizes) {
        std::string dir = root + "/n" + std::to_string(n);
        ::mkdir(dir.c_str(), 0700);
        SizeRun run(o, dir, n);
        all.push_back(run.Run());
        // Removing each size's files before the next size starts keeps the disk space needed down
        // to that of one size.
        if (!o.keep) RemoveTree(dir);
    }
    const std::string load = LoadAverage();
    // The report goes to stdout while progress and failures go to stderr, so the tables can be
    // redirected to a file on their own.
    std::printf("## Quillbox engine benchmark (median of %d run(s); warm page cache; load average before: %s, after: %s)\n",
                o.reps, loadBefore.c_str(), load.c_str());
    for (const auto& s : all) PrintSize(s);
    if (!o.smoke) PrintTargets(all);
    if (made && !o.keep) RemoveTree(root);
    // The counter covers all sizes. The tables are printed before this point, so the figures are
    // available even when the program ends with an error.
    if (g_failures) {
        std::fprintf(stderr, "qb_bench: %d functional failure(s), %d message box(es)\n", g_failures, g_boxes);
        return 1;
    }
    std::fprintf(stderr, "qb_bench: every operation did its job\n");
    return 0;
}
