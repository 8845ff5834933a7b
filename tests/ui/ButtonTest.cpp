// Buttons and stats buttons: the pointer, touch and activate paths, toggles,
// and the commands they send when spawned, synced, changed, pressed and
// removed.
#include "ui/widgets/Button.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "UITestKit.h"
#include "core/ConsoleFileSystem.h"
#include "core/NameHash.h"
#include "ui/elements/Panel.h"

namespace
{

using namespace uitest;
using formats::UIElementDesc;
using formats::UIType;

// A 300 x 100 button at (800, 400) inside a screen-sized root.
struct ButtonWorld
{
    // Every test starts from a freshly loaded button. The kind picks what gets drawn: 0 sends
    // button commands, 1 and 2 send textures, and 2 also toggles. The closing Update() places the
    // tree, so a test can send input at once without drawing a frame first.
    explicit ButtonWorld(int32_t kind = 0)
    {
        UIElementDesc desc = formats::MakeUIButton(1, "ButtonPlay", kTextPlay, 800, 400, 300, 100);
        desc.button.kind = kind;
        // The slots are, in order, disabled, normal, focused and toggled on. Each path differs, so
        // the file id in a sent command tells which state the button chose to show.
        desc.button.textures = {"DATA:Ui/Off.texture", "DATA:Ui/Normal.texture",
                                "DATA:Ui/Focus.texture", "DATA:Ui/On.texture"};
        desc.selectable.pressCue = "event:/ui/press";
        desc.style = 4;
        std::unique_ptr<Button> loaded = kit.Load<Button>(desc);
        // The raw pointer is taken before the move because root owns the button from the next line
        // on. It stays valid for as long as root keeps its child.
        button = loaded.get();
        root->AddChild(std::move(loaded));
        Update();
    }
    void Update()
    {
        float depth = 0.0f;
        root->UpdateHierarchy(0.0f, kAspect, 1.0f, depth);
    }
    // Events go straight to the button and not through root, so these tests cover the button's own
    // handling and not how a tree routes input.
    InputRun Send(const InputEvent& event) { return Feed(*button, event); }

    // The kit comes first because the constructor body loads through it, and because members are
    // destroyed in reverse order, so the tree goes before the kit does.
    UIKit kit;
    std::unique_ptr<Panel> root = CreateRootPanel();
    Button* button = nullptr;
};

TEST(ButtonInput, PointerPaths)
{
    struct Case
    {
        const char* what;
        InputEvent event;
        bool unpickable;
        bool focusedAfter;
        bool consumed;
        bool activated;
    };
    // The button covers x from 800 to 1100 and y from 400 to 500. The points (801, 401) and (1099,
    // 499) therefore lie just inside opposite corners, while x = 700 is left of it and y = 520 is
    // below it.
    const Case cases[] = {
        {"move inside focuses and lets the screen see it",
         PointerEvent(InputEventType::MouseMove, 900, 450), false, true, false, false},
        {"move outside does nothing", PointerEvent(InputEventType::MouseMove, 700, 450), false,
         false, false, false},
        {"press inside focuses", PointerEvent(InputEventType::MouseButtonDown, 1099, 499), false,
         true, false, false},
        {"release inside activates", PointerEvent(InputEventType::MouseButtonUp, 801, 401), false,
         true, true, true},
        {"release with another button activates",
         PointerEvent(InputEventType::MouseButtonUp, 900, 450, 1), false, true, true, true},
        {"release inside an unpickable button activates",
         PointerEvent(InputEventType::MouseButtonUp, 900, 450), true, true, true, true},
        {"release outside does nothing", PointerEvent(InputEventType::MouseButtonUp, 900, 520),
         false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new world for each case keeps the focus left by one event from deciding the next case.
        ButtonWorld w;
        // Being unpickable does not stop a pointer release from activating the button, unlike the
        // activate action, which the next test shows being refused.
        w.button->SetUnpickable(c.unpickable);
        const InputRun run = w.Send(c.event);
        EXPECT_EQ(w.button->IsFocused(), c.focusedAfter);
        EXPECT_EQ(run.consumed, c.consumed);
        EXPECT_EQ(run.events.size(), c.activated ? 1u : 0u);
        // EXPECT_EQ does not end the test, so the list is checked again before its first element
        // is read.
        if (c.activated && !run.events.empty())
        {
            EXPECT_EQ(run.events[0].type, UIEventType::Activated);
            EXPECT_EQ(run.events[0].sender, w.button);
            EXPECT_EQ(run.events[0].input.kind, InputEventType::MouseButtonUp);
        }
    }
}

// The conditions are taken away one at a time: first focus is missing, then the button is
// unpickable, then disabled. Each refusal also leaves the key unconsumed, so something else can
// still use it.
TEST(ButtonInput, TheActivateActionNeedsAFocusedPickableButton)
{
    const InputEvent enter = KeyEvent(InputEventType::KeyDown, 13);
    ButtonWorld w;
    InputRun run = w.Send(enter);
    EXPECT_FALSE(run.consumed);
    EXPECT_TRUE(run.events.empty());

    w.button->SetFocused(true);
    run = w.Send(enter);
    EXPECT_TRUE(run.consumed);
    EXPECT_EQ(run.Types(), std::vector<UIEventType>{UIEventType::Activated});

    w.button->SetUnpickable(true);
    run = w.Send(enter);
    EXPECT_FALSE(run.consumed);

    // Pickable is restored before disabling, and the focus was never cleared by the test, so being
    // disabled is the one thing this step changes against the press that worked.
    w.button->SetUnpickable(false);
    w.button->SetEnabled(false);
    EXPECT_FALSE(w.Send(enter).consumed);
}

// A press needs a finger that landed on the button and is over it when last seen before lifting.
// Sliding off in between does no harm if the finger comes back: land, off, on, lifted gives one
// activation, but land, off, lifted gives none.
TEST(ButtonInput, AFingerPressesOnLiftingOnlyOverTheButton)
{
    struct Case
    {
        const char* what;
        std::vector<InputEvent> events;
        int activations;
    };
    // Each finger is given as its id, its position and whether it has just landed. A finger that
    // is no longer listed has lifted, so the empty event below lifts them all.
    const InputEvent land = TouchEvent({{5, 900, 450, true}});
    const InputEvent off = TouchEvent({{5, 700, 450, false}});
    const InputEvent on = TouchEvent({{5, 950, 420, false}});
    const InputEvent lifted = TouchEvent({});
    const Case cases[] = {
        {"tap", {land, lifted}, 1},
        {"slide off and lift", {land, off, lifted}, 0},
        {"slide off and back", {land, off, on, lifted}, 1},
        {"a finger that lands outside", {TouchEvent({{5, 100, 100, true}}), lifted}, 0},
        {"a finger that slides on without landing", {on, lifted}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ButtonWorld w;
        int activations = 0;
        for (const InputEvent& event : c.events)
        {
            // Events are summed over the whole gesture, so an activation that comes too early, on
            // landing or sliding, would be counted as well.
            activations += static_cast<int>(w.Send(event).events.size());
        }
        EXPECT_EQ(activations, c.activations);
        // A touch id of 0 means that no finger holds the button, which is why the fingers here are
        // numbered from 5. Touch also leaves no focus behind, whatever the gesture.
        EXPECT_EQ(w.button->GetTouchId(), 0);
        EXPECT_FALSE(w.button->IsFocused());
    }

    // A second finger on a pressed button is ignored: only the first one's
    // lift presses it.
    ButtonWorld w;
    EXPECT_TRUE(w.Send(land).consumed);
    EXPECT_EQ(w.button->GetTouchId(), 5);
    EXPECT_TRUE(w.Send(TouchEvent({{5, 900, 450, false}, {6, 910, 460, true}})).consumed);
    EXPECT_EQ(w.button->GetTouchId(), 5);
    // Only finger 6 is listed, so finger 5 has lifted, and that is what presses the button. Finger
    // 6 is still over it but does not take over the hold, so the id returns to 0.
    EXPECT_TRUE(w.Send(TouchEvent({{6, 910, 460, false}})).events.size() == 1u);
    EXPECT_EQ(w.button->GetTouchId(), 0);
}

TEST(ButtonToggle, TwoActivationsReturnToTheFirstTextureWithTwoToggledEvents)
{
    // Kind 2 is the toggle. Focus is set before the first frame, so the texture it spawns with is
    // already the focused one.
    ButtonWorld w(2);
    w.button->SetFocused(true);
    SentCommands spawn = w.kit.Frame(*w.root);
    EXPECT_EQ(std::get<1>(spawn.Only<SpawnTextureMessage>()),
              FilenameIdOf("DATA:Ui/Focus.texture"));

    std::vector<UIEventType> types;
    const InputEvent enter = KeyEvent(InputEventType::KeyDown, 13);
    InputRun first = w.Send(enter);
    EXPECT_TRUE(w.button->IsToggled());
    SentCommands on = w.kit.Frame(*w.root);
    // Toggled on wins over focused: the button still has focus here, yet it shows the On texture
    // until the second press.
    EXPECT_EQ(std::get<1>(on.Only<UpdateFullTextureMessage>()), FilenameIdOf("DATA:Ui/On.texture"));
    InputRun second = w.Send(enter);
    EXPECT_FALSE(w.button->IsToggled());
    SentCommands off = w.kit.Frame(*w.root);
    EXPECT_EQ(std::get<1>(off.Only<UpdateFullTextureMessage>()),
              FilenameIdOf("DATA:Ui/Focus.texture"));
    // A toggle reports Toggled in place of Activated, once for each press, in both directions.
    EXPECT_EQ(first.Types(), std::vector<UIEventType>{UIEventType::Toggled});
    EXPECT_EQ(second.Types(), std::vector<UIEventType>{UIEventType::Toggled});

    // Disabled shows the disabled texture whatever else holds.
    w.button->SetEnabled(false);
    EXPECT_EQ(std::get<1>(w.kit.Frame(*w.root).Only<UpdateFullTextureMessage>()),
              FilenameIdOf("DATA:Ui/Off.texture"));
    w.button->SetEnabled(true);
    // With the toggle off and the button enabled, dropping the focus leaves nothing but the normal
    // texture to show.
    w.button->SetFocused(false);
    EXPECT_EQ(std::get<1>(w.kit.Frame(*w.root).Only<UpdateFullTextureMessage>()),
              FilenameIdOf("DATA:Ui/Normal.texture"));
}

// The first frame spawns the button, and later frames send the light UpdateButton. The full
// update, which carries the text, goes out only in the frame after the text has really changed.
TEST(ButtonCommands, ASkinButtonSpawnsOnceUpdatesLightlyAndResendsItsTextOnce)
{
    ButtonWorld w;
    SentCommands spawn = w.kit.Frame(*w.root);
    EXPECT_EQ(spawn.Sequence(), "SpawnButton UpdateButton UpdatePriority");
    const auto s = spawn.Only<SpawnButtonMessage>();
    const ObjectId id = std::get<0>(s);
    EXPECT_EQ(std::get<1>(s).str(), "Play");
    // Element (3, 0) of the sent transform is the x position.
    EXPECT_FLOAT_EQ(At(std::get<2>(s), 3, 0), 800.0f);
    EXPECT_EQ(std::get<3>(s), 300.0f);
    EXPECT_EQ(std::get<4>(s), 100.0f);
    EXPECT_EQ(std::get<8>(s), 4); // the element's style

    EXPECT_EQ(w.kit.Frame(*w.root).Sequence(), "UpdateButton UpdatePriority");
    // Setting the text it already has does not count as a change, so no full update follows.
    w.button->SetText("Play");
    EXPECT_EQ(w.kit.Frame(*w.root).Sequence(), "UpdateButton UpdatePriority");
    w.button->SetText("Again");
    SentCommands changed = w.kit.Frame(*w.root);
    EXPECT_EQ(changed.Sequence(), "UpdateFullButton UpdatePriority");
    // The update and the removal must carry the id given at spawning, since that is how the
    // commands refer to the same object.
    EXPECT_EQ(std::get<0>(changed.Only<UpdateFullButtonMessage>()), id);
    EXPECT_EQ(std::get<1>(changed.Only<UpdateFullButtonMessage>()).str(), "Again");
    EXPECT_EQ(w.kit.Frame(*w.root).Sequence(), "UpdateButton UpdatePriority");

    // A press plays its cue at the next sync, after the button's own commands.
    w.button->SetFocused(true);
    w.Send(KeyEvent(InputEventType::KeyDown, 13));
    SentCommands pressed = w.kit.Frame(*w.root);
    EXPECT_EQ(pressed.Sequence(), "UpdateButton UpdatePriority SpawnOneOff2DCue");
    EXPECT_EQ(std::get<1>(pressed.Only<SpawnOneOff2DCueMessage>()),
              HashNameNoCase("event:/ui/press"));

    SentCommands removed = w.kit.Despawn(*w.root);
    EXPECT_EQ(removed.Sequence(), "RemoveButton");
    EXPECT_EQ(std::get<0>(removed.Only<RemoveButtonMessage>()), id);
}

TEST(ButtonCommands, TextureKindsSendTexturesAndPreloadTheirStates)
{
    struct Case
    {
        int32_t kind;
        std::vector<const char*> preloads;
        const char* spawn;
        const char* remove;
    };
    const Case cases[] = {
        {0, {}, "SpawnButtonMessage", "RemoveButtonMessage"},
        {1,
         {"DATA:Ui/Off.texture", "DATA:Ui/Focus.texture", "DATA:Ui/Normal.texture"},
         "SpawnTextureMessage",
         "RemoveTextureMessage"},
        {2,
         {"DATA:Ui/Off.texture", "DATA:Ui/On.texture", "DATA:Ui/Focus.texture",
          "DATA:Ui/Normal.texture"},
         "SpawnTextureMessage",
         "RemoveTextureMessage"},
        {7, {}, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        ButtonWorld w(c.kind);
        // The preloads are collected before the first frame, with 9 as an id easy to recognise in
        // each message. Kind 0 asks for none even though its description names four textures, and
        // only the toggle asks for On.
        w.button->CollectPreloads(ObjectId(9u), w.kit.Fresh());
        const auto preloads = w.kit.Sent().All<PreloadResourceMessage>();
        // This must be an ASSERT: the loop below indexes the expected list by the number of
        // messages sent.
        ASSERT_EQ(preloads.size(), c.preloads.size());
        for (size_t i = 0; i < preloads.size(); ++i)
        {
            EXPECT_EQ(std::get<0>(preloads[i]), ObjectId(9u));
            EXPECT_EQ(std::get<1>(preloads[i]), FilenameIdOf(c.preloads[i]));
            EXPECT_EQ(std::get<2>(preloads[i]), 1u);
        }
        SentCommands spawn = w.kit.Frame(*w.root);
        SentCommands removed = w.kit.Despawn(*w.root);
        if (c.spawn[0] == '\0')
        {
            // An unknown kind has no render object.
            EXPECT_TRUE(spawn.Empty()) << spawn.Sequence();
            EXPECT_TRUE(removed.Empty());
            continue;
        }
        EXPECT_EQ(spawn.Count(c.spawn), 1);
        EXPECT_EQ(removed.Count(c.remove), 1);
        // Kind 0 spawns no texture, so there is no such message to look into. The others start
        // neither focused nor toggled and so spawn with the normal texture.
        if (c.kind != 0)
        {
            const auto t = spawn.Only<SpawnTextureMessage>();
            EXPECT_EQ(std::get<1>(t), FilenameIdOf("DATA:Ui/Normal.texture"));
            EXPECT_EQ(std::get<6>(t), 0); // a new static art's orientation
            EXPECT_FALSE(std::get<8>(t));
            EXPECT_EQ(std::get<9>(t), 1);
            EXPECT_FLOAT_EQ(std::get<11>(t), 1.0f);
        }
    }
}

TEST(ButtonCopy, ACopyKeepsTheButtonsLookAndCue)
{
    ButtonWorld w(2);
    w.button->SetFocused(true);
    // The press toggles the button and leaves its cue waiting, because no frame follows to send
    // it. The copy must take over the toggled state but not the waiting cue, or one press would be
    // heard twice.
    w.Send(KeyEvent(InputEventType::KeyDown, 13));
    std::unique_ptr<UIElement> copy = w.button->Clone();
    // Casting to a reference throws if the clone is not a Button, so a copy of the wrong type
    // fails the test here.
    Button& b = dynamic_cast<Button&>(*copy);
    EXPECT_EQ(b.GetText(), "Play");
    EXPECT_EQ(b.GetKind(), Button::Kind::Toggle);
    EXPECT_TRUE(b.IsToggled());
    EXPECT_EQ(b.GetTexture(Button::kToggledOn), FilenameIdOf("DATA:Ui/On.texture"));
    EXPECT_EQ(b.GetPressCue(), HashNameNoCase("event:/ui/press"));
    EXPECT_FALSE(b.IsPressCuePending());
}

TEST(StatsButton, ActivatesOnlyByTheActivateActionAndSendsItsTextAndValues)
{
    UIKit kit;
    UIElementDesc desc = formats::MakeUIElement(UIType::StatsButton, 3, "StatsButton", 10, 20);
    desc.statsTextId = kTextTitle;
    std::unique_ptr<StatsButton> stats = kit.Load<StatsButton>(desc);
    ASSERT_NE(stats, nullptr);

    SentCommands spawn = kit.Frame(*stats);
    // A stats button sends its full update in each frame, the spawning one included, where a plain
    // button goes over to a light one.
    EXPECT_EQ(spawn.Sequence(), "SpawnStatsButton UpdateFullStatsButton UpdatePriority");
    EXPECT_EQ(std::get<1>(spawn.Only<SpawnStatsButtonMessage>()).str(), "Title");
    EXPECT_EQ(kit.Frame(*stats).Sequence(), "UpdateFullStatsButton UpdatePriority");

    const InputEvent enter = KeyEvent(InputEventType::KeyDown, 13);
    EXPECT_FALSE(Feed(*stats, enter).consumed);
    EXPECT_FALSE(Feed(*stats, PointerEvent(InputEventType::MouseButtonUp, 50, 50)).consumed);
    stats->SetFocused(true);
    EXPECT_EQ(Feed(*stats, enter).Types(), std::vector<UIEventType>{UIEventType::Activated});
    // A second press activates again: nothing is held over from the first, and the focus stays.
    EXPECT_EQ(Feed(*stats, enter).Types(), std::vector<UIEventType>{UIEventType::Activated});
    EXPECT_EQ(kit.Despawn(*stats).Sequence(), "RemoveStatsButton");
}

} // namespace
