/*
 * Checks the bit form of PacketBuffer by writing it to a MemoryStream and reading it back: an
 * 11-bit length, then that many bytes, with no alignment between the two. A read that announces
 * too much or runs out of data must fail and leave the length at zero. Each writer lives in an
 * inner scope that closes before its stream is inspected or rewound.
 */
#include "net/PacketBuffer.h"

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/MemoryStream.h"

namespace
{

TEST(PacketBufferTest, BitFormIsLengthThenBytes)
{
    PacketBuffer empty;
    MemoryStream emptyStream;
    {
        BitStreamWriter writer(emptyStream);
        empty.Write(writer);
    }
    EXPECT_EQ(emptyStream.GetLength(), 2); // 11 zero bits, padded
    EXPECT_EQ(emptyStream.GetBuffer()[0], 0);
    EXPECT_EQ(emptyStream.GetBuffer()[1], 0);

    PacketBuffer blob;
    for (int32_t i = 0; i < 300; ++i)
    {
        blob.data[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    blob.length = 300;
    MemoryStream stream;
    {
        BitStreamWriter writer(stream);
        blob.Write(writer);
        writer.WriteUInt(0x5, 3); // a field after the buffer lands where expected
    }
    // The fields take 11 + 2400 + 3 = 2414 bits; adding 7 before the division rounds that up to
    // 302 bytes.
    EXPECT_EQ(stream.GetLength(), (11 + 2400 + 3 + 7) / 8);

    stream.SetPosition(0);
    BitStreamReader reader(stream);
    PacketBuffer read;
    ASSERT_TRUE(read.Read(reader));
    EXPECT_EQ(read.length, 300);
    EXPECT_EQ(read.data, blob.data);
    EXPECT_EQ(reader.ReadUInt32(3), 0x5u);
}

// An 11-bit length can announce more than the buffer holds.
TEST(PacketBufferTest, OverlongLengthLeavesBufferEmptyAndRefuses)
{
    for (uint32_t length : {1204u, 1205u, 2047u})
    {
        SCOPED_TRACE(length);
        MemoryStream stream;
        {
            BitStreamWriter writer(stream);
            writer.WriteUInt(length, 11);
            // 2100 bytes is more than 2047, the most 11 bits can announce, so the refusal cannot
            // come from a lack of data.
            for (int32_t i = 0; i < 2100; ++i)
            {
                writer.WriteUInt8(0xEE, 8);
            }
        }
        stream.SetPosition(0);
        BitStreamReader reader(stream);
        PacketBuffer read;
        // Stale contents show that a refused read also clears what the buffer held before.
        read.data[0] = 9;
        read.length = 5;
        EXPECT_FALSE(read.Read(reader));
        EXPECT_EQ(read.length, 0);
        EXPECT_EQ(read.data[0], 0);
    }
}

TEST(PacketBufferTest, TruncatedBytesRefuse)
{
    MemoryStream stream;
    {
        BitStreamWriter writer(stream);
        // A length of 100 fits the buffer, so only the 90 missing bytes can cause the refusal.
        writer.WriteUInt(100, 11);
        for (int32_t i = 0; i < 10; ++i)
        {
            writer.WriteUInt8(0x11, 8);
        }
    }
    stream.SetPosition(0);
    BitStreamReader reader(stream);
    PacketBuffer read;
    EXPECT_FALSE(read.Read(reader));
    EXPECT_EQ(read.length, 0);
}

} // namespace
