// The CPU decoder of BC1 and BC3 blocks, on blocks worked out by hand: the
// reference the GL texture tests hold the driver to.
#include "platform/gl/BlockDecoder.h"

#include <array>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using Texel = std::array<int, 4>;

// The decoder gets a bare pointer with no length, so the caller must supply a whole block: 8 bytes
// for BC1, 16 for BC3. The 64 bytes it writes are 16 RGBA texels in row order, so texel 5 is
// column 1 of row 1 and comes from bytes 20 to 23.
std::vector<Texel> Decode(void (*decode)(const uint8_t*, uint8_t*),
                          const std::vector<uint8_t>& block)
{
    uint8_t texels[64];
    decode(block.data(), texels);
    std::vector<Texel> out;
    for (int t = 0; t < 16; ++t)
    {
        out.push_back({texels[4 * t], texels[4 * t + 1], texels[4 * t + 2], texels[4 * t + 3]});
    }
    return out;
}

// Indices 0, 1, 2, 3 along every row.
constexpr uint8_t kRowOfEachIndex = 0xE4;

// End colours are 5:6:5 values stored low byte first: 0x00, 0xF8 is 0xF800 (red) and 0x1F, 0x00 is
// 0x001F (blue). A first value above the second selects four colours, so index 2 is two thirds
// red: 2 * 255 / 3 = 170, with 85 of blue.
TEST(BlockDecoderTest, Bc1PicksFourOrThreeColoursByTheEndColoursOrder)
{
    // Red then blue: four colours, the two between at thirds.
    const std::vector<Texel> four =
        Decode(gpu::DecodeBc1Block, {0x00, 0xF8, 0x1F, 0x00, kRowOfEachIndex, kRowOfEachIndex,
                                     kRowOfEachIndex, kRowOfEachIndex});
    EXPECT_EQ(four[0], (Texel{255, 0, 0, 255}));
    EXPECT_EQ(four[1], (Texel{0, 0, 255, 255}));
    EXPECT_EQ(four[2], (Texel{170, 0, 85, 255}));
    EXPECT_EQ(four[3], (Texel{85, 0, 170, 255}));
    EXPECT_EQ(four[15], four[3]);

    // Blue then red: three colours (the middle at half) and transparent black.
    const std::vector<Texel> three =
        Decode(gpu::DecodeBc1Block, {0x1F, 0x00, 0x00, 0xF8, kRowOfEachIndex, kRowOfEachIndex,
                                     kRowOfEachIndex, kRowOfEachIndex});
    EXPECT_EQ(three[0], (Texel{0, 0, 255, 255}));
    EXPECT_EQ(three[1], (Texel{255, 0, 0, 255}));
    // Half of 255 is rounded down to 127 here, unlike the BC3 alpha steps below, which round to
    // nearest.
    EXPECT_EQ(three[2], (Texel{127, 0, 127, 255}));
    EXPECT_EQ(three[3], (Texel{0, 0, 0, 0}));
}

TEST(BlockDecoderTest, Bc3AlphaHasEightOrSixStepsAndItsColoursAlwaysFour)
{
    // Texel t takes alpha index t % 8.
    const std::vector<uint8_t> indices = {0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA};
    // A first end alpha above the second selects eight steps. The indices are 3 bits each, packed
    // from the low bit up, so three bytes hold two rows of texels and the same three bytes serve
    // twice.
    std::vector<uint8_t> block = {255, 0};
    block.insert(block.end(), indices.begin(), indices.end());
    // Colour half: blue then red, which BC3 still reads as four colours.
    block.insert(block.end(), {0x1F, 0x00, 0x00, 0xF8, kRowOfEachIndex, kRowOfEachIndex,
                               kRowOfEachIndex, kRowOfEachIndex});
    const std::vector<Texel> eight = Decode(gpu::DecodeBc3Block, block);
    // Indices 2 to 7 step in sevenths from the first end to the second: index 2 is 6 * 255 / 7 =
    // 218.6, hence 219.
    const int eightAlphas[8] = {255, 0, 219, 182, 146, 109, 73, 36};
    for (int t = 0; t < 16; ++t)
    {
        EXPECT_EQ(eight[t][3], eightAlphas[t % 8]) << "texel " << t;
    }
    // Index 3 is one third blue and two thirds red. Read by the BC1 rule, this colour order would
    // give black instead.
    EXPECT_EQ(eight[3], (Texel{170, 0, 85, 182}));

    // Only the end alphas are swapped; the same indices now select from six steps.
    block[0] = 0;
    block[1] = 255;
    const std::vector<Texel> six = Decode(gpu::DecodeBc3Block, block);
    // Indices 2 to 5 step in fifths (255 / 5 = 51), while 6 and 7 are fixed at 0 and 255.
    const int sixAlphas[8] = {0, 255, 51, 102, 153, 204, 0, 255};
    for (int t = 0; t < 16; ++t)
    {
        EXPECT_EQ(six[t][3], sixAlphas[t % 8]) << "texel " << t;
    }
}

TEST(BlockDecoderTest, LevelsCutEdgeBlocksAndRefuseShortData)
{
    // A 6 x 5 level: 2 x 2 blocks, each a single colour (all indices 0).
    std::vector<uint8_t> blocks;
    const uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    for (uint16_t colour : colours)
    {
        blocks.insert(blocks.end(),
                      {uint8_t(colour & 0xFF), uint8_t(colour >> 8), 0, 0, 0, 0, 0, 0});
    }
    std::vector<uint8_t> texels(6 * 5 * 4, 7);
    // A pitch of 0 stands for tightly packed rows, here 2 blocks * 8 bytes = 16. The blocks cover
    // 8 x 8 texels but the output holds just 6 x 5, so the excess columns and rows must be
    // dropped, not written.
    ASSERT_TRUE(gpu::DecodeBlockLevel(gpu::Format::Bc1Unorm, 6, 5, blocks.data(), blocks.size(), 0,
                                      texels.data()));
    auto at = [&](int x, int y)
    {
        return Texel{texels[(y * 6 + x) * 4], texels[(y * 6 + x) * 4 + 1],
                     texels[(y * 6 + x) * 4 + 2], texels[(y * 6 + x) * 4 + 3]};
    };
    // One texel from each block, next to the seams at column 4 and row 4, shows that blocks land
    // in row order.
    EXPECT_EQ(at(3, 3), (Texel{255, 0, 0, 255}));
    EXPECT_EQ(at(4, 0), (Texel{0, 255, 0, 255}));
    EXPECT_EQ(at(0, 4), (Texel{0, 0, 255, 255}));
    EXPECT_EQ(at(5, 4), (Texel{255, 255, 255, 255}));

    // A refused call must leave the output as it was, so all three refusals share this buffer and
    // it is compared once at the end.
    std::vector<uint8_t> untouched(texels.size(), 9);
    EXPECT_FALSE(gpu::DecodeBlockLevel(gpu::Format::Bc1Unorm, 6, 5, blocks.data(),
                                       blocks.size() - 1, 0, untouched.data()));
    EXPECT_FALSE(gpu::DecodeBlockLevel(gpu::Format::Rgba8Unorm, 6, 5, blocks.data(), blocks.size(),
                                       0, untouched.data()));
    EXPECT_FALSE(gpu::DecodeBlockLevel(gpu::Format::Bc1Unorm, 6, 5, blocks.data(), blocks.size(), 8,
                                       untouched.data()))
        << "a pitch below a row of blocks";
    EXPECT_EQ(untouched, std::vector<uint8_t>(texels.size(), 9));
}

} // namespace
