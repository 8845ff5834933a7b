#pragma once
// Builds damage-list records in memory, field by field, little-endian, apart
// from the engine's reader: version byte (6), int32 entry count, the entries
// (int32 version 3, type, mode, float amount, extra, int32 event), then float
// knock-back speed, bool breaks block, bool knocks down, float launch speed,
// bool critical, int32 knock-down bounces.
#include <cstdint>
#include <optional>
#include <vector>

namespace formats
{

struct DamageEntryRecord
{
    int32_t type = 0;
    int32_t mode = 0;
    float amount = 0.0f;
    float extra = 0.0f;
    int32_t event = 0;
    int32_t version = 3;
};

struct DamageListRecord
{
    uint8_t version = 6;
    std::vector<DamageEntryRecord> entries;
    // Written instead of the number of entries.
    std::optional<int32_t> count;
    float knockbackSpeed = 0.0f;
    bool breaksBlock = false;
    bool knocksDown = false;
    float launchSpeed = 0.0f;
    bool critical = false;
    int32_t knockDownBounces = 1;
};

std::vector<uint8_t> BuildDamageList(const DamageListRecord& record);

} // namespace formats
