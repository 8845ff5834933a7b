#include "net/MessagePacket.h"

#include <cstring>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "net/NetMessage.h"
#include "net/NetProtocol.h"

using netprotocol::kChannelCount;

namespace
{
constexpr int32_t kChannelShift = 12;
constexpr uint16_t kLengthMask = 0xFFF;
} // namespace

MessagePacket::MessagePacket(const NetMessage& message) : m_typeId(message.GetType())
{
    // Serialise into a stream of its own so that an over-long message can
    // never write past the record's data.
    MemoryStream stream;
    {
        BitStreamWriter writer(stream);
        WriteNetMessage(message, writer);
        writer.Flush();
    }
    const int32_t length = stream.GetLength();
    if (length > kMaxDataLength)
    {
        m_oversized = true;
        return;
    }
    std::memcpy(m_data.data(), stream.GetBuffer(), static_cast<size_t>(length));
    m_length = length;
}

void MessagePacket::Write(BinaryWriter& writer) const
{
    m_sequence.Write(writer);
    writer.WriteUInt16(static_cast<uint16_t>((m_channel << kChannelShift) | m_length));
    writer.WriteBytes(m_data.data(), m_length);
}

std::shared_ptr<MessagePacket> MessagePacket::Read(BinaryReader& reader, int32_t bytesLeft)
{
    if (bytesLeft < kHeaderSize)
    {
        return nullptr;
    }
    auto record = std::make_shared<MessagePacket>();
    record->m_sequence.Read(reader);
    const uint16_t field = reader.ReadUInt16();
    const int32_t channel = field >> kChannelShift;
    const int32_t length = field & kLengthMask;
    if (channel >= kChannelCount || length > kMaxDataLength || length > bytesLeft - kHeaderSize)
    {
        return nullptr;
    }
    record->m_channel = channel;
    record->m_length = length;
    reader.ReadBytes(record->m_data.data(), length);
    if (reader.Failed())
    {
        return nullptr;
    }
    return record;
}

std::shared_ptr<NetMessage> MessagePacket::ToNetMessage(int32_t channel) const
{
    // Only the record's own bytes: a message cut short fails its read and is
    // refused, instead of taking the zeros after it for its missing fields.
    MemoryStream stream(m_data.data(), m_length);
    BitStreamReader reader(stream);
    std::shared_ptr<NetMessage> message = ReadNetMessage(reader);
    if (message)
    {
        message->SetChannel(channel);
    }
    return message;
}
