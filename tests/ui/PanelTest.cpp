// Panels: clipping between two scissors, the subtree's render objects by
// the panel's visibility, searches, copies, input order, and the selection
// box (a focusable widget every options dialog uses).
#include "ui/elements/Panel.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "UITestKit.h"
#include "core/Hash.h"
#include "core/NameHash.h"
#include "ui/elements/SelectionBox.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/SafeZonePanel.h"

namespace
{

using namespace uitest;
using formats::UIElementDesc;
using formats::UIType;

// A clipping panel at (100, 100), 400 x 300, holding two labels.
std::unique_ptr<Panel> ClippingPanel(UIKit& kit)
{
    // Two labels are the smallest content that shows the bracket: four render objects with the
    // scissor pair, so four priorities in each frame.
    UIElementDesc desc = formats::MakeUIPanel(1, "PanelClip",
                                              {formats::MakeUILabel(2, "LabelA", kTextPlay),
                                               formats::MakeUILabel(3, "LabelB", kTextBack)},
                                              100, 100, 400, 300);
    // The flag goes into the description, so the panel clips from its first frame on. The last
    // part of the test below covers the other way, SetClipping on a panel that is already live.
    desc.clip = true;
    return kit.Load<Panel>(desc);
}

// Reads one frame's commands as a single string to pin their order, then uses the ids and
// priorities to show which render object is drawn where.
TEST(PanelClip, ScissorsBracketTheChildrenInDrawOrder)
{
    UIKit kit;
    std::unique_ptr<Panel> panel = ClippingPanel(kit);
    SentCommands spawn = kit.Frame(*panel);
    // The updates follow the draw order: the opening scissor with its priority, then each label
    // with its own. The closing scissor gets a priority but no UpdateScissor, which is why the
    // string ends with two UpdatePriority in a row.
    EXPECT_EQ(spawn.Sequence(),
              "SpawnScissor SpawnLabel SpawnLabel SpawnScissor UpdateScissor UpdatePriority "
              "UpdateLabel UpdatePriority UpdateLabel UpdatePriority UpdatePriority");
    const auto scissors = spawn.All<SpawnScissorMessage>();
    ASSERT_EQ(scissors.size(), 2u);
    // Field 4 tells the two scissors apart: true opens the clipped area, false closes it. Only the
    // opening one is checked for the panel's size and position.
    EXPECT_TRUE(std::get<4>(scissors[0]));
    EXPECT_FALSE(std::get<4>(scissors[1]));
    EXPECT_EQ(std::get<2>(scissors[0]), 400.0f);
    EXPECT_EQ(std::get<3>(scissors[0]), 300.0f);
    // Element (3, 0) of the transform is the x translation, here the panel's own 100.
    EXPECT_FLOAT_EQ(At(std::get<1>(scissors[0]), 3, 0), 100.0f);

    const ObjectId begin = std::get<0>(scissors[0]);
    const ObjectId end = std::get<0>(scissors[1]);
    std::vector<std::pair<ObjectId, int32_t>> order;
    // A second frame with nothing changed still sends the priorities, so they can be collected
    // here without any spawn among them.
    for (const auto& p : kit.Frame(*panel).All<UpdatePriorityMessage>())
    {
        order.emplace_back(std::get<0>(p), std::get<1>(p));
    }
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order.front().first, begin);
    EXPECT_EQ(order.back().first, end);
    for (size_t i = 1; i < order.size(); ++i)
    {
        // The priorities must run without a gap, as in n, n + 1, n + 2, n + 3, so that the two
        // labels lie strictly between the scissors.
        EXPECT_EQ(order[i].second, order[i - 1].second + 1);
    }

    // Hidden, the panel removes its children and its scissors; shown again
    // it spawns them anew.
    panel->SetVisible(false);
    SentCommands hidden = kit.Frame(*panel);
    // The children go before the scissors that enclose them. The frame after that sends nothing at
    // all, not even priorities.
    EXPECT_EQ(hidden.Sequence(), "RemoveLabel RemoveLabel RemoveScissor RemoveScissor");
    EXPECT_TRUE(kit.Frame(*panel).Empty());
    panel->SetVisible(true);
    EXPECT_EQ(kit.Frame(*panel).Count("SpawnScissorMessage"), 2);

    // Clipping switched on later spawns the scissors at the next sync.
    std::unique_ptr<Panel> plain = kit.Load<Panel>(
        formats::MakeUIPanel(4, "Panel", {formats::MakeUILabel(5, "L", kTextPlay)}));
    // A panel without the flag draws its label with no scissor around it.
    EXPECT_EQ(kit.Frame(*plain).Count("SpawnScissorMessage"), 0);
    plain->SetClipping(true);
    // The label is already live, so no SpawnLabel appears and both scissors are spawned after it.
    // What puts them around the label is the priorities, not the order of spawning.
    EXPECT_EQ(kit.Frame(*plain).Sequence(),
              "SpawnScissor SpawnScissor UpdateScissor UpdatePriority UpdateLabel UpdatePriority "
              "UpdatePriority");
    // Both panels still have render objects at this point, so they are despawned before their
    // owners go out of scope.
    kit.Despawn(*plain);
    kit.Despawn(*panel);
}

// Covers the panel as a tree: searches go through nested panels, a clone repeats the whole
// structure, and removal hands ownership back to the caller.
TEST(PanelTree, SearchesCopiesAndChildren)
{
    UIKit kit;
    // Id 12 is used twice on purpose, here by Twin and below by LabelFirst, which comes earlier in
    // the outer panel. The search by id has to choose between them.
    UIElementDesc inner = formats::MakeUIPanel(
        10, "PanelInner",
        {formats::MakeUIButton(11, "ButtonDeep", kTextPlay), formats::MakeUILabel(12, "Twin", 0)});
    UIElementDesc outer = formats::MakeUIPanel(
        1, "PanelOuter", {formats::MakeUILabel(12, "LabelFirst", kTextTitle), inner});
    outer.clip = true;
    std::unique_ptr<Panel> panel = kit.Load<Panel>(outer);
    ASSERT_NE(panel, nullptr);

    // The earlier element in depth-first order wins a shared id.
    EXPECT_EQ(panel->FindById(12)->GetNameHash(), HashName("LabelFirst"));
    EXPECT_EQ(panel->FindById(11)->GetType(), UIElementType::Button);
    // A search by name includes the panel it starts from, not only what lies below it.
    EXPECT_EQ(panel->FindChild("PanelOuter"), panel.get());
    // The argument is a lower bound for the result: the highest id in the tree is 12, so 0 gives
    // 12 and 50 gives 50.
    EXPECT_EQ(panel->GetMaxId(0), 12);
    EXPECT_EQ(panel->GetMaxId(50), 50);
    UIElement* deep = panel->FindById(11);
    EXPECT_TRUE(panel->Contains(deep));
    // With no focus anywhere in the tree the result is null; once the nested button has it, the
    // search finds it through the inner panel.
    EXPECT_EQ(panel->FindFocused(), nullptr);
    deep->SetFocused(true);
    EXPECT_EQ(panel->FindFocused(), deep);

    // A button in a hidden panel is still found as focusable.
    panel->FindById(10)->SetVisible(false);
    EXPECT_EQ(panel->FindFocusable(), deep);

    // The sound strength goes to the children, not the panel.
    panel->SetSoundStrength(0.25f);
    EXPECT_FLOAT_EQ(panel->GetSoundStrength(), 1.0f);
    EXPECT_FLOAT_EQ(deep->GetSoundStrength(), 0.25f);

    // A copy holds copies of the children, parented to the copy.
    std::unique_ptr<UIElement> copy = panel->Clone();
    Panel& c = dynamic_cast<Panel&>(*copy);
    EXPECT_TRUE(c.IsClipping());
    ASSERT_EQ(c.GetChildren().size(), 2u);
    EXPECT_EQ(c.GetChildren()[0]->GetParent(), &c);
    UIElement* copiedDeep = c.FindById(11);
    ASSERT_NE(copiedDeep, nullptr);
    // The copied button has the same id but is another object, and its parent is the copied inner
    // panel rather than the original one.
    EXPECT_NE(copiedDeep, deep);
    EXPECT_EQ(copiedDeep->GetParent(), c.FindById(10));
    // Contains goes by the object, not by the id: the copy has an element 11 of its own, yet it
    // does not contain the original.
    EXPECT_FALSE(c.Contains(deep));

    // Removing hands the child back with no parent; removing a stranger
    // only clears its parent.
    Panel* innerPanel = static_cast<Panel*>(panel->FindById(10));
    // The returned pointer owns the button from here on. It has to be kept, since the lines below
    // still read the button through the raw pointer.
    std::unique_ptr<UIElement> removed = innerPanel->RemoveChild(deep);
    ASSERT_EQ(removed.get(), deep);
    EXPECT_EQ(deep->GetParent(), nullptr);
    EXPECT_EQ(panel->FindById(11), nullptr);
    Label stranger;
    // This sets only the parent pointer, without adding the label to the panel's list, so the two
    // sides disagree when RemoveChild is called. The null result matters because the label lives
    // on the stack and nobody may take ownership of it.
    stranger.SetParent(innerPanel);
    EXPECT_EQ(innerPanel->RemoveChild(&stranger), nullptr);
    EXPECT_EQ(stranger.GetParent(), nullptr);

    // A safe-zone panel copies as one.
    SafeZonePanel zone;
    zone.AddChild(std::make_unique<Label>());
    std::unique_ptr<UIElement> zoneCopy = zone.Clone();
    // The type is checked on the clone because a copy made as a plain Panel would also hold the
    // child.
    EXPECT_EQ(zoneCopy->GetType(), UIElementType::SafeZonePanel);
    EXPECT_EQ(dynamic_cast<SafeZonePanel&>(*zoneCopy).GetChildren().size(), 1u);
}

TEST(PanelInput, ChildrenTakeInputInListOrderAndADisabledPanelTakesNone)
{
    UIKit kit;
    // Both buttons cover the same 500 x 500 area, so the point (100, 100) hits either one and only
    // the list order can decide.
    UIElementDesc desc =
        formats::MakeUIPanel(1, "Panel",
                             {formats::MakeUIButton(2, "ButtonA", kTextPlay, 0, 0, 500, 500),
                              formats::MakeUIButton(3, "ButtonB", kTextBack, 0, 0, 500, 500)},
                             0, 0, 1000, 1000);
    std::unique_ptr<Panel> panel = kit.Load<Panel>(desc);
    float depth = 0.0f;
    // No frame is run in this test, so the hierarchy is updated by hand before input is fed.
    panel->UpdateHierarchy(0.0f, kAspect, 1.0f, depth);
    const InputEvent release = PointerEvent(InputEventType::MouseButtonUp, 100.0f, 100.0f);
    InputRun run = Feed(*panel, release);
    // Exactly one event means that the first button took the release and the second did not get it
    // as well.
    ASSERT_EQ(run.events.size(), 1u);
    EXPECT_EQ(run.events[0].sender, panel->FindById(2));

    // A hidden button is passed over, and the same release now reaches the one behind it in the
    // list.
    panel->FindById(2)->SetVisible(false);
    run = Feed(*panel, release);
    ASSERT_EQ(run.events.size(), 1u);
    EXPECT_EQ(run.events[0].sender, panel->FindById(3));

    // The second button is still visible under the pointer, so it is the disabled panel alone that
    // keeps the input from it.
    panel->SetEnabled(false);
    EXPECT_FALSE(Feed(*panel, release).consumed);
}

// A focused 400 x 60 selection box at (200, 300) with the options.
struct PanelBox
{
    // Options get the values 10, 20, 30 and so on in list order, so index 2 has the value 30. The
    // box is focused at the end because it ignores clicks without focus.
    explicit PanelBox(std::vector<std::string> options)
    {
        UIElementDesc desc =
            formats::MakeUIElement(UIType::SelectionBox, 1, "SelectionBox", 200, 300, 400, 60);
        desc.selectionChangeCue = "event:/ui/change";
        box = kit.Load<SelectionBox>(desc);
        int32_t value = 10;
        for (const std::string& text : options)
        {
            box->AddOption(text, value);
            value += 10;
        }
        box->SetFocused(true);
        float depth = 0.0f;
        box->UpdateHierarchy(0.0f, kAspect, 1.0f, depth);
    }
    InputRun Key(int32_t key) { return Feed(*box, KeyEvent(InputEventType::KeyDown, key)); }
    InputRun Click(float x)
    {
        // The y of 330 is the middle of the box, which reaches from 300 to 360, so a test only
        // varies x.
        return Feed(*box, PointerEvent(InputEventType::MouseButtonDown, x, 330));
    }

    // Declared before the box, so the kit is destroyed after it.
    UIKit kit;
    std::unique_ptr<SelectionBox> box;
};

// Walks over both ends of the list, then tries a list where a step leads back to the same option.
TEST(SelectionBoxInput, StepsWrapAndOnlyRealChangesAreReported)
{
    PanelBox b({"A", "B", "C"});
    b.box->SetSelectedIndex(2);
    // Right from the last of three options goes from 2 to 0, and left from there goes back to 2.
    // Each step reports one change.
    InputRun right = b.Key(39);
    EXPECT_TRUE(right.consumed);
    EXPECT_EQ(b.box->GetSelectedIndex(), 0);
    EXPECT_EQ(right.Types(), std::vector<UIEventType>{UIEventType::SelectionChanged});
    InputRun left = b.Key(37);
    EXPECT_EQ(b.box->GetSelectedIndex(), 2);
    EXPECT_EQ(left.events.size(), 1u);
    EXPECT_EQ(b.box->GetSelectedValue(), 30);

    // With a single option the step wraps from 0 to 0. The key is still consumed, but as the
    // selection stays the same there is neither an event nor a change cue.
    PanelBox one({"Only"});
    InputRun none = one.Key(39);
    EXPECT_TRUE(none.consumed);
    EXPECT_TRUE(none.events.empty());
    EXPECT_EQ(one.kit.Frame(*one.box).Count("SpawnOneOff2DCueMessage"), 0);
}

// The box reaches from x 200 to 600 with its middle at 400, so 500 steps forward, 250 steps back
// and 100 misses it.
TEST(SelectionBoxInput, ClicksStepByTheHalfTheyLandOnOnlyWhenFocused)
{
    PanelBox b({"A", "B", "C"});
    // The fixture has already focused the box, so the focus is taken away first to see the click
    // refused.
    b.box->SetFocused(false);
    EXPECT_FALSE(b.Click(500).consumed);
    EXPECT_EQ(b.box->GetSelectedIndex(), 0);
    b.box->SetFocused(true);
    EXPECT_TRUE(b.Click(500).consumed); // right half
    EXPECT_EQ(b.box->GetSelectedIndex(), 1);
    EXPECT_TRUE(b.Click(250).consumed); // left half
    EXPECT_EQ(b.box->GetSelectedIndex(), 0);
    EXPECT_FALSE(b.Click(100).consumed); // outside
    EXPECT_FALSE(b.Key(38).consumed);    // up leaves it
}

TEST(SelectionBoxValues, IndicesClampAndAnEmptyBoxShowsNothing)
{
    PanelBox b({"A", "B", "C"});
    // The call returns the index that was really selected: of three options, 7 becomes 2 and -2
    // becomes 0.
    EXPECT_EQ(b.box->SetSelectedIndex(7), 2);
    EXPECT_EQ(b.box->SetSelectedIndex(-2), 0);
    b.box->ClearOptions();
    // Without options there is nothing to clamp to, so the index becomes -1 whatever was asked
    // for, and the value reads as 0.
    EXPECT_EQ(b.box->SetSelectedIndex(3), -1);
    EXPECT_EQ(b.box->GetSelectedValue(), 0);
    SentCommands sent = b.kit.Frame(*b.box);
    EXPECT_EQ(std::get<1>(sent.Only<UpdateFullSelectionBoxMessage>()).str(), "");
}

TEST(SelectionBoxCommands, SpawnEmptyThenTheSelectedTextWithTheChangeCueFirst)
{
    PanelBox b({"Low", "High"});
    SentCommands spawn = b.kit.Frame(*b.box);
    // The spawn does not bring the selected text. The full update in the same frame does, so the
    // two belong together.
    EXPECT_EQ(spawn.Sequence(), "SpawnSelectionBox UpdateFullSelectionBox UpdatePriority");
    EXPECT_EQ(std::get<1>(spawn.Only<SpawnSelectionBoxMessage>()).str(), "");
    EXPECT_EQ(std::get<1>(spawn.Only<UpdateFullSelectionBoxMessage>()).str(), "Low");
    b.Key(39);
    SentCommands changed = b.kit.Frame(*b.box);
    // The key press itself sends nothing here; the cue waits for the next frame and goes out ahead
    // of the new text.
    EXPECT_EQ(changed.Sequence(), "SpawnOneOff2DCue UpdateFullSelectionBox UpdatePriority");
    EXPECT_EQ(std::get<1>(changed.Only<SpawnOneOff2DCueMessage>()),
              HashNameNoCase("event:/ui/change"));
    EXPECT_EQ(std::get<1>(changed.Only<UpdateFullSelectionBoxMessage>()).str(), "High");
    EXPECT_EQ(b.kit.Despawn(*b.box).Sequence(), "RemoveSelectionBox");

    // A copy has the cues but no options.
    std::unique_ptr<UIElement> copy = b.box->Clone();
    SelectionBox& c = dynamic_cast<SelectionBox&>(*copy);
    EXPECT_TRUE(c.GetOptions().empty());
    // The cue is compared as a hash that ignores case, the same form in which the command carried
    // it above.
    EXPECT_EQ(c.GetChangeCue(), HashNameNoCase("event:/ui/change"));
}

} // namespace
