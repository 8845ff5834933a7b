/*
 * Serialises a font description into one byte vector. Glyph calls append records and return the
 * writer, so they can be chained. Build then writes everything in file order and leaves the writer
 * unchanged, so it can be called again.
 */
#include "formats/FontWriter.h"

#include "formats/ByteBuilder.h"

namespace formats
{

FontWriter& FontWriter::Glyph(uint32_t codePoint, float advance)
{
    FontWriterGlyph glyph;
    glyph.codePoint = codePoint;
    glyph.width = advance;
    glyph.height = advance;
    glyph.advance = advance;
    glyphs.push_back(glyph);
    return *this;
}

std::vector<uint8_t> FontWriter::Build() const
{
    ByteBuilder out;
    out.U8(blendFlag);
    // Any negative value gives the true page count, while the glyph count below treats only -1
    // that way: -5 is written there as -5.
    out.U8(declaredPageCount >= 0 ? static_cast<uint32_t>(declaredPageCount)
                                  : static_cast<uint32_t>(pages.size()));
    for (const std::string& page : pages)
    {
        out.String(page);
    }
    out.F32(nominalSize).F32(characterSpacing).F32(furtherMetric1).F32(furtherMetric2);
    out.F32(lineHeight).F32(verticalMargin).F32(quadValue1).F32(quadValue2);
    out.I32(declaredGlyphCount != -1 ? static_cast<int32_t>(declaredGlyphCount)
                                     : static_cast<int32_t>(glyphs.size()));
    for (const FontWriterGlyph& glyph : glyphs)
    {
        out.U32(glyph.codePoint).U8(glyph.page);
        out.F32(glyph.leftU).F32(glyph.topV);
        for (float value : glyph.further)
        {
            out.F32(value);
        }
        out.F32(glyph.rightU).F32(glyph.bottomV);
        out.F32(glyph.offsetX).F32(glyph.offsetY).F32(glyph.width).F32(glyph.height);
        out.F32(glyph.advance);
    }
    std::vector<uint8_t> bytes = out.Get();
    // A cut as long as the file or longer leaves an empty vector; without the test the unsigned
    // subtraction would wrap to a huge size.
    bytes.resize(cutBytes < bytes.size() ? bytes.size() - cutBytes : 0);
    return bytes;
}

} // namespace formats
