// Listing page by page, the deleted view, the search, and the end of a listing at a record
// that cannot be decrypted.
#include <cstring>

#include "crypto.h"
#include "engine_test_util.h"

using namespace engtest;

namespace {

// Collects the first field of each record until the page is full or the walk ends. Both flags of
// GetNextResult get the same value: false, false gives the valid records, true, true only the
// invalidated ones. The remaining mix, true, false, gives both kinds and is used directly in a
// test below.
std::vector<std::string> page(CEngine& e, bool deleted, size_t size = ENG_PAGE_RECORDS)
{
    std::vector<std::string> out;
    // A full page ends the loop without asking for another record, so the engine has not yet met
    // the end of the file at that point.
    while (out.size() < size) {
        std::unique_ptr<CRecord> r(e.GetNextResult(deleted, deleted));
        if (!r) break;
        out.push_back(texts(r.get()).at(0));
    }
    // Reached on both ways out, with a full page and at the end of the file.
    e.Stop();
    return out;
}

// The range is half open: names(0, 51) gives "Rec 000" to "Rec 050".
std::vector<std::string> names(int from, int to)
{
    std::vector<std::string> out;
    char b[16];
    for (int i = from; i < to; ++i) {
        snprintf(b, sizeof b, "Rec %03d", i);
        out.push_back(b);
    }
    return out;
}

// 120 valid records "Rec 000".."Rec 119"; behind every third one an invalidated "Del n".
std::string interleaved()
{
    std::vector<std::string> recs;
    int deleted = 0;
    for (int i = 0; i < 120; ++i) {
        recs.push_back(qbref::record(0, 1, qbref::fieldData({names(i, i + 1)[0]}), qbref::idOf(static_cast<uint8_t>(i)),
                                     1000 + i));
        // The first deleted record follows number 2 and the last follows number 119, so the file
        // ends with a record that the normal view has to pass over.
        if (i % 3 == 2) {
            recs.push_back(qbref::record(1, 2, qbref::fieldData({"Del " + std::to_string(deleted++), "x"}),
                                         qbref::idOf(0xEE), 5));
        }
    }
    return makeFile({"Name", "Other"}, recs);
}

}  // namespace

TEST(Listing, PagesForwardBackEndAndStack)
{
    qbtest::TempDir d;
    const std::string path = d.file("l.qbd");
    qbtest::writeFile(path, interleaved());
    auto e = open(path);
    ASSERT_NE(e, nullptr);
    // The count includes the invalidated records: 120 + 40.
    EXPECT_EQ(e->m_nRecordCount, 160u);

    // The third argument restarts the listing and the fourth steps back; with both false the
    // listing goes on to the next page.
    ASSERT_TRUE(e->Init(nullptr, 0, true, false));
    EXPECT_EQ(e->m_bRestarted, 1);
    EXPECT_EQ(page(*e, false), names(0, 51));
    // The restart mark lasts from Init until the page has been read.
    EXPECT_EQ(e->m_bRestarted, 0);
    EXPECT_EQ(e->m_bEnd, 0);
    EXPECT_FALSE(e->HasPreviousPage());

    ASSERT_TRUE(e->Init(nullptr, 0, false, false));
    EXPECT_EQ(page(*e, false), names(51, 102));
    EXPECT_EQ(e->m_bEnd, 0);
    EXPECT_TRUE(e->HasPreviousPage());

    ASSERT_TRUE(e->Init(nullptr, 0, false, false));
    EXPECT_EQ(page(*e, false), names(102, 120));
    // Only 18 records were left for a page of 51, so this walk ran into the end.
    EXPECT_EQ(e->m_bEnd, 1);
    // The stack holds the pages before the current one, here the first and the second.
    EXPECT_EQ(e->m_oPageStack.Depth(), 2);

    // Back from the third page: the second page from its first record.
    ASSERT_TRUE(e->Init(nullptr, 0, false, true));
    // Stepping back clears the end mark at once, before any record is read.
    EXPECT_EQ(e->m_bEnd, 0);
    EXPECT_EQ(page(*e, false), names(51, 102));
    ASSERT_TRUE(e->Init(nullptr, 0, false, false));
    EXPECT_EQ(page(*e, false), names(102, 120));
    // A further forward request after the end shows nothing new.
    ASSERT_TRUE(e->Init(nullptr, 0, false, false));
    EXPECT_TRUE(page(*e, false).empty());
    EXPECT_EQ(e->m_bEnd, 1);

    // Back to the first page; with an empty stack back stays on the first page.
    while (e->HasPreviousPage()) {
        // No record is read between the steps, so going back must work from the stack alone. Each
        // step has to take a page off it, or this loop would not end.
        ASSERT_TRUE(e->Init(nullptr, 0, false, true));
        e->Stop();
    }
    ASSERT_TRUE(e->Init(nullptr, 0, false, true));
    EXPECT_EQ(page(*e, false), names(0, 51));
    ASSERT_TRUE(e->Init(nullptr, 0, true, false));
    EXPECT_FALSE(e->HasPreviousPage());
    e->Stop();
}

TEST(Listing, DeletedViewShowsOnlyInvalidatedRecords)
{
    qbtest::TempDir d;
    const std::string path = d.file("l.qbd");
    qbtest::writeFile(path, interleaved());
    auto e = open(path);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->Init(nullptr, 0, true, false));
    // A size above the record count makes one call walk the whole file.
    std::vector<std::string> del = page(*e, true, 1000);
    ASSERT_EQ(del.size(), 40u);
    for (size_t i = 0; i < del.size(); ++i) EXPECT_EQ(del[i], "Del " + std::to_string(i));
    ASSERT_TRUE(e->Init(nullptr, 0, true, false));
    EXPECT_EQ(page(*e, false, 1000), names(0, 120));
    // Everything, as the sort walks it.
    ASSERT_TRUE(e->Init(nullptr, 0, true, false));
    // Each record is owned by a temporary in the loop condition and freed before the next one is
    // read.
    size_t all = 0;
    while (std::unique_ptr<CRecord>(e->GetNextResult(true, false))) ++all;
    e->Stop();
    EXPECT_EQ(all, 160u);
}

TEST(Listing, SearchTable)
{
    // Three groups of ten digits and two dashes make exactly 32 bytes, the longest pattern the
    // search keeps.
    const std::string p32 = "0123456789-0123456789-0123456789";
    ASSERT_EQ(p32.size(), 32u);
    qbtest::TempDir d;
    const std::string path = d.file("s.qbd");
    std::vector<std::string> recs;
    const std::vector<std::vector<std::string>> content = {
        {"Ann Smith", "1"}, {"ANNA", "2"}, {"joANNe", "3"}, {"Bob", "4"}, {"K\xC3\xA4the", "5"},
        {"K\xC3\x84THE", "6"}, {p32 + "XXXXXXXX", "7"}, {"ab", "cd"}, {"Ann deleted", "9"}, {"AaAaB", "10"},
    };
    // Index 8, "Ann deleted", is the one invalidated record; it must turn up only in the deleted
    // view.
    for (size_t i = 0; i < content.size(); ++i)
        recs.push_back(qbref::record(i == 8 ? 1 : 0, static_cast<uint8_t>(content[i].size()),
                                     qbref::fieldData(content[i]), qbref::idOf(static_cast<uint8_t>(i)), 7));
    qbtest::writeFile(path, makeFile({"Name", "No"}, recs));
    auto e = open(path);
    ASSERT_NE(e, nullptr);

    struct Case {
        std::string pattern;
        bool deleted;
        std::vector<std::string> found;
    };
    // In "AaAaB" the first letter matches three times before the real hit, so a failed attempt
    // must not skip the next start. Between "ab" and "cd" the data holds a zero and a length byte,
    // which is why "bc" finds nothing.
    const std::vector<Case> cases = {
        {"ann", false, {"Ann Smith", "ANNA", "joANNe"}},
        {"Ann", false, {"Ann Smith", "ANNA", "joANNe"}},
        {"ANN", false, {"Ann Smith", "ANNA", "joANNe"}},
        {"\xC3\xA4", false, {"K\xC3\xA4the"}},      // a-umlaut finds itself, not the capital
        {"\xC3\x84", false, {"K\xC3\x84THE"}},      // and the capital only itself
        {p32 + "YYYYYYYY", false, {p32 + "XXXXXXXX"}},  // cut to 32 bytes
        {"bc", false, {}},                          // never across two fields
        {"ann", true, {"Ann deleted"}},
        {"ab", false, {"ab", "AaAaB"}},  // both forms of the first letter, the match at the very end
        {"zzz", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        ASSERT_TRUE(e->Init(c.pattern.data(), static_cast<u32>(c.pattern.size()), true, false));
        EXPECT_EQ(e->m_bSearch, 1);
        // The pattern of 40 bytes must have been cut; its differing tail of Y would otherwise
        // prevent the match.
        EXPECT_LE(e->m_nPatternLength, 32u);
        // With room for 100 hits the search runs to the end of the file, which the end mark then
        // confirms.
        EXPECT_EQ(page(*e, c.deleted, 100), c.found);
        EXPECT_EQ(e->m_bEnd, 1);
    }
    // A restart without a pattern ends the search.
    ASSERT_TRUE(e->Init(nullptr, 0, true, false));
    EXPECT_EQ(e->m_bSearch, 0);
    // Ten records less the invalidated one.
    EXPECT_EQ(page(*e, false, 100).size(), 9u);
}

TEST(Listing, UndecryptableRecordEndsTheListButFailsAWholeFileWalk)
{
    qbtest::TempDir d;
    const std::string path = d.file("c.qbd");
    std::unique_ptr<CEngine> e(new CEngine(qbtest::privateRoot().c_str(), true));
    CCrypto* c = new CCrypto();
    ASSERT_TRUE(c->Init(true));
    ASSERT_TRUE(c->SetPassWord(reinterpret_cast<const u8*>("0123456789abcdef0123456789abcdef"), 32));
    e->m_oSecurity.pDataCipher = c;
    e->m_oSecurity.nAlgorithm = ENG_ALGO_DIGEST32;
    e->m_oSecurity.nWrappedKeyLength = 48;
    // The parentheses fill the array with zeros. The content plays no part here, since the data
    // cipher is set directly and nothing has to be unwrapped.
    e->m_oSecurity.pWrappedKey = new u8[48]();
    e->m_oSecurity.pKeyDigest = new u8[32]();
    FILE* f = fopen(path.c_str(), "wb");
    e->Write(f, path.c_str());
    fclose(f);
    for (const char* t : {"one", "two", "three"}) {
        std::unique_ptr<CRecord> r(makeRecord(&e->m_oSecurity, {t}));
        e->AddRecord(r.get());
    }
    // The second record's data becomes 5 bytes: no cipher text can be that long.
    std::string bytes = qbtest::readFile(path);
    qbref::File p = qbref::parse(bytes);
    ASSERT_EQ(p.records.size(), 3u);
    // Only the middle record is replaced; the header and the two others keep their bytes, the
    // third merely moving forward from 16 stored bytes to 5 in front of it. CBC output is a whole
    // number of 16-byte blocks, so 5 bytes cannot be decrypted.
    std::string damaged = bytes.substr(0, p.records[1].offset) +
                          qbref::record(0, 1, "\x01\x02\x03\x04\x05", qbref::idOf(9), 1) +
                          bytes.substr(p.records[2].offset);
    qbtest::writeFile(path, damaged);

    ASSERT_TRUE(e->Init(nullptr, 0, true, false));
    std::vector<std::string> listed = page(*e, false, 100);  // no message expected
    // "three" is still intact but not listed: the walk stops at the damaged record and does not
    // step over it.
    EXPECT_EQ(listed, (std::vector<std::string>{"one"}));
    EXPECT_EQ(e->m_bEnd, 1);
    // The end mark is set in both cases, so this call is what tells an unreadable record from the
    // real end of the file.
    EXPECT_TRUE(e->WalkEndedOnUnreadable());

    ASSERT_TRUE(e->Init(nullptr, 0, true, false));
    std::unique_ptr<CRecord> first(e->GetNextResultChecked(false, false));
    ASSERT_NE(first, nullptr);
    // Announced before the call, because the message appears while GetNextResultChecked runs.
    qbtest::boxes().expect(634);
    // The delete matters only if the call returns instead of raising: the record is then freed and
    // the check fails.
    EXPECT_TRUE(raises([&] { delete e->GetNextResultChecked(false, false); }));
    EXPECT_EQ(qbtest::boxes().log().back().argument, path);
    e->Stop();

    // A clean walk to the end is not an unreadable end.
    qbtest::writeFile(path, bytes);
    // The restart must also clear the unreadable mark of the earlier walk.
    ASSERT_TRUE(e->Init(nullptr, 0, true, false));
    EXPECT_EQ(page(*e, false, 100).size(), 3u);
    EXPECT_FALSE(e->WalkEndedOnUnreadable());
}

TEST(Listing, LargeRecordsAcrossTheReadBlocks)
{
    // Records from a few bytes up to the largest size, so that the walk's block reads start,
    // grow and are bypassed at every kind of boundary.
    qbtest::TempDir d;
    const std::string path = d.file("big.qbd");
    std::vector<std::string> recs;
    std::vector<std::vector<std::string>> expected;
    for (int i = 0; i < 300; ++i) {
        std::vector<std::string> fields;
        // As 37 and 256 share no factor, the first 256 records take every field count from 0 to
        // 255 once, apart from the override below; record 0 has no fields at all.
        int fieldsWanted = (i * 37) % 256;
        // These six records are the largest: 255 fields of 254 characters, each 256 bytes with its
        // length byte and zero, make 65280 bytes of data.
        if (i % 50 == 7) fieldsWanted = 255;
        for (int k = 0; k < fieldsWanted; ++k)
            fields.push_back(std::string(i % 50 == 7 ? 254 : (i * 13 + k * 7) % 255, static_cast<char>('a' + k % 26)));
        expected.push_back(fields);
        recs.push_back(qbref::record(0, static_cast<uint8_t>(fields.size()), qbref::fieldData(fields),
                                     qbref::idOf(static_cast<uint8_t>(i)), i));
    }
    const std::string file = makeFile({"A"}, recs);
    // Keeps the file large enough for the test if the formulas above are changed.
    ASSERT_GT(file.size(), 2u * 1024 * 1024);
    qbtest::writeFile(path, file);
    auto e = open(path);
    ASSERT_NE(e, nullptr);
    for (int pass = 0; pass < 2; ++pass) {
        // The texts hold only the letters a to z, and a length byte is followed by a letter or a
        // zero, so "#@" occurs nowhere and the second pass must search every record in full.
        ASSERT_TRUE(e->Init(pass ? "#@" : nullptr, pass ? 2 : 0, true, false));  // the search finds nothing
        size_t n = 0;
        while (std::unique_ptr<CRecord> r{e->GetNextResult(false, false)}) {
            // Checked first, since expected[n] is read below.
            ASSERT_LT(n, expected.size());
            std::vector<std::string> got;
            // The stored length counts the closing zero, so a length of 1 is an empty text.
            for (RECORD_FIELD* f = r->GetFirstField(); f; f = r->GetNextField()) got.emplace_back(f->text, f->length - 1u);
            EXPECT_EQ(got, expected[n]) << n;
            ++n;
        }
        e->Stop();
        EXPECT_EQ(n, pass ? 0u : expected.size());
    }
}
