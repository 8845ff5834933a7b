/*
 * Fills, loads, resamples and blends cubes of colours and converts them to texture bytes. Entries
 * are produced with red innermost, so a running index is enough to store them, and blends can pair
 * two tables by position once their sizes match. Calls given unsuitable sizes return without
 * changing anything, and a NaN weight or channel counts as 0. The colour-adjust matrix at the end
 * stands apart and uses no table.
 */
#include "render/ColorGradingLUT.h"

#include <algorithm>

#include "core/BinaryReader.h"
#include "core/Log.h"
#include "core/MathsIO.h"
#include "core/Matrix.h"
#include "core/Stream.h"

namespace
{

// t in [0, 1]; not a number counts as 0.
float UnitWeight(float t)
{
    // NaN is the one value that differs from itself, so this catches it before the clamp.
    return t == t ? Clamp(t, 0.0f, 1.0f) : 0.0f;
}

uint8_t ChannelByte(float value)
{
    const float v = value == value ? Clamp(value, 0.0f, 1.0f) : 0.0f;
    // Truncation means 0.5 gives 127, and only a full 1.0 reaches 255.
    return static_cast<uint8_t>(v * 255.0f);
}

// Where target entry `i` of an axis of `targetSize` falls on an axis of
// `sourceSize`: the two source entries around it and the weight of the
// second.
struct AxisSample
{
    int32_t low;
    int32_t high;
    float weight;
};

AxisSample SampleAxis(int32_t i, int32_t targetSize, int32_t sourceSize)
{
    // An axis of one entry has no span to interpolate over, and a target of one would divide by
    // zero; both read source entry 0 alone.
    if (targetSize < 2 || sourceSize < 2)
    {
        return {0, 0, 0.0f};
    }
    // For 32 source entries and 16 target entries, i = 7 falls at 7 x 31 / 15 = 14.47: entries 14
    // and 15, weight 0.47. The last, i = 15, falls at 31, where high is held at 31 so that it
    // stays inside the table.
    const float position = static_cast<float>(i) * static_cast<float>(sourceSize - 1) /
                           static_cast<float>(targetSize - 1);
    const int32_t low = std::min(static_cast<int32_t>(position), sourceSize - 1);
    const int32_t high = std::min(low + 1, sourceSize - 1);
    return {low, high, position - static_cast<float>(low)};
}

} // namespace

ColorGradingLUT::ColorGradingLUT(int32_t size) : m_size(std::max(size, 0))
{
    // The cast makes the whole product size_t, so a large edge is not multiplied in 32 bits.
    m_colors.assign(static_cast<size_t>(m_size) * m_size * m_size, Color());
}

void ColorGradingLUT::SetIdentity()
{
    // A single-entry table gets scale 0 instead of a division by zero, and its entry is black.
    const float scale = m_size > 1 ? 1.0f / static_cast<float>(m_size - 1) : 0.0f;
    size_t i = 0;
    for (int32_t b = 0; b < m_size; ++b)
    {
        for (int32_t g = 0; g < m_size; ++g)
        {
            for (int32_t r = 0; r < m_size; ++r)
            {
                m_colors[i++] = Color(static_cast<float>(r) * scale, static_cast<float>(g) * scale,
                                      static_cast<float>(b) * scale, 1.0f);
            }
        }
    }
}

bool ColorGradingLUT::Read(BinaryReader& reader)
{
    const int32_t version = reader.ReadByte();
    if (version < 0 || version > 1)
    {
        return false;
    }
    const int32_t size = reader.ReadInt32();
    if (reader.Failed())
    {
        return false;
    }
    // The cube must fit the words left; tested a factor at a time so that no
    // product can overflow.
    Stream& stream = reader.GetStream();
    const int64_t wordsLeft = (int64_t{stream.GetLength()} - stream.GetPosition()) / 4;
    const int64_t edge = size;
    // An edge of 16 needs 4096 words, so 16384 bytes must remain. Passing this test also bounds
    // the allocation below by what the stream can hold.
    if (edge < 1 || edge > wordsLeft || edge * edge > wordsLeft || edge * edge * edge > wordsLeft)
    {
        Log(kLogInfo, kLogGraphics, "Colour-grading table of size %d refused: %s",
            static_cast<int>(size), size < 1 ? "no entries" : "the file is too short for it");
        return false;
    }
    const int64_t count = edge * edge * edge;
    // Colours go into a local vector, and size and entries are replaced together only after the
    // last check, so a failed read cannot leave them disagreeing.
    std::vector<Color> colors(static_cast<size_t>(count));
    for (Color& color : colors)
    {
        color = ReadColor(reader);
    }
    if (reader.Failed())
    {
        return false;
    }
    m_size = size;
    m_colors = std::move(colors);
    return true;
}

void ColorGradingLUT::ResampleFrom(const ColorGradingLUT& source)
{
    if (m_size < 1 || source.m_size < 1)
    {
        return;
    }
    size_t i = 0;
    for (int32_t b = 0; b < m_size; ++b)
    {
        const AxisSample sb = SampleAxis(b, m_size, source.m_size);
        for (int32_t g = 0; g < m_size; ++g)
        {
            const AxisSample sg = SampleAxis(g, m_size, source.m_size);
            for (int32_t r = 0; r < m_size; ++r)
            {
                const AxisSample sr = SampleAxis(r, m_size, source.m_size);
                // Each entry takes seven lerps: four along red, two along green and one along
                // blue. The blue and green positions are worked out in the outer loops, as they do
                // not change with red.
                auto alongRed = [&](int32_t green, int32_t blue)
                {
                    return Lerp(source.GetEntry(sr.low, green, blue),
                                source.GetEntry(sr.high, green, blue), sr.weight);
                };
                const Color nearBlue =
                    Lerp(alongRed(sg.low, sb.low), alongRed(sg.high, sb.low), sg.weight);
                const Color farBlue =
                    Lerp(alongRed(sg.low, sb.high), alongRed(sg.high, sb.high), sg.weight);
                m_colors[i++] = Lerp(nearBlue, farBlue, sb.weight);
            }
        }
    }
}

void ColorGradingLUT::BlendToward(const ColorGradingLUT& other, float t)
{
    if (other.m_size != m_size)
    {
        return;
    }
    t = UnitWeight(t);
    for (size_t i = 0; i < m_colors.size(); ++i)
    {
        m_colors[i] = Lerp(m_colors[i], other.m_colors[i], t);
    }
}

void ColorGradingLUT::BlendInto(const ColorGradingLUT& other, float t, ColorGradingLUT& out) const
{
    if (other.m_size != m_size || out.m_size != m_size)
    {
        return;
    }
    t = UnitWeight(t);
    for (size_t i = 0; i < m_colors.size(); ++i)
    {
        // Entry i of both inputs is read before entry i of out is written, so out may be either
        // input table.
        out.m_colors[i] = Lerp(m_colors[i], other.m_colors[i], t);
    }
}

void ColorGradingLUT::ToBytes(uint8_t* buffer, int32_t byteCount, int32_t bytesPerTexel) const
{
    if (!buffer || (bytesPerTexel != 3 && bytesPerTexel != 4))
    {
        return;
    }
    // Ten bytes at 4 per texel allow two texels. A negative count is raised to 0 before the cast,
    // which would otherwise turn it into a huge size.
    const size_t texels =
        std::min(m_colors.size(), static_cast<size_t>(std::max(byteCount, 0) / bytesPerTexel));
    uint8_t* out = buffer;
    for (size_t i = 0; i < texels; ++i)
    {
        const Color& c = m_colors[i];
        *out++ = ChannelByte(c.r);
        *out++ = ChannelByte(c.g);
        *out++ = ChannelByte(c.b);
        if (bytesPerTexel == 4)
        {
            *out++ = 255;
        }
    }
}

Matrix BuildColorAdjustMatrix(const Color& color, float saturation, float brightness,
                              float contrast)
{
    const Matrix tint = MatrixScaling(color.r, color.g, color.b);

    const float s = saturation;
    // The three weights add up to 1, so each column of the matrix does too and greys keep their
    // value at any saturation. At saturation 0 all three outputs equal the luminance.
    const float rw = 0.3086f * (1.0f - s);
    const float gw = 0.6094f * (1.0f - s);
    const float bw = 0.0820f * (1.0f - s);
    const Matrix saturate(rw + s, rw, rw, 0.0f, gw, gw + s, gw, 0.0f, bw, bw, bw + s, 0.0f, 0.0f,
                          0.0f, 0.0f, 1.0f);

    const Matrix brighten = MatrixTranslation(brightness, brightness, brightness);

    // Moves mid-grey to the origin, scales, and moves it back: at contrast 2, 0.75 becomes 1.0
    // while 0.5 stays put.
    const Matrix contrastScale =
        Matrix44Multiply(Matrix44Multiply(MatrixTranslation(-0.5f, -0.5f, -0.5f),
                                          MatrixScaling(contrast, contrast, contrast)),
                         MatrixTranslation(0.5f, 0.5f, 0.5f));

    // The leftmost matrix acts first. Brightness comes before contrast and is therefore scaled by
    // it: 0.1 at contrast 2 shifts the result by 0.2.
    return Matrix44Multiply(Matrix44Multiply(Matrix44Multiply(tint, saturate), brighten),
                            contrastScale);
}
