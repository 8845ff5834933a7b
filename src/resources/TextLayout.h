#pragma once
// The records text layout works in, and the line-breaking rules it applies.
// Fonts decode a string into DecodedChar records, break them into TextLine
// records of a TextLayout and draw the lines. Both buffers are single static
// instances shared by every font, so drawing text allocates nothing; that
// also means text layout must stay on the main thread.
#include <cstdint>

#include "core/Color.h"

// One character of decoded text.
struct DecodedChar
{
    uint32_t codePoint = 0;
    Color color;
    // True when a line may break before this character.
    bool breakBefore = false;
};

// One character placed on a line; its advance is already scaled.
struct LaidOutGlyph
{
    uint32_t codePoint = 0;
    Color color;
    float advance = 0.0f;
};

struct TextLine
{
    static constexpr int32_t kMaxGlyphs = 200;

    LaidOutGlyph glyphs[kMaxGlyphs];
    int32_t glyphCount = 0;
    float width = 0.0f;
    float xOffset = 0.0f;
    float yOffset = 0.0f;

    void Clear()
    {
        glyphCount = 0;
        width = 0.0f;
        xOffset = 0.0f;
        yOffset = 0.0f;
    }
};

struct TextLayout
{
    static constexpr int32_t kMaxLines = 30;

    TextLine lines[kMaxLines];
    int32_t lineCount = 0;
};

// The most characters one decode writes.
constexpr int32_t kMaxDecodedChars = 2048;

// Tab, carriage return, space and the ideographic space. A line feed is not
// a space.
bool IsTextSpace(uint32_t codePoint);
// Hangul Jamo, the CJK blocks from U+3000 to the end of Hangul, the
// compatibility ideographs and the full-width forms.
bool IsCJK(uint32_t codePoint);

// Fills the two character sets below; later calls do nothing.
void InitLineBreakSets();
// Punctuation that may not begin a line (closing marks, small kana, ...).
bool IsNoLineStartCharacter(uint32_t codePoint);
// Characters that may not end a line (opening marks, currency signs, ...).
bool IsNoLineEndCharacter(uint32_t codePoint);

// Whether a line may break before character i of n. Latin text breaks before
// spaces and after hyphens, CJK text between any two characters, except where
// the two sets forbid it. InitLineBreakSets must have run.
bool CanBreakBefore(const DecodedChar* chars, int32_t n, int32_t i);
