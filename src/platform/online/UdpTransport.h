#pragma once
// Peer packets between processes: each user of this process has a UDP
// socket of its own, and datagrams go straight to the other user's socket,
// sealed under the key the two users share (see WireFormat.h for the
// datagram and WireCrypto.h for the key).
//
// The directory: the first datagram to (or from) a user this one has no
// entry for asks the lobby service, through RemoteBackend's next Serve, for
// that user's address and public peer key; until the answer the datagram is
// dropped (the networking code resends). Strangers get no entry until the
// service vouches for them, so forged sender ids cannot fill the directory,
// and each user asks about at most kStrangerLookupsPerSecond strangers a
// second (a burst of as many), so a flood of forged senders cannot keep the
// service busy on its behalf. A user the service does not know is
// unreachable: Send answers false for it, and asks again after
// kRetryMicroseconds. A user the service says has gone is forgotten.
//
// What is refused, silently and counted: datagrams that are too short or
// long, of another kind or version, addressed to someone else, from a user
// without an entry, not sealed under the pair's key, or whose counter was
// seen already or lies more than kReplayWindow behind the newest (replays).
//
// Faults (PacketFaults.h) apply to what this process sends: a datagram is
// lost, or held until its arrival time and then sealed and sent, so a
// duplicate is a fresh datagram that the receiver takes. Each pair of users
// is one path. At most kMaxInFlight datagrams are held; more are dropped and
// counted. Time is the core clock.
//
// Every call takes the transport's lock.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/Thread.h"
#include "platform/online/PacketFaults.h"
#include "platform/online/PeerTransport.h"
#include "platform/online/WireCrypto.h"

namespace online
{

class UdpTransport : public PeerTransport
{
public:
    static constexpr size_t kMaxInFlight = 4096;
    // Users one user keeps entries for.
    static constexpr size_t kMaxPeers = 256;
    // Lookups waiting to be asked, at most.
    static constexpr size_t kMaxLookups = 64;
    // Lookups one user makes for the senders of datagrams it has no entry
    // for, a second and in a burst.
    static constexpr double kStrangerLookupsPerSecond = 4.0;
    static constexpr uint64_t kRetryMicroseconds = 1'000'000;
    static constexpr uint64_t kReplayWindow = 64;
    // Largest payload carried (PeerService's largest packet).
    static constexpr size_t kMaxPayload = 8192;

    UdpTransport() = default;
    ~UdpTransport() override;
    UdpTransport(const UdpTransport&) = delete;
    UdpTransport& operator=(const UdpTransport&) = delete;

    // Opens the user's socket on `address` (network byte order; 0 for any)
    // with a free port. False when no socket can be had.
    bool Open(uint64_t userId, uint32_t address, const wire::KeyPair& keys);
    void Close(uint64_t userId);
    // The port of the user's socket (0 when it has none).
    uint16_t GetPort(uint64_t userId) const;
    // Sends bytes as they are from the user's socket (the register datagram).
    bool SendRaw(uint64_t userId, uint32_t address, uint16_t port, const uint8_t* bytes,
                 size_t size);
    // Waits up to `timeoutMilliseconds` (real time) for a datagram on the
    // user's socket; true when one is there.
    bool Wait(uint64_t userId, int timeoutMilliseconds);
    // The user's socket, for waiting on it beside others (-1 for none).
    int GetSocket(uint64_t userId) const;

    // Sockets come with Open and go with Close.
    void Attach(uint64_t) override {}
    void Detach(uint64_t) override {}
    bool Send(uint64_t senderId, uint64_t receiverId, const uint8_t* bytes, uint32_t size) override;
    void TakeArrived(uint64_t receiverId, std::vector<Datagram>& out) override;

    void SetFaults(const PacketFaults& faults);

    // --- The directory, fed by RemoteBackend.
    // (owner, wanted) pairs to look up, taken once each.
    void TakeLookups(std::vector<std::pair<uint64_t, uint64_t>>& out);
    // `owner`'s entry for `peer`: where it is and its public peer key. A
    // key that cannot be used makes the peer unreachable.
    void SetPeer(uint64_t owner, uint64_t peer, uint32_t address, uint16_t port,
                 const uint8_t* publicKey);
    void SetMissing(uint64_t owner, uint64_t peer);
    // `peer` has gone: `owner` forgets it.
    void Forget(uint64_t owner, uint64_t peer);

    // Counters since construction.
    uint64_t GetSentCount() const;
    uint64_t GetLostCount() const;
    uint64_t GetDuplicatedCount() const;
    uint64_t GetOverflowCount() const;
    // Datagrams received and refused (see above).
    uint64_t GetRefusedCount() const;
    // Strangers looked up, and those not looked up for want of allowance.
    uint64_t GetStrangerLookupCount() const;
    uint64_t GetUnaskedStrangerCount() const;

private:
    enum class PathState
    {
        Pending,
        Known,
        Missing,
    };
    struct Path
    {
        PathState state = PathState::Pending;
        uint32_t address = 0;
        uint16_t port = 0;
        uint8_t key[wire::kKeySize] = {};
        uint8_t publicKey[wire::kKeySize] = {};
        uint64_t sendCounter = 0;
        uint64_t newest = 0;
        uint64_t seen = 0;
        uint64_t retryAt = 0;
        uint64_t lastArrival = 0;
    };
    struct Endpoint
    {
        int socket = -1;
        uint16_t port = 0;
        wire::KeyPair keys;
        std::map<uint64_t, Path> paths;
        // Stranger lookups the user may still make, and when that was last
        // topped up.
        double strangerAllowance = kStrangerLookupsPerSecond;
        uint64_t allowanceTime = 0;
    };
    struct Held
    {
        uint64_t senderId;
        uint64_t receiverId;
        std::vector<uint8_t> payload;
    };

    // The path to `peer`, asking the directory when it is new; null when the
    // endpoint tracks too many. Caller holds m_mutex.
    Path* FindOrAsk(uint64_t owner, Endpoint& endpoint, uint64_t peer);
    void Transmit(uint64_t senderId, Endpoint& endpoint, uint64_t receiverId, Path& path,
                  const uint8_t* bytes, size_t size);
    void ReleaseDue(uint64_t now);
    // Whether a datagram from the path with this counter is new; records it.
    static bool Admit(Path& path, uint64_t counter);
    // Takes one stranger lookup from the endpoint's allowance at `now`.
    static bool TakeStrangerAllowance(Endpoint& endpoint, uint64_t now);

    mutable Mutex m_mutex;
    std::map<uint64_t, Endpoint> m_endpoints;
    std::set<std::pair<uint64_t, uint64_t>> m_lookups;
    std::multimap<uint64_t, Held> m_held;
    FaultDice m_dice;
    std::vector<uint8_t> m_scratch;
    std::vector<uint8_t> m_received;
    uint64_t m_sent = 0;
    uint64_t m_lost = 0;
    uint64_t m_duplicated = 0;
    uint64_t m_overflow = 0;
    uint64_t m_refused = 0;
    uint64_t m_strangerLookups = 0;
    uint64_t m_unaskedStrangers = 0;
};

} // namespace online
