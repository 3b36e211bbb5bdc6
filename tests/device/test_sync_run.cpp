// Whole synchronisations through the real dialogs (the comparison, then the progress dialog
// and its worker) over the loopback sync server and through the virtual folder, the events
// and bars of the progress dialog, cancelling, and a device that fails during a run.
#include <QKeyEvent>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <QPushButton>

#include "filefaults.h"
#include "sync_fixture.h"

using namespace synctest;

namespace {

const long long T0 = 1700000000;  // an even second

using Ids = std::vector<std::pair<int, int>>;  // (first id byte, flag) per record

// The five pairs of a run: A only on the desktop, B newer on the device, C newer on the
// desktop, D equal, E only on the device and three copy chunks long.
struct Scenario {
    std::string a, bDesk, bDev, cDesk, cDev, d, e;

    void Write(SyncTest& t, const std::string& desk, const std::string& dev)
    {
        a = Database({{1, 100, "a one"}, {2, 100, "a two"}});
        // B: record 10 edited on the device, 11 the same on both, 12 deleted on the desktop,
        // 13 new on the device.
        bDesk = Database({{10, 100, "b ten"}, {11, 100, "b eleven"}, {12, 90, "b twelve", true}});
        bDev = Database({{10, 200, "b ten, edited"}, {11, 100, "b eleven"}, {13, 150, "b thirteen"}});
        // C: record 20 edited on the desktop, 21 the same, 22 new on the desktop.
        cDesk = Database({{20, 300, "c twenty, edited"}, {21, 100, "c twenty-one"}, {22, 300, "c twenty-two"}});
        cDev = Database({{20, 100, "c twenty"}, {21, 100, "c twenty-one"}});
        d = Database({{30, 100, "d"}});
        e = Database({{40, 100, "e"}}, 40000);
        Put(desk + "/A.qbd", a, T0);
        Put(desk + "/B.qbd", bDesk, T0);
        Put(dev + "/B.QBD", bDev, T0 + 100);
        Put(desk + "/C.qbd", cDesk, T0 + 200);
        Put(dev + "/C.QBD", cDev, T0);
        Put(desk + "/D.qbd", d, T0);
        Put(dev + "/D.QBD", d, T0);
        Put(dev + "/E.QBD", e, T0 + 50);
        (void)t;
    }
};

class SyncRun : public SyncTest {
protected:
    // Requests of a command the server has seen.
    int Requests(u32 command) const
    {
        int n = 0;
        for (u32 c : m_server->commands())
            n += c == command;
        return n;
    }

    // Requests of a command the server has seen (reads and writes of whole copy chunks).
    int CopyRequests(u32 command) const
    {
        int n = 0;
        for (const qbtest::SyncRequest& r : m_server->requests())
            n += r.command == command && (command != NC_CMD_READ || r.value == 16384);
        return n;
    }

    // The whole run of the scenario, then everything both sides hold.
    void RunScenario(bool deleteOld, bool deleteMature)
    {
        Scenario s;
        s.Write(*this, m_desktop, m_device);
        Scan();
        ASSERT_EQ(Rows(), 5);
        EXPECT_EQ(Types(), (std::map<std::string, u32>{{"a.qbd", 1}, {"b.qbd", 4}, {"c.qbd", 3}, {"d.qbd", 5}, {"e.qbd", 2}}));
        EXPECT_STREQ(Row(4)->desktopName, "A.qbd");  // the desktop-only file comes last
        EXPECT_EQ(Row(4)->deviceName, nullptr);
        for (int i = 0; i < 4; ++i)
            EXPECT_NE(Row(i)->deviceName, nullptr);
        Dialog()->IDCDelete->setChecked(deleteOld);
        Dialog()->IDCMature->setChecked(deleteMature);

        EventTap tap;
        TapNextProgress(&tap);
        Synchronize();

        // Both sides byte-identical with the same even-second time.
        const struct {
            std::string desk, dev;
            long long time;
        } pairs[] = {{"A.qbd", "A.qbd", T0}, {"B.qbd", "B.QBD", T0 + 100}, {"C.qbd", "C.QBD", T0 + 200},
                     {"D.qbd", "D.QBD", T0}, {"E.QBD", "E.QBD", T0 + 50}};
        for (const auto& p : pairs) {
            SCOPED_TRACE(p.desk);
            EXPECT_EQ(qbtest::readFile(Desk(p.desk)), qbtest::readFile(Dev(p.dev)));
            EXPECT_EQ(MTime(Desk(p.desk)), p.time);
            EXPECT_EQ(MTime(Dev(p.dev)), p.time);
            EXPECT_TRUE(qbref::hashMatches(qbtest::readFile(Desk(p.desk))));
        }
        EXPECT_EQ(qbtest::readFile(Desk("A.qbd")), s.a);
        EXPECT_EQ(qbtest::readFile(Desk("D.qbd")), s.d);
        EXPECT_EQ(qbtest::readFile(Desk("E.QBD")), s.e);
        EXPECT_EQ(Names(m_desktop), (std::set<std::string>{"A.qbd", "B.qbd", "C.qbd", "D.qbd", "E.QBD"}));
        EXPECT_EQ(Names(m_device), (std::set<std::string>{"A.qbd", "B.QBD", "C.QBD", "D.QBD", "E.QBD"}));

        // Merged record by record: the desktop records in file order, then the device's; of
        // one id only the newest stays valid; equal copies once.
        Ids b = {{10, 1}, {11, 0}, {12, 1}, {10, 0}, {13, 0}};
        Ids c = {{20, 0}, {21, 0}, {22, 0}, {20, 1}};
        if (deleteOld) {
            b = {{11, 0}, {10, 0}, {13, 0}};
            c = {{20, 0}, {21, 0}, {22, 0}};
        }
        if (deleteMature)
            b = {{10, 1}, {11, 0}, {12, 1}, {10, 0}};
        EXPECT_EQ(synctest::Ids(Desk("B.qbd")), b);
        EXPECT_EQ(synctest::Ids(Desk("C.qbd")), c);

        // The progress: 1 + 5 + 5 + 1 steps; per pair one 1002; one 1003 per phase with the
        // overall bar at the steps done so far.
        int items = 0, phases = 0;
        for (const Seen& e : tap.seen) {
            if (e.type == EVT_SYNC_START) {
                EXPECT_EQ(e.allMax, 12);
            }
            if (e.type == EVT_SYNC_ITEM)
                ++items;
            if (e.type == EVT_SYNC_PHASE) {
                EXPECT_EQ(e.all, phases);
                EXPECT_EQ(e.single, 0);
                ++phases;
            }
            if (e.type == EVT_SYNC_PERCENT) {
                EXPECT_LE(e.single, 100);
            }
        }
        ASSERT_FALSE(tap.seen.empty());
        EXPECT_EQ(tap.seen.front().type, EVT_SYNC_START);
        EXPECT_EQ(items, 4);
        EXPECT_EQ(phases, 12);

        // The rescan that followed shows every pair equal.
        ASSERT_EQ(Rows(), 5);
        EXPECT_EQ(Types(), (std::map<std::string, u32>{{"a.qbd", 5}, {"b.qbd", 5}, {"c.qbd", 5}, {"d.qbd", 5}, {"e.qbd", 5}}));
    }
};

TEST_F(SyncRun, WholeRunOverTheNetwork)
{
    ConnectNetwork();
    RunScenario(false, false);
    EXPECT_EQ(m_server->openFiles(), 0u);
    EXPECT_TRUE(m_server->violations().empty());
}

TEST_F(SyncRun, WholeRunThroughTheVirtualFolder)
{
    ConnectVirtual();
    RunScenario(false, false);
}

TEST_F(SyncRun, VirtualFolderDeletingOldRecords)
{
    ConnectVirtual();
    RunScenario(true, false);
}

TEST_F(SyncRun, VirtualFolderDeletingMatureRecords)
{
    ConnectVirtual();
    RunScenario(false, true);
}

// The bars of one copy (three chunks) and one merge: the overall bar at 0 for the copy and
// 1 to 5 for the merge's phases, one percentage event per chunk of the copy, the texts of the
// pair as it begins.
TEST_F(SyncRun, ProgressOfACopyAndAMerge)
{
    ConnectNetwork();
    Scenario s;
    s.Write(*this, m_desktop, m_device);
    for (const char* name : {"A.qbd", "C.qbd", "D.qbd"})
        ::unlink(Desk(name).c_str());
    for (const char* name : {"C.QBD", "D.QBD"})
        ::unlink(Dev(name).c_str());
    Scan();
    ASSERT_EQ(Rows(), 2);
    const bool copyFirst = std::string(Row(0)->deviceName) == "E.QBD";
    EventTap tap;
    TapNextProgress(&tap);
    Synchronize();
    ASSERT_FALSE(tap.seen.empty());
    EXPECT_EQ(tap.seen.front().type, EVT_SYNC_START);
    EXPECT_EQ(tap.seen.front().allMax, 6);
    std::vector<int> bars;
    std::vector<int> percentEvents;  // per phase
    std::vector<std::string> sources, destinations;
    for (const Seen& e : tap.seen) {
        if (e.type == EVT_SYNC_PHASE) {
            bars.push_back(e.all);
            percentEvents.push_back(0);
        }
        if (e.type == EVT_SYNC_PERCENT && !percentEvents.empty())
            ++percentEvents.back();
        if (e.type == EVT_SYNC_ITEM) {
            sources.push_back(e.source);
            destinations.push_back(e.destination);
        }
    }
    EXPECT_EQ(bars, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(percentEvents.size(), 6u);
    EXPECT_EQ(percentEvents[copyFirst ? 0 : 5], 3);  // 40, 81, 100
    const std::string desk = m_desktop + "/", dev = "/My Documents/";
    ASSERT_EQ(sources.size(), 2u);
    const int copy = copyFirst ? 0 : 1;
    EXPECT_EQ(sources[copy], "Source on device: " + dev + "E.QBD");
    EXPECT_EQ(destinations[copy], "Destination on PC: " + desk + "E.QBD");
    EXPECT_EQ(sources[1 - copy], "Source on device: " + dev + "B.QBD");
    EXPECT_EQ(destinations[1 - copy], "Destination on PC: " + desk + "B.qbd");
}

// What the dialog shows for each event, from the worker's fields as they are when it comes.
TEST_F(SyncRun, EventsShowTheWorkersFields)
{
    SYNC_INFO toDevice, toPC, mergePC, mergeDevice;
    char a[] = "a.qbd", b[] = "B.QBD";
    toDevice.desktopName = a;
    toDevice.syncType = SYNC_TODEVICE;
    toPC.deviceName = b;
    toPC.syncType = SYNC_TOPC;
    mergePC.desktopName = a;
    mergePC.deviceName = b;
    mergePC.syncType = SYNC_MERGE_PC;
    mergeDevice = mergePC;
    mergeDevice.syncType = SYNC_MERGE_DEVICE;
    GLB_CDynArray list;
    for (SYNC_INFO* row : {&toDevice, &toPC, &mergePC, &mergeDevice})
        list.Add(row);
    CSynchronize dialog(nullptr);
    CSyncManager* worker = dialog.GetManager();
    worker->InitManager(&list, "/desk/", "/dev/", false, false, false);
    auto send = [&](int type) {
        QEvent event(static_cast<QEvent::Type>(type));
        QCoreApplication::sendEvent(&dialog, &event);
    };
    worker->m_nTotal = 0;
    send(EVT_SYNC_START);
    EXPECT_EQ(dialog.IDCAll->maximum(), 0);  // a busy bar
    worker->m_nTotal = 7;
    send(EVT_SYNC_START);
    EXPECT_EQ(dialog.IDCAll->maximum(), 7);
    const struct {
        std::string source, destination;
    } items[] = {{"Source on PC: /desk/a.qbd", "Destination on device: /dev/a.qbd"},
                 {"Source on device: /dev/B.QBD", "Destination on PC: /desk/B.QBD"},
                 {"Source on PC: /desk/a.qbd", "Destination on device: /dev/B.QBD"},
                 {"Source on device: /dev/B.QBD", "Destination on PC: /desk/a.qbd"}};
    for (int i = 0; i < 4; ++i) {
        worker->m_nIndex = i;
        send(EVT_SYNC_ITEM);
        EXPECT_EQ(dialog.IDCSourceFileName->text().toStdString(), items[i].source);
        EXPECT_EQ(dialog.IDCDestinationFileName->text().toStdString(), items[i].destination);
    }
    const u32 texts[] = {573, 569, 577, 578, 568, 570};
    for (u32 phase = 0; phase < 7; ++phase) {
        worker->m_nPhase = phase;
        worker->m_nPercent = 50;
        send(EVT_SYNC_PERCENT);
        EXPECT_EQ(dialog.IDCSingle->value(), 50);
        send(EVT_SYNC_PHASE);
        EXPECT_EQ(dialog.IDCSynchronizationDescription->text().toStdString(),
                  phase < 6 ? STRRES_GetStringResource(texts[phase], STRRES_Global) : "");
        EXPECT_EQ(dialog.IDCSingle->value(), 0);
        EXPECT_EQ(dialog.IDCAll->value(), static_cast<int>(phase));
        EXPECT_EQ(worker->m_nDone, static_cast<int>(phase) + 1);
    }
    for (SYNC_INFO* row : {&toDevice, &toPC, &mergePC, &mergeDevice})
        row->deviceName = row->desktopName = nullptr;
}

// Only equal, unequal and no-sync rows: total 0 (a busy bar), no pair, the dialog closes.
TEST_F(SyncRun, NothingToDo)
{
    ConnectNetwork();
    const std::string d = Database({{30, 100, "d"}});
    Put(Desk("D.qbd"), d, T0);
    Put(Dev("D.QBD"), d, T0);
    Put(Desk("U.qbd"), d, T0);
    Put(Dev("U.QBD"), d + "x", T0);
    Put(Dev("N.QBD"), "junk", T0);
    Scan();
    EXPECT_EQ(Types(), (std::map<std::string, u32>{{"d.qbd", 5}, {"u.qbd", 6}, {"n.qbd", 0}}));
    EventTap tap;
    TapNextProgress(&tap);
    Synchronize();
    ASSERT_EQ(tap.types(), std::vector<int>{EVT_SYNC_START});
    EXPECT_EQ(tap.seen[0].allMax, 0);
    EXPECT_EQ(MTime(Desk("D.qbd")), T0);
}

// No re-synchronisation turns a merge with the device copy newer into a copy to the desktop
// (one step), and a copy to the device gives both sides the desktop time.
TEST_F(SyncRun, NoReSyncCopiesTheNewerFile)
{
    ConnectNetwork();
    Scenario s;
    s.Write(*this, m_desktop, m_device);
    Scan();
    Dialog()->IDCNoReSync->setChecked(true);
    // Ticked after the scan: the rows keep their types, the worker turns the merges.
    EXPECT_EQ(RowOf("B.qbd")->syncType, 4u);
    EventTap tap;
    TapNextProgress(&tap);
    Synchronize();
    EXPECT_EQ(tap.seen.front().allMax, 4);
    EXPECT_EQ(qbtest::readFile(Desk("B.qbd")), s.bDev);
    EXPECT_EQ(qbtest::readFile(Dev("C.QBD")), s.cDesk);
    EXPECT_EQ(MTime(Dev("C.QBD")), T0 + 200);
    EXPECT_EQ(MTime(Desk("B.qbd")), T0 + 100);
}

// Every merge announces its own first phase, also after a merge that ended in its first
// phase (the phase seen last belongs to one merge, not to the process).
TEST_F(SyncRun, EveryMergeAnnouncesItsPhases)
{
    ConnectNetwork();
    const std::string desk = Database({{10, 100, "x"}});
    const std::string dev = Database({{10, 200, "y"}});
    Put(Desk("F.qbd"), desk, T0);
    Put(Dev("F.QBD"), dev, T0 + 10);
    Put(Desk("G.qbd"), desk, T0);
    Put(Dev("G.QBD"), dev, T0 + 10);
    Scan();
    EXPECT_EQ(Types(), (std::map<std::string, u32>{{"f.qbd", 4}, {"g.qbd", 4}}));
    const std::string first = Row(0)->deviceName;
    m_server->script({qbtest::SyncFault::Status, NC_CMD_READ, 557, ""});  // the first merge's copy fails
    qbtest::boxes().expect(557);
    qbtest::boxes().expect(642, OSAL_BTN_YES);
    EventTap tap;
    TapNextProgress(&tap);
    Synchronize();
    int phases = 0;
    for (const Seen& e : tap.seen)
        phases += e.type == EVT_SYNC_PHASE;
    EXPECT_EQ(phases, 1 + 5);
    const std::string second = first == "F.QBD" ? "G" : "F";
    EXPECT_EQ(qbtest::readFile(Desk(second + ".qbd")), qbtest::readFile(Dev(second + ".QBD")));
    const std::string failed = first == "F.QBD" ? "F" : "G";
    EXPECT_EQ(qbtest::readFile(Desk(failed + ".qbd")), desk);
    EXPECT_EQ(qbtest::readFile(Dev(failed + ".QBD")), dev);
}

// Cancel during a copy of many chunks, by the button, Escape, the close control or anything
// that ends the dialog (the auto-logoff closing the open windows): the dialog stays until the
// worker is done, the copy stops after the current chunk, nothing is
// left of it on the desktop (the old file stays), no file time is set, no further pair runs.
TEST_F(SyncRun, CancelDuringACopyToTheDesktop)
{
    ConnectNetwork();
    const std::string big = Database({{40, 200, "new"}}, 10 * 16384);
    const std::string old = Database({{40, 100, "old"}});
    enum How { BUTTON, ESCAPE, CLOSE, DONE };
    for (How how : {BUTTON, ESCAPE, CLOSE, DONE}) {
        SCOPED_TRACE(how);
        Put(Dev("Big.QBD"), big, T0 + 10);
        Put(Desk("Big.qbd"), old, T0);
        Put(Desk("Other.qbd"), old, T0);  // desktop-only: its row comes last
        ::unlink(Dev("Other.qbd").c_str());
        Dialog()->IDCNoReSync->setChecked(true);
        Scan();
        ASSERT_EQ(RowOf("Big.qbd")->syncType, 2u);
        ASSERT_EQ(RowOf("Other.qbd")->syncType, 1u);
        m_server->clearLog();
        m_server->script({qbtest::SyncFault::Delay, NC_CMD_READ, 0, ""});
        m_server->script({qbtest::SyncFault::Delay, NC_CMD_READ, 300, ""});  // the second chunk is slow
        EventTap tap;
        bool stillOpen = false;
        int readsAtCancel = 0;
        tap.onEvent = [&](CSynchronize* dialog, const Seen& e) {
            if (e.type != EVT_SYNC_PERCENT || dialog->GetManager()->m_bCancel)
                return;
            readsAtCancel = CopyRequests(NC_CMD_READ);
            if (how == BUTTON) {
                dialog->cancelButton->click();
            } else if (how == ESCAPE) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(dialog, &escape);
            } else if (how == CLOSE) {
                dialog->close();
            } else {
                dialog->done(QDialog::Rejected);
            }
            stillOpen = dialog->isVisible();
            EXPECT_TRUE(dialog->GetManager()->m_bCancel);
        };
        TapNextProgress(&tap);
        Synchronize();
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(qbtest::readFile(Desk("Big.qbd")), old);
        EXPECT_EQ(MTime(Desk("Big.qbd")), T0);
        EXPECT_EQ(Names(m_desktop), (std::set<std::string>{"Big.qbd", "Other.qbd"}));  // no temporary file
        EXPECT_FALSE(Exists(Dev("Other.qbd")));                                      // no further pair
        // The chunk under way when Cancel came (or the one just asked for) is the last one.
        EXPECT_GE(readsAtCancel, 1);
        EXPECT_LE(CopyRequests(NC_CMD_READ), readsAtCancel + 1);
        EXPECT_LT(CopyRequests(NC_CMD_READ), 10);
        int items = 0;
        for (const Seen& e : tap.seen)
            items += e.type == EVT_SYNC_ITEM;
        EXPECT_EQ(items, 1);
    }
}

// Cancel during a copy to the device: it stops after the current chunk and sets no time on
// either side (the device file stays cut: the protocol has no rename).
TEST_F(SyncRun, CancelDuringACopyToTheDevice)
{
    ConnectNetwork();
    const std::string big = Database({{40, 200, "new"}}, 10 * 16384);
    Put(Desk("Big.qbd"), big, T0);
    Scan();
    ASSERT_EQ(RowOf("Big.qbd")->syncType, 1u);
    m_server->clearLog();
    m_server->script({qbtest::SyncFault::Delay, NC_CMD_WRITE, 300, ""});
    EventTap tap;
    int writesAtCancel = -1;
    tap.onEvent = [&](CSynchronize* dialog, const Seen& e) {
        if (e.type != EVT_SYNC_PERCENT || dialog->GetManager()->m_bCancel)
            return;
        writesAtCancel = CopyRequests(NC_CMD_WRITE);
        dialog->cancelButton->click();
    };
    TapNextProgress(&tap);
    Synchronize();
    ASSERT_GE(writesAtCancel, 0);
    EXPECT_LE(CopyRequests(NC_CMD_WRITE), writesAtCancel + 1);
    EXPECT_LT(CopyRequests(NC_CMD_WRITE), 10);
    EXPECT_EQ(CopyRequests(NC_CMD_SETTIME), 0);
    EXPECT_EQ(MTime(Desk("Big.qbd")), T0);
    EXPECT_EQ(qbtest::readFile(Desk("Big.qbd")), big);
    // The device copy stopped half-way carries the full file's header: the next scan shows it
    // damaged and proposes the copy to the device again, never "equal".
    ASSERT_LT(qbtest::readFile(Dev("Big.qbd")).size(), big.size());
    qApp->removeEventFilter(&tap);
    Scan();
    SYNC_INFO* row = RowOf("Big.qbd");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->syncType, SYNC_TODEVICE);
    EXPECT_EQ(row->torn, SYNC_SIDE_DEVICE);
    EXPECT_EQ(SYNC_OfferedTypes(*row, false), 1u << SYNC_NONE | 1u << SYNC_TODEVICE);
    EXPECT_EQ(Cell(0, 7), "The copy on the device is incomplete (damaged): copy the desktop file to the device.");
    Synchronize();
    EXPECT_TRUE(qbtest::readFile(Dev("Big.qbd")) == big);
    EXPECT_EQ(RowOf("Big.qbd")->syncType, SYNC_EQUAL);
}

// The virtual folder builds a copy to the "device" beside its target and puts it in place
// when its time is set, the last step of a complete copy: a copy that stops before leaves the
// old file, and the next scan does not call the pair equal.
TEST_F(SyncRun, VirtualFolderCopyIsBuiltBeside)
{
    ConnectVirtual();
    const std::string big = Database({{40, 200, "new"}}, 4 * 16384);
    const std::string old = Database({{40, 100, "old"}});
    Put(Desk("Big.qbd"), big, T0 + 10);
    Put(Dev("Big.qbd"), old, T0);
    const std::string target = Dev("Big.qbd");
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete);
        const u64 out = HALCreateFile(true, true, target.c_str(), m_connection);
        ASSERT_NE(out, 0u);
        EXPECT_EQ(HALWriteFile(big.data(), 1, 16384, out, m_connection), 16384u);
        EXPECT_TRUE(qbtest::readFile(target) == old);  // nothing in place while it is written
        if (complete) {
            EXPECT_EQ(HALWriteFile(big.data() + 16384, 1, static_cast<unsigned>(big.size() - 16384), out, m_connection),
                      big.size() - 16384);
            OSAL_FILETIME time;
            OSAL_UnixTimeToFileTime(T0 + 10, &time);
            EXPECT_TRUE(HALSetFileTime(out, &time, m_connection));
        }
        EXPECT_TRUE(HALCloseFile(out, m_connection));
        EXPECT_TRUE(qbtest::readFile(target) == (complete ? big : old));
        EXPECT_EQ(Names(m_device), std::set<std::string>{"Big.qbd"});  // nothing left beside
        Scan();
        EXPECT_EQ(RowOf("Big.qbd")->syncType, complete ? SYNC_EQUAL : SYNC_MERGE_PC);
    }
}

// Cancel during a copy, either way, to a device that has stopped answering: the pending reply
// is given up at once, no question follows, the desktop file is as it was, nothing is left
// beside it, and the dropped connection ends in the window.
TEST_F(SyncRun, CancelACopyOnAStalledDevice)
{
    const std::string big = Database({{40, 200, "new"}}, 10 * 16384);
    const std::string old = Database({{40, 100, "old"}});
    for (u32 direction : {SYNC_TOPC, SYNC_TODEVICE}) {
        SCOPED_TRACE(direction);
        EndAll();
        for (const std::string& name : Names(m_desktop))
            ::unlink(Desk(name).c_str());
        for (const std::string& name : Names(m_device))
            ::unlink(Dev(name).c_str());
        const u32 command = direction == SYNC_TOPC ? NC_CMD_READ : NC_CMD_WRITE;
        if (direction == SYNC_TOPC) {
            Put(Dev("Big.QBD"), big, T0 + 10);
            Put(Desk("Big.qbd"), old, T0);
        } else {
            Put(Desk("Big.qbd"), big, T0);
        }
        ConnectNetwork();
        Dialog()->IDCNoReSync->setChecked(true);
        Scan();
        ASSERT_EQ(RowOf("Big.qbd")->syncType, direction);
        m_server->script({qbtest::SyncFault::Delay, command, 0, ""});
        m_server->script({qbtest::SyncFault::NoAnswer, command, 0, ""});
        // Cancel once the device has the request it will never answer.
        WaitEnder ender([this, command] { return Requests(command) >= 2; });
        Synchronize();
        EXPECT_GE(ender.ended, 1);
        EXPECT_TRUE(qbtest::boxes().ids().empty());
        EXPECT_TRUE(qbtest::readFile(Desk("Big.qbd")) == (direction == SYNC_TOPC ? old : big));
        EXPECT_EQ(MTime(Desk("Big.qbd")), T0);
        EXPECT_EQ(Names(m_desktop), std::set<std::string>{"Big.qbd"});
        EXPECT_FALSE(m_controller->m_bConnected);
        EXPECT_EQ(m_controller->m_pConnection, nullptr);
    }
}

// A quit signal (the event loops end) while the worker waits for a device that has stopped
// answering: the run ends long before the reply time-out, nothing is asked, nothing is left
// half-written on the desktop, and no rescan follows.
TEST_F(SyncRun, QuitDuringAStalledSync)
{
    ConnectNetwork();
    NCSetTimeouts(2000, 30000);  // the real time-out: the run must not wait for it
    const std::string big = Database({{40, 200, "new"}}, 10 * 16384);
    const std::string old = Database({{40, 100, "old"}});
    Put(Dev("Big.QBD"), big, T0 + 10);
    Put(Desk("Big.qbd"), old, T0);
    Dialog()->IDCNoReSync->setChecked(true);
    Scan();
    ASSERT_EQ(RowOf("Big.qbd")->syncType, SYNC_TOPC);
    m_server->script({qbtest::SyncFault::Delay, NC_CMD_READ, 0, ""});
    m_server->script({qbtest::SyncFault::NoAnswer, NC_CMD_READ, 0, ""});
    using Clock = std::chrono::steady_clock;
    Clock::time_point quit{};
    EventTap tap;
    tap.onEvent = [&quit](CSynchronize*, const Seen& e) {
        if (e.type == EVT_SYNC_PERCENT && quit == Clock::time_point{}) {
            quit = Clock::now();
            QCoreApplication::exit(0);  // what the quit signal does
        }
    };
    TapNextProgress(&tap);
    Clock::time_point ended{};
    // As in the program, the whole run under the application's own event loop.
    QTimer::singleShot(0, [&] {
        Synchronize();
        ended = Clock::now();
    });
    QCoreApplication::exec();
    ASSERT_NE(quit, Clock::time_point{});
    ASSERT_NE(ended, Clock::time_point{});
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(ended - quit).count(), 10000);
    EXPECT_TRUE(qbtest::boxes().ids().empty());
    EXPECT_TRUE(qbtest::readFile(Desk("Big.qbd")) == old);
    EXPECT_EQ(MTime(Desk("Big.qbd")), T0);
    EXPECT_EQ(Names(m_desktop), std::set<std::string>{"Big.qbd"});
    EXPECT_EQ(Rows(), 1);  // the rows of the scan before: no rescan after the quit
}

// Cancel during a merge whose device has stopped answering: the pending reply is given up at
// once, nothing more is asked, both copies stay as they were and no further pair runs.  (The
// device stalls at the read after the first chunk and Cancel comes once that read is there:
// the worker cannot have gone further, however loaded the machine.  A delay alone raced: the
// rest of the merge is local and quick.)
TEST_F(SyncRun, CancelDuringAMerge)
{
    ConnectNetwork();
    const std::string desk = Database({{10, 100, "x"}}, 30000);
    const std::string dev = Database({{10, 200, "y"}}, 30000);
    Put(Desk("M.qbd"), desk, T0);
    Put(Dev("M.QBD"), dev, T0 + 10);
    Put(Desk("Later.qbd"), dev, T0);  // desktop-only: its row comes last
    Scan();
    ASSERT_EQ(RowOf("M.qbd")->syncType, 4u);
    m_server->clearLog();
    m_server->script({qbtest::SyncFault::Delay, NC_CMD_READ, 0, ""});  // the header
    m_server->script({qbtest::SyncFault::Delay, NC_CMD_READ, 0, ""});  // the first chunk
    m_server->script({qbtest::SyncFault::NoAnswer, NC_CMD_READ, 0, ""});
    // Cancel once the device has the read it will never answer.
    WaitEnder ender([this] { return Requests(NC_CMD_READ) >= 3; });
    Synchronize();
    EXPECT_GE(ender.ended, 1);
    EXPECT_TRUE(qbtest::boxes().ids().empty());
    EXPECT_EQ(qbtest::readFile(Desk("M.qbd")), desk);
    EXPECT_EQ(qbtest::readFile(Dev("M.QBD")), dev);
    EXPECT_EQ(MTime(Desk("M.qbd")), T0);
    EXPECT_FALSE(Exists(Dev("Later.qbd")));
    for (const qbtest::SyncRequest& r : m_server->requests())
        EXPECT_NE(r.command, NC_CMD_SETTIME);
    EXPECT_EQ(Names(m_desktop), (std::set<std::string>{"M.qbd", "Later.qbd"}));
    // The device that stopped answering is no longer shown as connected.
    EXPECT_FALSE(m_controller->m_bConnected);
}

// The server drops the connection in the middle of a copy to the desktop: the desktop file
// stays as it was, nothing else is left there; answering No ends the run, Yes goes on (and the
// next pair cannot open its source on the dropped connection).
TEST_F(SyncRun, ConnectionDroppedDuringACopy)
{
    PipeWatch pipes;
    const std::string big = Database({{40, 200, "new"}}, 40000);
    const std::string old = Database({{40, 100, "old"}});
    for (bool goOn : {false, true}) {
        SCOPED_TRACE(goOn);
        EndAll();
        QDir(QString::fromStdString(m_desktop)).removeRecursively();
        QDir(QString::fromStdString(m_device)).removeRecursively();
        QDir().mkpath(QString::fromStdString(m_desktop));
        QDir().mkpath(QString::fromStdString(m_device));
        Put(Dev("E1.QBD"), big, T0 + 10);
        Put(Desk("E1.qbd"), old, T0);
        Put(Dev("E2.QBD"), big, T0);
        ConnectNetwork();
        Dialog()->IDCNoReSync->setChecked(true);
        Scan();
        ASSERT_EQ(Types(), (std::map<std::string, u32>{{"e1.qbd", 2}, {"e2.qbd", 2}}));
        const std::string first = Row(0)->deviceName;
        m_server->script({qbtest::SyncFault::Delay, NC_CMD_READ, 0, ""});
        m_server->script({qbtest::SyncFault::CloseNow, NC_CMD_READ, 0, ""});
        qbtest::boxes().expect(554);
        qbtest::boxes().expect(576, goOn ? OSAL_BTN_YES : OSAL_BTN_NO);
        const std::string second = first == "E1.QBD" ? "E2.QBD" : "E1.QBD";
        if (goOn)
            qbtest::boxes().expect(575, OSAL_BTN_NO);
        Synchronize();
        if (goOn) {
            const std::vector<qbtest::Box> log = qbtest::boxes().log();
            ASSERT_EQ(log.size(), 3u);
            EXPECT_EQ(log[2].argument, "/My Documents/" + second);
        }
        EXPECT_EQ(qbtest::readFile(Desk("E1.qbd")), old);
        EXPECT_EQ(MTime(Desk("E1.qbd")), T0);
        EXPECT_EQ(Names(m_desktop), (std::set<std::string>{"E1.qbd"}));
        EXPECT_EQ(Names(m_device), (std::set<std::string>{"E1.QBD", "E2.QBD"}));
        // The rescan on the dropped connection lists nothing, proposes nothing.
        EXPECT_EQ(Types(), (std::map<std::string, u32>{{"e1.qbd", 0}}));
        qbtest::boxes().clear();
    }
    EXPECT_EQ(PipeWatch::count(), 0);
}

// A source that changed after the scan is copied as it is when opened: a shorter one to its
// end (no endless wait for bytes that are not there), and an empty read before the end is a
// failure.
TEST_F(SyncRun, SourceChangedAfterTheScan)
{
    ConnectNetwork();
    const std::string big = Database({{40, 200, "new"}}, 40000);
    Put(Dev("S.QBD"), big, T0 + 10);
    Scan();
    ASSERT_EQ(RowOf("S.QBD")->syncType, 2u);
    ::truncate(Dev("S.QBD").c_str(), 20000);
    Synchronize();
    EXPECT_EQ(qbtest::readFile(Desk("S.QBD")), big.substr(0, 20000));
    EXPECT_EQ(MTime(Desk("S.QBD")), T0 + 10);

    // The copy of the truncated file: now a file that is no database on both sides.
    ::unlink(Desk("S.QBD").c_str());
    Put(Dev("S.QBD"), big, T0 + 10);
    Scan();
    m_server->script({qbtest::SyncFault::ShortRead, NC_CMD_READ, 0, ""});  // an empty read
    qbtest::boxes().expect(576, OSAL_BTN_NO);
    Synchronize();
    EXPECT_FALSE(Exists(Desk("S.QBD")));
    EXPECT_TRUE(Names(m_desktop).empty());
}

// 575 for the first of two copies: No ends the run, Yes carries out the second.
TEST_F(SyncRun, SourceThatCannotBeOpened)
{
    ConnectNetwork();
    const std::string db = Database({{1, 100, "x"}});
    for (bool goOn : {false, true}) {
        SCOPED_TRACE(goOn);
        Put(Dev("P1.QBD"), db, T0);
        Put(Dev("P2.QBD"), db, T0);
        for (const char* n : {"P1.QBD", "P2.QBD"})
            ::unlink(Desk(n).c_str());
        Scan();
        const std::string first = Row(0)->deviceName, second = Row(1)->deviceName;
        ::unlink(Dev(first).c_str());
        qbtest::boxes().expect(558);
        qbtest::boxes().expect(575, goOn ? OSAL_BTN_YES : OSAL_BTN_NO);
        Synchronize();
        EXPECT_EQ(qbtest::boxes().log()[1].argument, "/My Documents/" + first);
        EXPECT_FALSE(Exists(Desk(first)));
        EXPECT_EQ(Exists(Desk(second)), goOn);
        qbtest::boxes().clear();
        Put(Dev(first), db, T0);
    }
}

// A write to the device that fails is asked about (581) and sets no time; the desktop
// source stays as it was.
TEST_F(SyncRun, WriteToTheDeviceFails)
{
    ConnectNetwork();
    const std::string big = Database({{40, 200, "new"}}, 40000);
    Put(Desk("W.qbd"), big, T0);
    Scan();
    ASSERT_EQ(RowOf("W.qbd")->syncType, 1u);
    m_server->clearLog();
    m_server->script({qbtest::SyncFault::Delay, NC_CMD_WRITE, 0, ""});
    m_server->script({qbtest::SyncFault::Status, NC_CMD_WRITE, 561, ""});
    qbtest::boxes().expect(561);
    qbtest::boxes().expect(581, OSAL_BTN_YES);
    Synchronize();
    EXPECT_EQ(qbtest::readFile(Desk("W.qbd")), big);
    EXPECT_EQ(MTime(Desk("W.qbd")), T0);
    for (const qbtest::SyncRequest& r : m_server->requests())
        EXPECT_NE(r.command, NC_CMD_SETTIME);
}

// The virtual folder holding the desktop file itself (the desktop folder set to it): a copy
// chosen for such a pair leaves the file alone instead of emptying it.
TEST_F(SyncRun, FileThatIsItsOwnDestination)
{
    ConnectVirtual();
    const std::string db = Database({{1, 100, "x"}});
    Put(Dev("Self.qbd"), db, T0);
    Dialog()->IDCDesktopFolder->setText(GLB_oVirtualFolder);
    Scan();
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Row(0)->syncType, 5u);
    for (u32 type : {SYNC_TODEVICE, SYNC_TOPC}) {
        Row(0)->syncType = type;  // as the editor would store it
        Synchronize();
        EXPECT_EQ(qbtest::readFile(Dev("Self.qbd")), db);
        ASSERT_EQ(Rows(), 1);
    }
}

// The copy to the desktop writes through the file-call table: a write, the fsync or the
// rename of the new file failing is a failed write (581), the desktop file stays as it was and
// nothing is left beside it.
TEST_F(SyncRun, FileFaultsOfTheCopyToTheDesktop)
{
    ConnectNetwork();
    const std::string big = Database({{40, 200, "new"}}, 5 * 16384);
    const std::string old = Database({{40, 100, "old"}});
    const struct {
        const char* what;
        qbtest::FileCall call;
        int error;
    } cases[] = {
        {"the second chunk's write, disk full", qbtest::FileCall::Write, ENOSPC},
        {"the fsync of the new file", qbtest::FileCall::Fsync, EIO},
        {"the rename over the old file", qbtest::FileCall::Rename, EACCES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put(Dev("Big.QBD"), big, T0 + 10);
        Put(Desk("Big.qbd"), old, T0);
        Dialog()->IDCNoReSync->setChecked(true);
        Scan();
        ASSERT_EQ(RowOf("Big.qbd")->syncType, SYNC_TOPC);
        qbtest::boxes().expect(581, OSAL_BTN_NO);
        {
            qbtest::FileFaults faults;
            if (c.call == qbtest::FileCall::Write)
                faults.failWriteOf(16384, 2, c.error);
            else
                faults.failCall(c.call, 1, c.error);
            Synchronize();
            EXPECT_GE(faults.calls(qbtest::FileCall::Write), 1);  // the copy's writes went through the table
        }
        EXPECT_EQ(qbtest::boxes().ids(), std::vector<u32>{581});
        EXPECT_TRUE(qbtest::readFile(Desk("Big.qbd")) == old);
        EXPECT_EQ(MTime(Desk("Big.qbd")), T0);
        EXPECT_EQ(Names(m_desktop), std::set<std::string>{"Big.qbd"});
        qbtest::boxes().clear();
    }
}

// A device file of size 0 copied to the desktop gives an empty file with the device's time.
TEST_F(SyncRun, EmptyFileCopy)
{
    ConnectNetwork();
    Put(Dev("Zero.QBD"), "", T0 + 20);
    SYNC_INFO* row = new SYNC_INFO;
    row->deviceName = new char[9];
    std::strcpy(row->deviceName, "Zero.QBD");
    OSAL_UnixTimeToFileTime(T0 + 20, &row->deviceTime);
    row->syncType = SYNC_TOPC;
    row->connection = m_connection;
    GLB_CDynArray list;
    list.Add(row);
    {
        CSynchronize progress(nullptr);
        progress.GetManager()->InitManager(&list, QString::fromStdString(m_desktop + "/"), "/My Documents/", false,
                                           false, false);
        EXPECT_TRUE(progress.GetManager()->CopyOperation(row));
    }
    EXPECT_TRUE(Exists(Desk("Zero.QBD")));
    EXPECT_EQ(qbtest::readFile(Desk("Zero.QBD")), "");
    EXPECT_EQ(MTime(Desk("Zero.QBD")), T0 + 20);
    SYNC_FreeInfo(row);
}

// A row the worker must not carry out is skipped whatever its type says: a copy from a side
// that has no file, a merge of different security settings, a name with a path in it.
TEST_F(SyncRun, RowsThatCannotWorkAreSkipped)
{
    struct {
        const char* device;
        const char* desktop;
        u32 type;
        u8 security;
        bool carried;
    } const cases[] = {
        {"a.QBD", nullptr, SYNC_TOPC, 0, true},     {"a.QBD", nullptr, SYNC_TODEVICE, 0, false},
        {nullptr, "a.qbd", SYNC_TODEVICE, 0, true}, {nullptr, "a.qbd", SYNC_MERGE_PC, 0, false},
        {"a.QBD", "a.qbd", SYNC_MERGE_PC, 0, true}, {"a.QBD", "a.qbd", SYNC_MERGE_DEVICE, 1, false},
        {"a.QBD", "a.qbd", SYNC_TOPC, 1, true},     {"../a.QBD", nullptr, SYNC_TOPC, 0, false},
        {"a.QBD", "a.qbd", SYNC_EQUAL, 0, false},   {"a.QBD", "a.qbd", 9, 0, false},
    };
    for (const auto& c : cases) {
        SYNC_INFO row;
        row.deviceName = c.device ? const_cast<char*>(c.device) : nullptr;
        row.desktopName = c.desktop ? const_cast<char*>(c.desktop) : nullptr;
        row.syncType = c.type;
        row.securityMismatch = c.security;
        EXPECT_EQ(CSyncManager::Carries(row), c.carried) << (c.device ? c.device : "-") << " " << c.type;
        row.deviceName = row.desktopName = nullptr;
    }
}

// Rows listed through a connection that has ended since are not carried out: Synchronize
// lists again (and finds no device).
TEST_F(SyncRun, ConnectionEndedAfterTheScan)
{
    ConnectNetwork();
    const std::string db = Database({{1, 100, "x"}});
    Put(Dev("Gone.QBD"), db, T0);
    Put(Desk("Mine.qbd"), db, T0);
    Scan();
    ASSERT_EQ(Types(), (std::map<std::string, u32>{{"gone.qbd", 2}, {"mine.qbd", 1}}));
    m_controller->Disconnect(false);
    Synchronize();
    EXPECT_EQ(Types(), (std::map<std::string, u32>{{"mine.qbd", 0}}));
    EXPECT_FALSE(Exists(Desk("Gone.QBD")));
    EXPECT_FALSE(Exists(Dev("Mine.qbd")));
}

// Deleting the progress dialog while its worker runs stops the worker and waits for it.
TEST_F(SyncRun, DeletingTheDialogWaitsForTheWorker)
{
    ConnectNetwork();
    const std::string big = Database({{40, 200, "new"}}, 10 * 16384);
    Put(Dev("Big.QBD"), big, T0 + 10);
    Scan();
    m_server->script({qbtest::SyncFault::Delay, NC_CMD_READ, 200, ""});
    CSynchronize* progress = new CSynchronize(nullptr);
    progress->GetManager()->InitManager(&Dialog()->m_oList, Dialog()->m_oDesktopFolder, Dialog()->m_oDeviceFolder,
                                        false, false, false);
    progress->GetManager()->start();
    delete progress;
    EXPECT_TRUE(Names(m_desktop).empty());
}

}  // namespace
