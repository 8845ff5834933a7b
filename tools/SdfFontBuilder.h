#pragma once
// Distance-field fonts for the sample data: glyphs rendered from a face
// file by FreeType's signed-distance-field renderer, packed onto page
// textures with stb_rect_pack, and written in the engine's font format. The
// controller button icons are drawn as fields too, from an outline shape
// with a mark (FreeType letters or a drawn shape) cut out of it, so that
// they scale like the letters around them.
//
// A field texel holds 128 on the outline, more inside and less outside:
// 127 / spread per pixel of distance. In a page texture the field is the
// alpha channel of white texels, as the text shader expects.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tools/data/SampleData.h"

namespace tools
{

// One archive entry: the path after "DATA:" (backslashes) and its bytes.
using DataFile = std::pair<std::string, std::vector<uint8_t>>;

struct DistanceField
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> values; // rows top first
    // From the pen position to the field's top-left corner, in pixels (y
    // down from the line's top for glyphs of a font).
    int32_t left = 0;
    int32_t top = 0;
    float advance = 0.0f;
};

// FreeType with one face at one size. Not thread-safe: one per thread.
class GlyphRenderer
{
public:
    GlyphRenderer();
    ~GlyphRenderer();
    GlyphRenderer(const GlyphRenderer&) = delete;
    GlyphRenderer& operator=(const GlyphRenderer&) = delete;

    // Opens the face at `pixelSize` pixels per em with fields of `spread`
    // pixels. "" or why not.
    std::string Open(const std::string& faceFile, uint32_t pixelSize, uint32_t spread);

    // The character's field, or false when the face has no glyph for it.
    // `left` is the offset from the pen; `top` is down from the line's top.
    bool RenderCharacter(uint32_t codePoint, DistanceField& field);
    // A button icon, `height` pixels tall, placed like a capital letter.
    DistanceField RenderButton(const sample::ButtonGlyphEntry& button, uint32_t height);

    float GetLineHeight() const;
    float GetAscender() const;
    uint32_t GetSpread() const { return m_spread; }

private:
    struct FreeTypeState;
    std::unique_ptr<FreeTypeState> m_ft;
    uint32_t m_spread = 4;
    uint32_t m_pixelSize = 32;
};

struct FontBuildSummary
{
    size_t glyphs = 0;
    size_t pages = 0;
};

// Renders `font` for every code point of `codePoints` the face has, plus the
// button icons, and appends the font file and its page textures to `out`.
// Returns "" or why the font could not be made.
std::string BuildSdfFont(const sample::FontEntry& font, const std::vector<uint32_t>& codePoints,
                         const std::vector<sample::ButtonGlyphEntry>& buttons,
                         std::vector<DataFile>& out, FontBuildSummary& summary);

// The archive path of a font (after "DATA:"), as a language file's font
// string names it.
std::string FontArchivePath(const std::string& name);

// The code points of UTF-8 text (malformed bytes are skipped).
std::vector<uint32_t> CodePointsOf(const std::string& text);

} // namespace tools
