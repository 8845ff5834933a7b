#pragma once
// Builds ".equipment" files in memory, field by field, little-endian, apart
// from the engine's reader. Fields that the record's version does not carry
// are not written.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formats/GlobalSettingsWriter.h"

namespace formats
{

struct EquipmentRecord
{
    int32_t base = 0;
    uint8_t version = 14;
    int32_t itemType = 20;
    int32_t droppedAfterType = 0; // version 12 only
    int32_t spare1 = 3;
    std::vector<StatModifierRecord> stats;
    // Skin selector and skin names.
    std::vector<std::pair<std::string, std::string>> skins;
    int32_t characterClass = 7;
    std::string icon;
    // In the engine's order; the writer swaps the fourth and fifth as files
    // do.
    std::array<int32_t, 6> textIds{100, 101, 102, 103, 104, 105};
    int32_t price = 10;
    int32_t secondPrice = 2; // version 14 on
    std::string requiredItem;
    uint8_t storeFlag = 1;
    int32_t spare2 = 4;
    std::array<std::pair<std::string, std::string>, 4> classSkins{};
};

std::vector<uint8_t> BuildEquipmentFile(const EquipmentRecord& record);

} // namespace formats
