// The update benchmark: a package download through the update dialog (offscreen) from the
// loopback HTTP stub in a thread of its own, which generates the body as fast as it is read.
// Per package size: the time of the download and how far the process's resident size rose
// above where it stood when the download began (VmHWM after a reset of the high-water mark):
// the reply is written to its file as it arrives, so the rise must not grow with the package.
//
//   qb_bench_update [--mib A,B,...] [--reps N] [--smoke]
//
// Defaults: 64 and 512 MiB, 3 runs each.  --smoke downloads 4 MiB once and fails only when the
// download does not do its job (a box, a file of the wrong size or content), never on a time.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QSettings>

#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_util.h"
#include "globals.h"
#include "httpstub.h"
#include "update.h"
#include "update_bench_env.h"

namespace {

const qint64 kMiB = qint64(1) << 20;
const double kRiseLimitMiB = 64;  // the target: the rise stays below this at any size

struct Run {
    double ms = 0;
    double riseMiB = 0;
    bool ok = false;
};

void Spin(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The stub's generated body: 'a' to 'z' over and over.
bool SameAsGenerated(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != size)
        return false;
    QByteArray piece;
    qint64 at = 0;
    while (!(piece = file.read(kMiB)).isEmpty()) {
        for (int i = 0; i < piece.size(); ++i)
            if (piece[i] != char('a' + (at + i) % 26))
                return false;
        at += piece.size();
    }
    return at == size;
}

Run DownloadOnce(qbtest::HttpStubThread& server, const QString& downloads, qint64 size)
{
    Run run;
    server.call([size](qbtest::HttpStub& s) { s.route("/quillbox.pkg", qbtest::HttpResponse::generated(size)); });
    CUpdate* dialog = new CUpdate(nullptr);
    dialog->CheckAndProcessUpdate("", false, false);
    QPointer<CUpdate> alive(dialog);
    Spin([&] { return !alive || alive->isVisible(); }, 10000);
    if (!alive || !alive->isVisible()) {
        bench::Fail("no offer was shown");
        delete alive.data();
        return run;
    }
    malloc_trim(0);
    const bool reset = bench::ResetHighWater();
    const long before = bench::StatusKB("VmRSS");
    QElapsedTimer clock;
    clock.start();
    dialog->form().IDCDownload->click();
    Spin([&] { return !dialog->downloading(); }, 600000);
    run.ms = double(clock.nsecsElapsed()) / 1e6;
    const long peak = bench::StatusKB("VmHWM");
    run.riseMiB = reset && before >= 0 && peak >= 0 ? double(peak - before) / 1024.0 : -1;
    const QString path = downloads + "quillbox.pkg";
    run.ok = !dialog->downloading() && dialog->downloadedPackage() == path && SameAsGenerated(path, size);
    if (!run.ok)
        bench::Fail("the package of %lld bytes did not arrive whole", static_cast<long long>(size));
    delete dialog;
    QFile::remove(path);
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<qint64> sizes = {64, 512};
    int reps = 3;
    bool smoke = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--smoke") {
            smoke = true;
        } else if (a == "--reps" && i + 1 < argc) {
            reps = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--mib" && i + 1 < argc) {
            sizes.clear();
            for (const QByteArray& part : QByteArray(argv[++i]).split(','))
                if (part.toLongLong() > 0)
                    sizes.push_back(part.toLongLong());
        } else {
            std::fprintf(stderr, "usage: %s [--mib A,B,...] [--reps N] [--smoke]\n", argv[0]);
            return 2;
        }
    }
    if (smoke) {
        sizes = {4};
        reps = 1;
    }

    updbench::Stand stand("qb-bench-update", argv);
    if (!stand.ok()) return 1;
    qbtest::HttpStubThread& server = stand.server;
    const QByteArray list = "<?xml version=\"1.0\"?>\n<productinfo><product><productid>33307.00.10.5</productid>"
                            "<version>9.0.0.0</version><url>" +
                            server.url("/quillbox.pkg").toUtf8() +
                            "</url><feature>A large package</feature></product></productinfo>\n";
    server.call([&](qbtest::HttpStub& s) { s.route("/updatelist.xml", qbtest::HttpResponse::ok(list, "text/xml")); });
    QSettings().setValue("UpdateXMLdownload", server.url("/updatelist.xml"));
    UPD_SetDownloadLimits(0, 0);

    std::printf("#### Quillbox update download (offscreen, loopback; %d run(s) each; load average %s)\n\n", reps,
                bench::LoadAverage().c_str());
    std::printf("| package | median s | MB/s | resident rise MiB (max of runs) | target |\n|---|---:|---:|---:|---|\n");
    for (qint64 mib : sizes) {
        std::vector<double> times;
        double rise = 0;
        bool ok = true;
        for (int r = 0; r < reps; ++r) {
            const Run run = DownloadOnce(server, GLB_oSWDownloadFolder, mib * kMiB);
            ok = ok && run.ok;
            times.push_back(run.ms);
            rise = std::max(rise, run.riseMiB);
        }
        const bench::Stat t = bench::Summarize(times, ok);
        const bool met = rise >= 0 && rise < kRiseLimitMiB;
        std::printf("| %lld MiB | %.2f | %.0f | %.1f | < %.0f MiB: %s |\n", static_cast<long long>(mib), t.med / 1000,
                    t.med > 0 ? double(mib * kMiB) / 1e6 / (t.med / 1000) : 0.0, rise, kRiseLimitMiB,
                    met ? "met" : "MISSED");
        std::fflush(stdout);
    }
    bench::RemoveTree(stand.root);
    if (bench::g_failures) {
        std::fprintf(stderr, "update benchmark: FAILED\n");
        return 1;
    }
    return 0;
}
