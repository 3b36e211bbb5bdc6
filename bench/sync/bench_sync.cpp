// qb_bench_sync: the synchronisation as the user runs it, against the loopback test sync
// server: the scan of the folder comparison, and copies and merges through the progress
// dialog's worker (CSynchronize, offscreen) beside the raw device file access copying the
// same bytes and the engine's SyncFiles alone, in the same run.
//
//   qb_bench_sync [--files N] [--records N] [--big N] [--reps N] [--dir FOLDER] [--seed N] [--smoke]
//
// Data: N databases of `records` generated contacts (about 1 MB each at 5,000) on each side,
// the device copies newer with one record in ten edited, and one pair of `big` records
// (about 21 MB at 100,000).  The device is the test sync server in this process on
// 127.0.0.1; the device folder is its "/".  Every copy moves 16384 bytes per request, the
// worker's chunk, for the raw copies too.  A copy to the desktop is durable (written beside
// its target, fsynced, renamed): the raw copy to the desktop fsyncs its file as well.
//
// Runs alternate the order of the two sides of each comparison.  Times are the median of
// the runs with the spread (min to max).  Every run is checked: the rows the scan found,
// byte-equal files after every copy, both sides equal after every merge, no message box.
//
// --smoke runs a tiny data set once and fails only when a run does not do its job.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench.h"
#include "bench_util.h"
#include "engine.h"
#include "globals.h"
#include "hal.h"
#include "nc.h"
#include "osal.h"
#include "strres.h"
#include "connect.h"
#include "syncfiles.h"
#include "synchronize.h"
#include "loopback_connect.h"
#include "syncserver.h"

using namespace bench;

namespace {

// The shared failure count with the std::string texts of this benchmark.
void Fail(const std::string& what) { bench::Fail("%s", what.c_str()); }

std::string Ms(const Stat& s)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.1f (%.1f–%.1f)", s.med, s.min, s.max);
    return text;
}

void SetTime(const std::string& path, long long seconds)
{
    timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

void RemoveFiles(const std::string& folder)
{
    QDir dir(QString::fromStdString(folder));
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        dir.remove(name);
}

void Settle()
{
    ::sync();
}

const long long T0 = 1700000000;


class Bench {
public:
    std::string root, desk, dev, masters;
    qbtest::SyncServer* server = nullptr;
    HAL_HANDLE connection = nullptr;
    CConnect* device = nullptr;
    std::vector<std::string> names;  // "S00.qbd" ...
    u64 copyBytes = 0;

    // The rows of a scan of the current folders; the dialog keeps them for the worker.
    CSyncfiles* Scan(double* ms = nullptr)
    {
        CSyncfiles* dialog = new CSyncfiles(nullptr);
        dialog->Init(device);
        dialog->IDCDesktopFolder->setText(QString::fromStdString(desk));
        const double t = NowMs();
        QMetaObject::invokeMethod(dialog, "on_IDCScan_clicked", Qt::DirectConnection);
        if (ms)
            *ms = NowMs() - t;
        return dialog;
    }
    bool Types(CSyncfiles* dialog, u32 type, int rows, const char* what)
    {
        if (dialog->m_oList.GetCount() != rows) {
            Fail(std::string(what) + ": " + std::to_string(dialog->m_oList.GetCount()) + " rows, not " +
                 std::to_string(rows));
            return false;
        }
        for (int i = 0; i < rows; ++i) {
            const SYNC_INFO* row = static_cast<const SYNC_INFO*>(dialog->m_oList.ElementAt(i));
            if (row->syncType != type) {
                Fail(std::string(what) + ": row " + std::to_string(i) + " has type " + std::to_string(row->syncType));
                return false;
            }
        }
        return true;
    }
    // The whole run of the progress dialog over the dialog's rows.
    double Worker(CSyncfiles* dialog)
    {
        const double t = NowMs();
        CSynchronize* progress = new CSynchronize(nullptr);
        progress->GetManager()->InitManager(&dialog->m_oList, dialog->m_oDesktopFolder, dialog->m_oDeviceFolder, false,
                                            false, false);
        progress->exec();
        delete progress;
        return NowMs() - t;
    }
    // The raw copies: HAL requests of 16384 bytes, as the worker makes them.
    double RawToDevice()
    {
        std::vector<u8> buffer(16384);
        const double t = NowMs();
        for (const std::string& name : names) {
            FILE* in = std::fopen((desk + "/" + name).c_str(), "rb");
            const u64 out = HALCreateFile(true, true, ("/" + name).c_str(), connection);
            if (!in || !out) {
                Fail("raw copy to the device: cannot open " + name);
                if (in)
                    std::fclose(in);
                return 0;
            }
            size_t n;
            while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) {
                if (HALWriteFile(buffer.data(), 1, static_cast<unsigned>(n), out, connection) != n) {
                    Fail("raw copy to the device: write");
                    break;
                }
            }
            OSAL_FILETIME time;
            OSAL_UnixTimeToFileTime(T0, &time);
            HALSetFileTime(out, &time, connection);
            HALCloseFile(out, connection);
            std::fclose(in);
        }
        return NowMs() - t;
    }
    double RawToDesktop()
    {
        std::vector<u8> buffer(16384);
        const double t = NowMs();
        for (const std::string& name : names) {
            const u64 in = HALCreateFile(false, false, ("/" + name).c_str(), connection);
            FILE* out = std::fopen((desk + "/" + name).c_str(), "wb");
            if (!in || !out) {
                Fail("raw copy to the desktop: cannot open " + name);
                if (out)
                    std::fclose(out);
                return 0;
            }
            const long long size = HALGetFileSize(in, connection);
            long long done = 0;
            while (done < size) {
                const unsigned want = static_cast<unsigned>(std::min<long long>(size - done, 16384));
                const u32 got = HALReadFile(buffer.data(), 1, want, in, connection);
                if (got == 0 || got == 0xFFFFFFFFu || std::fwrite(buffer.data(), 1, got, out) != got) {
                    Fail("raw copy to the desktop: read");
                    break;
                }
                done += got;
            }
            std::fflush(out);
            ::fsync(::fileno(out));
            std::fclose(out);
            HALCloseFile(in, connection);
        }
        return NowMs() - t;
    }
    bool SameFiles(const char* what)
    {
        for (const std::string& name : names) {
            if (FileHash(desk + "/" + name) != FileHash(dev + "/" + name) || FileSize(desk + "/" + name) <= 0) {
                Fail(std::string(what) + ": " + name + " differs");
                return false;
            }
        }
        return true;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    u32 files = 20, records = 5000, big = 100000;
    int reps = 5;
    u64 seed = 20240501;
    std::string dir;
    bool smoke = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--files")
            files = static_cast<u32>(std::atoi(next().c_str()));
        else if (a == "--records")
            records = static_cast<u32>(std::atoi(next().c_str()));
        else if (a == "--big")
            big = static_cast<u32>(std::atoi(next().c_str()));
        else if (a == "--reps")
            reps = std::max(1, std::atoi(next().c_str()));
        else if (a == "--dir")
            dir = next();
        else if (a == "--seed")
            seed = std::strtoull(next().c_str(), nullptr, 10);
        else if (a == "--smoke")
            smoke = true;
        else {
            std::fprintf(stderr, "usage: qb_bench_sync [--files N] [--records N] [--big N] [--reps N] [--dir FOLDER] [--seed N] [--smoke]\n");
            return 2;
        }
    }
    if (smoke) {
        files = 3;
        records = 200;
        big = 2000;
        reps = 1;
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    OSAL_SetPresenter(SilentPresenter);

    Bench b;
    char base[] = "/tmp/qb_bench_sync.XXXXXX";
    b.root = dir.empty() ? (::mkdtemp(base) ? base : "") : dir;
    if (b.root.empty()) {
        std::fprintf(stderr, "no folder for the data\n");
        return 1;
    }
    b.desk = b.root + "/desk";
    b.dev = b.root + "/dev";
    b.masters = b.root + "/masters";
    for (const std::string& f : {b.desk, b.dev, b.masters, b.root + "/temp"})
        QDir().mkpath(QString::fromStdString(f));
    GLB_oPath = QString::fromStdString(b.desk);
    GLB_oTempDir = QString::fromStdString(b.root + "/temp");

    // The data: N pairs (device copies newer) and the big pair.
    GenInfo info;
    for (u32 i = 0; i < files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "S%02u.qbd", i);
        b.names.push_back(name);
        WriteDatabase(b.masters + "/" + name, records, seed + i, false, &info);
        b.copyBytes += info.bytes;
        WriteDatabase(b.masters + "/dev_" + name, records, seed + i, true, &info);
    }
    WriteDatabase(b.masters + "/Big.qbd", big, seed, false, &info);
    const u64 bigBytes = info.bytes;
    WriteDatabase(b.masters + "/dev_Big.qbd", big, seed, true, &info);

    qbtest::SyncServer server(b.dev);
    server.setKeepRaw(false);
    server.setIdleLimit(0);
    if (!server.start()) {
        std::fprintf(stderr, "the loopback sync server does not start\n");
        return 1;
    }
    b.server = &server;
    qbtest::LoopbackConnect device(nullptr, server.port());
    device.Connect(CON_METHOD_WLAN, CON_PARTNER_IPHONE);
    if (!device.m_bConnected) {
        std::fprintf(stderr, "no connection to the loopback sync server\n");
        return 1;
    }
    b.connection = device.m_pConnection;
    b.device = &device;

    auto placePairs = [&](bool deskSide, bool devSide) {
        RemoveFiles(b.desk);
        RemoveFiles(b.dev);
        for (const std::string& name : b.names) {
            if (deskSide) {
                CopyFile(b.masters + "/" + name, b.desk + "/" + name);
                SetTime(b.desk + "/" + name, T0);
            }
            if (devSide) {
                CopyFile(b.masters + "/dev_" + name, b.dev + "/" + name);
                SetTime(b.dev + "/" + name, T0 + 100);
            }
        }
        Settle();
    };

    const std::string loadBefore = LoadAverage();
    std::vector<double> scan, toDevice, rawToDevice, toDesktop, rawToDesktop, merge, syncFiles, mergeAll;
    for (int rep = 0; rep < reps; ++rep) {
        const bool workerFirst = rep % 2 == 0;

        // The scan of N pairs.
        placePairs(true, true);
        {
            double ms = 0;
            CSyncfiles* dialog = b.Scan(&ms);
            if (b.Types(dialog, SYNC_MERGE_DEVICE, static_cast<int>(files), "scan"))
                scan.push_back(ms);
            // The whole synchronisation of the N pairs: N merges through the worker.
            const double t = b.Worker(dialog);
            delete dialog;
            if (b.SameFiles("merges of the pairs"))
                mergeAll.push_back(t);
        }

        // Copies to the device (the desktop files alone) and to the desktop (the device
        // files alone): through the worker, and the raw copy.
        const struct {
            bool toDevice;
            u32 type;
            const char* what;
            std::vector<double>* worker;
            std::vector<double>* raw;
        } copies[] = {{true, SYNC_TODEVICE, "copies to the device", &toDevice, &rawToDevice},
                      {false, SYNC_TOPC, "copies to the desktop", &toDesktop, &rawToDesktop}};
        for (const auto& copy : copies) {
            for (int side = 0; side < 2; ++side) {
                placePairs(copy.toDevice, !copy.toDevice);
                if ((side == 0) == workerFirst) {
                    CSyncfiles* dialog = b.Scan();
                    if (b.Types(dialog, copy.type, static_cast<int>(files), copy.what)) {
                        const double t = b.Worker(dialog);
                        if (b.SameFiles(copy.what))
                            copy.worker->push_back(t);
                    }
                    delete dialog;
                } else {
                    const double t = copy.toDevice ? b.RawToDevice() : b.RawToDesktop();
                    if (b.SameFiles(copy.what))
                        copy.raw->push_back(t);
                }
            }
        }
        // The merge of the big pair: through the worker, and SyncFiles alone.
        for (int side = 0; side < 2; ++side) {
            RemoveFiles(b.desk);
            RemoveFiles(b.dev);
            CopyFile(b.masters + "/Big.qbd", b.desk + "/Big.qbd");
            CopyFile(b.masters + "/dev_Big.qbd", b.dev + "/Big.qbd");
            SetTime(b.desk + "/Big.qbd", T0);
            SetTime(b.dev + "/Big.qbd", T0 + 100);
            Settle();
            double t = 0;
            if ((side == 0) == workerFirst) {
                CSyncfiles* dialog = b.Scan();
                if (b.Types(dialog, SYNC_MERGE_DEVICE, 1, "the big merge"))
                    t = b.Worker(dialog);
                delete dialog;
            } else {
                OSAL_FILETIME time;
                OSAL_UnixTimeToFileTime(T0 + 100, &time);
                const double start = NowMs();
                CEngine engine(GLB_oTempDir.toUtf8().constData(), false);
                if (!engine.SyncFiles(nullptr, nullptr, "/Big.qbd", (b.desk + "/Big.qbd").c_str(), false, false, &time,
                                      b.connection))
                    Fail("SyncFiles of the big pair returned false");
                t = NowMs() - start;
            }
            if (FileHash(b.desk + "/Big.qbd") != FileHash(b.dev + "/Big.qbd")) {
                Fail("the big merge: the two sides differ");
                continue;
            }
            ((side == 0) == workerFirst ? merge : syncFiles).push_back(t);
        }
    }

    device.Clean();
    server.stop();
    if (dir.empty())
        QDir(QString::fromStdString(b.root)).removeRecursively();

    const double mb = static_cast<double>(b.copyBytes) / (1024.0 * 1024.0);
    const Stat sScan = Summarize(scan, true), sToDev = Summarize(toDevice, true), sRawToDev = Summarize(rawToDevice, true),
               sToDesk = Summarize(toDesktop, true), sRawToDesk = Summarize(rawToDesktop, true), sMerge = Summarize(merge, true),
               sSync = Summarize(syncFiles, true), sAll = Summarize(mergeAll, true);
    auto rate = [mb](const Stat& s) { return s.med > 0 ? mb / (s.med / 1000.0) : 0.0; };
    const double devRatio = sRawToDev.med > 0 && sToDev.med > 0 ? rate(sToDev) / rate(sRawToDev) : 0;
    const double deskRatio = sRawToDesk.med > 0 && sToDesk.med > 0 ? rate(sToDesk) / rate(sRawToDesk) : 0;
    const double mergeRatio = sSync.med > 0 ? sMerge.med / sSync.med : 0;

    std::printf("## Synchronisation against the loopback sync server (%u × %.2f MB, big pair %u records, %.1f MB; "
                "%d run%s; load average before: %s, after: %s)\n\n",
                files, mb / files, big, static_cast<double>(bigBytes) / (1024.0 * 1024.0), reps, reps == 1 ? "" : "s",
                loadBefore.c_str(), LoadAverage().c_str());
    std::printf("| Operation | Median ms (min–max) | MB/s | Compared with | Ratio |\n");
    std::printf("|---|---|---|---|---|\n");
    std::printf("| Scan, %u pairs | %s | | | |\n", files, Ms(sScan).c_str());
    std::printf("| Copies to the device, worker | %s | %.0f | raw HAL copy | %.2f |\n", Ms(sToDev).c_str(), rate(sToDev), devRatio);
    std::printf("| Copies to the device, raw HAL | %s | %.0f | | |\n", Ms(sRawToDev).c_str(), rate(sRawToDev));
    std::printf("| Copies to the desktop, worker | %s | %.0f | raw HAL copy | %.2f |\n", Ms(sToDesk).c_str(), rate(sToDesk), deskRatio);
    std::printf("| Copies to the desktop, raw HAL (fsync) | %s | %.0f | | |\n", Ms(sRawToDesk).c_str(), rate(sRawToDesk));
    std::printf("| Merge of the big pair, worker | %s | | SyncFiles alone | %.2f |\n", Ms(sMerge).c_str(), mergeRatio);
    std::printf("| Merge of the big pair, SyncFiles alone | %s | | | |\n", Ms(sSync).c_str());
    std::printf("| Whole synchronisation of the %u pairs (merges), worker | %s | | | |\n\n", files, Ms(sAll).c_str());

    std::printf("| Target | Measured | Met |\n|---|---|---|\n");
    std::printf("| Scan of %u pairs ≤ 50 ms | %.1f ms | %s |\n", files, sScan.med, sScan.med <= 50 ? "yes" : "no");
    std::printf("| Copies to the device ≥ 0.8 × raw | %.2f | %s |\n", devRatio, devRatio >= 0.8 ? "yes" : "no");
    std::printf("| Copies to the desktop ≥ 0.8 × raw | %.2f | %s |\n", deskRatio, deskRatio >= 0.8 ? "yes" : "no");
    std::printf("| Merge through the worker ≤ 1.3 × SyncFiles | %.2f | %s |\n", mergeRatio, mergeRatio <= 1.3 ? "yes" : "no");

    std::fflush(stdout);
    if (g_failures) {
        std::fprintf(stderr, "%d functional failure(s)\n", g_failures);
        return 1;
    }
    return 0;
}
