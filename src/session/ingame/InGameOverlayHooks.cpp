#include "session/ingame/InGameOverlayHooks.h"

#include "game/objects/EquipmentTemplate.h"
#include "session/players/PlayerSlot.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"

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
        any = GrantIfMissing(item, slot) || any;
    }
    return any;
}

void InGameOverlayHooks::AwardItemToSlot(const EquipmentTemplate* item, int32_t slot)
{
    GrantIfMissing(item, slot);
}
