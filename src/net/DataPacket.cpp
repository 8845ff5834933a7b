/*
 * Builds and parses the body of one data packet. A sender makes a packet with a sequence, fills it
 * through TryAdd until a record is refused, sets the acknowledgement fields and calls Write. Read
 * takes the fields back in the same order and returns a packet only when every announced record
 * was read. Both sides depend on m_size, which starts at the header size when sending.
 */
#include "net/DataPacket.h"

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/Stream.h"

DataPacket::DataPacket(SequenceNumber sequence) : m_sequence(sequence), m_size(kHeaderSize) {}

std::unique_ptr<DataPacket> DataPacket::DataPacketIncoming()
{
    return std::unique_ptr<DataPacket>(new DataPacket());
}

bool DataPacket::TryAdd(std::shared_ptr<MessagePacket> message)
{
    if (static_cast<int32_t>(m_messages.size()) >= kMaxRecords)
    {
        return false;
    }
    const uint32_t wireSize = static_cast<uint32_t>(message->GetWireSize());
    // The bound is exclusive: at m_size 1190 a 9-byte record makes 1199 and fits, while a 10-byte
    // record makes 1200 and is refused.
    if (m_size + wireSize >= kSizeLimit)
    {
        return false;
    }
    m_messages.push_back(std::move(message));
    m_size += wireSize;
    return true;
}

void DataPacket::Write(Stream& stream) const
{
    BinaryWriter writer(stream);
    m_sequence.Write(writer);
    m_ack.Write(writer);
    writer.WriteUInt16(m_ackBits);
    // TryAdd's limit of 255 records keeps this count within one byte.
    writer.WriteByte(static_cast<uint8_t>(m_messages.size()));
    for (const auto& message : m_messages)
    {
        message->Write(writer);
    }
}

std::unique_ptr<DataPacket> DataPacket::Read(Stream& stream)
{
    const int32_t start = stream.GetPosition();
    const int32_t bodySize = stream.GetLength() - start;
    if (bodySize < kHeaderSize)
    {
        return nullptr;
    }

    std::unique_ptr<DataPacket> packet = DataPacketIncoming();
    packet->m_size = static_cast<uint32_t>(bodySize);
    BinaryReader reader(stream);
    packet->m_sequence.Read(reader);
    packet->m_ack.Read(reader);
    packet->m_ackBits = reader.ReadUInt16();
    const int32_t count = reader.ReadByte();

    // Every record takes at least its 4-byte header.
    int32_t bytesLeft = bodySize - kHeaderSize;
    // Checked before the reserve and the loop: a 27-byte body leaves 20 bytes for records, so a
    // count of 6, needing at least 24, is refused here.
    if (reader.Failed() || count < 0 || count * MessagePacket::kHeaderSize > bytesLeft)
    {
        return nullptr;
    }
    packet->m_messages.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        std::shared_ptr<MessagePacket> record = MessagePacket::Read(reader, bytesLeft);
        if (!record)
        {
            return nullptr;
        }
        // The next record may use only what this one left over.
        bytesLeft -= record->GetWireSize();
        packet->m_messages.push_back(std::move(record));
    }
    return packet;
}
