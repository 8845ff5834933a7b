/*
 * Switches the button escapes inside a text between pad characters and key characters, or replaces
 * them with the cap of one given key. The two character sets are paired by index, so the same slot
 * in kButtonIcons and kButtonKeyCharacters means the same button. GlyphsOfInput picks the set for
 * a device, and RewriteButtonGlyphs applies it in place through WithButtonGlyphs. WithKeyCap walks
 * the text by the same escape rules but writes a glyph's UTF-8 bytes instead.
 */
#include "ui/elements/ButtonGlyphs.h"

#include <iterator>
#include <utility>

#include "app/input/InputEvent.h"
#include "render/commands/ButtonAssignmentMap.h"
#include "render/commands/ButtonGlyphSetSender.h"

// The key characters are a string literal whose size counts the closing null: 12 letters give 13,
// which matches 12 icons plus 1.
static_assert(std::size(kButtonKeyCharacters) == std::size(kButtonIcons) + 1,
              "one key character for each button icon");

bool HasButtonEscape(const std::string& text)
{
    return text.find("\\b") != std::string::npos;
}

std::string WithButtonGlyphs(const std::string& text, ButtonGlyphs glyphs)
{
    const bool keys = glyphs == ButtonGlyphs::Keys;
    std::string out = text;
    // Escapes are read as the text layout reads them: a backslash escapes
    // the character after it, so two backslashes and "bA" show a backslash
    // and the letters "bA", and a button escape takes the character after
    // its "b" whatever it is.
    size_t at = out.find('\\');
    // A lone backslash at the very end escapes nothing, so it ends the walk.
    while (at != std::string::npos && at + 1 < out.size())
    {
        size_t next = at + 2;
        if (out[at + 1] == 'b' && at + 2 < out.size())
        {
            char& c = out[at + 2];
            for (size_t i = 0; i < std::size(kButtonIcons); ++i)
            {
                const char pad = kButtonIcons[i].character;
                const char key = kButtonKeyCharacters[i];
                // Only a character of the opposite set is swapped, so applying the same glyphs
                // twice changes nothing more.
                if (c == (keys ? pad : key))
                {
                    c = keys ? key : pad;
                    // c has just changed, and going on would compare the new character with later
                    // entries.
                    break;
                }
            }
            // The button character is skipped too, so a backslash in that place does not start
            // another escape.
            next = at + 3;
        }
        at = out.find('\\', next);
    }
    return out;
}

ButtonGlyphs GlyphsOfInput(int32_t inputId)
{
    if (inputId == kKeyboardInputId)
    {
        return ButtonGlyphs::Keys;
    }
    return inputId >= 0 && inputId < kKeyboardInputId ? ButtonGlyphs::Pad : ButtonGlyphs::Shared;
}

bool RewriteButtonGlyphs(std::string& text, ButtonGlyphs glyphs)
{
    if (!HasButtonEscape(text))
    {
        return false;
    }
    std::string shown = WithButtonGlyphs(text, glyphs);
    if (shown == text)
    {
        return false;
    }
    text = std::move(shown);
    return true;
}

std::string WithKeyCap(const std::string& text, char button, int32_t key)
{
    // Compared with ASCII capitals and digits, so a key given as 'a' gets no cap while 'A' does.
    const bool capped = (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z');
    char keyCharacter = '\0';
    for (size_t i = 0; i < std::size(kButtonIcons); ++i)
    {
        // `button` is looked up among the icon characters only; the escapes replaced below may use
        // either spelling.
        if (kButtonIcons[i].character == button)
        {
            keyCharacter = kButtonKeyCharacters[i];
        }
    }
    if (!capped || keyCharacter == '\0')
    {
        return text;
    }
    // The cap's code point (a private-use one, three bytes of UTF-8).
    const uint32_t cap = ButtonGlyphSetSender::kKeyGlyphBase + static_cast<uint32_t>(key);
    // Four, six and six bits go into the three bytes: a code point of 0xE041, for example, would
    // become EE 81 81.
    const std::string utf8 = {static_cast<char>(0xE0 | (cap >> 12)),
                              static_cast<char>(0x80 | ((cap >> 6) & 0x3F)),
                              static_cast<char>(0x80 | (cap & 0x3F))};
    std::string out;
    size_t at = 0;
    // Escapes read as the text layout reads them (WithButtonGlyphs).
    while (at < text.size())
    {
        if (text[at] != '\\' || at + 1 >= text.size())
        {
            out += text[at++];
            continue;
        }
        const bool escape = text[at + 1] == 'b' && at + 2 < text.size();
        if (escape && (text[at + 2] == button || text[at + 2] == keyCharacter))
        {
            out += utf8;
            at += 3;
            continue;
        }
        // Other escapes are copied whole. Two backslashes before "bA" go out as a pair, so the
        // "bA" after them is read as plain letters.
        const size_t length = escape ? 3 : 2;
        out.append(text, at, length);
        at += length;
    }
    return out;
}
