// Rewrites of databases of several MiB, larger than the writer's buffers, so that its helper
// thread hashes and writes while the next buffer fills: the result of the sort (with and
// without purge), the password set and removal, the merge and the conversion equals what the
// reference models give; and a cancel at several points of every rewrite that can be
// cancelled leaves the old file (the import: a sound file of the lines read so far) and no
// temporary file, with the writer's thread ended before the file is discarded or committed
// (writes slowed down through the file-call table, so that a file closed while the writer's
// thread still writes to it is caught).
#include <gtest/gtest.h>

#include "filefaults.h"
#include "support_rewrites.h"

using namespace rewrites;

namespace {

// About 3 MiB: 1100 records of about 2.8 KB.
constexpr u32 kRecords = 1100;
constexpr u32 kText = 150;
constexpr u32 kFiller = 10;

// The sorted file the list model gives (Sort(0, descending, 1, ascending, purge)).
Bytes modelSort(const Db& db, bool purge)
{
    const std::vector<size_t> order = refSort(db.recs, 0, true, 1, false, purge);
    Db out = db;
    out.recs.clear();
    for (size_t i : order) out.recs.push_back(db.recs[i]);
    return buildDb(out);
}

// The plain file of the valid records (a password removed).
Bytes modelPlain(const Db& db)
{
    Db out = db;
    out.recs.clear();
    for (const Rec& r : db.recs)
        if (!r.flag) out.recs.push_back(r);
    return buildDb(out);
}

Bytes modelMerge(const Fixture& f)
{
    Db desktop, device;
    EXPECT_TRUE(parseDb(f.oldDb, desktop));
    EXPECT_TRUE(parseDb(f.oldDevice, device));
    Db out = desktop;
    out.recs = refMerge(desktop.recs, device.recs, false, false);
    return buildDb(out);
}

// Stops at the call-th callback of a phase (any phase for the percent callbacks).
struct Stop {
    int phase;
    long call;
    long seen = 0;
    long total = 0;  // calls of that phase in all
};
bool stopPhase(unsigned phase, unsigned, const void* context)
{
    Stop* s = static_cast<Stop*>(const_cast<void*>(context));
    if (static_cast<int>(phase) != s->phase) return false;
    ++s->total;
    return s->call && ++s->seen == s->call;
}
bool stopPercent(unsigned, const void* context)
{
    Stop* s = static_cast<Stop*>(const_cast<void*>(context));
    ++s->total;
    return s->call && ++s->seen == s->call;
}

void runStopping(Op op, Fixture& f, Stop& stop)
{
    std::unique_ptr<CEngine> e = engineFor(op, f);
    run(op, f, e.get(), stopPhase, stopPercent, &stop);
}

}  // namespace

TEST(LargeRewrites, ResultsEqualTheReferenceModels)
{
    tempFolder();
    struct Case {
        Op op;
        const char* what;
    };
    for (const Case& c : {Case{Op::Sort, "sort with purge"}, Case{Op::Encrypt, "set password"},
                          Case{Op::Decrypt, "remove password"}, Case{Op::Merge, "merge"},
                          Case{Op::Convert, "conversion"}, Case{Op::Import, "import"}}) {
        SCOPED_TRACE(c.what);
        qbtest::boxes().clear();
        Fixture f;
        prepare(c.op, f, kRecords, kText, kFiller);
        ASSERT_GT(f.oldDb.size(), 2500000u);  // several times the writer's 1 MiB buffer
        std::unique_ptr<CEngine> e = engineFor(c.op, f);
        run(c.op, f, e.get());
        EXPECT_TRUE(qbtest::boxes().log().empty());
        const Bytes now = readBytes(f.db);
        switch (c.op) {
        case Op::Sort:
            EXPECT_TRUE(now == modelSort(f.plain, true)) << "not the model's order";
            break;
        case Op::Decrypt:
            EXPECT_TRUE(now == modelPlain(f.plain));
            break;
        case Op::Merge:
            EXPECT_TRUE(now == modelMerge(f));
            EXPECT_TRUE(readBytes(f.device) == now);
            break;
        case Op::Convert:
            EXPECT_TRUE(now == convertedByHand(f.oldDb));
            break;
        default:
            EXPECT_TRUE(isNew(c.op, f, now, now));
            break;
        }
        EXPECT_EQ(leftOver(f), std::vector<std::string>{});
        removeLeftOvers(f);
    }
    // The sort without purge keeps the invalidated records in their places of the order.
    Fixture f;
    prepare(Op::Sort, f, kRecords, kText, kFiller);
    std::unique_ptr<CEngine> e = openEngine(f.db);
    ASSERT_TRUE(e->Sort(0, true, 1, false, false, nullptr, nullptr));
    EXPECT_TRUE(readBytes(f.db) == modelSort(f.plain, false));
}

TEST(LargeRewrites, CancelAtSeveralPointsLeavesTheOldFile)
{
    tempFolder();
    struct Case {
        Op op;
        int phase;  // the phase whose callbacks stop it (the percent callbacks: any)
    };
    for (const Case& c : {Case{Op::Sort, 0}, Case{Op::Sort, 1}, Case{Op::Encrypt, 0}, Case{Op::Decrypt, 0},
                          Case{Op::Merge, 3}, Case{Op::Import, 0}}) {
        // The calls of that phase in an undisturbed run.
        long total = 0;
        {
            Fixture f;
            prepare(c.op, f, kRecords, kText, kFiller);
            Stop count{c.phase, 0};
            runStopping(c.op, f, count);
            total = count.total;
            removeLeftOvers(f);
        }
        ASSERT_GT(total, 3) << name(c.op);
        for (long call : {1L, total / 2, total}) {
            SCOPED_TRACE(testing::Message() << name(c.op) << ": phase " << c.phase << ", stopped at call " << call
                                            << " of " << total);
            qbtest::boxes().clear();
            qbtest::boxes().allowAny(OSAL_BTN_NO);  // the merge asks 666
            Fixture f;
            prepare(c.op, f, kRecords, kText, kFiller);
            Stop stop{c.phase, call};
            {
                // Slow writes: a file closed under the writer's helper thread is seen.
                qbtest::FileFaults faults;
                faults.setWriteDelay(3000);
                runStopping(c.op, f, stop);
                EXPECT_EQ(0, faults.closedWhileWriting());
            }
            EXPECT_EQ(call, stop.seen);
            const Bytes now = readBytes(f.db);
            if (c.op == Op::Import) {
                // A stop keeps the lines read so far, as a sound database.
                Db db;
                ASSERT_TRUE(parseDb(now, db));
                EXPECT_EQ(getU64(now, 68), fileHash(now));
                EXPECT_EQ(getU32(now, 8), db.recs.size());
                ASSERT_LE(db.recs.size(), f.csvRows.size());
                for (size_t i = 0; i < db.recs.size(); i += 97) EXPECT_EQ(texts(db.recs[i]), f.csvRows[i]);
            } else {
                EXPECT_TRUE(now == f.oldDb) << "the database changed";
            }
            if (c.op == Op::Merge) {
                EXPECT_TRUE(readBytes(f.device) == f.oldDevice);
                EXPECT_EQ(qbtest::boxes().ids(), std::vector<u32>{666});
            } else {
                EXPECT_TRUE(qbtest::boxes().log().empty());
            }
            EXPECT_EQ(leftOver(f), std::vector<std::string>{});
            removeLeftOvers(f);
        }
    }
}
