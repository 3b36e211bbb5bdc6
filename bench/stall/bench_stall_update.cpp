// The window while the update server stalls (offscreen): the loopback HTTP stub, in a thread of
// its own, takes the request and then says nothing, before its answer or in the middle of a
// package.  For each path: the longest stretch without an event-loop pass while the window
// waits, and the time from Cancel (or closing the window) to the end of the wait, that is
// until the server sees its connection closed and the dialog has let go of the transfer.
//
//   qb_bench_stall_update [--wait MS] [--reps N] [--smoke]
//
// Defaults: a wait of 2000 ms, 3 runs of each path.  Targets: stretch <= 100 ms, end <= 1 s.
// --smoke waits 300 ms once and fails only when a path does not do its job (the wait does not
// end within 10 s, a file is left behind, a box is shown), never on a time.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench_util.h"
#include "globals.h"
#include "httpstub.h"
#include "update.h"
#include "update_bench_env.h"

namespace {

const double kStretchTarget = 100;
const double kEndTarget = 1000;
const int kGiveUpMs = 10000;

// The longest time between two passes of the event loop while it runs for ms.
double LongestStretch(int ms)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    longest = std::max(longest, clock.nsecsElapsed() - last);
    return double(longest) / 1e6;
}

// Runs the event loop until done() (true) or kGiveUpMs (false); the time taken in ms.
bool SpinUntil(const std::function<bool()>& done, double* ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < kGiveUpMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    *ms = double(clock.nsecsElapsed()) / 1e6;
    return done();
}

struct Result {
    std::vector<double> stretch;
    std::vector<double> end;
    bool ok = true;
};

enum Path { CHECK_CLOSED, PACKAGE_SILENT_CANCEL, PACKAGE_MIDBODY_CANCEL, PACKAGE_MIDBODY_CLOSED, PATHS };
const char* const kPathNames[PATHS] = {
    "update check, server silent: the main window closed",
    "package, server silent before its answer: Cancel",
    "package, server stalls in the body: Cancel",
    "package, server stalls in the body: the update dialog closed",
};

class Bench {
public:
    Bench(qbtest::HttpStubThread& server, const QString& downloads) : m_server(server), m_oDownloads(downloads) {}

    bool Once(Path path, int waitMs, double* stretch, double* end)
    {
        const int closedBefore = m_server.stub().closedConnections();
        auto closed = [&] { return m_server.stub().closedConnections() > closedBefore; };
        QWidget* window = new QWidget;
        window->resize(640, 480);
        window->show();
        QPointer<CUpdate> dialog = new CUpdate(window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        bool ok = true;
        if (path == CHECK_CLOSED) {
            m_server.call([](qbtest::HttpStub& s) { s.route("/updatelist.xml", qbtest::HttpResponse::stall()); });
            dialog->CheckAndProcessUpdate("", true, false);
            *stretch = LongestStretch(waitMs);
            ok = dialog && !dialog->isVisible() && !closed();
            QElapsedTimer clock;
            clock.start();
            delete window;  // the check's dialog goes with its window
            ok = SpinUntil(closed, end) && ok;
            *end = double(clock.nsecsElapsed()) / 1e6;
        } else {
            m_server.call([path](qbtest::HttpStub& s) {
                s.route("/updatelist.xml", qbtest::HttpResponse::ok(List(s.url("/pkg.deb")), "text/xml"));
                s.route("/pkg.deb", path == PACKAGE_SILENT_CANCEL
                                        ? qbtest::HttpResponse::stall()
                                        : qbtest::HttpResponse::stall(10 << 20, QByteArray(64 * 1024, 'p')));
            });
            dialog->CheckAndProcessUpdate("", true, false);
            double ignored = 0;
            if (!SpinUntil([&] { return dialog && dialog->isVisible(); }, &ignored)) {
                bench::Fail("%s: no offer was shown", kPathNames[path]);
                delete window;
                return false;
            }
            const int closedAfterList = m_server.stub().closedConnections();
            dialog->form().IDCDownload->click();
            *stretch = LongestStretch(waitMs);
            ok = dialog->downloading();
            auto ended = [&] { return (!dialog || !dialog->downloading()) &&
                                      m_server.stub().closedConnections() > closedAfterList; };
            if (path == PACKAGE_MIDBODY_CLOSED) {
                dialog->close();
            } else {
                QPushButton* cancel = dialog->progress() ? dialog->progress()->findChild<QPushButton*>() : nullptr;
                if (!cancel) {
                    bench::Fail("%s: no Cancel in the progress", kPathNames[path]);
                    delete window;
                    return false;
                }
                cancel->click();
            }
            ok = SpinUntil(ended, end) && ok;
            if (dialog && path != PACKAGE_MIDBODY_CLOSED)
                ok = ok && dialog->form().IDCDownload->isEnabled();
            delete window;
        }
        const QStringList left = QDir(m_oDownloads).entryList(QDir::Files | QDir::Hidden) +
                                 QDir(GLB_oSWUpdateStorage).entryList({"*.part"}, QDir::Files | QDir::Hidden);
        if (!left.isEmpty()) {
            bench::Fail("%s: left behind: %s", kPathNames[path], left.join(' ').toUtf8().constData());
            ok = false;
        }
        if (!ok)
            bench::Fail("%s: the wait did not end as it should", kPathNames[path]);
        return ok;
    }

private:
    static QByteArray List(const QString& package)
    {
        return "<?xml version=\"1.0\"?>\n<productinfo><product><productid>33307.00.10.5</productid>"
               "<version>9.0.0.0</version><url>" +
               package.toUtf8() + "</url><feature>A package</feature></product></productinfo>\n";
    }

    qbtest::HttpStubThread& m_server;
    QString m_oDownloads;
};

}  // namespace

int main(int argc, char** argv)
{
    int waitMs = 2000;
    int reps = 3;
    bool smoke = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--smoke") {
            smoke = true;
        } else if (a == "--reps" && i + 1 < argc) {
            reps = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--wait" && i + 1 < argc) {
            waitMs = std::max(10, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--wait MS] [--reps N] [--smoke]\n", argv[0]);
            return 2;
        }
    }
    if (smoke) {
        waitMs = 300;
        reps = 1;
    }

    updbench::Stand stand("qb-bench-stall-update", argv);
    if (!stand.ok()) return 1;
    qbtest::HttpStubThread& server = stand.server;
    QSettings().setValue("UpdateXMLdownload", server.url("/updatelist.xml"));

    Bench bench(server, GLB_oSWDownloadFolder);
    Result results[PATHS];
    for (int p = 0; p < PATHS; ++p)
        for (int r = 0; r < reps; ++r) {
            double stretch = 0;
            double end = 0;
            results[p].ok = bench.Once(Path(p), waitMs, &stretch, &end) && results[p].ok;
            results[p].stretch.push_back(stretch);
            results[p].end.push_back(end);
        }

    std::printf("#### Quillbox window under a stalling update server (offscreen; waits of %d ms; %d run(s); "
                "load average %s)\n\n",
                waitMs, reps, bench::LoadAverage().c_str());
    std::printf("| path | longest stretch ms (max) | Cancel/close to the end ms (max) | targets |\n"
                "|---|---:|---:|---|\n");
    for (int p = 0; p < PATHS; ++p) {
        const double stretch = *std::max_element(results[p].stretch.begin(), results[p].stretch.end());
        const double end = *std::max_element(results[p].end.begin(), results[p].end.end());
        const bool met = results[p].ok && stretch <= kStretchTarget && end <= kEndTarget;
        std::printf("| %s | %.1f | %.1f | <= %.0f / <= %.0f: %s |\n", kPathNames[p], stretch, end, kStretchTarget,
                    kEndTarget, met ? "met" : "MISSED");
    }
    bench::RemoveTree(stand.root);
    if (bench::g_failures) {
        std::fprintf(stderr, "update stall benchmark: FAILED\n");
        return 1;
    }
    return 0;
}
