// qb_bench_csv: the CSV import and export as the user runs them (the wizard's Finish: the
// progress dialog and its callback included, offscreen) beside the engine's
// ImportDataBase / ExportDataBase alone on the same files, in the same run.
//
//   qb_bench_csv [--sizes 10000,100000] [--reps N] [--dir FOLDER] [--keep] [--seed N] [--smoke]
//
// Runs alternate between the engine and the wizard (engine first on even runs, wizard first
// on odd ones), each on warm files after a sync, so that drift of the machine falls on both.
// Times are the median of the runs with the spread (min to max).  Every run is checked: the
// wizard ends accepted, its database holds every record with the same bytes per record as
// the engine's, its CSV file is byte for byte the engine's, and no message box appears.
//
// --smoke runs 200 records once and fails only when a run does not do its job.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench.h"
#include "bench_util.h"
#include "csv.h"
#include "engine.h"
#include "exportcsv.h"
#include "globals.h"
#include "importcsv.h"
#include "osal.h"
#include "strres.h"

using namespace bench;

namespace {

// The times of the runs of one job.
using Runs = std::vector<double>;

// Times one run: prepare (untimed), sync, then the timed step.
double Timed(const std::function<void()>& prepare, const std::function<bool()>& step, const char* what)
{
    if (prepare) prepare();
    ::sync();
    const double t0 = NowMs();
    const bool ok = step();
    const double t = NowMs() - t0;
    if (!ok) Fail("%s", what);
    return t;
}

u32 CountAt8(const std::string& bytes)
{
    if (bytes.size() < 12) return 0;
    const u8* b = reinterpret_cast<const u8*>(bytes.data()) + 8;
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<u32>(b[3]) << 24);
}

// The wizards, filled in as the user fills them and left on their last page.
void FillImport(CImportCSV& w, const std::string& csv, const std::string& target)
{
    w.show();
    w.next();
    static_cast<CCSVISource*>(w.page(1))->IDCSource->setText(QString::fromStdString(csv));
    w.next();
    CCSVIOptions* o = static_cast<CCSVIOptions*>(w.page(2));
    o->IDCComma->setChecked(true);
    o->IDCDont->setChecked(true);
    o->IDCEncoding->setCurrentIndex(CSV_ENCODING_UTF8);
    w.next();
    w.next();
    static_cast<CCSVIDestination*>(w.page(4))->IDCFileName->setText(QString::fromStdString(target));
    static_cast<CCSVIDestination*>(w.page(4))->IDCTruncate->setChecked(true);
    w.next();
}

void FillExport(CExportCSV& w, const std::string& database, const std::string& target)
{
    w.show();
    w.next();
    static_cast<CCSVESource*>(w.page(1))->IDCSource->setText(QString::fromStdString(database));
    w.next();
    CCSVEOptions* o = static_cast<CCSVEOptions*>(w.page(2));
    o->IDCComma->setChecked(true);
    o->IDCBySpace->setChecked(true);
    o->IDCEncoding->setCurrentIndex(CSV_ENCODING_UTF8);
    w.next();
    static_cast<CCSVEDestination*>(w.page(3))->IDCFileName->setText(QString::fromStdString(target));
    w.next();
}

// One run of the engine alone and one through the wizard's Finish, in the order given; each
// writes a fresh target (an existing one would make the wizard ask).
void Alternate(bool wizardFirst, Runs& engineRuns, Runs& wizardRuns, const std::string& engineTarget,
               const std::string& wizardTarget, const std::function<bool()>& engine,
               const std::function<QWizard*()>& make, const std::function<void(QWizard*)>& fill, const char* what)
{
    auto engineRun = [&] {
        engineRuns.push_back(Timed([&] { std::remove(engineTarget.c_str()); }, engine,
                                   (std::string("engine ") + what).c_str()));
    };
    auto wizardRun = [&] {
        std::unique_ptr<QWizard> w;
        wizardRuns.push_back(Timed(
            [&] {
                std::remove(wizardTarget.c_str());
                w.reset(make());
                fill(w.get());
            },
            [&] {
                w->accept();
                return w->result() == QDialog::Accepted;
            },
            (std::string("wizard ") + what).c_str()));
    };
    if (wizardFirst) {
        wizardRun();
        engineRun();
    } else {
        engineRun();
        wizardRun();
    }
}

struct Result {
    u32 n = 0;
    double csvMB = 0, dbMB = 0;
    Runs engineImport, wizardImport, engineExport, wizardExport;
};

Result RunSize(const std::string& dir, u32 n, u64 seed, int reps)
{
    Result r;
    r.n = n;
    const std::string csv = dir + "/contacts.csv", db = dir + "/base.qbd";
    const std::string engineDb = dir + "/engine.qbd", wizardDb = dir + "/wizard.qbd";
    const std::string engineCsv = dir + "/engine.csv", wizardCsv = dir + "/wizard.csv";
    u64 csvBytes = 0;
    GenInfo info;
    if (!WriteCsv(csv, n, seed, &csvBytes) || !WriteDatabase(db, n, seed, false, &info)) {
        Fail("cannot write the generated files");
        return r;
    }
    r.csvMB = csvBytes / 1e6;
    r.dbMB = info.bytes / 1e6;
    std::fprintf(stderr, "N = %u: CSV %.1f MB, database %.1f MB\n", n, r.csvMB, r.dbMB);
    const std::string temp = GLB_oTempDir.toStdString();

    // The engine's import with the settings the fields page makes, and its export.
    auto engineImport = [&] {
        try {
            CCSVPtrArray settings;
            if (!SettingsFromHeader(csv, settings)) return false;
            CEngine e(temp.c_str(), true);
            return e.ImportDataBase(csv.c_str(), engineDb.c_str(), ',', nullptr, nullptr, &settings, 0,
                                    IMP255_TRUNCATE, CSV_ENCODING_UTF8);
        } catch (int) {
            return false;
        }
    };
    auto engineExport = [&] {
        CEngine e(temp.c_str(), false);
        return e.ExportDataBase(engineCsv.c_str(), db.c_str(), ',', nullptr, nullptr, 1, CSV_ENCODING_UTF8);
    };
    for (int rep = 0; rep < reps; ++rep) {
        const bool wizardFirst = rep % 2 != 0;
        Alternate(wizardFirst, r.engineImport, r.wizardImport, engineDb, wizardDb, engineImport,
                  [&] { return new CImportCSV(nullptr); },
                  [&](QWizard* w) { FillImport(*static_cast<CImportCSV*>(w), csv, wizardDb); }, "import");
        const std::string a = ReadText(engineDb), b = ReadText(wizardDb);
        if (CountAt8(a) != n || CountAt8(b) != n || a.size() != b.size())
            Fail("imported databases: %u and %u records, %zu and %zu bytes", CountAt8(a), CountAt8(b), a.size(),
                 b.size());

        Alternate(wizardFirst, r.engineExport, r.wizardExport, engineCsv, wizardCsv, engineExport,
                  [&] { return new CExportCSV(nullptr); },
                  [&](QWizard* w) { FillExport(*static_cast<CExportCSV*>(w), db, wizardCsv); }, "export");
        const std::string c = ReadText(engineCsv), d = ReadText(wizardCsv);
        const long lines = static_cast<long>(std::count(c.begin(), c.end(), '\n'));
        if (c.empty() || c != d || lines != static_cast<long>(info.valid) + 1)
            Fail("exported CSV files differ or hold %ld lines", lines);
    }
    return r;
}

// The target holds at 100,000 records; smaller sizes are shown for the trend.
void Row(const char* what, u32 n, const Runs& engineRuns, const Runs& wizardRuns)
{
    const Stat engine = Summarize(engineRuns, true), wizard = Summarize(wizardRuns, true);
    const double ratio = engine.med > 0 ? wizard.med / engine.med : 0;
    const char* verdict = n != 100000 ? "-" : ratio <= 1.1 ? "met" : "missed";
    std::printf("| %s | %.1f (%.1f-%.1f) | %.1f (%.1f-%.1f) | %.3f | %s |\n", what, engine.med, engine.min,
                engine.max, wizard.med, wizard.min, wizard.max, ratio, verdict);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    Options o;
    o.sizes = {10000, 100000};
    o.seed = 20240611;
    for (int i = 1; i < argc; ++i) {
        const int took = TakeOption(argc, argv, i, o);
        if (took < 0) return 2;
        if (took == 0) {
            std::fprintf(stderr, "usage: %s %s\n", argv[0], kOptionsUsage);
            return 2;
        }
    }
    QApplication app(argc, argv);
    OSAL_SetPresenter(&SilentPresenter);
    std::string dir = o.dir;
    const bool made = dir.empty();
    if (made) {
        dir = MakeTempFolder("qb_bench_csv");
        if (dir.empty()) {
            std::perror("mkdtemp");
            return 1;
        }
    }
    GLB_oPath = QString::fromStdString(dir);
    GLB_oTempDir = QString::fromUtf8(OSAL_GetPrivateTempDir());

    const std::string loadBefore = LoadAverage();
    std::vector<Result> results;
    for (u32 n : o.sizes) results.push_back(RunSize(dir, n, o.seed, o.reps));

    std::printf("## CSV wizards against the engine alone (median of %d run(s), ms, min-max; load average before: "
                "%s, after: %s)\n\n",
                o.reps, loadBefore.c_str(), LoadAverage().c_str());
    std::printf("| N | job | engine alone | through the wizard | wizard / engine | target at 100,000: <= 1.1 |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const Result& r : results) {
        char import[64], exportText[64];
        std::snprintf(import, sizeof import, "%u | CSV import (%.1f MB)", r.n, r.csvMB);
        std::snprintf(exportText, sizeof exportText, "%u | CSV export (%.1f MB database)", r.n, r.dbMB);
        Row(import, r.n, r.engineImport, r.wizardImport);
        Row(exportText, r.n, r.engineExport, r.wizardExport);
    }
    if (made && !o.keep) RemoveTree(dir);
    if (g_failures) std::fprintf(stderr, "%d failure(s)\n", g_failures);
    return g_failures ? 1 : 0;
}
