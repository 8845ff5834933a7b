#include "platform/online/UdpTransport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/Log.h"
#include "core/Timer.h"
#include "platform/online/WireFormat.h"

namespace online
{

using namespace wire;

namespace
{
// Datagrams taken from one socket per call, so one flood cannot hold the
// caller.
constexpr int kMaxReadsPerTake = 1024;

void UdpTransportWriteLittle64(uint8_t* at, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
    {
        at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint64_t ReadLittle64(const uint8_t* at)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
    {
        value = (value << 8) | at[i];
    }
    return value;
}
} // namespace

UdpTransport::~UdpTransport()
{
    for (auto& [id, endpoint] : m_endpoints)
    {
        close(endpoint.socket);
        Wipe(&endpoint.keys, sizeof(endpoint.keys));
    }
}

bool UdpTransport::Open(uint64_t userId, uint32_t address, const KeyPair& keys)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
    {
        return false;
    }
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = address;
    where.sin_port = 0;
    socklen_t length = sizeof(where);
    if (bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof(where)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&where), &length) != 0)
    {
        Log(kLogAlways, kLogSteam, "Online user %llu: no UDP socket for peer packets: %s",
            static_cast<unsigned long long>(userId), std::strerror(errno));
        close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
    // Room for a burst of full datagrams while the game is busy.
    const int buffer = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
    ScopedLock lock(m_mutex);
    auto old = m_endpoints.find(userId);
    if (old != m_endpoints.end())
    {
        close(old->second.socket);
        m_endpoints.erase(old);
    }
    Endpoint& endpoint = m_endpoints[userId];
    endpoint.socket = fd;
    endpoint.port = ntohs(where.sin_port);
    endpoint.keys = keys;
    return true;
}

void UdpTransport::Close(uint64_t userId)
{
    ScopedLock lock(m_mutex);
    auto it = m_endpoints.find(userId);
    if (it == m_endpoints.end())
    {
        return;
    }
    close(it->second.socket);
    Wipe(&it->second.keys, sizeof(it->second.keys));
    m_endpoints.erase(it);
    std::erase_if(m_lookups, [userId](const auto& lookup) { return lookup.first == userId; });
}

uint16_t UdpTransport::GetPort(uint64_t userId) const
{
    ScopedLock lock(m_mutex);
    auto it = m_endpoints.find(userId);
    return it == m_endpoints.end() ? 0 : it->second.port;
}

bool UdpTransport::SendRaw(uint64_t userId, uint32_t address, uint16_t port, const uint8_t* bytes,
                           size_t size)
{
    ScopedLock lock(m_mutex);
    auto it = m_endpoints.find(userId);
    if (it == m_endpoints.end())
    {
        return false;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    to.sin_port = htons(port);
    return sendto(it->second.socket, bytes, size, 0, reinterpret_cast<sockaddr*>(&to),
                  sizeof(to)) == static_cast<ssize_t>(size);
}

bool UdpTransport::Wait(uint64_t userId, int timeoutMilliseconds)
{
    int fd = -1;
    {
        ScopedLock lock(m_mutex);
        auto it = m_endpoints.find(userId);
        if (it == m_endpoints.end())
        {
            return false;
        }
        fd = it->second.socket;
    }
    pollfd watched{fd, POLLIN, 0};
    return poll(&watched, 1, timeoutMilliseconds) > 0;
}

int UdpTransport::GetSocket(uint64_t userId) const
{
    ScopedLock lock(m_mutex);
    auto it = m_endpoints.find(userId);
    return it == m_endpoints.end() ? -1 : it->second.socket;
}

UdpTransport::Path* UdpTransport::FindOrAsk(uint64_t owner, Endpoint& endpoint, uint64_t peer)
{
    auto it = endpoint.paths.find(peer);
    if (it != endpoint.paths.end())
    {
        return &it->second;
    }
    if (endpoint.paths.size() >= kMaxPeers)
    {
        // Room is made from users that could not be found.
        auto missing = std::find_if(endpoint.paths.begin(), endpoint.paths.end(),
                                    [](const auto& entry)
                                    { return entry.second.state == PathState::Missing; });
        if (missing == endpoint.paths.end())
        {
            return nullptr;
        }
        endpoint.paths.erase(missing);
    }
    m_lookups.emplace(owner, peer);
    return &endpoint.paths[peer];
}

bool UdpTransport::Send(uint64_t senderId, uint64_t receiverId, const uint8_t* bytes, uint32_t size)
{
    const uint64_t now = GetMicroseconds();
    ScopedLock lock(m_mutex);
    ReleaseDue(now);
    auto endpoint = m_endpoints.find(senderId);
    if (endpoint == m_endpoints.end() || size > kMaxPayload)
    {
        return false;
    }
    Path* path = FindOrAsk(senderId, endpoint->second, receiverId);
    if (!path)
    {
        return false;
    }
    if (path->state == PathState::Missing)
    {
        if (now < path->retryAt)
        {
            return false;
        }
        path->state = PathState::Pending;
        m_lookups.emplace(senderId, receiverId);
    }
    if (path->state != PathState::Known)
    {
        return true;
    }
    ++m_sent;
    if (m_dice.Draw(m_dice.Get().lossRate))
    {
        ++m_lost;
        return true;
    }
    const bool twice = m_dice.Draw(m_dice.Get().duplicateRate);
    if (twice)
    {
        ++m_duplicated;
    }
    for (int copy = 0; copy < (twice ? 2 : 1); ++copy)
    {
        if (m_dice.IsClear() && m_held.empty())
        {
            Transmit(senderId, endpoint->second, receiverId, *path, bytes, size);
            continue;
        }
        if (m_held.size() >= kMaxInFlight)
        {
            ++m_overflow;
            continue;
        }
        const uint64_t arrival = m_dice.Arrival(now, path->lastArrival);
        m_held.emplace(arrival,
                       Held{senderId, receiverId, std::vector<uint8_t>(bytes, bytes + size)});
    }
    ReleaseDue(now);
    return true;
}

void UdpTransport::Transmit(uint64_t senderId, Endpoint& endpoint, uint64_t receiverId, Path& path,
                            const uint8_t* bytes, size_t size)
{
    m_scratch.resize(kPeerHeader + size + kMacSize);
    uint8_t* out = m_scratch.data();
    out[0] = kDatagramPeer;
    out[1] = kVersion;
    UdpTransportWriteLittle64(out + 2, senderId);
    UdpTransportWriteLittle64(out + 10, receiverId);
    UdpTransportWriteLittle64(out + 18, ++path.sendCounter);
    if (size > 0)
    {
        std::memcpy(out + kPeerHeader, bytes, size);
    }
    Mac(path.key, out, kPeerHeader + size, out + kPeerHeader + size);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = path.address;
    to.sin_port = htons(path.port);
    // A refused send is a lost datagram, as on any network.
    sendto(endpoint.socket, out, m_scratch.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
}

void UdpTransport::ReleaseDue(uint64_t now)
{
    while (!m_held.empty() && m_held.begin()->first <= now)
    {
        Held held = std::move(m_held.begin()->second);
        m_held.erase(m_held.begin());
        auto endpoint = m_endpoints.find(held.senderId);
        if (endpoint == m_endpoints.end())
        {
            continue;
        }
        auto path = endpoint->second.paths.find(held.receiverId);
        if (path == endpoint->second.paths.end() || path->second.state != PathState::Known)
        {
            continue;
        }
        Transmit(held.senderId, endpoint->second, held.receiverId, path->second,
                 held.payload.data(), held.payload.size());
    }
}

bool UdpTransport::Admit(Path& path, uint64_t counter)
{
    if (counter == 0)
    {
        return false;
    }
    if (counter > path.newest)
    {
        const uint64_t shift = counter - path.newest;
        path.seen = shift >= 64 ? 0 : path.seen << shift;
        path.seen |= 1;
        path.newest = counter;
        return true;
    }
    const uint64_t behind = path.newest - counter;
    if (behind >= kReplayWindow)
    {
        return false;
    }
    const uint64_t bit = uint64_t{1} << behind;
    if (path.seen & bit)
    {
        return false;
    }
    path.seen |= bit;
    return true;
}

bool UdpTransport::TakeStrangerAllowance(Endpoint& endpoint, uint64_t now)
{
    if (now > endpoint.allowanceTime)
    {
        const double earned =
            static_cast<double>(now - endpoint.allowanceTime) * 1e-6 * kStrangerLookupsPerSecond;
        endpoint.strangerAllowance =
            std::min(kStrangerLookupsPerSecond, endpoint.strangerAllowance + earned);
        endpoint.allowanceTime = now;
    }
    if (endpoint.strangerAllowance < 1.0)
    {
        return false;
    }
    endpoint.strangerAllowance -= 1.0;
    return true;
}

void UdpTransport::TakeArrived(uint64_t receiverId, std::vector<Datagram>& out)
{
    const uint64_t now = GetMicroseconds();
    ScopedLock lock(m_mutex);
    ReleaseDue(now);
    auto endpoint = m_endpoints.find(receiverId);
    if (endpoint == m_endpoints.end())
    {
        return;
    }
    m_received.resize(kPeerOverhead + kMaxPayload + 1);
    uint8_t* buffer = m_received.data();
    for (int read = 0; read < kMaxReadsPerTake; ++read)
    {
        const ssize_t got = recv(endpoint->second.socket, buffer, m_received.size(), MSG_TRUNC);
        if (got < 0)
        {
            return;
        }
        const size_t size = static_cast<size_t>(got);
        if (size < kPeerOverhead || size > m_received.size() - 1 || buffer[0] != kDatagramPeer ||
            buffer[1] != kVersion || ReadLittle64(buffer + 10) != receiverId)
        {
            ++m_refused;
            continue;
        }
        const uint64_t senderId = ReadLittle64(buffer + 2);
        auto known = endpoint->second.paths.find(senderId);
        Path* path = known == endpoint->second.paths.end() ? nullptr : &known->second;
        // A stranger is looked up, not entered: forged ids cannot fill the
        // directory, and the service answers only for users it admitted.
        // Within an allowance: forged ids cannot make this user ask the
        // service without end either.
        if (!path && senderId != receiverId && m_lookups.size() < kMaxLookups &&
            m_lookups.count({receiverId, senderId}) == 0)
        {
            if (TakeStrangerAllowance(endpoint->second, now))
            {
                m_lookups.emplace(receiverId, senderId);
                ++m_strangerLookups;
            }
            else
            {
                ++m_unaskedStrangers;
            }
        }
        if (!path || path->state != PathState::Known ||
            !CheckMac(path->key, buffer, size - kMacSize, buffer + size - kMacSize) ||
            !Admit(*path, ReadLittle64(buffer + 18)))
        {
            ++m_refused;
            continue;
        }
        Datagram datagram;
        datagram.senderId = senderId;
        datagram.bytes.assign(buffer + kPeerHeader, buffer + size - kMacSize);
        out.push_back(std::move(datagram));
    }
}

void UdpTransport::SetFaults(const PacketFaults& faults)
{
    ScopedLock lock(m_mutex);
    m_dice.Set(faults);
}

void UdpTransport::TakeLookups(std::vector<std::pair<uint64_t, uint64_t>>& out)
{
    ScopedLock lock(m_mutex);
    out.assign(m_lookups.begin(), m_lookups.end());
    m_lookups.clear();
}

void UdpTransport::SetPeer(uint64_t owner, uint64_t peer, uint32_t address, uint16_t port,
                           const uint8_t* publicKey)
{
    ScopedLock lock(m_mutex);
    auto endpoint = m_endpoints.find(owner);
    if (endpoint == m_endpoints.end())
    {
        return;
    }
    Path* path = FindOrAsk(owner, endpoint->second, peer);
    m_lookups.erase({owner, peer});
    if (!path)
    {
        return;
    }
    const bool sameKey =
        path->state == PathState::Known && std::memcmp(path->publicKey, publicKey, kKeySize) == 0;
    if (!sameKey)
    {
        // A new key is a new user behind the id: counters start afresh.
        Path fresh;
        if (!PairKey(endpoint->second.keys, owner, publicKey, peer, fresh.key))
        {
            fresh.state = PathState::Missing;
            fresh.retryAt = GetMicroseconds() + kRetryMicroseconds;
            *path = fresh;
            return;
        }
        std::memcpy(fresh.publicKey, publicKey, kKeySize);
        *path = fresh;
    }
    path->state = PathState::Known;
    path->address = address;
    path->port = port;
}

void UdpTransport::SetMissing(uint64_t owner, uint64_t peer)
{
    ScopedLock lock(m_mutex);
    auto endpoint = m_endpoints.find(owner);
    if (endpoint == m_endpoints.end())
    {
        return;
    }
    auto path = endpoint->second.paths.find(peer);
    if (path == endpoint->second.paths.end())
    {
        return;
    }
    path->second.state = PathState::Missing;
    path->second.retryAt = GetMicroseconds() + kRetryMicroseconds;
}

void UdpTransport::Forget(uint64_t owner, uint64_t peer)
{
    ScopedLock lock(m_mutex);
    auto endpoint = m_endpoints.find(owner);
    if (endpoint == m_endpoints.end())
    {
        return;
    }
    // Held as missing, so sends report the peer unreachable until it is
    // looked up again.
    auto path = endpoint->second.paths.find(peer);
    if (path == endpoint->second.paths.end())
    {
        return;
    }
    Wipe(path->second.key, sizeof(path->second.key));
    path->second = Path();
    path->second.state = PathState::Missing;
    path->second.retryAt = GetMicroseconds() + kRetryMicroseconds;
}

uint64_t UdpTransport::GetSentCount() const
{
    ScopedLock lock(m_mutex);
    return m_sent;
}

uint64_t UdpTransport::GetLostCount() const
{
    ScopedLock lock(m_mutex);
    return m_lost;
}

uint64_t UdpTransport::GetDuplicatedCount() const
{
    ScopedLock lock(m_mutex);
    return m_duplicated;
}

uint64_t UdpTransport::GetOverflowCount() const
{
    ScopedLock lock(m_mutex);
    return m_overflow;
}

uint64_t UdpTransport::GetRefusedCount() const
{
    ScopedLock lock(m_mutex);
    return m_refused;
}

uint64_t UdpTransport::GetStrangerLookupCount() const
{
    ScopedLock lock(m_mutex);
    return m_strangerLookups;
}

uint64_t UdpTransport::GetUnaskedStrangerCount() const
{
    ScopedLock lock(m_mutex);
    return m_unaskedStrangers;
}

} // namespace online
