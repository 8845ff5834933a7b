// The controls card and the key prompt.
#include "session/dialogs/ControlsDialog.h"

#include <gtest/gtest.h>

#include "DialogTestKit.h"
#include "game/characters/PlayerControls.h"
#include "session/dialogs/PressKeyForActionDialog.h"
#include "ui/widgets/Label.h"

namespace
{

using dialogtest::DialogWorld;
using fetest::Key;
using fetest::Pad;
using fetest::Received;

// Keeps the answers in the order they arrive, so a test can tell no answer at all, an empty list,
// from a cancel, which arrives as a 0.
class RecordingKeys : public PressKeyForActionListener
{
public:
    void OnKeyPressed(int32_t key) override { keys.push_back(key); }
    std::vector<int32_t> keys;
};

TEST(ControlsDialogTest, TheCardListsTheBoundKeysOfEveryActionGroup)
{
    DialogWorld w;
    w.InStep([&] { w.controls->Show(); });
    EXPECT_TRUE(w.controls->IsShown());
    EXPECT_EQ(w.Find<Label>("ControlsScreen", "LabelMoveKeys")->GetText(), "[W], [A], [S], [D]");
    EXPECT_EQ(w.Find<Label>("ControlsScreen", "LabelJumpKeys")->GetText(), "[K]");
    EXPECT_EQ(w.Find<Label>("ControlsScreen", "LabelBlockKeys")->GetText(), "[U]");
    // The class's special, the flask and the super, on the buttons the game
    // starts them with.
    EXPECT_EQ(w.Find<Label>("ControlsScreen", "LabelSpecialKeys")->GetText(), "[L]");
    EXPECT_EQ(w.Find<Label>("ControlsScreen", "LabelFlaskKeys")->GetText(), "[Q]");
    EXPECT_EQ(w.Find<Label>("ControlsScreen", "LabelSuperKeys")->GetText(), "[E]");
    EXPECT_EQ(w.Find<Label>("ControlsScreen", "LabelTauntKeys")->GetText(), "[3]");
    EXPECT_EQ(w.Find<Label>("ControlsScreen", "LabelWarStompKeys")->GetText(), "[4]");
    // Each row's caption names its action, from the same table as its keys.
    const std::vector<PlayerControlGroup>& groups = PlayerControlGroups();
    // This is an ASSERT because groups[4] is read after the loop; with a shorter table that read
    // would run past the end.
    ASSERT_EQ(groups.size(), 11u);
    for (size_t i = 0; i < groups.size(); ++i)
    {
        SCOPED_TRACE(groups[i].keysLabel);
        // The row's index builds the label's name: i = 4 looks up "LabelCaption4", whose text must
        // be "S" followed by that group's caption number.
        const std::string caption = "LabelCaption" + std::to_string(i);
        EXPECT_EQ(w.Find<Label>("ControlsScreen", caption.c_str())->GetText(),
                  "S" + std::to_string(groups[i].caption));
        EXPECT_FALSE(w.Find<Label>("ControlsScreen", groups[i].keysLabel)->GetText().empty());
    }
    // The loop compares the card with the table it is filled from, so a reordered table would
    // still pass there. These two literals pin row 4 itself.
    EXPECT_EQ(w.Find<Label>("ControlsScreen", "LabelCaption4")->GetText(), "S4807");
    EXPECT_EQ(groups[4].keysLabel, std::string("LabelSpecialKeys"));
    EXPECT_TRUE(w.Find("ControlsScreen", "StaticArtXBox")->IsVisible());
    EXPECT_FALSE(w.Find("ControlsScreen", "StaticArtPS4")->IsVisible());

    // An action without a key shows the name of no key; the art follows the
    // glyph set.
    w.world.app().bindings.erase(3);
    // The card is still open here, so the second Show has to read the bindings and the stored
    // value again. Value 1 under key 19 swaps the XBox art for the PS4 art, and value 2 below
    // hides both.
    w.Store(19, 1);
    w.InStep([&] { w.controls->Show(); });
    EXPECT_EQ(w.Find<Label>("ControlsScreen", "LabelJumpKeys")->GetText(), "[none]");
    EXPECT_FALSE(w.Find("ControlsScreen", "StaticArtXBox")->IsVisible());
    EXPECT_TRUE(w.Find("ControlsScreen", "StaticArtPS4")->IsVisible());
    w.Store(19, 2);
    w.InStep([&] { w.controls->Show(); });
    EXPECT_FALSE(w.Find("ControlsScreen", "StaticArtXBox")->IsVisible());
    EXPECT_FALSE(w.Find("ControlsScreen", "StaticArtPS4")->IsVisible());

    // Back closes it; other input does not.
    w.Step({Pad(InputEventType::ButtonPressed, ControllerButton::FaceDown)});
    EXPECT_TRUE(w.controls->IsShown());
    w.Step({Key(InputEventType::KeyDown, 27)});
    EXPECT_FALSE(w.controls->IsShown());
}

TEST(PressKeyForActionDialogTest, ThePromptAnswersWithOneKeyButIgnoresTheMenuKeys)
{
    DialogWorld w;
    RecordingKeys listener;
    w.InStep([&] { w.prompt->Open("Press a key", &listener); });
    EXPECT_EQ(w.Find<Label>("OptionsKeyboardPressKeyScreen", "LabelAction")->GetText(),
              "Press a key");
    // The list gains false when the prompt opens and true when it closes, so {false, true} further
    // down means the mapping was switched back on after the answer.
    EXPECT_EQ(w.world.app().keyboardMapping, (std::vector<bool>{false}));
    for (int32_t ignored : {13, 32, 37, 38, 39, 40})
    {
        // Enter, Space and the four arrows go straight to the prompt. It returns true for them, so
        // an ignored key still counts as handled, but the listener hears nothing.
        UIEvent event = Received(Key(InputEventType::KeyDown, ignored));
        EXPECT_TRUE(w.prompt->HandleUIEvent(event));
    }
    UIEvent pad = Received(Pad(InputEventType::ButtonPressed, ControllerButton::FaceDown));
    w.prompt->HandleUIEvent(pad);
    UIEvent released = Received(Key(InputEventType::KeyUp, 'B'));
    w.prompt->HandleUIEvent(released);
    EXPECT_TRUE(listener.keys.empty());
    EXPECT_TRUE(w.prompt->IsShown());

    // A key held before the prompt opened answers with its repeat.
    w.Step({Key(InputEventType::KeyRepeat, 'G')});
    EXPECT_EQ(listener.keys, (std::vector<int32_t>{'G'}));
    EXPECT_FALSE(w.prompt->IsShown());
    EXPECT_EQ(w.world.app().keyboardMapping, (std::vector<bool>{false, true}));

    // Escape cancels; a null listener just closes.
    w.InStep([&] { w.prompt->Open("Again", &listener); });
    w.Step({Key(InputEventType::KeyDown, 27)});
    // A cancel is reported as key 0, not left silent. The same listener is used again, so 'G' from
    // the first prompt is still in front.
    EXPECT_EQ(listener.keys, (std::vector<int32_t>{'G', 0}));
    w.InStep([&] { w.prompt->Open("Nobody", nullptr); });
    w.Step({Key(InputEventType::KeyDown, 'H')});
    EXPECT_FALSE(w.prompt->IsShown());
    // Only the last flag matters by now, as the earlier prompts have left theirs in the list. It
    // shows that closing without a listener restores the mapping too.
    EXPECT_EQ(w.world.app().keyboardMapping.back(), true);
}

} // namespace
