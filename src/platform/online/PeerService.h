#pragma once
// One user's peer packets: unreliable datagrams to and from other users of
// the hub, and the sessions that gate them.
//
// Sessions. Sending to a user opens this side's session with it. Packets
// from a user this side has no open session with are held, and the first
// of them posts PeerSessionRequested (once per session) to this user:
// AcceptSession releases the held packets to the reader, CloseSession drops
// them (and everything else queued from that user) and forgets the session,
// so the next packet asks again. AcceptSession may also come first.
//
// Delivery. Packets travel through the hub's PeerTransport (in one process,
// or over UDP in remote mode) with the loss, duplication, lag and jitter set
// by Hub::SetPacketFaults (time
// is measured on the core clock, so tests move it with SetClockForTesting). A
// packet is readable once it has arrived; without jitter, packets from one
// sender arrive in the order sent. Sending to a user the transport cannot reach (not on the hub, or
// gone) is not refused: as on the real network, it is reported later, by
// PeerConnectFailed to the sender, once until the session is closed or a
// send reaches the user again.
//
// Bounds. A packet of 1 to kMaxPacketSize bytes may be sent; anything else
// is refused. At most kMaxQueuedPackets readable packets wait for one
// reader (a session's held packets join them when it opens), and apart from
// them at most kMaxHeldPackets held ones (all senders whose session is not
// open, together), so that a sender nobody accepted, such as a peer the game
// dropped that still sends, never crowds out the packets of open sessions.
// At most kMaxSessions remote users are tracked. Beyond any of these,
// arrivals are dropped and counted.
//
// Threads: SendPacket, IsPacketAvailable and ReadPacket may be called from a
// worker thread (the networking code's socket thread) while the main thread
// accepts and closes sessions; every call takes the service's lock.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "core/Thread.h"
#include "platform/online/PeerTransport.h"

namespace online
{

class Hub;
class User;

// Send types. Both are unreliable and unordered across senders; the stand-in
// delivers them alike.
constexpr int32_t kSendUnreliable = 0;
constexpr int32_t kSendUnreliableNoDelay = 1;

class PeerService
{
public:
    // Larger than any frame the game builds, so that a receiver's handling
    // of oversized packets can be exercised.
    static constexpr uint32_t kMaxPacketSize = 8192;
    static constexpr size_t kMaxQueuedPackets = 1024;
    static constexpr size_t kMaxHeldPackets = 256;
    static constexpr size_t kMaxSessions = 256;

    PeerService(Hub& hub, User& user);

    // False for a packet that is empty, null or larger than kMaxPacketSize,
    // an unknown send type, a remote id of 0 or this user's own, a new
    // remote beyond kMaxSessions, or a user not logged on. True means sent: it may still be lost on
    // the way, or turn out to be unreachable (PeerConnectFailed).
    bool SendPacket(uint64_t remoteId, const void* bytes, uint32_t size, int32_t sendType);
    // Whether a packet is readable, and its size.
    bool IsPacketAvailable(uint32_t& size);
    // Takes the oldest readable packet: copies at most `capacity` bytes,
    // reports the packet's full size and its sender. A packet larger than
    // `capacity` is cut, and still taken. False when none is readable.
    bool ReadPacket(void* buffer, uint32_t capacity, uint32_t& size, uint64_t& senderId);
    // Opens the session with `remoteId` and releases its held packets.
    // False for 0, this user's own id, or a new user beyond kMaxSessions.
    bool AcceptSession(uint64_t remoteId);
    // Forgets the session with `remoteId` and drops what is queued from it.
    // False when there was no session, request or packet from it.
    bool CloseSession(uint64_t remoteId);

    // Diagnostics and tests.
    bool HasOpenSession(uint64_t remoteId) const;
    // Arrivals dropped because their queue (readable or held) was full.
    uint64_t GetDroppedCount() const;

    // Takes what has arrived from the transport (the hub calls this before
    // each pump run, so session requests go out even when nobody reads).
    void Poll();
    // Drops every session and packet (the user is leaving the hub).
    void Reset();

private:
    struct Packet
    {
        uint64_t senderId;
        std::vector<uint8_t> bytes;
    };
    struct Session
    {
        bool open = false;
        bool requested = false;
        bool failureReported = false;
        std::deque<std::vector<uint8_t>> held;
    };

    void PollLocked();
    // The session with a remote user, made when new; null once kMaxSessions
    // users are tracked. Caller holds m_mutex.
    Session* FindOrAddSession(uint64_t remoteId);
    // Opens the session and releases its held packets to the reader. Caller
    // holds m_mutex.
    void OpenSession(uint64_t remoteId, Session& session);

    Hub& m_hub;
    User& m_user;
    mutable Mutex m_mutex;
    std::map<uint64_t, Session> m_sessions;
    std::deque<Packet> m_readable;
    size_t m_heldCount = 0;
    uint64_t m_dropped = 0;
    std::vector<PeerTransport::Datagram> m_arrived;
};

} // namespace online
