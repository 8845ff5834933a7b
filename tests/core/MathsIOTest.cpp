/*
 * Pins down the byte layout of vectors, matrices and colours by comparing written streams with
 * bytes built separately, then reading them back. The same stream serves for writing and reading,
 * so it is rewound in between. Colours are the exception to the round trip: they are written as
 * four floats but read as one packed word.
 */
#include "core/MathsIO.h"

#include <bit>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "MathsExpect.h"
#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/MemoryStream.h"

namespace
{

// Copies from the start of the buffer for the whole length, wherever the stream's position is.
std::vector<uint8_t> MathsIOContents(MemoryStream& s)
{
    return std::vector<uint8_t>(s.GetBuffer(), s.GetBuffer() + s.GetLength());
}

// The little-endian bytes of floats, written independently of the writer.
std::vector<uint8_t> FloatBytes(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes;
    for (float f : values)
    {
        // Shifting the bit pattern gives the low byte first on any host: 1.0f is 0x3F800000 and
        // becomes 00 00 80 3F.
        const uint32_t bits = std::bit_cast<uint32_t>(f);
        for (int i = 0; i < 4; ++i)
        {
            bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
        }
    }
    return bytes;
}

TEST(MathsIOTest, VectorsAreFloatsInComponentOrder)
{
    MemoryStream s;
    BinaryWriter w(s);
    WriteVector2(w, {1.5f, -2});
    WriteVector3(w, {3, 4, 5});
    WriteVector4(w, {6, 7, 8, 9.25f});
    // The bytes are checked before reading back, since a swapped order in both reader and writer
    // would cancel out.
    EXPECT_EQ(MathsIOContents(s), FloatBytes({1.5f, -2, 3, 4, 5, 6, 7, 8, 9.25f}));

    s.SetPosition(0);
    BinaryReader r(s);
    EXPECT_EQ(ReadVector2(r), Vector2(1.5f, -2));
    EXPECT_EQ(ReadVector3(r), Vector3(3, 4, 5));
    EXPECT_EQ(ReadVector4(r), Vector4(6, 7, 8, 9.25f));
    EXPECT_TRUE(r.AtEnd());
    EXPECT_FALSE(r.Failed());
}

TEST(MathsIOTest, MatrixIsSixteenFloatsRowByRow)
{
    Matrix m;
    for (int i = 0; i < 16; ++i)
    {
        // All sixteen values differ and are exact in a float, so a swapped pair of elements shows.
        m.m[i] = static_cast<float>(i) + 0.5f;
    }
    MemoryStream s;
    BinaryWriter w(s);
    WriteMatrix(w, m);
    EXPECT_EQ(MathsIOContents(s), FloatBytes({0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 8.5f,
                                              9.5f, 10.5f, 11.5f, 12.5f, 13.5f, 14.5f, 15.5f}));
    s.SetPosition(0);
    BinaryReader r(s);
    EXPECT_TRUE(CompareTransforms(ReadMatrix(r), m));

    // A translation lands in the last row.
    const std::vector<uint8_t> bytes =
        FloatBytes({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1});
    MemoryStream t(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader tr(t);
    EXPECT_TRUE(CompareTransforms(ReadMatrix(tr), MatrixTranslation(10, 20, 30)));
}

TEST(MathsIOTest, ReadColorUnpacksAnArgbWord)
{
    // The word 80 FF 00 00 (high to low), stored little-endian.
    const uint8_t bytes[] = {0x00, 0x00, 0xFF, 0x80};
    MemoryStream s(bytes, sizeof bytes);
    BinaryReader r(s);
    const Color c = ReadColor(r);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(c.b, 0.0f);
    EXPECT_EQ(c.a, 128.0f / 255.0f);
    EXPECT_EQ(s.GetPosition(), 4);
}

TEST(MathsIOTest, WriteColorWritesFourFloatsSoItDoesNotRoundTrip)
{
    MemoryStream s;
    BinaryWriter w(s);
    WriteColor(w, Color(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(MathsIOContents(s), FloatBytes({0.25f, 0.5f, 0.75f, 1.0f}));
    s.SetPosition(0);
    BinaryReader r(s);
    // ReadColor takes just the first four bytes, the float 0.25, whose bits are 0x3E800000. As a
    // packed word that is alpha 62, red 128, and green and blue 0.
    EXPECT_NE(ReadColor(r), Color(0.25f, 0.5f, 0.75f, 1.0f));
}

TEST(MathsIOTest, BigEndianReaderReadsComponentsBigEndian)
{
    const uint8_t bytes[] = {0x3F, 0x80, 0x00, 0x00,  // 1.0
                             0xC0, 0x00, 0x00, 0x00,  // -2.0
                             0x40, 0x40, 0x00, 0x00,  // 3.0
                             0x80, 0xFF, 0x00, 0x00}; // ARGB 80 FF 00 00
    MemoryStream s(bytes, sizeof bytes);
    BinaryReaderEndianSwapped r(s);
    EXPECT_EQ(ReadVector3(r), Vector3(1, -2, 3));
    // The word is swapped as a whole, so its bytes stand in the stream in the order alpha, red,
    // green, blue.
    EXPECT_EQ(ReadColor(r), Color(255, 0, 0, 128));
}

TEST(MathsIOTest, ReadingPastTheEndGivesZerosAndFailsTheReader)
{
    const std::vector<uint8_t> bytes = FloatBytes({7, 8});
    MemoryStream s(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader r(s);
    // Eight bytes fill x and y; the missing components come back as 0, so callers have to ask the
    // reader whether it failed.
    EXPECT_EQ(ReadVector4(r), Vector4(7, 8, 0, 0));
    EXPECT_TRUE(r.Failed());

    MemoryStream empty;
    BinaryReader er(empty);
    EXPECT_EQ(ReadColor(er), Color::TransparentBlack);
    // The reader has already failed on the colour, and a later read still gives zeros.
    const Matrix zero = ReadMatrix(er);
    for (float e : zero.m)
    {
        EXPECT_EQ(e, 0.0f);
    }
    EXPECT_TRUE(er.Failed());
}

} // namespace
