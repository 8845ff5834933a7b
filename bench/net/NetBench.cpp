// Cost of building and reading data packets, and what a steady session
// stream costs on the wire.
//
// The stream: three machines, each connected to the other two; every 1/60 s
// step each machine queues a 600-byte state blob (unreliable, the newest
// replaces a queued one) and three small reliable messages for each peer:
// machine 0, the host, host messages (which a peer takes only from client
// 0), the others client messages. Packets leave every 1/30 s, so every
// packet carries one blob and about six messages. The goal is under
// 256 kbit/s per peer on the wire, counting the 28 bytes of lower protocol
// headers per packet.
//
// Each benchmark checks its scene and stops on a wrong one: the packets
// built hold the blob and the three messages, every packet reads back and
// hands over what it carried, and in the stream every machine had from each
// other the blobs and every reliable message of the sender's kind (bar the
// last few steps' still on their way), nothing else, and no connection
// failed.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchmarkRun.h"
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

// What the game queues toward one peer in one step: the host sends host
// messages (a peer takes those only from client 0), a client its own.
void QueueStep(P2PConnection& connection, uint32_t step, bool host = true)
{
    connection.SendMessage(std::make_shared<StateBlobMessage>(step), kBlobChannel);
    if (host)
    {
        connection.SendMessage(std::make_shared<HostSimulationPickedUp>(1, 2, step, 3), 0);
        connection.SendMessage(std::make_shared<ClientSimulationContextActivate>(1, 4, 5), 0);
        connection.SendMessage(std::make_shared<HostUnlockDoor>(step), 1);
    }
    else
    {
        connection.SendMessage(std::make_shared<ClientSimulationContextUnlock>(1, 2, 3), 0);
        connection.SendMessage(std::make_shared<ClientSimulationContextActivate>(1, 4, 5), 0);
        connection.SendMessage(std::make_shared<ClientAwardKill>(static_cast<int32_t>(step % 3)),
                               1);
    }
}

// The reliable types QueueStep sends, host's or client's.
std::vector<uint8_t> ReliableTypes(bool host)
{
    if (host)
    {
        return {HostSimulationPickedUp::kTypeId, ClientSimulationContextActivate::kTypeId,
                HostUnlockDoor::kTypeId};
    }
    return {ClientSimulationContextUnlock::kTypeId, ClientSimulationContextActivate::kTypeId,
            ClientAwardKill::kTypeId};
}

// What a receiver was handed: messages by type, and anything else.
struct Delivered
{
    std::map<uint8_t, int64_t> messages;
    int64_t otherEvents = 0;

    void Add(const std::vector<NetEvent>& events)
    {
        for (const NetEvent& event : events)
        {
            if (event.type == NetEventType::MessageReceived && event.message)
            {
                ++messages[event.message->GetTypeId()];
            }
            else
            {
                ++otherEvents;
            }
        }
    }
    int64_t Count(uint8_t type) const
    {
        const auto it = messages.find(type);
        return it == messages.end() ? 0 : it->second;
    }
    // Empty when the blobs and every reliable message of the sender's kind
    // arrived within [least, most] each, and nothing else did.
    std::string Check(bool host, int64_t leastBlobs, int64_t least, int64_t most) const
    {
        const std::vector<uint8_t> reliable = ReliableTypes(host);
        if (Count(kBlobTypeId) < leastBlobs)
        {
            return "blobs delivered: " + std::to_string(Count(kBlobTypeId)) + " of at least " +
                   std::to_string(leastBlobs);
        }
        for (const uint8_t type : reliable)
        {
            if (Count(type) < least || Count(type) > most)
            {
                return std::string("messages of ") + NetMessageTypeName(type) +
                       " delivered: " + std::to_string(Count(type)) + ", not " +
                       std::to_string(least) + " to " + std::to_string(most);
            }
        }
        for (const auto& [type, count] : messages)
        {
            if (type != kBlobTypeId &&
                std::find(reliable.begin(), reliable.end(), type) == reliable.end())
            {
                return "a message nobody sent arrived: type " + std::to_string(type);
            }
        }
        if (otherEvents != 0)
        {
            return std::to_string(otherEvents) + " events that are not messages";
        }
        return {};
    }
};

// Empty when the packet holds the blob and the three reliable messages.
std::string CheckPacket(const DataPacket* packet)
{
    if (packet == nullptr)
    {
        return "no packet left the connection";
    }
    int32_t blobs = 0;
    for (const auto& record : packet->GetMessages())
    {
        blobs += record->GetTypeId() == kBlobTypeId ? 1 : 0;
    }
    if (blobs != 1 || packet->GetMessages().size() != 4)
    {
        return "the packet holds " + std::to_string(packet->GetMessages().size()) +
               " records and " + std::to_string(blobs) + " blobs, not the blob and 3 messages";
    }
    return {};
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
    {
        QueueStep(connection, step++);
        clock.Advance(2 * kStepMicroseconds);
        std::unique_ptr<DataPacket> packet = connection.PollPacket();
        const std::string fault = CheckPacket(packet.get());
        if (!fault.empty())
        {
            state.SkipWithError(fault.c_str());
            return;
        }
        connection.ProcessAcks(packet->GetSequence(), packet->GetSequence(), 0xFFFF);
    }
    for (auto _ : state)
    {
        QueueStep(connection, step++);
        clock.Advance(2 * kStepMicroseconds);
        std::unique_ptr<DataPacket> packet = connection.PollPacket();
        if (!packet)
        {
            state.SkipWithError("no packet left the connection");
            break;
        }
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
            const std::string fault = CheckPacket(packet.get());
            if (!fault.empty())
            {
                state.SkipWithError(fault.c_str());
                return;
            }
            MemoryStream body;
            packet->Write(body);
            bodies.emplace_back(body.GetBuffer(), body.GetBuffer() + body.GetLength());
            sender.ProcessAcks(packet->GetSequence(), packet->GetSequence(), 0xFFFF);
        }
    }
    std::vector<NetEvent> events;
    // Every packet reads back and hands over its blob and its messages, in a
    // pass before timing.
    {
        P2PConnection check("Check");
        Delivered delivered;
        for (const std::vector<uint8_t>& bytesIn : bodies)
        {
            MemoryStream stream(bytesIn.data(), static_cast<int32_t>(bytesIn.size()));
            std::unique_ptr<DataPacket> packet = DataPacket::Read(stream);
            if (!packet)
            {
                state.SkipWithError("a packet's bytes do not read back");
                return;
            }
            check.ReceivePacket(std::move(packet));
            check.Update(0);
            events.clear();
            check.TakeGameEvents(events);
            check.TakeSystemEvents(events);
            delivered.Add(events);
        }
        const std::string fault = delivered.Check(true, kPackets, kPackets, kPackets);
        if (!fault.empty())
        {
            state.SkipWithError(fault.c_str());
            return;
        }
    }
    auto receiver = std::make_unique<P2PConnection>("Receiver");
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
        std::unique_ptr<DataPacket> packet = DataPacket::Read(stream);
        if (!packet)
        {
            state.SkipWithError("a packet's bytes do not read back");
            break;
        }
        receiver->ReceivePacket(std::move(packet));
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
    constexpr int32_t kLateSteps = 4;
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
        Delivered delivered[kMachines][kMachines];
        uint64_t payload = 0;
        int64_t unreadable = 0;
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
                        if (std::unique_ptr<DataPacket> packet = DataPacket::Read(stream))
                        {
                            link.ReceivePacket(std::move(packet));
                        }
                        else
                        {
                            ++unreadable;
                        }
                    }
                    inbox[a][b].clear();
                    link.Update(static_cast<uint8_t>(b));
                    events.clear();
                    link.TakeGameEvents(events);
                    link.TakeSystemEvents(events);
                    delivered[a][b].Add(events);
                    QueueStep(link, static_cast<uint32_t>(step), a == 0);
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
        // Every machine had from every other the blob of nearly every packet
        // (one goes every second step, the newest replacing a queued one) and
        // every reliable message of its kind, bar the last few steps' still
        // on their way.
        std::string fault;
        if (unreadable != 0)
        {
            fault = std::to_string(unreadable) + " packets did not read back";
        }
        for (int32_t a = 0; a < kMachines && fault.empty(); ++a)
        {
            for (int32_t b = 0; b < kMachines && fault.empty(); ++b)
            {
                if (a == b)
                {
                    continue;
                }
                if (links[a][b]->HasFailed())
                {
                    fault = "a connection failed";
                    break;
                }
                fault = delivered[a][b].Check(b == 0, kSteps / 2 - kLateSteps, kSteps - kLateSteps,
                                              kSteps);
                if (!fault.empty())
                {
                    fault = "machine " + std::to_string(a) + " from " + std::to_string(b) + ": " +
                            fault;
                }
            }
        }
        if (!fault.empty())
        {
            state.SkipWithError(fault.c_str());
            return;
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

int main(int argc, char** argv)
{
    return fjbench::RunBenchmarks(argc, argv);
}
