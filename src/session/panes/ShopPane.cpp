/*
 * Carries a shop pane from opening to closing and leaves the entries themselves to the derived
 * shops through EntryCount, CellAt, Select and Buy. SetStore parks an offer, OpenShop makes it the
 * current one, and OnHide drops it with the entries and the grid's cells. In between, input is
 * turned into selection moves, purchases and leaving, with the grid as the one place that knows
 * the selection.
 */
#include "session/panes/ShopPane.h"

#include "game/objects/ControllerInput.h"
#include "session/panes/StatsComparisonPanel.h"
#include "session/players/PlayerPanel.h"
#include "session/players/PlayerSlot.h"
#include "session/players/StoreOffer.h"
#include "ui/elements/StaticArt.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/TouchItemList.h"

using paneparts::Below;
using paneparts::BelowAs;

ShopPane::ShopPane(PlayerPanel& owner, UIElement* panel, const char* rootName,
                   const char* statsName)
    : PlayerUIPane(owner), m_root(Below(panel, rootName)),
      m_portrait(BelowAs<StaticArt>(m_root, "StaticArtPortrait")),
      m_name(BelowAs<Label>(m_root, "LabelPlayerName")),
      m_entryTemplate(Below(m_root, "PanelShopItem")),
      m_grid(BelowAs<TouchItemList>(m_root, "TouchItemList1")),
      m_stats(std::make_unique<StatsComparisonPanel>(owner, Below(m_root, statsName)))
{
    PlaceRoot();
    paneparts::SetVisible(m_entryTemplate, false);
    paneparts::AttachScrollBar(m_grid, m_root);
}

// Defined here because the unique_ptr members need StoreOffer and StatsComparisonPanel as complete
// types to delete them.
ShopPane::~ShopPane() = default;

void ShopPane::SetStore(uint16_t entity, std::unique_ptr<StoreOffer> offer)
{
    m_entity = entity;
    // The offer waits here without touching m_offer, and a second call before the next opening
    // replaces it.
    m_nextOffer = std::move(offer);
}

uint32_t ShopPane::SlotIndex() const
{
    return static_cast<uint32_t>(GetSlot().GetIndex());
}

void ShopPane::OpenShop()
{
    if (m_portrait != nullptr)
    {
        m_portrait->SetTexture(GetCharacterPortrait(GetSlot().GetCharacter()));
    }
    Refresh();
    if (m_nextOffer != nullptr)
    {
        m_offer = std::move(m_nextOffer);
    }
}

void ShopPane::OnHide()
{
    paneparts::PlayOnEntity(*this, m_entity, paneparts::GoodbyeAnimation());
    m_offer.reset();
    // The entries go before the grid is cleared, because their ShopCell pointers lead into clones
    // the grid owns.
    ClearEntries();
    if (m_grid != nullptr)
    {
        m_grid->Clear();
    }
}

bool ShopPane::IsValid(int32_t column, int32_t row) const
{
    return paneparts::IsValidCell(m_grid, column, row, static_cast<int32_t>(EntryCount()));
}

int32_t ShopPane::SelectedIndex() const
{
    return paneparts::SelectedEntry(m_grid, EntryCount());
}

bool ShopPane::MoveSelection(const ControllerInput& input, PooledRenderBuffer& buffer)
{
    return paneparts::MoveInGrid(
        input, m_grid, [&] { m_stats->Toggle(); },
        [&](int32_t column, int32_t row)
        {
            // With three entries in two columns, column 1 of row 1 would be entry 3 and is
            // refused: the selection stays and no cue sounds.
            if (IsValid(column, row))
            {
                Select(column, row);
                paneparts::SendCue(*this, buffer, paneparts::RollCue());
            }
        });
}

void ShopPane::BuyOrLeave(const ControllerInput& input, PooledRenderBuffer& buffer)
{
    // Buying comes first, so when both buttons go down in one step the purchase is tried before
    // the pane changes.
    if (input.IsPressedEdge(ControllerButton::FaceDown))
    {
        Buy(buffer);
    }
    if (paneparts::WantsToLeave(input))
    {
        m_owner.SetPane(PaneId::HealthBar);
    }
}

void ShopPane::Pulse()
{
    const Color pulse = paneparts::NextPulse(m_pulse, kPulseRate);
    const int32_t index = SelectedIndex();
    // The phase advances even with nothing selected; the test keeps -1 from turning into a huge
    // index.
    if (index >= 0)
    {
        paneparts::SetColour(CellAt(static_cast<size_t>(index)).backgroundSelected, pulse);
    }
}
