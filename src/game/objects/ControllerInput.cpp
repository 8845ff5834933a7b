/*
 * Keeps one controller's state, fed by input events and advanced by Update. Events change the
 * buttons, d-pad flags and sticks at once, while hold times, repeat pulses and the d-pad vector
 * move only in Update. Update also copies each button's state into wasDown, so code that looks for
 * a fresh press must do so between the event and the next Update. A shared at-rest flag lets
 * Update return early while no button is in use.
 */
#include "game/objects/ControllerInput.h"

#include <cmath>

#include "app/input/InputEvent.h"

namespace
{
const ControllerInput::ButtonState kNoButton{};
} // namespace

void ControllerInput::ButtonState::SetDown(bool isDown)
{
    // Repeat events for a held button also arrive here; without this return each would restart its
    // hold time and repeat timer.
    if (static_cast<bool>(down) == isDown)
    {
        return;
    }
    down = isDown ? 1 : 0;
    repeatTimer = kFirstRepeatDelay;
    repeatPulse = 0;
    holdTime = isDown ? 0.0f : kReleasedHoldTime;
}

void ControllerInput::ButtonState::Update()
{
    // This comes before the early return so that a release is also taken over and shows as a
    // change for one step only.
    wasDown = down;
    if (!down)
    {
        repeatPulse = 0;
        return;
    }
    holdTime += kStep;
    repeatTimer -= kStep;
    // A pulse lasts until the next Update. The first comes after the longer wait set in SetDown,
    // later ones at the repeat interval.
    if (repeatTimer <= 0.0f)
    {
        repeatTimer = kRepeatInterval;
        repeatPulse = 1;
    }
    else
    {
        repeatPulse = 0;
    }
}

void ControllerInput::Reset(bool clearButtons)
{
    // The d-pad flags are cleared even when the button states are kept.
    m_dpadLeft = m_dpadRight = m_dpadUp = m_dpadDown = 0;
    if (clearButtons)
    {
        for (ButtonState& button : m_buttons)
        {
            button = ButtonState{};
        }
        m_buttonsAtRest = true;
    }
    m_dpadVector = m_leftStick = m_leftStickRaw = m_rightStick = m_rightStickRaw = Vector2{};
    m_facing = 0;
}

void ControllerInput::ResetSticks()
{
    // Reset clears the facing, so it is saved around the call. The buttons and d-pad are cleared
    // here too, not just the sticks.
    const int32_t facing = m_facing;
    Reset(true);
    m_facing = facing;
}

void ControllerInput::SetButton(int32_t number, bool down)
{
    if (number < 0 || number >= kButtonCount)
    {
        return;
    }
    m_buttons[number].SetDown(down);
    // Only a press has to end the rest state: a button that can be released was pressed earlier,
    // and the flag stays off until an Update finds nothing down.
    if (down)
    {
        m_buttonsAtRest = false;
    }
    const uint8_t value = down ? 1 : 0;
    switch (number)
    {
    case ControllerButton::DPadUp:
        m_dpadUp = value;
        break;
    case ControllerButton::DPadRight:
        m_dpadRight = value;
        break;
    case ControllerButton::DPadDown:
        m_dpadDown = value;
        break;
    case ControllerButton::DPadLeft:
        m_dpadLeft = value;
        break;
    default:
        break;
    }
}

void ControllerInput::SetStick(const Vector2& stick)
{
    m_leftStickRaw = stick;
    m_leftStick = ApplyDeadZone(stick);
}

void ControllerInput::ClearButton(int32_t number)
{
    if (number < 0 || number >= kButtonCount)
    {
        return;
    }
    // SetButton runs first to clear a matching d-pad flag; the fresh state then wipes wasDown as
    // well, so no release is seen.
    SetButton(number, false);
    m_buttons[number] = ButtonState{};
}

bool ControllerInput::HandleInputEvent(const InputEvent& event)
{
    switch (event.kind)
    {
    case InputEventType::ButtonPressed:
    case InputEventType::ButtonRepeat:
        SetButton(event.button, true);
        return true;
    case InputEventType::ButtonReleased:
        SetButton(event.button, false);
        return true;
    case InputEventType::AnalogState:
        SetStick({event.x, event.y});
        m_rightStickRaw = {event.dx, event.dy};
        m_rightStick = ApplyDeadZone(m_rightStickRaw);
        return true;
    default:
        return false;
    }
}

bool ControllerInput::IsConfirmPressed() const
{
    return IsPressedEdge(ControllerButton::FaceDown);
}

bool ControllerInput::IsBackPressed() const
{
    return IsPressedEdge(ControllerButton::FaceRight);
}

Vector2 ControllerInput::GetMoveVector(bool useDeadZone) const
{
    // Any d-pad direction overrides the stick. A diagonal is returned as (1, 1), not scaled to
    // unit length.
    if (Dot2(m_dpadVector, m_dpadVector) > 0.0f)
    {
        return m_dpadVector;
    }
    return useDeadZone ? m_leftStick : m_leftStickRaw;
}

bool ControllerInput::IsStickUp() const
{
    // The height needed depends on how far the stick leans sideways. The raw stick is used, so the
    // dead zone does not affect it.
    return m_leftStickRaw.y > GetLaneChangeThresholdCurve().Evaluate(std::fabs(m_leftStickRaw.x));
}

bool ControllerInput::IsStickDown() const
{
    return m_leftStickRaw.y < -GetLaneChangeThresholdCurve().Evaluate(std::fabs(m_leftStickRaw.x));
}

void ControllerInput::Update()
{
    if (m_buttonsAtRest)
    {
        return;
    }
    // Opposite directions held together cancel out to 0.
    m_dpadVector.x =
        static_cast<float>(m_dpadRight ? 1 : 0) - static_cast<float>(m_dpadLeft ? 1 : 0);
    m_dpadVector.y = static_cast<float>(m_dpadUp ? 1 : 0) - static_cast<float>(m_dpadDown ? 1 : 0);
    bool anyDown = false;
    for (ButtonState& button : m_buttons)
    {
        button.Update();
        anyDown = anyDown || button.down != 0;
    }
    // With nothing down, the next Update would leave every button and the
    // d-pad as they are now.
    m_buttonsAtRest = !anyDown;
}

Vector2 ControllerInput::ApplyDeadZone(const Vector2& stick)
{
    // Each axis is tested alone and passes unscaled, so slight sideways drift is dropped while a
    // firm push upwards keeps its full value.
    return {std::fabs(stick.x) > kDeadZoneX ? stick.x : 0.0f,
            std::fabs(stick.y) > kDeadZoneY ? stick.y : 0.0f};
}

const ControllerInput::ButtonState& ControllerInput::Button(int32_t number) const
{
    // An unknown number reads as a button in its default state, so callers need no range check.
    if (number < 0 || number >= kButtonCount)
    {
        return kNoButton;
    }
    return m_buttons[number];
}

const ControllerInput& GetNeutralControllerInput()
{
    static const ControllerInput neutral;
    return neutral;
}

const FloatCurve& GetLaneChangeThresholdCurve()
{
    static const FloatCurve curve(0.5f, 0.4f);
    return curve;
}
