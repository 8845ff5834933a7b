// Item lists: the grid's hover, click, wheel, tap, fling and snap, release
// on leave, clearing and copies; the list box's taps and scrolling; and the
// commands both send. Tap times come from the test clock.
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "UITestKit.h"
#include "support/TestClock.h"
#include "ui/elements/Panel.h"
#include "ui/widgets/ItemList.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/ScrollBar.h"
#include "ui/widgets/TouchItemList.h"
#include "ui/widgets/TouchListBox.h"

namespace
{

using namespace uitest;
using formats::UIElementDesc;
using formats::UIType;

constexpr float kListX = 100.0f;
constexpr float kListY = 100.0f;

// Each cell is 100 x 100, the size the tests rely on when they turn a position into a cell: x 150,
// y 50 falls in column 1, row 0.
std::unique_ptr<UIElement> Cell()
{
    auto cell = std::make_unique<Label>();
    cell->SetWidth(100.0f);
    cell->SetHeight(100.0f);
    return cell;
}

// A list at (100, 100) of the given size over a grid of 100 x 100 cells,
// every cell filled with a label whose value is 10 x column + row.
struct GridWorld
{
    GridWorld(int32_t columns, int32_t rows, int32_t width = 300, int32_t height = 200,
              bool releaseOnLeave = false)
    {
        UIElementDesc desc = formats::MakeUIElement(UIType::TouchItemList, 1, "TouchItemList1",
                                                    static_cast<int32_t>(kListX),
                                                    static_cast<int32_t>(kListY), width, height);
        desc.itemList.columns = columns;
        desc.itemList.rows = rows;
        desc.itemList.releaseOnLeave = releaseOnLeave;
        list = kit.Load<TouchItemList>(desc);
        for (int32_t r = 0; r < rows; ++r)
        {
            for (int32_t c = 0; c < columns; ++c)
            {
                list->SetItem(c, r, Cell(), 10 * c + r);
            }
        }
        // One update with no time passing, so a test starts from a list that has been through a
        // layout pass but has not begun to move.
        Step(0.0f);
    }
    void Step(float dt = kStep)
    {
        float depth = 0.0f;
        list->UpdateHierarchy(dt, kAspect, 1.0f, depth);
    }
    InputRun Send(const InputEvent& event) { return Feed(*list, event); }
    // Takes a position relative to the list's corner and adds the list's origin, so (150, 50) is
    // sent as (250, 150). Tests can then read a cell straight from the numbers they pass.
    InputRun Pointer(int32_t kind, float localX, float localY, int32_t button = 0)
    {
        return Send(PointerEvent(kind, kListX + localX, kListY + localY, button));
    }
    // The touches are taken by value because they are shifted in place to screen positions. An
    // empty vector means that no finger is down any more, which is how the tests lift one.
    InputRun Finger(std::vector<TouchAt> touches)
    {
        for (TouchAt& t : touches)
        {
            t.x += kListX;
            t.y += kListY;
        }
        return Send(TouchEvent(touches));
    }

    // Members are destroyed in reverse order, so the list goes first, then the kit that loaded it,
    // then the clock. Keep the list last.
    fjtest::TestClock clock;
    UIKit kit;
    std::unique_ptr<TouchItemList> list;
};

// The sender stays null because ExpectEvents does not compare it; a test that cares about the
// sender checks it separately.
UIEvent Event(UIEventType type, int32_t a, int32_t b)
{
    return UIEvent(type, nullptr, a, b);
}

void ExpectEvents(const InputRun& run, const std::vector<UIEvent>& expected)
{
    // Stops before the loop could index past the shorter vector. A fatal assertion leaves only
    // this helper, so the calling test carries on after a mismatch in length.
    ASSERT_EQ(run.events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(run.events[i].type, expected[i].type) << i;
        EXPECT_EQ(run.events[i].a, expected[i].a) << i;
        EXPECT_EQ(run.events[i].b, expected[i].b) << i;
        EXPECT_EQ(run.events[i].c, expected[i].c) << i;
    }
}

TEST(TouchItemListMouse, HoverSelectsClicksActivateAndEmptySpaceSelectsNothing)
{
    // Two columns cover 200 of the list's 300 units, which leaves a strip from x = 200 to 300 that
    // is inside the list but holds no cell.
    GridWorld w(2, 4);
    // Over cell (1, 0).
    InputRun hover = w.Pointer(InputEventType::MouseMove, 150.0f, 50.0f);
    EXPECT_TRUE(hover.consumed);
    ExpectEvents(hover, {Event(UIEventType::ItemFocused, 1, 0)});
    EXPECT_EQ(w.list->GetSelectedValue(), 10);
    // Still inside cell (1, 0): focus is reported when the selection changes, not on every move.
    EXPECT_TRUE(w.Pointer(InputEventType::MouseMove, 160.0f, 60.0f).events.empty());
    // Inside the list but past the grid's two columns.
    InputRun empty = w.Pointer(InputEventType::MouseMove, 250.0f, 50.0f);
    EXPECT_TRUE(empty.consumed);
    EXPECT_TRUE(empty.events.empty());
    // The empty strip takes the pointer but leaves the earlier selection alone, so it does not
    // clear it.
    EXPECT_EQ(w.list->GetSelectedColumn(), 1);
    EXPECT_FALSE(w.Pointer(InputEventType::MouseMove, 350.0f, 50.0f).consumed);

    // Clicking the selected cell activates it, every time.
    for (int i = 0; i < 2; ++i)
    {
        InputRun click = w.Pointer(InputEventType::MouseButtonDown, 150.0f, 50.0f);
        EXPECT_TRUE(click.consumed);
        // The order counts: activation comes before the press. The press carries 0 as its last
        // value for the mouse, where a touch puts its finger id.
        ExpectEvents(click, {Event(UIEventType::ItemActivated, 1, 0),
                             UIEvent(UIEventType::ItemPressed, nullptr, 1, 0, 0)});
        EXPECT_EQ(click.events[0].sender, w.list.get());
    }
    InputRun other = w.Pointer(InputEventType::MouseButtonDown, 50.0f, 150.0f);
    // The first click on a cell that was not selected moves the selection and reports the press,
    // but does not activate. It takes a click on a cell already selected to do that.
    ExpectEvents(other, {Event(UIEventType::ItemFocused, 0, 1),
                         UIEvent(UIEventType::ItemPressed, nullptr, 0, 1, 0)});
    EXPECT_FALSE(w.Pointer(InputEventType::MouseButtonDown, 50.0f, 150.0f, 1).consumed);
    InputRun past = w.Pointer(InputEventType::MouseButtonDown, 250.0f, 50.0f);
    EXPECT_TRUE(past.consumed);
    EXPECT_TRUE(past.events.empty());
}

TEST(TouchItemListMouse, TheWheelScrollsTheLinkedAxisWithinTheGrid)
{
    GridWorld w(2, 4);
    ScrollBar bar;
    EXPECT_FALSE(w.Send(WheelEvent(-3.0f)).consumed);
    EXPECT_FLOAT_EQ(w.list->GetScroll().y, 0.0f); // no bar linked: no axis
    w.list->SetVerticalBar(&bar);
    w.Send(WheelEvent(-3.0f));
    // A wheel value of -3 scrolls down by 30, so one unit of wheel is 10 units of scroll.
    EXPECT_FLOAT_EQ(w.list->GetScroll().y, 30.0f);
    w.Send(WheelEvent(-100.0f));
    // 30 + 1000 would be 1030, but the scroll is held to the grid's height less the window's: 400
    // - 200 = 200.
    EXPECT_FLOAT_EQ(w.list->GetScroll().y, 200.0f); // 4 rows of 100 in a 200 view
    // The step also starts snapping back toward the last row.
    w.Step();
    const float scroll = w.list->GetScroll().y;
    EXPECT_LT(scroll, 200.0f);
    // The bar's ends are fractions of the whole grid height, not of the scroll range: at a scroll
    // of 100 they would be 0.25 and 0.75.
    EXPECT_FLOAT_EQ(bar.GetStart(), scroll / 400.0f);
    EXPECT_FLOAT_EQ(bar.GetEnd(), (scroll + 200.0f) / 400.0f);
    w.Send(WheelEvent(50.0f));
    // A wheel value of 50 asks for 500 units upward from a scroll below 200, so the other end of
    // the range holds it at 0.
    EXPECT_FLOAT_EQ(w.list->GetScroll().y, 0.0f);
}

TEST(TouchItemListTouch, ATapActivatesTheCellOnlyWhenShortAndStill)
{
    struct Case
    {
        const char* what;
        double heldSeconds;
        float moveBy; // in one step while held
        bool activates;
    };
    // The rows sit on either side of each limit: 0.1 s against 0.3 s and 0.005 s for the time
    // held, and 9 against 11 units for the movement in one step.
    const Case cases[] = {
        {"a quick tap", 0.1, 0.0f, true},
        {"a tap of 0.3 s", 0.3, 0.0f, false},
        {"too quick to count", 0.005, 0.0f, false},
        {"a tap that moves 11 units in a step", 0.1, 11.0f, false},
        {"a tap that moves 9 units in a step", 0.1, 9.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GridWorld w(3, 4);
        InputRun land = w.Finger({{7, 150.0f, 150.0f, true}});
        EXPECT_FALSE(land.consumed);
        // The press is reported on landing, before it is known whether this will be a tap, and its
        // last value is the finger id 7.
        ExpectEvents(land, {UIEvent(UIEventType::ItemPressed, nullptr, 1, 1, 7)});
        if (c.moveBy != 0.0f)
        {
            w.Finger({{7, 150.0f, 150.0f - c.moveBy, false}});
            // The list has to be updated between the move and the lift, so that the movement is
            // seen as happening within one step.
            w.Step();
        }
        w.clock.AdvanceSeconds(c.heldSeconds);
        InputRun lift = w.Finger({});
        EXPECT_FALSE(lift.consumed);
        // Zero stands for no finger being followed, and the lift resets it whether or not the
        // touch counted as a tap.
        EXPECT_EQ(w.list->GetTouchId(), 0);
        if (c.activates)
        {
            ASSERT_EQ(lift.events.size(), 1u);
            EXPECT_EQ(lift.events[0].type, UIEventType::ItemActivated);
            // The finger landed in column 1, row 1, whose value is 10 x 1 + 1 = 11. The tap
            // selects the cell as well as activating it.
            EXPECT_EQ(w.list->GetSelectedValue(), 11);
        }
        else
        {
            EXPECT_TRUE(lift.events.empty());
        }
    }
}

TEST(TouchItemListTouch, ASlowFlingLeftSnapsForwardToTheNextColumnWithAMargin)
{
    // Six columns in a 250-unit window.
    GridWorld w(6, 1, 250, 100);
    w.Finger({{3, 200.0f, 50.0f, true}});
    // The finger moves left 10 units a step: the grid scrolls right.
    for (int i = 1; i <= 3; ++i)
    {
        w.Finger({{3, 200.0f - 10.0f * static_cast<float>(i), 50.0f, false}});
        w.Step();
    }
    // Three moves of 10 units each: while held, the scroll follows the finger one to one.
    EXPECT_FLOAT_EQ(w.list->GetScroll().x, 30.0f);
    // A second is far longer than a tap may last, so the lift counts as the end of a drag and
    // activates nothing.
    w.clock.AdvanceSeconds(1.0);
    w.Finger({});
    for (int i = 0; i < 200; ++i)
    {
        w.Step();
    }
    EXPECT_TRUE(w.list->IsSnappingX());
    EXPECT_EQ(w.list->GetSelectedColumn(), 1);
    // Column 1 in view with 40 units of column 0 before it.
    EXPECT_NEAR(w.list->GetScroll().x, 60.0f, 0.5f);
    EXPECT_NEAR(w.list->GetVelocity().x, 0.0f, 0.1f);
    EXPECT_FLOAT_EQ(w.list->GetScroll().y, 0.0f);
}

TEST(TouchItemListTouch, AFastFlingStopsAtTheEndAndANarrowGridNeverScrolls)
{
    GridWorld w(6, 1, 250, 100);
    w.Finger({{3, 240.0f, 50.0f, true}});
    // The finger covers 200 units and then 40 more, so the drag alone scrolls at most 240.
    // Reaching the end at 350 needs the speed left over after the lift.
    w.Finger({{3, 40.0f, 50.0f, false}});
    w.Step();
    w.Finger({{3, 0.0f, 50.0f, false}});
    w.Step();
    w.clock.AdvanceSeconds(1.0);
    w.Finger({});
    w.Step();
    // 600 units of grid in a 250 window: the end is 350, with the velocity
    // gone.
    for (int i = 0; i < 5 && w.list->GetScroll().x < 350.0f; ++i)
    {
        w.Step();
    }
    EXPECT_FLOAT_EQ(w.list->GetScroll().x, 350.0f);

    // Two columns are 200 wide in a 300 window, so there is nothing to scroll: a drag of 140 units
    // leaves both the scroll and the velocity at zero.
    GridWorld narrow(2, 1, 300, 100);
    narrow.Finger({{3, 150.0f, 50.0f, true}});
    narrow.Finger({{3, 10.0f, 50.0f, false}});
    narrow.Step();
    EXPECT_FLOAT_EQ(narrow.list->GetScroll().x, 0.0f);
    EXPECT_FLOAT_EQ(narrow.list->GetVelocity().x, 0.0f);
}

TEST(TouchItemListTouch, ReleaseOnLeaveTakesThePressedCell)
{
    GridWorld w(3, 2, 300, 200, true);
    w.Finger({{4, 250.0f, 150.0f, true}});
    // x = 400 is past the 300-unit width. The touch event itself lets go of the finger, with no
    // step in between and while the finger is still down.
    InputRun left = w.Finger({{4, 400.0f, 150.0f, false}});
    EXPECT_TRUE(left.events.empty());
    EXPECT_EQ(w.list->GetTouchId(), 0);
    // The selection is the cell where the finger landed, (250, 150) or column 2, row 1, and it is
    // made without sending an event.
    EXPECT_EQ(w.list->GetSelectedColumn(), 2);
    EXPECT_EQ(w.list->GetSelectedRow(), 1);

    // Without it the finger keeps dragging outside.
    GridWorld keep(3, 2);
    keep.Finger({{4, 250.0f, 150.0f, true}});
    keep.Finger({{4, 400.0f, 150.0f, false}});
    EXPECT_EQ(keep.list->GetTouchId(), 4);
}

TEST(TouchItemListCells, OutOfGridIndicesAreIgnoredAndSizesFromCodeAreChecked)
{
    GridWorld w(2, 2);
    // Reading outside the grid gives 0. An unchecked row-by-row index would turn (2, 0) into cell
    // (0, 1), whose value is 1, so the check would notice it.
    EXPECT_EQ(w.list->GetValue(2, 0), 0);
    EXPECT_EQ(w.list->GetValue(0, -1), 0);
    w.list->SetItem(5, 5, Cell(), 99);
    w.list->SetItem(-1, 0, Cell(), 99);
    EXPECT_EQ(w.list->GetValue(1, 1), 11);
    // A refused size returns false and leaves the grid as it was, which the count of four cells
    // below confirms.
    EXPECT_FALSE(w.list->SetGridSize(-1, 3));
    EXPECT_FALSE(w.list->SetGridSize(100, 100));
    EXPECT_EQ(w.list->GetCells().size(), 4u);
    // Unlike SetItem, which ignores indices outside the grid, selection clamps each one by itself:
    // column 7 becomes 1 and row -3 becomes 0.
    w.list->SetSelectedCell(7, -3, false);
    EXPECT_EQ(w.list->GetSelectedColumn(), 1);
    EXPECT_EQ(w.list->GetSelectedRow(), 0);
    // Goes along a row and then on to the start of the next: (1, 0) to (0, 1) to (1, 1). At the
    // last cell it returns false and stays there.
    EXPECT_TRUE(w.list->SelectNext());
    EXPECT_EQ(w.list->GetSelectedRow(), 1);
    EXPECT_TRUE(w.list->SelectNext());
    EXPECT_FALSE(w.list->SelectNext());
    EXPECT_EQ(w.list->GetSelectedValue(), 11);
    w.list->SetSelectedCell(0, 0, true);
    EXPECT_FALSE(w.list->SelectPrevious());
    // A cell placed outside the window at the current scroll starts hidden.
    GridWorld big(1, 5);
    auto far = Cell();
    // Taken before the move, since the list owns the cell afterwards. Row 4 starts at y = 400,
    // well below the 200-unit window.
    UIElement* farCell = far.get();
    big.list->SetItem(0, 4, std::move(far), 4);
    EXPECT_FALSE(farCell->IsVisible());
}

TEST(TouchItemListCommands, ScissorsBracketTheCellsAndClearedCellsGoAtTheNextSync)
{
    GridWorld w(2, 3);
    UIElementDesc desc =
        formats::MakeUIElement(UIType::TouchItemList, 1, "TouchItemList1", 100, 100, 300, 200);
    desc.itemList.columns = 2;
    desc.itemList.rows = 3;
    desc.itemList.clip = true;
    // A second list with clipping on, loaded through the same kit; the list inside w plays no part
    // in this test.
    std::unique_ptr<TouchItemList> list = w.kit.Load<TouchItemList>(desc);
    for (int32_t r = 0; r < 3; ++r)
    {
        for (int32_t c = 0; c < 2; ++c)
        {
            list->SetItem(c, r, Cell(), r);
        }
    }
    auto highlight = std::make_unique<Label>();
    Label* glow = highlight.get();
    list->SetHighlight(std::move(highlight));
    SentCommands spawn = w.kit.Frame(*list);
    // All three rows count as in the 200-unit window (the third starts on
    // its edge), and the highlight.
    EXPECT_EQ(spawn.Count("SpawnLabelMessage"), 7);
    EXPECT_EQ(spawn.Kind(0), "SpawnLabelMessage");
    const std::vector<size_t> scissors = spawn.IndicesOf("SpawnScissorMessage");
    ASSERT_EQ(scissors.size(), 2u);
    EXPECT_EQ(spawn.Kinds().back(), "UpdatePriorityMessage");
    const auto priorities = spawn.All<UpdatePriorityMessage>();
    // The first priority update names the first scissor and the last one names the second, so
    // everything that is drawn in the list is ordered between them.
    EXPECT_EQ(std::get<0>(priorities.front()), std::get<0>(spawn.All<SpawnScissorMessage>()[0]));
    EXPECT_EQ(std::get<0>(priorities.back()), std::get<0>(spawn.All<SpawnScissorMessage>()[1]));

    // The highlight moves toward the selected cell.
    list->SetSelectedCell(1, 1, false);
    w.kit.Frame(*list, 0.02f);
    // 100 x 20 x 0.02 of the way, less the scroll (the rows snap toward the
    // selection at the same time).
    EXPECT_NEAR(glow->GetX(), 40.0f, 1e-3);
    EXPECT_GT(list->GetScroll().y, 0.0f);
    EXPECT_NEAR(glow->GetY(), 40.0f - list->GetScroll().y, 1e-3);

    list->Clear();
    EXPECT_EQ(list->GetSelectedColumn(), 0);
    EXPECT_EQ(list->GetCellElement(0, 0), nullptr);
    // Clear empties the cells at once but keeps count of what must still be removed. The next
    // frame sends those removals and brings the count to zero.
    EXPECT_GT(list->GetPendingRemovalCount(), 0u);
    SentCommands next = w.kit.Frame(*list);
    EXPECT_EQ(next.Count("RemoveLabelMessage"), 6);
    EXPECT_EQ(list->GetPendingRemovalCount(), 0u);
    // The six cell labels are already gone, so the one label removed here is the highlight, which
    // Clear left in place.
    EXPECT_EQ(w.kit.Despawn(*list).Sequence(), "RemoveScissor RemoveScissor RemoveLabel");

    // A copy: the same grid of empty cells, no highlight.
    std::unique_ptr<UIElement> copy = list->Clone();
    TouchItemList& c = dynamic_cast<TouchItemList&>(*copy);
    EXPECT_EQ(c.GetCells().size(), 6u);
    EXPECT_EQ(c.GetCellElement(0, 0), nullptr);
    EXPECT_EQ(c.GetHighlight(), nullptr);
    EXPECT_TRUE(c.IsClipping());
}

TEST(TouchItemListCells, TakingAHighlightOutOfItsPanel)
{
    GridWorld w(2, 2);
    Panel holder;
    auto label = std::make_unique<Label>();
    Label* glow = label.get();
    holder.AddChild(std::move(label));
    // The list takes ownership from the label's current parent, so the panel ends up empty and the
    // label's parent becomes the list.
    EXPECT_TRUE(w.list->TakeHighlight(glow));
    EXPECT_TRUE(holder.GetChildren().empty());
    EXPECT_EQ(w.list->GetHighlight(), glow);
    EXPECT_EQ(glow->GetParent(), w.list.get());
    // This label has no parent that could hand over ownership, so the call is refused. It lives on
    // the stack and must not end up owned by the list.
    Label loose;
    EXPECT_FALSE(w.list->TakeHighlight(&loose));
}

TEST(TouchItemListCells, AListInAHiddenPanelKeepsMovingAsAShownOneDoes)
{
    // The same list of four cells, stretched across a panel 200 wide, under
    // a hidden and under a shown panel: the highlight glides to a cell chosen
    // while hidden, a scroll snaps, and a wider panel clamps the scroll,
    // alike. The panel is stretched across a root or, at the top, across the
    // screen; it widens with the root or with the aspect.
    struct Holder
    {
        Holder(bool hide, bool top) : top(top)
        {
            world = std::make_unique<GridWorld>(4, 1, 200, 100);
            list = world->list.get();
            list->SetHighlight(Cell());
            list->SetPlacement(UIAnchor::Stretched, 0, 0, UIAnchor::FromStart, 0, 100);
            // The list moves out of its GridWorld into the panel, so world->list is null from here
            // on and world->Step must not be called. The list pointer saved above stays valid.
            panel->AddChild(std::move(world->list));
            panel->SetVisible(!hide);
            UIElement& stretched = top ? static_cast<UIElement&>(*panel) : root;
            // A stretched element's far value is a margin: leaving kScreenWidth - 200 free on a
            // screen kScreenWidth wide gives a width of 200.
            stretched.SetPlacement(UIAnchor::Stretched, 0, kScreenWidth - 200.0f,
                                   UIAnchor::FromStart, 0, 100);
            if (!top)
            {
                panel->SetPlacement(UIAnchor::Stretched, 0, 0, UIAnchor::FromStart, 0, 100);
                // Only here does the root own the panel. In the top case it stays in owned and is
                // updated directly, with the root unused.
                root.AddChild(std::move(owned));
            }
        }
        void Step()
        {
            float depth = 0.0f;
            (top ? static_cast<UIElement&>(*panel) : root)
                .UpdateHierarchy(kStep, aspect, 1.0f, depth);
        }
        bool top;
        // Kept for its kit and clock after giving up the list. Being declared before the panels,
        // it is destroyed after them and so outlives the list they own.
        std::unique_ptr<GridWorld> world;
        TouchItemList* list = nullptr;
        std::unique_ptr<Panel> owned = std::make_unique<Panel>();
        // Initialised from owned, so it must be declared after it. It stays valid once owned has
        // been moved into the root.
        Panel* panel = owned.get();
        Panel root;
        float aspect = kAspect;
    };
    for (bool top : {false, true})
    {
        SCOPED_TRACE(top);
        Holder hidden(true, top);
        Holder shown(false, top);
        // Applied in turn to the same pair, each starting where the last came to rest. The first
        // does nothing and records the resting state.
        const std::vector<std::function<void(Holder&)>> changes = {
            [](Holder&) {},
            [](Holder& h) { h.list->SetSelectedCell(1, 0, false); },
            [](Holder& h) { h.list->SetScroll(Vector2(150.0f, 0.0f)); },
            [](Holder& h)
            {
                if (h.top)
                {
                    h.aspect = (kScreenWidth + 200.0f) / 1080.0f;
                }
                else
                {
                    // For a stretched root this sets the margin, so the smaller free part makes it
                    // wider: 200 grows to 400. All four columns then fit and the scroll must drop
                    // to 0.
                    h.root.SetWidth(kScreenWidth - 400.0f);
                }
            },
        };
        std::vector<float> scrolls;
        std::vector<float> highlights;
        for (size_t change = 0; change < changes.size(); ++change)
        {
            SCOPED_TRACE(change);
            changes[change](hidden);
            changes[change](shown);
            // Long enough for the glides and snaps to come to rest.
            for (int i = 0; i < 900; ++i)
            {
                hidden.Step();
                shown.Step();
                // Exact equality is meant: both lists should do the same arithmetic. The assertion
                // ends the test at the first step where they part, instead of failing on all that
                // follow.
                ASSERT_EQ(hidden.list->GetHighlight()->GetX(), shown.list->GetHighlight()->GetX());
                ASSERT_EQ(hidden.list->GetScroll().x, shown.list->GetScroll().x);
            }
            scrolls.push_back(shown.list->GetScroll().x);
            highlights.push_back(shown.list->GetHighlight()->GetX());
        }
        // Each change moved the shown list.
        EXPECT_GT(highlights[1], 50.0f);
        EXPECT_NE(scrolls[2], 150.0f);
        EXPECT_LT(scrolls[3], scrolls[2]);
    }
}

// A 400 x 300 list box at (100, 100) of rows 100 high.
struct ListBoxWorld
{
    explicit ListBoxWorld(int32_t count = 8)
    {
        UIElementDesc desc =
            formats::MakeUIElement(UIType::TouchListBox, 1, "TouchListBox", 100, 100, 400, 300);
        desc.listBox.itemCount = count;
        box = kit.Load<TouchListBox>(desc);
        // Row i holds the value 100 + i, so a value tells which row it came from and cannot be
        // mistaken for the 0 read from a missing row.
        for (int32_t i = 0; i < count; ++i)
        {
            box->SetItem(i, Cell(), 100 + i);
        }
        Step(0.0f);
    }
    void Step(float dt = kStep)
    {
        float depth = 0.0f;
        box->UpdateHierarchy(dt, kAspect, 1.0f, depth);
    }
    InputRun Finger(std::vector<TouchAt> touches)
    {
        for (TouchAt& t : touches)
        {
            t.x += 100.0f;
            t.y += 100.0f;
        }
        return Feed(*box, TouchEvent(touches));
    }

    fjtest::TestClock clock;
    UIKit kit;
    std::unique_ptr<TouchListBox> box;
};

TEST(TouchListBox, ATapActivatesTheRowUnderItAndADragUpDoesNot)
{
    ListBoxWorld w;
    w.box->SetSelectedIndex(2);
    // Selecting a row scrolls to it at once, with no step needed. Row 2 starts at 200, which is
    // within the limit of 800 - 300 = 500.
    EXPECT_FLOAT_EQ(w.box->GetScroll(), 200.0f);
    w.Finger({{2, 50.0f, 150.0f, true}});
    w.clock.AdvanceSeconds(0.1);
    InputRun lift = w.Finger({});
    EXPECT_FALSE(lift.consumed);
    ASSERT_EQ(lift.events.size(), 1u);
    EXPECT_EQ(lift.events[0].type, UIEventType::ItemActivated);
    EXPECT_EQ(lift.events[0].a, 3); // (200 + 150) / 100
    EXPECT_EQ(w.box->GetSelectedValue(), 103);

    ListBoxWorld dragged;
    dragged.Finger({{2, 50.0f, 150.0f, true}});
    // Ten units of movement seen in one step are enough to make this a drag, although the time
    // held is that of a tap.
    dragged.Finger({{2, 50.0f, 140.0f, false}});
    dragged.Step();
    dragged.clock.AdvanceSeconds(0.1);
    EXPECT_TRUE(dragged.Finger({}).events.empty());
}

TEST(TouchListBox, ScrollingCoastsStopsAndStaysWithinTheRows)
{
    ListBoxWorld w;
    w.Finger({{2, 50.0f, 250.0f, true}});
    w.Finger({{2, 50.0f, 150.0f, false}});
    w.Step();
    EXPECT_FLOAT_EQ(w.box->GetScroll(), 100.0f);
    w.Finger({});
    w.Step();
    // The drag left a speed of 100 units a step, and the first step after the lift keeps 85 of it.
    EXPECT_FLOAT_EQ(w.box->GetVelocity(), 85.0f);
    for (int i = 0; i < 100; ++i)
    {
        w.Step();
    }
    // Shrinking by 0.85 a step alone would still leave about 0.00001 after a hundred steps, which
    // this check does not accept as zero, so the list must cut a small speed off.
    EXPECT_FLOAT_EQ(w.box->GetVelocity(), 0.0f);
    EXPECT_LE(w.box->GetScroll(), 500.0f); // 8 rows of 100 in a 300 view
    // Rows sit one under the other, never culled.
    const auto& items = w.box->GetItems();
    EXPECT_FLOAT_EQ(items[3].element->GetY(), 300.0f - w.box->GetScroll());
    // With the scroll at 100 or more, row 0 lies wholly above the window and yet stays visible,
    // unlike a grid cell placed outside its window.
    EXPECT_TRUE(items[0].element->IsVisible());
}

TEST(TouchListBox, SettersIgnoreIndicesOutsideAndHidingDeletesTheRows)
{
    ListBoxWorld w(3);
    w.box->SetItem(3, Cell(), 9);
    w.box->SetItem(-1, Cell(), 9);
    EXPECT_EQ(w.box->GetValue(3), 0);
    EXPECT_EQ(w.box->GetValue(2), 102);
    EXPECT_FALSE(w.box->SetItemCount(-2));
    EXPECT_FALSE(w.box->SetItemCount(TouchListBox::kMaxItems + 1));
    w.box->SetSelectedIndex(50);
    EXPECT_EQ(w.box->GetSelectedIndex(), 2);

    SentCommands spawn = w.kit.Frame(*w.box);
    EXPECT_EQ(spawn.Count("SpawnLabelMessage"), 3);
    w.box->SetItem(1, Cell(), 7);
    SentCommands replaced = w.kit.Frame(*w.box);
    // Replacing a spawned row removes the old label and spawns the new one in the same frame; the
    // other two rows send neither.
    EXPECT_EQ(replaced.Count("RemoveLabelMessage"), 1);
    EXPECT_EQ(replaced.Count("SpawnLabelMessage"), 1);
    w.box->SetVisible(false);
    EXPECT_EQ(w.kit.Frame(*w.box).Count("RemoveLabelMessage"), 3);
    // The row entry remains but its element is null, so code that walks the items after hiding
    // must check for that. The row count is kept, and a copy has it too.
    EXPECT_EQ(w.box->GetItems()[0].element, nullptr);

    std::unique_ptr<UIElement> copy = w.box->Clone();
    EXPECT_EQ(dynamic_cast<TouchListBox&>(*copy).GetItems().size(), 3u);
}

TEST(ItemList, CarriesItsGridAndTakesNoPart)
{
    UIKit kit;
    std::unique_ptr<ItemList> list =
        kit.Load<ItemList>(formats::MakeUIElement(UIType::ItemList, 1, "ItemList"));
    // This kind of list only carries its description: it sends no commands in a frame and lets a
    // click pass through.
    EXPECT_TRUE(kit.Frame(*list).Empty());
    EXPECT_FALSE(Feed(*list, PointerEvent(InputEventType::MouseButtonDown, 50, 50)).consumed);
    // The clone is a temporary that lives until the end of this statement, so the column count is
    // read while it still exists.
    EXPECT_EQ(dynamic_cast<ItemList&>(*list->Clone()).GetColumns(), 1);
}

} // namespace
