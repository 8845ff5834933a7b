#pragma once
// The front end's half of the button-icon setting: each update it hands over
// the active player's setting, and when the value changed it rewrites all
// twelve entries of the render side's button glyph map, so every text shows
// the chosen icons without being sent again. The first update always sends,
// so the map matches the stored setting from the start.
//
// Main thread only, during a fixed step.
#include <array>
#include <cstdint>

class PooledRenderBuffer;

class ButtonGlyphSetSender
{
public:
    // The settings key under which the player's choice is stored.
    static constexpr int32_t kSettingKey = 19;

    // The keyboard's keycaps: the glyph of a key whose name is one letter or
    // digit c is kKeyGlyphBase + c; Enter and Escape have their own.
    static constexpr uint32_t kKeyGlyphBase = 0xE000;
    static constexpr uint32_t kEnterGlyph = kKeyGlyphBase + 0x0D;
    static constexpr uint32_t kEscapeGlyph = kKeyGlyphBase + 0x1B;
    // A glyph code for each entry of kButtonIcons, in its order.
    using KeyGlyphs = std::array<uint32_t, 12>;

    // Value 0 sends the first icon set, 1 the second; any other value sends
    // nothing but still counts as seen. With `keys` (not null) the players
    // play on the keyboard: the map takes those glyphs instead, sent again
    // whenever they change, and the setting's icons come back once `keys`
    // is null again.
    void Update(PooledRenderBuffer& buffer, int32_t settingValue, const KeyGlyphs* keys = nullptr);

private:
    int32_t m_lastValue = -1;
    bool m_keys = false;
    KeyGlyphs m_lastKeys{};
};
