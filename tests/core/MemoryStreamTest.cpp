/*
 * Checks a byte stream over memory with each kind of storage: its own growing buffer, a caller's
 * buffer that it may outgrow, a caller's buffer of fixed capacity and read-only data. Position,
 * length and capacity are tested as separate values, since the position may lie past the length
 * and the length below the capacity. Bytes exposed by moving the end outwards must read as zero,
 * even where older data lay there. The last tests run readers on top of a stream.
 */
#include "core/MemoryStream.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "core/BinaryReader.h"

namespace
{

// Copies everything from the start up to the length, wherever the position is.
std::vector<uint8_t> MemoryStreamBytes(MemoryStream& s)
{
    return std::vector<uint8_t>(s.GetBuffer(), s.GetBuffer() + s.GetLength());
}

TEST(MemoryStreamTest, CapacityGrowsToTheNextMultipleOf256AboveTheNeed)
{
    MemoryStream empty;
    EXPECT_EQ(empty.GetCapacity(), 0);
    empty.WriteByte(1);
    EXPECT_EQ(empty.GetCapacity(), 256);

    struct Case
    {
        int32_t need;
        int32_t capacity;
    };
    // An exact multiple still moves up: 256 needs 512, while 255 fits in 256.
    for (Case c : {Case{255, 256}, Case{256, 512}, Case{300, 512}, Case{1, 256}})
    {
        MemoryStream s(0);
        s.Reserve(c.need);
        EXPECT_EQ(s.GetCapacity(), c.capacity) << c.need;
    }
    MemoryStream written;
    std::vector<uint8_t> block(256, 7);
    written.Write(block.data(), 0, 256);
    EXPECT_EQ(written.GetCapacity(), 512);
    EXPECT_EQ(written.GetLength(), 256);
}

TEST(MemoryStreamTest, ReadsStopAtTheEnd)
{
    const uint8_t data[] = {1, 2, 3, 4, 5};
    MemoryStream s(data, 5);
    uint8_t out[8] = {};
    // The offset 1 applies to the destination, so the five bytes land in out[1] to out[5]. The
    // count returned is what was left, not what was asked for.
    EXPECT_EQ(s.Read(out, 1, 8), 5);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[5], 5);
    // With nothing left the result is -1, not 0, and the position stays put.
    EXPECT_EQ(s.Read(out, 0, 1), -1);
    EXPECT_EQ(s.ReadByte(), -1);
    EXPECT_EQ(s.GetPosition(), 5);
}

TEST(MemoryStreamTest, SeekOrigins)
{
    std::vector<uint8_t> data(10);
    MemoryStream s(data.data(), 10);
    // From the end 10 - 4 = 6, then 6 + 2 = 8; Seek returns the new position.
    EXPECT_EQ(s.Seek(-4, kSeekEnd), 6);
    EXPECT_EQ(s.Seek(2, kSeekCurrent), 8);
    EXPECT_EQ(s.Seek(3, kSeekBegin), 3);
    EXPECT_EQ(s.Seek(1, 7), 3); // unknown origin changes nothing
}

TEST(MemoryStreamTest, NegativePositionsAreRefused)
{
    std::vector<uint8_t> data(10);
    MemoryStream s(data.data(), 10);
    s.SetPosition(4);
    s.SetPosition(-1);
    EXPECT_EQ(s.GetPosition(), 4);
    // Both targets are below zero (4 - 20 = -16 and 10 - 11 = -1), so Seek returns the unchanged
    // position.
    EXPECT_EQ(s.Seek(-20, kSeekCurrent), 4);
    EXPECT_EQ(s.Seek(-11, kSeekEnd), 4);
}

TEST(MemoryStreamTest, WritingPastTheEndZeroFillsTheGap)
{
    MemoryStream s;
    uint8_t junk[300];
    for (auto& b : junk)
    {
        b = 0xCC;
    }
    s.Write(junk, 0, 10);
    s.SetLength(2); // the old bytes 2..9 are still in the buffer
    s.SetPosition(s.GetLength() + 10);
    // Reading beyond the length neither extends the stream nor touches junk, whose first byte is
    // used again below.
    EXPECT_EQ(s.Read(junk, 0, 1), -1);
    // Position 12 is ten past the length of 2, so the write must clear bytes 2 to 11 before it
    // stores byte 12. The stale 0xCC values would show if the gap were only skipped.
    s.WriteByte(0xAB);
    EXPECT_EQ(s.GetLength(), 13);
    std::vector<uint8_t> expected = {0xCC, 0xCC, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xAB};
    EXPECT_EQ(MemoryStreamBytes(s), expected);

    // SetLength beyond the end also gives zeros.
    MemoryStream t;
    t.Write(junk, 0, 4);
    t.SetLength(1);
    t.SetLength(6);
    std::vector<uint8_t> expectedT = {0xCC, 0, 0, 0, 0, 0};
    EXPECT_EQ(MemoryStreamBytes(t), expectedT);
}

TEST(MemoryStreamTest, SetLengthCutsAndLeavesThePosition)
{
    MemoryStream s;
    uint8_t ten[10] = {};
    s.Write(ten, 0, 10);
    s.SetLength(5);
    EXPECT_EQ(s.GetLength(), 5);
    // The position may stay past the new end; the next write there would fill the gap.
    EXPECT_EQ(s.GetPosition(), 10);
    s.SetLength(-3);
    EXPECT_EQ(s.GetLength(), 5);
}

TEST(MemoryStreamTest, CallersBufferIsUsedUntilItIsOutgrown)
{
    uint8_t mine[16] = {};
    {
        MemoryStream s(mine, 16);
        // The length drops to 0 but the 16 bytes remain as capacity. Sixteen writes land in
        // `mine`, and the 17th moves the contents to a buffer of the stream's own.
        s.SetLength(0);
        for (int i = 0; i < 17; ++i)
        {
            s.WriteByte(static_cast<uint8_t>(i + 1));
        }
        EXPECT_EQ(s.GetCapacity(), 256);
        EXPECT_NE(s.GetBuffer(), mine);
        EXPECT_EQ(s.GetLength(), 17);
        EXPECT_EQ(s.GetBuffer()[16], 17);
    } // the destructor must not free `mine` (ASan would report it)
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(mine[i], i + 1);
    }
}

// A fixed stream writes into the caller's buffer and never past it: what
// does not fit is refused, the part that fits is kept, and the refusal is
// remembered for the writer to check afterwards.
TEST(MemoryStreamTest, AFixedStreamNeverLeavesTheCallersBuffer)
{
    // Two bytes more than the stream is told about; their 0xEE shows any write past the capacity.
    uint8_t mine[10];
    std::fill(std::begin(mine), std::end(mine), 0xEE);
    MemoryStream s = MemoryStream::FixedCapacity(mine, 8);
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.GetCapacity(), 8);
    EXPECT_TRUE(s.CanWrite());

    const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(s.Write(six, 0, 6), 6);
    EXPECT_FALSE(s.Overflowed());
    s.Reserve(100);
    EXPECT_EQ(s.GetCapacity(), 8);
    EXPECT_EQ(s.Write(six, 0, 4), 2); // two fit, two are refused
    EXPECT_TRUE(s.Overflowed());
    EXPECT_EQ(s.WriteByte(9), 0);
    // A length above the capacity is refused whole and leaves 8.
    s.SetLength(9);
    EXPECT_EQ(s.GetLength(), 8);
    EXPECT_EQ(s.GetBuffer(), mine);
    const std::vector<uint8_t> expected = {1, 2, 3, 4, 5, 6, 1, 2};
    EXPECT_EQ(MemoryStreamBytes(s), expected);
    EXPECT_EQ(mine[8], 0xEE);
    EXPECT_EQ(mine[9], 0xEE);

    // What was written reads back; a shorter length and a rewrite fit again.
    s.SetPosition(0);
    EXPECT_EQ(s.ReadByte(), 1);
    // The write at 5 leaves a gap at 3 and 4, which held 4 and 5 and must now be zero.
    s.SetLength(3);
    s.SetPosition(5);
    EXPECT_EQ(s.WriteByte(7), 1);
    const std::vector<uint8_t> rewritten = {1, 2, 3, 0, 0, 7};
    EXPECT_EQ(MemoryStreamBytes(s), rewritten);

    // A write that starts past the capacity takes nothing.
    MemoryStream t = MemoryStream::FixedCapacity(mine, 4);
    // Position 6 is beyond all four bytes, so nothing is stored and the gap is not filled either.
    t.SetPosition(6);
    EXPECT_EQ(t.Write(six, 0, 1), 0);
    EXPECT_TRUE(t.Overflowed());
    EXPECT_EQ(t.GetLength(), 0);
}

TEST(MemoryStreamTest, AReadOnlyStreamIsNeverWritten)
{
    const uint8_t data[4] = {1, 2, 3, 4};
    // The const pointer selects the read-only form; writes then return 0 and SetLength changes
    // nothing.
    MemoryStream s(data, 4);
    EXPECT_FALSE(s.CanWrite());
    uint8_t value = 9;
    EXPECT_EQ(s.Write(&value, 0, 1), 0);
    EXPECT_EQ(s.WriteByte(9), 0);
    s.SetLength(1);
    EXPECT_EQ(s.GetLength(), 4);
    EXPECT_EQ(data[0], 1);
}

TEST(MemoryStreamTest, CopyOfAStreamStartsAtItsPositionAndZeroFills)
{
    const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    MemoryStream source(data, 6);
    source.SetPosition(2);
    // The cast selects the constructor that reads from any Stream, not the copy constructor.
    MemoryStream copy(static_cast<Stream&>(source));
    // The copy takes the source's length but only four bytes were left.
    ASSERT_EQ(copy.GetLength(), 6);
    EXPECT_EQ(copy.GetPosition(), 0);
    std::vector<uint8_t> expected = {3, 4, 5, 6, 0, 0};
    EXPECT_EQ(MemoryStreamBytes(copy), expected);
}

TEST(MemoryStreamTest, FillFromReadsThroughAReader)
{
    const uint8_t data[3] = {7, 8, 9};
    MemoryStream source(data, 3);
    BinaryReader reader(source);
    MemoryStream target;
    // Five bytes are asked for and three exist: the length is still 5, the rest is zero, and the
    // reader records the shortage.
    target.FillFrom(reader, 5);
    ASSERT_EQ(target.GetLength(), 5);
    std::vector<uint8_t> expected = {7, 8, 9, 0, 0};
    EXPECT_EQ(MemoryStreamBytes(target), expected);
    EXPECT_TRUE(reader.Failed());
}

TEST(TextReaderTest, LinesEndAtCrLfCrLfOrZero)
{
    // A run of line ends counts as one, so the empty line between a and b is not returned. The
    // zero ends b just as a newline would.
    const uint8_t data[] = {'a', '\r', '\n', '\r', '\n', 'b', 0, 'c', '\n', 'd'};
    MemoryStream source(data, sizeof(data));
    TextReader reader(source);
    EXPECT_EQ(reader.ReadLine(), "a");
    EXPECT_EQ(reader.ReadLine(), "b");
    EXPECT_EQ(reader.ReadLine(), "c");
    EXPECT_FALSE(reader.EndOfStream());
    char small[3];
    // Room for one char holds only the terminator, yet the whole line is consumed, so the stream
    // is at its end afterwards.
    reader.ReadLine(small, 1);
    EXPECT_STREQ(small, "");
    EXPECT_TRUE(reader.EndOfStream());
}

} // namespace
