// Sort and compaction: the order table, purge, cancel in both phases, the engine's state
// afterwards, damaged records, and the list order of the reference model on many random
// databases full of equal keys.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "box_recorder.h"
#include "engine.h"
#include "refmodel.h"
#include "support_sectest.h"
#include "test_env.h"

using namespace qbref;
using namespace sectest;

namespace {

// Builds a database in memory from rows of texts, with descriptors named F0, F1 and so on. A row
// may hold fewer texts than there are fields. Its record then keeps the smaller fieldCount, and
// this is how the order table gets records without a key field.
Db textDb(const std::vector<std::vector<std::string>>& rows, u32 fields)
{
    std::vector<std::string> names;
    for (u32 i = 0; i < fields; ++i) names.push_back("F" + std::to_string(i));
    Db db;
    db.header = makeHeader(u32(rows.size()));
    db.dsc = makeDescriptors(names);
    u32 i = 0;
    for (const auto& row : rows) {
        Rec r;
        r.fieldCount = u8(row.size());
        r.data = makeFields(row);
        // Ids and times tell records apart even when all their texts are equal. Record 0 gets the
        // byte 0x10 and record 1 gets 0x11, but the byte wraps, so record 256 repeats the id of
        // record 0. A test with more rows than that has to set its own ids.
        r.id.fill(u8(0x10 + i));
        r.time = 1000 + i;
        db.recs.push_back(r);
        ++i;
    }
    return db;
}

// The given column of every record of a file, in file order.
std::vector<std::string> column(const Bytes& file, u32 index)
{
    Db d;
    EXPECT_TRUE(parseDb(file, d));
    std::vector<std::string> out;
    for (const Rec& r : d.recs) {
        std::vector<std::string> t = fieldTexts(r);
        // The marker keeps a record that lacks the column apart from one whose column is an empty
        // text, although both sort alike.
        out.push_back(index < t.size() ? t[index] : "<none>");
    }
    return out;
}

// Tells cancelAt where to stop and keeps what it saw. The counter advances only on calls of the
// chosen phase, while the list takes the calls of both phases. A phase number that the sort does
// not use turns this into a plain observer that never stops anything.
struct Cancel {
    u32 phase;
    u32 call;  // 1-based call of that phase that asks to stop
    u32 seen = 0;
    std::vector<std::pair<u32, u32>> calls;
};

bool cancelAt(unsigned phase, unsigned percent, const void* context)
{
    Cancel* c = static_cast<Cancel*>(const_cast<void*>(context));
    c->calls.emplace_back(phase, percent);
    if (phase != c->phase) return false;
    // True is returned once, when the counter reaches the wanted call. For phase 1 and call 4, the
    // calls of phase 0 return false above without being counted, then three calls of phase 1
    // return false and the fourth asks to stop.
    return ++c->seen == c->call;
}

}  // namespace

// Each case is checked twice: against an order written out by hand, and against refSort, the model
// that the random tests rely on alone. A mistake made in both the engine and the model would still
// show in the hand-written lists.
TEST(Sort, OrderTable)
{
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> rows;
        u32 key1;
        bool desc1;
        u32 key2;
        bool desc2;
        u32 show;
        std::vector<std::string> expected;
    };
    // Records with equal keys do not keep their file order. The first of them stays in front and
    // the others follow it with the latest first, so A, B, C comes out as A, C, B, and A, B, C, D
    // as A, D, C, B. In the missing-field case the three empty keys follow the same rule: y stays
    // first, then the record without fields, then w. A standard stable sort would fail these
    // cases.
    const std::vector<Case> cases = {
        {"bytes decide, prefix first", {{"Bob"}, {"Anna"}, {"anna"}, {"Ann"}}, 0, false, 0, false, 0,
         {"Ann", "Anna", "Bob", "anna"}},
        {"descending", {{"Bob"}, {"Anna"}, {"anna"}, {"Ann"}}, 0, true, 0, false, 0, {"anna", "Bob", "Anna", "Ann"}},
        {"two keys",
         {{"Smith", "Bob"}, {"Jones", "Ann"}, {"Smith", "Al"}, {"Jones", "Zed"}},
         0, false, 1, false, 1, {"Ann", "Zed", "Al", "Bob"}},
        {"two keys, second descending",
         {{"Smith", "Bob"}, {"Jones", "Ann"}, {"Smith", "Al"}, {"Jones", "Zed"}},
         0, false, 1, true, 1, {"Zed", "Ann", "Bob", "Al"}},
        {"first descending, second ascending",
         {{"Smith", "Bob"}, {"Jones", "Ann"}, {"Smith", "Al"}, {"Jones", "Zed"}},
         0, true, 1, false, 1, {"Al", "Bob", "Ann", "Zed"}},
        {"missing key field sorts as empty", {{"x", "b"}, {"y"}, {"z", "a"}, {"w", ""}, {}}, 1, false, 1, false, 0,
         {"y", "<none>", "w", "z", "x"}},
        {"key index beyond the table", {{"b"}, {"a"}}, 7, false, 7, false, 0, {"b", "a"}},
        {"ties keep the list order", {{"k", "k", "A"}, {"k", "k", "B"}, {"k", "k", "C"}}, 0, false, 1, false, 2,
         {"A", "C", "B"}},
        {"ties among others",
         {{"2", "A"}, {"1", "x"}, {"2", "B"}, {"2", "C"}, {"0", "y"}, {"2", "D"}},
         0, false, 0, false, 1, {"y", "x", "A", "D", "C", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qbtest::TempDir d;
        const std::string path = d.file("s.qbd");
        Db db = textDb(c.rows, 3);
        const Bytes before = buildDb(db);
        writeBytes(path, before);
        auto e = openEngine(path);
        ASSERT_TRUE(e);
        ASSERT_TRUE(e->Sort(c.key1, c.desc1, c.key2, c.desc2, false, nullptr, nullptr));
        const Bytes after = readBytes(path);
        EXPECT_EQ(c.expected, column(after, c.show));
        // The reference model agrees, and the file is sound: same header apart from the
        // hash, the hash of the new data, every record unchanged in id and time.
        Db out;
        ASSERT_TRUE(parseDb(after, out));
        // refSort gives positions in db.recs: order[i] is the index of the record that belongs at
        // place i of the new file. The sizes are compared first so that the loop cannot index past
        // the end of out.recs.
        std::vector<size_t> order = refSort(db.recs, c.key1, c.desc1, c.key2, c.desc2, false);
        ASSERT_EQ(order.size(), out.recs.size());
        for (size_t i = 0; i < order.size(); ++i) {
            EXPECT_EQ(db.recs[order[i]].id, out.recs[i].id);
            EXPECT_EQ(db.recs[order[i]].time, out.recs[i].time);
            EXPECT_EQ(db.recs[order[i]].data, out.recs[i].data);
        }
        EXPECT_EQ(fileHash(after), getU64(after, 68));
        // The two ranges cover header bytes 0 to 67 and 76 to 179 and leave out the eight bytes of
        // the hash at 68. The record count at offset 8 lies in the first range, so it too must
        // stay the same when nothing is purged.
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + 68, after.begin()));
        EXPECT_TRUE(std::equal(before.begin() + 76, before.begin() + 180, after.begin() + 76));
        // Only the database itself may remain in the folder, so a temporary file left by the sort
        // fails the case.
        EXPECT_EQ(extraFiles(d.path(), {"s.qbd"}), std::vector<std::string>{});
    }
}

TEST(Sort, PurgeDropsInvalidatedRecordsAndSetsTheCount)
{
    // The second pass sorts the same data without purging: all ten records must survive, and the
    // four invalidated ones must still carry their flag.
    for (bool purge : {true, false}) {
        qbtest::TempDir d;
        const std::string path = d.file("p.qbd");
        Db db = simpleDb(10);
        for (u32 i : {1u, 4u, 5u, 9u}) db.recs[i].flag = 1;
        writeBytes(path, buildDb(db));
        writeBytes(path + "d", Bytes(180, 0x77));  // the header copy is not rewritten
        auto e = openEngine(path);
        ASSERT_TRUE(e);
        ASSERT_TRUE(e->Sort(0, false, 1, false, purge, nullptr, nullptr));
        Bytes after = readBytes(path);
        Db out;
        ASSERT_TRUE(parseDb(after, out));
        EXPECT_EQ(purge ? 6u : 10u, out.recs.size());
        // The count is held in three places that must agree: the records really in the file, the
        // header field at offset 8 and the engine's own member.
        EXPECT_EQ(purge ? 6u : 10u, getU32(after, 8));
        EXPECT_EQ(purge ? 6u : 10u, e->m_nRecordCount);
        size_t invalid = 0;
        for (const Rec& r : out.recs) invalid += r.flag;
        EXPECT_EQ(purge ? 0u : 4u, invalid);
        EXPECT_EQ(Bytes(180, 0x77), readBytes(path + "d"));
    }
}

TEST(Sort, MatchesTheListModelOnRandomDatabases)
{
    std::mt19937 rng(4242);
    qbtest::TempDir d;
    const std::string path = d.file("r.qbd");
    for (int round = 0; round < 400; ++round) {
        const u32 fields = rng() % 4;
        Db db = randomDb(rng, fields, rng() % 25, 6, 5, (round % 2) ? 1 + rng() % 6 : 18);
        // The remainder is taken of fields + 2, so a key can be one or two places past the last
        // field. With two fields, keys 0 and 1 exist while 2 and 3 do not. Both keys may also name
        // the same field.
        const u32 key1 = rng() % (fields + 2), key2 = rng() % (fields + 2);
        const bool desc1 = rng() % 2, desc2 = rng() % 2, purge = rng() % 2;
        writeBytes(path, buildDb(db));
        auto e = openEngine(path);
        ASSERT_TRUE(e) << round;
        ASSERT_TRUE(e->Sort(key1, desc1, key2, desc2, purge, nullptr, nullptr)) << round;
        Db out;
        ASSERT_TRUE(parseDb(readBytes(path), out)) << round;
        std::vector<size_t> order = refSort(db.recs, key1, desc1, key2, desc2, purge);
        ASSERT_EQ(order.size(), out.recs.size()) << round;
        for (size_t i = 0; i < order.size(); ++i) {
            const Rec& want = db.recs[order[i]];
            // The id is compared first because it shows which record stands here. Data alone could
            // match by chance among records with equal texts.
            ASSERT_EQ(want.id, out.recs[i].id) << "round " << round << " position " << i;
            ASSERT_EQ(want.time, out.recs[i].time) << round;
            ASSERT_EQ(want.flag, out.recs[i].flag) << round;
            ASSERT_EQ(want.data, out.recs[i].data) << round;
        }
        EXPECT_EQ(order.size(), e->m_nRecordCount);
    }
}

TEST(Sort, ProtectedDatabaseStaysEncryptedInListOrder)
{
    std::mt19937 rng(99);
    qbtest::TempDir d;
    const std::string path = d.file("e.qbd");
    for (int round = 0; round < 40; ++round) {
        const u32 fields = 1 + rng() % 3;
        Db plain = randomDb(rng, fields, rng() % 20, 5, 4, 1 + rng() % 5);
        Db prot = protect(plain, "Secret pass", testDataKey(u8(round)));
        writeBytes(path, buildDb(prot));
        auto e = openEngine(path, "Secret pass");
        ASSERT_TRUE(e) << round;
        const u32 key1 = rng() % (fields + 1), key2 = rng() % (fields + 1);
        const bool desc1 = rng() % 2, desc2 = rng() % 2, purge = rng() % 2;
        ASSERT_TRUE(e->Sort(key1, desc1, key2, desc2, purge, nullptr, nullptr));
        const Bytes after = readBytes(path);
        Db out;
        ASSERT_TRUE(parseDb(after, out));
        // The model sorts the plain records, since the order of cipher text says nothing about the
        // order of the texts. The same indexes are then applied to the protected records, which
        // hold the same records in the same order.
        std::vector<size_t> order = refSort(plain.recs, key1, desc1, key2, desc2, purge);
        ASSERT_EQ(order.size(), out.recs.size());
        for (size_t i = 0; i < order.size(); ++i) {
            EXPECT_EQ(prot.recs[order[i]].data, out.recs[i].data) << round;  // the same cipher text
            EXPECT_EQ(prot.recs[order[i]].id, out.recs[i].id);
        }
        Db check;
        EXPECT_TRUE(unprotect(after, "Secret pass", check));
        EXPECT_EQ(fileHash(after), getU64(after, 68));
    }
}

TEST(Sort, CancelInEitherPhaseLeavesTheFile)
{
    struct Case {
        u32 phase, call;
    };
    // 8 records: calls 1 (start), 4 (middle) and 8 (end) of each phase.
    const Case cases[] = {{0, 1}, {0, 4}, {0, 8}, {1, 1}, {1, 4}, {1, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << c.phase << " call " << c.call);
        qbtest::TempDir d;
        const std::string path = d.file("c.qbd");
        const Bytes before = buildDb(simpleDb(8, 3));
        writeBytes(path, before);
        auto e = openEngine(path);
        ASSERT_TRUE(e);
        Cancel cancel{c.phase, c.call, 0, {}};
        // Sort returns true for a cancelled run as well, so the result alone does not tell whether
        // the file was sorted. The case of phase 1, call 8 shows that the file may be replaced
        // only after the last progress call has returned.
        EXPECT_TRUE(e->Sort(0, true, 1, false, false, cancelAt, &cancel));
        EXPECT_EQ(before, readBytes(path));
        EXPECT_EQ(extraFiles(d.path(), {"c.qbd"}), std::vector<std::string>{});
        EXPECT_EQ(8u, e->m_nRecordCount);
    }
}

TEST(Sort, ProgressWithACountOfZeroInTheHeader)
{
    qbtest::TempDir d;
    const std::string path = d.file("z.qbd");
    Bytes file = buildDb(simpleDb(5));
    putU32(file, 8, 0);  // damaged count
    // The hash is written again after the change, so the wrong count is the only damage under
    // test.
    putU64(file, 68, fileHash(file));
    writeBytes(path, file);
    auto e = openEngine(path);
    ASSERT_TRUE(e);
    // Phase 9 matches no call, so the sort runs to its end and every call is recorded.
    Cancel watch{9, 0, 0, {}};
    ASSERT_TRUE(e->Sort(0, false, 0, false, false, cancelAt, &watch));
    // Five records give five calls in each of the two phases, so entries 4 and 9 are the last
    // calls of their phases and must report 100. A percentage worked out from the header's count
    // would divide by zero here.
    ASSERT_EQ(10u, watch.calls.size());
    for (auto& call : watch.calls) EXPECT_LE(call.second, 100u);
    EXPECT_EQ(100u, watch.calls[4].second);
    EXPECT_EQ(100u, watch.calls[9].second);
    // Sorting also repairs the header: the count written is the number of records found, even
    // without a purge.
    EXPECT_EQ(5u, getU32(readBytes(path), 8));
    EXPECT_EQ(5u, e->m_nRecordCount);
}

TEST(Sort, ListingStateMatchesTheNewFile)
{
    qbtest::TempDir d;
    const std::string path = d.file("l.qbd");
    writeBytes(path, buildDb(simpleDb(120)));
    auto e = openEngine(path);
    ASSERT_TRUE(e);
    // Two pages forward: the page stack holds the first page's start.
    for (int page = 0; page < 2; ++page) {
        ASSERT_TRUE(e->Init(nullptr, 0, page == 0, false));
        for (int i = 0; i < 51; ++i) delete e->GetNextResult(false, false);
        e->Stop();
    }
    ASSERT_TRUE(e->HasPreviousPage());
    ASSERT_TRUE(e->Sort(1, false, 0, false, false, nullptr, nullptr));
    // Page starts remembered before the sort belong to the old layout of the file, so they must be
    // dropped together with the rest of the listing state.
    EXPECT_FALSE(e->HasPreviousPage());
    EXPECT_EQ(1, e->m_bRestarted);
    EXPECT_EQ(0, e->m_bEnd);
    EXPECT_EQ(0, e->m_bSearch);
    // A fresh listing walks the sorted file.
    ASSERT_TRUE(e->Init(nullptr, 0, true, false));
    std::vector<std::string> listed;
    // One Init is enough for all 120 records, as the loop runs until no record is returned. Each
    // record belongs to the caller and is deleted here.
    while (CRecord* r = e->GetNextResult(false, false)) {
        RECORD_FIELD* f = r->GetFirstField();
        // GetFirstField has to come first, as GetNextField continues from it. The second field is
        // column 1, the key of the sort above.
        f = r->GetNextField();
        listed.push_back(f->text);
        delete r;
    }
    e->Stop();
    EXPECT_EQ(column(readBytes(path), 1), listed);
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
}

TEST(Sort, DamagedRecordFailsAndKeepsTheFile)
{
    struct Case {
        const char* what;
        bool protectedDb;
        std::vector<u32> ids;
    };
    const Case cases[] = {
        {"stored length beyond the end", false, {643, 623}},
        {"plain fields do not fill the data", false, {643, 623}},
        {"cipher text that does not decrypt", true, {634, 623}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qbtest::TempDir d;
        const std::string path = d.file("x.qbd");
        Db db = simpleDb(6);
        if (c.protectedDb) db = protect(db, "pw", testDataKey(3));
        Bytes file = buildDb(db);
        // Damage the third record.
        Db parsed;
        ASSERT_TRUE(parseDb(file, parsed));
        const u32 at = parsed.recs[2].offset;
        // The kind of damage is chosen by the word "beyond" in the case's description, so
        // rewording that text changes what is tested.
        if (std::string(c.what).find("beyond") != std::string::npos) {
            putU32(file, at + 2, 0x7FFFFFF0u);
        } else if (!c.protectedDb) {
            file[at + 30] = 0xFE;  // first field's length byte runs past the data
        } else {
            // Flips bits in the last 16 bytes of the record's data, which starts 30 bytes after
            // the record's offset.
            for (u32 i = 0; i < 16; ++i) file[at + 30 + parsed.recs[2].data.size() - 1 - i] ^= 0x5A;
        }
        // With a matching hash the file still opens, and the damage is met only when Sort reads
        // the third record.
        putU64(file, 68, fileHash(file));
        writeBytes(path, file);
        auto e = openEngine(path, c.protectedDb ? "pw" : nullptr);
        ASSERT_TRUE(e);
        // The expected message boxes are announced before the call that raises them, in the order
        // listed.
        for (u32 id : c.ids) qbtest::boxes().expect(id);
        EXPECT_THROW(e->Sort(0, false, 0, false, true, nullptr, nullptr), int);
        EXPECT_EQ(file, readBytes(path));
        EXPECT_EQ(extraFiles(d.path(), {"x.qbd"}), std::vector<std::string>{});
        EXPECT_EQ(6u, e->m_nRecordCount);
    }
}

// Databases large enough for the sort to split them into batches (of at least 2,048 records)
// on helper threads and merge them: the list model's order still, with keys that differ only beyond their first 16 bytes,
// keys cut by a NUL, many equal keys (whose runs cross the batches), with and without a
// password.
TEST(Sort, LargeDatabasesInBatchesMatchTheListModel)
{
    // The texts meet around 16 bytes: lengths of 15, 16 and 17 with a common start, a pair of 21
    // bytes that differs only in the last one, and a text that differs in its sixteenth byte. The
    // umlauts start with a byte above 0x7F, which a signed comparison would wrongly place before
    // the letters.
    static const char* const texts[] = {"",
                                        "b",
                                        "abcdefghijklmno",
                                        "abcdefghijklmnop",
                                        "abcdefghijklmnopq",
                                        "abcdefghijklmnopqrstu",
                                        "abcdefghijklmnopqrstU",
                                        std::string("abcdefghijklmnop\0z", 18).c_str(),
                                        "abcdefghijklmnoq",
                                        "Abcdefghijklmnopqrstuvwxyz0123456789",
                                        "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f long umlauts here",
                                        "zz"};
    std::mt19937 rng(2026);
    qbtest::TempDir d;
    const std::string path = d.file("big.qbd");
    struct Case {
        u32 records;
        bool password;
    };
    // With batches of at least 2,048 records, 4,500 records make at most two batches and 6,500 at
    // most three, so an odd number of batches can be merged too.
    for (const Case& c : {Case{4500, false}, Case{6500, false}, Case{4500, true}}) {
        std::vector<std::vector<std::string>> rows;
        for (u32 i = 0; i < c.records; ++i) {
            std::vector<std::string> row;
            for (u32 f = 0; f < 3; ++f) {
                const u32 t = rng() % (sizeof texts / sizeof texts[0]);
                // A string made from a char pointer ends at the first NUL. Entry 7 is therefore
                // built with its length of 18: sixteen letters, the NUL and the z. The number must
                // follow the entry if the table is reordered.
                row.push_back(t == 7 ? std::string("abcdefghijklmnop\0z", 18) : std::string(texts[t]));
            }
            rows.push_back(row);
        }
        Db plain = textDb(rows, 3);
        for (u32 i = 0; i < plain.recs.size(); ++i) {
            // Twelve texts in three columns give 1,728 different rows, fewer than the records, so
            // some records have equal data. Writing the index into the id makes each one unique,
            // and only that shows whether ties came out in the right order.
            plain.recs[i].id.fill(0);
            std::memcpy(plain.recs[i].id.data(), &i, sizeof i);
            plain.recs[i].flag = rng() % 5 == 0 ? 1 : 0;
        }
        for (int round = 0; round < 2; ++round) {
            const u32 key1 = rng() % 4, key2 = rng() % 4;
            const bool desc1 = rng() % 2, desc2 = rng() % 2, purge = rng() % 2;
            SCOPED_TRACE(testing::Message() << c.records << " records, password " << c.password << ", keys " << key1
                                            << (desc1 ? " down" : " up") << ", " << key2 << (desc2 ? " down" : " up")
                                            << ", purge " << purge);
            const Db stored = c.password ? protect(plain, "Secret pass", testDataKey(7)) : plain;
            writeBytes(path, buildDb(stored));
            auto e = openEngine(path, c.password ? "Secret pass" : nullptr);
            ASSERT_TRUE(e);
            ASSERT_TRUE(e->Sort(key1, desc1, key2, desc2, purge, nullptr, nullptr));
            const Bytes after = readBytes(path);
            Db out;
            ASSERT_TRUE(parseDb(after, out));
            const std::vector<size_t> order = refSort(plain.recs, key1, desc1, key2, desc2, purge);
            ASSERT_EQ(order.size(), out.recs.size());
            for (size_t i = 0; i < order.size(); ++i) {
                // ASSERT stops at the first wrong position, where EXPECT could print thousands of
                // lines after a single shift.
                ASSERT_EQ(stored.recs[order[i]].id, out.recs[i].id) << "position " << i;
                ASSERT_EQ(stored.recs[order[i]].data, out.recs[i].data) << "position " << i;
            }
            EXPECT_EQ(fileHash(after), getU64(after, 68));
        }
    }
}
