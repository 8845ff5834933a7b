#pragma once
// Whose controls a text's button escapes name. The glyph map is one for the
// whole screen: the buttons' own characters ("\bA") show what the session's
// controllers make of it (the pads' icons as soon as a pad plays), while the
// twelve key characters show, button for button, the keyboard keys bound to
// the buttons. A text meant for one player is written with that player's
// characters, so a keyboard player beside pad players reads their keys.
//
// Plain functions and values; any thread.
#include <cstdint>
#include <string>

enum class ButtonGlyphs : uint8_t
{
    Shared = 0, // whatever the shared glyph map shows: texts for everybody
    Keys = 1,   // the keyboard player's keys
    Pad = 2,    // a pad player's buttons
};

// One key character for each entry of kButtonIcons, in its order.
inline constexpr char kButtonKeyCharacters[] = "abcdefghijkl";

// The text with its button escapes naming the keys (Keys) or the buttons
// (Pad and Shared, the escapes as the texts are written); other bytes, a
// character that is no button, an escape cut short and a "b" after an
// escaped backslash (as PlainText writes a peer's backslash) are left as they
// are.
std::string WithButtonGlyphs(const std::string& text, ButtonGlyphs glyphs);

// The controls of one local input device: the keyboard's keys, a pad's
// buttons; Shared for no device (kNoInputId) or an id that is none.
ButtonGlyphs GlyphsOfInput(int32_t inputId);

// False when the text holds no button escape; a quick test, true also for
// a "b" after an escaped backslash.
bool HasButtonEscape(const std::string& text);
// Rewrites `text`'s button escapes in place for `glyphs`; true when it changed.
bool RewriteButtonGlyphs(std::string& text, ButtonGlyphs glyphs);

// The text with the escapes of `button` (a button icon's character, or its
// key character) replaced by the cap of `key` itself (a letter or a digit,
// as the fonts draw it), whatever the glyph map shows for the button; the
// text as it is for any other key.
std::string WithKeyCap(const std::string& text, char button, int32_t key);
