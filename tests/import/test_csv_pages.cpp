// The pages of the CSV wizards: the options with their rules and kept values, and the
// fields page on tiny fixture files.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTranslator>
#include <QTreeView>
#include <string>
#include <vector>

#include "box_recorder.h"
#include "enc.h"
#include "fake_viewer.h"
#include "fieldtype.h"
#include "help.h"
#include "passtype.h"
#include "csvdrive.h"
#include "test_env.h"

namespace {

using csvtest::PageOf;

// The values the units hold when the program starts, taken before any test runs.
const char kStartSeparatorI = CSVI_cSeparator;
// The wizards write each choice straight into these globals and no fixture puts them back, so a
// test that read them later could find the values of an earlier test. Copying them during static
// initialization relies on the globals having constant initializers, because the order of dynamic
// initialization between source files is not fixed.
const unsigned kStartRuleI = CSVI_nLineBreak;
const unsigned kStartOverLongI = CSVI_nIMP255;
const unsigned kStartEncodingI = CSVI_nEncoding;
const char kStartSeparatorE = CSVE_cSeparator;
const unsigned kStartRuleE = CSVE_nLineBreak;
const unsigned kStartEncodingE = CSVE_nEncoding;

// QIcon has no comparison of its own, so icons are rendered at one fixed size and compared as
// pixels.
QImage ImageOf(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }

// Gives each test a temporary folder of its own and points the global folder settings at it. The
// kept values of the wizards are not reset, so a test has to set the options it depends on or
// check only what a new wizard sets itself.
class Folder : public ::testing::Test {
protected:
    void SetUp() override { csvtest::UseFolders(dir.path()); }
    qbtest::TempDir dir;
};

// Reads the button and not the page's isComplete, so it also shows whether the page told the
// wizard that its state changed.
bool NextEnabled(QWizard& w) { return w.button(QWizard::NextButton)->isEnabled(); }

// ---- the wizards ------------------------------------------------------------------------------------

struct PageText {
    int id;
    u32 title;
    u32 subTitle;  // 0: none
    // The expected nextId; -1 marks the final page.
    int next;
};

// Compares a wizard with a table of its pages. The table must not be empty, must start with page 0
// and must end with the finish page, because pages.back() picks the second page checked for a
// watermark. A failed ASSERT leaves only this function, and the calling test goes on.
void ExpectPages(QWizard& w, const std::vector<PageText>& pages, u32 windowTitle)
{
    EXPECT_EQ(w.pageIds().size(), static_cast<int>(pages.size()));
    EXPECT_EQ(w.startId(), 0);
    EXPECT_EQ(w.wizardStyle(), QWizard::ModernStyle);
    EXPECT_TRUE(w.testOption(QWizard::HaveHelpButton));
    EXPECT_FALSE(w.pixmap(QWizard::LogoPixmap).isNull());
    EXPECT_EQ(w.windowTitle().toStdString(), STRRES_GetStringResource(windowTitle, STRRES_Global));
    for (const PageText& t : pages) {
        QWizardPage* page = w.page(t.id);
        ASSERT_NE(page, nullptr) << t.id;
        EXPECT_EQ(page->title().toStdString(), STRRES_GetStringResource(t.title, STRRES_Global)) << t.id;
        EXPECT_EQ(page->subTitle().toStdString(), t.subTitle ? STRRES_GetStringResource(t.subTitle, STRRES_Global) : "");
        EXPECT_EQ(page->nextId(), t.next) << t.id;
    }
    // Welcome and finish: the watermark and one word-wrapped text.
    for (int id : {0, pages.back().id}) {
        EXPECT_FALSE(w.page(id)->pixmap(QWizard::WatermarkPixmap).isNull());
        QLabel* text = w.page(id)->findChild<QLabel*>();
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->wordWrap());
    }
}

TEST_F(Folder, TheWizardsAreBuiltPageByPageAndOpenTheirHelp)
{
    CImportCSV in(nullptr);
    ExpectPages(in, {{0, 744, 0, 1}, {1, 731, 730, 2}, {2, 733, 732, 3}, {3, 735, 734, 4}, {4, 739, 738, 5},
                     {5, 697, 0, -1}},
                741);
    EXPECT_EQ(PageOf<QWizardPage>(in, 0)->findChild<QLabel*>()->text().toStdString(),
              STRRES_GetStringResource(743, STRRES_Global));
    CExportCSV out(nullptr);
    ExpectPages(out, {{0, 710, 0, 1}, {1, 700, 699, 2}, {2, 702, 701, 3}, {3, 705, 704, 4}, {4, 697, 0, -1}}, 707);
    EXPECT_EQ(PageOf<QWizardPage>(out, 4)->findChild<QLabel*>()->text().toStdString(),
              STRRES_GetStringResource(706, STRRES_Global));

    // Help opens the wizard's page of the help collection.
    qbtest::FakeHelpViewer viewer;
    GLB_oHelp.SetViewer(viewer.path());
    // The wizard has to be shown for its help button to be clicked as a user would; the export
    // wizard further down is asked through ShowHelp and stays hidden.
    in.show();
    in.button(QWizard::HelpButton)->click();
    out.ShowHelp();
    const QStringList log = viewer.log(6);
    ASSERT_EQ(log.size(), 6) << log.join("|").toStdString();
    // The first request starts the viewer with the page among its arguments, while the second
    // reaches the running viewer as a setSource command on its input. Swapping the two requests
    // would swap these forms.
    EXPECT_EQ(log[4], "arg:qthelp://com.brindlework.quillbox.300/doc/en/csvimport.html");
    EXPECT_EQ(log[5], "in:setSource qthelp://com.brindlework.quillbox.300/doc/en/csvexport.html");
    // GLB_oHelp outlives the fake viewer, so its path is taken back before the viewer goes out of
    // scope.
    GLB_oHelp.SetViewer(QString());
}

// ---- import options ------------------------------------------------------------------------------

TEST_F(Folder, ImportOptionsStartWithTheDefaultsAndKeepTabApart)
{
    EXPECT_EQ(kStartSeparatorI, ';');
    EXPECT_EQ(kStartRuleI, 0u);
    EXPECT_EQ(kStartOverLongI, 0u);
    // The encoding is an index into ENC_EncoderNames; 16 is the last of its 17 entries, the UTF-8
    // one.
    EXPECT_EQ(kStartEncodingI, 16u);

    CImportCSV w(nullptr);
    // QWizard enters its start page when it is shown. Before that the current id is -1 and next()
    // leads nowhere, so the two steps to the options page need this call.
    w.show();
    w.next();
    w.next();
    ASSERT_EQ(w.currentId(), 2);
    CCSVIOptions* p = PageOf<CCSVIOptions>(w, 2);
    EXPECT_TRUE(p->IDCSemicolon->isChecked());
    EXPECT_TRUE(p->IDCDont->isChecked());
    EXPECT_FALSE(p->IDCCharacter->isEnabled());
    EXPECT_FALSE(p->IDCHexValue->isEnabled());
    EXPECT_TRUE(p->IDCTablulator->isEnabled());
    EXPECT_TRUE(p->IDCByTab->isEnabled());
    ASSERT_EQ(p->IDCEncoding->count(), 17);
    // The combo box index is stored as the encoding, so the items must stand in the same order as
    // the table.
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(p->IDCEncoding->itemText(i).toStdString(), ENC_EncoderNames[i].name);
    EXPECT_EQ(p->IDCEncoding->currentText().toStdString(), "UTF-8 UNICODE");
    EXPECT_EQ(CSVI_nEncoding, 16u);
    p->IDCEncoding->setCurrentIndex(3);
    // The choice reaches the global at once, without leaving the page.
    EXPECT_EQ(CSVI_nEncoding, 3u);
    EXPECT_TRUE(NextEnabled(w));

    // The tab rule takes the TAB away from the separators, and back.
    p->IDCByTab->setChecked(true);
    EXPECT_EQ(CSVI_nLineBreak, 2u);
    EXPECT_FALSE(p->IDCTablulator->isEnabled());
    // setChecked also works on a disabled button, which lets the test force the clash. The later
    // choice wins: the separator becomes TAB, and the rule falls back from 2 to 1, the space.
    p->IDCTablulator->setChecked(true);  // what the form no longer offers
    EXPECT_EQ(CSVI_cSeparator, '\t');
    EXPECT_EQ(CSVI_nLineBreak, 1u);
    EXPECT_TRUE(p->IDCBySpace->isChecked());
    EXPECT_FALSE(p->IDCByTab->isEnabled());
    EXPECT_TRUE(p->IDCTablulator->isEnabled());
    // The same clash from the other side: the rule wins now, and the separator falls back to the
    // comma, not to the semicolon that was checked at the start.
    p->IDCByTab->setChecked(true);
    EXPECT_EQ(CSVI_nLineBreak, 2u);
    EXPECT_EQ(CSVI_cSeparator, ',');
    EXPECT_TRUE(p->IDCComma->isChecked());
    EXPECT_TRUE(p->IDCByTab->isEnabled());
    EXPECT_FALSE(p->IDCTablulator->isEnabled());
    p->IDCDont->setChecked(true);
    EXPECT_EQ(CSVI_nLineBreak, 0u);
    EXPECT_TRUE(p->IDCTablulator->isEnabled());
}

struct CodeCase {
    char separator;
    const char* typed;
    // The low byte is the kind of rule, 3 for a typed character, and the next byte is its code: 65
    // is 0x41 and gives 0x4103. Only the low eight bits of the code fit, so 300, which is 0x12C,
    // gives 0x2C03, the same value as 44.
    unsigned rule;
    bool usable;
    // The label shows the character in UTF-8 and then the full number, even where the rule holds
    // only its low byte: 300 reads 0x12c. For the control codes in the table the place of the
    // character stays empty.
    const char* hex;
};

// Shared by both wizards: the typed code, the rule it gives, whether the page lets the user on,
// and the label.
const CodeCase kCodes[] = {
    {';', "65", 0x4103, true, ":= A := 0x41"},
    {';', "124", 0x7C03, true, ":= | := 0x7c"},
    {';', "", 0x0003, false, ":=  := 0x0 (not usable)"},  // no character: never code 0
    {';', "59", 0x3B03, false, ":= ; := 0x3b (not usable)"},  // the separator
    {',', "59", 0x3B03, true, ":= ; := 0x3b"},
    {',', "44", 0x2C03, false, ":= , := 0x2c (not usable)"},
    {'\t', "9", 0x0903, false, ":=  := 0x9 (not usable)"},
    {';', "34", 0x2203, false, ":= \" := 0x22 (not usable)"},  // the quote
    {';', "13", 0x0D03, false, ":=  := 0xd (not usable)"},
    {';', "10", 0x0A03, false, ":=  := 0xa (not usable)"},
    {';', "1", 0x0103, true, ":=  := 0x1"},
    {';', "233", 0xE903, true, ":= \xC3\xA9 := 0xe9"},  // above 127: the Latin-1 character
    {';', "182", 0xB603, true, ":= \xC2\xB6 := 0xb6"},
    {';', "128", 0x8003, true, ":=  := 0x80"},
    {';', "255", 0xFF03, true, ":= \xC3\xBF := 0xff"},
    {';', "256", 0x0003, false, ":= \xC4\x80 := 0x100 (not usable)"},
    {';', "300", 0x2C03, false, ":= \xC4\xAC := 0x12c (not usable)"},
};

// Runs the table on the options page of either wizard, whose widgets have the same names. The two
// references must be bound to the wizard's own globals, so that each check sees the value the last
// click wrote. An argument of another type than CSV_LINEBREAK would bind to a temporary copy and
// stay at its old value.
template <class Page>
void CheckCodes(QWizard& w, Page* p, const char& separator, const CSV_LINEBREAK& rule)
{
    for (const CodeCase& c : kCodes) {
        // The code 59 comes twice in a row, first with the semicolon and then with the comma as
        // separator. The second setText changes nothing and Qt sends no textChanged for it, so the
        // code has to become usable through the change of separator alone.
        csvtest::ChooseSeparator(p->IDCComma, p->IDCSemicolon, p->IDCTablulator, c.separator);
        p->IDCByCharacter->setChecked(true);
        p->IDCCharacter->setText(c.typed);
        EXPECT_EQ(separator, c.separator);
        EXPECT_EQ(rule, c.rule) << c.typed;
        EXPECT_EQ(p->isComplete(), c.usable) << c.typed;
        EXPECT_EQ(NextEnabled(w), c.usable) << c.typed;
        EXPECT_EQ(p->IDCHexValue->text().toStdString(), c.hex) << c.typed;
        EXPECT_TRUE(p->IDCCharacter->isEnabled());
        EXPECT_TRUE(p->IDCHexValue->isEnabled());
    }
    // A separator chosen afterwards can make the code unusable, and another rule usable again.
    csvtest::ChooseSeparator(p->IDCComma, p->IDCSemicolon, p->IDCTablulator, ';');
    // 44 is the comma: usable while the semicolon separates, unusable once the comma does. Under
    // the space rule the typed code no longer counts, so the user may go on although the field
    // still holds 44.
    p->IDCCharacter->setText("44");
    EXPECT_TRUE(NextEnabled(w));
    p->IDCComma->setChecked(true);
    EXPECT_FALSE(NextEnabled(w));
    EXPECT_EQ(p->IDCHexValue->text().toStdString(), ":= , := 0x2c (not usable)");
    p->IDCBySpace->setChecked(true);
    EXPECT_EQ(rule, 1u);
    EXPECT_TRUE(NextEnabled(w));
    EXPECT_FALSE(p->IDCCharacter->isEnabled());

    // Typed key by key through the input mask.
    p->IDCByCharacter->setChecked(true);
    p->IDCCharacter->clear();
    // Typed keys land at the cursor, and with an input mask that need not be the first place after
    // clearing. The two keys then give 65, without blanks from the mask.
    p->IDCCharacter->setCursorPosition(0);
    QTest::keyClicks(p->IDCCharacter, "65");
    EXPECT_EQ(p->IDCCharacter->text().toStdString(), "65");
    EXPECT_EQ(rule, 0x4103u);
    EXPECT_TRUE(NextEnabled(w));
}

TEST_F(Folder, ImportOptionsCheckTheLineBreakCharacter)
{
    CImportCSV w(nullptr);
    w.show();
    w.next();
    w.next();
    CheckCodes(w, PageOf<CCSVIOptions>(w, 2), CSVI_cSeparator, CSVI_nLineBreak);
}

TEST_F(Folder, ASecondImportShowsTheKeptValuesWithTheCharacterSetBackAtUtf8)
{
    {
        CImportCSV w(nullptr);
        // The first wizard is never shown: setting the widgets is enough, because the pages store
        // their values as they change.
        PageOf<CCSVISource>(w, 1)->IDCSource->setText("kept source");
        CCSVIOptions* p = PageOf<CCSVIOptions>(w, 2);
        p->IDCComma->setChecked(true);
        p->IDCByCharacter->setChecked(true);
        p->IDCCharacter->setText("65");
        p->IDCEncoding->setCurrentIndex(15);
        CCSVIDestination* d = PageOf<CCSVIDestination>(w, 4);
        d->IDCFileName->setText("kept target");
        d->IDCSkip->setChecked(true);
        // Cancelling does not discard what was entered; the checks below find it again.
        w.reject();
    }
    // Still 15 after the first wizard is gone. It is the building of the next one that sets the
    // encoding back to 16, while the other options are kept.
    EXPECT_EQ(CSVI_nEncoding, 15u);
    CImportCSV w(nullptr);
    // The bare name typed before comes back completed with the database folder and the extension
    // .csv; the target further down gets .qbd in the same way.
    EXPECT_EQ(PageOf<CCSVISource>(w, 1)->IDCSource->text().toStdString(), dir.file("kept source.csv"));
    CCSVIOptions* p = PageOf<CCSVIOptions>(w, 2);
    EXPECT_TRUE(p->IDCComma->isChecked());
    EXPECT_TRUE(p->IDCByCharacter->isChecked());
    EXPECT_EQ(p->IDCCharacter->text().toStdString(), "65");
    EXPECT_TRUE(p->IDCCharacter->isEnabled());
    EXPECT_EQ(p->IDCHexValue->text().toStdString(), ":= A := 0x41");
    EXPECT_EQ(CSVI_nLineBreak, 0x4103u);
    EXPECT_EQ(CSVI_cSeparator, ',');
    EXPECT_EQ(p->IDCEncoding->currentIndex(), 16);
    EXPECT_EQ(CSVI_nEncoding, 16u);
    CCSVIDestination* d = PageOf<CCSVIDestination>(w, 4);
    EXPECT_EQ(d->IDCFileName->text().toStdString(), dir.file("kept target.qbd"));
    EXPECT_TRUE(d->IDCSkip->isChecked());
    EXPECT_EQ(CSVI_nIMP255, IMP255_SKIP);
    d->IDCAbort->setChecked(true);
    EXPECT_EQ(CSVI_nIMP255, IMP255_CANCEL);
    d->IDCTruncate->setChecked(true);
    EXPECT_EQ(CSVI_nIMP255, IMP255_TRUNCATE);
    // A kept TAB separator comes back with the tab rule disabled.
    p->IDCTablulator->setChecked(true);
    p->IDCBySpace->setChecked(true);
    // Built while w is still open, so what it shows comes from the globals as the clicks left them
    // and not from anything done when a wizard closes.
    CImportCSV again(nullptr);
    CCSVIOptions* q = PageOf<CCSVIOptions>(again, 2);
    EXPECT_TRUE(q->IDCTablulator->isChecked());
    EXPECT_TRUE(q->IDCBySpace->isChecked());
    EXPECT_FALSE(q->IDCByTab->isEnabled());
    EXPECT_FALSE(q->IDCCharacter->isEnabled());
}

// ---- export options ------------------------------------------------------------------------------

TEST_F(Folder, ExportOptionsStartWithTheDefaultsAndKeepTabApart)
{
    EXPECT_EQ(kStartSeparatorE, ';');
    // The export always needs a replacement for line breaks, so its first rule is 1, the space,
    // where the import starts with 0.
    EXPECT_EQ(kStartRuleE, 1u);
    EXPECT_EQ(kStartEncodingE, 16u);

    CExportCSV w(nullptr);
    w.show();
    w.next();
    w.next();
    ASSERT_EQ(w.currentId(), 2);
    CCSVEOptions* p = PageOf<CCSVEOptions>(w, 2);
    EXPECT_TRUE(p->IDCSemicolon->isChecked());
    EXPECT_TRUE(p->IDCBySpace->isChecked());
    EXPECT_FALSE(p->IDCCharacter->isEnabled());
    EXPECT_EQ(p->IDCEncoding->count(), 17);
    EXPECT_EQ(p->IDCEncoding->currentIndex(), 16);
    EXPECT_EQ(CSVE_nEncoding, 16u);

    p->IDCByTab->setChecked(true);
    EXPECT_EQ(CSVE_nLineBreak, 2u);
    EXPECT_FALSE(p->IDCTablulator->isEnabled());
    p->IDCTablulator->setChecked(true);
    EXPECT_EQ(CSVE_cSeparator, '\t');
    EXPECT_EQ(CSVE_nLineBreak, 1u);
    EXPECT_TRUE(p->IDCBySpace->isChecked());
    EXPECT_FALSE(p->IDCByTab->isEnabled());
    // As in the import, the rule takes TAB from the separator, which becomes the comma and not the
    // semicolon from the start.
    p->IDCByTab->setChecked(true);
    EXPECT_EQ(CSVE_cSeparator, ',');
    EXPECT_EQ(CSVE_nLineBreak, 2u);
}

TEST_F(Folder, ExportOptionsCheckTheLineBreakCharacter)
{
    CExportCSV w(nullptr);
    w.show();
    w.next();
    w.next();
    CheckCodes(w, PageOf<CCSVEOptions>(w, 2), CSVE_cSeparator, CSVE_nLineBreak);
}

TEST_F(Folder, ASecondExportShowsTheKeptValuesWithTheCharacterSetBackAtUtf8)
{
    {
        CExportCSV w(nullptr);
        PageOf<CCSVESource>(w, 1)->IDCSource->setText("base");
        CCSVEOptions* p = PageOf<CCSVEOptions>(w, 2);
        p->IDCTablulator->setChecked(true);
        p->IDCByCharacter->setChecked(true);
        // 59 is the semicolon, which is free as a replacement here because TAB is the separator;
        // 59 is 0x3B, hence the rule 0x3B03 below.
        p->IDCCharacter->setText("59");
        p->IDCEncoding->setCurrentIndex(14);
        PageOf<CCSVEDestination>(w, 3)->IDCFileName->setText("out");
    }
    CExportCSV w(nullptr);
    EXPECT_EQ(PageOf<CCSVESource>(w, 1)->IDCSource->text().toStdString(), dir.file("base.qbd"));
    CCSVEOptions* p = PageOf<CCSVEOptions>(w, 2);
    EXPECT_TRUE(p->IDCTablulator->isChecked());
    EXPECT_TRUE(p->IDCByCharacter->isChecked());
    EXPECT_EQ(p->IDCCharacter->text().toStdString(), "59");
    EXPECT_EQ(CSVE_nLineBreak, 0x3B03u);
    EXPECT_FALSE(p->IDCByTab->isEnabled());
    EXPECT_EQ(p->IDCEncoding->currentIndex(), 16);
    EXPECT_EQ(PageOf<CCSVEDestination>(w, 3)->IDCFileName->text().toStdString(), dir.file("out.csv"));
    EXPECT_TRUE(PageOf<CCSVEDestination>(w, 3)->isComplete());
    // Blanks alone count as no name: the page is incomplete, and the kept target becomes empty
    // instead of being completed to a path.
    PageOf<CCSVEDestination>(w, 3)->IDCFileName->setText("   ");
    EXPECT_FALSE(PageOf<CCSVEDestination>(w, 3)->isComplete());
    EXPECT_TRUE(CSVE_oTargetFile.isEmpty());
}

TEST_F(Folder, TheWizardsSpeakGerman)
{
    QTranslator forms;
    ASSERT_TRUE(forms.load("quillbox_de", QB_BINARY_DIR));
    QCoreApplication::installTranslator(&forms);
    // Texts come from two sources, the Qt translator for the forms and the string table for the
    // rest, so both are switched before a wizard is built. From here on the checks are EXPECTs,
    // because an ASSERT would return before the lines at the end that restore English for the
    // tests that follow.
    STRRES_Global = STRRES_oGerman;
    {
        CImportCSV in(nullptr);
        EXPECT_EQ(in.windowTitle().toStdString(), STRRES_GetStringResource(741, STRRES_oGerman));
        EXPECT_EQ(PageOf<CCSVIOptions>(in, 2)->title().toStdString(), STRRES_GetStringResource(733, STRRES_oGerman));
        // The literal is split after the BC escape because a hex escape takes in the hex digits
        // that follow it, and the c of the next syllable is one.
        EXPECT_EQ(PageOf<CCSVIOptions>(in, 2)->groupBox_2->title().toStdString(),
                  "Quillbox unterst\xC3\xBCtzt Zeilenumbr\xC3\xBC" "che in Feldern. Legen Sie fest, wie sie erzeugt werden:");
        EXPECT_EQ(PageOf<CCSVIDestination>(in, 4)->IDCBrowse->text().toStdString(), "&Durchsuchen");
        EXPECT_EQ(PageOf<CCSVIFields>(in, 3)->IDCUp->text().toStdString(), "Nach o&ben");
        EXPECT_EQ(PageOf<CCSVIOptions>(in, 2)->UseWesternButton()->text().toStdString(), "Latin-1 &verwenden");
        CExportCSV out(nullptr);
        EXPECT_EQ(PageOf<CCSVEOptions>(out, 2)->label_2->text().toStdString(), "Zeichenkodierung:");
        EXPECT_STREQ(CPassType::GetPassTypeReadable(2), STRRES_GetStringResource(846, STRRES_oGerman));
    }
    EXPECT_EQ(QCoreApplication::translate("CCSVOptionsPage", "(not usable)").toStdString(), "(nicht verwendbar)");
    // The reader's notes in German, with the line in its place.
    qbtest::writeFile(dir.file("open.csv"), "a\n\"open\n");
    {
        CImportCSV in(nullptr);
        in.show();
        in.next();
        PageOf<CCSVISource>(in, 1)->IDCSource->setText(QString::fromStdString(dir.file("open.csv")));
        in.next();
        // The notice must be announced before the step that raises it: the file is read on the way
        // from the options to the fields page.
        qbtest::boxes().expect(APP_NOTICE_CSV_OPEN_QUOTE);
        in.next();
        const std::vector<qbtest::Box> told = qbtest::boxes().log();
        EXPECT_EQ(told.size(), 1u);
        // Guards the access below, since the EXPECT above does not stop the test when no box came.
        if (!told.empty()) {
            // Position 0 means that the message starts with these words. The quote opens in the
            // second line of the file, hence Zeile 2.
            EXPECT_EQ(told[0].text.find("Zeile 2 der CSV-Datei"), 0u) << told[0].text;
        }
    }
    STRRES_Global = STRRES_oEnglish;
    QCoreApplication::removeTranslator(&forms);
}

// ---- fields page -----------------------------------------------------------------------------------------

class Fields : public Folder {
protected:
    // Shows the wizard on the fields page for a file of these bytes (none: no file).
    CCSVIFields* Open(const std::string* bytes, const char* name = "in.csv")
    {
        const std::string path = dir.file(name);
        if (bytes)
            qbtest::writeFile(path, *bytes);
        w.show();
        csvtest::ImportRun run;
        run.source = QString::fromStdString(path);
        run.options.separator = ';';
        w.next();  // welcome
        PageOf<CCSVISource>(w, 1)->IDCSource->setText(run.source);
        w.next();
        // Separator and rule are set explicitly because the page opens with the values kept from
        // whichever test ran before.
        csvtest::ChooseSeparator(PageOf<CCSVIOptions>(w, 2)->IDCComma, PageOf<CCSVIOptions>(w, 2)->IDCSemicolon,
                                 PageOf<CCSVIOptions>(w, 2)->IDCTablulator, ';');
        PageOf<CCSVIOptions>(w, 2)->IDCDont->setChecked(true);
        w.next();
        // An EXPECT, since gtest's ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(w.currentId(), 3);
        return PageOf<CCSVIFields>(w, 3);
    }
    std::vector<std::string> Column(CCSVIFields* p, int column)
    {
        std::vector<std::string> out;
        for (int r = 0; r < p->Model()->rowCount(); ++r)
            out.push_back(p->Model()->item(r, column)->text().toStdString());
        return out;
    }
    // Reads the column list behind the page, not the table, so that a test can check that both
    // have the same order after a move.
    std::vector<std::string> Entries()
    {
        std::vector<std::string> out;
        for (int i = 0; i < CSVI_pColumns->GetCount(); ++i)
            out.push_back(CSVI_pColumns->GetItem(i));
        return out;
    }
    // Every row's number (in all three cells that hold it) is its position.
    void ExpectRowNumbers(CCSVIFields* p)
    {
        // Column 1, the sample, carries no number that is checked here.
        for (int r = 0; r < p->Model()->rowCount(); ++r)
            for (int c : {0, 2, 3})
                EXPECT_EQ(p->Model()->item(r, c)->data(Qt::UserRole).toLongLong(), r) << r << "," << c;
    }
    // Built with the fixture, before SetUp points the global folders at dir; Open therefore types
    // a full path. As a member of the derived class it is also destroyed before dir.
    CImportCSV w{nullptr};
};

TEST_F(Fields, ListsTheColumnsWithASampleEach)
{
    const std::string csv = "Name;Phone;Mail\nAnna;123\nBob;456;b@x\n";
    CCSVIFields* p = Open(&csv);
    EXPECT_EQ(Column(p, 0), (std::vector<std::string>{"Name", "Phone", "Mail"}));
    // The samples come from the first data row alone: Anna's row has no third field, so Mail stays
    // empty although Bob's row has a value.
    EXPECT_EQ(Column(p, 1), (std::vector<std::string>{"Anna", "123", ""}));
    EXPECT_EQ(Column(p, 2), (std::vector<std::string>{"String", "String", "String"}));
    EXPECT_EQ(Column(p, 3), (std::vector<std::string>{"import", "import", "import"}));
    QStandardItemModel* m = p->Model();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString().toStdString(), "Field name:");
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString().toStdString(), "Sample content:");
    EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString().toStdString(), "Assigned field type:");
    EXPECT_EQ(m->headerData(3, Qt::Horizontal).toString().toStdString(), "Import mode:");
    CPassType icons(nullptr, nullptr);
    for (int r = 0; r < 3; ++r) {
        // 5 is the type String, which each column gets at first.
        EXPECT_EQ(ImageOf(m->item(r, 2)->icon()), ImageOf(CFieldType::FieldTypeIcon(5)));
        EXPECT_EQ(ImageOf(m->item(r, 3)->icon()), ImageOf(*icons.GetIcon(0)));
        EXPECT_FALSE(m->item(r, 1)->isEditable());
        EXPECT_TRUE(m->item(r, 0)->isEditable());
    }
    ExpectRowNumbers(p);
    EXPECT_EQ(p->CurrentRow(), 0);
    EXPECT_FALSE(p->IDCUp->isEnabled());
    EXPECT_TRUE(p->IDCDown->isEnabled());
    EXPECT_EQ(p->IDCHelp->toolTip().toStdString(), STRRES_GetStringResource(736, STRRES_Global));
    EXPECT_TRUE(NextEnabled(w));
}

TEST_F(Fields, MovesKeepEntriesRowNumbersTypesAndKinds)
{
    const std::string csv = "Name;Phone;Mail\nAnna;123;a@x\n";
    CCSVIFields* p = Open(&csv);
    QItemSelectionModel* selection = p->IDCList->selectionModel();
    selection->select(p->Model()->index(2, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(p->CurrentRow(), 2);
    EXPECT_FALSE(p->IDCDown->isEnabled());
    // Calling the slot directly gets round the disabled button and tests the slot's own check for
    // the last row.
    p->on_IDCDown_clicked();  // the last row goes nowhere
    // Moves Mail from row 2 to row 1 and so pushes Phone down to row 2; the selection goes along
    // with Mail.
    p->on_IDCUp_clicked();
    EXPECT_EQ(Column(p, 0), (std::vector<std::string>{"Name", "Mail", "Phone"}));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Name", "Mail", "Phone"}));
    EXPECT_EQ(Column(p, 1), (std::vector<std::string>{"Anna", "a@x", "123"}));
    ExpectRowNumbers(p);
    EXPECT_EQ(p->CurrentRow(), 1);
    EXPECT_TRUE(p->IDCUp->isEnabled());
    EXPECT_TRUE(p->IDCDown->isEnabled());

    // The row that moved down is the one whose type changes.
    csvtest::SetFieldType(p, 2, 3);
    // The edit has to reach the entry now at position 2. A row number left over from before the
    // move would have changed Mail instead.
    EXPECT_EQ(CSVI_pColumns->GetAssignedFieldType(2), 3);  // Phone
    EXPECT_EQ(CSVI_pColumns->GetAssignedFieldType(1), 5);  // Mail
    EXPECT_EQ(p->Model()->item(2, 2)->text().toStdString(), "Phone Number");
    EXPECT_EQ(ImageOf(p->Model()->item(2, 2)->icon()), ImageOf(CFieldType::FieldTypeIcon(3)));

    // A skipped entry stays skipped wherever it goes.
    csvtest::SetPassKind(p, 0, PASS_SKIP);
    // The import mode is stored as two flags: import is mark without skip, skip is skip without
    // mark, and mandatory is both together.
    EXPECT_FALSE(CSVI_pColumns->GetMark(0));
    EXPECT_TRUE(CSVI_pColumns->GetSkip(0));
    selection->select(p->Model()->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    p->on_IDCUp_clicked();  // the first row goes nowhere
    // Name goes from row 0 to row 1 and Mail takes its place; the skip flags, text and icon travel
    // with Name.
    p->on_IDCDown_clicked();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Mail", "Name", "Phone"}));
    EXPECT_EQ(Column(p, 3), (std::vector<std::string>{"import", "skip", "import"}));
    CPassType icons(nullptr, nullptr);
    EXPECT_EQ(ImageOf(p->Model()->item(1, 3)->icon()), ImageOf(*icons.GetIcon(PASS_SKIP)));
    EXPECT_FALSE(CSVI_pColumns->GetMark(1));
    EXPECT_TRUE(CSVI_pColumns->GetSkip(1));
    EXPECT_EQ(CSVI_pColumns->GetAssignedFieldType(2), 3);
    ExpectRowNumbers(p);

    csvtest::SetPassKind(p, 2, PASS_MANDATORY);
    EXPECT_TRUE(CSVI_pColumns->GetMark(2));
    EXPECT_TRUE(CSVI_pColumns->GetSkip(2));
    csvtest::SetPassKind(p, 1, PASS_IMPORT);
    EXPECT_TRUE(CSVI_pColumns->GetMark(1));
    EXPECT_FALSE(CSVI_pColumns->GetSkip(1));
    // The callback is called directly with values the combo box does not offer; entry 1 must keep
    // the mark it just got.
    CCSVIFields::DelegateCallBackPass(-1, PASS_SKIP);  // no row: nothing
    CCSVIFields::DelegateCallBackPass(1, 7);            // no kind: nothing
    EXPECT_TRUE(CSVI_pColumns->GetMark(1));

    selection->clearSelection();
    // Without a selection there is no row to move, so both buttons are disabled.
    EXPECT_EQ(p->CurrentRow(), -1);
    EXPECT_FALSE(p->IDCUp->isEnabled());
    EXPECT_FALSE(p->IDCDown->isEnabled());
}

TEST_F(Fields, ARenameLastsUntilThePageIsEnteredAgain)
{
    const std::string csv = "Name;Phone\nAnna;123\n";
    CCSVIFields* p = Open(&csv);
    csvtest::Rename(p, 0, QString::fromUtf8("Vollständiger Name"));
    EXPECT_STREQ(CSVI_pColumns->GetNew(0), "Vollst\xC3\xA4ndiger Name");
    // A null pointer means that the column was not renamed; an empty string, as below, is a rename
    // to nothing.
    EXPECT_EQ(CSVI_pColumns->GetNew(1), nullptr);
    csvtest::Rename(p, 1, "");
    EXPECT_STREQ(CSVI_pColumns->GetNew(1), "");
    csvtest::SetFieldType(p, 1, 3);
    // Going back and forward enters the page anew, which rebuilds the list from the file: new
    // names are dropped, and the type set to 3 is String, 5, again.
    w.back();
    w.next();
    EXPECT_EQ(Column(p, 0), (std::vector<std::string>{"Name", "Phone"}));
    EXPECT_EQ(CSVI_pColumns->GetNew(0), nullptr);
    EXPECT_EQ(CSVI_pColumns->GetAssignedFieldType(1), 5);
    ExpectRowNumbers(p);
    EXPECT_EQ(p->CurrentRow(), 0);
}

TEST_F(Fields, FilesThatGiveNoList)
{
    // Gives the same line twice, once as header and once as data, because a header alone raises a
    // notice of its own. For n = 2 the result is c0;c1 on both lines.
    auto columns = [](int n) {
        std::string line;
        for (int i = 0; i < n; ++i)
            line += (i ? ";c" : "c") + std::to_string(i);
        return line + "\n" + line + "\n";
    };
    struct Case {
        const char* what;
        bool exists;
        std::string bytes;
        std::vector<u32> boxes;
        int rows;
    } cases[] = {
        {"255 columns", true, columns(255), {}, 255},
        {"256 columns", true, columns(256), {745}, 0},
        {"empty", true, "", {746}, 0},
        {"blank lines", true, "\n\r\n\n", {746}, 0},
        {"header only", true, "a;b\r\n", {CSVW_NOTICE_NO_DATA}, 0},
        {"missing", false, "", {671}, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Announced before the wizard runs, in the order in which the boxes are compared
        // afterwards.
        for (u32 id : c.boxes)
            qbtest::boxes().expect(id);
        CImportCSV wizard(nullptr);
        const std::string name = "f" + std::to_string(n++) + ".csv";
        CCSVIFields* p = nullptr;
        {
            // Each case in a wizard of its own.
            const std::string path = dir.file(name);
            if (c.exists)
                qbtest::writeFile(path, c.bytes);
            wizard.show();
            wizard.next();
            PageOf<CCSVISource>(wizard, 1)->IDCSource->setText(QString::fromStdString(path));
            wizard.next();
            PageOf<CCSVIOptions>(wizard, 2)->IDCSemicolon->setChecked(true);
            wizard.next();
            p = PageOf<CCSVIFields>(wizard, 3);
        }
        EXPECT_EQ(qbtest::boxes().ids(), c.boxes);
        EXPECT_EQ(p->Model()->rowCount(), c.rows);
        // An empty list does not hold the user on the page: the button stays enabled in each of
        // these cases.
        EXPECT_TRUE(NextEnabled(wizard));
        // Made a std::string so that the text is compared and not the pointers.
        if (c.what == std::string("missing")) {
            EXPECT_EQ(qbtest::boxes().log().back().argument, dir.file(name));
        }
        if (c.what == std::string("header only")) {
            // The table is empty, but the column list still holds a and b, so the two must not be
            // taken for equal in this case.
            EXPECT_EQ(CSVI_pColumns->GetCount(), 2);  // the header's entries stay
        }
        // Empties the log so that the next case compares only its own boxes.
        qbtest::boxes().clear();
    }
}

}  // namespace
