// Reading the update list: which documents are accepted, what each element gives, and the
// rules of the address checks the update dialog applies to what a list and a server name.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QUrl>

#include <cstring>
#include <functional>

#include "strres.h"
#include "update.h"
#include "updatelist.h"

namespace {

// Feeds literal XML through UPDT_Parse and checks the list it fills, then checks the functions
// that judge such a list or an address. In the tables a row's bytes go through Parse into a
// Parsed, the ok flag is compared first, and the list is read only when parsing succeeded.
// Feature, Str and Version turn list entries into values that can be compared and printed. A new
// Parsed is made for each row, so no list content carries over from one row to the next.
struct Parsed {
    bool ok = false;
    UpdateListXML list;
};

// Returns through out because gtest's ASSERT macros need a function returning void. A failed
// assertion leaves only this helper, not the calling test; out.ok then keeps its initial false, so
// callers look at ok before they read the list.
void Parse(const QByteArray& xml, Parsed& out)
{
    QBuffer buffer;
    // The data must be set before the buffer is opened, since QBuffer ignores setData on an open
    // device.
    buffer.setData(xml);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    out.ok = UPDT_Parse(out.list, buffer);
}

// The static_cast checks nothing at run time, so features must hold UPDT_XMLFEATURE entries and i
// must be below GetCount(). The tests assert the count before they index.
const UPDT_XMLFEATURE* Feature(const UPDT_XMLPRODUCT* p, int i)
{
    return static_cast<const UPDT_XMLFEATURE*>(p->features.ElementAt(i));
}

// Building a std::string from a null pointer is undefined, so null becomes a visible text. It also
// keeps an element that was absent apart from one that was empty.
std::string Str(const char* s) { return s ? s : "(null)"; }

// Compares versions in their padded form, four groups of five digits, whatever form the XML used:
// "3.2" is expected as "00003.00002.00000.00000".
std::string Version(const UPDT_XMLPRODUCT* p)
{
    return UPDT_VersionText(p->version).toStdString();
}

struct ParseRow {
    const char* what;
    QByteArray xml;
    bool ok;
    // May be null, as in the rows that expect a refusal; it runs only after a successful parse.
    std::function<void(const UpdateListXML&)> check;
};

// Wraps inner in exactly one product, so a row's check can go straight to Product(0). Nothing is
// escaped: markup in inner reaches the parser as markup.
QByteArray InProduct(const QByteArray& inner)
{
    return "<productinfo><product>" + inner + "</product></productinfo>";
}

// The explicit QByteArray makes the first + a concatenation; a literal and a char pointer cannot
// be added.
QByteArray VersionList(const char* text) { return InProduct(QByteArray("<version>") + text + "</version>"); }

TEST(UpdateList, ParseTable)
{
    const ParseRow rows[] = {
        {"a complete list",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<productinfo>\n"
         "  <filedate>2024-05-01</filedate>\n  <filetime>12:00</filetime>\n"
         "  <xmlurl>https://lists.example/next.xml</xmlurl>\n"
         "  <product>\n"
         "    <productid>33307.00.10.5</productid>\n    <version>00003.00002.00000.00000</version>\n"
         "    <name>Quillbox</name>\n    <url>https://dl.example/quillbox-3.2.0.deb</url>\n"
         "    <date>1 May 2024</date>\n    <size>12 MB</size>\n"
         "    <feature language=\"en\">Faster &amp; better</feature>\n"
         "    <feature>F\xc3\xbcr alle</feature>\n"
         "  </product>\n"
         "  <product><productid>1.00.00.0</productid></product>\n"
         "</productinfo>\n",
         true,
         [](const UpdateListXML& l) {
             EXPECT_EQ(Str(l.m_pFileDate), "2024-05-01");
             EXPECT_EQ(Str(l.m_pFileTime), "12:00");
             EXPECT_EQ(Str(l.m_pXMLURL), "https://lists.example/next.xml");
             // A failed ASSERT leaves only this lambda, which is enough to keep Product(1) below
             // from being read when it does not exist.
             ASSERT_EQ(l.ProductCount(), 2);
             const UPDT_XMLPRODUCT* p = l.Product(0);
             EXPECT_EQ(Str(p->productid), "33307.00.10.5");
             EXPECT_EQ(Version(p), "00003.00002.00000.00000");
             EXPECT_EQ(Str(p->name), "Quillbox");
             EXPECT_EQ(Str(p->url), "https://dl.example/quillbox-3.2.0.deb");
             EXPECT_EQ(Str(p->date), "1 May 2024");
             EXPECT_EQ(Str(p->size), "12 MB");
             ASSERT_EQ(p->features.GetCount(), 2);
             EXPECT_EQ(Feature(p, 0)->language, STRRES_LANG_ENGLISH);
             EXPECT_EQ(Str(Feature(p, 0)->text), "Faster & better");
             // A feature without a language attribute is accepted and marked -1 instead of being
             // given a default language.
             EXPECT_EQ(Feature(p, 1)->language, -1);
             EXPECT_EQ(Str(Feature(p, 1)->text), "F\xc3\xbcr alle");
             EXPECT_EQ(Str(l.Product(1)->productid), "1.00.00.0");
             // The second product has no version element; its version reads as all zeros, not as
             // an error.
             EXPECT_EQ(Version(l.Product(1)), "00000.00000.00000.00000");
         }},
        {"an unknown element", "<productinfo><product><colour>red</colour></product></productinfo>", false, nullptr},
        {"a document element differing in case", "<ProductInfo></ProductInfo>", false, nullptr},
        {"a child differing in case", "<productinfo><Product/></productinfo>", false, nullptr},
        {"malformed XML", "<productinfo><product></productinfo>", false, nullptr},
        {"an empty document", "", false, nullptr},
        {"product as the document element",
         "<product><productid>33307.00.10.5</productid><version>3.2</version></product>", true,
         [](const UpdateListXML& l) {
             ASSERT_EQ(l.ProductCount(), 1);
             EXPECT_EQ(Str(l.Product(0)->productid), "33307.00.10.5");
             EXPECT_EQ(Version(l.Product(0)), "00003.00002.00000.00000");
         }},
        // The state follows the tags alone: productinfo inside product closes to state 0, and
        // the end of product then finds nothing open.
        {"productinfo nested in product", "<product><productinfo></productinfo></product>", false, nullptr},
        {"a namespaced document element",
         "<bw:productinfo xmlns:bw=\"urn:brindlework:updates\"><bw:product><bw:productid>7</bw:productid>"
         "</bw:product></bw:productinfo>",
         true, [](const UpdateListXML& l) {
             // The bw: prefix makes no difference: elements are recognised by their local names.
             // The next row shows the same for a default namespace.
             ASSERT_EQ(l.ProductCount(), 1);
             EXPECT_EQ(Str(l.Product(0)->productid), "7");
         }},
        {"a default namespace", "<productinfo xmlns=\"urn:x\"><product><name>N</name></product></productinfo>", true,
         [](const UpdateListXML& l) {
             ASSERT_EQ(l.ProductCount(), 1);
             EXPECT_EQ(Str(l.Product(0)->name), "N");
         }},
        {"feature languages",
         InProduct("<feature language=\"de\">a</feature><feature language=\"DE\">b</feature>"
                   "<feature language=\"xx\">c</feature><feature>d</feature><feature language=\"en\">e</feature>"),
         true,
         [](const UpdateListXML& l) {
             const UPDT_XMLPRODUCT* p = l.Product(0);
             ASSERT_EQ(p->features.GetCount(), 5);
             EXPECT_EQ(Feature(p, 0)->language, STRRES_LANG_GERMAN);
             // Language codes are matched with regard to case, so "DE" ends up as -1, just like
             // the unknown "xx" and the missing attribute. None of them makes the list fail.
             EXPECT_EQ(Feature(p, 1)->language, -1);
             EXPECT_EQ(Feature(p, 2)->language, -1);
             EXPECT_EQ(Feature(p, 3)->language, -1);
             EXPECT_EQ(Feature(p, 4)->language, STRRES_LANG_ENGLISH);
             EXPECT_EQ(Str(Feature(p, 4)->text), "e");
         }},
        {"version 2.10", VersionList("2.10"), true,
         [](const UpdateListXML& l) { EXPECT_EQ(Version(l.Product(0)), "00002.00010.00000.00000"); }},
        {"version in full form", VersionList("00003.00001.00002.00000"), true,
         [](const UpdateListXML& l) { EXPECT_EQ(Version(l.Product(0)), "00003.00001.00002.00000"); }},
        {"version 3.1.2", VersionList("3.1.2"), true,
         [](const UpdateListXML& l) { EXPECT_EQ(Version(l.Product(0)), "00003.00001.00002.00000"); }},
        // A signed or over-long group would otherwise read as a version newer than any.
        {"version -1.0.0.0", VersionList("-1.0.0.0"), true,
         [](const UpdateListXML& l) { EXPECT_EQ(Version(l.Product(0)), "00000.00000.00000.00000"); }},
        {"version 123456.1.1.1", VersionList("123456.1.1.1"), true,
         [](const UpdateListXML& l) { EXPECT_EQ(Version(l.Product(0)), "00000.00000.00000.00000"); }},
        {"version 3.+1", VersionList("3.+1"), true,
         [](const UpdateListXML& l) { EXPECT_EQ(Version(l.Product(0)), "00000.00000.00000.00000"); }},
        {"two url elements", InProduct("<url>http://a.example/1</url><url>http://a.example/2</url>"), true,
         [](const UpdateListXML& l) { EXPECT_EQ(Str(l.Product(0)->url), "http://a.example/2"); }},
        {"a product's element before any product",
         "<productinfo><productid>33307.00.10.5</productid><url>x</url><product/></productinfo>", true,
         [](const UpdateListXML& l) {
             ASSERT_EQ(l.ProductCount(), 1);
             // The early productid and url are dropped without refusing the list, and they are not
             // carried into the product that opens later: its fields stay null, not empty.
             EXPECT_EQ(l.Product(0)->productid, nullptr);
             EXPECT_EQ(l.Product(0)->url, nullptr);
         }},
        {"comments and CDATA inside url and feature",
         InProduct("<url>https://dl.example/<!-- mirror -->quillbox<![CDATA[-3.2]]>.deb</url>"
                   "<feature>New<!-- x --> in <![CDATA[<3.2>]]>: speed</feature>"),
         true,
         [](const UpdateListXML& l) {
             const UPDT_XMLPRODUCT* p = l.Product(0);
             EXPECT_EQ(Str(p->url), "https://dl.example/quillbox-3.2.deb");
             ASSERT_EQ(p->features.GetCount(), 1);
             EXPECT_EQ(Str(Feature(p, 0)->text), "New in <3.2>: speed");
         }},
        {"leaf texts are trimmed", InProduct("<productid>\n   33307.00.10.5\n  </productid><version> 3.2 </version>"),
         true,
         [](const UpdateListXML& l) {
             EXPECT_EQ(Str(l.Product(0)->productid), "33307.00.10.5");
             EXPECT_EQ(Version(l.Product(0)), "00003.00002.00000.00000");
         }},
        {"Latin-1 and UTF-8 fields",
         InProduct("<name>Caf\xc3\xa9</name><date>M\xc3\xa4rz</date>"), true,
         [](const UpdateListXML& l) {
             // The name is converted to Latin-1, so the two bytes C3 A9 become the single byte E9,
             // while the date on the next line keeps its UTF-8 bytes. Code that shows these fields
             // has to decode each in its own way.
             EXPECT_EQ(Str(l.Product(0)->name), "Caf\xe9");
             EXPECT_EQ(Str(l.Product(0)->date), "M\xc3\xa4rz");
         }},
    };
    for (const ParseRow& row : rows) {
        SCOPED_TRACE(row.what);
        Parsed parsed;
        Parse(row.xml, parsed);
        EXPECT_EQ(parsed.ok, row.ok);
        // The second condition is needed because calling an empty std::function throws. The first
        // keeps a check from reading the list of a parse that failed; the mismatch has already
        // been reported above.
        if (parsed.ok && row.check)
            row.check(parsed.list);
    }
}

// A list whose text is beyond every reasonable size: an internal entity expanded 20,000
// times (a 160 KB file), a million characters of text in all, and one over-long feature.  Each
// is refused, and the reader stops at the bound instead of expanding and keeping it all.
TEST(UpdateList, TextBeyondItsBoundsRefusesTheList)
{
    // The document stays small while its expansion is huge: each reference takes 8 bytes with its
    // two spaces, about 160,000 bytes in all, but stands for 4,002 characters, so the one feature
    // would grow to some 80 million.
    QByteArray entityList = "<?xml version=\"1.0\"?>\n<!DOCTYPE productinfo [\n<!ENTITY word \"" +
                            QByteArray(4000, 'w') + "\">\n]>\n<productinfo><product><productid>33307.00.10.5"
                                                     "</productid><version>4.0</version><feature>";
    for (int i = 0; i < 20000; ++i)
        entityList += "&word;  ";
    entityList += "</feature></product></productinfo>";
    ASSERT_GT(entityList.size(), 150000);

    // Each feature stays below the 65,536 characters allowed to one element, so it is the sum, 20
    // * 60,000 = 1,200,000, that has to cause the refusal.
    QByteArray manyTexts = "<productinfo>";
    for (int i = 0; i < 20; ++i)
        manyTexts += "<product><feature>" + QByteArray(60000, 'f') + "</feature></product>";
    manyTexts += "</productinfo>";

    const auto feature = [](int size) {
        return InProduct("<productid>33307.00.10.5</productid><feature>" + QByteArray(size, 'n') + "</feature>");
    };
    // The last two rows fix the edge: a text of exactly UPDT_MAX_ELEMENT_TEXT characters is
    // accepted, and one more refuses the whole list instead of cutting the text.
    const struct {
        const char* what;
        QByteArray xml;
        bool ok;
    } rows[] = {
        {"an entity expanded 20,000 times", entityList, false},
        {"twenty features of 60,000 characters", manyTexts, false},
        {"a feature of 900,000 characters", feature(900000), false},
        {"a feature of 65,537 characters", feature(UPDT_MAX_ELEMENT_TEXT + 1), false},
        {"a feature of 65,536 characters", feature(UPDT_MAX_ELEMENT_TEXT), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Parsed parsed;
        Parse(row.xml, parsed);
        EXPECT_EQ(parsed.ok, row.ok);
        // Ties the refusal to the amount of text. Without this, a row that failed only because its
        // XML was malformed would pass as well.
        EXPECT_EQ(parsed.list.TooMuchText(), !row.ok);
        // Stopped at the bound: what was handed over is the bound and at most one piece more.
        EXPECT_LE(parsed.list.TextSeen(), UPDT_MAX_LIST_TEXT + 2 * UPDT_MAX_ELEMENT_TEXT);
        if (row.ok) {
            ASSERT_EQ(parsed.list.ProductCount(), 1);
            ASSERT_EQ(parsed.list.Product(0)->features.GetCount(), 1);
            // The longest accepted text must arrive at full length, so a reader that silently
            // shortened it would fail here.
            EXPECT_EQ(strlen(Feature(parsed.list.Product(0), 0)->text), size_t(UPDT_MAX_ELEMENT_TEXT));
        }
    }
}

// The decision on a list; the update dialog's own tests show its messages row by row.
TEST(UpdateList, DecisionPicksTheFirstOwnEntryAndTheLastFeatureOfTheLanguage)
{
    Parsed list;
    Parse("<productinfo>"
          "<product><productid>33307.00.10.5</productid><version>3.2</version>"
          "<feature language=\"de\">neu</feature><feature>all</feature><feature language=\"en\">new</feature>"
          "<feature language=\"fr\">nouveau</feature></product>"
          "<product><productid>33307.00.10.5</productid><version>9.0</version><feature>later</feature></product>"
          "</productinfo>",
          list);
    ASSERT_TRUE(list.ok);
    const u16 own[4] = {3, 1, 1, 0};
    int asked = 0;
    // Stands in for the stored choice of the user: it counts the questions and answers yes only
    // for 3.2 in its padded form, the form in which the decision must pass the version.
    auto suppressed = [&](const QString& version) {
        ++asked;
        return version == "00003.00002.00000.00000";
    };
    UPDT_DECISION d = UPDT_Decide(list.list, "33307.00.10.5", own, STRRES_LANG_ENGLISH, true, suppressed);
    EXPECT_EQ(d.result, UPDT_OFFER);
    ASSERT_NE(d.feature, nullptr);
    // A feature fits if it has the wanted language or none, and the last one that fits wins. For
    // English these are "all" and then "new"; "nouveau" comes later but is marked French.
    EXPECT_EQ(Str(d.feature->text), "new");
    // Compared as pointers: the decision refers to the list's own product and copies nothing, so
    // the list must outlive it. The first entry is taken although the second, 9.0, is newer.
    EXPECT_EQ(d.product, list.list.Product(0));
    EXPECT_EQ(asked, 0);  // an explicit check offers a suppressed version too
    d = UPDT_Decide(list.list, "33307.00.10.5", own, STRRES_LANG_GERMAN, true, suppressed);
    // For German "neu" and "all" both fit, and "all" wins because it comes later: an exact
    // language match has no precedence over a feature without a language.
    EXPECT_EQ(Str(d.feature->text), "all");
    d = UPDT_Decide(list.list, "33307.00.10.5", own, STRRES_LANG_ENGLISH, false, suppressed);
    EXPECT_EQ(d.result, UPDT_SUPPRESSED);
    // Still one, since neither explicit check asked; the automatic check asked exactly once.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(UPDT_Decide(list.list, "33307.00.39.5", own, STRRES_LANG_ENGLISH, true, suppressed).result,
              UPDT_NOPRODUCT);
    const u16 newer[4] = {3, 2, 0, 7};
    EXPECT_EQ(UPDT_Decide(list.list, "33307.00.10.5", newer, STRRES_LANG_ENGLISH, true, suppressed).result,
              UPDT_NOTNEWER);
}

TEST(UpdateList, ProductIdentifierAndVersionTexts)
{
    const u16 id[4] = {33307, 0, 10, 5};
    EXPECT_EQ(UPDT_ProductIdText(id, false, STRRES_LANG_GERMAN), "33307.00.10.5");
    // The flag replaces the third group, 10, by 39 and leaves the others alone. The second group
    // is padded to two digits in both forms.
    EXPECT_EQ(UPDT_ProductIdText(id, true, STRRES_LANG_GERMAN), "33307.00.39.5");
    const u32 v[4] = {3, 1, 1, 0};
    EXPECT_EQ(UPDT_VersionText(v), "00003.00001.00001.00000");
}

TEST(UpdateAddresses, FileNamesFromAnAddressArePlainNamesOrIndexHtml)
{
    // Only the last path segment counts, and a name that is refused becomes index.html instead of
    // being repaired. An escape gives no way round: "%2E%2E" ends like "..", and escaped slashes,
    // backslashes and NULs are refused, while the harmless "%75" simply reads as "u". A query
    // plays no part, so "get?file=../../x" gives "get".
    const struct {
        const char* address;
        const char* name;
    } rows[] = {
        {"http://h.example/pub/quillbox-3.2.0_amd64.deb", "quillbox-3.2.0_amd64.deb"},
        {"http://h.example/pub/", "index.html"},
        {"http://h.example", "index.html"},
        {"http://h.example/..", "index.html"},
        {"http://h.example/%2E%2E", "index.html"},
        {"http://h.example/a%2Fb", "index.html"},
        {"http://h.example/a%5Cb", "index.html"},
        {"http://h.example/x%00.deb", "index.html"},
        {"http://h.example/.hidden", "index.html"},
        {"http://h.example/a%20b.deb", "index.html"},
        {"http://h.example/q%75illbox.deb", "quillbox.deb"},
        {"http://h.example/get?file=../../x", "get"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(UPD_FileName(QUrl(row.address)), row.name) << row.address;
    EXPECT_EQ(UPD_FileName(QUrl("http://h.example/" + QString(255, 'a'))), QString(255, 'a'));
    // 255 characters is the longest name accepted; a longer one falls back to index.html and is
    // not cut to fit.
    EXPECT_EQ(UPD_FileName(QUrl("http://h.example/" + QString(256, 'a'))), "index.html");
}

// UPD_RedirectRefusal returns the reason for a refusal, so an empty string means the redirect may
// be followed. UPD_NextListAllowed gives a plain bool.
TEST(UpdateAddresses, RedirectAndNextListRules)
{
    const QUrl http("http://lists.example/a.xml");
    const QUrl https("https://lists.example/a.xml");
    EXPECT_TRUE(UPD_RedirectRefusal(http, QUrl("https://other.example/b"), 0).isEmpty());
    EXPECT_TRUE(UPD_RedirectRefusal(http, QUrl("http://other.example/b"), 4).isEmpty());
    // The same address passes with a count of 4 and is refused at 5, so the count alone makes the
    // difference.
    EXPECT_FALSE(UPD_RedirectRefusal(http, QUrl("http://other.example/b"), 5).isEmpty());
    // Leaving https for http is refused even on the same host; the next line differs only in its
    // scheme and passes.
    EXPECT_FALSE(UPD_RedirectRefusal(https, QUrl("http://lists.example/b"), 0).isEmpty());
    EXPECT_TRUE(UPD_RedirectRefusal(https, QUrl("https://lists.example/b"), 0).isEmpty());
    // The count is 0 and the start is plain http, so the target itself must be the reason: a
    // scheme other than http or https, or no host.
    for (const char* bad : {"ftp://lists.example/b", "file:///etc/passwd", "data:text/plain,x", "http:///nohost"})
        EXPECT_FALSE(UPD_RedirectRefusal(http, QUrl(bad), 0).isEmpty()) << bad;

    // From an http list, another http address is allowed only on the same host, compared without
    // regard to case. An https address may name a different host, and other schemes are refused
    // even on the same one.
    EXPECT_TRUE(UPD_NextListAllowed(http, QUrl("http://LISTS.example/next.xml")));
    EXPECT_FALSE(UPD_NextListAllowed(http, QUrl("http://other.example/next.xml")));
    EXPECT_TRUE(UPD_NextListAllowed(http, QUrl("https://other.example/next.xml")));
    EXPECT_FALSE(UPD_NextListAllowed(http, QUrl("ftp://lists.example/next.xml")));
    EXPECT_FALSE(UPD_NextListAllowed(http, QUrl("file:///tmp/next.xml")));
}

}  // namespace
