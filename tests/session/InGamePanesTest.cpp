// The in-level panes of a player's panel over the sample "Online" screen:
// the health bar's masks, pips, counters and death clock; the achievement
// grid, its progress texts and moves; the upgrade tracks with their prices,
// purchases and hints; the stats comparison's values and colours.
#include <gtest/gtest.h>

#include "SentCommands.h"
#include "SessionTestKit.h"
#include "core/NameHash.h"
#include "game/objects/EquipmentTemplate.h"
#include "render/commands/PooledRenderBuffer.h"
#include "render/commands/SoundCueCommands.h"
#include "session/panes/AchievementPane.h"
#include "session/panes/InGameHealthBarPane.h"
#include "session/panes/StatsComparisonPanel.h"
#include "session/panes/UpgradePane.h"
#include "session/players/PlayerPanel.h"
#include "session/players/PlayerSlot.h"
#include "session/players/StoreOffer.h"
#include "ui/elements/StaticArt.h"
#include "ui/elements/UIElement.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/TouchItemList.h"

namespace
{

using sessiontest::LocalSessionTest;
using sessiontest::RecordingAchievements;
using uitest::SentCommands;

// Brings slot 0 of a local session to the point where its panel holds the panes, then drives each
// pane directly. A test sets values on the slot or pane, calls Update through Run or Tap, and
// reads the resulting elements by name. The machine is not stepped while panes are being checked,
// so pane time passes only in those updates.
class InGamePanesTest : public LocalSessionTest
{
protected:
    // The setup sits in the constructor rather than in SetUp because the derived fixtures fetch
    // their pane from `panel` in their own constructors, which run straight after this one.
    InGamePanesTest()
    {
        EnterLocalSession();
        m->Steps(2);
        // One press and release of confirm gives slot 0 its character. The steps before and after
        // let the session act on the input before the slot is read.
        m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
        m->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
        m->Steps(2);
        slot = m->slots().GetSlot(0);
        panel = &slot->GetPanel();
    }

    // Null both when the pane has no root and when the root has no child of that name, so the
    // helpers below check the result once for the two cases.
    UIElement* Find(PlayerUIPane& pane, const char* name)
    {
        return pane.GetRoot() != nullptr ? pane.GetRoot()->FindChild(name) : nullptr;
    }
    float Mask(PlayerUIPane& pane, const char* name)
    {
        auto* art = dynamic_cast<StaticArt*>(Find(pane, name));
        EXPECT_NE(art, nullptr) << name;
        // An absent or differently typed element has already failed the test above. The -1 then
        // matches no mask the tests expect, and the test goes on instead of dereferencing null.
        return art != nullptr ? art->GetMask() : -1.0f;
    }
    std::string Text(PlayerUIPane& pane, const char* name)
    {
        auto* label = dynamic_cast<Label*>(Find(pane, name));
        EXPECT_NE(label, nullptr) << name;
        return label != nullptr ? label->GetText() : std::string("<none>");
    }
    bool Visible(PlayerUIPane& pane, const char* name)
    {
        UIElement* element = Find(pane, name);
        EXPECT_NE(element, nullptr) << name;
        return element != nullptr && element->IsVisible();
    }
    // Each call to Update counts as 1/60 s for the pane's timers, so a test chooses a time by its
    // number of updates: 42 updates are 0.7 s.
    void Run(PlayerUIPane& pane, int updates = 1)
    {
        for (int i = 0; i < updates; ++i)
        {
            pane.Update(false, PlayerPanel::IdleInput(), buffer);
        }
    }

    // One update of the pane with a fresh press of `button`; the commands
    // the update sent.
    SentCommands Tap(PlayerUIPane& pane, int32_t button)
    {
        // The input is built anew for each tap, so no held button carries over from the one
        // before. That is why a loop may tap the same button seven times and get seven moves.
        ControllerInput input;
        input.HandleInputEvent(Press(button, kKeyboardInputId));
        // Every tap gets a buffer of its own, so the result holds that update's commands alone.
        // The fixture keeps the buffer until the test ends, which lets a caller hold on to the
        // returned commands.
        sentBuffers.push_back(std::make_unique<PooledRenderBuffer>());
        pane.Update(false, input, *sentBuffers.back());
        return SentCommands(*sentBuffers.back());
    }
    // Collects the cue id of every one-off 2D sound in the update. Tests compare the list with
    // HashNameNoCase of the event path, and an empty list means the input was silent.
    static std::vector<uint32_t> Cues(const SentCommands& sent)
    {
        std::vector<uint32_t> out;
        for (const auto& cue : sent.All<SpawnOneOff2DCueMessage>())
        {
            out.push_back(std::get<1>(cue));
        }
        return out;
    }

    // Slot and panel belong to the machine. The fixture only borrows them, and `panel` is valid
    // for as long as the slot is.
    PlayerSlot* slot = nullptr;
    PlayerPanel* panel = nullptr;
    // Takes the commands of every Run. No test reads it; checks on sent commands go through Tap
    // and its separate buffers.
    PooledRenderBuffer buffer;
    std::vector<std::unique_ptr<PooledRenderBuffer>> sentBuffers;
};

// Starts each test from a pane that shows the default values. A fatal assertion cannot be used in
// a constructor, so a failed cast leaves `pane` null and each test asserts it first.
class HealthBarTest : public InGamePanesTest
{
protected:
    HealthBarTest()
    {
        pane = dynamic_cast<InGameHealthBarPane*>(panel->GetPane(PaneId::HealthBar));
        if (pane != nullptr)
        {
            // The defaults are given before OnShow so that both health masks start full at 180 and
            // the first hit has a known value to fall from.
            pane->ShowHealthBar(HealthBarValues{});
            pane->OnShow();
        }
    }
    // Sends the values through the slots, as a caller outside the panel would, and then runs one
    // update. That update counts towards any delay the values start.
    void Show(HealthBarValues values)
    {
        m->slots().ShowHealthBar(0, values);
        Run(*pane);
    }
    InGameHealthBarPane* pane = nullptr;
};

TEST_F(HealthBarTest, HealthDrainsAfterTheDelayAndRisesAtOnce)
{
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->GetRoot(), nullptr);
    // The mask is 60 per point of health, so 180 stands for the default 3 points.
    EXPECT_FLOAT_EQ(Mask(*pane, "StaticArtHealthBar"), 180.0f);
    EXPECT_FLOAT_EQ(Mask(*pane, "StaticArtHealthChange"), 180.0f);

    HealthBarValues hit;
    hit.health = 2.0f;
    Show(hit);
    // The main bar drops in the very update that brings the hit: 2 × 60 = 120.
    EXPECT_FLOAT_EQ(Mask(*pane, "StaticArtHealthBar"), 120.0f);
    // The lighter segment stays for 0.7 s (43 updates in all) ...
    Run(*pane, 42);
    EXPECT_FLOAT_EQ(Mask(*pane, "StaticArtHealthChange"), 180.0f);
    // ... then drains at 100 a second, reaching 120 36 updates later.
    Run(*pane, 35);
    // 35 updates at 100 a second take off about 58.3, which leaves the mask near 121.7. One more
    // completes the 60 units and lands on 120, so the two checks pin the speed to a single update.
    EXPECT_GT(Mask(*pane, "StaticArtHealthChange"), 120.0f);
    Run(*pane);
    EXPECT_FLOAT_EQ(Mask(*pane, "StaticArtHealthChange"), 120.0f);
    // The fall of 1 shook the panel.
    EXPECT_GT(panel->GetShakeRemaining(), 0.0f);

    HealthBarValues healed;
    healed.health = 2.5f;
    Show(healed);
    // Healing has no delay: both masks stand at 2.5 × 60 = 150 after one update, with no lighter
    // segment left between them.
    EXPECT_FLOAT_EQ(Mask(*pane, "StaticArtHealthBar"), 150.0f);
    EXPECT_FLOAT_EQ(Mask(*pane, "StaticArtHealthChange"), 150.0f);

    // A maximum of 0 is an empty bar, whatever the health.
    HealthBarValues broken;
    broken.health = 2.0f;
    broken.maxHealth = 0.0f;
    Show(broken);
    EXPECT_FLOAT_EQ(Mask(*pane, "StaticArtHealthBar"), 0.0f);
}

// A pip is 45 mask units wide. The whole-pip bar shows only full pips while the change bar follows
// the exact stamina: 2.9 gives 2 × 45 = 90 and 2.9 × 45 = 130.5. Stamina just under a pip counts
// as whole, so 2.96 already gives 135 against 133.2. Values outside 0 to the maximum are clamped,
// as 5 of 3 and -1 of 2 show.
TEST_F(HealthBarTest, StaminaPipsAndFrameFollowTheMaximum)
{
    ASSERT_NE(pane, nullptr);
    struct Case
    {
        float stamina;
        float maximum;
        float whole;
        float partial;
        float frame;
    };
    for (const Case& c :
         {Case{2.9f, 3.0f, 90.0f, 130.5f, 230.0f}, Case{2.96f, 3.0f, 135.0f, 133.2f, 230.0f},
          Case{5.0f, 3.0f, 135.0f, 135.0f, 230.0f}, Case{-1.0f, 2.0f, 0.0f, 0.0f, 185.0f},
          Case{1.0f, 0.0f, 0.0f, 0.0f, 95.0f}, Case{0.0f, 0.0f, 0.0f, 0.0f, 95.0f},
          Case{1.0f, -1.0f, 0.0f, 0.0f, 50.0f}})
    {
        HealthBarValues values;
        values.stamina = c.stamina;
        values.maxStamina = c.maximum;
        Show(values);
        EXPECT_FLOAT_EQ(Mask(*pane, "StaticArtStamBar"), c.whole) << c.stamina;
        // Compared with a tolerance because products such as 2.96 × 45 are not exact in float.
        EXPECT_NEAR(Mask(*pane, "StaticArtStamChange"), c.partial, 1e-3f) << c.stamina;
        // The frame is 95 plus 45 for each point of the maximum: 3 gives 230 and 2 gives 185. It
        // is not clamped at zero, so a maximum of -1 still gives 50.
        EXPECT_FLOAT_EQ(Mask(*pane, "StaticArtStaminabarBackground"), c.frame) << c.stamina;
        EXPECT_FLOAT_EQ(Mask(*pane, "StaticArtBackgroundStamina"), c.frame) << c.stamina;
        // The end cap moves with the frame and sits 8 units past its edge.
        EXPECT_FLOAT_EQ(Find(*pane, "StaticArtStaminabarCap")->GetX(), c.frame + 8.0f);
    }
}

// The cases run in order on one pane, so each also proves that the state left by the one before is
// undone.
TEST_F(HealthBarTest, CountersClockPipsAndCombo)
{
    ASSERT_NE(pane, nullptr);
    HealthBarValues values;
    values.flasks = 1;
    Show(values);
    // A single flask shows no number; the count appears from two on.
    EXPECT_FALSE(Visible(*pane, "LabelFlask"));
    values.flasks = 2;
    Show(values);
    EXPECT_TRUE(Visible(*pane, "LabelFlask"));
    EXPECT_EQ(Text(*pane, "LabelFlask"), "2");

    // No treasures hide their panel; showing the pane rewrites every counter.
    EXPECT_FALSE(Visible(*pane, "PanelTreasures"));
    // These setters change the progress alone. The labels follow when OnShow reads it again.
    slot->GetProgress().SetTreasures(3);
    slot->GetProgress().SetCoins(41);
    pane->OnShow();
    EXPECT_TRUE(Visible(*pane, "PanelTreasures"));
    EXPECT_NE(Text(*pane, "LabelCoins").find("41"), std::string::npos);
    EXPECT_NE(Text(*pane, "LabelTreasures").find("3"), std::string::npos);

    // Down: the clock shows whole seconds, red in the last part of each.
    struct Clock
    {
        // The text is the time cut to whole seconds, and the colour depends on the fraction: .9 is
        // red, .8 and .5 are not. A negative time hides the clock.
        float seconds;
        const char* text;
        bool red;
        bool shown;
    };
    for (const Clock& c : {Clock{4.9f, "4", true, true}, Clock{4.8f, "4", false, true},
                           Clock{0.5f, "0", false, true}, Clock{-1.0f, "", false, false}})
    {
        HealthBarValues down;
        down.health = 0.0f;
        down.deathClock = c.seconds;
        Show(down);
        EXPECT_EQ(Visible(*pane, "LabelDeathClock"), c.shown) << c.seconds;
        // The text and colour of a hidden clock are left unchecked.
        if (c.shown)
        {
            EXPECT_EQ(Text(*pane, "LabelDeathClock"), c.text);
            const Color colour = Find(*pane, "LabelDeathClock")->GetColour();
            // Red and white differ in the green channel here: 0 for red, 1 for white.
            EXPECT_EQ(colour.g, c.red ? 0.0f : 1.0f) << c.seconds;
        }
        // The portrait is darkened by health being 0, not by the clock, so this holds for the
        // negative time as well.
        EXPECT_LT(Find(*pane, "StaticArtPortrait")->GetColour().r, 0.6f);
    }
    Show(HealthBarValues{});
    EXPECT_FALSE(Visible(*pane, "LabelDeathClock"));
    EXPECT_EQ(Find(*pane, "StaticArtPortrait")->GetColour().r, 1.0f);

    // Super pips, the effect at four, the revive mark and the combo.
    for (int32_t pips : {0, 2, 4})
    {
        HealthBarValues super;
        super.superPips = pips;
        // Revive is set for the middle case only, which shows that its mark follows its own flag
        // and not the number of pips.
        super.revive = pips == 2;
        super.combo = pips;
        Show(super);
        EXPECT_EQ(Visible(*pane, "superPip1"), pips > 0);
        EXPECT_EQ(Visible(*pane, "superPip2"), pips > 1);
        EXPECT_EQ(Visible(*pane, "superPip3"), pips > 2);
        EXPECT_EQ(Visible(*pane, "superVFX"), pips >= 4);
        EXPECT_EQ(Visible(*pane, "StaticArtRevive"), pips == 2);
        // The combo label is checked only for a combo above 0; what it does at 0 is left open.
        if (pips > 0)
        {
            EXPECT_TRUE(Visible(*pane, "ComboLabel"));
            EXPECT_NE(Text(*pane, "ComboLabel").find(std::to_string(pips)), std::string::npos);
        }
    }

    // The level replaces the bars until the bars are shown again.
    m->slots().ShowLevel();
    // Checked without an update in between: ShowLevel swaps the two panels at once.
    EXPECT_TRUE(Visible(*pane, "PanelProgress"));
    EXPECT_FALSE(Visible(*pane, "PanelHealthStamCoins"));
    EXPECT_NE(Text(*pane, "LabelPlayerLevel").find("1"), std::string::npos);
    Show(HealthBarValues{});
    EXPECT_FALSE(Visible(*pane, "PanelProgress"));
    EXPECT_TRUE(Visible(*pane, "PanelHealthStamCoins"));
}

TEST_F(InGamePanesTest, AchievementGridShowsProgressAndMovesWithinIt)
{
    auto* pane = dynamic_cast<AchievementPane*>(panel->GetPane(PaneId::Achievement));
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->GetGrid(), nullptr);
    RecordingAchievements& achievements = *m->achievements;
    // A fifteenth with texts and icons of its own leaves the last row one
    // cell short.
    achievements.Register(14, "ACH", nullptr, 100, 143, 144, 145, 7001, 7002);
    const int32_t controller = slot->GetController();
    // The goals differ: the first entries complete at 1000000, the one registered here at 100. So
    // 0 is complete, 3 stands at 99.6 % and 14 is halfway.
    achievements.SetProgress(controller, 0, 1000000, false);
    achievements.SetProgress(controller, 3, 996000, false);
    achievements.SetProgress(controller, 14, 50, false);

    EXPECT_TRUE(m->slots().ShowAchievement(0, 42));
    // Slot 1 has no player, so the request is refused; slot 0 keeps its own.
    EXPECT_FALSE(m->slots().ShowAchievement(1, 42));
    EXPECT_EQ(panel->GetRequestedPane(), PaneId::Achievement);
    EXPECT_EQ(pane->GetEntity(), 42);
    // The request above only names the pane. The test shows it by hand, which fills the grid from
    // the progress set before.
    pane->OnShow();
    TouchItemList& grid = *pane->GetGrid();
    EXPECT_EQ(grid.GetColumns(), 2);
    // Entries fill the two columns row by row: index 14 lands at column 0, row 7, and index 3 at
    // column 1, row 1.
    EXPECT_EQ(grid.GetRows(), 8);
    // The cell value is 1 for a completed achievement and 0 for any other.
    EXPECT_EQ(grid.GetValue(0, 0), 1);
    EXPECT_EQ(grid.GetValue(1, 1), 0);
    // Gives null when the cell or its label does not exist, so callers assert one result before
    // they use it.
    auto progressOf = [&](int32_t column, int32_t row)
    {
        UIElement* cell = grid.GetCellElement(column, row);
        return cell != nullptr ? dynamic_cast<Label*>(cell->FindChild("LabelAchievementProgress"))
                               : nullptr;
    };
    ASSERT_NE(progressOf(0, 0), nullptr);
    // A completed achievement needs no percentage, so its label is hidden.
    EXPECT_FALSE(progressOf(0, 0)->IsVisible());
    // 99.6 % shows 99, never 100.
    EXPECT_TRUE(progressOf(1, 1)->IsVisible());
    EXPECT_EQ(progressOf(1, 1)->GetText(), "99%");
    auto iconOf = [&](int32_t column, int32_t row)
    {
        return dynamic_cast<StaticArt*>(
                   grid.GetCellElement(column, row)->FindChild("StaticArtAchievement"))
            ->GetTexture();
    };
    // 7001 is the icon while the achievement is still open; 7002 replaces it on completion.
    EXPECT_EQ(iconOf(0, 7), 7001u);

    // Up and left from (0, 0) do nothing and play nothing.
    const uint32_t roll = HashNameNoCase("event:/ui/ui_main_roll");
    const uint32_t done = HashNameNoCase("event:/music/mus_bard_mandostrum");
    EXPECT_TRUE(Cues(Tap(*pane, ControllerButton::DPadUp)).empty());
    EXPECT_TRUE(Cues(Tap(*pane, ControllerButton::LeftStickLeft)).empty());
    // Moves play the roll cue, or the bard's cue onto a completed one.
    EXPECT_EQ(Cues(Tap(*pane, ControllerButton::DPadRight)), std::vector<uint32_t>{roll});
    EXPECT_EQ(Cues(Tap(*pane, ControllerButton::DPadLeft)), std::vector<uint32_t>{done});
    // The right and left taps above ended at (0, 0), so seven downs reach row 7.
    for (int i = 0; i < 7; ++i)
    {
        Tap(*pane, ControllerButton::LeftStickDown);
    }
    EXPECT_EQ(grid.GetSelectedRow(), 7);
    // The last row's only cell: right is no cell, and down leaves the grid.
    EXPECT_TRUE(Cues(Tap(*pane, ControllerButton::DPadRight)).empty());
    EXPECT_TRUE(Cues(Tap(*pane, ControllerButton::DPadDown)).empty());
    EXPECT_EQ(grid.GetSelectedColumn(), 0);
    auto* name = dynamic_cast<Label*>(pane->GetRoot()->FindChild("LabelName"));
    auto* text = dynamic_cast<Label*>(pane->GetRoot()->FindChild("LabelDescription"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(text, nullptr);
    // The entry's three texts read Audio for the name, Video for the description while open and
    // Gameplay once achieved.
    EXPECT_EQ(name->GetText(), "Audio");
    EXPECT_EQ(text->GetText(), "Video");
    // Completed: the unlocked icon and the achieved text.
    achievements.SetProgress(controller, 14, 100, false);
    pane->OnShow();
    EXPECT_EQ(iconOf(0, 7), 7002u);
    // A down on the last row changes nothing, so seven downs end at row 7 from any row of column
    // 0.
    for (int i = 0; i < 7; ++i)
    {
        Tap(*pane, ControllerButton::DPadDown);
    }
    EXPECT_EQ(text->GetText(), "Gameplay");
    // Only the selected cell's highlight shows.
    int highlighted = 0;
    // Stops at 15 because the sixteenth position, (1, 7), has no cell to look into.
    for (int32_t k = 0; k < 15; ++k)
    {
        UIElement* cell = grid.GetCellElement(k % 2, k / 2);
        highlighted += cell->FindChild("RenderablePanelBGSelected")->IsVisible() ? 1 : 0;
    }
    EXPECT_EQ(highlighted, 1);

    // B returns to the health bar.
    Tap(*pane, ControllerButton::FaceRight);
    // The button only asks the panel for the other pane, so the request is what can be read here.
    EXPECT_EQ(panel->GetRequestedPane(), PaneId::HealthBar);
}

class UpgradeTest : public InGamePanesTest
{
protected:
    UpgradeTest()
    {
        pane = dynamic_cast<UpgradePane*>(panel->GetPane(PaneId::Upgrade));
        if (pane != nullptr)
        {
            pane->OnShow();
        }
    }
    // Writes the levels straight into the progress, with no price paid, and shows the pane again
    // so that it reads them. Track 0 is health, 1 stamina and 2 attack.
    void SetLevels(int32_t health, int32_t stamina, int32_t attack, int32_t treasures)
    {
        CharacterProgress& progress = slot->GetProgress();
        progress.SetUpgradeLevel(0, health);
        progress.SetUpgradeLevel(1, stamina);
        progress.SetUpgradeLevel(2, attack);
        progress.SetTreasures(treasures);
        pane->OnShow();
    }
    // Searches inside the row's own panel, so the pip art is found by a name that need only be
    // unique within the row.
    StaticArt* Pips(const char* row, const char* which)
    {
        UIElement* rowPanel = Find(*pane, row);
        return rowPanel != nullptr ? dynamic_cast<StaticArt*>(rowPanel->FindChild(which)) : nullptr;
    }
    // The message label hangs on the panel, not on the upgrade pane. An absent label and an empty
    // message both read as an empty string.
    std::string Notification()
    {
        auto* label =
            dynamic_cast<Label*>(panel->GetElement()->FindChild("LabelNotificationMessage"));
        return label != nullptr ? label->GetText() : std::string();
    }
    UpgradePane* pane = nullptr;
};

// The pip masks shrink as levels grow: 315 minus 21 per level, so 315 is none, 294 is one and 0 is
// all 15.
TEST_F(UpgradeTest, PricesPreviewsAndPurchases)
{
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(Pips("PanelHealth", "StaticArtPipsSelected"), nullptr);
    const uint32_t invalid = HashNameNoCase("event:/ui/shop/ui_shop_invalid");
    const uint32_t assign = HashNameNoCase("event:/ui/upgrades/ui_upgrades_pip_assign");

    EXPECT_TRUE(m->slots().OpenUpgrades(0, 7));
    EXPECT_EQ(panel->GetRequestedPane(), PaneId::Upgrade);
    EXPECT_EQ(pane->GetEntity(), 7);

    // A new character with 3 treasures: level 1 costs 1 and is previewed.
    SetLevels(0, 0, 0, 3);
    EXPECT_EQ(Text(*pane, "LabelStatDesc"), "Buy for 1");
    EXPECT_FLOAT_EQ(Pips("PanelHealth", "StaticArtPipsSelected")->GetMask(), 294.0f);
    EXPECT_FLOAT_EQ(Pips("PanelHealth", "StaticArtPipsFilled")->GetMask(), 315.0f);
    EXPECT_EQ(Cues(Tap(*pane, ControllerButton::FaceDown)), std::vector<uint32_t>{assign});
    // The purchase takes the price of 1 from the 3 treasures, and the filled pips move to where
    // the preview stood.
    EXPECT_EQ(slot->GetProgress().GetTreasures(), 2);
    EXPECT_FLOAT_EQ(Pips("PanelHealth", "StaticArtPipsFilled")->GetMask(), 294.0f);
    // The label reads one more than the number of upgrades bought.
    EXPECT_EQ(Text(*pane, "LabelUpgradeLevel"), "Level 2");

    // Level 5 to 6 costs 4: the preview drops to level 4 and A fails red.
    SetLevels(5, 0, 0, 3);
    EXPECT_EQ(Text(*pane, "LabelStatDesc"), "Needs 4");
    // 315 - 4 × 21 = 231, which is below the level already owned, so no further pip is offered.
    EXPECT_FLOAT_EQ(Pips("PanelHealth", "StaticArtPipsSelected")->GetMask(), 231.0f);
    EXPECT_EQ(Cues(Tap(*pane, ControllerButton::FaceDown)), std::vector<uint32_t>{invalid});
    EXPECT_EQ(slot->GetProgress().GetTreasures(), 3);
    // Tap is one update, so the flash is read right at its start: green is 4/60, against 1 when no
    // flash runs.
    EXPECT_EQ(pane->GetTreasureColour().g, 4.0f / 60.0f);

    // A full track: no price, no preview, refused without the red flash.
    SetLevels(15, 0, 0, 99);
    // With 99 treasures the price cannot be the reason for the refusal; the full track of 15 is.
    EXPECT_FALSE(Visible(*pane, "LabelStatDesc"));
    EXPECT_FLOAT_EQ(Pips("PanelHealth", "StaticArtPipsSelected")->GetMask(), 0.0f);
    EXPECT_EQ(Cues(Tap(*pane, ControllerButton::FaceDown)), std::vector<uint32_t>{invalid});
    EXPECT_EQ(slot->GetProgress().GetTreasures(), 99);
    // Also shows that the red flash of the failed purchase before has been cleared.
    EXPECT_EQ(pane->GetTreasureColour().g, 1.0f);

    // Left from health is attack; right from attack is health.
    Tap(*pane, ControllerButton::DPadLeft);
    EXPECT_EQ(pane->GetSelectedTrack(), 2);
    Tap(*pane, ControllerButton::RightShoulder);
    EXPECT_EQ(pane->GetSelectedTrack(), 0);
    Tap(*pane, ControllerButton::FaceRight);
    EXPECT_EQ(panel->GetRequestedPane(), PaneId::HealthBar);
}

// Each case gives the levels before the purchase and the track to buy on. {2, 4, 0} on track 1
// buys stamina up to 5 and expects S4608; the last case meets no rule and must stay silent.
TEST_F(UpgradeTest, HintsAfterPurchasesFirstRuleWins)
{
    ASSERT_NE(pane, nullptr);
    struct Case
    {
        int32_t health;
        int32_t stamina;
        int32_t attack;
        int32_t track;
        const char* hint;
    };
    for (const Case& c :
         {Case{0, 0, 0, 0, "S4606"}, Case{0, 0, 0, 2, "S4606"}, Case{2, 0, 0, 0, "S4607"},
          Case{2, 4, 0, 1, "S4608"}, Case{5, 0, 1, 2, "S4609"}, Case{5, 3, 1, 0, ""}})
    {
        // 99 treasures make every purchase affordable, so the hint depends on the levels alone.
        SetLevels(c.health, c.stamina, c.attack, 99);
        // The notification is hidden and its text wiped before each case; otherwise the previous
        // hint could still be read, and the case that expects none would fail.
        panel->GetNotification().HideNow();
        if (auto* label =
                dynamic_cast<Label*>(panel->GetElement()->FindChild("LabelNotificationMessage")))
        {
            label->SetText("");
        }
        // Ends from any starting track, because moving right wraps round all three.
        while (pane->GetSelectedTrack() != c.track)
        {
            Tap(*pane, ControllerButton::DPadRight);
        }
        Tap(*pane, ControllerButton::FaceDown);
        // Confirms that the chosen track rose by exactly one, so a wrong hint cannot be blamed on
        // a refused purchase.
        EXPECT_EQ(slot->GetProgress().GetUpgradeLevel(c.track), (c.track == 0   ? c.health
                                                                 : c.track == 1 ? c.stamina
                                                                                : c.attack) +
                                                                    1);
        EXPECT_EQ(Notification(), c.hint) << c.health << c.stamina << c.attack;
    }
}

// An offer whose three lists the test fills directly. The getters return references to the
// members, so the offer must outlive whoever reads them.
class FixedOffer : public StoreOffer
{
public:
    const std::vector<const EquipmentTemplate*>& GetEquipment() const override { return items; }
    const std::vector<int32_t>& GetKinds() const override { return kinds; }
    const std::vector<const ConsumableTemplate*>& GetConsumables() const override
    {
        return consumables;
    }
    std::vector<const EquipmentTemplate*> items;
    std::vector<int32_t> kinds;
    std::vector<const ConsumableTemplate*> consumables;
};

TEST_F(InGamePanesTest, StoreOffersTheSlotsClassByListOrByKind)
{
    const int32_t character = slot->GetCharacter();
    ASSERT_GE(character, 0);
    // Stays within 0 to 3 and always differs from the slot's own class.
    const int32_t other = (character + 1) % 4;
    // Registers a bare item with the loader, which takes ownership; the returned pointer is for
    // comparison only. The search by kind needs the items to be known there.
    auto add = [&](uint32_t id, int32_t kind, int32_t itemClass)
    {
        auto item = std::make_unique<EquipmentTemplate>();
        item->SetFilenameId(id);
        item->itemType = kind;
        item->characterClass = itemClass;
        return static_cast<const EquipmentTemplate*>(m->loader->Add(std::move(item)));
    };
    const EquipmentTemplate* armor = add(5001, 22, EquipmentTemplate::kAnyClass);
    const EquipmentTemplate* sword = add(5002, 20, character);
    const EquipmentTemplate* foreign = add(5003, 20, other);
    const EquipmentTemplate* belt = add(5004, 23, character);

    // Both lists start with content, so the checks show that the call replaces it and does not
    // append.
    std::vector<const EquipmentTemplate*> items{armor};
    std::vector<int32_t> kinds{99};
    FixedOffer listed;
    listed.items = {armor, foreign, sword, armor};
    m->slots().StoreItemsForSlot(0, &listed, items, kinds);
    // The other class's sword is dropped, while the order and the repeated armor are kept.
    EXPECT_EQ(items, (std::vector<const EquipmentTemplate*>{armor, sword, armor}));
    // The kinds are derived from the items that remain, each once and in ascending order: 22, 20,
    // 22 becomes 20, 22.
    EXPECT_EQ(kinds, (std::vector<int32_t>{20, 22}));

    FixedOffer byKind;
    // With no equipment listed, the loader's items are chosen by kind and class: the sword and the
    // belt pass, the foreign sword fails on class and the armor on kind. The kinds keep the
    // offer's order.
    byKind.kinds = {23, 20};
    m->slots().StoreItemsForSlot(0, &byKind, items, kinds);
    EXPECT_EQ(kinds, (std::vector<int32_t>{23, 20}));
    ASSERT_EQ(items.size(), 2u);
    // The order of items found by kind is not fixed by this test, only that both are present.
    EXPECT_TRUE(std::find(items.begin(), items.end(), sword) != items.end());
    EXPECT_TRUE(std::find(items.begin(), items.end(), belt) != items.end());

    // A slot without a character, a bad index or no store: both lists empty.
    for (uint32_t index : {1u, 3u})
    {
        // The lists still hold the previous result, so empty ones mean the call cleared them
        // before giving up.
        m->slots().StoreItemsForSlot(index, &listed, items, kinds);
        EXPECT_TRUE(items.empty());
        EXPECT_TRUE(kinds.empty());
    }
    m->slots().StoreItemsForSlot(0, nullptr, items, kinds);
    EXPECT_TRUE(items.empty());
}

TEST_F(InGamePanesTest, StatsComparisonValuesAndColours)
{
    struct Shown
    {
        int32_t row;
        float value;
        int32_t shown;
    };
    // Rows 0 and 2 show 100 × (1 - |value|): 0.75 and -0.75 both give 25, and 1.25 gives -25
    // because nothing clamps it. Row 1 is multiplied by 10, so 2.5 gives 25. Row 6 is cut to a
    // whole number, 3.7 to 3.
    for (const Shown& s : {Shown{0, 0.75f, 25}, Shown{0, -0.75f, 25}, Shown{0, 1.25f, -25},
                           Shown{0, 0.0f, 100}, Shown{2, 0.0f, 100}, Shown{1, 2.5f, 25},
                           Shown{3, 0.0f, 0}, Shown{6, 3.7f, 3}, Shown{7, 2.0f, 2}})
    {
        EXPECT_EQ(StatsComparisonPanel::DisplayValue(s.row, s.value), s.shown)
            << s.row << " " << s.value;
    }

    // Without a preview every label is white; stats the character lacks
    // read 0, so armor and stamina show 100 and the others 0.
    UIElement* container = panel->GetElement()->FindChild("PanelStatsUpgrades");
    ASSERT_NE(container, nullptr);
    StatsComparisonPanel stats(*panel, container);
    // The two null arguments mean there is nothing to compare with, so only base values are
    // written.
    stats.Show("Sword", "Sharp", nullptr, nullptr);
    struct Written
    {
        const char* label;
        const char* text;
    };
    for (const Written& w : {Written{"LabelBaseArmor", "100"}, Written{"LabelBaseStam", "100"},
                             Written{"LabelBaseAttack", "0"}, Written{"LabelBaseSP", "0"}})
    {
        auto* label = dynamic_cast<Label*>(container->FindChild(w.label));
        ASSERT_NE(label, nullptr) << w.label;
        EXPECT_EQ(label->GetText(), w.text) << w.label;
        EXPECT_EQ(label->GetColour().g, 1.0f) << w.label;
        EXPECT_EQ(label->GetColour().r, 1.0f) << w.label;
    }
    auto* name = dynamic_cast<Label*>(container->FindChild("LabelName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetText(), "Sword");

    // Y switches faces; the flag survives a restore.
    EXPECT_FALSE(stats.IsStatsShown());
    stats.Toggle();
    EXPECT_TRUE(stats.IsStatsShown());
    stats.Restore();
    EXPECT_TRUE(stats.IsStatsShown());
}

} // namespace
