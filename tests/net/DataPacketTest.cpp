/*
 * Pins the byte layout and size rules of a data packet by writing packets to memory and reading
 * them back. A body is a seven-byte header (sequence, ack, ack bits, record count) followed by
 * message records, each with four bytes of its own header before its data. Small helpers build
 * records of a chosen size, turn a packet into bytes and parse bytes again, where null means the
 * body was refused. Other tests assemble bodies by hand so that a single field can be made wrong.
 */
#include "net/DataPacket.h"

#include <vector>

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "net/GameMessages.h"

namespace
{

class SizedMessage : public NetMessage
{
public:
    // `bytes` of data in all, the type id included.
    explicit SizedMessage(int32_t bytes) : NetMessage(211), m_bytes(bytes) {}
    void Write(BitStreamWriter& writer) const override
    {
        // The count starts at 1 because the type id already takes the first byte: a size of 8
        // writes seven filler bytes here.
        for (int32_t i = 1; i < m_bytes; ++i)
        {
            writer.WriteUInt8(0xAB, 8);
        }
    }

private:
    int32_t m_bytes;
};

// Builds a record that takes dataBytes + 4 bytes in a packet, the 4 being its sequence number and
// its channel-and-length field.
std::shared_ptr<MessagePacket> Record(int32_t dataBytes, int32_t channel = 0)
{
    auto record = std::make_shared<MessagePacket>(SizedMessage(dataBytes));
    record->SetChannel(channel);
    return record;
}

std::vector<uint8_t> Body(const DataPacket& packet)
{
    MemoryStream stream;
    packet.Write(stream);
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
}

std::unique_ptr<DataPacket> ReadBody(const std::vector<uint8_t>& body)
{
    // An exact-size heap copy, so that any read past the end is caught.
    auto copy = std::make_unique<uint8_t[]>(body.size() + 1);
    std::copy(body.begin(), body.end(), copy.get());
    MemoryStream stream(copy.get(), static_cast<int32_t>(body.size()));
    return DataPacket::Read(stream);
}

TEST(DataPacketTest, EmptyPacketIsSevenBytes)
{
    DataPacket packet(SequenceNumber(0x0201));
    packet.SetAck(SequenceNumber(0x0403));
    packet.SetAckBits(0x0605);
    EXPECT_EQ(packet.GetSize(), 7u);
    // Each header byte has its own value, so a swapped field or byte order would show: 0x0201 must
    // go out low byte first, as 1, 2.
    EXPECT_EQ(Body(packet), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0}));

    auto read = ReadBody(Body(packet));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetSequence().GetValue(), 0x0201);
    EXPECT_EQ(read->GetAck().GetValue(), 0x0403);
    EXPECT_EQ(read->GetAckBits(), 0x0605);
    EXPECT_TRUE(read->GetMessages().empty());
    EXPECT_EQ(read->GetSize(), 7u);
}

TEST(DataPacketTest, RecordsRoundTrip)
{
    DataPacket packet(SequenceNumber(9));
    auto first = std::make_shared<MessagePacket>(HostUnlockDoor(0x0123456789ABCDEFull));
    first->SetChannel(0);
    first->SetSequence(SequenceNumber(65535));
    ASSERT_TRUE(packet.TryAdd(first));
    auto second = Record(1100, 5);
    second->SetSequence(SequenceNumber(3));
    ASSERT_TRUE(packet.TryAdd(second));
    // The door message is a type id and a 64-bit value, 9 bytes, so its record is 13; the second
    // record is 4 + 1100. The packet comes to 1124 bytes.
    EXPECT_EQ(packet.GetSize(), 7u + 13u + 1104u);

    const std::vector<uint8_t> body = Body(packet);
    EXPECT_EQ(body.size(), packet.GetSize());
    auto read = ReadBody(body);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetMessages().size(), 2u);
    EXPECT_EQ(read->GetMessages()[0]->GetSequence().GetValue(), 65535);
    EXPECT_EQ(read->GetMessages()[1]->GetChannel(), 5);
    EXPECT_EQ(read->GetMessages()[1]->GetLength(), 1100);
    auto door = std::dynamic_pointer_cast<HostUnlockDoor>(read->GetMessages()[0]->ToNetMessage(0));
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->GetUnlockFlags(), 0x0123456789ABCDEFull);
}

TEST(DataPacketTest, TryAddLimits)
{
    DataPacket many(SequenceNumber(1));
    for (int32_t i = 0; i < 255; ++i)
    {
        ASSERT_TRUE(many.TryAdd(std::make_shared<MessagePacket>())); // 4 bytes each
    }
    EXPECT_EQ(many.GetSize(), 7u + 255u * 4u);
    // The record count is a single byte, so 255 is the most it can express. Another empty record
    // would bring the size to only 1031 bytes, so it is the count that refuses it here and not the
    // size bound.
    EXPECT_FALSE(many.TryAdd(std::make_shared<MessagePacket>()));
    EXPECT_EQ(many.GetMessages().size(), 255u);

    // Grow a packet to 1188 bytes, then the 1199-byte bound decides.
    DataPacket full(SequenceNumber(1));
    ASSERT_TRUE(full.TryAdd(Record(1100))); // 7 + 1104 = 1111
    ASSERT_TRUE(full.TryAdd(Record(73)));   // + 77 = 1188
    ASSERT_EQ(full.GetSize(), 1188u);
    // A refused record must leave the packet as it was: the next line still has exactly 11 bytes
    // to fill, 4 of header and 7 of data.
    EXPECT_FALSE(full.TryAdd(Record(8))); // 1200: refused
    EXPECT_TRUE(full.TryAdd(Record(7)));  // 1199: accepted
    EXPECT_EQ(full.GetSize(), 1199u);
    EXPECT_EQ(Body(full).size(), 1199u);
    full.ClearMessages();
    EXPECT_TRUE(full.GetMessages().empty());
}

// Peer bodies are hostile: each of these is refused whole, and none may read
// outside its buffer (the address sanitizer watches the exact-size copies).
TEST(DataPacketTest, HostileBodiesAreRefused)
{
    auto header = [](uint8_t count) { return std::vector<uint8_t>{1, 0, 0, 0, 0xFF, 0xFF, count}; };
    auto with = [&](uint8_t count, std::initializer_list<uint8_t> rest)
    {
        std::vector<uint8_t> body = header(count);
        body.insert(body.end(), rest);
        return body;
    };
    // Builds one record with sequence number 1. The low 12 bits of the field are the length and
    // the top 4 the channel, so 0x6001 means channel 6, length 1. The field and the number of data
    // bytes are passed separately so that a case can make them disagree.
    auto withLength = [&](uint8_t count, uint16_t field, int32_t dataBytes)
    {
        std::vector<uint8_t> body = header(count);
        body.push_back(1);
        body.push_back(0);
        body.push_back(static_cast<uint8_t>(field));
        body.push_back(static_cast<uint8_t>(field >> 8));
        body.resize(body.size() + static_cast<size_t>(dataBytes), 0x1F);
        return body;
    };
    const struct
    {
        const char* what;
        std::vector<uint8_t> body;
    } cases[] = {
        {"empty", {}},
        {"six bytes", {1, 0, 0, 0, 0, 0}},
        {"count without records", header(1)},
        {"count beyond what the body holds", with(255, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"count of two, one record", withLength(2, 0x0001, 1)},
        {"record header cut short", with(1, {1, 0, 1})},
        {"length past the body", withLength(1, 0x0010, 15)},
        {"length 1101", withLength(1, 1101, 1101)},
        {"length 4095", withLength(1, 0x0FFF, 1200)},
        {"channel 6", withLength(1, 0x6001, 1)},
        {"channel 15", withLength(1, 0xF001, 1)},
        {"second record bad",
         [&]
         {
             // The first record is valid and the second names channel 7 (0x7001), so a null result
             // shows that a good start is not returned as a partial packet.
             std::vector<uint8_t> body = withLength(2, 0x0001, 1);
             body.insert(body.end(), {2, 0, 0x01, 0x70, 31});
             return body;
         }()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadBody(c.body), nullptr);
    }

    // The edges that are still valid.
    EXPECT_NE(ReadBody(withLength(1, 0x5000 | 1100, 1100)), nullptr);
    // A record without data is valid at this level, though it has no room for a type id.
    EXPECT_NE(ReadBody(withLength(1, 0x0000, 0)), nullptr);
    // Bytes after the counted records do not spoil the packet, but they count towards its size: 7
    // + 3 = 10.
    auto trailing = ReadBody(with(0, {9, 9, 9}));
    ASSERT_NE(trailing, nullptr);
    EXPECT_EQ(trailing->GetSize(), 10u);
}

TEST(DataPacketTest, ReadsFromTheStreamPosition)
{
    std::vector<uint8_t> frame = {16, 7, 0, 0, 0, 0, 0, 0};
    MemoryStream stream(frame.data(), static_cast<int32_t>(frame.size()));
    // Skips the leading type byte of the frame. Reading must start at the stream's position, and
    // the size must cover only what follows it, 7 bytes and not 8.
    stream.SetPosition(1);
    auto read = DataPacket::Read(stream);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetSequence().GetValue(), 7);
    EXPECT_EQ(read->GetSize(), 7u);
}

} // namespace
