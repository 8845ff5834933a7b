#pragma once
// Builds ".consumable" files in memory, little-endian, apart from the
// engine's reader.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/GlobalSettingsWriter.h"

namespace formats
{

struct ConsumableRecord
{
    int32_t base = 0;
    uint8_t version = 2;
    int32_t startCount = 1;
    int32_t setupCap = 5;
    int32_t maxCount = 9;
    // "DATA:" paths of equipment files.
    std::vector<std::string> requiredItems;
    std::vector<StatModifierRecord> stats;
    std::string icon;
    int32_t spare1 = 7;
    int32_t spare2 = 8;
    int32_t spare3 = 9;
    uint8_t storeFlag = 1;
};

std::vector<uint8_t> BuildConsumableFile(const ConsumableRecord& record);

} // namespace formats
