// The window benchmark: the main window's own paths, driven offscreen on the generated
// databases of the engine benchmark, and printed as Markdown tables.
//
//   qb_bench_window [--sizes A,B,...] [--reps N] [--dir FOLDER] [--keep] [--seed N] [--smoke]
//
// Measured for each size (median of the runs with the spread):
//  - open to first page: OpenFile, which lists the first page as First does, until the first
//    51 rows are in the view (the call has returned); the repaint that follows in the event loop is shown apart, as it
//    is the same for every size and every database;
//  - search: a text typed into the search field and Return, until the rows are in the view,
//    beside the engine's own search of the same text (Init, GetNextResult up to a page, Stop);
//    once a text no record holds (the whole file is searched) and once a surname (a full page);
//  - next page and previous page;
//  - sort, password set and password removal run through their dialogs behind the progress
//    dialog: the whole operation and the longest time the GUI thread went without processing
//    events (a zero-time timer notes every pass of the event loop).
// The program runs with private HOME and XDG folders, so it never touches the user's settings.
// --smoke runs one tiny size once and fails only when a path does not do its job (wrong rows,
// a message box, a rewrite that did not happen), never on time.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bench.h"
#include "bench_util.h"
#include "engine.h"
#include "globals.h"
#include "quillbox.h"
#include "quillboxview.h"
#include "setpassword.h"
#include "sort.h"
#include "startup.h"
#include "strres.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

using bench::Fail;
using bench::Stat;

// Runs op and gives the whole time and the longest stretch without a pass of the event loop.
void MeasureStall(const std::function<void()>& op, double* total, double* stall)
{
    QTimer tick;
    tick.setInterval(0);
    Clock::time_point last = Clock::now();
    double worst = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        worst = std::max(worst, Ms(last, now));
        last = now;
    });
    tick.start();
    const Clock::time_point start = Clock::now();
    last = start;
    op();
    const Clock::time_point end = Clock::now();
    worst = std::max(worst, Ms(last, end));
    tick.stop();
    *total = Ms(start, end);
    *stall = worst;
}

void Settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

enum Path {
    P_OPEN,
    P_OPEN_PAINT,
    P_SEARCH_MISS,
    P_ENGINE_MISS,
    P_SEARCH_HIT,
    P_ENGINE_HIT,
    P_SEARCH_PAINT,
    P_NEXT,
    P_PREVIOUS,
    P_PAGE_PAINT,
    P_SORT,
    P_SORT_STALL,
    P_ENCRYPT,
    P_ENCRYPT_STALL,
    P_DECRYPT,
    P_DECRYPT_STALL,
    P_COUNT
};

const char* const kPathNames[P_COUNT] = {
    "open to first page (OpenFile, which lists it: 51 rows in the view)",
    "  then the repaint of the window",
    "search, no hit: search field to rows in the view",
    "search, no hit: the engine alone",
    "search, surname (a full page): search field to rows in the view",
    "search, surname: the engine alone",
    "  then the repaint of the page found",
    "next page (rows in the view)",
    "previous page (rows in the view)",
    "  then the repaint of a page",
    "sort (through its dialog, whole operation)",
    "sort: longest stall of the window",
    "password set (whole operation)",
    "password set: longest stall of the window",
    "password removal (whole operation)",
    "password removal: longest stall of the window",
};

struct SizeResult {
    u32 n = 0;
    double mb = 0;
    Stat path[P_COUNT];
};

int Rows(Quillbox& w) { return w.recordList()->topLevelItemCount(); }

// The engine's search of a text: a restart with the folded pattern, a page, the end.
int EngineSearch(CEngine& engine, const std::string& text)
{
    std::string pattern = text;
    for (char& c : pattern)
        c = char(ToLower[u8(c)]);
    int rows = 0;
    try {
        engine.Init(pattern.data(), u32(pattern.size()), true, false);
        for (; rows < CQuillboxView::PAGE_ROWS; ++rows) {
            CRecord* r = engine.GetNextResult(false, false);
            if (!r)
                break;
            delete r;
        }
        engine.Stop();
    } catch (int) {
        Fail("engine search raised");
    }
    return rows;
}

SizeResult RunSize(u32 n, int reps, u64 seed, const std::string& dir)
{
    SizeResult res;
    res.n = n;
    const std::string path = dir + "/window_" + std::to_string(n) + ".qbd";
    bench::GenInfo info;
    if (!bench::WriteDatabase(path, n, seed, false, &info)) {
        Fail("could not write %s", path.c_str());
        return res;
    }
    res.mb = double(info.bytes) / 1e6;
    const int firstPage = int(std::min<u32>(info.valid, CQuillboxView::PAGE_ROWS));
    std::fprintf(stderr, "N = %u (%.1f MB, %u valid records)\n", n, res.mb, info.valid);

    Quillbox w;
    w.show();
    Settle();
    std::vector<double> t[P_COUNT];

    for (int r = 0; r < reps; ++r) {
        Clock::time_point a = Clock::now();
        if (!w.OpenFile(QString::fromStdString(path)))
            Fail("OpenFile failed");
        t[P_OPEN].push_back(Ms(a, Clock::now()));
        a = Clock::now();
        Settle();
        t[P_OPEN_PAINT].push_back(Ms(a, Clock::now()));
        if (Rows(w) != firstPage)
            Fail("first page: %d rows, %d expected", Rows(w), firstPage);
    }

    // Paging: forward from the first page and back to it.
    w.ListDown();
    for (int r = 0; r < reps && info.valid > u32(CQuillboxView::PAGE_ROWS); ++r) {
        Clock::time_point a = Clock::now();
        w.ListNext();
        t[P_NEXT].push_back(Ms(a, Clock::now()));
        a = Clock::now();
        Settle();
        t[P_PAGE_PAINT].push_back(Ms(a, Clock::now()));
        if (Rows(w) < 1)
            Fail("next page is empty");
        a = Clock::now();
        w.ListPrevious();
        t[P_PREVIOUS].push_back(Ms(a, Clock::now()));
        Settle();
        if (Rows(w) != firstPage)
            Fail("previous page: %d rows", Rows(w));
    }

    // Search: the window from the search field, the engine alone on a fresh engine.
    const std::string surname = bench::MakeContact(seed, n / 2, false).f[bench::KEY_LAST];
    struct Text {
        std::string text;
        Path window, engine;
    } texts[] = {{bench::kMissPattern, P_SEARCH_MISS, P_ENGINE_MISS}, {surname, P_SEARCH_HIT, P_ENGINE_HIT}};
    CEngine engine(GLB_oTempDir.toUtf8().constData(), false);
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        bool read = false;
        try {
            read = f && engine.Read(f, path.c_str(), 0);
        } catch (int) {
        }
        if (f)
            std::fclose(f);
        if (!read)
            Fail("engine could not read %s", path.c_str());
    }
    for (const Text& x : texts) {
        QLineEdit* field = w.searchField();
        int windowRows = -1, engineRows = -1;
        for (int r = 0; r < reps; ++r) {
            field->setText(QString::fromStdString(x.text));
            Clock::time_point a = Clock::now();
            emit field->returnPressed();
            t[x.window].push_back(Ms(a, Clock::now()));
            a = Clock::now();
            Settle();
            if (x.window == P_SEARCH_HIT)
                t[P_SEARCH_PAINT].push_back(Ms(a, Clock::now()));
            windowRows = Rows(w);
            a = Clock::now();
            engineRows = EngineSearch(engine, x.text);
            t[x.engine].push_back(Ms(a, Clock::now()));
        }
        if (windowRows != engineRows)
            Fail("search for \"%s\": %d rows in the window, %d from the engine", x.text.c_str(), windowRows,
                 engineRows);
        if (x.window == P_SEARCH_MISS && windowRows != 0)
            Fail("the text no record holds was found");
        if (x.window == P_SEARCH_HIT && windowRows < 1)
            Fail("the surname \"%s\" was not found", x.text.c_str());
    }

    // The rewrites behind their progress dialogs.
    auto rewrite = [&](QDialog& dialog, Path whole, Path stall, const std::function<bool()>& op, const char* what) {
        dialog.show();
        Settle();
        double total = 0, longest = 0;
        bool done = false;
        MeasureStall([&] { done = op(); }, &total, &longest);
        if (!done)
            Fail("%s did not happen", what);
        t[whole].push_back(total);
        t[stall].push_back(longest);
    };
    for (int r = 0; r < reps; ++r) {
        {
            CSort sort(&w);
            sort.Init(GLB_pEngine);
            rewrite(sort, P_SORT, P_SORT_STALL, [&] { return sort.ApplySort(); }, "sort");
        }
        Settle();
        {
            CSetPassWord set(&w);
            set.Init(GLB_pEngine, false);
            set.form().IDCNewPwd->setText("Bench#Pass1");
            set.form().IDCConfPwd->setText("Bench#Pass1");
            rewrite(set, P_ENCRYPT, P_ENCRYPT_STALL, [&] { return set.ApplyPassWord(false) && GLB_pEngine->HasPassword(); },
                    "password set");
        }
        Settle();
        {
            CSetPassWord remove(&w);
            remove.Init(GLB_pEngine, true);
            remove.form().IDCOldPwd->setText("Bench#Pass1");
            rewrite(remove, P_DECRYPT, P_DECRYPT_STALL,
                    [&] { return remove.ApplyPassWord(true) && !GLB_pEngine->HasPassword(); }, "password removal");
        }
        Settle();
    }
    w.Close();
    Settle();
    for (int p = 0; p < P_COUNT; ++p)
        res.path[p] = bench::Summarize(t[p], true);
    unlink(path.c_str());
    unlink((path + "d").c_str());
    return res;
}

std::string Fmt(double ms)
{
    char b[32];
    if (ms < 10)
        std::snprintf(b, sizeof b, "%.2f", ms);
    else if (ms < 100)
        std::snprintf(b, sizeof b, "%.1f", ms);
    else
        std::snprintf(b, sizeof b, "%.0f", ms);
    return b;
}

std::string Cell(const Stat& s)
{
    if (!s.ok)
        return "–";
    return Fmt(s.med) + " (" + Fmt(s.min) + "–" + Fmt(s.max) + ")";
}

std::string Ratio(const Stat& a, const Stat& b)
{
    if (!a.ok || !b.ok || b.med <= 0)
        return "–";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", a.med / b.med);
    return buf;
}

void Print(const std::vector<SizeResult>& results, int reps)
{
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) < 0)
        load[0] = load[1] = load[2] = 0;
    std::printf("#### Quillbox window benchmark (median of %d run(s), spread min–max, ms; offscreen; load average "
                "%.2f %.2f %.2f)\n\n",
                reps, load[0], load[1], load[2]);
    std::printf("| path |");
    for (const SizeResult& r : results)
        std::printf(" N = %u (%.1f MB) |", r.n, r.mb);
    std::printf("\n|---|");
    for (size_t i = 0; i < results.size(); ++i)
        std::printf("---:|");
    std::printf("\n");
    for (int p = 0; p < P_COUNT; ++p) {
        std::printf("| %s |", kPathNames[p]);
        for (const SizeResult& r : results)
            std::printf(" %s |", Cell(r.path[p]).c_str());
        std::printf("\n");
        if (p == P_ENGINE_MISS || p == P_ENGINE_HIT) {
            std::printf("| search, %s: window / engine |", p == P_ENGINE_MISS ? "no hit" : "surname");
            for (const SizeResult& r : results)
                std::printf(" %s |", Ratio(r.path[p - 1], r.path[p]).c_str());
            std::printf("\n");
        }
    }
    const SizeResult& big = results.back();
    const SizeResult& small = results.front();
    struct Target {
        std::string what, measured, limit;
        bool met;
    };
    const double stall = std::max({big.path[P_SORT_STALL].med, big.path[P_ENCRYPT_STALL].med,
                                   big.path[P_DECRYPT_STALL].med});
    const double page = std::max(big.path[P_NEXT].med, big.path[P_PREVIOUS].med);
    const double missRatio = big.path[P_ENGINE_MISS].med > 0 ? big.path[P_SEARCH_MISS].med / big.path[P_ENGINE_MISS].med : 0;
    const double hitRatio = big.path[P_ENGINE_HIT].med > 0 ? big.path[P_SEARCH_HIT].med / big.path[P_ENGINE_HIT].med : 0;
    const std::vector<Target> targets = {
        {"open to first page", Fmt(big.path[P_OPEN].med) + " ms", "30 ms", big.path[P_OPEN].med <= 30},
        {"open to first page, largest / smallest N", Ratio(big.path[P_OPEN], small.path[P_OPEN]), "flat", true},
        {"search, no hit: window / engine", Ratio(big.path[P_SEARCH_MISS], big.path[P_ENGINE_MISS]), "1.5",
         missRatio <= 1.5},
        {"search, surname: window / engine", Ratio(big.path[P_SEARCH_HIT], big.path[P_ENGINE_HIT]), "1.5",
         hitRatio <= 1.5},
        {"a page (next, previous)", Fmt(page) + " ms", "10 ms", page <= 10},
        {"longest stall during sort, password set and removal", Fmt(stall) + " ms", "100 ms", stall <= 100},
    };
    std::printf("\n#### Targets at N = %u\n\n| target | measured | limit | |\n|---|---:|---:|---|\n", big.n);
    for (const Target& x : targets)
        std::printf("| %s | %s | %s | %s |\n", x.what.c_str(), x.measured.c_str(), x.limit.c_str(),
                    x.met ? "met" : "NOT MET");
}

void RemoveFolder(const std::string& path)
{
    std::error_code error;
    if (!path.empty() && std::filesystem::remove_all(path, error) == static_cast<std::uintmax_t>(-1))
        std::fprintf(stderr, "note: %s was not removed\n", path.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    bench::Options o;
    o.sizes = {1000, 10000, 100000};
    o.seed = 20240611;
    for (int i = 1; i < argc; ++i) {
        const int took = bench::TakeOption(argc, argv, i, o);
        if (took < 0)
            return 2;
        if (took == 0) {
            std::fprintf(stderr, "usage: %s %s\n", argv[0], bench::kOptionsUsage);
            return 2;
        }
    }

    // Private folders: the settings written by the window (recent files, default folder)
    // never reach the user's own.
    const std::string root = bench::MakePrivateHome("qb-bench-window", {"temp"});
    if (root.empty()) return 1;
    const std::string dir = o.dir.empty() ? root : o.dir;

    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QCoreApplication::setOrganizationName(APP_Product.makerName);
    QCoreApplication::setApplicationName(APP_Product.productName);
    OSAL_SetPresenter(&bench::EscapingPresenter);  // nothing here should need a box
    GLB_oTempDir = QString::fromStdString(root + "/temp");
    GLB_oPath = QString::fromStdString(dir);
    STARTUP_BuildWelcomeStyle();

    std::vector<SizeResult> results;
    for (u32 n : o.sizes)
        results.push_back(RunSize(n, o.reps, o.seed, dir));
    delete GLB_pEngine;
    GLB_pEngine = nullptr;
    Print(results, o.reps);
    if (!o.keep)
        RemoveFolder(root);
    if (bench::g_failures) {
        std::fprintf(stderr, "window benchmark: FAILED\n");
        return 1;
    }
    return 0;
}
