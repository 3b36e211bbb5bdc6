// Single-record edits on one file: add, replace, invalidate, reactivate, descriptor rewrite;
// after every step the bytes are checked with the independent reader and its own hash.
#include <sys/resource.h>

#include <csignal>
#include <set>

#include "engine_test_util.h"

using namespace engtest;

namespace {

std::set<size_t> changedBytes(const std::string& a, const std::string& b)
{
    std::set<size_t> out;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) out.insert(i);
    return out;
}

bool within(const std::set<size_t>& changed, std::set<size_t> allowed)
{
    for (size_t i : changed)
        if (!allowed.count(i)) return false;
    return true;
}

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

const std::array<uint8_t, 16> kNoId = qbref::idOf(0xFF);

}  // namespace

TEST(Edit, SequenceOnOneFile)
{
    qbtest::TempDir d;
    const std::string path = d.file("edit.qbd");
    auto e = create(path);

    // ---- add x3
    std::vector<size_t> offsets;
    std::vector<std::array<uint8_t, 16>> ids;
    const std::vector<std::vector<std::string>> contents = {{"Ann", "1"}, {"Bob", "2", "x"}, {"Cid"}};
    for (size_t n = 0; n < contents.size(); ++n) {
        const std::string before = qbtest::readFile(path);
        std::unique_ptr<CRecord> r(makeRecord(&e->m_oSecurity, contents[n]));
        const s64 t0 = OSAL_Time(nullptr);
        ASSERT_TRUE(e->AddRecord(r.get()));
        const s64 t1 = OSAL_Time(nullptr);
        const std::string after = qbtest::readFile(path);
        qbref::File f = qbref::parse(after);
        ASSERT_TRUE(f.ok) << f.error;
        ASSERT_EQ(f.records.size(), n + 1);
        const qbref::Record& rec = f.records.back();
        EXPECT_EQ(rec.offset, before.size());  // at the old end of the file
        EXPECT_EQ(static_cast<size_t>(r->m_nFileOffset), before.size());
        EXPECT_EQ(rec.fields, contents[n]);
        EXPECT_TRUE(rec.fieldsOk);
        EXPECT_EQ(rec.flag, 0);
        EXPECT_NE(rec.id, kNoId);
        for (const auto& other : ids) EXPECT_NE(rec.id, other);
        EXPECT_GE(static_cast<s64>(rec.time), t0);
        EXPECT_LE(static_cast<s64>(rec.time), t1);
        EXPECT_EQ(f.header.count, n + 1);
        EXPECT_EQ(e->m_nRecordCount, n + 1);
        EXPECT_TRUE(qbref::hashMatches(after));
        // Nothing before the old end moved but the count and the hash.
        EXPECT_TRUE(within(changedBytes(before, after), join(range(8, 4), range(68, 8))));
        offsets.push_back(rec.offset);
        ids.push_back(rec.id);
    }

    // ---- replace the second record
    {
        const std::string before = qbtest::readFile(path);
        std::unique_ptr<CRecord> previous(e->GetRecordByOffset(static_cast<u32>(offsets[1])));
        ASSERT_NE(previous, nullptr);
        EXPECT_EQ(texts(previous.get()), contents[1]);
        std::unique_ptr<CRecord> edited(makeRecord(&e->m_oSecurity, {"Bobby", "22"}));
        const s64 t0 = OSAL_Time(nullptr);
        ASSERT_TRUE(e->ReplaceRecord(edited.get(), previous.get()));
        const s64 t1 = OSAL_Time(nullptr);
        const std::string after = qbtest::readFile(path);
        qbref::File f = qbref::parse(after);
        ASSERT_TRUE(f.ok);
        ASSERT_EQ(f.records.size(), 4u);
        EXPECT_EQ(f.header.count, 4u);
        const qbref::Record& old = f.records[1];
        const qbref::Record& fresh = f.records[3];
        EXPECT_EQ(fresh.offset, before.size());
        EXPECT_EQ(static_cast<size_t>(edited->m_nFileOffset), before.size());
        EXPECT_EQ(fresh.id, ids[1]);  // the copies of one record share the id
        EXPECT_EQ(old.id, ids[1]);
        EXPECT_EQ(fresh.flag, 0);
        EXPECT_EQ(old.flag, 1);
        EXPECT_EQ(fresh.fields, (std::vector<std::string>{"Bobby", "22"}));
        EXPECT_GE(static_cast<s64>(fresh.time), t0);
        EXPECT_LE(static_cast<s64>(fresh.time), t1);
        EXPECT_GE(static_cast<s64>(old.time), t0 - 10);
        EXPECT_LE(static_cast<s64>(old.time), t1 - 10);
        EXPECT_TRUE(qbref::hashMatches(after));
        EXPECT_TRUE(within(changedBytes(before, after),
                           join(join(range(8, 4), range(68, 8)), join(range(offsets[1], 1), range(offsets[1] + 22, 4)))));
        offsets.push_back(fresh.offset);
    }

    // ---- invalidate the first record: 5 record bytes and the 8 hash bytes
    {
        const std::string before = qbtest::readFile(path);
        const s64 t0 = OSAL_Time(nullptr);
        ASSERT_TRUE(e->InvalidateRecord(static_cast<u32>(offsets[0])));
        const s64 t1 = OSAL_Time(nullptr);
        const std::string after = qbtest::readFile(path);
        ASSERT_EQ(after.size(), before.size());
        const std::set<size_t> changed = changedBytes(before, after);
        EXPECT_TRUE(within(changed, join(range(68, 8), join(range(offsets[0], 1), range(offsets[0] + 22, 4)))));
        EXPECT_TRUE(changed.count(offsets[0]));
        qbref::File f = qbref::parse(after);
        EXPECT_EQ(f.records[0].flag, 1);
        EXPECT_GE(static_cast<s64>(f.records[0].time), t0 - 10);
        EXPECT_LE(static_cast<s64>(f.records[0].time), t1 - 10);
        EXPECT_EQ(f.header.count, 4u);
        EXPECT_TRUE(qbref::hashMatches(after));
        EXPECT_NE(qbref::le64(after, 68), qbref::le64(before, 68));
    }

    // ---- reactivate the old copy of the second record: flag 0, a new id, the time now;
    //      the newer copy keeps the old id
    {
        const std::string before = qbtest::readFile(path);
        const s64 t0 = OSAL_Time(nullptr);
        ASSERT_TRUE(e->ValidateRecord(static_cast<u32>(offsets[1])));
        const s64 t1 = OSAL_Time(nullptr);
        const std::string after = qbtest::readFile(path);
        EXPECT_TRUE(within(changedBytes(before, after),
                           join(join(range(8, 4), range(68, 8)), join(range(offsets[1], 1), range(offsets[1] + 6, 20)))));
        qbref::File f = qbref::parse(after);
        const qbref::Record& revived = f.records[1];
        EXPECT_EQ(revived.flag, 0);
        EXPECT_NE(revived.id, ids[1]);
        EXPECT_NE(revived.id, kNoId);
        EXPECT_GE(static_cast<s64>(revived.time), t0);
        EXPECT_LE(static_cast<s64>(revived.time), t1);
        EXPECT_EQ(f.records[3].id, ids[1]);
        EXPECT_EQ(f.records[3].flag, 0);
        EXPECT_EQ(f.header.count, 4u);
        EXPECT_TRUE(qbref::hashMatches(after));
    }

    // ---- rewrite a column width in place: 7 descriptor bytes at most and the hash
    {
        const std::string before = qbtest::readFile(path);
        CFieldDSC* field = e->GetFields()->GetField(2);
        field->m_nWidth = 0x1234;
        ASSERT_TRUE(e->UpdateFieldDSCHeader(field));
        const std::string after = qbtest::readFile(path);
        const std::set<size_t> changed = changedBytes(before, after);
        EXPECT_TRUE(within(changed, join(range(68, 8), range(field->m_nFileOffset, 7))));
        EXPECT_NE(qbref::le64(after, 68), qbref::le64(before, 68));
        EXPECT_TRUE(qbref::hashMatches(after));
        EXPECT_EQ(qbref::parse(after).descriptors[2].width, 0x1234);
    }

    // The edits read back through a fresh engine.
    auto back = open(path);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_nRecordCount, 4u);
    EXPECT_EQ(back->GetFields()->GetField(2)->m_nWidth, 0x1234);
}

TEST(Edit, OffsetsOutsideTheRecordsAreRefused)
{
    qbtest::TempDir d;
    const std::string path = d.file("o.qbd");
    auto e = create(path);
    std::unique_ptr<CRecord> r(makeRecord(&e->m_oSecurity, {"a"}));
    e->AddRecord(r.get());
    const std::string before = qbtest::readFile(path);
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
    EXPECT_TRUE(raises([&] { delete e->GetRecordByOffset(190); }));
    EXPECT_EQ(qbtest::boxes().log().back().flags, 1u);
}

TEST(Edit, MissingFileIsReportedAndRaised)
{
    qbtest::TempDir d;
    const std::string path = d.file("gone.qbd");
    auto e = create(path);
    ASSERT_EQ(remove(path.c_str()), 0);
    std::unique_ptr<CRecord> r(makeRecord(&e->m_oSecurity, {"a"}));
    qbtest::boxes().expect(622);
    EXPECT_TRUE(raises([&] { e->AddRecord(r.get()); }));
    EXPECT_EQ(qbtest::boxes().log().back().argument, path);
    qbtest::boxes().expect(622);
    EXPECT_TRUE(raises([&] { e->Init(nullptr, 0, true, false); }));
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
    std::unique_ptr<CRecord> previous(e->GetRecordByOffset(static_cast<u32>(r->m_nFileOffset)));
    ASSERT_NE(previous, nullptr);
    std::unique_ptr<CRecord> edited(makeRecord(&e->m_oSecurity, {"edited"}));

    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved;
    limit.rlim_cur = before.size() + 10;  // room for a torn piece of the new copy
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    qbtest::boxes().expect(651);
    const bool raised = raises([&] { e->ReplaceRecord(edited.get(), previous.get()); });
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(raised);
    qbref::File f = qbref::parse(qbtest::readFile(path));
    ASSERT_TRUE(f.ok) << f.error;
    ASSERT_EQ(f.records.size(), 1u);
    EXPECT_EQ(f.records[0].flag, 0);
    EXPECT_EQ(qbtest::readFile(path), before);
}
