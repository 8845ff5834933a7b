/*
 * Feeds keys, mouse, touches and scripted gamepads into an input manager and checks the events
 * that come out. Input calls only change state or queue events; a collection, made after moving
 * the test clock forward, returns what has built up. Queued events come first, then those of the
 * devices. The first collection also announces the devices, which is why several tests make one
 * and discard it before the part they check.
 */
#include "app/input/InputManager.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "InputEventMatchers.h"
#include "ScriptedGamepadBackend.h"
#include "support/TestClock.h"

using fjtest::Describe;
using Strings = std::vector<std::string>;

namespace
{
// Mouse, touch and accelerometer are left out, which the test of dropped events relies on.
constexpr int32_t kGameCapabilities = InputCapability::Keyboard | InputCapability::Controllers;
constexpr int32_t kInputManagerKeyA = 65;
constexpr int32_t kKeyGrave = 192;

class InputManagerTest : public testing::Test
{
protected:
    // Moves the clock before collecting, by default about one frame at 60 per second, and returns
    // only the events of this collection.
    std::vector<InputEvent> Collect(InputManager& manager, double seconds = 0.016)
    {
        m_clock.AdvanceSeconds(seconds);
        std::vector<InputEvent> events;
        manager.CollectEvents(events);
        return events;
    }

    fjtest::TestClock m_clock;
    fjtest::ScriptedGamepadBackend m_backend;
};

TEST_F(InputManagerTest, QueuedEventsComeFirstThenPadsThenKeyboard)
{
    m_backend.Plug(7);
    InputManager manager(kGameCapabilities, &m_backend);
    manager.SetKeyBindings({{ControllerButton::FaceRight, kInputManagerKeyA}});
    manager.KeyDown(kKeyGrave);
    // A is bound to a button, so it produces no key event. Although pressed second, it comes out
    // last, as "Pressed 4@8", because the keyboard device is read after the queue and the pads.
    manager.KeyDown(kInputManagerKeyA);
    manager.KeyRepeat(kKeyGrave);
    manager.KeyUp(kKeyGrave);
    EXPECT_EQ(Describe(Collect(manager)), (Strings{"KeyDown 192", "KeyRepeat 192", "KeyUp 192",
                                                   "Added @0", "Added @8", "Pressed 4@8"}));
    EXPECT_EQ(manager.GetFrameCounter(), 1);
    EXPECT_EQ(manager.GetKeyBindings().at(ControllerButton::FaceRight), kInputManagerKeyA);
}

TEST_F(InputManagerTest, EventsWaitInTheQueueUntilTheNextCollection)
{
    InputManager manager(kGameCapabilities, &m_backend);
    Collect(manager);
    manager.KeyDown(kKeyGrave);
    manager.KeyUp(kKeyGrave);
    // A frame without a fixed step does not collect; the next one gets both.
    manager.KeyDown(kInputManagerKeyA);
    EXPECT_EQ(Describe(Collect(manager)), (Strings{"KeyDown 192", "KeyUp 192", "KeyDown 65"}));
    // Collecting empties the queue, so nothing is delivered twice.
    EXPECT_TRUE(Collect(manager).empty());
}

TEST_F(InputManagerTest, SwitchedOffCapabilitiesDropTheirEvents)
{
    InputManager manager(kGameCapabilities, &m_backend);
    Collect(manager);
    // Each of these calls needs a capability this manager was not given, so none of them may leave
    // an event behind.
    manager.MouseMove(0.5f, 0.5f);
    manager.MouseButtonDown(0, 0.5f, 0.5f);
    manager.MouseWheel(1.0f);
    manager.TouchDown(1, 0.2f, 0.2f);
    manager.SetAccelerometer(1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(Collect(manager).empty());

    InputManager keyboardOnly(InputCapability::Keyboard, &m_backend);
    m_backend.Plug(3);
    keyboardOnly.ControllersChanged();
    keyboardOnly.KeyDown(kInputManagerKeyA);
    // The first poll scans anyway; without the Controllers capability a later
    // change is not rescanned.
    EXPECT_EQ(Describe(Collect(keyboardOnly)), (Strings{"KeyDown 65", "Added @0", "Added @8"}));
    m_backend.Plug(4);
    keyboardOnly.ControllersChanged();
    EXPECT_TRUE(Collect(keyboardOnly).empty());
    // A new manager's first poll finds both pads, 3 and 4, as inputs 0 and 1. The key press is
    // dropped without the Keyboard capability, yet the keyboard device still announces itself as
    // 8.
    InputManager noKeyboard(InputCapability::Controllers, &m_backend);
    noKeyboard.KeyDown(kInputManagerKeyA);
    EXPECT_EQ(Describe(Collect(noKeyboard)), (Strings{"Added @0", "Added @1", "Added @8"}));
}

TEST_F(InputManagerTest, MouseMotionIsZeroUntilThereIsALastPosition)
{
    InputManager manager(InputCapability::Mouse, &m_backend);
    manager.MouseMove(0.25f, 0.5f);
    manager.MouseMove(0.5f, 0.75f);
    manager.MouseButtonDown(1, 0.5f, 0.75f);
    manager.MouseWheel(-2.0f);
    const std::vector<InputEvent> events = Collect(manager);
    ASSERT_EQ(events.size(), 5u); // and the keyboard's announcement
    EXPECT_EQ(events[0].kind, InputEventType::MouseMove);
    // The first move has no earlier position to measure from. The second gives 0.5 - 0.25 = 0.25
    // across and 0.75 - 0.5 = 0.25 down, values a float holds exactly, so plain equality works.
    EXPECT_EQ(events[0].dx, 0.0f);
    EXPECT_EQ(events[0].dy, 0.0f);
    EXPECT_EQ(events[1].dx, 0.25f);
    EXPECT_EQ(events[1].dy, 0.25f);
    EXPECT_EQ(events[2].kind, InputEventType::MouseButtonDown);
    EXPECT_EQ(events[2].button, 1);
    EXPECT_EQ(events[3].kind, InputEventType::MouseWheel);
    EXPECT_EQ(events[3].x, -2.0f);
}

TEST_F(InputManagerTest, TouchesTravelNineAtMostAndAreNewOnlyInTheirFrame)
{
    InputManager manager(InputCapability::Touch, &m_backend);
    auto touches = [](const std::vector<InputEvent>& events)
    {
        for (const InputEvent& event : events)
        {
            if (event.kind == InputEventType::Touches)
            {
                return event;
            }
        }
        return InputEvent();
    };
    EXPECT_EQ(touches(Collect(manager)).kind, InputEventType::Touches); // even with none
    // Eleven fingers go down but the event carries nine. Points get their own ids, counted from 1
    // in order of touching, so fingers 100 to 108 appear as 1 to 9.
    for (int32_t finger = 0; finger < 11; ++finger)
    {
        manager.TouchDown(100 + finger, 0.1f * static_cast<float>(finger), 0.5f);
    }
    InputEvent event = touches(Collect(manager));
    ASSERT_EQ(event.touchCount, 9);
    EXPECT_EQ(event.touches[0].id, 1);
    EXPECT_EQ(event.touches[8].id, 9);
    EXPECT_EQ(event.touches[8].isNew, 1);

    manager.TouchUp(100); // the last point moves into its place
    // Finger 110 was the eleventh down and so is point 11. Lifting finger 100 moved it to the
    // front, where this new position shows up.
    manager.TouchMove(110, 0.9f, 0.9f);
    // Lifting a finger that is not down changes nothing.
    manager.TouchUp(999);
    event = touches(Collect(manager));
    EXPECT_EQ(event.touches[0].id, 11);
    EXPECT_EQ(event.touches[0].x, 0.9f);
    // Point 11 did not fit into the previous event, but that collection still ended its time as a
    // new touch.
    EXPECT_EQ(event.touches[0].isNew, 0);
    manager.ClearTouches();
    EXPECT_EQ(touches(Collect(manager)).touchCount, 0);
}

TEST_F(InputManagerTest, AFingerDownTwiceHasTwoPointsAndUpAndMoveReachTheFirst)
{
    InputManager manager(InputCapability::Touch, &m_backend);
    manager.TouchDown(5, 0.1f, 0.1f);
    manager.TouchDown(5, 0.2f, 0.2f);
    manager.TouchMove(5, 0.3f, 0.3f);
    std::vector<InputEvent> events = Collect(manager);
    // The two events are the touches and the keyboard's announcement; the next collection has no
    // announcement.
    ASSERT_EQ(events.size(), 2u);
    ASSERT_EQ(events[0].touchCount, 2);
    EXPECT_EQ(events[0].touches[0].x, 0.3f);
    EXPECT_EQ(events[0].touches[1].x, 0.2f);
    manager.TouchUp(5);
    events = Collect(manager);
    ASSERT_EQ(events[0].touchCount, 1);
    // Lifting the finger removed its first point, so the second one, with id 2, is what remains.
    EXPECT_EQ(events[0].touches[0].id, 2);
}

TEST_F(InputManagerTest, KeyBindingsAreKeptAsACopy)
{
    InputManager manager(kGameCapabilities, &m_backend);
    std::map<int32_t, int32_t> bindings = {{ControllerButton::FaceRight, kInputManagerKeyA}};
    manager.SetKeyBindings(bindings);
    // Clearing the caller's map would empty the bindings if the manager only referred to it.
    bindings.clear();
    // Handing the manager its own bindings back keeps them.
    manager.SetKeyBindings(manager.GetKeyBindings());
    EXPECT_EQ(manager.GetKeyBindings().at(ControllerButton::FaceRight), kInputManagerKeyA);
    Collect(manager);
    manager.KeyDown(kInputManagerKeyA);
    EXPECT_EQ(Describe(Collect(manager)), Strings{"Pressed 4@8"});
}

TEST_F(InputManagerTest, AccelerometerReportsItsStartValueOnce)
{
    InputManager manager(InputCapability::Accelerometer, &m_backend);
    std::vector<InputEvent> events = Collect(manager);
    ASSERT_EQ(Describe(events), (Strings{"Accelerometer", "Added @8"}));
    // The start value is reported although nothing has set it. With no change after that, the next
    // collection is empty.
    EXPECT_EQ(events[0].accelZ, -1.0f);
    EXPECT_EQ(Collect(manager).size(), 0u);
    manager.SetAccelerometer(0.0f, 1.0f, 0.0f);
    events = Collect(manager);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].accelY, 1.0f);
}

TEST_F(InputManagerTest, MouseTouchTurnsTheLeftButtonIntoAFinger)
{
    InputManager manager(
        InputCapability::Mouse | InputCapability::Touch | InputCapability::MouseTouch, &m_backend);
    manager.MouseButtonDown(0, 0.2f, 0.2f);
    manager.MouseMove(0.3f, 0.3f);
    manager.MouseButtonDown(2, 0.3f, 0.3f); // not the left button: no finger
    std::vector<InputEvent> events = Collect(manager);
    // The three mouse events are queued first and take places 0 to 2, so the touches follow at 3.
    // The finger started at 0.2 and has followed the mouse to 0.3.
    const InputEvent& touches = events[3];
    ASSERT_EQ(touches.kind, InputEventType::Touches);
    ASSERT_EQ(touches.touchCount, 1);
    EXPECT_EQ(touches.touches[0].x, 0.3f);
    manager.MouseButtonUp(0, 0.3f, 0.3f);
    events = Collect(manager);
    // Here the only queued event is the button release at place 0, and the touches come next, now
    // without a finger.
    EXPECT_EQ(events[1].touchCount, 0);
}

TEST_F(InputManagerTest, RumbleAndMappingAreForwarded)
{
    m_backend.Plug(1);
    InputManager manager(kGameCapabilities, &m_backend);
    manager.SetKeyBindings({{ControllerButton::FaceRight, kInputManagerKeyA}});
    // The pad gets its input id 0 in this first collection, so the rumble call has to come after
    // it. The backend knows the same pad as 1.
    Collect(manager);
    manager.SetRumble(0, 0.25f, 0.0f);
    manager.SetKeyboardMappingEnabled(false);
    manager.KeyDown(kInputManagerKeyA);
    // A is still bound, but with mapping off it arrives as an ordinary key event instead of
    // "Pressed 4@8".
    EXPECT_EQ(Describe(Collect(manager)), Strings{"KeyDown 65"});
    EXPECT_EQ(m_backend.Find(1)->rumblesPlayed, std::vector<float>{0.25f});
}

} // namespace
