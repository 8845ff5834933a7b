/*
 * Turns BC1 and BC3 blocks into RGBA8 texels on the CPU. DecodeBlockLevel checks the format and
 * sizes, walks the blocks row by row, decodes each into a 64-byte scratch block and copies out the
 * part that lies inside the level. Both block decoders share DecodeColors; the BC3 one then
 * overwrites the alpha it left. Nothing is kept between calls, and the single-block decoders check
 * nothing: they read 8 or 16 bytes and write 64.
 */
#include "platform/gl/BlockDecoder.h"

#include <algorithm>
#include <cstring>

namespace gpu
{

namespace
{

uint16_t ReadU16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// RGB565 widened to 8 bits per channel by repeating the top bits, as the
// hardware does.
void Expand565(uint16_t packed, uint8_t* rgb)
{
    // Example: 0xF800 gives r = 31, which widens to 248 | 7 = 255. A plain shift would stop at 248
    // and dim full intensity.
    const uint32_t r = (packed >> 11) & 31u;
    const uint32_t g = (packed >> 5) & 63u;
    const uint32_t b = packed & 31u;
    rgb[0] = static_cast<uint8_t>((r << 3) | (r >> 2));
    rgb[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
    rgb[2] = static_cast<uint8_t>((b << 3) | (b >> 2));
}

// The colour half of a block. With `allowThreeColors` (BC1) the end-colour
// order chooses between four colours and three with transparent black; BC3
// always has four.
void DecodeColors(const uint8_t* block, bool allowThreeColors, uint8_t* texels)
{
    const uint16_t c0 = ReadU16(block);
    const uint16_t c1 = ReadU16(block + 2);
    uint8_t palette[4][4] = {};
    Expand565(c0, palette[0]);
    Expand565(c1, palette[1]);
    palette[0][3] = palette[1][3] = 255;
    // Equal end colours take the three-colour branch in BC1, as the test is strictly greater.
    if (!allowThreeColors || c0 > c1)
    {
        for (int i = 0; i < 3; ++i)
        {
            // The + 1 rounds to nearest: ends 1 and 0 give 1 and 0 here, where truncation would
            // give 0 twice.
            palette[2][i] = static_cast<uint8_t>((2 * palette[0][i] + palette[1][i] + 1) / 3);
            palette[3][i] = static_cast<uint8_t>((palette[0][i] + 2 * palette[1][i] + 1) / 3);
        }
        palette[2][3] = palette[3][3] = 255;
    }
    else
    {
        for (int i = 0; i < 3; ++i)
        {
            palette[2][i] = static_cast<uint8_t>((palette[0][i] + palette[1][i]) / 2);
        }
        palette[2][3] = 255;
        // palette[3] stays transparent black.
    }
    // Texel 0 sits in the lowest two bits, so byte 4 holds row 0 and byte 7 holds row 3.
    const uint32_t indices =
        static_cast<uint32_t>(block[4]) | (static_cast<uint32_t>(block[5]) << 8) |
        (static_cast<uint32_t>(block[6]) << 16) | (static_cast<uint32_t>(block[7]) << 24);
    for (int t = 0; t < 16; ++t)
    {
        std::memcpy(texels + 4 * t, palette[(indices >> (2 * t)) & 3u], 4);
    }
}

} // namespace

void DecodeBc1Block(const uint8_t* block, uint8_t* texels)
{
    DecodeColors(block, true, texels);
}

void DecodeBc3Block(const uint8_t* block, uint8_t* texels)
{
    // The colours go first because they set each texel's alpha to 255, which the last loop
    // replaces.
    DecodeColors(block + 8, false, texels);
    const uint32_t a0 = block[0];
    const uint32_t a1 = block[1];
    uint8_t alphas[8];
    alphas[0] = static_cast<uint8_t>(a0);
    alphas[1] = static_cast<uint8_t>(a1);
    // The order of the end values picks six interpolated steps, or four plus exact 0 and 255. Ends
    // 10 and 20 take the second form, and alphas[2] is (4 * 10 + 20 + 2) / 5 = 12.
    if (a0 > a1)
    {
        for (uint32_t i = 1; i < 7; ++i)
        {
            alphas[i + 1] = static_cast<uint8_t>(((7 - i) * a0 + i * a1 + 3) / 7);
        }
    }
    else
    {
        for (uint32_t i = 1; i < 5; ++i)
        {
            alphas[i + 1] = static_cast<uint8_t>(((5 - i) * a0 + i * a1 + 2) / 5);
        }
        alphas[6] = 0;
        alphas[7] = 255;
    }
    // The 48 index bits are joined first because an index can straddle two bytes: texel 2 uses
    // bits 6 to 8.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
    {
        bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    }
    for (int t = 0; t < 16; ++t)
    {
        texels[4 * t + 3] = alphas[(bits >> (3 * t)) & 7u];
    }
}

bool DecodeBlockLevel(Format format, uint32_t width, uint32_t height, const uint8_t* blocks,
                      size_t size, uint32_t rowPitch, uint8_t* texels)
{
    if ((format != Format::Bc1Unorm && format != Format::Bc3Unorm) || width == 0 || height == 0 ||
        !blocks)
    {
        return false;
    }
    const uint32_t blockBytes = FormatElementSize(format);
    const uint32_t blocksWide = (width + 3) / 4;
    const uint32_t blocksHigh = (height + 3) / 4;
    const uint64_t tightPitch = static_cast<uint64_t>(blocksWide) * blockBytes;
    const uint64_t pitch = rowPitch ? rowPitch : tightPitch;
    // The last block row needs only its tight length. An 8 x 8 BC1 level with pitch 32 needs 32 +
    // 16 = 48 bytes, not 64.
    if (pitch < tightPitch || (blocksHigh - 1) * pitch + tightPitch > size)
    {
        return false;
    }
    uint8_t decoded[64];
    for (uint32_t by = 0; by < blocksHigh; ++by)
    {
        for (uint32_t bx = 0; bx < blocksWide; ++bx)
        {
            const uint8_t* block = blocks + by * pitch + static_cast<uint64_t>(bx) * blockBytes;
            if (format == Format::Bc1Unorm)
            {
                DecodeBc1Block(block, decoded);
            }
            else
            {
                DecodeBc3Block(block, decoded);
            }
            // Blocks at the right and bottom edges may hang over the level.
            const uint32_t rows = std::min(4u, height - by * 4);
            // A level 6 texels wide has two block columns; the second copies min(4, 6 - 4) = 2
            // texels of each row.
            const uint32_t columns = std::min(4u, width - bx * 4);
            for (uint32_t y = 0; y < rows; ++y)
            {
                std::memcpy(texels + ((static_cast<size_t>(by) * 4 + y) * width + bx * 4) * 4,
                            decoded + y * 16, static_cast<size_t>(columns) * 4);
            }
        }
    }
    return true;
}

} // namespace gpu
