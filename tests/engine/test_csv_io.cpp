// The CSV reader and writer: splitting, quoting, multi-line fields, line ends, character
// sets, the line limits, the column settings and rearranging.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "box_recorder.h"
#include "csv.h"
#include "enc.h"
#include "engine_test_util.h"
#include "test_env.h"

namespace {

typedef std::vector<std::string> Row;
typedef std::vector<Row> Rows;

Row columnsOf(CCSVio& io)
{
    Row r;
    for (u32 i = 0; i < io.GetColumnCount(); ++i) r.push_back(io.GetColumn(i));
    return r;
}

// Reads every line of a file with the given bytes.
Rows readAll(const std::string& bytes, char sep = ',', u32 enc = CSV_ENCODING_UTF8, u32* error = nullptr)
{
    qbtest::TempDir d;
    std::string path = d.file("in.csv");
    qbtest::writeFile(path, bytes);
    CCSVio io(path.c_str(), "rt", sep, enc);
    Rows rows;
    while (io.ReadLine()) rows.push_back(columnsOf(io));
    if (error) *error = io.GetError();
    return rows;
}

// Writes the rows and gives the file's bytes.
std::string writeAll(const Rows& rows, char sep = ',', u32 enc = CSV_ENCODING_UTF8, bool* ok = nullptr)
{
    qbtest::TempDir d;
    std::string path = d.file("out.csv");
    bool good = true;
    {
        CCSVio io(path.c_str(), "wt", sep, enc);
        for (const Row& row : rows) {
            io.ResetLine();
            for (const std::string& f : row) io.AddColumn(f.c_str());
            if (!io.WriteLine()) good = false;
        }
        if (!io.Flush()) good = false;
        io.Close();
    }
    if (ok) *ok = good;
    return qbtest::readFile(path);
}

struct ParseCase {
    const char* name;
    std::string bytes;
    char sep;
    Rows expected;
};

TEST(CsvRead, ParseTable)
{
    const std::vector<ParseCase> cases = {
        {"quoted separator and doubled quote", "a,\"b,c\",\"d\"\"e\"\n", ',', {{"a", "b,c", "d\"e"}}},
        // Text is kept as the common CSV readers keep it (address books of other programs).
        {"text after closing quote kept", "\"x\"y,z\n", ',', {{"xy", "z"}}},
        {"quote inside unquoted text kept", "ab\"c,d\n", ',', {{"ab\"c", "d"}}},
        {"height in feet and inches", "Anna,5'10\",tall\n", ',', {{"Anna", "5'10\"", "tall"}}},
        {"quotes behind a closing quote are text", "\"x\"y\"z,w\n", ',', {{"xy\"z", "w"}}},
        {"quoted separator, then more text", "\"a,b\"c,d\n", ',', {{"a,bc", "d"}}},
        {"leading pair before text", "\"\"q,r\n", ',', {{"\"q", "r"}}},
        {"empty quoted field", "\"\",r\n", ',', {{"", "r"}}},
        {"trailing separator adds no column", "a,b,\n", ',', {{"a", "b"}}},
        {"leading empty column", ",a\n", ',', {{"", "a"}}},
        {"value that is a quoted quote-word", "\"\"\"a\"\"\"\n", ',', {{"\"a\""}}},
        {"value of one quote", "\"\"\"\"\n", ',', {{"\""}}},
        {"value beginning with a quote", "\"\"\"q\",r\n", ',', {{"\"q", "r"}}},
        {"quoted field over three lines", "k,\"one\ntwo\nthree\",z\nnext\n", ',',
         {{"k", "one\ntwo\nthree", "z"}, {"next"}}},
        {"blank physical line inside quotes", "\"a\n\nb\"\n", ',', {{"a\n\nb"}}},
        {"CRLF lines", "h1,h2\r\nv1,v2\r\n\"q\",\"w\"\r\n", ',', {{"h1", "h2"}, {"v1", "v2"}, {"q", "w"}}},
        {"CRLF inside a quoted field", "\"a\r\nb\",c\r\n", ',', {{"a\nb", "c"}}},
        {"CR elsewhere stays", "a\rb,c\r\r\n", ',', {{"a\rb", "c\r"}}},
        {"semicolon", "a;\"b;c\";d,e\n", ';', {{"a", "b;c", "d,e"}}},
        {"tab", "a\t\"b\tc\"\td;e\n", '\t', {{"a", "b\tc", "d;e"}}},
        {"comma in tab file", "x,y\tz\n", '\t', {{"x,y", "z"}}},
        {"last line without line feed", "a,b\nc,d", ',', {{"a", "b"}, {"c", "d"}}},
        {"blank lines are skipped", "\nh\n\n\r\nv\n\n", ',', {{"h"}, {"v"}}},
        {"byte-order mark at the start", "\xEF\xBB\xBFName,x\n\xEF\xBB\xBF\n", ',', {{"Name", "x"}, {"\xEF\xBB\xBF"}}},
        {"unterminated quote keeps the rest of the file", "a,\"bc\nd\n", ',', {{"a", "bc\nd"}}},
        {"unterminated quote as first field", "x\n\"bc\n", ',', {{"x"}, {"bc"}}},
    };
    for (const ParseCase& c : cases) {
        u32 err = 1;
        Rows got = readAll(c.bytes, c.sep, CSV_ENCODING_UTF8, &err);
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_EQ(err, 0u) << c.name;
    }
}

struct QuoteCase {
    const char* name;
    std::string bytes;
    Rows expected;
    u32 line;  // the line whose quote ran to the end, 0 none
};

TEST(CsvRead, AQuoteThatIsNeverClosedKeepsTheRestOfTheFileAndNamesItsLine)
{
    const std::vector<QuoteCase> cases = {
        {"the rest of the file as the last field", "id,text\n1,\"unterminated\n2,two\n3,three\n",
         {{"id", "text"}, {"1", "unterminated\n2,two\n3,three"}}, 2},
        // A quote further on closes the field (and what follows it is text): no note.
        {"a later quote closes it", "id,text\n1,\"open\n2,\"x\n", {{"id", "text"}, {"1", "open\n2,x"}}, 0},
        {"without a line feed at the end", "h\nv\n\"open\nend", {{"h"}, {"v"}, {"open\nend"}}, 3},
        {"blank lines and Windows line ends counted", "h\r\n\r\nv\r\n\n\"a\r\nb\r\n", {{"h"}, {"v"}, {"a\nb"}}, 5},
        {"behind a closed multi-line field", "\"x\ny\",z\nq,\"r\n", {{"x\ny", "z"}, {"q", "r"}}, 3},
        {"nothing behind the quote", "a,\"", {{"a", ""}}, 1},
        {"a closed quote tells nothing", "a,\"b\nc\"\n", {{"a", "b\nc"}}, 0},
    };
    engtest::CsvNotes notes;
    for (const QuoteCase& c : cases) {
        SCOPED_TRACE(c.name);
        notes.clear();
        qbtest::TempDir d;
        const std::string path = d.file("in.csv");
        qbtest::writeFile(path, c.bytes);
        CCSVio io(path.c_str(), "rt", ',', CSV_ENCODING_UTF8);
        Rows rows;
        while (io.ReadLine()) rows.push_back(columnsOf(io));
        EXPECT_EQ(rows, c.expected);
        EXPECT_EQ(io.GetError(), 0u);
        EXPECT_EQ(io.GetOpenQuoteLine(), c.line);
        std::vector<std::pair<u32, u32>> told;
        if (c.line) told.push_back({CSV_NOTE_OPEN_QUOTE, c.line});
        EXPECT_EQ(notes.told(), told);
    }
    // A quote that runs on past the line limit: the limit's message, and where the quote opened.
    notes.clear();
    std::string big = "h,t\nok,1\nx,\"";
    for (int i = 0; i < 700; ++i) big += std::string(99, 'y') + "\n";
    qbtest::boxes().expect(675);
    u32 err = 0;
    Rows rows = readAll(big, ',', CSV_ENCODING_UTF8, &err);
    EXPECT_EQ(rows, (Rows{{"h", "t"}, {"ok", "1"}}));
    EXPECT_EQ(err, 675u);
    EXPECT_EQ(notes.told(), (std::vector<std::pair<u32, u32>>{{CSV_NOTE_QUOTE_TOO_LONG, 3}}));
}

TEST(CsvRead, ColumnWalkAndFill)
{
    qbtest::TempDir d;
    std::string path = d.file("in.csv");
    qbtest::writeFile(path, "a,b\n");
    CCSVio io(path.c_str(), "rt", ',', CSV_ENCODING_UTF8);
    ASSERT_TRUE(io.ReadLine());
    EXPECT_STREQ(io.GetNextColumn(), "a");
    EXPECT_STREQ(io.GetNextColumn(), "b");
    EXPECT_EQ(io.GetNextColumn(), nullptr);
    EXPECT_EQ(io.AdjustFieldCount(4), 4u);
    EXPECT_EQ(io.AdjustFieldCount(2), 4u);
    EXPECT_STREQ(io.GetColumn(3), "");
    EXPECT_EQ(io.GetLineCount(), 1u);
    EXPECT_FALSE(io.ReadLine());
    EXPECT_EQ(io.GetError(), 0u);
    EXPECT_EQ(io.GetNextColumn(), nullptr);
}

TEST(CsvRead, OpenFailureRaisesAfter671)
{
    qbtest::TempDir d;
    std::string path = d.file("missing/none.csv");
    qbtest::boxes().expect(671);
    bool raised = false;
    try {
        CCSVio io(path.c_str(), "rt", ',', CSV_ENCODING_UTF8);
    } catch (int e) {
        raised = true;
        EXPECT_EQ(e, 0);
    }
    EXPECT_TRUE(raised);
    ASSERT_EQ(qbtest::boxes().log().size(), 1u);
    EXPECT_EQ(qbtest::boxes().log()[0].argument, path);
    EXPECT_EQ(qbtest::boxes().log()[0].flags, u32(OSAL_KIND_CRITICAL | OSAL_BTN_OK));
}

TEST(CsvRead, ReadErrorGives672)
{
    qbtest::TempDir d;  // a folder opens for reading but cannot be read
    CCSVio io(d.path().c_str(), "rt", ',', CSV_ENCODING_UTF8);
    qbtest::boxes().expect(672);
    EXPECT_FALSE(io.ReadLine());
    EXPECT_EQ(io.GetError(), 672u);
    EXPECT_FALSE(io.ReadLine());  // shown once
}

TEST(CsvRead, LineLimit)
{
    // The raw bytes of a logical line, its line feeds counted, must stay below 65025.
    std::string ok(65023, 'x');
    Rows rows = readAll(ok + "\nnext\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0].size(), 65023u);

    qbtest::boxes().expect(675);
    u32 err = 0;
    rows = readAll(std::string(65024, 'x') + "\nnext\n", ',', CSV_ENCODING_UTF8, &err);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(err, 675u);

    // A quoted field spread over many physical lines counts as one logical line.
    std::string multi = "\"";
    for (int i = 0; i < 700; ++i) multi += std::string(99, 'y') + "\n";
    multi += "\"\n";
    qbtest::boxes().expect(675);
    rows = readAll(multi, ',', CSV_ENCODING_UTF8, &err);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(err, 675u);

    // Without any line feed at all.
    qbtest::boxes().expect(675);
    rows = readAll(std::string(300000, 'z'), ',', CSV_ENCODING_UTF8, &err);
    EXPECT_EQ(err, 675u);
}

TEST(CsvRead, LongLatin1LineGrowsTheBuffer)
{
    // 40,000 bytes of e-acute become 80,000 bytes of UTF-8.
    // A second field of 20,000 more keeps the raw line below the limit.
    std::string line(40000, '\xE9');
    Rows rows = readAll(line + ",\"" + line.substr(0, 20000) + "\"\n", ',', CSV_ENCODING_LATIN1);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 2u);
    std::string utf;
    for (int i = 0; i < 40000; ++i) utf += "\xC3\xA9";
    EXPECT_EQ(rows[0][0], utf);
    EXPECT_EQ(rows[0][1], utf.substr(0, 40000));
}

TEST(CsvWrite, QuotesEveryField)
{
    EXPECT_EQ(writeAll({{"a", "b\"c"}}), "\"a\",\"b\"\"c\"\n");
    EXPECT_EQ(writeAll({{"", "x"}, {"\"a\""}}), "\"\",\"x\"\n\"\"\"a\"\"\"\n");
    EXPECT_EQ(writeAll({{"l1\nl2", ";"}}, ';'), "\"l1\nl2\";\";\"\n");

    qbtest::TempDir d;
    std::string path = d.file("o.csv");
    {
        CCSVio io(path.c_str(), "wt", '\t', CSV_ENCODING_UTF8);
        io.ResetLine();
        io.AddColumn();
        io.AddColumn("t");
        EXPECT_TRUE(io.WriteLine());
        io.ResetLine();
        EXPECT_TRUE(io.WriteLine());  // an empty line writes nothing
        EXPECT_EQ(io.GetLineCount(), 2u);
    }
    EXPECT_EQ(qbtest::readFile(path), "\"\"\t\"t\"\n");
}

TEST(CsvWrite, WriteErrorGives673)
{
    CCSVio io("/dev/full", "wt", ',', CSV_ENCODING_UTF8);
    qbtest::boxes().expect(673);
    bool ok = true;
    for (int i = 0; i < 5000 && ok; ++i) {  // more than one output block
        io.ResetLine();
        io.AddColumn(std::string(200, 'x').c_str());
        ok = io.WriteLine();
    }
    if (ok) ok = io.Flush();
    EXPECT_FALSE(ok);
    EXPECT_EQ(io.GetError(), 673u);
    EXPECT_FALSE(io.WriteLine());  // shown once
    io.Close();
}

TEST(CsvWrite, LongLinesDoNotOverflow)
{
    // 255 fields of 254 quotes: every quote doubled gives a line of about 130 KB.
    Row row(255, std::string(254, '"'));
    std::string bytes = writeAll({row});
    EXPECT_EQ(bytes.size(), 255u * (2 * 254 + 3));
    // Reading it back is refused by the line limit, with its message.
    qbtest::boxes().expect(675);
    u32 err = 0;
    readAll(bytes, ',', CSV_ENCODING_UTF8, &err);
    EXPECT_EQ(err, 675u);
}

// One character per set that the set holds (its byte and UTF-8 form, from the published
// mapping tables) and one byte that it does not map (0 when every byte is mapped).
struct EncCase {
    u32 index;
    u8 byte;
    const char* utf8;
    u8 unmapped;
};

const std::vector<EncCase> kEncCases = {
    {0, 0xC0, "\xC5\x94", 0x00},       // ISO 8859-2: U+0154
    {1, 0xC5, "\xC4\x8A", 0xA5},       // ISO 8859-3: U+010A
    {2, 0xC0, "\xC4\x80", 0x00},       // ISO 8859-4: U+0100
    {3, 0xC0, "\xD0\xA0", 0x00},       // ISO 8859-5: U+0420
    {4, 0xC1, "\xD8\xA1", 0xA1},       // ISO 8859-6: U+0621
    {5, 0xC0, "\xCE\x90", 0xA4},       // ISO 8859-7: U+0390 (0xA4 unmapped in the 1987 form)
    {6, 0xDF, "\xE2\x80\x97", 0xA1},   // ISO 8859-8: U+2017
    {7, 0xD0, "\xC4\x9E", 0x00},       // ISO 8859-9: U+011E
    {8, 0xC0, "\xC4\x80", 0x00},       // ISO 8859-10: U+0100
    {9, 0xC0, "\xE0\xB8\xA0", 0xDB},   // ISO 8859-11: U+0E20
    {10, 0xC0, "\xC4\x84", 0x00},      // ISO 8859-13: U+0104
    {11, 0xD0, "\xC5\xB4", 0x00},      // ISO 8859-14: U+0174
    {12, 0xA4, "\xE2\x82\xAC", 0x00},  // ISO 8859-15: U+20AC
    {13, 0xC3, "\xC4\x82", 0x00},      // ISO 8859-16: U+0102
    {14, 'A', "A", 0xE9},              // ASCII
    {15, 0xE9, "\xC3\xA9", 0x00},      // ISO 8859-1
};

TEST(CsvEncoding, EveryCharacterSet)
{
    const std::string cjk = "\xE4\xB8\x80";  // U+4E00 lies in none of the single-byte sets
    for (const EncCase& c : kEncCases) {
        SCOPED_TRACE(c.index);
        std::string raw = std::string(1, char(c.byte));
        // Reading: the byte becomes its character.
        Rows rows = readAll("\"" + raw + "\"," + raw + "\n", ',', c.index);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0], (Row{c.utf8, c.utf8}));
        // Writing: the character becomes its byte.
        EXPECT_EQ(writeAll({{c.utf8}}, ',', c.index), "\"" + raw + "\"\n");
        // A character the set lacks cannot be written.
        qbtest::boxes().expect(674);
        bool ok = true;
        writeAll({{"ok", cjk}}, ',', c.index, &ok);
        EXPECT_FALSE(ok);
        // A byte the set does not map cannot be read.
        if (c.unmapped) {
            qbtest::boxes().expect(674);
            u32 err = 0;
            rows = readAll("a,b\nx" + std::string(1, char(c.unmapped)) + "\n", ',', c.index, &err);
            EXPECT_EQ(rows.size(), 1u);
            EXPECT_EQ(err, 674u);
        }
    }
    // UTF-8: taken and written as it is.
    Rows rows = readAll("\xE4\xB8\x80,\xC3\xA9\n", ',', CSV_ENCODING_UTF8);
    EXPECT_EQ(rows, (Rows{{cjk, "\xC3\xA9"}}));
    EXPECT_EQ(writeAll({{cjk}}, ',', CSV_ENCODING_UTF8), "\"" + cjk + "\"\n");
    // Malformed UTF-8 cannot be written in a single-byte set: a lead byte at the end, or one
    // followed by an ASCII letter.
    for (const char* bad : {"\xC3", "x\xC3" "A", "\xE2\x82"}) {
        qbtest::boxes().expect(674);
        bool ok = true;
        writeAll({{bad}}, ',', CSV_ENCODING_LATIN1, &ok);
        EXPECT_FALSE(ok) << bad;
    }
    for (const char* bad : {"\xC0\x80", "\xC1\xBF", "\xC3\xC3"}) {
        qbtest::boxes().expect(674);
        bool ok = true;
        writeAll({{bad}}, ',', CSV_ENCODING_LATIN1, &ok);
        EXPECT_FALSE(ok) << bad;
    }
    // Every byte from 0x80 up reads and writes as Windows reads "Latin-1": 0x80 to 0x9F are the
    // characters of Windows-1252 (written out here), 0xA0 and up those of ISO 8859-1.
    std::string all;
    for (int b = 0x80; b <= 0xFF; ++b) all += char(b);
    std::string expected =
        "\xE2\x82\xAC" "\xC2\x81" "\xE2\x80\x9A" "\xC6\x92" "\xE2\x80\x9E" "\xE2\x80\xA6" "\xE2\x80\xA0" "\xE2\x80\xA1"
        "\xCB\x86" "\xE2\x80\xB0" "\xC5\xA0" "\xE2\x80\xB9" "\xC5\x92" "\xC2\x8D" "\xC5\xBD" "\xC2\x8F"
        "\xC2\x90" "\xE2\x80\x98" "\xE2\x80\x99" "\xE2\x80\x9C" "\xE2\x80\x9D" "\xE2\x80\xA2" "\xE2\x80\x93" "\xE2\x80\x94"
        "\xCB\x9C" "\xE2\x84\xA2" "\xC5\xA1" "\xE2\x80\xBA" "\xC5\x93" "\xC2\x9D" "\xC5\xBE" "\xC5\xB8";
    for (int b = 0xA0; b <= 0xFF; ++b) expected += std::string{char(0xC0 | (b >> 6)), char(0x80 | (b & 0x3F))};
    EXPECT_EQ(readAll(all + "\n", ',', CSV_ENCODING_LATIN1), (Rows{{expected}}));
    EXPECT_EQ(writeAll({{expected}}, ',', CSV_ENCODING_LATIN1), "\"" + all + "\"\n");
    // The C1 controls that those bytes no longer carry cannot be written.
    for (const char* control : {"\xC2\x80", "x\xC2\x85", "\xC2\x9F"}) {
        qbtest::boxes().expect(674);
        bool ok = true;
        writeAll({{control}}, ',', CSV_ENCODING_LATIN1, &ok);
        EXPECT_FALSE(ok);
    }
    // Mixed runs of ASCII and other characters.
    EXPECT_EQ(writeAll({{"a\xC3\xA9\xC3\xA8z \xC3\xBF"}}, ',', CSV_ENCODING_LATIN1), "\"a\xE9\xE8z \xFF\"\n");
    EXPECT_EQ(readAll("a\xE9\xE8z \xFF,\xE9\n", ',', CSV_ENCODING_LATIN1), (Rows{{"a\xC3\xA9\xC3\xA8z \xC3\xBF", "\xC3\xA9"}}));
}

// A file of a Windows address book, read as "Latin-1": the euro sign, the quotes and dashes of
// Windows-1252 come out right, and written back they are the same bytes.
TEST(CsvEncoding, Latin1ReadsAndWritesTheWindowsCharacters)
{
    const std::string fixture = qbtest::readFile(std::string(QB_TEST_DATA) + "/csv/cp1252_quotes.csv");
    ASSERT_FALSE(fixture.empty());
    const Rows rows = readAll(fixture, ';', CSV_ENCODING_LATIN1);
    const Rows expected = {
        {"Name", "Note", "Price"},
        {"Caf\xC3\xA9 M\xC3\xBCller", "\xE2\x80\x9E" "Gut\xE2\x80\x9C \xE2\x80\x93 sagt \xE2\x80\x98sie\xE2\x80\x99\xE2\x80\xA6",
         "5 \xE2\x82\xAC"},
        {"Fran\xC3\xA7oise \xC5\x92uvre", "\xE2\x80\x9C" "Quoted\xE2\x80\x9D \xE2\x80\x94 \xE2\x84\xA2 \xE2\x80\xA2 \xC5\xA0",
         "\xC2\xA3 7"},
    };
    EXPECT_EQ(rows, expected);
    // Written again (every field quoted), the bytes are the fixture's.
    EXPECT_EQ(writeAll(rows, ';', CSV_ENCODING_LATIN1),
              "\"Name\";\"Note\";\"Price\"\n"
              "\"Caf\xE9 M\xFCller\";\"\x84Gut\x93 \x96 sagt \x91sie\x92\x85\";\"5 \x80\"\n"
              "\"Fran\xE7oise \x8Cuvre\";\"\x93Quoted\x94 \x97 \x99 \x95 \x8A\";\"\xA3 7\"\n");
}

// The UTF-8 check of the import's options page, over the whole file.
TEST(CsvEncoding, CheckTellsWhetherAFileIsUtf8AndWhereItStopsBeingIt)
{
    qbtest::TempDir d;
    struct Case {
        const char* what;
        std::string bytes;
        int result;
        u32 line;
    };
    // A character across the reader's 256 KiB blocks.
    std::string across(256 * 1024 - 1, 'a');
    across += "\xE2\x82\xAC\n";
    const std::vector<Case> cases = {
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBFName\n\xC3\xA9t\xC3\xA9\n", 1, 0},
        {"empty", "", 1, 0},
        {"character across blocks", across, 1, 0},
        {"Latin-1 in line 3", "Name\nAnna\nM\xFCller\n\xE9\n", 0, 3},
        {"Windows quote in line 1", "\x84Hi\x93\n", 0, 1},
        {"cut off at the end", "a\nb\xC3", 0, 2},
        {"bad byte behind the first block", across + "x\n\xFF\n", 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = d.file("f.csv");
        qbtest::writeFile(path, c.bytes);
        u32 line = 99;
        EXPECT_EQ(CSV_CheckUTF8(path.c_str(), &line), c.result);
        EXPECT_EQ(line, c.line);
    }
    u32 line = 99;
    EXPECT_EQ(CSV_CheckUTF8(d.file("none.csv").c_str(), &line), -1);
    EXPECT_EQ(line, 0u);
    EXPECT_EQ(CSV_CheckUTF8(d.path().c_str(), &line), -1);  // a folder cannot be read
    const std::string latin1 = std::string(QB_TEST_DATA) + "/csv/windows_latin1.csv";
    EXPECT_EQ(CSV_CheckUTF8(latin1.c_str(), &line), 0);
    EXPECT_EQ(line, 2u);
}

// Random fields written and read back give the same fields.
std::string randomField(std::mt19937& rng, bool latin1)
{
    static const std::vector<std::string> pieces = {
        "\"", "\"\"", ",", ";", "\t", "\n", "a", "Z", " ", "x y", "\xC3\xA9", "\xC3\xBC", "\xC3\x9F",
    };
    static const std::vector<std::string> wide = {"\xE2\x82\xAC", "\xE4\xB8\x80", "\xF0\x9F\x98\x80"};
    std::uniform_int_distribution<int> kind(0, 9);
    int k = kind(rng);
    if (k == 0) return "";
    std::string s;
    size_t target = (k == 1) ? 254 : std::uniform_int_distribution<size_t>(1, 40)(rng);
    if (k == 2) s = "\"";  // quote at the start
    while (s.size() < target) {
        const std::string& p = (!latin1 && rng() % 5 == 0) ? wide[rng() % wide.size()] : pieces[rng() % pieces.size()];
        if (s.size() + p.size() > target) {
            s += std::string(target - s.size(), 'q');
            break;
        }
        s += p;
    }
    if (k == 3) s += "\"";  // quote at the end
    return s;
}

TEST(CsvRoundTrip, RandomFields)
{
    std::mt19937 rng(20261219);
    for (u32 enc : {u32(CSV_ENCODING_UTF8), u32(CSV_ENCODING_LATIN1)}) {
        for (char sep : {',', ';', '\t'}) {
            for (int round = 0; round < 20; ++round) {
                Rows rows;
                int n = 1 + int(rng() % 12);
                for (int i = 0; i < n; ++i) {
                    Row row;
                    int cols = 1 + int(rng() % 8);
                    for (int c = 0; c < cols; ++c) row.push_back(randomField(rng, enc == CSV_ENCODING_LATIN1));
                    rows.push_back(row);
                }
                bool ok = false;
                std::string bytes = writeAll(rows, sep, enc, &ok);
                ASSERT_TRUE(ok);
                Rows back = readAll(bytes, sep, enc);
                ASSERT_EQ(back, rows) << "encoding " << enc << " separator " << int(sep) << " round " << round;
            }
        }
    }
}

// ---- column settings ----------------------------------------------------------------------

char* dup(const char* s)
{
    char* p = new char[std::strlen(s) + 1];
    std::strcpy(p, s);
    return p;
}

TEST(CsvSettings, EntriesAndRemoval)
{
    CCSVPtrArray a;
    char* h0 = dup("Name");
    EXPECT_EQ(a.Add(h0), 0);
    EXPECT_EQ(a.Add(dup("Phone")), 1);
    EXPECT_EQ(a.Add(h0), 0);  // the same pointer again
    EXPECT_EQ(a.GetCount(), 2);
    EXPECT_STREQ(a.GetItem(1), "Phone");
    EXPECT_EQ(a.GetItem(2), nullptr);
    EXPECT_TRUE(a.GetMark(0));
    EXPECT_FALSE(a.GetSkip(0));
    EXPECT_EQ(a.GetAssignedFieldType(0), 5);
    EXPECT_EQ(a.GetAssignedFieldType(7), 255);
    EXPECT_EQ(a.GetOrgIndex(1), 1u);
    EXPECT_EQ(a.GetOrgIndex(-1), 0xFFFFFFFFu);
    EXPECT_FALSE(a.SetSkip(5, true));
    EXPECT_FALSE(a.GetMark(5));
    EXPECT_EQ(a.GetNew(0), nullptr);
    EXPECT_EQ(a.SetNew(dup("Full name"), 0), nullptr);
    char* old = a.SetNew(dup("Nom"), 0);
    EXPECT_STREQ(old, "Full name");
    delete[] old;
    EXPECT_EQ(a.SetContent(dup("Ann"), 0), nullptr);
    EXPECT_STREQ(a.GetContent(0), "Ann");
    a.SetAssignedFieldType(1, 3);
    EXPECT_EQ(a.GetAssignedFieldType(1), 3);
    // The type's name comes from the function the caller hands in.
    const CSV_TYPENAME names = [](u8 type) -> const char* { return type == 3 ? "Phone Number" : "String"; };
    EXPECT_STREQ(a.GetAssignedFieldName(1, names), "Phone Number");
    EXPECT_STREQ(a.GetAssignedFieldName(0, names), "String");
    EXPECT_EQ(a.GetAssignedFieldName(9, names), nullptr);
    EXPECT_EQ(a.GetAssignedFieldName(0, nullptr), nullptr);

    a.SetMark(1, false);
    a.Add(dup("Mail"));
    a.RemoveAll(true);  // keeps the marked entries
    EXPECT_EQ(a.GetCount(), 2);
    EXPECT_STREQ(a.GetItem(0), "Name");
    EXPECT_STREQ(a.GetItem(1), "Mail");
    a.RemoveAll(false);
    EXPECT_EQ(a.GetCount(), 0);
}

TEST(CsvSettings, ReArrange)
{
    qbtest::TempDir d;
    std::string path = d.file("in.csv");
    qbtest::writeFile(path, "a,b,c\n,y,z\np,q\n");
    CCSVPtrArray s;
    for (const char* h : {"A", "B", "C"}) s.Add(dup(h));
    // Order C, A, B; A mandatory, B skipped.
    s.InsertBefore(0, s.RemoveAt(2));
    s.SetSkip(1, true);  // A: mandatory
    s.SetMark(2, false);  // B: skip
    s.SetSkip(2, true);

    CCSVio io(path.c_str(), "rt", ',', CSV_ENCODING_UTF8);
    ASSERT_TRUE(io.ReadLine());
    bool filled = true;
    ASSERT_TRUE(io.ReArrangeColumns(&s, &filled));
    EXPECT_TRUE(filled);
    EXPECT_EQ(columnsOf(io), (Row{"c", "a"}));
    EXPECT_STREQ(io.GetNextColumn(), "c");

    ASSERT_TRUE(io.ReadLine());
    ASSERT_TRUE(io.ReArrangeColumns(&s, &filled));
    EXPECT_FALSE(filled);  // A is empty
    EXPECT_EQ(columnsOf(io), (Row{"z", ""}));

    ASSERT_TRUE(io.ReadLine());
    EXPECT_FALSE(io.ReArrangeColumns(&s, nullptr));  // two columns for three entries
    io.AdjustFieldCount(3);
    EXPECT_TRUE(io.ReArrangeColumns(&s, nullptr));
    EXPECT_EQ(columnsOf(io), (Row{"", "p"}));
}

}  // namespace
