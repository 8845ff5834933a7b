/*
 * Checks the binary reader against bytes laid out by hand and against what the writer produces, in
 * both byte orders. Each test puts a reader on a memory stream, and the reads move that stream's
 * position, so tests rewind it before reading back or switching readers. Beyond the values, they
 * pin down how far a read advances and when the reader counts as failed, since a malformed or cut
 * field must be noticed without a check after each read.
 */
#include "core/BinaryReader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/BinaryWriter.h"
#include "core/MemoryStream.h"

namespace
{

// Copies from the start of the buffer up to the stream's length, so it gives everything written
// even though writing has left the position at the end.
std::vector<uint8_t> BinaryReaderContents(MemoryStream& s)
{
    return std::vector<uint8_t>(s.GetBuffer(), s.GetBuffer() + s.GetLength());
}

TEST(SevenBitIntTest, EncodingsAndRoundTrips)
{
    struct Case
    {
        uint32_t value;
        std::vector<uint8_t> bytes;
    };
    // Seven bits go into each byte, lowest group first, and the top bit says that another byte
    // follows. For 300 the low group is 0x2C, stored as 0xAC with the top bit set, and 300 >> 7
    // leaves 0x02. The largest value fills four groups, 28 bits, and leaves four bits for the
    // fifth byte, hence 0x0F.
    const Case cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {300, {0xAC, 0x02}},
        {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
    };
    for (const Case& c : cases)
    {
        MemoryStream s;
        BinaryWriter w(s);
        w.Write7BitEncodedInt(c.value);
        EXPECT_EQ(BinaryReaderContents(s), c.bytes) << c.value;
        // Writer and reader share the stream, so without the rewind the reader would start at the
        // end.
        s.SetPosition(0);
        BinaryReader r(s);
        EXPECT_EQ(static_cast<uint32_t>(r.Read7BitEncodedInt()), c.value);
        EXPECT_TRUE(r.AtEnd());
        EXPECT_FALSE(r.Failed());
    }
}

TEST(SevenBitIntTest, FiveContinuationBytesReadAsZero)
{
    // All five leading bytes ask for another one. The reader gives up after the fifth, so the 0x05
    // stays unread and the position is 5.
    const uint8_t data[] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x05};
    MemoryStream s(data, sizeof(data));
    BinaryReader r(s);
    EXPECT_EQ(r.Read7BitEncodedInt(), 0);
    EXPECT_EQ(s.GetPosition(), 5);
    EXPECT_TRUE(r.Failed()); // a malformed length fails the record
    // Only the low four bits of a fifth byte reach the result.
    const uint8_t high[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    // The fifth group is shifted by 28, so bits 4 to 6 of 0x7F would land beyond bit 31 and are
    // dropped.
    MemoryStream hs(high, sizeof(high));
    BinaryReader hr(hs);
    EXPECT_EQ(static_cast<uint32_t>(hr.Read7BitEncodedInt()), 0xFFFFFFFFu);
}

TEST(BinaryReaderTest, StringsKeepTheirFirst4095BytesAndStayInStep)
{
    MemoryStream s;
    BinaryWriter w(s);
    w.WriteString("abc");
    EXPECT_EQ(BinaryReaderContents(s), (std::vector<uint8_t>{3, 'a', 'b', 'c'}));
    // Index 4094 is the last byte that is kept, so finding 'z' at the back shows that the cut
    // falls exactly after 4095 bytes.
    std::string big(5000, 'q');
    big[4094] = 'z';
    w.WriteString(big);
    w.WriteInt32(0x1234);
    w.WriteCString("tail");

    s.SetPosition(0);
    BinaryReader r(s);
    EXPECT_EQ(r.ReadString(), "abc");
    std::string got = r.ReadString();
    EXPECT_EQ(got.size(), 4095u);
    EXPECT_EQ(got.back(), 'z');
    // The rest of the long string was consumed: the next fields read right.
    EXPECT_EQ(r.ReadInt32(), 0x1234);
    // WriteCString text is read back by ReadString as well, so both writers must produce the same
    // length-prefixed form.
    EXPECT_EQ(r.ReadString(), "tail");
    EXPECT_FALSE(r.Failed());
}

TEST(BinaryReaderTest, EmptyAndCutStrings)
{
    // Three strings in a row: a zero length, then three bytes with a zero in the middle, then a
    // declared length of five with only two bytes behind it. The second one ends at position 5
    // because all three of its bytes are consumed, although only "a" is returned.
    const uint8_t data[] = {0x00, 0x03, 'a', 0, 'b', 0x05, 'x', 'y'};
    MemoryStream s(data, sizeof(data));
    BinaryReader r(s);
    EXPECT_EQ(r.ReadString(), "");
    EXPECT_EQ(s.GetPosition(), 1);
    EXPECT_EQ(r.ReadString(), "a"); // an embedded zero cuts the text
    EXPECT_EQ(s.GetPosition(), 5);
    EXPECT_FALSE(r.Failed());
    EXPECT_EQ(r.ReadString(), "xy"); // runs past the end: keeps what was there
    EXPECT_TRUE(r.Failed());
}

TEST(BinaryReaderTest, AHugeDeclaredLengthAllocatesNothingAndFails)
{
    // The length decodes to 0x7FFFFFFF: 28 one bits from the first four bytes and 7 << 28 from the
    // fifth. Only two bytes follow, and those are what the result holds.
    const uint8_t data[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x07, 'h', 'i'};
    MemoryStream s(data, sizeof(data));
    BinaryReader r(s);
    EXPECT_EQ(r.ReadString(), "hi");
    EXPECT_TRUE(r.Failed());
    EXPECT_TRUE(r.AtEnd());
    // A negative length reads as the empty string.
    const uint8_t negative[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'a'};
    // Here the fifth byte is 0x0F, which makes the length 0xFFFFFFFF, or -1 when signed. Only the
    // five length bytes are consumed and 'a' is left.
    MemoryStream ns(negative, sizeof(negative));
    BinaryReader nr(ns);
    EXPECT_EQ(nr.ReadString(), "");
    EXPECT_EQ(ns.GetPosition(), 5);
}

TEST(BinaryReaderTest, ReadsPastTheEndGiveZerosAndFail)
{
    const uint8_t data[] = {0x11, 0x22};
    MemoryStream s(data, sizeof(data));
    BinaryReader r(s);
    EXPECT_EQ(r.ReadInt32(), 0x2211); // the missing bytes are zeros
    EXPECT_TRUE(r.Failed());
    EXPECT_TRUE(r.AtEnd());

    struct Case
    {
        const char* name;
        // Takes the base reader by reference, so the same check runs on the swapped reader too.
        bool (*readsZero)(BinaryReader&);
    };
    // ReadByte and ReadSByte report the end as -1 instead of zero; the other reads give zero,
    // false or an empty string.
    const Case cases[] = {
        {"Boolean", [](BinaryReader& x) { return x.ReadBoolean() == false; }},
        {"Int16", [](BinaryReader& x) { return x.ReadInt16() == 0; }},
        {"UInt16", [](BinaryReader& x) { return x.ReadUInt16() == 0; }},
        {"Int32", [](BinaryReader& x) { return x.ReadInt32() == 0; }},
        {"UInt32", [](BinaryReader& x) { return x.ReadUInt32() == 0; }},
        {"Int64", [](BinaryReader& x) { return x.ReadInt64() == 0; }},
        {"UInt64", [](BinaryReader& x) { return x.ReadUInt64() == 0; }},
        {"Single", [](BinaryReader& x) { return x.ReadSingle() == 0.0f; }},
        {"Double", [](BinaryReader& x) { return x.ReadDouble() == 0.0; }},
        {"Byte", [](BinaryReader& x) { return x.ReadByte() == -1; }},
        {"SByte", [](BinaryReader& x) { return x.ReadSByte() == -1; }},
        {"7bit", [](BinaryReader& x) { return x.Read7BitEncodedInt() == 0; }},
        {"String", [](BinaryReader& x) { return x.ReadString().empty(); }},
    };
    for (const Case& c : cases)
    {
        MemoryStream empty;
        BinaryReader e(empty);
        EXPECT_TRUE(e.AtEnd());
        EXPECT_TRUE(c.readsZero(e)) << c.name;
        EXPECT_TRUE(e.Failed()) << c.name;
        BinaryReaderEndianSwapped be(empty);
        EXPECT_TRUE(c.readsZero(be)) << c.name << " swapped";
        EXPECT_TRUE(be.Failed()) << c.name << " swapped";
    }

    // Filled with nonzero values so that the zeros checked below must come from ReadBytes clearing
    // the part it could not fill.
    uint8_t buffer[4] = {9, 9, 9, 9};
    const uint8_t one[] = {5};
    MemoryStream os(one, 1);
    BinaryReader o(os);
    EXPECT_EQ(o.ReadBytes(buffer, 4), 1);
    EXPECT_EQ(buffer[0], 5);
    EXPECT_EQ(buffer[1], 0);
    EXPECT_EQ(buffer[3], 0);
    EXPECT_TRUE(o.Failed());
}

TEST(BinaryReaderTest, SkipStopsAtTheEnd)
{
    const uint8_t data[6] = {};
    MemoryStream s(data, 6);
    BinaryReader r(s);
    EXPECT_EQ(r.BytesLeft(), 6);
    r.Skip(4);
    EXPECT_EQ(s.GetPosition(), 4);
    EXPECT_EQ(r.BytesLeft(), 2);
    EXPECT_FALSE(r.Failed());
    // A negative count does not move backwards: the position stays at 4 and the reader fails.
    r.Skip(-2);
    EXPECT_EQ(s.GetPosition(), 4);
    EXPECT_TRUE(r.Failed());
    // The new reader picks up at position 4, where two bytes are left, so skipping 100 stops at 6.
    BinaryReader r2(s);
    r2.Skip(100);
    EXPECT_EQ(s.GetPosition(), 6);
    s.SetPosition(9); // a position past the end leaves nothing, never less
    EXPECT_EQ(r2.BytesLeft(), 0);
    EXPECT_TRUE(r2.Failed());
}

TEST(BinaryReaderTest, LittleAndBigEndianNumbers)
{
    const uint8_t data[] = {0x01, 0x02, 0x03, 0x04};
    MemoryStream s(data, 4);
    BinaryReader le(s);
    EXPECT_EQ(le.ReadInt32(), 0x04030201);
    s.SetPosition(0);
    BinaryReaderEndianSwapped be(s);
    EXPECT_EQ(be.ReadInt32(), 0x01020304);
    s.SetPosition(0);
    // Takes the first two bytes, which leaves 0x03 and 0x04 for the single-byte reads.
    EXPECT_EQ(be.ReadUInt16(), 0x0102);
    EXPECT_EQ(be.ReadByte(), 0x03); // single bytes are unaffected
    EXPECT_EQ(be.ReadChar(), 0x04);

    // Every width through the writer and back, and the swapped forms.
    MemoryStream out;
    BinaryWriter w(out);
    w.WriteBoolean(true);
    w.WriteByte(0xFE);
    w.WriteChar('c');
    w.WriteInt16(-2);
    w.WriteUInt16(0xBEEF);
    w.WriteInt32(-123456);
    w.WriteUInt32(0xDEADBEEF);
    w.WriteInt64(-1234567890123LL);
    w.WriteUInt64(0x0102030405060708ULL);
    w.WriteSingle(1.5f);
    w.WriteDouble(-2.25);
    out.SetPosition(0);
    BinaryReader r(out);
    EXPECT_TRUE(r.ReadBoolean());
    // The result is 254 and not -2, so a real byte cannot be confused with the -1 that marks the
    // end.
    EXPECT_EQ(r.ReadByte(), 0xFE);
    EXPECT_EQ(r.ReadChar(), 'c');
    EXPECT_EQ(r.ReadInt16(), -2);
    EXPECT_EQ(r.ReadUInt16(), 0xBEEF);
    EXPECT_EQ(r.ReadInt32(), -123456);
    EXPECT_EQ(r.ReadUInt32(), 0xDEADBEEFu);
    EXPECT_EQ(r.ReadInt64(), -1234567890123LL);
    EXPECT_EQ(r.ReadUInt64(), 0x0102030405060708ULL);
    EXPECT_EQ(r.ReadSingle(), 1.5f);
    EXPECT_EQ(r.ReadDouble(), -2.25);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_FALSE(r.Failed());

    // Big-endian bytes in reading order: 0x3FC00000 is 1.5 as a float, 0xC002000000000000 is -2.25
    // as a double, then a 64-bit integer and a string of length 2. Swapping applies to the numbers
    // only; the text keeps its order.
    const uint8_t big[] = {0x3F, 0xC0, 0x00, 0x00, 0xC0, 0x02, 0,    0,    0,    0,   0,  0,
                           0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x02, 'o', 'k'};
    MemoryStream bs(big, sizeof(big));
    BinaryReaderEndianSwapped br(bs);
    EXPECT_EQ(br.ReadSingle(), 1.5f);
    EXPECT_EQ(br.ReadDouble(), -2.25);
    EXPECT_EQ(br.ReadUInt64(), 0x0102030405060708ULL);
    EXPECT_EQ(br.ReadString(), "ok");
    EXPECT_FALSE(br.Failed());
}

TEST(BinaryReaderTest, CountFitsChecksRecordsAgainstTheBytesLeft)
{
    const uint8_t data[12] = {};
    struct Case
    {
        int64_t count;
        int64_t minBytes;
        bool fits;
    };
    // With 12 bytes, three records of four fit exactly and a fourth would need 16. The INT64_MAX
    // rows have products too large for 64 bits, so they must be refused without a wrapped product
    // passing as small.
    const Case cases[] =
        {
            {0, 4, true},          {3, 4, true},          {4, 4, false},
            {12, 1, true},         {13, 1, false},        {-1, 4, false},
            {12, 0, true},         {13, 0, false}, // a record is at least one byte
            {INT64_MAX, 2, false}, {2, INT64_MAX, false},
        };
    for (const Case& c : cases)
    {
        MemoryStream s(data, 12);
        BinaryReader r(s);
        EXPECT_EQ(r.CountFits(c.count, c.minBytes), c.fits) << c.count << " x " << c.minBytes;
        // Asking is not a failure, even when the answer is no.
        EXPECT_FALSE(r.Failed());
    }
    MemoryStream s(data, 12);
    BinaryReader r(s);
    // Zero records would fit on a healthy reader, so the refusal comes from the failed state
    // alone.
    r.MarkFailed();
    EXPECT_FALSE(r.CountFits(0, 1));
}

} // namespace
