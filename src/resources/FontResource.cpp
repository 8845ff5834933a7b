/*
 * Parses a font file into glyph records and page textures, then turns displayed text into clipped
 * quads. ReadFile fills the metrics, pages and glyph map that everything later reads, and the font
 * counts as usable once its pages are ready. For drawing, DrawText calls LayoutText, which calls
 * BreakLines, which calls DecodeText; the decoded characters land in one static buffer, the broken
 * and aligned lines in another, and DrawText then walks those lines and hands each visible glyph
 * to DrawGlyph. Both buffers are overwritten by the next layout of any font, so results must be
 * used before then. PlainText stands apart and touches neither buffer.
 */
#include "resources/FontResource.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "core/StringUtil.h"
#include "render/QuadBatch.h"
#include "resources/TextureResource.h"

namespace
{

// Shared by every font: text layout allocates nothing.
TextLayout g_layout;
// Scratch output of DecodeText for BreakLines, which goes back to earlier indices when it wraps a
// word, so the characters must stay here until breaking is finished.
DecodedChar g_chars[kMaxDecodedChars];
bool g_layoutCleared = false;

constexpr uint32_t kLineFeed = 10;
const Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);

const char* FontResourceNameOf(uint32_t filenameId)
{
    // The fallback to "" keeps a null pointer away from the %s of the log line in ReadFile.
    const char* name = ConsoleFileSystem::GetFilenameById(filenameId);
    return name != nullptr ? name : "";
}

// Gives 0 to 15 for a digit in either case, so 'c' and 'C' both give 12, and -1 for anything else,
// the terminating zero included.
int32_t HexValue(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F')
    {
        return c - 'A' + 10;
    }
    return -1;
}

// Reads up to `digits` hexadecimal digits, stopping early at any other
// character. False when the text ends before the digits do.
bool ReadHex(const char*& cursor, int32_t digits, uint32_t& value)
{
    value = 0;
    for (int32_t d = 0; d < digits; ++d)
    {
        // Tested before each digit, so text that ends right after the last wanted digit still
        // succeeds.
        if (*cursor == 0)
        {
            return false;
        }
        const int32_t digit = HexValue(*cursor);
        if (digit < 0)
        {
            // The stopping character is not consumed and the digits read so far count: "4G" with
            // two digits wanted gives 4 and leaves the cursor on 'G'.
            return true;
        }
        value = value * 16 + static_cast<uint32_t>(digit);
        ++cursor;
    }
    return true;
}

} // namespace

// DecodeText runs the same initialisation again before it asks for break positions, so it has to
// tolerate being repeated.
FontResource::FontResource(EngineModules* engineModules, uint32_t filenameId, int32_t stackLevel)
    : ResourceObject(engineModules, filenameId, stackLevel)
{
    InitLineBreakSets();
}

bool FontResource::AreDependenciesReady()
{
    // A font with no pages is ready at once, since the loop has nothing to refuse.
    for (int32_t page = 0; page < m_pageCount; ++page)
    {
        if (m_pages[page] == nullptr || !m_pages[page]->IsReady())
        {
            return false;
        }
    }
    return true;
}

ReadFileResult FontResource::ReadFile()
{
    ConsoleFileSystem* fileSystem = GetFileSystem();
    FileData file;
    if (fileSystem == nullptr || !fileSystem->ReadFile(GetFilenameId(), file))
    {
        return ReadFileResult::ReadFailed;
    }

    // Everything is read into locals first, so a refused file leaves the
    // font as it was.
    const char* refusal = nullptr;
    // These locals reach the members only after the last refusal test below; a new field should
    // follow the same path, or a refused file would leave the font half changed.
    int32_t blendFlag = 0;
    int32_t pageCount = 0;
    uint32_t pageIds[kMaxPages] = {};
    float metrics[8] = {};
    std::vector<std::pair<uint32_t, FontGlyph>> glyphs;
    {
        MemoryStream stream(static_cast<const uint8_t*>(file.data), file.size);
        BinaryReader reader(stream);
        blendFlag = reader.ReadByte();
        pageCount = reader.ReadByte();
        if (reader.Failed())
        {
            refusal = "cut short";
        }
        else if (pageCount > kMaxPages)
        {
            refusal = "too many pages";
        }
        else
        {
            for (int32_t page = 0; page < pageCount; ++page)
            {
                ReadFilenameId(pageIds[page], reader);
            }
            for (float& metric : metrics)
            {
                metric = reader.ReadSingle();
            }
            const int32_t glyphCount = reader.ReadInt32();
            const int64_t bytesLeft = reader.BytesLeft();
            if (reader.Failed())
            {
                // The glyph count is tested only after this, because a count from a failed read
                // means nothing.
                refusal = "cut short";
            }
            else if (glyphCount < 0 || glyphCount > bytesLeft / kGlyphRecordSize)
            {
                refusal = "glyph count out of range";
            }
            else
            {
                glyphs.reserve(static_cast<size_t>(glyphCount));
                for (int32_t i = 0; i < glyphCount; ++i)
                {
                    // The reads follow the order of the fields in the file, so they cannot be
                    // rearranged; the two right and bottom coordinates come after the four further
                    // ones.
                    FontGlyph glyph;
                    const uint32_t codePoint = reader.ReadUInt32();
                    glyph.page = reader.ReadByte();
                    glyph.leftU = reader.ReadSingle();
                    glyph.topV = reader.ReadSingle();
                    for (float& coordinate : glyph.furtherCoordinates)
                    {
                        coordinate = reader.ReadSingle();
                    }
                    glyph.rightU = reader.ReadSingle();
                    glyph.bottomV = reader.ReadSingle();
                    glyph.offsetX = reader.ReadSingle();
                    glyph.offsetY = reader.ReadSingle();
                    glyph.width = reader.ReadSingle();
                    glyph.height = reader.ReadSingle();
                    glyph.advance = reader.ReadSingle();
                    glyphs.emplace_back(codePoint, glyph);
                }
                // One test after the loop covers all records, which relies on the reader
                // remembering an earlier failure.
                if (reader.Failed())
                {
                    refusal = "cut short";
                }
            }
        }
    }
    // Reached by refused and accepted files alike, so the buffer is released on both paths, and
    // only after the stream that reads from it has gone out of scope.
    if (file.owned)
    {
        delete[] file.data;
    }
    if (refusal != nullptr)
    {
        Log(kLogInfo, kLogGraphics, "Font %s refused: %s", FontResourceNameOf(GetFilenameId()),
            refusal);
        return ReadFileResult::ReadFailed;
    }

    m_blendType = blendFlag == 1 ? 4 : 0;
    m_pageCount = pageCount;
    ResourceRequester* requester = GetRequester();
    // Runs over all slots, not just the pages in this file, so that a second read with fewer pages
    // leaves no old pointer behind. Without a requester every slot is null, and a font with pages
    // then never becomes ready.
    for (int32_t page = 0; page < kMaxPages; ++page)
    {
        ResourceObject* texture = nullptr;
        if (page < pageCount && requester != nullptr)
        {
            texture = requester->GetResource(ResourceType::Texture, pageIds[page]);
        }
        // The cast is unchecked and relies on a request for the Texture type returning a
        // TextureResource.
        m_pages[page] = static_cast<TextureResource*>(texture);
    }
    m_nominalSize = metrics[0];
    m_characterSpacing = metrics[1];
    m_furtherMetrics[0] = metrics[2];
    m_furtherMetrics[1] = metrics[3];
    m_lineHeight = metrics[4];
    m_verticalMargin = metrics[5];
    m_quadValue1 = metrics[6];
    m_quadValue2 = metrics[7];
    for (const auto& [codePoint, glyph] : glyphs)
    {
        m_glyphs[codePoint] = glyph;
    }
    return ReadFileResult::ReadDone;
}

// Returns null for an unknown code point. The pointer leads into the map, whose entries stay in
// place when others are added, but a later ReadFile may overwrite the record behind it.
const FontGlyph* FontResource::FindGlyph(uint32_t codePoint) const
{
    auto it = m_glyphs.find(codePoint);
    return it != m_glyphs.end() ? &it->second : nullptr;
}

std::string PlainText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    const char* cursor = text.c_str();
    const char* const end = cursor + text.size();
    // Bounded by the string's size, not by a zero byte, so a zero inside the string becomes '?'
    // and the text after it is still handled.
    while (cursor < end)
    {
        // Units as DecodeText takes them, so that both read the same code
        // points; a byte that decodes to nothing (a stray continuation byte,
        // an over-long zero, a sequence cut short) is passed over alone.
        const char* at = cursor;
        const uint32_t codePoint = Utf8NextCodePoint(cursor);
        if (codePoint == 0)
        {
            out += '?';
            // Going back to one byte past the start lets the bytes after a bad lead byte be
            // decoded afresh, so a valid character that follows it is not lost.
            cursor = at + 1;
            continue;
        }
        // A backslash written over-long too: it comes out as one byte.
        if (codePoint == '\\')
        {
            out += "\\\\";
            continue;
        }
        const bool control = codePoint < 0x20 || codePoint == 0x7F;
        const bool icon = (codePoint >= 0xE000 && codePoint <= 0xF8FF) ||
                          (codePoint >= 0xFFE0 && codePoint <= 0xFFFF);
        const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
        // Surrogates and values above U+10FFFF have no valid UTF-8 form, so they must be replaced
        // before the encoding below.
        if (control || icon || surrogate || codePoint > 0x10FFFF)
        {
            out += '?';
            continue;
        }
        // The shortest form is chosen by range, with six bits in each continuation byte: U+00E9
        // becomes C3 A9, U+20AC becomes E2 82 AC and U+1F600 becomes F0 9F 98 80.
        if (codePoint < 0x80)
        {
            out += static_cast<char>(codePoint);
        }
        else if (codePoint < 0x800)
        {
            out += static_cast<char>(0xC0 | (codePoint >> 6));
            out += static_cast<char>(0x80 | (codePoint & 0x3F));
        }
        else if (codePoint < 0x10000)
        {
            out += static_cast<char>(0xE0 | (codePoint >> 12));
            out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (codePoint & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (codePoint >> 18));
            out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (codePoint & 0x3F));
        }
    }
    return out;
}

const TextLayout& FontResource::GetTextLayout()
{
    return g_layout;
}

int32_t FontResource::DecodeText(const char* text, const Color& baseColor, DecodedChar* out) const
{
    const EngineModules* modules = GetEngineModules();
    const ButtonGlyphLookup* buttons = modules != nullptr ? modules->buttonAssignmentMap : nullptr;
    Color color = baseColor;
    float alpha = baseColor.a;
    int32_t count = 0;
    auto write = [&](uint32_t codePoint, const Color& c)
    {
        out[count].codePoint = codePoint;
        out[count].color = c;
        out[count].breakBefore = false;
        ++count;
    };

    const char* cursor = text != nullptr ? text : "";
    bool ended = false;
    // Each pass writes at most one character, so testing the count here is enough to keep `out`
    // within its room; text beyond that is dropped.
    while (!ended && *cursor != 0 && count < kMaxDecodedChars)
    {
        // A backslash that is the last character begins no escape and is decoded below as an
        // ordinary character.
        if (cursor[0] == '\\' && cursor[1] != 0)
        {
            const char* p = cursor + 2;
            switch (cursor[1])
            {
            case '\\':
                write('\\', color);
                cursor = p;
                continue;
            case 'n':
                write(kLineFeed, color);
                cursor = p;
                continue;
            case 'c':
                write('|', color);
                cursor = p;
                continue;
            case 'k':
            {
                uint32_t channels[4] = {}; // alpha, red, green, blue
                for (uint32_t& channel : channels)
                {
                    if (!ReadHex(p, 2, channel))
                    {
                        // The break leaves only the channel loop; the flag then ends decoding.
                        // What was decoded before the cut-short escape is kept.
                        ended = true;
                        break;
                    }
                }
                if (ended)
                {
                    continue;
                }
                // Eight zeros therefore cannot mean transparent black. Since ReadHex stops at a
                // non-hexadecimal character, "\kzz" also gives four zeros: it restores the base
                // colour and "zz" follows as text.
                if ((channels[0] | channels[1] | channels[2] | channels[3]) == 0)
                {
                    color = baseColor;
                    alpha = baseColor.a;
                }
                else
                {
                    // The text gives alpha first, while Color takes it last.
                    color = Color(static_cast<int>(channels[1]), static_cast<int>(channels[2]),
                                  static_cast<int>(channels[3]), static_cast<int>(channels[0]));
                    // Keeps inline colours fading with the whole text: an alpha of 1.0 under a
                    // base alpha of 0.5 ends as 0.5.
                    if (baseColor.a < 1.0f)
                    {
                        color.a *= baseColor.a;
                    }
                    alpha = color.a;
                }
                cursor = p;
                continue;
            }
            case 'x':
            {
                uint32_t codePoint = 0;
                if (!ReadHex(p, 4, codePoint))
                {
                    ended = true;
                    continue;
                }
                // The value is written as it is, so "\x000A" acts as a line feed in BreakLines.
                // Only the alpha of the current colour is used.
                write(codePoint, Color(kWhite, alpha));
                cursor = p;
                continue;
            }
            case 'b':
            {
                // An invalid or missing character counts as cut short.
                const uint32_t character = Utf8NextCodePoint(p);
                if (character == 0)
                {
                    ended = true;
                    continue;
                }
                const uint32_t glyph =
                    buttons != nullptr ? buttons->GetButtonGlyph(character) : character;
                write(glyph, Color(kWhite, alpha));
                cursor = p;
                continue;
            }
            default:
                // For an unknown escape only the backslash is consumed, so the next pass decodes
                // the letter as ordinary text and "\q" shows both characters.
                write('\\', color);
                cursor += 1;
                continue;
            }
        }
        // Icons (U+FFF0 to U+FFFE) keep their own colours.
        const uint32_t codePoint = Utf8NextCodePoint(cursor);
        const bool icon = codePoint >= 0xFFF0 && codePoint <= 0xFFFE;
        write(codePoint, icon ? Color(kWhite, alpha) : color);
    }

    InitLineBreakSets();
    // A separate pass, because CanBreakBefore gets the whole array and its count, and the code
    // points after position i must already be there.
    for (int32_t i = 0; i < count; ++i)
    {
        out[i].breakBefore = CanBreakBefore(out, count, i);
    }
    return count;
}

void FontResource::BreakLines(TextLayout& layout, const char* text, float scale, float boxWidth,
                              const Color& baseColor)
{
    const int32_t n = DecodeText(text, baseColor, g_chars);
    // Only the first line is cleared here and later ones as they are opened, so lines at or past
    // lineCount may hold old glyphs. Empty text still gives one line.
    layout.lines[0].Clear();
    layout.lineCount = 1;
    const float spacing = m_characterSpacing * scale;

    // False once the layout holds its last line: nothing more is placed.
    auto startLine = [&layout]
    {
        if (layout.lineCount >= TextLayout::kMaxLines)
        {
            return false;
        }
        layout.lines[layout.lineCount].Clear();
        ++layout.lineCount;
        // Opening the last slot already gives false, and the callers then return. If kMaxLines
        // were 4, the fourth line would be counted, and add to the text's height, but stay empty.
        return layout.lineCount < TextLayout::kMaxLines;
    };
    // Characters placed on the current line, counting those dropped past the
    // line's glyph room.
    int32_t placedOnLine = 0;
    auto place = [&layout, &placedOnLine](const DecodedChar& ch, float advance)
    {
        TextLine& line = layout.lines[layout.lineCount - 1];
        // A glyph past the room is dropped, yet it is counted and the caller still moves the pen,
        // so wrapping happens where it would with unlimited room.
        if (line.glyphCount < TextLine::kMaxGlyphs)
        {
            line.glyphs[line.glyphCount++] = {ch.codePoint, ch.color, advance};
        }
        ++placedOnLine;
    };

    float pen = 0.0f;
    int32_t since = 0; // characters placed since the last break position
    // Where the characters counted by `since` begin: the character index a
    // wrap goes back to, and how many characters the line held before it.
    // Characters without a glyph are skipped without being placed, so the
    // index cannot be worked out from `since`.
    int32_t wordStart = 0;
    int32_t placedBeforeWord = 0;
    int32_t i = 0;
    while (i < n)
    {
        const DecodedChar& ch = g_chars[i];
        if (ch.codePoint == kLineFeed)
        {
            if (!startLine())
            {
                return;
            }
            pen = 0.0f;
            since = 0;
            placedOnLine = 0;
            ++i;
            continue;
        }
        float advance;
        if (const FontGlyph* glyph = FindGlyph(ch.codePoint))
        {
            advance = glyph->advance * scale;
        }
        else if (IsTextSpace(ch.codePoint))
        {
            // A space the font has no glyph for is one font unit wide, so 0.5 layout units at
            // scale 0.5.
            advance = scale;
        }
        else
        {
            // Skipped before its break flag is looked at, so such a character neither moves the
            // pen nor starts a word.
            ++i;
            continue;
        }
        if (ch.breakBefore)
        {
            since = 0;
        }
        // Positive spacing after the character must fit too, while negative spacing gains no room.
        // With pen 90, advance 8, spacing 3 and a box of 100, the sum is 101 and the line wraps,
        // though the glyph itself would end at 98.
        if (pen + advance + std::max(0.0f, spacing) > boxWidth)
        {
            TextLine& line = layout.lines[layout.lineCount - 1];
            int32_t next = i;
            // True when the current word has something before it on the line. Take "ab cd" with
            // its only break position at the space: if 'd' overflows, since is 1 and placedOnLine
            // is 4, so the line is cut back to 3 glyphs and the next one starts at 'c'. A word
            // that fills the line alone fails this test and is split at the overflowing character;
            // going back to its start would never end.
            if (since > 0 && placedOnLine > since)
            {
                // Carry the word begun since the last break position over.
                line.glyphCount = std::min(line.glyphCount, placedBeforeWord);
                next = wordStart;
                if (IsTextSpace(g_chars[next].codePoint))
                {
                    // This index stays in range: wordStart is a character placed before i, so the
                    // next one is at most i.
                    ++next;
                }
            }
            else if (since == 0)
            {
                // The overflowing character is itself at a break position, so the spaces before it
                // end the line and are removed to keep them out of its width.
                while (line.glyphCount > 0 &&
                       IsTextSpace(line.glyphs[line.glyphCount - 1].codePoint))
                {
                    --line.glyphCount;
                }
            }
            if (!startLine())
            {
                return;
            }
            placedOnLine = 0;
            const DecodedChar& first = g_chars[next];
            const FontGlyph* glyph = FindGlyph(first.codePoint);
            // The first character is placed without a fit test, so a glyph wider than the box gets
            // a line of its own and the loop still advances. A space is swallowed here, even if
            // the font has a glyph for it.
            if (!IsTextSpace(first.codePoint) && glyph != nullptr)
            {
                const float firstAdvance = glyph->advance * scale;
                wordStart = next;
                placedBeforeWord = 0;
                place(first, firstAdvance);
                pen = spacing + firstAdvance;
                since = 1;
            }
            else
            {
                pen = 0.0f;
                if (first.breakBefore)
                {
                    since = 0;
                }
            }
            // After a carried word this goes back to its second character, and the rest of the
            // word is measured again on the new line.
            i = next + 1;
            continue;
        }
        // A space at a break position stays behind on the line it ends; any
        // other character at a break position begins the word that a wrap
        // carries over (the part after a hyphen, a CJK character).
        const bool counted = !ch.breakBefore || !IsTextSpace(ch.codePoint);
        if (counted && since == 0)
        {
            // Must be recorded before the character is placed, so that placedBeforeWord leaves it
            // out.
            wordStart = i;
            placedBeforeWord = placedOnLine;
        }
        place(ch, advance);
        pen += spacing + advance;
        if (counted)
        {
            ++since;
        }
        ++i;
    }
}

void FontResource::LayoutText(const char* text, float size, float boxWidth, float boxHeight,
                              int32_t horizontalAlignment, int32_t verticalAlignment,
                              const Color& baseColor)
{
    const float scale = size / m_nominalSize;
    BreakLines(g_layout, text, scale, boxWidth, baseColor);

    const int32_t n = g_layout.lineCount;
    const float lineHeight = m_lineHeight * scale;
    // Both margins count in the height. With scale 1, margin 5, two lines of 20 and a box height
    // of 100, the total is 50 and the first line starts at 5, 25 or 50 for alignments 0, 1 and 2.
    // Text taller than the box can start at a negative y, and DrawGlyph clips it.
    const float total = 2.0f * m_verticalMargin * scale + static_cast<float>(n) * lineHeight;
    float y = 0.0f;
    switch (verticalAlignment)
    {
    case 0:
        y = m_verticalMargin * scale;
        break;
    case 1:
        y = (boxHeight - total) * 0.5f;
        break;
    case 2:
        y = boxHeight - total;
        break;
    default:
        break;
    }
    const float spacing = m_characterSpacing * scale;
    for (int32_t l = 0; l < n; ++l)
    {
        TextLine& line = g_layout.lines[l];
        line.yOffset = y;
        y += lineHeight;
        float width = 0.0f;
        for (int32_t g = 0; g < line.glyphCount; ++g)
        {
            width += spacing + line.glyphs[g].advance;
        }
        // The loop adds spacing once per glyph, one more than there are gaps: three advances of 10
        // with spacing 2 sum to 36, and the width is 34.
        line.width = width - spacing;
        switch (horizontalAlignment)
        {
        case 1:
            line.xOffset = (boxWidth - line.width) * 0.5f;
            break;
        case 2:
            line.xOffset = boxWidth - line.width;
            break;
        default:
            line.xOffset = 0.0f;
            break;
        }
    }
}

void FontResource::DrawText(const char* text, const Matrix& transform, float size, float boxWidth,
                            float boxHeight, int32_t horizontalAlignment, int32_t verticalAlignment,
                            const Color& baseColor, const Color& color1, float value,
                            QuadBatch& batch)
{
    if (!g_layoutCleared)
    {
        g_layout = TextLayout();
        g_layoutCleared = true;
    }
    g_layout.lineCount = 0;
    for (TextLine& line : g_layout.lines)
    {
        line.Clear();
    }
    LayoutText(text, size, boxWidth, boxHeight, horizontalAlignment, verticalAlignment, baseColor);

    // Scale and spacing must be worked out as in LayoutText, or the pen would drift from the
    // widths used for alignment.
    const float scale = size / m_nominalSize;
    const float spacing = m_characterSpacing * scale;
    for (int32_t l = 0; l < g_layout.lineCount; ++l)
    {
        const TextLine& line = g_layout.lines[l];
        float pen = 0.0f;
        for (int32_t g = 0; g < line.glyphCount; ++g)
        {
            const LaidOutGlyph& glyph = line.glyphs[g];
            if (!IsTextSpace(glyph.codePoint))
            {
                DrawGlyph(transform, line.xOffset + pen, line.yOffset, scale, glyph, color1, value,
                          boxWidth, boxHeight, batch);
            }
            // Spaces move the pen as well, although they draw nothing.
            pen += spacing + glyph.advance;
        }
    }
}

void FontResource::DrawGlyph(const Matrix& transform, float penX, float penY, float scale,
                             const LaidOutGlyph& laidOut, const Color& color1, float value,
                             float boxWidth, float boxHeight, QuadBatch& batch)
{
    const FontGlyph* glyph = FindGlyph(laidOut.codePoint);
    // ReadFile does not check page numbers, and glyphs kept from an earlier read may name a page
    // the font no longer has, so the range is tested here.
    if (glyph == nullptr || glyph->page < 0 || glyph->page >= m_pageCount)
    {
        return;
    }
    TextureResource* page = m_pages[glyph->page];
    if (page == nullptr || !page->IsReady())
    {
        return;
    }
    float x0 = glyph->offsetX * scale + penX;
    float x1 = (glyph->width + glyph->offsetX) * scale + penX;
    float y0 = glyph->offsetY * scale + penY;
    float y1 = (glyph->height + glyph->offsetY) * scale + penY;
    // An empty or inverted glyph draws nothing (and must not divide by zero).
    if (!(x1 > x0) || !(y1 > y0))
    {
        return;
    }
    // The visible part as fractions of the whole glyph, which must be taken before the corners are
    // clamped. With x from -5 to 15 and a box width of 10 they are 0.25 and 0.75; a glyph spanning
    // u 0.2 to 0.6 is then sampled from 0.3 to 0.5.
    const float fu0 = std::max(0.0f, (0.0f - x0) / (x1 - x0));
    const float fu1 = std::min(1.0f, (boxWidth - x0) / (x1 - x0));
    const float fv0 = std::max(0.0f, (0.0f - y0) / (y1 - y0));
    const float fv1 = std::min(1.0f, (boxHeight - y0) / (y1 - y0));
    // The inner max keeps the upper bound from falling below the lower one for a negative box
    // size, for which std::clamp is undefined.
    x0 = std::clamp(x0, 0.0f, std::max(0.0f, boxWidth));
    x1 = std::clamp(x1, 0.0f, std::max(0.0f, boxWidth));
    y0 = std::clamp(y0, 0.0f, std::max(0.0f, boxHeight));
    y1 = std::clamp(y1, 0.0f, std::max(0.0f, boxHeight));
    // A glyph wholly outside the box has both edges clamped to the same value and ends here.
    if (x0 >= x1 || y0 >= y1)
    {
        return;
    }
    // Corners run from top left through top right and bottom right to bottom left; the texture
    // coordinates passed to AddQuad must keep the same order.
    const Vector3 p0 = TransformCoord(Vector3(x0, y0, 0.0f), transform);
    const Vector3 p1 = TransformCoord(Vector3(x1, y0, 0.0f), transform);
    const Vector3 p2 = TransformCoord(Vector3(x1, y1, 0.0f), transform);
    const Vector3 p3 = TransformCoord(Vector3(x0, y1, 0.0f), transform);
    const Vector3 normal(transform.m[8], transform.m[9], transform.m[10]);
    const float du = glyph->rightU - glyph->leftU;
    const float dv = glyph->bottomV - glyph->topV;
    const float uL = glyph->leftU + du * fu0;
    const float uR = glyph->leftU + du * fu1;
    const float vT = glyph->topV + dv * fv0;
    const float vB = glyph->topV + dv * fv1;
    batch.AddQuad(page->GetShaderResourceView(), p0, p1, p2, p3, normal, Vector2(uL, vT),
                  Vector2(uR, vT), Vector2(uR, vB), Vector2(uL, vB), laidOut.color, color1, value,
                  m_blendType, m_quadValue1, m_quadValue2);
}
