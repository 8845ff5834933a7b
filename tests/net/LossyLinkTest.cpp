// Two connections over a bad link: loss, lag, reordering and duplication,
// on a simulated clock. Reliable channels must deliver every message exactly
// once and in order, also across the wrap of their 16-bit message numbers;
// unreliable channels must deliver only ever-newer messages.
#include "ChannelTestMessages.h"
#include "LinkedConnections.h"
#include "OnlineHub.h"

#include "net/P2PConnectedClient.h"
#include "net/P2PConnection.h"

#include "platform/online/CallbackPump.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace nettest;

// Checks that the counted messages of one channel arrive as 0, 1, 2, ...
class OrderedStream
{
public:
    explicit OrderedStream(int32_t channel) : m_channel(channel) {}

    void Take(const std::vector<NetEvent>& events)
    {
        for (const NetEvent& event : events)
        {
            if (event.message->GetChannel() != m_channel)
                continue;
            const uint32_t number = NumberOf(event.message);
            if (number != m_next)
                ++m_outOfOrder;
            m_next = number + 1;
            ++m_count;
        }
    }

    uint32_t Count() const { return m_count; }
    uint32_t OutOfOrder() const { return m_outOfOrder; }

private:
    int32_t m_channel;
    uint32_t m_next = 0;
    uint32_t m_count = 0;
    uint32_t m_outOfOrder = 0;
};

class LossyLinkTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterCountedMessages(); }

    fjtest::TestClock m_clock;
};

TEST_F(LossyLinkTest, ReliableChannelsDeliverEverythingOnceInOrderAcrossTheWrap)
{
    LinkSettings settings;
    settings.lossPercent = 25;
    settings.lagMinMs = 100;
    settings.lagMaxMs = 250;
    settings.duplicatePercent = 25;
    settings.seed = 42;
    LinkedConnections link(m_clock, settings);

    // Channel 0 carries enough messages to wrap its numbers once, as fast as
    // the link takes them: the sender tops its queue up each step.
    constexpr uint32_t kQueueTarget = 200;
    constexpr uint32_t kTotal = 66000;
    uint32_t sent0 = 0;
    uint32_t sent1 = 0;
    uint32_t sent5 = 0;
    uint32_t sentBack = 0;
    uint32_t unreliableSent = 0;

    OrderedStream channel0(0);
    OrderedStream channel1(1);
    OrderedStream channel5(5);
    OrderedStream back(0);
    uint32_t unreliableReceived = 0;
    uint32_t lastUnreliable = 0;
    bool unreliableWentBack = false;

    auto drain = [&]
    {
        channel0.Take(link.ClientEvents());
        channel1.Take(link.ClientEvents());
        channel5.Take(link.ClientSystemEvents());
        back.Take(link.HostEvents());
        for (const NetEvent& event : link.ClientEvents())
        {
            if (event.message->GetChannel() != 2)
                continue;
            const uint32_t number = NumberOf(event.message);
            if (unreliableReceived > 0 && number <= lastUnreliable)
                unreliableWentBack = true;
            lastUnreliable = number;
            ++unreliableReceived;
        }
        link.ClientEvents().clear();
        link.ClientSystemEvents().clear();
        link.HostEvents().clear();
    };

    while (sent0 < kTotal)
    {
        while (link.Host().GetSendQueueLength() < static_cast<int32_t>(kQueueTarget) &&
               sent0 < kTotal)
            link.Host().SendMessage(std::make_shared<CountedMessage>(sent0++), 0);
        if (sent0 % 48 == 0)
        {
            link.Host().SendMessage(std::make_shared<CountedMessage>(sent1++), 1);
            link.Host().SendMessage(std::make_shared<CountedMessage>(sent5++), 5);
            link.Client().SendMessage(std::make_shared<CountedMessage>(sentBack++), 0);
        }
        link.Host().SendMessage(std::make_shared<CountedMessage>(unreliableSent++), 2);
        link.Step();
        drain();
        ASSERT_FALSE(link.Host().HasFailed());
        ASSERT_FALSE(link.Client().HasFailed());
    }
    for (int32_t step = 0; step < 3000 && channel0.Count() < kTotal; ++step)
    {
        link.Step();
        drain();
    }
    // Let the last stragglers and duplicates arrive too.
    link.Run(120);
    drain();

    EXPECT_EQ(channel0.Count(), kTotal);
    EXPECT_EQ(channel0.OutOfOrder(), 0u);
    EXPECT_EQ(channel1.Count(), sent1);
    EXPECT_EQ(channel1.OutOfOrder(), 0u);
    EXPECT_EQ(channel5.Count(), sent5);
    EXPECT_EQ(channel5.OutOfOrder(), 0u);
    EXPECT_EQ(back.Count(), sentBack);
    EXPECT_EQ(back.OutOfOrder(), 0u);

    // Unreliable: never older, never twice. One is queued every step but a
    // packet leaves every second or third step, so the newest replaces the
    // rest, and a quarter of the packets are lost on top.
    EXPECT_FALSE(unreliableWentBack);
    EXPECT_GT(unreliableReceived, unreliableSent / 8);
    EXPECT_LT(unreliableReceived, unreliableSent / 2);

    // The link really was bad: packets were lost and reliable records resent.
    EXPECT_GT(link.Host().GetPacketLoss(), 5.0f);
    EXPECT_GT(link.Host().GetRoundTripTime(), 0.2f);
    EXPECT_EQ(link.Host().GetSendQueueLength(), 0);
    EXPECT_EQ(link.Host().GetBuilder().GetUnconfirmedCount(), 0u);
}

// Several messages of one type queued before a packet leaves: only the
// newest goes, and the receiver sees ever-newer values.
TEST_F(LossyLinkTest, UnreliableChannelsDeliverTheNewest)
{
    LinkedConnections link(m_clock, {});
    for (uint32_t i = 1; i <= 5; ++i)
        link.Host().SendMessage(std::make_shared<CountedMessage>(i), 2);
    link.Host().SendMessage(std::make_shared<CountedMessage>(100, kOtherCountedTypeId), 2);
    link.Run(3);
    ASSERT_EQ(link.ClientEvents().size(), 2u);
    EXPECT_EQ(NumberOf(link.ClientEvents()[0].message), 5u);
    EXPECT_EQ(NumberOf(link.ClientEvents()[1].message), 100u);
}

// Hostile datagrams reach a live connection: each is refused whole, nothing
// reaches the game, and the connection goes on working.
TEST_F(LossyLinkTest, HostileDatagramsAreRefused)
{
    LinkedConnections link(m_clock, {});
    link.Run(3);

    auto datagram = [](std::initializer_list<uint8_t> bytes)
    {
        PacketBuffer buffer;
        std::copy(bytes.begin(), bytes.end(), buffer.data.begin());
        buffer.length = static_cast<int32_t>(bytes.size());
        return buffer;
    };
    const PacketBuffer hostile[] = {
        datagram({16}),
        datagram({16, 1, 2, 3}),
        datagram({16, 50, 0, 0, 0, 0, 0, 1}),                         // a count without a record
        datagram({16, 50, 0, 0, 0, 0, 0, 1, 1, 0, 0x01, 0x60, 31}),   // channel 6
        datagram({16, 50, 0, 0, 0, 0, 0, 1, 1, 0, 0x4D, 0x04, 31}),   // length 1101
        datagram({16, 50, 0, 0, 0, 0, 0, 1, 1, 0, 0x09, 0x00, 31}),   // length past the body
        datagram({16, 50, 0, 0, 0, 0, 0, 200, 1, 0, 0x01, 0x00, 31}), // count past the body
    };
    for (const PacketBuffer& buffer : hostile)
        link.InjectToClient(buffer);
    link.Step();
    EXPECT_EQ(link.GetInvalidDatagramCount(), static_cast<int32_t>(std::size(hostile)));
    EXPECT_TRUE(link.ClientEvents().empty());

    // A well-formed packet, numbered as the host's next one, with a reliable
    // record far ahead of the window (channel 0) and one of a type without a
    // class (channel 3): neither reaches the game nor stalls its channel.
    const uint16_t next = static_cast<uint16_t>(link.Client().GetLatestReceived().GetValue() + 1);
    PacketBuffer ahead = datagram({16,
                                   static_cast<uint8_t>(next),
                                   static_cast<uint8_t>(next >> 8),
                                   0,
                                   0,
                                   0,
                                   0,
                                   2,
                                   0x00,
                                   0x80,
                                   0x05,
                                   0x00,
                                   220,
                                   0,
                                   0,
                                   0,
                                   9,
                                   0x01,
                                   0x00,
                                   0x01,
                                   0x30,
                                   45});
    link.InjectToClient(ahead);
    link.Step();
    EXPECT_EQ(link.GetInvalidDatagramCount(), static_cast<int32_t>(std::size(hostile)));
    EXPECT_TRUE(link.ClientEvents().empty());

    link.Host().SendMessage(std::make_shared<CountedMessage>(7), 0);
    link.Host().SendMessage(std::make_shared<CountedMessage>(8), 1);
    link.Run(30);
    ASSERT_EQ(link.ClientEvents().size(), 2u);
    EXPECT_EQ(NumberOf(link.ClientEvents()[0].message), 7u);
    EXPECT_EQ(NumberOf(link.ClientEvents()[1].message), 8u);
}

// Two machines over the online stand-in, whose transport loses, duplicates,
// delays and reorders datagrams: every message of the reliable channels
// arrives exactly once and in order, each way, through the whole stack
// (frames, scrambler, handshake, tickets, channels). Time is the test clock.
class OnlineLinkSoakTest : public OnlineHub
{
protected:
    void SetUp() override { RegisterCountedMessages(); }

    // One side's sending and what the other side received from it.
    struct Direction
    {
        Direction(P2PConnectionManagerSteam* sender, P2PConnectionManagerSteam* receiver)
            : from(sender), to(receiver)
        {
        }

        P2PConnectionManagerSteam* from;
        P2PConnectionManagerSteam* to;
        uint32_t sent[2] = {};
        OrderedStream received[2] = {OrderedStream(0), OrderedStream(1)};
        std::vector<NetEvent> events;

        uint8_t ToId() const { return to->GetLocalClientId(); }
        uint32_t Received() const { return received[0].Count() + received[1].Count(); }
    };

    // Keeps the sender's queue topped up while it has messages left.
    static void TopUp(Direction& d, uint32_t perChannel)
    {
        P2PConnectedClient* peer = d.from->FindClientById(d.ToId());
        P2PConnection* connection = peer ? peer->GetConnection() : nullptr;
        if (!connection || connection->GetSendQueueLength() > 200)
            return;
        for (int32_t channel = 0; channel < 2; ++channel)
            for (int32_t i = 0; i < 40 && d.sent[channel] < perChannel; ++i)
                d.from->SendMessage(d.ToId(), std::make_shared<CountedMessage>(d.sent[channel]++),
                                    channel);
    }

    // Takes the receiver's events; counts the messages from the sender.
    static void Drain(Direction& d, uint8_t fromId)
    {
        d.events.clear();
        d.to->PollEvents(d.events);
        for (const NetEvent& event : d.events)
        {
            if (event.type != NetEventType::MessageReceived || !event.message ||
                event.message->GetTypeId() != kCountedTypeId)
                continue;
            EXPECT_EQ(event.clientId, fromId);
            std::vector<NetEvent> one{event};
            d.received[event.message->GetChannel() == 0 ? 0 : 1].Take(one);
        }
    }

    void Frame()
    {
        clock.Advance(16'667);
        online::Hub::RunCallbacks();
        for (P2PConnectionManagerSteam* manager : managers)
            manager->Update();
    }
};

TEST_F(OnlineLinkSoakTest, ReliableChannelsDeliverEveryMessageOnceInOrderEachWay)
{
    online::PacketFaults faults;
    faults.lossRate = 0.25f;
    faults.lagMicroseconds = 250'000;
    faults.duplicateRate = 0.25f;
    faults.jitterMicroseconds = 100'000;
    faults.seed = 5;
    hub->SetPacketFaults(faults);

    auto host = Make(*a, Mode(ConnectionSettings::kPublic), "Host");
    ASSERT_TRUE(RunUntil([&] { return host->GetState() == IConnectionManager::InLobby; }));
    auto client = Make(*b, Mode(ConnectionSettings::kPublic), "Client");
    ASSERT_TRUE(RunUntil(
        [&]
        {
            const uint8_t id = client->GetLocalClientId();
            return id != 255 && host->FindClientById(id) && client->FindClientById(0);
        }));

    constexpr uint32_t kEachWay = 10'000;
    constexpr uint32_t kPerChannel = kEachWay / 2;
    Direction down{host.get(), client.get()};
    Direction up{client.get(), host.get()};
    const uint8_t clientId = client->GetLocalClientId();
    for (int frame = 0;
         frame < 60 * 300 && (down.Received() < kEachWay || up.Received() < kEachWay); ++frame)
    {
        TopUp(down, kPerChannel);
        TopUp(up, kPerChannel);
        Frame();
        Drain(down, 0);
        Drain(up, clientId);
        ASSERT_FALSE(host->IsDisconnected());
        ASSERT_FALSE(client->IsDisconnected());
    }
    // Late duplicates must not deliver anything twice.
    for (int i = 0; i < 60 * 2; ++i)
    {
        Frame();
        Drain(down, 0);
        Drain(up, clientId);
    }

    for (Direction* d : {&down, &up})
    {
        SCOPED_TRACE(d == &down ? "host to client" : "client to host");
        for (int32_t channel = 0; channel < 2; ++channel)
        {
            EXPECT_EQ(d->sent[channel], kPerChannel);
            EXPECT_EQ(d->received[channel].Count(), kPerChannel);
            EXPECT_EQ(d->received[channel].OutOfOrder(), 0u);
        }
    }
    // The link really was that bad.
    EXPECT_GT(hub->GetTransport().GetLostCount(), hub->GetTransport().GetSentCount() / 5);
    EXPECT_GT(hub->GetTransport().GetDuplicatedCount(), hub->GetTransport().GetSentCount() / 8);
    ConnectionStats stats;
    ASSERT_TRUE(host->GetConnectionStats(clientId, stats));
    EXPECT_GT(stats.packetLoss, 10.0f);
    EXPECT_EQ(host->GetError(), 0);
    EXPECT_EQ(client->GetError(), 0);
}

} // namespace
