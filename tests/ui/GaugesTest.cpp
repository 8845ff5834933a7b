// Sliders, progress bars and scroll bars: slider navigation, drag with a
// margin, touch snapping, clamps, and the commands of all three.
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "UITestKit.h"
#include "core/NameHash.h"
#include "ui/widgets/ProgressBar.h"
#include "ui/widgets/ScrollBar.h"
#include "ui/widgets/Slider.h"

namespace
{

using namespace uitest;
using formats::UIElementDesc;
using formats::UIType;

// Key codes that step a focused slider down and up.
constexpr int32_t kGaugesLeft = 37;
constexpr int32_t kRight = 39;

// A focused 300 x 50 slider at (100, 200).
struct SliderWorld
{
    // Loads the slider from a screen description, as a real screen would, so value, step, margin,
    // caption and cue come through the loader. A width of 0 is allowed and is used for the
    // degenerate case.
    explicit SliderWorld(float value = 0.5f, float step = 0.05f, float margin = 0.0f,
                         int32_t width = 300)
    {
        UIElementDesc desc =
            formats::MakeUIElement(UIType::Slider, 1, "Slider", 100, 200, width, 50);
        desc.slider.value = value;
        desc.slider.step = step;
        desc.slider.margin = margin;
        desc.slider.captionId = kTextTitle;
        desc.slider.changeCue = "event:/ui/tick";
        slider = kit.Load<Slider>(desc);
        slider->SetFocused(true);
        float depth = 0.0f;
        // The layout pass places the slider, so pointer and touch input can be sent before any
        // frame has run.
        slider->UpdateHierarchy(0.0f, kAspect, 1.0f, depth);
    }
    InputRun Key(int32_t key) { return Feed(*slider, KeyEvent(InputEventType::KeyDown, key)); }
    // localX counts from the slider's left edge at 100. The height 225 is the middle of its span
    // from 200 to 250, so only x decides whether the pointer hits.
    InputRun Pointer(int32_t kind, float localX, int32_t button = 0)
    {
        return Feed(*slider, PointerEvent(kind, 100.0f + localX, 225.0f, button));
    }
    // Sends a list with one finger. isNew marks the finger as landing in this event, which the
    // slider requires before it follows it.
    InputRun Touch(int32_t id, float localX, bool isNew, float localY = 25.0f)
    {
        return Feed(*slider, TouchEvent({{id, 100.0f + localX, 200.0f + localY, isNew}}));
    }

    // Declared before the slider, so the slider is destroyed first.
    UIKit kit;
    std::unique_ptr<Slider> slider;
};

TEST(SliderInput, NavigationStepsClampsAndAlwaysReportsAndPlaysItsCue)
{
    SliderWorld w(0.5f, 0.3f);
    std::vector<float> values;
    // From 0.5 in steps of 0.3 the values are 0.8, then 1.1 clamped to 1, then 1 again. The third
    // press changes nothing but still raises its event.
    for (int i = 0; i < 3; ++i)
    {
        const InputRun run = w.Key(kRight);
        EXPECT_TRUE(run.consumed);
        EXPECT_EQ(run.Types(), std::vector<UIEventType>{UIEventType::ValueChanged});
        values.push_back(w.slider->GetValue());
    }
    EXPECT_NEAR(values[0], 0.8f, 1e-6);
    EXPECT_FLOAT_EQ(values[1], 1.0f);
    EXPECT_FLOAT_EQ(values[2], 1.0f);

    // The same at the lower end: the value stays 0, yet the press is consumed, reported and heard.
    SliderWorld zero(0.0f);
    const InputRun left = zero.Key(kGaugesLeft);
    EXPECT_TRUE(left.consumed);
    EXPECT_FLOAT_EQ(zero.slider->GetValue(), 0.0f);
    EXPECT_EQ(left.Types(), std::vector<UIEventType>{UIEventType::ValueChanged});
    // The cue is not sent with the key press; it waits for the next frame's commands.
    const auto cues = zero.kit.Frame(*zero.slider).All<SpawnOneOff2DCueMessage>();
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_EQ(std::get<1>(cues[0]), HashNameNoCase("event:/ui/tick"));

    // Unfocused, navigation passes by.
    zero.slider->SetFocused(false);
    EXPECT_FALSE(zero.Key(kRight).consumed);
    EXPECT_FLOAT_EQ(zero.slider->GetValue(), 0.0f);
}

TEST(SliderInput, DraggingUsesTheWidthLessTheMarginsAndOnlyTheFirstButton)
{
    // Margins of 20 on both sides leave 260 of the 300 units to drag over.
    SliderWorld w(0.5f, 0.05f, 20.0f);
    // A press with another button, or outside, starts nothing.
    EXPECT_FALSE(w.Pointer(InputEventType::MouseButtonDown, 150.0f, 1).consumed);
    // x 200 is within the slider, but y 300 lies below its bottom edge at 250.
    EXPECT_FALSE(Feed(*w.slider, PointerEvent(InputEventType::MouseButtonDown, 200, 300)).consumed);
    EXPECT_FALSE(w.slider->IsDragging());

    InputRun press = w.Pointer(InputEventType::MouseButtonDown, 20.0f + 65.0f);
    EXPECT_TRUE(press.consumed);
    EXPECT_TRUE(w.slider->IsDragging());
    EXPECT_FLOAT_EQ(w.slider->GetValue(), 0.25f); // 65 of the 260 usable units
    EXPECT_EQ(press.Types(), std::vector<UIEventType>{UIEventType::ValueChanged});

    struct Move
    {
        float localX;
        float value;
    };
    // 150 is 130 units past the margin, and 130 / 260 is 0.5. The other two lie beyond the ends
    // and clamp to 0 and 1, since a drag goes on outside the slider.
    for (const Move m : {Move{150.0f, 0.5f}, Move{-80.0f, 0.0f}, Move{900.0f, 1.0f}})
    {
        const InputRun run = w.Pointer(InputEventType::MouseMove, m.localX);
        EXPECT_TRUE(run.consumed);
        EXPECT_FLOAT_EQ(w.slider->GetValue(), m.value);
    }
    // Unfocused meanwhile, the drag still holds the moves.
    w.slider->SetFocused(false);
    EXPECT_TRUE(w.Pointer(InputEventType::MouseMove, 150.0f).consumed);
    w.slider->SetFocused(true);
    // The second button's release does not end it; the first's does.
    EXPECT_FALSE(w.Pointer(InputEventType::MouseButtonUp, 150.0f, 1).consumed);
    EXPECT_TRUE(w.slider->IsDragging());
    // The release counts even at 500, beyond the right edge at 300, because the drag holds the
    // pointer.
    EXPECT_TRUE(w.Pointer(InputEventType::MouseButtonUp, 500.0f).consumed);
    EXPECT_FALSE(w.slider->IsDragging());
    EXPECT_FALSE(w.Pointer(InputEventType::MouseMove, 10.0f).consumed);
    // Drags set no cue.
    EXPECT_EQ(w.kit.Frame(*w.slider).Count("SpawnOneOff2DCueMessage"), 0);

    // A margin of half the width leaves nothing to drag over.
    SliderWorld wide(0.5f, 0.05f, 150.0f);
    // 300 less twice 150 is 0 usable units, so no value can be worked out from the position. The
    // press is still consumed, but the value stays and no event is raised.
    const InputRun run = wide.Pointer(InputEventType::MouseButtonDown, 10.0f);
    EXPECT_TRUE(run.consumed);
    EXPECT_TRUE(run.events.empty());
    EXPECT_FLOAT_EQ(wide.slider->GetValue(), 0.5f);
    EXPECT_TRUE(wide.Key(kRight).consumed); // navigation still works
}

TEST(SliderInput, FingersSnapToTheStepAndNeverConsume)
{
    struct Case
    {
        float localX;
        float value;
    };
    // Step 0.3 on a 300-unit slider: 0, 0.3, 0.6, 0.9.
    const Case cases[] = {{10.0f, 0.0f},  {40.0f, 0.0f},  {50.0f, 0.3f},
                          {100.0f, 0.3f}, {185.0f, 0.6f}, {300.0f, 0.9f}};
    // The position is rounded to the nearest step: 40 / 300 is 0.13, nearer 0 than 0.3, while 50 /
    // 300 is 0.17 and goes to 0.3. The far end gives 0.9, as the next step would pass 1.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.localX);
        // A new slider for each case starts at 0.5, which is not a multiple of 0.3, so every case
        // changes the value and raises exactly one event.
        SliderWorld w(0.5f, 0.3f);
        const InputRun run = w.Touch(3, c.localX, true);
        EXPECT_FALSE(run.consumed);
        EXPECT_NEAR(w.slider->GetValue(), c.value, 1e-6);
        EXPECT_EQ(run.events.size(), 1u);
        EXPECT_EQ(w.slider->GetTouchId(), 3);
    }

    SliderWorld w(0.5f, 0.3f);
    w.Touch(3, 185.0f, true);
    // The same snapped value raises nothing; outside the slider the finger
    // keeps steering (clamped); the margin is not used.
    EXPECT_TRUE(w.Touch(3, 190.0f, false).events.empty());
    // Both coordinates are outside: x clamps to the right end and so to 0.9, and y is ignored once
    // the finger is tracked.
    w.Touch(3, 500.0f, false, 400.0f);
    EXPECT_NEAR(w.slider->GetValue(), 0.9f, 1e-6);
    w.Touch(3, -50.0f, false);
    EXPECT_FLOAT_EQ(w.slider->GetValue(), 0.0f);
    // An empty list means the finger was lifted; a touch id of 0 stands for no tracked finger.
    Feed(*w.slider, TouchEvent({}));
    EXPECT_EQ(w.slider->GetTouchId(), 0);
    // A finger that does not land on it is not tracked.
    w.Touch(4, 100.0f, false);
    EXPECT_EQ(w.slider->GetTouchId(), 0);
    // Fingers work on an unfocused slider, not on a disabled one.
    w.slider->SetFocused(false);
    // The value was left at 0 above, so reaching 0.3 shows that this touch was taken without
    // focus.
    w.Touch(5, 100.0f, true);
    EXPECT_NEAR(w.slider->GetValue(), 0.3f, 1e-6);
}

// The position is divided by the width, so a width of 0 must be refused before the division. The
// finger is not tracked and the value stays.
TEST(SliderInput, ASliderOfNoWidthTakesNoFingerPosition)
{
    SliderWorld w(0.5f, 0.3f, 0.0f, 0);
    const InputRun run = w.Touch(3, 0.0f, true);
    EXPECT_TRUE(run.events.empty());
    EXPECT_FLOAT_EQ(w.slider->GetValue(), 0.5f);
    EXPECT_EQ(w.slider->GetTouchId(), 0);
}

TEST(SliderValues, SettersClamp)
{
    struct Case
    {
        float in;
        float value;
        float step;
    };
    // Values are held to 0 to 1 and steps to 0.01 to 1, so 0.005 is kept as a value but raised as
    // a step. NaN fails every comparison, so the setters must catch it explicitly; it ends at the
    // lower bound.
    const Case cases[] = {{0.5f, 0.5f, 0.5f},  {-1.0f, 0.0f, 0.01f}, {2.0f, 1.0f, 1.0f},
                          {0.0f, 0.0f, 0.01f}, {NAN, 0.0f, 0.01f},   {0.005f, 0.005f, 0.01f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.in);
        Slider slider;
        slider.SetValue(c.in);
        slider.SetStep(c.in);
        EXPECT_FLOAT_EQ(slider.GetValue(), c.value);
        EXPECT_FLOAT_EQ(slider.GetStep(), c.step);
        ProgressBar bar;
        bar.SetValue(c.in);
        EXPECT_FLOAT_EQ(bar.GetValue(), c.value);
    }
}

TEST(SliderCommands, SpawnSyncCaptionCueAndCopy)
{
    SliderWorld w(0.25f);
    SentCommands spawn = w.kit.Frame(*w.slider);
    // The first frame both creates the slider and sends its current state, so a spawn is followed
    // by an update at once.
    EXPECT_EQ(spawn.Sequence(), "SpawnSlider UpdateSlider UpdatePriority");
    const auto s = spawn.Only<SpawnSliderMessage>();
    EXPECT_EQ(std::get<1>(s).str(), "Title");
    EXPECT_FLOAT_EQ(std::get<2>(s), 0.25f);
    EXPECT_TRUE(std::get<7>(s)); // focused

    w.Key(kRight);
    w.slider->SetText("Music");
    SentCommands sync = w.kit.Frame(*w.slider);
    // The cue comes before the update, and the caption is sent because it changed. The next frame,
    // with no change, has neither.
    EXPECT_EQ(sync.Sequence(), "SpawnOneOff2DCue UpdateSlider UpdatePriority UpdateSliderText");
    EXPECT_FLOAT_EQ(std::get<1>(sync.Only<UpdateSliderMessage>()), 0.3f);
    EXPECT_EQ(std::get<1>(sync.Only<UpdateSliderTextMessage>()).str(), "Music");
    EXPECT_EQ(w.kit.Frame(*w.slider).Sequence(), "UpdateSlider UpdatePriority");

    // A change made while hidden plays its cue when the slider returns.
    w.Key(kRight);
    // Hidden before a frame could send the cue, which therefore stays pending through the removal
    // and follows the new spawn.
    w.slider->SetVisible(false);
    EXPECT_EQ(w.kit.Frame(*w.slider).Sequence(), "RemoveSlider");
    w.slider->SetVisible(true);
    EXPECT_EQ(w.kit.Frame(*w.slider).Sequence(),
              "SpawnSlider SpawnOneOff2DCue UpdateSlider UpdatePriority");

    std::unique_ptr<UIElement> copy = w.slider->Clone();
    // The cast to a reference throws if the copy is not a Slider, so the test fails there rather
    // than on a null pointer.
    Slider& c = dynamic_cast<Slider&>(*copy);
    EXPECT_FLOAT_EQ(c.GetMargin(), w.slider->GetMargin());
    EXPECT_FLOAT_EQ(c.GetValue(), w.slider->GetValue());
    EXPECT_EQ(c.GetText(), "Music");
    EXPECT_EQ(c.GetChangeCue(), HashNameNoCase("event:/ui/tick"));
    w.kit.Despawn(*w.slider);
}

TEST(GaugeCommands, ProgressAndScrollBarsMirrorTheirValues)
{
    UIKit kit;
    std::unique_ptr<ProgressBar> bar =
        kit.Load<ProgressBar>(formats::MakeUIElement(UIType::ProgressBar, 1, "ProgressBar"));
    // Set before the first frame, so the style travels in the spawn message itself.
    bar->SetStyle(2);
    SentCommands spawn = kit.Frame(*bar);
    EXPECT_EQ(spawn.Sequence(), "SpawnProgressBar UpdateProgressBar UpdatePriority");
    // The description sets no value, so 0.5 is what a bar has by default.
    EXPECT_FLOAT_EQ(std::get<1>(spawn.Only<SpawnProgressBarMessage>()), 0.5f);
    EXPECT_EQ(std::get<8>(spawn.Only<SpawnProgressBarMessage>()), 2);
    bar->SetValue(0.75f);
    EXPECT_FLOAT_EQ(std::get<1>(kit.Frame(*bar).Only<UpdateProgressBarMessage>()), 0.75f);
    EXPECT_EQ(kit.Despawn(*bar).Sequence(), "RemoveProgressBar");
    // A progress bar takes no input, so the key is left for others.
    EXPECT_FALSE(Feed(*bar, KeyEvent(InputEventType::KeyDown, 13)).consumed);

    UIElementDesc desc = formats::MakeUIElement(UIType::ScrollBar, 2, "ScrollBar");
    desc.horizontalBar = true;
    std::unique_ptr<ScrollBar> scroll = kit.Load<ScrollBar>(desc);
    // The two bounds appear in the spawn message in the order given here, after the flag for a
    // horizontal bar.
    scroll->SetRange(0.25f, 0.5f);
    SentCommands scrollSpawn = kit.Frame(*scroll);
    EXPECT_EQ(scrollSpawn.Sequence(), "SpawnScrollBar UpdateScrollBar UpdatePriority");
    const auto s = scrollSpawn.Only<SpawnScrollBarMessage>();
    EXPECT_TRUE(std::get<5>(s));
    EXPECT_FLOAT_EQ(std::get<6>(s), 0.25f);
    EXPECT_FLOAT_EQ(std::get<7>(s), 0.5f);
    EXPECT_EQ(kit.Despawn(*scroll).Sequence(), "RemoveScrollBar");
    // The direction comes only from the description, so this shows that Clone() carries it over.
    EXPECT_TRUE(dynamic_cast<ScrollBar&>(*scroll->Clone()).IsHorizontal());
}

} // namespace
