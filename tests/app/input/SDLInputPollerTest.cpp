#include "app/input/SDLInputPoller.h"

#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "InputEventMatchers.h"
#include "ScriptedGamepadBackend.h"
#include "support/TestClock.h"

using fjtest::Describe;
using Strings = std::vector<std::string>;

namespace
{

class SDLInputPollerTest : public testing::Test
{
protected:
    Strings Poll(double seconds = 0.016)
    {
        m_clock.AdvanceSeconds(seconds);
        std::vector<InputEvent> events;
        m_poller.Poll(events);
        return Describe(events);
    }

    // Plugs pads in and polls once so they are open.
    void Connect(std::initializer_list<int32_t> instanceIds)
    {
        for (int32_t id : instanceIds)
        {
            m_backend.Plug(id);
        }
        m_poller.RequestRescan();
        Poll();
    }

    fjtest::TestClock m_clock;
    fjtest::ScriptedGamepadBackend m_backend;
    SDLInputPoller m_poller{nullptr, &m_backend};
};

TEST_F(SDLInputPollerTest, PadsTakeTheLowestFreeInputIdAndReuseFreedOnes)
{
    m_backend.Plug(100);
    EXPECT_EQ(Poll(), Strings{"Added @0"}); // the first poll scans unasked
    m_backend.Plug(101);
    EXPECT_TRUE(Poll().empty()); // no rescan requested yet
    m_poller.RequestRescan();
    EXPECT_EQ(Poll(), Strings{"Added @1"});

    m_backend.Unplug(100);
    EXPECT_EQ(Poll(), Strings{"Removed @0"}); // removal needs no rescan
    m_backend.Plug(102);
    m_poller.RequestRescan();
    EXPECT_EQ(Poll(), Strings{"Added @0"});
    EXPECT_EQ(m_poller.GetPadCount(), 2u);
}

TEST_F(SDLInputPollerTest, PadsNeverTakeTheKeyboardsInputId)
{
    for (int32_t id = 0; id < 10; ++id)
    {
        m_backend.Plug(200 + id);
    }
    EXPECT_EQ(Poll(), (Strings{"Added @0", "Added @1", "Added @2", "Added @3", "Added @4",
                               "Added @5", "Added @6", "Added @7", "Added @9", "Added @10"}));
    m_backend.Unplug(203);
    Poll();
    EXPECT_EQ(m_poller.NextFreeInputID(), 3);
}

TEST_F(SDLInputPollerTest, RescansSkipOpenPadsAndDevicesThatAreNoPads)
{
    Connect({1});
    fjtest::ScriptedPad& joystick = m_backend.Plug(2);
    joystick.gameController = false;
    fjtest::ScriptedPad& broken = m_backend.Plug(3);
    broken.opens = false;
    fjtest::ScriptedPad& quiet = m_backend.Plug(4);
    quiet.rumbles = false;
    m_poller.RequestRescan();
    EXPECT_EQ(Poll(), Strings{"Added @1"});

    // Every probe handle is closed again; the open pad keeps its controller
    // and haptic, the pad without rumble its controller only.
    EXPECT_EQ(m_backend.Find(1)->joysticksOpen, 0);
    EXPECT_EQ(m_backend.Find(1)->controllersOpen, 1);
    EXPECT_EQ(m_backend.Find(1)->hapticsOpen, 1);
    EXPECT_EQ(quiet.joysticksOpen, 0);
    EXPECT_EQ(quiet.hapticsOpen, 0);
    EXPECT_EQ(quiet.controllersOpen, 1);

    m_backend.Unplug(1);
    m_backend.Unplug(4);
    Poll();
    EXPECT_EQ(m_backend.OpenHandles(), 0);
}

TEST_F(SDLInputPollerTest, DigitalButtonsFollowTheSharedRepeatTiming)
{
    Connect({1});
    fjtest::ScriptedPad& pad = *m_backend.Find(1);
    pad.buttons[SDL_CONTROLLER_BUTTON_A] = true;
    pad.buttons[SDL_CONTROLLER_BUTTON_DPAD_RIGHT] = true;
    pad.buttons[SDL_CONTROLLER_BUTTON_DPAD_LEFT] = true;
    // D-pad right is read last.
    EXPECT_EQ(Poll(), (Strings{"Pressed 3@0", "Pressed 18@0", "Pressed 16@0"}));
    pad.buttons[SDL_CONTROLLER_BUTTON_DPAD_RIGHT] = false;
    pad.buttons[SDL_CONTROLLER_BUTTON_DPAD_LEFT] = false;
    EXPECT_EQ(Poll(0.125), (Strings{"Released 18@0", "Released 16@0"}));
    EXPECT_TRUE(Poll(0.0625).empty());
    // The pad's interval is not clamped: a long gap repeats at once.
    EXPECT_EQ(Poll(3.0), Strings{"Repeat 3@0"});
    EXPECT_EQ(Poll(0.125), Strings{"Repeat 3@0"});
}

TEST_F(SDLInputPollerTest, StickAndTriggerThresholdsAreStrict)
{
    Connect({1});
    fjtest::ScriptedPad& pad = *m_backend.Find(1);
    struct Step
    {
        int axis;
        int16_t raw;
        Strings expected;
    };
    // 16384 raw is exactly 0.5 on the left stick and the triggers.
    const Step steps[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, -16384, {"Analog@0(-0.5,0,0,0,0,0)"}},
        {SDL_CONTROLLER_AXIS_LEFTX, -16385, {"Pressed 21@0", "Analog@0(-0.500031,0,0,0,0,0)"}},
        // Resting on the threshold on the way back keeps the button held...
        {SDL_CONTROLLER_AXIS_LEFTX, -16384, {"Analog@0(-0.5,0,0,0,0,0)"}},
        // ...and the release follows once the stick moves on.
        {SDL_CONTROLLER_AXIS_LEFTX, -8000, {"Released 21@0", "Analog@0(-0.244141,0,0,0,0,0)"}},
        {SDL_CONTROLLER_AXIS_LEFTX, 0, {"Analog@0(0,0,0,0,0,0)"}},
        // Up on the stick is negative raw y: up is positive here.
        {SDL_CONTROLLER_AXIS_LEFTY, -32768, {"Pressed 19@0", "Analog@0(0,1,0,0,0,0)"}},
        {SDL_CONTROLLER_AXIS_LEFTY, 0, {"Released 19@0", "Analog@0(0,0,0,0,0,0)"}},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 16384, {"Analog@0(0,0,0,0,0.5,0)"}},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 16385, {"Pressed 13@0", "Analog@0(0,0,0,0,0.500031,0)"}},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0, {"Released 13@0", "Analog@0(0,0,0,0,0,0)"}},
        // The right stick drops its first 8689 raw units.
        {SDL_CONTROLLER_AXIS_RIGHTX, 8689, {}},
        {SDL_CONTROLLER_AXIS_RIGHTX, 32767, {"Pressed 26@0", "Analog@0(0,0,0.999958,0,0,0)"}},
        {SDL_CONTROLLER_AXIS_RIGHTX, -8000, {"Released 26@0", "Analog@0(0,0,0,0,0,0)"}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.raw);
        pad.axes[static_cast<size_t>(step.axis)] = step.raw;
        EXPECT_EQ(Poll(), step.expected);
    }
}

TEST_F(SDLInputPollerTest, AStickOnTheThresholdNeitherRepeatsNorAgesItsTimer)
{
    Connect({1});
    fjtest::ScriptedPad& pad = *m_backend.Find(1);
    pad.axes[SDL_CONTROLLER_AXIS_LEFTX] = -20000;
    Poll();
    pad.axes[SDL_CONTROLLER_AXIS_LEFTX] = -16384;
    Poll(); // the analog change
    EXPECT_TRUE(Poll(5.0).empty());
    // Off the threshold again the button resumes its timer where it was:
    // 0.3 s had not yet passed while counted.
    pad.axes[SDL_CONTROLLER_AXIS_LEFTX] = -20000;
    EXPECT_EQ(Poll(0.25), Strings{"Analog@0(-0.610352,0,0,0,0,0)"});
    EXPECT_EQ(Poll(0.0625), Strings{"Repeat 21@0"});
}

TEST_F(SDLInputPollerTest, RumbleFollowsTheLargerStrengthAsBothDecay)
{
    Connect({1});
    m_poller.SetRumble(0, 0.5f, 1.0f);
    m_poller.SetRumble(5, 1.0f, 1.0f); // no such pad: nothing happens
    for (int i = 0; i < 6; ++i)
    {
        Poll(0.25);
    }
    EXPECT_EQ(m_backend.Find(1)->rumblesPlayed, (std::vector<float>{1.0f, 0.75f, 0.5f, 0.25f}));
    EXPECT_EQ(m_backend.lastRumbleMilliseconds, 500u);

    // Strengths above 1 are kept but played clamped.
    m_poller.SetRumble(0, 3.0f, 0.0f);
    Poll(0.25);
    EXPECT_EQ(m_backend.Find(1)->rumblesPlayed.back(), 1.0f);
}

TEST_F(SDLInputPollerTest, RumbleOnAPadWithoutHapticsOnlyDecays)
{
    m_backend.Plug(1).hasHaptic = false;
    Poll();
    m_poller.SetRumble(0, 1.0f, 1.0f);
    Poll(0.5);
    Poll(0.5);
    EXPECT_TRUE(m_backend.Find(1)->rumblesPlayed.empty());
}

} // namespace
