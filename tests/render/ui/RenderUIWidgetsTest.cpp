/*
 * Checks the widgets that leave their drawing to a skin. With the recording skin installed, each
 * skin call adds a line to the world's log, so a test spawns and updates widgets by handle, runs a
 * frame and compares the lines. The last test keeps the default skin and looks at the calls to the
 * graphics backend instead. Text boxes also depend on a font, which has to be ready before they
 * appear in the log.
 */
#include "render/ui/RenderUIWidgets.h"

#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "resources/FontResource.h"

namespace
{

using uitest::At;
using uitest::UIWorld;

const char* const kFont = "DATA:Fonts\\Menu.font";
const char* const kRenderUIWidgetsOtherFont = "DATA:Fonts\\Title.font";

// Spawns one widget of each skin-drawn kind at `place`, each given a
// priority, and returns the skin calls of one frame.
std::vector<std::string> DrawAllAt(UIWorld& world, const Matrix& place)
{
    RenderThread& t = *world.thread;
    const float stats[4] = {7, 0, 0, 0};
    t.SpawnButton(ObjectId(1), "b", place, 100, 40, Color(), true, true, 0);
    t.SpawnStatsButton(ObjectId(2), "s", stats, 9, place, 100, 40, Color(), false, true, 0);
    t.SpawnSelectionBox(ObjectId(3), "x", place, 100, 40, Color(), false, true, 0);
    t.SpawnSlider(ObjectId(4), "sl", 0.5f, place, 100, 40, Color(), false, true, 0);
    t.SpawnProgressBar(ObjectId(5), 0.25f, place, 100, 40, Color(), false, true, 0);
    t.SpawnLoadingIcon(ObjectId(6), place, 100, 40, Color(), 0);
    t.SpawnTextBox(ObjectId(7), "t", place, uitest::UIResources::IdOf(kFont), 20, 100, 40, Color(),
                   0, 0, 0, 0);
    t.SpawnHelpButtonBar(ObjectId(8), place, 100, 40, Color());
    t.SpawnJoystick(ObjectId(9), place, 100, 40, Vector2(5, 5), 10, 1);
    t.SpawnScrollBar(ObjectId(10), place, 100, 40, Color(), false, 0.2f, 0.4f);
    // Priorities rise with the handles, so the log lists the widgets in the order they were
    // spawned above.
    for (uint32_t handle = 1; handle <= 10; ++handle)
    {
        t.UpdatePriority(ObjectId(handle), static_cast<int32_t>(handle));
    }
    // Drops whatever was logged earlier, so the result covers exactly one frame.
    world.log.clear();
    world.Frame();
    return world.log;
}

TEST(RenderUIWidgetsTest, EachWidgetMakesItsSkinCallAndOnlySomeTestTheScreenFirst)
{
    UIWorld world;
    world.UseRecordingSkin();
    world.resources.Ready(ResourceType::Font, kFont);
    EXPECT_EQ(
        DrawAllAt(world, At(100, 100)),
        (std::vector<std::string>{"Button b", "StatsButton s 7 9", "SelectionBox x", "Slider sl",
                                  "ProgressBar 0.250000", "LoadingIcon", "TextBox t font",
                                  "HelpButtonBar", "Joystick", "ScrollBar"}));

    UIWorld offScreen;
    offScreen.UseRecordingSkin();
    offScreen.resources.Ready(ResourceType::Font, kFont);
    // Of the ten, Button, ProgressBar, TextBox and ScrollBar are missing here: they test the
    // screen and skip the skin call. The other six call the skin even at x = 50000, so a skin must
    // expect positions outside the screen.
    EXPECT_EQ(DrawAllAt(offScreen, At(50000, 100)),
              (std::vector<std::string>{"StatsButton s 7 9", "SelectionBox x", "Slider sl",
                                        "LoadingIcon", "HelpButtonBar", "Joystick"}));
}

// Each widget is changed before its first frame, so the log can only show the later values. For
// the stats button the line holds the first value and the number after the array: {1, ...} with 5
// becomes "8 6".
TEST(RenderUIWidgetsTest, UpdatesReplaceTheValuesTheyCarry)
{
    UIWorld world;
    world.UseRecordingSkin();
    RenderThread& t = *world.thread;
    t.SpawnButton(ObjectId(1), "old", At(0, 0), 100, 40, Color(), false, false, 0);
    t.UpdateFullButton(ObjectId(1), "new", At(0, 0), 100, 40, Color(), true, true, 2);
    t.SpawnJoystick(ObjectId(2), At(0, 0), 100, 100, Vector2(1, 2), 10, 1);
    t.UpdateJoystickTouch(ObjectId(2), true, Vector2(3, 4));
    const float stats[4] = {1, 2, 3, 4};
    t.SpawnStatsButton(ObjectId(3), "s", stats, 5, At(0, 0), 10, 10, Color(), 0, 0, 0);
    const float later[4] = {8, 0, 0, 0};
    t.UpdateStatsButtonValues(ObjectId(3), later, 6);
    t.SpawnSlider(ObjectId(4), "a", 0, At(0, 0), 10, 10, Color(), 0, 0, 0);
    t.UpdateSliderText(ObjectId(4), "b");
    for (uint32_t handle = 1; handle <= 4; ++handle)
    {
        t.UpdatePriority(ObjectId(handle), static_cast<int32_t>(handle));
    }
    world.Frame();
    EXPECT_EQ(world.log, (std::vector<std::string>{"Button new", "Joystick touched",
                                                   "StatsButton s 8 6", "Slider b"}));
    auto* joystick = static_cast<RenderUIJoystick*>(t.FindElement(ObjectId(2)));
    // The touch at (3, 4) sets touchPosition and leaves the centre at the spawned (1, 2).
    EXPECT_FLOAT_EQ(joystick->center.x, 1.0f) << "the spawn position is the centre";
    EXPECT_FLOAT_EQ(joystick->touchPosition.y, 4.0f);
}

// Entries are kept in the order they were added. The entry "old" is added and cleared before the
// frame, so it must not show up, and clearing a bar without entries does nothing.
TEST(RenderUIWidgetsTest, HelpButtonBarEntriesFollowClearAndAdd)
{
    UIWorld world;
    world.UseRecordingSkin();
    RenderThread& t = *world.thread;
    t.SpawnHelpButtonBar(ObjectId(1), At(0, 0), 100, 40, Color());
    t.ClearHelpButtonBarButtons(ObjectId(1)); // on an empty bar
    t.AddHelpButtonBarButton(ObjectId(1), 3, "old");
    t.ClearHelpButtonBarButtons(ObjectId(1));
    t.AddHelpButtonBarButton(ObjectId(1), 1, "Back");
    t.AddHelpButtonBarButton(ObjectId(1), 2, "Select");
    t.UpdatePriority(ObjectId(1), 1);
    world.Frame();
    EXPECT_EQ(world.log, (std::vector<std::string>{"HelpButtonBar 1:Back 2:Select"}));
}

// Until its font is ready the text box makes no skin call at all. The lookup itself happens once:
// the second frame uses the resource already held, so the request count stays at 1.
TEST(RenderUIWidgetsTest, ATextBoxWaitsForItsFontAndFollowsAChangedFont)
{
    UIWorld world;
    world.UseRecordingSkin();
    const uint32_t font = uitest::UIResources::IdOf(kFont);
    const uint32_t other = uitest::UIResources::IdOf(kRenderUIWidgetsOtherFont);
    world.thread->SpawnTextBox(ObjectId(1), "t", At(0, 0), font, 20, 100, 40, Color(), 0, 0, 0, 0);
    world.thread->UpdatePriority(ObjectId(1), 1);
    world.Frame();
    EXPECT_TRUE(world.log.empty()) << "the font is still loading";
    world.resources.Ready(ResourceType::Font, kFont);
    world.Frame();
    EXPECT_EQ(world.log, (std::vector<std::string>{"TextBox t font"}));
    EXPECT_EQ(world.resources.Requests(ResourceType::Font, font), 1) << "resolved once";

    world.thread->UpdateFullTextBox(ObjectId(1), "t", At(0, 0), other, 20, 100, 40, Color(), 0, 0,
                                    0);
    world.log.clear();
    world.Frame();
    // The box does not go on with the old font, although that one is loaded. It disappears until
    // the new font is ready, and its font member already refers to the new one.
    EXPECT_TRUE(world.log.empty()) << "the new font is still loading";
    EXPECT_EQ(world.resources.Requests(ResourceType::Font, other), 1);
    auto* box = static_cast<RenderUITextBox*>(world.thread->FindElement(ObjectId(1)));
    EXPECT_EQ(box->font->GetFilenameId(), other);
}

// No recording skin is installed here. The font is made ready all the same, so that the text box
// gets past its font check and a missing draw is due to the skin.
TEST(RenderUIWidgetsTest, TheDefaultSkinDrawsNothing)
{
    UIWorld world;
    world.resources.Ready(ResourceType::Font, kFont);
    DrawAllAt(world, At(100, 100));
    const auto& draws = world.fixture.backend.CallsOf(gpu::Op::Draw);
    const auto& indexed = world.fixture.backend.CallsOf(gpu::Op::DrawIndexed);
    // Only the blit draws.
    EXPECT_EQ(draws.size(), 1u);
    EXPECT_TRUE(indexed.empty());
}

} // namespace
