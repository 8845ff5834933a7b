/*
 * Sends commands for gauges, panels, help bars and joysticks through a buffer and inspects the
 * elements that the render thread holds after each Run. Some values are fixed by the spawn and
 * absent from the update, such as style and orientation, so an update has to leave them as they
 * were. References taken after a first Run are read again after later ones, which works because
 * updates change an element in place instead of replacing it.
 */
#include "render/commands/UIGaugeCommands.h"

#include <string>

#include <gtest/gtest.h>

#include "CommandTestWorld.h"
#include "render/ui/RenderUILabel.h"
#include "render/ui/RenderUIWidgets.h"

namespace
{

using commandtest::CommandTestWorld;
using uitest::At;

const Color kUIGaugeCommandsWhite{1.0f, 1.0f, 1.0f, 1.0f};
const Color kUIGaugeCommandsRed{1.0f, 0.0f, 0.0f, 1.0f};

// Finds the element and returns it as a T. A static_cast checks nothing by itself, so T has to be
// the class that belongs to the given type.
template <class T> T& UIGaugeCommandsElementAs(CommandTestWorld& w, ObjectId id, RenderUIType type)
{
    RenderUIElement* element = w.world.thread->FindElement(id);
    EXPECT_NE(element, nullptr);
    EXPECT_EQ(element->GetType(), type);
    return *static_cast<T*>(element);
}

TEST(UIGaugeCommandsTest, UpdatesKeepTheStyleAndOrientationOfTheSpawn)
{
    CommandTestWorld w;
    // Spawned unselected and enabled, with style 3. The update swaps both flags, so the checks can
    // tell a new value from a leftover one.
    const ObjectId bar = w.buffer.PushSpawnProgressBarMessage(
        0.25f, At(0, 0), 600.0f, 20.0f, kUIGaugeCommandsWhite, false, true, 3);
    const ObjectId icon =
        w.buffer.PushSpawnLoadingIconMessage(At(0, 0), 64.0f, 64.0f, kUIGaugeCommandsWhite, 2);
    // The true makes the bar horizontal, and its range is 0 to 0.5. The update moves the range to
    // 0.5 to 1 and has no argument for the orientation.
    const ObjectId scroll = w.buffer.PushSpawnScrollBarMessage(
        At(0, 0), 20.0f, 400.0f, kUIGaugeCommandsWhite, true, 0.0f, 0.5f);
    w.Run();
    w.buffer.PushUpdateProgressBarMessage(bar, 0.75f, At(1, 1), 610.0f, 21.0f, kUIGaugeCommandsRed,
                                          true, false);
    w.buffer.PushUpdateLoadingIconMessage(icon, At(1, 1), 32.0f, 32.0f, kUIGaugeCommandsRed);
    w.buffer.PushUpdateScrollBarMessage(scroll, At(1, 1), 21.0f, 410.0f, kUIGaugeCommandsRed, 0.5f,
                                        1.0f);
    w.Run();
    auto& b = UIGaugeCommandsElementAs<RenderUIProgressBar>(w, bar, kRenderUIProgressBar);
    EXPECT_FLOAT_EQ(b.progress, 0.75f);
    EXPECT_FLOAT_EQ(b.rect.width, 610.0f);
    EXPECT_TRUE(b.selected);
    EXPECT_FALSE(b.enabled);
    EXPECT_EQ(b.style, 3);
    auto& i = UIGaugeCommandsElementAs<RenderUILoadingIcon>(w, icon, kRenderUILoadingIcon);
    EXPECT_FLOAT_EQ(i.rect.width, 32.0f);
    EXPECT_EQ(i.style, 2);
    auto& s = UIGaugeCommandsElementAs<RenderUIScrollBar>(w, scroll, kRenderUIScrollBar);
    EXPECT_TRUE(s.horizontal);
    EXPECT_FLOAT_EQ(s.start, 0.5f);
    EXPECT_FLOAT_EQ(s.end, 1.0f);
    EXPECT_FLOAT_EQ(s.rect.height, 410.0f);
}

TEST(UIGaugeCommandsTest, APanelWithoutATextureIsNotCreated)
{
    CommandTestWorld w;
    // The texture id is 0, so no element is made, and the update queued behind it finds nothing to
    // change.
    const ObjectId none = w.buffer.PushSpawnRenderablePanelMessage(
        At(0, 0), 40.0f, 40.0f, kUIGaugeCommandsWhite, 0u, 0.25f, 0.25f, 30.0f, 30.0f, 0, 0, 0);
    w.buffer.PushUpdateRenderablePanelMessage(none, At(1, 1), 50.0f, 50.0f, kUIGaugeCommandsRed);
    // The texture id is 12 here. The test makes no such texture ready, so a panel is created on
    // the strength of a non-zero id.
    const ObjectId panel = w.buffer.PushSpawnRenderablePanelMessage(
        At(0, 0), 40.0f, 40.0f, kUIGaugeCommandsWhite, 12u, 0.25f, 0.25f, 30.0f, 30.0f, 3, 0, 5);
    w.Run();
    EXPECT_EQ(w.world.thread->FindElement(none), nullptr);
    // Called for the checks inside it; the returned reference is not needed.
    UIGaugeCommandsElementAs<RenderUIRenderablePanel>(w, panel, kRenderUIRenderablePanel);
    w.buffer.PushRemoveRenderablePanelMessage(panel);
    w.Run();
    EXPECT_EQ(w.world.thread->FindElement(panel), nullptr);
}

TEST(UIGaugeCommandsTest, HelpBarEntriesAccumulateUntilCleared)
{
    CommandTestWorld w;
    const ObjectId bar =
        w.buffer.PushSpawnHelpButtonBarMessage(At(0, 0), 800.0f, 40.0f, kUIGaugeCommandsWhite);
    {
        // Both commands are fed from one string that is overwritten between the pushes and gone
        // before Run. The entries come out right only if each command copied its text when it was
        // pushed.
        std::string label = "Back";
        w.buffer.PushAddHelpButtonBarButtonMessage(bar, 4, label.c_str());
        label = "Select";
        w.buffer.PushAddHelpButtonBarButtonMessage(bar, 4, label.c_str());
    }
    w.Run();
    auto& e = UIGaugeCommandsElementAs<RenderUIHelpButtonBar>(w, bar, kRenderUIHelpButtonBar);
    // Both entries carry button id 4 and both are kept: entries are appended in order and not
    // merged by button id.
    ASSERT_EQ(e.entries.size(), 2u);
    EXPECT_EQ(e.entries[0].buttonId, 4);
    EXPECT_EQ(e.entries[0].text, "Back");
    EXPECT_EQ(e.entries[1].text, "Select");

    // The order counts: the clear drops Back and Select, then the add leaves Buy as the single
    // entry. An add queued ahead of the clear would be lost with the rest.
    w.buffer.PushClearHelpButtonBarButtonsMessage(bar);
    w.buffer.PushAddHelpButtonBarButtonMessage(bar, 3, "Buy");
    // Changes the bar's place and size while the entry added just before stays.
    w.buffer.PushUpdateHelpButtonBarMessage(bar, At(1, 1), 810.0f, 41.0f, kUIGaugeCommandsRed);
    w.Run();
    ASSERT_EQ(e.entries.size(), 1u);
    EXPECT_EQ(e.entries[0].text, "Buy");
    EXPECT_FLOAT_EQ(e.rect.width, 810.0f);
}

TEST(UIGaugeCommandsTest, AJoysticksTouchStartsAtItsCentreAndMovesOnlyByTouch)
{
    CommandTestWorld w;
    const ObjectId stick = w.buffer.PushSpawnJoystickMessage(
        At(0, 0), 300.0f, 300.0f, Vector2(150.0f, 160.0f), 50.0f, 100.0f);
    w.Run();
    auto& j = UIGaugeCommandsElementAs<RenderUIJoystick>(w, stick, kRenderUIJoystick);
    EXPECT_FALSE(j.touched);
    EXPECT_FLOAT_EQ(j.touchPosition.x, 150.0f);
    EXPECT_FLOAT_EQ(j.touchPosition.y, 160.0f);
    EXPECT_FLOAT_EQ(j.radius, 50.0f);
    EXPECT_FLOAT_EQ(j.secondValue, 100.0f);

    // Carries the centre, the radius and the second value, but no touch. The touch therefore stays
    // at x 150 while the centre goes to x 10.
    w.buffer.PushUpdateJoystickCenterMessage(stick, Vector2(10.0f, 20.0f), 40.0f, 90.0f);
    w.Run();
    EXPECT_FLOAT_EQ(j.center.x, 10.0f);
    EXPECT_FLOAT_EQ(j.radius, 40.0f);
    EXPECT_FLOAT_EQ(j.touchPosition.x, 150.0f); // not moved by the centre

    // The touch command sets the flag and the position. The update after it carries just a
    // transform and a size, so the touch at (30, 40) and the centre at x 10 both outlast it.
    w.buffer.PushUpdateJoystickTouchMessage(stick, true, Vector2(30.0f, 40.0f));
    w.buffer.PushUpdateJoystickMessage(stick, At(5, 5), 310.0f, 320.0f);
    w.Run();
    EXPECT_TRUE(j.touched);
    EXPECT_FLOAT_EQ(j.touchPosition.y, 40.0f);
    EXPECT_FLOAT_EQ(j.width, 310.0f);
    EXPECT_FLOAT_EQ(j.center.x, 10.0f);
}

} // namespace
