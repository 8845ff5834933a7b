// Screens: show and hide transitions with reversal, focus settling,
// navigation (skipping hidden neighbours, bounded on cycles), the input
// order with exactly one InputReceived per input, pointer picking through
// the UI camera, and listeners.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "UITestKit.h"
#include "core/Hash.h"
#include "ui/elements/Panel.h"
#include "ui/widgets/Button.h"

namespace
{

using namespace uitest;
using formats::UIElementDesc;
using formats::UIScreenDesc;

constexpr int32_t kKeyEnter = 13;
constexpr int32_t kKeyDown = 40;
constexpr int32_t kKeyUp = 38;

// Three buttons in a column (ids 1, 2, 3, each the down neighbour of the one
// above), a label, and a panel holding a fourth button (id 5).
UIScreenDesc Menu(const char* showPreset = "FadeInFast")
{
    UIScreenDesc desc;
    std::vector<UIElementDesc> buttons;
    for (int32_t id = 1; id <= 3; ++id)
    {
        UIElementDesc b = formats::MakeUIButton(id, "Button" + std::to_string(id), kTextPlay, 800,
                                                200 * id, 300, 100);
        b.selectable.up = id > 1 ? id - 1 : -1;
        b.selectable.down = id < 3 ? id + 1 : -1;
        b.sets[0].presets = {showPreset};
        b.sets[1].presets = {showPreset};
        buttons.push_back(b);
    }
    desc.elements = buttons;
    desc.elements.push_back(formats::MakeUILabel(4, "LabelTitle", kTextTitle, 0, 0, 400, 80));
    UIElementDesc side = formats::MakeUIPanel(
        6, "PanelSide", {formats::MakeUIButton(5, "ButtonSide", kTextBack, 0, 0, 200, 100)}, 1500,
        200, 300, 300);
    desc.elements.push_back(side);
    return desc;
}

struct ScreenWorld
{
    explicit ScreenWorld(const UIScreenDesc& desc = Menu())
    {
        screen = kit.LoadScreen(desc);
        screen->SetIndex(7);
        screen->AddListener(&listener);
    }
    Button* ButtonOf(int32_t id) { return dynamic_cast<Button*>(screen->FindById(id)); }
    // Updates (and syncs) until the transition is over or `steps` run out.
    int Settle(int steps = 200)
    {
        int run = 0;
        while ((screen->GetState() == UIScreenState::Showing ||
                screen->GetState() == UIScreenState::Hiding) &&
               run < steps)
        {
            kit.Frame(*screen);
            ++run;
        }
        return run;
    }

    UIKit kit;
    std::unique_ptr<UIScreen> screen;
    RecordingListener listener;
};

TEST(UIScreenTransitions, ShowAndHideRunTheirAnimationsAndRaiseTheirEvents)
{
    ScreenWorld w;
    EXPECT_TRUE(w.screen->IsHidden());
    w.screen->Show(kAspect, 1.0f);
    EXPECT_EQ(w.screen->GetState(), UIScreenState::Showing);
    EXPECT_TRUE(w.screen->IsShownOrShowing());
    // The start pose is in place before anything is drawn.
    EXPECT_FLOAT_EQ(w.ButtonOf(1)->GetWorldColour().a, 0.0f);
    // FadeInFast takes 0.2 s: 12 steps of 1/60 s, then the screen settles.
    const int steps = w.Settle();
    EXPECT_GE(steps, 12);
    EXPECT_LE(steps, 14);
    EXPECT_EQ(w.screen->GetState(), UIScreenState::Shown);
    EXPECT_EQ(w.ButtonOf(1)->GetPlayer(), nullptr);

    w.screen->Hide();
    EXPECT_EQ(w.screen->GetState(), UIScreenState::Hiding);
    w.screen->Hide(); // no second hide
    w.Settle();
    EXPECT_TRUE(w.screen->IsHidden());
    // The focus settles right after the show event.
    std::vector<UIEventType> types = w.listener.Types();
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types[0], UIEventType::ScreenShowing);
    EXPECT_EQ(types[1], UIEventType::FocusChanged);
    EXPECT_EQ(types[2], UIEventType::ScreenHiding);
    for (const UIEvent& e : w.listener.events)
    {
        EXPECT_EQ(e.screenIndex, 7);
    }
}

TEST(UIScreenTransitions, AHideDuringTheShowRunsTheShowBackToHidden)
{
    ScreenWorld w;
    w.screen->Show(kAspect, 1.0f);
    for (int i = 0; i < 6; ++i)
    {
        w.kit.Frame(*w.screen);
    }
    const float halfWay = w.ButtonOf(1)->GetWorldColour().a;
    EXPECT_GT(halfWay, 0.3f);
    w.screen->Hide();
    EXPECT_EQ(w.screen->GetState(), UIScreenState::Hiding);
    w.kit.Frame(*w.screen);
    EXPECT_LT(w.ButtonOf(1)->GetWorldColour().a, halfWay);
    const int back = w.Settle();
    EXPECT_LE(back, 7);
    EXPECT_TRUE(w.screen->IsHidden());

    // And a show during the hide runs the hide back to shown.
    w.screen->Show(kAspect, 1.0f);
    w.Settle();
    w.screen->Hide();
    for (int i = 0; i < 6; ++i)
    {
        w.kit.Frame(*w.screen);
    }
    w.screen->Show(kAspect, 1.0f);
    EXPECT_EQ(w.screen->GetState(), UIScreenState::Showing);
    w.Settle();
    EXPECT_EQ(w.screen->GetState(), UIScreenState::Shown);
    EXPECT_FLOAT_EQ(w.ButtonOf(1)->GetWorldColour().a, 1.0f);
}

TEST(UIScreenTransitions, SetsOfOnlyNoneCompleteAtTheFirstUpdate)
{
    ScreenWorld w(Menu("None"));
    w.screen->Show(kAspect, 1.0f);
    EXPECT_EQ(w.Settle(), 1);
    EXPECT_EQ(w.screen->GetState(), UIScreenState::Shown);
    w.screen->Hide();
    EXPECT_EQ(w.Settle(), 1);
    EXPECT_TRUE(w.screen->IsHidden());
}

TEST(UIScreenFocus, ShowSettlesOnTheFirstFocusableAndKeepsAFocusThatStillExists)
{
    ScreenWorld w;
    w.screen->Show(kAspect, 1.0f);
    EXPECT_EQ(w.screen->GetFocusId(), 1);
    EXPECT_TRUE(w.ButtonOf(1)->IsFocused());
    w.Settle();
    w.screen->SetFocus(w.ButtonOf(3));
    EXPECT_FALSE(w.ButtonOf(1)->IsFocused());
    w.screen->Hide();
    w.Settle();
    w.screen->Show(kAspect, 1.0f);
    EXPECT_EQ(w.screen->GetFocusId(), 3);

    // Clearing the focus takes the flag off the element too.
    w.screen->SetFocus(nullptr);
    EXPECT_EQ(w.screen->GetFocused(), nullptr);
    EXPECT_FALSE(w.ButtonOf(3)->IsFocused());

    // A focus whose element has gone is dropped.
    w.screen->SetFocus(w.ButtonOf(5));
    Panel* side = static_cast<Panel*>(w.screen->FindById(6));
    std::unique_ptr<UIElement> removed = side->RemoveChild(w.ButtonOf(5));
    EXPECT_EQ(w.screen->GetFocused(), nullptr);
    EXPECT_EQ(w.screen->GetFocusId(), -1);
}

TEST(UIScreenNavigation, DownArrowAndStickMoveTheFocusSkippingHiddenNeighbours)
{
    ScreenWorld w;
    w.screen->Show(kAspect, 1.0f);
    w.Settle();
    w.listener.events.clear();

    EXPECT_TRUE(w.screen->HandleInput(KeyEvent(InputEventType::KeyDown, kKeyDown), kAspect));
    EXPECT_EQ(w.screen->GetFocusId(), 2);
    EXPECT_TRUE(w.screen->HandleInput(
        PadEvent(InputEventType::ButtonPressed, ControllerButton::LeftStickDown), kAspect));
    EXPECT_EQ(w.screen->GetFocusId(), 3);
    // Nothing below the last: not handled.
    EXPECT_FALSE(w.screen->HandleInput(KeyEvent(InputEventType::KeyRepeat, kKeyDown), kAspect));
    EXPECT_EQ(w.screen->GetFocusId(), 3);

    w.screen->SetFocus(w.ButtonOf(1));
    w.ButtonOf(2)->SetVisible(false);
    EXPECT_TRUE(w.screen->HandleInput(
        PadEvent(InputEventType::ButtonRepeat, ControllerButton::DPadDown), kAspect));
    EXPECT_EQ(w.screen->GetFocusId(), 3);
    w.ButtonOf(2)->SetVisible(true);
    w.ButtonOf(2)->SetEnabled(false);
    EXPECT_TRUE(w.screen->HandleInput(KeyEvent(InputEventType::KeyDown, kKeyUp), kAspect));
    EXPECT_EQ(w.screen->GetFocusId(), 1);
}

TEST(UIScreenNavigation, CyclesMoveNothingAndEndEvenWhenTheyMissTheStart)
{
    ScreenWorld w;
    w.screen->Show(kAspect, 1.0f);
    w.Settle();
    // 1 -> 2 -> 3 -> 1 to the right: back at the start.
    w.ButtonOf(1)->SetNeighbour(UIDirection::Right, 2);
    w.ButtonOf(2)->SetNeighbour(UIDirection::Right, 3);
    w.ButtonOf(3)->SetNeighbour(UIDirection::Right, 1);
    w.ButtonOf(2)->SetEnabled(false);
    w.ButtonOf(3)->SetVisible(false);
    EXPECT_FALSE(w.screen->Navigate(UIDirection::Right));
    EXPECT_EQ(w.screen->GetFocusId(), 1);
    // 1 -> 2 -> 3 -> 2 ...: a cycle of disabled and hidden buttons that
    // never comes back to the start.
    w.ButtonOf(3)->SetNeighbour(UIDirection::Right, 2);
    EXPECT_FALSE(w.screen->Navigate(UIDirection::Right));
    EXPECT_EQ(w.screen->GetFocusId(), 1);
    // A neighbour id that names nothing ends the walk as handled.
    w.ButtonOf(1)->SetNeighbour(UIDirection::Left, 99);
    EXPECT_TRUE(w.screen->Navigate(UIDirection::Left));
    EXPECT_EQ(w.screen->GetFocusId(), 1);
}

TEST(UIScreenInput, EnterAndFaceButtonsActivateOnlyWhenFirstPressed)
{
    struct Case
    {
        const char* what;
        InputEvent event;
        bool activates;
    };
    const Case cases[] = {
        {"Enter down", KeyEvent(InputEventType::KeyDown, kKeyEnter), true},
        {"Enter held", KeyEvent(InputEventType::KeyRepeat, kKeyEnter), false},
        {"A pressed", PadEvent(InputEventType::ButtonPressed, ControllerButton::FaceDown), true},
        {"X pressed", PadEvent(InputEventType::ButtonPressed, ControllerButton::FaceLeft), true},
        {"A held", PadEvent(InputEventType::ButtonRepeat, ControllerButton::FaceDown), false},
        {"B pressed", PadEvent(InputEventType::ButtonPressed, ControllerButton::FaceRight), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScreenWorld w;
        w.screen->Show(kAspect, 1.0f);
        w.Settle();
        w.listener.events.clear();
        w.screen->HandleInput(c.event, kAspect);
        const std::vector<UIEventType> expected =
            c.activates
                ? std::vector<UIEventType>{UIEventType::Activated, UIEventType::InputReceived}
                : std::vector<UIEventType>{UIEventType::InputReceived};
        EXPECT_EQ(w.listener.Types(), expected);
    }
}

TEST(UIScreenInput, EveryInputRaisesOneInputReceivedAfterTheWidgetsEvents)
{
    ScreenWorld w;
    RecordingListener second(true);
    w.screen->AddListener(&second);
    w.screen->Show(kAspect, 1.0f);
    w.Settle();
    w.listener.events.clear();
    second.events.clear();

    const InputEvent enter = KeyEvent(InputEventType::KeyDown, kKeyEnter);
    // The second listener handles it: the input counts as handled.
    EXPECT_TRUE(w.screen->HandleInput(enter, kAspect));
    ASSERT_EQ(w.listener.events.size(), 2u);
    const UIEvent& activated = w.listener.events[0];
    const UIEvent& received = w.listener.events[1];
    EXPECT_EQ(activated.type, UIEventType::Activated);
    EXPECT_EQ(activated.sender, w.ButtonOf(1));
    EXPECT_EQ(activated.input.key, kKeyEnter);
    EXPECT_EQ(received.type, UIEventType::InputReceived);
    EXPECT_EQ(received.sender, w.ButtonOf(1));
    EXPECT_EQ(received.input.kind, InputEventType::KeyDown);
    EXPECT_EQ(received.screenIndex, 7);
    EXPECT_EQ(second.events.size(), 2u);

    // An input nothing takes still raises exactly one, with no sender when
    // nothing is focused.
    w.screen->SetFocus(nullptr);
    w.listener.events.clear();
    w.screen->RemoveListener(&second);
    EXPECT_FALSE(w.screen->HandleInput(KeyEvent(InputEventType::KeyDown, 'Q'), kAspect));
    ASSERT_EQ(w.listener.events.size(), 1u);
    EXPECT_EQ(w.listener.events[0].type, UIEventType::InputReceived);
    EXPECT_EQ(w.listener.events[0].sender, nullptr);

    // While hiding nothing is handled and nothing raised.
    w.screen->Hide();
    w.listener.events.clear();
    EXPECT_FALSE(w.screen->HandleInput(enter, kAspect));
    EXPECT_TRUE(w.listener.events.empty());
}

TEST(UIScreenInput, ThePointerFocusesWhatItIsOverAndAReleaseThereActivatesIt)
{
    ScreenWorld w;
    w.screen->Show(kAspect, 1.0f);
    w.Settle();
    w.listener.events.clear();

    // Over button 2 (800..1100 x 400..500).
    w.screen->HandleInput(PointerEvent(InputEventType::MouseMove, 950.0f, 450.0f), kAspect);
    EXPECT_EQ(w.screen->GetFocusId(), 2);
    EXPECT_TRUE(w.ButtonOf(2)->IsFocused());
    EXPECT_FALSE(w.ButtonOf(1)->IsFocused());
    EXPECT_EQ(w.listener.Types(),
              (std::vector<UIEventType>{UIEventType::FocusChanged, UIEventType::InputReceived}));

    // Over empty space the focus stays; the screen does not capture the
    // pointer, so the move is not handled.
    w.listener.events.clear();
    EXPECT_FALSE(
        w.screen->HandleInput(PointerEvent(InputEventType::MouseMove, 100.0f, 900.0f), kAspect));
    EXPECT_EQ(w.screen->GetFocusId(), 2);

    // A release over button 3 (with a button other than the left) presses it.
    w.listener.events.clear();
    EXPECT_TRUE(w.screen->HandleInput(
        PointerEvent(InputEventType::MouseButtonUp, 950.0f, 650.0f, 2), kAspect));
    ASSERT_FALSE(w.listener.events.empty());
    EXPECT_EQ(w.listener.events[0].type, UIEventType::Activated);
    EXPECT_EQ(w.listener.events[0].sender, w.ButtonOf(3));

    // Buttons inside a hidden panel are not found by the pointer.
    w.screen->FindById(6)->SetVisible(false);
    w.listener.events.clear();
    w.screen->HandleInput(PointerEvent(InputEventType::MouseButtonUp, 1550.0f, 250.0f), kAspect);
    EXPECT_EQ(w.listener.Types(), (std::vector<UIEventType>{UIEventType::InputReceived}));
}

TEST(UIScreenInput, AScreenThatCapturesThePointerHandlesEveryMoveAndRelease)
{
    UIScreenDesc desc = Menu();
    desc.capturesPointer = true;
    ScreenWorld w(desc);
    w.screen->Show(kAspect, 1.0f);
    w.Settle();
    EXPECT_TRUE(
        w.screen->HandleInput(PointerEvent(InputEventType::MouseMove, 100.0f, 900.0f), kAspect));
    EXPECT_TRUE(w.screen->HandleInput(PointerEvent(InputEventType::MouseButtonUp, 100.0f, 900.0f),
                                      kAspect));
    EXPECT_FALSE(w.screen->HandleInput(WheelEvent(1.0f), kAspect));
}

// Removes another listener while it handles an event.
class RemovingListener : public UIEventListener
{
public:
    RemovingListener(UIScreen& screen, UIEventListener& victim) : m_screen(screen), m_victim(victim)
    {
    }
    bool HandleUIEvent(UIEvent&) override
    {
        m_screen.RemoveListener(&m_victim);
        return false;
    }

private:
    UIScreen& m_screen;
    UIEventListener& m_victim;
};

TEST(UIScreenListeners, AddedOnceRemovedOnceAndNotCalledOnceRemoved)
{
    ScreenWorld w;
    RecordingListener late;
    RecordingListener stranger;
    w.screen->AddListener(&w.listener);  // already there
    w.screen->RemoveListener(&stranger); // never added: nothing changes
    RemovingListener remover(*w.screen, late);
    w.screen->AddListener(&remover);
    w.screen->AddListener(&late);
    EXPECT_FALSE(w.screen->RaiseEvent(UIEvent(UIEventType::ScreenShowing)));
    EXPECT_EQ(w.listener.events.size(), 1u);
    EXPECT_TRUE(late.events.empty());
    w.screen->RemoveListener(&remover);
    w.screen->AddListener(&late);
    w.screen->RaiseEvent(UIEvent(UIEventType::ScreenShowing));
    EXPECT_EQ(w.listener.events.size(), 2u);
    EXPECT_EQ(late.events.size(), 1u);
}

} // namespace
