#pragma once
// What a store object offers, as the session's panes read it: an explicit
// equipment list, the item kinds to offer when that list is empty, and the
// consumables. The level's store template is adapted to it where a pane is
// opened; the lists are borrowed for as long as the pane shows.
//
// Main thread only.
#include <cstdint>
#include <vector>

class ConsumableTemplate;
class EquipmentTemplate;

class StoreOffer
{
public:
    virtual ~StoreOffer() = default;
    // Empty: the store offers every loaded item of its kinds.
    virtual const std::vector<const EquipmentTemplate*>& GetEquipment() const = 0;
    virtual const std::vector<int32_t>& GetKinds() const = 0;
    // Empty: every consumable shown in stores.
    virtual const std::vector<const ConsumableTemplate*>& GetConsumables() const = 0;
};
