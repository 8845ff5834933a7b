/*
 * Drives the progress reset dialog in a small front end and checks what its panels show, what it
 * stores and when it closes. Records are put into the platform services as blobs before the dialog
 * is shown, since showing is when it reads them into the four panels. Input then travels through
 * whole steps, so the dialog, the question on top of it and the sound cues respond as they do in a
 * running front end. A column's number is also its character's id, which is how the tests pair
 * panels with blobs; the hammer is column 2.
 */
#include "session/dialogs/ProgressResetDialog.h"

#include <gtest/gtest.h>

#include "DialogTestKit.h"
#include "core/ConsoleFileSystem.h"
#include "core/NameHash.h"
#include "session/players/CharacterProgress.h"
#include "ui/elements/StaticArt.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/TouchItemList.h"

namespace
{

using dialogtest::Activated;
using dialogtest::DialogWorld;
using fetest::Key;
using fetest::Pad;
using uitest::SentCommands;

class ProgressResetDialogTest : public ::testing::Test
{
protected:
    // Shows the dialog inside a step and runs one more before the test looks at it. Any blob a
    // test wants displayed has to be stored first.
    void Show(int32_t device = kKeyboardInputId)
    {
        w.InStep([&] { w.reset->Show(device); });
        w.Step();
    }
    TouchItemList* List() { return w.Find<TouchItemList>("ProgressReset", "TouchItemList1"); }
    // Reads a label below the column's cell. A child that is missing or is no Label gives "?", so
    // the comparison fails with a readable text instead of a null access.
    std::string Text(int32_t column, const char* label)
    {
        auto* found = dynamic_cast<Label*>(List()->GetCellElement(column, 0)->FindChild(label));
        return found != nullptr ? found->GetText() : "?";
    }
    Color Background(int32_t column)
    {
        return List()->GetCellElement(column, 0)->FindChild("Background")->GetColour();
    }
    // Returns the commands sent during this one step, so a cue can be tied to the press that
    // caused it.
    SentCommands Press(int32_t button, int32_t kind = InputEventType::ButtonPressed)
    {
        return w.Step({Pad(kind, button, kKeyboardInputId)});
    }
    // The vector stays empty when nothing is stored for the character.
    std::vector<uint8_t> StoredBlob(int32_t character)
    {
        std::vector<uint8_t> bytes;
        w.world.services().GetBlob(w.world.user(), ProgressKeyOf(character), bytes);
        return bytes;
    }

    DialogWorld w;
};

TEST_F(ProgressResetDialogTest, ShowingReadsTheFourStoredRecordsIntoThePanels)
{
    CharacterProgress hammer(CharacterClass::Hammer);
    hammer.SetUpgradeLevel(0, 3);
    hammer.SetUpgradeLevel(2, 4);
    hammer.SetCoins(120);
    hammer.SetTreasures(7);
    // At 60 steps a second this is 3661.5 seconds, shown as 01:01:01.500. The level is 1 plus the
    // upgrade levels: 1 + 3 + 4 = 8.
    hammer.AddStatistic(CharacterProgress::Statistic::StepsPlayed, 60 * 3661 + 30);
    std::vector<uint8_t> bytes;
    hammer.SaveToBuffer(bytes);
    w.world.services().SetBlob(w.world.user(), ProgressKeyOf(CharacterClass::Hammer), bytes);
    // A damaged record shows the class defaults.
    w.world.services().SetBlob(w.world.user(), ProgressKeyOf(CharacterClass::Axe), {17, 1, 2});

    // Without a device to own it the dialog stays closed.
    w.InStep([&] { w.reset->Show(kNoInputId); });
    EXPECT_FALSE(w.reset->IsShown());
    Show();
    EXPECT_TRUE(w.reset->IsShown());
    EXPECT_EQ(w.reset->GetOwner(), kKeyboardInputId);
    EXPECT_EQ(w.world.services().GetDialogOwner(), kKeyboardInputId);
    ASSERT_EQ(List()->GetColumns(), 4);
    for (int32_t column : {0, 1, 3})
    {
        EXPECT_EQ(Text(column, "LabelLevel"), "Level 1") << column;
        EXPECT_EQ(Text(column, "LabelGoldTreasures"), "0 coins 0 treasures") << column;
        EXPECT_EQ(Text(column, "LabelGameTime"), "Time 00:00:00.000") << column;
        EXPECT_EQ(List()->GetValue(column, 0), column);
    }
    EXPECT_EQ(Text(2, "LabelLevel"), "Level 8");
    EXPECT_EQ(Text(2, "LabelGoldTreasures"), "120 coins 7 treasures");
    EXPECT_EQ(Text(2, "LabelGameTime"), "Time 01:01:01.500");
    // Without templates to picture them, the portraits keep the panel's.
    EXPECT_EQ(
        dynamic_cast<StaticArt*>(List()->GetCellElement(1, 0)->FindChild("StaticArtCharacter"))
            ->GetTexture(),
        FilenameIdOf("DATA:UI\\Textures\\Portrait.png"));
    EXPECT_EQ(Background(0), ProgressResetDialog::kSelectedColour);
    EXPECT_EQ(Background(1), ProgressResetDialog::kOtherColour);
}

TEST_F(ProgressResetDialogTest, PadMovesTheSelectionWithinTheFourAndPlaysTheMoveCue)
{
    Show();
    const uint32_t roll = HashNameNoCase("event:/ui/ui_main_roll");
    // Already at the first column: the selection does not go round to the last, and no cue is
    // played for a move that did not happen.
    EXPECT_EQ(Press(ControllerButton::DPadLeft).Count("SpawnOneOff2DCueMessage"), 0);
    EXPECT_EQ(w.reset->GetSelectedColumn(), 0);
    Press(ControllerButton::DPadRight);
    EXPECT_EQ(w.reset->GetSelectedColumn(), 1);
    EXPECT_EQ(Background(1), ProgressResetDialog::kSelectedColour);
    EXPECT_EQ(Background(0), ProgressResetDialog::kOtherColour);
    // Held, the pad moves one character per repeat up to the last.
    for (int i = 0; i < 4; ++i)
    {
        const SentCommands sent =
            Press(ControllerButton::LeftStickRight, InputEventType::ButtonRepeat);
        const int cues = sent.Count("SpawnOneOff2DCueMessage");
        // From column 1 the first two repeats reach 2 and 3, with one cue each; the last two find
        // the end and are silent.
        EXPECT_EQ(cues, i < 2 ? 1 : 0) << i;
        if (cues == 1)
        {
            EXPECT_EQ(std::get<1>(sent.Only<SpawnOneOff2DCueMessage>()), roll);
        }
    }
    EXPECT_EQ(w.reset->GetSelectedColumn(), 3);
    Press(ControllerButton::LeftStickLeft);
    EXPECT_EQ(w.reset->GetSelectedColumn(), 2);

    // A pointer moving the list's selection recolours the panels.
    List()->SetSelectedCell(0, 0, false);
    UIEvent focused(UIEventType::ItemFocused, List(), 0, 0);
    w.reset->HandleUIEvent(focused);
    EXPECT_EQ(Background(0), ProgressResetDialog::kSelectedColour);
    EXPECT_EQ(Background(2), ProgressResetDialog::kOtherColour);
}

TEST_F(ProgressResetDialogTest, ConfirmingYesStoresTheClassDefaultsAndNoTouchesNothing)
{
    CharacterProgress hammer(CharacterClass::Hammer);
    hammer.SetCoins(500);
    std::vector<uint8_t> stored;
    hammer.SaveToBuffer(stored);
    w.world.services().SetBlob(w.world.user(), ProgressKeyOf(CharacterClass::Hammer), stored);
    Show();
    // Two moves to the right lead from column 0 to column 2, the hammer.
    Press(ControllerButton::DPadRight);
    Press(ControllerButton::DPadRight);
    const SentCommands confirm = Press(ControllerButton::FaceDown);
    EXPECT_EQ(std::get<1>(confirm.Only<SpawnOneOff2DCueMessage>()),
              HashNameNoCase("event:/ui/ui_main_select"));
    ASSERT_TRUE(w.general->IsShown());
    EXPECT_EQ(w.Find<Label>("GeneralDialog", "LabelText")->GetText(), "Reset this character?");
    // No (B goes to the question on top).
    Press(ControllerButton::FaceRight);
    EXPECT_FALSE(w.general->IsShown());
    EXPECT_TRUE(w.reset->IsShown());
    EXPECT_EQ(StoredBlob(CharacterClass::Hammer), stored);

    // The selection survived the refusal, so the same question opens again without moving.
    Press(ControllerButton::FaceDown);
    UIEvent yes = Activated(w.Find("GeneralDialog", "ButtonYes"));
    // Read just before the yes, so the difference counts the stores this answer causes: exactly
    // one.
    const int stores = w.world.app().progressStores;
    w.InStep([&] { w.general->HandleUIEvent(yes); });
    std::vector<uint8_t> fresh;
    // The expected bytes come from a newly constructed record, so the comparison covers the whole
    // blob and not just the coins.
    CharacterProgress(CharacterClass::Hammer).SaveToBuffer(fresh);
    EXPECT_EQ(StoredBlob(CharacterClass::Hammer), fresh);
    EXPECT_EQ(w.world.app().progressStores, stores + 1);
    EXPECT_EQ(Text(2, "LabelGoldTreasures"), "0 coins 0 treasures");
    EXPECT_EQ(Text(2, "LabelLevel"), "Level 1");
    // The shield never had a blob, and resetting the hammer must not create one.
    EXPECT_TRUE(StoredBlob(CharacterClass::Shield).empty());
}

TEST_F(ProgressResetDialogTest, BackClosesAndFreesTheOtherDevices)
{
    Show();
    // Key 27 is Escape. Closing clears the dialog's owner and also the owner held by the platform
    // services.
    w.Step({Key(InputEventType::KeyDown, 27)});
    EXPECT_FALSE(w.reset->IsShown());
    EXPECT_EQ(w.reset->GetOwner(), -1);
    EXPECT_EQ(w.world.services().GetDialogOwner(), kNoInputId);
    // The owner's disconnection closes it as well.
    Show(0);
    EXPECT_TRUE(w.reset->IsShown());
    // The removed device is 0, the one this second showing belongs to.
    w.Step({Pad(InputEventType::DeviceRemoved, ControllerButton::ButtonNone, 0)});
    EXPECT_FALSE(w.reset->IsShown());
}

} // namespace
