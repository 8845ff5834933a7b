#include "app/input/KeyboardDevice.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "InputEventMatchers.h"
#include "support/TestClock.h"

using fjtest::Describe;
using Strings = std::vector<std::string>;

namespace
{
constexpr int32_t kKeyA = 65;
constexpr int32_t kKeyJ = 74;
constexpr int32_t kKeyL = 76;
constexpr int32_t kKeyT = 84;
constexpr int32_t kKeyZ = 90;

class KeyboardDeviceTest : public testing::Test
{
protected:
    KeyboardDeviceTest()
    {
        m_keyboard.SetBindings(kKeyboardInputId, {{ControllerButton::FaceRight, kKeyA},
                                                  {ControllerButton::LeftTrigger, kKeyT},
                                                  {ControllerButton::LeftStickLeft, kKeyJ},
                                                  {ControllerButton::LeftStickRight, kKeyL}});
        Collect(0.0); // the announcement
    }

    Strings Collect(double seconds)
    {
        m_clock.AdvanceSeconds(seconds);
        std::vector<InputEvent> events;
        m_keyboard.Update(events);
        return Describe(events);
    }

    fjtest::TestClock m_clock;
    KeyboardDevice m_keyboard;
};

TEST(KeyboardDeviceAnnounceTest, AnnouncesItselfOnceAsInputIdEight)
{
    fjtest::TestClock clock;
    KeyboardDevice keyboard;
    std::vector<InputEvent> events;
    keyboard.Update(events);
    EXPECT_EQ(Describe(events), Strings{"Added @8"});
    events.clear();
    keyboard.Update(events);
    EXPECT_TRUE(events.empty());
}

TEST_F(KeyboardDeviceTest, HeldKeyRepeatsAfterThreeTenthsThenEveryTenth)
{
    ASSERT_TRUE(m_keyboard.PressKey(kKeyA));
    EXPECT_EQ(Collect(0.0625), Strings{"Pressed 4@8"});
    // Held: 0.0625 s per collection. The first repeat comes at the first
    // collection past 0.3 s (the fifth: 0.3125 s), then one each time a
    // further 0.1 s has passed (every second collection).
    std::vector<int> repeatsAt;
    for (int collection = 1; collection <= 9; ++collection)
    {
        const Strings events = Collect(0.0625);
        if (!events.empty())
        {
            EXPECT_EQ(events, Strings{"Repeat 4@8"});
            repeatsAt.push_back(collection);
        }
    }
    EXPECT_EQ(repeatsAt, (std::vector<int>{5, 7, 9}));
    ASSERT_TRUE(m_keyboard.ReleaseKey(kKeyA));
    EXPECT_EQ(Collect(0.0625), Strings{"Released 4@8"});
    EXPECT_TRUE(Collect(1.0).empty());
}

TEST_F(KeyboardDeviceTest, CollectionGapCountsAsOneTenth)
{
    m_keyboard.PressKey(kKeyA);
    EXPECT_EQ(Collect(0.01), Strings{"Pressed 4@8"});
    // Unclamped, a five-second stall would repeat at once; clamped it is
    // 0.1 s, so the first repeat still needs more than three collections and
    // no collection ever repeats twice.
    EXPECT_TRUE(Collect(5.0).empty());
    EXPECT_TRUE(Collect(5.0).empty());
    int repeats = 0;
    for (int collection = 0; collection < 10; ++collection)
    {
        const Strings events = Collect(5.0);
        EXPECT_LE(events.size(), 1u);
        repeats += static_cast<int>(events.size());
    }
    EXPECT_GE(repeats, 4);
}

TEST_F(KeyboardDeviceTest, StickKeysMakeADigitalStick)
{
    m_keyboard.PressKey(kKeyJ);
    EXPECT_EQ(Collect(0.016), (Strings{"Pressed 21@8", "Analog@8(-1,0,0,0,0,0)"}));
    m_keyboard.ReleaseKey(kKeyJ);
    EXPECT_EQ(Collect(0.016), (Strings{"Released 21@8", "Analog@8(0,0,0,0,0,0)"}));

    // Both directions at once cancel out: no change of x, no analog event.
    m_keyboard.PressKey(kKeyJ);
    m_keyboard.PressKey(kKeyL);
    EXPECT_EQ(Collect(0.016), (Strings{"Pressed 21@8", "Pressed 22@8"}));

    m_keyboard.PressKey(kKeyT);
    EXPECT_EQ(Collect(0.016), (Strings{"Pressed 13@8", "Analog@8(0,0,0,0,1,0)"}));
}

TEST_F(KeyboardDeviceTest, FixedKeysWinOverBindings)
{
    KeyboardDevice keyboard;
    keyboard.SetBindings(kKeyboardInputId,
                         {{ControllerButton::FaceRight, KeyboardDevice::kKeySpace},
                          {ControllerButton::FaceLeft, KeyboardDevice::kKeyLeft}});
    struct Case
    {
        int32_t key;
        const char* pressed;
    };
    const Case cases[] = {
        {KeyboardDevice::kKeySpace, "Pressed 3@8"},  {KeyboardDevice::kKeyEnter, "Pressed 3@8"},
        {KeyboardDevice::kKeyEscape, "Pressed 9@8"}, {KeyboardDevice::kKeyUp, "Pressed 15@8"},
        {KeyboardDevice::kKeyRight, "Pressed 16@8"}, {KeyboardDevice::kKeyDown, "Pressed 17@8"},
        {KeyboardDevice::kKeyLeft, "Pressed 18@8"},
    };
    std::vector<InputEvent> events;
    keyboard.Update(events); // the announcement
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(keyboard.PressKey(c.key));
        events.clear();
        keyboard.Update(events);
        // Arrow keys drive the D-pad, never the stick: no analog event.
        EXPECT_EQ(Describe(events), Strings{c.pressed});
        keyboard.ReleaseKey(c.key);
        keyboard.Update(events);
    }
}

TEST_F(KeyboardDeviceTest, UnboundKeysAreNotTakenAndReservedButtonsStaySilent)
{
    EXPECT_FALSE(m_keyboard.PressKey(kKeyZ));
    m_keyboard.SetBindings(kKeyboardInputId, {{ControllerButton::Reserved1, kKeyZ}});
    EXPECT_TRUE(m_keyboard.PressKey(kKeyZ));
    EXPECT_TRUE(Collect(0.5).empty());
    // Button numbers beyond the 27 are refused rather than written past the
    // device's buttons.
    m_keyboard.SetBindings(kKeyboardInputId, {{-1, kKeyA}, {ControllerButton::Count, kKeyZ}});
    EXPECT_FALSE(m_keyboard.PressKey(kKeyA));
    EXPECT_FALSE(m_keyboard.ReleaseKey(kKeyZ));
}

TEST_F(KeyboardDeviceTest, SharedKeyGoesToTheHigherButton)
{
    m_keyboard.SetBindings(
        kKeyboardInputId, {{ControllerButton::FaceRight, kKeyA}, {ControllerButton::Start, kKeyA}});
    m_keyboard.PressKey(kKeyA);
    EXPECT_EQ(Collect(0.016), Strings{"Pressed 10@8"});
}

TEST_F(KeyboardDeviceTest, TurningMappingOffReleasesSilently)
{
    m_keyboard.PressKey(kKeyJ);
    Collect(0.016);
    m_keyboard.SetMappingEnabled(false);
    // No release event; the stick returns to rest with one analog event.
    EXPECT_EQ(Collect(0.016), Strings{"Analog@8(0,0,0,0,0,0)"});
    EXPECT_FALSE(m_keyboard.PressKey(kKeyJ));
    EXPECT_FALSE(m_keyboard.PressKey(KeyboardDevice::kKeySpace));
    EXPECT_TRUE(Collect(0.016).empty());

    m_keyboard.SetMappingEnabled(true);
    EXPECT_TRUE(m_keyboard.PressKey(kKeyJ));
}

TEST_F(KeyboardDeviceTest, RebindingReleasesSilentlyAndClearsTriggers)
{
    m_keyboard.PressKey(kKeyA);
    m_keyboard.PressKey(kKeyT);
    Collect(0.016);
    m_keyboard.SetBindings(kKeyboardInputId, {{ControllerButton::FaceUp, kKeyA}});
    // The trigger's last value was reset with the bindings, so its return to
    // 0 is no change.
    EXPECT_TRUE(Collect(0.016).empty());
    m_keyboard.PressKey(kKeyA);
    EXPECT_EQ(Collect(0.016), Strings{"Pressed 6@8"});
}

} // namespace
