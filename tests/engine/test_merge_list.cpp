// The merge list against the literal chain walk: many random sequences full of equal ids and
// equal times, in the desktop-then-device order of a merge and in arbitrary order.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>

#include "refmodel.h"
#include "record.h"
#include "synclist.h"

using namespace qbref;

// Every allocation of this program is counted, so that a test can see how often a structure
// reallocates while it grows.
static std::atomic<long> g_allocations{0};

void* operator new(size_t size)
{
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    ++g_allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

struct Item {
    Rec rec;
    bool fromDesktop;
};

std::vector<Item> randomItems(std::mt19937& rng, u32 n, u32 idPool, u32 timePool, bool desktopFirst)
{
    std::vector<Item> items;
    for (u32 i = 0; i < n; ++i) {
        Item it;
        it.rec.id.fill(0);
        u32 idv = rng() % idPool;
        it.rec.id[0] = u8(idv * 37);  // ids compared as unsigned bytes: high values matter
        it.rec.id[15] = u8(idv);
        it.rec.time = s64(rng() % timePool) - s64(timePool / 2);
        if (rng() % 10 == 0) it.rec.time = (rng() % 2) ? INT64_MIN : INT64_MAX;
        it.rec.flag = rng() % 3 == 0 ? 1 : 0;
        it.rec.offset = 1000 + i * 7;
        it.fromDesktop = rng() % 2 == 0;
        items.push_back(it);
    }
    if (desktopFirst)
        std::stable_sort(items.begin(), items.end(),
                         [](const Item& a, const Item& b) { return a.fromDesktop && !b.fromDesktop; });
    return items;
}

void expectSame(const RefElem& r, const _ENGINE_SYNC_LL* e, const std::string& where)
{
    ASSERT_NE(e, nullptr) << where;
    EXPECT_EQ(0, std::memcmp(r.id.data(), e->id, 16)) << where;
    EXPECT_EQ(r.time, e->time) << where;
    EXPECT_EQ(r.offset, e->offset) << where;
    EXPECT_EQ(r.invalid, e->invalid) << where;
    EXPECT_EQ(r.fromDesktop, e->fromDesktop) << where;
    EXPECT_EQ(r.deviceOnly, e->deviceOnly) << where;
}

void compareWithModel(const std::vector<Item>& items, const std::string& what)
{
    std::vector<std::pair<Rec, bool>> seq;
    CSyncLinkedList list(static_cast<u32>(items.size() / 2));
    for (const Item& it : items) {
        seq.emplace_back(it.rec, it.fromDesktop);
        ASSERT_TRUE(list.AddToSyncLinkedList(it.rec.id.data(), it.rec.time, it.rec.offset, it.rec.flag,
                                             it.fromDesktop));
    }
    RefMergeResult ref = refMergeSeq(seq);
    ASSERT_EQ(ref.arrival.size(), list.GetCount()) << what;
    const _ENGINE_SYNC_LL* e = list.GetFirstElement();
    for (size_t i = 0; i < ref.arrival.size(); ++i, e = list.GetNextElement())
        expectSame(ref.arrival[i], e, what + " arrival " + std::to_string(i));
    EXPECT_EQ(nullptr, list.GetNextElement());
    const _ENGINE_SYNC_LL* c = list.GetHead();
    for (size_t i = 0; i < ref.chain.size(); ++i, c = c ? c->next : nullptr)
        expectSame(ref.chain[i], c, what + " chain " + std::to_string(i));
    EXPECT_EQ(nullptr, c);
}

}  // namespace

TEST(MergeList, MatchesTheChainWalkOnRandomSequences)
{
    std::mt19937 rng(20261219);
    struct Shape {
        u32 n, ids, times;
    };
    // The last: most ids met twice, the shape of a real merge.
    const Shape shapes[] = {{1, 1, 1}, {6, 1, 2}, {12, 2, 3}, {20, 3, 4}, {40, 5, 6}, {60, 2, 40}, {200, 4, 8}, {80, 40, 3}};
    for (const Shape& s : shapes) {
        for (int round = 0; round < 150; ++round) {
            for (bool desktopFirst : {true, false}) {
                std::vector<Item> items = randomItems(rng, 1 + rng() % s.n, s.ids, s.times, desktopFirst);
                compareWithModel(items, "shape n=" + std::to_string(s.n) + " round " + std::to_string(round));
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
}

TEST(MergeList, LargeGroupsOfOneId)
{
    // More elements of one id than the small-group scan handles.
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<Item> items = randomItems(rng, 300, 1, 120, round % 2 == 0);
        compareWithModel(items, "large round " + std::to_string(round));
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(MergeList, QuirksOfTheWalk)
{
    // Desktop X@30; device X@20 then X@10: the walk of X@10 stops at the device copy X@20
    // and never meets the desktop copy, so X@10 stays device-only.
    std::vector<Item> items(3);
    for (Item& it : items) it.rec.id.fill(0x11);
    items[0].rec.time = 30, items[0].fromDesktop = true;
    items[1].rec.time = 20, items[1].fromDesktop = false;
    items[2].rec.time = 10, items[2].fromDesktop = false;
    CSyncLinkedList list(3);
    for (const Item& it : items)
        list.AddToSyncLinkedList(it.rec.id.data(), it.rec.time, 0, 0, it.fromDesktop);
    _ENGINE_SYNC_LL* e = list.GetFirstElement();
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(30, e->time);
    EXPECT_EQ(0, e->invalid);
    e = list.GetNextElement();
    EXPECT_EQ(20, e->time);
    EXPECT_EQ(1, e->invalid);
    EXPECT_EQ(0, e->deviceOnly);
    e = list.GetNextElement();
    EXPECT_EQ(10, e->time);
    EXPECT_EQ(1, e->invalid);
    EXPECT_EQ(1, e->deviceOnly);
    compareWithModel(items, "quirk");
}

TEST(MergeList, AddingAfterAWalkSettlesAgain)
{
    u8 id[16] = {1};
    CSyncLinkedList list(0);
    list.AddToSyncLinkedList(id, 5, 1, 0, true);
    ASSERT_NE(nullptr, list.GetFirstElement());
    EXPECT_EQ(0, list.GetFirstElement()->invalid);
    list.AddToSyncLinkedList(id, 9, 2, 0, false);
    list.AddToSyncLinkedList(id, 9, 3, 0, false);  // dropped: same id and time
    EXPECT_EQ(2u, list.GetCount());
    _ENGINE_SYNC_LL* e = list.GetFirstElement();
    EXPECT_EQ(1, e->invalid);
    e = list.GetNextElement();
    EXPECT_EQ(2u, e->offset);
    EXPECT_EQ(0, e->invalid);
    EXPECT_EQ(0, e->deviceOnly);
    EXPECT_EQ(nullptr, list.GetNextElement());
}

TEST(MergeList, TakesTheSummaryOfARecord)
{
    CRecord a(nullptr), b(nullptr);
    std::memset(a.m_oID, 0x42, 16);
    std::memcpy(b.m_oID, a.m_oID, 16);
    a.m_nTime = 50;
    a.m_nFileOffset = 1234;
    a.m_nValid = 0;
    b.m_nTime = 70;
    b.m_nFileOffset = 999;
    b.m_nValid = 1;
    CSyncLinkedList list(2);
    ASSERT_TRUE(list.AddToSyncLinkedList(&a, true));
    ASSERT_TRUE(list.AddToSyncLinkedList(&b, false));
    EXPECT_FALSE(list.AddToSyncLinkedList(static_cast<CRecord*>(nullptr), true));
    _ENGINE_SYNC_LL* e = list.GetFirstElement();
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(1234u, e->offset);
    EXPECT_EQ(1, e->invalid);  // older than the device copy
    EXPECT_EQ(1, e->fromDesktop);
    e = list.GetNextElement();
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(999u, e->offset);
    EXPECT_EQ(1, e->invalid);  // the newest keeps its own flag: invalidated on the device
    EXPECT_EQ(0, e->deviceOnly);
    EXPECT_EQ(70, e->time);
}

// Header counts may announce fewer records than there are (0, or a damaged count): the list
// then grows geometrically as they arrive, never by one element at a time (that made a merge
// of 200,000 records quadratic).
TEST(MergeList, GrowsGeometricallyBeyondTheAnnouncedCount)
{
    for (const u32 announced : {0u, 10u, 1000u}) {
        SCOPED_TRACE(announced);
        CSyncLinkedList list(announced);
        const long before = g_allocations;
        u8 id[16] = {};
        for (u32 i = 0; i < 30000; ++i) {
            std::memcpy(id, &i, sizeof i);
            ASSERT_TRUE(list.AddToSyncLinkedList(id, 1, 1000 + i, 0, true));
        }
        // Element blocks of a few thousand, and about log2(n) growths of each array.
        EXPECT_LT(g_allocations - before, 200);
        EXPECT_EQ(30000u, list.GetCount());
    }
}
