/*
 * Sorts a store template's mixed lists into typed ones by dynamic cast, once at construction, so
 * that the panes read plain vectors. From checks the template's own type before an offer is built
 * from it.
 */
#include "session/players/StoreTemplateOffer.h"

#include "core/Log.h"
#include "game/enemies/StoreExtension.h"
#include "game/objects/ConsumableTemplate.h"
#include "game/objects/EquipmentTemplate.h"

StoreTemplateOffer::StoreTemplateOffer(const StoreExtensionTemplate& store)
    : m_kinds(store.categories)
{
    for (const GameTemplate* entry : store.equipment)
    {
        // The cast gives null for a null entry as well as for a template of another kind, so
        // neither reaches the list.
        if (const auto* item = dynamic_cast<const EquipmentTemplate*>(entry))
        {
            m_equipment.push_back(item);
        }
    }
    for (const GameTemplate* entry : store.consumables)
    {
        if (const auto* consumable = dynamic_cast<const ConsumableTemplate*>(entry))
        {
            m_consumables.push_back(consumable);
        }
    }
}

std::unique_ptr<StoreOffer> StoreTemplateOffer::From(const EntityExtensionTemplate* store)
{
    const auto* storeTemplate = dynamic_cast<const StoreExtensionTemplate*>(store);
    if (storeTemplate == nullptr)
    {
        Log(kLogAlways, kLogGame, "A store pane was asked for without a store's template");
        return nullptr;
    }
    return std::make_unique<StoreTemplateOffer>(*storeTemplate);
}
