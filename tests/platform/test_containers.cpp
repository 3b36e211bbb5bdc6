// Pointer containers: growth, the range checks, and who frees what.
#include <gtest/gtest.h>

#include <vector>

#include "glb_containers.h"

namespace {

// Small numbers stand in for addresses and must never be dereferenced or freed. P(0) is a null
// pointer, so null appears as ordinary data in some tests.
void* P(long i) { return reinterpret_cast<void*>(i); }

std::vector<long> Contents(const GLB_CDynArray& a)
{
    std::vector<long> v;
    // The loop is bounded by the count, because a null element may be stored data and does not
    // mark the end.
    for (int i = 0; i < a.GetCount(); ++i) v.push_back(reinterpret_cast<long>(a.ElementAt(i)));
    return v;
}

// ---- array ----------------------------------------------------------------------------

TEST(DynArray, GrowsOneStepAtATime)
{
    // The arguments are the initial number of slots and the growth step. Add returns the index of
    // the new element, and the eleventh one raises the capacity from 10 to 10 + 1.
    GLB_CDynArray a(10, 1);
    EXPECT_TRUE(a.IsEmpty());
    for (long i = 0; i < 10; ++i) EXPECT_EQ(a.Add(P(i + 1)), i);
    EXPECT_EQ(a.GetCapacity(), 10);
    EXPECT_EQ(a.Add(P(11)), 10);
    EXPECT_EQ(a.GetCapacity(), 11);
    EXPECT_EQ(a.GetCount(), 11);
    EXPECT_EQ(Contents(a), (std::vector<long>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST(DynArray, InsertBefore)
{
    GLB_CDynArray a(3, 2);
    a.Add(P(1));
    a.Add(P(3));
    EXPECT_EQ(a.InsertBefore(1, P(2)), 1);                // with room
    EXPECT_EQ(Contents(a), (std::vector<long>{1, 2, 3}));
    // Three elements fill the three slots, so this insertion adds the step of 2, giving 5, and
    // shifts the old elements up by one.
    EXPECT_EQ(a.InsertBefore(0, P(0)), 0);                // full: grows in one pass
    EXPECT_EQ(a.GetCapacity(), 5);
    EXPECT_EQ(Contents(a), (std::vector<long>{0, 1, 2, 3}));
    EXPECT_EQ(a.InsertBefore(a.GetCount(), P(4)), 4);     // count appends
    EXPECT_EQ(Contents(a), (std::vector<long>{0, 1, 2, 3, 4}));
    EXPECT_EQ(a.InsertBefore(a.GetCount(), P(5)), 5);     // full and appending
    EXPECT_EQ(Contents(a), (std::vector<long>{0, 1, 2, 3, 4, 5}));
    // Inserting in the middle moves 3, 4 and 5 up and leaves the elements before index 3 in place.
    EXPECT_EQ(a.InsertBefore(3, P(9)), 3);
    EXPECT_EQ(Contents(a), (std::vector<long>{0, 1, 2, 9, 3, 4, 5}));
}

TEST(DynArray, InsertBeforeOutsideTheRangeStoresNothing)
{
    GLB_CDynArray a(2, 1);
    a.Add(P(1));
    a.Add(P(2));
    // With two elements, index 2 would append and 3 is the first one refused. The array is full,
    // so the unchanged capacity shows that the range is checked before any growth.
    EXPECT_EQ(a.InsertBefore(3, P(7)), -1);
    EXPECT_EQ(a.InsertBefore(-1, P(7)), -1);
    EXPECT_EQ(a.InsertBefore(1000000, P(7)), -1);
    EXPECT_EQ(Contents(a), (std::vector<long>{1, 2}));
    EXPECT_EQ(a.GetCapacity(), 2);
}

TEST(DynArray, RangeChecksOfReadRemoveAndSet)
{
    GLB_CDynArray a(10, 1);
    EXPECT_EQ(a.RemoveAt(0), nullptr);
    a.Add(P(5));
    EXPECT_EQ(a.ElementAt(1), nullptr);
    EXPECT_EQ(a.ElementAt(-1), nullptr);
    EXPECT_EQ(a.RemoveAt(1), nullptr);
    EXPECT_EQ(a.RemoveAt(-1), nullptr);
    // Index 1 equals the count. SetAt ignores it, unlike InsertBefore, which would append there.
    a.SetAt(1, P(9));
    a.SetAt(-1, P(9));
    EXPECT_EQ(Contents(a), (std::vector<long>{5}));
    a.SetAt(0, P(6));
    EXPECT_EQ(a.ElementAt(0), P(6));
    EXPECT_EQ(a.RemoveAt(0), P(6));
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.GetCapacity(), 10);
}

TEST(DynArray, RemoveAtMovesTheRestDown)
{
    GLB_CDynArray a(2, 1);
    for (long i = 0; i < 5; ++i) a.Add(P(i));
    EXPECT_EQ(a.RemoveAt(1), P(1));
    // After the first removal the array holds 0, 2, 3, 4, so index 3 is now the last element.
    EXPECT_EQ(a.RemoveAt(3), P(4));  // the last one
    EXPECT_EQ(Contents(a), (std::vector<long>{0, 2, 3}));
    EXPECT_EQ(a.GetCapacity(), 5);   // never shrinks
}

TEST(DynArray, FindAndClear)
{
    GLB_CDynArray a(10, 1);
    std::vector<int> owned(25);
    for (int i = 0; i < 25; ++i) a.Add(&owned[i]);
    // The same pointer now sits at indexes 3 and 25, and Find returns the lower one.
    a.Add(&owned[3]);
    EXPECT_EQ(a.Find(&owned[3]), 3);
    EXPECT_EQ(a.Find(&owned[24]), 24);
    EXPECT_EQ(a.Find(nullptr), -1);
    // Ten slots plus 16 steps of one hold the 26 pointers.
    EXPECT_EQ(a.GetCapacity(), 26);
    a.Clear();  // the pointers are not freed (they point into a vector)
    EXPECT_TRUE(a.IsEmpty());
    // Clear goes back to the initial capacity, while RemoveAt keeps the slots it has.
    EXPECT_EQ(a.GetCapacity(), 10);
    EXPECT_EQ(a.Find(&owned[3]), -1);
    EXPECT_EQ(a.Add(P(1)), 0);
}

TEST(DynArray, NonPositiveSizesStillWork)
{
    // With no slots and a step of 0, growth must still make room, or the first Add would have
    // nowhere to store its element. Clear returns to that same state, so Add is tried again after
    // it.
    GLB_CDynArray a(0, 0);
    for (long i = 0; i < 3; ++i) EXPECT_EQ(a.Add(P(i)), i);
    EXPECT_EQ(a.InsertBefore(0, P(9)), 0);
    EXPECT_EQ(Contents(a), (std::vector<long>{9, 0, 1, 2}));
    a.Clear();
    EXPECT_EQ(a.Add(P(1)), 0);
}

// ---- stack ----------------------------------------------------------------------------

TEST(DynStack, PushPopTop)
{
    GLB_CDynStack s(2, 1);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.Pop(), nullptr);
    EXPECT_EQ(s.Top(), nullptr);
    // Push returns the new depth, which starts at 1, not an index as Add of the array does.
    EXPECT_EQ(s.Push(P(1)), 1);
    EXPECT_EQ(s.Push(P(2)), 2);
    EXPECT_EQ(s.Push(P(3)), 3);  // grows
    EXPECT_EQ(s.Depth(), 3);
    EXPECT_EQ(s.Top(), P(3));
    EXPECT_EQ(s.Pop(), P(3));
    EXPECT_EQ(s.Pop(), P(2));
    EXPECT_EQ(s.Pop(), P(1));
    EXPECT_EQ(s.Pop(), nullptr);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(DynStack, ClearKeepsTheSlots)
{
    GLB_CDynStack s(20, 1);
    for (long i = 1; i <= 3; ++i) s.Push(P(i));
    s.Clear();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.Top(), nullptr);
    EXPECT_EQ(s.Push(P(7)), 1);
    EXPECT_EQ(s.Top(), P(7));
    // The first pointer pushed here is null and counts like the others: 1 + 100 gives a depth of
    // 101. A null from Top or Pop therefore does not prove that the stack is empty.
    for (long i = 0; i < 100; ++i) s.Push(P(i));  // many growth steps
    EXPECT_EQ(s.Depth(), 101);
    EXPECT_EQ(s.Top(), P(99));
}

// ---- list -----------------------------------------------------------------------------

std::vector<long> Walk(const GLB_CDynList& l)
{
    std::vector<long> v;
    // The loop ends on a null node, not on null data, so an element P(0) is listed too.
    for (GLB_DYNLISTNODE* n = l.GetHead(); n; n = l.GetNext(n)) v.push_back(reinterpret_cast<long>(n->data));
    // The backward walk must agree.
    std::vector<long> back;
    // Each element goes to the front, which turns the backward walk into forward order. A broken
    // back link would make the two vectors differ.
    for (GLB_DYNLISTNODE* n = l.GetTail(); n; n = l.GetPrev(n)) back.insert(back.begin(), reinterpret_cast<long>(n->data));
    EXPECT_EQ(v, back);
    return v;
}

// The counter is shared by the tests, so a test that checks it has to reset it first.
int g_freeCalls = 0;
void CountingFree(void* p)
{
    ++g_freeCalls;
    // The pointer is deleted as an int, so only data made with new int may reach this function.
    delete static_cast<int*>(p);
}

TEST(DynList, InsertionsKeepHeadRootAndTail)
{
    GLB_CDynList l;
    EXPECT_TRUE(l.IsEmpty());
    EXPECT_EQ(l.GetHead(), nullptr);
    EXPECT_EQ(l.GetNext(nullptr), nullptr);
    GLB_DYNLISTNODE* two = l.AddTail(P(2), false);
    EXPECT_EQ(l.GetHead(), two);
    // The root is the first node inserted into the empty list. It stays the same node when others
    // are put before it, as the check after the walk shows.
    EXPECT_EQ(l.GetRoot(), two);
    EXPECT_EQ(l.GetTail(), two);
    GLB_DYNLISTNODE* one = l.InsertBefore(two, P(1), false);  // new head
    EXPECT_EQ(l.GetHead(), one);
    GLB_DYNLISTNODE* four = l.InsertAfter(two, P(4), false);  // new tail
    EXPECT_EQ(l.GetTail(), four);
    l.InsertAfter(two, P(3), false);                         // in the middle
    l.InsertBefore(one, P(0), false);
    l.AddTail(P(5), false);
    EXPECT_EQ(Walk(l), (std::vector<long>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(l.GetRoot(), two);
    l.RemoveAll(nullptr);
    EXPECT_TRUE(l.IsEmpty());
    EXPECT_EQ(l.GetTail(), nullptr);
    EXPECT_EQ(l.GetRoot(), nullptr);
}

TEST(DynList, NullNode)
{
    GLB_CDynList l;
    // A null node gives no position, so it is accepted only while the list is empty. Otherwise the
    // call returns null and stores nothing.
    GLB_DYNLISTNODE* first = l.InsertAfter(nullptr, P(1), false);  // empty list: inserted
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(l.GetHead(), first);
    EXPECT_EQ(l.InsertAfter(nullptr, P(2), false), nullptr);        // not empty: nothing
    EXPECT_EQ(l.InsertBefore(nullptr, P(2), false), nullptr);
    EXPECT_EQ(Walk(l), (std::vector<long>{1}));
    l.RemoveAll(nullptr);
    EXPECT_NE(l.InsertBefore(nullptr, P(3), false), nullptr);
    EXPECT_EQ(Walk(l), (std::vector<long>{3}));
    l.RemoveAll(nullptr);
}

TEST(DynList, RemoveAllFreesOwnedDataAndHandsOverTheRest)
{
    g_freeCalls = 0;
    {
        GLB_CDynList l;
        l.AddTail(new char[10], true);
        l.AddTail(new int(5), false);
        l.AddTail(new unsigned char[3], true);
        l.RemoveAll(CountingFree);  // LeakSanitizer reports whatever is not freed
        // The flag passed to AddTail decides who frees: true leaves it to the list, false sends
        // the data to the given function. Only the int was added with false, hence one call.
        EXPECT_EQ(g_freeCalls, 1);
        EXPECT_TRUE(l.IsEmpty());
    }
    {
        int kept = 42;
        GLB_CDynList l;
        l.AddTail(new char[4], true);
        l.AddTail(&kept, false);   // left alone without a free function
        l.RemoveAll(nullptr);
        EXPECT_EQ(kept, 42);
        // Still 1 from the block above, since no function was passed here.
        EXPECT_EQ(g_freeCalls, 1);
    }
}

TEST(DynList, DestructorFreesTheNodesLeftBehind)
{
    int kept = 1;
    GLB_CDynList* l = new GLB_CDynList;
    // Data added with false must survive the destructor. It is a local variable, so freeing it
    // would be an error.
    l->AddTail(&kept, false);
    l->AddTail(new char[8], true);
    delete l;  // no leak of nodes or owned data under LeakSanitizer
    EXPECT_EQ(kept, 1);
}

TEST(DynList, SortedInsertionFromTheHead)
{
    // The way the database sort builds its order: walk from the head, insert before the
    // first greater element, else append.
    GLB_CDynList l;
    const long keys[] = {5, 1, 4, 1, 9, 2, 6, 5, 3};
    for (long k : keys) {
        // Equal keys are passed over, so a later one lands behind an earlier one and the sort is
        // stable. With 1, 4, 5 in the list, the second 1 skips the first and is inserted before 4.
        GLB_DYNLISTNODE* n = l.GetHead();
        while (n && reinterpret_cast<long>(n->data) <= k) n = l.GetNext(n);
        if (n)
            l.InsertBefore(n, P(k), false);
        else
            l.AddTail(P(k), false);
    }
    EXPECT_EQ(Walk(l), (std::vector<long>{1, 1, 2, 3, 4, 5, 5, 6, 9}));
    l.RemoveAll(nullptr);
}

}  // namespace
