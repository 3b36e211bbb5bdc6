// Single-record edits on one file: add, replace, invalidate, reactivate, descriptor rewrite;
// after every step the bytes are checked with the independent reader and its own hash.
#include <set>

#include "engine_test_util.h"
#include "filefaults.h"

using namespace engtest;

namespace {

// Runs edits on a real database file and judges each one by comparing the whole file before and
// after it. The fixture adds three records, and run() brackets every later edit with two file
// snapshots and two clock readings. The tests turn the differing offsets into a set and require it
// to lie within the offsets that edit may touch. The comparison stops at the end of the shorter
// snapshot, so appended bytes are checked through the parsed records instead. The standalone tests
// at the end cover refused and failing edits.
std::set<size_t> changedBytes(const std::string& a, const std::string& b)
{
    std::set<size_t> out;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) out.insert(i);
    return out;
}

// One-way check: an allowed byte that did not change is fine, since a new value often shares bytes
// with the old one (a count going from 2 to 3 alters one byte of four). An empty set passes too,
// so a test that needs a change must ask for it separately.
bool within(const std::set<size_t>& changed, std::set<size_t> allowed)
{
    for (size_t i : changed)
        if (!allowed.count(i)) return false;
    return true;
}

// Half-open: range(68, 8) holds 68 to 75.
std::set<size_t> range(size_t from, size_t n)
{
    std::set<size_t> s;
    for (size_t i = 0; i < n; ++i) s.insert(from + i);
    return s;
}

std::set<size_t> join(std::set<size_t> a, const std::set<size_t>& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

// An added or reactivated record must never carry this id.
const std::array<uint8_t, 16> kNoId = qbref::idOf(0xFF);

}  // namespace

// One database file through the edits: three records added (each checked as it is
// added), then each further edit on top of them, one case each.
class EditSequence : public ::testing::Test {
protected:
    // The field counts differ (2, 3 and 1), so the records are not all of one shape. Index n here
    // matches added[n], offsets[n] and ids[n].
    const std::vector<std::vector<std::string>> contents = {{"Ann", "1"}, {"Bob", "2", "x"}, {"Cid"}};

    // A failed ASSERT leaves SetUp at once and GoogleTest then skips the test body, so the tests
    // may index the three vectors without checking their sizes.
    void SetUp() override
    {
        path = d.file("edit.qbd");
        e = create(path);
        for (size_t n = 0; n < contents.size(); ++n) {
            std::unique_ptr<CRecord> r(makeRecord(&e->m_oSecurity, contents[n]));
            const Step step = run([&] { return e->AddRecord(r.get()); });
            ASSERT_TRUE(step.ok);
            qbref::File f = qbref::parse(step.after);
            ASSERT_TRUE(f.ok) << f.error;
            ASSERT_EQ(f.records.size(), n + 1);
            // The last parsed record is the new one only because adding appends; the size check
            // above makes back() valid.
            const qbref::Record& rec = f.records.back();
            // Everything is copied, because both the parsed file and the engine's record die at
            // the end of this pass.
            added.push_back(Added{rec, step, static_cast<size_t>(r->m_nFileOffset)});
            offsets.push_back(rec.offset);
            ids.push_back(rec.id);
        }
    }

    // The bytes before and after one edit, and the time around it.
    struct Step {
        // False by default, so an empty Step counts as a failed edit.
        bool ok = false;
        std::string before, after;
        s64 t0 = 0, t1 = 0;
    };
    // The snapshots come from the path, not from the engine, so an edit must have reached the file
    // by the time it returns. A time stamped during the edit lies between t0 and t1. If the edit
    // throws, the exception passes through and no Step is made.
    template <class F>
    Step run(F&& edit)
    {
        Step s;
        s.before = qbtest::readFile(path);
        s.t0 = OSAL_Time(nullptr);
        s.ok = edit();
        s.t1 = OSAL_Time(nullptr);
        s.after = qbtest::readFile(path);
        return s;
    }

    // Replaces the second record by {"Bobby", "22"}; the new copy's offset is added.
    Step replaceSecond()
    {
        std::unique_ptr<CRecord> previous(e->GetRecordByOffset(static_cast<u32>(offsets[1])));
        EXPECT_NE(previous, nullptr);
        // ASSERT cannot be used in a function that returns a value; the empty Step makes the
        // caller's check of ok stop the test before a null record is used.
        if (!previous) return Step();
        EXPECT_EQ(texts(previous.get()), contents[1]);
        std::unique_ptr<CRecord> edited(makeRecord(&e->m_oSecurity, {"Bobby", "22"}));
        Step step = run([&] { return e->ReplaceRecord(edited.get(), previous.get()); });
        EXPECT_EQ(static_cast<size_t>(edited->m_nFileOffset), step.before.size());
        // The new copy becomes offsets[3]. ids is not extended, since the copy keeps ids[1].
        offsets.push_back(static_cast<size_t>(edited->m_nFileOffset));
        return step;
    }

    struct Added {
        qbref::Record record;
        Step step;
        size_t engineOffset;  // the offset the engine stored in the record
    };

    qbtest::TempDir d;
    std::string path;
    std::unique_ptr<CEngine> e;
    std::vector<Added> added;
    std::vector<size_t> offsets;
    std::vector<std::array<uint8_t, 16>> ids;
};

// Works on the snapshots kept by SetUp, so each add is judged by the file as it was right after
// it, not by the final state.
TEST_F(EditSequence, AddAppendsAtTheOldEndWithANewIdAndTheTimeNow)
{
    for (size_t n = 0; n < added.size(); ++n) {
        SCOPED_TRACE(n);
        const Added& a = added[n];
        const qbref::Record& rec = a.record;
        EXPECT_EQ(rec.offset, a.step.before.size());  // at the old end of the file
        EXPECT_EQ(a.engineOffset, a.step.before.size());
        EXPECT_EQ(rec.fields, contents[n]);
        EXPECT_TRUE(rec.fieldsOk);
        EXPECT_EQ(rec.flag, 0);
        EXPECT_NE(rec.id, kNoId);
        // Compares with every earlier id: the third record is checked against the first two.
        for (size_t k = 0; k < n; ++k) EXPECT_NE(rec.id, ids[k]);
        EXPECT_GE(static_cast<s64>(rec.time), a.step.t0);
        EXPECT_LE(static_cast<s64>(rec.time), a.step.t1);
        EXPECT_EQ(qbref::parse(a.step.after).header.count, n + 1);
        EXPECT_TRUE(qbref::hashMatches(a.step.after));
        // Nothing before the old end moved but the count and the hash.
        EXPECT_TRUE(within(changedBytes(a.step.before, a.step.after), join(range(8, 4), range(68, 8))));
    }
    EXPECT_EQ(e->m_nRecordCount, added.size());
}

TEST_F(EditSequence, ReplaceAppendsTheEditedCopyAndInvalidatesThePreviousOne)
{
    const Step step = replaceSecond();
    ASSERT_TRUE(step.ok);
    qbref::File f = qbref::parse(step.after);
    ASSERT_TRUE(f.ok);
    // The replaced copy stays in the file and still counts: three records plus the new copy make
    // four.
    ASSERT_EQ(f.records.size(), 4u);
    EXPECT_EQ(f.header.count, 4u);
    EXPECT_EQ(e->m_nRecordCount, 4u);
    const qbref::Record& old = f.records[1];
    const qbref::Record& fresh = f.records[3];
    EXPECT_EQ(fresh.offset, step.before.size());
    EXPECT_EQ(fresh.id, ids[1]);  // the copies of one record share the id
    EXPECT_EQ(old.id, ids[1]);
    EXPECT_EQ(fresh.flag, 0);
    EXPECT_EQ(old.flag, 1);
    EXPECT_EQ(fresh.fields, (std::vector<std::string>{"Bobby", "22"}));
    EXPECT_GE(static_cast<s64>(fresh.time), step.t0);
    EXPECT_LE(static_cast<s64>(fresh.time), step.t1);
    // The invalidated copy is stamped ten less than the current time. With t0 = t1 = 1000 the new
    // copy carries 1000 and the old one 990, so the two can be told apart by age even when written
    // at the same moment.
    EXPECT_GE(static_cast<s64>(old.time), step.t0 - 10);
    EXPECT_LE(static_cast<s64>(old.time), step.t1 - 10);
    EXPECT_TRUE(qbref::hashMatches(step.after));
    // Besides the count and the hash, only the old copy's flag byte and the four time bytes at +22
    // may differ; its id and fields must stay as they were.
    EXPECT_TRUE(within(changedBytes(step.before, step.after),
                       join(join(range(8, 4), range(68, 8)), join(range(offsets[1], 1), range(offsets[1] + 22, 4)))));
}

TEST_F(EditSequence, InvalidateChangesFiveRecordBytesAndTheHash)
{
    const Step step = run([&] { return e->InvalidateRecord(static_cast<u32>(offsets[0])); });
    ASSERT_TRUE(step.ok);
    // Needed before the comparison, which would not see bytes added or cut at the end.
    ASSERT_EQ(step.after.size(), step.before.size());
    const std::set<size_t> changed = changedBytes(step.before, step.after);
    // The count at 8 is left out on purpose: an invalidated record is still counted.
    EXPECT_TRUE(within(changed, join(range(68, 8), join(range(offsets[0], 1), range(offsets[0] + 22, 4)))));
    // within() would also accept an edit that wrote nothing, so the flag byte must be seen to
    // change.
    EXPECT_TRUE(changed.count(offsets[0]));
    qbref::File f = qbref::parse(step.after);
    EXPECT_EQ(f.records[0].flag, 1);
    EXPECT_GE(static_cast<s64>(f.records[0].time), step.t0 - 10);
    EXPECT_LE(static_cast<s64>(f.records[0].time), step.t1 - 10);
    EXPECT_EQ(f.header.count, 3u);
    EXPECT_TRUE(qbref::hashMatches(step.after));
    EXPECT_NE(qbref::le64(step.after, 68), qbref::le64(step.before, 68));
}

// After the replacement both copies share ids[1]. Reactivating the old one must give it an id of
// its own, or two valid records would carry the same id. The 20 bytes from +6 are the 16 of the id
// and the 4 of the time.
TEST_F(EditSequence, ReactivateGivesTheOldCopyANewIdAndLeavesTheNewerCopy)
{
    ASSERT_TRUE(replaceSecond().ok);
    const Step step = run([&] { return e->ValidateRecord(static_cast<u32>(offsets[1])); });
    ASSERT_TRUE(step.ok);
    EXPECT_TRUE(within(changedBytes(step.before, step.after),
                       join(join(range(8, 4), range(68, 8)), join(range(offsets[1], 1), range(offsets[1] + 6, 20)))));
    qbref::File f = qbref::parse(step.after);
    const qbref::Record& revived = f.records[1];
    EXPECT_EQ(revived.flag, 0);
    EXPECT_NE(revived.id, ids[1]);
    EXPECT_NE(revived.id, kNoId);
    EXPECT_GE(static_cast<s64>(revived.time), step.t0);
    EXPECT_LE(static_cast<s64>(revived.time), step.t1);
    EXPECT_EQ(f.records[3].id, ids[1]);
    EXPECT_EQ(f.records[3].flag, 0);
    EXPECT_EQ(f.header.count, 4u);
    EXPECT_TRUE(qbref::hashMatches(step.after));
}

TEST_F(EditSequence, ColumnWidthIsRewrittenInPlace)
{
    CFieldDSC* field = e->GetFields()->GetField(2);
    // Changes only the engine's copy in memory; the file follows with UpdateFieldDSCHeader.
    field->m_nWidth = 0x1234;
    const Step step = run([&] { return e->UpdateFieldDSCHeader(field); });
    ASSERT_TRUE(step.ok);
    const std::set<size_t> changed = changedBytes(step.before, step.after);
    // The seven bytes are the type (1), the rank (4) and the width (2). The name behind them must
    // not be touched.
    EXPECT_TRUE(within(changed, join(range(68, 8), range(field->m_nFileOffset, 7))));
    EXPECT_NE(qbref::le64(step.after, 68), qbref::le64(step.before, 68));
    EXPECT_TRUE(qbref::hashMatches(step.after));
    EXPECT_EQ(qbref::parse(step.after).descriptors[2].width, 0x1234);
}

// Stacks the edits on one file, so that each has to work on what the previous ones left. The
// second engine has only the file to go by, which shows that nothing lived on just in the first
// engine's memory.
TEST_F(EditSequence, EveryEditReadsBackThroughAFreshEngine)
{
    ASSERT_TRUE(replaceSecond().ok);
    ASSERT_TRUE(e->InvalidateRecord(static_cast<u32>(offsets[0])));
    ASSERT_TRUE(e->ValidateRecord(static_cast<u32>(offsets[1])));
    CFieldDSC* field = e->GetFields()->GetField(2);
    field->m_nWidth = 0x1234;
    ASSERT_TRUE(e->UpdateFieldDSCHeader(field));
    auto back = open(path);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_nRecordCount, 4u);
    EXPECT_EQ(back->GetFields()->GetField(2)->m_nWidth, 0x1234);
    qbref::File f = qbref::parseFile(path);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.records[0].flag, 1);
    EXPECT_EQ(f.records[1].flag, 0);
    EXPECT_EQ(f.records[3].fields, (std::vector<std::string>{"Bobby", "22"}));
}

TEST(Edit, OffsetsOutsideTheRecordsAreRefused)
{
    qbtest::TempDir d;
    const std::string path = d.file("o.qbd");
    auto e = create(path);
    std::unique_ptr<CRecord> r(makeRecord(&e->m_oSecurity, {"a"}));
    e->AddRecord(r.get());
    const std::string before = qbtest::readFile(path);
    // None of these is the start of a record. The size less 10 falls inside the only record, whose
    // flag, id and time already reach to +26. The last value is near the top of 32 bits: adding 26
    // to it would wrap round to 10 and look like a small offset.
    for (u32 offset : {0u, 180u, 200u, static_cast<u32>(before.size()) - 10, static_cast<u32>(before.size()),
                       0xFFFFFFF0u}) {
        SCOPED_TRACE(offset);
        qbtest::boxes().expect(644);
        EXPECT_TRUE(raises([&] { e->InvalidateRecord(offset); }));
        qbtest::boxes().expect(644);
        EXPECT_TRUE(raises([&] { e->ValidateRecord(offset); }));
    }
    EXPECT_EQ(qbtest::readFile(path), before);

    // Reading at the very end gives no record and no message.
    std::unique_ptr<CRecord> none(e->GetRecordByOffset(static_cast<u32>(before.size())));
    EXPECT_EQ(none, nullptr);
    // Inside the descriptor table: refused, shown as an information box.
    qbtest::boxes().expect(644);
    // The delete frees the record should the call return one instead of raising; raises() then
    // reports the failure.
    EXPECT_TRUE(raises([&] { delete e->GetRecordByOffset(190); }));
    EXPECT_EQ(qbtest::boxes().log().back().flags, 1u);
}

TEST(Edit, MissingFileIsReportedAndRaised)
{
    qbtest::TempDir d;
    const std::string path = d.file("gone.qbd");
    auto e = create(path);
    // Removed after the database was created, so the next edit has to find out by itself that the
    // path is gone.
    ASSERT_EQ(remove(path.c_str()), 0);
    std::unique_ptr<CRecord> r(makeRecord(&e->m_oSecurity, {"a"}));
    qbtest::boxes().expect(622);
    EXPECT_TRUE(raises([&] { e->AddRecord(r.get()); }));
    EXPECT_EQ(qbtest::boxes().log().back().argument, path);
    qbtest::boxes().expect(622);
    EXPECT_TRUE(raises([&] { e->Init(nullptr, 0, true, false); }));
    // A failed open must leave no stale handle behind.
    EXPECT_EQ(e->m_pFile, nullptr);
}

TEST(Edit, ReplaceThatCannotAppendLeavesThePreviousCopyValid)
{
    // The edited copy is written first: when the file cannot grow, the previous copy must stay
    // valid (invalidating it first would lose the record).
    qbtest::TempDir d;
    const std::string path = d.file("full.qbd");
    auto e = create(path);
    std::unique_ptr<CRecord> r(makeRecord(&e->m_oSecurity, {"keep me"}));
    e->AddRecord(r.get());
    const std::string before = qbtest::readFile(path);
    // Read before the size limit is set, so that only the replacement itself can fail.
    std::unique_ptr<CRecord> previous(e->GetRecordByOffset(static_cast<u32>(r->m_nFileOffset)));
    ASSERT_NE(previous, nullptr);
    std::unique_ptr<CRecord> edited(makeRecord(&e->m_oSecurity, {"edited"}));

    bool raised = false;
    {
        // Ten bytes are fewer than the 26 up to the end of a record's time, so the new copy can
        // never fit whole. The limit lives in this block only, and raised is declared outside it
        // so that the checks run without the limit.
        qbtest::FileSizeLimit limit(before.size() + 10);  // room for a torn piece of the new copy
        ASSERT_TRUE(limit.ok());
        qbtest::boxes().expect(651);
        raised = raises([&] { e->ReplaceRecord(edited.get(), previous.get()); });
    }

    EXPECT_TRUE(raised);
    qbref::File f = qbref::parse(qbtest::readFile(path));
    ASSERT_TRUE(f.ok) << f.error;
    ASSERT_EQ(f.records.size(), 1u);
    EXPECT_EQ(f.records[0].flag, 0);
    // Equality of the whole file also proves that the torn piece was cut off again.
    EXPECT_EQ(qbtest::readFile(path), before);
}
