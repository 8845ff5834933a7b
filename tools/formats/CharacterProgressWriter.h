#pragma once
// Builds the save form of a character progress record at any version from
// 11 to 17, field by field and little-endian, apart from the engine's
// reader, so that fixtures check the reader rather than mirror it. Fields
// that a version does not carry are not written:
//   u8 version; u8 x3 upgrade levels; [>= 14] i32 coins, i32 treasures;
//   i32 equipped count, per entry [11..12] u8 slot, u32 id;
//   i32 owned count, u32 ids; i32 seen count, u32 ids;
//   [11..14] u32 unlock bits | [15] i64 mask | [>= 16] i32 count, i64 masks;
//   u8 statistics count, per entry [11..12] u8 index, i32 value;
//   u8 consumable count, per entry u32 id, i32 count;
//   [12..16] u8, then per equipped entry [12] u8, i32.
// Every count can be declared apart from the entries written, so that tests
// build the broken records the reader must refuse.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace formats
{

struct CharacterProgressRecord
{
    struct Equipped
    {
        uint8_t slot = 0; // written [11..12]
        uint32_t id = 0;
    };
    struct Statistic
    {
        uint8_t index = 0; // written [11..12]
        int32_t value = 0;
    };
    struct Consumable
    {
        uint32_t id = 0;
        int32_t count = 0;
    };

    uint8_t version = 17;
    std::array<uint8_t, 3> upgrades{};
    int32_t coins = 0;     // [>= 14]
    int32_t treasures = 0; // [>= 14]
    std::vector<Equipped> equipped;
    std::optional<int32_t> declaredEquippedCount;
    std::vector<uint32_t> owned;
    std::optional<int32_t> declaredOwnedCount;
    std::vector<uint32_t> seen;
    std::optional<int32_t> declaredSeenCount;
    uint32_t unlockBits = 0;           // [11..14]
    uint64_t unlockMask = 0;           // [15]
    std::vector<uint64_t> unlockMasks; // [>= 16]
    std::optional<int32_t> declaredUnlockCount;
    std::vector<Statistic> statistics;
    std::optional<uint8_t> declaredStatisticCount;
    std::vector<Consumable> consumables;
    std::optional<uint8_t> declaredConsumableCount;
    // [12..16]: the byte, then one value per equipped entry (0 when absent;
    // preceded by a byte in version 12).
    uint8_t droppedByte = 0;
    std::vector<int32_t> droppedValues;
};

std::vector<uint8_t> BuildCharacterProgressFile(const CharacterProgressRecord& record);

} // namespace formats
