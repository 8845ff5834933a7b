#include "ui/elements/ButtonGlyphs.h"

#include <iterator>
#include <utility>

#include "app/input/InputEvent.h"
#include "render/commands/ButtonAssignmentMap.h"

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
                if (c == (keys ? pad : key))
                {
                    c = keys ? key : pad;
                    break;
                }
            }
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
