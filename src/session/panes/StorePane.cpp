#include "session/panes/StorePane.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/loc/CountedText.h"
#include "app/loc/Localization.h"
#include "core/ConsoleFileSystem.h"
#include "core/Vector.h"
#include "game/objects/ControllerInput.h"
#include "game/objects/EquipmentTemplate.h"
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

namespace
{

constexpr int32_t kFirstIconKind = 20;
constexpr int32_t kIconKinds = 5;

} // namespace

uint32_t StorePane::TabIcon(int32_t kind)
{
    static uint32_t ids[kIconKinds] = {};
    static bool computed = false;
    if (!computed)
    {
        GetFilenameId(ids[0], "DATA:UI\\Textures\\equip_icon_weapon.png");
        GetFilenameId(ids[1], "DATA:UI\\Textures\\equip_icon_helmet.png");
        GetFilenameId(ids[2], "DATA:UI\\Textures\\equip_icon_armor.png");
        GetFilenameId(ids[3], "DATA:UI\\Textures\\equip_icon_belt.png");
        GetFilenameId(ids[4], "DATA:UI\\Textures\\equip_icon_flask.png");
        computed = true;
    }
    const int32_t index = kind - kFirstIconKind;
    return index >= 0 && index < kIconKinds ? ids[index] : 0;
}

int32_t StorePane::TabWord(int32_t kind)
{
    if (kind == EquipmentItemType::Permanent)
    {
        return kTextPermanentTab;
    }
    const int32_t index = kind - kFirstIconKind;
    return index >= 0 && index < kIconKinds ? kTextFirstTab + index : -1;
}

std::string StorePane::PriceText(const StringPool& strings, int32_t coins, int32_t treasures)
{
    if (treasures > 0 && coins > 0)
    {
        return FormatCount(strings, kTextTilePrice, coins, treasures);
    }
    if (treasures > 0)
    {
        return FormatCount(strings, kTextTreasures, treasures);
    }
    return coins >= 1 ? FormatCount(strings, kTextCoins, coins) : "";
}

StorePane::StorePane(PlayerPanel& owner, UIElement* panel)
    : ShopPane(owner, panel, "PanelStore", "PanelStatsStore"),
      m_treasures(BelowAs<Label>(m_root, "LabelTreasures"))
{
    for (int32_t t = 0; t < kTabs; ++t)
    {
        const std::string n = std::to_string(t + 1);
        Tab& tab = m_tabElements[t];
        tab.background = Below(panel, ("StaticArtTabBG" + n).c_str());
        tab.selectedBackground = Below(panel, ("StaticArtTabSelectedBG" + n).c_str());
        tab.icon = BelowAs<StaticArt>(panel, ("StaticArtTabIcon" + n).c_str());
        tab.word = BelowAs<Label>(panel, ("LabelTab" + n).c_str());
        tab.isNew = Below(panel, ("StaticArtTabNew" + n).c_str());
    }
}

StorePane::~StorePane() = default;

bool StorePane::PrerequisiteOwned(const EquipmentTemplate& item) const
{
    return item.requiredItem == nullptr ||
           GetOnlineState().GetPlayerSlots().OwnsItem(SlotIndex(), item.requiredItem);
}

bool StorePane::IsUndiscovered(const EquipmentTemplate& item) const
{
    if (!PrerequisiteOwned(item))
    {
        return true;
    }
    // A store that lists its items shows them all; one that sells by kind
    // keeps the items that are not available from the start hidden until
    // the player owns them.
    const bool listed = m_offer != nullptr && !m_offer->GetEquipment().empty();
    return !listed && !item.storeFlag &&
           !GetOnlineState().GetPlayerSlots().OwnsItem(SlotIndex(), &item);
}

bool StorePane::HasUnseenItems(int32_t kind) const
{
    const PlayerSlots& slots = GetOnlineState().GetPlayerSlots();
    return std::any_of(m_items.begin(), m_items.end(),
                       [&](const EquipmentTemplate* item)
                       {
                           return item->itemType == kind && PrerequisiteOwned(*item) &&
                                  !slots.HasSeenItem(SlotIndex(), item->GetFilenameId());
                       });
}

const StorePane::Entry* StorePane::Selected() const
{
    const int32_t index = SelectedIndex();
    return index >= 0 ? &m_entries[static_cast<size_t>(index)] : nullptr;
}

void StorePane::OnShow()
{
    m_treasureColour = paneparts::kWhite;
    OpenShop();
    const CharacterProgress& progress = GetSlot().GetProgress();
    m_shownTreasures = static_cast<float>(progress.GetTreasures());
    m_shownCoins = static_cast<float>(progress.GetCoins());
    GetOnlineState().GetPlayerSlots().StoreItemsForSlot(SlotIndex(), m_offer.get(), m_items,
                                                        m_kinds);
    m_tab = 0;
    m_remembered.clear();
    m_stats->Restore();
    Rebuild();
    paneparts::PlayOnEntity(*this, m_entity, paneparts::WelcomeAnimation());
}

void StorePane::Rebuild()
{
    m_entries.clear();
    if (m_grid != nullptr)
    {
        m_grid->Clear();
    }
    if (m_tab >= static_cast<int32_t>(m_kinds.size()) || m_grid == nullptr ||
        m_entryTemplate == nullptr)
    {
        RefreshTabs();
        RefreshEntries();
        return;
    }
    const int32_t kind = m_kinds[static_cast<size_t>(m_tab)];
    for (const EquipmentTemplate* item : m_items)
    {
        if (item->itemType == kind)
        {
            Entry entry;
            entry.item = item;
            entry.undiscovered = IsUndiscovered(*item);
            m_entries.push_back(entry);
        }
    }
    // Discovered first, then the cheapest in treasures, then in coins; the
    // offer's order otherwise.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry& a, const Entry& b)
                     {
                         if (a.undiscovered != b.undiscovered)
                         {
                             return !a.undiscovered;
                         }
                         if (a.item->price != b.item->price)
                         {
                             return a.item->price < b.item->price;
                         }
                         return a.item->secondPrice < b.item->secondPrice;
                     });
    const int32_t count = static_cast<int32_t>(m_entries.size());
    paneparts::SizeShopGrid(*m_grid, kColumns, count);
    const int32_t character = GetSlot().GetCharacter();
    for (int32_t k = 0; k < count; ++k)
    {
        Entry& entry = m_entries[static_cast<size_t>(k)];
        std::unique_ptr<UIElement> root =
            paneparts::NewShopCell(*m_entryTemplate, entry, entry.item->icon);
        entry.equip = BelowAs<Label>(entry.root, "LabelEquip");
        entry.backgroundEquipped = Below(entry.root, "StaticArtBGEquipped");
        SetVisible(entry.equip, false);
        if (entry.puppet != nullptr && character >= 0 && character < EquipmentTemplate::kClassCount)
        {
            const NameHashPair& skin = entry.item->classSkins[static_cast<size_t>(character)];
            if (skin.first != 0)
            {
                entry.puppet->SetSkin(skin.first, skin.second);
            }
        }
        paneparts::PutShopCell(*m_grid, kColumns, k, std::move(root));
    }
    const auto remembered = m_remembered.find(kind);
    const std::pair<int32_t, int32_t> cell =
        remembered != m_remembered.end() ? remembered->second : std::make_pair(0, 0);
    if (IsValid(cell.first, cell.second))
    {
        Select(cell.first, cell.second);
        return;
    }
    RefreshTabs();
    RefreshEntries();
}

void StorePane::Select(int32_t column, int32_t row)
{
    if (m_grid == nullptr)
    {
        return;
    }
    m_grid->SetSelectedCell(column, row, false);
    if (m_tab < static_cast<int32_t>(m_kinds.size()))
    {
        m_remembered[m_kinds[static_cast<size_t>(m_tab)]] = {m_grid->GetSelectedColumn(),
                                                             m_grid->GetSelectedRow()};
    }
    const Entry* selected = Selected();
    if (selected != nullptr && !selected->undiscovered)
    {
        GetOnlineState().GetPlayerSlots().MarkItemSeen(SlotIndex(),
                                                       selected->item->GetFilenameId());
    }
    RefreshTabs();
    RefreshEntries();
}

void StorePane::RefreshTabs()
{
    const int32_t count = static_cast<int32_t>(m_kinds.size());
    for (int32_t t = 0; t < kTabs; ++t)
    {
        Tab& tab = m_tabElements[t];
        if (t >= count)
        {
            SetVisible(tab.background, false);
            SetVisible(tab.selectedBackground, false);
            SetVisible(tab.icon, false);
            SetVisible(tab.word, false);
            SetVisible(tab.isNew, false);
            continue;
        }
        const int32_t kind = m_kinds[static_cast<size_t>(t)];
        SetVisible(tab.background, t != m_tab);
        SetVisible(tab.selectedBackground, t == m_tab);
        if (tab.icon != nullptr)
        {
            tab.icon->SetVisible(true);
            if (const uint32_t icon = TabIcon(kind))
            {
                tab.icon->SetTexture(icon);
            }
        }
        if (tab.word != nullptr)
        {
            const int32_t word = TabWord(kind);
            tab.word->SetVisible(word >= 0);
            if (word >= 0)
            {
                tab.word->SetText(GetFrontEnd().GetString(word));
            }
        }
        SetVisible(tab.isNew, HasUnseenItems(kind));
    }
}

void StorePane::RefreshEntries()
{
    const PlayerSlots& slots = GetOnlineState().GetPlayerSlots();
    const uint32_t slot = SlotIndex();
    const FrontEnd& frontEnd = GetFrontEnd();
    const CharacterProgress& progress = GetSlot().GetProgress();
    const Entry* selectedEntry = Selected();
    for (const Entry& entry : m_entries)
    {
        const EquipmentTemplate& item = *entry.item;
        const bool selected = &entry == selectedEntry;
        const bool equipped = slots.IsEquipped(slot, &item);
        SetVisible(entry.background, !equipped);
        SetVisible(entry.backgroundEquipped, equipped);
        SetVisible(entry.backgroundSelected, selected);
        if (entry.undiscovered)
        {
            paneparts::ShowUndiscovered(entry);
            SetVisible(entry.equip, false);
            continue;
        }
        SetVisible(entry.puppet, true);
        SetColour(entry.puppet, paneparts::kWhite);
        SetVisible(entry.notDiscovered, false);
        const bool seen = slots.HasSeenItem(slot, item.GetFilenameId());
        if (equipped)
        {
            SetVisible(entry.cost, false);
            SetVisible(entry.equip, false);
            SetVisible(entry.buy, false);
            SetVisible(entry.isNew, false);
            SetColour(entry.background, paneparts::kWhite);
        }
        else if (slots.OwnsItem(slot, &item))
        {
            SetVisible(entry.isNew, !seen);
            SetVisible(entry.equip, selected);
            if (selected && entry.equip != nullptr)
            {
                entry.equip->SetText(frontEnd.GetString(kTextEquip));
            }
            SetVisible(entry.cost, false);
            SetVisible(entry.buy, false);
            SetColour(entry.background, paneparts::kWhite);
        }
        else
        {
            const int32_t treasures = item.price;
            const int32_t coins = item.secondPrice;
            const bool affordable =
                progress.GetCoins() >= coins && progress.GetTreasures() >= treasures;
            if (entry.cost != nullptr)
            {
                entry.cost->SetVisible(true);
                entry.cost->SetText(PriceText(frontEnd.GetStrings(), coins, treasures));
                entry.cost->SetColour(affordable ? paneparts::kWhite : paneparts::kRed);
            }
            SetVisible(entry.buy, selected && affordable);
            SetVisible(entry.equip, false);
            SetVisible(entry.isNew, !seen);
            SetColour(entry.puppet, kFaded);
            SetColour(entry.background, kGrey);
        }
    }

    // The description names the item the player can know about; an item
    // still hidden behind its prerequisite (or not yet in stores) names
    // nothing and previews nothing.
    std::string name = frontEnd.GetString(kTextNothingChosen);
    std::string body;
    const EquipmentTemplate* preview = nullptr;
    if (selectedEntry != nullptr)
    {
        const EquipmentTemplate& item = *selectedEntry->item;
        const bool known = slots.IsEquipped(slot, &item) || slots.OwnsItem(slot, &item) ||
                           (item.requiredItem != nullptr && PrerequisiteOwned(item)) ||
                           !selectedEntry->undiscovered;
        if (known)
        {
            name = frontEnd.GetString(item.textIds[0]);
            // What the item does, under its name (its second text), so that
            // the player reads it before buying, as in the consumables'
            // store.
            if (item.textIds[1] != EquipmentTemplate::kNoText)
            {
                body = frontEnd.GetString(item.textIds[1]);
            }
            preview = &item;
        }
        else
        {
            // Locked: say how it comes unlocked, its prerequisite named.
            const EquipmentTemplate* first = item.requiredItem;
            body = first != nullptr && !PrerequisiteOwned(item)
                       ? FormatTextInsert(frontEnd.GetString(kTextUnlockByBuying),
                                          frontEnd.GetString(first->textIds[0]))
                       : frontEnd.GetString(kTextUnlockOnVoyage);
        }
    }
    m_stats->Show(name, body, preview, nullptr);
}

void StorePane::ChangeTab(int32_t tab)
{
    if (tab == m_tab || tab < 0 || tab >= static_cast<int32_t>(m_kinds.size()))
    {
        return;
    }
    m_tab = tab;
    Rebuild();
}

void StorePane::Buy(PooledRenderBuffer& buffer)
{
    const Entry* selected = Selected();
    if (selected == nullptr)
    {
        return;
    }
    const EquipmentTemplate* item = selected->item;
    PlayerSlots& slots = GetOnlineState().GetPlayerSlots();
    const uint32_t slot = SlotIndex();
    if (selected->undiscovered || !item->FitsClass(GetSlot().GetCharacter()) ||
        !PrerequisiteOwned(*item))
    {
        paneparts::RefuseSale(*this, buffer, m_entity);
    }
    else if (slots.OwnsItem(slot, item))
    {
        paneparts::SendCue(*this, buffer, paneparts::EquipCue());
        slots.Equip(slot, item);
    }
    else if (slots.BuyEquipment(slot, item))
    {
        slots.Equip(slot, item);
        paneparts::SendCue(*this, buffer, paneparts::PurchaseCue());
        paneparts::PlayOnEntity(*this, m_entity, paneparts::BuyAnimation());
    }
    else
    {
        paneparts::RefuseSale(*this, buffer, m_entity);
        m_treasureColour = paneparts::kRed;
    }
    RefreshEntries();
}

void StorePane::Update(bool, ControllerInput& input, PooledRenderBuffer& buffer)
{
    // The tabs change only when the stick did not move sideways.
    const bool sideways = MoveSelection(input, buffer);
    if (!sideways &&
        paneparts::AnyPressed(input, ControllerButton::LeftShoulder, ControllerButton::LeftTrigger))
    {
        paneparts::SendCue(*this, buffer, paneparts::TabCue());
        ChangeTab(m_tab - 1);
    }
    else if (!sideways && paneparts::AnyPressed(input, ControllerButton::RightShoulder,
                                                ControllerButton::RightTrigger))
    {
        paneparts::SendCue(*this, buffer, paneparts::TabCue());
        ChangeTab(m_tab + 1);
    }
    BuyOrLeave(input, buffer);

    const CharacterProgress& progress = GetSlot().GetProgress();
    const float step = kCounterRate * FrontEnd::kStepTime;
    m_shownTreasures += (static_cast<float>(progress.GetTreasures()) - m_shownTreasures) * step;
    m_shownCoins += (static_cast<float>(progress.GetCoins()) - m_shownCoins) * step;
    if (m_treasures != nullptr)
    {
        m_treasures->SetText(
            FormatCount(GetFrontEnd().GetStrings(), kTextMoney,
                        static_cast<int32_t>(std::trunc(m_shownCoins + 0.499f)),
                        static_cast<int32_t>(std::trunc(m_shownTreasures + 0.499f))));
        m_treasures->SetColour(m_treasureColour);
    }
    m_treasureColour =
        paneparts::Lerp(m_treasureColour, paneparts::kWhite, kColourReturn * FrontEnd::kStepTime);
    Pulse();
}
