// The three fonts of the language files (strings 2, 3 and 4 name them), the
// frame statistics' font, and the controller button icons every font carries. The glyphs are
// rendered from DejaVu Sans (Debian's fonts-dejavu-core) as distance fields: the texture's alpha
// holds the distance to the outline, so text stays sharp at any size.
//
// Every font holds U+0020 to U+00FF, every character the English texts use,
// and the button icons below.
#include <set>
#include <string>

#include "tools/data/SampleData.h"

namespace tools::sample
{

std::vector<FontEntry> Fonts()
{
    return {
        // string, name, face file, pixels per em, spread, page size
        {2, "DejaVuSans", "DejaVuSans.ttf", 32, 4, 512},
        {3, "DejaVuSansBold", "DejaVuSans-Bold.ttf", 32, 4, 512},
        {4, "DejaVuSansTitle", "DejaVuSans-Bold.ttf", 48, 6, 1024},
        // Named by no string: the front end's frame statistics ask for it
        // by this name (-showfps).
        {0, "FontEnglish", "DejaVuSans.ttf", 24, 3, 512},
    };
}

const char* FontFolder()
{
    return "/usr/share/fonts/truetype/dejavu";
}

std::vector<ButtonGlyphEntry> ButtonGlyphEntries()
{
    // The characters after a backslash and b, in the order of the glyph
    // codes: A B X Y, the triggers (T right, t left), the shoulders (s left,
    // S right), the stick presses (U right, u left), Start (>) and Back (<).
    // Colours are for the textures; the font glyphs take the text's colour.
    constexpr uint32_t kGreen = 0xFF3FAF4F;
    constexpr uint32_t kRed = 0xFFCF3F3F;
    constexpr uint32_t kBlue = 0xFF3F6FCF;
    constexpr uint32_t kYellow = 0xFFDFBF2F;
    constexpr uint32_t kGrey = 0xFF6F6F77;
    std::vector<ButtonGlyphEntry> glyphs = {
        // First set: letters.
        {0xFFF0, GlyphBody::Disc, GlyphMark::Text, "A", "DATA:UI\\Textures\\Buttons\\pad_a.png",
         kGreen},
        {0xFFF1, GlyphBody::Disc, GlyphMark::Text, "B", "DATA:UI\\Textures\\Buttons\\pad_b.png",
         kRed},
        {0xFFF2, GlyphBody::Disc, GlyphMark::Text, "X", "DATA:UI\\Textures\\Buttons\\pad_x.png",
         kBlue},
        {0xFFF3, GlyphBody::Disc, GlyphMark::Text, "Y", "DATA:UI\\Textures\\Buttons\\pad_y.png",
         kYellow},
        {0xFFF4, GlyphBody::Wide, GlyphMark::Text, "RT", "DATA:UI\\Textures\\Buttons\\pad_rt.png",
         kGrey},
        {0xFFF5, GlyphBody::Wide, GlyphMark::Text, "LT", "DATA:UI\\Textures\\Buttons\\pad_lt.png",
         kGrey},
        {0xFFF6, GlyphBody::Wide, GlyphMark::Text, "LB", "DATA:UI\\Textures\\Buttons\\pad_lb.png",
         kGrey},
        {0xFFF7, GlyphBody::Wide, GlyphMark::Text, "RB", "DATA:UI\\Textures\\Buttons\\pad_rb.png",
         kGrey},
        {0xFFF8, GlyphBody::Disc, GlyphMark::Text, "R", "DATA:UI\\Textures\\Buttons\\pad_rs.png",
         kGrey},
        {0xFFF9, GlyphBody::Disc, GlyphMark::Text, "L", "DATA:UI\\Textures\\Buttons\\pad_ls.png",
         kGrey},
        {0xFFFA, GlyphBody::Pill, GlyphMark::Text, ">", "DATA:UI\\Textures\\Buttons\\pad_start.png",
         kGrey},
        {0xFFFB, GlyphBody::Pill, GlyphMark::Text, "<", "DATA:UI\\Textures\\Buttons\\pad_back.png",
         kGrey},
        // Second set: shapes on the face buttons, numbers on the others.
        {0xFFE0, GlyphBody::Disc, GlyphMark::Cross, "",
         "DATA:UI\\Textures\\Buttons\\shape_cross.png", kBlue},
        {0xFFE1, GlyphBody::Disc, GlyphMark::Ring, "", "DATA:UI\\Textures\\Buttons\\shape_ring.png",
         kRed},
        {0xFFE2, GlyphBody::Disc, GlyphMark::Square, "",
         "DATA:UI\\Textures\\Buttons\\shape_square.png", kYellow},
        {0xFFE3, GlyphBody::Disc, GlyphMark::Triangle, "",
         "DATA:UI\\Textures\\Buttons\\shape_triangle.png", kGreen},
        {0xFFE4, GlyphBody::Wide, GlyphMark::Text, "R2", "DATA:UI\\Textures\\Buttons\\shape_r2.png",
         kGrey},
        {0xFFE5, GlyphBody::Wide, GlyphMark::Text, "L2", "DATA:UI\\Textures\\Buttons\\shape_l2.png",
         kGrey},
        {0xFFE6, GlyphBody::Wide, GlyphMark::Text, "L1", "DATA:UI\\Textures\\Buttons\\shape_l1.png",
         kGrey},
        {0xFFE7, GlyphBody::Wide, GlyphMark::Text, "R1", "DATA:UI\\Textures\\Buttons\\shape_r1.png",
         kGrey},
        {0xFFE8, GlyphBody::Disc, GlyphMark::Text, "R3", "DATA:UI\\Textures\\Buttons\\shape_r3.png",
         kGrey},
        {0xFFE9, GlyphBody::Disc, GlyphMark::Text, "L3", "DATA:UI\\Textures\\Buttons\\shape_l3.png",
         kGrey},
        {0xFFEA, GlyphBody::Pill, GlyphMark::Text, ">",
         "DATA:UI\\Textures\\Buttons\\shape_options.png", kGrey},
        {0xFFEB, GlyphBody::Pill, GlyphMark::Text, "<",
         "DATA:UI\\Textures\\Buttons\\shape_share.png", kGrey},
    };
    // The keyboard's keys, shown instead of the pad's buttons to players on
    // the keyboard: Enter, Escape, and a cap for every letter and digit.
    glyphs.push_back({0xE00D, GlyphBody::Key, GlyphMark::Text, "\u21b5", "", kGrey});
    glyphs.push_back({0xE01B, GlyphBody::WideKey, GlyphMark::Text, "Esc", "", kGrey});
    static const std::vector<std::string> keyNames = []
    {
        std::vector<std::string> names;
        for (char c = '0'; c <= '9'; ++c)
        {
            names.emplace_back(1, c);
        }
        for (char c = 'A'; c <= 'Z'; ++c)
        {
            names.emplace_back(1, c);
        }
        return names;
    }();
    for (size_t i = 0; i < keyNames.size(); ++i)
    {
        glyphs.push_back({0xE000u + static_cast<uint32_t>(keyNames[i][0]), GlyphBody::Key,
                          GlyphMark::Text, keyNames[i].c_str(), "", kGrey});
    }
    // Only the icons a screen or puppet shows alone get a texture of their
    // own (the confirm button's, start's, and the face buttons, shoulders and
    // triggers the controls card lays on its pad in either icon set): the
    // texts show the others as font glyphs, and a texture nothing names
    // would be packed for nothing.
    static const std::set<std::string> kShownAlone = []
    {
        std::set<std::string> paths = {"DATA:UI\\Textures\\Buttons\\pad_start.png"};
        for (const char* name : {"pad_a", "pad_b", "pad_x", "pad_y", "pad_lb", "pad_rb", "pad_lt",
                                 "pad_rt", "shape_cross", "shape_ring", "shape_square",
                                 "shape_triangle", "shape_l1", "shape_r1", "shape_l2", "shape_r2"})
        {
            paths.insert(std::string("DATA:UI\\Textures\\Buttons\\") + name + ".png");
        }
        return paths;
    }();
    for (ButtonGlyphEntry& glyph : glyphs)
    {
        if (kShownAlone.count(glyph.texture) == 0)
        {
            glyph.texture = "";
        }
    }
    return glyphs;
}

} // namespace tools::sample
