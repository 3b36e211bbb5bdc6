// The device file access: dispatch by connection, the virtual-folder duties, and one file
// scenario run through the local file system, the virtual folder and the sync server.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "box_recorder.h"
#include "hal.h"
#include "nc.h"
#include "osal.h"
#include "syncserver.h"
#include "test_env.h"
#include "vc.h"

using qbtest::SyncFault;

namespace {

// All ones is the failure value of HALReadFile and HALWriteFile, which leaves zero free to be a
// real byte count.
const u32 kFail = 0xFFFFFFFFu;

// The virtual-folder window as the device file access sees it.
class FakeWindow : public VC_CONTEXT {
public:
    // Closing from the connection side takes the same path as reject, so closes counts both kinds
    // of closing.
    void VCClose() override { reject(); }
    // What the window does when it closes, whoever closes it.
    void reject()
    {
        // The disconnect callback runs inside this call, before the count goes up. If the callback
        // ends the connection and so closes the window again, the inner close is counted first and
        // the outer one after it.
        VCDisconnected();
        ++closes;
    }
    int closes = 0;
};

int g_connects = 0;
int g_disconnects = 0;
long long g_argument = 0;
// Left null, the callback only counts. A test that sets it must clear it again once the connection
// is gone, because the handle is then no longer valid.
HAL_HANDLE g_reenter = nullptr;  // the disconnect callback ends this connection

void OnConnect(long long argument)
{
    ++g_connects;
    g_argument = argument;
}

void OnDisconnect(long long argument)
{
    ++g_disconnects;
    g_argument = argument;
    // The handle is not cleared before the call, so a connection that ran its callback again from
    // here would recurse. The tests show that it does not by finding g_disconnects at exactly 1.
    if (g_reenter) {
        HAL_HANDLE connection = g_reenter;
        HALUninitMobile(connection);
    }
}

class HalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The timeouts are not tied to a connection and would outlast the test, so TearDown sets
        // both values back to zero.
        NCSetTimeouts(2000, 1000);
        // The callbacks are plain functions and can only record into globals. Without this reset,
        // the counts of one test would run into the next.
        g_connects = g_disconnects = 0;
        g_argument = 0;
        g_reenter = nullptr;
    }
    void TearDown() override { NCSetTimeouts(0, 0); }
};

// ---- dispatch -------------------------------------------------------------------------------

TEST_F(HalTest, ConnectionsThatCannotBeMade)
{
    FakeWindow window;
    // Each of these four calls lacks one thing its method needs: a port for WLAN and WAN, an
    // address for WLAN, a window for the virtual folder. They must be turned down before any
    // attempt to connect, hence no message box.
    EXPECT_EQ(HALInitMobile(CON_METHOD_WLAN, CON_PARTNER_IPHONE, nullptr, 0, "127.0.0.1", nullptr, false), nullptr);
    EXPECT_EQ(HALInitMobile(CON_METHOD_WLAN, CON_PARTNER_IPHONE, nullptr, 5000, nullptr, nullptr, false), nullptr);
    EXPECT_EQ(HALInitMobile(CON_METHOD_WAN, CON_PARTNER_IPHONE, nullptr, 0, "127.0.0.1", nullptr, false), nullptr);
    EXPECT_EQ(HALInitMobile(CON_METHOD_LOCALFS, CON_PARTNER_VIRTUALFOLDER, nullptr, 0, nullptr, nullptr, false), nullptr);
    // Window, port and address are all supplied here, so only the method value can be the reason
    // for the null result.
    for (CON_METHOD method : std::vector<CON_METHOD>{CON_METHOD_NONE, CON_METHOD_ACTIVESYNC, 6u, 0xFFFFFFFFu}) {
        EXPECT_EQ(HALInitMobile(method, CON_PARTNER_WINCE, static_cast<VC_CONTEXT*>(&window), 5000,
                                "127.0.0.1", nullptr, false),
                  nullptr)
            << method;
    }
    EXPECT_TRUE(qbtest::boxes().ids().empty());  // nothing was tried, nothing shown

    // A port nobody listens on: the client shows 504.
    qbtest::TempDir dir;
    qbtest::SyncServer server(dir.path());
    ASSERT_TRUE(server.start());
    // The port number has to be read while the server still runs. Stopping it then leaves a number
    // that was valid a moment ago and has no listener now.
    const unsigned short closed = server.port();
    server.stop();
    // The expected box is announced before the call that shows it.
    qbtest::boxes().expect(504);
    EXPECT_EQ(HALInitMobile(CON_METHOD_WLAN, CON_PARTNER_IPHONE, nullptr, closed, "127.0.0.1", nullptr, false), nullptr);

    // Null is turned down by the connection and search functions. The file functions differ: there
    // a null connection selects the local file system, as RunScenario uses it.
    EXPECT_FALSE(HALUninitMobile(nullptr));
    HALFindClose(nullptr);
    EXPECT_FALSE(HALFindNextFile(nullptr));
    EXPECT_EQ(HALFoundFileName(nullptr), nullptr);
    EXPECT_EQ(HALFoundFileTime(nullptr), 0u);
    EXPECT_EQ(HALFoundFileSize(nullptr), 0);
    EXPECT_FALSE(HALFoundFileIsDir(nullptr));
    EXPECT_FALSE(HALIsMobileDeviceConnected(nullptr, false));
    EXPECT_EQ(HALLogin(nullptr, 1), 0);
    EXPECT_FALSE(HALMobileDeviceRegisterCallBack(nullptr, OnConnect, OnDisconnect, 1));
}

TEST_F(HalTest, CloudConnectionHasNoBackend)
{
    qbtest::TempDir dir;
    qbtest::writeFile(dir.file("a.QBD"), "abc");
    FakeWindow window;
    HAL_HANDLE cloud = HALInitMobile(CON_METHOD_CLOUDFS, CON_PARTNER_DROPBOX,
                                     static_cast<VC_CONTEXT*>(&window), 0, nullptr, nullptr, false);
    ASSERT_NE(cloud, nullptr);
    char buffer[16] = {};
    OSAL_FILETIME time{};
    // The file does exist on disk, so a result of 0 proves that the cloud connection does not fall
    // through to local file access.
    EXPECT_EQ(HALCreateFile(false, false, dir.file("a.QBD").c_str(), cloud), 0u);
    EXPECT_EQ(HALCreateFile(true, true, dir.file("b.QBD").c_str(), cloud), 0u);
    EXPECT_EQ(HALReadFile(buffer, 1, 3, 1, cloud), kFail);
    EXPECT_EQ(HALWriteFile(buffer, 1, 3, 1, cloud), kFail);
    // The size of an unusable file is 0 here, whereas NCGetFileSize reports its failures as -1.
    EXPECT_EQ(HALGetFileSize(1, cloud), 0);
    EXPECT_FALSE(HALSetFileTime(1, &time, cloud));
    EXPECT_FALSE(HALCloseFile(1, cloud));
    EXPECT_EQ(HALFindFirstFile((dir.path() + "/*.QBD").c_str(), cloud), nullptr);
    EXPECT_EQ(HALLogin(cloud, 1), 0);
    EXPECT_FALSE(HALMobileDeviceRegisterCallBack(cloud, OnConnect, OnDisconnect, 1));
    // The connection counts as connected although no file operation works on it, so this answer
    // says nothing about whether files can be reached.
    EXPECT_TRUE(HALIsMobileDeviceConnected(cloud, false));
    EXPECT_EQ(HALMobileGetDeviceName(cloud), nullptr);
    EXPECT_EQ(HALMobileGetDeviceComment(cloud), nullptr);
    EXPECT_EQ(HALMobileGetDeviceID(cloud), 0u);
    EXPECT_TRUE(HALUninitMobile(cloud));
    EXPECT_EQ(window.closes, 0);
    // The refused creation must not have left a file behind either.
    EXPECT_FALSE(std::ifstream(dir.file("b.QBD")).good());
}

TEST_F(HalTest, NetworkConnectionLogsInAndOut)
{
    qbtest::TempDir dir;
    qbtest::SyncServer server(dir.path());
    server.setPairing(4321);
    ASSERT_TRUE(server.start());
    for (CON_METHOD method : std::vector<CON_METHOD>{CON_METHOD_WLAN, CON_METHOD_WAN}) {
        // Both passes share one server. Clearing its log lets the command list at the end of the
        // pass hold this pass's login and logout alone.
        server.clearLog();
        g_connects = 0;
        HAL_HANDLE c = HALInitMobile(method, CON_PARTNER_IPHONE, nullptr, server.port(), "127.0.0.1", nullptr, false);
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(HALIsMobileDeviceConnected(c, false));
        // Registration has to come before the login, because the login is what runs the connect
        // callback.
        ASSERT_TRUE(HALMobileDeviceRegisterCallBack(c, OnConnect, OnDisconnect, 77));
        EXPECT_EQ(HALLogin(c, 4321), 1);
        EXPECT_EQ(g_connects, 1);
        EXPECT_EQ(g_argument, 77);
        EXPECT_TRUE(HALUninitMobile(c));
        EXPECT_EQ(g_disconnects, 0);  // a network connection ends without a callback
        // The test sends no logout of its own, so the logout in this list comes from
        // HALUninitMobile.
        EXPECT_EQ(server.commands(), (std::vector<u32>{NC_CMD_LOGIN, NC_CMD_LOGOUT}));
    }
}

// ---- the virtual folder ---------------------------------------------------------------------

TEST_F(HalTest, EndingTheConnectionClosesTheWindowOnce)
{
    // The first pass has a callback that only counts. In the second pass the callback ends the
    // same connection again while HALUninitMobile is still running, and the results must be the
    // same.
    for (bool reenter : {false, true}) {
        FakeWindow window;
        g_disconnects = 0;
        HAL_HANDLE c = HALInitMobile(CON_METHOD_LOCALFS, CON_PARTNER_VIRTUALFOLDER,
                                     static_cast<VC_CONTEXT*>(&window), 0, nullptr, nullptr, false);
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(HALIsMobileDeviceConnected(c, false));
        ASSERT_TRUE(HALMobileDeviceRegisterCallBack(c, OnConnect, OnDisconnect, 5));
        // Registering through the connection stores the callback in the window, where it can be
        // read back.
        EXPECT_EQ(window.VCConnectCallBack(), &OnConnect);
        EXPECT_EQ(HALLogin(c, 1), 0);  // nothing to log in to
        // Set only now, so that nothing before the end of the connection can trigger the nested
        // call.
        g_reenter = reenter ? c : nullptr;
        EXPECT_TRUE(HALUninitMobile(c));  // the callback's own end returns at once
        g_reenter = nullptr;
        EXPECT_EQ(window.closes, 1);
        EXPECT_EQ(g_disconnects, 1);
        EXPECT_EQ(g_argument, 5);
        EXPECT_EQ(g_connects, 0);  // the connect callback is never called here
    }
}

TEST_F(HalTest, ClosingTheWindowEndsTheConnectionWithoutRecursion)
{
    FakeWindow window;
    HAL_HANDLE c = HALInitMobile(CON_METHOD_LOCALFS, CON_PARTNER_VIRTUALFOLDER,
                                 static_cast<VC_CONTEXT*>(&window), 0, nullptr, nullptr, false);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(HALMobileDeviceRegisterCallBack(c, OnConnect, OnDisconnect, 9));
    g_reenter = c;
    window.reject();  // the user closes it: the callback ends the connection, which closes it again
    g_reenter = nullptr;
    EXPECT_EQ(g_disconnects, 1);
    // The close made by the ending connection counts one, and the user's own close counts the
    // second when its callback returns.
    EXPECT_EQ(window.closes, 2);
    window.reject();  // a later close runs no callback of the ended connection
    EXPECT_EQ(g_disconnects, 1);
    EXPECT_FALSE(VCMobileDeviceRegisterCallBack(nullptr, OnConnect, OnDisconnect, 0));
    VCEndConnection(nullptr);
}

// ---- one scenario, three backends -----------------------------------------------------------

struct Found {
    std::string name;
    long long size;
    u64 time;
    // Lets EXPECT_EQ compare whole lists of entries, so name, size and time must all agree.
    bool operator==(const Found& o) const { return name == o.name && size == o.size && time == o.time; }
};

// Holds everything one run observed, so the backends can be compared after all of them have
// finished. The defaults describe a run that stopped early.
struct ScenarioResult {
    bool created = false;
    std::vector<u32> writes;
    // This is neither a possible size nor the usual -1 for failure, so it shows that the size was
    // not asked for at all.
    long long size = -2;
    bool timeSet = false;
    std::vector<u32> reads;
    std::string data;
    std::vector<Found> found;
};

const u32 kChunk = 16384;
// The total is deliberately no multiple of the chunk: 102400 bytes are six chunks of 16384, which
// make 98304, and a rest of 4096. That rest is where the backends differ when reading.
const size_t kTotal = 100 * 1024;
// Whole seconds that fit into 32 bits, which is all the sync protocol carries for a time, so the
// value can survive every backend unchanged.
const long long kTime = 1300000000;

std::string Pattern()
{
    std::string data(kTotal, '\0');
    // The low byte of i * 131 repeats every 256 bytes. The shifted part changes every 512 bytes
    // and stays below 256 up to the end, so no two chunks are equal and a swapped or repeated
    // chunk would show.
    for (size_t i = 0; i < kTotal; ++i)
        data[i] = static_cast<char>((i * 131) ^ (i >> 9));
    return data;
}

// base: the folder as the backend names it ("" for the device's root).
ScenarioResult RunScenario(HAL_HANDLE c, const std::string& base)
{
    ScenarioResult r;
    const std::string data = Pattern();
    // With both flags true the file is created, and with both false an existing file is opened for
    // reading.
    u64 f = HALCreateFile(true, true, (base + "/S.QBD").c_str(), c);
    r.created = f != 0;
    if (!f)
        return r;
    for (size_t at = 0; at < kTotal; at += kChunk) {
        // For the last round at is 98304, so n becomes 4096 instead of a full chunk.
        u32 n = static_cast<u32>(std::min<size_t>(kChunk, kTotal - at));
        r.writes.push_back(HALWriteFile(data.data() + at, 1, n, f, c));
    }
    // Asked while the file is still open for writing, so the answer must already include
    // everything written above.
    r.size = HALGetFileSize(f, c);
    OSAL_FILETIME time{};
    OSAL_UnixTimeToFileTime(kTime, &time);
    // Set after the last write and before the close. The search further down must find exactly
    // this time, so closing the file must not replace it.
    r.timeSet = HALSetFileTime(f, &time, c);
    HALCloseFile(f, c);

    // The lower-case extension must still match the search for *.QBD, while x.txt must not.
    u64 small = HALCreateFile(true, true, (base + "/t.qbd").c_str(), c);
    HALWriteFile("abc", 1, 3, small, c);
    HALSetFileTime(small, &time, c);
    HALCloseFile(small, c);
    u64 other = HALCreateFile(true, true, (base + "/x.txt").c_str(), c);
    HALCloseFile(other, c);

    f = HALCreateFile(false, false, (base + "/S.QBD").c_str(), c);
    std::vector<char> buffer(kChunk);
    // The bound stops the loop if a backend keeps delivering more than was written, and a failed
    // open skips it.
    for (size_t at = 0; at < kTotal + kChunk && f;) {
        u32 n = HALReadFile(buffer.data(), 1, kChunk, f, c);
        r.reads.push_back(n);
        // The failure value must be caught before the append, where it would be taken as a length
        // of about four billion bytes.
        if (n == kFail || n == 0)
            break;
        r.data.append(buffer.data(), n);
        at += n;
        // A short count already marks the end of the file, so no further read follows it. Over the
        // network the list of reads therefore ends with 4096.
        if (n < kChunk)
            break;
    }
    HALCloseFile(f, c);

    HAL_FINDCONTEXT* search = HALFindFirstFile((base + "/*.QBD").c_str(), c);
    if (search) {
        do {
            // The caller owns the returned array and frees it once the text is copied. A null name
            // becomes a marker that fails the comparison instead of crashing the test.
            char* name = HALFoundFileName(search);
            r.found.push_back({name ? name : "<null>", HALFoundFileSize(search), HALFoundFileTime(search)});
            delete[] name;
        } while (HALFindNextFile(search));
        HALFindClose(search);
    }
    // The order of a folder listing is not fixed, so the entries are sorted. Byte order puts S.QBD
    // before t.qbd.
    std::sort(r.found.begin(), r.found.end(), [](const Found& a, const Found& b) { return a.name < b.name; });
    return r;
}

TEST_F(HalTest, SameScenarioOnEveryBackend)
{
    qbtest::TempDir localDir, virtualDir, deviceDir;
    const ScenarioResult local = RunScenario(nullptr, localDir.path());

    FakeWindow window;
    HAL_HANDLE vc = HALInitMobile(CON_METHOD_LOCALFS, CON_PARTNER_VIRTUALFOLDER,
                                  static_cast<VC_CONTEXT*>(&window), 0, nullptr, nullptr, false);
    ASSERT_NE(vc, nullptr);
    const ScenarioResult virtualFolder = RunScenario(vc, virtualDir.path());
    // The connection is ended while the window it uses still exists.
    HALUninitMobile(vc);

    qbtest::SyncServer server(deviceDir.path());
    server.setKeepRaw(false);
    ASSERT_TRUE(server.start());
    HAL_HANDLE net = HALInitMobile(CON_METHOD_WLAN, CON_PARTNER_IPHONE, nullptr, server.port(), "127.0.0.1", nullptr, false);
    ASSERT_NE(net, nullptr);
    ASSERT_EQ(HALLogin(net, 1), 1);
    // With an empty base the paths become /S.QBD and so on, which the server resolves inside
    // deviceDir.
    const ScenarioResult network = RunScenario(net, "");
    HALUninitMobile(net);
    EXPECT_TRUE(server.violations().empty());
    EXPECT_EQ(server.openFiles(), 0u);
    EXPECT_EQ(server.openSearches(), 0u);

    OSAL_FILETIME time{};
    OSAL_UnixTimeToFileTime(kTime, &time);
    const std::vector<Found> expectedFound = {{"S.QBD", static_cast<long long>(kTotal), OSAL_FileTimeToU64(&time)},
                                              {"t.qbd", 3, OSAL_FileTimeToU64(&time)}};
    const std::vector<u32> expectedWrites = {kChunk, kChunk, kChunk, kChunk, kChunk, kChunk, 4096};
    const std::string data = Pattern();
    for (const ScenarioResult* r : {&local, &virtualFolder, &network}) {
        EXPECT_TRUE(r->created);
        EXPECT_EQ(r->writes, expectedWrites);
        EXPECT_EQ(r->size, static_cast<long long>(kTotal));
        EXPECT_TRUE(r->timeSet);
        EXPECT_EQ(r->found, expectedFound);
    }
    // The one documented difference: a read that reaches the end of the file fails locally
    // and returns what remained over the network.
    const std::vector<u32> localReads = {kChunk, kChunk, kChunk, kChunk, kChunk, kChunk, kFail};
    const std::vector<u32> networkReads = {kChunk, kChunk, kChunk, kChunk, kChunk, kChunk, 4096};
    EXPECT_EQ(local.reads, localReads);
    EXPECT_EQ(virtualFolder.reads, localReads);
    EXPECT_EQ(network.reads, networkReads);
    // The last local read got 4096 of the 16384 bytes asked for and reports only failure, so those
    // bytes never reach data. What remains is the first 98304 bytes.
    EXPECT_EQ(local.data, data.substr(0, 6 * kChunk));
    EXPECT_EQ(virtualFolder.data, data.substr(0, 6 * kChunk));
    EXPECT_EQ(network.data, data);
    EXPECT_EQ(qbtest::readFile(deviceDir.file("S.QBD")), data);
    EXPECT_EQ(qbtest::readFile(virtualDir.file("S.QBD")), data);
}

TEST_F(HalTest, FolderEntriesAreOnlyKnownLocally)
{
    qbtest::TempDir dir;
    // A folder whose name matches the file pattern, so that both searches return it.
    ASSERT_EQ(::mkdir(dir.file("Sub.QBD").c_str(), 0700), 0);
    HAL_FINDCONTEXT* local = HALFindFirstFile((dir.path() + "/*.QBD").c_str(), nullptr);
    ASSERT_NE(local, nullptr);
    EXPECT_TRUE(HALFoundFileIsDir(local));
    HALFindClose(local);

    qbtest::SyncServer server(dir.path());
    ASSERT_TRUE(server.start());
    HAL_HANDLE net = HALInitMobile(CON_METHOD_WLAN, CON_PARTNER_IPHONE, nullptr, server.port(), "127.0.0.1", nullptr, false);
    ASSERT_NE(net, nullptr);
    ASSERT_EQ(HALLogin(net, 1), 1);
    HAL_FINDCONTEXT* remote = HALFindFirstFile("/*.QBD", net);
    ASSERT_NE(remote, nullptr);
    char* name = HALFoundFileName(remote);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "Sub.QBD");
    delete[] name;
    // Over the network the same folder is reported as no folder. Code that must tell the two apart
    // cannot rely on this answer for a network connection.
    EXPECT_FALSE(HALFoundFileIsDir(remote));
    const size_t sent = server.requests().size();
    HALFoundFileIsDir(remote);
    EXPECT_EQ(server.requests().size(), sent);  // nothing to ask the server
    HALFindClose(remote);
    EXPECT_EQ(server.openSearches(), 0u);
    // A search handle of all ones is no search.
    SyncFault allOnes;
    allOnes.kind = SyncFault::Value;
    allOnes.command = NC_CMD_FINDFIRST;
    allOnes.number = 0xFFFFFFFFu;
    // The fault waits for the next find-first request, whose reply then carries all ones where the
    // search handle belongs.
    server.script(allOnes);
    EXPECT_EQ(HALFindFirstFile("/*.QBD", net), nullptr);
    HALUninitMobile(net);
}

TEST_F(HalTest, LocalFailureValues)
{
    qbtest::TempDir dir;
    // Opening for writing without the create flag must not make the file. The empty search below
    // confirms that neither attempt left one behind.
    EXPECT_EQ(HALCreateFile(true, false, dir.file("missing.QBD").c_str(), nullptr), 0u);
    EXPECT_EQ(HALCreateFile(false, false, dir.file("missing.QBD").c_str(), nullptr), 0u);
    EXPECT_EQ(HALFindFirstFile((dir.path() + "/nothere/*.QBD").c_str(), nullptr), nullptr);
    // An existing folder without a match gives the same null as a missing folder, so callers
    // cannot tell the two apart.
    EXPECT_EQ(HALFindFirstFile((dir.path() + "/*.QBD").c_str(), nullptr), nullptr);
    u64 f = HALCreateFile(true, true, dir.file("a.QBD").c_str(), nullptr);
    ASSERT_NE(f, 0u);
    char buffer[8] = {};
    EXPECT_EQ(HALReadFile(buffer, 1, 8, f, nullptr), kFail);  // empty file: a short read
    // The result counts bytes and not items: 4 items of 2 bytes give 8.
    EXPECT_EQ(HALWriteFile("12345678", 2, 4, f, nullptr), 8u);
    EXPECT_EQ(HALGetFileSize(f, nullptr), 8);
    HALCloseFile(f, nullptr);
    EXPECT_TRUE(qbtest::boxes().ids().empty());
}

}  // namespace
