// Cost of building and reading data packets, and what a steady session
// stream costs on the wire.
//
// The stream: three machines, each connected to the other two; every 1/60 s
// step each machine queues a 600-byte state blob (unreliable, the newest
// replaces a queued one) and three small reliable messages for each peer.
// Packets leave every 1/30 s, so every packet carries one blob and about six
// messages. The goal is under 256 kbit/s per peer on the wire, counting the
// 28 bytes of lower protocol headers per packet.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "net/DataPacket.h"
#include "net/GameMessages.h"
#include "net/NetProtocol.h"
#include "net/P2PConnection.h"
#include "support/TestClock.h"

using netprotocol::kBlobChannel;

namespace
{

constexpr uint8_t kBlobTypeId = 230;
constexpr int32_t kBlobBytes = 600;
constexpr uint64_t kStepMicroseconds = 16'667;

// Stands in for a full (not delta-coded) state blob: the worst case.
class StateBlobMessage : public NetMessage
{
public:
    StateBlobMessage() : NetMessage(kBlobTypeId) {}
    explicit StateBlobMessage(uint32_t seed) : NetMessage(kBlobTypeId)
    {
        for (int32_t i = 0; i < kBlobBytes; ++i)
        {
            m_bytes[i] = static_cast<uint8_t>(seed * 31u + static_cast<uint32_t>(i) * 7u);
        }
    }
    void Write(BitStreamWriter& writer) const override { writer.WriteBytes(m_bytes, kBlobBytes); }
    bool Read(BitStreamReader& reader) override
    {
        reader.ReadBytes(m_bytes, kBlobBytes);
        return true;
    }

private:
    uint8_t m_bytes[kBlobBytes] = {};
};

void RegisterBlob()
{
    RegisterNetMessageType(kBlobTypeId, [] { return std::make_shared<StateBlobMessage>(); });
}

// What the game queues toward one peer in one step.
void QueueStep(P2PConnection& connection, uint32_t step)
{
    connection.SendMessage(std::make_shared<StateBlobMessage>(step), kBlobChannel);
    connection.SendMessage(std::make_shared<HostSimulationPickedUp>(1, 2, step, 3), 0);
    connection.SendMessage(std::make_shared<ClientSimulationContextActivate>(1, 4, 5), 0);
    connection.SendMessage(std::make_shared<HostUnlockDoor>(step), 1);
}

// One packet with a blob and three reliable messages, built and written.
void BM_EncodePacket(benchmark::State& state)
{
    RegisterBlob();
    fjtest::TestClock clock;
    P2PConnection connection("Bench");
    MemoryStream body(1200);
    uint32_t step = 0;
    int64_t bytes = 0;
    for (auto _ : state)
    {
        QueueStep(connection, step++);
        clock.Advance(2 * kStepMicroseconds);
        std::unique_ptr<DataPacket> packet = connection.PollPacket();
        body.SetPosition(0);
        packet->Write(body);
        bytes += body.GetPosition();
        benchmark::DoNotOptimize(body.GetBuffer());
        // The peer acknowledges everything, so nothing piles up in flight.
        connection.ProcessAcks(packet->GetSequence(), packet->GetSequence(), 0xFFFF);
    }
    state.SetBytesProcessed(bytes);
    state.counters["body_bytes"] = static_cast<double>(bytes) / state.iterations();
}
BENCHMARK(BM_EncodePacket);

// The same packets read from their bytes, received, and their messages
// delivered as events.
void BM_DecodePacket(benchmark::State& state)
{
    RegisterBlob();
    fjtest::TestClock clock;
    constexpr int32_t kPackets = 2048;
    std::vector<std::vector<uint8_t>> bodies;
    {
        P2PConnection sender("Sender");
        for (int32_t i = 0; i < kPackets; ++i)
        {
            QueueStep(sender, static_cast<uint32_t>(i));
            clock.Advance(2 * kStepMicroseconds);
            std::unique_ptr<DataPacket> packet = sender.PollPacket();
            MemoryStream body;
            packet->Write(body);
            bodies.emplace_back(body.GetBuffer(), body.GetBuffer() + body.GetLength());
            sender.ProcessAcks(packet->GetSequence(), packet->GetSequence(), 0xFFFF);
        }
    }
    auto receiver = std::make_unique<P2PConnection>("Receiver");
    std::vector<NetEvent> events;
    size_t next = 0;
    int64_t bytes = 0;
    for (auto _ : state)
    {
        if (next == bodies.size())
        {
            state.PauseTiming();
            receiver = std::make_unique<P2PConnection>("Receiver");
            next = 0;
            state.ResumeTiming();
        }
        const std::vector<uint8_t>& bytesIn = bodies[next++];
        MemoryStream stream(bytesIn.data(), static_cast<int32_t>(bytesIn.size()));
        receiver->ReceivePacket(DataPacket::Read(stream));
        receiver->Update(0);
        events.clear();
        receiver->TakeGameEvents(events);
        receiver->TakeSystemEvents(events);
        benchmark::DoNotOptimize(events.data());
        bytes += static_cast<int64_t>(bytesIn.size());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_DecodePacket);

// Ten simulated seconds of the steady stream on a clean link. Counters, per
// peer connection and direction: kilobits per second on the wire (packet
// bodies plus 28 bytes of headers each), of message data inside the packets,
// and the ratio of the two.
void BM_SteadyStream(benchmark::State& state)
{
    RegisterBlob();
    constexpr int32_t kMachines = 3;
    constexpr int32_t kSteps = 600;
    double wireKbps = 0;
    double payloadKbps = 0;
    for (auto _ : state)
    {
        fjtest::TestClock clock;
        // links[a][b]: machine a's connection to machine b.
        std::unique_ptr<P2PConnection> links[kMachines][kMachines];
        for (int32_t a = 0; a < kMachines; ++a)
        {
            for (int32_t b = 0; b < kMachines; ++b)
            {
                if (a != b)
                {
                    links[a][b] = std::make_unique<P2PConnection>("Peer");
                }
            }
        }
        std::vector<std::vector<uint8_t>> inbox[kMachines][kMachines];
        uint64_t payload = 0;
        std::vector<NetEvent> events;
        for (int32_t step = 0; step < kSteps; ++step)
        {
            clock.Advance(kStepMicroseconds);
            for (int32_t a = 0; a < kMachines; ++a)
            {
                for (int32_t b = 0; b < kMachines; ++b)
                {
                    if (a == b)
                    {
                        continue;
                    }
                    P2PConnection& link = *links[a][b];
                    for (const auto& bytesIn : inbox[a][b])
                    {
                        MemoryStream stream(bytesIn.data(), static_cast<int32_t>(bytesIn.size()));
                        link.ReceivePacket(DataPacket::Read(stream));
                    }
                    inbox[a][b].clear();
                    link.Update(static_cast<uint8_t>(b));
                    events.clear();
                    link.TakeGameEvents(events);
                    link.TakeSystemEvents(events);
                    QueueStep(link, static_cast<uint32_t>(step));
                    if (std::unique_ptr<DataPacket> packet = link.PollPacket())
                    {
                        for (const auto& record : packet->GetMessages())
                        {
                            payload += static_cast<uint64_t>(record->GetLength());
                        }
                        MemoryStream body;
                        packet->Write(body);
                        inbox[b][a].emplace_back(body.GetBuffer(),
                                                 body.GetBuffer() + body.GetLength());
                    }
                }
            }
        }
        uint64_t wire = 0;
        for (int32_t a = 0; a < kMachines; ++a)
        {
            for (int32_t b = 0; b < kMachines; ++b)
            {
                if (a != b)
                {
                    wire += links[a][b]->GetBytesSent();
                }
            }
        }
        const double seconds = kSteps * kStepMicroseconds / 1e6;
        const int32_t connections = kMachines * (kMachines - 1);
        wireKbps = static_cast<double>(wire) * 8 / 1000 / seconds / connections;
        payloadKbps = static_cast<double>(payload) * 8 / 1000 / seconds / connections;
    }
    state.counters["wire_kbps_per_peer"] = wireKbps;
    state.counters["payload_kbps_per_peer"] = payloadKbps;
    state.counters["wire_per_payload"] = wireKbps / payloadKbps;
}
BENCHMARK(BM_SteadyStream)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
