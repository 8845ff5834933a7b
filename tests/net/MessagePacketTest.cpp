/*
 * Checks how a message becomes a packet record, how that record is laid out on the wire and how it
 * turns back into a message. A record is built from a message, given a channel and a sequence
 * number, written into a MemoryStream and read back with MessagePacket::Read; ToNetMessage then
 * decodes its data bytes. The other tests hold the size limit and two cases where decoding yields
 * null: data too short for its type, and an unknown type id.
 */
#include "net/MessagePacket.h"

#include <vector>

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "net/GameMessages.h"
#include "net/NetProtocol.h"

namespace
{

// A message of any size, for the record's data limit.
class BlobMessage : public NetMessage
{
public:
    static constexpr uint8_t kTypeId = 210;
    explicit BlobMessage(int32_t bytes = 0) : NetMessage(kTypeId), m_bytes(bytes) {}
    void Write(BitStreamWriter& writer) const override
    {
        // The values wrap at 256, which does no harm: the tests look only at how many bytes there
        // are, and the type byte adds one more.
        for (int32_t i = 0; i < m_bytes; ++i)
        {
            writer.WriteUInt8(static_cast<uint8_t>(i), 8);
        }
    }

private:
    int32_t m_bytes;
};

TEST(MessagePacketTest, SerialisesTheMessageOnce)
{
    auto message = std::make_shared<HostSimulationUseKey>(0x1234);
    MessagePacket record(*message);
    EXPECT_EQ(record.GetLength(), 3);
    // The wire form adds four bytes to the data, two for the sequence number and two shared by
    // length and channel, so 3 + 4 = 7.
    EXPECT_EQ(record.GetWireSize(), 7);
    EXPECT_EQ(record.GetTypeId(), 59);
    EXPECT_EQ(record.GetChannel(), netprotocol::kNoChannel);
    EXPECT_EQ(record.GetData()[0], 59);
    EXPECT_EQ(record.GetData()[1], 0x12);
    EXPECT_EQ(record.GetData()[2], 0x34);
    // Later changes to the message do not reach the record.
    *message = HostSimulationUseKey(0x5678);
    EXPECT_EQ(record.GetData()[1], 0x12);
}

TEST(MessagePacketTest, WireFormAndReadBack)
{
    MessagePacket record(ClientAwardKill(1)); // 8 + 2 bits: 2 bytes... then padded
    record.SetChannel(5);
    record.SetSequence(SequenceNumber(0x0102));
    MemoryStream stream;
    {
        BinaryWriter writer(stream);
        record.Write(writer);
    }
    // Sequence 0x0102 goes out low byte first. The next two bytes are 0x5002, also low byte first:
    // length 2 in the low bits, channel 5 from bit 12 up. Then come type id 55 and player index 1
    // as two bits, filled from the top: 01 and six zero bits make 0x40.
    const std::vector<uint8_t> expected = {0x02, 0x01, 0x02, 0x50, 55, 0x40};
    ASSERT_EQ(stream.GetLength(), 6);
    EXPECT_EQ(std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + 6), expected);

    stream.SetPosition(0);
    BinaryReader reader(stream);
    auto read = MessagePacket::Read(reader, 6);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetSequence().GetValue(), 0x0102);
    EXPECT_EQ(read->GetChannel(), 5);
    EXPECT_EQ(read->GetLength(), 2);
    EXPECT_EQ(read->GetTypeId(), 0); // not carried on the wire

    auto message = std::dynamic_pointer_cast<ClientAwardKill>(read->ToNetMessage(5));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetPlayerIndex(), 1);
    EXPECT_EQ(message->GetChannel(), 5);
}

TEST(MessagePacketTest, ChannelFieldLayout)
{
    MessagePacket record(BlobMessage(2)); // type byte + 2 = 3 bytes
    record.SetChannel(5);
    MemoryStream stream;
    {
        BinaryWriter writer(stream);
        record.Write(writer);
    }
    EXPECT_EQ(stream.GetBuffer()[2] | (stream.GetBuffer()[3] << 8), 0x5003);
}

TEST(MessagePacketTest, LargestMessageFitsAndLargerIsRefused)
{
    // The type byte counts towards the limit, so the largest body is one byte less than
    // kMaxDataLength.
    const BlobMessage largestMessage(MessagePacket::kMaxDataLength - 1);
    MessagePacket largest(largestMessage);
    EXPECT_FALSE(largest.IsOversized());
    EXPECT_EQ(largest.GetLength(), MessagePacket::kMaxDataLength);

    const BlobMessage tooLargeMessage(MessagePacket::kMaxDataLength);
    MessagePacket tooLarge(tooLargeMessage);
    // An oversized record keeps no data at all rather than a cut-off message, so its length is 0.
    EXPECT_TRUE(tooLarge.IsOversized());
    EXPECT_EQ(tooLarge.GetLength(), 0);
}

// A record whose message would read more bits than were written is refused:
// the bytes after its length are not its own.
TEST(MessagePacketTest, ShortDataIsRefused)
{
    const std::vector<uint8_t> wire = {0x01, 0x00, 0x01, 0x00, 54}; // length 1: type id only
    MemoryStream stream(wire.data(), static_cast<int32_t>(wire.size()));
    BinaryReader reader(stream);
    auto record = MessagePacket::Read(reader, 5);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->ToNetMessage(0), nullptr);
}

TEST(MessagePacketTest, UnknownTypeGivesNoMessage)
{
    const std::vector<uint8_t> wire = {0x01, 0x00, 0x02, 0x00, 45, 0xFF};
    MemoryStream stream(wire.data(), static_cast<int32_t>(wire.size()));
    BinaryReader reader(stream);
    // Read accepts the record because its length matches the bytes given; the type is looked up
    // only in ToNetMessage.
    auto record = MessagePacket::Read(reader, 6);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->ToNetMessage(0), nullptr);
}

} // namespace
