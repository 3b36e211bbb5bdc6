// qb_bench_stall_device: the window while the device stops answering.  The loopback test sync
// server (in this process, on 127.0.0.1) stalls on command in the middle of a scan, a copy to
// the desktop, a copy to the device and a merge; the benchmark drives the real dialogs
// offscreen and measures, for each path:
//   - the longest stretch without a pass of the GUI thread's event loop while the window waits
//     (a 1 ms timer records every pass), target <= 100 ms;
//   - the time from the user's end of the wait (Cancel, Escape or the close control, in turn;
//     for the quit row the end of the event loops, as a quit signal does) to the end of the
//     wait, target <= 1000 ms.
// A slow device (every reply 300 ms late) is measured the same way during a scan.
//
//   qb_bench_stall_device [--reps N] [--hold MS] [--smoke]
//
// The reply time-out is set to its real 30 s, so only the end of the wait can end it early.
// Every run is checked: the wait ended before the time-out, the desktop file is as it was
// with nothing left beside it, no message box came.  --smoke runs each path once and fails
// only when a path does not do its job, never on time.
#include <fcntl.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench.h"
#include "bench_util.h"
#include "connect.h"
#include "globals.h"
#include "hal.h"
#include "nc.h"
#include "syncfiles.h"
#include "synchronize.h"
#include "loopback_connect.h"
#include "syncserver.h"

using namespace bench;

namespace {

const long long T0 = 1700000000;


void Put(const std::string& path, const std::string& bytes, long long time)
{
    WriteText(path, bytes);
    timespec times[2] = {{time, 0}, {time, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The passes of the GUI thread's event loop while armed.
class Pulse : public QObject {
public:
    Pulse()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
        m_timer.start(1);
    }
    void Arm()
    {
        m_last = NowMs();
        m_max = 0;
        m_armed = true;
    }
    double Disarm()
    {
        Tick();
        m_armed = false;
        return m_max;
    }

private:
    void Tick()
    {
        const double now = NowMs();
        if (m_armed)
            m_max = std::max(m_max, now - m_last);
        m_last = now;
    }
    QTimer m_timer;
    double m_last = 0, m_max = 0;
    bool m_armed = false;
};

enum class How { BUTTON, ESCAPE, CLOSE, QUIT };
const char* const kHowNames[] = {"Cancel", "Escape", "close", "quit"};

// Ends the window's wait as the user would, once `ready` holds and the wait has lasted `hold`
// ms since; records when.
class Ender : public QObject {
public:
    Ender(How how, double hold, std::function<bool()> ready) : m_how(how), m_hold(hold), m_ready(std::move(ready))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { Look(); });
        m_timer.start(2);
    }
    double endedAt = 0;

private:
    void Look()
    {
        if (endedAt != 0)
            return;
        QDialog* wait = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!wait || !wait->inherits("CWorkerDialog"))
            return;
        if (m_readyAt == 0) {
            if (!m_ready())
                return;
            m_readyAt = NowMs();
        }
        if (NowMs() - m_readyAt < m_hold)
            return;
        endedAt = NowMs();
        switch (m_how) {
        case How::BUTTON:
            if (QAbstractButton* button = wait->findChild<QAbstractButton*>())
                button->click();
            break;
        case How::ESCAPE: {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(wait, &escape);
            break;
        }
        case How::CLOSE:
            wait->close();
            break;
        case How::QUIT:
            QCoreApplication::exit(0);
            break;
        }
    }
    How m_how;
    double m_hold;
    std::function<bool()> m_ready;
    double m_readyAt = 0;
    QTimer m_timer;
};

struct Row {
    std::string path;
    std::vector<double> gaps, ends;
    bool ok = true;
};

class Bench {
public:
    std::string root, desk, dev;
    std::string big, old;  // a large device/desktop database and a small old one
    double hold = 300;

    // One run of a path: the files, a fresh connection, the stall, the operation, its end.
    bool Run(const std::string& path, How how, double* gap, double* end)
    {
        RemoveTree(desk);
        RemoveTree(dev);
        QDir().mkpath(QString::fromStdString(desk));
        QDir().mkpath(QString::fromStdString(dev));
        const bool toDevice = path == "copy to the device";
        const bool merge = path == "merge";
        if (toDevice) {
            Put(desk + "/Big.qbd", big, T0);
        } else {
            Put(dev + "/Big.QBD", big, T0 + 10);
            Put(desk + "/Big.qbd", old, T0);
        }
        const std::string deskBefore = ReadText(desk + "/Big.qbd");

        qbtest::SyncServer server(dev);
        server.setKeepRaw(false);
        if (!server.start()) {
            Fail("%s: no server", path.c_str());
            return false;
        }
        qbtest::LoopbackConnect device(nullptr, server.port());
        device.Connect(CON_METHOD_WLAN, CON_PARTNER_IPHONE);
        if (!device.m_bConnected) {
            Fail("%s: not connected", path.c_str());
            return false;
        }
        CSyncfiles* dialog = new CSyncfiles(nullptr);
        dialog->Init(&device);
        dialog->IDCDesktopFolder->setText(QString::fromStdString(desk));
        dialog->IDCNoReSync->setChecked(!merge);
        const bool scan = path.compare(0, 4, "scan") == 0;
        if (!scan)
            QMetaObject::invokeMethod(dialog, "on_IDCScan_clicked", Qt::DirectConnection);
        server.clearLog();

        // Where the device stops: the scan's first request; a copy or merge after its first
        // chunk (the merge reads the header first).
        std::function<bool()> stalled;
        if (path == "scan") {
            server.setStalled(true);
            stalled = [&server] { return !server.requests().empty(); };
        } else if (path == "scan, slow device") {
            server.setReplyDelay(300);
            stalled = [&server] { return server.requests().size() >= 2; };
        } else {
            const u32 command = toDevice ? NC_CMD_WRITE : NC_CMD_READ;
            const int before = merge ? 2 : 1;
            for (int i = 0; i < before; ++i)
                server.script({qbtest::SyncFault::Delay, command, 0, ""});
            server.script({qbtest::SyncFault::NoAnswer, command, 0, ""});
            stalled = [&server, command, before] {
                int n = 0;
                for (u32 c : server.commands())
                    n += c == command;
                return n > before;
            };
        }

        Pulse pulse;
        Ender ender(how, hold, stalled);
        const char* slot = scan ? "on_IDCScan_clicked" : "on_IDCSynchronize_clicked";
        double finished = 0;
        pulse.Arm();
        if (how == How::QUIT) {
            QTimer::singleShot(0, [&] {
                QMetaObject::invokeMethod(dialog, slot, Qt::DirectConnection);
                finished = NowMs();
            });
            QCoreApplication::exec();
        } else {
            QMetaObject::invokeMethod(dialog, slot, Qt::DirectConnection);
            finished = NowMs();
        }
        *gap = pulse.Disarm();
        bool ok = true;
        if (ender.endedAt == 0) {
            Fail("%s (%s): the wait ended before the user ended it", path.c_str(), kHowNames[int(how)]);
            ok = false;
        }
        *end = finished - ender.endedAt;
        if (ok && *end > 10000) {
            Fail("%s (%s): the wait lasted %.0f ms after its end", path.c_str(), kHowNames[int(how)], *end);
            ok = false;
        }
        if (ReadText(desk + "/Big.qbd") != deskBefore) {
            Fail("%s: the desktop file changed", path.c_str());
            ok = false;
        }
        const QStringList left = QDir(QString::fromStdString(desk)).entryList(QDir::Files | QDir::Hidden);
        if (left != QStringList{QStringLiteral("Big.qbd")}) {
            Fail("%s: %s on the desktop", path.c_str(), left.join(QStringLiteral(", ")).toUtf8().constData());
            ok = false;
        }
        delete dialog;
        device.Disconnect(false);
        return ok;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    int reps = 3;
    double hold = 300;
    bool smoke = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--reps" && i + 1 < argc)
            reps = std::max(1, std::atoi(argv[++i]));
        else if (a == "--hold" && i + 1 < argc)
            hold = std::max(0, std::atoi(argv[++i]));
        else if (a == "--smoke")
            smoke = true;
        else {
            std::fprintf(stderr, "usage: qb_bench_stall_device [--reps N] [--hold MS] [--smoke]\n");
            return 2;
        }
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    OSAL_SetPresenter(SilentPresenter);
    NCSetTimeouts(2000, NC_DEFAULT_TIMEOUT_MS);

    Bench b;
    b.hold = smoke ? 50 : hold;
    b.root = MakeTempFolder("qb_bench_stall");
    if (b.root.empty()) {
        std::fprintf(stderr, "no folder for the data\n");
        return 1;
    }
    b.desk = b.root + "/desk";
    b.dev = b.root + "/dev";
    QDir().mkpath(QString::fromStdString(b.root + "/temp"));
    GLB_oPath = QString::fromStdString(b.desk);
    GLB_oTempDir = QString::fromStdString(b.root + "/temp");
    // The device copy of a generated database (5,000 contacts, about 1 MB) and the desktop
    // copy of a smaller one: different files, so every path has work to do.
    GenInfo info;
    const std::string bigPath = b.root + "/big.qbd", oldPath = b.root + "/old.qbd";
    if (!WriteDatabase(bigPath, smoke ? 400 : 5000, 20240501, true, &info) ||
        !WriteDatabase(oldPath, smoke ? 100 : 1000, 20240501, false, &info)) {
        std::fprintf(stderr, "no data\n");
        return 1;
    }
    b.big = ReadText(bigPath);
    b.old = ReadText(oldPath);

    const std::vector<std::string> paths = {"scan", "scan, slow device", "copy to the desktop", "copy to the device",
                                            "merge", "copy to the desktop, quit"};
    std::vector<Row> rows;
    for (const std::string& path : paths) {
        Row row;
        row.path = path;
        const bool quit = path.find("quit") != std::string::npos;
        const std::string run = quit ? "copy to the desktop" : path;
        const int runs = smoke ? 1 : reps * (quit ? 1 : 3);
        for (int r = 0; r < runs; ++r) {
            const How how = quit ? How::QUIT : static_cast<How>(r % 3);
            double gap = 0, end = 0;
            row.ok = b.Run(run, how, &gap, &end) && row.ok;
            row.gaps.push_back(gap);
            row.ends.push_back(end);
        }
        rows.push_back(row);
    }

    std::printf("\n| path | runs | longest stretch without an event-loop pass, ms (target <= 100) | "
                "end of the wait to its end, ms (target <= 1000) | job done |\n|---|---|---|---|---|\n");
    bool targets = true;
    for (const Row& row : rows) {
        const Stat gap = Summarize(row.gaps, row.ok), end = Summarize(row.ends, row.ok);
        targets = targets && gap.max <= 100 && end.max <= 1000;
        std::printf("| %s | %d | %.1f (max %.1f) | %.1f (max %.1f) | %s |\n", row.path.c_str(), gap.runs, gap.med,
                    gap.max, end.med, end.max, row.ok ? "yes" : "NO");
    }
    std::printf("\nload average %s; targets %s\n", LoadAverage().c_str(), targets ? "met" : "NOT met");
    RemoveTree(b.root);
    return g_failures ? 1 : 0;
}
