#include "session/panes/StoreConsumablesPane.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/loc/CountedText.h"
#include "app/loc/Localization.h"
#include "core/Vector.h"
#include "game/characters/GameplayHelpers.h"
#include "game/objects/ConsumableTemplate.h"
#include "game/objects/ControllerInput.h"
#include "game/objects/GameTemplate.h"
#include "session/panes/PaneParts.h"
#include "session/panes/StatsComparisonPanel.h"
#include "session/players/CharacterProgress.h"
#include "session/players/PlayerPanel.h"
#include "session/players/PlayerSlot.h"
#include "session/players/PlayerSlots.h"
#include "session/players/StoreOffer.h"
#include "session/states/OnlineState.h"
#include "ui/elements/Puppet.h"
#include "ui/elements/StaticArt.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/TouchItemList.h"

using paneparts::Below;
using paneparts::BelowAs;
using paneparts::SetColour;
using paneparts::SetVisible;

StoreConsumablesPane::StoreConsumablesPane(PlayerPanel& owner, UIElement* panel)
    : ShopPane(owner, panel, "PanelStoreConsumables", "PanelStatsConsumablesStore"),
      m_coins(BelowAs<Label>(m_root, "LabelCoins"))
{
    for (int32_t i = 0; i < kPips; ++i)
    {
        m_pips[i] = Below(m_root, ("superPip" + std::to_string(i + 1)).c_str());
    }
}

StoreConsumablesPane::~StoreConsumablesPane() = default;

int32_t StoreConsumablesPane::Held(const ConsumableTemplate& consumable) const
{
    return GetOnlineState().GetPlayerSlots().GetConsumableCount(SlotIndex(),
                                                                consumable.GetFilenameId());
}

const StoreConsumablesPane::Entry* StoreConsumablesPane::Selected() const
{
    const int32_t index = SelectedIndex();
    return index >= 0 ? &m_entries[static_cast<size_t>(index)] : nullptr;
}

void StoreConsumablesPane::OnShow()
{
    m_coinsColour = paneparts::kWhite;
    OpenShop();
    m_shownCoins = static_cast<float>(GetSlot().GetProgress().GetCoins());
    m_offered.clear();
    if (m_offer != nullptr && !m_offer->GetConsumables().empty())
    {
        for (const ConsumableTemplate* consumable : m_offer->GetConsumables())
        {
            if (consumable != nullptr)
            {
                m_offered.push_back(consumable);
            }
        }
    }
    else if (ITemplateLoader* loader = GetFrontEnd().GetTemplateLoader())
    {
        std::vector<GameTemplate*> all;
        loader->GetAll(TemplateType::Consumable, all);
        for (GameTemplate* entry : all)
        {
            const auto* consumable = dynamic_cast<const ConsumableTemplate*>(entry);
            if (consumable != nullptr && consumable->storeFlag)
            {
                m_offered.push_back(consumable);
            }
        }
    }
    m_stats->Restore();
    Rebuild();
    paneparts::PlayOnEntity(*this, m_entity, paneparts::WelcomeAnimation());
}

void StoreConsumablesPane::Rebuild()
{
    m_entries.clear();
    if (m_grid == nullptr || m_entryTemplate == nullptr)
    {
        RefreshEntries();
        return;
    }
    m_grid->Clear();
    const PlayerSlots& slots = GetOnlineState().GetPlayerSlots();
    for (const ConsumableTemplate* consumable : m_offered)
    {
        Entry entry;
        entry.consumable = consumable;
        entry.undiscovered = !slots.RequirementsOwned(SlotIndex(), consumable);
        m_entries.push_back(entry);
    }
    // Discovered first, then the cheapest; the offer's order otherwise.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry& a, const Entry& b)
                     {
                         if (a.undiscovered != b.undiscovered)
                         {
                             return !a.undiscovered;
                         }
                         return a.consumable->consumableSpare3 < b.consumable->consumableSpare3;
                     });
    const int32_t count = static_cast<int32_t>(m_entries.size());
    paneparts::SizeShopGrid(*m_grid, kColumns, count);
    for (int32_t k = 0; k < count; ++k)
    {
        Entry& entry = m_entries[static_cast<size_t>(k)];
        paneparts::PutShopCell(
            *m_grid, kColumns, k,
            paneparts::NewShopCell(*m_entryTemplate, entry, entry.consumable->icon));
    }
    if (count > 0 && m_grid->GetColumns() > 0 && m_grid->GetRows() > 0)
    {
        Select(0, 0);
        return;
    }
    RefreshEntries();
}

void StoreConsumablesPane::Select(int32_t column, int32_t row)
{
    if (m_grid == nullptr)
    {
        return;
    }
    m_grid->SetSelectedCell(column, row, false);
    // Moving onto a consumable counts as seeing it, even one that is not
    // discovered yet.
    if (const Entry* selected = Selected())
    {
        GetOnlineState().GetPlayerSlots().MarkItemSeen(SlotIndex(),
                                                       selected->consumable->GetFilenameId());
    }
    RefreshEntries();
}

void StoreConsumablesPane::RefreshEntries()
{
    const PlayerSlots& slots = GetOnlineState().GetPlayerSlots();
    const uint32_t slot = SlotIndex();
    const FrontEnd& frontEnd = GetFrontEnd();
    const int32_t coins = GetSlot().GetProgress().GetCoins();
    const Entry* selectedEntry = Selected();
    for (const Entry& entry : m_entries)
    {
        const ConsumableTemplate& consumable = *entry.consumable;
        const bool selected = &entry == selectedEntry;
        SetVisible(entry.background, !selected);
        SetVisible(entry.backgroundSelected, selected);
        if (entry.undiscovered)
        {
            paneparts::ShowUndiscovered(entry);
            continue;
        }
        SetVisible(entry.puppet, true);
        SetVisible(entry.notDiscovered, false);
        const int32_t held = Held(consumable);
        const bool more = held < consumable.GetCountLimit();
        if (entry.isNew != nullptr)
        {
            entry.isNew->SetVisible(true);
            entry.isNew->SetText(slots.HasSeenItem(slot, consumable.GetFilenameId())
                                     ? FormatNumbers(frontEnd.GetString(kTextCount), held)
                                     : frontEnd.GetString(kTextNew));
        }
        SetVisible(entry.buy, more && selected);
        SetColour(entry.puppet, more ? paneparts::kWhite : kSoldOut);
        if (entry.cost != nullptr)
        {
            const int32_t price = consumable.consumableSpare3;
            entry.cost->SetVisible(more);
            if (more)
            {
                entry.cost->SetText(FormatCount(frontEnd.GetStrings(), kTextCoins, price));
                entry.cost->SetColour(coins >= price ? paneparts::kWhite : paneparts::kRed);
            }
        }
    }

    if (selectedEntry != nullptr)
    {
        const ConsumableTemplate& consumable = *selectedEntry->consumable;
        m_stats->Show(frontEnd.GetString(consumable.consumableSpare1),
                      frontEnd.GetString(consumable.consumableSpare2), nullptr, nullptr);
    }
    else
    {
        m_stats->Show(frontEnd.GetString(kTextNothingHere), std::string(), nullptr, nullptr);
    }

    const int32_t super = slots.GetConsumableCount(slot, GetSuperConsumable());
    for (int32_t i = 0; i < kPips; ++i)
    {
        SetVisible(m_pips[i], i < super);
    }
}

void StoreConsumablesPane::Buy(PooledRenderBuffer& buffer)
{
    const Entry* selected = Selected();
    if (selected == nullptr)
    {
        return;
    }
    const ConsumableTemplate* consumable = selected->consumable;
    PlayerSlots& slots = GetOnlineState().GetPlayerSlots();
    if (selected->undiscovered || Held(*consumable) >= consumable->GetCountLimit())
    {
        paneparts::RefuseSale(*this, buffer, m_entity);
    }
    else if (slots.BuyConsumable(SlotIndex(), consumable))
    {
        paneparts::SendCue(*this, buffer, paneparts::PurchaseCue());
        paneparts::PlayOnEntity(*this, m_entity, paneparts::BuyAnimation());
    }
    else
    {
        paneparts::RefuseSale(*this, buffer, m_entity);
        m_coinsColour = paneparts::kRed;
    }
    RefreshEntries();
}

void StoreConsumablesPane::Update(bool, ControllerInput& input, PooledRenderBuffer& buffer)
{
    MoveSelection(input, buffer);
    BuyOrLeave(input, buffer);

    const int32_t coins = GetSlot().GetProgress().GetCoins();
    m_shownCoins += (static_cast<float>(coins) - m_shownCoins) * kCounterRate * FrontEnd::kStepTime;
    if (m_coins != nullptr)
    {
        m_coins->SetText(FormatCount(GetFrontEnd().GetStrings(), kTextCoins,
                                     static_cast<int32_t>(std::trunc(m_shownCoins + 0.499f))));
        m_coins->SetColour(m_coinsColour);
    }
    m_coinsColour =
        paneparts::Lerp(m_coinsColour, paneparts::kWhite, kColourReturn * FrontEnd::kStepTime);
    Pulse();
}
