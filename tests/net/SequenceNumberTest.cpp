/*
 * Pins down the 16-bit arithmetic of SequenceNumber, where differences and additions wrap at
 * 65536, and its two serialized forms. The byte form is little-endian while the bit form puts the
 * most significant bit first, so a value written in one cannot be read in the other.
 */
#include "net/SequenceNumber.h"

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/BitStream.h"
#include "core/MemoryStream.h"

namespace
{

TEST(SequenceNumberTest, DifferenceAcrossTheWrap)
{
    // Differences are taken modulo 65536 and read as signed: 10 - 65530 is -65520, which wraps to
    // 16. At exactly half the range both orders give -32768, so the sign does not tell which
    // number is ahead.
    const struct
    {
        uint16_t a;
        uint16_t b;
        int32_t expected;
    } cases[] = {
        {0, 65535, 1}, {65535, 0, -1},  {32768, 0, -32768}, {0, 32768, -32768}, {32767, 0, 32767},
        {5, 5, 0},     {10, 65530, 16}, {65530, 10, -16},   {100, 84, 16},      {84, 100, -16},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " - " << c.b);
        EXPECT_EQ(SequenceNumber::Difference(SequenceNumber(c.a), SequenceNumber(c.b)), c.expected);
    }
}

TEST(SequenceNumberTest, AddWrapsBothWays)
{
    SequenceNumber s(65534);
    // 65534 + 3 = 65537 wraps to 1, and taking 2 from that wraps back to 65535.
    s.Add(3);
    EXPECT_EQ(s.GetValue(), 1);
    s.Add(-2);
    EXPECT_EQ(s.GetValue(), 65535);
    s.Reset();
    EXPECT_EQ(s.GetValue(), 0);
}

TEST(SequenceNumberTest, ByteAndBitForms)
{
    MemoryStream bytes;
    {
        BinaryWriter writer(bytes);
        SequenceNumber(0xA1B2).Write(writer);
    }
    ASSERT_EQ(bytes.GetLength(), 2);
    EXPECT_EQ(bytes.GetBuffer()[0], 0xB2); // little-endian
    EXPECT_EQ(bytes.GetBuffer()[1], 0xA1);
    bytes.SetPosition(0);
    BinaryReader reader(bytes);
    SequenceNumber read;
    read.Read(reader);
    EXPECT_EQ(read.GetValue(), 0xA1B2);

    MemoryStream bits;
    {
        BitStreamWriter writer(bits);
        // A single leading bit pushes the number off the byte boundary: 1 + 16 bits need three
        // bytes.
        writer.WriteBool(true);
        SequenceNumber(0xA1B2).WriteBits(writer);
    }
    ASSERT_EQ(bits.GetLength(), 3);
    EXPECT_EQ(bits.GetBuffer()[0], 0xD0); // 1 then 1010 0001 1011 0010, most significant first
    bits.SetPosition(0);
    BitStreamReader bitReader(bits);
    EXPECT_TRUE(bitReader.ReadBool());
    read.ReadBits(bitReader);
    EXPECT_EQ(read.GetValue(), 0xA1B2);
}

} // namespace
