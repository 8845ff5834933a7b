/*
 * Checks the colour grading table on the CPU: its entry order, reading from a file, resampling,
 * blending and conversion to texture bytes, and then the colour adjustment matrix. A table is a
 * cube of colours stored with red running fastest and blue slowest, and the index arithmetic in
 * the tests relies on that order. Input that cannot be used, such as a malformed file, a table of
 * another size or a blend weight that is not a number, must leave the destination unchanged. The
 * expected colours come from simple formulas, so each can be worked out by hand.
 */
#include "render/ColorGradingLUT.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "core/MathsExpect.h"

namespace
{

using fjtest::ExpectNear;
using rendertest::IdentityLut;
using rendertest::LutFile;
using rendertest::ReadLut;
using rendertest::UniformLut;

TEST(ColorGradingLUTTest, IdentityRunsRedFastest)
{
    const ColorGradingLUT lut = IdentityLut();
    ASSERT_EQ(lut.GetColors().size(), 4096u);
    EXPECT_EQ(lut.GetColors()[0], Color(0.0f, 0.0f, 0.0f, 1.0f));
    // Index 17 is 1 + 1 x 16 + 0 x 256, so red and green are each one step of 1 / 15 and blue is
    // 0.
    const Color entry17 = lut.GetColors()[17];
    EXPECT_FLOAT_EQ(entry17.r, 1.0f / 15.0f);
    EXPECT_FLOAT_EQ(entry17.g, 1.0f / 15.0f);
    EXPECT_EQ(entry17.b, 0.0f);
    EXPECT_EQ(entry17.a, 1.0f);
    EXPECT_EQ(lut.GetEntry(15, 0, 15), Color(1.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(ColorGradingLUT(2).GetColors()[7], Color()) << "constructed tables are zero";
}

TEST(ColorGradingLUTTest, ReadsPackedArgbWordsInTableOrder)
{
    for (uint8_t version : {0, 1})
    {
        ColorGradingLUT lut(16);
        ASSERT_TRUE(ReadLut(LutFile(version, 16, 0xFF804020u), lut)) << int(version);
        // The word splits into alpha FF, red 80, green 40 and blue 20, so red is 128 / 255 =
        // 0.50196. Looking at the last entry shows that the whole table was filled.
        const Color c = lut.GetColors()[4095];
        EXPECT_NEAR(c.r, 0.50196f, 1e-5f);
        EXPECT_NEAR(c.g, 0.25098f, 1e-5f);
        EXPECT_NEAR(c.b, 0.12549f, 1e-5f);
        EXPECT_EQ(c.a, 1.0f);
    }
}

struct RefusedCase
{
    const char* what;
    std::vector<uint8_t> bytes;
};

TEST(ColorGradingLUTTest, RefusedTablesLeaveTheIdentity)
{
    std::vector<uint8_t> whole = LutFile(1, 16, 0xFF000000u);
    // The sizes near the integer limit matter because their cube overflows: (1 << 20) cubed is 2
    // to the 60th, and the largest size exceeds 64 bits as well. The short rows hold one word less
    // than 16 cubed = 4096 and 4 cubed = 64. The row without a size ends after one byte of a
    // four-byte integer.
    const RefusedCase cases[] = {
        {"version 2", LutFile(2, 16, 0xFF000000u)},
        {"size 0", LutFile(1, 0, 0)},
        {"negative size", LutFile(1, -16, 0, 0)},
        {"huge size", LutFile(1, 1 << 20, 0, 2)},
        {"largest size", LutFile(1, 0x7fffffff, 0, 2)},
        {"short data", LutFile(1, 16, 0xFF000000u, 4095)},
        {"short data of size 4", LutFile(1, 4, 0xFF000000u, 63)},
        {"no size", {1, 16}},
        {"nothing", {}},
    };
    for (const RefusedCase& c : cases)
    {
        ColorGradingLUT lut = IdentityLut();
        EXPECT_FALSE(ReadLut(c.bytes, lut)) << c.what;
        // Neither the size nor the colours may change on failure, even when the fault shows only
        // after a valid header.
        EXPECT_EQ(lut.GetSize(), 16) << c.what;
        EXPECT_EQ(lut.GetColors()[17], IdentityLut().GetColors()[17]) << c.what;
    }
}

TEST(ColorGradingLUTTest, TablesOfAnyEdgeAreReadAtTheirOwnEdge)
{
    for (int32_t size : {1, 2, 4, 17})
    {
        ColorGradingLUT lut = IdentityLut();
        ASSERT_TRUE(ReadLut(LutFile(1, size, 0xFF804020u), lut)) << size;
        // A successful read replaces the old edge of 16 with the file's own; an edge of 1 is
        // accepted too.
        EXPECT_EQ(lut.GetSize(), size);
        ASSERT_EQ(lut.GetColors().size(), size_t(size) * size * size);
        EXPECT_NEAR(lut.GetColors().back().r, 0.50196f, 1e-5f) << size;
    }
}

// A table whose entry (r, g, b) is (x y z, x, 1 - z, 1) over the unit cube:
// trilinear in each axis except red, which takes the product.
ColorGradingLUT Corners(int32_t size)
{
    ColorGradingLUT lut(size);
    // The coordinates are divided by this, so the size must be at least 2.
    const float top = static_cast<float>(size - 1);
    size_t i = 0;
    // Entries are written through a running index, so blue has to be the outer loop and red the
    // inner one to match the table's order.
    for (int32_t b = 0; b < size; ++b)
    {
        for (int32_t g = 0; g < size; ++g)
        {
            for (int32_t r = 0; r < size; ++r)
            {
                const float x = r / top, y = g / top, z = b / top;
                lut.SetColor(i++, Color(x * y * z, x, 1.0f - z, 1.0f));
            }
        }
    }
    return lut;
}

TEST(ColorGradingLUTTest, ResamplingSamplesTheSourceTrilinearly)
{
    // Edge 2 to 16: the linear channels come out as the identity would,
    // the product channel as x y z, and corners map to corners.
    ColorGradingLUT big(16);
    big.ResampleFrom(Corners(2));
    for (int32_t r : {0, 5, 15})
    {
        for (int32_t g : {0, 7, 15})
        {
            for (int32_t b : {0, 9, 15})
            {
                // Entry (5, 7, 9), for example, has the product channel 5 x 7 x 9 / 3375 = 0.0933,
                // which nearest-entry sampling from two entries per side could not produce.
                const float x = r / 15.0f, y = g / 15.0f, z = b / 15.0f;
                SCOPED_TRACE(testing::Message() << r << " " << g << " " << b);
                ExpectNear(big.GetEntry(r, g, b).ToVector4(), Vector4(x * y * z, x, 1.0f - z, 1.0f),
                           1e-5f);
            }
        }
    }

    // Down from edge 31 to 16 entries fall on source entries (30 / 15 = 2
    // apart): each is copied exactly.
    const ColorGradingLUT fine = Corners(31);
    ColorGradingLUT down(16);
    down.ResampleFrom(fine);
    // Each index doubles, (3, 14, 7) to (6, 28, 14), so no interpolation error is allowed for.
    EXPECT_EQ(down.GetEntry(3, 14, 7), fine.GetEntry(6, 28, 14));
    EXPECT_EQ(down.GetEntry(15, 15, 15), fine.GetEntry(30, 30, 30));

    // One entry fills the whole table; an empty source changes nothing.
    ColorGradingLUT one(1);
    one.SetColor(0, Color(0.25f, 0.5f, 0.75f, 1.0f));
    ColorGradingLUT flat = IdentityLut();
    flat.ResampleFrom(one);
    EXPECT_EQ(flat.GetEntry(15, 0, 9), Color(0.25f, 0.5f, 0.75f, 1.0f));
    flat.ResampleFrom(ColorGradingLUT(0));
    EXPECT_EQ(flat.GetEntry(15, 0, 9), Color(0.25f, 0.5f, 0.75f, 1.0f));
}

TEST(ColorGradingLUTTest, BlendsMoveEveryEntryAndRefuseOtherSizes)
{
    ColorGradingLUT lut = UniformLut(Color(0.0f, 0.0f, 0.0f, 1.0f));
    const ColorGradingLUT white = UniformLut(Color(1.0f, 1.0f, 1.0f, 1.0f));
    lut.BlendToward(white, 0.25f);
    ExpectNear(lut.GetColors()[100].ToVector4(), Vector4(0.25f, 0.25f, 0.25f, 1.0f));
    lut.BlendToward(white, 7.0f); // clamped to 1
    EXPECT_EQ(lut.GetColors()[0], Color(1.0f, 1.0f, 1.0f, 1.0f));
    // A clamp made of plain comparisons can let a NaN through, and it would then spread to every
    // channel.
    lut.BlendToward(IdentityLut(), std::nanf(""));
    EXPECT_EQ(lut.GetColors()[0], Color(1.0f, 1.0f, 1.0f, 1.0f)) << "not a number moves nothing";

    ColorGradingLUT out(16);
    // The result goes to a third table. Entry 0 of the identity is black, so halfway to white is
    // 0.5.
    IdentityLut().BlendInto(white, 0.5f, out);
    ExpectNear(out.GetColors()[0].ToVector4(), Vector4(0.5f, 0.5f, 0.5f, 1.0f));

    ColorGradingLUT small(4);
    small.SetIdentity();
    // Tables of different edges have no matching entries, so the blend is refused rather than
    // resampled.
    lut.BlendToward(small, 0.5f);
    EXPECT_EQ(lut.GetColors()[0], Color(1.0f, 1.0f, 1.0f, 1.0f));
    ColorGradingLUT smallOut(4);
    lut.BlendInto(white, 0.5f, smallOut);
    // The output's size is checked as well: the small table keeps its zeros.
    EXPECT_EQ(smallOut.GetColors()[0], Color());
}

TEST(ColorGradingLUTTest, BytesAreClampedTruncatedChannelsWithOpaqueAlpha)
{
    ColorGradingLUT lut(2);
    // Channels are clamped and then truncated: 1.2 gives 255, -0.1 gives 0, and 0.5 x 255 = 127.5
    // gives 127. In the next entry 0.999 gives 254 and NaN gives 0. Both alphas are ignored and
    // written as 255.
    lut.SetColor(0, Color(1.2f, -0.1f, 0.5f, 0.0f));
    lut.SetColor(1, Color(0.999f, std::nanf(""), 1.0f, 0.3f));
    // The filler value makes any byte that ToBytes leaves alone stand out.
    std::vector<uint8_t> bytes(8 * 4, 0xEE);
    lut.ToBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 4);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
              (std::vector<uint8_t>{255, 0, 127, 255, 254, 0, 255, 255}));
    EXPECT_EQ(bytes[8], 0) << "the zero entries follow";

    // Three bytes per texel, whole texels only, within the byte count.
    std::fill(bytes.begin(), bytes.end(), 0xEE);
    // Five bytes hold one whole texel of three, so the two left over keep the filler.
    lut.ToBytes(bytes.data(), 5, 3);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4),
              (std::vector<uint8_t>{255, 0, 127, 0xEE}));
    std::fill(bytes.begin(), bytes.end(), 0xEE);
    lut.ToBytes(bytes.data(), 32, 2);
    EXPECT_EQ(bytes[0], 0xEE) << "an unsupported texel size writes nothing";
    lut.SetColor(99, Color(1.0f, 1.0f, 1.0f, 1.0f)); // outside: ignored
}

TEST(ColorAdjustMatrixTest, DefaultsGiveTheIdentity)
{
    ExpectNear(BuildColorAdjustMatrix(Color(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0.0f, 1.0f),
               Matrix::Identity);
}

struct AdjustCase
{
    const char* what;
    Color tint;
    float saturation, brightness, contrast;
    Vector3 in, out;
};

TEST(ColorAdjustMatrixTest, TintSaturationBrightnessContrastInOrder)
{
    const Color white(1.0f, 1.0f, 1.0f, 1.0f);
    // With no saturation, pure red becomes its grey weight in all three channels. Contrast 2 maps
    // 0.75 to (0.75 - 0.5) x 2 + 0.5 = 1. In the combined row red goes 1 to 0.5 by the tint, 0.6
    // by the brightness and 0.7 by the contrast; green and blue go 0 to 0.1 to -0.3, so the matrix
    // does not clamp.
    const AdjustCase cases[] = {
        {"no saturation", white, 0.0f, 0.0f, 1.0f, {1, 0, 0}, {0.3086f, 0.3086f, 0.3086f}},
        {"contrast 2", white, 1.0f, 0.0f, 2.0f, {0.75f, 0.75f, 0.75f}, {1, 1, 1}},
        {"brightness", white, 1.0f, 0.25f, 1.0f, {0.5f, 0, 0}, {0.75f, 0.25f, 0.25f}},
        {"tint", Color(0.5f, 1.0f, 0.0f, 1.0f), 1.0f, 0.0f, 1.0f, {1, 1, 1}, {0.5f, 1, 0}},
        // Tint first, then brightness, then contrast about mid-grey.
        {"all", Color(0.5f, 0.5f, 0.5f, 1.0f), 1.0f, 0.1f, 2.0f, {1, 0, 0}, {0.7f, -0.3f, -0.3f}},
    };
    for (const AdjustCase& c : cases)
    {
        const Matrix m = BuildColorAdjustMatrix(c.tint, c.saturation, c.brightness, c.contrast);
        ExpectNear(TransformCoord(c.in, m), c.out, 1e-5f);
    }
}

} // namespace
