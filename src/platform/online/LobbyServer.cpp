/*
 * Carries bytes between the sockets and m_core, which decides what they mean and which connections
 * may stay. All traffic goes through Poll: it snapshots what to wait for, waits, accepts and
 * reads, ticks the core, then writes answers and drops finished connections. Run and ThreadMain
 * only repeat Poll until a flag is set. m_mutex guards the core and m_peers during a round and is
 * released for the wait. Listen comes first, since it opens the two sockets that Poll watches.
 */
#include "platform/online/LobbyServer.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/Log.h"
#include "platform/online/Settings.h"

namespace online
{
namespace
{
// Size of the buffer ReadConnection keeps on its stack, so the thread that polls needs room for
// it.
constexpr size_t kReadChunk = 64 * 1024;
// Tries to find one free port number for both the TCP and the UDP socket.
constexpr int kPortTries = 20;

// Keeps the flags already set and adds O_NONBLOCK. The accept, read and write loops below run
// until the kernel has no more to give or take, so on a blocking socket they would stall the whole
// server.
void MakeNonBlocking(int socket)
{
    const int flags = fcntl(socket, F_GETFL, 0);
    fcntl(socket, F_SETFL, flags | O_NONBLOCK);
}

// The address is stored as it comes, already in network byte order, while the port is given in
// host order and converted here.
sockaddr_in MakeAddress(uint32_t address, uint16_t port)
{
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_addr.s_addr = address;
    out.sin_port = htons(port);
    return out;
}
} // namespace

LobbyServer::LobbyServer(const ServiceLimits& limits, ServiceCore::Clock clock)
    : m_core(limits, std::move(clock))
{
}

LobbyServer::~LobbyServer()
{
    // The thread must be gone before the sockets are closed, or its loop would still be using
    // them.
    StopThread();
    for (auto& [id, peer] : m_peers)
    {
        close(peer.socket);
    }
    if (m_listener >= 0)
    {
        close(m_listener);
    }
    if (m_datagrams >= 0)
    {
        close(m_datagrams);
    }
}

bool LobbyServer::Listen(const std::string& address, uint16_t port)
{
    uint32_t ip = 0;
    uint16_t ignored = 0;
    // The parser wants "address:port", so a dummy port 1 is appended and the parsed port is thrown
    // away.
    if (!ParseServiceAddress(address + ":1", ip, ignored))
    {
        Log(kLogAlways, kLogSteam, "Lobby service: \"%s\" is no IPv4 address", address.c_str());
        return false;
    }
    // A given port gets one attempt. With port 0 each attempt lets the system pick a new TCP port,
    // which may turn out to be taken for UDP.
    for (int attempt = 0; attempt < (port == 0 ? kPortTries : 1); ++attempt)
    {
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        const int datagrams = socket(AF_INET, SOCK_DGRAM, 0);
        const int yes = 1;
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        sockaddr_in where = MakeAddress(ip, port);
        bool bound = listener >= 0 && datagrams >= 0 &&
                     bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof(where)) == 0 &&
                     listen(listener, 64) == 0;
        socklen_t length = sizeof(where);
        if (bound)
        {
            // Replaces port 0 in `where` with the port the system chose, so that the UDP bind
            // below asks for the same number. If TCP got 40000, UDP must get 40000 too or both are
            // closed and the loop tries again.
            getsockname(listener, reinterpret_cast<sockaddr*>(&where), &length);
        }
        bound = bound && bind(datagrams, reinterpret_cast<sockaddr*>(&where), sizeof(where)) == 0;
        if (bound)
        {
            m_listener = listener;
            m_datagrams = datagrams;
            MakeNonBlocking(m_listener);
            MakeNonBlocking(m_datagrams);
            m_port = ntohs(where.sin_port);
            m_address = address;
            m_core.SetDatagramPort(m_port);
            Log(kLogInfo, kLogSteam, "Lobby service: listening on %s", GetEndpoint().c_str());
            return true;
        }
        // Saved before the close calls, which may change errno.
        const int error = errno;
        if (listener >= 0)
        {
            close(listener);
        }
        if (datagrams >= 0)
        {
            close(datagrams);
        }
        // With port 0, failed attempts stay silent until the last one.
        if (port != 0 || attempt + 1 == kPortTries)
        {
            Log(kLogAlways, kLogSteam, "Lobby service: cannot listen on %s:%u: %s", address.c_str(),
                static_cast<unsigned>(port), std::strerror(error));
        }
    }
    return false;
}

std::string LobbyServer::GetEndpoint() const
{
    return m_address + ":" + std::to_string(m_port);
}

void LobbyServer::Poll(int timeoutMilliseconds)
{
    std::vector<pollfd> watched;
    std::vector<ServiceCore::ConnectionId> ids;
    {
        // Held only while the wait list is built. Keeping it through poll() would block WithCore
        // for the whole timeout.
        ScopedLock lock(m_mutex);
        watched.push_back({m_listener, POLLIN, 0});
        watched.push_back({m_datagrams, POLLIN, 0});
        for (auto& [id, peer] : m_peers)
        {
            short events = 0;
            // A connection the core wants no input from is not watched for reading, so its bytes
            // wait in the kernel and slow the sender down.
            if (m_core.WantsInput(id))
            {
                events |= POLLIN;
            }
            if (!peer.unsent.empty() || m_core.HasOutput(id))
            {
                events |= POLLOUT;
            }
            watched.push_back({peer.socket, events, 0});
            // Grows in step with `watched`, whose first two entries are the listener and the UDP
            // socket: ids[0] belongs to watched[2].
            ids.push_back(id);
        }
    }
    const int ready = poll(watched.data(), watched.size(), timeoutMilliseconds);
    ScopedLock lock(m_mutex);
    if (ready > 0)
    {
        if (watched[0].revents & POLLIN)
        {
            AcceptConnections();
        }
        if (watched[1].revents & POLLIN)
        {
            ReadDatagrams();
        }
        for (size_t i = 0; i < ids.size(); ++i)
        {
            // Looked up again by id, because the lock was released during the wait. Connections
            // accepted just above are not in `ids` and are first read in the next round.
            auto it = m_peers.find(ids[i]);
            if (it == m_peers.end())
            {
                continue;
            }
            const short revents = watched[i + 2].revents;
            // Hang-ups and errors go through the read path too, where recv reports them and the
            // socket is closed.
            if (revents & (POLLIN | POLLHUP | POLLERR))
            {
                ReadConnection(ids[i], it->second);
            }
        }
    }
    // Runs on a timeout as well, so the core's timed work goes on without traffic.
    m_core.Tick();
    // Answers go out in the same round, and closed connections go away.
    std::vector<ServiceCore::ConnectionId> closing;
    for (auto& [id, peer] : m_peers)
    {
        WriteConnection(id, peer);
        // A connection the core wants closed stays until its last bytes are sent; one whose socket
        // already failed goes at once.
        if (peer.socket < 0 || (m_core.ShouldClose(id) && peer.unsent.empty()))
        {
            closing.push_back(id);
        }
    }
    // Done after the loop above, since erasing from m_peers inside it would invalidate its
    // iterator.
    for (ServiceCore::ConnectionId id : closing)
    {
        CloseConnection(id);
    }
}

void LobbyServer::AcceptConnections()
{
    for (;;)
    {
        const int socket = accept(m_listener, nullptr, nullptr);
        if (socket < 0)
        {
            return;
        }
        MakeNonBlocking(socket);
        const int yes = 1;
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
        // The number is used up even when the core refuses the connection, so a later connection
        // gets a fresh id.
        const ServiceCore::ConnectionId id = m_nextId++;
        if (!m_core.Accept(id))
        {
            close(socket);
            continue;
        }
        m_peers[id].socket = socket;
    }
}

// Reads until the kernel is empty or the core wants no more. WantsInput is asked before each recv
// because the bytes just received may change the answer. On end of stream or an error the peer
// stays in m_peers with socket -1, and Poll removes it at the end of the round.
void LobbyServer::ReadConnection(ServiceCore::ConnectionId id, Peer& peer)
{
    uint8_t buffer[kReadChunk];
    while (peer.socket >= 0 && m_core.WantsInput(id))
    {
        const ssize_t got = recv(peer.socket, buffer, sizeof(buffer), 0);
        if (got > 0)
        {
            m_core.Receive(id, buffer, static_cast<size_t>(got));
            continue;
        }
        // Nothing to read for now; the next round's poll reports the socket again if data is
        // there.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        {
            return;
        }
        // The other side closed, or the connection broke.
        close(peer.socket);
        peer.socket = -1;
        m_core.Closed(id);
    }
}

// Sends what is left over from earlier rounds before taking new output, which keeps the bytes in
// order. If 10 of 25 bytes go out, the other 15 stay in `unsent` and make Poll watch for POLLOUT.
void LobbyServer::WriteConnection(ServiceCore::ConnectionId id, Peer& peer)
{
    if (peer.socket < 0)
    {
        return;
    }
    if (peer.unsent.empty())
    {
        m_core.TakeOutput(id, peer.unsent);
    }
    while (!peer.unsent.empty())
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE would by default end the process.
        const ssize_t sent =
            send(peer.socket, peer.unsent.data(), peer.unsent.size(), MSG_NOSIGNAL);
        if (sent > 0)
        {
            peer.unsent.erase(peer.unsent.begin(), peer.unsent.begin() + sent);
            if (peer.unsent.empty())
            {
                m_core.TakeOutput(id, peer.unsent);
            }
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        {
            return;
        }
        close(peer.socket);
        peer.socket = -1;
        m_core.Closed(id);
        return;
    }
}

void LobbyServer::ReadDatagrams()
{
    uint8_t buffer[256];
    for (;;)
    {
        sockaddr_in from{};
        socklen_t length = sizeof(from);
        const ssize_t got = recvfrom(m_datagrams, buffer, sizeof(buffer), 0,
                                     reinterpret_cast<sockaddr*>(&from), &length);
        // Only a negative result ends the loop: a length of 0 is an empty datagram, not a closed
        // socket, and is passed on like the others.
        if (got < 0)
        {
            return;
        }
        // The sender's address stays in network byte order, while the port is converted to host
        // order.
        m_core.ReceiveDatagram(from.sin_addr.s_addr, ntohs(from.sin_port), buffer,
                               static_cast<size_t>(got));
    }
}

void LobbyServer::CloseConnection(ServiceCore::ConnectionId id)
{
    auto it = m_peers.find(id);
    if (it == m_peers.end())
    {
        return;
    }
    if (it->second.socket >= 0)
    {
        close(it->second.socket);
    }
    m_peers.erase(it);
    m_core.Closed(id);
}

void LobbyServer::Run(const std::atomic<bool>& stop)
{
    while (!stop.load())
    {
        Poll(50);
    }
}

int LobbyServer::ThreadMain(void* data)
{
    auto* server = static_cast<LobbyServer*>(data);
    while (!server->m_stop.load())
    {
        // The short wait bounds how long StopThread has to wait for an idle loop to notice the
        // flag.
        server->Poll(5);
    }
    return 0;
}

void LobbyServer::StartThread()
{
    if (m_thread)
    {
        return;
    }
    // Cleared before the thread exists; left set by an earlier StopThread, it would end the new
    // loop at once.
    m_stop = false;
    m_thread = std::make_unique<Thread>(&LobbyServer::ThreadMain, this, 0, 2);
}

void LobbyServer::StopThread()
{
    if (!m_thread)
    {
        return;
    }
    m_stop = true;
    m_thread->Join();
    m_thread.reset();
}

} // namespace online
