#pragma once
// Builds combo trees in memory, field by field, little-endian, apart from
// the engine's reader: the combo extension template body (version byte,
// int32 node count, the root nodes) and the node records, each with its
// settings record and its children nested inside it. A node carries the
// fields of its own version only (13: no needsMissingHealth, 14: no
// holdInput).
#include <cstdint>
#include <optional>
#include <vector>

#include "formats/ComboStateSettingsWriter.h"

namespace formats
{

struct ComboNodeRecord
{
    uint8_t version = 15;
    uint8_t inputKind = 1;
    uint8_t directionKind = 0;
    int32_t stateKind = 0;
    // A whole settings record (ComboSettingsRecord); empty writes an attack
    // with the default settings.
    Bytes settings;
    std::vector<ComboNodeRecord> children;
    // Written instead of the number of children.
    std::optional<int32_t> childCount;
    int32_t minUpgradeLevel = 0;
    bool allowedWhileRunning = true;
    int32_t staminaCost = 0;
    bool needsKnockedDownTarget = false;
    bool needsGround = true;
    int32_t minCharacterLevel = 0;
    bool allowedWhileChangingLane = false;
    int32_t superConsumableCost = 0;
    bool chainsWithoutTarget = false;
    bool needsMissingHealth = false;
    bool holdInput = false;
};
Bytes BuildComboNode(const ComboNodeRecord& record);

struct ComboTreeRecord
{
    uint8_t version = 1;
    std::vector<ComboNodeRecord> roots;
    // Written instead of the number of roots.
    std::optional<int32_t> rootCount;
};
// The body of a combo extension template record (after its header).
Bytes BuildComboTree(const ComboTreeRecord& record);

// A chain of `depth` nodes, each the only child of the one before.
ComboNodeRecord ComboChain(int32_t depth);

} // namespace formats
