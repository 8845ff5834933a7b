/*
 * Checks a delta format that rebuilds a buffer from a reference buffer plus a stream of bit
 * records. The expected deltas are spelled out as text of '0' and '1' by small record builders, so
 * the encoder tests compare bits and the decoder tests can be fed damaged or cut deltas. A record
 * starts with one bit that tells a copy from a literal run, and a literal run of length 0 ends the
 * delta. The last test joins both halves, encoding random buffers and decoding them again. Bit
 * writers live in inner blocks or are flushed by hand, because the stream under them is read
 * afterwards.
 */
#include "core/DeltaCoder.h"

#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/MemoryStream.h"

namespace
{

using Bytes = std::vector<uint8_t>;

// Reads each byte from its top bit down, the order in which the records are spelled out, so 0x80
// gives "10000000".
std::string BitsOf(MemoryStream& s)
{
    std::string bits;
    for (int32_t i = 0; i < s.GetLength(); ++i)
    {
        for (int b = 7; b >= 0; --b)
        {
            bits += ((s.GetBuffer()[i] >> b) & 1) ? '1' : '0';
        }
    }
    return bits;
}

// The delta as a text of '0' and '1', flush padding included, so the expected
// records can be spelled out field by field.
std::string EncodeToBits(const Bytes& reference, const Bytes& data)
{
    MemoryStream s;
    {
        // The inner block destroys the writer before the stream is read. Nothing else here pushes
        // out a last partial byte, so reading the stream inside the block could miss the tail of
        // the end record.
        BitStreamWriter w(s);
        DeltaEncode(reference.data(), static_cast<int32_t>(reference.size()), data.data(),
                    static_cast<int32_t>(data.size()), w);
    }
    return BitsOf(s);
}

// Gives the low bits of the value, highest first: Field(5, 7) is "0000101". Higher bits are
// dropped silently, so a value has to fit its width.
std::string Field(uint32_t value, int bits)
{
    std::string text;
    for (int b = bits - 1; b >= 0; --b)
    {
        text += ((value >> b) & 1) ? '1' : '0';
    }
    return text;
}

// A copy is 17 bits: the 0, ten bits of reference offset and six bits of count. That limits the
// offset to 1023 and one record to 63 bytes. Copy(1, 5) is "0", "0000000001", "000101".
std::string Copy(uint32_t offset, uint32_t count)
{
    return "0" + Field(offset, 10) + Field(count, 6);
}

// Holds at most 63 bytes. The count field keeps six bits, so 64 bytes would be given the count 0,
// which reads as the end record.
std::string Literal(const Bytes& bytes)
{
    std::string text = "1" + Field(static_cast<uint32_t>(bytes.size()), 6);
    for (uint8_t b : bytes)
    {
        text += Field(b, 8);
    }
    return text;
}

// A literal flag followed by a count of 0. This is why an empty literal run can't be written as
// data.
const std::string kEnd = "1000000";

// Fills up to a whole byte: the 7-bit end record alone becomes 8 bits, while a copy plus the end
// record is already 24 and gets nothing.
std::string Padded(std::string bits)
{
    while (bits.size() % 8 != 0)
    {
        bits += '0';
    }
    return bits;
}

// Values rise by one and wrap after 255, since the counter is a uint8_t.
Bytes Sequence(int32_t count, uint8_t first)
{
    Bytes bytes(static_cast<size_t>(count));
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

Bytes Slice(const Bytes& bytes, size_t start, size_t count)
{
    return Bytes(bytes.begin() + static_cast<ptrdiff_t>(start),
                 bytes.begin() + static_cast<ptrdiff_t>(start + count));
}

// The output is kept when decoding fails too, so tests can check which bytes were written before
// the failure.
struct DecodeResult
{
    bool ok;
    Bytes output;
};

DecodeResult Decode(const Bytes& reference, const Bytes& delta, int32_t limit)
{
    MemoryStream in(delta.data(), static_cast<int32_t>(delta.size()));
    BitStreamReader reader(in);
    MemoryStream out;
    bool ok =
        DeltaDecode(reference.data(), static_cast<int32_t>(reference.size()), out, reader, limit);
    return {ok, Bytes(out.GetBuffer(), out.GetBuffer() + out.GetLength())};
}

// A hand-built delta from its bit text, padded with zeros as a flush would.
Bytes FromBits(const std::string& text)
{
    std::string bits = Padded(text);
    Bytes bytes(bits.size() / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i)
    {
        if (bits[i] == '1')
        {
            // Text position 9 lands in byte 1 as 0x80 >> 1 = 0x40, the same top-first order that
            // BitsOf reads.
            bytes[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
        }
    }
    return bytes;
}

// A match is worth a copy from 4 bytes on. A copy costs 17 bits and a new literal run after it 7
// more, 24 in all, which is just what three literal bytes cost; four bytes cost 32.
TEST(DeltaEncodeTest, GoldenEncodings)
{
    const Bytes hundred = Sequence(100, 0);
    const Bytes reference = {10, 11, 12, 13, 14};
    // The run 1 to 5 stands at offsets 1 and 7 with equal length, so the copy has to name offset
    // 1.
    const Bytes twice = {7, 1, 2, 3, 4, 5, 8, 1, 2, 3, 4, 5};
    // Offset 0 matches only 4 bytes before the 9, offset 5 matches all 5, so length wins over the
    // lower offset.
    const Bytes longerLater = {1, 2, 3, 4, 9, 1, 2, 3, 4, 5};
    // 130 bytes don't fit one literal record, so they split as 63 + 63 + 4.
    const Bytes fresh = Sequence(130, 100);
    struct Case
    {
        const char* name;
        Bytes reference;
        Bytes data;
        std::string records;
    };
    const Case cases[] = {
        {"empty new buffer", hundred, {}, kEnd},
        {"empty reference",
         {},
         fresh,
         Literal(Slice(fresh, 0, 63)) + Literal(Slice(fresh, 63, 63)) +
             Literal(Slice(fresh, 126, 4)) + kEnd},
        {"equal buffers", hundred, hundred, Copy(0, 63) + Copy(63, 37) + kEnd},
        {"3 shared bytes go as literals",
         reference,
         {50, 51, 10, 11, 12, 52},
         Literal({50, 51, 10, 11, 12, 52}) + kEnd},
        {"4 shared bytes go as a copy",
         reference,
         {50, 51, 10, 11, 12, 13, 52},
         Literal({50, 51}) + Copy(0, 4) + Literal({52}) + kEnd},
        {"the lower of equal runs", twice, {1, 2, 3, 4, 5}, Copy(1, 5) + kEnd},
        {"the longer run", longerLater, {1, 2, 3, 4, 5}, Copy(5, 5) + kEnd},
        {"a short match joins the pending run",
         reference,
         {50, 10, 11, 51},
         Literal({50, 10, 11, 51}) + kEnd},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EncodeToBits(c.reference, c.data), Padded(c.records));
    }

    // A null buffer is empty too: the end record alone, 7 bits.
    MemoryStream s;
    BitStreamWriter w(s);
    DeltaEncode(hundred.data(), 100, nullptr, 50, w);
    // The writer is still alive when the stream is checked, so the bits have to be flushed by
    // hand.
    w.Flush();
    ASSERT_EQ(s.GetLength(), 1);
    EXPECT_EQ(s.GetBuffer()[0], 0x80);
}

// The offset field has ten bits, so 1023 is the last start a copy can name. Only the start is
// bound by this, not the end of the run.
TEST(DeltaEncodeTest, CopiesStartInTheFirst1024ReferenceBytes)
{
    std::mt19937 rng(7);
    // Random bytes make a chance match of 4 bytes very unlikely, and the fixed seed repeats the
    // same buffer on each run. A chance match in the first 1024 bytes would turn part of the
    // second case into a copy.
    Bytes reference(2000);
    for (uint8_t& b : reference)
    {
        b = static_cast<uint8_t>(rng());
    }
    // A run at offset 1023 may reach past 1024; one at 1500 cannot be named.
    const Bytes atEdge = Slice(reference, 1023, 20);
    EXPECT_EQ(EncodeToBits(reference, atEdge), Padded(Copy(1023, 20) + kEnd));
    const Bytes beyond = Slice(reference, 1500, 20);
    EXPECT_EQ(EncodeToBits(reference, beyond), Padded(Literal(beyond) + kEnd));
}

// The search itself has no minimum length: a single equal byte counts as found. Leaving matches
// under 4 bytes as literals is therefore up to the encoder.
TEST(DeltaFindMatchTest, LongestRunLowestOffset)
{
    const Bytes reference = {5, 6, 7, 5, 6, 7, 8, 5};
    struct Case
    {
        Bytes data;
        int32_t position;
        bool found;
        int32_t offset;
        int32_t length;
    };
    // In the first case offset 0 matches 5, 6, 7 and stops, while offset 3 also matches the 8,
    // giving length 4. In the second both offsets match two bytes and the lower one is kept.
    const Case cases[] = {
        {{5, 6, 7, 8}, 0, true, 3, 4},
        {{5, 6, 9}, 0, true, 0, 2},
        {{0, 5, 6, 7}, 1, true, 0, 3}, // limited by the end of the new buffer
        {{5, 9}, 0, true, 0, 1},
        {{7, 8, 5, 6}, 0, true, 5, 3}, // limited by the end of the reference
        {{9}, 0, false, 0, 0},
        {{5}, 1, false, 0, 0}, // position past the end
    };
    for (const Case& c : cases)
    {
        int32_t offset = -1;
        int32_t length = -1;
        bool found =
            DeltaFindMatch(reference.data(), static_cast<int32_t>(reference.size()), c.data.data(),
                           static_cast<int32_t>(c.data.size()), c.position, offset, length);
        EXPECT_EQ(found, c.found);
        // Offset and length are compared only after a hit; what they hold after a miss is left
        // open here.
        if (c.found)
        {
            EXPECT_EQ(offset, c.offset);
            EXPECT_EQ(length, c.length);
        }
    }
    int32_t offset = 0;
    int32_t length = 0;
    const Bytes one = {5};
    EXPECT_FALSE(DeltaFindMatch(nullptr, 0, one.data(), 1, 0, offset, length));
}

// The run of 68 bytes from index 2 becomes a record of 63 and one of 5, the second starting at
// index 65. The empty run has to leave no bits at all.
TEST(DeltaWriteLiteralsTest, SplitsLongRunsAndSkipsEmptyOnes)
{
    const Bytes data = Sequence(70, 1);
    MemoryStream s;
    {
        BitStreamWriter w(s);
        DeltaWriteLiterals(w, data.data(), 0, 0); // would otherwise read as the end record
        DeltaWriteLiterals(w, data.data(), 2, 68);
    }
    EXPECT_EQ(BitsOf(s), Padded(Literal(Slice(data, 2, 63)) + Literal(Slice(data, 65, 5))));
}

TEST(DeltaDecodeTest, MalformedAndOversizedDeltasFail)
{
    const Bytes reference = Sequence(10, 0);
    struct Case
    {
        const char* name;
        Bytes delta;
        int32_t limit;
        bool ok;
        Bytes output;
    };
    // Bytes decoded before a failure stay in the output. Copy(8, 3) on a reference of 10 bytes
    // writes 8 and 9 and then fails; a limit of 6 lets six bytes of a copy of 10 through. A copy
    // of 0 bytes succeeds even with an offset outside the reference. Reaching the end of the bits
    // without an end record is a failure, even when each record before it was whole.
    const Case cases[] = {
        {"empty delta", {}, 100, false, {}},
        {"ends before the end record", FromBits(Literal({1, 2})), 100, false, {1, 2}},
        {"ends inside a copy", FromBits("0" + Field(5, 7)), 100, false, {}},
        {"ends inside a literal", FromBits("1" + Field(2, 6) + Field(0xFF, 8)), 100, false, {0xFF}},
        {"copy past the reference", FromBits(Copy(8, 3) + kEnd), 100, false, {8, 9}},
        {"copy beyond the reference", FromBits(Copy(1023, 63) + kEnd), 100, false, {}},
        {"copy of 0 goes on", FromBits(Copy(1023, 0) + Copy(4, 2) + kEnd), 100, true, {4, 5}},
        {"copy over the limit", FromBits(Copy(0, 10) + kEnd), 6, false, {0, 1, 2, 3, 4, 5}},
        {"literal over the limit", FromBits(Literal({7, 8, 9}) + kEnd), 2, false, {7, 8}},
        {"exactly the limit", FromBits(Copy(2, 3) + Literal({7}) + kEnd), 4, true, {2, 3, 4, 7}},
        {"negative limit", FromBits(Copy(2, 3) + kEnd), -5, false, {}},
        {"records after the end are left alone", FromBits(kEnd + Copy(0, 3)), 100, true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DecodeResult result = Decode(reference, c.delta, c.limit);
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.output, c.output);
    }
}

TEST(DeltaDecodeTest, LimitIsAPositionInTheOutputAndRefusedBytesFail)
{
    const Bytes reference = Sequence(10, 0);
    const Bytes delta = FromBits(Copy(0, 4) + kEnd);
    {
        MemoryStream in(delta.data(), static_cast<int32_t>(delta.size()));
        BitStreamReader reader(in);
        MemoryStream out;
        out.SetPosition(3); // a header the caller writes later
        // The limit counts from the start of the stream, not from where decoding began. From
        // position 3 with limit 6, three of the four bytes fit and the fourth fails, leaving a
        // length of 6.
        EXPECT_FALSE(DeltaDecode(reference.data(), 10, out, reader, 6));
        EXPECT_EQ(out.GetLength(), 6);
    }
    {
        MemoryStream in(delta.data(), static_cast<int32_t>(delta.size()));
        BitStreamReader reader(in);
        uint8_t fixed[8] = {};
        MemoryStream readOnly(static_cast<const uint8_t*>(fixed), 0);
        // The limit of 100 leaves plenty of room, so the failure comes from the stream refusing
        // the bytes.
        EXPECT_FALSE(DeltaDecode(reference.data(), 10, readOnly, reader, 100));
    }
    {
        // A null reference is empty: any copy fails.
        MemoryStream in(delta.data(), static_cast<int32_t>(delta.size()));
        BitStreamReader reader(in);
        MemoryStream out;
        EXPECT_FALSE(DeltaDecode(nullptr, 10, out, reader, 100));
        EXPECT_EQ(out.GetLength(), 0);
    }
}

TEST(DeltaCoderTest, RandomBuffersRoundTrip)
{
    std::mt19937 rng(20240611);
    // Gives 0 to n - 1. n has to be above 0, because the remainder by 0 is undefined.
    auto below = [&](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
    for (int round = 0; round < 300; ++round)
    {
        SCOPED_TRACE(round);
        // Small alphabets make many short and repeated matches.
        const int32_t alphabet = 1 + below(round % 3 == 0 ? 4 : 256);
        // Up to 1204 bytes, so some references run past offset 1023 and have a tail where no copy
        // can start.
        Bytes reference(static_cast<size_t>(below(1205)));
        for (uint8_t& b : reference)
        {
            b = static_cast<uint8_t>(below(alphabet));
        }
        Bytes data;
        switch (round % 3)
        {
        case 0: // unrelated
            data.resize(static_cast<size_t>(below(1205)));
            for (uint8_t& b : data)
            {
                b = static_cast<uint8_t>(below(alphabet));
            }
            break;
        default: // the reference with small changes, inserts and cuts
            data = reference;
            // Up to 11 edits. The check for empty data has to come before the index is drawn,
            // since below(0) would divide by 0.
            for (int edits = below(12); edits > 0 && !data.empty(); --edits)
            {
                size_t at = static_cast<size_t>(below(static_cast<int32_t>(data.size())));
                switch (below(3))
                {
                case 0:
                    data[at] = static_cast<uint8_t>(rng());
                    break;
                case 1:
                    data.insert(data.begin() + static_cast<ptrdiff_t>(at), 3, 0xEE);
                    break;
                default:
                    data.erase(data.begin() + static_cast<ptrdiff_t>(at));
                    break;
                }
            }
            // Eleven inserts of 3 bytes could add 33, so the size is cut back to the 1204 that the
            // unrelated buffers can reach. The minimum keeps this from growing the data.
            data.resize(std::min<size_t>(data.size(), 1204));
            break;
        }

        MemoryStream packet;
        {
            BitStreamWriter w(packet);
            DeltaEncode(reference.data(), static_cast<int32_t>(reference.size()), data.data(),
                        static_cast<int32_t>(data.size()), w);
        }
        Bytes delta(packet.GetBuffer(), packet.GetBuffer() + packet.GetLength());
        const int32_t size = static_cast<int32_t>(data.size());
        // The limit is the exact size, so a decoder that counted one byte too many would fail
        // here.
        DecodeResult result = Decode(reference, delta, size);
        EXPECT_TRUE(result.ok);
        ASSERT_EQ(result.output, data);
        if (size > 0)
        {
            // One byte less has to be refused for any data that isn't empty, because the last byte
            // no longer fits.
            EXPECT_FALSE(Decode(reference, delta, size - 1).ok);
        }
    }
}

} // namespace
