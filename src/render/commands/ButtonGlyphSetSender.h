#pragma once
// The front end's half of the button-icon setting: each update it hands over
// the active player's setting, and when the value changed it rewrites all
// twelve entries of the render side's button glyph map, so every text shows
// the chosen icons without being sent again. The first update always sends,
// so the map matches the stored setting from the start.
//
// Main thread only, during a fixed step.
#include <cstdint>

class PooledRenderBuffer;

class ButtonGlyphSetSender
{
public:
    // The settings key under which the player's choice is stored.
    static constexpr int32_t kSettingKey = 19;

    // Value 0 sends the first icon set, 1 the second; any other value sends
    // nothing but still counts as seen.
    void Update(PooledRenderBuffer& buffer, int32_t settingValue);

private:
    int32_t m_lastValue = -1;
};
