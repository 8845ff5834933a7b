// The socket thread against a scripted platform. The platform signals the
// end of every read pass; tests wait on that with a bounded wait, never a
// fixed sleep.
#include "net/SocketThread.h"

#include <deque>
#include <mutex>

#include <gtest/gtest.h>

#include "core/Scrambler.h"
#include "core/Thread.h"

namespace
{

// Stands in for the packet platform on both sides of the thread boundary: the test fills the inbox
// with Queue, the socket thread drains it through IsPacketAvailable and ReadPacket, and what that
// thread sends collects in `sent`. Each of these calls takes the mutex itself, so none may be made
// by a thread that already holds it.
class ScriptedPlatform : public PeerPacketPlatform
{
public:
    struct Datagram
    {
        std::vector<uint8_t> bytes;
        PeerId peer;
    };

    void Queue(std::vector<uint8_t> bytes, PeerId from)
    {
        std::lock_guard<std::mutex> lock(mutex);
        inbox.push_back({std::move(bytes), from});
    }

    bool IsPacketAvailable(uint32_t& size) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (inbox.empty())
        {
            // Only a check that finds the inbox empty signals. A pass that stops at its read limit
            // with packets still queued raises nothing, so a wait on this event also waits for the
            // inbox to drain.
            passEnded.Signal();
            readsInPass = 0;
            return false;
        }
        size = static_cast<uint32_t>(inbox.front().bytes.size());
        return true;
    }
    bool ReadPacket(void* buffer, uint32_t capacity, uint32_t& size, PeerId& sender) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A datagram too large for the buffer stays at the front, so the caller must come back
        // with enough room before it can reach the ones behind it.
        if (inbox.empty() || inbox.front().bytes.size() > capacity)
        {
            return false;
        }
        size = static_cast<uint32_t>(inbox.front().bytes.size());
        std::copy(inbox.front().bytes.begin(), inbox.front().bytes.end(),
                  static_cast<uint8_t*>(buffer));
        sender = inbox.front().peer;
        inbox.pop_front();
        maxReadsInPass = std::max(maxReadsInPass, ++readsInPass);
        return true;
    }
    bool SendPacket(const PeerId& peer, const void* bytes, uint32_t size) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto* begin = static_cast<const uint8_t*>(bytes);
        sent.push_back({std::vector<uint8_t>(begin, begin + size), peer});
        return true;
    }

    // Waits until `passes` more read passes have ended (bounded).
    bool WaitPasses(int passes)
    {
        for (int i = 0; i < passes; ++i)
        {
            // The limit applies to each wait, so a stuck thread fails the test instead of hanging
            // it.
            if (!passEnded.Wait(5000))
            {
                return false;
            }
        }
        return true;
    }

    // Guards the inbox, the sent list and the read counters. Tests take it before they look at
    // `sent`.
    std::mutex mutex;
    std::deque<Datagram> inbox;
    std::vector<Datagram> sent;
    WaitEvent passEnded;
    int readsInPass = 0;
    int maxReadsInPass = 0;
};

std::vector<uint8_t> Scrambled(const Scrambler& scrambler, std::vector<uint8_t> bytes)
{
    scrambler.Apply(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
}

TEST(SocketThreadTest, MovesPacketsBothWaysScrambledAndInOrder)
{
    ScriptedPlatform platform;
    Scrambler scrambler("Build 1.2");
    SocketThread socket(platform, scrambler);
    const PeerId alice(11, 0x01100001u);
    platform.Queue(Scrambled(scrambler, {1, 2, 3}), alice);
    // One byte over the 1204 that the next packet shows to be accepted. It is left unscrambled
    // because it must never come out.
    platform.Queue(std::vector<uint8_t>(1205, 7), alice);
    platform.Queue(Scrambled(scrambler, std::vector<uint8_t>(1204, 9)), alice);

    // Start clears the socket's own queues, so packets to send must be queued after it. The
    // platform's inbox is separate and can be filled beforehand.
    socket.Start();
    PacketBuffer empty;
    PacketBuffer out;
    out.length = 4;
    out.data = {5, 6, 7, 8};
    socket.SendPacket(empty, alice);
    socket.SendPacket(out, alice);
    ASSERT_TRUE(platform.WaitPasses(3));

    PacketBuffer packet;
    PeerId from;
    ASSERT_TRUE(socket.ReceivePacket(packet, from));
    EXPECT_EQ(packet.length, 3);
    EXPECT_EQ(packet.data[2], 3);
    EXPECT_EQ(from, alice);
    ASSERT_TRUE(socket.ReceivePacket(packet, from));
    EXPECT_EQ(packet.length, 1204);
    EXPECT_EQ(packet.data[1203], 9);
    // Nothing is left after two packets, so the datagram of 1205 bytes was dropped whole, not cut
    // to fit.
    EXPECT_FALSE(socket.ReceivePacket(packet, from));
    socket.Stop();

    std::lock_guard<std::mutex> lock(platform.mutex);
    // One send for two calls: the empty packet never reached the platform.
    ASSERT_EQ(platform.sent.size(), 1u);
    EXPECT_EQ(platform.sent[0].bytes, Scrambled(scrambler, {5, 6, 7, 8}));
    // The queued entry itself stays plain.
    EXPECT_EQ(out.data[0], 5);
}

TEST(SocketThreadTest, FloodIsReadInBoundedPassesIntoABoundedQueue)
{
    ScriptedPlatform platform;
    Scrambler scrambler("Build 1.2");
    SocketThread socket(platform, scrambler);
    const PeerId flooder(12, 0x01100001u);
    const size_t floodSize = SocketThread::kMaxIncoming + 600;
    for (size_t i = 0; i < floodSize; ++i)
    {
        platform.Queue({static_cast<uint8_t>(i)}, flooder);
    }
    std::vector<QueuedPacket> batch;
    // Called on the test's own thread before Start, so the pass limit can be checked exactly. The
    // packets it takes end in `batch` and never enter the incoming queue.
    socket.ReadPass(batch);
    EXPECT_EQ(batch.size(), static_cast<size_t>(SocketThread::kMaxReadsPerPass));
    EXPECT_EQ(batch[1].packet.length, 1);

    socket.Start();
    ASSERT_TRUE(platform.WaitPasses(2));
    socket.Stop();
    size_t received = 0;
    PacketBuffer packet;
    PeerId from;
    while (socket.ReceivePacket(packet, from))
    {
        ++received;
    }
    EXPECT_EQ(received, SocketThread::kMaxIncoming);
    // The direct pass removed kMaxReadsPerPass packets and the queue kept kMaxIncoming, so 600 -
    // kMaxReadsPerPass of the flood must be counted as dropped.
    EXPECT_EQ(socket.GetDroppedIncoming(),
              floodSize - SocketThread::kMaxReadsPerPass - SocketThread::kMaxIncoming);
}

TEST(SocketThreadTest, StartEmptiesTheQueuesOfTheLastLobby)
{
    ScriptedPlatform platform;
    Scrambler scrambler("Build 1.2");
    SocketThread socket(platform, scrambler);
    PacketBuffer stale;
    // A length above zero matters: an empty packet would go unsent anyway and the test would prove
    // nothing.
    stale.length = 2;
    socket.SendPacket(stale, PeerId(1, 0x01100001u));
    socket.Start();
    ASSERT_TRUE(platform.WaitPasses(2));
    socket.Stop();
    std::lock_guard<std::mutex> lock(platform.mutex);
    EXPECT_TRUE(platform.sent.empty());
}

} // namespace
