/*
 * Turns queued messages into numbered packets, and arriving packets back into events for the
 * owner. On the way out, SendMessage puts a serialised record on a send channel, and PollPacket
 * has the builder fill a packet from the channels and stamps it with the receive state. On the way
 * in, ReceivePacket applies the peer's acknowledgements, tests the packet number and passes the
 * records to the receive channels, from which Update collects what is ready. The two directions
 * meet in m_latestReceived and m_receivedBits, written on receipt and sent back with the next
 * packet.
 */
#include "net/P2PConnection.h"

#include <iterator>

#include "core/Census.h"
#include "core/Log.h"
#include "net/MessagePacket.h"
#include "net/NetLimits.h"
#include "net/NetMessage.h"
#include "net/NetProtocol.h"

using netprotocol::kChannelCount;
using netprotocol::kFirstSystemChannel;
using netprotocol::kProtocolOverhead;

namespace
{

// Indexed by channel number. One entry configures both the send and the receive side of a channel,
// so two peers with different tables would treat the same channel by different rules.
constexpr bool kChannelReliable[netprotocol::kChannelCount] = {true,  true,  false,
                                                               false, false, true};
// Channels whose messages go to the connection manager, not to the game.

constexpr int32_t kAckWindow = 16;
// A packet is judged once the peer acknowledged one this many numbers newer;
// the packets in between stay open to absorb reordering.
constexpr int32_t kJudgeDelay = 4;

constexpr float kKbpsSampleSeconds = 0.25f;
constexpr float kLossSampleSeconds = 1.0f;

// The send interval for a round-trip time: linear through the keys
// (0 s, 1/30 s), (0.2 s, 1/30 s), (0.5 s, 1/15 s), flat outside them.
struct CurveKey
{
    float time;
    float value;
};
constexpr CurveKey kIntervalCurve[] = {
    {0.0f, 1.0f / 30.0f}, {0.2f, 1.0f / 30.0f}, {0.5f, 1.0f / 15.0f}};

// Example: a round trip of 0.35 s falls between the second and third key, t is 0.5, and the result
// is 1/30 + 0.5 * 1/30 = 0.05 s.
float SendIntervalForRoundTrip(float rtt)
{
    constexpr size_t count = std::size(kIntervalCurve);
    // Written as a negated "greater than" so that a NaN also ends here and gives the first key's
    // interval; with "<=" it would fall through to the longest one.
    if (!(rtt > kIntervalCurve[0].time))
    {
        return kIntervalCurve[0].value;
    }
    for (size_t i = 1; i < count; ++i)
    {
        const CurveKey& next = kIntervalCurve[i];
        if (next.time >= rtt)
        {
            const CurveKey& prev = kIntervalCurve[i - 1];
            const float t = (rtt - prev.time) / (next.time - prev.time);
            return prev.value + (next.value - prev.value) * t;
        }
    }
    return kIntervalCurve[count - 1].value;
}

// `bytes` is a running total, so the rate comes from its growth since the last sample. This runs
// only when a packet is built or received, so the gap can be much longer than the sample time, and
// the division uses the real gap. Example: 5000 bytes in 0.5 s give 5000 * 8 / 500 = 80 kbps.
void SampleKbps(Timer& timer, uint64_t bytes, uint64_t& bytesAtSample, ExponentialAverage& average)
{
    if (timer.Elapsed() <= kKbpsSampleSeconds)
    {
        return;
    }
    const float seconds = timer.Lap();
    average.Add(static_cast<float>(bytes - bytesAtSample) * 8.0f / (seconds * 1000.0f));
    bytesAtSample = bytes;
}

} // namespace

bool IsSequenceAcked(SequenceNumber sequence, SequenceNumber ack, uint16_t ackBits)
{
    const int32_t behind = SequenceNumber::Difference(ack, sequence);
    if (behind == 0)
    {
        return true;
    }
    // A negative distance means the number is newer than the ack; beyond 16 the bits say nothing
    // about it. Both read as not acknowledged.
    if (behind < 1 || behind > kAckWindow)
    {
        return false;
    }
    // Example: with ack 100, packet 97 is 3 behind, so bit 13 decides.
    return (ackBits >> (kAckWindow - behind)) & 1u;
}

P2PConnection::P2PConnection(std::string name) : m_name(std::move(name))
{
    m_sentRecords.reserve(20);
    m_delivered.reserve(100);
    Log(kLogAlways, kLogNetwork, "%s: Connection Started", m_name.c_str());
    // Pushed in channel order, because SendMessage and ReceivePacket use the channel number as the
    // index into these vectors.
    for (int32_t i = 0; i < kChannelCount; ++i)
    {
        m_sendChannels.push_back(std::make_unique<SendChannel>(i, kChannelReliable[i]));
        m_receiveChannels.push_back(std::make_unique<ReceiveChannel>(i, kChannelReliable[i]));
    }
    m_sendInterval = SendIntervalForRoundTrip(0.1f);
}

P2PConnection::~P2PConnection() = default;

void P2PConnection::SendMessage(const std::shared_ptr<NetMessage>& message, int32_t channel)
{
    if (m_failed || !message)
    {
        return;
    }
    if (channel < 0 || channel >= kChannelCount)
    {
        Log(kLogAlways, kLogNetwork, "%s: Message %d refused: no channel %d", m_name.c_str(),
            message->GetType(), channel);
        return;
    }
    auto record = std::make_shared<MessagePacket>(*message);
    if (record->IsOversized())
    {
        Log(kLogAlways, kLogNetwork, "%s: Message %d refused: larger than %d bytes", m_name.c_str(),
            message->GetType(), MessagePacket::kMaxDataLength);
        return;
    }
    if (!m_sendChannels[static_cast<size_t>(channel)]->Queue(std::move(record)))
    {
        Fail("send queue full");
        return;
    }
    // Counted after the queue took the record, so refused messages do not show up in the census.
    CensusCount(CensusCategory::NetMessage, message->GetTypeId());
}

std::unique_ptr<DataPacket> P2PConnection::PollPacket()
{
    if (m_failed || m_sendTimer.Elapsed() <= m_sendInterval)
    {
        return nullptr;
    }
    // The timer restarts from now instead of moving on by one interval, so a late poll yields one
    // packet and not a burst to catch up.
    m_sendTimer.Reset();
    return BuildPacket();
}

std::unique_ptr<DataPacket> P2PConnection::BuildPacket()
{
    std::unique_ptr<DataPacket> packet = m_builder.BuildPacket(m_sendChannels);
    packet->SetAck(m_latestReceived);
    packet->SetAckBits(m_receivedBits);
    m_bytesSent += packet->GetSize() + kProtocolOverhead;
    SampleKbps(m_kbpsSentTimer, m_bytesSent, m_bytesSentAtSample, m_kbpsSentAverage);
    m_sentRecords.push_back({packet->GetSequence(), Timer()});

    // A peer that stops acknowledging must not make these grow for ever.
    const int32_t unjudged =
        SequenceNumber::Difference(m_builder.GetNextPacketSequence(), m_oldestUnresolved);
    // The three bounds watch different things: send records go when SampleRoundTrip finds their
    // ack, the unjudged span shrinks as ProcessAcks moves m_oldestUnresolved, and the builder
    // counts unconfirmed reliable messages. Example for the span: next number 15 and oldest
    // unresolved 10 leave packets 10 to 14, which is 5.
    if (m_sentRecords.size() > static_cast<size_t>(netlimits::kMaxSentRecords))
    {
        Fail("too many packets without an acknowledgement");
    }
    else if (unjudged > netlimits::kMaxUnjudgedPackets || unjudged < 0)
    {
        Fail("too many packets in flight");
    }
    else if (m_builder.GetUnconfirmedCount() > static_cast<size_t>(netlimits::kMaxInFlightMessages))
    {
        Fail("too many reliable messages in flight");
    }
    // Fail may have been called just above; the packet already built is then dropped instead of
    // sent.
    if (m_failed)
    {
        return nullptr;
    }
    return packet;
}

void P2PConnection::ReceivePacket(std::unique_ptr<DataPacket> packet)
{
    if (m_failed || !packet)
    {
        return;
    }
    m_bytesReceived += packet->GetSize() + kProtocolOverhead;
    SampleKbps(m_kbpsReceivedTimer, m_bytesReceived, m_bytesReceivedAtSample,
               m_kbpsReceivedAverage);

    const SequenceNumber sequence = packet->GetSequence();
    // Acknowledgements and records have different age rules, so this does not wait for
    // AcceptSequence: acks are applied only from a packet newer than the last one applied, while
    // records are also taken from a packet up to 16 behind the latest.
    ProcessAcks(sequence, packet->GetAck(), packet->GetAckBits());
    if (!AcceptSequence(sequence))
    {
        uint32_t heldBack = 0;
        if (m_peerLog.Pass(kOldPacketLine, m_updates, heldBack))
        {
            Log(kLogVerbose, kLogNetwork,
                "P2PConnection: Old Packet %d rejected (%u such lines held back)",
                sequence.GetValue(), heldBack);
        }
        return;
    }
    for (const auto& record : packet->GetMessages())
    {
        const int32_t channel = record->GetChannel();
        // The channel number arrives inside the packet and is used as an index, so it is checked
        // first. A record with a bad one is skipped and the rest of the packet still counts.
        if (channel >= 0 && channel < kChannelCount)
        {
            m_receiveChannels[static_cast<size_t>(channel)]->OnMessage(record);
        }
    }
}

void P2PConnection::Update(uint8_t clientId)
{
    if (m_failed)
    {
        return;
    }
    // Serves as the clock of m_peerLog, also for the lines written from ReceivePacket.
    ++m_updates;
    m_delivered.clear();
    uint32_t heldBack = 0;
    for (auto& channel : m_receiveChannels)
    {
        channel->CollectReady(m_delivered);
        const int32_t unreadable = channel->TakeUnreadable();
        if (unreadable > 0 && m_peerLog.Pass(kUnreadableLine, m_updates, heldBack))
        {
            Log(kLogInfo, kLogNetwork,
                "%s: Dropped %d unreadable messages on channel %d (%u such lines held back)",
                m_name.c_str(), unreadable, channel->GetChannelIndex(), heldBack);
        }
    }
    for (auto& message : m_delivered)
    {
        if (!IsNetMessageAcceptedFrom(*message, clientId))
        {
            if (m_peerLog.Pass(kHostOnlyLine, m_updates, heldBack))
            {
                Log(kLogInfo, kLogNetwork,
                    "%s: Dropped message %d from client %d: only the host sends it (%u such "
                    "lines held back)",
                    m_name.c_str(), message->GetType(), clientId, heldBack);
            }
            continue;
        }
        // Read before the message is moved into the event. Channels are collected in index order,
        // so within one update the events of a lower channel come first in their list.
        const bool system = message->GetChannel() >= kFirstSystemChannel;
        (system ? m_systemEvents : m_gameEvents).emplace_back(clientId, std::move(message));
    }
    m_delivered.clear();
    // The bound covers both lists together, so an owner that takes only one of them still runs
    // into it.
    if (m_gameEvents.size() + m_systemEvents.size() >
        static_cast<size_t>(netlimits::kMaxHeldMessages))
    {
        Fail("too many received messages waiting to be taken");
        return;
    }

    m_sendInterval = SendIntervalForRoundTrip(m_rttAverage.value);

    if (m_lossTimer.Elapsed() > kLossSampleSeconds)
    {
        m_lossTimer.Reset();
        float total = static_cast<float>(m_lostCount) + static_cast<float>(m_deliveredCount);
        // Keeps the division defined when no packet was judged in the window; the sample is then
        // 0. Example with packets: 3 lost and 57 delivered give 300 / 60 = 5 percent.
        if (total < 0.01f)
        {
            total = 0.01f;
        }
        m_lossAverage.Add(static_cast<float>(m_lostCount) * 100.0f / total);
        m_lostCount = 0;
        m_deliveredCount = 0;
    }
}

void P2PConnection::TakeGameEvents(std::vector<NetEvent>& out)
{
    out.insert(out.end(), std::make_move_iterator(m_gameEvents.begin()),
               std::make_move_iterator(m_gameEvents.end()));
    m_gameEvents.clear();
}

void P2PConnection::TakeSystemEvents(std::vector<NetEvent>& out)
{
    out.insert(out.end(), std::make_move_iterator(m_systemEvents.begin()),
               std::make_move_iterator(m_systemEvents.end()));
    m_systemEvents.clear();
}

bool P2PConnection::AcceptSequence(SequenceNumber sequence)
{
    const int32_t d = SequenceNumber::Difference(sequence, m_latestReceived);
    if (d >= -kAckWindow && d <= -1)
    {
        // A late packet fills its gap in the bit field: d = -1 sets bit 15 and d = -16 sets bit 0,
        // the layout IsSequenceAcked reads at the other end.
        m_receivedBits = static_cast<uint16_t>(m_receivedBits | (1u << (kAckWindow + d)));
        return true;
    }
    // The latest packet once more, or one too old to have a bit.
    if (d == 0 || d < -kAckWindow)
    {
        return false;
    }
    // Newer: the old latest moves into bit 15, everything shifts by d, and
    // the numbers skipped on the way read as not received.
    uint32_t bits = (static_cast<uint32_t>(m_receivedBits) >> 1) | 0x8000u;
    // Example: from 100 to 103, d is 3, and bit 15 (packet 100) moves down by 2 to bit 13, leaving
    // 102 and 101 as zeros. From d = 17 on nothing of the old field remains, and the separate case
    // also avoids a shift by 32 or more, which C++ leaves undefined.
    bits = d - 1 >= kAckWindow ? 0 : bits >> (d - 1);
    m_receivedBits = static_cast<uint16_t>(bits);
    m_latestReceived = sequence;
    return true;
}

void P2PConnection::ProcessAcks(SequenceNumber packetSequence, SequenceNumber ack, uint16_t ackBits)
{
    SampleRoundTrip(ack);
    // A packet overtaken by a newer one carries an older view of what arrived, so its bits are not
    // used for judging.
    if (SequenceNumber::Difference(packetSequence, m_newestApplied) <= 0)
    {
        return;
    }
    m_newestApplied = packetSequence;

    // An ack of a packet this side never sent is not an acknowledgement: it
    // would judge packets that have not gone out yet.
    SequenceNumber lastSent = m_builder.GetNextPacketSequence();
    lastSent.Add(-1);
    if (SequenceNumber::Difference(ack, lastSent) > 0)
    {
        uint32_t heldBack = 0;
        if (m_peerLog.Pass(kAckAheadLine, m_updates, heldBack))
        {
            Log(kLogInfo, kLogNetwork,
                "%s: Ignored ack %d of a packet not sent yet (%u such lines held back)",
                m_name.c_str(), ack.GetValue(), heldBack);
        }
        return;
    }

    SequenceNumber limit = ack;
    limit.Add(-kJudgeDelay);
    // Judges in number order and moves past each packet once, so no packet is counted or reported
    // to the builder twice. Example: ack 30 gives limit 26 and judges up to 25; with the oldest at
    // 5, packets 5 to 13 are more than 16 behind and count as lost, whether they arrived or not.
    while (SequenceNumber::Difference(m_oldestUnresolved, limit) < 0)
    {
        const SequenceNumber judged = m_oldestUnresolved;
        if (IsSequenceAcked(judged, ack, ackBits))
        {
            ++m_deliveredCount;
            m_builder.OnPacketAcked(judged.GetValue(), m_sendChannels);
        }
        else
        {
            ++m_lostCount;
            m_builder.OnPacketLost(judged.GetValue());
        }
        m_oldestUnresolved.Add(1);
    }
}

// Matches the ack number alone, not the ack bits. Records older than the match are erased without
// giving a sample, and an ack with no record changes nothing.
void P2PConnection::SampleRoundTrip(SequenceNumber ack)
{
    for (size_t i = 0; i < m_sentRecords.size(); ++i)
    {
        if (m_sentRecords[i].sequence == ack)
        {
            // Each packet is timed once: the record goes with those before
            // it. A later packet repeating the same acknowledgement (a
            // duplicate, or the peer with nothing newer to acknowledge) would
            // otherwise time only the gap since the last sample, and the
            // average would fall below the link's real round trip.
            m_rttAverage.Add(m_sentRecords[i].sent.Lap());
            m_sentRecords.erase(m_sentRecords.begin(),
                                m_sentRecords.begin() + static_cast<std::ptrdiff_t>(i + 1));
            return;
        }
    }
}

int32_t P2PConnection::GetResendCount() const
{
    return static_cast<int32_t>(m_builder.GetInFlight().GetLostCount());
}

int32_t P2PConnection::GetSendQueueLength() const
{
    uint32_t total = 0;
    for (const auto& channel : m_sendChannels)
    {
        total += channel->GetQueueLength();
    }
    return static_cast<int32_t>(total);
}

// The first reason is the one logged; later calls return at once. Events not yet taken are
// discarded, so the owner gets nothing more from a failed link.
void P2PConnection::Fail(const char* reason)
{
    if (m_failed)
    {
        return;
    }
    m_failed = true;
    Log(kLogAlways, kLogNetwork, "%s: %s, disconnecting", m_name.c_str(), reason);
    m_gameEvents.clear();
    m_systemEvents.clear();
}
