// A sync server on the loopback interface, in a thread of its own: it serves a folder as the
// device's "/", answers every command of the sync protocol, checks every request frame
// strictly, logs the requests for assertions and can be scripted to misbehave.
//
// One connection is served at a time (the next one is accepted when it ends).  The thread
// stops when the server is destroyed or stopped, and by itself after a time without any
// connection activity (idleLimitMs, 0 = never), so no test can leave it running.
#pragma once
#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qbtypes.h"

namespace qbtest {

// One request as it arrived.
struct SyncRequest {
    u32 length = 0;
    u32 command = 0;
    u32 handle = 0;
    u32 value = 0;
    std::string payload;  // kept only while raw frames are kept
    std::string raw;      // the whole frame, padding included (same condition)
};

// A scripted misbehaviour: applied to the next request whose command is `command` (0: the
// next request whatever it is), once.
struct SyncFault {
    enum Kind {
        CloseMidFrame,   // sends the first 10 bytes of the proper reply, then closes
        CloseNow,        // closes without answering
        OneBytePieces,   // the proper reply, one byte per write
        WrongEcho,       // echoes command + 1 (or `number` when not 0)
        Length,          // a header whose length field is `number`, then that many bytes in all
        Status,          // status `number`, value 0, no payload
        ShortRead,       // a read returns at most `number` bytes (0: an empty read)
        Value,           // the reply value becomes `number`, the payload stays
        PayloadValue,    // value `number` and a payload of that many bytes (read: more than asked)
        ValueLarger,     // the value claims `number` bytes more than the payload carries
        Payload,         // the reply carries `bytes` as its payload and `number` as its value
        FoundName,       // found name: `bytes` as the name (value = its size), NUL behind
        Delay,           // waits `number` ms, then answers properly
        NoAnswer,        // reads the request and never answers
    };
    Kind kind = Delay;
    u32 command = 0;
    u32 number = 0;
    std::string bytes;
};

class SyncServer {
public:
    explicit SyncServer(const std::string& folder);
    ~SyncServer();
    SyncServer(const SyncServer&) = delete;
    SyncServer& operator=(const SyncServer&) = delete;

    // Listens on 127.0.0.1 (or ::1) at port (0: a free one) and starts the thread.
    bool start(bool ipv6 = false, unsigned short port = 0, const char* address = nullptr);
    void stop();
    unsigned short port() const { return m_port; }

    // The pairing number a login must carry (0, the default: any).
    void setPairing(u32 pairing) { m_pairing = pairing; }
    // Raw frames and payloads are kept in the log (default); off for long transfers.
    void setKeepRaw(bool keep) { m_keepRaw = keep; }
    void setIdleLimit(unsigned ms) { m_idleLimitMs = ms; }
    // Prints one line per request to stderr (the standalone server).
    void setVerbose(bool verbose) { m_verbose = verbose; }
    // Every file's size is answered as size and its reads never end (the rest of every read
    // is filler past the file's own bytes); 0, the default: the files as they are.
    void setAnnouncedSize(u32 size) { m_announcedSize = size; }

    // A listing that never reports its end: find-next always answers that there is a next
    // entry, either the same one again (SameEntry) or always a new name (NewEntries).
    enum class Listing { Finite, SameEntry, NewEntries };
    void setEndlessListing(Listing listing) { m_endless = listing; }
    // Stalls on command: while set, every request is read and none is answered (a device that
    // left the network without closing the connection).
    void setStalled(bool stalled) { m_stalled = stalled; }
    // Every reply comes this many milliseconds late (a slow device); 0, the default: at once.
    void setReplyDelay(unsigned ms) { m_replyDelayMs = ms; }

    void script(const SyncFault& fault);
    std::vector<SyncRequest> requests() const;
    std::vector<u32> commands() const;
    // Frames that broke the protocol (each answered with status 562).
    std::vector<std::string> violations() const;
    unsigned connections() const { return m_connections; }
    unsigned openFiles() const;
    unsigned openSearches() const;
    void clearLog();

private:
    struct Search {
        std::string folder;  // local folder, ending with '/'
        std::vector<std::string> names;
        size_t index = 0;
    };
public:
    struct Reply;
    struct Request;

private:
    struct Session;

    void run();
    void serve(int fd);
    // One request frame: its checks, the fault scripted for it, its command, the reply.
    bool handle(Session& session, const u8* frame, u32 length);
    std::string checkFrame(const Request& request) const;
    // The open file (its descriptor) or the search a request names; -1 / null, with the
    // status 563 in the reply, when it names none.
    int fileOf(Session& s, const Request& r, Reply& reply);
    Search* searchOf(Session& s, const Request& r, Reply& reply);
    // One function per command.
    void login(Session& s, const Request& r, Reply& reply);
    void logout(Session& s, const Request& r, Reply& reply);
    void open(Session& s, const Request& r, Reply& reply);
    void close(Session& s, const Request& r, Reply& reply);
    void read(Session& s, const Request& r, Reply& reply);
    void write(Session& s, const Request& r, Reply& reply);
    void setTime(Session& s, const Request& r, Reply& reply);
    void size(Session& s, const Request& r, Reply& reply);
    void findFirst(Session& s, const Request& r, Reply& reply);
    void findNext(Session& s, const Request& r, Reply& reply);
    void findClose(Session& s, const Request& r, Reply& reply);
    void found(Session& s, const Request& r, Reply& reply);
    void alter(const SyncFault& fault, u32 command, Reply& reply);
    bool send(Session& s, const SyncFault* fault, const Reply& reply);
    bool takeFault(u32 command, SyncFault* fault);
    bool localPath(const std::string& devicePath, std::string* local) const;
    void violation(const std::string& what);
    bool sleepFor(unsigned ms);

    std::string m_folder;
    int m_listen = -1;
    unsigned short m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<u32> m_pairing{0};
    std::atomic<bool> m_keepRaw{true};
    std::atomic<bool> m_verbose{false};
    std::atomic<unsigned> m_idleLimitMs{120000};
    std::atomic<unsigned> m_connections{0};
    std::atomic<unsigned> m_openFiles{0};
    std::atomic<unsigned> m_openSearches{0};
    std::atomic<u32> m_announcedSize{0};
    std::atomic<Listing> m_endless{Listing::Finite};
    std::atomic<bool> m_stalled{false};
    std::atomic<unsigned> m_replyDelayMs{0};

    mutable std::mutex m_lock;
    std::deque<SyncFault> m_faults;
    std::vector<SyncRequest> m_log;
    std::vector<std::string> m_violations;
};

}  // namespace qbtest
