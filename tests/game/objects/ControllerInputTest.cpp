#include "game/objects/ControllerInput.h"

#include <vector>

#include <gtest/gtest.h>

#include "app/input/InputEvent.h"

namespace
{

constexpr int32_t kA = ControllerButton::FaceDown;
constexpr int32_t kB = ControllerButton::FaceRight;

struct StickCase
{
    Vector2 raw;
    Vector2 expected;
};

TEST(ControllerInputTest, DeadZonePerAxis)
{
    const StickCase cases[] = {
        {{0.5f, 0.45f}, {0.0f, 0.0f}},    // exactly at the edges: both drop
        {{0.51f, 0.0f}, {0.51f, 0.0f}},   // x beyond its zone
        {{0.0f, 0.46f}, {0.0f, 0.46f}},   // y beyond its (smaller) zone
        {{0.49f, 0.9f}, {0.0f, 0.9f}},    // axes independent
        {{-0.7f, -0.44f}, {-0.7f, 0.0f}}, // negative side alike
    };
    for (const StickCase& c : cases)
    {
        ControllerInput input;
        input.SetStick(c.raw);
        EXPECT_EQ(input.GetLeftStick(), c.expected) << c.raw.x << ", " << c.raw.y;
        EXPECT_EQ(input.GetLeftStickRaw(), c.raw);
        EXPECT_EQ(input.GetMoveVector(true), c.expected);
        EXPECT_EQ(input.GetMoveVector(false), c.raw);
    }
}

struct LaneCase
{
    Vector2 raw;
    bool up;
    bool down;
};

TEST(ControllerInputTest, LaneChangeThresholdFollowsTheSidewaysStick)
{
    EXPECT_FLOAT_EQ(GetLaneChangeThresholdCurve().Evaluate(0.5f), 0.45f);
    const LaneCase cases[] = {
        {{1.0f, 0.45f}, true, false},   // fully sideways: threshold 0.4
        {{0.0f, 0.45f}, false, false},  // straight: threshold 0.5
        {{0.0f, 0.51f}, true, false},   // straight and beyond it
        {{-1.0f, -0.41f}, false, true}, // |x| counts, either side
        {{0.5f, -0.45f}, false, false}, // exactly at 0.45 is not beyond
        {{2.0f, 0.41f}, true, false},   // beyond the curve's keys it holds 0.4
    };
    for (const LaneCase& c : cases)
    {
        ControllerInput input;
        input.SetStick(c.raw);
        EXPECT_EQ(input.IsStickUp(), c.up) << c.raw.x << ", " << c.raw.y;
        EXPECT_EQ(input.IsStickDown(), c.down) << c.raw.x << ", " << c.raw.y;
    }
}

TEST(ControllerInputTest, HeldButtonRepeatsAfterTwoTenthsThenEveryTenth)
{
    ControllerInput input;
    input.SetButton(kA, true);
    std::vector<int> pressedSteps;
    // Step s reads what the previous Update left; the edge shows in step 0.
    for (int step = 0; step < 60; ++step)
    {
        if (input.WasPressed(kA))
        {
            pressedSteps.push_back(step);
        }
        EXPECT_EQ(input.IsPressedEdge(kA), step == 0);
        EXPECT_TRUE(input.IsDown(kA));
        input.Update();
    }
    // The repeat timer runs down 0.2 s (12 steps, the last landing at about
    // 0) and then 0.1 s (6 steps) at a time.
    ASSERT_GE(pressedSteps.size(), 4u);
    EXPECT_EQ(pressedSteps[0], 0);
    const int first = pressedSteps[1];
    EXPECT_GE(first, 12);
    EXPECT_LE(first, 13);
    for (size_t i = 2; i < pressedSteps.size(); ++i)
    {
        const int gap = pressedSteps[i] - pressedSteps[i - 1];
        EXPECT_GE(gap, 6) << i;
        EXPECT_LE(gap, 7) << i;
    }
    for (size_t i = 1; i < pressedSteps.size(); ++i)
    {
        EXPECT_FALSE(input.GetButton(kA).IsPressedEdge());
    }
}

TEST(ControllerInputTest, HoldTimeAndRecentPress)
{
    ControllerInput input;
    EXPECT_EQ(input.GetButton(kA).holdTime, ControllerInput::kReleasedHoldTime);
    input.SetButton(kA, true);
    EXPECT_TRUE(input.IsRecentlyPressed(kA));
    for (int i = 0; i < 5; ++i)
    {
        input.Update();
    }
    EXPECT_TRUE(input.IsRecentlyPressed(kA)); // 5/60 s < 0.1 s
    input.Update();
    input.Update();
    EXPECT_FALSE(input.IsRecentlyPressed(kA));
    input.SetButton(kA, false);
    EXPECT_TRUE(input.WasReleased(kA));
    EXPECT_EQ(input.GetButton(kA).holdTime, ControllerInput::kReleasedHoldTime);
    input.Update();
    EXPECT_FALSE(input.WasReleased(kA));
}

TEST(ControllerInputTest, SettingTheSameStateKeepsTheTimers)
{
    ControllerInput input;
    input.SetButton(kB, true);
    for (int i = 0; i < 8; ++i)
    {
        input.Update();
    }
    const ControllerInput::ButtonState before = input.GetButton(kB);
    // A repeat event from the device while held changes nothing.
    input.HandleInputEvent(InputEvent(InputEventType::ButtonRepeat, 0, kB));
    EXPECT_EQ(input.GetButton(kB).repeatTimer, before.repeatTimer);
    EXPECT_EQ(input.GetButton(kB).holdTime, before.holdTime);
}

TEST(ControllerInputTest, ReleaseAndPressBetweenUpdatesShowsNoEdge)
{
    ControllerInput input;
    input.SetButton(kA, true);
    input.Update();
    for (int i = 0; i < 3; ++i)
    {
        input.Update();
    }
    input.SetButton(kA, false);
    input.SetButton(kA, true);
    EXPECT_FALSE(input.IsPressedEdge(kA));
    EXPECT_FALSE(input.WasReleased(kA));
    EXPECT_EQ(input.GetButton(kA).holdTime, 0.0f);
}

// Quiet is what nobody steers: nothing held or just released, the stick at
// 0, no forced facing. A release is seen for one step (until the next
// Update) before the input is quiet again, and a d-pad let go clears the
// move vector.
TEST(ControllerInputTest, QuietUntilSteeredAndAgainOnceEverythingIsLetGo)
{
    ControllerInput input;
    EXPECT_TRUE(input.IsQuiet());
    input.Update();
    EXPECT_TRUE(input.IsQuiet());

    input.SetButton(ControllerButton::DPadRight, true);
    EXPECT_FALSE(input.IsQuiet());
    input.Update();
    EXPECT_EQ(input.GetMoveVector(true), Vector2(1.0f, 0.0f));
    input.SetButton(ControllerButton::DPadRight, false);
    EXPECT_FALSE(input.IsQuiet());
    EXPECT_TRUE(input.WasReleased(ControllerButton::DPadRight));
    input.Update();
    EXPECT_TRUE(input.IsQuiet());
    EXPECT_FALSE(input.WasReleased(ControllerButton::DPadRight));
    EXPECT_EQ(input.GetMoveVector(true), Vector2());
    // A press after a quiet stretch is an edge again.
    for (int i = 0; i < 5; ++i)
    {
        input.Update();
    }
    input.SetButton(kA, true);
    EXPECT_TRUE(input.IsPressedEdge(kA));
    input.Update();
    EXPECT_FALSE(input.IsPressedEdge(kA));
    input.Reset(true);
    EXPECT_TRUE(input.IsQuiet());

    input.SetStick({0.2f, 0.0f}); // inside the dead zone, but held
    EXPECT_FALSE(input.IsQuiet());
    input.SetStick({0.0f, 0.0f});
    input.SetFacing(1);
    EXPECT_FALSE(input.IsQuiet());
    input.SetFacing(0);
    EXPECT_TRUE(input.IsQuiet());
}

struct DPadCase
{
    std::vector<int32_t> held;
    Vector2 stick;
    Vector2 expected;
};

TEST(ControllerInputTest, DPadWinsOverTheStickUnlessItCancels)
{
    const Vector2 stick{0.9f, -0.8f};
    const DPadCase cases[] = {
        {{ControllerButton::DPadRight}, stick, {1, 0}},
        {{ControllerButton::DPadUp, ControllerButton::DPadLeft}, stick, {-1, 1}},
        {{ControllerButton::DPadLeft, ControllerButton::DPadRight, ControllerButton::DPadUp},
         stick,
         {0, 1}},
        {{ControllerButton::DPadLeft, ControllerButton::DPadRight, ControllerButton::DPadUp,
          ControllerButton::DPadDown},
         stick,
         stick},
        {{}, stick, stick},
    };
    for (const DPadCase& c : cases)
    {
        ControllerInput input;
        input.SetStick(c.stick);
        for (int32_t button : c.held)
        {
            input.SetButton(button, true);
        }
        // The vector is recomputed by Update.
        input.Update();
        EXPECT_EQ(input.GetMoveVector(true), c.expected) << c.held.size();
    }
}

TEST(ControllerInputTest, InputEventsAndResets)
{
    ControllerInput input;
    EXPECT_TRUE(input.HandleInputEvent(InputEvent(InputEventType::ButtonPressed, 0, kA)));
    EXPECT_TRUE(input.IsConfirmPressed());
    EXPECT_FALSE(input.IsBackPressed());
    EXPECT_TRUE(
        input.HandleInputEvent(InputEvent::Analog(0, 0.6f, 0.2f, -0.3f, 0.95f, 0.0f, 0.0f, 0)));
    EXPECT_EQ(input.GetLeftStick(), Vector2(0.6f, 0.0f));
    EXPECT_EQ(input.GetRightStick(true), Vector2(0.0f, 0.95f));
    EXPECT_EQ(input.GetRightStick(false), Vector2(-0.3f, 0.95f));
    EXPECT_FALSE(input.HandleInputEvent(InputEvent(InputEventType::KeyDown)));
    // Numbers outside 0-26 are ignored, not written past the array.
    input.SetButton(27, true);
    input.SetButton(-1, true);
    EXPECT_FALSE(input.IsDown(27));
    EXPECT_TRUE(input.HandleInputEvent(InputEvent(InputEventType::ButtonReleased, 0, kA)));
    EXPECT_FALSE(input.IsDown(kA));

    input.SetButton(ControllerButton::DPadDown, true);
    input.SetFacing(-1);
    input.ResetSticks();
    input.Update();
    EXPECT_EQ(input.GetFacing(), -1);
    EXPECT_EQ(input.GetDPadVector(), Vector2());
    EXPECT_FALSE(input.IsDown(ControllerButton::DPadDown));
    EXPECT_EQ(input.GetLeftStickRaw(), Vector2());

    input.SetButton(kB, true);
    input.Reset(false);
    EXPECT_EQ(input.GetFacing(), 0);
    EXPECT_TRUE(input.IsDown(kB)); // buttons kept
    input.Reset(true);
    EXPECT_FALSE(input.IsDown(kB));

    const ControllerInput& neutral = GetNeutralControllerInput();
    for (int32_t b = 0; b < ControllerInput::kButtonCount; ++b)
    {
        EXPECT_FALSE(neutral.IsDown(b));
    }
}

} // namespace
