#pragma once
// The input record every device produces, and the numbering shared by all of
// them.
//
// Every device looks to the game like a controller with 27 numbered buttons,
// two sticks (x grows right, y grows up, each -1..1) and two triggers (0..1).
// The keyboard, the pads, the default key bindings and the entity's
// controller input all use the button numbers below. InputID names a device:
// the keyboard is 8, pads take the lowest free number from 0 (never 8).
//
// InputEvent is a plain record copied by value.
#include <cstdint>

// Button numbers. 0-2 exist but no device produces them; 27 marks "no button".
struct ControllerButton
{
    enum : int32_t
    {
        Reserved0 = 0,
        Reserved1 = 1,
        Reserved2 = 2,
        FaceDown = 3,
        FaceRight = 4,
        FaceLeft = 5,
        FaceUp = 6,
        LeftShoulder = 7,
        RightShoulder = 8,
        Back = 9,
        Start = 10,
        LeftStickPress = 11,
        RightStickPress = 12,
        LeftTrigger = 13,
        RightTrigger = 14,
        DPadUp = 15,
        DPadRight = 16,
        DPadDown = 17,
        DPadLeft = 18,
        LeftStickUp = 19,
        LeftStickDown = 20,
        LeftStickLeft = 21,
        LeftStickRight = 22,
        RightStickUp = 23,
        RightStickDown = 24,
        RightStickLeft = 25,
        RightStickRight = 26,
        ButtonNone = 27,
        Count = 27,
    };
};

struct InputEventType
{
    enum Kind : int32_t
    {
        None = 0,
        Touches = 1,
        Accelerometer = 2,
        KeyDown = 3,
        KeyRepeat = 4,
        KeyUp = 5,
        MouseMove = 6,
        MouseWheel = 7,
        MouseButtonDown = 8,
        MouseButtonUp = 9,
        DeviceAdded = 10,
        DeviceRemoved = 11,
        ButtonPressed = 12,
        ButtonRepeat = 13,
        ButtonReleased = 14,
        AnalogState = 15,
    };
};

// The keyboard's fixed device number.
constexpr int32_t kKeyboardInputId = 8;
constexpr int32_t kNoInputId = -1;

struct TouchEntry
{
    // The touch's sequence number, not the platform's finger id.
    int32_t id = 0;
    float x = 0.0f;
    float y = 0.0f;
    // 1 when the touch began in the collection of this event.
    uint8_t isNew = 0;
};

struct InputEvent
{
    static constexpr int kMaxTouches = 10;

    // Kind 0, no device, no button, everything else zero.
    InputEvent() = default;
    explicit InputEvent(int32_t eventKind) : kind(eventKind) {}
    // Device and button events (kinds 10-14).
    InputEvent(int32_t eventKind, int32_t device, int32_t buttonNumber)
        : kind(eventKind), inputId(device), button(buttonNumber)
    {
    }
    // An AnalogState event: left stick, right stick, triggers.
    static InputEvent Analog(int32_t device, float leftX, float leftY, float rightX, float rightY,
                             float leftTriggerValue, float rightTriggerValue, int32_t extraValue);

    int32_t kind = InputEventType::None;
    float accelX = 0.0f;
    float accelY = 0.0f;
    float accelZ = 0.0f;
    TouchEntry touches[kMaxTouches];
    int32_t touchCount = 0;
    int32_t inputId = kNoInputId;
    // Last argument of an analog-state event; always 0 in this program.
    int32_t extra = 0;
    int32_t button = ControllerButton::ButtonNone;
    // Mouse position, left stick or wheel amount.
    float x = 0.0f;
    float y = 0.0f;
    // Mouse motion or right stick.
    float dx = 0.0f;
    float dy = 0.0f;
    float leftTrigger = 0.0f;
    float rightTrigger = 0.0f;
    // Windows virtual-key code of key events.
    int32_t key = 0;
};
