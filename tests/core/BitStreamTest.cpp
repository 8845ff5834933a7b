/*
 * Checks a bit-level writer and reader over memory streams, first against expected bytes and
 * values and then against a byte-at-a-time pair used as the reference. Packet runs a writer
 * callback and returns the finished bytes, which a test compares directly or hands to a reader.
 * Nothing in the bytes marks where a field starts, so reads must repeat the order and widths of
 * the writes. The identity tests drive both implementations with one seeded sequence or one
 * recording, and they compare streams only after the writers were flushed or destroyed, since bits
 * may be held back until then.
 */
#include "core/BitStream.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MemoryStream.h"
#include "support/ByteBitStream.h"
#include "support/RecordedWrites.h"
#include "support/TestPaths.h"

namespace
{

// Takes the bytes from the start of the buffer to the stream's length, whatever the position is.
// Bits that a writer still holds are not among them.
std::vector<uint8_t> Contents(MemoryStream& s)
{
    return std::vector<uint8_t>(s.GetBuffer(), s.GetBuffer() + s.GetLength());
}

// Passes writes through to a memory stream while it claims to be writable.
struct SealableStream : MemoryStream
{
    // The bytes end up in target, so a test has to look at target's length and contents, not at
    // those of this object.
    explicit SealableStream(MemoryStream& target) : target(target) {}
    bool CanWrite() override { return writable; }
    int32_t WriteByte(uint8_t value) override { return target.WriteByte(value); }
    int32_t Write(const uint8_t* buffer, int32_t offset, int32_t count) override
    {
        return target.Write(buffer, offset, count);
    }

    // Held by reference, so the target has to outlive this stream and a writer that may still
    // flush through it.
    MemoryStream& target;
    bool writable = true;
};

// A finished packet: everything a writer wrote, flushed.
template <typename Fn> std::vector<uint8_t> Packet(Fn write)
{
    MemoryStream s;
    {
        // The inner scope ends the writer before the stream is read. Its destructor writes out the
        // last partial byte, and without that Contents would miss up to seven bits of the final
        // field.
        BitStreamWriter w(s);
        write(w);
    }
    return Contents(s);
}

TEST(BitStreamWriterTest, PacksMostSignificantBitFirst)
{
    // 101 followed by 00001 makes 10100001, which is 0xA1.
    EXPECT_EQ(Packet(
                  [](BitStreamWriter& w)
                  {
                      w.WriteBits(5, 3);
                      w.WriteBits(1, 5);
                  }),
              (std::vector<uint8_t>{0xA1}));

    // A 12-bit value with 3 bits free is split 3 + 8 + 1 over three bytes.
    EXPECT_EQ(Packet(
                  [](BitStreamWriter& w)
                  {
                      // Five zeros leave three bits free. The first byte becomes 00000101, the
                      // second 10101110, and the last bit is padded with seven zeros to 0x80.
                      w.WriteBits(0, 5);
                      w.WriteBits(0xB5D, 12); // 101 10101110 1
                  }),
              (std::vector<uint8_t>{0x05, 0xAE, 0x80}));

    // Bits above the count are ignored.
    EXPECT_EQ(Packet([](BitStreamWriter& w) { w.WriteBits(0xFFF0, 8); }),
              (std::vector<uint8_t>{0xF0}));
}

TEST(BitStreamWriterTest, FlushPadsWithZerosAndDestructorFlushesWritableStreams)
{
    MemoryStream s;
    BitStreamWriter w(s);
    w.WriteBool(true);
    w.Flush();
    EXPECT_EQ(Contents(s), (std::vector<uint8_t>{0x80}));
    w.Flush(); // nothing pending: nothing written
    EXPECT_EQ(s.GetLength(), 1);

    EXPECT_EQ(Packet([](BitStreamWriter& wr) { wr.WriteBits(7, 3); }),
              (std::vector<uint8_t>{0xE0}));

    // A stream that says it cannot be written is not flushed into.
    MemoryStream target;
    SealableStream sealed(target);
    {
        BitStreamWriter wr(sealed);
        wr.WriteBits(1, 1);
        // Sealed only after the write, so that one bit is pending when the writer is destroyed.
        // The destructor asks the stream at that moment, not when the writer was made, and the bit
        // is dropped.
        sealed.writable = false;
    }
    EXPECT_EQ(target.GetLength(), 0);
    sealed.writable = true;
    // A new writer is needed because the earlier bit went with the earlier writer. The single 0x80
    // below therefore comes from this one.
    BitStreamWriter wr(sealed);
    wr.WriteBits(1, 1);
    wr.FlushIfWritable();
    EXPECT_EQ(Contents(target), (std::vector<uint8_t>{0x80}));
}

// Aligning pads as a flush does but keeps the bytes; the counts follow
// every byte whether it is held, spilled by a full buffer or written straight
// through by a long run.
TEST(BitStreamWriterTest, AlignToBytePadsLikeFlushAndTheCountsFollowEveryByte)
{
    MemoryStream aligned;
    MemoryStream flushed;
    BitStreamWriter a(aligned);
    BitStreamWriter f(flushed);
    const std::vector<uint8_t> run(300, 0x5A);
    int32_t expectedBytes = 0;
    for (int32_t round = 0; round < 40; ++round)
    {
        // Widths run from 1 to 23. As 7 and 23 share no factor, the first 23 rounds use each width
        // once: 1, 8, 15, 22, 6 and so on.
        const int32_t n = 1 + (round * 7) % 23;
        for (BitStreamWriter* w : {&a, &f})
        {
            w->WriteBits(0x2F5Bu + static_cast<uint32_t>(round), n);
        }
        // Only the sum is compared, so the test does not fix how the new bits are split between
        // whole bytes and pending ones. Earlier rounds ended on a byte boundary and add whole
        // bytes alone.
        EXPECT_EQ(a.GetByteCount() * 8 + a.GetPendingBits(), expectedBytes * 8 + n);
        a.AlignToByte();
        a.AlignToByte(); // on a boundary: nothing more
        f.Flush();
        // Rounds up to whole bytes: 15 or 16 bits take two, 17 take three.
        expectedBytes += (n + 7) / 8;
        EXPECT_EQ(a.GetPendingBits(), 0);
        EXPECT_EQ(a.GetByteCount(), expectedBytes);
        // Four times, in rounds 9, 19, 29 and 39, a 300-byte run is mixed in while the aligning
        // writer may still hold earlier bytes. Those have to reach the stream before the run does.
        if (round % 10 == 9)
        {
            a.WriteBytes(run.data(), static_cast<int32_t>(run.size()));
            f.WriteBytes(run.data(), static_cast<int32_t>(run.size()));
            expectedBytes += static_cast<int32_t>(run.size());
            EXPECT_EQ(a.GetByteCount(), expectedBytes);
        }
    }
    // GetByteCount includes bytes still held by the writer, so the stream's length need not match
    // it until this flush.
    a.Flush();
    f.Flush();
    EXPECT_EQ(aligned.GetLength(), expectedBytes);
    EXPECT_EQ(Contents(aligned), Contents(flushed));
}

TEST(BitStreamReaderTest, ReadsFieldsBackInOrder)
{
    const uint8_t data[] = {0xA1};
    MemoryStream s(data, 1);
    BitStreamReader r(s);
    EXPECT_EQ(r.ReadBits(3), 5u);
    EXPECT_EQ(r.ReadBits(5), 1u);
    // Using up the last bit is not a failure. The reader fails only when a read asks for more than
    // there is.
    EXPECT_FALSE(r.Failed());
    EXPECT_TRUE(r.IsStreamAtEnd());
    EXPECT_FALSE(r.HasBitsLeft(1));
}

TEST(BitStreamTest, EveryWriteReadsBackAtOddAlignment)
{
    std::vector<uint8_t> bytes = Packet(
        [](BitStreamWriter& w)
        {
            w.WriteBool(true); // every later field starts off a byte boundary
            w.WriteBits(0xFEDCBA9876543210ull, 64);
            w.WriteSignedBits(-123456789012345ll, 49);
            w.WriteBool(false);
            w.WriteUInt(0xDEADBEEF, 32);
            w.WriteInt(-1, 4);
            w.WriteInt(INT32_MIN, 32);
            w.WriteUInt8(0xAB, 8);
            w.WriteUInt8(0xAB, 12); // zero-extended
            w.WriteUInt16(0xBEEF, 16);
            w.WriteInt16(-2, 20); // sign-extended
            w.WriteRawFloat(-3.25f);
            const uint8_t raw[] = {1, 2, 0xFF};
            w.WriteBytes(raw, 3);
            w.WriteString("abc");
            w.WriteCString("xy");
            w.WriteCString(nullptr);
            w.WriteQuantizedFloat(0.25f, 9, 0.0f, 1.0f);
            w.WriteQuantizedDouble(0.25, 30, 0.0, 1.0);
            w.WriteBits(3, 2);
        });

    MemoryStream s(bytes.data(), static_cast<int32_t>(bytes.size()));
    BitStreamReader r(s);
    EXPECT_TRUE(r.ReadBool());
    EXPECT_EQ(r.ReadBits(64), 0xFEDCBA9876543210ull);
    EXPECT_EQ(r.ReadSignedBits(49), -123456789012345ll);
    EXPECT_FALSE(r.ReadBool());
    EXPECT_EQ(r.ReadUInt32(32), 0xDEADBEEFu);
    EXPECT_EQ(r.ReadInt32(4), -1);
    EXPECT_EQ(r.ReadInt32(32), INT32_MIN);
    EXPECT_EQ(r.ReadUInt8(8), 0xAB);
    EXPECT_EQ(r.ReadUInt16(12), 0x0AB);
    EXPECT_EQ(r.ReadUInt16(16), 0xBEEF);
    // The -2 is read back unsigned to show the written sign bits: twenty bits of it are 0xFFFFE.
    EXPECT_EQ(r.ReadBits(20), 0xFFFFEu);
    EXPECT_EQ(r.ReadRawFloat(), -3.25f);
    uint8_t raw[3] = {};
    r.ReadBytes(raw, 3);
    EXPECT_EQ(raw[0], 1);
    EXPECT_EQ(raw[2], 0xFF);
    EXPECT_EQ(r.ReadString(), "abc");
    EXPECT_EQ(r.ReadString(), "xy");
    // The null C string was written as an empty one, so it still takes its place in the order of
    // fields.
    EXPECT_EQ(r.ReadString(), "");
    // 0.25 * 511 is 127.75, which the writer cuts to step 127. The exact fraction can be compared
    // because both sides divide by the same 511.
    EXPECT_EQ(r.ReadQuantizedFloat(9, 0.0f, 1.0f), 127.0f / 511.0f);
    EXPECT_NEAR(r.ReadQuantizedDouble(30, 0.0, 1.0), 0.25, 1e-9);
    EXPECT_EQ(r.ReadBits(2), 3u);
    EXPECT_FALSE(r.Failed());
    // At most seven padding bits can follow the last field, so a whole byte left over would mean
    // that a read and its write disagreed on a width.
    EXPECT_FALSE(r.HasBitsLeft(8));
}

TEST(BitStreamTest, SignedValuesSignExtendFromTheFirstBit)
{
    std::vector<uint8_t> bytes = Packet(
        [](BitStreamWriter& w)
        {
            w.WriteInt(-1, 4);
            w.WriteInt(5, 4);
            w.WriteInt16(-300, 16);
            w.WriteSignedBits(INT64_MIN, 64);
        });
    {
        MemoryStream s(bytes.data(), static_cast<int32_t>(bytes.size()));
        BitStreamReader r(s);
        EXPECT_EQ(r.ReadInt32(4), -1);
        EXPECT_EQ(r.ReadInt32(4), 5);
        EXPECT_EQ(r.ReadInt16(16), -300);
        EXPECT_EQ(r.ReadSignedBits(64), INT64_MIN);
    }
    {
        MemoryStream s(bytes.data(), static_cast<int32_t>(bytes.size()));
        BitStreamReader r(s);
        EXPECT_EQ(r.ReadBits(4), 15u);
        // Zero bits: nothing is read; the result follows the next bit.
        EXPECT_EQ(r.ReadSignedBits(0), 0);
        EXPECT_EQ(r.ReadBits(4), 5u);
        // The next bit is now the sign bit of -300, which is 1, whereas before it was the leading
        // 0 of the 4-bit 5. The full 16-bit read that follows shows that the bit was only looked
        // at.
        EXPECT_EQ(r.ReadSignedBits(0), -1);
        EXPECT_EQ(r.ReadUInt16(16), static_cast<uint16_t>(-300));
    }
}

// Quantisation: the raw step written, and the value it reads back as.
TEST(BitStreamTest, QuantizedFloatsTruncateAndClamp)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float value;
        int32_t bits;
        float min, max;
        // The step expected in the stream, from 0 to 2^bits - 1.
        uint64_t q;
    };
    // The steps follow from (value - min) / (max - min) * (2^bits - 1), cut to a whole number and
    // kept in range. For 0 in -5 to 5 with 10 bits that is 0.5 * 1023 = 511.5, so 511. An empty
    // range divides by zero: a value above it gives plus infinity and the top step, one below
    // gives minus infinity and step 0. A NaN, from the input or from 0 / 0, ends at step 0.
    const Case cases[] = {
        {0.5f, 8, 0.0f, 1.0f, 127}, // 127.5 truncated
        {1.0f, 8, 0.0f, 1.0f, 255},
        {0.0f, 8, 0.0f, 1.0f, 0},
        {-0.2f, 8, 0.0f, 1.0f, 0},
        {7.0f, 8, 0.0f, 1.0f, 255},
        {-5.0f, 10, -5.0f, 5.0f, 0},
        {5.0f, 10, -5.0f, 5.0f, 1023},
        {0.0f, 10, -5.0f, 5.0f, 511},
        {nan, 8, 0.0f, 1.0f, 0},
        {0.5f, 8, nan, 1.0f, 0},
        {inf, 8, 0.0f, 1.0f, 255},
        {-inf, 8, 0.0f, 1.0f, 0},
        {1e30f, 16, 0.0f, 1.0f, 65535},
        {3.0f, 8, 2.0f, 2.0f, 255}, // above an empty range
        {2.0f, 8, 2.0f, 2.0f, 0},   // 0 / 0
        {1.0f, 8, 2.0f, 2.0f, 0},
        {1.0f, 31, 0.0f, 1.0f, 0x7FFFFFFF},
        {1e38f, 31, -1e38f, 1e38f, 0x7FFFFFFF},
        {0.999999f, 31, 0.0f, 1.0f, 2147481472}, // the float product, truncated
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.bits << " bits over [" << c.min
                                        << ", " << c.max << "]");
        std::vector<uint8_t> bytes = Packet(
            [&](BitStreamWriter& w) { w.WriteQuantizedFloat(c.value, c.bits, c.min, c.max); });
        MemoryStream s(bytes.data(), static_cast<int32_t>(bytes.size()));
        BitStreamReader r(s);
        // Reads the raw step rather than the float, so that a wrong step cannot hide behind
        // rounding on the way back.
        EXPECT_EQ(r.ReadBits(c.bits), c.q);

        std::vector<uint8_t> doubleBytes = Packet(
            [&](BitStreamWriter& w) { w.WriteQuantizedDouble(c.value, c.bits, c.min, c.max); });
        // A float holds 24 significant bits, so 2^31 - 1 rounds to 2^31. 0.999999f is 1 - 17 /
        // 2^24, and the float product is 2^31 - 17 * 128 = 2147481472. In double the product lies
        // just above 2147481471, one step lower.
        if (c.bits < 31) // at 31 bits the double form is finer than the float one
        {
            EXPECT_EQ(doubleBytes, bytes);
        }
    }
}

TEST(BitStreamTest, QuantizedFloatsReadBackRoundedTowardMin)
{
    // Step 127 stands for about 0.498. Since writing cuts 127.5 down to 127, a 0.5 does not come
    // back as 0.5.
    const uint8_t half[] = {127};
    MemoryStream s(half, 1);
    BitStreamReader r(s);
    EXPECT_EQ(r.ReadQuantizedFloat(8, 0.0f, 1.0f), 127.0f / 255.0f);

    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> dist(-5.0f, 5.0f);
    for (int32_t bits : {10, 16})
    {
        // The distance between neighbouring steps, about 0.0098 for 10 bits.
        const float step = 10.0f / static_cast<float>((1 << bits) - 1);
        MemoryStream packet;
        std::vector<float> values;
        {
            // Scoped so that the writer is finished before reading starts. With 10 bits the 202
            // values take 2020 bits, and the last four would otherwise still be held by the
            // writer.
            BitStreamWriter w(packet);
            w.WriteQuantizedFloat(-5.0f, bits, -5.0f, 5.0f);
            w.WriteQuantizedFloat(5.0f, bits, -5.0f, 5.0f);
            for (int i = 0; i < 200; ++i)
            {
                values.push_back(dist(rng));
                w.WriteQuantizedFloat(values.back(), bits, -5.0f, 5.0f);
            }
        }
        // Writing moved the position to the end of the packet, and the reader starts wherever the
        // stream stands.
        packet.SetPosition(0);
        BitStreamReader rd(packet);
        EXPECT_EQ(rd.ReadQuantizedFloat(bits, -5.0f, 5.0f), -5.0f);
        EXPECT_NEAR(rd.ReadQuantizedFloat(bits, -5.0f, 5.0f), 5.0f, 1e-6f);
        for (float v : values)
        {
            float got = rd.ReadQuantizedFloat(bits, -5.0f, 5.0f);
            // Cutting to a whole step moves a value toward min by less than one step, so the
            // result lies between v - step and v. The 1e-5 allows for float rounding in both
            // conversions.
            EXPECT_LE(got, v + 1e-5f);
            EXPECT_GT(got, v - step - 1e-5f);
        }
        EXPECT_FALSE(rd.Failed());
    }
}

TEST(BitStreamTest, RawFloatIsLittleEndianAtTheCurrentBit)
{
    std::vector<uint8_t> bytes = Packet(
        [](BitStreamWriter& w)
        {
            w.WriteBool(true);
            w.WriteRawFloat(1.0f); // bits 0x3F800000: bytes 00 00 80 3F
        });
    // The leading bit shifts each float byte right by one. 0x80 shows up as the 0x40 in the third
    // byte, and 0x3F is split into 0x1F and the top bit of the last byte.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x80, 0x00, 0x40, 0x1F, 0x80}));

    // The smallest positive float has the bit pattern 0x00000001. A single lost bit, or arithmetic
    // that flushes tiny values, would turn it into zero.
    const float odd = std::numeric_limits<float>::denorm_min();
    std::vector<uint8_t> again = Packet([&](BitStreamWriter& w) { w.WriteRawFloat(odd); });
    MemoryStream s(again.data(), 4);
    BitStreamReader r(s);
    EXPECT_EQ(r.ReadRawFloat(), odd);
}

TEST(BitStreamTest, StringsCarryAVarUIntLength)
{
    EXPECT_EQ(Packet([](BitStreamWriter& w) { w.WriteString("abc"); }),
              (std::vector<uint8_t>{3, 'a', 'b', 'c'}));
    // Seven bits go into each byte, lowest first, with the top bit set while more follow. 300 is 2
    // * 128 + 44, so 0x2C becomes 0xAC and 0x02 ends the code. A full 32-bit value needs four such
    // bytes and a fifth for its last four bits.
    EXPECT_EQ(Packet([](BitStreamWriter& w) { w.WriteVarUInt(300); }),
              (std::vector<uint8_t>{0xAC, 0x02}));
    EXPECT_EQ(Packet([](BitStreamWriter& w) { w.WriteVarUInt(0xFFFFFFFF); }),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}));

    struct Case
    {
        std::vector<uint8_t> bytes;
        std::string text;
        int32_t bitsAfter; // what the string left unread
    };
    // The declared length decides how much is consumed, not the text returned: the zero byte cuts
    // the text to "a", yet the 'c' is skipped as well. A length code is given up after five bytes.
    // A length of -1 consumes nothing after the code, which leaves 'a' and 0xAA unread.
    const Case cases[] = {
        {{0x00, 0xAA}, "", 8},
        {{0x03, 'a', 0, 'c', 0xAA}, "a", 8},                 // a zero byte ends the text
        {{0x80, 0x80, 0x80, 0x80, 0x80, 0xAA}, "", 8},       // over-long length code
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'a', 0xAA}, "", 16}, // negative length
        {{0x80, 0x01, 'a'}, "a", 0},                         // 128 declared, 1 present
    };
    for (const Case& c : cases)
    {
        MemoryStream s(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        BitStreamReader r(s);
        EXPECT_EQ(r.ReadString(), c.text);
        // Asking for the exact count and for one more pins the position to the bit. Zero bits
        // count as left even after the reader ran off the end, as in the last case.
        EXPECT_TRUE(r.HasBitsLeft(c.bitsAfter));
        EXPECT_FALSE(r.HasBitsLeft(c.bitsAfter + 1));
    }
}

TEST(BitStreamTest, LongStringsKeep4095BytesAndConsumeTheRest)
{
    std::string big(5000, 'q');
    // Index 4094 is the last byte kept, so the text has to end in 'z'.
    big[4094] = 'z';
    big[4095] = 'X'; // the first byte dropped
    std::vector<uint8_t> bytes = Packet(
        [&](BitStreamWriter& w)
        {
            w.WriteBits(1, 3);
            w.WriteString(big);
            w.WriteUInt(0x1234, 16);
            w.WriteString("tail");
        });
    MemoryStream s(bytes.data(), static_cast<int32_t>(bytes.size()));
    BitStreamReader r(s);
    EXPECT_EQ(r.ReadBits(3), 1u);
    std::string got = r.ReadString();
    EXPECT_EQ(got.size(), 4095u);
    EXPECT_EQ(got.back(), 'z');
    // The 905 dropped bytes have to be skipped in the stream, or this field would be read out of
    // the leftover text.
    EXPECT_EQ(r.ReadUInt32(16), 0x1234u);
    EXPECT_EQ(r.ReadString(), "tail");
    EXPECT_FALSE(r.Failed());
}

TEST(BitStreamTest, HugeDeclaredStringLengthFailsAtTheEnd)
{
    // 0x7FFFFFFF bytes declared, five present.
    const uint8_t data[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x07, 'h', 'e', 'l', 'l', 'o'};
    // The length is the largest int32_t, so the read has to stop where the data ends and keep what
    // it got, without relying on the declared size.
    MemoryStream s(data, sizeof(data));
    BitStreamReader r(s);
    EXPECT_EQ(r.ReadString(), "hello");
    EXPECT_TRUE(r.Failed());
    EXPECT_TRUE(r.IsStreamAtEnd());
    EXPECT_FALSE(r.HasBitsLeft(1));

    // The same past the first 4095 bytes.
    std::vector<uint8_t> longer = {0x80, 0x80, 0x80, 0x80, 0x07};
    longer.resize(longer.size() + 4100, 'w');
    MemoryStream ls(longer.data(), static_cast<int32_t>(longer.size()));
    BitStreamReader lr(ls);
    EXPECT_EQ(lr.ReadString().size(), 4095u);
    EXPECT_TRUE(lr.Failed());
    EXPECT_FALSE(lr.HasBitsLeft(1));
}

TEST(BitStreamReaderTest, HasBitsLeftCountsTheCurrentByteAndTheStream)
{
    const uint8_t data[] = {0xFF, 0x0F};
    MemoryStream s(data, 2);
    BitStreamReader r(s);
    EXPECT_TRUE(r.HasBitsLeft(16));
    r.ReadBool();
    // Seven bits remain in the current byte and eight in the stream.
    EXPECT_TRUE(r.HasBitsLeft(15));
    EXPECT_FALSE(r.HasBitsLeft(16));
    EXPECT_FALSE(r.IsStreamAtEnd());
    r.AlignToByte();
    // Eight bits are unread here although IsStreamAtEnd is true just below. That call speaks of
    // the underlying stream, so HasBitsLeft is the one to ask before a read.
    EXPECT_TRUE(r.HasBitsLeft(8));
    EXPECT_FALSE(r.HasBitsLeft(9));
    EXPECT_TRUE(r.IsStreamAtEnd()); // the last byte is already fetched
    r.AlignToByte();                // on a whole byte: nothing discarded
    EXPECT_EQ(r.ReadBits(8), 0x0Fu);
    r.AlignToByte();
    EXPECT_FALSE(r.Failed());
}

TEST(BitStreamReaderTest, ReadsPastTheEndGiveZerosAndFail)
{
    struct Case
    {
        const char* name;
        // The lambdas capture nothing and so convert to plain function pointers. Their results are
        // turned into uint64_t so that one table can hold reads of different types.
        uint64_t (*read)(BitStreamReader&);
        uint64_t expected;
    };
    // Each runs on the one byte 0xB7 after 2 bits were read.
    const Case cases[] = {
        {"bits", [](BitStreamReader& r) { return r.ReadBits(12); }, 0xDC0},
        {"bits64", [](BitStreamReader& r) { return r.ReadBits(64); }, 0x37ull << 58},
        {"signed", [](BitStreamReader& r) { return uint64_t(r.ReadSignedBits(8)); }, uint64_t(-36)},
        {"signed64", [](BitStreamReader& r) { return uint64_t(r.ReadSignedBits(64)); },
         0x37ull << 58},
        {"float",
         [](BitStreamReader& r)
         {
             float f = r.ReadRawFloat();
             uint32_t bits;
             // Copies the bit pattern, because a conversion by value would turn this tiny float
             // into 0.
             std::memcpy(&bits, &f, sizeof(bits));
             return uint64_t(bits);
         },
         0xDC},
        {"string", [](BitStreamReader& r) { return uint64_t(r.ReadString().size()); }, 0},
        {"bytes",
         [](BitStreamReader& r)
         {
             // Filled with nines so that the zeros in the result must have been written by
             // ReadBytes.
             uint8_t b[3] = {9, 9, 9};
             r.ReadBytes(b, 3);
             return uint64_t(b[0]) << 16 | uint64_t(b[1]) << 8 | b[2];
         },
         0xDC0000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint8_t data[] = {0xB7};
        MemoryStream s(data, 1);
        BitStreamReader r(s);
        EXPECT_EQ(r.ReadBits(2), 2u);
        EXPECT_FALSE(r.Failed());
        EXPECT_EQ(c.read(r), c.expected);
        EXPECT_TRUE(r.Failed());
        EXPECT_FALSE(r.HasBitsLeft(1));
        // Once out, every read is zero at once.
        EXPECT_EQ(r.ReadBits(64), 0u);
        EXPECT_EQ(r.ReadSignedBits(5), 0);
    }

    // An empty stream has nothing from the start.
    MemoryStream empty;
    BitStreamReader r(empty);
    EXPECT_FALSE(r.HasBitsLeft(1));
    EXPECT_EQ(r.ReadSignedBits(3), 0);
    EXPECT_TRUE(r.Failed());
}

TEST(BitStreamTest, OutOfRangeBitCountsAreClampedOnBothSides)
{
    std::vector<uint8_t> bytes = Packet(
        [](BitStreamWriter& w)
        {
            // Widths of zero or less write nothing and widths above 64 count as 64, while the
            // quantized writes keep theirs between 1 and 31.
            w.WriteBits(0xFFFF, 0);
            w.WriteBits(0xFFFF, -7);
            w.WriteBits(0x8000000000000001ull, 200);     // as 64
            w.WriteSignedBits(-2, 65);                   // as 64
            w.WriteQuantizedFloat(1.0f, 0, 0.0f, 1.0f);  // as 1 bit
            w.WriteQuantizedFloat(1.0f, 40, 0.0f, 1.0f); // as 31 bits
            w.WriteQuantizedDouble(1.0, -1, 0.0, 1.0);   // as 1 bit
            w.WriteQuantizedDouble(0.0, 99, 0.0, 1.0);   // as 31 bits
        });
    EXPECT_EQ(bytes.size(), 24u); // 64 + 64 + 1 + 31 + 1 + 31 bits

    MemoryStream s(bytes.data(), static_cast<int32_t>(bytes.size()));
    BitStreamReader r(s);
    // The reader limits widths in the same way as the writer, so both sides stay in step even when
    // a caller passes a bad one.
    EXPECT_EQ(r.ReadBits(0), 0u);
    EXPECT_EQ(r.ReadBits(-3), 0u);
    EXPECT_EQ(r.ReadBits(1000), 0x8000000000000001ull);
    EXPECT_EQ(r.ReadSignedBits(INT32_MAX), -2);
    // One bit has just the steps 0 and 1, which stand for min and max, so 1.0 comes back exactly.
    EXPECT_EQ(r.ReadQuantizedFloat(0, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(r.ReadQuantizedFloat(40, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(r.ReadQuantizedDouble(INT32_MIN, 0.0, 1.0), 1.0);
    EXPECT_EQ(r.ReadQuantizedDouble(99, 0.0, 1.0), 0.0);
    EXPECT_FALSE(r.Failed());
    EXPECT_FALSE(r.HasBitsLeft(1));
    // Failed() was still false two lines up, so it is the negative count itself that marks the
    // reader as failed. The null pointer is not written through.
    r.ReadBytes(nullptr, -1);
    EXPECT_TRUE(r.Failed());
}

// ---------------------------------------------------------------- identity
//
// The buffered packer against the byte-at-a-time one it replaced
// (fjtest::ByteBitStreamWriter and Reader): the same calls give the same
// bytes, and the same bytes read back as the same values, failures and
// counts, past the end too.

using fjtest::ByteBitStreamReader;
using fjtest::ByteBitStreamWriter;

// Calls one random write on both writers.
class WriteScript
{
public:
    // The whole sequence of operations follows from the seed, so a failing seed can be run again.
    explicit WriteScript(uint32_t seed) : m_rng(seed) {}

    // Takes the op returned by the latest Next() and the arguments which that call stored. It
    // draws no random numbers itself, so one drawn operation can be applied to several writers
    // with equal arguments.
    template <class Writer> void Apply(Writer& w, int32_t op)
    {
        switch (op)
        {
        case 0:
            w.WriteBits(m_value, m_n);
            break;
        case 1:
            w.WriteSignedBits(static_cast<int64_t>(m_value), m_n);
            break;
        case 2:
            w.WriteBool((m_value & 1) != 0);
            break;
        case 3:
            w.WriteUInt(static_cast<uint32_t>(m_value), m_n);
            break;
        case 4:
            w.WriteInt(static_cast<int32_t>(m_value), m_n);
            break;
        case 5:
            w.WriteUInt8(static_cast<uint8_t>(m_value), m_n);
            break;
        case 6:
            w.WriteUInt16(static_cast<uint16_t>(m_value), m_n);
            break;
        case 7:
            w.WriteInt16(static_cast<int16_t>(m_value), m_n);
            break;
        case 8:
            w.WriteQuantizedFloat(m_float, m_n, -4.0f, 12.0f);
            break;
        case 9:
            w.WriteQuantizedDouble(m_float, m_n, -4.0, 12.0);
            break;
        case 10:
            w.WriteRawFloat(m_float);
            break;
        case 11:
            // An empty run is passed as a null pointer with a count of zero, to cover that pair of
            // arguments for certain.
            w.WriteBytes(m_bytes.empty() ? nullptr : m_bytes.data(),
                         static_cast<int32_t>(m_bytes.size()));
            break;
        case 12:
            w.WriteVarUInt(static_cast<uint32_t>(m_value));
            break;
        case 13:
            w.WriteString(std::string(m_bytes.begin(), m_bytes.end()));
            break;
        case 14:
            w.Flush();
            break;
        default:
            w.FlushIfWritable();
            break;
        }
    }

    // Draws the next operation and its arguments: counts from below 0 to
    // above 64, runs of bytes from none to past the writer's buffer.
    int32_t Next()
    {
        const int32_t op = static_cast<int32_t>(m_rng() % 16);
        m_value = (uint64_t{m_rng()} << 32) | m_rng();
        const uint32_t width = m_rng() % 100;
        // About nine in ten widths are valid, from 1 to 64. The others range from -8 to 71 and
        // exercise the limits at both ends.
        m_n = width < 90 ? static_cast<int32_t>(1 + m_rng() % 64)
                         : static_cast<int32_t>(m_rng() % 80) - 8;
        // Gives -5.00 to 14.99, wider than the -4 to 12 used for the quantized writes, so both
        // clamps are reached.
        m_float = static_cast<float>(static_cast<int32_t>(m_rng() % 2000) - 500) / 100.0f;
        const uint32_t runs[] = {0, 1, 3, 7, 8, 15, 64, 200, 300, 700};
        m_bytes.resize(runs[m_rng() % 10]);
        for (uint8_t& b : m_bytes)
        {
            b = static_cast<uint8_t>(m_rng());
        }
        return op;
    }

private:
    std::mt19937 m_rng;
    uint64_t m_value = 0;
    int32_t m_n = 0;
    float m_float = 0.0f;
    std::vector<uint8_t> m_bytes;
};

TEST(BitStreamIdentityTest, RandomWritesGiveTheSameBytes)
{
    for (uint32_t seed = 1; seed <= 40; ++seed)
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        // Seeds divisible by 7 run 1000 operations, the others 3 to 120, so short packets and long
        // streams both occur.
        const int32_t ops = static_cast<int32_t>(seed % 7 == 0 ? 1000 : seed * 3);
        // A growing stream, and a packet-sized one that refuses what does
        // not fit.
        for (const int32_t capacity : {0, 97})
        {
            std::vector<uint8_t> oldBuffer(static_cast<size_t>(capacity) + 1);
            std::vector<uint8_t> newBuffer(static_cast<size_t>(capacity) + 1);
            MemoryStream oldStream = capacity > 0
                                         ? MemoryStream::FixedCapacity(oldBuffer.data(), capacity)
                                         : MemoryStream();
            MemoryStream newStream = capacity > 0
                                         ? MemoryStream::FixedCapacity(newBuffer.data(), capacity)
                                         : MemoryStream();
            {
                // The scope ends both writers before the final comparison, so that their last
                // partial bytes are in the streams.
                WriteScript script(seed);
                ByteBitStreamWriter before(oldStream);
                BitStreamWriter after(newStream);
                for (int32_t i = 0; i < ops; ++i)
                {
                    // Drawn once and applied twice. A second Next() here would give the two
                    // writers different operations.
                    const int32_t op = script.Next();
                    script.Apply(before, op);
                    script.Apply(after, op);
                    // Between flushes the buffered writer may hold bytes that the other has
                    // already passed on, so the streams can be compared only at a flush.
                    if (op == 14)
                    {
                        // Flushed: the stream holds the same bytes.
                        ASSERT_EQ(Contents(newStream), Contents(oldStream)) << "op " << i;
                    }
                }
            }
            EXPECT_EQ(Contents(newStream), Contents(oldStream));
            // When the fixed stream is full, the writers must also agree that something was
            // refused, not just on the 97 bytes that fitted.
            EXPECT_EQ(newStream.Overflowed(), oldStream.Overflowed());
        }
    }
}

// Calls one random read on both readers and compares what they give.
class ReadScript
{
public:
    explicit ReadScript(uint32_t seed) : m_rng(seed) {}

    // The operation and its arguments are drawn once and do not depend on what was read, so a seed
    // gives the same steps over different data. Both readers must have made the same calls before,
    // or the comparison means nothing.
    void Step(ByteBitStreamReader& before, BitStreamReader& after)
    {
        const int32_t op = static_cast<int32_t>(m_rng() % 14);
        // One width in ten is drawn from -8 to 71, the rest from 1 to 64.
        const int32_t n = m_rng() % 10 == 0 ? static_cast<int32_t>(m_rng() % 80) - 8
                                            : static_cast<int32_t>(1 + m_rng() % 64);
        SCOPED_TRACE(testing::Message() << "op " << op << ", n " << n);
        switch (op)
        {
        case 0:
            EXPECT_EQ(after.ReadBits(n), before.ReadBits(n));
            break;
        case 1:
            EXPECT_EQ(after.ReadSignedBits(n), before.ReadSignedBits(n));
            break;
        case 2:
            EXPECT_EQ(after.ReadBool(), before.ReadBool());
            break;
        case 3:
            EXPECT_EQ(after.ReadInt16(n), before.ReadInt16(n));
            break;
        case 4:
            EXPECT_EQ(after.ReadUInt8(n), before.ReadUInt8(n));
            break;
        case 5:
        {
            const float a = after.ReadQuantizedFloat(n, -4.0f, 12.0f);
            const float b = before.ReadQuantizedFloat(n, -4.0f, 12.0f);
            // Compares bit patterns, because == would accept 0 and -0 as equal.
            EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0) << a << " " << b;
            break;
        }
        case 6:
        {
            const float a = after.ReadRawFloat();
            const float b = before.ReadRawFloat();
            // Random bytes can form a NaN, which never equals itself under ==, so the bits are
            // compared here too.
            EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
            break;
        }
        case 7:
        {
            const int32_t counts[] = {0, 1, 5, 7, 9, 64, 300, 700, -1};
            const int32_t count = counts[m_rng() % 9];
            // The -1 is passed on to the readers, but the buffer size is held at zero since a
            // negative one would turn into a huge size_t. Both buffers start as 0xEE, so a byte
            // that only one reader fills shows up.
            std::vector<uint8_t> a(static_cast<size_t>(std::max(count, 0)), 0xEE);
            std::vector<uint8_t> b(a);
            after.ReadBytes(a.data(), count);
            before.ReadBytes(b.data(), count);
            EXPECT_EQ(a, b);
            break;
        }
        case 8:
            EXPECT_EQ(after.ReadString(), before.ReadString());
            break;
        case 9:
            // There is nothing to compare here. A wrong alignment shows in the reads that follow.
            after.AlignToByte();
            before.AlignToByte();
            break;
        case 10:
            // Asks about -72 to 639 bits, so the answer has to count far beyond the current byte.
            EXPECT_EQ(after.HasBitsLeft(n * 9), before.HasBitsLeft(n * 9));
            break;
        case 11:
            EXPECT_EQ(after.IsStreamAtEnd(), before.IsStreamAtEnd());
            break;
        case 12:
            EXPECT_EQ(after.ReadInt32(n), before.ReadInt32(n));
            break;
        default:
            EXPECT_EQ(after.ReadUInt32(n), before.ReadUInt32(n));
            break;
        }
        // Checked after every step, so readers that give equal values but disagree on running out
        // are caught at once.
        EXPECT_EQ(after.Failed(), before.Failed());
    }

private:
    std::mt19937 m_rng;
};

TEST(BitStreamIdentityTest, RandomReadsGiveTheSameValues)
{
    for (uint32_t seed = 1; seed <= 80; ++seed)
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        // Multiplied so that the noise does not come from the same random sequence as the script
        // seeded below.
        std::mt19937 rng(seed * 7919);
        // Noise, or what a random write script wrote (sane string lengths).
        std::vector<uint8_t> bytes;
        // Even seeds give 0 to 1499 random bytes. Odd seeds give the output of 2 to 158 written
        // operations.
        if (seed % 2 == 0)
        {
            bytes.resize(rng() % 1500);
            for (uint8_t& b : bytes)
            {
                b = static_cast<uint8_t>(rng());
            }
        }
        else
        {
            MemoryStream packet;
            {
                WriteScript script(seed);
                BitStreamWriter w(packet);
                for (uint32_t i = 0; i < seed * 2; ++i)
                {
                    // Next() runs before the body of Apply, so the stored arguments already belong
                    // to the op that is passed.
                    script.Apply(w, script.Next());
                }
            }
            bytes = Contents(packet);
        }
        // From the start and from a few bytes in, as a reader over the rest
        // of a stream would.
        for (const int32_t start : {0, 3})
        {
            // Each reader gets a stream of its own, because reading moves the position.
            MemoryStream oldStream(bytes.data(), static_cast<int32_t>(bytes.size()));
            MemoryStream newStream(bytes.data(), static_cast<int32_t>(bytes.size()));
            oldStream.SetPosition(start);
            newStream.SetPosition(start);
            ByteBitStreamReader before(oldStream);
            BitStreamReader after(newStream);
            ReadScript script(seed);
            for (int32_t i = 0; i < 400; ++i)
            {
                script.Step(before, after);
                // Once the readers part, later steps compare fields at different positions and
                // would only add noise. EXPECT does not stop the test, so the first failure is
                // turned into a fatal one here.
                if (HasFatalFailure() || ::testing::Test::HasFailure())
                {
                    FAIL() << "reads part at step " << i;
                }
            }
        }
    }
}

// Both writers of one recorded writer, each over a stream of its own.
struct WriterPair
{
    // The streams come before the writers so that they are built first and destroyed last, as a
    // writer's destructor may flush into its stream.
    MemoryStream oldStream;
    MemoryStream newStream;
    // Held by pointer so that a writer can be ended while its stream stays to be compared.
    std::unique_ptr<ByteBitStreamWriter> before = std::make_unique<ByteBitStreamWriter>(oldStream);
    std::unique_ptr<BitStreamWriter> after = std::make_unique<BitStreamWriter>(newStream);
};

TEST(BitStreamIdentityTest, ARecordedReplicationStreamGivesTheSameBytes)
{
    fjtest::RecordedWrites recording;
    ASSERT_TRUE(recording.Load(std::string(fjtest::CoreTestDataDir()) + "/ReplicationWrites.bin"));
    // Keyed by the recorded writer id, since the writes of several writers may be interleaved. The
    // pairs sit behind pointers because their writers refer to streams inside the pair, which must
    // not move.
    std::map<uint32_t, std::unique_ptr<WriterPair>> live;
    int32_t compared = 0;
    for (const fjtest::RecordedWrite& write : recording.Writes())
    {
        if (write.kind == fjtest::RecordedWrite::kBegin)
        {
            live[write.writer] = std::make_unique<WriterPair>();
            continue;
        }
        // Checked first because operator[] would insert a null pair for an unknown id, and the
        // next line would dereference it.
        ASSERT_TRUE(live.count(write.writer)) << "writer " << write.writer;
        WriterPair& pair = *live[write.writer];
        if (write.kind == fjtest::RecordedWrite::kEnd)
        {
            // Ending the writers flushes their last partial bytes, so this has to come before the
            // comparison.
            pair.before.reset();
            pair.after.reset();
            ASSERT_EQ(Contents(pair.newStream), Contents(pair.oldStream))
                << "writer " << write.writer;
            // Destroys the pair that the reference above names, so nothing after this may use it.
            // The id is then free for another begin.
            live.erase(write.writer);
            ++compared;
            continue;
        }
        recording.Apply(write, *pair.before);
        recording.Apply(write, *pair.after);
        if (write.kind == fjtest::RecordedWrite::kFlush)
        {
            ASSERT_EQ(Contents(pair.newStream), Contents(pair.oldStream))
                << "writer " << write.writer;
        }
    }
    // Every writer that was begun must also have ended and been compared. The count keeps a
    // recording without finished writers from passing.
    EXPECT_TRUE(live.empty());
    EXPECT_GT(compared, 0);
}

} // namespace
