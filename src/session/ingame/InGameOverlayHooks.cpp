/*
 * Grants awarded equipment directly to player slots in the base class, while InGameOverlaySet
 * passes its calls on to three overlay objects it owns. The base path ends in GrantIfMissing,
 * which gives the item and shows nothing. The set's overrides bypass that path and leave both the
 * granting and the queueing to AwardItemOverlay. Enter, Exit and Update hand the same render
 * buffer to the item award, the boss intro and the treasure award in turn.
 */
#include "session/ingame/InGameOverlayHooks.h"

#include "game/objects/EquipmentTemplate.h"
#include "session/ingame/InGameOverlays.h"
#include "session/players/PlayerSlot.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"

// The sign of the slot is tested before the cast, since -1 would otherwise become 4294967295. A
// null item leaves entry null too, so the later uses of item are not reached.
bool InGameOverlayHooks::GrantIfMissing(const EquipmentTemplate* item, int32_t slot)
{
    PlayerSlots& slots = m_owner.GetPlayerSlots();
    const PlayerSlot* entry =
        item != nullptr && slot >= 0 ? slots.GetSlot(static_cast<uint32_t>(slot)) : nullptr;
    if (entry == nullptr || !entry->IsLocal() || !entry->HasCharacter() || !entry->IsSpawned() ||
        slots.OwnsItem(static_cast<uint32_t>(slot), item))
    {
        return false;
    }
    slots.GrantItem(static_cast<uint32_t>(slot), item->GetFilenameId());
    return true;
}

bool InGameOverlayHooks::AwardItem(const EquipmentTemplate* item)
{
    bool any = false;
    for (int32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
    {
        // GrantIfMissing stands left of the || so that it runs for every slot; with the operands
        // swapped, the first grant would stop the remaining slots from getting theirs.
        any = GrantIfMissing(item, slot) || any;
    }
    return any;
}

void InGameOverlayHooks::AwardItemToSlot(const EquipmentTemplate* item, int32_t slot)
{
    GrantIfMissing(item, slot);
}

InGameOverlaySet::InGameOverlaySet(OnlineState& owner, OverlayHost& host)
    : InGameOverlayHooks(owner), m_itemAward(std::make_unique<AwardItemOverlay>(owner, host)),
      m_bossIntro(std::make_unique<BossIntroOverlay>(owner, host)),
      m_treasureAward(std::make_unique<AwardTreasureOverlay>(owner, host))
{
}

InGameOverlaySet::~InGameOverlaySet() = default;

void InGameOverlaySet::Enter(PooledRenderBuffer& buffer)
{
    m_itemAward->OnEnter(buffer);
    m_bossIntro->OnEnter(buffer);
    m_treasureAward->OnEnter(buffer);
}

void InGameOverlaySet::Exit(PooledRenderBuffer& buffer)
{
    m_itemAward->OnExit(buffer);
    m_bossIntro->OnExit(buffer);
    m_treasureAward->OnExit(buffer);
}

void InGameOverlaySet::Update(PooledRenderBuffer& buffer)
{
    m_itemAward->Update(buffer);
    m_bossIntro->Update(buffer);
    m_treasureAward->Update(buffer);
}

bool InGameOverlaySet::AwardItem(const EquipmentTemplate* item)
{
    return m_itemAward->AwardItem(item);
}

void InGameOverlaySet::AwardItemToSlot(const EquipmentTemplate* item, int32_t slot)
{
    m_itemAward->AwardItemToSlot(item, slot);
}

void InGameOverlaySet::QueueTreasure(const EntityTemplate* treasure)
{
    m_treasureAward->QueueTreasure(treasure);
}

void InGameOverlaySet::ShowBossIntro(uint32_t puppet, int32_t nameStringId, float duration)
{
    m_bossIntro->Show(puppet, nameStringId, duration);
}

bool InGameOverlaySet::IsItemAwardShowing() const
{
    return m_itemAward->IsShowing();
}

bool InGameOverlaySet::IsTreasureAwardShowing() const
{
    return m_treasureAward->IsShowing();
}

bool InGameOverlaySet::IsBossIntroShowing() const
{
    return m_bossIntro->IsShowing();
}
