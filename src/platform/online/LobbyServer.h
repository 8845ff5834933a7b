#pragma once
// The lobby service's sockets around its ServiceCore: a TCP listener for
// the users' connections and a UDP socket on the same port for their
// register datagrams, served by one poll loop. fjlobby runs it on its main
// thread; tests and benchmarks run it on a thread of its own.
//
// Listen takes an IPv4 address and a port; port 0 picks a free one (the
// same number for TCP and UDP), which GetPort reports.
//
// Poll and Run belong to one thread; Inspect may be called from any other
// while the loop runs (it takes the lock the loop holds while serving).
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Thread.h"
#include "platform/online/ServiceCore.h"

namespace online
{

class LobbyServer
{
public:
    explicit LobbyServer(const ServiceLimits& limits = ServiceLimits(),
                         ServiceCore::Clock clock = ServiceCore::Clock());
    ~LobbyServer();
    LobbyServer(const LobbyServer&) = delete;
    LobbyServer& operator=(const LobbyServer&) = delete;

    // False, with a log line, when the address is no IPv4 address or a
    // socket cannot be bound.
    bool Listen(const std::string& address, uint16_t port);
    uint16_t GetPort() const { return m_port; }
    // "address:port" as the service setting takes it.
    std::string GetEndpoint() const;

    // Waits up to `timeoutMilliseconds` for traffic and serves it.
    void Poll(int timeoutMilliseconds);
    // Polls until `stop` is set (checked at least every 50 ms).
    void Run(const std::atomic<bool>& stop);
    // Runs the loop on a thread of its own until StopThread (or the
    // destructor).
    void StartThread();
    void StopThread();

    // Calls `inspect` with the core under the loop's lock.
    template <typename Inspect> auto WithCore(Inspect inspect)
    {
        ScopedLock lock(m_mutex);
        return inspect(m_core);
    }

private:
    struct Peer
    {
        int socket = -1;
        std::vector<uint8_t> unsent;
    };

    static int ThreadMain(void* data);
    void AcceptConnections();
    void ReadConnection(ServiceCore::ConnectionId id, Peer& peer);
    void WriteConnection(ServiceCore::ConnectionId id, Peer& peer);
    void ReadDatagrams();
    void CloseConnection(ServiceCore::ConnectionId id);

    Mutex m_mutex;
    ServiceCore m_core;
    std::string m_address;
    uint16_t m_port = 0;
    int m_listener = -1;
    int m_datagrams = -1;
    std::map<ServiceCore::ConnectionId, Peer> m_peers;
    ServiceCore::ConnectionId m_nextId = 1;
    std::atomic<bool> m_stop{false};
    std::unique_ptr<Thread> m_thread;
};

} // namespace online
