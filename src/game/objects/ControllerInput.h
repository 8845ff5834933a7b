#pragma once
// What the controls say, in one form that every actor reads: 27 logical
// buttons with edges, hold times and auto-repeat, the d-pad as a vector and
// two analogue sticks with dead zones.
//
// A player's panel fills it from input events and runs Update once per step
// after every reader of the step; the in-game state copies it into the
// player's entity. AI writes its own entity's input directly (ResetSticks,
// then Press and SetStick) and never runs Update, so its presses read as
// fresh edges. A plain value, copied whole; main thread only.
//
// Button numbers are those of ControllerButton (app/input/InputEvent.h): 3-6 the
// face buttons, 7/8 the shoulders, 13/14 the triggers, 15-18 the d-pad up,
// right, down, left, 19-22 the left stick and 23-26 the right stick as
// buttons. A number outside 0-26 reads as released and cannot be set.
#include <cstdint>

#include "core/Curve.h"
#include "core/Vector.h"

struct InputEvent;

class ControllerInput
{
public:
    static constexpr int32_t kButtonCount = 27;
    // Every rate here runs on the fixed step.
    static constexpr float kStep = 1.0f / 60.0f;
    // A button changed state: the first auto-repeat comes after this long,
    // then one every kRepeatInterval.
    static constexpr float kFirstRepeatDelay = 0.2f;
    static constexpr float kRepeatInterval = 0.1f;
    // The hold time of a released button.
    static constexpr float kReleasedHoldTime = 1000.0f;
    // Held for less than this counts as recently pressed.
    static constexpr float kRecentPressTime = 0.1f;
    // Dead zones, per axis: a smaller magnitude reads as 0.
    static constexpr float kDeadZoneX = 0.5f;
    static constexpr float kDeadZoneY = 0.45f;

    // One logical button.
    struct ButtonState
    {
        uint8_t down = 0;
        // 1 for the one step in which an auto-repeat fires.
        uint8_t repeatPulse = 0;
        // `down` at the last Update.
        uint8_t wasDown = 0;
        float repeatTimer = kFirstRepeatDelay;
        float holdTime = kReleasedHoldTime;

        // A change of state restarts the repeat and hold timers; the same
        // state again changes nothing.
        void SetDown(bool isDown);
        // One fixed step: see ControllerInput::Update.
        void Update();

        bool IsDown() const { return down != 0; }
        bool IsPressedEdge() const { return down && !wasDown; }
        bool WasPressed() const { return repeatPulse || (down && !wasDown); }
        bool IsRecentlyPressed() const { return down && holdTime < kRecentPressTime; }
        bool WasReleased() const { return !down && wasDown; }
        bool IsRepeating() const { return repeatPulse != 0; }
    };

    // Nothing held, sticks zero, no forced facing.
    ControllerInput() = default;

    // Clears the d-pad and, when `clearButtons` is set, renews every button;
    // zeroes the sticks and the d-pad vector and the forced facing.
    void Reset(bool clearButtons);
    // Clears the d-pad, zeroes the vectors and renews every button; the forced
    // facing stays. AI starts each think with it.
    void ResetSticks();

    void SetButton(int32_t number, bool down);
    // Renews one button as if it had been let go and never pressed: a press
    // taken by something else (a message confirmed) reads neither as held
    // nor as an edge until the button is pressed again; the d-pad direction
    // it drives is released with it. Everything else held stays held.
    void ClearButton(int32_t number);
    // The same, under the name AI code uses.
    void Press(int32_t number, bool down) { SetButton(number, down); }
    // The left stick: kept raw and through the dead zone.
    void SetStick(const Vector2& stick);
    // Button down and repeat press, button up releases, the analogue state
    // sets both sticks; false for every other kind of event.
    bool HandleInputEvent(const InputEvent& event);

    bool IsDown(int32_t number) const { return Button(number).IsDown(); }
    // Pressed since the last Update.
    bool IsPressedEdge(int32_t number) const { return Button(number).IsPressedEdge(); }
    bool IsConfirmPressed() const;
    bool IsBackPressed() const;
    // A press or an auto-repeat (menu navigation).
    bool WasPressed(int32_t number) const { return Button(number).WasPressed(); }
    bool IsRecentlyPressed(int32_t number) const { return Button(number).IsRecentlyPressed(); }
    bool WasReleased(int32_t number) const { return Button(number).WasReleased(); }
    bool IsRepeating(int32_t number) const { return Button(number).IsRepeating(); }
    const ButtonState& GetButton(int32_t number) const { return Button(number); }

    // The d-pad vector when it is not zero, else the left stick (through the
    // dead zone, or raw).
    Vector2 GetMoveVector(bool useDeadZone) const;
    Vector2 GetRightStick(bool useDeadZone) const
    {
        return useDeadZone ? m_rightStick : m_rightStickRaw;
    }
    // The raw left stick beyond the lane-change threshold for its |x|.
    bool IsStickUp() const;
    bool IsStickDown() const;

    Vector2 GetDPadVector() const { return m_dpadVector; }
    Vector2 GetLeftStick() const { return m_leftStick; }
    Vector2 GetLeftStickRaw() const { return m_leftStickRaw; }
    // 0: no forced facing; positive faces +x, negative -x.
    int32_t GetFacing() const { return m_facing; }
    void SetFacing(int32_t facing) { m_facing = facing; }

    // Once per step, after every reader: recomputes the d-pad vector and
    // advances every button's edges, hold time and auto-repeat.
    void Update();
    // Nothing held or just released, the left stick at 0 and no forced
    // facing: what nobody steers (a coin, a prop) reads every step, and
    // what a standing state has nothing to start from.
    bool IsQuiet() const
    {
        return m_buttonsAtRest && m_leftStickRaw.x == 0.0f && m_leftStickRaw.y == 0.0f &&
               m_facing == 0;
    }

    // A stick value through the dead zone.
    static Vector2 ApplyDeadZone(const Vector2& stick);

private:
    const ButtonState& Button(int32_t number) const;

    uint8_t m_dpadLeft = 0;
    uint8_t m_dpadRight = 0;
    uint8_t m_dpadUp = 0;
    uint8_t m_dpadDown = 0;
    ButtonState m_buttons[kButtonCount];
    // No button down, none released since the last Update and no repeat
    // pulse (so the d-pad vector is 0 too): Update then changes nothing.
    bool m_buttonsAtRest = true;
    Vector2 m_dpadVector;
    Vector2 m_leftStick;
    Vector2 m_leftStickRaw;
    Vector2 m_rightStick;
    Vector2 m_rightStickRaw;
    int32_t m_facing = 0;
};

// The input handed out when a player has no device or something else owns the
// controls: nothing held, sticks zero.
const ControllerInput& GetNeutralControllerInput();
// The stick y needed for a lane change as a function of |raw stick x|: keys
// (0, 0.5) and (1, 0.4), linear.
const FloatCurve& GetLaneChangeThresholdCurve();
