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
// Main thread only. The manager owns its pad poller.
#include "app/input/InputEvent.h"
#include "app/input/InputPoller.h"
#include "app/input/KeyboardDevice.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class GamepadBackend;

struct InputCapability
{
    enum : int32_t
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

    // Creates the pad poller on `backend` (null: the real SDL calls; a given
    // backend is borrowed and must outlive the manager).
    explicit InputManager(int32_t capabilities, GamepadBackend* backend = nullptr);
    ~InputManager();
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    void KeyDown(int32_t key);
    void KeyRepeat(int32_t key);
    void KeyUp(int32_t key);
    // Buttons 0 left, 1 middle, 2 right; positions as the platform gives them.
    void MouseButtonDown(int32_t button, float x, float y);
    void MouseButtonUp(int32_t button, float x, float y);
    void MouseMove(float x, float y);
    void MouseWheel(float amount);
    void TouchDown(int32_t fingerId, float x, float y);
    void TouchUp(int32_t fingerId);
    void TouchMove(int32_t fingerId, float x, float y);
    void ClearTouches();
    void SetAccelerometer(float x, float y, float z);
    // A controller was added, removed or remapped: rescan at the next poll.
    void ControllersChanged();

    void SetRumble(int32_t inputId, float strengthA, float strengthB);
    void SetControllerColor(int32_t inputId, uint32_t color);
    void SetKeyboardMappingEnabled(bool enabled);
    // Keeps a copy as the current bindings and rebinds the keyboard (InputID 8).
    void SetKeyBindings(const std::map<int32_t, int32_t>& bindings);
    const std::map<int32_t, int32_t>& GetKeyBindings() const { return m_keyBindings; }

    // Platform events 11 and 12, passed on to the poller.
    void HandlePlatformEvent11(int32_t value);
    void HandlePlatformEvent12(int32_t value);

    // Replaces `out` with the queued events, then appends the polled ones.
    void CollectEvents(std::vector<InputEvent>& out);

    InputPoller& GetPoller() { return *m_poller; }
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

    bool Has(int32_t capability) const { return (m_capabilities & capability) != 0; }
    void QueueKey(int32_t kind, int32_t key);
    void QueueMouse(int32_t kind, float x, float y, float dx, float dy, int32_t button);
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
