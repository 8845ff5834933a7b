/*
 * Checks how Color converts between float channels, bytes and packed 32-bit words, and how its
 * arithmetic treats values outside 0..1. Conversions and named colours sit in tables that a loop
 * walks, streaming the word or name into the failure message. The byte constructor, checked first,
 * also builds expected values for later tables. Two packed layouts appear: ToAbgr puts red in the
 * lowest byte, FromArgb and ToArgbWord put blue there.
 */
#include "core/Color.h"

#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "MathsExpect.h"

namespace
{

TEST(ColorTest, ConstructorsFromBytesAndAlpha)
{
    // Integer arguments pick the byte constructor, which divides by 255, so 51 gives 0.2. Float
    // arguments are taken as they are, even above 1.
    const Color c(255, 128, 0, 51);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 128.0f / 255.0f);
    EXPECT_EQ(c.b, 0.0f);
    EXPECT_EQ(c.a, 0.2f);
    EXPECT_EQ(Color(0.25f, 0.5f, 0.75f, 1.0f).g, 0.5f);
    EXPECT_EQ(Color(Color::Gold, 0.5f), Color(1.0f, 215.0f / 255.0f, 0.0f, 0.5f));
    EXPECT_EQ(Color(Vector4(1, 2, 3, 4)), Color(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(Color(1.0f, 2.0f, 3.0f, 4.0f).ToVector4(), Vector4(1, 2, 3, 4));
    EXPECT_EQ(Color(), Color::TransparentBlack);
}

struct ArgbCase
{
    uint32_t word;
    Color expected;
};

TEST(ColorTest, FromArgbUnpacksAlphaRedGreenBlue)
{
    // The top byte is alpha, then red, green and blue: 0x12345678 gives alpha 0x12, red 0x34,
    // green 0x56 and blue 0x78.
    const ArgbCase cases[] = {
        {0xFF0080FFu, Color(0, 128, 255, 255)},       {0x80FF0000u, Color(255, 0, 0, 128)},
        {0x00000000u, Color::TransparentBlack},       {0xFFFFFFFFu, Color::White},
        {0x12345678u, Color(0x34, 0x56, 0x78, 0x12)},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Color::FromArgb(c.word), c.expected) << std::hex << c.word;
    }
    // Single channels are compared with plain floats, so this part does not lean on the byte
    // constructor or on Color's equality.
    const Color c = Color::FromArgb(0xFF0080FFu);
    EXPECT_EQ(c.r, 0.0f);
    EXPECT_EQ(c.g, 128.0f / 255.0f);
    EXPECT_EQ(c.b, 1.0f);
    EXPECT_EQ(c.a, 1.0f);
}

struct PackCase
{
    Color color;
    uint32_t abgr;
};

TEST(ColorTest, ToAbgrClampsTruncatesAndPutsRedLowest)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A channel is clamped to 0..1, scaled by 255 and cut to a whole byte. In the fifth row red
    // -0.5 becomes 0 and green 2.0 becomes 0xFF; a NaN channel packs as 0.
    const PackCase cases[] = {
        {Color(1.0f, 0.0f, 0.0f, 1.0f), 0xFF0000FFu},
        {Color(0.0f, 0.0f, 1.0f, 0.0f), 0x00FF0000u},
        {Color(0.999f, 0.0f, 0.0f, 0.0f), 0x000000FEu}, // 254.7 truncates to 254
        {Color(1.5f, 0.0f, 0.0f, 0.0f), 0x000000FFu},   // clamped to 1
        {Color(-0.5f, 2.0f, 0.0f, 1.0f), 0xFF00FF00u},
        {Color(nan, 0.0f, 0.0f, 1.0f), 0xFF000000u},
        {Color(0x12, 0x34, 0x56, 0x78), 0x78563412u},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.color.ToAbgr(), c.abgr) << std::hex << c.abgr;
    }

    // In memory the bytes run R, G, B, A.
    const uint32_t word = Color(0x11, 0x22, 0x33, 0x44).ToAbgr();
    uint8_t bytes[4];
    // The word is 0x44332211, so this byte order holds on a little-endian machine.
    std::memcpy(bytes, &word, 4);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[1], 0x22);
    EXPECT_EQ(bytes[2], 0x33);
    EXPECT_EQ(bytes[3], 0x44);
}

TEST(ColorTest, ArgbWordIsTheInverseOfFromArgb)
{
    // Packing truncates, so a byte survives the round trip only if dividing and multiplying by 255
    // does not land just below it.
    for (uint32_t word : {0x00000000u, 0xFF0080FFu, 0x80FF0000u, 0x12345678u, 0xFFFFFFFFu})
    {
        EXPECT_EQ(Color::FromArgb(word).ToArgbWord(), word) << std::hex << word;
    }
    EXPECT_EQ(Color(1.5f, -1.0f, 0.999f, 1.0f).ToArgbWord(), 0xFFFF00FEu);
}

struct NamedCase
{
    const char* name;
    Color color;
    int r, g, b, a;
};

TEST(ColorTest, NamedColours)
{
    const NamedCase cases[] = {
        {"Black", Color::Black, 0, 0, 0, 255},
        {"Blue", Color::Blue, 0, 0, 255, 255},
        {"Gold", Color::Gold, 255, 215, 0, 255},
        {"Gray", Color::Gray, 128, 128, 128, 255},
        {"Green", Color::Green, 0, 128, 0, 255},
        {"LightGray", Color::LightGray, 211, 211, 211, 255},
        {"Orange", Color::Orange, 255, 165, 0, 255},
        {"OrangeRed", Color::OrangeRed, 255, 69, 0, 255},
        {"Purple", Color::Purple, 128, 0, 128, 255},
        {"Red", Color::Red, 255, 0, 0, 255},
        {"White", Color::White, 255, 255, 255, 255},
        {"WhiteSmoke", Color::WhiteSmoke, 245, 245, 245, 255},
        {"Yellow", Color::Yellow, 255, 255, 0, 255},
        {"TransparentBlack", Color::TransparentBlack, 0, 0, 0, 0},
        {"Transparent", Color::Transparent, 255, 255, 255, 0},
        // A few of the rest, where the CSS and X11 tables differ or are
        // easily mistyped.
        {"Maroon", Color::Maroon, 128, 0, 0, 255},
        {"DarkSeaGreen", Color::DarkSeaGreen, 143, 188, 143, 255},
        {"DarkGray", Color::DarkGray, 169, 169, 169, 255},
        {"LightGoldenrodYellow", Color::LightGoldenrodYellow, 250, 250, 210, 255},
        {"MediumPurple", Color::MediumPurple, 147, 112, 219, 255},
        {"AliceBlue", Color::AliceBlue, 240, 248, 255, 255},
        {"YellowGreen", Color::YellowGreen, 154, 205, 50, 255},
    };
    for (const auto& c : cases)
    {
        // Each row is checked as floats and as a packed word; Gold's 255, 215, 0, 255 must pack to
        // 0xFF00D7FF.
        EXPECT_EQ(c.color, Color(c.r, c.g, c.b, c.a)) << c.name;
        EXPECT_EQ(c.color.ToAbgr(), static_cast<uint32_t>(c.a << 24 | c.b << 16 | c.g << 8 | c.r))
            << c.name;
    }
    EXPECT_EQ(Color::Aqua, Color::Cyan);
    EXPECT_EQ(Color::Fuchsia, Color::Magenta);
    // Both have zero alpha, but Transparent keeps white in its colour channels, so the two are not
    // interchangeable.
    EXPECT_NE(Color::Transparent, Color::TransparentBlack);
}

TEST(ColorTest, ArithmeticAndClampedLerp)
{
    const Color a(0.0f, 0.2f, 0.4f, 1.0f);
    const Color b(1.0f, 0.6f, 0.0f, 0.0f);
    EXPECT_EQ(a + b, Color(1.0f, 0.8f, 0.4f, 1.0f));
    EXPECT_EQ(b - b, Color::TransparentBlack);
    EXPECT_EQ(b * 2.0f, Color(2.0f, 1.2f, 0.0f, 0.0f));
    EXPECT_EQ(b / 2.0f, Color(0.5f, 0.3f, 0.0f, 0.0f));
    // The factor is clamped to 0..1, so 1.5 returns b and -2 returns a instead of extrapolating.
    EXPECT_EQ(LerpVector4(a, b, 1.5f), b);
    EXPECT_EQ(LerpVector4(a, b, -2.0f), a);
    const Color mid = LerpVector4(a, b, 0.5f);
    EXPECT_NEAR(mid.r, 0.5f, 1e-6f);
    EXPECT_NEAR(mid.g, 0.4f, 1e-6f);
    EXPECT_NEAR(mid.b, 0.2f, 1e-6f);
    EXPECT_NEAR(mid.a, 0.5f, 1e-6f);
}

} // namespace
