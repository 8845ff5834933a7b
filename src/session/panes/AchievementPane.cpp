/*
 * Fills a grid with one cell per platform achievement and lets a player walk through it with the
 * stick or the d-pad. OnShow calls Rebuild, which clones the cell template for each achievement
 * and ends by selecting the first cell; after that Update turns button presses into Select calls,
 * and IsValid refuses steps onto places that hold no achievement. The highlight list runs parallel
 * to the grid's cells and points into them, so both are emptied together, the list first. Names,
 * texts and progress are asked from the platform services again at each rebuild and selection.
 */
#include "session/panes/AchievementPane.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/PlatformServices.h"
#include "app/loc/Localization.h"
#include "game/objects/ControllerInput.h"
#include "session/panes/PaneParts.h"
#include "session/players/PlayerPanel.h"
#include "session/players/PlayerSlot.h"
#include "ui/elements/StaticArt.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/ScrollBar.h"
#include "ui/widgets/TouchItemList.h"

using paneparts::Below;
using paneparts::BelowAs;
using paneparts::SetVisible;

namespace
{

struct Info
{
    int32_t id = 0;
    int32_t name = 0;
    int32_t lockedText = 0;
    int32_t unlockedText = 0;
    uint32_t lockedIcon = 0;
    uint32_t unlockedIcon = 0;
};

// GetAchievementInfo writes its answers through reference parameters. The Info starts zeroed, so a
// field the call leaves alone reads as 0.
Info ReadInfo(const PlatformServices& platform, int32_t index)
{
    Info info;
    platform.GetAchievementInfo(index, info.id, info.name, info.lockedText, info.unlockedText,
                                info.lockedIcon, info.unlockedIcon);
    return info;
}

} // namespace

AchievementPane::AchievementPane(PlayerPanel& owner, UIElement* panel)
    : PlayerUIPane(owner), m_root(Below(panel, "PanelAchievements")),
      m_cellTemplate(Below(m_root, "PanelAchievement")),
      m_grid(BelowAs<TouchItemList>(m_root, "TouchItemList1")),
      m_portrait(BelowAs<StaticArt>(m_root, "StaticArtPortrait")),
      m_name(BelowAs<Label>(m_root, "LabelPlayerName")),
      m_achievementName(BelowAs<Label>(m_root, "LabelName")),
      m_description(BelowAs<Label>(m_root, "LabelDescription"))
{
    PlaceRoot();
    // The template itself stays hidden; Rebuild turns each clone visible.
    SetVisible(m_cellTemplate, false);
    if (m_grid != nullptr)
    {
        if (auto* bar = BelowAs<ScrollBar>(m_root, "ScrollBar1"))
        {
            m_grid->SetVerticalBar(bar);
        }
    }
}

// Missing platform services and a negative count both give 0, so callers can use the result as an
// upper bound without further checks.
int32_t AchievementPane::Count() const
{
    const PlatformServices* platform = GetFrontEnd().GetPlatformServices();
    return platform != nullptr ? std::max(platform->GetAchievementCount(), 0) : 0;
}

void AchievementPane::OnShow()
{
    if (m_portrait != nullptr)
    {
        m_portrait->SetTexture(GetCharacterPortrait(GetSlot().GetCharacter()));
    }
    Refresh();
    Rebuild();
    paneparts::PlayOnEntity(*this, m_entity, paneparts::WelcomeAnimation());
}

void AchievementPane::OnHide()
{
    paneparts::PlayOnEntity(*this, m_entity, paneparts::GoodbyeAnimation());
    // The highlights point into cells the grid owns, so they are dropped before the grid is
    // cleared.
    m_highlights.clear();
    if (m_grid != nullptr)
    {
        m_grid->Clear();
    }
}

void AchievementPane::Rebuild()
{
    m_highlights.clear();
    if (m_grid == nullptr)
    {
        return;
    }
    m_grid->Clear();
    const PlatformServices* platform = GetFrontEnd().GetPlatformServices();
    const int32_t count = Count();
    // Rounds the row count up and keeps at least one row: 5 achievements give 4 / 2 + 1 = 3 rows,
    // 4 give 3 / 2 + 1 = 2, and none gives 0 / 2 + 1 = 1.
    m_grid->SetGridSize(kColumns, std::max(count - 1, 0) / kColumns + 1);
    const FrontEnd& frontEnd = GetFrontEnd();
    // Without platform services or a cell template no cell is made, yet Select below still runs
    // and settles the name and text.
    for (int32_t k = 0; k < count && platform != nullptr && m_cellTemplate != nullptr; ++k)
    {
        const Info info = ReadInfo(*platform, k);
        const float percent = platform->GetAchievementPercent(GetSlot().GetController(), info.id);
        const bool complete = percent >= 100.0f;
        std::unique_ptr<UIElement> cell = m_cellTemplate->Clone();
        cell->SetVisible(true);
        if (auto* icon = BelowAs<StaticArt>(cell.get(), "StaticArtAchievement"))
        {
            icon->SetTexture(complete ? info.unlockedIcon : info.lockedIcon);
        }
        if (auto* progress = BelowAs<Label>(cell.get(), "LabelAchievementProgress"))
        {
            progress->SetVisible(!complete);
            if (!complete)
            {
                // Adding 0.5 and truncating rounds to the nearest whole number, and the clamp
                // keeps an unfinished achievement below 100: 41.6 shows as 42, while 99.7 would
                // round to 100 and shows as 99.
                const int32_t shown = std::clamp(static_cast<int32_t>(std::trunc(percent + 0.5f)),
                                                 0, kMaxShownPercent);
                progress->SetText(FormatNumbers(frontEnd.GetString(kTextProgress), shown));
            }
        }
        // Taken while the cell is still held here, as the next statement hands it to the grid.
        // Entry k belongs to cell k, which Select relies on.
        m_highlights.push_back(Below(cell.get(), "RenderablePanelBGSelected"));
        // Cells fill row by row: k = 3 lands in column 1 of row 1. The value 1 marks a completed
        // achievement and is what Select reads back for its result.
        m_grid->SetItem(k % kColumns, k / kColumns, std::move(cell), complete ? 1 : 0);
    }
    Select(0, 0);
}

// The last row can be partly filled, so the flat index is checked too: with 5 achievements in 3
// rows, column 1 of row 2 is index 2 * 2 + 1 = 5 and is refused.
bool AchievementPane::IsValid(int32_t column, int32_t row) const
{
    if (m_grid == nullptr)
    {
        return false;
    }
    const int32_t columns = m_grid->GetColumns();
    return column >= 0 && column < columns && row >= 0 && row < m_grid->GetRows() &&
           row * columns + column < Count();
}

bool AchievementPane::Select(int32_t column, int32_t row)
{
    if (m_grid == nullptr)
    {
        return false;
    }
    m_grid->SetSelectedCell(column, row, false);
    // Read back from the grid, so the highlight and the texts follow the cell it really holds
    // rather than the one asked for.
    const int32_t selected =
        m_grid->GetSelectedRow() * m_grid->GetColumns() + m_grid->GetSelectedColumn();
    for (size_t i = 0; i < m_highlights.size(); ++i)
    {
        SetVisible(m_highlights[i], static_cast<int32_t>(i) == selected);
    }
    const PlatformServices* platform = GetFrontEnd().GetPlatformServices();
    // In an empty list index 0 is already past the end, so the name and text are hidden instead of
    // filled.
    if (selected >= Count() || platform == nullptr)
    {
        SetVisible(m_achievementName, false);
        SetVisible(m_description, false);
    }
    else
    {
        const Info info = ReadInfo(*platform, selected);
        // Completion is asked again for the text, while the returned result comes from the value
        // Rebuild stored in the cell.
        const bool complete =
            platform->GetAchievementPercent(GetSlot().GetController(), info.id) >= 100.0f;
        const FrontEnd& frontEnd = GetFrontEnd();
        if (m_achievementName != nullptr)
        {
            m_achievementName->SetVisible(true);
            m_achievementName->SetText(frontEnd.GetString(info.name));
        }
        if (m_description != nullptr)
        {
            m_description->SetVisible(true);
            m_description->SetText(
                frontEnd.GetString(complete ? info.unlockedText : info.lockedText));
        }
    }
    return m_grid->GetSelectedValue() == 1;
}

void AchievementPane::Update(bool, ControllerInput& input, PooledRenderBuffer& buffer)
{
    if (m_grid == nullptr)
    {
        return;
    }
    const int32_t column = m_grid->GetSelectedColumn();
    const int32_t row = m_grid->GetSelectedRow();
    auto move = [&](int32_t c, int32_t r)
    {
        // A step off the grid or onto an empty place keeps the selection and plays no cue.
        if (!IsValid(c, r))
        {
            return;
        }
        const bool complete = Select(c, r);
        paneparts::SendCue(*this, buffer,
                           complete ? paneparts::CompletedAchievementCue() : paneparts::RollCue());
    };
    if (input.WasPressed(ControllerButton::LeftStickDown) ||
        input.WasPressed(ControllerButton::DPadDown))
    {
        move(column, row + 1);
    }
    else if (input.WasPressed(ControllerButton::LeftStickUp) ||
             input.WasPressed(ControllerButton::DPadUp))
    {
        move(column, row - 1);
    }
    // The horizontal move starts from the cell the vertical one reached.
    const int32_t afterColumn = m_grid->GetSelectedColumn();
    const int32_t afterRow = m_grid->GetSelectedRow();
    if (input.WasPressed(ControllerButton::LeftStickLeft) ||
        input.WasPressed(ControllerButton::DPadLeft))
    {
        move(afterColumn - 1, afterRow);
    }
    else if (input.WasPressed(ControllerButton::LeftStickRight) ||
             input.WasPressed(ControllerButton::DPadRight))
    {
        move(afterColumn + 1, afterRow);
    }
    if (input.IsPressedEdge(ControllerButton::FaceRight) ||
        input.IsPressedEdge(ControllerButton::Back))
    {
        m_owner.SetPane(PaneId::HealthBar);
    }
}
