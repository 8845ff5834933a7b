// The in-game state as the simulation's listener: what the level, its
// entities and its flow ask of the players' slots, their progress and
// panes, the voyage and the session's screens. A player is named by the id
// of the player's entity; an id no slot holds answers the default.
#include <algorithm>

#include "core/Census.h"
#include "game/enemies/StoreExtension.h"
#include "game/levels/DestinationTemplate.h"
#include "game/objects/ConsumableTemplate.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/EquipmentTemplate.h"
#include "net/GameMessages.h"
#include "net/NetworkSession.h"
#include "session/ingame/InGameOverlayHooks.h"
#include "session/ingame/InGameState.h"
#include "session/ingame/InGameSubStates.h"
#include "session/players/CharacterProgress.h"
#include "session/players/PlayerSlot.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"
#include "ui/elements/ButtonGlyphs.h"
#include "ui/frontend/FrontEnd.h"

// Answers -1 when no slot holds the entity. Zero stands for no entity and is answered without a
// search, so it can't match a slot.
int32_t InGameState::SlotOf(uint16_t entityId) const
{
    return entityId != 0 ? GetPlayerSlots().FindSlotByEntityId(entityId) : -1;
}

// The stricter lookup: the slot must have a character and, when local is true, be played on this
// machine. Callers pass true where only a player of this machine may be served, such as for panels
// and gifts, and false where a remote player's slot will do. The negative test must stay first,
// because -1 cast to unsigned would be a huge slot index.
int32_t InGameState::CharacterSlotOf(uint16_t entityId, bool local) const
{
    const int32_t slot = SlotOf(entityId);
    const PlayerSlots& slots = GetPlayerSlots();
    if (slot < 0 || !slots.HasCharacter(static_cast<uint32_t>(slot)) ||
        (local && !slots.IsLocal(static_cast<uint32_t>(slot))))
    {
        return -1;
    }
    return slot;
}

// Goes through SlotOf, so a slot is named even when it has no character. Failure is turned from -1
// into kNoPlayerSlot, the value the simulation expects.
int32_t InGameState::GetPlayerSlotOfEntity(uint16_t entityId)
{
    const int32_t slot = SlotOf(entityId);
    return slot >= 0 ? slot : kNoPlayerSlot;
}

int32_t InGameState::GetUpgradeLevel(uint16_t entityId, int32_t track)
{
    const int32_t slot = CharacterSlotOf(entityId, false);
    return slot >= 0 ? GetPlayerSlots().GetUpgradeLevel(static_cast<uint32_t>(slot), track) : 0;
}

int32_t InGameState::GetPlayerLevel(uint16_t entityId)
{
    const int32_t slot = CharacterSlotOf(entityId, false);
    if (slot < 0)
    {
        return 0;
    }
    // The level is one plus the three upgrade tracks: tracks at 2, 0 and 3 give level 6. A
    // character with no upgrades is level 1, which keeps it apart from the 0 answered for an
    // unknown player.
    int32_t sum = 1;
    for (int32_t track = 0; track < 3; ++track)
    {
        sum += GetPlayerSlots().GetUpgradeLevel(static_cast<uint32_t>(slot), track);
    }
    return sum;
}

// A player of this machine answers false here even when ready, as only remote slots count.
bool InGameState::IsRemotePlayerReady(uint16_t entityId)
{
    const int32_t slot = CharacterSlotOf(entityId, false);
    const PlayerSlots& slots = GetPlayerSlots();
    return slot >= 0 && !slots.IsLocal(static_cast<uint32_t>(slot)) &&
           slots.IsReady(static_cast<uint32_t>(slot));
}

int32_t InGameState::CountLivingPlayers()
{
    return GetPlayerSlots().CountAlive();
}

bool InGameState::CanTakeConsumable(uint16_t entityId, uint32_t consumableId, int32_t count)
{
    const int32_t slot = CharacterSlotOf(entityId, false);
    ITemplateLoader* loader = GetFrontEnd()->GetTemplateLoader();
    if (slot < 0 || consumableId == 0 || loader == nullptr)
    {
        return false;
    }
    const auto* consumable = dynamic_cast<const ConsumableTemplate*>(
        loader->GetTemplate(TemplateType::Consumable, consumableId));
    if (consumable == nullptr)
    {
        return false;
    }
    // A trial run: AddToCount works from the count the slot has now and reports through the flag
    // whether taking the items would change it. Its result is dropped and nothing is stored, so
    // this can be asked for remote players as well.
    bool changed = false;
    consumable->AddToCount(
        GetPlayerSlots().GetConsumableCount(static_cast<uint32_t>(slot), consumableId), count,
        changed);
    return changed;
}

// Unlike CanTakeConsumable, this changes the slot and so serves local players only; for a remote
// player it answers false even where the trial said yes. The template must exist before the id is
// put in the slot's record.
bool InGameState::GiveConsumable(uint16_t entityId, uint32_t consumableId, int32_t count)
{
    const int32_t slot = CharacterSlotOf(entityId, true);
    ITemplateLoader* loader = GetFrontEnd()->GetTemplateLoader();
    if (slot < 0 || consumableId == 0 || loader == nullptr ||
        loader->GetTemplate(TemplateType::Consumable, consumableId) == nullptr)
    {
        return false;
    }
    return GetPlayerSlots().AddConsumable(static_cast<uint32_t>(slot), consumableId, count);
}

int32_t InGameState::GetConsumableCount(uint16_t entityId, uint32_t consumableId)
{
    const int32_t slot = CharacterSlotOf(entityId, false);
    return slot >= 0 && consumableId != 0
               ? GetPlayerSlots().GetConsumableCount(static_cast<uint32_t>(slot), consumableId)
               : 0;
}

void InGameState::UseConsumable(uint16_t entityId, uint32_t consumableId, int32_t count)
{
    const int32_t slot = CharacterSlotOf(entityId, false);
    // A slot's consumables are its own machine's to spend: a machine that
    // holds another's warrior (the host after a foe's knock-down) and spends
    // its revive leaves the slot's record alone, and the warrior's maker
    // spends it on seeing it go down (ReviveExtension).
    if (slot >= 0 && consumableId != 0 && GetPlayerSlots().IsLocal(static_cast<uint32_t>(slot)))
    {
        CensusRun(CensusCategory::TemplateKind, TemplateType::Consumable);
        GetPlayerSlots().UseConsumable(static_cast<uint32_t>(slot), consumableId, count);
    }
}

// Coins for a remote player are passed over here, because that player's own machine pays them. The
// host's count of such coins is kept apart, in SeeCoinsPaid.
void InGameState::AddCoins(uint16_t entityId, int32_t amount)
{
    const int32_t slot = CharacterSlotOf(entityId, false);
    if (slot < 0)
    {
        return;
    }
    const auto index = static_cast<uint32_t>(slot);
    PlayerSlots& slots = GetPlayerSlots();
    if (slots.IsLocal(index))
    {
        slots.AwardCoins(index, amount);
    }
}

void InGameState::SeeCoinsPaid(uint16_t pickerId, int32_t coins)
{
    const int32_t slot = CharacterSlotOf(pickerId, false);
    if (IsHost() && slot >= 0 && coins > 0)
    {
        // What the host paid a peer's player bounds the coins its results
        // may show: counted as the host decides, for the peer is paid on
        // that word even when the host's level ends before its own copy
        // comes back to it.
        const auto index = static_cast<uint32_t>(slot);
        // The bound takes the amount with the slot's bonus applied, not the raw coins. Counting
        // the raw amount would set it below what the player is really paid.
        m_owner->GetResultBounds().CountCoins(
            index, GetPlayerSlots().GetSlot(index)->CoinsWithBonus(coins));
    }
}

// The host counts the kill towards the result bounds before it matters whose player it is, so
// local and remote slots are both counted. After that the kill goes one of two ways: straight into
// a local slot, or as a message to the client that plays the slot.
void InGameState::AwardKill(uint16_t killerId)
{
    const int32_t slot = SlotOf(killerId);
    PlayerSlots& slots = GetPlayerSlots();
    if (slot < 0)
    {
        return;
    }
    const auto index = static_cast<uint32_t>(slot);
    if (IsHost())
    {
        m_owner->GetResultBounds().CountKill(index);
    }
    if (slots.IsLocal(index))
    {
        slots.AddKills(index, 1);
        return;
    }
    const uint8_t client = slots.GetClientId(index);
    NetworkSession* session = GetNetworkSession();
    // A slot can be given up while its entity still lands a kill. With no occupant, no client or
    // no session there is nobody to tell, and the award is dropped.
    if (slots.IsOccupied(index) && client != PlayerSlot::kNoClient && session != nullptr)
    {
        session->SendMessage(client, std::make_shared<ClientAwardKill>(slot), 1);
    }
}

void InGameState::SeeBlows(uint16_t attackerId, int32_t blows)
{
    const int32_t slot = SlotOf(attackerId);
    if (IsHost() && slot >= 0)
    {
        // The combo rewards a peer's player earns are paid on its own
        // machine: what the host saw of its blows bounds them.
        m_owner->GetResultBounds().CountBlows(static_cast<uint32_t>(slot), blows);
    }
}

// Unknown players answer -1, so that a caller can tell them from a player who has no coins.
// GetTreasures follows the same rule.
int32_t InGameState::GetCoins(uint16_t entityId)
{
    const int32_t slot = CharacterSlotOf(entityId, false);
    return slot >= 0 ? GetPlayerSlots().GetCoins(static_cast<uint32_t>(slot)) : -1;
}

int32_t InGameState::GetTreasures(uint16_t entityId)
{
    const int32_t slot = CharacterSlotOf(entityId, false);
    return slot >= 0 ? GetPlayerSlots().GetTreasures(static_cast<uint32_t>(slot)) : -1;
}

// Only the host acts. A peer that sees the same pick-up returns at once and learns of it from the
// broadcast, so one treasure is not recorded once per machine. The treasure goes on the session's
// list before anyone is credited.
void InGameState::CollectTreasure(const EntityTemplate* treasure)
{
    NetworkSession* session = GetNetworkSession();
    if (treasure == nullptr || session == nullptr || !session->IsHost())
    {
        return;
    }
    m_owner->AddCollectedTreasure(treasure);
    // The host credits its own players now: its own copy of the word would
    // come back only in a later step, after a level that ends with this one
    // (and is let pass, HandleMessage). Every other peer credits its players
    // on receipt.
    CreditTreasure(*treasure);
    session->BroadcastMessage(std::make_shared<HostGameCollectTreasure>(treasure->GetFilenameId()),
                              0);
}

const std::vector<const EntityTemplate*>& InGameState::GetCollectedTreasures()
{
    return m_owner->GetCollectedTreasures();
}

// The health is passed on only while the main sub-state exists; at other times the call has no
// effect.
void InGameState::AddBossHealth(float health, float maximum)
{
    if (InGameMainState* main = MainState())
    {
        main->AddBossHealth(health, maximum);
    }
}

// Nothing is shown directly from here. The host sends the intro to the session, and a call on any
// other peer, or with a puppet id of zero, ends without a message.
void InGameState::ShowBossIntro(uint32_t puppetId, int32_t nameStringId, float duration)
{
    NetworkSession* session = GetNetworkSession();
    if (session == nullptr || !session->IsHost() || puppetId == 0)
    {
        return;
    }
    session->BroadcastMessage(
        std::make_shared<HostSimulationShowBossIntro>(puppetId, nameStringId, duration), 0);
}

// The store openers all require a local slot with a character. When a remote player walks up to a
// store, this machine does nothing, and the panel is left to the machine that player sits at.
void InGameState::OpenEquipmentStore(uint16_t playerId, uint16_t storeId,
                                     const EntityExtensionTemplate* store)
{
    const int32_t slot = CharacterSlotOf(playerId, true);
    if (slot >= 0)
    {
        GetPlayerSlots().OpenStore(static_cast<uint32_t>(slot), storeId, store);
    }
}

void InGameState::OpenUpgradeStore(uint16_t playerId, uint16_t storeId)
{
    const int32_t slot = CharacterSlotOf(playerId, true);
    if (slot >= 0)
    {
        GetPlayerSlots().OpenUpgrades(static_cast<uint32_t>(slot), storeId);
    }
}

void InGameState::OpenAchievements(uint16_t playerId, uint16_t storeId)
{
    const int32_t slot = CharacterSlotOf(playerId, true);
    if (slot >= 0)
    {
        GetPlayerSlots().ShowAchievement(static_cast<uint32_t>(slot), storeId);
    }
}

void InGameState::OpenConsumableStore(uint16_t playerId, uint16_t storeId,
                                      const EntityExtensionTemplate* store)
{
    const int32_t slot = CharacterSlotOf(playerId, true);
    if (slot >= 0)
    {
        GetPlayerSlots().OpenConsumablesStore(static_cast<uint32_t>(slot), storeId, store);
    }
}

// Answers true at the first item the store could offer this player that the player has not yet
// seen. Equipment and consumables follow different rules for what counts as on offer, and any
// other kind of store answers false.
bool InGameState::StoreHasNewItems(uint16_t playerId, const EntityExtensionTemplate* store)
{
    const int32_t slot = CharacterSlotOf(playerId, true);
    const auto* offer = dynamic_cast<const StoreExtensionTemplate*>(store);
    ITemplateLoader* loader = GetFrontEnd()->GetTemplateLoader();
    if (slot < 0 || offer == nullptr || loader == nullptr)
    {
        return false;
    }
    const auto index = static_cast<uint32_t>(slot);
    PlayerSlots& slots = GetPlayerSlots();
    std::vector<GameTemplate*> all;
    if (offer->kind == StoreExtensionTemplate::Equipment)
    {
        const int32_t character = slots.GetCharacter(index);
        // A store with its own list offers just that list. Without one, all equipment is loaded
        // and filtered by the store's categories, so an empty list with empty categories offers
        // nothing.
        const bool listed = !offer->equipment.empty();
        std::vector<const EquipmentTemplate*> items;
        if (listed)
        {
            for (const GameTemplate* entry : offer->equipment)
            {
                // An entry that is not equipment becomes null here and is passed over in the loop
                // below.
                items.push_back(dynamic_cast<const EquipmentTemplate*>(entry));
            }
        }
        else
        {
            loader->GetAll(TemplateType::Equipment, all);
            for (const GameTemplate* entry : all)
            {
                const auto* item = dynamic_cast<const EquipmentTemplate*>(entry);
                if (item != nullptr && std::find(offer->categories.begin(), offer->categories.end(),
                                                 item->itemType) != offer->categories.end())
                {
                    items.push_back(item);
                }
            }
        }
        for (const EquipmentTemplate* item : items)
        {
            if (item == nullptr || !item->FitsClass(character))
            {
                continue;
            }
            const bool prerequisite =
                item->requiredItem == nullptr || slots.OwnsItem(index, item->requiredItem);
            const bool owned = slots.OwnsItem(index, item);
            // A listed item counts without its store flag. An unlisted one needs the flag or must
            // already be owned: unflagged but owned and unseen gives true, unflagged and not owned
            // is skipped. A required item the player lacks rules out both kinds.
            if (prerequisite && (listed || item->storeFlag || owned) &&
                !slots.HasSeenItem(index, item->GetFilenameId()))
            {
                return true;
            }
        }
        return false;
    }
    if (offer->kind == StoreExtensionTemplate::Consumables)
    {
        std::vector<const GameTemplate*> consumables(offer->consumables.begin(),
                                                     offer->consumables.end());
        // An empty list means every consumable there is. Unlike listed equipment, a listed
        // consumable still needs its store flag and its requirements owned.
        if (consumables.empty())
        {
            loader->GetAll(TemplateType::Consumable, all);
            consumables.assign(all.begin(), all.end());
        }
        for (const GameTemplate* entry : consumables)
        {
            const auto* consumable = dynamic_cast<const ConsumableTemplate*>(entry);
            if (consumable != nullptr && consumable->storeFlag &&
                slots.RequirementsOwned(index, consumable) &&
                !slots.HasSeenItem(index, consumable->GetFilenameId()))
            {
                return true;
            }
        }
    }
    return false;
}

// Looks only at the next level of the least upgraded track. With tracks at 2, 1 and 3 the lowest
// is 1, so the player's treasures are held against the cost of level 2.
bool InGameState::CanAffordUpgrade(uint16_t playerId)
{
    const int32_t slot = CharacterSlotOf(playerId, true);
    if (slot < 0)
    {
        return false;
    }
    const auto index = static_cast<uint32_t>(slot);
    PlayerSlots& slots = GetPlayerSlots();
    int32_t lowest = CharacterProgress::kMaxUpgradeLevel;
    for (int32_t track = 0; track < 3; ++track)
    {
        lowest = std::min(lowest, slots.GetUpgradeLevel(index, track));
    }
    const int32_t next = lowest + 1;
    // With every track at the maximum, next is one past it. The level test comes first, so
    // GetUpgradeCost is not asked for a level beyond the last.
    return next <= CharacterProgress::kMaxUpgradeLevel &&
           slots.GetTreasures(index) >= GetUpgradeCost(next);
}

// Asks for a character but not a local one, so a remote player's slot is passed on too. Whether
// the exchange happens is for PlayerSlots to answer.
bool InGameState::ExchangeTreasure(uint16_t playerId, int32_t coins)
{
    const int32_t slot = CharacterSlotOf(playerId, false);
    return slot >= 0 && GetPlayerSlots().ExchangeTreasure(static_cast<uint32_t>(slot), coins);
}

void InGameState::SetMusic(uint32_t musicId)
{
    // Only the wanted id is noted; no music starts in this call. A later SetMusic or ResetMusic
    // simply replaces it.
    m_musicId = static_cast<int32_t>(musicId);
}

void InGameState::ResetMusic()
{
    const DestinationTemplate* destination = GetDestinationTemplate();
    // Goes back to the destination's own music, or to 0 when there is no destination.
    m_musicId = destination != nullptr ? static_cast<int32_t>(destination->musicEvent) : 0;
}

void InGameState::UnlockDoor(uint32_t lowMask, uint32_t highMask)
{
    // The mask arrives as two halves and is joined to 64 bits: low 1 and high 2 give 0x200000001.
    // The high half must be widened before the shift, since shifting a 32-bit value by 32 is
    // undefined.
    m_owner->BroadcastUnlockDoor(static_cast<uint64_t>(lowMask) |
                                 (static_cast<uint64_t>(highMask) << 32));
}

bool InGameState::TestProgressMask(uint32_t lowMask, uint32_t highMask, bool which)
{
    const uint64_t wanted =
        static_cast<uint64_t>(lowMask) | (static_cast<uint64_t>(highMask) << 32);
    // One shared bit is enough: a wanted mask of 6 passes when progress holds only bit 2. An empty
    // mask never passes.
    return (m_owner->GetProgressMask(which) & wanted) != 0;
}

// Owning a single item of the list is enough, and the search stops there. An empty list, or a
// player who is not local, answers false.
bool InGameState::OwnsAnyItem(uint16_t entityId, const std::vector<const GameTemplate*>& items)
{
    const int32_t slot = CharacterSlotOf(entityId, true);
    if (slot < 0)
    {
        return false;
    }
    for (const GameTemplate* item : items)
    {
        if (GetPlayerSlots().OwnsItem(static_cast<uint32_t>(slot),
                                      dynamic_cast<const EquipmentTemplate*>(item)))
        {
            return true;
        }
    }
    return false;
}

bool InGameState::ShowItemAward(const GameTemplate* equipment)
{
    return m_overlays->AwardItem(dynamic_cast<const EquipmentTemplate*>(equipment));
}

void InGameState::ChangeVoyageProgress(int32_t delta)
{
    // The change is relative and may be negative. No limit is applied at this point.
    m_owner->SetVoyageProgress(m_owner->GetVoyageProgress() + delta);
}

int32_t InGameState::GetTier()
{
    return m_owner->GetTier();
}

// Only the host may switch. Elsewhere the 0 means that nothing was done and is not the current
// tier, which GetTier gives on any peer. On the host the tier is read back after the switch, so
// the caller gets the new one.
int32_t InGameState::ToggleTier()
{
    if (!IsHost())
    {
        return 0;
    }
    m_owner->ToggleTier();
    return m_owner->GetTier();
}

// Shown only for a player of this machine; for others the call is ignored.
void InGameState::ShowPlayerNotification(uint16_t entityId, const std::string& text, int32_t kind,
                                         float duration)
{
    const int32_t slot = CharacterSlotOf(entityId, true);
    if (slot >= 0)
    {
        GetPlayerSlots().ShowNotification(static_cast<uint32_t>(slot), text, kind, duration);
    }
}

// Works like ShowPlayerNotification, but passes on an answer in place of a kind. The duration does
// not reach ShowLesson, so it has no effect on how long the lesson stays.
void InGameState::ShowPlayerLesson(uint16_t entityId, const std::string& text, uint32_t answer,
                                   float /*duration*/)
{
    const int32_t slot = CharacterSlotOf(entityId, true);
    if (slot >= 0)
    {
        GetPlayerSlots().ShowLesson(static_cast<uint32_t>(slot), text, answer);
    }
}

std::string InGameState::TextForPlayer(uint16_t entityId, const std::string& text)
{
    // A player on another machine reads the text on that machine; here it
    // keeps the glyph map every local player shares.
    const int32_t slot = CharacterSlotOf(entityId, true);
    // Text without a button escape needs no glyphs and goes back unchanged.
    if (slot < 0 || !HasButtonEscape(text))
    {
        return text;
    }
    // The glyphs follow the controller of this one slot, so two local players on different devices
    // can each read their own buttons in the same text.
    return WithButtonGlyphs(
        text, GlyphsOfInput(GetPlayerSlots().GetController(static_cast<uint32_t>(slot))));
}

void InGameState::ShowGoAhead()
{
    if (InGameMainState* main = MainState())
    {
        main->ShowGoAhead();
    }
}

// True while either kind of award is up, so a caller waiting for false waits for both the item and
// the treasure.
bool InGameState::IsAwardShowing()
{
    return m_overlays->IsItemAwardShowing() || m_overlays->IsTreasureAwardShowing();
}
