#pragma once
// The reliable message link to one connected peer: six channels each way
// (0, 1 and 5 reliable and ordered; 2, 3 and 4 unreliable, newest wins),
// packet numbers with acknowledgements, resends of reliable messages from
// lost packets, and the link statistics.
//
// The owner (the peer's connected-client record) drives it on the main
// thread: SendMessage whenever a message is to go out; PollPacket in every
// send pass, sending whatever it yields; ReceivePacket for every data packet
// from this peer; once per update Update, then TakeGameEvents and
// TakeSystemEvents. Packets go out at an interval that follows the round-trip
// time: 1/30 s up to 0.2 s, rising to 1/15 s at 0.5 s.
//
// The connection holds bounded state (see NetLimits.h). When one of its send
// bounds is passed it logs an error and fails: from then on it sends and
// delivers nothing, and HasFailed() tells the owner to disconnect the peer.
// Messages of host-only types are delivered only when the peer is client 0.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/LogThrottle.h"
#include "core/Timer.h"
#include "net/DataPacket.h"
#include "net/ExponentialAverage.h"
#include "net/NetEvent.h"
#include "net/PacketBuilder.h"
#include "net/ReceiveChannel.h"
#include "net/SendChannel.h"
#include "net/SequenceNumber.h"

class NetMessage;

// True when `sequence` equals the ack or lies 1 to 16 behind it with its bit
// set (bit 15 for ack - 1, bit 0 for ack - 16).
bool IsSequenceAcked(SequenceNumber sequence, SequenceNumber ack, uint16_t ackBits);

class P2PConnection
{
public:
    explicit P2PConnection(std::string name);
    ~P2PConnection();
    P2PConnection(const P2PConnection&) = delete;
    P2PConnection& operator=(const P2PConnection&) = delete;

    // Serialises the message now and queues it on the channel (0 to 5). A
    // message that cannot travel (bad channel, over 1100 bytes) is logged and
    // dropped; a full send queue fails the connection.
    void SendMessage(const std::shared_ptr<NetMessage>& message, int32_t channel);
    // A packet once the send interval has passed (possibly with no records:
    // it still carries the acknowledgements); otherwise, or once failed, none.
    std::unique_ptr<DataPacket> PollPacket();
    void ReceivePacket(std::unique_ptr<DataPacket> packet);
    // Delivers the ready messages as events from clientId (the peer's id),
    // adapts the send interval and samples the loss.
    void Update(uint8_t clientId);
    // Append and clear: events of channels 0 to 3 for the game, of 4 and 5
    // for the connection manager. Events not taken are held, up to
    // netlimits::kMaxHeldMessages; past that the connection fails.
    void TakeGameEvents(std::vector<NetEvent>& out);
    void TakeSystemEvents(std::vector<NetEvent>& out);

    // Acknowledgement rules, run on every received packet: ProcessAcks judges
    // own packets from the peer's ack, AcceptSequence decides whether the
    // packet's records are delivered.
    bool AcceptSequence(SequenceNumber sequence);
    void ProcessAcks(SequenceNumber packetSequence, SequenceNumber ack, uint16_t ackBits);

    // Statistics, in the order of a ConnectionStats record. The round trip
    // averages one sample per own packet: from its building to the first
    // peer packet acknowledging it; repeats of that acknowledgement add none.
    float GetRoundTripTime() const { return m_rttAverage.value; }
    float GetPacketLoss() const { return m_lossAverage.value; }
    uint64_t GetBytesSent() const { return m_bytesSent; }
    uint64_t GetBytesReceived() const { return m_bytesReceived; }
    float GetSendKbps() const { return m_kbpsSentAverage.value; }
    float GetReceiveKbps() const { return m_kbpsReceivedAverage.value; }
    float GetSendInterval() const { return m_sendInterval; }
    // Reliable records of lost packets not yet back in the resend queue.
    int32_t GetResendCount() const;
    // Messages waiting in the six send channels.
    int32_t GetSendQueueLength() const;

    bool HasFailed() const { return m_failed; }
    const std::string& GetName() const { return m_name; }

    // Acknowledgement state, for tests and the debug display.
    SequenceNumber GetLatestReceived() const { return m_latestReceived; }
    uint16_t GetReceivedBits() const { return m_receivedBits; }
    SequenceNumber GetOldestUnresolved() const { return m_oldestUnresolved; }
    SequenceNumber GetNewestApplied() const { return m_newestApplied; }
    uint32_t GetLostCount() const { return m_lostCount; }
    uint32_t GetDeliveredCount() const { return m_deliveredCount; }
    size_t GetSentRecordCount() const { return m_sentRecords.size(); }
    const PacketBuilder& GetBuilder() const { return m_builder; }

private:
    struct SentPacketRecord
    {
        SequenceNumber sequence;
        Timer sent;
    };

    std::unique_ptr<DataPacket> BuildPacket();
    void SampleRoundTrip(SequenceNumber ack);
    void Fail(const char* reason);

    std::vector<SentPacketRecord> m_sentRecords;
    PacketBuilder::Channels m_sendChannels;
    std::vector<std::unique_ptr<ReceiveChannel>> m_receiveChannels;
    std::vector<NetEvent> m_gameEvents;
    std::vector<NetEvent> m_systemEvents;
    PacketBuilder m_builder;

    SequenceNumber m_latestReceived;
    uint16_t m_receivedBits = 0xFFFF;
    SequenceNumber m_oldestUnresolved;
    SequenceNumber m_newestApplied;

    Timer m_kbpsSentTimer;
    uint64_t m_bytesSentAtSample = 0;
    Timer m_kbpsReceivedTimer;
    uint64_t m_bytesReceivedAtSample = 0;
    Timer m_sendTimer;
    float m_sendInterval = 0.0f;
    Timer m_lossTimer;
    uint32_t m_lostCount = 0;
    uint32_t m_deliveredCount = 0;
    ExponentialAverage m_rttAverage{20};
    ExponentialAverage m_lossAverage{10};
    uint64_t m_bytesSent = 0;
    uint64_t m_bytesReceived = 0;
    ExponentialAverage m_kbpsSentAverage{10};
    ExponentialAverage m_kbpsReceivedAverage{10};
    std::vector<std::shared_ptr<NetMessage>> m_delivered;
    std::string m_name;
    bool m_failed = false;
    // The lines the peer's packets can provoke at will, each written at
    // first and then at most once per kPeerLogSteps of this connection's
    // updates, by kind.
    enum PeerLine : size_t
    {
        kHostOnlyLine,
        kAckAheadLine,
        kOldPacketLine,
        kUnreadableLine,
        kPeerLines,
    };
    LogThrottle<kPeerLines> m_peerLog{kPeerLogSteps};
    uint32_t m_updates = 0;
};
