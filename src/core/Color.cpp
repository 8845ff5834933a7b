/*
 * Converts colours between four floats and packed 32-bit words, blends two of them, and defines
 * the constants declared in the header. Unpacking goes through ByteChannel, which turns one byte
 * of a word into a fraction; both packing methods go through ChannelByte, which turns a fraction
 * back into a byte, so they differ only in where red and blue land. Channels may lie outside 0 to
 * 1 while colours are being computed, and are limited only when packed. Nothing here changes
 * shared state, and the constants are ready before any code runs.
 */
#include "core/Color.h"

namespace
{

// Clamped to [0, 1] (not-a-number counts as 0), times 255, truncated.
uint32_t ChannelByte(float v)
{
    // The order of the tests matters: every comparison with not-a-number is false, so testing v >
    // 0 first sends it to the 0 branch. Negative values end there too, and positive infinity
    // becomes 1. Without this limit the cast below could receive a value that uint32_t cannot
    // hold, which is undefined behaviour.
    const float clamped = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    // Truncation means 0.5 gives 127 (from 127.5), and only an input of 1 or more gives 255. The
    // result never exceeds 255, so the packing methods can shift it into place without masking.
    return static_cast<uint32_t>(clamped * 255.0f);
}

// The shift is the position of the byte's lowest bit, not a byte index: 0, 8, 16 or 24. A shift of
// 32 or more would be undefined for this 32-bit word.
float ByteChannel(uint32_t word, int shift)
{
    // The mask drops the higher bytes that the shift leaves behind. For 0x80FF4000 and shift 8,
    // the shifted word is 0x80FF40, the mask keeps 0x40, and 64 / 255 is about 0.251.
    return static_cast<float>((word >> shift) & 0xFFu) / 255.0f;
}

} // namespace

Color Color::FromArgb(uint32_t argb)
{
    // Alpha is the top byte of the word but the last constructor argument, so its shift of 24
    // comes last. 0x80FF4000 gives red 1, green about 0.251, blue 0 and alpha about 0.502. The
    // arguments are floats, which selects the constructor that stores them as they are; the
    // integer one would divide by 255 again.
    return {ByteChannel(argb, 16), ByteChannel(argb, 8), ByteChannel(argb, 0),
            ByteChannel(argb, 24)};
}

uint32_t Color::ToAbgr() const
{
    // The bytes are unsigned, so moving an alpha of 128 or more into the top bits is well defined,
    // which it need not be for a signed int. Opaque red packs to 0xFF0000FF.
    return ChannelByte(a) << 24 | ChannelByte(b) << 16 | ChannelByte(g) << 8 | ChannelByte(r);
}

uint32_t Color::ToArgbWord() const
{
    // Opaque red packs to 0xFFFF0000 here, so handing this word to code that expects ToAbgr's
    // layout swaps red and blue while green and alpha still look right.
    return ChannelByte(a) << 24 | ChannelByte(r) << 16 | ChannelByte(g) << 8 | ChannelByte(b);
}

Color LerpVector4(const Color& a, const Color& b, float t)
{
    // Limiting t prevents overshoot: a t of 1.5 gives the same result as 1. The channels
    // themselves are not limited, and alpha is blended like the rest.
    return Lerp(a, b, Clamp(t, 0.0f, 1.0f));
}

// The integer arguments select the constructor that divides by 255, and constinit makes the build
// fail if a value could not be computed at compile time, so static initialisers elsewhere can read
// these constants in any order. Blending from Red halfway to this one gives (1, 0.5, 0.5, 0.5),
// drifting towards white.
constinit const Color Color::Transparent{255, 255, 255, 0};
// Blending from Red halfway to this one gives (0.5, 0, 0, 0.5), so the colour darkens as it fades.
constinit const Color Color::TransparentBlack{0, 0, 0, 0};

constinit const Color Color::AliceBlue{240, 248, 255, 255};
constinit const Color Color::AntiqueWhite{250, 235, 215, 255};
constinit const Color Color::Aqua{0, 255, 255, 255};
constinit const Color Color::Aquamarine{127, 255, 212, 255};
constinit const Color Color::Azure{240, 255, 255, 255};
constinit const Color Color::Beige{245, 245, 220, 255};
constinit const Color Color::Bisque{255, 228, 196, 255};
// Differs from a default-constructed Color, whose alpha is 0.
constinit const Color Color::Black{0, 0, 0, 255};
constinit const Color Color::BlanchedAlmond{255, 235, 205, 255};
constinit const Color Color::Blue{0, 0, 255, 255};
constinit const Color Color::BlueViolet{138, 43, 226, 255};
constinit const Color Color::Brown{165, 42, 42, 255};
constinit const Color Color::BurlyWood{222, 184, 135, 255};
constinit const Color Color::CadetBlue{95, 158, 160, 255};
constinit const Color Color::Chartreuse{127, 255, 0, 255};
constinit const Color Color::Chocolate{210, 105, 30, 255};
constinit const Color Color::Coral{255, 127, 80, 255};
constinit const Color Color::CornflowerBlue{100, 149, 237, 255};
constinit const Color Color::Cornsilk{255, 248, 220, 255};
constinit const Color Color::Crimson{220, 20, 60, 255};
// Same value as Aqua, so operator== cannot tell the two apart.
constinit const Color Color::Cyan{0, 255, 255, 255};
constinit const Color Color::DarkBlue{0, 0, 139, 255};
constinit const Color Color::DarkCyan{0, 139, 139, 255};
constinit const Color Color::DarkGoldenrod{184, 134, 11, 255};
// Lighter than Gray despite its name: 169 against 128.
constinit const Color Color::DarkGray{169, 169, 169, 255};
constinit const Color Color::DarkGreen{0, 100, 0, 255};
constinit const Color Color::DarkKhaki{189, 183, 107, 255};
constinit const Color Color::DarkMagenta{139, 0, 139, 255};
constinit const Color Color::DarkOliveGreen{85, 107, 47, 255};
constinit const Color Color::DarkOrange{255, 140, 0, 255};
constinit const Color Color::DarkOrchid{153, 50, 204, 255};
constinit const Color Color::DarkRed{139, 0, 0, 255};
constinit const Color Color::DarkSalmon{233, 150, 122, 255};
constinit const Color Color::DarkSeaGreen{143, 188, 143, 255};
constinit const Color Color::DarkSlateBlue{72, 61, 139, 255};
constinit const Color Color::DarkSlateGray{47, 79, 79, 255};
constinit const Color Color::DarkTurquoise{0, 206, 209, 255};
constinit const Color Color::DarkViolet{148, 0, 211, 255};
constinit const Color Color::DeepPink{255, 20, 147, 255};
constinit const Color Color::DeepSkyBlue{0, 191, 255, 255};
constinit const Color Color::DimGray{105, 105, 105, 255};
constinit const Color Color::DodgerBlue{30, 144, 255, 255};
constinit const Color Color::Firebrick{178, 34, 34, 255};
constinit const Color Color::FloralWhite{255, 250, 240, 255};
constinit const Color Color::ForestGreen{34, 139, 34, 255};
constinit const Color Color::Fuchsia{255, 0, 255, 255};
constinit const Color Color::Gainsboro{220, 220, 220, 255};
constinit const Color Color::GhostWhite{248, 248, 255, 255};
constinit const Color Color::Gold{255, 215, 0, 255};
constinit const Color Color::Goldenrod{218, 165, 32, 255};
constinit const Color Color::Gray{128, 128, 128, 255};
// Green at 128, about half strength; the full-strength green is Lime.
constinit const Color Color::Green{0, 128, 0, 255};
constinit const Color Color::GreenYellow{173, 255, 47, 255};
constinit const Color Color::Honeydew{240, 255, 240, 255};
constinit const Color Color::HotPink{255, 105, 180, 255};
constinit const Color Color::IndianRed{205, 92, 92, 255};
constinit const Color Color::Indigo{75, 0, 130, 255};
constinit const Color Color::Ivory{255, 255, 240, 255};
constinit const Color Color::Khaki{240, 230, 140, 255};
constinit const Color Color::Lavender{230, 230, 250, 255};
constinit const Color Color::LavenderBlush{255, 240, 245, 255};
constinit const Color Color::LawnGreen{124, 252, 0, 255};
constinit const Color Color::LemonChiffon{255, 250, 205, 255};
constinit const Color Color::LightBlue{173, 216, 230, 255};
constinit const Color Color::LightCoral{240, 128, 128, 255};
constinit const Color Color::LightCyan{224, 255, 255, 255};
constinit const Color Color::LightGoldenrodYellow{250, 250, 210, 255};
constinit const Color Color::LightGray{211, 211, 211, 255};
constinit const Color Color::LightGreen{144, 238, 144, 255};
constinit const Color Color::LightPink{255, 182, 193, 255};
constinit const Color Color::LightSalmon{255, 160, 122, 255};
constinit const Color Color::LightSeaGreen{32, 178, 170, 255};
constinit const Color Color::LightSkyBlue{135, 206, 250, 255};
constinit const Color Color::LightSlateGray{119, 136, 153, 255};
constinit const Color Color::LightSteelBlue{176, 196, 222, 255};
constinit const Color Color::LightYellow{255, 255, 224, 255};
constinit const Color Color::Lime{0, 255, 0, 255};
constinit const Color Color::LimeGreen{50, 205, 50, 255};
constinit const Color Color::Linen{250, 240, 230, 255};
// Same value as Fuchsia.
constinit const Color Color::Magenta{255, 0, 255, 255};
constinit const Color Color::Maroon{128, 0, 0, 255};
constinit const Color Color::MediumAquamarine{102, 205, 170, 255};
constinit const Color Color::MediumBlue{0, 0, 205, 255};
constinit const Color Color::MediumOrchid{186, 85, 211, 255};
constinit const Color Color::MediumPurple{147, 112, 219, 255};
constinit const Color Color::MediumSeaGreen{60, 179, 113, 255};
constinit const Color Color::MediumSlateBlue{123, 104, 238, 255};
constinit const Color Color::MediumSpringGreen{0, 250, 154, 255};
constinit const Color Color::MediumTurquoise{72, 209, 204, 255};
constinit const Color Color::MediumVioletRed{199, 21, 133, 255};
constinit const Color Color::MidnightBlue{25, 25, 112, 255};
constinit const Color Color::MintCream{245, 255, 250, 255};
constinit const Color Color::MistyRose{255, 228, 225, 255};
constinit const Color Color::Moccasin{255, 228, 181, 255};
constinit const Color Color::NavajoWhite{255, 222, 173, 255};
constinit const Color Color::Navy{0, 0, 128, 255};
constinit const Color Color::OldLace{253, 245, 230, 255};
constinit const Color Color::Olive{128, 128, 0, 255};
constinit const Color Color::OliveDrab{107, 142, 35, 255};
constinit const Color Color::Orange{255, 165, 0, 255};
constinit const Color Color::OrangeRed{255, 69, 0, 255};
constinit const Color Color::Orchid{218, 112, 214, 255};
constinit const Color Color::PaleGoldenrod{238, 232, 170, 255};
constinit const Color Color::PaleGreen{152, 251, 152, 255};
constinit const Color Color::PaleTurquoise{175, 238, 238, 255};
constinit const Color Color::PaleVioletRed{219, 112, 147, 255};
constinit const Color Color::PapayaWhip{255, 239, 213, 255};
constinit const Color Color::PeachPuff{255, 218, 185, 255};
constinit const Color Color::Peru{205, 133, 63, 255};
constinit const Color Color::Pink{255, 192, 203, 255};
constinit const Color Color::Plum{221, 160, 221, 255};
constinit const Color Color::PowderBlue{176, 224, 230, 255};
constinit const Color Color::Purple{128, 0, 128, 255};
constinit const Color Color::Red{255, 0, 0, 255};
constinit const Color Color::RosyBrown{188, 143, 143, 255};
constinit const Color Color::RoyalBlue{65, 105, 225, 255};
constinit const Color Color::SaddleBrown{139, 69, 19, 255};
constinit const Color Color::Salmon{250, 128, 114, 255};
constinit const Color Color::SandyBrown{244, 164, 96, 255};
constinit const Color Color::SeaGreen{46, 139, 87, 255};
constinit const Color Color::SeaShell{255, 245, 238, 255};
constinit const Color Color::Sienna{160, 82, 45, 255};
constinit const Color Color::Silver{192, 192, 192, 255};
constinit const Color Color::SkyBlue{135, 206, 235, 255};
constinit const Color Color::SlateBlue{106, 90, 205, 255};
constinit const Color Color::SlateGray{112, 128, 144, 255};
constinit const Color Color::Snow{255, 250, 250, 255};
constinit const Color Color::SpringGreen{0, 255, 127, 255};
constinit const Color Color::SteelBlue{70, 130, 180, 255};
constinit const Color Color::Tan{210, 180, 140, 255};
constinit const Color Color::Teal{0, 128, 128, 255};
constinit const Color Color::Thistle{216, 191, 216, 255};
constinit const Color Color::Tomato{255, 99, 71, 255};
constinit const Color Color::Turquoise{64, 224, 208, 255};
constinit const Color Color::Violet{238, 130, 238, 255};
constinit const Color Color::Wheat{245, 222, 179, 255};
// Shares its red, green and blue with Transparent; only alpha separates them.
constinit const Color Color::White{255, 255, 255, 255};
constinit const Color Color::WhiteSmoke{245, 245, 245, 255};
constinit const Color Color::Yellow{255, 255, 0, 255};
constinit const Color Color::YellowGreen{154, 205, 50, 255};
