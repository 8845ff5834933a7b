/*
 * Writes ids through the bit stream helpers and checks the exact bytes, the values read back, the
 * cut to two bits for client ids, and what a read past the end returns.
 */
#include "game/simulation/ids/NetIds.h"

#include <vector>

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/MemoryStream.h"

namespace
{

std::vector<uint8_t> Bytes(MemoryStream& stream)
{
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
}

// The four forms side by side: 2 + 16 + 16 + 32 bits, most significant first.
TEST(NetIdsTest, FieldWidthsAndBitOrder)
{
    MemoryStream stream;
    {
        BitStreamWriter writer(stream);
        WriteClientId(writer, -1); // only the low 2 bits travel
        WriteEntityId(writer, 0xBEEF);
        WriteContextId(writer, 0x1234);
        WriteUInt32(writer, 0xCAFEF00Du);
    }
    // 11 | 1011111011101111 | 0001001000110100 | 11001010111111101111000000001101 | pad
    const std::vector<uint8_t> expected = {0xEF, 0xBB, 0xC4, 0x8D, 0x32, 0xBF, 0xBC, 0x03, 0x40};
    EXPECT_EQ(Bytes(stream), expected);

    // Reading starts from the front again, on the bytes just checked.
    stream.SetPosition(0);
    BitStreamReader reader(stream);
    // The sign is lost on the way: -1 is sent as binary 11 and comes back as 3.
    EXPECT_EQ(ReadClientId(reader), 3);
    EXPECT_EQ(ReadEntityId(reader), 0xBEEF);
    EXPECT_EQ(ReadUInt16(reader), 0x1234);
    EXPECT_EQ(ReadUInt32(reader), 0xCAFEF00Du);
    EXPECT_FALSE(reader.Failed());
}

TEST(NetIdsTest, ClientIdKeepsLowTwoBits)
{
    const struct
    {
        int32_t written;
        // For 5, binary 101, the low two bits are 01, so 1 arrives.
        uint8_t read;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {-1, 3}, {5, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.written);
        MemoryStream stream;
        {
            BitStreamWriter writer(stream);
            WriteClientId(writer, c.written);
        }
        stream.SetPosition(0);
        BitStreamReader reader(stream);
        EXPECT_EQ(ReadClientId(reader), c.read);
    }
}

TEST(NetIdsTest, ShortStreamReadsZerosAndFails)
{
    const uint8_t one = 0xAB;
    MemoryStream stream(&one, 1);
    BitStreamReader reader(stream);
    // The eight bits present become the high half and the missing ones read as zeros, giving
    // 0xAB00. Once failed, the reader yields 0.
    EXPECT_EQ(ReadEntityId(reader), 0xAB00);
    EXPECT_TRUE(reader.Failed());
    EXPECT_EQ(ReadUInt32(reader), 0u);
}

} // namespace
