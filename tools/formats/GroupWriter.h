#pragma once
// Builds ".group" files in memory, little-endian, apart from the engine's
// reader.
#include <cstdint>
#include <string>
#include <vector>

namespace formats
{

// Three lists of "DATA:" entity paths.
struct GroupEntryRecord
{
    uint8_t version = 2;
    std::vector<std::string> solo;
    std::vector<std::string> duo;
    std::vector<std::string> crowd;
};

struct GroupLevelRecord
{
    uint8_t version = 1; // 0 and 1 carry entries; 2 and more nothing
    std::vector<GroupEntryRecord> entries;
};

struct GroupRecord
{
    int32_t base = 0;
    uint8_t version = 2;
    // Written as the level count and that many levels (the reader looks at
    // sixteen at most).
    std::vector<GroupLevelRecord> levels;
    uint8_t levelMode = 0;
};

std::vector<uint8_t> BuildGroupFile(const GroupRecord& record);

} // namespace formats
