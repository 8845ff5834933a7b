/*
 * Draws the upgrade pane and turns button presses into track changes and purchases. Levels come
 * from PlayerSlots and the purse from the slot's progress at each refresh, so the pane holds no
 * copy that could fall behind. OnShow sets up the whole picture; Update then runs step by step,
 * and a change of track or a completed purchase leads to RefreshTracks, which redraws pips, price
 * and stats together. The pulse and the treasure colour are written by Update itself, so they move
 * without a refresh.
 */
#include "session/panes/UpgradePane.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "app/loc/CountedText.h"
#include "app/loc/Localization.h"
#include "core/ConsoleFileSystem.h"
#include "game/objects/ControllerInput.h"
#include "session/panes/PaneParts.h"
#include "session/panes/StatsComparisonPanel.h"
#include "session/players/CharacterProgress.h"
#include "session/players/PlayerPanel.h"
#include "session/players/PlayerSlot.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"
#include "ui/elements/StaticArt.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Label.h"

using paneparts::Below;
using paneparts::BelowAs;
using paneparts::Lerp;
using paneparts::SetMask;

namespace
{

// Indexed by character number, 0 to 3. OnShow checks that range before it looks a colour up.
constexpr Color kFilledColours[4] = {
    {0.196f, 0.384f, 0.624f, 1.0f},
    {0.847f, 0.376f, 0.090f, 1.0f},
    {0.290f, 0.592f, 0.165f, 1.0f},
    {0.514f, 0.110f, 0.808f, 1.0f},
};

// The position in this list is the track number passed to Level and BuyUpgrade, so the order must
// stay: Buy counts on track 1 being stamina.
constexpr const char* kRowNames[UpgradePane::kTracks] = {"PanelHealth", "PanelStamina",
                                                         "PanelAttack"};

uint32_t PipBackground(bool selected)
{
    static uint32_t ids[2] = {};
    // An id of 0 marks the pair as not looked up yet. Both ids are filled in together, so testing
    // the first one is enough.
    if (ids[0] == 0)
    {
        GetFilenameId(ids[0], "DATA:UI\\TEXTURES\\PIP_BACKGROUND_UNSELECTED.PNG");
        GetFilenameId(ids[1], "DATA:UI\\TEXTURES\\PIP_BACKGROUND_SELECTED.PNG");
    }
    return ids[selected ? 1 : 0];
}

// The hint after a purchase; 0 for none. The first rule that matches wins.
int32_t HintAfterPurchase(int32_t characterLevel, int32_t staminaLevel, bool staminaSelected)
{
    // Order decides when two rules hold. At character level 8 with stamina just bought to 5, the
    // result is 4608 and not 4609.
    if (characterLevel == 2)
    {
        return 4606;
    }
    if (characterLevel == 4)
    {
        return 4607;
    }
    // Without the test for the selected track, buying health or attack while stamina stands at 5
    // would give this hint again.
    if (staminaLevel == 5 && staminaSelected)
    {
        return 4608;
    }
    if (characterLevel == 8)
    {
        return 4609;
    }
    return 0;
}

} // namespace

float UpgradePane::PipMask(int32_t level)
{
    // The mask hides 21 units for each level still missing: level 6 gives 21 * 9 = 189. The clamp
    // also covers the -1 that RefreshTracks passes for a level 0 track whose next level is too
    // dear; it gives 315, the same as level 0.
    return kPipMask * static_cast<float>(kMaxLevel - std::clamp(level, 0, kMaxLevel));
}

// The labels and the stats panel are looked up below m_root in the initialiser list. Members are
// initialised in the order they are declared, so m_root must stay declared ahead of them.
UpgradePane::UpgradePane(PlayerPanel& owner, UIElement* panel)
    : PlayerUIPane(owner), m_portrait(nullptr), m_name(nullptr),
      m_root(Below(panel, "PanelUpgrades")),
      m_statDescription(BelowAs<Label>(m_root, "LabelStatDesc")),
      m_treasures(BelowAs<Label>(m_root, "LabelTreasures")),
      m_level(BelowAs<Label>(m_root, "LabelUpgradeLevel")),
      m_stats(std::make_unique<StatsComparisonPanel>(owner, Below(m_root, "PanelStatsUpgrades")))
{
    m_portrait = BelowAs<StaticArt>(m_root, "StaticArtPortrait");
    m_name = BelowAs<Label>(m_root, "LabelPlayerName");
    for (int32_t i = 0; i < kTracks; ++i)
    {
        Row& row = m_rows[i];
        row.panel = Below(m_root, kRowNames[i]);
        row.background = BelowAs<StaticArt>(row.panel, "StaticArtBG");
        row.pipsSelected = BelowAs<StaticArt>(row.panel, "StaticArtPipsSelected");
        row.pipsFilled = BelowAs<StaticArt>(row.panel, "StaticArtPipsFilled");
        row.iconSelected = Below(row.panel, "StaticArtIconBGSelected");
        row.icon = Below(row.panel, "StaticArtIcon");
    }
    PlaceRoot();
    paneparts::SetVisible(m_root, false);
}

// Defined here because the header only forward declares StatsComparisonPanel, and unique_ptr needs
// the complete type to delete it.
UpgradePane::~UpgradePane() = default;

int32_t UpgradePane::Level(int32_t track) const
{
    return GetOnlineState().GetPlayerSlots().GetUpgradeLevel(
        static_cast<uint32_t>(GetSlot().GetIndex()), track);
}

// RefreshTracks calls this for every row, so the icon animation of the selected row is started
// again at each refresh, after a purchase too.
void UpgradePane::SelectRow(Row& row, bool selected)
{
    row.selected = selected;
    if (row.background != nullptr)
    {
        row.background->SetTexture(PipBackground(selected));
    }
    if (selected && row.icon != nullptr)
    {
        row.icon->PlayAnimation(UIAnimationSet::Third, true);
    }
    paneparts::SetVisible(row.iconSelected, selected);
}

void UpgradePane::RefreshTracks()
{
    for (int32_t a = 0; a < kTracks; ++a)
    {
        SelectRow(m_rows[a], a == m_selected);
    }
    // Hidden first and shown again only when the selected track has a next level, so a full track
    // shows no price.
    paneparts::SetVisible(m_statDescription, false);
    const FrontEnd& frontEnd = GetFrontEnd();
    const int32_t treasures = GetSlot().GetProgress().GetTreasures();
    std::map<int32_t, int32_t> preview;
    for (int32_t a = 0; a < kTracks; ++a)
    {
        const int32_t c = Level(a);
        int32_t p = c;
        // Only the selected track can differ from its real level. With level 5 and 3 treasures,
        // level 6 costs 4: the filled mask is 210, the preview drops to level 4 with mask 231, and
        // the too-dear text shows the 4. With 4 treasures the preview mask is 189.
        if (a == m_selected && c + 1 <= kMaxLevel)
        {
            const int32_t cost = GetUpgradeCost(c + 1);
            // Entered before the price is compared, so the stats show the next level even when it
            // can't be paid for.
            preview[a] = c + 1;
            const bool affordable = treasures >= cost;
            // Short of treasures, the preview pip drops one below the level
            // to show that the next one is out of reach.
            p = affordable ? c + 1 : c - 1;
            if (m_statDescription != nullptr)
            {
                m_statDescription->SetVisible(true);
                m_statDescription->SetText(FormatCount(
                    frontEnd.GetStrings(), affordable ? kTextAffordable : kTextTooDear, cost));
            }
        }
        SetMask(m_rows[a].pipsFilled, PipMask(c));
        SetMask(m_rows[a].pipsSelected, PipMask(p));
    }
    // Each track owns two neighbouring texts: track 0 uses 4600 and 4601, track 2 uses 4604 and
    // 4605. The preview map is a local and ends with this call; a full track passes null instead.
    m_stats->Show(frontEnd.GetString(kTextTrackName + 2 * m_selected),
                  frontEnd.GetString(kTextTrackName + 2 * m_selected + 1), nullptr,
                  preview.empty() ? nullptr : &preview);
}

void UpgradePane::RefreshLabels()
{
    const FrontEnd& frontEnd = GetFrontEnd();
    const CharacterProgress& progress = GetSlot().GetProgress();
    if (m_treasures != nullptr)
    {
        m_treasures->SetText(FormatCount(frontEnd.GetStrings(), kTextMoney, progress.GetCoins(),
                                         progress.GetTreasures()));
    }
    if (m_level != nullptr)
    {
        m_level->SetText(FormatNumbers(frontEnd.GetString(kTextLevel), progress.GetLevel()));
    }
}

void UpgradePane::OnShow()
{
    if (m_root != nullptr)
    {
        m_root->SetVisible(true);
        m_root->PlayAnimation(UIAnimationSet::Show, true);
    }
    const int32_t character = GetSlot().GetCharacter();
    if (m_portrait != nullptr)
    {
        m_portrait->SetTexture(GetCharacterPortrait(character));
    }
    Refresh();
    // Both pip layers start equal on every row. RefreshTracks below then moves the selected row's
    // preview, so it has to come after this loop.
    for (int32_t a = 0; a < kTracks; ++a)
    {
        const float mask = PipMask(Level(a));
        SetMask(m_rows[a].pipsFilled, mask);
        SetMask(m_rows[a].pipsSelected, mask);
        if (m_rows[a].pipsFilled != nullptr && character >= 0 && character < 4)
        {
            m_rows[a].pipsFilled->SetColour(kFilledColours[character]);
        }
    }
    // The colour starts out fully transparent in the header, and a red left from an earlier
    // refusal could still be fading, so each showing starts from white.
    m_treasureColour = paneparts::kWhite;
    m_stats->Restore();
    RefreshTracks();
    RefreshLabels();
    paneparts::PlayOnEntity(*this, m_entity, paneparts::WelcomeAnimation());
}

void UpgradePane::OnHide()
{
    if (m_root != nullptr)
    {
        m_root->PlayAnimation(UIAnimationSet::Hide, true);
    }
    paneparts::PlayOnEntity(*this, m_entity, paneparts::GoodbyeAnimation());
}

void UpgradePane::Buy(PooledRenderBuffer& buffer)
{
    const uint32_t slot = static_cast<uint32_t>(GetSlot().GetIndex());
    // A full track is refused before PlayerSlots is asked. The treasure label doesn't turn red
    // here, since money is not the reason.
    if (Level(m_selected) + 1 > kMaxLevel)
    {
        paneparts::RefuseSale(*this, buffer, m_entity);
        return;
    }
    PlayerSlots& slots = GetOnlineState().GetPlayerSlots();
    if (!slots.BuyUpgrade(slot, m_selected))
    {
        paneparts::RefuseSale(*this, buffer, m_entity);
        m_treasureColour = paneparts::kRed;
        return;
    }
    paneparts::SendCue(*this, buffer, paneparts::UpgradeCue());
    // Must follow BuyUpgrade: both refreshes read the new level and purse back from the player's
    // slot.
    RefreshTracks();
    RefreshLabels();
    const int32_t hint = HintAfterPurchase(slots.GetLevel(slot), Level(1), m_selected == 1);
    if (hint != 0)
    {
        slots.ShowNotification(slot, GetFrontEnd().GetString(hint), 1, kHintSeconds);
    }
    paneparts::PlayOnEntity(*this, m_entity, paneparts::BuyAnimation());
    GetOnlineState().SetAchievementPending(static_cast<int32_t>(slot), 0);
    GetOnlineState().SetAchievementPending(static_cast<int32_t>(slot), 13);
}

void UpgradePane::Update(bool, ControllerInput& input, PooledRenderBuffer& buffer)
{
    // Wrapping at a full turn keeps the angle small however long the pane stays open, and the sine
    // runs on without a jump.
    m_pulse = std::fmod(m_pulse + kPulseRate * FrontEnd::kStepTime, kTwoPi);
    for (int32_t a = 0; a < kTracks; ++a)
    {
        Row& row = m_rows[a];
        if (row.pipsSelected == nullptr || row.pipsFilled == nullptr)
        {
            continue;
        }
        // The pulse starts from the filled layer's colour each time, not from the preview's last
        // one, so the blend towards white can't build up. The sine is mapped from -1..1 to 0..1.
        const Color filled = row.pipsFilled->GetColour();
        row.pipsSelected->SetColour(
            a == m_selected ? Lerp(filled, paneparts::kWhite, 0.5f + 0.5f * std::sin(m_pulse))
                            : filled);
    }
    // One press is handled per step here: if both buttons go down together, the stats toggle wins
    // and nothing is bought.
    if (input.IsPressedEdge(ControllerButton::FaceUp))
    {
        m_stats->Toggle();
    }
    else if (input.IsPressedEdge(ControllerButton::FaceDown))
    {
        Buy(buffer);
    }
    if (paneparts::WantsToLeave(input))
    {
        // The rest of this method still runs after the switch and uses this pane's members, so
        // SetPane must not destroy the pane.
        m_owner.SetPane(PaneId::HealthBar);
    }
    auto any = [&](std::initializer_list<int32_t> buttons)
    {
        return std::any_of(buttons.begin(), buttons.end(),
                           [&](int32_t b) { return input.IsPressedEdge(b); });
    };
    if (any({ControllerButton::LeftStickLeft, ControllerButton::DPadLeft,
             ControllerButton::LeftTrigger, ControllerButton::LeftShoulder}))
    {
        // Adding 2 modulo 3 steps back by one without going negative: 0 goes to 2, 2 goes to 1.
        m_selected = (m_selected + 2) % kTracks;
        RefreshTracks();
    }
    else if (any({ControllerButton::LeftStickRight, ControllerButton::DPadRight,
                  ControllerButton::RightTrigger, ControllerButton::RightShoulder}))
    {
        m_selected = (m_selected + 1) % kTracks;
        RefreshTracks();
    }
    if (m_treasures != nullptr)
    {
        // Painted before the fade below, so the red set by Buy in this same step is shown once at
        // full strength. Each step then closes a fixed share of the gap left to white.
        m_treasures->SetColour(m_treasureColour);
    }
    m_treasureColour =
        Lerp(m_treasureColour, paneparts::kWhite, kColourReturn * FrontEnd::kStepTime);
}
