// A loopback stand-in for a directory server that stalls on command: it accepts connections on
// 127.0.0.1 and passes them on to a real server (the test slapd) until stall() is called; from
// then on it holds every connection open and passes nothing on, as a server behind a dead
// link does.  With no server to pass on to it is silent from the start: it accepts and never
// answers.  stallAtRequest(n) stalls when the client's n-th request arrives (counted over all
// connections from the call on; the client's calls wait for each reply, so one read is one
// request): the request before it is answered, that one never is.  One thread of its own,
// stopped by the destructor.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace qbtest {

class LDAPStandIn {
public:
    // target: the port of the server on 127.0.0.1 to pass connections on to; 0: none.
    explicit LDAPStandIn(uint16_t target = 0) : m_target(target), m_stalled(target == 0)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(m_listen, 16) == 0 &&
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &n) == 0)
            m_port = ntohs(a.sin_port);
        if (::pipe2(m_wake, O_CLOEXEC) != 0) m_wake[0] = m_wake[1] = -1;
        m_thread = std::thread([this] { Run(); });
    }
    ~LDAPStandIn()
    {
        m_stop = true;
        Wake();
        m_thread.join();
        for (const Pair& p : m_pairs) Close(p);
        ::close(m_listen);
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }
    LDAPStandIn(const LDAPStandIn&) = delete;
    LDAPStandIn& operator=(const LDAPStandIn&) = delete;

    uint16_t port() const { return m_port; }
    // From now on nothing is passed on (true), or again (false).
    void stall(bool on = true)
    {
        m_stallAt = 0;
        m_stalled = on;
        Wake();
    }
    // From the n-th request on (n >= 1) nothing more is passed on.
    void stallAtRequest(int n)
    {
        m_requests = 0;
        m_stallAt = n;
        m_stalled = false;
        Wake();
    }
    // Connections accepted so far.
    int accepted() const { return m_accepted; }

private:
    struct Pair {
        int client;
        int server;  // -1: none (held silent)
    };

    void Wake()
    {
        const char c = 0;
        if (::write(m_wake[1], &c, 1) < 0) {
        }
    }
    static void Close(const Pair& p)
    {
        ::close(p.client);
        if (p.server >= 0) ::close(p.server);
    }
    int Connect() const
    {
        if (!m_target) return -1;
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(m_target);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    // Passes what from has on to to; false when either side has gone.  A request that is to
    // stall is read and held back.
    bool Pass(int from, int to, bool request)
    {
        char buffer[16384];
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n <= 0) return false;
        if (request && m_stallAt > 0 && ++m_requests >= m_stallAt) {
            m_stalled = true;
            return true;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::send(to, buffer + done, static_cast<size_t>(n - done), MSG_NOSIGNAL);
            if (w <= 0) return false;
            done += w;
        }
        return true;
    }
    void Run()
    {
        while (!m_stop) {
            const bool stalled = m_stalled;
            std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
            if (!stalled)
                for (const Pair& p : m_pairs)
                    if (p.server >= 0) {
                        fds.push_back({p.client, POLLIN, 0});
                        fds.push_back({p.server, POLLIN, 0});
                    }
            if (::poll(fds.data(), fds.size(), 1000) < 0) continue;
            if (fds[0].revents) {
                char drain[64];
                if (::read(m_wake[0], drain, sizeof drain) < 0) {
                }
            }
            if (fds[1].revents & POLLIN) {
                const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    ++m_accepted;
                    m_pairs.push_back({client, m_stalled ? -1 : Connect()});
                }
            }
            if (stalled) continue;
            std::vector<Pair> kept;
            size_t i = 2;
            for (const Pair& p : m_pairs) {
                bool alive = true;
                if (p.server >= 0 && i + 1 < fds.size() && fds[i].fd == p.client) {
                    if (fds[i].revents && !Pass(p.client, p.server, true)) alive = false;
                    if (alive && !m_stalled && fds[i + 1].revents && !Pass(p.server, p.client, false)) alive = false;
                    i += 2;
                }
                if (alive)
                    kept.push_back(p);
                else
                    Close(p);
            }
            m_pairs.swap(kept);
        }
    }

    uint16_t m_target;
    uint16_t m_port = 0;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stalled;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_stallAt{0};
    std::atomic<int> m_requests{0};
    std::vector<Pair> m_pairs;  // used by the thread alone
    std::thread m_thread;
};

// A port on 127.0.0.1 whose connections are never completed, as with a server behind a link
// that drops every packet: a listener that never accepts, its queue filled, so that the
// kernel drops every further connection request.
class UnreachablePort {
public:
    UnreachablePort()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 0) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            return;
        for (int i = 0; i < 4; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);  // in progress, or queued
            m_fillers.push_back(fd);
        }
        ::usleep(100000);  // the queue is full once the handshakes have come through
        m_port = ntohs(a.sin_port);
    }
    ~UnreachablePort()
    {
        for (int fd : m_fillers) ::close(fd);
        ::close(m_listen);
    }
    UnreachablePort(const UnreachablePort&) = delete;
    UnreachablePort& operator=(const UnreachablePort&) = delete;
    uint16_t port() const { return m_port; }

private:
    int m_listen = -1;
    uint16_t m_port = 0;
    std::vector<int> m_fillers;
};

}  // namespace qbtest
