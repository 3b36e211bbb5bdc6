// CSV import and export of a database: column settings, over-long values, line-break
// characters, stop, failures that leave the target as it was, export rules and the round
// trip.  Results are checked as file bytes with the reference reader of the file format.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "box_recorder.h"
#include "csv.h"
#include "engine.h"
#include "engine_test_util.h"
#include "osal.h"
#include "refmodel.h"
#include "test_env.h"

namespace {

using qbref::Bytes;
typedef std::vector<std::string> Texts;

char* dup(const std::string& s)
{
    char* p = new char[s.size() + 1];
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// Settings made the way the wizard makes them: one entry per header column.
void settingsFromHeader(CCSVPtrArray& s, const std::string& csvPath, char sep, u32 enc)
{
    CCSVio io(csvPath.c_str(), "rt", sep, enc);
    ASSERT_TRUE(io.ReadLine());
    for (u32 i = 0; i < io.GetColumnCount(); ++i) s.Add(dup(io.GetColumn(i)));
}

enum Outcome { OK, FALSE_RESULT, RAISED };

struct Import {
    char sep = ',';
    CSV_LINEBREAK lineBreak = 0;
    IMP255 rule = IMP255_TRUNCATE;
    u32 enc = CSV_ENCODING_UTF8;
    ENGINE_PROGRESSCALLBACK progress = nullptr;
    const void* context = nullptr;
};

Outcome runImport(const std::string& csv, const std::string& db, CCSVPtrArray* s, const Import& o = Import())
{
    CEngine e(OSAL_GetPrivateTempDir(), true);
    try {
        return e.ImportDataBase(csv.c_str(), db.c_str(), o.sep, o.progress, o.context, s, o.lineBreak, o.rule, o.enc)
                   ? OK
                   : FALSE_RESULT;
    } catch (int v) {
        EXPECT_EQ(v, 0);
        return RAISED;
    }
}

struct Field {
    u8 type;
    std::string name;
};

std::vector<Field> descriptors(const qbref::Db& db)
{
    std::vector<Field> out;
    size_t p = 1;
    for (u32 i = 0; i < db.dsc[0]; ++i) {
        Field f;
        f.type = db.dsc[p];
        u32 len = db.dsc[p + 7];
        f.name.assign(reinterpret_cast<const char*>(&db.dsc[p + 8]), len ? len - 1 : 0);
        out.push_back(f);
        p += 8 + len;
    }
    return out;
}

// The database as the reference reader sees it; checks the header's count and hash and that
// every record is valid, plain and carries its own id.
struct Loaded {
    std::vector<Field> fields;
    std::vector<Texts> records;
};

Loaded load(const std::string& path)
{
    Loaded out;
    Bytes file = qbref::readBytes(path);
    qbref::Db db;
    EXPECT_TRUE(qbref::parseDb(file, db)) << path;
    if (db.header.empty()) return out;
    EXPECT_EQ(qbref::getU32(file, 8), db.recs.size());
    EXPECT_EQ(qbref::getU32(file, 16), 0u);  // no password
    EXPECT_EQ(qbref::getU64(file, 68), qbref::fileHash(file));
    out.fields = descriptors(db);
    std::set<qbref::Id> ids;
    const s64 now = OSAL_Time(nullptr);
    for (const qbref::Rec& r : db.recs) {
        EXPECT_EQ(r.flag, 0);
        EXPECT_TRUE(ids.insert(r.id).second);
        EXPECT_LE(std::abs(r.time - now), 60);
        out.records.push_back(qbref::fieldTexts(r));
    }
    return out;
}

std::vector<std::string> namesOf(const std::vector<Field>& f)
{
    std::vector<std::string> n;
    for (const Field& x : f) n.push_back(x.name);
    return n;
}

// ---- import --------------------------------------------------------------------------------

TEST(CsvImport, ColumnSettings)
{
    qbtest::TempDir d;
    const std::string csv = d.file("in.csv"), db = d.file("out.qbd");
    qbtest::writeFile(csv, "A,B,C\n1,2,3\n,5,6\n7,8,9\n10,11,\n");
    CCSVPtrArray s;
    settingsFromHeader(s, csv, ',', CSV_ENCODING_UTF8);
    s.SetSkip(0, true);  // A mandatory
    s.SetMark(1, false);  // B skipped
    s.SetSkip(1, true);
    s.SetAssignedFieldType(2, 9);
    s.SetAssignedFieldType(0, 3);
    delete[] s.SetNew(dup("Mail"), 2);
    s.InsertBefore(0, s.RemoveAt(2));  // C first
    ASSERT_EQ(runImport(csv, db, &s), OK);
    Loaded l = load(db);
    ASSERT_EQ(l.fields.size(), 2u);
    EXPECT_EQ(l.fields[0].name, "Mail");
    EXPECT_EQ(l.fields[0].type, 9);
    EXPECT_EQ(l.fields[1].name, "A");
    EXPECT_EQ(l.fields[1].type, 3);
    EXPECT_EQ(l.records, (std::vector<Texts>{{"3", "1"}, {"9", "7"}, {"", "10"}}));
    EXPECT_EQ(qbref::listFolder(d.path()).size(), 2u);  // no temporary file left
}

TEST(CsvImport, ShortAndLongLines)
{
    qbtest::TempDir d;
    const std::string csv = d.file("in.csv"), db = d.file("out.qbd");
    qbtest::writeFile(csv, "a,b,c\n1\n\n1,2,3\n");
    CCSVPtrArray s;
    settingsFromHeader(s, csv, ',', CSV_ENCODING_UTF8);
    ASSERT_EQ(runImport(csv, db, &s), OK);
    Loaded l = load(db);
    EXPECT_EQ(namesOf(l.fields), (Texts{"a", "b", "c"}));
    // The short line is filled; the blank line does not end the import.
    EXPECT_EQ(l.records, (std::vector<Texts>{{"1", "", ""}, {"1", "2", "3"}}));

    // A line with more columns than the header stops the import and writes nothing.
    qbtest::writeFile(csv, "a,b,c\n1,2,3\n1,2,3,4\n5,6,7\n");
    qbref::writeBytes(db, Bytes{'o', 'l', 'd'});
    qbtest::boxes().expect(629);
    EXPECT_EQ(runImport(csv, db, &s), FALSE_RESULT);
    EXPECT_EQ(qbref::readBytes(db), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(qbref::listFolder(d.path()).size(), 2u);
}

TEST(CsvImport, OverLongValues)
{
    const std::string v254(254, 'a'), v255(255, 'b'), v300(300, 'c');
    // 253 bytes and a two-byte character: the cut keeps the character whole or not at all.
    const std::string wide = std::string(253, 'd') + "\xC3\xA9" + "tail";
    const std::string body = "h1,h2\n" + v254 + ",x\n" + v255 + ",y\n" + v300 + ",z\n" + wide + ",w\nlast,v\n";
    struct Case {
        IMP255 rule;
        Outcome outcome;
        std::vector<Texts> records;
        std::vector<u32> boxes;
    };
    const std::vector<Case> cases = {
        {IMP255_TRUNCATE,
         OK,
         {{v254, "x"}, {std::string(254, 'b'), "y"}, {std::string(254, 'c'), "z"}, {std::string(253, 'd'), "w"}, {"last", "v"}},
         {}},
        {IMP255_SKIP, OK, {{v254, "x"}, {"last", "v"}}, {}},
        {IMP255_CANCEL, FALSE_RESULT, {}, {670}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        qbtest::TempDir d;
        const std::string csv = d.file("in.csv"), db = d.file("out.qbd");
        qbtest::writeFile(csv, body);
        CCSVPtrArray s;
        settingsFromHeader(s, csv, ',', CSV_ENCODING_UTF8);
        for (u32 id : c.boxes) qbtest::boxes().expect(id);
        ASSERT_EQ(runImport(csv, db, &s, [&] { Import o; o.rule = c.rule; return o; }()), c.outcome);
        if (c.outcome == OK)
            EXPECT_EQ(load(db).records, c.records);
        else
            EXPECT_FALSE(qbref::fileExists(db));
        EXPECT_EQ(qbref::listFolder(d.path()).size(), c.outcome == OK ? 2u : 1u);
    }
}

TEST(CsvImport, LineBreakCharacter)
{
    struct Case {
        CSV_LINEBREAK rule;
        std::string value;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {0, "a b|c", "a b|c"},
        {1, "a b|c", "a\nb|c"},
        {2, "a\tb c", "a\nb c"},
        {('|' << 8) | 3, "a b|c||", "a b\nc\n\n"},
        {(0xA7 << 8) | 3, "x\xC2\xA7y\xC3\xA9", "x\ny\xC3\xA9"},  // U+00A7 stands for the line feed
        {3, "a b", "a b"},                                         // no character given
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        qbtest::TempDir d;
        const std::string csv = d.file("in.csv"), db = d.file("out.qbd");
        qbtest::writeFile(csv, "v;w\n\"" + c.value + "\";k\n");
        CCSVPtrArray s;
        settingsFromHeader(s, csv, ';', CSV_ENCODING_UTF8);
        Import o;
        o.sep = ';';
        o.lineBreak = c.rule;
        ASSERT_EQ(runImport(csv, db, &s, o), OK);
        EXPECT_EQ(load(db).records, (std::vector<Texts>{{c.stored, "k"}}));
    }
}

// A line-break code of 0x80 and above is a byte of the file's own character set: in an ISO
// 8859-5 file 0xB0 is the letter U+0410, not the degree sign it is in Latin-1.  The import
// turns that letter into a line feed, and the export writes a line feed as that byte.
TEST(CsvImport, LineBreakCodeIsAByteOfTheFilesCharacterSet)
{
    const u32 iso5 = 3;  // ENC_EncoderNames: ISO8859-5
    struct Case {
        u32 enc;
        std::string value;   // bytes in the file
        std::string stored;  // the field's UTF-8 text
        CSV_LINEBREAK rule = (0xB0 << 8) | 3;
    };
    const std::vector<Case> cases = {
        {iso5, "a\xB0" "b\xD0", "a\nb\xD0\xB0"},                    // 0xB0 breaks the line; 0xD0 is U+0430
        {CSV_ENCODING_LATIN1, "a\xB0" "b\xD0", "a\nb\xC3\x90"},    // the same bytes in Latin-1
        {CSV_ENCODING_UTF8, "a\xC2\xB0" "b", "a\nb"},                // UTF-8: the character U+00B0
        // In "Latin-1" (read as Windows-1252) 0x80 is the euro sign: the code 128 breaks lines there.
        {CSV_ENCODING_LATIN1, "a\x80" "b\x93", "a\nb\xE2\x80\x9C", (0x80 << 8) | 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.enc);
        qbtest::TempDir d;
        const std::string csv = d.file("in.csv"), db = d.file("out.qbd"), back = d.file("back.csv");
        qbtest::writeFile(csv, "v;w\n\"" + c.value + "\";k\n");
        CCSVPtrArray s;
        settingsFromHeader(s, csv, ';', c.enc);
        Import o;
        o.sep = ';';
        o.lineBreak = c.rule;
        o.enc = c.enc;
        ASSERT_EQ(runImport(csv, db, &s, o), OK);
        EXPECT_EQ(load(db).records, (std::vector<Texts>{{c.stored, "k"}}));
        CEngine e(OSAL_GetPrivateTempDir(), false);
        ASSERT_TRUE(e.ExportDataBase(back.c_str(), db.c_str(), ';', nullptr, nullptr, c.rule, c.enc));
        EXPECT_EQ(qbtest::readFile(back), "\"v\";\"w\"\n\"" + c.value + "\";\"k\"\n");
    }
}

struct StopAfter {
    int calls = 0;
    int stopAt = 0;
    std::vector<unsigned> percents;
};

bool stopCallback(unsigned percent, const void* context)
{
    StopAfter* s = const_cast<StopAfter*>(static_cast<const StopAfter*>(context));
    s->percents.push_back(percent);
    return ++s->calls == s->stopAt;
}

TEST(CsvImport, StopKeepsWhatWasRead)
{
    qbtest::TempDir d;
    const std::string csv = d.file("in.csv"), db = d.file("out.qbd");
    std::string body = "n\n";
    for (int i = 0; i < 10; ++i) body += "r" + std::to_string(i) + "\n";
    qbtest::writeFile(csv, body);
    qbref::writeBytes(db, Bytes{'o', 'l', 'd'});
    CCSVPtrArray s;
    settingsFromHeader(s, csv, ',', CSV_ENCODING_UTF8);
    StopAfter stop;
    stop.stopAt = 6;  // the sixth line is not taken
    Import o;
    o.progress = stopCallback;
    o.context = &stop;
    ASSERT_EQ(runImport(csv, db, &s, o), OK);
    Loaded l = load(db);
    EXPECT_EQ(l.records, (std::vector<Texts>{{"r0"}, {"r1"}, {"r2"}, {"r3"}, {"r4"}}));
    ASSERT_EQ(stop.percents.size(), 6u);
    for (size_t i = 1; i < stop.percents.size(); ++i) EXPECT_GE(stop.percents[i], stop.percents[i - 1]);
    EXPECT_LE(stop.percents.back(), 100u);

    // Without a stop the percentages run up to 100.
    StopAfter all;
    o.context = &all;
    ASSERT_EQ(runImport(csv, db, &s, o), OK);
    EXPECT_EQ(load(db).records.size(), 10u);
    ASSERT_EQ(all.percents.size(), 10u);
    EXPECT_EQ(all.percents.back(), 100u);
}

TEST(CsvImport, WindowsFileInLatin1)
{
    qbtest::TempDir d;
    const std::string csv = std::string(QB_TEST_DATA) + "/csv/windows_latin1.csv", db = d.file("out.qbd");
    CCSVPtrArray s;
    settingsFromHeader(s, csv, ',', CSV_ENCODING_LATIN1);
    ASSERT_EQ(runImport(csv, db, &s, [] { Import o; o.enc = CSV_ENCODING_LATIN1; return o; }()), OK);
    Loaded l = load(db);
    EXPECT_EQ(namesOf(l.fields), (Texts{"Name", "Phone", "E-mail", "Notes"}));  // no CR in the last name
    EXPECT_EQ(l.records, (std::vector<Texts>{{"M\xC3\xBCller, Anna", "+49 30 1234", "anna@example.org", "first line\nsecond line"},
                                             {"Bob", "", "bob@example.org", "says \"hi\""}}));
}

// A quote that is never closed: the text from it to the end of the file is the last field of
// its line (nothing is lost), and the reader names the line where the quote opened.
TEST(CsvImport, AQuoteNeverClosedKeepsTheRestOfTheFile)
{
    qbtest::TempDir d;
    const std::string csv = std::string(QB_TEST_DATA) + "/csv/unterminated_quote.csv", db = d.file("out.qbd");
    CCSVPtrArray s;
    settingsFromHeader(s, csv, ',', CSV_ENCODING_UTF8);
    const engtest::CsvNotes notes;
    ASSERT_EQ(runImport(csv, db, &s), OK);
    Loaded l = load(db);
    EXPECT_EQ(namesOf(l.fields), (Texts{"id", "text"}));
    EXPECT_EQ(l.records, (std::vector<Texts>{{"1", "unterminated\n2,two\n3,three"}}));
    EXPECT_EQ(notes.told(), (std::vector<std::pair<u32, u32>>{{CSV_NOTE_OPEN_QUOTE, 2}}));
}

TEST(CsvImport, SemicolonFixture)
{
    qbtest::TempDir d;
    const std::string csv = std::string(QB_TEST_DATA) + "/csv/semicolon_utf8.csv", db = d.file("out.qbd");
    CCSVPtrArray s;
    settingsFromHeader(s, csv, ';', CSV_ENCODING_UTF8);
    s.SetSkip(0, true);  // Given is mandatory
    ASSERT_EQ(runImport(csv, db, &s, [] { Import o; o.sep = ';'; return o; }()), OK);
    Loaded l = load(db);
    EXPECT_EQ(l.records, (std::vector<Texts>{{"\xC3\x89lodie", "Brun", "Caf\xC3\xA9 \xE2\x80\x9CZ\xC3\xA9ro\xE2\x80\x9D"},
                                             {"J\xC3\xB6rg", "", "A;B"}}));
}

TEST(CsvImport, FailuresLeaveTheTargetAsItWas)
{
    struct Case {
        const char* name;
        std::string body;
        u32 enc;
        std::vector<u32> boxes;
        Outcome outcome;
    };
    const std::vector<Case> cases = {
        {"conversion error in line 3", "a,b\n1,2\nx\xE9,3\n4,5\n", CSV_ENCODING_ASCII, {674, 621}, RAISED},
        {"over-long line", "a,b\n1,2\n" + std::string(70000, 'q') + "\n", CSV_ENCODING_UTF8, {675, 621}, RAISED},
        {"unmapped byte in ISO 8859-7", "a,b\n1,\xA4\n", 5, {674, 621}, RAISED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qbtest::boxes().clear();
        qbtest::TempDir d;
        const std::string csv = d.file("in.csv"), db = d.file("target.qbd");
        qbtest::writeFile(csv, c.body);
        qbref::writeBytes(db, Bytes{'k', 'e', 'e', 'p'});
        CCSVPtrArray s;
        settingsFromHeader(s, csv, ',', c.enc);
        for (u32 id : c.boxes) qbtest::boxes().expect(id);
        EXPECT_EQ(runImport(csv, db, &s, [&] { Import o; o.enc = c.enc; return o; }()), c.outcome);
        EXPECT_EQ(qbref::readBytes(db), (Bytes{'k', 'e', 'e', 'p'}));
        EXPECT_EQ(qbref::listFolder(d.path()).size(), 2u);
        std::vector<qbtest::Box> log = qbtest::boxes().log();
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[1].argument, csv);
    }
}

TEST(CsvImport, ManyRecordsAndOddBytes)
{
    // Enough lines for the records to fill several write blocks; the header's hash is
    // checked against the reference hash of the whole file.
    qbtest::TempDir d;
    const std::string csv = d.file("in.csv"), db = d.file("out.qbd");
    std::string body = "id,name,note\r\n";
    for (int i = 0; i < 30000; ++i)
        body += std::to_string(i) + ",\"Name " + std::to_string(i) + "\",\"" + std::string(size_t(i % 40), 'n') + "\"\"x\"\r\n";
    // A NUL byte ends a value's text; the rest of the line is read on.
    body += std::string("nul,a\0b,c\n", 10);
    qbtest::writeFile(csv, body);
    CCSVPtrArray s;
    settingsFromHeader(s, csv, ',', CSV_ENCODING_UTF8);
    ASSERT_EQ(runImport(csv, db, &s), OK);
    Loaded l = load(db);
    ASSERT_EQ(l.records.size(), 30001u);
    EXPECT_EQ(l.records[0], (Texts{"0", "Name 0", "\"x"}));
    EXPECT_EQ(l.records[29999], (Texts{"29999", "Name 29999", std::string(39, 'n') + "\"x"}));
    EXPECT_EQ(l.records[30000], (Texts{"nul", "a", "c"}));
}

TEST(CsvImport, ReplacesAnExistingTarget)
{
    qbtest::TempDir d;
    const std::string csv = d.file("in.csv"), db = d.file("target.qbd");
    qbtest::writeFile(csv, "x\n1\n");
    qbref::writeBytes(db, Bytes(1000, 0x55));
    CCSVPtrArray s;
    settingsFromHeader(s, csv, ',', CSV_ENCODING_UTF8);
    ASSERT_EQ(runImport(csv, db, &s), OK);
    EXPECT_EQ(load(db).records, (std::vector<Texts>{{"1"}}));
    EXPECT_EQ(qbref::listFolder(d.path()).size(), 2u);
}

TEST(CsvImport, RefusedInput)
{
    qbtest::TempDir d;
    const std::string csv = d.file("in.csv"), db = d.file("out.qbd");
    CCSVPtrArray empty;
    qbtest::boxes().expect(629);
    qbtest::boxes().expect(629);
    EXPECT_EQ(runImport(csv, db, &empty), FALSE_RESULT);
    EXPECT_EQ(runImport(csv, db, nullptr), FALSE_RESULT);
    CCSVPtrArray one;
    one.Add(dup("h"));
    qbtest::boxes().clear();

    // Missing CSV file: 671, then 621.
    qbtest::boxes().expect(671);
    qbtest::boxes().expect(621);
    EXPECT_EQ(runImport(d.file("missing.csv"), db, &one), RAISED);

    // Only blank lines: 630.
    qbtest::writeFile(csv, "\n\r\n\n");
    qbtest::boxes().expect(630);
    EXPECT_EQ(runImport(csv, db, &one), FALSE_RESULT);

    // 256 header columns: 745; 255 are taken.
    std::string header;
    for (int i = 0; i < 256; ++i) header += (i ? ",c" : "c") + std::to_string(i);
    qbtest::writeFile(csv, header + "\n");
    qbtest::boxes().expect(745);
    EXPECT_EQ(runImport(csv, db, &one), FALSE_RESULT);
    header = header.substr(0, header.rfind(','));
    qbtest::writeFile(csv, header + "\nv\n");
    CCSVPtrArray wide;
    settingsFromHeader(wide, csv, ',', CSV_ENCODING_UTF8);
    ASSERT_EQ(wide.GetCount(), 255);
    ASSERT_EQ(runImport(csv, db, &wide), OK);
    Loaded l = load(db);
    EXPECT_EQ(l.fields.size(), 255u);
    ASSERT_EQ(l.records.size(), 1u);
    EXPECT_EQ(l.records[0].size(), 255u);

    // A header that does not fit the settings: 629.
    qbtest::writeFile(csv, "a,b\n1,2\n");
    qbtest::boxes().expect(629);
    EXPECT_EQ(runImport(csv, db, &one), FALSE_RESULT);

    // A target in a folder that does not exist: the header is refused first (629); a header
    // that fits gets as far as the new file, which cannot be made there (619).
    qbtest::boxes().expect(629);
    EXPECT_EQ(runImport(csv, d.file("none/x.qbd"), &wide), FALSE_RESULT);
    qbtest::writeFile(csv, "h\n1\n");
    qbtest::boxes().expect(619);
    EXPECT_EQ(runImport(csv, d.file("none/x.qbd"), &one), RAISED);
    EXPECT_EQ(qbtest::boxes().log().back().argument, d.file("none/x.qbd"));
    EXPECT_FALSE(qbref::fileExists(d.file("none")));
}

// ---- export -------------------------------------------------------------------------------

qbref::Rec rec(const Texts& fields, u8 flag = 0, u8 idByte = 1)
{
    qbref::Rec r;
    r.flag = flag;
    r.fieldCount = u8(fields.size());
    r.data = qbref::makeFields(fields);
    r.id.fill(idByte);
    r.time = 1700000000;
    return r;
}

std::string makeDb(const qbtest::TempDir& d, const Texts& names, const std::vector<qbref::Rec>& recs,
                   const std::string& password = "")
{
    qbref::Db db;
    db.header = qbref::makeHeader(0);
    db.dsc = qbref::makeDescriptors(names);
    db.recs = recs;
    if (!password.empty()) {
        Bytes key(32, 0x42);
        qbref::wrapKey(db.header, key, password);
        qbref::Keys k = qbref::keysOf(key);
        for (qbref::Rec& r : db.recs) r.data = qbref::aesEncrypt(k.recordKey, r.data);
    }
    std::string path = d.file("src.qbd");
    qbref::writeBytes(path, qbref::buildDb(db));
    return path;
}

bool runExport(const std::string& csv, const std::string& db, CSV_LINEBREAK lb, u32 enc = CSV_ENCODING_UTF8,
               char sep = ',', ENGINE_PROGRESSCALLBACK progress = nullptr, const void* context = nullptr)
{
    CEngine e(OSAL_GetPrivateTempDir(), false);
    return e.ExportDataBase(csv.c_str(), db.c_str(), sep, progress, context, lb, enc);
}

TEST(CsvExport, ValidRecordsAndLineBreakRules)
{
    qbtest::TempDir d;
    const std::string db = makeDb(d, {"Name", "Note", "Extra"},
                                  {rec({"Ann", "l1\nl2"}), rec({"old", "gone"}, 1, 2), rec({"Bo \"B\"", "x", "y", "z"}, 0, 3),
                                   rec({}, 0, 4)});
    const std::string csv = d.file("out.csv");
    struct Case {
        CSV_LINEBREAK rule;
        std::string note;
    };
    const std::vector<Case> cases = {
        {1, "l1 l2"},
        {2, "l1\tl2"},
        {('|' << 8) | 3, "l1|l2"},
        {(0xB6 << 8) | 3, "l1\xC2\xB6l2"},  // U+00B6
        {0, "l1\nl2"},                      // no character: the line feed stays inside the quotes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        ASSERT_TRUE(runExport(csv, db, c.rule));
        EXPECT_EQ(qbtest::readFile(csv), "\"Name\",\"Note\",\"Extra\"\n"
                                         "\"Ann\",\"" + c.note + "\",\"\"\n"
                                         "\"Bo \"\"B\"\"\",\"x\",\"y\",\"z\"\n"
                                         "\"\",\"\",\"\"\n");
    }
    // Semicolon and Latin-1.
    ASSERT_TRUE(runExport(csv, db, 1, CSV_ENCODING_LATIN1, ';'));
    EXPECT_EQ(qbtest::readFile(csv), "\"Name\";\"Note\";\"Extra\"\n\"Ann\";\"l1 l2\";\"\"\n"
                                     "\"Bo \"\"B\"\"\";\"x\";\"y\";\"z\"\n\"\";\"\";\"\"\n");
}

TEST(CsvExport, Refusals)
{
    qbtest::TempDir d;
    const std::string csv = d.file("out.csv");
    // A database with a password: 665, no file.
    const std::string db = makeDb(d, {"A"}, {rec({"secret"})}, "pw");
    qbtest::boxes().expect(665);
    EXPECT_FALSE(runExport(csv, db, 1));
    EXPECT_FALSE(qbref::fileExists(csv));

    // Missing database: 622 with its path.
    qbtest::boxes().expect(622);
    EXPECT_FALSE(runExport(csv, d.file("none.qbd"), 1));
    EXPECT_EQ(qbtest::boxes().log().back().argument, d.file("none.qbd"));
    EXPECT_FALSE(qbref::fileExists(csv));

    // A character the set lacks (U+0141, not in Windows-1252 either): 674, then 620.
    const std::string euro = makeDb(d, {"A"}, {rec({"5 \xC5\x81"})});
    qbtest::boxes().expect(674);
    qbtest::boxes().expect(620);
    EXPECT_FALSE(runExport(csv, euro, 1, CSV_ENCODING_LATIN1));

    // The CSV file would be the database itself: 620, the database stays.
    const Bytes before = qbref::readBytes(euro);
    qbtest::boxes().expect(620);
    EXPECT_FALSE(runExport(euro, euro, 1));
    EXPECT_EQ(qbref::readBytes(euro), before);

    // A full disk: 673, then 620.
    qbtest::boxes().expect(673);
    qbtest::boxes().expect(620);
    EXPECT_FALSE(runExport("/dev/full", euro, 1));

    // A record cut off in the middle of the file: nothing is dropped silently.  The record's
    // message, the walk's, then the notice that the CSV file holds the records up to the damage.
    Bytes file = qbref::readBytes(euro);
    file.resize(file.size() - 2);
    qbref::writeBytes(euro, file);
    qbtest::boxes().expect(643);
    qbtest::boxes().expect(634);
    qbtest::boxes().expect(ENG_NOTICE_PARTIAL_EXPORT);
    EXPECT_TRUE(runExport(csv, euro, 1));
}

TEST(CsvExport, ProgressAndStop)
{
    qbtest::TempDir d;
    std::vector<qbref::Rec> recs;
    for (int i = 0; i < 8; ++i) recs.push_back(rec({"v" + std::to_string(i)}, 0, u8(i + 1)));
    const std::string db = makeDb(d, {"F"}, recs), csv = d.file("out.csv");
    StopAfter stop;
    stop.stopAt = 4;
    ASSERT_TRUE(runExport(csv, db, 1, CSV_ENCODING_UTF8, ',', stopCallback, &stop));
    EXPECT_EQ(qbtest::readFile(csv), "\"F\"\n\"v0\"\n\"v1\"\n\"v2\"\n");
    EXPECT_EQ(stop.percents, (std::vector<unsigned>{0, 12, 25, 37}));
}

// A Windows address book read as "Latin-1": the euro sign and the quotes and dashes of
// Windows-1252 are stored as their characters, and the export writes them as those bytes.
TEST(CsvRoundTrip, WindowsCharactersInLatin1)
{
    qbtest::TempDir d;
    const std::string csv = std::string(QB_TEST_DATA) + "/csv/cp1252_quotes.csv", db = d.file("out.qbd");
    CCSVPtrArray s;
    settingsFromHeader(s, csv, ';', CSV_ENCODING_LATIN1);
    Import o;
    o.sep = ';';
    o.enc = CSV_ENCODING_LATIN1;
    ASSERT_EQ(runImport(csv, db, &s, o), OK);
    Loaded l = load(db);
    EXPECT_EQ(namesOf(l.fields), (Texts{"Name", "Note", "Price"}));
    EXPECT_EQ(l.records,
              (std::vector<Texts>{
                  {"Caf\xC3\xA9 M\xC3\xBCller", "\xE2\x80\x9E" "Gut\xE2\x80\x9C \xE2\x80\x93 sagt \xE2\x80\x98sie\xE2\x80\x99\xE2\x80\xA6",
                   "5 \xE2\x82\xAC"},
                  {"Fran\xC3\xA7oise \xC5\x92uvre", "\xE2\x80\x9C" "Quoted\xE2\x80\x9D \xE2\x80\x94 \xE2\x84\xA2 \xE2\x80\xA2 \xC5\xA0",
                   "\xC2\xA3 7"}}));

    // Exported as "Latin-1", the characters are Windows-1252 bytes again.
    const std::string back = d.file("back.csv");
    ASSERT_TRUE(runExport(back, db, 1, CSV_ENCODING_LATIN1, ';'));
    EXPECT_EQ(qbtest::readFile(back), "\"Name\";\"Note\";\"Price\"\n"
                                      "\"Caf\xE9 M\xFCller\";\"\x84Gut\x93 \x96 sagt \x91sie\x92\x85\";\"5 \x80\"\n"
                                      "\"Fran\xE7oise \x8Cuvre\";\"\x93Quoted\x94 \x97 \x99 \x95 \x8A\";\"\xA3 7\"\n");
}

TEST(CsvRoundTrip, ExportThenImport)
{
    const Texts names = {"Plain", "Quotes", "Multi", "Wide"};
    const std::vector<Texts> values = {
        {"a", "\"a\"", "one\ntwo", "\xC3\xA9t\xC3\xA9"},
        {"", "\"", "\n", std::string(254, 'w')},
        {"x,y;z\tw", "\"\"q", "l1\n\nl3\n", std::string(127, '\xC3') /* filled below */},
        {"end\"", "a\"\"b", "\"\n\"", "\xE2\x82\xAC \xE4\xB8\x80"},
    };
    std::vector<Texts> vals = values;
    vals[2][3].clear();
    for (int i = 0; i < 127; ++i) vals[2][3] += "\xC3\xBC";  // 254 bytes of u-umlaut
    struct Case {
        CSV_LINEBREAK rule;
        char sep;
        u32 enc;
    };
    const std::vector<Case> cases = {
        {0, ',', CSV_ENCODING_UTF8},
        {('|' << 8) | 3, ';', CSV_ENCODING_UTF8},
        {(0xA7 << 8) | 3, '\t', CSV_ENCODING_UTF8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        qbtest::TempDir d;
        std::vector<qbref::Rec> recs;
        for (size_t i = 0; i < vals.size(); ++i) recs.push_back(rec(vals[i], 0, u8(i + 1)));
        recs.push_back(rec({"deleted"}, 1, 9));
        const std::string db = makeDb(d, names, recs), csv = d.file("rt.csv"), back = d.file("back.qbd");
        ASSERT_TRUE(runExport(csv, db, c.rule, c.enc, c.sep));
        CCSVPtrArray s;
        settingsFromHeader(s, csv, c.sep, c.enc);
        Import o;
        o.sep = c.sep;
        o.lineBreak = c.rule;
        o.enc = c.enc;
        ASSERT_EQ(runImport(csv, back, &s, o), OK);
        Loaded l = load(back);
        EXPECT_EQ(namesOf(l.fields), names);
        EXPECT_EQ(l.records, vals);
    }
}

}  // namespace
