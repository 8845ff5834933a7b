/*
 * Records text widget commands in the world's buffer, runs them, then reads the resulting elements
 * back by id. Push calls for spawns hand out the new id at once, while the elements are read only
 * after a run has carried the commands out in the order they were pushed. Updates change an
 * element in place, so a reference taken after the first run still shows the results of later
 * ones. The tests separate what a full update, a short update and a text-only or values-only
 * update each replace and leave alone.
 */
#include "render/commands/UITextWidgetCommands.h"

#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "CommandTestWorld.h"
#include "render/ui/RenderUILabel.h"
#include "render/ui/RenderUIWidgets.h"

namespace
{

using commandtest::CommandTestWorld;
using uitest::At;

const Color kUITextWidgetCommandsWhite{1.0f, 1.0f, 1.0f, 1.0f};
const Color kRed{1.0f, 0.0f, 0.0f, 1.0f};

// The cast is unchecked, so T has to be the type the id was spawned as. Call it after the run that
// carries out the spawn, and don't use the reference once the element has been removed.
template <class T> T& ElementAs(CommandTestWorld& w, ObjectId id)
{
    RenderUIElement* element = w.world.thread->FindElement(id);
    EXPECT_NE(element, nullptr);
    return *static_cast<T*>(element);
}

// The button gets the short update and the box the full one in the same run, so each kind is
// checked against values the other would have changed.
TEST(UITextWidgetCommandsTest, ShortUpdatesKeepTextSizeAndStyleAndFullUpdatesReplaceThem)
{
    CommandTestWorld w;
    const ObjectId button = w.buffer.PushSpawnButtonMessage(
        "Play", At(1, 2), 600.0f, 80.0f, kUITextWidgetCommandsWhite, false, true, 2);
    const ObjectId box = w.buffer.PushSpawnSelectionBoxMessage(
        "", At(1, 2), 300.0f, 40.0f, kUITextWidgetCommandsWhite, false, true, 5);
    w.Run();
    // Carries no text, size or style. Both flags are the reverse of the spawned ones (false,
    // true), so a flag that was not taken over would show.
    w.buffer.PushUpdateButtonMessage(button, At(3, 4), kRed, true, false);
    w.buffer.PushUpdateFullSelectionBoxMessage(box, "Easy", At(3, 4), 310.0f, 41.0f, kRed, true,
                                               true);
    w.Run();
    auto& b = ElementAs<RenderUIButton>(w, button);
    EXPECT_EQ(b.text, "Play");
    EXPECT_FLOAT_EQ(b.rect.width, 600.0f);
    EXPECT_EQ(b.style, 2);
    // The x translation sits in m[12], so At(3, 4) reads back as 3 here.
    EXPECT_FLOAT_EQ(b.rect.transform.m[12], 3.0f);
    // Green tells the two colours apart: it is 1 in white and 0 in red, while red is 1 in both.
    EXPECT_FLOAT_EQ(b.rect.color.g, 0.0f);
    EXPECT_TRUE(b.selected);
    EXPECT_FALSE(b.enabled);
    auto& s = ElementAs<RenderUISelectionBox>(w, box);
    EXPECT_EQ(s.text, "Easy");
    EXPECT_FLOAT_EQ(s.rect.width, 310.0f);
    EXPECT_EQ(s.style, 5); // the full update carries no style

    {
        // The sender's text may go at once: the command holds a copy.
        auto text = std::make_unique<std::string>("Quit");
        w.buffer.PushUpdateFullButtonMessage(button, text->c_str(), At(0, 0), 500.0f, 70.0f,
                                             kUITextWidgetCommandsWhite, false, true, 0);
        // Frees the string before the run; a command that had kept only the pointer would now read
        // released memory.
        text.reset();
    }
    w.Run();
    EXPECT_EQ(b.text, "Quit");
    EXPECT_FLOAT_EQ(b.rect.width, 500.0f);
    // Unlike the selection box's full update, the button's carries a style, so 2 becomes 0.
    EXPECT_EQ(b.style, 0);
}

TEST(UITextWidgetCommandsTest, AStatsButtonTakesItsValuesAfterItsText)
{
    CommandTestWorld w;
    // Values for a button that does not exist yet change nothing.
    const ObjectId unknown(w.buffer.AllocateObjectId().GetValue() + 1);
    // Aimed at the id the next spawn will get: one id is allocated, and the spawn takes the one
    // after it. This command runs first and finds no element, so its nines must not turn up in the
    // button.
    w.buffer.PushUpdateStatsButtonValuesMessage(unknown, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f);
    const ObjectId id =
        w.buffer.PushSpawnStatsButtonMessage("Axe", 1.0f, 2.0f, 3.0f, 4.0f, 5.9f, At(0, 0), 200.0f,
                                             50.0f, kUITextWidgetCommandsWhite, false, true, 1);
    // The check above is worth something only if the guessed id was right, so a wrong guess ends
    // the test here.
    ASSERT_EQ(id, unknown);
    w.Run();
    auto& e = ElementAs<RenderUIStatsButton>(w, id);
    EXPECT_EQ(e.text, "Axe");
    EXPECT_FLOAT_EQ(e.stats[0], 1.0f);
    EXPECT_FLOAT_EQ(e.stats[3], 4.0f);
    // The fifth value is kept as a whole number with its fraction cut off: 5.9 gives 5, not 6.
    EXPECT_EQ(e.fifthValue, 5);
    EXPECT_FLOAT_EQ(e.rect.width, 200.0f);
    EXPECT_EQ(e.style, 1);

    // A full update keeps the values; the values command replaces them, a
    // fifth value beyond the whole numbers saturating.
    w.buffer.PushUpdateFullStatsButtonMessage(id, "Bow", At(0, 0), 210.0f, 50.0f,
                                              kUITextWidgetCommandsWhite, true, true, 1);
    w.Run();
    EXPECT_EQ(e.text, "Bow");
    EXPECT_FLOAT_EQ(e.stats[1], 2.0f);
    w.buffer.PushUpdateStatsButtonValuesMessage(id, 6.0f, 7.0f, 8.0f, 9.0f, 1e20f);
    w.Run();
    EXPECT_FLOAT_EQ(e.stats[0], 6.0f);
    // 1e20 is far above the int32_t maximum of 2147483647, and a plain cast of such a float is
    // undefined in C++, so the conversion has to clamp first.
    EXPECT_EQ(e.fifthValue, std::numeric_limits<int32_t>::max());
    w.buffer.PushUpdateStatsButtonValuesMessage(id, 0.0f, 0.0f, 0.0f, 0.0f,
                                                std::numeric_limits<float>::quiet_NaN());
    w.Run();
    // NaN compares false with both limits, so clamping alone would not catch it; it has to come
    // out as 0.
    EXPECT_EQ(e.fifthValue, 0);
}

// Width, height and the two alignments are neighbouring numbers in the calls, and C++ converts
// silently between int and float. Different values in each place make a swapped pair show up.
TEST(UITextWidgetCommandsTest, TextBoxesAndLabelsTakeTheirSizeBeforeTheirAlignments)
{
    CommandTestWorld w;
    const ObjectId box = w.buffer.PushSpawnTextBoxMessage("Name", At(1, 2), 77u, 24.0f, 400.0f,
                                                          60.0f, 1, 2, kRed, true, 3);
    const ObjectId label =
        w.buffer.PushSpawnLabelMessage("Gold", At(1, 2), 78u, 18.0f, 300.0f, 30.0f, 2, 1, kRed);
    w.Run();
    auto& t = ElementAs<RenderUITextBox>(w, box);
    EXPECT_EQ(t.text, "Name");
    EXPECT_EQ(t.fontId, 77u);
    EXPECT_FLOAT_EQ(t.textSize, 24.0f);
    EXPECT_FLOAT_EQ(t.rect.width, 400.0f);
    EXPECT_FLOAT_EQ(t.rect.height, 60.0f);
    EXPECT_EQ(t.horizontalAlignment, 1);
    EXPECT_EQ(t.verticalAlignment, 2);
    EXPECT_FLOAT_EQ(t.rect.color.g, 0.0f);
    EXPECT_EQ(t.selected, 1);
    // The last spawn argument, the style, is read back through extraValue.
    EXPECT_EQ(t.extraValue, 3);
    auto& l = ElementAs<RenderUILabel>(w, label);
    EXPECT_EQ(l.text, "Gold");
    EXPECT_EQ(l.fontId, 78u);
    EXPECT_FLOAT_EQ(l.textSize, 18.0f);
    EXPECT_FLOAT_EQ(l.width, 300.0f);
    EXPECT_FLOAT_EQ(l.height, 30.0f);
    EXPECT_EQ(l.horizontalAlignment, 2);
    EXPECT_EQ(l.verticalAlignment, 1);

    // The full updates: every field but the text box's style.
    w.buffer.PushUpdateFullTextBoxMessage(box, "Name_", At(5, 6), 79u, 20.0f, 410.0f, 61.0f, 0, 1,
                                          kUITextWidgetCommandsWhite, false);
    w.buffer.PushUpdateFullLabelMessage(label, "Coins", At(5, 6), 80u, 16.0f, 310.0f, 31.0f, 0, 2,
                                        kUITextWidgetCommandsWhite);
    w.Run();
    EXPECT_EQ(t.text, "Name_");
    EXPECT_EQ(t.fontId, 79u);
    EXPECT_FLOAT_EQ(t.rect.width, 410.0f);
    EXPECT_EQ(t.horizontalAlignment, 0);
    EXPECT_EQ(t.selected, 0);
    // The full update has no argument for this, so the spawned 3 stays.
    EXPECT_EQ(t.extraValue, 3);
    EXPECT_EQ(l.text, "Coins");
    EXPECT_FLOAT_EQ(l.width, 310.0f);
    EXPECT_EQ(l.verticalAlignment, 2);

    // Short updates move and tint only.
    w.buffer.PushUpdateTextBoxMessage(box, At(9, 9), kRed);
    w.buffer.PushUpdateLabelMessage(label, At(9, 9), kRed);
    w.Run();
    EXPECT_EQ(t.text, "Name_");
    EXPECT_FLOAT_EQ(t.rect.transform.m[12], 9.0f);
    EXPECT_EQ(l.text, "Coins");
    EXPECT_FLOAT_EQ(l.transform.m[12], 9.0f);
}

TEST(UITextWidgetCommandsTest, TextCommandsLeaveTheElementItsOwnCopy)
{
    CommandTestWorld w;
    const ObjectId label = w.buffer.PushSpawnLabelMessage("fps", At(0, 0), 1u, 10.0f, 100.0f, 20.0f,
                                                          0, 0, kUITextWidgetCommandsWhite);
    const ObjectId slider = w.buffer.PushSpawnSliderMessage(
        "Music", 0.25f, At(0, 0), 600.0f, 40.0f, kUITextWidgetCommandsWhite, false, true, 4);
    w.Run();
    {
        std::string text = "60 fps";
        w.buffer.PushUpdateLabelTextMessage(label, text.c_str());
        w.buffer.PushUpdateSliderTextMessage(slider, text.c_str());
        // Overwrites the sender's string before the run; an element showing "garbage" would mean
        // that a command had kept the pointer.
        text.assign("garbage");
    }
    // Runs after the text command and carries no text, so it must leave "60 fps" in place while it
    // replaces value, size and colour.
    w.buffer.PushUpdateSliderMessage(slider, 0.75f, At(1, 1), 610.0f, 41.0f, kRed, true, false);
    w.Run(); // executes, then deletes the commands and their copies
    // The commands' copies are gone by now, so the elements must own the text they show.
    EXPECT_EQ(ElementAs<RenderUILabel>(w, label).text, "60 fps");
    auto& s = ElementAs<RenderUISlider>(w, slider);
    EXPECT_EQ(s.text, "60 fps");
    EXPECT_FLOAT_EQ(s.value, 0.75f);
    EXPECT_FLOAT_EQ(s.rect.width, 610.0f);
    EXPECT_EQ(s.style, 4);

    // A null text is an empty one.
    w.buffer.PushUpdateLabelTextMessage(label, static_cast<const char*>(nullptr));
    w.Run();
    EXPECT_EQ(ElementAs<RenderUILabel>(w, label).text, "");

    // Both ids go through the label removal, although one belongs to a slider: the element is
    // found by id alone.
    for (ObjectId id : {label, slider})
    {
        w.buffer.PushRemoveLabelMessage(id); // the common removal, whatever the kind
    }
    w.Run();
    EXPECT_EQ(w.world.thread->FindElement(label), nullptr);
    EXPECT_EQ(w.world.thread->FindElement(slider), nullptr);
}

} // namespace
