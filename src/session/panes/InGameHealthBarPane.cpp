/*
 * Draws one player's health, stamina, counters and combo from a stored HealthBarValues and the
 * slot's progress. ShowHealthBar only stores new values; Draw, run from OnShow and from Update,
 * puts them on screen. Bars, pips and tints are written again on every draw, while counter texts
 * and their animations run only when a number differs from its m_shown copy. OnShow sets four of
 * those copies to -1 so that its own Draw fills the labels in again. The health drain advances one
 * fixed step per draw, so its speed depends on how often Draw runs.
 */
#include "session/panes/InGameHealthBarPane.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/loc/CountedText.h"
#include "app/loc/Localization.h"
#include "core/ConsoleFileSystem.h"
#include "game/objects/EquipmentTemplate.h"
#include "game/objects/HashedNames.h"
#include "session/panes/PaneParts.h"
#include "session/players/PlayerPanel.h"
#include "session/players/PlayerSlot.h"
#include "ui/elements/Puppet.h"
#include "ui/elements/StaticArt.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Label.h"

using paneparts::Below;
using paneparts::BelowAs;
using paneparts::SetColour;
using paneparts::SetMask;
using paneparts::SetVisible;

namespace
{

constexpr Color kGreyed{0.502f, 0.502f, 0.502f, 1.0f};
constexpr Color kComboHidden{0.827f, 0.827f, 0.827f, 1.0f};
// Indexed by the displayed character, 0 to 3; DrawCombo falls back to kComboHidden for a number
// outside that range.
constexpr Color kComboColours[4] = {
    {0.671f, 0.902f, 1.0f, 1.0f},
    {1.0f, 0.894f, 0.671f, 1.0f},
    {0.671f, 1.0f, 0.714f, 1.0f},
    {0.894f, 0.671f, 1.0f, 1.0f},
};

void SetText(Label* label, const char* text)
{
    if (label != nullptr)
    {
        label->SetText(text != nullptr ? text : "");
    }
}

} // namespace

// The lookups run in the order the members are declared: a panel such as m_progress or
// m_coinsPanel must be set before the label inside it is searched for. A pointer may end up null,
// so the drawing code tests it or goes through helpers that skip null.
InGameHealthBarPane::InGameHealthBarPane(PlayerPanel& owner, UIElement* panel)
    : PlayerUIPane(owner), m_root(Below(panel, "PanelGame")),
      m_bars(Below(m_root, "PanelHealthStamCoins")), m_progress(Below(m_root, "PanelProgress")),
      m_level(BelowAs<Label>(m_progress, "LabelPlayerLevel")),
      m_healthBar(BelowAs<StaticArt>(m_root, "StaticArtHealthBar")),
      m_healthChange(BelowAs<StaticArt>(m_root, "StaticArtHealthChange")),
      m_healthBackground(BelowAs<StaticArt>(m_root, "StaticArtHealthbarBackground")),
      m_stamBar(BelowAs<StaticArt>(m_root, "StaticArtStamBar")),
      m_stamChange(BelowAs<StaticArt>(m_root, "StaticArtStamChange")),
      m_stamFrame(BelowAs<StaticArt>(m_root, "StaticArtStaminabarBackground")),
      m_stamBackground(BelowAs<StaticArt>(m_root, "StaticArtBackgroundStamina")),
      m_stamCap(Below(m_root, "StaticArtStaminabarCap")),
      m_portrait(BelowAs<StaticArt>(m_root, "StaticArtPortrait")),
      m_name(BelowAs<Label>(m_root, "LabelPlayerName")), m_coinsPanel(Below(m_root, "PanelCoins")),
      m_coins(BelowAs<Label>(m_coinsPanel, "LabelCoins")), m_keysPanel(Below(m_root, "PanelKeys")),
      m_keys(BelowAs<Label>(m_keysPanel, "LabelKeys")),
      m_treasuresPanel(Below(m_root, "PanelTreasures")),
      m_treasures(BelowAs<Label>(m_treasuresPanel, "LabelTreasures")),
      m_flaskPuppet(BelowAs<Puppet>(m_root, "PuppetFlask")),
      m_flaskLabel(BelowAs<Label>(m_root, "LabelFlask")),
      m_deathClock(BelowAs<Label>(m_root, "LabelDeathClock")),
      m_superEffect(Below(m_root, "superVFX")), m_combo(BelowAs<Label>(m_root, "ComboLabel")),
      m_revive(Below(m_root, "StaticArtRevive"))
{
    for (int32_t i = 0; i < 4; ++i)
    {
        // Element names count from 1 and the array from 0: superPip1 goes to m_superPips[0].
        const std::string name = "superPip" + std::to_string(i + 1);
        m_superPips[i] = Below(m_root, name.c_str());
    }
    SetVisible(m_progress, false);
    SetVisible(Below(m_root, "LabelDebug"), false);
    PlaceRoot();
}

// Also undoes ShowLevel. If it is called twice between two draws, only the second set of values is
// drawn or compared with the previous health.
void InGameHealthBarPane::ShowHealthBar(const HealthBarValues& values)
{
    SetVisible(m_progress, false);
    SetVisible(m_bars, true);
    m_values = values;
}

// The level text is written here and not by Draw, so a level gained while this panel is up needs
// another call to appear.
void InGameHealthBarPane::ShowLevel()
{
    SetVisible(m_progress, true);
    SetVisible(m_bars, false);
    SetText(m_level,
            FormatNumbers(GetFrontEnd().GetString(kTextLevel), GetSlot().GetProgress().GetLevel()));
}

void InGameHealthBarPane::OnShow()
{
    if (m_portrait != nullptr)
    {
        m_portrait->SetTexture(GetCharacterPortrait(GetSlot().GetCharacter()));
    }
    Refresh();
    // No real count is -1, so the Draw below sees a change in these four and rewrites their texts,
    // even when the numbers are the same as before.
    m_shownCoins = -1;
    m_shownKeys = -1;
    m_shownFlasks = -1;
    m_shownTreasures = -1;
    // Shared by the panes of all players; 0 means the id has not been worked out yet.
    static uint32_t flask = 0;
    if (flask == 0)
    {
        GetFilenameId(flask, kFlaskEquipment);
    }
    if (m_flaskPuppet != nullptr)
    {
        if (ITemplateLoader* loader = GetFrontEnd().GetTemplateLoader())
        {
            // The cast gives null for a missing template as well as for one of another type; the
            // puppet then keeps what it had.
            if (const auto* item = dynamic_cast<const EquipmentTemplate*>(
                    loader->GetTemplate(TemplateType::Equipment, flask)))
            {
                m_flaskPuppet->SetPuppet(item->icon);
            }
        }
    }
    if (m_combo != nullptr)
    {
        m_combo->StopAnimations();
        m_combo->SetVisible(false);
    }
    Draw();
}

void InGameHealthBarPane::OnHide()
{
    if (m_combo != nullptr)
    {
        m_combo->StopAnimations();
        m_combo->SetVisible(false);
    }
}

void InGameHealthBarPane::Update(bool, ControllerInput&, PooledRenderBuffer&)
{
    Draw();
}

void InGameHealthBarPane::Draw()
{
    DrawHealth();
    DrawStamina();
    DrawCounters();
    DrawCombo();
    SetVisible(m_revive, m_values.revive);
    for (int32_t i = 0; i < 4; ++i)
    {
        // With 2 pips, indices 0 and 1 are shown and 2 and 3 hidden; the effect below needs all
        // four.
        SetVisible(m_superPips[i], m_values.superPips > i);
    }
    SetVisible(m_superEffect, m_values.superPips >= 4);
}

// Two bars share one scale of 180 units: the front one jumps to the current health and the one
// showing the change follows late. Falling from 3 to 2 of 3 moves the target from 180 to 120; the
// change bar stays at 180 until the delay has passed 0.7 seconds, then loses 100 units a second
// and arrives about 0.6 seconds later.
void InGameHealthBarPane::DrawHealth()
{
    // A maximum of 0 (or less) is an empty bar, not a division by zero.
    const float fraction = m_values.maxHealth > 0.0f
                               ? std::clamp(m_values.health / m_values.maxHealth, 0.0f, 1.0f)
                               : 0.0f;
    m_targetHealth = fraction * kHealthWidth;
    if (m_targetHealth < m_shownHealth)
    {
        // The delay is not restarted by a further loss: a second hit while the bar is draining
        // only lowers the target, and the drain carries on at once.
        if (m_drainDelay <= kDrainDelay)
        {
            m_drainDelay += FrontEnd::kStepTime;
        }
        else
        {
            m_shownHealth =
                std::max(m_targetHealth, m_shownHealth - kDrainRate * FrontEnd::kStepTime);
        }
    }
    else
    {
        // Healing up to or past the shown width takes effect without a drain, and arms the full
        // delay for the next loss.
        m_shownHealth = m_targetHealth;
        m_drainDelay = 0.0f;
    }
    SetMask(m_healthBar, m_targetHealth);
    SetMask(m_healthChange, m_shownHealth);
}

// The frame grows with the maximum: 3 pips give a mask of 3 * 45 + 95 = 230 and put the cap at 3 *
// 45 + 103 = 238. The two bars inside it use the clamped stamina.
void InGameHealthBarPane::DrawStamina()
{
    const float maximum = m_values.maxStamina;
    SetMask(m_stamBackground, maximum * kPipWidth + kFrameBase);
    SetMask(m_stamFrame, maximum * kPipWidth + kFrameBase);
    if (m_stamCap != nullptr)
    {
        m_stamCap->SetX(maximum * kPipWidth + kCapBase);
    }
    // Clamped to 0..maximum; a maximum of 0 (or less) shows no stamina.
    const float stamina = maximum > 0.0f ? std::clamp(m_values.stamina, 0.0f, maximum) : 0.0f;
    // Only whole pips count here, with 0.05 of tolerance so that a nearly full pip counts as full:
    // 1.96 gives 2 pips (90), 1.5 gives 1 (45). The change bar below shows the exact 67.5 for 1.5.
    SetMask(m_stamBar, kPipWidth * std::trunc(stamina + 0.05f));
    SetMask(m_stamChange, kPipWidth * stamina);
}

void InGameHealthBarPane::DrawCounters()
{
    FrontEnd& frontEnd = GetFrontEnd();
    if (m_values.flasks != m_shownFlasks)
    {
        if (m_flaskLabel != nullptr)
        {
            // A single flask is shown by the puppet alone; the number appears from 2 upwards.
            m_flaskLabel->SetVisible(m_values.flasks > 1);
            SetText(m_flaskLabel, FormatNumbers(frontEnd.GetString(kTextCount), m_values.flasks));
        }
        if (m_flaskPuppet != nullptr)
        {
            m_flaskPuppet->SetAnimation(m_values.flasks > 0 ? kAnimIdle : kAnimEmpty, 2, 0.0f);
        }
        m_shownFlasks = m_values.flasks;
    }
    if (m_values.health != m_previousHealth)
    {
        // Compares with the health at the previous draw, not with a running total, so a slow loss
        // of 0.02 or less per draw does not shake the panel however long it lasts.
        if (m_previousHealth - m_values.health > kShakeFall)
        {
            m_owner.StartShake();
        }
        m_previousHealth = m_values.health;
    }
    // Tinted on every draw in one of the two branches below, so going down or being revived needs
    // no remembered state. Null entries are skipped by SetColour.
    UIElement* dimmed[] = {m_portrait, m_flaskPuppet,      m_flaskLabel,
                           m_coins,    m_healthBackground, m_stamFrame};
    if (m_values.health <= 0.0f)
    {
        for (UIElement* element : dimmed)
        {
            SetColour(element, kGreyed);
        }
        if (m_deathClock != nullptr)
        {
            const float clock = m_values.deathClock;
            // A negative clock hides the label; 0 is still shown.
            m_deathClock->SetVisible(clock >= 0.0f);
            if (clock >= 0.0f)
            {
                SetText(m_deathClock, FormatNumbers(frontEnd.GetString(kTextCount),
                                                    static_cast<int32_t>(std::trunc(clock))));
                // Only the part after the point decides the colour: 5.9 shows 5 in red, 5.5 shows
                // 5 in white.
                const bool late = clock - std::trunc(clock) > kClockRedFraction;
                m_deathClock->SetColour(late ? paneparts::kRed : paneparts::kWhite);
            }
        }
    }
    else
    {
        SetVisible(m_deathClock, false);
        for (UIElement* element : dimmed)
        {
            SetColour(element, paneparts::kWhite);
        }
    }
    const CharacterProgress& progress = GetSlot().GetProgress();
    // The panel's animation goes with any difference from the shown copy, so it also plays on the
    // first draw after OnShow. Treasures and keys below work the same way.
    if (progress.GetCoins() != m_shownCoins)
    {
        if (m_coinsPanel != nullptr)
        {
            m_coinsPanel->PlayAnimation(UIAnimationSet::Third, true);
        }
        SetText(m_coins, FormatNumbers(frontEnd.GetString(kTextCoins), progress.GetCoins()));
        m_shownCoins = progress.GetCoins();
    }
    if (progress.GetTreasures() != m_shownTreasures)
    {
        if (m_treasuresPanel != nullptr)
        {
            // The panel stays hidden until the player has at least one treasure.
            m_treasuresPanel->SetVisible(progress.GetTreasures() > 0);
            m_treasuresPanel->PlayAnimation(UIAnimationSet::Third, true);
        }
        SetText(m_treasures,
                FormatNumbers(frontEnd.GetString(kTextTreasures), progress.GetTreasures()));
        m_shownTreasures = progress.GetTreasures();
    }
    if (m_values.keys != m_shownKeys)
    {
        if (m_keysPanel != nullptr)
        {
            m_keysPanel->PlayAnimation(UIAnimationSet::Third, true);
        }
        SetText(m_keys, FormatNumbers(frontEnd.GetString(kTextKeys), m_values.keys));
        m_shownKeys = m_values.keys;
    }
}

// Works on two separate facts: m_comboShown says whether the label has been brought in,
// m_shownCombo which number it carries. The first changes only at the start and end of a combo, so
// the Show and Hide animations are not restarted while the count climbs.
void InGameHealthBarPane::DrawCombo()
{
    if (m_combo == nullptr)
    {
        return;
    }
    if (m_values.combo > 0 && !m_comboShown)
    {
        const int32_t character = GetSlot().GetDisplayedCharacter();
        m_combo->SetVisible(true);
        m_combo->SetColour(character >= 0 && character < 4 ? kComboColours[character]
                                                           : kComboHidden);
        paneparts::Replay(m_combo, static_cast<int32_t>(UIAnimationSet::Show));
        m_comboShown = true;
    }
    // m_shownCombo is kept when a combo ends. If the next one is first drawn with the same number,
    // the text is already right and is not written again.
    if (m_values.combo > 0 && m_values.combo != m_shownCombo)
    {
        SetText(m_combo, FormatCount(GetFrontEnd().GetStrings(), kTextCombo, m_values.combo));
        m_shownCombo = m_values.combo;
    }
    else if (m_values.combo <= 0 && m_comboShown)
    {
        m_combo->SetColour(kComboHidden);
        paneparts::Replay(m_combo, static_cast<int32_t>(UIAnimationSet::Hide));
        m_comboShown = false;
    }
}
