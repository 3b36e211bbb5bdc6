// The directory-source model: containers, the eagerly built tree and the property list,
// over the in-memory directory source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_directory.h"
#include "fields.h"
#include "pds_model.h"

using qbtest::FakeContainer;
using qbtest::FakeDirectory;
using qbtest::FakeNode;
using qbtest::FakeObjectList;

namespace {

// The flattened tree as "level:name" lines.
std::vector<std::string> Flatten(CContHierarchy& tree)
{
    // The walk uses the tree's own cursor, so it moves the position a caller may hold. Two walks
    // over one tree cannot be nested.
    std::vector<std::string> out;
    for (PDS_CONTHIERARCHY* r = tree.GetFirstEntry(); r; r = tree.GetNextEntry())
        out.push_back(std::to_string(r->level) + ":" + r->container->name);
    return out;
}

// Population is lazy: it happens on the first GetFirstEntry, and GetNextEntry alone neither
// triggers it nor returns a record. The counter in the fake directory makes each attempt visible.
TEST(PDSContainer, PopulatesOnceAndWalksItsChildren)
{
    FakeDirectory dir;
    dir.add("root", "ou=a");
    dir.add("root", "cn=b", PDS_KIND_CN, PDS_LEAF);
    FakeContainer root(dir, "root");
    EXPECT_EQ(root.GetNextEntry(), nullptr);  // before any GetFirstEntry
    EXPECT_EQ(dir.populations, 0);

    PDS_CONTAINER* first = root.GetFirstEntry();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->name, "ou=a");
    EXPECT_STREQ(root.GetNextEntry()->name, "cn=b");
    EXPECT_EQ(root.GetNextEntry(), nullptr);
    EXPECT_EQ(root.GetEntryCount(), 2u);
    // A further GetFirstEntry only rewinds to the first child. If it populated again, the counter
    // below would be 2.
    EXPECT_STREQ(root.GetFirstEntry()->name, "ou=a");
    EXPECT_EQ(dir.populations, 1);  // never populated twice
}

TEST(PDSContainer, EmptyAndFailingContainers)
{
    FakeDirectory dir;
    dir.node("empty");
    dir.node("broken").failPopulate = true;
    FakeContainer empty(dir, "empty");
    // Null from GetFirstEntry means either no children or a failed population. Only IsPopulated
    // tells the two apart, as the broken container below shows.
    EXPECT_EQ(empty.GetFirstEntry(), nullptr);
    EXPECT_TRUE(empty.IsPopulated());

    FakeContainer broken(dir, "broken");
    EXPECT_EQ(broken.GetFirstEntry(), nullptr);
    EXPECT_FALSE(broken.IsPopulated());
    EXPECT_EQ(broken.GetFirstEntry(), nullptr);
    // One attempt for the empty container and two for the broken one make 3.
    EXPECT_EQ(dir.populations, 3);  // a failed population is tried again
}

TEST(PDSContainer, HandedOverRecordsOutliveTheirContainer)
{
    FakeDirectory dir;
    dir.add("root", "ou=a");
    dir.add("root", "ou=b");
    PDS_CONTAINER* kept = nullptr;
    {
        FakeContainer root(dir, "root");
        kept = root.GetFirstEntry();
        // The mark moves ownership of this record to the test, so the container's destructor must
        // leave it alone and the test has to release it. The record of ou=b is not marked and
        // stays the container's to free.
        kept->handedOver = 1;
    }
    EXPECT_STREQ(kept->name, "ou=a");  // ASan would see a freed record
    CPDSContainer::ReleaseObject(kept);
    // Releasing null is allowed and does nothing.
    CPDSContainer::ReleaseObject(nullptr);
}

TEST(ContHierarchy, PreOrderWithLevelsLeavesAndFailures)
{
    FakeDirectory dir;
    dir.add("root", "ou=1");
    dir.add("ou=1", "ou=1.1");
    dir.add("ou=1.1", "cn=1.1.1", PDS_KIND_CN, PDS_LEAF);
    dir.add("ou=1", "uid=1.2", PDS_KIND_ENTRY, PDS_LEAF);
    dir.add("root", "cn=leaf", PDS_KIND_CN, PDS_LEAF);
    // This child hangs below a leaf. Its absence from the expected list proves that the build does
    // not descend into records marked as leaves.
    dir.add("cn=leaf", "never asked");
    // Opening this child as a container fails. Its record must stay in the tree and its siblings
    // must still be visited, so ou=2 follows it in the expected order.
    dir.add("root", "ou=broken").failCreate = true;
    dir.add("root", "ou=2");
    dir.add("ou=2", "ou=2.1");

    FakeContainer root(dir, "root");
    CContHierarchy tree;
    ASSERT_TRUE(tree.Create(&root));
    EXPECT_EQ(Flatten(tree), (std::vector<std::string>{"0:ou=1", "1:ou=1.1", "2:cn=1.1.1", "1:uid=1.2", "0:cn=leaf",
                                                       "0:ou=broken", "0:ou=2", "1:ou=2.1"}));
    // The first entry is position 0, so five steps lead to position 5, the broken record. The
    // build has overwritten its kind and leaf with the failure values.
    PDS_CONTHIERARCHY* r = tree.GetFirstEntry();
    for (int i = 0; i < 5; ++i) r = tree.GetNextEntry();
    EXPECT_STREQ(r->container->name, "ou=broken");
    EXPECT_EQ(r->container->kind, static_cast<u32>(PDS_KIND_FAILED));
    EXPECT_EQ(r->container->leaf, static_cast<u32>(PDS_LEAF_FAILED));

    // A second build replaces the first.
    ASSERT_TRUE(tree.Create(&root));
    // The count would be 16 if the second build appended to the first.
    EXPECT_EQ(tree.GetCount(), 8);
}

TEST(ContHierarchy, NullRootFailingRootAndDepthBound)
{
    CContHierarchy tree;
    // A missing root is an error, but a root that cannot be populated is not: Create then succeeds
    // with an empty tree.
    EXPECT_FALSE(tree.Create(nullptr));

    FakeDirectory dir;
    dir.node("root").failPopulate = true;
    FakeContainer broken(dir, "root");
    EXPECT_TRUE(tree.Create(&broken));
    EXPECT_EQ(tree.GetFirstEntry(), nullptr);

    // A chain deeper than a tree can show stops at the deepest level it holds.
    FakeDirectory deep;
    std::string parent = "root";
    // Each node is the only child of the one before, so the chain has one record per level. It
    // must be longer than PDS_MAX_LEVEL, or the bound would not be reached.
    for (int i = 0; i < 1100; ++i) {
        const std::string child = "ou=" + std::to_string(i);
        deep.add(parent, child);
        parent = child;
    }
    FakeContainer deepRoot(deep, "root");
    ASSERT_TRUE(tree.Create(&deepRoot));
    u32 deepest = 0;
    // In a single chain the last record of the walk is also the deepest, so keeping the last level
    // seen is enough.
    for (PDS_CONTHIERARCHY* r = tree.GetFirstEntry(); r; r = tree.GetNextEntry()) deepest = r->level;
    EXPECT_EQ(deepest, static_cast<u32>(PDS_MAX_LEVEL));
    // Levels count from 0, so levels 0 to PDS_MAX_LEVEL hold one record more than the constant
    // says.
    EXPECT_EQ(tree.GetCount(), static_cast<int>(PDS_MAX_LEVEL) + 1);
}

// The tests pass the result straight to Add and release nothing themselves, even where Add answers
// -1.
PDSA_PROPERTY* Property(const char* name, u32 id, const char* content = "x")
{
    return CPDSArray::CreateProperty(name, "STRING_ANSI", content, id);
}

// Items are matched by id. What the user set on an item (mark, new name, type, skip flag) must
// survive the change to the next directory entry, while the content is replaced.
TEST(PDSArray, MergesEntriesKeepingMarksNamesAndTypes)
{
    CPDSArray list;
    EXPECT_EQ(list.Add(Property("cn", 0x105, "Anna"), FIELD_TYPE_STRING), 0);
    EXPECT_EQ(list.Add(Property("mail", 0x205, "a@x"), FIELD_TYPE_STRING), 1);
    EXPECT_EQ(list.Add(Property("cn", 0x105, "second cn"), FIELD_TYPE_STRING), -1);  // the same attribute twice: the first stays
    int index = -2;
    EXPECT_STREQ(list.GetContent(0x105, &index), "Anna");
    EXPECT_EQ(index, 0);
    EXPECT_EQ(list.GetSelectedCount(), 0u);  // merged properties start unmarked

    // The result is false although the mark was set, as the count of 1 shows, so it must not be
    // read as a success flag.
    EXPECT_FALSE(list.SetSelectState(true, 1));
    EXPECT_EQ(list.GetSelectedCount(), 1u);
    // The result is null here and for an unknown id alike, so it does not tell whether the name
    // was stored. GetNew further down does.
    EXPECT_EQ(list.SetNew("E-Mail", 0x205, &index), nullptr);
    EXPECT_TRUE(list.SetAssignedFieldType(1, FIELD_TYPE_EMAIL));
    EXPECT_TRUE(list.SetSkip(1, true));

    // The next entry: only the marked item stays, unfilled, and takes the new property.
    list.RemoveAll(true);
    // The unmarked cn is dropped, so mail moves from index 1 to index 0. Indexes taken before
    // RemoveAll no longer hold.
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetSelectedCount(), 1u);
    EXPECT_EQ(list.Add(Property("mail", 0x205, "b@y"), FIELD_TYPE_STRING), 0);
    EXPECT_STREQ(list.GetContent(0x205, &index), "b@y");
    EXPECT_STREQ(list.GetNew(0), "E-Mail");
    // The type chosen earlier wins over the FIELD_TYPE_STRING passed with the new property.
    EXPECT_EQ(list.GetAssignedFieldType(0), FIELD_TYPE_EMAIL);
    // A marked item with its skip flag set counts as mandatory.
    EXPECT_EQ(list.GetPassKind(0), static_cast<u32>(PDS_PASS_MANDATORY));
    EXPECT_TRUE(list.GetSelectState(0x205, &index));

    list.RemoveAll(false);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetSelectedCount(), 0u);
}

TEST(PDSArray, RestoresStoredPropertiesMarked)
{
    CPDSArray list;
    // This overload takes a stored name, id, skip flag and type instead of a property. Its items
    // start marked, so the count reaches 2 without a call to SetMark.
    EXPECT_EQ(list.Add("Name", 0x105, false, FIELD_TYPE_STRING), 0);
    EXPECT_EQ(list.Add("Mail", 0x205, true, FIELD_TYPE_EMAIL), 1);
    EXPECT_EQ(list.GetSelectedCount(), 2u);
    EXPECT_EQ(list.Add("Again", 0x105, false, FIELD_TYPE_STRING), -1);  // already filled
    EXPECT_EQ(list.GetItem(0)->name, nullptr);                         // only the id is known
    EXPECT_STREQ(list.GetNew(1), "Mail");

    // An unfilled item with the id (kept across entries) takes the stored name and flags.
    list.RemoveAll(true);
    EXPECT_EQ(list.Add("Full name", 0x105, true, FIELD_TYPE_PHONE), 0);
    EXPECT_STREQ(list.GetNew(0), "Full name");
    EXPECT_TRUE(list.GetSkip(0));
    EXPECT_EQ(list.GetAssignedFieldType(0), FIELD_TYPE_PHONE);
    EXPECT_EQ(list.GetSelectedCount(), 2u);
}

TEST(PDSArray, BadIndexesAndWholeListMarks)
{
    CPDSArray list;
    list.Add(Property("a", 0x105), FIELD_TYPE_STRING);
    list.Add(Property("b", 0x205), FIELD_TYPE_STRING);
    // Valid indexes are 0 and 1. The value 255 means that there is no such item.
    EXPECT_EQ(list.GetAssignedFieldType(2), 255);
    EXPECT_EQ(list.GetAssignedFieldType(-1), 255);
    EXPECT_EQ(list.GetItem(5), nullptr);
    EXPECT_FALSE(list.SetMark(2, true));
    EXPECT_FALSE(list.SetSkip(-1, true));
    EXPECT_EQ(list.GetAssignedFieldName(2), nullptr);
    EXPECT_NE(list.GetAssignedFieldName(0), nullptr);
    // The start value is a valid index, so the -1 seen below must have been written by the lookup.
    int index = 0;
    EXPECT_EQ(list.GetContent(0x999, &index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(list.SetNew("x", 0x999, &index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(list.GetSelectState(0x999, &index));

    list.MarkAll();
    EXPECT_EQ(list.GetSelectedCount(), 2u);
    list.UnmarkAll();
    EXPECT_EQ(list.GetSelectedCount(), 0u);
    EXPECT_EQ(list.GetPassKind(0), static_cast<u32>(PDS_PASS_SKIP));
}

TEST(PDSObjectList, EntriesAndPropertiesOfTheFakeSource)
{
    FakeDirectory dir;
    FakeNode& node = dir.node("ou=People");
    node.entries.push_back({"uid=a", {{"cn", "A"}, {"mail", "a@x"}}});
    node.entries.push_back({"uid=b", {{"cn", "B"}}});
    FakeObjectList list(dir);
    PDS_CONTAINER* container = CPDSContainer::CreateEmptyObject();
    container->name = GLB_CharToChar("ou=People");
    ASSERT_TRUE(list.Create(container));
    EXPECT_EQ(list.GetNextEntry(false), nullptr);  // nothing delivered yet, total unknown
    PDS_OBJECT* a = list.GetFirstEntry(false);
    ASSERT_NE(a, nullptr);
    PDSA_PROPERTY* cn = list.GetFirstProperty(a);
    ASSERT_NE(cn, nullptr);
    EXPECT_STREQ(cn->content, "A");
    // Properties and entries obtained from the list belong to the caller, who releases each of
    // them.
    CPDSArray::Release(cn);
    PDS_OBJECT* b = list.GetNextEntry(false);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(list.GetNextEntry(false), nullptr);
    // Only real entries count as delivered; the calls that returned null add nothing.
    EXPECT_EQ(list.GetDelivered(), 2u);
    CPDSObjectList::ReleaseAddress(a);
    CPDSObjectList::ReleaseAddress(b);
    CPDSObjectList::ReleaseAddress(nullptr);
    // Create does not take the container over, so the test frees it.
    CPDSContainer::ReleaseObject(container);
}

}  // namespace
