/*
 * Paints the pictures of body parts, weapons, gear and a few map and menu items, one painter for
 * each pattern, chosen by PaintPart. A painter reads its colours from the entry, then hands Each a
 * function that works out one texel from its position alone. Shapes are signed distances: min
 * joins them, max keeps their overlap, and max with a negated distance cuts one out. Colours are
 * laid from back to front with Over. Sizes are mostly fractions of the entry's width and height
 * while Each walks the image's own size, so the two must agree.
 */
#include "tools/PartPainter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/Painting.h"

namespace tools
{
namespace
{

using namespace paint;
using PartPainterP = sample::TexturePattern;

constexpr float kPartPainterPi = 3.14159265f;

// Calls f(x, y) for every texel centre (texels, y down) and stores what it
// returns.
template <class F> void Each(RgbaImage& image, F f)
{
    // Every texel is overwritten, so whatever the image held before is lost and a painter must
    // return a clear colour outside its shape. The first texel is seen at (0.5, 0.5), which puts
    // the middle of the picture at exactly half its width and height.
    for (uint32_t y = 0; y < image.height; ++y)
    {
        for (uint32_t x = 0; x < image.width; ++x)
        {
            Put(image, x, y, f(float(x) + 0.5f, float(y) + 0.5f));
        }
    }
}

// Light from the top left: brighter there, darker at the bottom right.
Rgba Lit(const Rgba& c, float u, float v)
{
    // With u and v running from 0 to 1 the factor is 1.15 in the top left corner, 0.95 in the
    // middle and 0.75 in the bottom right. Alpha is left alone.
    return Scaled(c, 1.15f - 0.2f * u - 0.2f * v);
}

// A dark outline just inside a shape of signed distance d.
Rgba Outlined(const Rgba& c, float d, float width)
{
    // Going inwards, the dark tone holds to a depth of width - 0.5 and the plain colour is reached
    // one texel deeper. With a width of 1.5 that is dark down to 1 texel and plain from 2. The
    // depth is only right if d is in texels.
    return Mix(Scaled(c, 0.45f), c, -d - width + 0.5f);
}

// The usual bottom layer: Over on it gives the top colour unchanged, with its alpha times the
// cover.
const Rgba kClear{0.0f, 0.0f, 0.0f, 0.0f};
const Rgba kDark{0.09f, 0.07f, 0.06f, 1.0f};
const Rgba kWood{0.45f, 0.3f, 0.17f, 1.0f};

// Measures everything by the shorter side so the skull stays round; in an oblong picture the head
// therefore sits toward the top left. `fierce` changes only the band of war paint and the eye
// colour. The face looks right, with the nose at 0.8 n.
void PaintHead(RgbaImage& image, const sample::TextureEntry& e, bool fierce)
{
    const Rgba skin = FromArgb(e.colour);
    const Rgba hair = FromArgb(e.accent);
    const float n = float(std::min(e.width, e.height));
    Each(image,
         [&](float x, float y)
         {
             const float u = x / n;
             const float v = y / n;
             const float skull = Length(x - 0.46f * n, y - 0.5f * n) - 0.32f * n;
             const float jaw = Capsule(x, y, 0.46f * n, 0.56f * n, 0.6f * n, 0.7f * n, 0.17f * n);
             const float nose = Length(x - 0.8f * n, y - 0.55f * n) - 0.06f * n;
             // Joined before the outline is drawn, so the dark line follows the whole profile and
             // none runs between skull, jaw and nose.
             const float head = std::min(std::min(skull, jaw), nose);
             Rgba c = kClear;
             c = Over(c, Outlined(Lit(skin, u, v), head, 1.5f), Coverage(head));
             // Hair over the crown and the back of the head, a beard over
             // the jaw; a little noise keeps them from looking flat.
             const float grain = Noise(u * 9.0f, v * 9.0f, e.seed);
             // In front of 0.44 n the hair ends level at 0.38 n; behind it the line drops 0.9
             // texels for each texel further back. With n = 100 and x = 20 the hair reaches down
             // to 38 + 24 * 0.9 = 59.6.
             const float hairLine = 0.38f * n + std::max(0.0f, 0.44f * n - x) * 0.9f;
             // The cover rises from 0 at the line to 1 two texels above it, a softer edge than
             // Coverage gives.
             const float hairCover = std::clamp((hairLine - y) * 0.5f, 0.0f, 1.0f);
             // The mirror case of the hair line: level at 0.63 n in front, lower toward the back.
             // The test on x below ends the beard at 0.36 n so that it does not run round the back
             // of the head.
             const float beardLine = 0.63f * n + std::max(0.0f, 0.5f * n - x) * 0.6f;
             const float beardCover =
                 std::clamp((y - beardLine) * 0.5f, 0.0f, 1.0f) * (x > 0.36f * n ? 1.0f : 0.0f);
             const Rgba hairColour = Scaled(hair, 0.8f + 0.4f * grain);
             // The larger of the two covers is used, so hair and beard are one layer, and
             // Coverage(head) keeps it on the head. The outline is drawn again because this layer
             // hides the one from the skin.
             c = Over(c, Outlined(hairColour, head, 1.5f),
                      Coverage(head) * std::max(hairCover, beardCover));
             const float ear = Length(x - 0.42f * n, y - 0.55f * n) - 0.06f * n;
             // Painted after the hair but faded by its cover, so the hair still seems to lie over
             // the ear.
             c = Over(c, Scaled(skin, 0.8f), Coverage(ear) * (1.0f - hairCover));
             if (fierce)
             {
                 // War paint across the eyes.
                 const float band = std::fabs(y - 0.47f * n) - 0.05f * n;
                 // The product of the covers keeps the band, from 0.42 n to 0.52 n, on the head
                 // and in its front half. The alpha of 0.9 lets a little of the skin through.
                 c = Over(c, Rgba{0.55f, 0.08f, 0.08f, 0.9f},
                          Coverage(band) * Coverage(head) * (x > 0.5f * n ? 1.0f : 0.0f));
             }
             const float brow =
                 Capsule(x, y, 0.6f * n, 0.42f * n, 0.72f * n, 0.43f * n, 0.018f * n);
             c = Over(c, Scaled(hair, 0.7f), Coverage(brow));
             const float eye = Length(x - 0.68f * n, y - 0.48f * n) - 0.034f * n;
             // The eye lies within the height of the war paint, so it has to be painted after it.
             c = Over(c, fierce ? Rgba{1.0f, 0.75f, 0.2f, 1.0f} : kDark, Coverage(eye));
             return c;
         });
}

// Builds one outline d for the body and a separate colour c for what is on it; cloth, belt, buckle
// and neckline only change c, and the last line cuts them all to the outline together.
void PaintTorso(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba cloth = FromArgb(e.colour);
    const Rgba belt = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    Each(image,
         [&](float x, float y)
         {
             const float u = x / w;
             const float v = y / h;
             // Half width from the shoulders (wide) to the waist.
             const float t = std::clamp((y - 0.1f * h) / (0.85f * h), 0.0f, 1.0f);
             // Runs from 0.46 w at a tenth of the height down to 0.34 w at 0.95 h. The clamp keeps
             // the width steady beyond both ends.
             const float halfWidth = (0.46f - 0.12f * t) * w;
             const float sides = std::fabs(x - 0.5f * w) - halfWidth;
             const float ends = std::max(0.1f * h - y, y - 0.96f * h);
             // The larger distance keeps only what lies within both the sides and the ends; the
             // shoulder discs are then added with min.
             float d = std::max(sides, ends);
             // Round shoulders.
             d = std::min(d, Length(x - 0.28f * w, y - 0.13f * h) - 0.2f * w);
             d = std::min(d, Length(x - 0.72f * w, y - 0.13f * h) - 0.2f * w);
             // The noise runs four times as fast down the picture as across it, which stretches
             // its blotches into level folds. The brightness stays between 0.9 and 1.1.
             const float fold = 0.9f + 0.2f * Noise(u * 3.0f, v * 12.0f, e.seed);
             Rgba c = Lit(Scaled(cloth, fold), u, v);
             if (v > 0.72f && v < 0.81f)
             {
                 // Replaces the cloth colour, shading and all, so the belt brings its own: 1.1 at
                 // its top edge (v = 0.72) down to 0.9 at its bottom edge (v = 0.81).
                 c = Scaled(belt, 0.9f + 0.2f * (0.81f - v) / 0.09f);
                 if (std::fabs(u - 0.62f) < 0.1f)
                 {
                     c = Rgba{0.85f, 0.75f, 0.4f, 1.0f}; // the buckle
                 }
             }
             // A neckline.
             const float neck = Capsule(x, y, 0.5f * w, 0.02f * h, 0.5f * w, 0.1f * h, 0.13f * w);
             // Texels more than one texel inside the neck shape are darkened to 0.6, and those
             // outside it are untouched; the single texel between is the blend.
             c = Mix(Scaled(c, 0.6f), c, neck + 1.0f);
             return Over(kClear, Outlined(c, d, 1.5f), Coverage(d));
         });
}

// Paints an upright capsule whose lowest fifth takes the accent colour. The hard change of colour
// at 0.8 h has no blended edge.
void PaintLimb(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba cloth = FromArgb(e.colour);
    const Rgba end = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    const float r = 0.44f * w;
    Each(image,
         [&](float x, float y)
         {
             // The end points sit r + 0.5 from the top and bottom, so the rounded ends stop half a
             // texel short of the picture's edge and leave the smooth rim room to fade out.
             const float d = Capsule(x, y, 0.5f * w, r + 0.5f, 0.5f * w, h - r - 0.5f, r);
             const float across = (x - 0.5f * w) / r; // -1..1
             Rgba c = y > 0.8f * h ? end : cloth;
             // Makes the flat shape look round: 1.1 on the middle line, 0.9 at the left edge and
             // 0.6 at the right. The linear term is what moves the light to the left.
             c = Scaled(c, 1.1f - 0.35f * across * across - 0.15f * across);
             return Over(kClear, Outlined(c, d, 1.5f), Coverage(d));
         });
}

void PaintShin(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba cloth = FromArgb(e.colour);
    const Rgba boot = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    // The leg runs down the left half; the foot points right.
    const float legX = 0.3f * w;
    // Small enough to keep the leg clear of the left edge, since legX - r is 0.08 w.
    const float r = 0.22f * w;
    Each(image,
         [&](float x, float y)
         {
             const float leg = Capsule(x, y, legX, r + 0.5f, legX, 0.86f * h, r);
             // The thickness goes by the height while the length goes by the width, so changing
             // the picture's proportions changes the shape of the foot.
             const float foot = Capsule(x, y, legX, 0.88f * h, 0.86f * w, 0.92f * h, 0.065f * h);
             const float sole = std::max(y - 0.975f * h, -1000.0f);
             // The sole cuts the joined leg and foot flat at 0.975 h; without it the round
             // underside of the toe would reach 0.92 h + 0.065 h = 0.985 h.
             const float d = std::max(std::min(leg, foot), sole);
             Rgba c = y > 0.62f * h ? boot : cloth;
             // The foot reaches far to the right of the leg. Unclamped, x = 0.86 w would give
             // 2.55, and the factor below would drop under zero and turn the toe black.
             const float across = std::clamp((x - legX) / r, -1.0f, 1.0f);
             c = Scaled(c, 1.1f - 0.3f * across * across);
             return Over(kClear, Outlined(c, d, 1.5f), Coverage(d));
         });
}

// Metal with a bright edge toward the light.
Rgba Metal(const Rgba& c, float u, float v)
{
    // Falls mainly from left to right, from 1.25 in the top left corner to 0.6 in the bottom
    // right. Scaled clamps, so a channel above 0.8 reaches full brightness at the lit corner.
    return Scaled(c, 1.25f - 0.5f * u - 0.15f * v);
}

// Layers the sword from the blade up to the fittings, with the point at the top. The order matters
// at the joints: the guard is laid over the lower end of the blade, and the pommel comes last.
void PaintSword(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba steel = FromArgb(e.colour);
    const Rgba hilt = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    Each(image,
         [&](float x, float y)
         {
             const float u = x / w;
             const float v = y / h;
             Rgba c = kClear;
             // The blade narrows to a point at the top.
             const float half = 0.16f * w * std::clamp((y - 0.02f * h) / (0.12f * h), 0.0f, 1.0f);
             // Stops the blade at 0.74 h, just under the guard, which covers 0.738 h to 0.782 h,
             // so no gap shows between them.
             const float blade =
                 std::max(std::fabs(x - 0.5f * w) - half, std::max(0.03f * h - y, y - 0.74f * h));
             c = Over(c, Outlined(Metal(steel, u, v), blade, 1.0f), Coverage(blade));
             // A narrow groove down the middle of the blade. Its cover is held to 0.6 so that the
             // blade's shading still shows through.
             const float fuller = std::max(std::fabs(x - 0.5f * w) - 0.03f * w,
                                           std::max(0.15f * h - y, y - 0.7f * h));
             c = Over(c, Scaled(steel, 0.7f), Coverage(fuller) * 0.6f);
             const float guard =
                 RoundBox(x - 0.5f * w, y - 0.76f * h, 0.45f * w, 0.022f * h, 0.02f * h);
             c = Over(c, Outlined(hilt, guard, 1.0f), Coverage(guard));
             const float grip = RoundBox(x - 0.5f * w, y - 0.86f * h, 0.1f * w, 0.08f * h, 0.0f);
             // The windings are dark and light stripes from the sine of y in texels. They repeat
             // about every 3.9 texels (pi / 0.8) whatever the picture's size, so a larger picture
             // has more windings rather than wider ones.
             c = Over(c, Scaled(kWood, 0.7f + 0.3f * std::fabs(std::sin(y * 0.8f))),
                      Coverage(grip));
             // The radius goes by the width and the centre by the height, so the pommel stays
             // whole while 0.16 w is at most 0.045 h. At 16 by 64 that is 2.56 against 2.88.
             const float pommel = Length(x - 0.5f * w, y - 0.955f * h) - 0.16f * w;
             c = Over(c, Outlined(hilt, pommel, 1.0f), Coverage(pommel));
             return c;
         });
}

// A shaft down the picture at x = shaftX.
float Shaft(float x, float y, float w, float h, float shaftX, float top)
{
    // shaftX and top are fractions of the picture, while x and y are texels. The round ends reach
    // 0.07 w beyond the two end points.
    return Capsule(x, y, shaftX * w, top * h, shaftX * w, 0.97f * h, 0.07f * w);
}

// Paints the shaft first and the head over it. The head starts as a disc and is cut down step by
// step with max, so each cut can only remove from it.
void PaintAxe(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba steel = FromArgb(e.colour);
    const Rgba wood = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    Each(image,
         [&](float x, float y)
         {
             const float u = x / w;
             const float v = y / h;
             Rgba c = kClear;
             const float shaft = Shaft(x, y, w, h, 0.35f, 0.03f);
             c = Over(c, Outlined(Lit(wood, u, v), shaft, 1.0f), Coverage(shaft));
             // A bearded head: a wide disc cut to the right of the shaft,
             // with a bite out of its lower side.
             float head = Length(x - 0.45f * w, y - 0.16f * h) - 0.5f * w;
             // Drops the part of the disc to the left of the shaft's middle line, which makes the
             // axe single-edged.
             head = std::max(head, 0.35f * w - x);
             head = std::max(head, std::max(0.02f * h - y, y - 0.34f * h));
             // Negating a distance turns the shape inside out, so max removes this second disc
             // from the head. It bites in from the lower right and leaves the hanging beard.
             head = std::max(head, -(Length(x - 0.98f * w, y - 0.4f * h) - 0.42f * w));
             c = Over(c, Outlined(Metal(steel, u, v), head, 1.0f), Coverage(head));
             // Distance to a circle just inside the rim, at 0.46 w where the disc ends at 0.5 w:
             // the ground edge of the blade.
             const float edge = std::fabs(Length(x - 0.45f * w, y - 0.16f * h) - 0.46f * w);
             // Subtracting 1 widens the line to about two texels, and the head's cover trims it
             // wherever the cuts above have removed the rim.
             c = Over(c, Scaled(steel, 1.4f), Coverage(edge - 1.0f) * Coverage(head));
             return c;
         });
}

void PaintHammer(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba iron = FromArgb(e.colour);
    const Rgba wood = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    Each(image,
         [&](float x, float y)
         {
             const float u = x / w;
             const float v = y / h;
             Rgba c = kClear;
             // The shaft starts at 0.1 h, within the height of the head (0.03 h to 0.27 h), so the
             // head painted next hides its upper end.
             const float shaft = Shaft(x, y, w, h, 0.5f, 0.1f);
             c = Over(c, Outlined(Lit(wood, u, v), shaft, 1.0f), Coverage(shaft));
             const float head =
                 RoundBox(x - 0.5f * w, y - 0.15f * h, 0.46f * w, 0.12f * h, 0.04f * w);
             c = Over(c, Outlined(Metal(iron, u, v), head, 1.5f), Coverage(head));
             // A darker strap round the middle of the head, where the shaft goes through. It is as
             // tall as the head and is multiplied by the head's cover, so it cannot spill over the
             // edge.
             const float band = std::max(std::fabs(x - 0.5f * w) - 0.09f * w,
                                         std::fabs(y - 0.15f * h) - 0.12f * h);
             c = Over(c, Scaled(iron, 0.6f), Coverage(band) * Coverage(head));
             return c;
         });
}

void PaintBow(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba stave = FromArgb(e.colour);
    const Rgba cord = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    // A circle through both tips (x = 0.2 w, 3% from the ends) and the belly
    // (x = 0.8 w, half way).
    const float tipX = 0.2f * w;
    const float bellyX = 0.8f * w;
    const float halfSpan = 0.47f * h;
    // Follows from setting the distance from the centre to a tip equal to the distance to the
    // belly. For a picture of 100 by 100, (400 + 2209 - 6400) / -120 gives 31.6, and the radius is
    // then 48.4. The divisor is not zero because the tips and the belly have different x.
    const float centreX =
        (tipX * tipX + halfSpan * halfSpan - bellyX * bellyX) / (2.0f * (tipX - bellyX));
    const float radius = bellyX - centreX;
    Each(image,
         [&](float x, float y)
         {
             Rgba c = kClear;
             // The string is 1.2 texels wide at any picture size, so it stays a thin line in large
             // pictures.
             const float string =
                 std::max(std::fabs(x - tipX) - 0.6f, std::fabs(y - 0.5f * h) - halfSpan);
             c = Over(c, cord, Coverage(string));
             // The full 0.07 w at the grip, thinning to a little over half of that at the tips.
             const float thickness = 0.07f * w * (1.0f - 0.5f * std::fabs(y / h - 0.5f) * 2.0f);
             // Taking the absolute distance to the circle and subtracting a thickness turns a disc
             // into a ring of twice that thickness.
             float arc = std::fabs(Length(x - centreX, y - 0.5f * h) - radius) - thickness;
             // Cuts the ring off one texel beyond the tips, so that the stave ends where the
             // string does.
             arc = std::max(arc, std::fabs(y - 0.5f * h) - halfSpan - 1.0f);
             c = Over(c, Outlined(Lit(stave, x / w, y / h), arc, 1.0f), Coverage(arc));
             // Reuses the trimmed stave, so the wrapping follows its curve. It has no outline and
             // covers the one already drawn there.
             const float grip = std::max(arc, std::fabs(y - 0.5f * h) - 0.06f * h);
             c = Over(c, Scaled(cord, 0.8f), Coverage(grip));
             return c;
         });
}

// Works out the colour for the whole square first (planks, rim, boss) and cuts the disc out of it
// at the end, so only the last line has to deal with the outer edge.
void PaintRoundShield(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba planks = FromArgb(e.colour);
    const Rgba rim = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    const float r = 0.47f * std::min(w, h);
    Each(image,
         [&](float x, float y)
         {
             const float u = x / w;
             const float v = y / h;
             const float d = Length(x - 0.5f * w, y - 0.5f * h) - r;
             // Five upright planks, the even ones at full brightness and the odd ones at 0.85. The
             // middle of the shield has u = 0.5, which gives plank 2, a bright one.
             const int plank = int(std::floor(u * 5.0f));
             Rgba c = Scaled(planks, (plank % 2 == 0 ? 1.0f : 0.85f) +
                                         0.15f * Noise(u * 4.0f, v * 16.0f, e.seed));
             c = Lit(c, u, v);
             // The rim takes the outer 0.09 r and changes to planks within one texel. With r = 30
             // it is 2.7 texels wide and the planks show fully from 3.7.
             c = Mix(Metal(rim, u, v), c, -d - 0.09f * r);
             const float boss = Length(x - 0.5f * w, y - 0.5f * h) - 0.22f * r;
             c = Over(c, Outlined(Metal(rim, u, v), boss, 1.0f), Coverage(boss));
             return Over(kClear, Outlined(c, d, 1.0f), Coverage(d));
         });
}

void PaintClub(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba wood = FromArgb(e.colour);
    const Rgba knots = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    Each(image,
         [&](float x, float y)
         {
             const float t = std::clamp((y - 0.05f * h) / (0.9f * h), 0.0f, 1.0f);
             // The club is upside down as held: 0.38 w at the thick end on top, 0.12 w at the
             // handle below.
             const float half = (0.38f - 0.26f * t) * w;
             float d =
                 std::max(std::fabs(x - 0.5f * w) - half, std::max(0.05f * h - y, y - 0.96f * h));
             // Rounds off the thick end with a disc of the same half width, so it meets the sides
             // without a step.
             d = std::min(d, Length(x - 0.5f * w, y - 0.06f * h) - 0.38f * w);
             Rgba c = Lit(Scaled(wood, 0.8f + 0.4f * Noise(x / w * 3.0f, y / h * 10.0f, e.seed)),
                          x / w, y / h);
             // Three knots, alternating left, right, left, at 0.15 h, 0.27 h and 0.39 h. They go
             // into the colour before the outline is applied, so the club's edge trims them: the
             // lowest is centred on 0.2 w, where the edge has already come in to about 0.22 w.
             for (int k = 0; k < 3; ++k)
             {
                 const float ky = (0.15f + 0.12f * float(k)) * h;
                 const float kx = (k % 2 == 0 ? 0.2f : 0.8f) * w;
                 c = Over(c, knots, Coverage(Length(x - kx, y - ky) - 0.1f * w));
             }
             return Over(kClear, Outlined(c, d, 1.0f), Coverage(d));
         });
}

void PaintDagger(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba steel = FromArgb(e.colour);
    const Rgba hilt = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    Each(image,
         [&](float x, float y)
         {
             Rgba c = kClear;
             // The point widens from nothing at 0.02 h to the full 0.3 w at 0.22 h, and the blade
             // keeps that width from there to its end at 0.62 h.
             const float half = 0.3f * w * std::clamp((y - 0.02f * h) / (0.2f * h), 0.0f, 1.0f);
             const float blade =
                 std::max(std::fabs(x - 0.5f * w) - half, std::max(0.02f * h - y, y - 0.62f * h));
             c = Over(c, Outlined(Metal(steel, x / w, y / h), blade, 1.0f), Coverage(blade));
             // The corner radius here is in texels, not a fraction, so the corners look sharper in
             // a larger picture.
             const float grip = RoundBox(x - 0.5f * w, y - 0.8f * h, 0.22f * w, 0.17f * h, 2.0f);
             c = Over(c, Outlined(hilt, grip, 1.0f), Coverage(grip));
             return c;
         });
}

void PaintSack(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba cloth = FromArgb(e.colour);
    const Rgba rope = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    Each(image,
         [&](float x, float y)
         {
             const float u = x / w;
             const float v = y / h;
             // Shrinking x by 0.95 before measuring widens the disc a little, to about 0.38 w on
             // either side.
             const float body = Length((x - 0.5f * w) * 0.95f, y - 0.62f * h) - 0.36f * w;
             const float neck = RoundBox(x - 0.5f * w, y - 0.2f * h, 0.12f * w, 0.14f * h, 3.0f);
             const float d = std::min(body, neck);
             Rgba c = Lit(Scaled(cloth, 0.85f + 0.3f * Noise(u * 6.0f, v * 6.0f, e.seed)), u, v);
             // The rope is wider than the neck but is painted only into the colour, so whatever
             // reaches beyond neck and body is cut off by the final cover.
             const float tie = RoundBox(x - 0.5f * w, y - 0.27f * h, 0.16f * w, 0.035f * h, 2.0f);
             c = Over(c, rope, Coverage(tie));
             const float coin = Length(x - 0.58f * w, y - 0.12f * h) - 0.07f * w;
             c = Over(c, Rgba{0.95f, 0.8f, 0.3f, 1.0f}, Coverage(coin));
             // The coin is part of the final outline, unlike the rope. Its right side lies beyond
             // the neck (0.65 w against 0.62 w) and would be cut off without it.
             return Over(kClear, Outlined(c, std::min(d, coin), 1.5f), Coverage(std::min(d, coin)));
         });
}

// Draws the horns, if wanted, then dome, rim and nose guard over them, so the roots of the horns
// disappear behind the dome.
void PaintHelmet(RgbaImage& image, const sample::TextureEntry& e, bool horns)
{
    const Rgba iron = FromArgb(e.colour);
    const Rgba trim = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    Each(image,
         [&](float x, float y)
         {
             const float u = x / w;
             const float v = y / h;
             Rgba c = kClear;
             if (horns)
             {
                 // Each horn curves out and up from the side of the dome.
                 for (float side : {-1.0f, 1.0f})
                 {
                     // Larger than any distance in the picture, so the first circle replaces it.
                     float horn = 1e9f;
                     for (int k = 0; k < 6; ++k)
                     {
                         const float t = float(k) / 5.0f;
                         // Six circles make up a horn. From root to tip they move from 0.3 w to
                         // 0.46 w off the middle, climb from 0.5 h to 0.12 h and shrink from 0.09
                         // w to 0.03 w. The height goes by t squared, so the horn runs outwards
                         // first and then turns up.
                         const float hx = 0.5f * w + side * (0.3f + 0.16f * t) * w;
                         const float hy = (0.5f - 0.38f * t * t) * h;
                         horn = std::min(horn, Length(x - hx, y - hy) - (0.09f - 0.06f * t) * w);
                     }
                     c = Over(c, Outlined(Lit(trim, u, v), horn, 1.0f), Coverage(horn));
                 }
             }
             float dome = Length(x - 0.5f * w, y - 0.62f * h) - 0.4f * w;
             // Cuts the dome flat at 0.66 h; the rim, from 0.595 h to 0.685 h, is laid over the
             // cut.
             dome = std::max(dome, y - 0.66f * h);
             c = Over(c, Outlined(Metal(iron, u, v), dome, 1.5f), Coverage(dome));
             const float rim = RoundBox(x - 0.5f * w, y - 0.64f * h, 0.42f * w, 0.045f * h, 2.0f);
             c = Over(c, Outlined(trim, rim, 1.0f), Coverage(rim));
             // Sits on the right at 0.8 w, the side to which the heads of PaintHead look.
             const float guard = RoundBox(x - 0.8f * w, y - 0.74f * h, 0.04f * w, 0.1f * h, 1.5f);
             c = Over(c, Outlined(Metal(iron, u, v), guard, 1.0f), Coverage(guard));
             return c;
         });
}

void PaintCape(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba cloth = FromArgb(e.colour);
    const Rgba trim = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    Each(image,
         [&](float x, float y)
         {
             const float v = y / h;
             // Widens steadily from 0.25 w at the shoulders to 0.47 w at the bottom.
             const float half = (0.25f + 0.22f * v) * w;
             // One and a half waves across the picture, so the lower edge swings between 0.92 h
             // and 0.98 h.
             const float hem = 0.95f * h + 0.03f * h * std::sin(x / w * 3.0f * kPartPainterPi);
             const float d =
                 std::max(std::fabs(x - 0.5f * w) - half, std::max(0.02f * h - y, y - hem));
             // Two and a half waves of light and dark, between 0.7 and 1. Adding v to the angle
             // shifts them on the way down, so the folds hang at a slant.
             const float folds = 0.85f + 0.15f * std::sin(x / w * 5.0f * kPartPainterPi + v * 2.0f);
             Rgba c = Scaled(cloth, folds * (1.1f - 0.3f * v));
             // The trim is measured from the wavy hem, so the border follows it. It starts 0.06 h
             // above the hem and is complete two texels lower.
             c = Mix(c, trim, (y - (hem - 0.06f * h)) * 0.5f);
             return Over(kClear, Outlined(c, d, 1.5f), Coverage(d));
         });
}

void PaintShell(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba shell = FromArgb(e.colour);
    const Rgba spots = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    Each(image,
         [&](float x, float y)
         {
             const float u = x / w;
             const float v = y / h;
             // A wide dome, flat underneath, with a scalloped front edge.
             float d = Length((x - 0.5f * w) / (0.48f * w), (y - 0.72f * h) / (0.66f * h)) - 1.0f;
             // The ellipse above was measured in shares of its own radius, not in texels. Scaling
             // brings it near enough to texels for the outline and the smooth edge: with h = 100,
             // a texel at 0.95 of the radius gets -0.05 * 40 = -2.
             d *= 0.4f * h;
             // The flat underside, applied after the scaling because this distance is already in
             // texels.
             d = std::max(d, y - 0.9f * h);
             Rgba c = Lit(shell, u, v);
             const float spot = Noise(u * 8.0f, v * 5.0f, e.seed);
             // Noise below 0.6 leaves the shell plain and noise from 0.725 up is all spot, so the
             // steep factor gives patches with fairly crisp edges.
             c = Mix(c, spots, (spot - 0.6f) * 8.0f);
             // The top of the dome is a plain bright tone down to 0.2 h, which hides the spots
             // there; over the next ten texels it gives way to the spotted shell.
             c = Mix(Scaled(shell, 1.35f), c, (y - 0.2f * h) * 0.1f);
             return Over(kClear, Outlined(c, d, 2.0f), Coverage(d));
         });
}

void PaintClaw(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba shell = FromArgb(e.colour);
    const Rgba tips = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    Each(image,
         [&](float x, float y)
         {
             const float u = x / w;
             const float v = y / h;
             // The palm on the left, a big upper finger and a smaller lower
             // one curving toward each other on the right.
             const float palm = Length((x - 0.32f * w) * 1.0f, (y - 0.55f * h) * 1.3f) - 0.28f * w;
             // The upper finger is a piece of a thick ring; the next line keeps the part to the
             // right of the middle and above 0.5 h.
             float upper = std::fabs(Length(x - 0.5f * w, y - 0.62f * h) - 0.36f * w) - 0.11f * w;
             upper = std::max(upper, std::max(0.5f * w - x, y - 0.5f * h));
             float lower = std::fabs(Length(x - 0.55f * w, y - 0.5f * h) - 0.3f * w) - 0.07f * w;
             // The lower finger begins only at 0.58 h, so the strip from 0.5 h down to there stays
             // open as the gap between the fingers.
             lower = std::max(lower, std::max(0.5f * w - x, 0.58f * h - y));
             const float d = std::min(palm, std::min(upper, lower));
             Rgba c = Lit(shell, u, v);
             // The tip colour comes in from u = 0.72 and is complete at about 0.89, on both
             // fingers alike.
             c = Mix(c, tips, (u - 0.72f) * 6.0f);
             return Over(kClear, Outlined(c, d, 2.0f), Coverage(d));
         });
}

// A small deterministic generator for the cracks.
struct Lcg
{
    // Unsigned arithmetic wraps round at 32 bits by the rules of the language, so the same start
    // gives the same numbers on every machine.
    uint32_t state;
    float Next()
    {
        state = state * 1664525u + 1013904223u;
        // Drops the low eight bits, which repeat soonest in a generator of this kind. The 24 bits
        // left fit a float exactly, so the result is at least 0 and below 1.
        return float(state >> 8) / float(1u << 24);
    }
};

// Lays out all the cracks first, then tests each texel against the whole list. The layout depends
// only on the seed and the width and height, and it must stay outside Each, or the generator would
// run for every texel.
void PaintCracks(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba dark = FromArgb(e.colour);
    const float w = float(e.width);
    const float h = float(e.height);
    // Jagged lines from near the middle outwards; the seed sets how many.
    struct Segment
    {
        float ax, ay, bx, by, r;
    };
    std::vector<Segment> segments;
    // The multiplication spreads neighbouring seeds far apart, so that their cracks do not start
    // out alike.
    Lcg rng{e.seed * 2654435761u + 1u};
    // Gives 2 to 7 cracks; a seed of 10 leaves 4 and gives 6. At five segments each the list holds
    // at most 35.
    const int cracks = 2 + int(e.seed % 6);
    for (int i = 0; i < cracks; ++i)
    {
        // A crack starts in the middle fifth of the picture. Each statement here draws just one
        // number, which fixes the order of the draws; two draws in one expression could be
        // evaluated in either order and change the picture between compilers.
        float x = (0.4f + 0.2f * rng.Next()) * w;
        float y = (0.4f + 0.2f * rng.Next()) * h;
        float heading = rng.Next() * 2.0f * kPartPainterPi;
        float r = 0.035f * w;
        for (int step = 0; step < 5; ++step)
        {
            // Turns by at most 0.7 radians, about 40 degrees, either way, so the line is jagged
            // but does not double back at one step.
            heading += (rng.Next() - 0.5f) * 1.4f;
            const float length = (0.06f + 0.06f * rng.Next()) * w;
            const float nx = x + std::cos(heading) * length;
            const float ny = y + std::sin(heading) * length;
            segments.push_back({x, y, nx, ny, r});
            x = nx;
            y = ny;
            // Each segment is three quarters as thick as the one before it; the fifth is down to
            // about 0.011 w.
            r *= 0.75f;
        }
    }
    Each(image,
         [&](float x, float y)
         {
             float d = 1e9f;
             for (const Segment& s : segments)
             {
                 d = std::min(d, Capsule(x, y, s.ax, s.ay, s.bx, s.by, s.r));
             }
             // Distance to the nearest side of the picture. The cracks fade out toward it: texel
             // centres 0.5 from the side get nothing, those at 1.5 get half, and those from 2.5 on
             // are full, so no crack ends in a hard cut.
             const float border = std::min(std::min(x, w - x), std::min(y, h - y));
             return Over(kClear, dark, Coverage(d) * std::clamp(border - 1.0f, 0.0f, 1.0f));
         });
}

// Paints mast, sail, hull and shields in that order: the sail hides most of the mast, the hull
// covers its foot, and the shields hang on the hull.
void PaintBoat(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba sail = FromArgb(e.colour);
    const Rgba stripes = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    Each(image,
         [&](float x, float y)
         {
             const float u = x / w;
             const float v = y / h;
             Rgba c = kClear;
             const float mast = RoundBox(x - 0.5f * w, y - 0.4f * h, 0.012f * w, 0.38f * h, 0.0f);
             c = Over(c, kWood, Coverage(mast));
             // The sail bellies forward (to the right).
             const float sailHalf =
                 0.26f * w + 0.03f * w * std::sin((v - 0.08f) / 0.5f * kPartPainterPi);
             // The sail runs from 0.08 h to 0.58 h. Its half width swells from 0.26 w at both ends
             // to 0.29 w half way down, about a middle line slightly to the right of the mast.
             const float sailBox = std::max(std::fabs(x - 0.52f * w) - sailHalf,
                                            std::max(0.08f * h - y, y - 0.58f * h));
             // Stripes are ninths of the whole picture, not of the sail, so the outermost ones are
             // narrowed by the sail's edge.
             const Rgba cloth = int(std::floor(u * 9.0f)) % 2 == 0 ? sail : stripes;
             c = Over(c, Outlined(Lit(cloth, u, v), sailBox, 1.5f), Coverage(sailBox));
             // The hull: a wide bowl rising to a curled prow and stern.
             float hull = Length((x - 0.5f * w) / (0.46f * w), (y - 0.6f * h) / (0.3f * h)) - 1.0f;
             // Brings the ellipse to about texels, then keeps only what lies below 0.66 h, which
             // turns it into a bowl.
             hull = std::max(hull * 0.3f * h, 0.66f * h - y);
             const float prow = Capsule(x, y, 0.9f * w, 0.7f * h, 0.95f * w, 0.5f * h, 0.025f * w);
             const float stern =
                 Capsule(x, y, 0.1f * w, 0.7f * h, 0.05f * w, 0.52f * h, 0.025f * w);
             // Joined after the cut, since prow and stern rise above 0.66 h and would otherwise
             // lose their upper parts.
             hull = std::min(hull, std::min(prow, stern));
             c = Over(c, Outlined(Lit(kWood, u, v), hull, 1.5f), Coverage(hull));
             // Six shields along the side, from 0.25 w to 0.75 w, alternating the two sail
             // colours.
             for (int k = 0; k < 6; ++k)
             {
                 const float sx = (0.25f + 0.1f * float(k)) * w;
                 const float shield = Length(x - sx, y - 0.7f * h) - 0.035f * w;
                 c = Over(c, Outlined(k % 2 == 0 ? sail : stripes, shield, 1.0f), Coverage(shield));
             }
             return c;
         });
}

// Draws the island from above: a coast whose distance from the centre varies with the direction,
// sand along it and grass inside. It has no dark outline, unlike the other parts.
void PaintIsland(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba grass = FromArgb(e.colour);
    const Rgba sand = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    Each(image,
         [&](float x, float y)
         {
             // From here on u and v are measured from the centre, from -0.5 to 0.5.
             const float u = x / w - 0.5f;
             const float v = y / h - 0.5f;
             const float angle = std::atan2(v, u);
             // The noise is read along a circle, so the coast meets itself where the angle jumps
             // from pi to -pi; reading it by the angle itself would leave a step there. The radius
             // lies between 0.34 and 0.44, which stays inside the picture.
             const float edge = 0.34f + 0.1f * Noise(std::cos(angle) * 1.5f + 3.0f,
                                                     std::sin(angle) * 1.5f + 3.0f, e.seed);
             const float r = Length(u, v);
             // Turns the share of the picture into texels by the width, which is exact for a
             // square picture.
             const float d = (r - edge) * w;
             // The beach starts 0.07 inside the coast and is pure sand about 0.037 inside it.
             Rgba c = Mix(grass, sand, (r - edge + 0.07f) * 30.0f);
             // The next seed picks another slice of the noise, so the mottling does not repeat the
             // pattern of the coast.
             c = Scaled(c, 0.85f + 0.3f * Noise(u * 8.0f, v * 8.0f, e.seed + 1));
             return Over(kClear, c, Coverage(d));
         });
}

void PaintKeyhole(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba plate = FromArgb(e.colour);
    const Rgba rim = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    Each(image,
         [&](float x, float y)
         {
             const float d = Length(x - 0.5f * w, y - 0.5f * h) - 0.45f * w;
             // The outer 0.08 w stays in the plain rim colour; the plate follows within one texel.
             Rgba c = Mix(rim, Metal(plate, x / w, y / h), -d - 0.08f * w);
             // A disc joined to a slot below it. The slot widens on its way down, from a half
             // width of 0.05 w at 0.42 h to 0.066 w at 0.74 h.
             const float hole = std::min(
                 Length(x - 0.5f * w, y - 0.42f * h) - 0.11f * w,
                 std::max(std::fabs(x - 0.5f * w) - 0.05f * w - 0.05f * (y / h - 0.42f) * w,
                          std::max(0.42f * h - y, y - 0.74f * h)));
             c = Over(c, kDark, Coverage(hole));
             return Over(kClear, Outlined(c, d, 1.0f), Coverage(d));
         });
}

void PaintChest(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba wood = FromArgb(e.colour);
    const Rgba bands = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    Each(image,
         [&](float x, float y)
         {
             const float u = x / w;
             const float v = y / h;
             const float box = RoundBox(x - 0.5f * w, y - 0.66f * h, 0.44f * w, 0.26f * h, 2.0f);
             // An ellipse for the rounded lid. It is scaled to about texels on the next line and
             // cut at 0.42 h, so only its upper half remains and its flat side meets the box,
             // whose top is at 0.4 h.
             float lid = Length((x - 0.5f * w) / (0.44f * w), (y - 0.42f * h) / (0.22f * h)) - 1.0f;
             lid = std::max(lid * 0.2f * h, y - 0.42f * h);
             const float d = std::min(box, lid);
             Rgba c = Lit(Scaled(wood, 0.85f + 0.3f * Noise(u * 3.0f, v * 14.0f, e.seed)), u, v);
             // Two upright straps and one level strip along the join of lid and box. They only
             // choose the colour, so the outline of the chest trims them.
             const bool band = std::fabs(u - 0.2f) < 0.05f || std::fabs(u - 0.8f) < 0.05f ||
                               std::fabs(v - 0.42f) < 0.025f;
             if (band)
             {
                 c = Metal(bands, u, v);
             }
             // Centred at 0.5 h so that it reaches up to 0.42 h and bridges the join.
             const float lock = RoundBox(x - 0.5f * w, y - 0.5f * h, 0.07f * w, 0.08f * h, 1.5f);
             c = Over(c, Metal(bands, u, v), Coverage(lock));
             return Over(kClear, Outlined(c, d, 1.5f), Coverage(d));
         });
}

void PaintFlask(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba glass = FromArgb(e.colour);
    const Rgba liquid = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    Each(image,
         [&](float x, float y)
         {
             const float u = x / w;
             const float v = y / h;
             const float body = Length(x - 0.5f * w, y - 0.64f * h) - 0.32f * w;
             const float neck = RoundBox(x - 0.5f * w, y - 0.26f * h, 0.1f * w, 0.14f * h, 2.0f);
             const float d = std::min(body, neck);
             // The alpha of the glass colour is kept to the end, so an entry with a half clear
             // colour gives a flask one can see through wherever nothing else is painted on it.
             Rgba c = glass;
             // The liquid fills the body up to a level with a bright surface.
             if (liquid.a > 0.0f && y > 0.5f * h && body < 0.0f)
             {
                 // A liquid colour with zero alpha means an empty flask. Otherwise the surface at
                 // 0.5 h is 1.3 times as bright and fades to the plain colour in a little over
                 // three texels.
                 c = Mix(Scaled(liquid, 1.3f), liquid, (y - 0.5f * h) * 0.3f);
             }
             const float shine =
                 Capsule(x, y, 0.36f * w, 0.55f * h, 0.33f * w, 0.72f * h, 0.03f * w);
             c = Over(c, Rgba{1.0f, 1.0f, 1.0f, 0.7f}, Coverage(shine));
             const float cork = RoundBox(x - 0.5f * w, y - 0.1f * h, 0.08f * w, 0.06f * h, 1.5f);
             c = Over(c, kWood, Coverage(cork));
             c = Lit(c, u, v);
             // The cork stands above the neck, from 0.04 h to 0.16 h, so it has to be part of the
             // outline; otherwise its upper part would be cut away.
             const float outline = std::min(d, cork);
             return Over(kClear, Outlined(c, outline, 1.5f), Coverage(outline));
         });
}

// A drinking horn: wide at the mouth, top left, curving down and round to
// a curled tip at the right; a band of the accent round the mouth and one
// further down, and the dark inside of the mouth showing.
void PaintHorn(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba horn = FromArgb(e.colour);
    const Rgba band = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    // Circles along a curve, shrinking towards the tip.
    constexpr int kSteps = 24;
    Each(image,
         [&](float x, float y)
         {
             const float u = x / w;
             const float v = y / h;
             float d = 1e9f;
             float along = 0.0f;
             // Finds the circle nearest to the texel. Its distance gives the outline, and its
             // place along the horn, 0 at the mouth and 1 at the tip, picks the colour.
             for (int k = 0; k < kSteps; ++k)
             {
                 const float t = float(k) / float(kSteps - 1);
                 const float s = 1.0f - t;
                 // A quadratic curve from (0.3, 0.3) to (0.84, 0.42), pulled down by the point
                 // (0.42, 1.02), which it does not touch. Half way, at t = 0.5, it is at (0.495,
                 // 0.69) and the radius is 0.115 w.
                 const float cx = (s * s * 0.3f + 2.0f * s * t * 0.42f + t * t * 0.84f) * w;
                 const float cy = (s * s * 0.3f + 2.0f * s * t * 1.02f + t * t * 0.42f) * h;
                 const float r = (0.2f - 0.17f * t) * w;
                 const float dk = Length(x - cx, y - cy) - r;
                 if (dk < d)
                 {
                     d = dk;
                     along = t;
                 }
             }
             // Pale at the mouth, darkening towards the tip.
             Rgba c = Lit(Mix(horn, Scaled(horn, 0.45f), along * along), u, v);
             // `along` moves in steps of 1/23, so the first band takes circles 0 and 1 and the
             // second takes circles 7 and 8. Another step count would change the widths of the
             // bands.
             if (along < 0.08f || (along > 0.3f && along < 0.36f))
             {
                 c = Metal(band, u, v);
             }
             // Stretching y by 1.8 flattens the disc into an ellipse, so the opening looks as if
             // seen from the side.
             const float mouth = Length((x - 0.3f * w) * 1.0f, (y - 0.27f * h) * 1.8f) - 0.13f * w;
             c = Over(c, kDark, Coverage(mouth));
             return Over(kClear, Outlined(c, d, 1.5f), Coverage(d));
         });
}

// A belt: a strap across the picture, holes to the right, a square buckle
// with its tongue to the left of the middle.
void PaintBelt(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba leather = FromArgb(e.colour);
    const Rgba buckle = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    Each(image,
         [&](float x, float y)
         {
             const float u = x / w;
             const float v = y / h;
             // The strap sags a little in the middle.
             const float sag = 0.06f * h * (1.0f - 4.0f * (u - 0.5f) * (u - 0.5f));
             // The sag is 0.06 h in the middle and nothing at the ends. It is added to the centre
             // of each piece below too, so the holes and the buckle stay on the strap when it is
             // changed.
             const float strap =
                 RoundBox(x - 0.5f * w, y - 0.5f * h - sag, 0.46f * w, 0.12f * h, 3.0f);
             Rgba c = kClear;
             Rgba leatherLit =
                 Lit(Scaled(leather, 0.9f + 0.2f * Noise(u * 8.0f, v * 8.0f, e.seed)), u, v);
             // The holes are painted into the leather's colour before the strap is laid down, so
             // they lie under the buckle.
             for (float hole : {0.66f, 0.76f, 0.86f})
             {
                 const float d = Length(x - hole * w, y - 0.5f * h - sag) - 0.022f * w;
                 leatherLit = Over(leatherLit, kDark, Coverage(d));
             }
             c = Over(c, Outlined(leatherLit, strap, 1.5f), Coverage(strap));
             const float outer =
                 RoundBox(x - 0.36f * w, y - 0.5f * h - sag, 0.13f * w, 0.2f * h, 3.0f);
             const float inner =
                 RoundBox(x - 0.36f * w, y - 0.5f * h - sag, 0.07f * w, 0.13f * h, 2.0f);
             // Cuts the inner box out of the outer one, which leaves a square frame with the strap
             // showing through it.
             const float ring = std::max(outer, -inner);
             c = Over(c, Outlined(Metal(buckle, u, v), ring, 1.0f), Coverage(ring));
             // Long enough to cross the opening, which ends at 0.43 w, and rest on the frame's
             // right bar. It is painted after the frame so that it lies on top.
             const float tongue =
                 Capsule(x, y, 0.3f * w, 0.5f * h + sag, 0.45f * w, 0.5f * h + sag, 0.018f * w);
             c = Over(c, Metal(buckle, u, v), Coverage(tongue));
             return c;
         });
}

// A shut padlock: a body with a keyhole, under its shackle.
void PaintPadlock(RgbaImage& image, const sample::TextureEntry& e)
{
    const Rgba body = FromArgb(e.colour);
    const Rgba shackle = FromArgb(e.accent);
    const float w = float(e.width);
    const float h = float(e.height);
    Each(image,
         [&](float x, float y)
         {
             const float u = x / w;
             const float v = y / h;
             Rgba c = kClear;
             // A ring about (0.5 w, 0.42 h). The next line drops what lies below 0.5 h and leaves
             // the arch of the shackle.
             float arch = std::abs(Length(x - 0.5f * w, y - 0.42f * h) - 0.2f * w) - 0.055f * w;
             arch = std::max(arch, y - 0.5f * h);
             // The legs stand at 0.3 w and 0.7 w, which is the ring's radius of 0.2 w to either
             // side of its centre, and are as thick as the ring, so they continue it without a
             // step.
             const float legs =
                 std::min(Capsule(x, y, 0.3f * w, 0.42f * h, 0.3f * w, 0.6f * h, 0.055f * w),
                          Capsule(x, y, 0.7f * w, 0.42f * h, 0.7f * w, 0.6f * h, 0.055f * w));
             const float bow = std::min(arch, legs);
             c = Over(c, Outlined(Metal(shackle, u, v), bow, 1.0f), Coverage(bow));
             const float block = RoundBox(x - 0.5f * w, y - 0.7f * h, 0.3f * w, 0.2f * h, 4.0f);
             Rgba face = Metal(body, u, v);
             const float hole =
                 std::min(Length(x - 0.5f * w, y - 0.66f * h) - 0.06f * w,
                          RoundBox(x - 0.5f * w, y - 0.76f * h, 0.025f * w, 0.07f * h, 1.0f));
             face = Over(face, kDark, Coverage(hole));
             // The body starts at 0.5 h and is laid over the legs, which run on to 0.6 h, so the
             // shackle seems to go into it.
             c = Over(c, Outlined(face, block, 1.5f), Coverage(block));
             return c;
         });
}

// A training dummy as a practice target, not a foe: a sack head with
// stitched eyes on a straw body bound with rope, straw arms bundled along a
// crossbar, all on a wooden post in a cross foot, and a target painted on
// the chest (rings in the accent on an off-white ground). No hands, nothing
// held.
void PaintDummy(RgbaImage& image, const sample::TextureEntry& e)
{
    // Only the straw and the target's paint come from the entry; rope, burlap and chalk are fixed.
    // The layers go from back to front: post, arms, body, target, head, neck rope.
    const Rgba straw = FromArgb(e.colour);
    const Rgba paint = FromArgb(e.accent);
    const Rgba rope{0.42f, 0.3f, 0.16f, 1.0f};
    const Rgba burlap{0.72f, 0.6f, 0.42f, 1.0f};
    const Rgba chalk{0.93f, 0.89f, 0.8f, 1.0f};
    const float w = float(e.width);
    const float h = float(e.height);
    Each(image,
         [&](float x, float y)
         {
             const float u = x / w;
             const float v = y / h;
             Rgba c = kClear;
             // Straw: fine strands running along the bundle.
             auto strands = [&](bool across)
             {
                 const float along = across ? v * 60.0f : u * 30.0f;
                 const float grain =
                     Noise(across ? u * 4.0f : along, across ? along : v * 4.0f, e.seed);
                 return Lit(Scaled(straw, 0.78f + 0.38f * grain), u, v);
             };
             // The post and its foot.
             const float post = RoundBox(x - 0.5f * w, y - 0.62f * h, 0.035f * w, 0.33f * h, 2.0f);
             const float foot = RoundBox(x - 0.5f * w, y - 0.955f * h, 0.26f * w, 0.02f * h, 2.0f);
             // Joined before painting, so no outline runs between the post and its foot.
             const float wood = std::min(post, foot);
             c = Over(c, Outlined(Lit(kWood, u, v), wood, 1.5f), Coverage(wood));
             // The crossbar with the straw arms bundled along it, tied at the
             // ends.
             const float arms = Capsule(x, y, 0.1f * w, 0.37f * h, 0.9f * w, 0.37f * h, 0.055f * w);
             c = Over(c, Outlined(strands(false), arms, 1.5f), Coverage(arms));
             for (float end : {0.16f, 0.84f})
             {
                 const float tie =
                     RoundBox(x - end * w, y - 0.37f * h, 0.012f * w, 0.03f * h, 1.0f);
                 c = Over(c, rope, Coverage(tie));
             }
             // The body: a bundle of straw, wider at the shoulders, bound
             // twice.
             const float taper = 0.2f * w - 0.05f * w * std::clamp((v - 0.35f) / 0.35f, 0.0f, 1.0f);
             // The half width depends on the height of the texel: 0.2 w down to 0.35 h, then
             // narrowing to 0.15 w at 0.7 h. That gives the box its taper.
             const float body = RoundBox(x - 0.5f * w, y - 0.52f * h, taper, 0.17f * h, 0.06f * w);
             c = Over(c, Outlined(strands(true), body, 1.5f), Coverage(body));
             for (float band : {0.4f, 0.66f})
             {
                 const float tie = RoundBox(x - 0.5f * w, y - band * h, taper, 0.008f * h, 1.0f);
                 // Keeps only the part of the rope that lies on the body, so it does not stick out
                 // at the sides.
                 c = Over(c, rope, Coverage(std::max(tie, body)));
             }
             // The target on the chest: rings of paint on a chalked ground.
             const float r = Length(x - 0.5f * w, y - 0.53f * h);
             const float disc = r - 0.15f * w;
             Rgba face = chalk;
             // Each number is the outer radius of a ring 0.034 w wide: the largest covers 0.116 w
             // to 0.15 w and the smallest 0.011 w to 0.045 w, which leaves a chalk dot in the
             // middle.
             for (float ring : {0.15f, 0.1f, 0.045f})
             {
                 const float band = std::fabs(r - (ring - 0.017f) * w) - 0.017f * w;
                 face = Over(face, paint, Coverage(band));
             }
             c = Over(c, Outlined(Lit(face, u, v), disc, 1.0f), Coverage(disc));
             // The head: a sack tied at the neck, two stitched crosses for
             // eyes.
             const float head = Length((x - 0.5f * w) * 0.9f, y - 0.2f * h) - 0.15f * w;
             const float neck = RoundBox(x - 0.5f * w, y - 0.31f * h, 0.05f * w, 0.03f * h, 2.0f);
             Rgba sack =
                 Lit(Scaled(burlap, 0.85f + 0.3f * Noise(u * 12.0f, v * 12.0f, e.seed)), u, v);
             for (float eye : {0.44f, 0.56f})
             {
                 // Two crossing strokes make one eye; they are joined and painted into the sack's
                 // colour, so they stay within the head.
                 const float a = Capsule(x, y, (eye - 0.025f) * w, 0.18f * h, (eye + 0.025f) * w,
                                         0.2f * h, 0.006f * w);
                 const float b = Capsule(x, y, (eye - 0.025f) * w, 0.2f * h, (eye + 0.025f) * w,
                                         0.18f * h, 0.006f * w);
                 sack = Over(sack, kDark, Coverage(std::min(a, b)));
             }
             c = Over(c, Outlined(sack, head, 1.5f), Coverage(head));
             c = Over(c, rope, Coverage(neck));
             return c;
         });
}

} // namespace

bool IsPartPattern(sample::TexturePattern pattern)
{
    // Relies on the order of the enumeration: Head must come first among the part patterns, and
    // each value after it counts as one. A pattern added behind it needs a case in PaintPart.
    return pattern >= PartPainterP::Head;
}

// Hands the entry to the painter of its pattern. The two heads share one painter, and so do the
// two helmets, with a flag for the difference.
void PaintPart(RgbaImage& image, const sample::TextureEntry& e)
{
    switch (e.pattern)
    {
    case PartPainterP::Head:
        PaintHead(image, e, false);
        break;
    case PartPainterP::HeadFierce:
        PaintHead(image, e, true);
        break;
    case PartPainterP::Torso:
        PaintTorso(image, e);
        break;
    case PartPainterP::Limb:
        PaintLimb(image, e);
        break;
    case PartPainterP::Shin:
        PaintShin(image, e);
        break;
    case PartPainterP::Sword:
        PaintSword(image, e);
        break;
    case PartPainterP::Axe:
        PaintAxe(image, e);
        break;
    case PartPainterP::Hammer:
        PaintHammer(image, e);
        break;
    case PartPainterP::Bow:
        PaintBow(image, e);
        break;
    case PartPainterP::RoundShield:
        PaintRoundShield(image, e);
        break;
    case PartPainterP::Club:
        PaintClub(image, e);
        break;
    case PartPainterP::Dagger:
        PaintDagger(image, e);
        break;
    case PartPainterP::Sack:
        PaintSack(image, e);
        break;
    case PartPainterP::Helmet:
        PaintHelmet(image, e, false);
        break;
    case PartPainterP::HornedHelmet:
        PaintHelmet(image, e, true);
        break;
    case PartPainterP::Cape:
        PaintCape(image, e);
        break;
    case PartPainterP::Shell:
        PaintShell(image, e);
        break;
    case PartPainterP::Claw:
        PaintClaw(image, e);
        break;
    case PartPainterP::Cracks:
        PaintCracks(image, e);
        break;
    case PartPainterP::Boat:
        PaintBoat(image, e);
        break;
    case PartPainterP::Island:
        PaintIsland(image, e);
        break;
    case PartPainterP::Keyhole:
        PaintKeyhole(image, e);
        break;
    case PartPainterP::Chest:
        PaintChest(image, e);
        break;
    case PartPainterP::Flask:
        PaintFlask(image, e);
        break;
    case PartPainterP::Horn:
        PaintHorn(image, e);
        break;
    case PartPainterP::Belt:
        PaintBelt(image, e);
        break;
    case PartPainterP::Padlock:
        PaintPadlock(image, e);
        break;
    case PartPainterP::Dummy:
        PaintDummy(image, e);
        break;
    // Another pattern leaves the image as it was, without an error.
    default:
        break;
    }
}

} // namespace tools
