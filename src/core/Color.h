#pragma once
// A float RGBA colour (nominally 0 to 1 per channel), its packed 32-bit
// forms and the named colours.
//
// Two packings exist and they are not the same word:
//  - FromArgb reads the ARGB word that data files store: alpha in bits 24-31,
//    then red, green, blue.
//  - ToAbgr packs for the renderer and vertex data: red in the lowest byte,
//    so the bytes in memory run R, G, B, A.
// A colour is also four floats wherever a Vector4 is expected (ToVector4,
// LerpVector4).
#include <cstdint>

#include "core/Vector.h"

struct Color
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    // All zero: TransparentBlack.
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
    // Channels as bytes 0-255, each divided by 255. Note that integer
    // arguments choose this form: Color(1, 0, 0, 1) is almost black.
    constexpr Color(int r_, int g_, int b_, int a_)
        : r(static_cast<float>(r_) / 255.0f), g(static_cast<float>(g_) / 255.0f),
          b(static_cast<float>(b_) / 255.0f), a(static_cast<float>(a_) / 255.0f)
    {
    }
    // The red, green and blue of `rgb` with another alpha.
    constexpr Color(const Color& rgb, float alpha) : r(rgb.r), g(rgb.g), b(rgb.b), a(alpha) {}
    constexpr explicit Color(const Vector4& v) : r(v.x), g(v.y), b(v.z), a(v.w) {}

    bool operator==(const Color&) const = default;

    // Alpha from bits 24-31, red 16-23, green 8-15, blue 0-7; each byte / 255.
    static Color FromArgb(uint32_t argb);
    // Each channel clamped to [0, 1], times 255 and truncated (0.999 gives
    // 254); packed a << 24 | b << 16 | g << 8 | r.
    uint32_t ToAbgr() const;
    // The same bytes packed a << 24 | r << 16 | g << 8 | b: the inverse of
    // FromArgb, not the renderer's packing.
    uint32_t ToArgbWord() const;
    constexpr Vector4 ToVector4() const { return {r, g, b, a}; }

    // White with alpha 0.
    static const Color Transparent;
    // All four channels 0; the zero of colour arithmetic.
    static const Color TransparentBlack;

    // The 140 named colours of the CSS colour keywords (gray, not grey),
    // opaque.
    static const Color AliceBlue;
    static const Color AntiqueWhite;
    static const Color Aqua;
    static const Color Aquamarine;
    static const Color Azure;
    static const Color Beige;
    static const Color Bisque;
    static const Color Black;
    static const Color BlanchedAlmond;
    static const Color Blue;
    static const Color BlueViolet;
    static const Color Brown;
    static const Color BurlyWood;
    static const Color CadetBlue;
    static const Color Chartreuse;
    static const Color Chocolate;
    static const Color Coral;
    static const Color CornflowerBlue;
    static const Color Cornsilk;
    static const Color Crimson;
    static const Color Cyan;
    static const Color DarkBlue;
    static const Color DarkCyan;
    static const Color DarkGoldenrod;
    static const Color DarkGray;
    static const Color DarkGreen;
    static const Color DarkKhaki;
    static const Color DarkMagenta;
    static const Color DarkOliveGreen;
    static const Color DarkOrange;
    static const Color DarkOrchid;
    static const Color DarkRed;
    static const Color DarkSalmon;
    static const Color DarkSeaGreen;
    static const Color DarkSlateBlue;
    static const Color DarkSlateGray;
    static const Color DarkTurquoise;
    static const Color DarkViolet;
    static const Color DeepPink;
    static const Color DeepSkyBlue;
    static const Color DimGray;
    static const Color DodgerBlue;
    static const Color Firebrick;
    static const Color FloralWhite;
    static const Color ForestGreen;
    static const Color Fuchsia;
    static const Color Gainsboro;
    static const Color GhostWhite;
    static const Color Gold;
    static const Color Goldenrod;
    static const Color Gray;
    static const Color Green;
    static const Color GreenYellow;
    static const Color Honeydew;
    static const Color HotPink;
    static const Color IndianRed;
    static const Color Indigo;
    static const Color Ivory;
    static const Color Khaki;
    static const Color Lavender;
    static const Color LavenderBlush;
    static const Color LawnGreen;
    static const Color LemonChiffon;
    static const Color LightBlue;
    static const Color LightCoral;
    static const Color LightCyan;
    static const Color LightGoldenrodYellow;
    static const Color LightGray;
    static const Color LightGreen;
    static const Color LightPink;
    static const Color LightSalmon;
    static const Color LightSeaGreen;
    static const Color LightSkyBlue;
    static const Color LightSlateGray;
    static const Color LightSteelBlue;
    static const Color LightYellow;
    static const Color Lime;
    static const Color LimeGreen;
    static const Color Linen;
    static const Color Magenta;
    static const Color Maroon;
    static const Color MediumAquamarine;
    static const Color MediumBlue;
    static const Color MediumOrchid;
    static const Color MediumPurple;
    static const Color MediumSeaGreen;
    static const Color MediumSlateBlue;
    static const Color MediumSpringGreen;
    static const Color MediumTurquoise;
    static const Color MediumVioletRed;
    static const Color MidnightBlue;
    static const Color MintCream;
    static const Color MistyRose;
    static const Color Moccasin;
    static const Color NavajoWhite;
    static const Color Navy;
    static const Color OldLace;
    static const Color Olive;
    static const Color OliveDrab;
    static const Color Orange;
    static const Color OrangeRed;
    static const Color Orchid;
    static const Color PaleGoldenrod;
    static const Color PaleGreen;
    static const Color PaleTurquoise;
    static const Color PaleVioletRed;
    static const Color PapayaWhip;
    static const Color PeachPuff;
    static const Color Peru;
    static const Color Pink;
    static const Color Plum;
    static const Color PowderBlue;
    static const Color Purple;
    static const Color Red;
    static const Color RosyBrown;
    static const Color RoyalBlue;
    static const Color SaddleBrown;
    static const Color Salmon;
    static const Color SandyBrown;
    static const Color SeaGreen;
    static const Color SeaShell;
    static const Color Sienna;
    static const Color Silver;
    static const Color SkyBlue;
    static const Color SlateBlue;
    static const Color SlateGray;
    static const Color Snow;
    static const Color SpringGreen;
    static const Color SteelBlue;
    static const Color Tan;
    static const Color Teal;
    static const Color Thistle;
    static const Color Tomato;
    static const Color Turquoise;
    static const Color Violet;
    static const Color Wheat;
    static const Color White;
    static const Color WhiteSmoke;
    static const Color Yellow;
    static const Color YellowGreen;
};

// Per-channel arithmetic, so that colours interpolate like vectors.
constexpr Color operator+(const Color& x, const Color& y)
{
    return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}
constexpr Color operator-(const Color& x, const Color& y)
{
    return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
}
constexpr Color operator*(const Color& c, float f)
{
    return {c.r * f, c.g * f, c.b * f, c.a * f};
}
constexpr Color operator*(float f, const Color& c)
{
    return c * f;
}
constexpr Color operator/(const Color& c, float f)
{
    return {c.r / f, c.g / f, c.b / f, c.a / f};
}

// t clamped to [0, 1]; a (1 - t) + b t per channel.
Color LerpVector4(const Color& a, const Color& b, float t);
