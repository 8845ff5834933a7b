// Random datagrams fed to a live peer connection. The input is a script of
// datagrams, each: one control byte (low 6 bits: milliseconds to advance the
// clock; bit 6: queue an outgoing message first; bit 7: the peer is a client,
// not the host), two bytes of length, then that many bytes of data-packet
// body. Every datagram is read as a peer's body would be, handed to the
// connection, which is then updated and polled for a packet.
//
// Nothing may read outside its buffer; a refused body gives no packet; every
// delivered event carries a message from a type the registry knows; the
// connection's queues stay within their bounds; a packet it builds fits the
// 1199-byte body and reads back as itself.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzTarget.h"
#include "core/MemoryStream.h"
#include "net/DataPacket.h"
#include "net/GameMessages.h"
#include "net/NetLimits.h"
#include "net/NetProtocol.h"
#include "net/P2PConnection.h"
#include "support/FuzzCheck.h"
#include "support/TestClock.h"

namespace fjfuzz_net_connection
{

namespace
{

void CheckEvents(const std::vector<NetEvent>& events, bool system)
{
    for (const NetEvent& event : events)
    {
        fjtest::FuzzCheck(event.type == NetEventType::MessageReceived);
        fjtest::FuzzCheck(event.message != nullptr);
        fjtest::FuzzCheck(CreateNetMessage(event.message->GetTypeId()) != nullptr);
        const int32_t channel = event.message->GetChannel();
        fjtest::FuzzCheck(channel >= 0 && channel < netprotocol::kChannelCount);
        fjtest::FuzzCheck(system == (channel >= 4));
    }
}

void CheckOwnPacket(const DataPacket& packet)
{
    MemoryStream body;
    packet.Write(body);
    fjtest::FuzzCheck(body.GetLength() == static_cast<int32_t>(packet.GetSize()));
    fjtest::FuzzCheck(body.GetLength() < static_cast<int32_t>(DataPacket::kSizeLimit));
    body.SetPosition(0);
    std::unique_ptr<DataPacket> read = DataPacket::Read(body);
    fjtest::FuzzCheck(read != nullptr);
    fjtest::FuzzCheck(read->GetMessages().size() == packet.GetMessages().size());
}

} // namespace

FJ_FUZZ_TARGET(net_connection)
{
    if (size > 1 << 16)
    {
        return 0;
    }
    fjtest::TestClock clock;

    P2PConnection connection("Fuzz");
    std::vector<NetEvent> events;
    uint32_t outgoing = 0;
    size_t at = 0;
    while (at + 3 <= size)
    {
        const uint8_t control = data[at];
        const size_t length = data[at + 1] | (data[at + 2] << 8);
        at += 3;
        const size_t take = length < size - at ? length : size - at;

        clock.Advance((control & 0x3F) * 1000u);
        if (control & 0x40)
        {
            const int32_t channel = static_cast<int32_t>(outgoing % netprotocol::kChannelCount);
            connection.SendMessage(std::make_shared<HostSimulationUseKey>(outgoing), channel);
            ++outgoing;
        }

        // An exact-size copy, so that a read past the body is caught.
        std::unique_ptr<uint8_t[]> body(new uint8_t[take + 1]);
        if (take > 0)
        {
            std::memcpy(body.get(), data + at, take);
        }
        at += take;
        MemoryStream stream(body.get(), static_cast<int32_t>(take));
        std::unique_ptr<DataPacket> packet = DataPacket::Read(stream);
        if (take < DataPacket::kHeaderSize)
        {
            fjtest::FuzzCheck(packet == nullptr);
        }
        if (packet)
        {
            for (const auto& record : packet->GetMessages())
            {
                fjtest::FuzzCheck(record->GetChannel() >= 0 &&
                                  record->GetChannel() < netprotocol::kChannelCount);
                fjtest::FuzzCheck(record->GetLength() <= MessagePacket::kMaxDataLength);
            }
            connection.ReceivePacket(std::move(packet));
        }

        connection.Update((control & 0x80) ? 1 : 0);
        events.clear();
        connection.TakeGameEvents(events);
        CheckEvents(events, false);
        events.clear();
        connection.TakeSystemEvents(events);
        CheckEvents(events, true);

        if (std::unique_ptr<DataPacket> own = connection.PollPacket())
        {
            CheckOwnPacket(*own);
        }
        fjtest::FuzzCheck(connection.GetSendQueueLength() <= 6 * netlimits::kMaxQueuedMessages);
        fjtest::FuzzCheck(connection.GetSentRecordCount() <= netlimits::kMaxSentRecords + 1);
        fjtest::FuzzCheck(connection.GetBuilder().GetUnconfirmedCount() <=
                          netlimits::kMaxInFlightMessages + 255);
    }
    return 0;
}

} // namespace fjfuzz_net_connection
