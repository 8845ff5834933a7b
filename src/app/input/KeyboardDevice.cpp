/*
 * Turns key presses into the buttons and axes of one controller. PressKey and ReleaseKey find the
 * button for a key and store just its current level; events appear when Update compares the levels
 * with those of the previous collection. Update also derives six analog values from the same
 * states, so a bound key can act as a stick direction or a trigger. Changing the mapping switch or
 * the bindings clears the states too, so no button stays held by a key that no longer reaches it.
 */
#include "app/input/KeyboardDevice.h"

#include <algorithm>

KeyboardDevice::KeyboardDevice() = default;

int32_t KeyboardDevice::FindButton(int32_t key) const
{
    // Fixed keys are matched before the map is consulted, so a binding on one of them has no
    // effect: Enter bound to another button still gives FaceDown.
    switch (key)
    {
    case kKeyEnter:
    case kKeySpace:
        return ControllerButton::FaceDown;
    case kKeyEscape:
        return ControllerButton::Back;
    case kKeyUp:
        return ControllerButton::DPadUp;
    case kKeyRight:
        return ControllerButton::DPadRight;
    case kKeyDown:
        return ControllerButton::DPadDown;
    case kKeyLeft:
        return ControllerButton::DPadLeft;
    default:
        break;
    }
    auto it = m_keyMap.find(key);
    return it == m_keyMap.end() ? -1 : it->second;
}

bool KeyboardDevice::SetKey(int32_t key, bool down)
{
    if (!m_mappingEnabled)
    {
        return false;
    }
    const int32_t button = FindButton(key);
    // Bindings are stored unchecked, so this test covers both the -1 of an unbound key and a bound
    // value that would index outside m_buttons.
    if (button < 0 || button >= ControllerButton::Count)
    {
        return false;
    }
    m_buttons[button].currentDown = down ? 1 : 0;
    return true;
}

bool KeyboardDevice::PressKey(int32_t key)
{
    return SetKey(key, true);
}

bool KeyboardDevice::ReleaseKey(int32_t key)
{
    return SetKey(key, false);
}

void KeyboardDevice::ReleaseAll()
{
    for (int32_t button = ControllerButton::FaceDown; button < ControllerButton::Count; ++button)
    {
        m_buttons[button].Clear();
    }
}

void KeyboardDevice::SetMappingEnabled(bool enabled)
{
    // Setting the same value again must not drop keys that are being held.
    if (enabled == m_mappingEnabled)
    {
        return;
    }
    m_mappingEnabled = enabled;
    ReleaseAll();
}

void KeyboardDevice::SetBindings(int32_t inputId, const std::map<int32_t, int32_t>& bindings)
{
    m_inputId = inputId;
    ReleaseAll();
    m_keyMap.clear();
    // The map is ordered by button, so a later (higher) button sharing a key
    // overwrites the earlier one.
    for (const auto& [button, key] : bindings)
    {
        m_keyMap[key] = button;
    }
    // The triggers restart at 0 along with the buttons, so one held during the rebind makes no
    // difference at the next Update.
    m_lastAnalog[4] = 0.0f;
    m_lastAnalog[5] = 0.0f;
}

void KeyboardDevice::Update(std::vector<InputEvent>& out)
{
    const float dt = std::min(m_timer.Lap(), kMaxStep);
    if (!m_announced)
    {
        m_announced = true;
        out.emplace_back(InputEventType::DeviceAdded, m_inputId, ControllerButton::ButtonNone);
    }
    for (int32_t button = ControllerButton::FaceDown; button < ControllerButton::Count; ++button)
    {
        ButtonState& state = m_buttons[button];
        StepButton(state.previousDown, state.currentDown != 0, state.repeatTimer, dt, m_inputId,
                   button, out);
    }

    // Opposite keys held together cancel: 1 - 1 gives 0, the same as neither.
    auto axis = [this](int32_t positive, int32_t negative)
    {
        float value = 0.0f;
        if (m_buttons[positive].currentDown)
        {
            value += 1.0f;
        }
        if (m_buttons[negative].currentDown)
        {
            value -= 1.0f;
        }
        return value;
    };
    const std::array<float, 6> analog = {
        axis(ControllerButton::LeftStickRight, ControllerButton::LeftStickLeft),
        axis(ControllerButton::LeftStickUp, ControllerButton::LeftStickDown),
        axis(ControllerButton::RightStickRight, ControllerButton::RightStickLeft),
        axis(ControllerButton::RightStickUp, ControllerButton::RightStickDown),
        m_buttons[ControllerButton::LeftTrigger].currentDown ? 1.0f : 0.0f,
        m_buttons[ControllerButton::RightTrigger].currentDown ? 1.0f : 0.0f,
    };
    if (analog != m_lastAnalog)
    {
        out.push_back(InputEvent::Analog(m_inputId, analog[0], analog[1], analog[2], analog[3],
                                         analog[4], analog[5], 0));
        m_lastAnalog = analog;
    }
}
