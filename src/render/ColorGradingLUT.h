#pragma once
// A colour-grading table: a 3D lookup of size^3 colours that maps every
// output colour. Entry index = blue x size^2 + green x size + red (red
// fastest). Files hold tables of any edge; the grading texture is 16 per
// side, so a table of another edge is resampled to it (ResampleFrom) before
// it is blended or uploaded. Blends walk entries by index and refuse tables
// of different sizes.
//
// File form (little-endian): version u8 (0 or 1), size i32, then size^3
// colours as u32 ARGB words (alpha bits 24-31, red 16-23, green 8-15, blue
// 0-7; each channel / 255), in table order.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Color.h"
#include "core/Matrix.h"

class BinaryReader;

class ColorGradingLUT
{
public:
    // The only size the grading texture takes.
    static constexpr int32_t kGradingSize = 16;

    // size^3 colours, all components 0 (a negative size counts as 0).
    explicit ColorGradingLUT(int32_t size);

    // Entry (r, g, b) = (r / (size - 1), g / (size - 1), b / (size - 1), 1).
    void SetIdentity();

    // Reads a table of the file's edge. A version above 1, a size below 1,
    // or a cube larger than the bytes left is refused: false, and the table
    // keeps what it held.
    bool Read(BinaryReader& reader);

    // Fills this table, keeping its own size, by trilinear sampling of
    // `source` over the same unit cube (corner entries map to corner
    // entries). Nothing when either table is empty. Allocates nothing.
    void ResampleFrom(const ColorGradingLUT& source);

    // Every entry moves toward `other`'s by t (clamped to [0, 1]); nothing
    // when the sizes differ.
    void BlendToward(const ColorGradingLUT& other, float t);
    // out = lerp(this, other, t) entry by entry; nothing when the three sizes
    // differ.
    void BlendInto(const ColorGradingLUT& other, float t, ColorGradingLUT& out) const;

    // Texels for the grading texture, in table order: red, green and blue
    // clamped to [0, 1], times 255, truncated; with 4 bytes per texel a 255
    // follows (the table's alpha is not used). Writes whole texels only, at
    // most `byteCount` bytes. Bytes per texel other than 3 and 4 write
    // nothing.
    void ToBytes(uint8_t* buffer, int32_t byteCount, int32_t bytesPerTexel) const;

    int32_t GetSize() const { return m_size; }
    const std::vector<Color>& GetColors() const { return m_colors; }
    // Sets one entry (by table index) of a table built in code; an index
    // outside the table is ignored.
    void SetColor(size_t index, const Color& color)
    {
        if (index < m_colors.size())
        {
            m_colors[index] = color;
        }
    }
    const Color& GetEntry(int32_t red, int32_t green, int32_t blue) const
    {
        return m_colors[static_cast<size_t>((blue * m_size + green) * m_size + red)];
    }

private:
    int32_t m_size;
    std::vector<Color> m_colors;
};

// The 4x4 colour-adjust matrix for row vectors (r, g, b, 1): multiply by the
// tint colour, saturate about the luminance (weights 0.3086, 0.6094, 0.0820),
// add the brightness, then scale by the contrast about mid-grey. Colour
// (1, 1, 1), saturation 1, brightness 0 and contrast 1 give the identity.
Matrix BuildColorAdjustMatrix(const Color& color, float saturation, float brightness,
                              float contrast);
