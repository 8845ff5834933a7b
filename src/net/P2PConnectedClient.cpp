/*
 * Drives the connection to one peer as a state machine fed from two sides: HandlePacket reacts to
 * what arrives, Update does the timed resends and time-outs. The state only ever moves forward
 * through the enum, so a client is Connected at most once and a new attempt needs a new object.
 * SetState creates the P2PConnection and sends our ticket on entering Connected, and undoes both
 * on leaving. While it exists, ReceiveData feeds the connection, ProcessReceived empties it and
 * SendData sends what it has ready. Codes pile up in m_eventCodes until the next Update hands them
 * over, and a ticket verdict likewise waits for Update to act on it.
 */
#include "net/P2PConnectedClient.h"

#include <algorithm>

#include "core/BitStream.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "net/AuthTicketPlatform.h"
#include "net/BadConnectionSimulator.h"
#include "net/DataPacket.h"
#include "net/NetProtocol.h"
#include "net/P2PConnection.h"
#include "net/PacketFrame.h"
#include "net/SessionMessages.h"

using netprotocol::kSessionChannel;

using namespace packetframe;

namespace
{
// All in seconds. The connect request is repeated quickly, as nothing else moves a silent peer.
constexpr float kConnectResend = 0.1f;
// Can be slower than the request, because a peer that asks again sets m_ackNow and is answered at
// the next Update.
constexpr float kAckResend = 0.5f;
constexpr float kDisconnectResend = 0.1f;
// How long Disconnecting waits for an answer before it reports a time-out.
constexpr float kDisconnectingTimeout = 5.0f;
// Running out of this one closes without a code, since the farewell was already under way.
constexpr float kAcknowledgingTimeout = 2.0f;
// A closed client lingers this long, and HandlePacket ignores the late packets that reach it
// meanwhile.
constexpr float kFinishedAfter = 2.0f;
} // namespace

P2PConnectedClient::P2PConnectedClient(const PeerId& peerId, BadConnectionSimulator* simulator,
                                       std::string name, AuthTicketPlatform* auth)
    : m_peerId(peerId), m_simulator(simulator), m_name(std::move(name)), m_auth(auth)
{
    m_eventCodes.reserve(100);
}

// Defined here because the header only forward-declares P2PConnection, and the unique_ptr needs
// the full type to delete it.
P2PConnectedClient::~P2PConnectedClient() = default;

// Control packets are a single type byte. Like data, they leave through the simulator, and without
// one nothing is sent.
void P2PConnectedClient::SendControl(uint8_t type)
{
    if (!m_simulator)
    {
        return;
    }
    PacketBuffer packet;
    packet.data[0] = type;
    packet.length = 1;
    m_simulator->Send(m_peerId, packet);
}

// The throttle counts in m_updates, so the quiet period is measured in updates, not seconds. It
// can be const because m_peerLog is mutable.
void P2PConnectedClient::Unexpected(uint8_t type) const
{
    uint32_t heldBack = 0;
    if (m_peerLog.Pass(kUnexpectedLine, m_updates, heldBack))
    {
        Log(kLogVerbose, kLogNetwork,
            "Unexpected message 0x%x in state %d (%u such lines held back)", type, m_state,
            heldBack);
    }
}

void P2PConnectedClient::TimeOut(const char* what)
{
    Log(kLogInfo, kLogNetwork, "%s", what);
    m_eventCodes.push_back(kCodeTimedOut);
    SetState(Closed);
}

// Any packet with at least one byte counts as a sign of life, whatever its type or the state: it
// restarts the silence timer and permits one more farewell packet. An empty one is dropped first,
// as there is no type byte to read.
void P2PConnectedClient::HandlePacket(const PacketBuffer& payload)
{
    if (payload.length <= 0)
    {
        return;
    }
    m_replyPending = true;
    m_lastReceivedTimer.Reset();
    const uint8_t type = payload.data[0];
    switch (m_state)
    {
    case Connecting:
        if (type == kConnectRequest)
        {
            SetState(WaitingForConnectAck);
        }
        else if (type == kConnectAck)
        {
            // An ack shows that the peer heard our request, so the waiting state is skipped. The
            // peer, itself waiting for an ack, then moves on when our first data packet reaches
            // it.
            SetState(Connected);
        }
        else if (type == kDisconnect || type == kDisconnectAck)
        {
            Log(kLogInfo, kLogNetwork, "While connecting, received disconnect message.");
            m_eventCodes.push_back(kCodeRefused);
            SetState(Closed);
        }
        else
        {
            Unexpected(type);
        }
        break;
    case WaitingForConnectAck:
        if (type == kConnectRequest)
        {
            // The peer is still asking, so our ack has not reached it; answer at the next Update
            // instead of waiting out the 0.5 s.
            m_ackNow = true;
        }
        else if (type == kConnectAck)
        {
            SetState(Connected);
        }
        else if (type == kData)
        {
            // Data counts as the ack, since the peer sends it only once connected. The state must
            // change first: it creates the connection, without which ReceiveData drops the packet.
            SetState(Connected);
            ReceiveData(payload);
        }
        else if (type == kDisconnect)
        {
            Log(kLogInfo, kLogNetwork, "Received disconnect message.");
            SetState(AcknowledgingDisconnect);
        }
        else
        {
            Unexpected(type);
        }
        break;
    case Connected:
        if (type == kConnectRequest)
        {
            // The peer stops asking once it hears from us, but a link that
            // doubles and reorders datagrams can still bring one of its
            // requests after our handshake is done. Closing on it would
            // cancel our ticket under the peer's check and refuse a good
            // join. A peer that really started over asks again every 0.1 s,
            // so it is still heard once the window has passed.
            if (m_stateTimer.Elapsed() <= kStaleConnectRequestWindow)
            {
                break;
            }
            Log(kLogInfo, kLogNetwork, "Received ConnectRequest Message while already connected.");
            // Closes without a farewell exchange. Leaving Connected still reports
            // kCodeDisconnected.
            SetState(Closed);
        }
        else if (type == kConnectAck)
        {
        }
        else if (type == kData)
        {
            ReceiveData(payload);
        }
        else if (type == kDisconnect)
        {
            Log(kLogInfo, kLogNetwork, "Received disconnect message.");
            SetState(AcknowledgingDisconnect);
        }
        else
        {
            Unexpected(type);
        }
        break;
    case Disconnecting:
        // Nothing to do for these, but m_replyPending is now set, so the next Update may repeat
        // kDisconnect to a peer that has not noticed.
        if (type == kConnectRequest || type == kData)
        {
        }
        else if (type == kDisconnect || type == kDisconnectAck)
        {
            // A full farewell runs like this: we send kDisconnect, the peer answers
            // kDisconnectAck, we ack that and move to AcknowledgingDisconnect, the peer acks once
            // more and closes, and that last ack closes us.
            SendControl(kDisconnectAck);
            m_resendTimer.Reset();
            SetState(AcknowledgingDisconnect);
        }
        else
        {
            Unexpected(type);
        }
        break;
    case AcknowledgingDisconnect:
        if (type == kConnectRequest || type == kData || type == kDisconnect)
        {
        }
        else if (type == kDisconnectAck)
        {
            // One more ack before closing, because the peer may still be waiting for it and a
            // closed client sends nothing.
            SendControl(kDisconnectAck);
            m_resendTimer.Reset();
            SetState(Closed);
        }
        else
        {
            Unexpected(type);
        }
        break;
    case Closed:
        break;
    }
}

// Called by SetState on the way out of Connected. Destroying the connection also discards any
// messages that ProcessReceived has not yet taken.
void P2PConnectedClient::LeaveConnected()
{
    EndAuthentication();
    m_eventCodes.push_back(kCodeDisconnected);
    m_connection.reset();
}

// The one place where the state changes, so entering and leaving Connected always come in pairs.
// Setting the current state again does nothing and does not restart its timer.
void P2PConnectedClient::SetState(State state)
{
    if (state == m_state)
    {
        return;
    }
    if (state == Connected)
    {
        m_eventCodes.push_back(kCodeConnected);
        // The connection has to exist before SendTicket, which queues the ticket on it.
        m_connection = std::make_unique<P2PConnection>(m_name);
        SendTicket();
    }
    else if (m_state == Connected)
    {
        LeaveConnected();
    }
    m_state = state;
    m_stateTimer.Reset();
}

// Starts the farewell; Update sends the packets. Once one is running or over, further calls have
// no effect.
void P2PConnectedClient::Disconnect()
{
    if (m_state == Disconnecting || m_state == AcknowledgingDisconnect || m_state == Closed)
    {
        return;
    }
    Log(kLogInfo, kLogNetwork, "Disconnect called");
    SetState(Disconnecting);
}

bool P2PConnectedClient::IsFinished() const
{
    return m_state == Closed && m_stateTimer.Elapsed() > kFinishedAfter;
}

// Runs the current state's resends and time-outs, then the checks for silence and for the ticket,
// and last hands over the codes gathered since the previous call, including those from
// HandlePacket. The codes are delivered even when the result is false.
bool P2PConnectedClient::Update(std::vector<Code>& codes)
{
    ++m_updates;
    const float inState = m_stateTimer.Elapsed();
    switch (m_state)
    {
    case Connecting:
        if (m_resendTimer.Elapsed() > kConnectResend)
        {
            m_resendTimer.Reset();
            SendControl(kConnectRequest);
        }
        if (inState > kHandshakeTimeout)
        {
            TimeOut("Timed out while connecting.");
        }
        break;
    case WaitingForConnectAck:
        if (m_resendTimer.Elapsed() > kAckResend || m_ackNow)
        {
            m_ackNow = false;
            m_resendTimer.Reset();
            SendControl(kConnectAck);
        }
        if (inState > kHandshakeTimeout)
        {
            TimeOut("Timed out while waiting for ConnectAck.");
        }
        break;
    case Connected:
        if (m_connection)
        {
            m_connection->Update(m_clientId);
            // A connection past its bounds sends and delivers nothing more:
            // end the session with this peer rather than let it hang.
            if (m_connection->HasFailed())
            {
                // Destroys m_connection, so nothing after this in the step may use it.
                Disconnect();
            }
        }
        break;
    case Disconnecting:
        // Sends only if something has arrived since the last kDisconnect, so a peer that has gone
        // quiet is not sent a stream of them.
        if (m_replyPending && m_resendTimer.Elapsed() > kDisconnectResend)
        {
            m_replyPending = false;
            m_resendTimer.Reset();
            SendControl(kDisconnect);
        }
        if (inState > kDisconnectingTimeout)
        {
            TimeOut("Timed out while waiting Disconnecting.");
        }
        break;
    case AcknowledgingDisconnect:
        if (m_replyPending && m_resendTimer.Elapsed() > kDisconnectResend)
        {
            m_replyPending = false;
            SendControl(kDisconnectAck);
        }
        if (inState > kAcknowledgingTimeout)
        {
            SetState(Closed);
        }
        break;
    case Closed:
        break;
    }

    if (m_lastReceivedTimer.Elapsed() > kSilenceTimeout)
    {
        Log(kLogInfo, kLogNetwork, "Client timed out. Haven't received a message for %f seconds",
            static_cast<double>(kSilenceTimeout));
        // For a connected peer this yields two codes in order: kCodeTimedOut here, then
        // kCodeDisconnected as SetState leaves Connected.
        m_eventCodes.push_back(kCodeTimedOut);
        SetState(Closed);
    }
    // The state is tested again because the steps above may have ended the connection.
    if (m_state == Connected && !CheckTicket())
    {
        Log(kLogInfo, kLogNetwork, "Authentication failed for client. Disconnecting");
        Disconnect();
    }
    codes.insert(codes.end(), m_eventCodes.begin(), m_eventCodes.end());
    m_eventCodes.clear();
    return m_state != Closed;
}

void P2PConnectedClient::ReceiveData(const PacketBuffer& payload)
{
    // Needs the type byte and at least one byte after it; the stream below starts behind the type
    // byte.
    if (!m_connection || payload.length < 2)
    {
        return;
    }
    MemoryStream stream(payload.data.data() + 1, payload.length - 1);
    std::unique_ptr<DataPacket> packet = DataPacket::Read(stream);
    if (packet)
    {
        m_connection->ReceivePacket(std::move(packet));
    }
    else
    {
        uint32_t heldBack = 0;
        if (m_peerLog.Pass(kInvalidPacketLine, m_updates, heldBack))
        {
            Log(kLogInfo, kLogNetwork, "Invalid packet received! (%u such lines held back)",
                heldBack);
        }
    }
}

// Sends at most one data packet per call, and none when the connection has nothing to send.
void P2PConnectedClient::SendData()
{
    if (!m_connection || !m_simulator)
    {
        return;
    }
    std::unique_ptr<DataPacket> packet = m_connection->PollPacket();
    if (!packet)
    {
        return;
    }
    PacketBuffer buffer;
    buffer.data[0] = kData;
    // One byte less than the largest payload, as the type byte takes the first. The fixed capacity
    // makes an oversized packet show up as an overflow instead of running past the limit.
    MemoryStream stream = MemoryStream::FixedCapacity(buffer.data.data() + 1, kMaxPayloadSize - 1);
    packet->Write(stream);
    if (stream.Overflowed())
    {
        Log(kLogAlways, kLogNetwork, "%s: Data packet too large, dropped", m_name.c_str());
        return;
    }
    buffer.length = stream.GetLength() + 1;
    m_simulator->Send(m_peerId, buffer);
}

// Appends game events to the first list and session messages to the second, but keeps the peer's
// ticket to itself and starts its check here.
void P2PConnectedClient::ProcessReceived(std::vector<NetEvent>& events,
                                         std::vector<NetEvent>& sessionMessages)
{
    if (!m_connection)
    {
        return;
    }
    // Messages that arrived before this peer had its client id were stamped
    // with none; they are from the peer that now holds this one.
    const size_t firstGameEvent = events.size();
    m_connection->TakeGameEvents(events);
    // Starts at the first event added by this call, so those already in the list keep their client
    // ids.
    for (size_t i = firstGameEvent; i < events.size(); ++i)
    {
        events[i].clientId = m_clientId;
    }
    m_systemScratch.clear();
    m_connection->TakeSystemEvents(m_systemScratch);
    for (NetEvent& event : m_systemScratch)
    {
        event.clientId = m_clientId;
        // Both type and channel must match; a ticket message on another system channel is passed
        // on like the rest.
        if (event.message &&
            event.message->GetTypeId() == ClientSendAuthenticationTicket::kTypeId &&
            event.message->GetChannel() == kSessionChannel)
        {
            uint32_t heldBack = 0;
            if (m_peerLog.Pass(kTicketLine, m_updates, heldBack))
            {
                Log(kLogVerbose, kLogNetwork,
                    "Received Authentication Ticket from %u (%u such lines held back)",
                    m_peerId.GetAccountNumber(), heldBack);
            }
            CensusActedOn(event);
            m_peerTicket =
                static_cast<const ClientSendAuthenticationTicket&>(*event.message).GetTicket();
            if (m_auth)
            {
                m_beginAuthResult = m_auth->BeginAuthSession(m_peerTicket.data.data(),
                                                             m_peerTicket.length, m_peerId);
            }
            continue;
        }
        sessionMessages.push_back(std::move(event));
    }
    // Lets go of the messages now while keeping the vector's storage for the next call.
    m_systemScratch.clear();
}

// Without a platform the message still goes out, carrying an empty ticket. That also leaves
// m_ownTicket empty, which turns off the time limit in CheckTicket.
void P2PConnectedClient::SendTicket()
{
    m_ownTicket.Clear();
    if (m_auth)
    {
        int32_t length = 0;
        m_ownTicketHandle =
            m_auth->GetAuthSessionTicket(m_ownTicket.data.data(), PacketBuffer::kCapacity, length);
        // Keeps the length inside the buffer whatever the platform reports; a negative one becomes
        // 0 and counts as having no ticket.
        m_ownTicket.length = std::clamp(length, 0, PacketBuffer::kCapacity - 1);
    }
    if (m_connection)
    {
        m_connection->SendMessage(std::make_shared<ClientSendAuthenticationTicket>(m_ownTicket),
                                  kSessionChannel);
    }
    Log(kLogVerbose, kLogNetwork, "Sent Authentication Ticket to %u", m_peerId.GetAccountNumber());
    m_ticketTimer.Reset();
}

// Ends just what was begun: our ticket is cancelled if we got one, the peer's session is ended if
// its ticket came.
void P2PConnectedClient::EndAuthentication()
{
    if (!m_auth)
    {
        return;
    }
    if (m_ownTicket.length > 0)
    {
        m_auth->CancelAuthTicket(m_ownTicketHandle);
    }
    if (m_peerTicket.length > 0)
    {
        m_auth->EndAuthSession(m_peerId);
    }
}

// Only stores the verdict, and only if it concerns this peer; the next Update acts on it. A later
// verdict replaces an earlier one, so a nonzero response can also end a connection that has been
// running for a while.
void P2PConnectedClient::OnValidateAuthTicketResponse(const PeerId& user, int32_t response)
{
    if (!(user == m_peerId))
    {
        return;
    }
    Log(kLogVerbose, kLogNetwork, "Received steam response for account %u",
        m_peerId.GetAccountNumber());
    m_responseReceived = true;
    m_authResponse = response;
}

// False means the peer must go. An id that is not valid is exempt from the check.
bool P2PConnectedClient::CheckTicket() const
{
    if (!m_peerId.IsValid())
    {
        return true;
    }
    // Zero is the passing value for both results: the immediate one from BeginAuthSession and the
    // one that arrives later by callback. Either being nonzero is enough to fail.
    if ((m_peerTicket.length > 0 && m_beginAuthResult != 0) ||
        (m_responseReceived && m_authResponse != 0))
    {
        Log(kLogVerbose, kLogNetwork, "Ticket from account=%u was bad\n",
            m_peerId.GetAccountNumber());
        return false;
    }
    // The clock starts in SendTicket: at 29 s without a ticket the peer still passes, just after
    // 30 s it fails.
    if (m_ownTicket.length > 0 && m_peerTicket.length == 0 &&
        m_ticketTimer.Elapsed() > kTicketTimeout)
    {
        Log(kLogVerbose, kLogNetwork, "No ticket received from account=%u\n",
            m_peerId.GetAccountNumber());
        return false;
    }
    return true;
}
