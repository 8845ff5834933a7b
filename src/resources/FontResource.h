#pragma once
// A bitmap font whose glyphs lie on up to kMaxPages page textures, and the
// game's text layout: decoding UTF-8 text with inline escapes, breaking it
// into lines inside a box (with the Chinese and Japanese line-breaking
// rules), aligning the lines and drawing one clipped, textured quad per
// glyph into a quad batch.
//
// File (little-endian): blend flag (u8; 1 gives blend type 4, anything else
// 0), page count (u8, at most kMaxPages), that many page texture paths
// (strings; "" leaves the page missing), nominal size, character spacing,
// two further metrics, line height, vertical margin, two quad values
// (floats), glyph count (int32), then per glyph: code point (u32), page
// (u8), left u, top v, four further coordinates, right u, bottom v, offset
// x, offset y, width, height, advance (floats). A code point that occurs
// twice keeps the later glyph.
//
// Loading: ReadFile reads and parses the whole file on the main thread; the
// font then waits until each of its pages is Ready. A missing page (empty
// path) or one that fails keeps the font waiting for good. Refused (Failed,
// one log line, nothing kept): a missing file, more pages than kMaxPages, a
// negative glyph count or one larger than the bytes left, or any field cut
// short. A released font keeps its glyphs and pages; reading again
// overwrites glyphs by code point.
//
// Escapes in displayed text: "\\" a backslash, "\n" a line feed, "\c" a
// vertical bar, "\kAARRGGBB" a colour (eight zeros restore the base colour),
// "\xHHHH" a code point in white, "\b" and one character the button icon
// that the engine modules' ButtonGlyphLookup gives for it, in white.
//
// Threads: main thread only. The layout and character buffers are static
// and shared by every font, so text must never be laid out on two threads.
#include <cstdint>
#include <map>
#include <string>

#include "core/Color.h"
#include "core/Matrix.h"
#include "resources/ResourceObject.h"
#include "resources/TextLayout.h"

class QuadBatch;
class TextureResource;

// Text from outside the game (a peer's name, a lobby's name) as displayed
// text that shows it as written: every backslash doubled, so that no escape
// acts (no button icon, colour, line feed or code point), and every code
// point the game's fonts keep for icons (U+E000 to U+F8FF, U+FFE0 to U+FFFF),
// every control character and every byte that starts no whole code point
// shown as '?'. Other code points are kept, written as shortest UTF-8. Any
// thread.
std::string PlainText(const std::string& text);

struct FontGlyph
{
    int32_t page = 0;
    float leftU = 0.0f;
    float topV = 0.0f;
    // Read and kept; not used for drawing.
    float furtherCoordinates[4] = {};
    float rightU = 0.0f;
    float bottomV = 0.0f;
    // From the pen position to the glyph's top-left corner, in font units.
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float advance = 0.0f;
};

class FontResource : public ResourceObject
{
public:
    static constexpr int32_t kMaxPages = 5;
    // Bytes of one glyph record in the file.
    static constexpr int32_t kGlyphRecordSize = 4 + 1 + 13 * 4;

    FontResource(EngineModules* engineModules, uint32_t filenameId, int32_t stackLevel);

    ResourceType GetType() const override { return ResourceType::Font; }
    // True when each of the first page-count pages is present and Ready.
    bool AreDependenciesReady() override;
    // Keeps everything: the next request reads the file again over it.
    void UnloadData() override {}
    ReadFileResult ReadFile() override;

    // Lays out `text` in a box of boxWidth x boxHeight layout units (x to
    // the right, y downward, origin at the top-left corner) at `size` (the
    // scale is size / nominal size) and adds one quad per visible glyph,
    // clipped to the box, moved by `transform`. Alignments: 0 left/top,
    // 1 centre, 2 right/bottom. `color1` and `value` go unchanged to every
    // quad. Callers test IsReady first; a glyph whose page is not Ready is
    // skipped.
    void DrawText(const char* text, const Matrix& transform, float size, float boxWidth,
                  float boxHeight, int32_t horizontalAlignment, int32_t verticalAlignment,
                  const Color& baseColor, const Color& color1, float value, QuadBatch& batch);

    // Fills the static layout (lines, widths and offsets) without drawing.
    void LayoutText(const char* text, float size, float boxWidth, float boxHeight,
                    int32_t horizontalAlignment, int32_t verticalAlignment, const Color& baseColor);

    // Decodes text with its escapes into `out` (room for kMaxDecodedChars)
    // and sets each character's break-before flag; returns the count.
    int32_t DecodeText(const char* text, const Color& baseColor, DecodedChar* out) const;

    // The layout the last LayoutText or DrawText filled, shared by all fonts.
    static const TextLayout& GetTextLayout();

    const FontGlyph* FindGlyph(uint32_t codePoint) const;
    const std::map<uint32_t, FontGlyph>& GetGlyphs() const { return m_glyphs; }
    TextureResource* GetPage(int32_t index) const
    {
        return index >= 0 && index < kMaxPages ? m_pages[index] : nullptr;
    }
    int32_t GetPageCount() const { return m_pageCount; }
    int32_t GetBlendType() const { return m_blendType; }
    float GetNominalSize() const { return m_nominalSize; }
    float GetCharacterSpacing() const { return m_characterSpacing; }
    float GetLineHeight() const { return m_lineHeight; }
    float GetVerticalMargin() const { return m_verticalMargin; }

private:
    void BreakLines(TextLayout& layout, const char* text, float scale, float boxWidth,
                    const Color& baseColor);
    void DrawGlyph(const Matrix& transform, float penX, float penY, float scale,
                   const LaidOutGlyph& glyph, const Color& color1, float value, float boxWidth,
                   float boxHeight, QuadBatch& batch);

    int32_t m_blendType = 4;
    TextureResource* m_pages[kMaxPages] = {};
    int32_t m_pageCount = 0;
    float m_nominalSize = 30.0f;
    float m_characterSpacing = 0.0f;
    float m_furtherMetrics[2] = {};
    float m_lineHeight = 0.0f;
    float m_verticalMargin = 0.0f;
    float m_quadValue1 = 0.5f;
    float m_quadValue2 = 0.0f;
    std::map<uint32_t, FontGlyph> m_glyphs;
};
