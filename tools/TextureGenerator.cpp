#include "tools/TextureGenerator.h"

#include <algorithm>
#include <cmath>

#include <stb_dxt.h>
#include <stb_perlin.h>

#include "tools/Painting.h"
#include "tools/PartPainter.h"
#include "tools/SdfFontBuilder.h"

namespace tools
{
namespace
{

using paint::Capsule;
using paint::Coverage;
using paint::FromArgb;
using paint::Length;
using paint::Mix;
using paint::Noise;
using paint::Over;
using paint::Put;
using paint::Rgba;
using paint::RoundBox;
using paint::Scaled;

// Tiling noise: every octave wraps at the texture's edge.
float TilingNoise(float u, float v, uint32_t seed)
{
    float total = 0.0f;
    float amplitude = 0.5f;
    int cells = 4;
    for (int octave = 0; octave < 4; ++octave)
    {
        total += amplitude * stb_perlin_noise3_wrap_nonpow2(
                                 u * cells, v * cells, float(seed % 97) + octave * 7.0f, cells,
                                 cells, 256, static_cast<unsigned char>(seed));
        amplitude *= 0.5f;
        cells *= 2;
    }
    return std::clamp(total * 0.9f + 0.5f, 0.0f, 1.0f);
}

// Shapes described by a signed distance in pixels from the texel centre;
// the pattern fills them.
using ShapeFunction = float (*)(float x, float y, float w, float h);

void PaintShape(RgbaImage& image, const sample::TextureEntry& e, float rimWidth, float radius)
{
    const Rgba body = FromArgb(e.colour);
    const Rgba rim = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    for (uint32_t y = 0; y < e.height; ++y)
    {
        for (uint32_t x = 0; x < e.width; ++x)
        {
            const float px = float(x) + 0.5f - w * 0.5f;
            const float py = float(y) + 0.5f - h * 0.5f;
            const float u = px / (w * 0.5f);
            const float v = py / (h * 0.5f);
            float d = 0.0f; // pixels, negative inside
            const float scale = std::min(w, h) * 0.5f;
            switch (e.pattern)
            {
            case sample::TexturePattern::Disc:
                d = Length(px, py) - (scale - 1.0f);
                break;
            case sample::TexturePattern::Diamond:
                d = (std::fabs(px) + std::fabs(py) - (scale - 1.0f)) * std::sqrt(0.5f);
                break;
            case sample::TexturePattern::Shield:
            {
                // A flat top with rounded corners, sides curving in to a point.
                const float top = RoundBox(u, v + 0.35f, 0.8f, 0.5f, 0.15f);
                const float taper =
                    std::fabs(u) - 0.8f * std::sqrt(std::max(0.0f, (0.92f - v) / 1.07f));
                const float lower = std::max(taper, std::max(-0.15f - v, v - 0.92f));
                d = std::min(top, lower) * scale;
                break;
            }
            case sample::TexturePattern::ArrowLeft:
            case sample::TexturePattern::ArrowRight:
            {
                // A triangle with its flat side at the back and its point
                // ahead, corners rounded by a tenth of its size.
                const float ahead = e.pattern == sample::TexturePattern::ArrowRight ? u : -u;
                const float round = 0.1f;
                const float back = -0.55f - ahead;
                const float slope = (0.8f * (ahead - 0.85f) + 1.4f * std::fabs(v)) / 1.6125f;
                d = (std::max(back, slope) + round) * scale;
                break;
            }
            default:
                d = RoundBox(px, py, w * 0.5f - 1.0f, h * 0.5f - 1.0f, radius);
                break;
            }
            const float coverage = Coverage(d);
            const float inside = -d; // pixels from the outline, inwards
            Rgba c = Mix(rim, body, (inside - rimWidth) + 0.5f);
            // A soft light from the top left.
            c = Scaled(c, 1.1f - 0.25f * (u + v) * 0.5f);
            c.a *= coverage;
            Put(image, x, y, c);
        }
    }
}

void PaintFrame(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba light = FromArgb(e.colour);
    const Rgba dark = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    const float radius = std::min(w, h) * 0.12f;
    const float thickness = std::max(2.0f, std::min(w, h) * 0.07f);
    for (uint32_t y = 0; y < e.height; ++y)
    {
        for (uint32_t x = 0; x < e.width; ++x)
        {
            const float px = float(x) + 0.5f - w * 0.5f;
            const float py = float(y) + 0.5f - h * 0.5f;
            const float outer = RoundBox(px, py, w * 0.5f - 1.0f, h * 0.5f - 1.0f, radius);
            const float ring = std::max(outer, -(outer + thickness));
            const float across = std::clamp(-outer / thickness, 0.0f, 1.0f);
            Rgba c = Mix(dark, light, 1.0f - std::fabs(across - 0.4f) * 1.6f);
            c.a = Coverage(ring);
            Put(image, x, y, c);
        }
    }
}

void PaintPanel(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba stone = FromArgb(e.colour);
    const Rgba border = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    const float radius = std::min(w, h) * 0.14f;
    const float borderWidth = std::max(2.0f, std::min(w, h) * 0.05f);
    for (uint32_t y = 0; y < e.height; ++y)
    {
        for (uint32_t x = 0; x < e.width; ++x)
        {
            const float px = float(x) + 0.5f - w * 0.5f;
            const float py = float(y) + 0.5f - h * 0.5f;
            const float d = RoundBox(px, py, w * 0.5f - 1.0f, h * 0.5f - 1.0f, radius);
            const float grain = Noise(float(x) / 16.0f, float(y) / 16.0f, e.seed);
            Rgba c = Scaled(stone, 0.8f + 0.4f * grain);
            // The border, with a thin shadow inside it.
            const float inside = -d;
            c = Mix(border, c, inside - borderWidth + 0.5f);
            if (inside > borderWidth)
            {
                c = Scaled(c,
                           0.75f + 0.25f * std::clamp((inside - borderWidth) / 4.0f, 0.0f, 1.0f));
            }
            c.a = (inside > borderWidth ? stone.a : 1.0f) * Coverage(d);
            Put(image, x, y, c);
        }
    }
}

void PaintButton(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba face = FromArgb(e.colour);
    const Rgba edge = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    const float radius = std::min(w, h) * 0.3f;
    for (uint32_t y = 0; y < e.height; ++y)
    {
        for (uint32_t x = 0; x < e.width; ++x)
        {
            const float px = float(x) + 0.5f - w * 0.5f;
            const float py = float(y) + 0.5f - h * 0.5f;
            const float d = RoundBox(px, py, w * 0.5f - 1.0f, h * 0.5f - 1.0f, radius);
            const float t = (float(y) + 0.5f) / h;
            Rgba c = Scaled(face, 1.25f - 0.5f * t);
            c = Mix(edge, c, -d - 1.5f);
            c.a = Coverage(d);
            Put(image, x, y, c);
        }
    }
}

void PaintBar(RgbaImage& image, const sample::TextureEntry& e, bool groove)
{
    const Rgba fill = FromArgb(e.colour);
    const Rgba light = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    for (uint32_t y = 0; y < e.height; ++y)
    {
        for (uint32_t x = 0; x < e.width; ++x)
        {
            const float px = float(x) + 0.5f - w * 0.5f;
            const float py = float(y) + 0.5f - h * 0.5f;
            const float radius = std::min(w, h) * 0.5f - 1.0f;
            const float d = RoundBox(px, py, w * 0.5f - 1.0f, h * 0.5f - 1.0f, radius);
            const float t = (float(y) + 0.5f) / h;
            Rgba c;
            if (groove)
            {
                // Dark, darker at the top where the shadow falls.
                c = Mix(light, fill, t * 1.5f);
                c = Mix(light, c, -d - 1.0f);
            }
            else
            {
                // A bright stripe in the upper third.
                c = Mix(fill, light, 0.6f * std::exp(-std::pow((t - 0.3f) * 6.0f, 2.0f)));
            }
            c.a = Coverage(d);
            Put(image, x, y, c);
        }
    }
}

void PaintPortrait(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba figure = FromArgb(e.colour);
    const Rgba back = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    const float s = std::min(w, h);
    for (uint32_t y = 0; y < e.height; ++y)
    {
        for (uint32_t x = 0; x < e.width; ++x)
        {
            const float px = float(x) + 0.5f;
            const float py = float(y) + 0.5f;
            const float frame =
                RoundBox(px - w * 0.5f, py - h * 0.5f, w * 0.5f - 1.0f, h * 0.5f - 1.0f, s * 0.08f);
            const float head = Length(px - w * 0.5f, py - h * 0.4f) - s * 0.17f;
            const float shoulders = Length((px - w * 0.5f) * 0.7f, py - h * 1.02f) - s * 0.33f;
            const float person = std::min(head, shoulders);
            Rgba c = Mix(Scaled(back, 1.3f), back, py / h);
            c = Mix(c, Scaled(figure, 1.1f - 0.3f * py / h), Coverage(person));
            c = Mix(Scaled(figure, 0.6f), c, -frame - s * 0.04f);
            c.a = Coverage(frame);
            Put(image, x, y, c);
        }
    }
}

// A warrior of one class looking out of the frame: a face with its beard
// over shoulders in the class's colour, and the class's weapon held beside
// it, so that the four portraits differ in shape as well as in colour.
void PaintClassPortrait(RgbaImage& image, const sample::TextureEntry& e)
{
    using P = sample::TexturePattern;
    const Rgba tunic = FromArgb(e.colour);
    const Rgba back = FromArgb(e.accent);
    const Rgba skin = FromArgb(0xFFE8B48C);
    const Rgba beard = FromArgb(0xFFD8A048);
    const Rgba eye = FromArgb(0xFF2A1E18);
    const Rgba wood = FromArgb(0xFF8A5A30);
    const Rgba iron = FromArgb(0xFFC8CCD4);
    const Rgba dark = FromArgb(0xFF202024);
    const float w = float(e.width);
    const float h = float(e.height);
    const float s = std::min(w, h);
    for (uint32_t y = 0; y < e.height; ++y)
    {
        for (uint32_t x = 0; x < e.width; ++x)
        {
            // In shares of the size, the origin at the centre, y down.
            const float u = (float(x) + 0.5f - w * 0.5f) / s;
            const float v = (float(y) + 0.5f - h * 0.5f) / s;
            const float frame = RoundBox(u * s, v * s, w * 0.5f - 1.0f, h * 0.5f - 1.0f, s * 0.08f);
            Rgba c = Mix(Scaled(back, 1.4f), back, v + 0.5f);
            // The weapon behind the shoulder (the axe's and the hammer's
            // hafts, the bow), then the body, then the shield in front.
            const float haft = Capsule(u, v, 0.28f, 0.48f, 0.28f, -0.26f, 0.035f) * s;
            switch (e.pattern)
            {
            case P::PortraitAxe:
            {
                c = Over(c, wood, Coverage(haft));
                // A bearded blade on the haft's top, its edge to the right.
                const float round = Length(u - 0.29f, v + 0.2f);
                c = Over(c, Scaled(iron, 0.6f), Coverage(std::max(round - 0.16f, 0.26f - u) * s));
                c = Over(c, iron, Coverage(std::max(round - 0.13f, 0.28f - u) * s));
                break;
            }
            case P::PortraitHammer:
            {
                c = Over(c, wood, Coverage(haft));
                const float head =
                    RoundBox((u - 0.28f) * s, (v + 0.26f) * s, 0.14f * s, 0.09f * s, 0.02f * s);
                c = Over(c, Scaled(iron, 0.85f), Coverage(head));
                break;
            }
            case P::PortraitBow:
            {
                // A stave bent round to the right, strung straight.
                const float stave = (std::fabs(Length(u - 0.05f, v + 0.02f) - 0.40f) - 0.03f) * s;
                const float right = u > 0.22f ? stave : 1e6f;
                c = Over(c, wood, Coverage(right));
                const float string = Capsule(u, v, 0.27f, -0.35f, 0.27f, 0.31f, 0.006f) * s;
                c = Over(c, Scaled(iron, 1.1f), Coverage(string));
                break;
            }
            default:
                break;
            }
            const float shoulders = Length(u * 0.72f, v - 0.55f) - 0.27f;
            c = Over(c, Scaled(tunic, 1.1f - 0.4f * (v + 0.5f)), Coverage(shoulders * s));
            const float face = Length(u, (v + 0.06f) * 0.9f) - 0.17f;
            c = Over(c, skin, Coverage(face * s));
            // The beard: the face's lower half and a little below it.
            const float chin = std::max(Length(u, (v + 0.02f) * 0.8f) - 0.19f, -v);
            c = Over(c, beard, Coverage(chin * s));
            for (float side : {-1.0f, 1.0f})
            {
                c = Over(c, eye, Coverage((Length(u - side * 0.065f, v + 0.09f) - 0.022f) * s));
            }
            if (e.pattern == P::PortraitShield)
            {
                // A round shield held before the chest, its boss in iron.
                const float r = Length(u + 0.22f, v - 0.30f);
                c = Over(c, Scaled(tunic, 0.75f), Coverage((r - 0.22f) * s));
                c = Over(c, Scaled(tunic, 1.2f), Coverage((r - 0.18f) * s));
                c = Over(c, iron, Coverage((r - 0.06f) * s));
            }
            c = Mix(dark, c, -frame - s * 0.04f);
            c.a = Coverage(frame);
            Put(image, x, y, c);
        }
    }
}

// The controls page's pad: a body with two grips, the shoulders along its
// top edge, the cross pad and the left stick on the left, the right stick
// and the four face buttons' sockets on the right. The places, in shares of
// the picture, are the ones the screen lays the button icons on.
void PaintGamepad(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba body = FromArgb(e.colour);
    const Rgba parts = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    for (uint32_t y = 0; y < e.height; ++y)
    {
        for (uint32_t x = 0; x < e.width; ++x)
        {
            // In pixels from the picture's top left, shapes in shares of it.
            const float px = float(x) + 0.5f;
            const float py = float(y) + 0.5f;
            auto box = [&](float cx, float cy, float hx, float hy, float r)
            { return RoundBox(px - cx * w, py - cy * h, hx * w, hy * h, r * h); };
            auto disc = [&](float cx, float cy, float r)
            { return Length(px - cx * w, (py - cy * h) * (w / h) * 0.625f) - r * w; };
            Rgba c{};
            // The shoulders first, behind the body's top edge.
            const float shoulders = std::min(box(0.25f, 0.16f, 0.13f, 0.07f, 0.06f),
                                             box(0.75f, 0.16f, 0.13f, 0.07f, 0.06f));
            c = Over(c, Scaled(parts, 1.3f), Coverage(shoulders));
            const float shell = std::min({box(0.5f, 0.45f, 0.36f, 0.24f, 0.16f),
                                          disc(0.25f, 0.66f, 0.17f), disc(0.75f, 0.66f, 0.17f)});
            const float t = py / h;
            c = Over(c, Scaled(body, 1.2f - 0.4f * t), Coverage(shell));
            c = Over(c, Scaled(body, 0.7f), Coverage(std::fabs(shell) - 1.5f));
            // The cross pad and the two sticks.
            const float cross = std::min(box(0.27f, 0.42f, 0.075f, 0.035f, 0.01f),
                                         box(0.27f, 0.42f, 0.025f, 0.11f, 0.01f));
            c = Over(c, parts, Coverage(cross));
            for (float stick : {0.40f, 0.60f})
            {
                c = Over(c, Scaled(parts, 0.8f), Coverage(disc(stick, 0.64f, 0.065f)));
                c = Over(c, Scaled(parts, 1.4f), Coverage(disc(stick, 0.64f, 0.04f)));
            }
            // The face buttons' sockets, top, right, left and bottom.
            const float sockets[4][2] = {
                {0.73f, 0.26f}, {0.82f, 0.42f}, {0.64f, 0.42f}, {0.73f, 0.58f}};
            for (const auto& at : sockets)
            {
                c = Over(c, Scaled(parts, 0.7f), Coverage(disc(at[0], at[1], 0.045f)));
            }
            Put(image, x, y, c);
        }
    }
}

void PaintParticle(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba inner = FromArgb(e.accent);
    const Rgba outer = FromArgb(e.colour);
    const float w = float(e.width);
    const float h = float(e.height);
    for (uint32_t y = 0; y < e.height; ++y)
    {
        for (uint32_t x = 0; x < e.width; ++x)
        {
            const float u = (float(x) + 0.5f) / w * 2.0f - 1.0f;
            const float v = (float(y) + 0.5f) / h * 2.0f - 1.0f;
            const float r = Length(u, v);
            float alpha = 0.0f;
            switch (e.pattern)
            {
            case sample::TexturePattern::Glow:
                alpha = std::pow(std::max(0.0f, 1.0f - r), 2.0f);
                break;
            case sample::TexturePattern::GlowBand:
                // Only the distance from the middle row counts: no column
                // differs from another, so a ring of it is as bright all
                // round as the glow is across its middle.
                alpha = std::pow(std::max(0.0f, 1.0f - std::fabs(v)), 2.0f);
                break;
            case sample::TexturePattern::Spark:
                alpha =
                    std::max(0.0f, 1.0f - r) *
                    std::min(1.0f, std::exp(-std::fabs(u) * 9.0f) + std::exp(-std::fabs(v) * 9.0f) +
                                       std::pow(std::max(0.0f, 1.0f - r * 2.5f), 2.0f));
                break;
            default: // smoke
                alpha =
                    std::max(0.0f, 1.0f - r) * (0.35f + 0.65f * Noise(u * 2.5f, v * 2.5f, e.seed));
                alpha = std::pow(std::clamp(alpha * 1.3f, 0.0f, 1.0f), 1.5f);
                break;
            }
            // Texels at the rim are fully transparent, so the quad's edge
            // never shows.
            const float rim = e.pattern == sample::TexturePattern::GlowBand ? std::fabs(v) : r;
            if (rim >= 1.0f)
            {
                alpha = 0.0f;
            }
            Rgba c = Mix(outer, inner, 1.0f - rim);
            c.a = alpha * outer.a;
            Put(image, x, y, c);
        }
    }
}

// A ring as wide as the picture: a band of the colour, edged on both sides
// by a thin line of the accent and clear inside, so that it reads on light
// ground and on dark alike and leaves what stands in it to be seen.
void PaintRing(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba band = FromArgb(e.colour);
    const Rgba edge = FromArgb(e.accent);
    const float size = float(std::min(e.width, e.height));
    const float outer = size * 0.5f - 1.0f;
    const float width = size * 0.14f;
    const float line = std::max(1.5f, size * 0.035f);
    for (uint32_t y = 0; y < e.height; ++y)
    {
        for (uint32_t x = 0; x < e.width; ++x)
        {
            const float px = float(x) + 0.5f - float(e.width) * 0.5f;
            const float py = float(y) + 0.5f - float(e.height) * 0.5f;
            const float r = Length(px, py);
            // Pixels from the band's middle line; the band with its edges
            // ends `width` / 2 + `line` either side of it.
            const float fromMiddle = std::fabs(r - (outer - width * 0.5f - line));
            Rgba c = Mix(edge, band, width * 0.5f - fromMiddle + 0.5f);
            c.a = Coverage(fromMiddle - width * 0.5f - line);
            Put(image, x, y, c);
        }
    }
}

void PaintSky(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba sky = FromArgb(e.colour);
    const Rgba land = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    for (uint32_t x = 0; x < e.width; ++x)
    {
        const float u = (float(x) + 0.5f) / w;
        const float far = 0.55f + 0.15f * Noise(u * 3.0f, 0.5f, e.seed);
        const float near = 0.72f + 0.12f * Noise(u * 6.0f, 3.5f, e.seed + 1);
        for (uint32_t y = 0; y < e.height; ++y)
        {
            const float v = (float(y) + 0.5f) / h;
            Rgba c = Mix(sky, Scaled(sky, 2.2f), v * 1.2f);
            // Each ridge covers the texel it crosses by how much of it lies
            // below the ridge, so that a picture stretched over a screen
            // shows a smooth skyline rather than steps a texel high.
            c = Mix(c, Mix(Scaled(land, 1.4f), c, 0.35f), (v - far) * h + 0.5f);
            c = Mix(c, Scaled(land, 0.9f + 0.2f * Noise(u * 20.0f, v * 20.0f, e.seed + 2)),
                    (v - near) * h + 0.5f);
            c.a = 1.0f;
            Put(image, x, y, c);
        }
    }
}

void PaintGround(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba a = FromArgb(e.colour);
    const Rgba b = FromArgb(e.accent);
    for (uint32_t y = 0; y < e.height; ++y)
    {
        for (uint32_t x = 0; x < e.width; ++x)
        {
            const float u = float(x) / float(e.width);
            const float v = float(y) / float(e.height);
            Rgba c = Mix(b, a, TilingNoise(u, v, e.seed) * 1.4f - 0.2f);
            c.a = 1.0f;
            Put(image, x, y, c);
        }
    }
}

float SmoothStep(float edge0, float edge1, float x)
{
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Slabs laid in rows, every other row shifted half a slab, so that a floor of
// them reads as paving rather than noise. Whole slabs across and an even
// number of rows down keep the tile seamless.
void PaintFlagstones(RgbaImage& image, const sample::TextureEntry& e)
{
    constexpr int kRows = 4;
    constexpr int kAcross = 3;
    const Rgba stone = FromArgb(e.colour);
    const Rgba joint = FromArgb(e.accent);
    const float slabWidth = float(e.width) / kAcross;
    const float slabHeight = float(e.height) / kRows;
    for (uint32_t y = 0; y < e.height; ++y)
    {
        for (uint32_t x = 0; x < e.width; ++x)
        {
            const float u = (float(x) + 0.5f) / float(e.width);
            const float v = (float(y) + 0.5f) / float(e.height);
            const int row = std::min(kRows - 1, int(v * kRows));
            const float along = u * kAcross + ((row % 2 != 0) ? 0.5f : 0.0f);
            const int slab = int(along) % kAcross;
            const float fu = along - std::floor(along);
            const float fv = v * kRows - float(row);
            const float edge =
                std::min(std::min(fu, 1.0f - fu) * slabWidth, std::min(fv, 1.0f - fv) * slabHeight);
            // Each slab a shade of its own, from its place and the seed.
            const uint32_t hash =
                (uint32_t(row) * 73856093u) ^ (uint32_t(slab) * 19349663u) ^ (e.seed * 83492791u);
            const float shade = 0.85f + float(hash % 1000u) / 1000.0f * 0.25f;
            const float grain = TilingNoise(u, v, e.seed);
            Rgba c = Scaled(Mix(Scaled(stone, 0.8f), stone, grain * 1.4f - 0.2f), shade);
            // Worn edges: darker toward the joint, the joint itself the accent.
            c = Mix(joint, c, SmoothStep(1.0f, 3.0f, edge));
            c.a = 1.0f;
            Put(image, x, y, c);
        }
    }
}

// A glassy sheet: soft clouds of the two colours, crossed where a second
// noise passes through its middle by thin wavy cracks in the accent.
void PaintIce(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba sheet = FromArgb(e.colour);
    const Rgba crack = FromArgb(e.accent);
    for (uint32_t y = 0; y < e.height; ++y)
    {
        for (uint32_t x = 0; x < e.width; ++x)
        {
            const float u = float(x) / float(e.width);
            const float v = float(y) / float(e.height);
            Rgba c = Mix(Mix(crack, sheet, 0.55f), sheet, TilingNoise(u, v, e.seed) * 1.2f);
            const float ridge = std::fabs(TilingNoise(u, v, e.seed + 29u) - 0.5f);
            c = Mix(c, crack, (1.0f - SmoothStep(0.0f, 0.03f, ridge)) * 0.85f);
            c.a = 1.0f;
            Put(image, x, y, c);
        }
    }
}

// One level down: the average of each 2x2 block (edges repeat).
RgbaImage HalfSize(const RgbaImage& image)
{
    RgbaImage out;
    out.width = std::max(1u, image.width / 2);
    out.height = std::max(1u, image.height / 2);
    out.rgba.resize(size_t(out.width) * out.height * 4);
    for (uint32_t y = 0; y < out.height; ++y)
    {
        for (uint32_t x = 0; x < out.width; ++x)
        {
            for (int k = 0; k < 4; ++k)
            {
                uint32_t sum = 0;
                for (uint32_t dy = 0; dy < 2; ++dy)
                {
                    for (uint32_t dx = 0; dx < 2; ++dx)
                    {
                        const uint32_t sx = std::min(image.width - 1, x * 2 + dx);
                        const uint32_t sy = std::min(image.height - 1, y * 2 + dy);
                        sum += image.At(sx, sy)[k];
                    }
                }
                out.At(x, y)[k] = static_cast<uint8_t>((sum + 2) / 4);
            }
        }
    }
    return out;
}

// The level's 4x4 blocks through stb_dxt, the edge texels repeated into the
// blocks that stick out of a level smaller than 4.
void CompressLevel(const RgbaImage& level, bool withAlpha, std::vector<uint8_t>& out)
{
    const uint32_t blocksX = std::max(1u, (level.width + 3) / 4);
    const uint32_t blocksY = std::max(1u, (level.height + 3) / 4);
    uint8_t block[64];
    uint8_t packed[16];
    for (uint32_t by = 0; by < blocksY; ++by)
    {
        for (uint32_t bx = 0; bx < blocksX; ++bx)
        {
            for (uint32_t y = 0; y < 4; ++y)
            {
                for (uint32_t x = 0; x < 4; ++x)
                {
                    const uint32_t sx = std::min(level.width - 1, bx * 4 + x);
                    const uint32_t sy = std::min(level.height - 1, by * 4 + y);
                    std::copy(level.At(sx, sy), level.At(sx, sy) + 4, block + (y * 4 + x) * 4);
                }
            }
            stb_compress_dxt_block(packed, block, withAlpha ? 1 : 0, STB_DXT_HIGHQUAL);
            out.insert(out.end(), packed, packed + (withAlpha ? 16 : 8));
        }
    }
}

// Adds one rectangle (in texels) to a mesh part: four corners, two triangles.
void AddRectangle(std::vector<formats::TextureMeshVertex>& vertices, std::vector<uint16_t>& indices,
                  const RgbaImage& image, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1)
{
    const float u0 = float(x0) / float(image.width);
    const float u1 = float(x1) / float(image.width);
    const float v0 = float(y0) / float(image.height);
    const float v1 = float(y1) / float(image.height);
    const uint16_t base = static_cast<uint16_t>(vertices.size());
    // The mesh's y runs up while v runs down the image.
    vertices.push_back({u0, 1.0f - v1, 0.0f, u0, v1});
    vertices.push_back({u1, 1.0f - v1, 0.0f, u1, v1});
    vertices.push_back({u1, 1.0f - v0, 0.0f, u1, v0});
    vertices.push_back({u0, 1.0f - v0, 0.0f, u0, v0});
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
    {
        indices.push_back(static_cast<uint16_t>(base + i));
    }
}

} // namespace

RgbaImage PaintTexture(const sample::TextureEntry& entry)
{
    RgbaImage image;
    image.width = entry.width;
    image.height = entry.height;
    image.rgba.assign(size_t(image.width) * image.height * 4, 0);
    using P = sample::TexturePattern;
    if (IsPartPattern(entry.pattern))
    {
        PaintPart(image, entry);
        return image;
    }
    switch (entry.pattern)
    {
    case P::Solid:
        for (uint32_t y = 0; y < image.height; ++y)
        {
            for (uint32_t x = 0; x < image.width; ++x)
            {
                Put(image, x, y, FromArgb(entry.colour));
            }
        }
        break;
    case P::Frame:
        PaintFrame(image, entry);
        break;
    case P::Panel:
        PaintPanel(image, entry);
        break;
    case P::Button:
        PaintButton(image, entry);
        break;
    case P::Bar:
        PaintBar(image, entry, false);
        break;
    case P::BarBack:
        PaintBar(image, entry, true);
        break;
    case P::Disc:
    case P::Diamond:
    case P::Shield:
    case P::ArrowLeft:
    case P::ArrowRight:
        PaintShape(image, entry, std::max(2.0f, std::min(entry.width, entry.height) * 0.06f), 0.0f);
        break;
    case P::Portrait:
        PaintPortrait(image, entry);
        break;
    case P::PortraitShield:
    case P::PortraitAxe:
    case P::PortraitHammer:
    case P::PortraitBow:
        PaintClassPortrait(image, entry);
        break;
    case P::Gamepad:
        PaintGamepad(image, entry);
        break;
    case P::Ring:
        PaintRing(image, entry);
        break;
    case P::Glow:
    case P::GlowBand:
    case P::Spark:
    case P::Smoke:
        PaintParticle(image, entry);
        break;
    case P::Sky:
        PaintSky(image, entry);
        break;
    case P::Ground:
        PaintGround(image, entry);
        break;
    case P::Flagstones:
        PaintFlagstones(image, entry);
        break;
    case P::Ice:
        PaintIce(image, entry);
        break;
    default: // the puppet parts, above
        break;
    }
    return image;
}

RgbaImage PaintField(const DistanceField& field, uint32_t colour)
{
    RgbaImage image;
    image.width = field.width;
    image.height = field.height;
    image.rgba.assign(size_t(field.width) * field.height * 4, 0);
    const Rgba body = FromArgb(colour);
    const Rgba rim = Scaled(body, 0.45f);
    for (uint32_t y = 0; y < field.height; ++y)
    {
        for (uint32_t x = 0; x < field.width; ++x)
        {
            // Field units to pixels: 128 on the outline, about 32 a pixel.
            const float value = field.values[size_t(y) * field.width + x];
            const float inside = (value - 128.0f) / 32.0f;
            Rgba c = Mix(rim, body, inside - 1.0f);
            c.a = std::clamp(inside + 0.5f, 0.0f, 1.0f);
            Put(image, x, y, c);
        }
    }
    return image;
}

RgbaImage FieldPage(uint32_t width, uint32_t height)
{
    RgbaImage page;
    page.width = width;
    page.height = height;
    page.rgba.assign(size_t(width) * height * 4, 255);
    for (size_t i = 3; i < page.rgba.size(); i += 4)
    {
        page.rgba[i] = 0;
    }
    return page;
}

void SetSplitMesh(const RgbaImage& image, formats::TextureWriter& writer)
{
    writer.innerVertices.clear();
    writer.innerIndices.clear();
    writer.edgeVertices.clear();
    writer.edgeIndices.clear();
    if (image.width == 0 || image.height == 0)
    {
        return;
    }
    // Cells of at most 8 x 8 over the image. A cell is inner when it and the
    // texels around it (which filtering reaches) are all opaque, empty when
    // they are all clear, and edge otherwise. Runs of one kind along a row
    // become one rectangle.
    const uint32_t cellsX = std::min(8u, image.width);
    const uint32_t cellsY = std::min(8u, image.height);
    enum Kind
    {
        Empty,
        Inner,
        Edge
    };
    auto edgeOf = [](uint32_t cell, uint32_t cells, uint32_t size) { return cell * size / cells; };
    for (uint32_t cy = 0; cy < cellsY; ++cy)
    {
        const uint32_t y0 = edgeOf(cy, cellsY, image.height);
        const uint32_t y1 = edgeOf(cy + 1, cellsY, image.height);
        uint32_t runStart = 0;
        Kind runKind = Empty;
        for (uint32_t cx = 0; cx <= cellsX; ++cx)
        {
            Kind kind = Empty;
            if (cx < cellsX)
            {
                const uint32_t x0 = edgeOf(cx, cellsX, image.width);
                const uint32_t x1 = edgeOf(cx + 1, cellsX, image.width);
                bool allOpaque = true;
                bool allClear = true;
                for (uint32_t y = y0 > 0 ? y0 - 1 : 0; y < std::min(image.height, y1 + 1); ++y)
                {
                    for (uint32_t x = x0 > 0 ? x0 - 1 : 0; x < std::min(image.width, x1 + 1); ++x)
                    {
                        const uint8_t alpha = image.At(x, y)[3];
                        allOpaque &= alpha == 255;
                        allClear &= alpha == 0;
                    }
                }
                kind = allOpaque ? Inner : allClear ? Empty : Edge;
            }
            if (cx == cellsX || kind != runKind)
            {
                if (cx > runStart && runKind != Empty)
                {
                    const uint32_t x0 = edgeOf(runStart, cellsX, image.width);
                    const uint32_t x1 = edgeOf(cx, cellsX, image.width);
                    if (runKind == Inner)
                    {
                        AddRectangle(writer.innerVertices, writer.innerIndices, image, x0, y0, x1,
                                     y1);
                    }
                    else
                    {
                        AddRectangle(writer.edgeVertices, writer.edgeIndices, image, x0, y0, x1,
                                     y1);
                    }
                }
                runStart = cx;
                runKind = kind;
            }
        }
    }
}

std::string EncodeTexture(const RgbaImage& image, sample::TextureEncoding encoding, bool mips,
                          std::vector<uint8_t>& file)
{
    file.clear();
    if (image.width == 0 || image.height == 0 || image.width > 0xFFFF || image.height > 0xFFFF ||
        image.rgba.size() != size_t(image.width) * image.height * 4)
    {
        return "the image has no texels or does not match its size";
    }
    std::vector<RgbaImage> levels{image};
    while (mips && (levels.back().width > 1 || levels.back().height > 1) && levels.size() < 16)
    {
        levels.push_back(HalfSize(levels.back()));
    }
    formats::TextureWriter writer;
    SetSplitMesh(image, writer);
    if (encoding == sample::TextureEncoding::Raw)
    {
        std::vector<uint8_t> texels;
        for (const RgbaImage& level : levels)
        {
            texels.insert(texels.end(), level.rgba.begin(), level.rgba.end());
        }
        file = writer.Build(
            1, formats::TextureWriter::RawRgbaImage(static_cast<uint16_t>(image.width),
                                                    static_cast<uint16_t>(image.height),
                                                    static_cast<uint16_t>(levels.size()), texels));
        return "";
    }
    if (image.width % 4 != 0 || image.height % 4 != 0)
    {
        return "a block-compressed texture must be a multiple of 4 texels wide and high";
    }
    const bool withAlpha = encoding == sample::TextureEncoding::Bc3;
    std::vector<uint8_t> blocks;
    for (const RgbaImage& level : levels)
    {
        CompressLevel(level, withAlpha, blocks);
    }
    file = writer.Build(
        5, formats::TextureWriter::DdsImage(withAlpha ? "DXT5" : "DXT1", image.width, image.height,
                                            static_cast<uint32_t>(levels.size()), blocks));
    return "";
}

} // namespace tools
