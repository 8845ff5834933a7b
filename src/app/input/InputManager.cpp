/*
 * Gathers platform input between frames and turns it into one event list per collection. Keys are
 * offered to the keyboard device first, and those it does not take join the mouse events in
 * m_queue. Touches and the accelerometer are kept as current state instead and become events when
 * CollectEvents runs. The left mouse button can also feed the touch list as a finger of its own.
 * The frame counter links the two halves: it stamps a touch as it lands and advances at the end of
 * each collection.
 */
#include "app/input/InputManager.h"

#include <algorithm>

#include "app/input/SDLInputPoller.h"

// m_poller is declared ahead of m_capabilities and the keyboard, so the poller receives `this`
// before they are initialised and its constructor must not rely on them.
InputManager::InputManager(int32_t capabilities, GamepadBackend* backend)
    : m_poller(std::make_unique<SDLInputPoller>(this, backend)), m_capabilities(capabilities)
{
}

InputManager::~InputManager() = default;

void InputManager::QueueKey(InputEventType::Kind kind, int32_t key)
{
    InputEvent event(kind);
    event.key = key;
    m_queue.push_back(event);
}

void InputManager::QueueMouse(InputEventType::Kind kind, float x, float y, float dx, float dy,
                              int32_t button)
{
    InputEvent event(kind);
    event.x = x;
    event.y = y;
    event.dx = dx;
    event.dy = dy;
    event.button = button;
    m_queue.push_back(event);
}

void InputManager::KeyDown(int32_t key)
{
    if (Has(InputCapability::Keyboard) && !m_keyboard.PressKey(key))
    {
        QueueKey(InputEventType::KeyDown, key);
    }
}

void InputManager::KeyRepeat(int32_t key)
{
    // A repeat is offered as another press, so a key the keyboard device takes produces no
    // KeyRepeat event.
    if (Has(InputCapability::Keyboard) && !m_keyboard.PressKey(key))
    {
        QueueKey(InputEventType::KeyRepeat, key);
    }
}

void InputManager::KeyUp(int32_t key)
{
    if (Has(InputCapability::Keyboard) && !m_keyboard.ReleaseKey(key))
    {
        QueueKey(InputEventType::KeyUp, key);
    }
}

InputManager::TouchPoint* InputManager::FindTouch(int32_t fingerId)
{
    for (TouchPoint& point : m_touches)
    {
        if (point.fingerId == fingerId)
        {
            return &point;
        }
    }
    return nullptr;
}

void InputManager::MouseButtonDown(int32_t button, float x, float y)
{
    if (!Has(InputCapability::Mouse))
    {
        return;
    }
    QueueMouse(InputEventType::MouseButtonDown, x, y, 0.0f, 0.0f, button);
    if (!Has(InputCapability::MouseTouch) || button != 0)
    {
        return;
    }
    // A second press without a release lifts the old finger first; once the id changes, nothing
    // here would remove its point.
    if (m_mouseTouchActive)
    {
        TouchUp(m_mouseTouchFingerId);
    }
    ++m_mouseTouchFingerId;
    m_mouseTouchActive = true;
    // TouchDown checks the Touch capability itself, so MouseTouch without Touch adds no point.
    TouchDown(m_mouseTouchFingerId, x, y);
}

void InputManager::MouseButtonUp(int32_t button, float x, float y)
{
    if (!Has(InputCapability::Mouse))
    {
        return;
    }
    QueueMouse(InputEventType::MouseButtonUp, x, y, 0.0f, 0.0f, button);
    if (!Has(InputCapability::MouseTouch) || button != 0)
    {
        return;
    }
    m_mouseTouchActive = false;
    TouchUp(m_mouseTouchFingerId);
}

void InputManager::MouseMove(float x, float y)
{
    if (!Has(InputCapability::Mouse))
    {
        return;
    }
    float dx = 0.0f;
    float dy = 0.0f;
    // Before the first motion there is no last position to move from.
    if (m_lastMouseX != 0.0f || m_lastMouseY != 0.0f)
    {
        // Moving from (100, 50) to (104, 47) gives a motion of (4, -3).
        dx = x - m_lastMouseX;
        dy = y - m_lastMouseY;
    }
    m_lastMouseX = x;
    m_lastMouseY = y;
    QueueMouse(InputEventType::MouseMove, x, y, dx, dy, ControllerButton::ButtonNone);
    if (Has(InputCapability::MouseTouch) && m_mouseTouchActive)
    {
        TouchMove(m_mouseTouchFingerId, x, y);
    }
}

void InputManager::MouseWheel(float amount)
{
    if (!Has(InputCapability::Mouse))
    {
        return;
    }
    InputEvent event(InputEventType::MouseWheel);
    event.x = amount;
    m_queue.push_back(event);
}

void InputManager::TouchDown(int32_t fingerId, float x, float y)
{
    if (!Has(InputCapability::Touch))
    {
        return;
    }
    // The sequence number grows with each touch, so a finger id the platform uses again still gets
    // a new reported id.
    m_touches.push_back(TouchPoint{fingerId, x, y, ++m_touchSequence, m_frameCounter});
}

void InputManager::TouchUp(int32_t fingerId)
{
    if (!Has(InputCapability::Touch))
    {
        return;
    }
    // The last point fills the gap, which avoids shifting the list but changes its order: lifting
    // A from A, B, C leaves C, B. Code must not keep indices or pointers into the list across this
    // call.
    if (TouchPoint* point = FindTouch(fingerId))
    {
        *point = m_touches.back();
        m_touches.pop_back();
    }
}

void InputManager::TouchMove(int32_t fingerId, float x, float y)
{
    if (!Has(InputCapability::Touch))
    {
        return;
    }
    if (TouchPoint* point = FindTouch(fingerId))
    {
        point->x = x;
        point->y = y;
    }
}

void InputManager::ClearTouches()
{
    if (Has(InputCapability::Touch))
    {
        m_touches.clear();
    }
}

void InputManager::SetAccelerometer(float x, float y, float z)
{
    if (!Has(InputCapability::Accelerometer))
    {
        return;
    }
    // Several readings before a collection overwrite each other, and only the latest is reported.
    m_accelerometer[0] = x;
    m_accelerometer[1] = y;
    m_accelerometer[2] = z;
    m_accelerometerPending = true;
}

void InputManager::ControllersChanged()
{
    if (Has(InputCapability::Controllers))
    {
        m_poller->RequestRescan();
    }
}

void InputManager::SetRumble(int32_t inputId, float strengthA, float strengthB)
{
    m_poller->SetRumble(inputId, strengthA, strengthB);
}

void InputManager::SetControllerColor(int32_t inputId, uint32_t color)
{
    m_poller->SetControllerColor(inputId, color);
}

void InputManager::SetKeyboardMappingEnabled(bool enabled)
{
    m_keyboard.SetMappingEnabled(enabled);
}

void InputManager::SetKeyBindings(const std::map<int32_t, int32_t>& bindings)
{
    if (&bindings != &m_keyBindings)
    {
        m_keyBindings = bindings;
    }
    m_keyboard.SetBindings(kKeyboardInputId, m_keyBindings);
}

void InputManager::HandlePlatformEvent11(int32_t value)
{
    m_poller->HandlePlatformEvent11(value);
}

void InputManager::HandlePlatformEvent12(int32_t value)
{
    m_poller->HandlePlatformEvent12(value);
}

void InputManager::CollectEvents(std::vector<InputEvent>& out)
{
    // Clearing before the swap leaves m_queue empty for the next frame. A caller that passes the
    // same vector each time lets the two trade storage.
    out.clear();
    out.swap(m_queue);
    m_poller->Poll(out);

    if (Has(InputCapability::Touch))
    {
        // Sent even when no finger is down, so a touchCount of 0 shows that the last one has
        // lifted. A finger that lands and lifts between two collections does not appear.
        InputEvent event(InputEventType::Touches);
        // The limit of nine stays below the event's kMaxTouches of ten, so the loop cannot run
        // past the array.
        const size_t count = std::min(m_touches.size(), static_cast<size_t>(kMaxReportedTouches));
        for (size_t i = 0; i < count; ++i)
        {
            const TouchPoint& point = m_touches[i];
            TouchEntry& entry = event.touches[i];
            entry.id = point.sequence;
            entry.x = point.x;
            entry.y = point.y;
            entry.isNew = point.frame == m_frameCounter ? 1 : 0;
        }
        event.touchCount = static_cast<int32_t>(count);
        out.push_back(event);
    }

    // The flag starts true, so the first collection reports the initial (0, 0, -1) even if no
    // reading has arrived.
    if (Has(InputCapability::Accelerometer) && m_accelerometerPending)
    {
        InputEvent event(InputEventType::Accelerometer);
        event.accelX = m_accelerometer[0];
        event.accelY = m_accelerometer[1];
        event.accelZ = m_accelerometer[2];
        out.push_back(event);
        m_accelerometerPending = false;
    }

    m_keyboard.Update(out);
    // Must follow the touch loop. A touch stamped 5 is new in the collection that runs at 5 and
    // old at 6; counting up earlier would make no touch look new.
    ++m_frameCounter;
}
