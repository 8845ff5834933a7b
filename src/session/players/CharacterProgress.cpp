/*
 * Keeps one character's progress and converts it to and from a versioned save record and a smaller
 * network form. Changes go through methods that limit ranges or ignore bad indexes, while the
 * readers fill the fields directly and apply limits of their own. Load and ReadNet both work on a
 * copy and assign it only after the whole input was read, so a failed read changes nothing. Each
 * reader must take fields in the order its writer puts them out. The free functions hold the price
 * and equipment rules, which need no record.
 */
#include "session/players/CharacterProgress.h"

#include <algorithm>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/BitStream.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "game/objects/EquipmentTemplate.h"
#include "game/simulation/ids/NetIds.h"

namespace
{

// WriteNet and ReadNet share these widths, so changing one changes the network format at both
// ends. A value must fit its field: 5 bits hold 0 to 31, 14 bits 0 to 16383, 7 bits 0 to 127.
constexpr int kUpgradeBits = 5;
constexpr int kCoinBits = 14;
constexpr int kTreasureBits = 7;
constexpr int kConsumableCountBits = 8;
constexpr int kConsumableAmountBits = 7;

struct DefaultItem
{
    int32_t character;
    int32_t slot;
    uint32_t item;
};

// Every class starts owning, having seen and wearing the universal weapon
// and helmet.
const std::vector<DefaultItem>& DefaultEquipmentTable()
{
    // Built on the first call and kept: 4 classes with 2 rows each make 8 rows. Each row names its
    // class, so the order of the classes doesn't matter here.
    static const std::vector<DefaultItem> table = []
    {
        const uint32_t weapon =
            FilenameIdOf("DATA:EQUIPMENT\\WEAPONS\\UNIVERSAL_WEAPON_DEFAULT.EQUIPMENT");
        const uint32_t helmet =
            FilenameIdOf("DATA:EQUIPMENT\\HATS\\UNIVERSAL_HELM_DEFAULT.EQUIPMENT");
        std::vector<DefaultItem> rows;
        for (int32_t character : {CharacterClass::Shield, CharacterClass::Axe, CharacterClass::Bow,
                                  CharacterClass::Hammer})
        {
            rows.push_back({character, 0, weapon});
            rows.push_back({character, 1, helmet});
        }
        return rows;
    }();
    return table;
}

// Returns false in every case, so that a failed check can log and leave Load in one statement.
bool Refuse(const char* reason)
{
    Log(kLogAlways, kLogGeneral, "Character progress refused: %s", reason);
    return false;
}

// The sum held at the int32 range's ends.
int32_t SaturatedAdd(int32_t a, int32_t b)
{
    // Added in 64 bits, because a signed 32-bit overflow is undefined. INT32_MAX + 1 becomes
    // 2147483648 and is held at 2147483647.
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// Whether `count` entries of `size` bytes can still be read.
bool Fits(BinaryReader& reader, int64_t count, int64_t size)
{
    // The product is taken in 64 bits, so a huge count from a damaged record can't wrap round to a
    // small size and pass. Checking before the loop also keeps such a count from driving a very
    // long read.
    return count >= 0 && count * size <= reader.BytesLeft();
}

// An int32 count and that many ids: the first 256 are kept. False for a
// negative count or one that cannot fit the bytes left.
bool ReadIdList(BinaryReader& reader, IdList& list)
{
    const int32_t count = reader.ReadInt32();
    if (reader.Failed() || !Fits(reader, count, 4))
    {
        return false;
    }
    // Load passes in lists copied from the current record, so old ids would otherwise remain past
    // the new count.
    list.ids.fill(0);
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t id = 0;
        ReadRawFilenameId(id, reader);
        // Entries past the capacity are still read, to leave the reader at the next field. A count
        // of 300 reads 300 ids and keeps 256.
        if (i < IdList::kCapacity)
        {
            list.ids[static_cast<size_t>(i)] = id;
        }
    }
    list.count = std::min(count, IdList::kCapacity);
    return true;
}

// Writes just the used part behind its count, the form ReadIdList expects.
void WriteIdList(BinaryWriter& writer, const IdList& list)
{
    writer.WriteInt32(list.count);
    for (int32_t i = 0; i < list.count; ++i)
    {
        WriteRawFilenameId(writer, list.ids[static_cast<size_t>(i)]);
    }
}

} // namespace

uint32_t GetPlayerEntityFile(int32_t character)
{
    // Indexed directly by the character number, so unlike the default equipment rows this order
    // must follow the CharacterClass values.
    static const std::array<uint32_t, CharacterClass::kCount> files = {
        FilenameIdOf("DATA:Entities\\Players\\Rundak01_Shield.Entity"),
        FilenameIdOf("DATA:Entities\\Players\\Rundak01_Axe.Entity"),
        FilenameIdOf("DATA:Entities\\Players\\Rundak01_Hammer.Entity"),
        FilenameIdOf("DATA:Entities\\Players\\Rundak01_Bow.Entity"),
    };
    if (character < 0 || character >= CharacterClass::kCount)
    {
        return 0;
    }
    return files[static_cast<size_t>(character)];
}

// ---- IdList ----

int32_t IdList::Find(uint32_t id) const
{
    for (int32_t i = 0; i < count; ++i)
    {
        if (ids[static_cast<size_t>(i)] == id)
        {
            return i;
        }
    }
    return -1;
}

// Returns the id's index. An id already present gives its old index, even when the list is full;
// -1 means that a new id found no room.
int32_t IdList::Add(uint32_t id)
{
    const int32_t found = Find(id);
    if (found >= 0)
    {
        return found;
    }
    if (count >= kCapacity)
    {
        return -1;
    }
    ids[static_cast<size_t>(count)] = id;
    return count++;
}

void IdList::Remove(uint32_t id)
{
    const int32_t found = Find(id);
    if (found < 0)
    {
        return;
    }
    // The last entry fills the gap, so the order isn't kept and the moved id gets a new index:
    // removing B from A, B, C, D leaves A, D, C. After the decrement, count is the index of that
    // last entry.
    --count;
    ids[static_cast<size_t>(found)] = ids[static_cast<size_t>(count)];
    ids[static_cast<size_t>(count)] = 0;
}

uint32_t IdList::Get(int32_t index) const
{
    // 0 stands for no entry, the same value that cleared places hold.
    return index >= 0 && index < count ? ids[static_cast<size_t>(index)] : 0;
}

// ---- Rules without a record ----

int32_t GetUpgradeCost(int32_t level)
{
    // The argument is the level being bought, not the one held. 0 here means that no such level is
    // for sale, so callers check the range first, as the upgrade pane does before it shows a
    // price.
    if (level <= 0 || level > CharacterProgress::kMaxUpgradeLevel)
    {
        return 0;
    }
    // Levels 1 to 5 cost 1 each, 6 to 10 cost 4 and the rest 8. Going from 0 to 10 takes 5 + 20 =
    // 25 treasures.
    if (level <= 5)
    {
        return 1;
    }
    return level <= 10 ? 4 : 8;
}

// Slot 0 is for weapons and slot 1 for hats. Everything else, a null item included, reports 2.
int32_t GetEquipSlotOfItem(const EquipmentTemplate* item)
{
    if (item == nullptr)
    {
        return 2;
    }
    if (item->itemType == EquipmentItemType::Weapon)
    {
        return 0;
    }
    return item->itemType == EquipmentItemType::Hat ? 1 : 2;
}

bool CanEquip(int32_t character, const EquipmentTemplate* item, int32_t slot)
{
    if (item == nullptr || !item->FitsClass(character))
    {
        return false;
    }
    if (slot == 0)
    {
        return item->itemType == EquipmentItemType::Weapon;
    }
    if (slot == 1)
    {
        return item->itemType == EquipmentItemType::Hat;
    }
    // Slots other than 0 and 1 take whatever fits the class, weapons and hats too. The slot number
    // isn't checked here; Equip ignores one out of range.
    return true;
}

// ---- The record ----

void CharacterProgress::Reset(int32_t character)
{
    m_upgrades.fill(0);
    m_coins = 0;
    m_treasures = 0;
    m_equipped.fill(0);
    m_seen = IdList();
    m_owned = IdList();
    m_consumables.fill(ConsumableEntry());
    m_consumableCount = 0;
    // Every tier from 2 up starts with the lowest bit set, while entries 0 and 1 start empty.
    m_unlocks.fill(1);
    m_unlocks[0] = 0;
    m_unlocks[1] = 0;
    m_entityId = 0;
    for (auto& row : m_statistics)
    {
        row.fill(0);
    }
    // Has to come last: the fills above would wipe the starting items again.
    ApplyCharacterDefaults(character);
}

void CharacterProgress::ApplyCharacterDefaults(int32_t character)
{
    for (const DefaultItem& row : DefaultEquipmentTable())
    {
        if (row.character != character)
        {
            continue;
        }
        // Ownership comes before Equip, which ignores an id that isn't owned. On a record already
        // in use, this puts the default weapon and helmet back on.
        AddOwned(row.item);
        MarkSeen(row.item);
        if (row.slot != 2)
        {
            Equip(row.slot, row.item);
        }
    }
}

int32_t CharacterProgress::GetLevel() const
{
    // A character without upgrades is level 1. Upgrades of 3, 2 and 1 give level 7.
    return 1 + m_upgrades[0] + m_upgrades[1] + m_upgrades[2];
}

// Compares just upgrades, worn items, owned items and consumables; coins, treasures, unlocks and
// statistics may differ. The lists are compared in order, so the same ids in another order count
// as different.
bool CharacterProgress::SameStatInputs(const CharacterProgress& other) const
{
    // Equal counts are needed before the comparison below, which takes its length from this record
    // and applies it to both.
    if (m_upgrades != other.m_upgrades || m_equipped != other.m_equipped ||
        m_owned.count != other.m_owned.count || m_consumableCount != other.m_consumableCount)
    {
        return false;
    }
    // Only the used part of each list counts: a removal leaves stale entries
    // past the end.
    const auto owned = static_cast<size_t>(std::clamp(m_owned.count, 0, IdList::kCapacity));
    const auto held = static_cast<size_t>(std::clamp(m_consumableCount, 0, kMaxConsumables));
    return std::equal(m_owned.ids.begin(), m_owned.ids.begin() + owned,
                      other.m_owned.ids.begin()) &&
           std::equal(m_consumables.begin(), m_consumables.begin() + held,
                      other.m_consumables.begin());
}

int32_t CharacterProgress::GetUpgradeLevel(int32_t stat) const
{
    return stat >= 0 && stat < kStatCount ? m_upgrades[static_cast<size_t>(stat)] : 0;
}

void CharacterProgress::SetUpgradeLevel(int32_t stat, int32_t level)
{
    if (stat >= 0 && stat < kStatCount)
    {
        // The level is limited to the valid range, whereas an unknown stat is ignored.
        m_upgrades[static_cast<size_t>(stat)] = std::clamp(level, 0, kMaxUpgradeLevel);
    }
}

void CharacterProgress::SetCoins(int32_t value)
{
    // Whatever exceeds the maximum is lost, and a negative value becomes 0.
    m_coins = std::clamp(value, 0, kMaxCoins);
}

void CharacterProgress::SetTreasures(int32_t value)
{
    m_treasures = std::clamp(value, 0, kMaxTreasures);
}

uint32_t CharacterProgress::GetEquipped(int32_t slot) const
{
    return slot >= 0 && slot < kEquipSlots ? m_equipped[static_cast<size_t>(slot)] : 0;
}

void CharacterProgress::Equip(int32_t slot, uint32_t id)
{
    // A bad slot or an id that isn't owned leaves the slot as it was, and the caller gets no sign
    // of it.
    if (slot >= 0 && slot < kEquipSlots && IsOwned(id))
    {
        m_equipped[static_cast<size_t>(slot)] = id;
    }
}

int32_t CharacterProgress::FindConsumableIndex(uint32_t id) const
{
    for (int32_t i = 0; i < m_consumableCount; ++i)
    {
        if (m_consumables[static_cast<size_t>(i)].id == id)
        {
            return i;
        }
    }
    return -1;
}

// A missing id returns 0 and sets index to -1, so index must be tested before it is used.
int32_t CharacterProgress::FindConsumable(uint32_t id, int32_t& index) const
{
    index = FindConsumableIndex(id);
    return index >= 0 ? m_consumables[static_cast<size_t>(index)].count : 0;
}

int32_t CharacterProgress::GetConsumableCount(uint32_t id) const
{
    int32_t index = -1;
    return FindConsumable(id, index);
}

// For an index out of range neither output is written, so callers should give both a value first.
void CharacterProgress::GetConsumableAt(int32_t index, uint32_t& id, int32_t& count) const
{
    if (index >= 0 && index < m_consumableCount)
    {
        id = m_consumables[static_cast<size_t>(index)].id;
        count = m_consumables[static_cast<size_t>(index)].count;
    }
}

// A count of 0 removes the entry, which keeps the used part free of empty places. A new id is
// dropped without notice when the list is full.
void CharacterProgress::SetConsumableCount(uint32_t id, int32_t count)
{
    const int32_t index = FindConsumableIndex(id);
    if (count == 0)
    {
        if (index >= 0)
        {
            // Decremented first, so the count now names the last entry, which moves into the gap.
            // If the removed entry is the last one, it is copied onto itself and then cleared.
            --m_consumableCount;
            m_consumables[static_cast<size_t>(index)] =
                m_consumables[static_cast<size_t>(m_consumableCount)];
            m_consumables[static_cast<size_t>(m_consumableCount)] = ConsumableEntry();
        }
        return;
    }
    if (index >= 0)
    {
        m_consumables[static_cast<size_t>(index)].count = count;
    }
    else if (m_consumableCount < kMaxConsumables)
    {
        m_consumables[static_cast<size_t>(m_consumableCount)] = ConsumableEntry{id, count};
        ++m_consumableCount;
    }
}

// Works out what AddConsumable would store without touching the record. Holding 8, a delta of 5
// with a maximum of 10 gives 10, so true; holding 10, the same call gives false.
bool CharacterProgress::WouldChangeConsumable(uint32_t id, int32_t delta, int32_t maximum) const
{
    const int32_t old = GetConsumableCount(id);
    const int64_t limit = std::min(maximum, kMaxConsumableCount);
    const int64_t wanted = static_cast<int64_t>(old) + delta;
    const int64_t count = std::max<int64_t>(0, std::min(wanted, limit));
    return count != old;
}

bool CharacterProgress::AddConsumable(uint32_t id, int32_t delta, int32_t maximum)
{
    const int32_t old = GetConsumableCount(id);
    const int64_t limit = std::min(maximum, kMaxConsumableCount);
    // Widened before adding, so a large delta can't overflow. A negative delta stops at 0, and
    // that removes the entry.
    const int64_t wanted = static_cast<int64_t>(old) + delta;
    const int32_t count = static_cast<int32_t>(std::max<int64_t>(0, std::min(wanted, limit)));
    SetConsumableCount(id, count);
    // Read back and not taken from the sum, because a full list drops a new id and the count then
    // stays 0.
    return GetConsumableCount(id) != old;
}

void CharacterProgress::EnsureConsumableCount(uint32_t id, int32_t minimum, int32_t maximum)
{
    const int32_t count = GetConsumableCount(id);
    // The maximum is applied last and wins over the minimum. With a minimum of 3 and a maximum of
    // 5, a count of 1 becomes 3 and a count of 7 is lowered to 5.
    SetConsumableCount(id, std::min(std::max(minimum, count), maximum));
}

void CharacterProgress::UseConsumable(uint32_t id, int32_t amount)
{
    const int32_t count = GetConsumableCount(id);
    // Using more than is held stops at 0: 3 held with 5 used leaves 0, and the entry is removed.
    const int64_t left = std::max<int64_t>(0, static_cast<int64_t>(count) - amount);
    if (left != count)
    {
        SetConsumableCount(id, static_cast<int32_t>(left));
    }
}

uint64_t CharacterProgress::GetUnlockMask(int32_t tier) const
{
    // Tiers below 1 read as tier 1 and those above the top as the top tier, so entry 0 is never
    // returned here.
    return m_unlocks[static_cast<size_t>(std::clamp(tier, 1, kMaxTier))];
}

void CharacterProgress::AddUnlocks(uint32_t low, uint32_t high, int32_t tier)
{
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    const uint64_t bits = (static_cast<uint64_t>(high) << 32) | low;
    const int32_t last = std::min(tier, kMaxTier);
    // An unlock at one tier also counts for the tiers below it: tier 3 sets the bits in entries 1,
    // 2 and 3. A tier of 0 or less sets nothing. Bits are only added, so repeating a call does no
    // more.
    for (int32_t t = 1; t <= last; ++t)
    {
        m_unlocks[static_cast<size_t>(t)] |= bits;
    }
}

// Gives the stored mask as it is, entry 0 included, and returns 0 out of range where GetUnlockMask
// would clamp.
uint64_t CharacterProgress::GetUnlockEntry(int32_t entry) const
{
    return entry >= 0 && entry < kTierCount ? m_unlocks[static_cast<size_t>(entry)] : 0;
}

void CharacterProgress::AddStatistic(int32_t index, int32_t amount)
{
    if (index >= 0 && index < kStatisticCount)
    {
        // Each amount goes into all rows at once, so one row can be cleared without disturbing the
        // totals in the others.
        for (auto& row : m_statistics)
        {
            int32_t& value = row[static_cast<size_t>(index)];
            value = SaturatedAdd(value, amount);
        }
    }
}

int32_t CharacterProgress::GetStatistic(int32_t index, int32_t row) const
{
    // kLifetimeRow is itself a valid row, hence the test with > and not >=.
    if (index < 0 || index >= kStatisticCount || row < 0 || row > kLifetimeRow)
    {
        return 0;
    }
    return m_statistics[static_cast<size_t>(row)][static_cast<size_t>(index)];
}

void CharacterProgress::ClearStatistics(int32_t row)
{
    if (row >= 0 && row <= kLifetimeRow)
    {
        m_statistics[static_cast<size_t>(row)].fill(0);
    }
}

// ---- Save form ----

void CharacterProgress::Save(BinaryWriter& writer) const
{
    // The version comes first because Load chooses the layout of everything after it from this
    // byte. A change to the fields below needs a new version and a matching branch in Load.
    writer.WriteByte(static_cast<uint8_t>(kSaveVersion));
    for (int32_t level : m_upgrades)
    {
        writer.WriteByte(static_cast<uint8_t>(level));
    }
    writer.WriteInt32(m_coins);
    writer.WriteInt32(m_treasures);
    // The count is stored with the ids, so a reader with a different number of slots can still
    // step over all of them.
    writer.WriteInt32(kEquipSlots);
    for (uint32_t id : m_equipped)
    {
        WriteRawFilenameId(writer, id);
    }
    WriteIdList(writer, m_owned);
    WriteIdList(writer, m_seen);
    writer.WriteInt32(kTierCount);
    for (uint64_t mask : m_unlocks)
    {
        writer.WriteInt64(static_cast<int64_t>(mask));
    }
    writer.WriteByte(static_cast<uint8_t>(kStatisticCount));
    // Only the lifetime row is saved; the other rows don't survive a save and load.
    for (int32_t value : m_statistics[kLifetimeRow])
    {
        writer.WriteInt32(value);
    }
    writer.WriteByte(static_cast<uint8_t>(m_consumableCount));
    for (int32_t i = 0; i < m_consumableCount; ++i)
    {
        WriteRawFilenameId(writer, m_consumables[static_cast<size_t>(i)].id);
        writer.WriteInt32(m_consumables[static_cast<size_t>(i)].count);
    }
}

bool CharacterProgress::Load(BinaryReader& reader)
{
    const int32_t version = reader.ReadByte();
    if (reader.Failed())
    {
        return Refuse("the record is empty");
    }
    // A version above kSaveVersion is refused too, since this reader doesn't know its layout.
    if (version < kOldestVersion || version > kSaveVersion)
    {
        Log(kLogInfo, kLogGeneral, "Save game is too old. (Version %d)", version);
        return false;
    }
    // Read into a copy: a refused record leaves this one as it was.
    CharacterProgress read = *this;
    for (int32_t& level : read.m_upgrades)
    {
        level = std::min(reader.ReadByte(), kMaxUpgradeLevel);
    }
    // Older records hold no purse. The copy then keeps the coins and treasures this record had
    // before the load, as it does for any field a record leaves out.
    if (version >= 14)
    {
        read.m_coins = std::clamp(reader.ReadInt32(), 0, kMaxCoins);
        read.m_treasures = std::clamp(reader.ReadInt32(), 0, kMaxTreasures);
    }

    // Up to version 12 each equipped item and each statistic carries its own index byte, making 5
    // bytes an entry. Later versions use the position as the index, making 4: three equipped items
    // take 15 bytes or 12.
    const bool slotBytes = version <= 12;
    const int32_t equippedCount = reader.ReadInt32();
    if (reader.Failed() || !Fits(reader, equippedCount, slotBytes ? 5 : 4))
    {
        return Refuse("the equipped count does not fit the record");
    }
    for (int32_t i = 0; i < equippedCount; ++i)
    {
        const int32_t slot = slotBytes ? reader.ReadByte() : i;
        uint32_t id = 0;
        ReadRawFilenameId(id, reader);
        // Stored directly and not through Equip, whose ownership test would look at a list that
        // has not been read yet. Entries for slots out of range are read and dropped.
        if (slot >= 0 && slot < kEquipSlots)
        {
            read.m_equipped[static_cast<size_t>(slot)] = id;
        }
    }

    // The || runs left to right, so the owned list is read before the seen list, as Save writes
    // them.
    if (!ReadIdList(reader, read.m_owned) || !ReadIdList(reader, read.m_seen))
    {
        return Refuse("an item list count does not fit the record");
    }

    // The unlocks grew over the versions: one 32-bit mask up to 14, one 64-bit mask in 15, and a
    // counted list of 64-bit masks from 16 on. The single masks fill entry 1 and leave the other
    // entries as the copy had them.
    if (version <= 14)
    {
        read.m_unlocks[1] = reader.ReadUInt32();
    }
    else if (version == 15)
    {
        // Readers look from entry 1 on; entry 0 would hide the progress.
        read.m_unlocks[1] = static_cast<uint64_t>(reader.ReadInt64());
    }
    else
    {
        const int32_t maskCount = reader.ReadInt32();
        if (reader.Failed() || !Fits(reader, maskCount, 8))
        {
            return Refuse("the unlock mask count does not fit the record");
        }
        for (int32_t i = 0; i < maskCount; ++i)
        {
            const uint64_t mask = static_cast<uint64_t>(reader.ReadInt64());
            // Masks beyond kTierCount are read and dropped, to keep the reader in step with the
            // statistics that follow.
            if (i < kTierCount)
            {
                read.m_unlocks[static_cast<size_t>(i)] = mask;
            }
        }
    }

    const int32_t statisticCount = reader.ReadByte();
    if (reader.Failed() || !Fits(reader, statisticCount, slotBytes ? 5 : 4))
    {
        return Refuse("the statistics count does not fit the record");
    }
    for (int32_t i = 0; i < statisticCount; ++i)
    {
        const int32_t index = slotBytes ? reader.ReadByte() : i;
        const int32_t value = reader.ReadInt32();
        if (index >= 0 && index < kStatisticCount)
        {
            // Counts only grow from 0; a damaged save's value must not wrap
            // when play adds to it.
            read.m_statistics[kLifetimeRow][static_cast<size_t>(index)] = std::max(value, 0);
        }
    }

    const int32_t consumableCount = reader.ReadByte();
    // Each entry takes 8 bytes, 4 for the id and 4 for the count.
    if (reader.Failed() || !Fits(reader, consumableCount, 8))
    {
        return Refuse("the consumable count does not fit the record");
    }
    read.m_consumables.fill(ConsumableEntry());
    read.m_consumableCount = 0;
    for (int32_t i = 0; i < consumableCount; ++i)
    {
        uint32_t id = 0;
        ReadRawFilenameId(id, reader);
        const int32_t count = reader.ReadInt32();
        // Entries with id 0 are skipped and the next one takes their place, so the used part has
        // no gaps. That is why the list has its own counter instead of using i.
        if (id != 0 && read.m_consumableCount < kMaxConsumables)
        {
            read.m_consumables[static_cast<size_t>(read.m_consumableCount++)] =
                ConsumableEntry{id, count};
        }
    }

    if (version >= 12 && version <= 16)
    {
        // A section of older saves that nothing uses any more.
        reader.ReadByte();
        // This section has one entry for each equipped item, so the count read earlier is used
        // again. With 3 items, version 12 takes 1 + 3 * 5 = 16 bytes and versions 13 to 16 take 1
        // + 3 * 4 = 13. Reading them leaves the reader at the end of the record.
        for (int32_t i = 0; i < equippedCount && !reader.Failed(); ++i)
        {
            if (version == 12)
            {
                reader.ReadByte();
            }
            reader.ReadInt32();
        }
    }

    // Catches a short read in any field that had no check of its own. It must stay ahead of the
    // assignment below, which replaces the whole record.
    if (reader.Failed())
    {
        return Refuse("the record ends early");
    }
    *this = read;
    return true;
}

void CharacterProgress::SaveToBuffer(std::vector<uint8_t>& out) const
{
    MemoryStream stream(kSaveBufferCapacity);
    BinaryWriter writer(stream);
    Save(writer);
    const int32_t length = stream.GetLength();
    // Only the bytes written are copied, not the stream's full capacity. Earlier contents of the
    // vector are replaced.
    out.assign(stream.GetBuffer(), stream.GetBuffer() + length);
}

bool CharacterProgress::LoadFromBuffer(const std::vector<uint8_t>& bytes)
{
    // A single byte could hold no more than the version, so such a buffer is turned down without a
    // log line.
    if (bytes.size() <= 1)
    {
        return false;
    }
    // The stream's length is an int32, so the size is capped before the cast to keep it from
    // turning negative.
    const int32_t size =
        static_cast<int32_t>(std::min<size_t>(bytes.size(), static_cast<size_t>(INT32_MAX)));
    MemoryStream stream(bytes.data(), size);
    BinaryReader reader(stream);
    return Load(reader);
}

// ---- Network form ----

void CharacterProgress::WriteNet(BitStreamWriter& writer) const
{
    for (int32_t level : m_upgrades)
    {
        writer.WriteUInt(static_cast<uint32_t>(level), kUpgradeBits);
    }
    writer.WriteUInt(static_cast<uint32_t>(m_coins), kCoinBits);
    writer.WriteUInt(static_cast<uint32_t>(m_treasures), kTreasureBits);
    // Only the weapon and hat slots travel; ReadNet leaves any other slot as it was.
    WriteUInt32(writer, m_equipped[0]);
    WriteUInt32(writer, m_equipped[1]);
    writer.WriteUInt(static_cast<uint32_t>(m_consumableCount), kConsumableCountBits);
    for (int32_t i = 0; i < m_consumableCount; ++i)
    {
        WriteUInt32(writer, m_consumables[static_cast<size_t>(i)].id);
        writer.WriteUInt(static_cast<uint32_t>(m_consumables[static_cast<size_t>(i)].count),
                         kConsumableAmountBits);
    }
    WriteEntityId(writer, m_entityId);
}

bool CharacterProgress::ReadNet(BitStreamReader& reader)
{
    // Starting from a copy keeps the fields that are not sent, and lets a broken message be
    // dropped without a trace.
    CharacterProgress read = *this;
    for (int32_t& level : read.m_upgrades)
    {
        // The field is wider than the range it carries: 5 bits can hold 31, so the level is capped
        // after reading.
        level = std::min(static_cast<int32_t>(reader.ReadUInt32(kUpgradeBits)), kMaxUpgradeLevel);
    }
    read.m_coins = std::min(static_cast<int32_t>(reader.ReadUInt32(kCoinBits)), kMaxCoins);
    read.m_treasures =
        std::min(static_cast<int32_t>(reader.ReadUInt32(kTreasureBits)), kMaxTreasures);
    read.m_equipped[0] = ReadUInt32(reader);
    read.m_equipped[1] = ReadUInt32(reader);
    const int32_t count = static_cast<int32_t>(reader.ReadUInt32(kConsumableCountBits));
    read.m_consumables.fill(ConsumableEntry());
    // The 8-bit count can reach 255. Entries past kMaxConsumables are still read, because the
    // entity id comes right after them in the bit stream. The loop ends early once the reader has
    // failed.
    for (int32_t i = 0; i < count && !reader.Failed(); ++i)
    {
        const uint32_t id = ReadUInt32(reader);
        const int32_t amount = static_cast<int32_t>(reader.ReadUInt32(kConsumableAmountBits));
        if (i < kMaxConsumables)
        {
            read.m_consumables[static_cast<size_t>(i)] = ConsumableEntry{id, amount};
        }
    }
    // Every entry is stored at its own position, id 0 included, so the capped count matches the
    // places filled.
    read.m_consumableCount = std::min(count, kMaxConsumables);
    read.m_entityId = ReadEntityId(reader);
    // One check at the end covers all the reads above, since nothing has reached this record yet.
    if (reader.Failed())
    {
        return false;
    }
    *this = read;
    return true;
}
