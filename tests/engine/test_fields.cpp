// Field descriptors and the descriptor table.
#include "engine_test_util.h"

using namespace engtest;

namespace {

// Checks the table of field descriptors in memory and in its file form. Tables are built with
// known names and ranks, then walked in stored or display order, so a test can compare plain lists
// of names. The walks pass no position to the table, so each has to begin with the matching
// GetFirst call. The tests go from name cutting through inserting, removing and ranking to the
// exact bytes written, rewritten in place and read back, and end with the lookups of type names.
std::vector<std::string> order(CFieldsDSC& t)
{
    std::vector<std::string> out;
    for (CFieldDSC* f = t.GetFirstFieldRanked(); f; f = t.GetNextFieldRanked()) out.push_back(f->GetName());
    return out;
}

std::vector<std::string> tableOrder(CFieldsDSC& t)
{
    std::vector<std::string> out;
    for (CFieldDSC* f = t.GetFirstField(); f; f = t.GetNextField()) out.push_back(f->GetName());
    return out;
}

// Field i is called "f" plus i whatever its rank, so a list of names shows where each field went.
// The rank is set before the insert. The table takes over each inserted field, and the caller owns
// the table.
CFieldsDSC* ranked(std::vector<u32> ranks)
{
    CFieldsDSC* t = new CFieldsDSC(false);
    for (size_t i = 0; i < ranks.size(); ++i) {
        CFieldDSC* d = new CFieldDSC(("f" + std::to_string(i)).c_str());
        d->m_nRank = ranks[i];
        t->InsertField(d, -1);
    }
    return t;
}

}  // namespace

TEST(Fields, DefaultsAndConstructors)
{
    CFieldsDSC t(true);
    ASSERT_EQ(t.GetCount(), 5);
    EXPECT_EQ(tableOrder(t), (std::vector<std::string>{"Field 0", "Field 1", "Field 2", "Field 3", "Field 4"}));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(t.GetField(i)->m_nType, FIELD_TYPE_STRING);
        EXPECT_EQ(t.GetField(i)->m_nRank, 0u);
        EXPECT_EQ(t.GetField(i)->m_nWidth, 0);
        // Seven characters of "Field 0" and the terminating zero.
        EXPECT_EQ(t.GetField(i)->m_nNameLength, 8);
    }
    EXPECT_EQ(t.GetField(5), nullptr);
    EXPECT_EQ(t.GetField(-1), nullptr);

    GLB_CDynArray names(10, 1);
    char a[] = "Vorname", b[] = "Nachname";
    names.Add(a);
    names.Add(b);
    CFieldsDSC fromNames(2, &names);
    EXPECT_EQ(tableOrder(fromNames), (std::vector<std::string>{"Vorname", "Nachname"}));

    // A name is cut to 254 bytes, at a character boundary: a name is UTF-8.
    struct Cut {
        std::string name, kept;
    };
    // With 253 bytes in front, a two-byte character would end at 255 and is dropped whole, leaving
    // 253. After 252 bytes it ends exactly at 254 and stays. The four-byte character behaves the
    // same after 251 and 250 bytes.
    const std::string n253(253, 'n');
    for (const Cut& c : {Cut{std::string(300, 'n'), std::string(254, 'n')},
                         Cut{n253 + "\xC3\xA9x", n253},                             // é would be cut apart
                         Cut{n253 + "\xE2\x82\xAC", n253},                          // so would €
                         Cut{std::string(252, 'n') + "\xC3\xA9x", std::string(252, 'n') + "\xC3\xA9"},
                         Cut{std::string(251, 'n') + "\xF0\x9F\x98\x80", std::string(251, 'n')},
                         Cut{std::string(250, 'n') + "\xF0\x9F\x98\x80z", std::string(250, 'n') + "\xF0\x9F\x98\x80"}}) {
        SCOPED_TRACE(c.name.size());
        CFieldDSC longName(c.name.c_str());
        EXPECT_EQ(std::string(longName.GetName()), c.kept);
        // The length counts the terminating zero, so the longest name gives 255, which still fits
        // the single length byte in the file.
        EXPECT_EQ(longName.m_nNameLength, c.kept.size() + 1);
    }
    // The same at creation from templates.
    qbtest::TempDir d;
    const std::string path = d.file("cut.qbd");
    // 255 bytes, one too many, with the limit falling inside the last character.
    const std::string name = n253 + "\xC3\xA9";
    FIELD_TEMPLATE field{5, 0, name.c_str()};
    CEngine e(qbtest::privateRoot().c_str(), false);
    ASSERT_TRUE(e.CreateNew(path.c_str(), &field, 1));
    ASSERT_TRUE(e.FinishNew());
    qbref::File f = qbref::parseFile(path);
    ASSERT_TRUE(f.ok);
    ASSERT_EQ(f.descriptors.size(), 1u);
    EXPECT_EQ(f.descriptors[0].name, n253);
}

TEST(Fields, InsertRemoveAndTheLimit)
{
    std::unique_ptr<CFieldsDSC> t(ranked({0, 0, 0}));
    EXPECT_EQ(t->InsertField(new CFieldDSC("front"), 0), 0);
    // Index 2 is counted after the first insert: front, f0, then inner before f1. Index 5 then
    // equals the count and appends, as -1 does.
    EXPECT_EQ(t->InsertField(new CFieldDSC("inner"), 2), 2);
    EXPECT_EQ(t->InsertField(new CFieldDSC("end3"), 5), 5);
    EXPECT_EQ(t->InsertField(new CFieldDSC("end-1"), -1), 6);
    EXPECT_EQ(tableOrder(*t), (std::vector<std::string>{"front", "f0", "inner", "f1", "f2", "end3", "end-1"}));
    // A null field adds nothing yet returns 0, as an insert at the front does; only the count
    // tells the two apart.
    EXPECT_EQ(t->InsertField(nullptr, 0), 0);
    EXPECT_EQ(t->GetCount(), 7);

    CFieldDSC stranger("x");
    // A field is found by its address, not its name. A refused one is left alone, which matters
    // here because it lives on the stack.
    EXPECT_FALSE(t->RemoveField(&stranger));
    EXPECT_FALSE(t->RemoveField(nullptr));
    EXPECT_EQ(t->GetCount(), 7);
    CFieldDSC* inner = t->GetField(2);
    EXPECT_TRUE(t->RemoveField(inner));
    // Removing a field hands it back to the caller, who must delete it.
    delete inner;
    EXPECT_EQ(t->GetCount(), 6);
    // The display order follows inserts and removals.
    EXPECT_EQ(order(*t), tableOrder(*t));
    CFieldDSC* first = new CFieldDSC("ranked first");
    first->m_nRank = 1;
    t->InsertField(first, -1);
    EXPECT_EQ(order(*t).front(), "ranked first");
    EXPECT_EQ(order(*t).size(), 7u);

    // 255 fields at most; the 256th stays the caller's.
    CFieldsDSC full(false);
    // 255 is also the most that the table's one-byte count in the file can hold.
    for (int i = 0; i < 255; ++i) ASSERT_EQ(full.InsertField(new CFieldDSC("f"), -1), i);
    std::unique_ptr<CFieldDSC> extra(new CFieldDSC("one too many"));
    EXPECT_EQ(full.InsertField(extra.get(), 0), -1);
    EXPECT_EQ(full.GetCount(), 255);
    EXPECT_EQ(full.IndexOf(extra.get()), -1);
}

TEST(Fields, DisplayOrder)
{
    struct Case {
        std::vector<u32> ranks;
        std::vector<std::string> order;
    };
    // A rank is a place counted from 1, and fields without a usable rank fill the free places in
    // table order. For {0, 2, 0}, f1 takes place 2, f0 gets 1 and f2 gets 3. For {1, 1, 0}, f0
    // keeps place 1 and f1 is treated as unranked. A rank of 4 among three fields names no place
    // and counts as none.
    const std::vector<Case> cases = {
        {{0, 0, 1}, {"f2", "f0", "f1"}},
        {{0, 2, 0}, {"f0", "f1", "f2"}},
        {{3, 1, 2}, {"f1", "f2", "f0"}},
        {{0x12345602u, 0, 0}, {"f1", "f0", "f2"}},  // only the low byte ranks
        {{1, 1, 0}, {"f0", "f1", "f2"}},            // a rank taken twice
        {{4, 0, 0}, {"f0", "f1", "f2"}},            // a rank above the count
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CFieldsDSC> t(ranked(c.ranks));
        EXPECT_EQ(order(*t), c.order);
    }
}

TEST(Fields, FileRoundTripInPlaceRewritesAndReadClearsTheTable)
{
    qbtest::TempDir d;
    const std::string path = d.file("f.bin");
    FILE* f = fopen(path.c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    // Puts the table at offset 3, so that file offsets counted from the start of the table would
    // show up as wrong.
    fwrite("pre", 3, 1, f);
    std::unique_ptr<CFieldsDSC> t(ranked({0, 0, 1}));
    t->GetField(0)->m_nType = 9;
    t->GetField(0)->m_nWidth = 0x0102;
    ASSERT_TRUE(t->Write(f));
    fflush(f);
    std::string bytes = qbtest::readFile(path);
    // The count, then the first descriptor: type 9, rank 0, width 0x0102 with its low byte first,
    // name length 3 and "f0" with its zero. That makes 11 bytes each, so the third descriptor
    // starts at 4 + 22 = 26.
    EXPECT_EQ(qbref::hex(bytes.substr(3, 1 + 11)), "03" "09" "00000000" "0201" "03" "663000");
    EXPECT_EQ(t->GetField(0)->m_nFileOffset, 4u);
    EXPECT_EQ(t->GetField(2)->m_nFileOffset, 4u + 22);

    // In place: 7 bytes only, the name stays.
    CFieldDSC* second = t->GetField(1);
    second->m_nType = 7;
    second->m_nRank = 0xAABBCC05u;
    second->m_nWidth = 999;
    // A longer name would not fit the old place without moving the descriptors behind it, so
    // UpdateHeader must leave the stored name and its length alone.
    second->SetName("changed in memory only");
    ASSERT_TRUE(second->UpdateHeader(f));
    fflush(f);
    std::string after = qbtest::readFile(path);
    ASSERT_EQ(after.size(), bytes.size());
    for (size_t i = 0; i < after.size(); ++i) {
        // The second descriptor starts at 4 + 11 = 15; its type, rank and width end before 22.
        if (i >= 15 && i < 22) continue;
        EXPECT_EQ(after[i], bytes[i]) << i;
    }
    // Type 07, the rank from its low byte up, then 999 = 0x03E7 as e7 03.
    EXPECT_EQ(qbref::hex(after.substr(15, 7)), "0705ccbbaae703");

    // Read appends nothing to what was there: the table holds the file's fields only.
    CFieldsDSC back(true);
    // Read starts at the current position, which has to be the count byte.
    ASSERT_EQ(fseek(f, 3, SEEK_SET), 0);
    ASSERT_TRUE(back.Read(f));
    EXPECT_EQ(tableOrder(back), (std::vector<std::string>{"f0", "f1", "f2"}));
    EXPECT_EQ(back.GetField(1)->m_nType, 7);
    EXPECT_EQ(back.GetField(1)->m_nRank, 0xAABBCC05u);
    EXPECT_EQ(back.GetField(2)->m_nFileOffset, 26u);

    // Renumbering the ranks rewrites each rank word in display order, keeping the high bits.
    ASSERT_TRUE(back.UpdateFieldDSCRanks(f));
    fflush(f);
    CFieldsDSC again(false);
    fseek(f, 3, SEEK_SET);
    again.Read(f);
    EXPECT_EQ(again.GetField(0)->m_nRank, 2u);
    EXPECT_EQ(again.GetField(1)->m_nRank, 0xAABBCC03u);
    EXPECT_EQ(again.GetField(2)->m_nRank, 1u);
    fclose(f);
}

TEST(Fields, TypeNames)
{
    EXPECT_EQ(CEngine::GetFieldTypeByIndex(0), 0);
    EXPECT_EQ(CEngine::GetFieldTypeByIndex(9), 9);
    // Outside the list a type lookup answers 255, while an index lookup answers -1.
    EXPECT_EQ(CEngine::GetFieldTypeByIndex(12), 255);
    EXPECT_EQ(CEngine::GetFieldTypeByIndex(-1), 255);
    EXPECT_EQ(CEngine::GetFieldIndexByType(7), 7);
    EXPECT_EQ(CEngine::GetFieldIndexByType(10), -1);
    EXPECT_EQ(CEngine::GetAssignedFieldName(10), nullptr);
    EXPECT_EQ(CEngine::GetFieldNameByIndex(10), nullptr);
    // The names come from the global string table. English is set so that the expected texts do
    // not depend on the language in use, and the old table is put back for the tests that follow.
    const STRRES_RESOURCE* saved = STRRES_Global;
    STRRES_Global = STRRES_oEnglish;
    const char* expected[10] = {"Void",  "Number",        "Date",          "Phone Number",          "Binary data",
                                "String", "Boolean value", "Masked Number", "Floating Point Number", "E-mail"};
    for (int i = 0; i < 10; ++i) {
        ASSERT_NE(CEngine::GetFieldNameByIndex(i), nullptr);
        EXPECT_STREQ(CEngine::GetFieldNameByIndex(i), expected[i]);
        EXPECT_STREQ(CEngine::GetAssignedFieldName(static_cast<u8>(i)), expected[i]);
    }
    STRRES_Global = saved;
}
