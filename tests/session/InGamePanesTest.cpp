// The in-level panes of a player's panel over the sample "Online" screen:
// the health bar's masks, pips, counters and death clock; the achievement
// grid, its progress texts and moves.
#include <gtest/gtest.h>

#include "SentCommands.h"
#include "SessionTestKit.h"
#include "core/NameHash.h"
#include "render/commands/PooledRenderBuffer.h"
#include "render/commands/SoundCueCommands.h"
#include "session/panes/AchievementPane.h"
#include "session/panes/InGameHealthBarPane.h"
#include "session/players/PlayerPanel.h"
#include "session/players/PlayerSlot.h"
#include "ui/elements/StaticArt.h"
#include "ui/elements/UIElement.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/TouchItemList.h"

namespace
{

using sessiontest::LocalSessionTest;
using sessiontest::RecordingAchievements;
using uitest::SentCommands;

class InGamePanesTest : public LocalSessionTest
{
protected:
    InGamePanesTest()
    {
        EnterLocalSession();
        m->Steps(2);
        m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
        m->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
        m->Steps(2);
        slot = m->slots().GetSlot(0);
        panel = &slot->GetPanel();
    }

    UIElement* Find(PlayerUIPane& pane, const char* name)
    {
        return pane.GetRoot() != nullptr ? pane.GetRoot()->FindChild(name) : nullptr;
    }
    float Mask(PlayerUIPane& pane, const char* name)
    {
        auto* art = dynamic_cast<StaticArt*>(Find(pane, name));
        EXPECT_NE(art, nullptr) << name;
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
        ControllerInput input;
        input.HandleInputEvent(Press(button, kKeyboardInputId));
        sentBuffers.push_back(std::make_unique<PooledRenderBuffer>());
        pane.Update(false, input, *sentBuffers.back());
        return SentCommands(*sentBuffers.back());
    }
    static std::vector<uint32_t> Cues(const SentCommands& sent)
    {
        std::vector<uint32_t> out;
        for (const auto& cue : sent.All<SpawnOneOff2DCueMessage>())
        {
            out.push_back(std::get<1>(cue));
        }
        return out;
    }

    PlayerSlot* slot = nullptr;
    PlayerPanel* panel = nullptr;
    PooledRenderBuffer buffer;
    std::vector<std::unique_ptr<PooledRenderBuffer>> sentBuffers;
};

class HealthBarTest : public InGamePanesTest
{
protected:
    HealthBarTest()
    {
        pane = dynamic_cast<InGameHealthBarPane*>(panel->GetPane(PaneId::HealthBar));
        if (pane != nullptr)
        {
            pane->ShowHealthBar(HealthBarValues{});
            pane->OnShow();
        }
    }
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
    EXPECT_FLOAT_EQ(Mask(*pane, "StaticArtHealthBar"), 180.0f);
    EXPECT_FLOAT_EQ(Mask(*pane, "StaticArtHealthChange"), 180.0f);

    HealthBarValues hit;
    hit.health = 2.0f;
    Show(hit);
    EXPECT_FLOAT_EQ(Mask(*pane, "StaticArtHealthBar"), 120.0f);
    // The lighter segment stays for 0.7 s (43 updates in all) ...
    Run(*pane, 42);
    EXPECT_FLOAT_EQ(Mask(*pane, "StaticArtHealthChange"), 180.0f);
    // ... then drains at 100 a second, reaching 120 36 updates later.
    Run(*pane, 35);
    EXPECT_GT(Mask(*pane, "StaticArtHealthChange"), 120.0f);
    Run(*pane);
    EXPECT_FLOAT_EQ(Mask(*pane, "StaticArtHealthChange"), 120.0f);
    // The fall of 1 shook the panel.
    EXPECT_GT(panel->GetShakeRemaining(), 0.0f);

    HealthBarValues healed;
    healed.health = 2.5f;
    Show(healed);
    EXPECT_FLOAT_EQ(Mask(*pane, "StaticArtHealthBar"), 150.0f);
    EXPECT_FLOAT_EQ(Mask(*pane, "StaticArtHealthChange"), 150.0f);

    // A maximum of 0 is an empty bar, whatever the health.
    HealthBarValues broken;
    broken.health = 2.0f;
    broken.maxHealth = 0.0f;
    Show(broken);
    EXPECT_FLOAT_EQ(Mask(*pane, "StaticArtHealthBar"), 0.0f);
}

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
          Case{1.0f, 0.0f, 0.0f, 0.0f, 95.0f}, Case{1.0f, -1.0f, 0.0f, 0.0f, 50.0f}})
    {
        HealthBarValues values;
        values.stamina = c.stamina;
        values.maxStamina = c.maximum;
        Show(values);
        EXPECT_FLOAT_EQ(Mask(*pane, "StaticArtStamBar"), c.whole) << c.stamina;
        EXPECT_NEAR(Mask(*pane, "StaticArtStamChange"), c.partial, 1e-3f) << c.stamina;
        EXPECT_FLOAT_EQ(Mask(*pane, "StaticArtStaminabarBackground"), c.frame) << c.stamina;
        EXPECT_FLOAT_EQ(Mask(*pane, "StaticArtBackgroundStamina"), c.frame) << c.stamina;
        EXPECT_FLOAT_EQ(Find(*pane, "StaticArtStaminabarCap")->GetX(), c.frame + 8.0f);
    }
}

TEST_F(HealthBarTest, CountersClockPipsAndCombo)
{
    ASSERT_NE(pane, nullptr);
    HealthBarValues values;
    values.flasks = 1;
    Show(values);
    EXPECT_FALSE(Visible(*pane, "LabelFlask"));
    values.flasks = 2;
    Show(values);
    EXPECT_TRUE(Visible(*pane, "LabelFlask"));
    EXPECT_EQ(Text(*pane, "LabelFlask"), "2");

    // No treasures hide their panel; showing the pane rewrites every counter.
    EXPECT_FALSE(Visible(*pane, "PanelTreasures"));
    slot->GetProgress().SetTreasures(3);
    slot->GetProgress().SetCoins(41);
    pane->OnShow();
    EXPECT_TRUE(Visible(*pane, "PanelTreasures"));
    EXPECT_NE(Text(*pane, "LabelCoins").find("41"), std::string::npos);
    EXPECT_NE(Text(*pane, "LabelTreasures").find("3"), std::string::npos);

    // Down: the clock shows whole seconds, red in the last part of each.
    struct Clock
    {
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
        if (c.shown)
        {
            EXPECT_EQ(Text(*pane, "LabelDeathClock"), c.text);
            const Color colour = Find(*pane, "LabelDeathClock")->GetColour();
            EXPECT_EQ(colour.g, c.red ? 0.0f : 1.0f) << c.seconds;
        }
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
        super.revive = pips == 2;
        super.combo = pips;
        Show(super);
        EXPECT_EQ(Visible(*pane, "superPip1"), pips > 0);
        EXPECT_EQ(Visible(*pane, "superPip2"), pips > 1);
        EXPECT_EQ(Visible(*pane, "superPip3"), pips > 2);
        EXPECT_EQ(Visible(*pane, "superVFX"), pips >= 4);
        EXPECT_EQ(Visible(*pane, "StaticArtRevive"), pips == 2);
        if (pips > 0)
        {
            EXPECT_TRUE(Visible(*pane, "ComboLabel"));
            EXPECT_NE(Text(*pane, "ComboLabel").find(std::to_string(pips)), std::string::npos);
        }
    }

    // The level replaces the bars until the bars are shown again.
    m->slots().ShowLevel();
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
    achievements.SetProgress(controller, 0, 1000000, false);
    achievements.SetProgress(controller, 3, 996000, false);
    achievements.SetProgress(controller, 14, 50, false);

    EXPECT_TRUE(m->slots().ShowAchievement(0, 42));
    EXPECT_FALSE(m->slots().ShowAchievement(1, 42));
    EXPECT_EQ(panel->GetRequestedPane(), PaneId::Achievement);
    EXPECT_EQ(pane->GetEntity(), 42);
    pane->OnShow();
    TouchItemList& grid = *pane->GetGrid();
    EXPECT_EQ(grid.GetColumns(), 2);
    EXPECT_EQ(grid.GetRows(), 8);
    EXPECT_EQ(grid.GetValue(0, 0), 1);
    EXPECT_EQ(grid.GetValue(1, 1), 0);
    auto progressOf = [&](int32_t column, int32_t row)
    {
        UIElement* cell = grid.GetCellElement(column, row);
        return cell != nullptr ? dynamic_cast<Label*>(cell->FindChild("LabelAchievementProgress"))
                               : nullptr;
    };
    ASSERT_NE(progressOf(0, 0), nullptr);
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
    EXPECT_EQ(iconOf(0, 7), 7001u);

    // Up and left from (0, 0) do nothing and play nothing.
    const uint32_t roll = HashNameNoCase("event:/ui/ui_main_roll");
    const uint32_t done = HashNameNoCase("event:/music/mus_bard_mandostrum");
    EXPECT_TRUE(Cues(Tap(*pane, ControllerButton::DPadUp)).empty());
    EXPECT_TRUE(Cues(Tap(*pane, ControllerButton::LeftStickLeft)).empty());
    // Moves play the roll cue, or the bard's cue onto a completed one.
    EXPECT_EQ(Cues(Tap(*pane, ControllerButton::DPadRight)), std::vector<uint32_t>{roll});
    EXPECT_EQ(Cues(Tap(*pane, ControllerButton::DPadLeft)), std::vector<uint32_t>{done});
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
    EXPECT_EQ(name->GetText(), "Audio");
    EXPECT_EQ(text->GetText(), "Video");
    // Completed: the unlocked icon and the achieved text.
    achievements.SetProgress(controller, 14, 100, false);
    pane->OnShow();
    EXPECT_EQ(iconOf(0, 7), 7002u);
    for (int i = 0; i < 7; ++i)
    {
        Tap(*pane, ControllerButton::DPadDown);
    }
    EXPECT_EQ(text->GetText(), "Gameplay");
    // Only the selected cell's highlight shows.
    int highlighted = 0;
    for (int32_t k = 0; k < 15; ++k)
    {
        UIElement* cell = grid.GetCellElement(k % 2, k / 2);
        highlighted += cell->FindChild("RenderablePanelBGSelected")->IsVisible() ? 1 : 0;
    }
    EXPECT_EQ(highlighted, 1);

    // B returns to the health bar.
    Tap(*pane, ControllerButton::FaceRight);
    EXPECT_EQ(panel->GetRequestedPane(), PaneId::HealthBar);
}

} // namespace
