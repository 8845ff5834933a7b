#pragma once
// A shop entity's store template as the store panes read it. The template's
// lists name templates of any kind; only the equipment (and consumables)
// among them are offered, in the template's order. The lists are copied at
// construction, so the offer stays valid for as long as the templates do
// (the whole run).
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "session/players/StoreOffer.h"

class EntityExtensionTemplate;
class StoreExtensionTemplate;

class StoreTemplateOffer : public StoreOffer
{
public:
    explicit StoreTemplateOffer(const StoreExtensionTemplate& store);

    // The offer of a store's template; null, with a log line, for null or
    // for the template of another extension.
    static std::unique_ptr<StoreOffer> From(const EntityExtensionTemplate* store);

    const std::vector<const EquipmentTemplate*>& GetEquipment() const override
    {
        return m_equipment;
    }
    const std::vector<int32_t>& GetKinds() const override { return m_kinds; }
    const std::vector<const ConsumableTemplate*>& GetConsumables() const override
    {
        return m_consumables;
    }

private:
    std::vector<const EquipmentTemplate*> m_equipment;
    std::vector<int32_t> m_kinds;
    std::vector<const ConsumableTemplate*> m_consumables;
};
