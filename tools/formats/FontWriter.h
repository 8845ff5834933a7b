#pragma once
// Builds font files: blend flag, page count and page paths, eight float
// metrics, the glyph count and the glyph records. The counts written can be
// stated falsely and the file cut short, for the broken files the reader
// must refuse.
#include <cstdint>
#include <string>
#include <vector>

namespace formats
{

struct FontWriterGlyph
{
    uint32_t codePoint = 0;
    uint8_t page = 0;
    float leftU = 0.0f, topV = 0.0f;
    float further[4] = {};
    float rightU = 1.0f, bottomV = 1.0f;
    float offsetX = 0.0f, offsetY = 0.0f;
    float width = 10.0f, height = 10.0f;
    float advance = 10.0f;
};

struct FontWriter
{
    uint8_t blendFlag = 1;
    std::vector<std::string> pages; // paths as the game names them ("DATA:...")
    float nominalSize = 10.0f;
    float characterSpacing = 0.0f;
    float furtherMetric1 = 0.0f;
    float furtherMetric2 = 0.0f;
    float lineHeight = 12.0f;
    float verticalMargin = 0.0f;
    float quadValue1 = 0.5f;
    float quadValue2 = 0.0f;
    std::vector<FontWriterGlyph> glyphs;

    // Replace the counts written (the records written stay as listed); -1
    // writes the true count.
    int32_t declaredPageCount = -1;
    int64_t declaredGlyphCount = -1; // below -1: written as is
    // Bytes cut off the end of the file.
    size_t cutBytes = 0;

    // A glyph of `advance` font units wide and tall, on page 0.
    FontWriter& Glyph(uint32_t codePoint, float advance = 10.0f);
    std::vector<uint8_t> Build() const;
};

} // namespace formats
