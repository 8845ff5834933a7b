/*
 * Shows an item's name and text on one face and the player's stats on another, with each stat
 * coloured by how the previewed item or upgrade would change it. Show builds the stats twice,
 * without and with the preview, and converts both through DisplayValue before comparing them.
 * Toggle and Restore only animate the two faces, so the texts can be refreshed whichever face is
 * up.
 */
#include "session/panes/StatsComparisonPanel.h"

#include <cmath>

#include "app/loc/Localization.h"
#include "game/objects/Stats.h"
#include "session/panes/PaneParts.h"
#include "session/players/PlayerPanel.h"
#include "session/players/PlayerSlot.h"
#include "session/states/OnlineState.h"
#include "ui/elements/UIElement.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Label.h"

using paneparts::Below;
using paneparts::BelowAs;

namespace
{

// Ties a label's element name to the stat it shows. The position in kRows is also the row number
// DisplayValue switches on, so reordering the table means changing its cases too.
struct StatRow
{
    const char* label;
    int32_t stat;
};

// In the order the stats are written.
constexpr StatRow kRows[StatsComparisonPanel::kStatCount] = {
    {"LabelBaseArmor", 21}, {"LabelBaseAttack", 40},  {"LabelBaseStam", 6},
    {"LabelBaseHealth", 1}, {"LabelBaseMAttack", 42}, {"LabelBaseFlaskHeal", 56},
    {"LabelBaseLuck", 50},  {"LabelBaseSP", 2},
};

constexpr int32_t kArmorFloor = -999;

} // namespace

StatsComparisonPanel::StatsComparisonPanel(PlayerPanel& owner, UIElement* container)
    : m_owner(owner), m_description(Below(container, "PanelDescription")),
      m_name(BelowAs<Label>(m_description, "LabelName")),
      m_body(BelowAs<Label>(m_description, "LabelDescription")),
      m_stats(Below(container, "PanelStats"))
{
    for (int32_t i = 0; i < kStatCount; ++i)
    {
        m_labels[i] = BelowAs<Label>(m_stats, kRows[i].label);
    }
}

int32_t StatsComparisonPanel::StatId(int32_t row)
{
    // -1 marks a row outside the table.
    return row >= 0 && row < kStatCount ? kRows[row].stat : -1;
}

int32_t StatsComparisonPanel::DisplayValue(int32_t row, float v)
{
    switch (row)
    {
    case 0: // armor and stamina: what remains of 100 after the magnitude
    case 2:
        // The sign of the stat does not matter: 0.25 and -0.25 both give 75. A magnitude above 1
        // gives a negative number, so 11 becomes -1000.
        return static_cast<int32_t>(std::trunc(100.0f - std::fabs(100.0f * v)));
    case 1:
    case 3:
    case 4:
    case 5:
        // Tenths are kept as whole numbers and the rest is cut towards zero: 1.25 gives 12.
        return static_cast<int32_t>(std::trunc(10.0f * v));
    default:
        return static_cast<int32_t>(std::trunc(v));
    }
}

void StatsComparisonPanel::Show(const std::string& name, const std::string& body,
                                const EquipmentTemplate* preview,
                                const std::map<int32_t, int32_t>* upgradePreview)
{
    if (m_name != nullptr)
    {
        m_name->SetText(name);
    }
    if (m_body != nullptr)
    {
        m_body->SetText(body);
    }
    PlayerSlot& slot = m_owner.GetSlot();
    StatMap current;
    StatMap previewed;
    // With null for both previews this is the player as equipped now, the baseline for the
    // colours.
    slot.BuildStats(current, nullptr, nullptr);
    slot.BuildStats(previewed, preview, upgradePreview);
    const FrontEnd& frontEnd = *slot.GetOwner().GetFrontEnd();
    for (int32_t row = 0; row < kStatCount; ++row)
    {
        Label* label = m_labels[row];
        if (label == nullptr)
        {
            continue;
        }
        const int32_t now = DisplayValue(row, current.Get(kRows[row].stat, 0.0f));
        const int32_t after = DisplayValue(row, previewed.Get(kRows[row].stat, 0.0f));
        // Compared before the floor; only the text is floored.
        const int32_t written = row == 0 && after < kArmorFloor + 1 ? kArmorFloor : after;
        label->SetText(FormatNumbers(frontEnd.GetString(kTextNumber), written));
        // The whole numbers are compared, so a change too small to show stays white: attack going
        // from 1.25 to 1.29 is 12 both times. Armor falling from -1000 to -1200 still gets kFalls,
        // though the text reads -999.
        label->SetColour(now < after ? kRises : now > after ? kFalls : paneparts::kWhite);
    }
}

void StatsComparisonPanel::Toggle()
{
    m_statsShown = !m_statsShown;
    PlayFaces();
}

void StatsComparisonPanel::Restore()
{
    // Plays the current choice again without flipping it, so the face the player picked is kept.
    PlayFaces();
}

void StatsComparisonPanel::PlayFaces()
{
    const int32_t statsSet =
        static_cast<int32_t>(m_statsShown ? UIAnimationSet::Show : UIAnimationSet::Hide);
    const int32_t descriptionSet =
        static_cast<int32_t>(m_statsShown ? UIAnimationSet::Hide : UIAnimationSet::Show);
    // The faces get opposite sets, so one shows while the other hides. Replay stops what is still
    // running first, which lets a quick second toggle take over from an unfinished one.
    paneparts::Replay(m_stats, statsSet);
    paneparts::Replay(m_description, descriptionSet);
}
