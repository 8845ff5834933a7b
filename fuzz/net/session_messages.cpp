// Session and blob messages as a peer sends them. The input is a run of
// message records, each two bytes of length and that many bytes of message
// data (the 8-bit type id, then the fields). Every record is read through the
// registry; blob updates are applied to the receivers of one remote client,
// blob acknowledgements to a sender.
//
// Nothing may read outside its buffer; a refused record gives no message; a
// receiver's data never exceeds 1204 bytes; blob ids stay within 0 to 7.
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "FuzzTarget.h"
#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "net/BlobMessages.h"
#include "net/BlobReceiver.h"
#include "net/BlobSender.h"
#include "net/NetProtocol.h"
#include "net/SessionMessages.h"
#include "support/FuzzCheck.h"

namespace fjfuzz_net_session_messages
{

FJ_FUZZ_TARGET(net_session_messages)
{
    if (size > 1 << 16)
    {
        return 0;
    }
    std::array<std::unique_ptr<BlobReceiver>, 8> receivers;
    BlobSender sender;
    sender.AddRecipient(1);
    size_t at = 0;
    while (at + 2 <= size)
    {
        const size_t length = data[at] | (data[at + 1] << 8);
        at += 2;
        const size_t take = length < size - at ? length : size - at;
        std::unique_ptr<uint8_t[]> record(new uint8_t[take + 1]);
        if (take > 0)
        {
            std::memcpy(record.get(), data + at, take);
        }
        at += take;

        MemoryStream stream(static_cast<const uint8_t*>(record.get()), static_cast<int32_t>(take));
        BitStreamReader reader(stream);
        std::shared_ptr<NetMessage> message = ReadNetMessage(reader);
        if (!message)
        {
            continue;
        }
        if (message->GetTypeId() == BlobUpdateMessage::kTypeId)
        {
            const auto& update = static_cast<const BlobUpdateMessage&>(*message);
            const int32_t blobId = update.GetBlobId();
            fjtest::FuzzCheck(blobId >= 0 && blobId < netprotocol::kBlobCount);
            fjtest::FuzzCheck(update.GetDelta().length >= 0 && update.GetDelta().length < 1204);
            if (!receivers[blobId])
            {
                receivers[blobId] = std::make_unique<BlobReceiver>();
            }
            MemoryStream delta(update.GetDelta().data.data(), update.GetDelta().length);
            BitStreamReader deltaReader(delta);
            receivers[blobId]->Apply(update.GetBase(), update.GetTarget(), deltaReader);
            fjtest::FuzzCheck(receivers[blobId]->GetData().length >= 0 &&
                              receivers[blobId]->GetData().length <= 1204);
        }
        else if (message->GetTypeId() == BlobAckMessage::kTypeId)
        {
            const auto& ack = static_cast<const BlobAckMessage&>(*message);
            for (int32_t blobId = 0; blobId < netprotocol::kBlobCount; ++blobId)
            {
                if (auto version = ack.Get(blobId))
                {
                    sender.OnAck(1, *version);
                }
            }
        }
        else if (message->GetTypeId() == ClientSendAuthenticationTicket::kTypeId)
        {
            const auto& ticket = static_cast<const ClientSendAuthenticationTicket&>(*message);
            fjtest::FuzzCheck(ticket.GetTicket().length >= 0 && ticket.GetTicket().length < 1204);
        }
    }
    return 0;
}

} // namespace fjfuzz_net_session_messages
