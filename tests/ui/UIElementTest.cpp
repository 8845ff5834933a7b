// The element base: placement in the four anchoring modes and inside the
// safe zone, the world transform and colour, depth order, projection and
// picking through the UI camera, the render-object life by visibility, the
// walk of hidden subtrees, the set and focus cues, and clones.
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "UITestKit.h"
#include "core/NameHash.h"
#include "ui/elements/Panel.h"
#include "ui/elements/StaticArt.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/SafeZonePanel.h"

namespace
{

using namespace uitest;

// A parent 1000 x 600 at the origin, holding one label.
struct Family
{
    // The panel owns the label after AddChild, so the raw pointer is taken before the move and is
    // valid as long as the parent keeps the label.
    Family()
    {
        parent->SetPlacement(UIAnchor::FromStart, 0, 1000, UIAnchor::FromStart, 0, 600);
        auto owned = std::make_unique<Label>();
        child = owned.get();
        parent->AddChild(std::move(owned));
    }
    // The depth counter starts at zero for each walk and grows through the tree. Carrying it over
    // from one walk to the next would push the elements ever nearer.
    void Update(float dt = 0.0f, float aspect = kAspect, float safeZone = 1.0f)
    {
        float depth = 0.0f;
        parent->UpdateHierarchy(dt, aspect, safeZone, depth);
    }

    std::unique_ptr<Panel> parent = std::make_unique<Panel>();
    Label* child = nullptr;
};

TEST(UIElementLayout, FourAnchoringModesAgainstTheParent)
{
    struct Case
    {
        const char* what;
        int32_t mode;
        float value;
        float size;
        float x, width, y, height;
    };
    // Value and size are the same on both axes, so x and y differ only through the parent's 1000 x
    // 600. Centred: 1000 x 500 / 1000 - 100 / 2 = 450. From the end, the value is the distance
    // from the parent's far edge to the element's near edge: 1000 - 100 = 900. Stretched, value
    // and size are the two margins: 1000 - 10 - 30 = 960.
    const Case cases[] = {
        {"centred at 500 per mille", 0, 500, 100, 450, 100, 250, 100},
        {"centred at 0 per mille", 0, 0, 40, -20, 40, -20, 40},
        {"from the start", 1, 20, 100, 20, 100, 20, 100},
        {"from the end, right edge on the parent's", 2, 100, 100, 900, 100, 500, 100},
        {"stretched with margins", 3, 10, 30, 10, 960, 10, 560},
        {"stretched without margins fills", 3, 0, 0, 0, 1000, 0, 600},
        {"unknown mode: a 10-unit box at the origin", 7, 300, 300, 0, 10, 0, 10},
        {"negative mode likewise", -1, 300, 300, 0, 10, 0, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Family f;
        f.child->SetPlacement(static_cast<UIAnchor>(c.mode), c.value, c.size,
                              static_cast<UIAnchor>(c.mode), c.value, c.size);
        f.Update();
        EXPECT_FLOAT_EQ(f.child->GetLayoutX(), c.x);
        EXPECT_FLOAT_EQ(f.child->GetLayoutWidth(), c.width);
        EXPECT_FLOAT_EQ(f.child->GetLayoutY(), c.y);
        EXPECT_FLOAT_EQ(f.child->GetLayoutHeight(), c.height);
    }
}

TEST(UIElementLayout, AnElementWithoutParentLaysOutAgainstTheScreen)
{
    Label root;
    root.SetPlacement(UIAnchor::Stretched, 0, 0, UIAnchor::Stretched, 0, 0);
    // The screen is 1080 units high at any aspect and its width follows: 1920, 1440 and 2520. The
    // same label is used throughout, so a changed aspect alone must lead to a new layout.
    for (float aspect : {16.0f / 9.0f, 4.0f / 3.0f, 21.0f / 9.0f})
    {
        float depth = 0.0f;
        root.UpdateHierarchy(0.0f, aspect, 1.0f, depth);
        EXPECT_FLOAT_EQ(root.GetLayoutWidth(), 1080.0f * aspect);
        EXPECT_FLOAT_EQ(root.GetLayoutHeight(), 1080.0f);
    }
}

TEST(UIElementLayout, SafeZonePanelIsTheScreenShrunkAndCentredWhateverItsAnchoring)
{
    struct Case
    {
        float aspect, safeZone;
        float x, y, width, height;
    };
    // At 16:9 and 0.9 the width is 1920 x 0.9 = 1728, which leaves a margin of (1920 - 1728) / 2 =
    // 96 on each side. At 4:3 and 0.8 it is 1440 x 0.8 = 1152 with margins of 144.
    const Case cases[] = {
        {16.0f / 9.0f, 0.9f, 96, 54, 1728, 972},
        {16.0f / 9.0f, 1.0f, 0, 0, 1920, 1080},
        {4.0f / 3.0f, 0.8f, 144, 108, 1152, 864},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.safeZone);
        auto root = CreateRootPanel();
        auto zone = std::make_unique<SafeZonePanel>();
        // This placement is far from the expected result, so a panel that followed its own
        // anchoring would fail every row.
        zone->SetPlacement(UIAnchor::FromStart, 500, 10, UIAnchor::FromEnd, 7, 10);
        auto child = std::make_unique<Label>();
        child->SetPlacement(UIAnchor::Stretched, 0, 0, UIAnchor::FromEnd, 100, 100);
        Label* inner = child.get();
        SafeZonePanel* panel = zone.get();
        zone->AddChild(std::move(child));
        root->AddChild(std::move(zone));
        float depth = 0.0f;
        root->UpdateHierarchy(0.0f, c.aspect, c.safeZone, depth);

        EXPECT_NEAR(panel->GetLayoutX(), c.x, 1e-3);
        EXPECT_NEAR(panel->GetLayoutY(), c.y, 1e-3);
        EXPECT_NEAR(panel->GetLayoutWidth(), c.width, 1e-3);
        EXPECT_NEAR(panel->GetLayoutHeight(), c.height, 1e-3);
        // The child lays out inside the zone and sits at its origin.
        EXPECT_NEAR(inner->GetLayoutWidth(), c.width, 1e-3);
        // The last row of the matrix holds the translation. In the first case the child's y is 54
        // + 972 - 100 = 926, measured from the zone's lower edge and not the screen's.
        EXPECT_NEAR(At(inner->GetWorldMatrix(), 3, 0), c.x, 1e-3);
        EXPECT_NEAR(At(inner->GetWorldMatrix(), 3, 1), c.y + c.height - 100.0f, 1e-3);
    }
}

TEST(UIElementTransform, NoRotationIsAPureTranslationAndRotationTurnsAboutTheCentre)
{
    Family f;
    f.parent->SetPlacement(UIAnchor::FromStart, 300, 1000, UIAnchor::FromStart, 200, 600);
    f.child->SetPlacement(UIAnchor::FromStart, 40, 200, UIAnchor::FromStart, 60, 100);
    f.child->SetDepth(5.0f);
    f.Update();
    const Matrix& plain = f.child->GetWorldMatrix();
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_FLOAT_EQ(At(plain, r, c), r == c ? 1.0f : 0.0f);
        }
    }
    // Translations add up down the tree: 300 + 40 and 200 + 60.
    EXPECT_FLOAT_EQ(At(plain, 3, 0), 340.0f);
    EXPECT_FLOAT_EQ(At(plain, 3, 1), 260.0f);
    // Its depth, plus the parent's and its own place in update order.
    EXPECT_NEAR(At(plain, 3, 2), 5.0f + 0.0f + UIElement::kDepthStep, 1e-5);

    f.child->SetRotation(Vector3(0.0f, 0.0f, 0.1f));
    f.Update();
    const Matrix& turned = f.child->GetWorldMatrix();
    // The centre of the 200 x 100 box is (100, 50) in its own units and stands at (440, 310) on
    // the screen. It must stay there at any angle.
    const Vector3 centre = TransformCoord(Vector3(100.0f, 50.0f, 0.0f), turned);
    EXPECT_NEAR(centre.x, 440.0f, 1e-3);
    EXPECT_NEAR(centre.y, 310.0f, 1e-3);
    const Vector3 corner = TransformCoord(Vector3(0.0f, 0.0f, 0.0f), turned);
    // Turned by 0.1 about the centre, the corner moves about 5 units sideways, well over the limit
    // of 1. Turned about itself it would not move at all.
    EXPECT_GT(std::fabs(corner.x - 340.0f), 1.0f); // the corner moved: not turned about it
}

TEST(UIElementTransform, ColourMultipliesDownTheTreeAndLaterElementsSitNearer)
{
    Family f;
    auto second = std::make_unique<Label>();
    Label* later = second.get();
    f.parent->AddChild(std::move(second));
    f.parent->SetColour(Color(0.5f, 1.0f, 1.0f, 0.5f));
    f.child->SetColour(Color(1.0f, 0.5f, 1.0f, 0.5f));
    f.Update();
    // Each channel is the product of parent and child, alpha included: 0.5 x 0.5 = 0.25.
    EXPECT_EQ(f.child->GetWorldColour(), Color(0.5f, 0.5f, 1.0f, 0.25f));
    // None of the elements has a depth of its own, so the order comes from the walk: the parent
    // first, then its children as they were added. A greater z is nearer.
    EXPECT_GT(At(later->GetWorldMatrix(), 3, 2), At(f.child->GetWorldMatrix(), 3, 2));
    EXPECT_GT(At(f.child->GetWorldMatrix(), 3, 2), At(f.parent->GetWorldMatrix(), 3, 2));
}

TEST(UIElementPicking, TheCameraRayFindsTheRectangleItPointsAt)
{
    auto root = CreateRootPanel();
    auto owned = std::make_unique<Button>();
    Button* button = owned.get();
    button->SetPlacement(UIAnchor::FromStart, 400, 200, UIAnchor::FromStart, 300, 100);
    root->AddChild(std::move(owned));
    float depth = 0.0f;
    root->UpdateHierarchy(0.0f, kAspect, 1.0f, depth);

    struct Case
    {
        float x, y;
        bool hit;
    };
    // The button covers 400 to 600 across and 300 to 400 down. The near hits and near misses lie
    // one unit from an edge, so a small error in the camera or the projection shows up.
    const Case cases[] = {{500, 350, true},  {401, 301, true},  {599, 399, true},
                          {399, 350, false}, {500, 401, false}, {1500, 900, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        Vector3 origin;
        Vector3 direction;
        UIElement::ScreenRay(Vector2(c.x, c.y), kAspect, origin, direction);
        EXPECT_EQ(root->HitTest(origin, direction), c.hit ? button : nullptr);
        // Projection works on the element's plane and gives a point outside the rectangle as well:
        // (399, 350) becomes (-1, 50). A caller that wants a hit must check the bounds itself.
        const std::optional<Vector2> local = button->ProjectToLocal(Vector2(c.x, c.y), kAspect);
        ASSERT_TRUE(local.has_value());
        EXPECT_NEAR(local->x, c.x - 400.0f, 0.01);
        EXPECT_NEAR(local->y, c.y - 300.0f, 0.01);
    }

    // Hidden, disabled or unpickable elements, and hidden panels, are not
    // hit.
    Vector3 origin;
    Vector3 direction;
    UIElement::ScreenRay(Vector2(500, 350), kAspect, origin, direction);
    // Each switch is put back before the next one is tried, so each miss has a single cause. The
    // last one hides the parent while the button itself is still visible.
    button->SetEnabled(false);
    EXPECT_EQ(root->HitTest(origin, direction), nullptr);
    button->SetEnabled(true);
    button->SetUnpickable(true);
    EXPECT_EQ(root->HitTest(origin, direction), nullptr);
    button->SetUnpickable(false);
    root->SetVisible(false);
    EXPECT_EQ(root->HitTest(origin, direction), nullptr);
}

TEST(UIElementPicking, ARectangleShrunkToNothingIsOutsideAndMisses)
{
    // The first pose of a slam scales the element to nothing: its plane has
    // no normal left to meet a ray, and its rectangle is a point.
    UIAnimationLibrary library;
    Button button;
    button.SetPlacement(UIAnchor::FromStart, 900, 200, UIAnchor::FromStart, 500, 100);
    button.SetAnimations(UIAnimationSet::Show, {library.Find("SlamOnScreen")});
    button.PlayAnimation(UIAnimationSet::Show, false);
    float depth = 0.0f;
    button.UpdateHierarchy(0.0f, kAspect, 1.0f, depth);
    EXPECT_FALSE(button.ProjectToLocal(Vector2(900.0f, 500.0f), kAspect).has_value());
    Vector3 origin;
    Vector3 direction;
    UIElement::ScreenRay(Vector2(900.0f, 500.0f), kAspect, origin, direction);
    EXPECT_EQ(button.HitTest(origin, direction), nullptr);
    // Nor does a pointer release over it press it.
    InputRun run = Feed(button, PointerEvent(InputEventType::MouseButtonUp, 900.0f, 500.0f));
    // The release lies exactly on the point the button has shrunk to. It must be passed on and
    // raise no event.
    EXPECT_FALSE(run.consumed);
    EXPECT_TRUE(run.events.empty());

    // Grown back, the same point is its corner.
    button.StopAnimations();
    // The first walk advanced the depth counter, so it is set back to zero. Without the second
    // walk the button would still have the matrix of the shrunken pose.
    depth = 0.0f;
    button.UpdateHierarchy(0.0f, kAspect, 1.0f, depth);
    ASSERT_TRUE(button.ProjectToLocal(Vector2(900.0f, 500.0f), kAspect).has_value());
}

TEST(UIElementLife, HiddenElementsKeepUpdatingButSendNothingAndReturnWithNewObjects)
{
    UIKit kit;
    Family f;
    SentCommands first = kit.Frame(*f.parent);
    ASSERT_EQ(first.Count("SpawnLabelMessage"), 1);
    // The id is kept to show that hiding removes this very object and that showing the label again
    // makes another.
    const ObjectId firstId = std::get<0>(first.Only<SpawnLabelMessage>());

    f.child->SetVisible(false);
    SentCommands hiding = kit.Frame(*f.parent);
    EXPECT_EQ(hiding.Sequence(), "RemoveLabel");
    EXPECT_EQ(std::get<0>(hiding.Only<RemoveLabelMessage>()), firstId);

    // The move happens while the label has no render object. The walk still lays it out, so only
    // the layout changes and nothing is sent.
    f.child->SetX(77.0f);
    EXPECT_TRUE(kit.Frame(*f.parent).Empty());
    EXPECT_FLOAT_EQ(f.child->GetLayoutX(), 77.0f);

    f.child->SetVisible(true);
    SentCommands back = kit.Frame(*f.parent);
    EXPECT_EQ(back.Sequence(), "SpawnLabel UpdateLabel UpdatePriority");
    EXPECT_NE(std::get<0>(back.Only<SpawnLabelMessage>()), firstId);
    // The spawn carries the place set while hidden. No later message has to correct it.
    EXPECT_FLOAT_EQ(At(std::get<2>(back.Only<SpawnLabelMessage>()), 3, 0), 77.0f);
}

// Root { label, panel { label, panel { label, label }, label }, label }:
// the two inner panels are hidden or not, the rest is the same.
struct NestedTree
{
    // Both trees are built alike and differ only in the two visibility flags set at the end. The
    // inner panel is hidden as well as the outer one, so hidden parts are nested.
    explicit NestedTree(bool hide)
    {
        root->SetPlacement(UIAnchor::FromStart, 10, 1000, UIAnchor::FromStart, 20, 600);
        root->AddChild(std::make_unique<Label>());
        auto outerOwned = std::make_unique<Panel>();
        outer = outerOwned.get();
        outer->SetPlacement(UIAnchor::Centred, 500, 400, UIAnchor::FromEnd, 300, 200);
        auto first = std::make_unique<Label>();
        firstInside = first.get();
        firstInside->SetPlacement(UIAnchor::FromStart, 30, 50, UIAnchor::FromStart, 40, 20);
        outer->AddChild(std::move(first));
        auto innerOwned = std::make_unique<Panel>();
        inner = innerOwned.get();
        inner->AddChild(std::make_unique<Label>());
        inner->AddChild(std::make_unique<Label>());
        outer->AddChild(std::move(innerOwned));
        outer->AddChild(std::make_unique<Label>());
        root->AddChild(std::move(outerOwned));
        auto last = std::make_unique<Label>();
        // This label comes last in the walk. Its depth depends on how many elements come before
        // it, including the ones in the hidden part.
        after = last.get();
        root->AddChild(std::move(last));
        outer->SetVisible(!hide);
        inner->SetVisible(!hide);
    }
    void Step(float dt = kStep)
    {
        float depth = 0.0f;
        root->UpdateHierarchy(dt, kAspect, 1.0f, depth);
    }

    std::unique_ptr<Panel> root = std::make_unique<Panel>();
    Panel* outer = nullptr;
    Panel* inner = nullptr;
    Label* firstInside = nullptr;
    Label* after = nullptr;
};

// Compares exactly, with no tolerance: a skipped subtree must give the same floating-point result
// as a walked one, not just a close one.
void ExpectSameMatrix(const Matrix& got, const Matrix& want)
{
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(got.m[i], want.m[i]) << "element " << i;
    }
}

TEST(UIElementHiddenWalk, WhatFollowsAHiddenSubtreeAndWhatIsInsideItEndUpAsIfItWereWalked)
{
    // Hidden subtrees may be left out of the walk once settled; the tree
    // with nothing hidden is walked whole every step. Both must agree to the
    // bit, after the tree or the placement inside the hidden part changed.
    NestedTree hidden(true);
    NestedTree shown(false);
    // Each entry runs before one step. The empty entries give the hidden part steps in which to
    // settle, so that the next change has to wake it again. The changes add an element inside,
    // move one inside and resize the root from above.
    const std::vector<std::function<void(NestedTree&)>> changes = {
        [](NestedTree&) {},
        [](NestedTree&) {},
        [](NestedTree& t) { t.inner->AddChild(std::make_unique<Label>()); },
        [](NestedTree&) {},
        [](NestedTree& t) { t.firstInside->SetX(75.0f); },
        [](NestedTree&) {},
        [](NestedTree& t) { t.root->SetWidth(1200.0f); },
        [](NestedTree&) {},
    };
    for (size_t step = 0; step < changes.size(); ++step)
    {
        SCOPED_TRACE(step);
        changes[step](hidden);
        changes[step](shown);
        hidden.Step();
        shown.Step();
        // Nine elements are walked at first and this label is the ninth, eight depth steps in.
        // Once the inner panel gets its third label it is nine steps in. A skipped subtree that
        // forgot the new label would leave it one step short.
        ExpectSameMatrix(hidden.after->GetWorldMatrix(), shown.after->GetWorldMatrix());
    }
    // Inside the hidden part all changes must have arrived. The outer panel is centred in 1200
    // now, so it starts at 600 - 200 = 400, and this label stands at 10 + 400 + 75 = 485 across.
    ExpectSameMatrix(hidden.firstInside->GetWorldMatrix(), shown.firstInside->GetWorldMatrix());
    EXPECT_EQ(hidden.firstInside->GetLayoutX(), shown.firstInside->GetLayoutX());
    const auto& hiddenLabels = hidden.inner->GetChildren();
    const auto& shownLabels = shown.inner->GetChildren();
    // Two labels from the start and one added by the changes. The loop below uses this size for
    // both lists.
    ASSERT_EQ(hiddenLabels.size(), 3u);
    for (size_t i = 0; i < hiddenLabels.size(); ++i)
    {
        ExpectSameMatrix(hiddenLabels[i]->GetWorldMatrix(), shownLabels[i]->GetWorldMatrix());
    }
}

TEST(UIElementHiddenWalk, AnAnimationStartedInAHiddenSubtreeRunsToItsEnd)
{
    UIKit kit;
    for (UIAnimationSet set : {UIAnimationSet::Show, UIAnimationSet::Hide})
    {
        SCOPED_TRACE(static_cast<int>(set));
        NestedTree t(true);
        t.firstInside->SetAnimations(set, {kit.library.Find("FadeInFast")});
        // These steps let the hidden subtree settle before the animation starts, so that starting
        // it has to bring the subtree back into the walk.
        for (int i = 0; i < 3; ++i)
        {
            t.Step();
        }
        // The true passes the play on to the elements below. The root has no animation of its own,
        // so it counts as animating only because of the label inside the hidden panels.
        t.root->PlayAnimation(set, true);
        ASSERT_TRUE(t.root->IsAnimating());
        // Thirty steps are 0.5 s, more than twice the 0.2 s of the fade. A subtree left out of the
        // walk would stop the clock and keep the root animating.
        for (int i = 0; i < 30; ++i)
        {
            t.Step();
        }
        EXPECT_FALSE(t.root->IsAnimating());
        // Turned back, it runs to its start.
        t.root->ReverseAnimation();
        EXPECT_TRUE(t.root->IsAnimating());
        for (int i = 0; i < 30; ++i)
        {
            t.Step();
        }
        // A reversal after the end must also wake the subtree, or anything waiting for the root to
        // finish would wait forever.
        EXPECT_FALSE(t.root->IsAnimating());
    }
}

TEST(UIElementHiddenWalk, AnElementShownAfterTheWalkIsDrawnWhereItsParentNowStands)
{
    // A label and a clipping panel, hidden, their parent moved and their
    // width changed after that; shown after the step's walk, they are drawn
    // as they stand now: spawned by their own sync when the parent was drawn
    // before, by the parent's spawn when it was not.
    for (bool drawnBefore : {true, false})
    {
        SCOPED_TRACE(drawnBefore);
        UIKit kit;
        Family f;
        auto clipOwned = std::make_unique<Panel>();
        Panel* clip = clipOwned.get();
        clip->SetClipping(true);
        f.parent->AddChild(std::move(clipOwned));
        const std::vector<UIElement*> shownLate = {f.child, clip};
        for (UIElement* element : shownLate)
        {
            element->SetVisible(false);
        }
        // A frame walks the tree and sends its commands, so the parent is drawn. An update only
        // walks it, so the parent has not been spawned when the final sync comes. The two cases
        // reach the children's spawn by different paths.
        const auto step = [&]
        {
            if (drawnBefore)
            {
                kit.Frame(*f.parent);
            }
            else
            {
                f.Update(kStep);
            }
        };
        // Two steps without changes, so that the hidden children have settled before the parent
        // moves.
        step();
        step();
        f.parent->SetX(300.0f);
        for (UIElement* element : shownLate)
        {
            element->SetWidth(150.0f);
        }
        step();
        for (UIElement* element : shownLate)
        {
            // From here to the sync there is no walk, so the spawn itself must bring the placement
            // up to date. Otherwise the children would appear at x = 0 with their old width.
            element->SetVisible(true);
        }
        SentCommands shown = kit.Sync(*f.parent);
        ASSERT_EQ(shown.Count("SpawnLabelMessage"), 1);
        const auto& label = shown.Only<SpawnLabelMessage>();
        EXPECT_FLOAT_EQ(At(std::get<2>(label), 3, 0), 300.0f);
        EXPECT_FLOAT_EQ(std::get<5>(label), 150.0f);
        const auto scissors = shown.All<SpawnScissorMessage>();
        // The single clipping panel leads to two scissor spawns, and both must have the new place
        // and width.
        ASSERT_EQ(scissors.size(), 2u);
        for (const auto& scissor : scissors)
        {
            EXPECT_FLOAT_EQ(At(std::get<1>(scissor), 3, 0), 300.0f);
            EXPECT_FLOAT_EQ(std::get<2>(scissor), 150.0f);
        }
    }
}

TEST(UIElementHiddenWalk, AnElementShownBeforeTheNextWalkIsPickedAndCopiedWhereItStandsNow)
{
    // Input comes before the step's walk: a button shown by one event is
    // found by the next where its parent has moved to since it was hidden,
    // and a copy taken then carries that placement. Each reader comes first
    // in a tree of its own.
    const std::vector<std::function<void(Panel&, Button&)>> readers = {
        [](Panel& parent, Button& button)
        {
            Vector3 origin;
            Vector3 direction;
            UIElement::ScreenRay(Vector2(350.0f, 50.0f), kAspect, origin, direction);
            EXPECT_EQ(parent.HitTest(origin, direction), &button);
        },
        [](Panel&, Button& button)
        {
            const std::optional<Vector2> local =
                button.ProjectToLocal(Vector2(350.0f, 50.0f), kAspect);
            ASSERT_TRUE(local.has_value());
            EXPECT_NEAR(local->x, 50.0f, 0.01);
        },
        [](Panel&, Button& button)
        {
            const std::unique_ptr<UIElement> copy = button.Clone();
            EXPECT_FLOAT_EQ(At(copy->GetWorldMatrix(), 3, 0), 300.0f);
        },
    };
    for (size_t reader = 0; reader < readers.size(); ++reader)
    {
        // A new tree for each reader is needed because a first read may refresh the stored
        // placement. A second reader in the same tree would then pass without doing that work
        // itself.
        SCOPED_TRACE(reader);
        Family f;
        auto owned = std::make_unique<Button>();
        Button* button = owned.get();
        button->SetPlacement(UIAnchor::FromStart, 0, 200, UIAnchor::FromStart, 0, 100);
        f.parent->AddChild(std::move(owned));
        button->SetVisible(false);
        f.Update(kStep);
        f.Update(kStep);
        // The button is hidden and settled when its parent moves, and the walk that follows may
        // skip it. It is shown only after that walk, so its stored placement may be out of date
        // when the reader runs.
        f.parent->SetX(300.0f);
        f.Update(kStep);
        button->SetVisible(true);
        readers[reader](*f.parent, *button);
    }
}

TEST(UIElementHiddenWalk, ASetCueCountsDownInAHiddenSubtreeAndPlaysWhenItIsShown)
{
    // The cue's delay runs out while its panel is hidden: it plays at the
    // first sync after the panel is shown, as it waited for nothing but the
    // sync.
    UIKit kit;
    const uint32_t cue = HashNameNoCase("event:/ui/slide");
    Panel root;
    auto holderOwned = std::make_unique<Panel>();
    Panel* holder = holderOwned.get();
    auto probeOwned = std::make_unique<Label>();
    Label* probe = probeOwned.get();
    probe->SetSetCue(UIAnimationSet::Show, cue, 0.21f);
    holder->AddChild(std::move(probeOwned));
    root.AddChild(std::move(holderOwned));
    holder->SetVisible(false);
    // The panel settles first, so the play below has to reach a subtree the walk may already be
    // skipping.
    for (int frame = 0; frame < 3; ++frame)
    {
        kit.Frame(root);
    }
    holder->PlayAnimation(UIAnimationSet::Show, true);
    for (int frame = 0; frame < 20; ++frame)
    {
        // While the panel is hidden the cue must be neither heard nor dropped.
        EXPECT_EQ(kit.Frame(root).Count("SpawnOneOff2DCueMessage"), 0);
    }
    holder->SetVisible(true);
    // One cue in the very first frame shows that the delay was counted while hidden. Counting from
    // the moment of showing would make it late.
    EXPECT_EQ(kit.Frame(root).Count("SpawnOneOff2DCueMessage"), 1);
}

TEST(UIElementHiddenWalk, ACueSetInASettledHiddenSubtreeCountsDownThereAsInAWalkedOne)
{
    // The set's cue has played and the hidden subtree has settled; a new
    // cue with a delay its timer has not yet passed counts down while the
    // panel stays hidden, and plays at the first sync after it is shown.
    UIKit kit;
    const uint32_t first = HashNameNoCase("event:/ui/slide");
    const uint32_t second = HashNameNoCase("event:/ui/roll");
    Panel root;
    auto holderOwned = std::make_unique<Panel>();
    Panel* holder = holderOwned.get();
    auto probeOwned = std::make_unique<Label>();
    Label* probe = probeOwned.get();
    probe->SetSetCue(UIAnimationSet::Show, first, 0.0f);
    holder->AddChild(std::move(probeOwned));
    root.AddChild(std::move(holderOwned));
    holder->SetVisible(false);
    // With a delay of 0 the first cue is due at once but has to wait for the panel to be shown.
    // Once it has played, the set has nothing left to do and the subtree can settle.
    holder->PlayAnimation(UIAnimationSet::Show, true);
    kit.Frame(root);
    holder->SetVisible(true);
    ASSERT_EQ(kit.Frame(root).Count("SpawnOneOff2DCueMessage"), 1);
    holder->SetVisible(false);
    for (int frame = 0; frame < 5; ++frame)
    {
        kit.Frame(root);
    }
    // Only the cue is replaced and the set is not played again, so the delay is measured on the
    // timer of the earlier play. Setting the cue must itself bring the subtree back into the
    // count.
    probe->SetSetCue(UIAnimationSet::Show, second, 0.2f);
    for (int frame = 0; frame < 20; ++frame)
    {
        EXPECT_EQ(kit.Frame(root).Count("SpawnOneOff2DCueMessage"), 0);
    }
    holder->SetVisible(true);
    const SentCommands shown = kit.Frame(root);
    ASSERT_EQ(shown.Count("SpawnOneOff2DCueMessage"), 1);
    // The id shows that the new cue played and not the first one again.
    EXPECT_EQ(std::get<1>(shown.Only<SpawnOneOff2DCueMessage>()), second);
}

TEST(UIElementLife, PrioritiesCountUpAcrossTheTree)
{
    UIKit kit;
    Family f;
    // With the label from Family there are three labels. The panel does not clip and takes no
    // priority, so three messages are expected for four elements.
    f.parent->AddChild(std::make_unique<Label>());
    f.parent->AddChild(std::make_unique<Label>());
    kit.priority = 10;
    SentCommands sent = kit.Frame(*f.parent);
    std::vector<int32_t> priorities;
    for (const auto& p : sent.All<UpdatePriorityMessage>())
    {
        priorities.push_back(std::get<1>(p));
    }
    // The counter is raised before it is used, so a start of 10 gives 11 first. It ends at the
    // last number given out, ready for the next tree to go on from there.
    EXPECT_EQ(priorities, (std::vector<int32_t>{11, 12, 13}));
    EXPECT_EQ(kit.priority, 13);
}

TEST(UIElementCues, ASetCuePlaysOnceAfterItsDelayOfVisibleTime)
{
    UIKit kit;
    const uint32_t cue = HashNameNoCase("event:/ui/slide");
    // 0.21 s is passed at the 13th step (12 / 60 = 0.2, 13 / 60 > 0.21); a
    // delay of 0 is passed by the first step.
    struct Case
    {
        float delay;
        int firstFrame;
    };
    // Frames are counted from 0, so the 13th step is frame 12.
    for (const Case& c : {Case{0.0f, 0}, Case{0.21f, 12}})
    {
        SCOPED_TRACE(c.delay);
        Label probe;
        probe.SetSetCue(UIAnimationSet::Show, cue, c.delay);
        probe.PlayAnimation(UIAnimationSet::Show, false);
        int played = 0;
        // Stays at -1 until a cue is heard, so a cue that is missing altogether cannot be taken
        // for one in frame 0.
        int firstFrame = -1;
        // The loop runs well past both delays, so a cue that repeated would be counted.
        for (int frame = 0; frame < 30; ++frame)
        {
            const SentCommands sent = kit.Frame(probe, 1.0f / 60.0f);
            for (const auto& p : sent.All<SpawnOneOff2DCueMessage>())
            {
                EXPECT_EQ(std::get<1>(p), cue);
                EXPECT_FLOAT_EQ(std::get<2>(p), 1.0f);
                ++played;
                if (firstFrame < 0)
                {
                    firstFrame = frame;
                }
            }
        }
        EXPECT_EQ(played, 1);
        EXPECT_EQ(firstFrame, c.firstFrame);
    }

    Label label;
    label.SetSetCue(UIAnimationSet::Show, cue, 0.21f);
    // The set plays its cue with the strength set on the element; with
    // sounds off nothing plays.
    label.SetSoundStrength(0.5f);
    label.PlayAnimation(UIAnimationSet::Show, false);
    int played = 0;
    for (int frame = 0; frame < 30; ++frame)
    {
        for (const auto& p : kit.Frame(label).All<SpawnOneOff2DCueMessage>())
        {
            EXPECT_FLOAT_EQ(std::get<2>(p), 0.5f);
            ++played;
        }
    }
    EXPECT_EQ(played, 1);
    // The same set played again would give its cue a second time, so the silence comes from the
    // switch and not from the cue having been used up.
    label.SetSoundsEnabled(false);
    label.PlayAnimation(UIAnimationSet::Show, false);
    for (int frame = 0; frame < 30; ++frame)
    {
        EXPECT_EQ(kit.Frame(label).Count("SpawnOneOff2DCueMessage"), 0);
    }
}

TEST(UIElementCues, TheFocusCuePlaysWhenTheFlagTurnsOnEvenWithSoundsOff)
{
    UIKit kit;
    const uint32_t cue = HashNameNoCase("event:/ui/focus");
    Button button;
    button.SetFocusCue(cue);
    // Sounds are off for the whole test. Unlike the cue of a set, the focus cue does not ask this
    // switch.
    button.SetSoundsEnabled(false);
    // This frame runs with the focus off, so the cue in the next one can only come from the flag
    // turning on.
    kit.Frame(button);
    button.SetFocused(true);
    const auto cues = kit.Frame(button).All<SpawnOneOff2DCueMessage>();
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_EQ(std::get<1>(cues[0]), cue);
    button.SetFocused(true); // already on: no second cue
    EXPECT_EQ(kit.Frame(button).Count("SpawnOneOff2DCueMessage"), 0);
}

TEST(UIElementClone, ACloneOfASpawnedAnimatingElementIsNeitherSpawnedNorAnimating)
{
    UIKit kit;
    auto panel = std::make_unique<Panel>();
    auto owned = std::make_unique<StaticArt>();
    StaticArt* art = owned.get();
    panel->AddChild(std::move(owned));
    // Values unlike the defaults, so that a field the clone leaves out shows up below.
    art->SetId(12);
    art->SetNameHash(99u);
    art->SetPlacement(UIAnchor::Centred, 500, 80, UIAnchor::FromEnd, 30, 40);
    art->SetColour(Color(0.1f, 0.2f, 0.3f, 0.4f));
    // This fade lasts 3 s, so the element is still animating after the single frame below.
    art->SetAnimations(UIAnimationSet::Show, {kit.library.Find("FadeInSlow")});
    art->SetSoundStrength(0.3f);
    art->PlayAnimation(UIAnimationSet::Show, false);
    kit.Frame(*panel);
    // If the original were not spawned and animating, the checks on the copy would pass without
    // proving anything.
    ASSERT_TRUE(art->IsSpawned());
    ASSERT_TRUE(art->IsAnimating());

    const std::unique_ptr<UIElement> copy = art->Clone();
    EXPECT_EQ(copy->GetType(), UIElementType::StaticArt);
    EXPECT_FALSE(copy->IsSpawned());
    EXPECT_FALSE(copy->IsAnimating());
    EXPECT_EQ(copy->GetPlayer(), nullptr);
    // The strength is state of the running element and is not copied: the original has 0.3 and the
    // copy starts at 1.0. The presets of the set are copied, but not the player.
    EXPECT_FLOAT_EQ(copy->GetSoundStrength(), 1.0f);
    EXPECT_EQ(copy->GetId(), 12);
    EXPECT_EQ(copy->GetNameHash(), 99u);
    // The copy points to the same parent, but it belongs to the caller through its own pointer.
    // The panel must therefore outlive it, as it does here by being declared first.
    EXPECT_EQ(copy->GetParent(), panel.get());
    EXPECT_EQ(copy->GetHorizontalMode(), UIAnchor::Centred);
    EXPECT_FLOAT_EQ(copy->GetX(), 500.0f);
    EXPECT_EQ(copy->GetColour(), Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(copy->GetAnimations(UIAnimationSet::Show), art->GetAnimations(UIAnimationSet::Show));
    // Its first sync spawns objects of its own.
    EXPECT_EQ(kit.Sync(*copy).Count("SpawnTextureMessage"), 1);
    // The copy has its own render objects, so it needs a despawn of its own besides the panel's.
    kit.Despawn(*copy);
    kit.Despawn(*panel);
}

} // namespace
