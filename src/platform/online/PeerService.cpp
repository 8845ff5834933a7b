/*
 * Moves one user's peer packets between the game and the hub's transport, sorting arrivals by
 * whether the sender's session is open. Reading and polling both go through PollLocked, which
 * takes what the transport has and puts each datagram in m_readable or in its session's held
 * queue. OpenSession carries packets from the second to the first, and is reached from SendPacket
 * and AcceptSession. m_heldCount must equal the total length of the held queues, so code that
 * fills or empties one adjusts it under the same lock.
 */
#include "platform/online/PeerService.h"

#include <algorithm>
#include <cstring>

#include "platform/online/CallbackPump.h"
#include "platform/online/Callbacks.h"
#include "platform/online/Hub.h"
#include "platform/online/User.h"

namespace online
{

PeerService::PeerService(Hub& hub, User& user) : m_hub(hub), m_user(user) {}

bool PeerService::SendPacket(uint64_t remoteId, const void* bytes, uint32_t size, int32_t sendType)
{
    if (!bytes || size == 0 || size > kMaxPacketSize)
    {
        return false;
    }
    if (sendType != kSendUnreliable && sendType != kSendUnreliableNoDelay)
    {
        return false;
    }
    if (remoteId == 0 || remoteId == m_user.GetId() || !m_user.IsLoggedOn())
    {
        return false;
    }

    // Held through the transport call, so the session cannot be closed between finding it and
    // recording how the send went.
    ScopedLock lock(m_mutex);
    Session* found = FindOrAddSession(remoteId);
    if (!found)
    {
        return false;
    }
    Session& session = *found;
    // Talking to someone is consent to hear from them.
    OpenSession(remoteId, session);

    const bool reached = m_hub.GetPeerTransport().Send(m_user.GetId(), remoteId,
                                                       static_cast<const uint8_t*>(bytes), size);
    if (reached)
    {
        session.failureReported = false;
    }
    else if (!session.failureReported)
    {
        // Three failed sends in a row post one PeerConnectFailed; a send that gets through in
        // between arms the report again.
        session.failureReported = true;
        CallbackPump::Instance().PostTo(m_user.GetId(),
                                        PeerConnectFailed{remoteId, kConnectUnreachable});
    }
    return true;
}

// On a session that is already open this changes nothing, as its held queue is empty, so
// SendPacket can call it for every packet. The kMaxQueuedPackets limit is applied to arrivals, not
// here: with 1024 readable and 10 held, opening leaves 1034, and PollLocked drops arrivals of open
// sessions until reads bring that below 1024.
void PeerService::OpenSession(uint64_t remoteId, Session& session)
{
    session.open = true;
    session.requested = false;
    for (std::vector<uint8_t>& held : session.held)
    {
        m_readable.push_back(Packet{remoteId, std::move(held)});
    }
    // Moving the vectors out leaves the deque's length unchanged, so the size is still right here;
    // after the clear it would subtract 0.
    m_heldCount -= session.held.size();
    session.held.clear();
}

PeerService::Session* PeerService::FindOrAddSession(uint64_t remoteId)
{
    // Looked up before the limit is checked, so users already tracked keep working when the table
    // is full. Map nodes stay in place on insertion, so the returned pointer holds until that
    // session is erased.
    auto it = m_sessions.find(remoteId);
    if (it != m_sessions.end())
    {
        return &it->second;
    }
    if (m_sessions.size() >= kMaxSessions)
    {
        return nullptr;
    }
    return &m_sessions.emplace(remoteId, Session()).first->second;
}

void PeerService::PollLocked()
{
    // m_arrived is scratch space, and TakeArrived appends to it, so leftovers would be delivered
    // twice.
    m_arrived.clear();
    m_hub.GetPeerTransport().TakeArrived(m_user.GetId(), m_arrived);
    for (PeerTransport::Datagram& datagram : m_arrived)
    {
        Session* found = FindOrAddSession(datagram.senderId);
        if (!found)
        {
            ++m_dropped;
            continue;
        }
        Session& session = *found;
        if (session.open)
        {
            if (m_readable.size() >= kMaxQueuedPackets)
            {
                ++m_dropped;
                continue;
            }
            m_readable.push_back(Packet{datagram.senderId, std::move(datagram.bytes)});
            continue;
        }
        // Held packets have a room of their own: a sender that keeps going
        // after its session was closed (or was never accepted) only fills
        // that, never the room of the peers this user talks to.
        // A sender is asked about even when its packet finds that room full.
        if (m_heldCount >= kMaxHeldPackets)
        {
            ++m_dropped;
        }
        else
        {
            session.held.push_back(std::move(datagram.bytes));
            ++m_heldCount;
        }
        if (!session.requested)
        {
            session.requested = true;
            CallbackPump::Instance().PostTo(m_user.GetId(),
                                            PeerSessionRequested{datagram.senderId});
        }
    }
    m_arrived.clear();
}

bool PeerService::IsPacketAvailable(uint32_t& size)
{
    ScopedLock lock(m_mutex);
    PollLocked();
    if (m_readable.empty())
    {
        return false;
    }
    size = static_cast<uint32_t>(m_readable.front().bytes.size());
    return true;
}

bool PeerService::ReadPacket(void* buffer, uint32_t capacity, uint32_t& size, uint64_t& senderId)
{
    ScopedLock lock(m_mutex);
    PollLocked();
    if (m_readable.empty())
    {
        return false;
    }
    Packet& packet = m_readable.front();
    const uint32_t fullSize = static_cast<uint32_t>(packet.bytes.size());
    // A null buffer copies nothing, yet the packet is still taken. With a capacity of 100 and a
    // packet of 300 bytes, 100 are copied and size becomes 300.
    if (buffer)
    {
        std::memcpy(buffer, packet.bytes.data(), std::min(capacity, fullSize));
    }
    size = fullSize;
    senderId = packet.senderId;
    m_readable.pop_front();
    return true;
}

bool PeerService::AcceptSession(uint64_t remoteId)
{
    if (remoteId == 0 || remoteId == m_user.GetId())
    {
        return false;
    }
    ScopedLock lock(m_mutex);
    Session* found = FindOrAddSession(remoteId);
    if (!found)
    {
        return false;
    }
    OpenSession(remoteId, *found);
    return true;
}

bool PeerService::CloseSession(uint64_t remoteId)
{
    ScopedLock lock(m_mutex);
    bool found = false;
    auto it = m_sessions.find(remoteId);
    if (it != m_sessions.end())
    {
        // Must come before the erase, which destroys the held queue being counted.
        m_heldCount -= it->second.held.size();
        m_sessions.erase(it);
        found = true;
    }
    const size_t before = m_readable.size();
    std::erase_if(m_readable,
                  [remoteId](const Packet& packet) { return packet.senderId == remoteId; });
    return found || m_readable.size() != before;
}

bool PeerService::HasOpenSession(uint64_t remoteId) const
{
    ScopedLock lock(m_mutex);
    auto it = m_sessions.find(remoteId);
    return it != m_sessions.end() && it->second.open;
}

uint64_t PeerService::GetDroppedCount() const
{
    ScopedLock lock(m_mutex);
    return m_dropped;
}

void PeerService::Poll()
{
    ScopedLock lock(m_mutex);
    PollLocked();
}

void PeerService::Reset()
{
    // m_dropped is not cleared, so the count of dropped arrivals runs on across a reset.
    ScopedLock lock(m_mutex);
    m_sessions.clear();
    m_readable.clear();
    m_heldCount = 0;
}

} // namespace online
