#pragma once
// Which icon glyph a button escape in displayed text shows: a backslash, 'b'
// and one character ("\bA") is drawn as the glyph this map gives for the
// character. The engine modules hold one map for the whole run; the front end
// rewrites all twelve entries with SetButtonAssignmentMessage when the player
// picks the other icon set, so no text needs to be rewritten.
//
// Keys are single signed bytes ordered by signed comparison, as text bytes
// are. Main thread only.
#include <cstdint>
#include <map>

#include "app/input/InputEvent.h"
#include "render/commands/RenderBufferMessage.h"
#include "resources/EngineModules.h"

// One button icon: the escape character that shows it, its place in an
// icon set (the glyph code is the set's first code plus the place), and the
// controller button (ControllerButton) it stands for: the face buttons, the
// shoulders and the triggers; -1 for the icons that name no single button
// of the game's (the sticks' presses, the menus' start and back).
struct ButtonIcon
{
    char character;
    uint32_t place;
    int32_t button = -1;
};

// Every button icon, in the order the front end sends a set. The icon font's
// order differs: 's' comes before 'S', while 'T' and 'U' come before their
// lower-case letters.
inline constexpr ButtonIcon kButtonIcons[] = {
    {'A', 0, ControllerButton::FaceDown},
    {'B', 1, ControllerButton::FaceRight},
    {'X', 2, ControllerButton::FaceLeft},
    {'Y', 3, ControllerButton::FaceUp},
    {'T', 4, ControllerButton::RightTrigger},
    {'t', 5, ControllerButton::LeftTrigger},
    {'U', 8},
    {'u', 9},
    {'S', 7, ControllerButton::RightShoulder},
    {'s', 6, ControllerButton::LeftShoulder},
    {'>', 10},
    {'<', 11},
};

// The button an escape character ("A" of "\bA") stands for; -1 for one
// that names no single button or no icon at all.
int32_t ButtonOfIconCharacter(char character);
// The escape character of a button's icon; 0 for a button without one (the
// cross pad, the sticks).
char IconCharacterOfButton(int32_t button);

class ButtonAssignmentMap : public ButtonGlyphLookup
{
public:
    // The first of the twelve codes of each icon set.
    static constexpr uint32_t kFirstIconSetBase = 0xFFF0;
    static constexpr uint32_t kSecondIconSetBase = 0xFFE0;
    // What GetButtonGlyph gives for a character that cannot be a key: above
    // every glyph code a font holds, so nothing is drawn for it.
    static constexpr uint32_t kNoGlyph = 0xFFFFFFFFu;

    // The twelve entries of the first icon set.
    ButtonAssignmentMap();

    // Sets the character's entry, adding it when the character has none.
    uint32_t& operator[](int8_t character) { return m_entries[character]; }

    // The glyph code of the character's entry; without one, the character's
    // own value sign-extended, so a byte from 0x80 up gives a value above
    // 0xFFFF, which the text layout skips.
    uint32_t Lookup(int8_t character) const;

    // For the text layout, which hands over whole decoded code points: an
    // ASCII character goes through Lookup; any other code point is no single
    // byte and so never a key, and gives kNoGlyph.
    uint32_t GetButtonGlyph(uint32_t character) const override;

    const std::map<int8_t, uint32_t>& GetEntries() const { return m_entries; }

private:
    std::map<int8_t, uint32_t> m_entries;
};

// Sets the entry of the modules' map for a character (adding it when it has
// none); nothing without a map.
void ExecuteSetButtonAssignment(EngineModules& modules, const int8_t& character,
                                const uint32_t& glyph);

// clang-format off
#define FJ_BUTTON_ASSIGNMENT_COMMANDS(X) \
    X(SetButtonAssignmentMessage, Send, CallFunction<&ExecuteSetButtonAssignment>, int8_t, uint32_t)
// clang-format on

FJ_BUTTON_ASSIGNMENT_COMMANDS(FJ_DEFINE_RENDER_COMMAND)
