#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ResourceTestSupport.h"
#include "formats/FontWriter.h"
#include "formats/TextureWriter.h"
#include "render/QuadBatch.h"
#include "resources/FontResource.h"
#include "resources/TextureResource.h"

namespace restest
{
namespace
{

using formats::FontWriter;

constexpr uint32_t kIcon = 0xFFF1;

class TestButtons : public ButtonGlyphLookup
{
public:
    uint32_t GetButtonGlyph(uint32_t character) const override
    {
        return character == 'A' ? kIcon : character;
    }
};

// A font at nominal size 10 whose glyphs are 10 units square with advance
// 10 and texture coordinates 0 to 1: the printable ASCII characters but the
// space, a few CJK characters and one button icon. W is drawn 20 wide. Line height 12, vertical
// margin 1.
struct TextLayoutFixture : ::testing::Test
{
    ArchiveFixture archive;
    ResourceWorld world;
    TestButtons buttons;
    FontResource* font = nullptr;

    void SetUp() override
    {
        FontWriter writer;
        writer.pages = {"DATA:page0.tex"};
        writer.verticalMargin = 1.0f;
        for (uint32_t c = 33; c < 127; ++c)
        {
            writer.Glyph(c);
        }
        writer.glyphs['W' - 33].width = 20.0f; // drawn wider than it advances
        for (uint32_t c : {0x4E00u, 0x4E8Cu, 0x4E09u, 0x56DBu, 0x3002u, 0x300Cu, kIcon})
        {
            writer.Glyph(c);
        }
        writer.Glyph('Q').glyphs.back().page = 3; // on a page the font lacks
        archive.Add("font.fnt", writer.Build());
        formats::TextureWriter texture;
        archive.Add("page0.tex", texture.Build(TextureResource::kPayloadRaw,
                                               formats::TextureWriter::RawRgba(4, 4, 1)));
        archive.Open();
        world.modules.buttonAssignmentMap = &buttons;
        world.Create();
        font = static_cast<FontResource*>(
            world.manager->GetResource(ResourceType::Font, ArchiveFixture::IdOf("font.fnt")));
        world.LoadUntilSettled(font);
        ASSERT_TRUE(font->IsReady());
    }

    const TextLayout& Layout(const std::string& text, float boxWidth = 1000.0f, float size = 10.0f,
                             int32_t hAlign = 0, int32_t vAlign = 0, float boxHeight = 100.0f)
    {
        font->LayoutText(text.c_str(), size, boxWidth, boxHeight, hAlign, vAlign,
                         Color(1.0f, 1.0f, 1.0f, 1.0f));
        return FontResource::GetTextLayout();
    }

    static std::u32string LineText(const TextLine& line)
    {
        std::u32string out;
        for (int32_t g = 0; g < line.glyphCount; ++g)
        {
            out += static_cast<char32_t>(line.glyphs[g].codePoint);
        }
        return out;
    }

    std::vector<std::u32string> Lines(const std::string& text, float boxWidth)
    {
        const TextLayout& layout = Layout(text, boxWidth);
        std::vector<std::u32string> lines;
        for (int32_t l = 0; l < layout.lineCount; ++l)
        {
            lines.push_back(LineText(layout.lines[l]));
        }
        return lines;
    }

    std::vector<DecodedChar> Decode(const std::string& text, const Color& base)
    {
        static DecodedChar buffer[kMaxDecodedChars];
        const int32_t n = font->DecodeText(text.c_str(), base, buffer);
        return std::vector<DecodedChar>(buffer, buffer + n);
    }
};

TEST_F(TextLayoutFixture, DecodesEscapes)
{
    const Color base(0.2f, 0.4f, 0.6f, 1.0f);
    const Color white(1.0f, 1.0f, 1.0f, 1.0f);
    struct Row
    {
        std::string text;
        std::u32string codePoints;
    };
    const std::vector<Row> rows = {
        {"A\\nB", U"A\nB"},
        {"\\\\n", U"\\n"},
        {"\\c", U"|"},
        {"\\%", U"\\%"},   // an unknown escape keeps both characters
        {"ab\\", U"ab\\"}, // a backslash as the last byte
        {"\\x0041", U"A"},
        {"\\bA\\bZ", U"\uFFF1Z"}, // mapped, then unmapped
        {"\\b\xE4\xB8\x80", U"\u4E00"},
        {"a\\kFF00", U"a"}, // cut short: decoding ends
        {"a\\x00", U"a"},
        {"a\\b", U"a"},
        {"\\kFFzzq", U"zzq"}, // digits stop early; the rest is text
        {"\xE4\xB8\x80\xEF\xBF\xB1", U"\u4E00\uFFF1"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text);
        std::u32string got;
        for (const DecodedChar& c : Decode(row.text, base))
        {
            got += static_cast<char32_t>(c.codePoint);
        }
        EXPECT_EQ(got, row.codePoints);
    }

    // Colours: an escape sets one, eight zeros restore the base; code point
    // escapes, button icons and icon code points are white.
    const std::vector<DecodedChar> colored =
        Decode("\\kFF00FF00Go\\k00000000!\\kFFFF0000\\x0041\\bA\xEF\xBF\xB1"
               "a",
               base);
    ASSERT_EQ(colored.size(), 7u);
    EXPECT_EQ(colored[0].color, Color(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(colored[1].color, Color(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(colored[2].color, base);
    for (int i = 3; i < 6; ++i)
    {
        EXPECT_EQ(colored[i].color, white) << i;
    }
    EXPECT_EQ(colored[6].color, Color(1.0f, 0.0f, 0.0f, 1.0f));

    // Below a base alpha of 1 the escape's alpha is scaled by it, and
    // white characters take the current alpha.
    const std::vector<DecodedChar> faded =
        Decode("\\k80FF0000R\\x0041", Color(0.0f, 0.0f, 1.0f, 0.5f));
    ASSERT_EQ(faded.size(), 2u);
    EXPECT_FLOAT_EQ(faded[0].color.r, 1.0f);
    EXPECT_FLOAT_EQ(faded[0].color.b, 0.0f);
    EXPECT_FLOAT_EQ(faded[0].color.a, 0.5f * 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(faded[1].color.a, 0.5f * 128.0f / 255.0f);
}

// Text from outside the game, made plain, decodes to what was written:
// no escape acts and no icon shows, whatever bytes a peer sends.
TEST_F(TextLayoutFixture, PlainTextDecodesAsWrittenWithoutEscapesOrIcons)
{
    struct Row
    {
        std::string text;
        std::u32string shown;
    };
    const std::vector<Row> rows = {
        {"Bj\xC3\xB8rn \xE4\xB8\x80", U"Bj\u00F8rn \u4E00"},
        {"B\\bAjorn", U"B\\bAjorn"},
        {"\\kFF00FF00green\\k00000000", U"\\kFF00FF00green\\k00000000"},
        {"a\\nb\\c\\x0041", U"a\\nb\\c\\x0041"},
        {"\\\\bA\\", U"\\\\bA\\"},
        // Icon code points (a pad icon, a keycap, the second icon set).
        {"\xEF\xBF\xB1|\xEE\x81\x81|\xEF\xBF\xA0", U"?|?|?"},
        // The ends of the first icon set, and the code points just past them.
        {"\xEE\x80\x80|\xEF\xA3\xBF|\xEF\xA4\x80|\xEF\xBF\x9F", U"?|?|\uF900|\uFFDF"},
        // Over-long forms of an icon and of a backslash.
        {"\xF0\x8F\xBF\xB1\xC1\x9C"
         "bA",
         U"?\\bA"},
        // Control characters, a stray continuation byte, an invalid lead
        // byte, an over-long zero, a surrogate and a sequence cut short.
        {"a\nb\x7F\x80\xFF\xC0\x80\xED\xA0\x80\xE4\xB8", U"a?b????????"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text);
        std::u32string got;
        for (const DecodedChar& c : Decode(PlainText(row.text), Color()))
        {
            got += static_cast<char32_t>(c.codePoint);
        }
        EXPECT_EQ(got, row.shown);
    }
    // Text with nothing to hide comes back as it was.
    for (const char* text : {"Astrid", "Bj\xC3\xB8rn (2)", "\xE4\xB8\x80\xE4\xBA\x8C"})
    {
        EXPECT_EQ(PlainText(text), text);
    }
}

TEST_F(TextLayoutFixture, DecodingStopsAtTheBufferSize)
{
    EXPECT_EQ(Decode(std::string(3000, 'a'), Color()).size(), size_t(kMaxDecodedChars));
    // An invalid lead byte is never consumed: code point 0 to the end.
    const std::vector<DecodedChar> invalid = Decode("ab\xFF"
                                                    "cd",
                                                    Color());
    ASSERT_EQ(invalid.size(), size_t(kMaxDecodedChars));
    EXPECT_EQ(invalid[2].codePoint, 0u);
    EXPECT_EQ(invalid.back().codePoint, 0u);
    // Code point 0 has no glyph and takes no room.
    EXPECT_EQ(LineText(Layout("ab\xFF").lines[0]), U"ab");
}

TEST_F(TextLayoutFixture, BreakPositions)
{
    struct Row
    {
        std::string text;
        std::vector<int> breaks; // indices with a break-before flag
    };
    const std::vector<Row> rows = {
        {"ab cd", {2}},                                // before the space only
        {"well-known", {5}},                           // after the hyphen
        {"ab .", {}},                                  // a space before a full stop
        {"a ( b", {1}},                                // nor after an opening parenthesis
        {"a \"b c\" d", {1, 4, 7}},                    // not just inside the quotes
        {"\xE4\xB8\x80\xE4\xBA\x8C\xE3\x80\x82", {1}}, // no break before the full stop
        {"\xE4\xB8\x80\xE3\x80\x8C\xE4\xBA\x8C", {1}}, // nor after an opening bracket
        {"a\xE4\xB8\x80"
         "b",
         {1, 2}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text);
        std::vector<int> breaks;
        const std::vector<DecodedChar> chars = Decode(row.text, Color());
        for (size_t i = 0; i < chars.size(); ++i)
        {
            if (chars[i].breakBefore)
            {
                breaks.push_back(static_cast<int>(i));
            }
        }
        EXPECT_EQ(breaks, row.breaks);
    }
}

TEST_F(TextLayoutFixture, WrapsAtBreakPositions)
{
    struct Row
    {
        std::string text;
        float boxWidth;
        std::vector<std::u32string> lines;
    };
    // The space has no glyph: it advances by one font unit.
    const std::vector<Row> rows = {
        {"hello world", 65.0f, {U"hello ", U"world"}},
        {"hello world", 200.0f, {U"hello world"}},
        {"well-known", 65.0f, {U"well-", U"known"}},
        {"abcdefgh", 35.0f, {U"abc", U"def", U"gh"}}, // wider than the box
        {"abc", 30.0f, {U"abc"}},                     // equal fits
        {"ab cd .", 50.0f, {U"ab ", U"cd ."}},
        {"ab ( cd", 50.0f, {U"ab ", U"( cd"}},
        {"ab     cd", 30.0f, {U"ab", U"cd"}}, // spaces at a wrap are dropped
        {"\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE5\x9B\x9B", 30.0f, {U"一二三", U"四"}},
        {"\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE3\x80\x82", 30.0f, {U"一二", U"三。"}},
        {"\xE4\xB8\x80\xE3\x80\x8C\xE4\xBA\x8C", 25.0f, {U"一", U"「二"}},
        {"A\\nB", 1000.0f, {U"A", U"B"}},
        {"A\\n", 1000.0f, {U"A", U""}},
        // A character without a glyph inside the carried word takes no room
        // and must not shift where the word restarts.
        {"xx ab\xC3\xA9"
         "cd",
         55.0f,
         {U"xx ", U"abcd"}},
        {"xx a\xC3\xA9\xC3\xA9"
         "bc d",
         45.0f,
         {U"xx ", U"abc d"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text + " in " + std::to_string(row.boxWidth));
        EXPECT_EQ(Lines(row.text, row.boxWidth), row.lines);
    }
    // The space left at the end of a line counts in its width.
    EXPECT_FLOAT_EQ(Layout("hello world", 65.0f).lines[0].width, 51.0f);
}

TEST_F(TextLayoutFixture, KeepsToThirtyLinesOfTwoHundredGlyphs)
{
    std::string feeds;
    for (int i = 0; i < 30; ++i)
    {
        feeds += "a\\n";
    }
    const TextLayout& layout = Layout(feeds + "b");
    ASSERT_EQ(layout.lineCount, TextLayout::kMaxLines);
    EXPECT_EQ(LineText(layout.lines[28]), U"a");
    EXPECT_EQ(layout.lines[29].glyphCount, 0); // nothing after the 29th line feed

    std::string words;
    for (int i = 0; i < 40; ++i)
    {
        words += "ab ";
    }
    EXPECT_EQ(Layout(words, 25.0f).lineCount, TextLayout::kMaxLines); // wraps stop too

    // Glyphs past 200 are dropped but still move the pen, so the wrap comes
    // at 210 characters.
    const TextLayout& longLine = Layout(std::string(250, 'a'), 2100.0f);
    ASSERT_EQ(longLine.lineCount, 2);
    EXPECT_EQ(longLine.lines[0].glyphCount, TextLine::kMaxGlyphs);
    EXPECT_FLOAT_EQ(longLine.lines[0].width, 2000.0f);
    EXPECT_EQ(longLine.lines[1].glyphCount, 40);

    // A word carried over from a line that dropped glyphs takes off only
    // its own: the 100 a's and the space stay on the first line.
    const TextLayout& carried =
        Layout(std::string(100, 'a') + " " + std::string(150, 'b'), 2400.0f);
    ASSERT_EQ(carried.lineCount, 2);
    EXPECT_EQ(carried.lines[0].glyphCount, 101);
    EXPECT_EQ(carried.lines[0].glyphs[99].codePoint, uint32_t('a'));
    EXPECT_FLOAT_EQ(carried.lines[0].width, 1001.0f);
    EXPECT_EQ(carried.lines[1].glyphCount, 150);
    EXPECT_EQ(carried.lines[1].glyphs[0].codePoint, uint32_t('b'));
}

TEST_F(TextLayoutFixture, AlignsLinesInTheBox)
{
    // Size 20 doubles every metric: advance 20, line height 24, margin 2.
    struct Row
    {
        int32_t align;
        float x;
        float y; // of the first of two lines in a box 100 high
    };
    const float total = 2.0f * 2.0f + 2.0f * 24.0f;
    const std::vector<Row> rows = {
        {0, 0.0f, 2.0f},
        {1, 30.0f, (100.0f - total) * 0.5f},
        {2, 60.0f, 100.0f - total},
        {7, 0.0f, 0.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.align);
        const TextLayout& layout = Layout("ab\\ncd", 100.0f, 20.0f, row.align, row.align);
        ASSERT_EQ(layout.lineCount, 2);
        EXPECT_FLOAT_EQ(layout.lines[0].width, 40.0f);
        EXPECT_FLOAT_EQ(layout.lines[0].xOffset, row.x);
        EXPECT_FLOAT_EQ(layout.lines[0].yOffset, row.y);
        EXPECT_FLOAT_EQ(layout.lines[1].yOffset, row.y + 24.0f);
    }
    // An empty second line still counts in vertical centring.
    EXPECT_FLOAT_EQ(Layout("ab\\n", 100.0f, 20.0f, 0, 1).lines[0].yOffset, (100.0f - total) * 0.5f);
}

TEST_F(TextLayoutFixture, DrawsGlyphsClippedToTheBox)
{
    QuadBatch batch(world.renderInterface.get(), nullptr, false, false);
    Matrix transform;
    transform.m[12] = 100.0f;
    transform.m[13] = 50.0f;
    // Q lies on a missing page: not drawn, but it takes its room. The space
    // is not drawn.
    font->DrawText("Q A B", transform, 10.0f, 35.0f, 100.0f, 0, 0, Color(1.0f, 0.0f, 0.0f, 1.0f),
                   Color(), 0.25f, batch);
    const auto& vertices = batch.GetTransparentList().GetVertices();
    ASSERT_EQ(vertices.size(), 8u);
    EXPECT_FLOAT_EQ(vertices[0].position.x, 111.0f);
    EXPECT_FLOAT_EQ(vertices[0].position.y, 51.0f);
    EXPECT_FLOAT_EQ(vertices[2].position.x, 121.0f);
    EXPECT_FLOAT_EQ(vertices[2].position.y, 61.0f);
    EXPECT_FLOAT_EQ(vertices[4].position.x, 122.0f);
    EXPECT_EQ(vertices[0].color, Color(1.0f, 0.0f, 0.0f, 1.0f).ToAbgr());

    // A glyph half outside the right edge is cut there, with its texture
    // coordinates cut in proportion.
    batch.Clear();
    font->DrawText("W", Matrix(), 10.0f, 15.0f, 100.0f, 0, 0, Color(1.0f, 1.0f, 1.0f, 1.0f),
                   Color(), 0.0f, batch);
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_FLOAT_EQ(vertices[0].position.x, 0.0f);
    EXPECT_FLOAT_EQ(vertices[1].position.x, 15.0f);
    EXPECT_FLOAT_EQ(vertices[0].uv.x, 0.0f);
    EXPECT_FLOAT_EQ(vertices[1].uv.x, 0.75f);
    EXPECT_FLOAT_EQ(vertices[2].uv.y, 1.0f);

    // Nothing of a line below the box is drawn.
    batch.Clear();
    font->DrawText("A\\nB", Matrix(), 10.0f, 100.0f, 12.0f, 0, 0, Color(1.0f, 1.0f, 1.0f, 1.0f),
                   Color(), 0.0f, batch);
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_FLOAT_EQ(vertices[2].position.y, 11.0f);
}

} // namespace
} // namespace restest
