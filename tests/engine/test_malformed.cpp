// Damaged database files and hostile clipboard forms: a message of the tables, no overrun
// (run under AddressSanitizer), and the file left as it was.
#include "engine_test_util.h"

using namespace engtest;

namespace {

std::string good(const std::string& text) { return qbref::record(0, 1, qbref::fieldData({text}), qbref::idOf(1), 9); }

// The length field sits at byte 2 of the record and is overwritten after the record is built, so
// storedLength need not agree with the size of data. A case can thus claim 500 bytes and carry
// three.
std::string rawRecord(uint8_t count, uint32_t storedLength, const std::string& data)
{
    std::string r = qbref::record(0, count, data, qbref::idOf(2), 9);
    qbref::put32(r, 2, storedLength);
    return r;
}

// Boxes are expected in two stages: openBoxes while Read runs, listBoxes again for each walk over
// the records. A case fills one of the two lists, because a file that does not open is never
// walked.
struct Damaged {
    const char* name;
    std::string bytes;
    std::vector<u32> openBoxes;  // empty: the file opens
    std::vector<u32> listBoxes;
    // Applies to the walk without a pattern; the search walk must list nothing in every case.
    size_t listedBeforeDamage;
};

std::vector<Damaged> cases()
{
    const std::string head = qbref::header(ENG_VERSION, 3) +
                             qbref::table({qbref::descriptor(5, 0, 0, "A"), qbref::descriptor(5, 0, 0, "B")});
    // An intact record in front of the damage proves that the list still hands out what precedes
    // it, hence the 1 in most rows. The zero-length field case leaves it out and so expects 0.
    const std::string ok = good("first");
    // Cut in two places below: the first 12 bytes end inside the record header (box 631), while
    // dropping the last 3 bytes keeps the header whole and loses the end of the data (box 643).
    const std::string torn = good("second");
    // A field is a length byte, the text and a NUL, and the length counts the NUL: 02 'x' 00 is
    // the text "x". With 09 in front, the field claims nine bytes where the record stores three in
    // all. Data with a NUL inside is given with an explicit size, since a std::string made from a
    // plain literal would stop at the first NUL.
    return {
        {"stored length above the largest record", head + ok + rawRecord(1, 65297, "\x02x"), {}, {643, 634}, 1},
        {"stored length beyond the end", head + ok + rawRecord(1, 500, std::string("\x02x\0", 3)), {}, {643, 634}, 1},
        {"stored length of all ones", head + ok + rawRecord(1, 0xFFFFFFFFu, ""), {}, {643, 634}, 1},
        {"record header cut off (torn append)", head + ok + torn.substr(0, 12), {}, {631, 634}, 1},
        {"record data cut off", head + ok + torn.substr(0, torn.size() - 3), {}, {643, 634}, 1},
        {"field length past the data", head + ok + rawRecord(1, 3, std::string("\x09x\0", 3)), {}, {643, 634}, 1},
        {"fewer fields than the count", head + ok + rawRecord(3, 3, std::string("\x02x\0", 3)), {}, {643, 634}, 1},
        {"bytes behind the last field", head + ok + rawRecord(1, 5, std::string("\x02x\0zz", 5)), {}, {643, 634}, 1},
        {"field of length zero", head + rawRecord(2, 3, std::string("\x00\x01\x00", 3)), {}, {643, 634}, 0},
        {"descriptor count without its descriptors",
         qbref::header(ENG_VERSION, 0) + std::string("\x05", 1) + qbref::descriptor(5, 0, 0, "A"), {640}, {}, 0},
        {"descriptor name without its end", qbref::header(ENG_VERSION, 0) + qbref::table({qbref::descriptor(5, 0, 0, "Name")}).substr(0, 12),
         {641}, {}, 0},
        {"descriptor header cut off", qbref::header(ENG_VERSION, 0) + std::string("\x01\x05\x00", 3), {640}, {}, 0},
        {"security block cut off", qbref::header(ENG_VERSION, 0).substr(0, 100), {637}, {}, 0},
    };
}

}  // namespace

TEST(Malformed, DamagedFilesTable)
{
    for (const Damaged& c : cases()) {
        SCOPED_TRACE(c.name);
        qbtest::TempDir d;
        const std::string path = d.file("m.qbd");
        qbtest::writeFile(path, c.bytes);
        // The recorder is shared between cases; without this, the comparison of all ids at the end
        // would include boxes of the case before.
        qbtest::boxes().clear();
        for (u32 id : c.openBoxes) qbtest::boxes().expect(id);
        // Queued twice because both walks start from the beginning and run into the same damage.
        for (int walk = 0; walk < 2; ++walk)
            for (u32 id : c.listBoxes) qbtest::boxes().expect(id);

        CEngine e(qbtest::privateRoot().c_str(), false);
        FILE* f = fopen(path.c_str(), "rb");
        bool opened = false;
        // Read may refuse a file by returning false or by throwing an int. Both leave opened
        // false, so the check below treats them alike.
        try {
            opened = e.Read(f, path.c_str(), 0);
        } catch (int) {
        }
        fclose(f);
        EXPECT_EQ(opened, c.openBoxes.empty());
        // Walk twice: a search (which compares every byte of every record) and the list.
        for (int walk = 0; opened && walk < 2; ++walk) {
            // No text in the table contains a "q", so the search cannot stop at a hit and has to
            // go through the records up to the damage. The null pattern lists every record.
            const char* pattern = walk == 0 ? "q" : nullptr;
            ASSERT_TRUE(e.Init(pattern, pattern ? 1 : 0, true, false));
            size_t listed = 0;
            bool raised = false;
            try {
                // The loop can end quietly on a null result or by an exception. Damage must take
                // the second way, which is what raised records. Each record is owned by r and
                // freed before the next one is fetched.
                while (std::unique_ptr<CRecord> r{e.GetNextResult(true, false)}) {
                    // Reads the first byte of every field, so that a text pointer outside its
                    // buffer shows up under AddressSanitizer instead of passing unnoticed.
                    for (RECORD_FIELD* fld = r->GetFirstField(); fld; fld = r->GetNextField()) (void)fld->text[0];
                    ++listed;
                }
            } catch (int v) {
                raised = true;
                EXPECT_EQ(v, 0);
                EXPECT_EQ(e.m_bEnd, 1);          // the list ends at the damage
                EXPECT_EQ(e.m_pFile, nullptr);   // and its file is closed
            }
            // Ends this walk before Init starts the next one on the same engine.
            e.Stop();
            EXPECT_TRUE(raised);
            EXPECT_EQ(listed, walk == 0 ? 0 : c.listedBeforeDamage);
        }
        // Same order as the boxes were queued: those of opening, then the list boxes once per
        // walk. Comparing the whole sequence also catches an extra box or one out of turn.
        std::vector<u32> expected = c.openBoxes;
        for (int walk = 0; walk < 2; ++walk) expected.insert(expected.end(), c.listBoxes.begin(), c.listBoxes.end());
        EXPECT_EQ(qbtest::boxes().ids(), expected);
        EXPECT_EQ(qbtest::readFile(path), c.bytes);
    }
}

TEST(Malformed, RankAboveTheFieldCountIsIgnored)
{
    qbtest::TempDir d;
    const std::string path = d.file("r.qbd");
    // The second descriptor argument is the rank. With three fields, 9 and 200 are out of range
    // and 1 is valid.
    qbtest::writeFile(path, qbref::withHash(qbref::header(ENG_VERSION, 0) +
                                            qbref::table({qbref::descriptor(5, 9, 0, "A"), qbref::descriptor(5, 200, 0, "B"),
                                                          qbref::descriptor(5, 1, 0, "C")})));
    auto e = open(path);
    ASSERT_NE(e, nullptr);
    std::vector<std::string> order;
    for (CFieldDSC* f = e->GetFields()->GetFirstFieldRanked(); f; f = e->GetFields()->GetNextFieldRanked())
        order.push_back(f->GetName());
    // C leads through its valid rank; A and B follow in table order, as if they had none.
    EXPECT_EQ(order, (std::vector<std::string>{"C", "A", "B"}));
}

TEST(Malformed, HostileClipboardForms)
{
    qbtest::TempDir d;
    const std::string path = d.file("c.qbd");
    auto e = create(path);
    const std::string before = qbtest::readFile(path);

    // Builds a clipboard form: 8 header bytes with the field count in byte 0 and the data length
    // at byte 4, then the data, then three zero bytes. Count and length are passed separately from
    // the data so that they can contradict it.
    auto form = [](uint8_t count, uint32_t length, const std::string& data) {
        std::string f(8, '\0');
        f[0] = static_cast<char>(count);
        qbref::put32(f, 4, length);
        return f + data + std::string(3, '\0');
    };
    // Two fields in five bytes: 02 61 00 is "a" and 01 00 is the empty text, whose length byte
    // counts just the NUL.
    const std::string fields = qbref::unhex("02 61 00 01 00");
    struct Case {
        const char* name;
        std::string bytes;
        // A size smaller than the buffer tests that the caller's size is the limit, even though
        // the bytes behind it are readable.
        u32 size;  // 0: the bytes' size
    };
    const std::vector<Case> hostile = {
        {"shorter than its header", std::string("\x02\x00\x00", 3), 0},
        {"length past the end", form(2, 5000, fields), 0},
        {"length of all ones", form(2, 0xFFFFFFFFu, fields), 0},
        {"size given smaller than the data", form(2, 5, fields), 10},
        // The header and the five data bytes need 13: the length runs exactly one byte past.
        {"length exactly one byte past the buffer", form(2, 5, fields), 12},
        {"fewer fields than the count", form(3, 5, fields), 0},
        {"more fields than the count", form(1, 5, fields), 0},
        {"field past the data", form(1, 3, qbref::unhex("09 61 00")), 0},
        {"field without its NUL", form(1, 2, qbref::unhex("01 61")), 0},
        {"field of length zero", form(2, 3, qbref::unhex("00 01 00")), 0},
        // 11 bytes: the header and 3 data bytes, no trailer; the one field claims 5.
        {"eleven bytes, the field claims more than is there", form(1, 3, qbref::unhex("05 61 00")).substr(0, 11), 0},
    };
    for (const Case& c : hostile) {
        SCOPED_TRACE(c.name);
        qbtest::boxes().expect(618);
        const u32 size = c.size ? c.size : static_cast<u32>(c.bytes.size());
        // The delete frees the record should the call wrongly return one, so a failed expectation
        // does not add a leak.
        EXPECT_TRUE(raises([&] { delete e->AddClipBoardRecord(c.bytes.data(), size); }));
        EXPECT_EQ(qbtest::boxes().log().back().argument, path);
        // A refused form must not have appended anything, not even part of a record.
        EXPECT_EQ(qbtest::readFile(path), before);
    }
    // A null pointer with a non-zero size must end in the same box and exception as a bad form.
    qbtest::boxes().expect(618);
    EXPECT_TRUE(raises([&] { delete e->AddClipBoardRecord(nullptr, 100); }));

    // The form a record makes of itself is taken back.
    std::unique_ptr<CRecord> source(makeRecord(&e->m_oSecurity, {"a", ""}));
    u32 size = 0;
    std::unique_ptr<u8[]> priv(source->ConvertRecordToPrivateClipBoard(&size));
    // 8 header bytes, 5 bytes for "a" and the empty text, and 3 trailing bytes make 16.
    EXPECT_EQ(size, 16u);
    std::unique_ptr<CRecord> pasted(e->AddClipBoardRecord(priv.get(), size));
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(texts(pasted.get()), (std::vector<std::string>{"a", ""}));
    // Read back with the reference parser, so the check does not rest on the engine's own reading.
    qbref::File f = qbref::parse(qbtest::readFile(path));
    ASSERT_EQ(f.records.size(), 1u);
    EXPECT_EQ(f.records[0].fields, (std::vector<std::string>{"a", ""}));
    // The database had no records, so the pasted one starts exactly where the old file ended.
    EXPECT_EQ(static_cast<size_t>(pasted->m_nFileOffset), before.size());
}
