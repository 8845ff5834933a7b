#pragma once
// Everything one player keeps for one character between sessions: the
// three upgrade levels, coins and treasures, the equipped weapon and helmet,
// the items owned and the items already seen in a store, the consumables
// held, the unlock masks per tier and the play statistics; while the player
// is in a level also the id of the player's entity. Items are named by the
// filename id of their ".equipment" or ".consumable" template (0: none).
//
// A plain fixed-size value without pointers or allocation, copied whole.
// Two serial forms:
// - the save form (little-endian, version 17 written, 11..17 read), stored
//   per platform user in the progress store under key 100 + character;
// - the network form (bits, most significant first), sent for each local
//   player inside the player-slots blob: 124 bits without consumables.
// Both are outside input: a record that ends early or carries a count that
// cannot fit what is left is refused and leaves the record unchanged;
// values are clamped to their ranges where they enter.
//
// Main thread only.
#include <array>
#include <cstdint>
#include <vector>

class BinaryReader;
class BinaryWriter;
class BitStreamReader;
class BitStreamWriter;
class EquipmentTemplate;

// Character classes.
struct CharacterClass
{
    enum : int32_t
    {
        Shield = 0,
        Axe = 1,
        Hammer = 2,
        Bow = 3,
        None = 7,
    };
    static constexpr int32_t kCount = 4;
};

// The filename id of a class's player entity file; 0 for any other class.
uint32_t GetPlayerEntityFile(int32_t character);
// The progress store key of a class's record.
constexpr int32_t ProgressKeyOf(int32_t character)
{
    return 100 + character;
}

// Up to 256 item ids in insertion order.
struct IdList
{
    static constexpr int32_t kCapacity = 256;

    // Index or -1.
    int32_t Find(uint32_t id) const;
    // Appends when absent and not full; the id's index, -1 when full.
    int32_t Add(uint32_t id);
    // The last id moves into the freed place.
    void Remove(uint32_t id);
    // 0 when out of range.
    uint32_t Get(int32_t index) const;

    std::array<uint32_t, kCapacity> ids{};
    int32_t count = 0;

    bool operator==(const IdList&) const = default;
};

struct ConsumableEntry
{
    uint32_t id = 0;
    int32_t count = 0;

    bool operator==(const ConsumableEntry&) const = default;
};

// The treasures needed to reach `level` (0..15); 0 outside.
int32_t GetUpgradeCost(int32_t level);
// 0 for a weapon, 1 for a helmet, 2 for any other kind or no template.
int32_t GetEquipSlotOfItem(const EquipmentTemplate* item);
// Whether a character may wear the item in that slot.
bool CanEquip(int32_t character, const EquipmentTemplate* item, int32_t slot);

class CharacterProgress
{
public:
    static constexpr int32_t kSaveVersion = 17;
    static constexpr int32_t kOldestVersion = 11;
    static constexpr int32_t kStatCount = 3;
    static constexpr int32_t kMaxUpgradeLevel = 15;
    static constexpr int32_t kMaxCoins = 9999;
    static constexpr int32_t kMaxTreasures = 99;
    static constexpr int32_t kEquipSlots = 2;
    static constexpr int32_t kMaxConsumables = 16;
    static constexpr int32_t kMaxConsumableCount = 127;
    static constexpr int32_t kTierCount = 16;
    static constexpr int32_t kMaxTier = 15;
    static constexpr int32_t kStatisticCount = 6;
    static constexpr int32_t kSaveBufferCapacity = 5000;

    // Statistics indexes.
    struct Statistic
    {
        enum : int32_t
        {
            Kills = 1,
            CoinsCollected = 2,
            TreasuresCollected = 3,
            Defeats = 4,
            StepsPlayed = 5,
        };
    };
    // Rows: the current play and the lifetime totals (only those are saved).
    static constexpr int32_t kCurrentRow = 0;
    static constexpr int32_t kLifetimeRow = 1;

    explicit CharacterProgress(int32_t character = CharacterClass::Shield) { Reset(character); }

    // Empties the record and applies the class's defaults.
    void Reset(int32_t character = CharacterClass::Shield);
    // The default weapon and helmet: owned, seen and equipped.
    void ApplyCharacterDefaults(int32_t character);

    // 1 + the three upgrade levels.
    int32_t GetLevel() const;
    // Stat 0 health, 1 stamina, 2 attack; another stat reads 0 and is not
    // set.
    int32_t GetUpgradeLevel(int32_t stat) const;
    // Clamped to 0..15.
    void SetUpgradeLevel(int32_t stat, int32_t level);
    int32_t GetCoins() const { return m_coins; }
    int32_t GetTreasures() const { return m_treasures; }
    // Clamped to 0..9999 and 0..99.
    void SetCoins(int32_t value);
    void SetTreasures(int32_t value);

    // 0 for a slot other than 0 and 1.
    uint32_t GetEquipped(int32_t slot) const;
    // Only an owned id, only into slot 0 or 1.
    void Equip(int32_t slot, uint32_t id);
    bool IsOwned(uint32_t id) const { return m_owned.Find(id) >= 0; }
    void AddOwned(uint32_t id) { m_owned.Add(id); }
    bool IsSeen(uint32_t id) const { return m_seen.Find(id) >= 0; }
    void MarkSeen(uint32_t id) { m_seen.Add(id); }
    const IdList& GetOwned() const { return m_owned; }
    const IdList& GetSeen() const { return m_seen; }

    // 0 when not held.
    int32_t GetConsumableCount(uint32_t id) const;
    int32_t GetConsumableTypeCount() const { return m_consumableCount; }
    // Outputs untouched for an index out of range.
    void GetConsumableAt(int32_t index, uint32_t& id, int32_t& count) const;
    // The count (0 when absent) and its index (-1).
    int32_t FindConsumable(uint32_t id, int32_t& index) const;
    int32_t FindConsumableIndex(uint32_t id) const;
    // 0 removes the entry (the last entry moves into its place); another
    // count updates it, or appends while fewer than 16 are held.
    void SetConsumableCount(uint32_t id, int32_t count);
    // Old count + delta, limited to 0 and to min(maximum, 127); true when
    // the count changed.
    bool AddConsumable(uint32_t id, int32_t delta, int32_t maximum);
    bool WouldChangeConsumable(uint32_t id, int32_t delta, int32_t maximum) const;
    // min(max(minimum, count), maximum).
    void EnsureConsumableCount(uint32_t id, int32_t minimum, int32_t maximum);
    // max(0, count - amount).
    void UseConsumable(uint32_t id, int32_t amount);

    // The mask of the tier clamped to 1..15.
    uint64_t GetUnlockMask(int32_t tier) const;
    // ORs the value into every entry from tier 1 up to the tier (above 15
    // counts as 15; below 1 marks nothing).
    void AddUnlocks(uint32_t low, uint32_t high, int32_t tier);
    // The raw entry 0..15 (0 outside), for the save form's tests and tools.
    uint64_t GetUnlockEntry(int32_t entry) const;

    uint16_t GetEntityId() const { return m_entityId; }
    void SetEntityId(uint16_t id) { m_entityId = id; }

    // Index 0..5 to both rows; other indexes are ignored.
    void AddStatistic(int32_t index, int32_t amount);
    // 0 outside index 0..5 or row 0..1.
    int32_t GetStatistic(int32_t index, int32_t row) const;
    void ClearStatistics(int32_t row);

    void Save(BinaryWriter& writer) const;
    // False, with the record unchanged, for a refused version or record.
    bool Load(BinaryReader& reader);
    void SaveToBuffer(std::vector<uint8_t>& out) const;
    // False at once for 0 or 1 bytes.
    bool LoadFromBuffer(const std::vector<uint8_t>& bytes);
    void WriteNet(BitStreamWriter& writer) const;
    // False, with the record unchanged, when the stream ends early.
    bool ReadNet(BitStreamReader& reader);

    bool operator==(const CharacterProgress&) const = default;
    // Whether the two hold the same of everything a player's stats are built
    // from: upgrade levels, equipped items, owned items (in order) and held
    // consumables (in order, with counts). Coins, statistics and the rest may
    // differ.
    bool SameStatInputs(const CharacterProgress& other) const;

private:
    std::array<int32_t, kStatCount> m_upgrades{};
    int32_t m_coins = 0;
    int32_t m_treasures = 0;
    std::array<uint32_t, kEquipSlots> m_equipped{};
    IdList m_seen;
    IdList m_owned;
    std::array<ConsumableEntry, kMaxConsumables> m_consumables{};
    int32_t m_consumableCount = 0;
    std::array<uint64_t, kTierCount> m_unlocks{};
    uint16_t m_entityId = 0;
    std::array<std::array<int32_t, kStatisticCount>, 2> m_statistics{};
};
