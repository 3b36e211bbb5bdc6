// What the synchronisation tests share: a desktop folder, a device folder served by the
// loopback sync server (or standing in as the virtual folder), hand-made databases with
// chosen records and file times, a network or virtual-folder connection made with the device
// file access, and a recorder of the progress dialog's events.
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QSettings>
#include <QTimer>
#include <array>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "refformat.h"
#include "box_recorder.h"
#include "dbformat.h"
#include "globals.h"
#include "hal.h"
#include "nc.h"
#include "connect.h"
#include "fake_credentials.h"
#include "syncfiles.h"
#include "synchronize.h"
#include "loopback_connect.h"
#include "syncserver.h"
#include "test_env.h"
#include "virtualfolder.h"

namespace synctest {

// One record of a hand-made database.
struct Rec {
    uint8_t id;          // the id is 16 times this byte
    uint64_t time;       // Unix seconds
    std::string text;    // the first field (the second is "x")
    bool invalid = false;
};

// A database of the current version with two String fields and these records, followed by
// filler records (ids beginning with 0xF0, time 1) until it holds at least atLeast bytes.
inline std::string Database(const std::vector<Rec>& records, size_t atLeast = 0)
{
    std::string body;
    uint32_t count = 0;
    for (const Rec& r : records) {
        body += qbref::record(r.invalid ? 1 : 0, 2, qbref::fieldData({r.text, "x"}), qbref::idOf(r.id), r.time);
        ++count;
    }
    const std::string table = qbref::table({qbref::descriptor(5, 1, 0, "Name"), qbref::descriptor(5, 2, 0, "Note")});
    for (uint32_t n = 0; 180 + table.size() + body.size() < atLeast; ++n, ++count) {
        std::array<uint8_t, 16> id{};
        id[0] = 0xF0;
        id[1] = static_cast<uint8_t>(n >> 8);
        id[2] = static_cast<uint8_t>(n);
        body += qbref::record(0, 2, qbref::fieldData({std::string(250, 'p'), "x"}), id, 1);
    }
    return qbref::withHash(qbref::header(ENG_VERSION, count) + table + body);
}

// Writes bytes to path and gives it the modification time (Unix seconds).
inline void Put(const std::string& path, const std::string& bytes, long long time)
{
    qbtest::writeFile(path, bytes);
    timespec times[2] = {{time, 0}, {time, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

inline long long MTime(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_mtime) : -1;
}

inline bool Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The names in a folder (no "." or "..").
inline std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> out;
    for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        out.insert(name.toStdString());
    return out;
}

// The ids (first byte) and validity of a database's records, in file order.
inline std::vector<std::pair<int, int>> Ids(const std::string& path)
{
    std::vector<std::pair<int, int>> out;
    qbref::File f = qbref::parseFile(path);
    EXPECT_TRUE(f.ok) << path << ": " << f.error;
    for (const auto& r : f.records)
        out.emplace_back(r.id[0], r.flag);
    return out;
}

// Counts SIGPIPE while it lives (the test programs otherwise ignore it).
class PipeWatch {
public:
    PipeWatch()
    {
        struct sigaction action {};
        action.sa_handler = [](int) { ++count(); };
        sigemptyset(&action.sa_mask);
        sigaction(SIGPIPE, &action, &m_old);
        count() = 0;
    }
    ~PipeWatch() { sigaction(SIGPIPE, &m_old, nullptr); }
    static int& count()
    {
        static int n = 0;
        return n;
    }

private:
    struct sigaction m_old {};
};

// What the progress dialog saw: every worker event with the dialog's state after it.
struct Seen {
    int type;
    int all;     // IDCAll value
    int allMax;  // IDCAll maximum
    int single;  // IDCSingle value
    std::string description;
    std::string source;
    std::string destination;
};

// Handles the worker's events of the progress dialog itself (so that the state after each
// can be recorded) and runs an action of the test on chosen events.
class EventTap : public QObject {
public:
    std::vector<Seen> seen;
    std::function<void(CSynchronize*, const Seen&)> onEvent;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const int type = static_cast<int>(event->type());
        if (type < EVT_SYNC_START || type > EVT_SYNC_PERCENT)
            return false;
        CSynchronize* dialog = qobject_cast<CSynchronize*>(watched);
        if (!dialog)
            return false;
        static_cast<QObject*>(dialog)->event(event);  // the dialog's own handling, then the record
        Seen s{type,
               dialog->IDCAll->value(),
               dialog->IDCAll->maximum(),
               dialog->IDCSingle->value(),
               dialog->IDCSynchronizationDescription->text().toStdString(),
               dialog->IDCSourceFileName->text().toStdString(),
               dialog->IDCDestinationFileName->text().toStdString()};
        seen.push_back(s);
        if (onEvent)
            onEvent(dialog, s);
        return true;
    }
    std::vector<int> types() const
    {
        std::vector<int> out;
        for (const Seen& s : seen)
            out.push_back(s.type);
        return out;
    }
};

// Taps every progress dialog from its first event on (an application-wide filter: the
// worker posts before a timer could find the dialog).
inline void TapNextProgress(EventTap* tap)
{
    qApp->installEventFilter(tap);
}

// Ends the wait of the window the way the user would (Escape on the modal wait with its
// worker) as soon as `when` holds while such a wait is open; polled from the event loop the
// wait runs, so it acts only while the window waits.  `ended` counts the waits it ended.
class WaitEnder : public QObject {
public:
    explicit WaitEnder(std::function<bool()> when) : m_when(std::move(when))
    {
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            QDialog* wait = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!wait || !wait->inherits("CWorkerDialog") || !m_when())
                return;
            ++ended;
            wait->reject();  // what Escape and the close control do
        });
        m_timer.start(5);
    }
    int ended = 0;

private:
    std::function<bool()> m_when;
    QTimer m_timer;
};

// Folders, the server and the connection.
class SyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = std::make_unique<qbtest::TempDir>();
        m_desktop = m_root->file("Quillbox");
        m_deviceRoot = m_root->file("device");
        m_device = m_deviceRoot + "/My Documents";
        QDir().mkpath(QString::fromStdString(m_desktop));
        QDir().mkpath(QString::fromStdString(m_device));
        QDir().mkpath(QString::fromStdString(m_root->file("SyncFolder")));
        QDir().mkpath(QString::fromStdString(m_root->file("temp")));
        GLB_oPath = QString::fromStdString(m_desktop);
        GLB_oVirtualFolder = QString::fromStdString(m_root->file("SyncFolder"));
        GLB_oTempDir = QString::fromStdString(m_root->file("temp"));
        QSettings(APP_Product.makerName, APP_Product.productName).clear();
        NCSetTimeouts(2000, 2000);
    }
    void TearDown() override
    {
        EndAll();
        NCSetTimeouts(0, 0);
        QSettings(APP_Product.makerName, APP_Product.productName).clear();
        m_root.reset();
    }

    // The controller connected to the test server serving the device root.
    void ConnectNetwork(CON_PARTNER partner = CON_PARTNER_WINCE)
    {
        m_server = std::make_unique<qbtest::SyncServer>(m_deviceRoot);
        m_server->setKeepRaw(false);
        ASSERT_TRUE(m_server->start());
        auto controller = std::make_unique<qbtest::LoopbackConnect>(&m_window);
        controller->port = m_server->port();
        controller->Connect(CON_METHOD_WLAN, partner);
        ASSERT_TRUE(controller->m_bConnected);
        m_connection = controller->m_pConnection;
        m_controller = std::move(controller);
        m_server->clearLog();
    }
    // The controller connected to the virtual folder (GLB_oVirtualFolder, its window shown).
    void ConnectVirtual()
    {
        m_device = GLB_oVirtualFolder.toStdString();
        m_controller = std::make_unique<CConnect>(&m_window);
        m_controller->Connect(CON_METHOD_LOCALFS, CON_PARTNER_VIRTUALFOLDER);
        ASSERT_TRUE(m_controller->m_bConnected);
        m_connection = m_controller->m_pConnection;
    }
    // Ends the dialog, the connection and the server (a test that starts over).
    void EndAll()
    {
        m_dialog.reset();
        m_controller.reset();
        m_connection = nullptr;
        m_server.reset();
    }
    CSyncfiles* Dialog()
    {
        if (!m_dialog) {
            m_dialog = std::make_unique<CSyncfiles>(nullptr);
            m_dialog->Init(m_controller.get());
        }
        return m_dialog.get();
    }
    void Scan() { QMetaObject::invokeMethod(Dialog(), "on_IDCScan_clicked", Qt::DirectConnection); }
    void Synchronize() { QMetaObject::invokeMethod(Dialog(), "on_IDCSynchronize_clicked", Qt::DirectConnection); }

    SYNC_INFO* Row(int i) { return static_cast<SYNC_INFO*>(Dialog()->m_oList.ElementAt(i)); }
    int Rows() { return Dialog()->m_oList.GetCount(); }
    // The row of a name (either side, without regard to case); null when none.
    SYNC_INFO* RowOf(const std::string& name)
    {
        for (int i = 0; i < Rows(); ++i) {
            SYNC_INFO* r = Row(i);
            if ((r->deviceName && !strcasecmp(r->deviceName, name.c_str())) ||
                (r->desktopName && !strcasecmp(r->desktopName, name.c_str())))
                return r;
        }
        return nullptr;
    }
    // name -> sync type of every row with a name.
    std::map<std::string, u32> Types()
    {
        std::map<std::string, u32> out;
        for (int i = 0; i < Rows(); ++i) {
            SYNC_INFO* r = Row(i);
            const char* n = r->desktopName ? r->desktopName : r->deviceName;
            if (n)
                out[QString::fromUtf8(n).toLower().toStdString()] = r->syncType;
        }
        return out;
    }
    std::string Cell(int row, int column)
    {
        return Dialog()->m_pModel->index(row, column).data().toString().toStdString();
    }

    std::string Desk(const std::string& name) const { return m_desktop + "/" + name; }
    std::string Dev(const std::string& name) const { return m_device + "/" + name; }

    std::unique_ptr<qbtest::TempDir> m_root;
    std::string m_desktop, m_deviceRoot, m_device;
    std::unique_ptr<qbtest::SyncServer> m_server;
    qbtest::FakeCredentials m_credentials;
    QWidget m_window;
    HAL_HANDLE m_connection = nullptr;  // the controller's
    std::unique_ptr<CConnect> m_controller;
    std::unique_ptr<CSyncfiles> m_dialog;
};

}  // namespace synctest
