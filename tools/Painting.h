#pragma once
// The small painting kit of the texture generators: colours with straight
// alpha, signed distances in texels (negative inside) and their one-texel
// smooth edge, and stb_perlin noise. Everything is deterministic: the same
// arguments give the same texels on every machine.
#include <cstdint>

#include "tools/TextureGenerator.h"

namespace tools::paint
{

struct Rgba
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

Rgba FromArgb(uint32_t argb);
// a to b by t (clamped to 0..1), alpha included.
Rgba Mix(const Rgba& a, const Rgba& b, float t);
// The colour times k (clamped), alpha kept.
Rgba Scaled(const Rgba& c, float k);
// `top` over `under` with coverage `cover` (straight alpha both ways).
Rgba Over(const Rgba& under, const Rgba& top, float cover);
void Put(RgbaImage& image, uint32_t x, uint32_t y, const Rgba& c);

float Length(float x, float y);
// Signed distance to a rounded box centred on the origin.
float RoundBox(float x, float y, float halfWidth, float halfHeight, float radius);
// Signed distance to the segment from (ax, ay) to (bx, by), thickened by r.
float Capsule(float x, float y, float ax, float ay, float bx, float by, float r);
// Coverage of a shape whose signed distance in texels is d.
float Coverage(float d);
// Fractal noise in [0, 1]; the seed picks a slice of the noise.
float Noise(float x, float y, uint32_t seed);

} // namespace tools::paint
