// The sync protocol client against the loopback sync server: request bytes, replies and
// their faults, the state rules.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "box_recorder.h"
#include "nc.h"
#include "osal.h"
#include "support_syncclient.h"
#include "syncserver.h"
#include "test_env.h"

using qbtest::ncHex;
using qbtest::SyncFault;

namespace {

int g_connects = 0;
// SetUp does not reset this one, so it means something only after g_connects has gone up.
long long g_connectArgument = 0;
void OnConnect(long long argument)
{
    ++g_connects;
    g_connectArgument = argument;
}
// Registered only so that a call would fail the test.
void OnDisconnect(long long)
{
    ADD_FAILURE() << "the client never calls the disconnect callback";
}

class NcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NCSetTimeouts(2000, 1000);
        // Many tests rely on these 20 bytes: the file size they expect is 20, and so is a read
        // that asks for more.
        qbtest::writeFile(dir.file("f.QBD"), std::string("0123456789abcdefghij"));
        server.setIdleLimit(20000);
        // A fatal failure in SetUp keeps the test body from running without a server.
        ASSERT_TRUE(server.start());
        g_connects = 0;
    }
    void TearDown() override
    {
        // nc is still null in tests that did not connect, which NCEndConnection accepts. The
        // client goes first, while the server still runs.
        NCEndConnection(nc);
        server.stop();
        NCSetTimeouts(0, 0);
    }
    // Connected and logged in.
    void connect(bool login = true)
    {
        nc = NCInitConnection(server.port(), "127.0.0.1", nullptr, false);
        ASSERT_NE(nc, nullptr);
        if (login) {
            ASSERT_EQ(NCLogin(nc, 1234), 1);
        }
    }
    std::string raw(size_t i)
    {
        auto log = server.requests();
        // An index past the end yields a text that equals no frame, so the comparison fails
        // without reading outside the list.
        return i < log.size() ? log[i].raw : std::string("<missing>");
    }
    size_t requestCount() { return server.requests().size(); }

    qbtest::TempDir dir;
    // Must stay below dir: members are built in the order of declaration, and the server takes its
    // path from dir. It is also destroyed first, before the folder it serves.
    qbtest::SyncServer server{dir.path()};
    NC_CONTEXT* nc = nullptr;
};

// ---- request bytes --------------------------------------------------------------------------

TEST_F(NcTest, RequestsCarryExactlyTheFrameBytes)
{
    connect();
    // An empty decoy beside a/b.QBD. If the slash in the path turned into an underscore, the wrong
    // file would open and the read of 32712 bytes would fall short.
    qbtest::writeFile(dir.file("a_b.QBD"), "");
    ASSERT_EQ(::mkdir(dir.file("a").c_str(), 0700), 0);
    qbtest::writeFile(dir.file("a/b.QBD"), std::string(40000, 'z'));

    u32 file = NCCreateFile(nc, false, false, "/a/b.QBD");
    // The expected frames below contain the handles as fixed bytes, so the exact numbers matter.
    // The server starts at 1 and gives the next file 2, although 1 has been closed by then.
    ASSERT_EQ(file, 1u);
    std::vector<u8> buffer(NC_MAX_PAYLOAD);
    ASSERT_EQ(NCReadFile(nc, buffer.data(), 1, 32712, file), 32712u);
    ASSERT_TRUE(NCCloseFile(nc, file));

    u32 out = NCCreateFile(nc, true, true, "/w.QBD");
    ASSERT_EQ(out, 2u);
    std::string data(32712, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + 3);
    ASSERT_EQ(NCWriteFile(nc, data.data(), 1, 32712, out), 32712u);
    OSAL_FILETIME time{};
    OSAL_UnixTimeToFileTime(1000000000, &time);
    ASSERT_TRUE(NCSetFileTime(nc, out, &time));
    ASSERT_TRUE(NCCloseFile(nc, out));
    u32 search = NCFindFirstFile(nc, "/*.QBD");
    ASSERT_NE(search, 0u);
    ASSERT_TRUE(NCFindClose(nc, search));
    ASSERT_TRUE(NCLogout(nc, false));
    EXPECT_TRUE(server.violations().empty());

    // login 1234 (0x4D2): length 19, command 1, the pairing number, 0, three zero bytes
    EXPECT_EQ(raw(0), ncHex("13000000 01000000 d2040000 00000000 000000"));
    // open "/a/b.QBD" for reading: payload "/a/b.QBD\nr\0" (11 bytes), length 30
    EXPECT_EQ(raw(1), ncHex("1e000000 03000000 00000000 0b000000"
                            "2f612f622e514244 0a 72 00 000000"));
    // The length counts the whole frame, itself included: 16 header bytes, 11 of payload and 3
    // zero bytes make 30. A request without payload is therefore 19 long.
    EXPECT_EQ(raw(1).size(), 30u);
    // read of 32712 (0x7FC8) bytes from handle 1
    EXPECT_EQ(raw(2), ncHex("13000000 05000000 01000000 c87f0000 000000"));
    // close handle 1
    EXPECT_EQ(raw(3), ncHex("13000000 04000000 01000000 00000000 000000"));
    // open "/w.QBD" for creation: "/w.QBD\nw+\0" (10 bytes), length 29
    EXPECT_EQ(raw(4), ncHex("1d000000 03000000 00000000 0a000000 2f772e514244 0a 772b 00 000000"));
    // write of 32712 bytes: a frame of 32731 (0x7FDB) bytes
    const std::string write = raw(5);
    // Must be fatal, because substr throws when its start lies beyond the end of a shorter frame.
    // The size is 16 + 32712 + 3.
    ASSERT_EQ(write.size(), 32731u);
    EXPECT_EQ(write.substr(0, 16), ncHex("db7f0000 06000000 02000000 c87f0000"));
    EXPECT_EQ(write.substr(16, 32712), data);
    EXPECT_EQ(write.substr(32728), ncHex("000000"));
    // set time 1000000000 (0x3B9ACA00) on handle 2
    EXPECT_EQ(raw(6), ncHex("13000000 08000000 02000000 00ca9a3b 000000"));
    EXPECT_EQ(raw(7), ncHex("13000000 04000000 02000000 00000000 000000"));
    // find first "/*.QBD": payload with its NUL (7 bytes), length 26
    EXPECT_EQ(raw(8), ncHex("1a000000 0a000000 00000000 07000000 2f2a2e514244 00 000000"));
    // Only the length and the command are compared, since the test does not fix the number of the
    // search handle.
    EXPECT_EQ(raw(9).substr(0, 8), ncHex("13000000 0c000000"));
    // logout: length 19, command 2, 0, 0
    EXPECT_EQ(raw(10), ncHex("13000000 02000000 00000000 00000000 000000"));
    EXPECT_EQ(qbtest::readFile(dir.file("w.QBD")), data);
}

TEST_F(NcTest, FoundEntriesComeBackWithNameSizeAndTime)
{
    connect();
    qbtest::writeFile(dir.file("Two.QBD"), "12345");
    qbtest::writeFile(dir.file("skip.txt"), "x");
    // Opened for writing without the create flag, which keeps the five bytes and still allows the
    // time to be set.
    u32 file = NCCreateFile(nc, true, false, "/Two.QBD");
    ASSERT_NE(file, 0u);
    OSAL_FILETIME time{};
    OSAL_UnixTimeToFileTime(1234567890, &time);
    ASSERT_TRUE(NCSetFileTime(nc, file, &time));
    EXPECT_EQ(NCGetFileSize(nc, file), 5);
    ASSERT_TRUE(NCCloseFile(nc, file));

    std::vector<std::string> names;
    // The lower-case pattern must find names ending in .QBD, so matching ignores case.
    u32 search = NCFindFirstFile(nc, "/*.qbd");
    ASSERT_NE(search, 0u);
    // The successful search already stands on its first entry. Calling NCFindNextFile first would
    // skip it.
    do {
        char* name = NCFoundFileName(nc, search);
        ASSERT_NE(name, nullptr);
        names.push_back(name);
        if (names.back() == "Two.QBD") {
            EXPECT_EQ(NCFoundFileSize(nc, search), 5);
            EXPECT_EQ(NCFoundFileTime(nc, search), OSAL_FileTimeToU64(&time));
        }
        // The name belongs to the caller and was copied into names above, so it can be freed here.
        delete[] name;
        EXPECT_FALSE(NCFounFileIsDir(nc, search));
    } while (NCFindNextFile(nc, search));
    EXPECT_TRUE(NCFindClose(nc, search));
    // The server may list the entries in any order. After sorting, the capital T comes before the
    // small f.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Two.QBD", "f.QBD"}));
    EXPECT_EQ(NCFindFirstFile(nc, "/*.none"), 0u);  // nothing found: no box
}

// ---- replies and their faults ---------------------------------------------------------------

enum class Op { Open, Read, FoundName, FindNext, Login };

// One row says which fault meets which operation and what must follow. The command inside the
// fault stays unset in the table, because the test derives it from op.
struct ReplyCase {
    const char* name;
    SyncFault fault;
    Op op;
    // The exact list of boxes shown, in order. An empty list demands that nothing appears.
    std::vector<u32> boxes;
    u64 result;   // the value the operation must return
    bool broken;  // the connection is closed afterwards
};

// Compared with 64-bit results below. Being unsigned, it widens to 4294967295 and not to a 64-bit
// value of all ones.
const u32 kFail = 0xFFFFFFFFu;

// Runs op; its result as a number (a name: 1 when one came back, 0 for null).
u64 RunOp(NC_CONTEXT* nc, Op op, u32 file, u32 search)
{
    std::vector<u8> buffer(NC_MAX_PAYLOAD);
    switch (op) {
    case Op::Open:
        return NCCreateFile(nc, false, false, "/f.QBD");
    case Op::Read:
        // The 16 bytes asked for here set the numbers in the table: a reply claiming 17 is one too
        // many, while 5 is a valid short read.
        return NCReadFile(nc, buffer.data(), 1, 16, file);
    case Op::FoundName: {
        char* name = NCFoundFileName(nc, search);
        delete[] name;
        // After the delete the pointer is only compared with null and no longer followed.
        return name ? 1 : 0;
    }
    case Op::FindNext:
        return NCFindNextFile(nc, search) ? 1 : 0;
    case Op::Login:
        return static_cast<u64>(NCLogin(nc, 1));
    }
    return 0;
}

// Joining the fixture with the parameter gives each row its own server and connection, so a
// connection broken by one row cannot affect another.
class NcReplyTest : public NcTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(NcReplyTest, FaultShowsItsMessageAndReturnsTheFailureValue)
{
    const ReplyCase& c = GetParam();
    // For a login row the login itself is the request under test, so it must not have happened
    // yet.
    connect(c.op != Op::Login);
    u32 file = 0, search = 0;
    // The handles are fetched before the fault is set up, so these preparing requests get normal
    // answers.
    if (c.op == Op::Read) {
        ASSERT_NE(file = NCCreateFile(nc, false, false, "/f.QBD"), 0u);
    }
    if (c.op == Op::FoundName || c.op == Op::FindNext) {
        ASSERT_NE(search = NCFindFirstFile(nc, "/*.QBD"), 0u);
    }

    // The table is constant, so the command is filled into a copy. It ties the fault to the one
    // request that RunOp is about to send.
    SyncFault fault = c.fault;
    fault.command = c.op == Op::Open ? NC_CMD_OPEN
                    : c.op == Op::Read ? NC_CMD_READ
                    : c.op == Op::FoundName ? NC_CMD_FOUNDNAME
                    : c.op == Op::FindNext ? NC_CMD_FINDNEXT
                                           : NC_CMD_LOGIN;
    server.script(fault);
    for (u32 id : c.boxes)
        qbtest::boxes().expect(id);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(RunOp(nc, c.op, file, search), c.result);
    // This leaves ample room above the 1000 ms reply timeout from SetUp, yet a client that kept
    // waiting for a missing answer would fail it.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(qbtest::boxes().ids(), c.boxes);
    EXPECT_TRUE(server.violations().empty());

    // Taken after the faulty exchange, so any later growth comes from the follow-up calls.
    const size_t sent = requestCount();
    if (c.broken) {
        // Closed: the next command fails at once, sends nothing and shows nothing.
        EXPECT_FALSE(NCIsMobileDeviceConnected(nc));
        EXPECT_EQ(NCCreateFile(nc, false, false, "/f.QBD"), 0u);
        EXPECT_EQ(NCGetFileSize(nc, 1), -1);
        EXPECT_EQ(requestCount(), sent);
        EXPECT_EQ(qbtest::boxes().ids(), c.boxes);
    } else if (c.op != Op::Login) {
        // The connection stays usable.
        EXPECT_TRUE(NCIsMobileDeviceConnected(nc));
        u32 again = NCCreateFile(nc, false, false, "/f.QBD");
        EXPECT_NE(again, 0u);
        EXPECT_EQ(NCGetFileSize(nc, again), 20);
    }
}

// What number and bytes mean depends on the kind: a frame length, a status, a count or a delay in
// milliseconds, for example.
SyncFault F(SyncFault::Kind kind, u32 number = 0, std::string bytes = std::string())
{
    SyncFault f;
    f.kind = kind;
    f.number = number;
    f.bytes = std::move(bytes);
    return f;
}

// The limits are tested from both sides. A reply has at least its 16 header bytes, so 15 is
// refused, and 32732 is one above the largest frame. A name may have 260 bytes but not 261. Broken
// framing, a wrong echo or a count beyond the payload closes the connection, as does a lost or
// missing answer (554). An error status or an unacceptable name in a well-formed reply leaves it
// open, because the next reply can still be found in the stream.
const ReplyCase kReplyCases[] = {
    {"Length15", F(SyncFault::Length, 15), Op::Open, {555}, 0, true},
    {"Length32732", F(SyncFault::Length, 32732), Op::Open, {555}, 0, true},
    {"WrongEcho", F(SyncFault::WrongEcho), Op::Open, {555}, 0, true},
    {"Status558", F(SyncFault::Status, 558), Op::Open, {558}, 0, false},
    {"Status557", F(SyncFault::Status, 557), Op::Read, {557}, kFail, false},
    {"Status560", F(SyncFault::Status, 560), Op::Open, {560}, 0, false},
    {"Status566", F(SyncFault::Status, 566), Op::Open, {566}, 0, false},
    {"Status564OnLogin", F(SyncFault::Status, 564), Op::Login, {564}, 0, false},
    {"UnknownStatusShowsNothing", F(SyncFault::Status, 9999), Op::Open, {}, 0, false},
    {"ReadClaimsMoreThanAsked", F(SyncFault::PayloadValue, 17), Op::Read, {555}, kFail, true},
    {"ReadValueBeyondPayload", F(SyncFault::ValueLarger, 4), Op::Read, {555}, kFail, true},
    // Asked for 16: a value within the request, but above the 5 bytes the reply carries.
    {"ReadValueWithinRequestAbovePayload", F(SyncFault::Payload, 9, "abcde"), Op::Read, {555}, kFail, true},
    {"ShortRead", F(SyncFault::ShortRead, 5), Op::Read, {}, 5, false},
    {"EmptyRead", F(SyncFault::ShortRead, 0), Op::Read, {}, 0, false},
    {"OneBytePieces", F(SyncFault::OneBytePieces), Op::Read, {}, 16, false},
    {"OneBytePiecesOpen", F(SyncFault::OneBytePieces), Op::Open, {}, 1, false},
    {"Delay", F(SyncFault::Delay, 300), Op::Open, {}, 1, false},
    {"CloseMidFrame", F(SyncFault::CloseMidFrame), Op::Read, {554}, kFail, true},
    {"CloseWithoutAnswer", F(SyncFault::CloseNow), Op::Open, {554}, 0, true},
    {"NoAnswer", F(SyncFault::NoAnswer), Op::Open, {554}, 0, true},
    {"FoundName261", F(SyncFault::FoundName, 0, std::string(261, 'a')), Op::FoundName, {555}, 0, true},
    {"FoundName260", F(SyncFault::FoundName, 0, std::string(260, 'a')), Op::FoundName, {}, 1, false},
    {"FoundNameValueBeyondPayload", F(SyncFault::ValueLarger, 1), Op::FoundName, {555}, 0, true},
    {"FoundNameSlash", F(SyncFault::FoundName, 0, "a/b.QBD"), Op::FoundName, {555}, 0, false},
    {"FoundNameBackslash", F(SyncFault::FoundName, 0, "a\\b.QBD"), Op::FoundName, {555}, 0, false},
    {"FoundNameDotDot", F(SyncFault::FoundName, 0, ".."), Op::FoundName, {555}, 0, false},
    {"FoundNameDot", F(SyncFault::FoundName, 0, "."), Op::FoundName, {555}, 0, false},
    {"FoundNameEmpty", F(SyncFault::FoundName, 0, ""), Op::FoundName, {555}, 0, false},
    {"FoundNameControl", F(SyncFault::FoundName, 0, "a\x01" "b.QBD"), Op::FoundName, {555}, 0, false},
    {"FoundNameHiddenAfterNul", F(SyncFault::FoundName, 0, std::string("a\0/x", 4)), Op::FoundName, {555}, 0, false},
    {"FindNextOtherHandle", F(SyncFault::Value, 7), Op::FindNext, {}, 0, false},
    {"FindNextZero", F(SyncFault::Value, 0), Op::FindNext, {}, 0, false},
};

// The row name becomes part of the test name, so it must be unique and may contain only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Replies, NcReplyTest, ::testing::ValuesIn(kReplyCases),
                         [](const ::testing::TestParamInfo<ReplyCase>& info) { return info.param.name; });

TEST_F(NcTest, WriteOfZeroBytesSucceeds)
{
    // The protocol allows it (value 0, no payload), and the client sends it.
    connect();
    const u32 file = NCCreateFile(nc, true, true, "/empty.QBD");
    ASSERT_NE(file, 0u);
    // C++ has no arrays of length zero, so one unused byte supplies a valid pointer.
    const u8 none[1] = {0};
    // Zero means success here, as the number of bytes written. Failure would be kFail.
    EXPECT_EQ(NCWriteFile(nc, none, 1, 0, file), 0u);
    EXPECT_TRUE(qbtest::boxes().ids().empty());
    EXPECT_TRUE(server.violations().empty());
    const std::vector<qbtest::SyncRequest> log = server.requests();
    ASSERT_FALSE(log.empty());
    // The handle is taken from memory as it stands, which matches the frame on a little-endian
    // machine. The value is zero and no payload follows, so the frame has the minimum 19 bytes
    // (0x13).
    EXPECT_EQ(log.back().raw, ncHex("13000000 06000000") + std::string(reinterpret_cast<const char*>(&file), 4) +
                                  ncHex("00000000 000000"));
    EXPECT_TRUE(NCIsMobileDeviceConnected(nc));
    EXPECT_EQ(NCGetFileSize(nc, file), 0);
}

TEST_F(NcTest, ServerThatNeverAnswersTimesOut)
{
    // The second value limits the wait for a reply. Choosing the two far apart lets the elapsed
    // time show which of them was used.
    NCSetTimeouts(3000, 200);
    connect();
    server.script(F(SyncFault::NoAnswer));
    qbtest::boxes().expect(554);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(NCGetFileSize(nc, 1), -1);
    const auto took = std::chrono::steady_clock::now() - started;
    // The lower bound sits a little under the 200 ms to allow for timer inaccuracy, and the upper
    // one equals the connect timeout, which must play no part here.
    EXPECT_GE(took, std::chrono::milliseconds(150));
    EXPECT_LT(took, std::chrono::seconds(3));
}

TEST_F(NcTest, ReplyFrameChecks)
{
    // The header check as the receive loop and the fuzz target run it.
    struct Case {
        // What has been received so far, which may end in the middle of a frame.
        std::string bytes;
        u32 expected;
        // 0 asks for more bytes, 1 means that the frame is complete, and 555 is the message for a
        // bad frame.
        u32 result;
        // Stays 0 until a length within the limits has been read. It is then set even when the
        // echo turns out wrong.
        u32 length;
    };
    // Fewer than 4 bytes cannot hold the length, so the check waits. 0x0f is 15 and 0x7fdc is
    // 32732, both just outside the limits, while 0x7fdb is accepted and waits for the rest. The
    // last row is complete at 20 bytes, 16 of header and 4 of payload, so replies lack the three
    // zero bytes that end a request.
    const std::vector<Case> cases = {
        {"", 1, 0, 0},
        {ncHex("10 00 00"), 1, 0, 0},
        {ncHex("0f000000"), 1, 555, 0},
        {ncHex("dc7f0000"), 1, 555, 0},
        {ncHex("db7f0000 01000000"), 1, 0, 32731},
        {ncHex("10000000 01000000 00000000 00000000"), 1, 1, 16},
        {ncHex("10000000 02000000 00000000 00000000"), 1, 555, 16},
        {ncHex("14000000 05000000 00000000 04000000 61626364"), 5, 1, 20},
    };
    for (const Case& c : cases) {
        u32 length = 0;
        EXPECT_EQ(NCCheckReplyFrame(reinterpret_cast<const u8*>(c.bytes.data()),
                                    static_cast<u32>(c.bytes.size()), c.expected, &length),
                  c.result)
            << testing::PrintToString(c.bytes);
        EXPECT_EQ(length, c.length);
    }
}

// ---- state rules ----------------------------------------------------------------------------

TEST_F(NcTest, CommandsBeforeLoginSendNothing)
{
    connect(false);
    std::vector<u8> buffer(64);
    EXPECT_EQ(NCCreateFile(nc, false, false, "/f.QBD"), 0u);
    EXPECT_EQ(NCReadFile(nc, buffer.data(), 1, 16, 1), kFail);
    EXPECT_EQ(NCWriteFile(nc, buffer.data(), 1, 16, 1), kFail);
    // The failure values differ by function: -1 for the size of an open file, but 0 for the size
    // of a found entry below.
    EXPECT_EQ(NCGetFileSize(nc, 1), -1);
    EXPECT_EQ(NCFindFirstFile(nc, "/*"), 0u);
    EXPECT_EQ(NCFoundFileName(nc, 1), nullptr);
    EXPECT_EQ(NCFoundFileTime(nc, 1), 0u);
    EXPECT_EQ(NCFoundFileSize(nc, 1), 0);
    EXPECT_FALSE(NCFindNextFile(nc, 1));
    EXPECT_TRUE(NCLogout(nc, false));  // not logged in: nothing to do
    ASSERT_EQ(NCLogin(nc, 7), 1);
    // The list holds the one login, which proves that none of the calls above reached the server.
    EXPECT_EQ(server.commands(), std::vector<u32>{NC_CMD_LOGIN});
}

TEST_F(NcTest, SecondLoginSendsNothingAndCallsTheCallbackOnce)
{
    connect(false);
    // Must come before the first login, since only that one runs the callback.
    ASSERT_TRUE(NCMobileDeviceRegisterCallBack(nc, OnConnect, OnDisconnect, 4711));
    EXPECT_EQ(NCLogin(nc, 1), 1);
    EXPECT_EQ(g_connects, 1);
    EXPECT_EQ(g_connectArgument, 4711);
    // The second call reports success from the client's own state, without asking the server
    // again.
    EXPECT_EQ(NCLogin(nc, 1), 1);
    EXPECT_EQ(g_connects, 1);
    EXPECT_EQ(server.commands(), std::vector<u32>{NC_CMD_LOGIN});
}

TEST_F(NcTest, WrongPairingNumberIsRefused)
{
    server.setPairing(99);
    connect(false);
    ASSERT_TRUE(NCMobileDeviceRegisterCallBack(nc, OnConnect, OnDisconnect, 1));
    qbtest::boxes().expect(564);
    // The refusal comes as a status in a normal reply. The connection therefore stays open, and
    // the second attempt below can succeed on it.
    EXPECT_EQ(NCLogin(nc, 98), 0);
    EXPECT_EQ(g_connects, 0);
    EXPECT_EQ(NCCreateFile(nc, false, false, "/f.QBD"), 0u);  // still not logged in
    EXPECT_EQ(NCLogin(nc, 99), 1);
    EXPECT_EQ(g_connects, 1);
}

TEST_F(NcTest, SilentLogoutSendsNothing)
{
    connect();
    // A silent logout ends the login on the client's side only and leaves the socket open. The
    // second logout finds no login and has nothing to send.
    EXPECT_TRUE(NCLogout(nc, true));
    EXPECT_EQ(NCCreateFile(nc, false, false, "/f.QBD"), 0u);
    EXPECT_TRUE(NCLogout(nc, false));
    EXPECT_EQ(server.commands(), std::vector<u32>{NC_CMD_LOGIN});
    EXPECT_TRUE(NCIsMobileDeviceConnected(nc));
}

TEST_F(NcTest, OversizedTransfersAreRefusedWithoutSending)
{
    connect();
    // Opened without the create flag so that the 20 bytes from SetUp survive for the read at the
    // end.
    u32 file = NCCreateFile(nc, true, false, "/f.QBD");
    ASSERT_NE(file, 0u);
    // Larger than the limit, so the refused sizes of 32713 bytes would still lie inside the buffer
    // if a check were missing.
    std::vector<u8> buffer(NC_MAX_PAYLOAD + 8);
    const size_t before = requestCount();
    EXPECT_EQ(NCReadFile(nc, buffer.data(), 1, 32713, file), kFail);
    EXPECT_EQ(NCReadFile(nc, buffer.data(), 32713, 1, file), kFail);
    // The product is 2^32, which becomes 0 in 32-bit arithmetic and would pass the limit. The
    // check has to multiply in a wider type.
    EXPECT_EQ(NCReadFile(nc, buffer.data(), 0x10000, 0x10000, file), kFail);  // no 32-bit wrap
    EXPECT_EQ(NCWriteFile(nc, buffer.data(), 1, 32713, file), kFail);
    // The slash and 32712 letters are already one byte above the payload limit, even before the
    // closing NUL is counted.
    std::string longPath = "/" + std::string(NC_MAX_PAYLOAD, 'p');
    EXPECT_EQ(NCCreateFile(nc, false, false, longPath.c_str()), 0u);
    EXPECT_EQ(NCFindFirstFile(nc, longPath.c_str()), 0u);
    EXPECT_EQ(requestCount(), before);
    // The full limit may be asked for although the file is shorter, and the reply brings only the
    // 20 bytes there are.
    EXPECT_EQ(NCReadFile(nc, buffer.data(), 1, 32712, file), 20u);  // the limit itself is sent
    EXPECT_EQ(requestCount(), before + 1);
}

TEST_F(NcTest, NullContextFailsQuietly)
{
    std::vector<u8> buffer(16);
    OSAL_FILETIME time{};
    EXPECT_EQ(NCLogin(nullptr, 1), 0);
    // Logging out without a context counts as done, just like logging out without a login.
    EXPECT_TRUE(NCLogout(nullptr, false));
    EXPECT_FALSE(NCIsMobileDeviceConnected(nullptr));
    EXPECT_FALSE(NCMobileDeviceRegisterCallBack(nullptr, OnConnect, OnDisconnect, 0));
    EXPECT_EQ(NCCreateFile(nullptr, false, false, "/f"), 0u);
    EXPECT_EQ(NCReadFile(nullptr, buffer.data(), 1, 16, 1), kFail);
    EXPECT_FALSE(NCSetFileTime(nullptr, 1, &time));
    EXPECT_FALSE(NCCloseFile(nullptr, 1));
    NCEndConnection(nullptr);
}

// ---- connecting -----------------------------------------------------------------------------

TEST_F(NcTest, ConnectFailures)
{
    // A port nobody listens on (taken from a server that is stopped again).
    qbtest::SyncServer other(dir.path());
    ASSERT_TRUE(other.start());
    const unsigned short closed = other.port();
    other.stop();

    struct Case {
        const char* host;
        unsigned short port;
        bool ipv6;
    };
    // Whether the address is unreadable, the port is zero or nobody listens, the caller gets the
    // same 504 and a null context. The valid port in three of the rows makes sure that only the
    // host text can be at fault.
    const std::vector<Case> cases = {
        {"127.0.0.1", closed, false},
        {"localhost", server.port(), false},  // names are never looked up
        {"127.0.0.1", 0, false},
        {"::1", server.port(), false},        // IPv6 text on an IPv4 socket
        {"127.0.0.1.5", server.port(), false},
    };
    for (const Case& c : cases) {
        // Each attempt shows its own box, so one is announced in every round.
        qbtest::boxes().expect(504);
        EXPECT_EQ(NCInitConnection(c.port, c.host, nullptr, c.ipv6), nullptr) << c.host;
    }
    qbtest::boxes().expect(504);
    EXPECT_EQ(NCInitConnection(server.port(), nullptr, nullptr, false), nullptr);
}

TEST_F(NcTest, ScopedIPv6Address)
{
    qbtest::SyncServer six(dir.path());
    if (!six.start(true))
        GTEST_SKIP() << "no IPv6 loopback here";
    // A null and an empty scope both mean that none is given, and lo is the Linux loopback
    // interface. The cast gives the null pointer the type of the literals, which the braced list
    // needs in order to have one element type.
    for (const char* scope : {static_cast<const char*>(nullptr), "", "lo"}) {
        NC_CONTEXT* c = NCInitConnection(six.port(), "::1", scope, true);
        ASSERT_NE(c, nullptr) << (scope ? scope : "null");
        EXPECT_EQ(NCLogin(c, 1), 1);
        EXPECT_NE(NCCreateFile(c, false, false, "/f.QBD"), 0u);
        EXPECT_TRUE(NCLogout(c, false));
        NCEndConnection(c);
    }
    // An unknown interface must fail the attempt rather than be dropped, since ::1 alone would
    // have connected.
    qbtest::boxes().expect(504);
    EXPECT_EQ(NCInitConnection(six.port(), "::1", "no-such-interface", true), nullptr);
}

}  // namespace

namespace {

TEST_F(NcTest, ConnectTimesOut)
{
    // A listener that never accepts: once its queue is full, further connection attempts
    // get no answer at all.
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the address is still zero, so the system picks a free one, and getsockname below
    // reads it back.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t size = sizeof(address);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    std::vector<int> fillers;
    // These attempts use up the listener's queue. They are non-blocking because the later ones may
    // get no answer and would hold up the test. They stay open until the client's attempt is over.
    for (int i = 0; i < 4; ++i) {
        int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(f, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        fillers.push_back(f);
    }
    NCSetTimeouts(300, 300);
    // Whether a box appears depends on how the system treats the full queue, so none is demanded
    // in advance. The exact list is checked further down.
    qbtest::boxes().allowAny();
    const auto started = std::chrono::steady_clock::now();
    NC_CONTEXT* c = NCInitConnection(ntohs(address.sin_port), "127.0.0.1", nullptr, false);
    const auto took = std::chrono::steady_clock::now() - started;
    for (int f : fillers)
        ::close(f);
    ::close(listener);
    // Some systems accept the connection despite the full queue. There is then no timeout to
    // observe, and the test is skipped.
    if (c) {
        NCEndConnection(c);
        GTEST_SKIP() << "the full queue still took the connection here";
    }
    EXPECT_EQ(qbtest::boxes().ids(), std::vector<u32>{504});
    EXPECT_LT(took, std::chrono::seconds(3));
}

TEST_F(NcTest, ServerChecksEveryRequestFrame)
{
    // The server's own checks, so that a request the client got wrong cannot pass unseen.
    struct Case {
        const char* name;
        std::string frame;
    };
    // Each frame has one thing wrong: a last padding byte of 1, a login whose value is not 0, an
    // open whose value says 6 for a payload of 7, the mode w, command 7, and a read of 0x7fc9
    // bytes, which is 32713 and one above the limit.
    const std::vector<Case> cases = {
        {"padding", ncHex("13000000 01000000 00000000 00000000 000001")},
        {"login value", ncHex("13000000 01000000 00000000 01000000 000000")},
        {"open value", ncHex("1a000000 03000000 00000000 06000000 2f612e51 0a7200 000000")},
        {"open mode", ncHex("1a000000 03000000 00000000 07000000 2f612e51 0a7700 000000")},
        {"unknown command", ncHex("13000000 07000000 00000000 00000000 000000")},
        {"read too long", ncHex("13000000 05000000 01000000 c97f0000 000000")},
    };
    for (const Case& c : cases) {
        // Cleared for each frame, so that the count of violations at the end belongs to this frame
        // alone.
        server.clearLog();
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(server.port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ASSERT_EQ(::send(fd, c.frame.data(), c.frame.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.frame.size()));
        u8 reply[16] = {};
        size_t got = 0;
        timeval limit{2, 0};
        // Without this limit a server that gave no answer would block the test for good.
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        // TCP may deliver the 16 bytes in pieces, so the loop collects them until the reply is
        // complete or the connection ends.
        while (got < sizeof(reply)) {
            ssize_t r = ::recv(fd, reply + got, sizeof(reply) - got, 0);
            if (r <= 0)
                break;
            got += static_cast<size_t>(r);
        }
        ::close(fd);
        ASSERT_EQ(got, 16u) << c.name;
        // The status is the third word of the reply. Its low two bytes, lowest first, are enough
        // to hold 562.
        EXPECT_EQ(reply[8] | reply[9] << 8, 562) << c.name;
        EXPECT_EQ(server.violations().size(), 1u) << c.name;
    }
}

// A server that goes away while the client writes must not end the program: the client's
// writes never raise SIGPIPE.  The client runs in a child with the default SIGPIPE action
// (the test programs ignore it) against a server of this test that
//   - closes the connection before the write (its end reset after its own close, so that the
//     client's socket knows it can no longer send: a write raises SIGPIPE), or
//   - closes it while a large write arrives.
// The child's write fails (554 where the request still went out and its reply did not come),
// and the child ends by itself.
TEST(NcSigpipe, AServerClosingWhileTheClientWritesEndsNoProgram)
{
    for (const bool beforeTheWrite : {true, false}) {
        SCOPED_TRACE(beforeTheWrite ? "closed before the write" : "closed during the write");
        int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(listener, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ASSERT_EQ(::listen(listener, 1), 0);
        ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
        const unsigned short port = ntohs(address.sin_port);
        int closed[2];
        // Created before the fork so that both processes share it. The parent uses it to tell the
        // child that the connection has been closed.
        ASSERT_EQ(::pipe(closed), 0);
        // The child gets a copy of the output buffers. Emptying them first keeps text that is
        // still waiting from being written twice.
        std::fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // An ignored signal stays ignored across fork, and the test would then pass even if a
            // write raised it. Only the child changes the action.
            signal(SIGPIPE, SIG_DFL);
            qbtest::boxes().allowAny();
            NCSetTimeouts(2000, 2000);
            NC_CONTEXT* c = NCInitConnection(port, "127.0.0.1", nullptr, false);
            // The child leaves with _exit so that it does not run the rest of the test program.
            // Its exit code is its only report: 2 for a failed connection or login, 3 for the
            // pipe, 4 for a wrong result.
            if (!c || NCLogin(c, 1) != 1) _exit(2);
            if (beforeTheWrite) {
                char b;
                // Waits until the parent has closed its end, so that the write below is certain to
                // come afterwards.
                if (::read(closed[0], &b, 1) != 1) _exit(3);
                ::usleep(50000);  // the reset has arrived
            }
            std::vector<u8> data(NC_MAX_PAYLOAD, 'w');
            // No file was opened, but the handle does not matter, since this server answers
            // nothing after the login.
            const u32 written = NCWriteFile(c, data.data(), 1, NC_MAX_PAYLOAD, 1);
            const std::vector<u32> ids = qbtest::boxes().ids();
            // No box is right when the client finds the connection gone before it sends, and 554
            // when it loses it afterwards.
            const bool shown = ids.empty() || ids == std::vector<u32>{554};
            const bool ended = !NCIsMobileDeviceConnected(c);
            NCEndConnection(c);
            _exit(written == 0xFFFFFFFFu && shown && ended ? 0 : 4);
        }
        const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(peer, 0);
        // A login request has exactly 19 bytes. Reading all of them leaves the next byte as the
        // start of the write request.
        u8 request[19];
        size_t got = 0;
        while (got < sizeof request) {
            const ssize_t r = ::recv(peer, request + got, sizeof request - got, 0);
            ASSERT_GT(r, 0);
            got += static_cast<size_t>(r);
        }
        // The smallest valid reply: length 16, the echo of command 1, status 0 and value 0.
        const std::string reply = ncHex("10000000 01000000 00000000 00000000");
        ASSERT_EQ(::send(peer, reply.data(), reply.size(), MSG_NOSIGNAL), static_cast<ssize_t>(reply.size()));
        if (beforeTheWrite) {
            ::shutdown(peer, SHUT_WR);
            ::usleep(20000);
        } else {
            // Having read the header, the parent knows that the write has begun. Most of the 32731
            // bytes are still unread when it closes.
            u8 head[16];
            got = 0;
            while (got < sizeof head) {
                const ssize_t r = ::recv(peer, head + got, sizeof head - got, 0);
                if (r <= 0) break;
                got += static_cast<size_t>(r);
            }
        }
        // Closed with a reset: the rest of the request is never read.
        linger hard{1, 0};
        // Lingering switched on with a time of zero makes close drop the connection at once with a
        // reset, instead of the usual orderly end.
        setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        ::close(peer);
        // Sent only after the close, because the child takes it as the sign that the connection is
        // gone. In the second pass nobody reads it, and the byte simply stays in the pipe.
        ASSERT_EQ(::write(closed[1], "x", 1), 1);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ::close(closed[0]);
        ::close(closed[1]);
        ::close(listener);
        // Death by a signal is checked on its own, so that a SIGPIPE is reported by its number and
        // not as an odd exit status.
        EXPECT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit status " << WEXITSTATUS(status);
    }
}

}  // namespace
