#pragma once
// The keyboard as a controller with the fixed InputID 8.
//
// Fixed keys always drive their buttons (Enter and Space: 3, Escape: 9, the
// arrows: the D-pad 15-18); any other key drives the button it is bound to.
// Keys the device does not take come back to the input manager, which
// queues them as plain key events. Once per collection Update turns the
// button states into button events and, when a stick or trigger value
// changed, one AnalogState: keys bound to stick directions make a digital
// stick. The collection interval is clamped to 0.1 s, so a stall gives at
// most one repeat.
//
// Main thread only.
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "app/input/ButtonState.h"
#include "app/input/InputEvent.h"
#include "core/Timer.h"

class KeyboardDevice
{
public:
    // Windows virtual-key codes of the fixed keys.
    static constexpr int32_t kKeyEnter = 13;
    static constexpr int32_t kKeySpace = 32;
    static constexpr int32_t kKeyEscape = 27;
    static constexpr int32_t kKeyLeft = 37;
    static constexpr int32_t kKeyUp = 38;
    static constexpr int32_t kKeyRight = 39;
    static constexpr int32_t kKeyDown = 40;
    // The longest interval one collection counts.
    static constexpr float kMaxStep = 0.1f;

    KeyboardDevice();

    // True when the key is taken; its button is then down.
    bool PressKey(int32_t key);
    // True when the key is taken; its button is then up.
    bool ReleaseKey(int32_t key);
    // Switching mapping on or off releases every button without events.
    void SetMappingEnabled(bool enabled);
    // Replaces the key map (button -> key; when two buttons share a key the
    // higher button wins) and releases every button without events.
    void SetBindings(int32_t inputId, const std::map<int32_t, int32_t>& bindings);
    // Appends this collection's events.
    void Update(std::vector<InputEvent>& out);

    int32_t GetInputId() const { return m_inputId; }
    bool IsMappingEnabled() const { return m_mappingEnabled; }

private:
    // The button a key drives, or -1.
    int32_t FindButton(int32_t key) const;
    bool SetKey(int32_t key, bool down);
    void ReleaseAll();

    int32_t m_inputId = kKeyboardInputId;
    std::map<int32_t, int32_t> m_keyMap;
    std::array<ButtonState, ControllerButton::Count> m_buttons{};
    Timer m_timer;
    // Left stick x, y, right stick x, y, left trigger, right trigger.
    std::array<float, 6> m_lastAnalog{};
    bool m_mappingEnabled = true;
    bool m_announced = false;
};
