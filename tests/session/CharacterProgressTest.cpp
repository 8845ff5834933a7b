/*
 * Exercises a player's progress record: its reset state, the limits on its setters, its versioned
 * save form and its compact network form. Save tests describe a file as a plain
 * CharacterProgressRecord, turn it into bytes with BuildCharacterProgressFile and hand those to
 * LoadFromBuffer, so old versions and damaged counts can be made without the class's own writer.
 * Network tests go through the NetBytes and ReadNet helpers, or write the bits by hand. Refusal
 * tests copy the record before the read and compare afterwards, because a failed read must leave
 * nothing half applied. Each test builds its own records, so their order does not matter.
 */
#include "session/players/CharacterProgress.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/ConsoleFileSystem.h"
#include "core/MemoryStream.h"
#include "formats/CharacterProgressWriter.h"
#include "game/objects/EquipmentTemplate.h"
#include "support/LogCapture.h"

namespace
{

using formats::BuildCharacterProgressFile;
using formats::CharacterProgressRecord;
using Statistic = CharacterProgress::Statistic;

// These two ids are the starting outfit: a reset record owns them, has seen them and wears them in
// slots 0 and 1. They are derived from the paths, so the tests hold no hard-coded id.
const uint32_t kWeapon =
    FilenameIdOf("DATA:EQUIPMENT\\WEAPONS\\UNIVERSAL_WEAPON_DEFAULT.EQUIPMENT");
const uint32_t kHelmet = FilenameIdOf("DATA:EQUIPMENT\\HATS\\UNIVERSAL_HELM_DEFAULT.EQUIPMENT");

// A record in the network form.
std::vector<uint8_t> NetBytes(const CharacterProgress& record, int32_t* bits = nullptr)
{
    MemoryStream stream(64);
    {
        // The inner scope destroys the writer before the stream is measured and copied, so
        // anything it still does on destruction is already in the bytes. The bit count is taken
        // from whole bytes and is therefore a multiple of 8.
        BitStreamWriter writer(stream);
        record.WriteNet(writer);
    }
    if (bits != nullptr)
    {
        *bits = stream.GetLength() * 8;
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
}

bool ReadNet(CharacterProgress& record, const std::vector<uint8_t>& bytes)
{
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BitStreamReader reader(stream);
    return record.ReadNet(reader);
}

// Every field of the save form set to something other than the defaults.
CharacterProgress RichRecord()
{
    CharacterProgress record(CharacterClass::Bow);
    record.SetUpgradeLevel(0, 15);
    record.SetUpgradeLevel(1, 3);
    record.SetUpgradeLevel(2, 7);
    record.SetCoins(4321);
    record.SetTreasures(42);
    for (uint32_t id = 1000; id < 1010; ++id)
    {
        // Ownership has to come before the Equip call below, since Equip ignores an id the record
        // does not own.
        record.AddOwned(id);
        record.MarkSeen(id + 100);
    }
    record.Equip(0, 1003);
    for (uint32_t id = 1; id <= 16; ++id)
    {
        // Sixteen different ids fill the consumable table exactly; a seventeenth would be ignored
        // and weaken the round trip.
        record.SetConsumableCount(id * 11, static_cast<int32_t>(id));
    }
    record.AddUnlocks(0x12345678u, 0x9ABCDEF0u, 3);
    record.AddStatistic(Statistic::Kills, 77);
    record.AddStatistic(Statistic::StepsPlayed, 6000);
    // AddStatistic counts in both the current and the lifetime row, but only the lifetime row is
    // saved. Emptying the current row leaves kills at 77 for life and gives a record that a load
    // can reproduce in full.
    record.ClearStatistics(CharacterProgress::kCurrentRow);
    return record;
}

TEST(CharacterProgressTest, AResetRecordWearsTheUniversalWeaponAndHelmet)
{
    // The four playable classes start alike. Unlock entries 0 and 1 begin empty while 2 to 15
    // begin at 1, a default that later shows which entries a load left alone.
    for (int32_t character : {0, 1, 2, 3})
    {
        CharacterProgress record(character);
        EXPECT_EQ(record.GetOwned().count, 2);
        EXPECT_EQ(record.GetSeen().count, 2);
        EXPECT_TRUE(record.IsOwned(kWeapon) && record.IsOwned(kHelmet));
        EXPECT_TRUE(record.IsSeen(kWeapon) && record.IsSeen(kHelmet));
        EXPECT_EQ(record.GetEquipped(0), kWeapon);
        EXPECT_EQ(record.GetEquipped(1), kHelmet);
        EXPECT_EQ(record.GetLevel(), 1);
        EXPECT_EQ(record.GetUnlockEntry(0), 0u);
        EXPECT_EQ(record.GetUnlockEntry(1), 0u);
        for (int32_t entry = 2; entry < 16; ++entry)
        {
            EXPECT_EQ(record.GetUnlockEntry(entry), 1u);
        }
    }
    // Class None gets no outfit, so it serves as a truly empty record; the network test relies on
    // this to show that equipment came from the stream.
    CharacterProgress none(CharacterClass::None);
    EXPECT_EQ(none.GetOwned().count, 0);
    EXPECT_EQ(none.GetEquipped(0), 0u);
    EXPECT_EQ(GetPlayerEntityFile(2),
              FilenameIdOf("DATA:Entities\\Players\\Rundak01_Hammer.Entity"));
    // An index outside the known classes gives id 0 on either side of the range instead of reading
    // past a table.
    EXPECT_EQ(GetPlayerEntityFile(7), 0u);
    EXPECT_EQ(GetPlayerEntityFile(-1), 0u);
}

TEST(CharacterProgressTest, SaveAndLoadGiveTheSameRecordBackExceptWhatIsNotSaved)
{
    const CharacterProgress original = RichRecord();
    std::vector<uint8_t> bytes;
    original.SaveToBuffer(bytes);
    EXPECT_EQ(bytes[0], 17);
    // The target starts as another class with its own entity id and current-row kills. The load
    // must replace what the file holds, lifetime kills going from 5 to 77, and leave the entity id
    // and the current row as they were.
    CharacterProgress loaded(CharacterClass::Shield);
    loaded.SetEntityId(99);
    loaded.AddStatistic(Statistic::Kills, 5);
    ASSERT_TRUE(loaded.LoadFromBuffer(bytes));
    EXPECT_EQ(loaded.GetEntityId(), 99);
    EXPECT_EQ(loaded.GetStatistic(Statistic::Kills, CharacterProgress::kCurrentRow), 5);
    // The two unsaved values are set back to what the original holds, so that the comparison of
    // whole records judges only what went through the file.
    loaded.SetEntityId(0);
    loaded.ClearStatistics(CharacterProgress::kCurrentRow);
    EXPECT_EQ(loaded, original);
    EXPECT_EQ(loaded.GetStatistic(Statistic::Kills, CharacterProgress::kLifetimeRow), 77);
}

// The same progress in every version the reader takes.
CharacterProgressRecord RecordOfVersion(uint8_t version)
{
    // Several values are out of range on purpose: upgrade 20 must load as 15, coins 12000 as 9999
    // and treasures -4 as 0. Slot 5, statistic 7 and consumable id 0 are entries the reader has to
    // pass over without storing them where the format names them. The three unlock fields hold
    // different values, so a test can tell which one a version used.
    CharacterProgressRecord record;
    record.version = version;
    record.upgrades = {2, 20, 5};
    record.coins = 12000;
    record.treasures = -4;
    // The pairs are slot and id, listed out of slot order. Read by slot, slot 0 gets 600; read by
    // position, it gets 700. That difference tells the two layouts apart.
    record.equipped = {{1, 700}, {0, 600}, {5, 800}};
    record.owned = {600, 700, 800};
    record.seen = {600};
    record.unlockBits = 0xF0F0u;
    record.unlockMask = 0x1122334455667788ull;
    record.unlockMasks = {9, 10, 11};
    record.statistics = {{1, 10}, {5, 50}, {7, 70}};
    record.consumables = {{33, 3}, {0, 9}, {44, 4}};
    record.droppedByte = 1;
    record.droppedValues = {1, 2, 3};
    return record;
}

TEST(CharacterProgressTest, EveryVersionFromElevenToSeventeenLoads)
{
    for (uint8_t version = 11; version <= 17; ++version)
    {
        SCOPED_TRACE(static_cast<int>(version));
        CharacterProgress record(CharacterClass::Shield);
        // Values no version of the file contains, so a kept value cannot be mistaken for a loaded
        // or a default one.
        record.SetCoins(55);
        record.SetTreasures(5);
        ASSERT_TRUE(record.LoadFromBuffer(BuildCharacterProgressFile(RecordOfVersion(version))));
        EXPECT_EQ(record.GetUpgradeLevel(0), 2);
        EXPECT_EQ(record.GetUpgradeLevel(1), 15);
        EXPECT_EQ(record.GetUpgradeLevel(2), 5);
        // Coins and treasures from version 14 on, clamped; before, kept.
        EXPECT_EQ(record.GetCoins(), version >= 14 ? 9999 : 55);
        EXPECT_EQ(record.GetTreasures(), version >= 14 ? 0 : 5);
        // Versions 11 and 12 name the slot; later ones place by position.
        if (version <= 12)
        {
            EXPECT_EQ(record.GetEquipped(0), 600u);
            EXPECT_EQ(record.GetEquipped(1), 700u);
        }
        else
        {
            EXPECT_EQ(record.GetEquipped(0), 700u);
            EXPECT_EQ(record.GetEquipped(1), 600u);
        }
        EXPECT_EQ(record.GetOwned().count, 3);
        EXPECT_TRUE(record.IsOwned(800));
        EXPECT_EQ(record.GetSeen().count, 1);
        if (version <= 14)
        {
            // Up to version 14 the file has one small set of unlock bits, which lands in entry 1,
            // the first entry that GetUnlockMask can return.
            EXPECT_EQ(record.GetUnlockMask(1), 0xF0F0u);
        }
        else if (version == 15)
        {
            // Where readers look: entry 0 is never read.
            EXPECT_EQ(record.GetUnlockMask(1), 0x1122334455667788ull);
            EXPECT_EQ(record.GetUnlockEntry(0), 0u);
        }
        else
        {
            EXPECT_EQ(record.GetUnlockEntry(0), 9u);
            EXPECT_EQ(record.GetUnlockMask(1), 10u);
            EXPECT_EQ(record.GetUnlockMask(2), 11u);
            // The file lists three masks, for entries 0 to 2. Entry 3 keeps its reset value of 1,
            // so a short list does not clear the rest.
            EXPECT_EQ(record.GetUnlockMask(3), 1u);
        }
        const int32_t lifetime = CharacterProgress::kLifetimeRow;
        if (version <= 12)
        {
            // The older layout names the statistic, so 10 goes to index 1 and 50 to index 5, while
            // index 7 is beyond the last one. Later versions ignore the first number of the pair
            // and count 0, 1, 2.
            EXPECT_EQ(record.GetStatistic(1, lifetime), 10);
            EXPECT_EQ(record.GetStatistic(5, lifetime), 50);
        }
        else
        {
            EXPECT_EQ(record.GetStatistic(0, lifetime), 10);
            EXPECT_EQ(record.GetStatistic(1, lifetime), 50);
            EXPECT_EQ(record.GetStatistic(2, lifetime), 70);
        }
        // Read last: a misread anywhere before would show here.
        EXPECT_EQ(record.GetConsumableTypeCount(), 2);
        EXPECT_EQ(record.GetConsumableCount(33), 3);
        EXPECT_EQ(record.GetConsumableCount(44), 4);
    }
}

TEST(CharacterProgressTest, UnsupportedVersionsAreRefusedWithTheirNumber)
{
    fjtest::LogCapture log(1);
    // These are the nearest versions on either side of the accepted range of 11 to 17. The message
    // says "too old" for 18 as well, so the number in it is what identifies the file.
    for (uint8_t version : {10, 18})
    {
        CharacterProgressRecord file = RecordOfVersion(17);
        file.version = version;
        CharacterProgress record(CharacterClass::Axe);
        const CharacterProgress before = record;
        EXPECT_FALSE(record.LoadFromBuffer(BuildCharacterProgressFile(file)));
        EXPECT_EQ(record, before);
        EXPECT_NE(
            log.Text().find("Save game is too old. (Version " + std::to_string(version) + ")"),
            std::string::npos);
    }
    log.Clear();
    CharacterProgress record;
    EXPECT_FALSE(record.LoadFromBuffer({}));
    // The braces make a vector of one byte with the value 17, not 17 bytes. The version is
    // accepted and the data then ends, which is a refusal without a log line, as for an empty
    // buffer.
    EXPECT_FALSE(record.LoadFromBuffer({17}));
    EXPECT_EQ(log.Text(), "");
}

TEST(CharacterProgressTest, ARecordThatEndsAnywhereEarlyIsRefusedWhole)
{
    for (uint8_t version : {11, 12, 14, 15, 16, 17})
    {
        const std::vector<uint8_t> whole = BuildCharacterProgressFile(RecordOfVersion(version));
        // Lengths 0 and 1 are covered by the previous test. Stopping one byte short of the whole
        // shows that the reader needs the last byte too, so no field may be treated as optional at
        // the end.
        for (size_t size = 2; size < whole.size(); ++size)
        {
            CharacterProgress record(CharacterClass::Hammer);
            record.SetCoins(31);
            const CharacterProgress before = record;
            const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(size));
            // The cast to int matters for the message: a uint8_t would be streamed as a character.
            EXPECT_FALSE(record.LoadFromBuffer(cut)) << int(version) << " cut at " << size;
            EXPECT_EQ(record, before) << int(version) << " cut at " << size;
        }
    }
}

TEST(CharacterProgressTest, CountsThatCannotFitTheRecordAreRefused)
{
    struct Case
    {
        const char* what;
        // A lambda without captures converts to a plain function pointer, which is enough here as
        // each case changes only the record passed in.
        void (*damage)(CharacterProgressRecord&);
    };
    // Each case changes the declared count and leaves the list itself alone, so the count
    // disagrees with the data. The large values also probe the arithmetic: 1 << 30 four-byte ids,
    // or 1 << 29 eight-byte masks, come to 2^32 bytes, which wraps to 0 in 32 bits and would slip
    // past a size check done in that width.
    const Case cases[] = {
        {"negative owned count", [](CharacterProgressRecord& r) { r.declaredOwnedCount = -1; }},
        {"negative seen count", [](CharacterProgressRecord& r) { r.declaredSeenCount = -5; }},
        {"huge owned count", [](CharacterProgressRecord& r) { r.declaredOwnedCount = 1 << 30; }},
        {"negative equipped count",
         [](CharacterProgressRecord& r) { r.declaredEquippedCount = -2; }},
        {"huge equipped count",
         [](CharacterProgressRecord& r) { r.declaredEquippedCount = 0x7FFFFFFF; }},
        {"statistics past the end",
         [](CharacterProgressRecord& r) { r.declaredStatisticCount = 200; }},
        {"negative mask count", [](CharacterProgressRecord& r) { r.declaredUnlockCount = -1; }},
        {"huge mask count", [](CharacterProgressRecord& r) { r.declaredUnlockCount = 1 << 29; }},
        {"consumables past the end",
         [](CharacterProgressRecord& r) { r.declaredConsumableCount = 255; }},
    };
    for (const Case& c : cases)
    {
        CharacterProgressRecord file = RecordOfVersion(17);
        c.damage(file);
        CharacterProgress record(CharacterClass::Bow);
        const CharacterProgress before = record;
        EXPECT_FALSE(record.LoadFromBuffer(BuildCharacterProgressFile(file))) << c.what;
        EXPECT_EQ(record, before) << c.what;
    }
}

// A count above the record's capacity is accepted when the data is really there. The surplus has
// to be read and dropped, not left in the stream, or the fields after it would be read from the
// wrong place.
TEST(CharacterProgressTest, LongListsKeepTheirFirstEntriesAndReadOnInStep)
{
    CharacterProgressRecord file = RecordOfVersion(17);
    file.owned.clear();
    for (uint32_t id = 1; id <= 300; ++id)
    {
        file.owned.push_back(id);
    }
    file.unlockMasks.clear();
    for (uint64_t mask = 100; mask < 120; ++mask)
    {
        file.unlockMasks.push_back(mask);
    }
    file.consumables.clear();
    for (uint32_t id = 1; id <= 20; ++id)
    {
        file.consumables.push_back({id, 1});
    }
    CharacterProgress record;
    ASSERT_TRUE(record.LoadFromBuffer(BuildCharacterProgressFile(file)));
    EXPECT_EQ(record.GetOwned().count, 256);
    // Ids start at 1, so the last of the 256 places holds id 256, and 257 is the first one
    // dropped.
    EXPECT_EQ(record.GetOwned().Get(255), 256u);
    EXPECT_FALSE(record.IsOwned(257));
    EXPECT_EQ(record.GetSeen().count, 1);
    // Masks run from 100, so entry 15 holds 115 and the last four of the twenty are dropped. The
    // correct seen count and statistics around it show that the reader kept its place after each
    // long list.
    EXPECT_EQ(record.GetUnlockEntry(15), 115u);
    EXPECT_EQ(record.GetStatistic(2, CharacterProgress::kLifetimeRow), 70);
    EXPECT_EQ(record.GetConsumableTypeCount(), 16);
    EXPECT_EQ(record.GetConsumableCount(16), 1);
    EXPECT_EQ(record.GetConsumableCount(17), 0);
}

TEST(CharacterProgressTest, ConsumableCountsStayWithinTheirLimits)
{
    CharacterProgress record;
    record.SetConsumableCount(7, 125);
    // The count is held to the lower of the caller's limit and 127: 125 + 5 is 130, within 200 but
    // stored as 127. The return value says whether anything changed, so the same call made again
    // gives false. 127 is also the largest count that fits the seven bits of the network form.
    EXPECT_TRUE(record.AddConsumable(7, 5, 200));
    EXPECT_EQ(record.GetConsumableCount(7), 127);
    EXPECT_FALSE(record.AddConsumable(7, 5, 200));
    EXPECT_FALSE(record.WouldChangeConsumable(7, 1, 127));
    EXPECT_TRUE(record.WouldChangeConsumable(7, -1, 127));
    // A result of zero or less removes the entry instead of storing it, so a held id has a
    // positive count and the lookup gives -1 afterwards.
    EXPECT_TRUE(record.AddConsumable(7, -500, 10));
    EXPECT_EQ(record.FindConsumableIndex(7), -1);
    // Using an id that is not held must not create an entry for it.
    record.UseConsumable(8, 3);
    EXPECT_EQ(record.GetConsumableTypeCount(), 0);
    // The second argument is a floor and the third a ceiling: 0 is raised to 2 here, and the next
    // call, with a ceiling of 1, lowers 2 to 1.
    record.EnsureConsumableCount(8, 2, 5);
    EXPECT_EQ(record.GetConsumableCount(8), 2);
    record.EnsureConsumableCount(8, 0, 1);
    EXPECT_EQ(record.GetConsumableCount(8), 1);
    record.UseConsumable(8, 4);
    EXPECT_EQ(record.GetConsumableCount(8), 0);

    // Sixteen held: a 17th id is ignored; removing one moves the last in.
    for (uint32_t id = 1; id <= 17; ++id)
    {
        record.SetConsumableCount(id, 1);
    }
    EXPECT_EQ(record.GetConsumableTypeCount(), 16);
    EXPECT_EQ(record.GetConsumableCount(17), 0);
    // The table was empty before the loop, so id 3 sits at index 2. Removing it moves id 16 from
    // index 15 into the gap; an index kept across a removal may therefore point at another item or
    // past the end.
    record.SetConsumableCount(3, 0);
    EXPECT_EQ(record.GetConsumableTypeCount(), 15);
    uint32_t id = 0;
    int32_t count = -1;
    record.GetConsumableAt(2, id, count);
    EXPECT_EQ(id, 16u);
    // Index 15 is now one past the last entry, and the call leaves id as it was, so 16 here is the
    // result of the previous call. A caller has to check the index against the type count.
    record.GetConsumableAt(15, id, count);
    EXPECT_EQ(id, 16u);
    int32_t index = 0;
    EXPECT_EQ(record.FindConsumable(16, index), 1);
    EXPECT_EQ(index, 2);
}

TEST(CharacterProgressTest, UnlocksStatisticsUpgradesAndEquipmentKeepTheirRanges)
{
    CharacterProgress record;
    // The first two arguments are the low and high halves of a 64-bit mask: 2 << 32 | 1 is
    // 0x200000001. The third, 20, is more than there are entries, yet only 1 to 15 are reached and
    // entry 0 stays empty. The bits are tested with an AND because the entries may hold others
    // already.
    record.AddUnlocks(1, 2, 20);
    for (int32_t entry = 1; entry <= 15; ++entry)
    {
        EXPECT_EQ(record.GetUnlockEntry(entry) & 0x200000001ull, 0x200000001ull) << entry;
    }
    EXPECT_EQ(record.GetUnlockEntry(0), 0u);
    CharacterProgress none;
    // A third argument of 0 reaches no entry, so entry 1 keeps its empty start.
    none.AddUnlocks(1, 0, 0);
    EXPECT_EQ(none.GetUnlockMask(1), 0u);
    // GetUnlockMask pulls its index into 1 to 15, so it never returns entry 0; only GetUnlockEntry
    // shows that one.
    EXPECT_EQ(none.GetUnlockMask(-4), none.GetUnlockMask(1));
    EXPECT_EQ(none.GetUnlockMask(99), none.GetUnlockMask(15));

    record.AddStatistic(Statistic::Defeats, 2);
    // Statistics run from 0 to 5. An index or row outside the table is ignored when adding or
    // clearing and reads as 0.
    record.AddStatistic(6, 100);
    record.AddStatistic(-1, 100);
    EXPECT_EQ(record.GetStatistic(Statistic::Defeats, 0), 2);
    EXPECT_EQ(record.GetStatistic(Statistic::Defeats, 1), 2);
    EXPECT_EQ(record.GetStatistic(6, 1), 0);
    EXPECT_EQ(record.GetStatistic(0, 2), 0);
    EXPECT_EQ(record.GetStatistic(-1, 0), 0);
    record.ClearStatistics(0);
    record.ClearStatistics(5);
    EXPECT_EQ(record.GetStatistic(Statistic::Defeats, 0), 0);
    EXPECT_EQ(record.GetStatistic(Statistic::Defeats, 1), 2);

    record.SetUpgradeLevel(1, 40);
    record.SetUpgradeLevel(2, -3);
    record.SetUpgradeLevel(3, 9);
    EXPECT_EQ(record.GetUpgradeLevel(1), 15);
    EXPECT_EQ(record.GetUpgradeLevel(2), 0);
    EXPECT_EQ(record.GetUpgradeLevel(3), 0);
    // Only upgrade 1 is above zero, so the level is the starting 1 plus 15. The write to upgrade 3
    // adds nothing, as the valid indices are 0 to 2.
    EXPECT_EQ(record.GetLevel(), 16);
    record.SetCoins(-1);
    record.SetTreasures(1000);
    EXPECT_EQ(record.GetCoins(), 0);
    EXPECT_EQ(record.GetTreasures(), 99);

    // Slot 0 refuses an id that is not owned and keeps its weapon; the same call succeeds below
    // once the id has been added. Slot 2 stays empty even for an owned item.
    record.Equip(0, 12345);
    record.Equip(2, kWeapon);
    EXPECT_EQ(record.GetEquipped(0), kWeapon);
    EXPECT_EQ(record.GetEquipped(2), 0u);
    record.AddOwned(12345);
    record.Equip(0, 12345);
    EXPECT_EQ(record.GetEquipped(0), 12345u);
}

TEST(CharacterProgressTest, LifetimeCountsFromASaveAtTheLimitStayInRangeAsPlayAddsToThem)
{
    // An edited save: kills at the int32 limit, coins collected below 0.
    CharacterProgressRecord file;
    // The values are placed by position, so the zeros in front have no effect: index 1 is kills, 2
    // coins collected and 3 treasures collected. A negative lifetime count is raised to 0 on
    // loading.
    file.statistics = {{0, 0}, {0, INT32_MAX}, {0, INT32_MIN}, {0, 5}};
    CharacterProgress record;
    ASSERT_TRUE(record.LoadFromBuffer(BuildCharacterProgressFile(file)));
    EXPECT_EQ(record.GetStatistic(Statistic::Kills, 1), INT32_MAX);
    EXPECT_EQ(record.GetStatistic(Statistic::CoinsCollected, 1), 0);
    EXPECT_EQ(record.GetStatistic(Statistic::TreasuresCollected, 1), 5);
    record.AddStatistic(Statistic::Kills, 1);
    // Both rows must saturate, by different routes: the lifetime row is already at the limit,
    // while the current row holds 1 and would overflow on 1 + INT32_MAX, which is undefined for
    // signed integers.
    record.AddStatistic(Statistic::Kills, INT32_MAX);
    EXPECT_EQ(record.GetStatistic(Statistic::Kills, 1), INT32_MAX);
    EXPECT_EQ(record.GetStatistic(Statistic::Kills, 0), INT32_MAX);
    // AddStatistic does not stop at zero as loading does. The lifetime row goes from 0 to
    // INT32_MIN, and the further -1 must leave it there instead of wrapping to a large positive
    // number.
    record.AddStatistic(Statistic::CoinsCollected, INT32_MIN);
    record.AddStatistic(Statistic::CoinsCollected, -1);
    EXPECT_EQ(record.GetStatistic(Statistic::CoinsCollected, 1), INT32_MIN);
}

TEST(CharacterProgressTest, UpgradeCostsAndEquipmentRules)
{
    int32_t total = 0;
    for (int32_t level = 0; level <= 15; ++level)
    {
        total += GetUpgradeCost(level);
    }
    // The sum checks the levels not tested one by one: five at 1, five at 4 and five at 8 make 5 +
    // 20 + 40 = 65. Level 0 and levels above 15 cost nothing, so a cost of 0 does not mean that an
    // upgrade is available.
    EXPECT_EQ(total, 65);
    EXPECT_EQ(GetUpgradeCost(0), 0);
    EXPECT_EQ(GetUpgradeCost(5), 1);
    EXPECT_EQ(GetUpgradeCost(6), 4);
    EXPECT_EQ(GetUpgradeCost(11), 8);
    EXPECT_EQ(GetUpgradeCost(16), 0);

    EquipmentTemplate weapon;
    weapon.itemType = EquipmentItemType::Weapon;
    weapon.characterClass = 2;
    EquipmentTemplate hat;
    hat.itemType = EquipmentItemType::Hat;
    EquipmentTemplate flask;
    flask.itemType = 24;
    EXPECT_EQ(GetEquipSlotOfItem(&weapon), 0);
    EXPECT_EQ(GetEquipSlotOfItem(&hat), 1);
    EXPECT_EQ(GetEquipSlotOfItem(&flask), 2);
    // No item gives slot 2, the same answer as for a flask. CanEquip therefore needs its own test
    // for null, since comparing slots alone would let a null item into slot 2.
    EXPECT_EQ(GetEquipSlotOfItem(nullptr), 2);
    EXPECT_TRUE(CanEquip(2, &weapon, 0));
    // A weapon needs both its own class and slot 0; the next line keeps the class right and
    // changes only the slot.
    EXPECT_FALSE(CanEquip(1, &weapon, 0));
    EXPECT_FALSE(CanEquip(2, &weapon, 1));
    EXPECT_TRUE(CanEquip(0, &hat, 1));
    EXPECT_TRUE(CanEquip(3, &flask, 2));
    EXPECT_FALSE(CanEquip(3, nullptr, 2));
}

TEST(CharacterProgressTest, TheNetworkFormCarriesWhatPeersNeedInFewBits)
{
    CharacterProgress record;
    record.SetUpgradeLevel(0, 15);
    record.SetCoins(9999);
    record.SetTreasures(99);
    record.SetEntityId(0xBEEF);
    int32_t bits = 0;
    NetBytes(record, &bits);
    // 124 bits, padded to whole bytes.
    EXPECT_EQ(bits, 128);

    for (uint32_t id = 1; id <= 16; ++id)
    {
        record.SetConsumableCount(id * 1000, static_cast<int32_t>(id + 100));
    }
    // The receiver starts with nothing equipped and does not own the universal weapon. It still
    // ends up wearing it, so the network form sets equipment without the ownership rule that Equip
    // applies.
    CharacterProgress received(CharacterClass::None);
    received.AddOwned(5);
    ASSERT_TRUE(ReadNet(received, NetBytes(record)));
    EXPECT_EQ(received.GetConsumableTypeCount(), 16);
    EXPECT_EQ(received.GetConsumableCount(16000), 116);
    EXPECT_EQ(received.GetEntityId(), 0xBEEF);
    EXPECT_EQ(received.GetEquipped(0), kWeapon);
    EXPECT_EQ(received.GetUpgradeLevel(0), 15);
    EXPECT_EQ(received.GetCoins(), 9999);
    // What the form does not carry stays.
    EXPECT_TRUE(received.IsOwned(5));
}

TEST(CharacterProgressTest, ReadingTheNetworkFormClampsAndRefusesAShortStream)
{
    // Written by hand because the setters would clamp these values before WriteNet could send
    // them. The order and widths must match ReadNet exactly; a change to the network form has to
    // be repeated here.
    MemoryStream stream(64);
    {
        BitStreamWriter writer(stream);
        for (int i = 0; i < 3; ++i)
        {
            // Each number is the largest its field can hold: 31 in 5 bits, 16383 in 14 and 127 in
            // 7. They must come out as 15, 9999 and 99.
            writer.WriteUInt(31, 5);
        }
        writer.WriteUInt(16383, 14);
        writer.WriteUInt(127, 7);
        writer.WriteUInt(1, 32);
        writer.WriteUInt(2, 32);
        writer.WriteUInt(20, 8);
        for (uint32_t i = 1; i <= 20; ++i)
        {
            writer.WriteUInt(i, 32);
            writer.WriteUInt(i, 7);
        }
        // The entity id follows the consumables, so reading 777 back proves that the four surplus
        // entries were consumed and not left in the stream.
        writer.WriteUInt(777, 16);
    }
    const std::vector<uint8_t> bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
    CharacterProgress record;
    ASSERT_TRUE(ReadNet(record, bytes));
    EXPECT_EQ(record.GetUpgradeLevel(2), 15);
    EXPECT_EQ(record.GetCoins(), 9999);
    EXPECT_EQ(record.GetTreasures(), 99);
    EXPECT_EQ(record.GetConsumableTypeCount(), 16);
    EXPECT_EQ(record.GetConsumableCount(20), 0);
    EXPECT_EQ(record.GetEntityId(), 777);

    for (size_t size = 0; size < bytes.size() - 1; ++size)
    {
        CharacterProgress cut;
        const CharacterProgress before = cut;
        EXPECT_FALSE(ReadNet(
            cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(size))))
            << size;
        EXPECT_EQ(cut, before) << size;
    }
}

} // namespace
