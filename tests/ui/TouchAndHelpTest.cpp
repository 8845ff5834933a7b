// Touch joysticks, touch push buttons, drag boxes and help button bars.
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "UITestKit.h"
#include "ui/widgets/DragBox.h"
#include "ui/widgets/HelpButtonBar.h"
#include "ui/widgets/TouchJoystick.h"
#include "ui/widgets/TouchPushButton.h"

namespace
{

using namespace uitest;
using formats::UIElementDesc;
using formats::UIType;

// A 300 x 300 joystick at (100, 500).
struct Stick
{
    // The defaults give a floating centre: with flag 1 the centre moves to where the finger lands,
    // with 0 it stays at the given point. Flag 2 treats the two axes separately. Dead zone and
    // radius are distances from the centre.
    explicit Stick(uint32_t flags = 1u, int32_t deadZone = 50, int32_t radius = 100,
                   Vector2 centre = Vector2(150.0f, 150.0f))
    {
        UIElementDesc desc =
            formats::MakeUIElement(UIType::TouchJoystick, 1, "TouchJoystick", 100, 500, 300, 300);
        desc.joystick = {flags, deadZone, radius, centre.x, centre.y};
        joystick = kit.Load<TouchJoystick>(desc);
        float depth = 0.0f;
        // The stick has no parent, so it is laid out against the screen. This walk must come
        // before any touch, as the hit test needs the placement.
        joystick->UpdateHierarchy(0.0f, kAspect, 1.0f, depth);
    }
    // Takes touches in the stick's own coordinates and shifts them to the screen, so (60, 80) is
    // sent as (160, 580). The list is passed by value because it is changed here. An empty list
    // means that no finger is down.
    InputRun Finger(std::vector<TouchAt> touches)
    {
        for (TouchAt& t : touches)
        {
            t.x += 100.0f;
            t.y += 500.0f;
        }
        return Feed(*joystick, TouchEvent(touches));
    }

    UIKit kit;
    std::unique_ptr<TouchJoystick> joystick;
};

TEST(TouchJoystickStick, RadialAndPerAxisDeflection)
{
    struct Case
    {
        const char* what;
        uint32_t flags;
        int32_t deadZone;
        int32_t radius;
        Vector2 offset;
        Vector2 stick;
    };
    // Radial rows scale the distance between dead zone and radius: (75 - 50) / (100 - 50) = 0.5.
    // The offset (300, 400) is 500 long, so it keeps its direction (0.6, 0.8) at full length.
    // Per-axis rows do the same for each coordinate: (45 - 20) / (70 - 20) = 0.5, while 10 is
    // inside the dead zone and gives 0.
    const Case cases[] = {
        {"inside the dead zone", 0u, 50, 100, {30, 0}, {0, 0}},
        {"half way", 0u, 50, 100, {75, 0}, {0.5f, 0}},
        {"full at the radius", 0u, 50, 100, {0, -100}, {0, -1}},
        {"saturated beyond", 0u, 50, 100, {300, 400}, {0.6f, 0.8f}},
        {"no dead zone, no offset", 0u, 0, 100, {0, 0}, {0, 0}},
        {"radius inside the dead zone: full outside it", 0u, 50, 40, {60, 0}, {1, 0}},
        {"radius at the dead zone: nothing inside it", 0u, 50, 50, {40, 0}, {0, 0}},
        {"per axis", 2u, 20, 70, {45, -10}, {0.5f, 0}},
        {"per axis, both", 2u, 20, 70, {-120, 95}, {-1, 1}},
        {"per axis with no range", 2u, 50, 50, {-51, 49}, {-1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Stick s(c.flags, c.deadZone, c.radius);
        // Landing exactly on the centre makes the later offset the deflection, whether the centre
        // floats or is fixed.
        s.Finger({{1, 150.0f, 150.0f, true}});
        s.Finger({{1, 150.0f + c.offset.x, 150.0f + c.offset.y, false}});
        const Vector2 stick = s.joystick->GetStick();
        EXPECT_NEAR(stick.x, c.stick.x, 1e-5);
        EXPECT_NEAR(stick.y, c.stick.y, 1e-5);
        // A zero offset has no direction and a radius equal to the dead zone leaves a range of 0,
        // so a plain normalise or divide would give NaN or infinity here.
        EXPECT_TRUE(std::isfinite(stick.x) && std::isfinite(stick.y));
    }
}

TEST(TouchJoystickInput, AFingerLandingInsideIsTrackedAndSteersFromOutside)
{
    Stick s;
    EXPECT_FALSE(s.Finger({{1, 50.0f, 50.0f, false}}).consumed); // did not land now
    EXPECT_FALSE(s.Finger({{1, 400.0f, 50.0f, true}}).consumed); // landed outside
    EXPECT_TRUE(s.Finger({{2, 60.0f, 80.0f, true}}).consumed);
    EXPECT_EQ(s.joystick->GetCentre(), Vector2(60.0f, 80.0f)); // floating centre
    // The tracked finger is now outside the box, so its touch is left for others, but it still
    // steers: 540 units right of the centre is far past the radius of 100.
    EXPECT_FALSE(s.Finger({{2, 600.0f, 80.0f, false}}).consumed);
    EXPECT_NEAR(s.joystick->GetStick().x, 1.0f, 1e-6);
    // A tracked finger that is absent from the list has lifted. The id goes back to 0, which
    // stands for no finger, and the stick returns to rest.
    EXPECT_FALSE(s.Finger({}).consumed);
    EXPECT_EQ(s.joystick->GetTouchId(), 0);
    EXPECT_EQ(s.joystick->GetTouchPosition(), s.joystick->GetCentre());
    EXPECT_EQ(s.joystick->GetStick(), Vector2());

    // A fixed centre stays where the file put it.
    Stick fixed(0u);
    fixed.Finger({{3, 60.0f, 80.0f, true}});
    EXPECT_EQ(fixed.joystick->GetCentre(), Vector2(150.0f, 150.0f));
    EXPECT_EQ(fixed.joystick->GetTouchPosition(), Vector2(60.0f, 80.0f));
}

TEST(TouchJoystickCommands, CentreAndFingerAreSentWhenTheyChanged)
{
    Stick s;
    // The first frame spawns the object with the centre, dead zone and radius from the
    // description. No finger has landed, so no centre or touch message follows.
    SentCommands spawn = s.kit.Frame(*s.joystick);
    EXPECT_EQ(spawn.Sequence(), "SpawnJoystick UpdateJoystick UpdatePriority");
    const auto j = spawn.Only<SpawnJoystickMessage>();
    EXPECT_EQ(std::get<4>(j), Vector2(150.0f, 150.0f));
    EXPECT_FLOAT_EQ(std::get<5>(j), 50.0f);
    EXPECT_FLOAT_EQ(std::get<6>(j), 100.0f);

    // With a floating centre, landing changes both the centre and the finger, so both messages go
    // out before the regular update.
    s.Finger({{2, 60.0f, 80.0f, true}});
    SentCommands landed = s.kit.Frame(*s.joystick);
    EXPECT_EQ(landed.Sequence(),
              "UpdateJoystickCenter UpdateJoystickTouch UpdateJoystick UpdatePriority");
    EXPECT_TRUE(std::get<1>(landed.Only<UpdateJoystickTouchMessage>()));
    // Moving the same finger leaves the centre where it landed, so the centre message must be
    // absent.
    s.Finger({{2, 70.0f, 80.0f, false}});
    EXPECT_EQ(s.kit.Frame(*s.joystick).Sequence(),
              "UpdateJoystickTouch UpdateJoystick UpdatePriority");
    s.Finger({});
    SentCommands lifted = s.kit.Frame(*s.joystick);
    EXPECT_FALSE(std::get<1>(lifted.Only<UpdateJoystickTouchMessage>()));
    EXPECT_EQ(s.kit.Despawn(*s.joystick).Sequence(), "RemoveJoystick");
}

TEST(TouchPushButtonInput, PressedWhileAFingerIsOnIt)
{
    struct Case
    {
        const char* what;
        bool beganOnly;
        std::vector<InputEvent> events;
        bool pressed;
    };
    // A 100 x 100 button at (0, 0).
    const InputEvent land = TouchEvent({{1, 50, 50, true}});
    const InputEvent slideOn = TouchEvent({{1, 60, 50, false}});
    const InputEvent off = TouchEvent({{1, 150, 50, false}});
    // The rows differ in whether a touch must have begun on the button. In the last row finger 4
    // is off the button, and finger 5 is the first one on it but did not begin there. It settles
    // the result, so finger 6 cannot press the button although it did land.
    const Case cases[] = {
        {"a finger that lands", false, {land}, true},
        {"a finger that slides on", false, {slideOn}, true},
        {"a finger that slides on, began-only", true, {slideOn}, false},
        {"a finger that lands, began-only", true, {land}, true},
        {"leaving releases without lifting", false, {land, off}, false},
        {"lifting releases", false, {land, TouchEvent({})}, false},
        {"the first finger on it decides",
         true,
         {TouchEvent({{4, 500, 500, true}, {5, 20, 20, false}, {6, 30, 30, true}})},
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        UIKit kit;
        UIElementDesc desc = formats::MakeUIElement(UIType::TouchPushButton, 1, "TouchPush");
        desc.beganOnly = c.beganOnly;
        std::unique_ptr<TouchPushButton> button = kit.Load<TouchPushButton>(desc);
        float depth = 0.0f;
        button->UpdateHierarchy(0.0f, kAspect, 1.0f, depth);
        for (const InputEvent& event : c.events)
        {
            // The button reads the touches without consuming them, even when it becomes pressed.
            EXPECT_FALSE(Feed(*button, event).consumed);
        }
        EXPECT_EQ(button->IsPressed(), c.pressed);
        EXPECT_TRUE(kit.Frame(*button).Empty());
        kit.Despawn(*button);
        // Despawning must clear the pressed state, or a button removed under a finger would stay
        // pressed with no later touch to release it.
        EXPECT_FALSE(button->IsPressed());
    }
}

TEST(DragBoxInput, TakesTheFocusButNeverInputOrEvents)
{
    UIKit kit;
    UIElementDesc desc = formats::MakeUIElement(UIType::DragBox, 1, "DragBox");
    desc.selectable.pressCue = "event:/ui/press";
    std::unique_ptr<DragBox> box = kit.Load<DragBox>(desc);
    EXPECT_EQ(box->FindFocusable(), box.get());
    box->SetFocused(true);
    // The box has the focus, so this shows that focus alone does not make it take a key or raise
    // an event.
    const InputRun run = Feed(*box, KeyEvent(InputEventType::KeyDown, 13));
    EXPECT_FALSE(run.consumed);
    EXPECT_TRUE(run.events.empty());
    EXPECT_EQ(box->GetValue(), Vector2());
    EXPECT_TRUE(kit.Frame(*box).Empty());
    std::unique_ptr<UIElement> copy = box->Clone();
    // The cast to a reference throws if the clone is of another type, which fails the test. The
    // cue comes from the description, so a clone that lost it would differ here.
    EXPECT_EQ(dynamic_cast<DragBox&>(*copy).GetPressCue(), box->GetPressCue());
}

TEST(HelpButtonBarCommands, TheRowIsRebuiltOnChangesAndOnEveryNewObject)
{
    UIKit kit;
    std::unique_ptr<HelpButtonBar> bar =
        kit.Load<HelpButtonBar>(formats::MakeUIElement(UIType::HelpButtonBar, 1, "HelpBar"));
    HelpButtonLabels labels;
    labels.Set(0, kTextSelect);
    labels.Set(4, 0);         // no hint
    labels.Set(9, kTextBack); // shown after slot 0
    labels.Set(20, kTextCancel);
    bar->SetLabels(labels);

    SentCommands spawn = kit.Frame(*bar);
    // The clear comes before the adds, so old buttons cannot remain beside new ones. Three adds
    // follow for four slots set, because slot 4 holds text 0.
    EXPECT_EQ(
        spawn.Sequence(),
        "SpawnHelpButtonBar UpdateHelpButtonBar ClearHelpButtonBarButtons "
        "AddHelpButtonBarButton AddHelpButtonBarButton AddHelpButtonBarButton UpdatePriority");
    const auto added = spawn.All<AddHelpButtonBarButtonMessage>();
    EXPECT_EQ(std::get<1>(added[0]), 0);
    EXPECT_EQ(std::get<2>(added[0]).str(), "Select");
    EXPECT_EQ(std::get<1>(added[1]), 9);
    EXPECT_EQ(std::get<2>(added[1]).str(), "Back");
    EXPECT_EQ(std::get<1>(added[2]), 20);

    // Setting equal labels is not a change: the row stays and only the regular updates are sent.
    bar->SetLabels(labels);
    EXPECT_EQ(kit.Frame(*bar).Sequence(), "UpdateHelpButtonBar UpdatePriority");
    // A negative text removes a hint as 0 does, so slots 0 and 20 are left for the rebuild.
    labels.Set(9, -1);
    bar->SetLabels(labels);
    SentCommands changed = kit.Frame(*bar);
    EXPECT_EQ(changed.Count("ClearHelpButtonBarButtonsMessage"), 1);
    EXPECT_EQ(changed.Count("AddHelpButtonBarButtonMessage"), 2);

    bar->SetVisible(false);
    EXPECT_EQ(kit.Frame(*bar).Sequence(), "RemoveHelpButtonBar");
    // The labels have not changed since the last row was sent, but the new object starts without
    // buttons and needs them all again.
    bar->SetVisible(true);
    SentCommands back = kit.Frame(*bar);
    EXPECT_EQ(back.Count("SpawnHelpButtonBarMessage"), 1);
    EXPECT_EQ(back.Count("AddHelpButtonBarButtonMessage"), 2);
    const ObjectId id = std::get<0>(back.Only<SpawnHelpButtonBarMessage>());
    // An add sent with the removed object's id would miss the new bar, so both must carry the id
    // just spawned.
    for (const auto& add : back.All<AddHelpButtonBarButtonMessage>())
    {
        EXPECT_EQ(std::get<0>(add), id);
    }
    kit.Despawn(*bar);
    EXPECT_EQ(dynamic_cast<HelpButtonBar&>(*bar->Clone()).GetLabels(), labels);
}

} // namespace
