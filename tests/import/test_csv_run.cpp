// The CSV wizards end to end: a file from another program imported through every page,
// export then import of awkward values, refusals and failures that leave the wizard open,
// Abort, and the main window's rule for an import onto the open database's name.  Databases
// are built and checked with the reference reader of the file format, never with the engine.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QFileInfo>
#include <QProgressDialog>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "box_recorder.h"
#include "engine.h"
#include "globals.h"
#include "passtype.h"
#include "quillbox.h"
#include "quillbox_import.h"
#include "refformat.h"
#include "strres.h"
#include "csvdrive.h"
#include "test_env.h"


namespace {

using csvtest::PageOf;
typedef std::vector<std::string> Texts;

struct Field {
    uint8_t type;
    std::string name;
    bool operator==(const Field& o) const { return type == o.type && name == o.name; }
};

struct Loaded {
    std::vector<Field> fields;
    std::vector<Texts> records;  // the valid ones, in file order
};

// A database as the reference reader sees it: a sound file without a password whose header
// counts its records and holds their hash.
Loaded Load(const std::string& path)
{
    Loaded out;
    const qbref::File f = qbref::parseFile(path);
    EXPECT_TRUE(f.ok) << path << ": " << f.error;
    const std::string bytes = qbtest::readFile(path);
    EXPECT_EQ(f.header.count, f.records.size());
    EXPECT_EQ(f.header.security, 0u);
    EXPECT_TRUE(qbref::hashMatches(bytes));
    for (const qbref::Descriptor& d : f.descriptors)
        out.fields.push_back({d.type, d.name});
    for (const qbref::Record& r : f.records) {
        EXPECT_TRUE(r.fieldsOk);
        if (r.flag == 0)
            out.records.push_back(r.fields);
    }
    return out;
}

// A database written byte by byte: fields (type, name) and records (invalidated ones marked).
struct Rec {
    Texts texts;
    bool invalidated = false;
};
std::string MakeDatabase(const std::string& path, const std::vector<Field>& fields, const std::vector<Rec>& recs,
                         uint32_t security = 0)
{
    std::vector<std::string> descriptors;
    for (size_t i = 0; i < fields.size(); ++i)
        descriptors.push_back(qbref::descriptor(fields[i].type, static_cast<uint32_t>(i + 1), 0, fields[i].name));
    std::string file = qbref::header(0x01040000u, static_cast<uint32_t>(recs.size()), security) +
                       qbref::table(descriptors);
    for (size_t i = 0; i < recs.size(); ++i)
        file += qbref::record(recs[i].invalidated ? 1 : 0, static_cast<uint8_t>(recs[i].texts.size()),
                              qbref::fieldData(recs[i].texts), qbref::idOf(static_cast<uint8_t>(i + 1)),
                              1700000000u + i);
    qbtest::writeFile(path, security ? file : qbref::withHash(file));
    return path;
}

class Run : public ::testing::Test {
protected:
    void SetUp() override { csvtest::UseFolders(dir.path()); }
    void TearDown() override { CSVW_SetProgressShowDelay(-1); }

    // Runs a wizard through its pages and presses Finish: whether it ended accepted (a wizard
    // that did not stays open).
    template <class Wizard, class Choices>
    bool Finish(const Choices& run, void (*drive)(Wizard&, const Choices&), int lastPage)
    {
        Wizard w(nullptr);
        w.show();
        drive(w, run);
        EXPECT_EQ(w.currentId(), lastPage);
        w.accept();
        const bool accepted = w.result() == QDialog::Accepted;
        EXPECT_EQ(w.isVisible(), !accepted);
        return accepted;
    }
    bool Import(const csvtest::ImportRun& run) { return Finish(run, &csvtest::DriveImport, 5); }
    bool Export(const csvtest::ExportRun& run) { return Finish(run, &csvtest::DriveExport, 4); }
    QString Path(const std::string& name) const { return QString::fromStdString(dir.file(name)); }

    qbtest::TempDir dir;
};

// ---- a file from another program ----------------------------------------------------------------

// Windows line ends, quoted separators, doubled quotes, a blank line, a line break inside a
// quoted field, an empty mandatory value and a 300-byte value.
std::string OtherProgramsFile(bool latin1)
{
    const std::string u = latin1 ? "\xFC" : "\xC3\xBC";
    return std::string(latin1 ? "" : "\xEF\xBB\xBF") + "Name,Phone,Note\r\n" +
           "\"M" + u + "ller, Anna\",+49 30 1234,\"says \"\"hi\"\"\"\r\n"
           "\r\n"
           "Bob,,x\r\n"
           "Carl,555,\"line one\r\nline two\"\r\n"
           "Dora,777," + std::string(300, 'n') + "\r\n"
           "Eve,888,last\r\n";
}

TEST_F(Run, ImportsAFileFromAnotherProgramUnderEachRuleForLongValues)
{
    for (bool latin1 : {false, true}) {
        const std::string csv = dir.file(latin1 ? "latin1.csv" : "utf8.csv");
        qbtest::writeFile(csv, OtherProgramsFile(latin1));
        for (IMP255 rule : {IMP255_TRUNCATE, IMP255_SKIP, IMP255_CANCEL}) {
            SCOPED_TRACE(std::string(latin1 ? "Latin-1" : "UTF-8") + " rule " + std::to_string(rule));
            csvtest::ImportRun run;
            run.source = QString::fromStdString(csv);
            run.options.encoding = latin1 ? CSV_ENCODING_LATIN1 : CSV_ENCODING_UTF8;
            run.fields = [](CCSVIFields* p) {
                csvtest::SetPassKind(p, 1, PASS_MANDATORY);
                csvtest::SetFieldType(p, 1, 3);
            };
            const std::string target = dir.file("imported " + std::to_string(latin1) + std::to_string(rule) + ".qbd");
            run.target = QString::fromStdString(target);
            run.overLong = rule;
            if (rule == IMP255_CANCEL) {
                qbtest::boxes().expect(670);
                EXPECT_FALSE(Import(run));
                EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(target)));
                continue;
            }
            ASSERT_TRUE(Import(run));
            const Loaded db = Load(target);
            EXPECT_EQ(db.fields, (std::vector<Field>{{5, "Name"}, {3, "Phone"}, {5, "Note"}}));
            std::vector<Texts> expected = {{"M\xC3\xBCller, Anna", "+49 30 1234", "says \"hi\""},
                                           {"Carl", "555", "line one\nline two"}};
            if (rule == IMP255_TRUNCATE)
                expected.push_back({"Dora", "777", std::string(254, 'n')});
            expected.push_back({"Eve", "888", "last"});
            EXPECT_EQ(db.records, expected);
        }
    }
}

TEST_F(Run, AFailedImportLeavesAnExistingDatabaseAsItWas)
{
    const std::string csv = dir.file("in.csv");
    qbtest::writeFile(csv, OtherProgramsFile(false));
    const std::string target = MakeDatabase(dir.file("kept.qbd"), {{5, "A"}}, {{{"old"}}});
    const std::string before = qbtest::readFile(target);

    csvtest::ImportRun run;
    run.source = QString::fromStdString(csv);
    run.target = "kept";  // a bare name: the database folder and the extension are added
    run.overLong = IMP255_CANCEL;
    // Asked before the old database may be replaced: Cancel keeps it and the wizard open.
    qbtest::boxes().expect(848, OSAL_BTN_CANCEL);
    EXPECT_FALSE(Import(run));
    EXPECT_EQ(qbtest::boxes().log().back().argument, "kept.qbd");
    // Replacing agreed to, but the import fails: the old file stays, byte for byte.
    qbtest::boxes().expect(848, OSAL_BTN_OK);
    qbtest::boxes().expect(670);
    EXPECT_FALSE(Import(run));
    EXPECT_EQ(qbtest::readFile(target), before);
    EXPECT_EQ(CSVI_oTargetFile.toStdString(), dir.file("kept.qbd"));

    // The CSV file gone by the time Finish is pressed: the reader's message, the import's.
    run.overLong = IMP255_TRUNCATE;
    run.source = Path("gone.csv");
    qbtest::writeFile(dir.file("gone.csv"), "A\n1\n");
    {
        CImportCSV w(nullptr);
        w.show();
        csvtest::DriveImport(w, run);
        std::remove(dir.file("gone.csv").c_str());
        qbtest::boxes().expect(848, OSAL_BTN_OK);
        qbtest::boxes().expect(671);
        qbtest::boxes().expect(621);
        w.accept();
        EXPECT_TRUE(w.isVisible());
    }
    EXPECT_EQ(qbtest::readFile(target), before);
}

// ---- export, then import ------------------------------------------------------------------------------

TEST_F(Run, ExportThenImportGivesTheSameNamesAndValues)
{
    const std::vector<Field> fields = {{5, "Name"}, {3, "Tel; B\xC3\xBCro"}, {5, "Notiz \"x\""}};
    const std::vector<Rec> recs = {
        {{"Anna; \"A\"", "+49 1", "Zeile 1\nZeile 2"}},
        {{"old", "", ""}, true},
        {{"J\xC3\xBCrgen", "", "Stra\xC3\x9F" "e, 5\n\n"}},
        {{"", "", ""}},
        {{"\xE6\x97\xA5\xE6\x9C\xAC", "x", "tab\there \"\"q"}},
        {{"\"quoted\"", ";", "\n"}},
    };
    const std::string source = MakeDatabase(dir.file("Source.qbd"), fields, recs);
    for (const char* code : {"182", "124"}) {
        SCOPED_TRACE(code);
        csvtest::ExportRun out;
        out.source = QString::fromStdString(source);
        out.options = {';', 3, code, CSV_ENCODING_UTF8};
        out.target = Path(std::string("out") + code + ".csv");
        ASSERT_TRUE(Export(out));
        const std::string csv = qbtest::readFile(out.target.toStdString());
        EXPECT_EQ(csv.substr(0, csv.find('\n') + 1), "\"Name\";\"Tel; B\xC3\xBCro\";\"Notiz \"\"x\"\"\"\n");

        csvtest::ImportRun in;
        in.source = out.target;
        in.options = {';', 3, code, CSV_ENCODING_UTF8};
        in.target = Path(std::string("back") + code + ".qbd");
        ASSERT_TRUE(Import(in));
        const Loaded back = Load(in.target.toStdString());
        std::vector<std::string> names, backNames;
        for (const Field& f : fields)
            names.push_back(f.name);
        for (const Field& f : back.fields)
            backNames.push_back(f.name);
        EXPECT_EQ(backNames, names);
        std::vector<Texts> valid;
        for (const Rec& r : recs)
            if (!r.invalidated)
                valid.push_back(r.texts);
        EXPECT_EQ(back.records, valid);  // no value holds the line-break character
    }
}

TEST_F(Run, ExportRefusalsLeaveTheWizardOpen)
{
    // A database with a password: 665, and no CSV file.
    const std::string locked =
        MakeDatabase(dir.file("Locked.qbd"), {{5, "A"}}, {{{"secret"}}}, 0x02000000u | 48u);
    csvtest::ExportRun run;
    run.source = QString::fromStdString(locked);
    run.target = Path("locked.csv");
    qbtest::boxes().expect(665);
    EXPECT_FALSE(Export(run));
    EXPECT_FALSE(QFileInfo::exists(run.target));

    // A character outside Latin-1 (U+0141, in Windows-1252 neither) written as Latin-1: 674, then 620.
    const std::string euro = MakeDatabase(dir.file("Euro.qbd"), {{5, "Price"}}, {{{"5 \xC5\x81"}}});
    run.source = QString::fromStdString(euro);
    run.target = Path("euro.csv");
    run.options.encoding = CSV_ENCODING_LATIN1;
    qbtest::boxes().expect(674);
    qbtest::boxes().expect(620);
    EXPECT_FALSE(Export(run));

    // An existing CSV file is replaced only when the user agrees.
    const std::string plain = MakeDatabase(dir.file("Plain.qbd"), {{5, "Price"}}, {{{"5 \xC2\xA3"}}});
    run.source = QString::fromStdString(plain);
    run.target = Path("kept.csv");
    qbtest::writeFile(dir.file("kept.csv"), "mine\n");
    qbtest::boxes().expect(688, OSAL_BTN_NO);
    EXPECT_FALSE(Export(run));
    EXPECT_EQ(qbtest::boxes().log().back().argument, "kept.csv");
    EXPECT_EQ(qbtest::readFile(dir.file("kept.csv")), "mine\n");
    qbtest::boxes().expect(688, OSAL_BTN_YES);
    EXPECT_TRUE(Export(run));
    EXPECT_EQ(qbtest::readFile(dir.file("kept.csv")), "\"Price\"\n\"5 \xA3\"\n");
}

// ---- character sets and quotes ------------------------------------------------------------------------

// A Latin-1 address book with UTF-8 chosen (the wizard's start): the options page says where
// the file stops being UTF-8 and offers the Western set, which reads it right.
TEST_F(Run, ALatin1FileWithUtf8ChosenIsNoticedOnTheOptionsPage)
{
    const QString latin1 = QString::fromStdString(std::string(QB_TEST_DATA) + "/csv/latin1_addressbook.csv");
    CImportCSV w(nullptr);
    w.show();
    w.next();
    PageOf<CCSVISource>(w, 1)->IDCSource->setText(latin1);
    w.next();
    ASSERT_EQ(w.currentId(), 2);
    CCSVIOptions* o = PageOf<CCSVIOptions>(w, 2);
    EXPECT_EQ(o->IDCEncoding->currentIndex(), static_cast<int>(CSV_ENCODING_UTF8));
    EXPECT_TRUE(o->NotUtf8Notice()->isVisible());
    EXPECT_TRUE(o->UseWesternButton()->isVisible());
    const std::string notice = o->NotUtf8Notice()->text().toStdString();
    EXPECT_NE(notice.find("line 3 "), std::string::npos) << notice;
    EXPECT_NE(notice.find("Latin-1 / ISO8859_1"), std::string::npos) << notice;

    // The proposal taken: Latin-1, and nothing more to say; UTF-8 again says it again.
    o->UseWesternButton()->click();
    EXPECT_EQ(CSVI_nEncoding, static_cast<u32>(CSV_ENCODING_LATIN1));
    EXPECT_EQ(o->IDCEncoding->currentIndex(), static_cast<int>(CSV_ENCODING_LATIN1));
    EXPECT_FALSE(o->NotUtf8Notice()->isVisible());
    EXPECT_FALSE(o->UseWesternButton()->isVisible());
    o->IDCEncoding->setCurrentIndex(CSV_ENCODING_UTF8);
    EXPECT_TRUE(o->NotUtf8Notice()->isVisible());
    o->IDCEncoding->setCurrentIndex(3);  // any other set: the user's choice
    EXPECT_FALSE(o->NotUtf8Notice()->isVisible());

    // Imported as Latin-1: the letters and the Windows quotes, dashes and euro sign are right.
    csvtest::ImportRun run;
    run.options.separator = ';';
    run.options.encoding = CSV_ENCODING_LATIN1;
    run.target = Path("Addresses.qbd");
    csvtest::DriveImport(w, run);
    ASSERT_EQ(w.currentId(), 5);
    w.accept();
    ASSERT_EQ(w.result(), QDialog::Accepted);
    const Loaded db = Load(run.target.toStdString());
    EXPECT_EQ(db.fields, (std::vector<Field>{{5, "Name"}, {5, "Street"}, {5, "City"}, {5, "Note"}}));
    EXPECT_EQ(db.records,
              (std::vector<Texts>{{"Anna Schmidt", "Main Road 5", "Berlin", ""},
                                  {"J\xC3\xBCrgen M\xC3\xBCller", "Hauptstra\xC3\x9F" "e 1", "K\xC3\xB6ln",
                                   "\xE2\x80\x9EStammkunde\xE2\x80\x9C"},
                                  {"Zo\xC3\xAB Dupont", "Rue de l\xE2\x80\x99\xC3\x89glise 3", "Paris",
                                   "5 \xE2\x82\xAC \xE2\x80\x93 bar"}}));
}

TEST_F(Run, AUtf8FileOrNoFileGivesNoNoticeOnTheOptionsPage)
{
    for (const QString& source :
         {QString::fromStdString(std::string(QB_TEST_DATA) + "/csv/semicolon_utf8.csv"), Path("missing.csv")}) {
        SCOPED_TRACE(source.toStdString());
        CImportCSV w(nullptr);
        w.show();
        w.next();
        PageOf<CCSVISource>(w, 1)->IDCSource->setText(source);
        w.next();
        CCSVIOptions* o = PageOf<CCSVIOptions>(w, 2);
        EXPECT_EQ(o->IDCEncoding->currentIndex(), static_cast<int>(CSV_ENCODING_UTF8));
        EXPECT_FALSE(o->NotUtf8Notice()->isVisible());
        EXPECT_FALSE(o->UseWesternButton()->isVisible());
    }
}

// A quote that is never closed: nothing of the file is lost (the rest of it is the last field
// of the quote's line), and the user is told once which line opened the quote: on the fields
// page when its two lines reach it, else by the import.
TEST_F(Run, AQuoteNeverClosedKeepsTheRestOfTheFileAndNamesItsLine)
{
    qbtest::writeFile(dir.file("late.csv"), "id,text\n1,one\n\n2,\"two\n3,three\n");
    struct Case {
        const char* what;
        QString source;
        Texts last;
        const char* line;
    } cases[] = {
        {"seen on the fields page", QString::fromStdString(std::string(QB_TEST_DATA) + "/csv/unterminated_quote.csv"),
         {"1", "unterminated\n2,two\n3,three"}, "Line 2 "},
        {"seen by the import", Path("late.csv"), {"2", "two\n3,three"}, "Line 4 "},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        csvtest::ImportRun run;
        run.source = c.source;
        run.target = Path("quote" + std::to_string(n++) + ".qbd");
        qbtest::boxes().expect(APP_NOTICE_CSV_OPEN_QUOTE);
        ASSERT_TRUE(Import(run));
        ASSERT_EQ(qbtest::boxes().ids(), (std::vector<u32>{APP_NOTICE_CSV_OPEN_QUOTE}));
        const std::string notice = qbtest::boxes().log()[0].text;
        EXPECT_EQ(notice.find(c.line), 0u) << notice;
        const Loaded db = Load(run.target.toStdString());
        ASSERT_FALSE(db.records.empty());
        EXPECT_EQ(db.records.back(), c.last);
        qbtest::boxes().clear();
    }
}

// ---- Abort -----------------------------------------------------------------------------------------------

// Presses Abort in the progress dialog as soon as it first lets events through.
void AbortWhenShown(QWidget* wizard)
{
    QTimer::singleShot(0, wizard, [wizard] {
        QProgressDialog* progress = wizard->findChild<QProgressDialog*>();
        ASSERT_NE(progress, nullptr);
        progress->cancel();
    });
}

TEST_F(Run, AbortKeepsWhatWasDoneAndSaysSo)
{
    CSVW_SetProgressShowDelay(0);
    std::string lines = "Name,Number\n";
    for (int i = 0; i < 3000; ++i)
        lines += "name " + std::to_string(i) + "," + std::to_string(i) + "\n";
    qbtest::writeFile(dir.file("long.csv"), lines);

    csvtest::ImportRun run;
    run.source = Path("long.csv");
    run.target = Path("Stopped.qbd");
    {
        CImportCSV w(nullptr);
        w.show();
        csvtest::DriveImport(w, run);
        AbortWhenShown(&w);
        qbtest::boxes().expect(CSVW_NOTICE_IMPORT_STOPPED);
        w.accept();
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    const Loaded db = Load(run.target.toStdString());
    ASSERT_GT(db.records.size(), 0u);
    EXPECT_LT(db.records.size(), 3000u);
    for (size_t i = 0; i < db.records.size(); ++i)
        EXPECT_EQ(db.records[i], (Texts{"name " + std::to_string(i), std::to_string(i)}));
    const std::string notice = qbtest::boxes().log().back().text;
    EXPECT_NE(notice.find("Stopped.qbd"), std::string::npos) << notice;
    EXPECT_NE(notice.find(": " + std::to_string(db.records.size()) + "."), std::string::npos) << notice;

    // A second run starts afresh: its progress is shown again, and without Abort it completes.
    CSVW_SetProgressShowDelay(-1);
    run.target = Path("Complete.qbd");
    ASSERT_TRUE(Import(run));
    EXPECT_EQ(Load(run.target.toStdString()).records.size(), 3000u);

    // The export the same way.
    CSVW_SetProgressShowDelay(0);
    csvtest::ExportRun out;
    out.source = run.target;
    out.target = Path("stopped.csv");
    {
        CExportCSV w(nullptr);
        w.show();
        csvtest::DriveExport(w, out);
        AbortWhenShown(&w);
        qbtest::boxes().expect(CSVW_NOTICE_EXPORT_STOPPED);
        w.accept();
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    const std::string csv = qbtest::readFile(out.target.toStdString());
    const size_t written = static_cast<size_t>(std::count(csv.begin(), csv.end(), '\n'));
    EXPECT_GT(written, 1u);
    EXPECT_LT(written, 3001u);
}

TEST(Progress, EachRunStartsWithoutALastPercentage)
{
    QWidget parent;
    u32 last = 57;  // left by an earlier run
    bool cancelled = false;
    EXPECT_TRUE(CSVW_RunWithProgress(&parent, 742, &last, &cancelled, [&](const void* context) {
        QProgressDialog* dialog = parent.findChild<QProgressDialog*>();
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        EXPECT_EQ(dialog->labelText().toStdString(), "Importing the CSV file, please wait...");
        EXPECT_EQ(dialog->minimum(), 0);
        EXPECT_EQ(dialog->maximum(), 100);
        EXPECT_FALSE(CImportCSV::ImportCallBack(3, nullptr));  // no context: go on
        dialog->cancel();  // Abort, before the run's first percentage
        // The earlier run's last percentage is this run's first: shown, and Abort seen.
        EXPECT_TRUE(CSVW_ProgressStep(57, context, &last));
        EXPECT_EQ(dialog->value(), 57);
        EXPECT_TRUE(CSVW_ProgressStep(57, context, &last));
        return true;
    }));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(last, 57u);
    // A failure of the work is the run's failure; a raise is caught.
    EXPECT_FALSE(CSVW_RunWithProgress(&parent, 742, &last, &cancelled, [](const void*) { return false; }));
    EXPECT_FALSE(cancelled);
    EXPECT_FALSE(CSVW_RunWithProgress(&parent, 742, &last, &cancelled, [](const void*) -> bool { throw 0; }));
}

// ---- the main window ------------------------------------------------------------------------------------

TEST(SameDatabaseName, ComparesFileNamesWithoutFolderOrCase)
{
    struct {
        const char* open;
        const char* name;
        bool same;
    } cases[] = {
        {"/a/b/Open.qbd", "Open.qbd", true},
        {"/a/b/Open.qbd", "open.QBD", true},
        {"/elsewhere/Open.qbd", "OPEN.qbd", true},
        {"Open.qbd", "open.qbd", true},
        {"/a/\xC3\x84rger.qbd", "\xC3\xA4RGER.qbd", true},
        {"/a/Open.qbd", "Open2.qbd", false},
        {"/a/Open.qbd", "Open", false},
        {"/a/Open.qbd", "", false},
        {"/a/Open.qbd", nullptr, false},
        {nullptr, "Open.qbd", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SameDatabaseName(c.open, c.name), c.same) << (c.open ? c.open : "null") << " / "
                                                            << (c.name ? c.name : "null");
}

class Window : public Run {
protected:
    void SetUp() override
    {
        Run::SetUp();
        qbtest::writeFile(dir.file("in.csv"), "A,B\n1,2\n");
        qbtest::TempDir* other = &elsewhere;
        openPath = MakeDatabase(other->file("Open.qbd"), {{5, "A"}}, {{{"x"}}});
    }
    void TearDown() override
    {
        delete GLB_pEngine;
        GLB_pEngine = nullptr;
        Run::TearDown();
    }
    void OpenDatabase()
    {
        GLB_pEngine = new CEngine(GLB_oTempDir.toUtf8().constData(), false);
        GLB_pEngine->m_oPath = openPath;
    }
    // Runs the window's CSV import; the wizard is driven to target and finished, or cancelled.
    void ImportThroughTheWindow(const QString& target, bool finish)
    {
        QTimer::singleShot(0, [&] {
            CImportCSV* wizard = qobject_cast<CImportCSV*>(QApplication::activeModalWidget());
            ASSERT_NE(wizard, nullptr);
            EXPECT_EQ(wizard->parentWidget(), &window);
            csvtest::ImportRun run;
            run.source = Path("in.csv");
            run.target = target;
            csvtest::DriveImport(*wizard, run);
            if (finish)
                wizard->accept();
            else
                wizard->reject();
        });
        window.ImportCSV();
        EXPECT_TRUE(window.findChildren<CImportCSV*>().isEmpty());  // deleted
    }

    qbtest::TempDir elsewhere;
    std::string openPath;
    Quillbox window;
};

TEST_F(Window, AnImportOntoTheOpenDatabasesNameClosesIt)
{
    OpenDatabase();
    qbtest::boxes().expect(510);
    ImportThroughTheWindow(Path("open.QBD"), true);  // another folder, another case
    EXPECT_EQ(Load(dir.file("open.QBD")).records, (std::vector<Texts>{{"1", "2"}}));
    EXPECT_EQ(GLB_pEngine, nullptr);
}

TEST_F(Window, OtherImportsLeaveTheOpenDatabaseAlone)
{
    OpenDatabase();
    CEngine* open = GLB_pEngine;
    ImportThroughTheWindow(Path("Open.qbd"), false);  // cancelled: nothing written, nothing closed
    EXPECT_EQ(GLB_pEngine, open);
    EXPECT_FALSE(QFileInfo::exists(Path("Open.qbd")));
    ImportThroughTheWindow(Path("Other.qbd"), true);  // another name
    EXPECT_EQ(GLB_pEngine, open);
    delete GLB_pEngine;
    GLB_pEngine = nullptr;
    ImportThroughTheWindow(Path("Open.qbd"), true);  // nothing open: nothing to say
    EXPECT_TRUE(qbtest::boxes().ids().empty());
}

TEST_F(Window, TheExportCommandRunsTheExportWizard)
{
    QTimer::singleShot(0, [&] {
        CExportCSV* wizard = qobject_cast<CExportCSV*>(QApplication::activeModalWidget());
        ASSERT_NE(wizard, nullptr);
        EXPECT_EQ(wizard->parentWidget(), &window);
        EXPECT_EQ(wizard->windowTitle().toStdString(), "CSV text file export wizard");
        wizard->reject();
    });
    window.ExportCSV();
    EXPECT_TRUE(window.findChildren<CExportCSV*>().isEmpty());
}

}  // namespace
