#pragma once
// A stackable item that a player holds in counts (the flask, the revive,
// the key, the super consumable and the items of stores and pickups). The
// template gives the most a player may hold, the stat modifiers granted per
// unit held, the equipment that must be owned first, an icon and the store
// flag; the counts themselves live in the player's progress record.
// Template type 11 (".consumable"); read-only once loaded. Main thread only.
#include <cstdint>
#include <vector>

#include "game/objects/GameTemplate.h"
#include "game/objects/Stats.h"

class EquipmentTemplate;

class ConsumableTemplate : public GameTemplate
{
public:
    static constexpr int32_t kVersion = 2;
    // The progress record stores at most this many of any consumable.
    static constexpr int32_t kStoredCountLimit = 127;

    int32_t GetType() const override { return TemplateType::Consumable; }
    // The base int32 comes before the version; only version 2 is read. A
    // count that cannot fit in the bytes left, or a refused modifier, ends
    // the read there with one log line.
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    // The most a player may hold: min(maxCount, 127), never below 0.
    int32_t GetCountLimit() const;
    // `held` + `added` clamped to [0, GetCountLimit()]; `changed` tells
    // whether that differs from `held`.
    int32_t AddToCount(int32_t held, int32_t added, bool& changed) const;
    // The top-up of a count: raised to at least startCount, capped at `cap`
    // and at GetCountLimit(). A count already above startCount stays, capped.
    int32_t TopUp(int32_t held, int32_t cap) const;
    // Whether every required item is owned; `owns` answers for one item.
    template <class Owns> bool RequirementsMet(Owns&& owns) const
    {
        for (const EquipmentTemplate* item : requiredItems)
        {
            if (!owns(item))
            {
                return false;
            }
        }
        return true;
    }
    // Appends `stats` once per unit of `held` (nothing for 0 or less).
    void CollectStats(int32_t held, std::vector<StatModifier>& out) const;

    int32_t startCount = 0;
    int32_t setupCap = 99;
    int32_t maxCount = 99;
    // Granted once per unit held while every required item is owned.
    std::vector<StatModifier> stats;
    uint32_t icon = 0;
    int32_t consumableSpare1 = -1;
    int32_t consumableSpare2 = -1;
    int32_t consumableSpare3 = 100;
    // Not owned; templates live for the whole run. Paths that name no item
    // are left out.
    std::vector<const EquipmentTemplate*> requiredItems;
    bool storeFlag = true;
};
