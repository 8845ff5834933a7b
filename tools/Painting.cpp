/*
 * Supplies the colour arithmetic and shape distances that painters combine for each texel: a
 * distance becomes a cover through Coverage, Over lays a colour with that cover, and Put stores
 * the result as four bytes.
 */
#include "tools/Painting.h"

#include <algorithm>
#include <cmath>

#include <stb_perlin.h>

namespace tools::paint
{
namespace
{

uint8_t Byte(float value)
{
    // Clamping first keeps the cast in range; 0.5 gives 127.5, which rounds to 128.
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

} // namespace

Rgba FromArgb(uint32_t argb)
{
    return {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
            float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f};
}

Rgba Mix(const Rgba& a, const Rgba& b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

Rgba Scaled(const Rgba& c, float k)
{
    return {std::clamp(c.r * k, 0.0f, 1.0f), std::clamp(c.g * k, 0.0f, 1.0f),
            std::clamp(c.b * k, 0.0f, 1.0f), c.a};
}

Rgba Over(const Rgba& under, const Rgba& top, float cover)
{
    // Opaque red at cover 0.5 over a clear texel gives a = 0.5, keep = 0 and out = 0.5: full red
    // at half alpha, not darkened.
    const float a = std::clamp(top.a * cover, 0.0f, 1.0f);
    const float keep = under.a * (1.0f - a);
    const float out = a + keep;
    // Nothing visible remains, and dividing by `out` would fail.
    if (out <= 0.0f)
    {
        return {top.r, top.g, top.b, 0.0f};
    }
    return {(top.r * a + under.r * keep) / out, (top.g * a + under.g * keep) / out,
            (top.b * a + under.b * keep) / out, out};
}

void Put(RgbaImage& image, uint32_t x, uint32_t y, const Rgba& c)
{
    uint8_t* texel = image.At(x, y);
    texel[0] = Byte(c.r);
    texel[1] = Byte(c.g);
    texel[2] = Byte(c.b);
    texel[3] = Byte(c.a);
}

float Length(float x, float y)
{
    return std::sqrt(x * x + y * y);
}

float RoundBox(float x, float y, float halfWidth, float halfHeight, float radius)
{
    const float qx = std::fabs(x) - halfWidth + radius;
    const float qy = std::fabs(y) - halfHeight + radius;
    return Length(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) -
           radius;
}

float Capsule(float x, float y, float ax, float ay, float bx, float by, float r)
{
    const float px = x - ax;
    const float py = y - ay;
    const float dx = bx - ax;
    const float dy = by - ay;
    const float lengthSquared = dx * dx + dy * dy;
    // A segment of no length becomes a disc about its first point.
    const float t =
        lengthSquared > 0.0f ? std::clamp((px * dx + py * dy) / lengthSquared, 0.0f, 1.0f) : 0.0f;
    return Length(px - dx * t, py - dy * t) - r;
}

float Coverage(float d)
{
    // The edge is one texel wide: d of -0.5 gives 1, 0 gives 0.5, and 0.5 gives 0.
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

float Noise(float x, float y, uint32_t seed)
{
    // Seeds that differ by a multiple of 251 share a slice.
    const float value = stb_perlin_fbm_noise3(x, y, float(seed % 251) * 1.37f, 2.0f, 0.5f, 4);
    return std::clamp(value * 0.5f + 0.5f, 0.0f, 1.0f);
}

} // namespace tools::paint
