// When no UUID can be made, records are not stored: a record id of all 0xFF bytes would make
// unrelated records one record in a merge.  This program replaces the platform's UUID sources
// (one id, and a batch of them) with ones that can be told to fail.
#include <cstring>

#include "engine_test_util.h"

using namespace engtest;

namespace {
bool g_bFail = false;
u8 g_oNext[16];
}  // namespace

const u8* OSAL_GetUUID()
{
    if (g_bFail) return nullptr;
    for (u8& b : g_oNext) ++b;
    return g_oNext;
}

bool OSAL_GetUUIDs(u8* out, u32 count)
{
    if (g_bFail) return false;
    for (u32 i = 0; i < count; ++i) std::memcpy(out + 16 * i, OSAL_GetUUID(), 16);
    return true;
}

TEST(UuidFailure, RecordsAreNotStoredWithoutAnId)
{
    qbtest::TempDir d;
    const std::string path = d.file("u.qbd");
    auto e = create(path);
    std::unique_ptr<CRecord> r(makeRecord(&e->m_oSecurity, {"a"}));
    ASSERT_TRUE(e->AddRecord(r.get()));
    const u32 offset = static_cast<u32>(r->m_nFileOffset);
    ASSERT_TRUE(e->InvalidateRecord(offset));
    const std::string invalidated = qbtest::readFile(path);

    g_bFail = true;
    std::unique_ptr<CRecord> other(makeRecord(&e->m_oSecurity, {"b"}));
    qbtest::boxes().expect(652);
    EXPECT_TRUE(raises([&] { e->AddRecord(other.get()); }));
    qbtest::boxes().expect(652);
    EXPECT_TRUE(raises([&] { e->ValidateRecord(offset); }));
    EXPECT_EQ(qbtest::readFile(path), invalidated);
    EXPECT_EQ(e->m_nRecordCount, 1u);

    CEngine c(qbtest::privateRoot().c_str(), false);
    const FIELD_TEMPLATE t[1] = {{5, 0, "A"}};
    ASSERT_TRUE(c.CreateNew(d.file("n.qbd").c_str(), t, 1));
    qbtest::boxes().expect(652);
    qbtest::boxes().expect(618);
    EXPECT_TRUE(raises([&] { c.RecordNew(other.get()); }));
    ASSERT_TRUE(c.FinishNew());
    EXPECT_EQ(qbref::parse(qbtest::readFile(d.file("n.qbd"))).records.size(), 0u);

    // A previous-version record without an id cannot be converted either.
    const std::string old = d.file("old.qbd");
    const std::string v13 = qbtest::readFile(fixture("v13_two.qbd"));
    qbtest::writeFile(old, v13);
    qbtest::boxes().expect(652);
    EXPECT_FALSE(ExecutePatchV13toV14(old.c_str()));
    EXPECT_EQ(qbtest::readFile(old), v13);
    g_bFail = false;
}
