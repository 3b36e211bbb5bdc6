// The message tables, the language table and the message-box functions.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "box_recorder.h"
#include "strres.h"

namespace {

// Collects the printf conversions and the %0 to %9 markers of a text in order, width and length
// included: "%s%d%s" gives three entries, "%08x" gives one. A percent sign followed by a blank
// matches neither form, so "30% password" adds nothing.
std::vector<std::string> placeholders(const std::string& text)
{
    static const std::regex re("%(?:[-+#0]*[0-9]*(?:\\.[0-9]+)?(?:l|ll|h)?[sdiuxXcfp]|[0-9])");
    std::vector<std::string> out;
    // Escaped percent signs go first; otherwise the second half of "%%s" would count as a
    // placeholder.
    std::string t = std::regex_replace(text, std::regex("%%"), "");
    // The iterator refers to the characters of t, so t has to be a named string that outlives the
    // loop.
    for (auto it = std::sregex_iterator(t.begin(), t.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back(it->str());
    return out;
}

// Counts up to the closing row, the first one whose text is null, and does not include it. A table
// without such a row would be read past its end.
size_t rows(const STRRES_RESOURCE* table)
{
    size_t n = 0;
    while (table[n].text)
        ++n;
    return n;
}

}  // namespace

TEST(MessageTables, SameIdsInAscendingOrderAndSamePlaceholders)
{
    // Both counts are fatal checks because the loop below indexes 311 rows of each table.
    ASSERT_EQ(rows(STRRES_oEnglish), 311u);
    ASSERT_EQ(rows(STRRES_oGerman), 311u);
    EXPECT_EQ(STRRES_oEnglish[311].id, 0u);
    EXPECT_EQ(STRRES_oGerman[311].id, 0u);
    for (size_t i = 0; i < 311; ++i) {
        SCOPED_TRACE(STRRES_oEnglish[i].id);
        EXPECT_EQ(STRRES_oEnglish[i].id, STRRES_oGerman[i].id);
        EXPECT_GE(STRRES_oEnglish[i].id, 500u);
        EXPECT_LE(STRRES_oEnglish[i].id, 848u);
        // Row 0 has no predecessor. Strictly ascending ids also rule out duplicates, and since the
        // German ids equal the English ones, the order holds for both tables.
        if (i > 0) {
            EXPECT_LT(STRRES_oEnglish[i - 1].id, STRRES_oEnglish[i].id);
        }
        // The same arguments are filled in whichever table is active, so a translation has to keep
        // type and order: %s and %d swapped would misread them.
        EXPECT_EQ(placeholders(STRRES_oEnglish[i].text), placeholders(STRRES_oGerman[i].text));
    }
    // Ids 500 to 848 span 349 numbers, but there are 311 rows, so 38 ids are gaps. An id therefore
    // cannot be turned into a row index by subtracting 500.
    EXPECT_EQ(STRRES_oEnglish[0].id, 500u);
    EXPECT_EQ(STRRES_oEnglish[310].id, 848u);
}

TEST(MessageTables, CatalogueDetails)
{
    struct Row {
        u32 id;
        const char* english;  // null: only checked to exist
        const char* german;   // null: any translation
    };
    // Texts are compared byte for byte, spelling included. Literals such as "\xC3\xB6" "ffnen" are
    // split because a hex escape takes every hex digit that follows, and the two f would become
    // part of it.
    const Row table[] = {
        {500, "Quillbox Information", "Quillbox Information"},
        {505, "Abort", "Abbruch"},
        {507, "Can't load the database.", "Kann die Datenbank nicht laden."},
        {509, "Comma seperated values (*.csv *.CSV);; All files (*.*)",
         "Trennzeichen Textdateien (*.csv *.CSV);; Alle Dateien (*.*)"},
        {520, "Open Database File", "Datenbank \xC3\xB6" "ffnen"},
        {523, nullptr, "Quillbox Dateien (*.qbd *.QBD);; Alle Dateien (*.*)"},
        {524, nullptr, "Quillbox Import Einstellungen (*.qbo *.QBO);; Alle Dateien (*.*)"},
        {525, "Records in base: %lu", "Anzahl Datens\xC3\xA4tze: %lu"},
        {536, "Chars left: %s%d%s", "Verbleibende Zeichen: %s%d%s"},
        {585, "Save Database File", "Save Database File"},
        {715, nullptr, "Ger\xC3\xA4te ID:\t\t%08x\nGer\xC3\xA4te Name:\t%s\nKommentar:\t%s"},
        {724, "Some or all necessary paths could not be created! This can be an issue of missing permissions on "
              "some of your folders you should own. Some functionality of Quillbox might not work correctly.",
         nullptr},
        {815, "Name:", "Name:"},
        {831, "Welcome to %1. No database open.", "Willkommen zu %1. Keine Datenbank ge\xC3\xB6" "ffnet."},
        {844, "import", "import"},
        {848, "The database %s already exists! Overwrite?", nullptr},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.id);
        const char* en = STRRES_GetStringResource(r.id, STRRES_oEnglish);
        const char* de = STRRES_GetStringResource(r.id, STRRES_oGerman);
        // For a column that is null in the row, this existence check is the whole test.
        ASSERT_NE(en, nullptr);
        ASSERT_NE(de, nullptr);
        if (r.english) {
            EXPECT_STREQ(en, r.english);
        }
        if (r.german) {
            EXPECT_STREQ(de, r.german);
        }
    }
    // Texts that end with a blank keep it, in both tables.
    for (u32 id : {502u, 503u, 804u, 808u}) {
        SCOPED_TRACE(id);
        std::string en = STRRES_GetStringResource(id, STRRES_oEnglish);
        std::string de = STRRES_GetStringResource(id, STRRES_oGerman);
        EXPECT_EQ(en.back(), ' ');
        EXPECT_EQ(de.back(), ' ');
    }
    // Ids that are not in the catalogue.
    for (u32 id : {499u, 567u, 795u, 798u, 799u, 800u, 801u, 849u})
        EXPECT_EQ(STRRES_GetStringResource(id, STRRES_oEnglish), nullptr) << id;
    // Every German text but the few kept in English is translated.
    int same = 0;
    // Both tables are walked with one index, which relies on their having the same rows. The
    // comparison adds 1 for each identical pair, such as 500, 585, 815 and 844 above.
    for (size_t i = 0; STRRES_oEnglish[i].text; ++i)
        same += strcmp(STRRES_oEnglish[i].text, STRRES_oGerman[i].text) == 0;
    EXPECT_LE(same, 12);
}

TEST(MessageTables, Lookups)
{
    EXPECT_EQ(STRRES_GetIDFromString(STRRES_oEnglish, "Abort"), 505u);
    // The lookup is case-sensitive, and a miss is 0xFFFFFFFF rather than 0.
    EXPECT_EQ(STRRES_GetIDFromString(STRRES_oEnglish, "abort"), 0xFFFFFFFFu);
    // The option has a %s of its own that must come out unchanged, so it has to be inserted as
    // plain text. The result is a new array that the caller frees with delete[].
    char* filled = STRRES_GetStringResourceWithOption(848, STRRES_oEnglish, "a%sb.qbd");
    EXPECT_STREQ(filled, "The database a%sb.qbd already exists! Overwrite?");
    delete[] filled;
    // Without an option the placeholder stays visible, and the result is still a separate array to
    // free.
    char* plain = STRRES_GetStringResourceWithOption(848, STRRES_oEnglish, nullptr);
    EXPECT_STREQ(plain, "The database %s already exists! Overwrite?");
    delete[] plain;
    // An unknown id gives null even with an option, so there is nothing to free.
    EXPECT_EQ(STRRES_GetStringResourceWithOption(567, STRRES_oEnglish, "x"), nullptr);
    // The text holds %lu, and variable arguments are not converted, so the value has to be an
    // unsigned long.
    char* counted = STRRES_GetStringResourceVAList(525, STRRES_oEnglish, 42ul);
    EXPECT_STREQ(counted, "Records in base: 42");
    delete[] counted;
}

TEST(LanguageTable, RowsAndLookups)
{
    int n = 0;
    while (STRRES_oLanguage[n].name) {
        // Each id equals its row number, which lets a language id serve as an index into the
        // table.
        EXPECT_EQ(STRRES_oLanguage[n].id, u32(n));
        ++n;
    }
    EXPECT_EQ(n, 139);
    // The closing row carries 0xFFFFFFFF here, while the message tables close with id 0.
    EXPECT_EQ(STRRES_oLanguage[139].id, 0xFFFFFFFFu);
    EXPECT_STREQ(STRRES_oLanguage[52].name, "Inupiak");
    EXPECT_STREQ(STRRES_oLanguage[53].name, "Inuktitut (Eskimo)");
    EXPECT_EQ(STRRES_GetLanguage("de"), 39);
    EXPECT_EQ(STRRES_GetLanguage("en"), 29);
    // Codes are matched case-sensitively, and an unknown one gives -1.
    EXPECT_EQ(STRRES_GetLanguage("DE"), -1);
    EXPECT_EQ(STRRES_GetLanguage("zu"), 138);
    EXPECT_STREQ(STRRES_GetReadableLanguage(39), "de");
    // 139 is the closing row, one past the last language, 138.
    EXPECT_EQ(STRRES_GetReadableLanguage(139), nullptr);
    // -1, the value a failed code lookup returns, still has a long name to show.
    EXPECT_STREQ(STRRES_GetReadableLanguageLong(-1), "--default--");
    EXPECT_STREQ(STRRES_GetReadableLanguageLong(0), "(Afan) Oromo");
    EXPECT_EQ(STRRES_GetReadableLanguageLong(139), nullptr);
}

TEST(LanguageTable, SetLocaleSwitchesOnlyEnglishAndGerman)
{
    STRRES_SetLocale(35);  // French: no table of its own
    // Table, code and number have to agree afterwards: the requested 35 shows up in none of them.
    EXPECT_EQ(STRRES_Global, STRRES_oEnglish);
    EXPECT_STREQ(STRRES_Language, "en");
    EXPECT_EQ(STRRES_nLanguage, 29);
    STRRES_SetLocale(39);
    EXPECT_EQ(STRRES_Global, STRRES_oGerman);
    EXPECT_STREQ(STRRES_Language, "de");
    EXPECT_EQ(STRRES_nLanguage, 39);
    // The locale is global, so the test ends in English, whose texts the message-box tests
    // compare.
    STRRES_SetLocale(29);
    EXPECT_EQ(STRRES_Global, STRRES_oEnglish);
    EXPECT_STREQ(STRRES_Language, "en");
}

TEST(MessageBoxes, UnknownIdShowsNothing)
{
    // 567 is a gap in the catalogue. The result 0 means that no box was shown, and the empty log
    // below confirms it.
    EXPECT_EQ(OSAL_Report(STRRES_Global, 567, nullptr, 0x403), 0u);
    EXPECT_EQ(OSAL_Query(STRRES_Global, 0, nullptr, 0x14004), 0u);
    EXPECT_EQ(OSAL_Query(STRRES_Global, 1, nullptr, 0x14004), 0u);
    EXPECT_TRUE(qbtest::boxes().log().empty());
}

TEST(MessageBoxes, ArgumentFillsTheFirstPlaceholderAndIsNeverAFormat)
{
    auto& b = qbtest::boxes();
    // Both answers are for the same id and are handed out in the order given: Yes to the first
    // query, No to the second.
    b.expect(848, OSAL_BTN_YES);
    b.expect(848, OSAL_BTN_NO);
    EXPECT_EQ(OSAL_Query(STRRES_Global, 848, "100% %s %n.qbd", 0x14004), OSAL_BTN_YES);
    EXPECT_EQ(OSAL_Query(STRRES_Global, 848, nullptr, 0x14004), OSAL_BTN_NO);
    auto log = b.log();
    ASSERT_EQ(log.size(), 2u);
    // The one %s of the message takes the whole argument, whose own %s and %n stay as text. Used
    // as a format, the %n would write to memory.
    EXPECT_EQ(log[0].text, "The database 100% %s %n.qbd already exists! Overwrite?");
    EXPECT_TRUE(log[0].hasArgument);
    EXPECT_EQ(log[0].argument, "100% %s %n.qbd");
    EXPECT_EQ(log[0].flags, 0x14004u);
    EXPECT_EQ(log[1].text, "The database %s already exists! Overwrite?");
    EXPECT_FALSE(log[1].hasArgument);
    // The texts with a stray percent sign are shown as they stand.
    b.expect(521);
    OSAL_Report(STRRES_Global, 521, "x", 0x401);
    // As a format, "% p" would be a valid conversion with a blank flag and would swallow part of
    // the text. The log is fetched again because the one above is a copy from before this box.
    EXPECT_NE(b.log().back().text.find("Minimum 30% password quality"), std::string::npos);
}

TEST(MessageBoxes, EscapeButtons)
{
    // 0x14004 and 0x14000 differ in one bit and give the same button, as do 0x403 and 0x3, so
    // neither of those bits affects the result.
    EXPECT_EQ(OSAL_EscapeButton(0x14004), OSAL_BTN_NO);
    EXPECT_EQ(OSAL_EscapeButton(0x14000), OSAL_BTN_NO);
    EXPECT_EQ(OSAL_EscapeButton(0x400402), OSAL_BTN_CANCEL);
    EXPECT_EQ(OSAL_EscapeButton(0x403), OSAL_BTN_OK);
    EXPECT_EQ(OSAL_EscapeButton(0x3), OSAL_BTN_OK);
}

TEST(MessageBoxes, WithoutPresenterABoxAnswersWithItsEscapeButton)
{
    // The presenter is global. It is put back at the end so that later tests reach the recorder
    // again, and the checks between are non-fatal so that this happens even if one fails.
    OSAL_PRESENTER saved = OSAL_GetPresenter();
    OSAL_SetPresenter(nullptr);
    // With nobody to ask, the flags alone decide, with the same results as in the escape-button
    // test.
    EXPECT_EQ(OSAL_Query(STRRES_Global, 501, nullptr, 0x14004), OSAL_BTN_NO);
    EXPECT_EQ(OSAL_Query(STRRES_Global, 501, nullptr, 0x400402), OSAL_BTN_CANCEL);
    EXPECT_EQ(OSAL_Report(STRRES_Global, 507, nullptr, 0x403), OSAL_BTN_OK);
    OSAL_SetPresenter(saved);
}
