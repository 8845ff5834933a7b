#pragma once
// Builds the two skin records of templates, field by field, apart from the
// engine's readers: the random skin selection (version byte, chance,
// selector name, int32 count, skin names) and the health skin threshold
// (version byte, selector name, skin name, fraction). A version of 2 or more
// writes only the version byte, as such a record is stored.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace formats
{

struct RandomSkinSelectionRecord
{
    uint8_t version = 1;
    float chance = 1.0f;
    std::string selector;
    std::vector<std::string> skins;
    // Written instead of the number of skins.
    std::optional<int32_t> count;
};
std::vector<uint8_t> BuildRandomSkinSelection(const RandomSkinSelectionRecord& record);
// A list of them as templates store it: the int32 count (`count` when set,
// to write a wrong one) and each selection.
std::vector<uint8_t>
BuildRandomSkinSelections(const std::vector<RandomSkinSelectionRecord>& records,
                          std::optional<int32_t> count);

struct HealthSkinThresholdRecord
{
    uint8_t version = 1;
    std::string selector;
    std::string skin;
    float healthFraction = 1.0f;
};
std::vector<uint8_t> BuildHealthSkinThreshold(const HealthSkinThresholdRecord& record);

} // namespace formats
