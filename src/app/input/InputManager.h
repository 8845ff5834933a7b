#pragma once
// The one place where the program's input arrives.
//
// The platform's event pump calls the key, mouse, touch and controller
// operations as SDL reports them; they become InputEvent records in a queue.
// Once per frame that runs a fixed step, CollectEvents hands the queue over
// and appends what the pads, the touch list, the accelerometer and the
// keyboard device produce for this collection, in that order. Capabilities
// not given to the constructor drop their events silently.
//
// Main thread only, every call: there are no locks. The manager owns its pad
// poller. No call fails or reports an error; input a call cannot use is
// dropped without a word.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "app/input/InputEvent.h"
#include "app/input/InputPoller.h"
#include "app/input/KeyboardDevice.h"

class GamepadBackend;

// One bit each; the constructor takes any OR of them.
struct InputCapability
{
    enum Flag : int32_t
    {
        Keyboard = 0x01,
        Mouse = 0x02,
        Touch = 0x04,
        Controllers = 0x10,
        Accelerometer = 0x20,
        MouseTouch = 0x80,
    };
};

class InputManager
{
public:
    // Only the first nine touches of the list travel in a Touches event.
    static constexpr int kMaxReportedTouches = 9;

    // `capabilities`: an OR of InputCapability flags; other bits are ignored.
    // Creates the pad poller on `backend` (null: the real SDL calls; a given
    // backend is borrowed and must outlive the manager).
    explicit InputManager(int32_t capabilities, GamepadBackend* backend = nullptr);
    ~InputManager();
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    // Keys are Windows virtual-key codes, any value. While keyboard mapping
    // is on, a fixed or bound key drives its keyboard button instead; every
    // other key is queued as a key event. Without Keyboard they are dropped.
    void KeyDown(int32_t key);
    void KeyRepeat(int32_t key);
    void KeyUp(int32_t key);
    // Buttons 0 left, 1 middle, 2 right; another number is queued as given
    // and never acts as a finger. Positions and amounts are queued as the
    // platform gives them, unchecked. Without Mouse they are dropped.
    void MouseButtonDown(int32_t button, float x, float y);
    void MouseButtonUp(int32_t button, float x, float y);
    // The motion is (0, 0) while the last position is exactly (0, 0).
    void MouseMove(float x, float y);
    void MouseWheel(float amount);
    // Finger ids are the platform's, any value; a finger already down gets a
    // second point, and up and move reach the first. The list is unbounded
    // (a collection reports the first kMaxReportedTouches). Up or move of an
    // unknown finger does nothing. Without Touch they are dropped.
    void TouchDown(int32_t fingerId, float x, float y);
    void TouchUp(int32_t fingerId);
    void TouchMove(int32_t fingerId, float x, float y);
    void ClearTouches();
    // Reported once, by the next collection. Without Accelerometer, dropped.
    void SetAccelerometer(float x, float y, float z);
    // A controller was added, removed or remapped: rescan at the next poll.
    // Without Controllers, dropped.
    void ControllersChanged();

    // Every pad with that InputID (none: nothing happens; the keyboard has no
    // motor) stores both strengths unclamped; they fall by one per second,
    // and the pad rumbles at the larger, capped at 1, while either is above 0.
    void SetRumble(int32_t inputId, float strengthA, float strengthB);
    // Pads here have no light: does nothing.
    void SetControllerColor(int32_t inputId, uint32_t color);
    // Switching releases every keyboard button without release events.
    void SetKeyboardMappingEnabled(bool enabled);
    // `bindings`: button number -> key code. Keeps a copy (also when given
    // GetKeyBindings() itself) and rebinds the keyboard (InputID 8), which
    // releases its buttons without events. A key shared by two buttons drives
    // the higher; a key bound to a button outside 0-26 stays a plain key, and
    // one bound to 0-2 is taken but silent.
    void SetKeyBindings(const std::map<int32_t, int32_t>& bindings);
    // The current bindings; the reference stays valid as long as the manager,
    // its contents until the next SetKeyBindings.
    const std::map<int32_t, int32_t>& GetKeyBindings() const { return m_keyBindings; }

    // Platform events 11 and 12 with their InputID, passed on to the poller
    // (which does nothing with them on this platform).
    void HandlePlatformEvent11(int32_t value);
    void HandlePlatformEvent12(int32_t value);

    // Once per frame that runs a fixed step. Discards what `out` held, moves
    // the queued events into it, then appends the polled ones; a frame that
    // does not collect leaves its events queued for the next.
    void CollectEvents(std::vector<InputEvent>& out);

    // Owned by the manager and lives as long as it.
    InputPoller& GetPoller() { return *m_poller; }
    // Collections so far.
    int32_t GetFrameCounter() const { return m_frameCounter; }

private:
    struct TouchPoint
    {
        int32_t fingerId;
        float x;
        float y;
        int32_t sequence;
        int32_t frame;
    };

    bool Has(InputCapability::Flag capability) const { return (m_capabilities & capability) != 0; }
    void QueueKey(InputEventType::Kind kind, int32_t key);
    void QueueMouse(InputEventType::Kind kind, float x, float y, float dx, float dy,
                    int32_t button);
    // The first point with that finger id, or null.
    TouchPoint* FindTouch(int32_t fingerId);

    int32_t m_frameCounter = 0;
    std::unique_ptr<InputPoller> m_poller;
    int32_t m_touchSequence = 0;
    std::vector<TouchPoint> m_touches;
    bool m_accelerometerPending = true;
    float m_accelerometer[3] = {0.0f, 0.0f, -1.0f};
    KeyboardDevice m_keyboard;
    std::map<int32_t, int32_t> m_keyBindings;
    std::vector<InputEvent> m_queue;
    int32_t m_capabilities;
    float m_lastMouseX = 0.0f;
    float m_lastMouseY = 0.0f;
    bool m_mouseTouchActive = false;
    int32_t m_mouseTouchFingerId = 0;
};
