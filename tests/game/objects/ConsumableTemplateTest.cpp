/*
 * Covers loading a consumable from its file bytes, the arithmetic on held counts, and what a
 * consumable asks of and gives to its holder. The first tests parse bytes directly with a loader
 * that stands in for real templates, since they look only at fields and reader position. The last
 * one builds an archive in memory and goes through the game's template loader, because required
 * items are paths that must resolve to equipment templates.
 */
#include "game/objects/ConsumableTemplate.h"

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "formats/ArchiveWriter.h"
#include "formats/ConsumableWriter.h"
#include "formats/EquipmentWriter.h"
#include "game/objects/EquipmentTemplate.h"
#include "game/objects/GameTemplateLoader.h"
#include "support/GameTestKit.h"
#include "support/MemoryArchive.h"

namespace
{

using namespace fjtest;
using namespace formats;

// The result tells only whether the reader failed, and a refused version does not count as a
// failure. The optional position shows how far loading got, which tells the two outcomes apart.
bool ConsumableTemplateLoad(ConsumableTemplate& consumable, const std::vector<uint8_t>& bytes,
                            int32_t* position = nullptr)
{
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    NullTemplateLoader loader;
    consumable.Load(reader, loader);
    if (position != nullptr)
    {
        *position = stream.GetPosition();
    }
    return !reader.Failed();
}

TEST(ConsumableTemplateTest, Version2ReadsEveryField)
{
    // Only the stats are set here; the other numbers expected below are those the record has by
    // default.
    ConsumableRecord record;
    record.stats = {{50, 0, 1.5f}};
    const auto bytes = BuildConsumableFile(record);
    ConsumableTemplate consumable;
    int32_t position = 0;
    EXPECT_TRUE(ConsumableTemplateLoad(consumable, bytes, &position));
    EXPECT_EQ(position, static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(consumable.GetType(), TemplateType::Consumable);
    EXPECT_EQ(consumable.startCount, 1);
    EXPECT_EQ(consumable.setupCap, 5);
    EXPECT_EQ(consumable.maxCount, 9);
    ASSERT_EQ(consumable.stats.size(), 1u);
    EXPECT_EQ(consumable.stats[0].stat, 50);
    EXPECT_EQ(consumable.consumableSpare1, 7);
    EXPECT_EQ(consumable.consumableSpare3, 9);
    EXPECT_TRUE(consumable.storeFlag);
}

TEST(ConsumableTemplateTest, RefusedVersionAndBrokenCounts)
{
    ConsumableRecord record;
    record.version = 1;
    ConsumableTemplate old;
    int32_t position = 0;
    EXPECT_TRUE(ConsumableTemplateLoad(old, BuildConsumableFile(record), &position));
    // Loading stops after 5 bytes without failing the reader, and the counts read 99, 99 and 100
    // in place of the file's values.
    EXPECT_EQ(position, 5);
    EXPECT_EQ(old.maxCount, 99);
    EXPECT_EQ(old.setupCap, 99);
    EXPECT_TRUE(old.stats.empty());
    EXPECT_EQ(old.consumableSpare3, 100);

    // Counts that cannot fit the bytes left (the path count, then the stat
    // count) are refused before anything is allocated.
    record.version = 2;
    record.stats = {{1, 0, 1.0f}};
    for (const size_t countAt : {size_t{17}, size_t{21}})
    {
        auto bytes = BuildConsumableFile(record);
        // This is the top byte of a little-endian 4-byte count, so it adds 0x40000000, over a
        // billion. The count stays positive, so a check for negative values alone would let it
        // through. Offset 21 is the stat count only while the path list before it is empty.
        bytes[countAt + 3] = 0x40;
        ConsumableTemplate broken;
        EXPECT_FALSE(ConsumableTemplateLoad(broken, bytes));
        EXPECT_TRUE(broken.stats.empty());
        EXPECT_TRUE(broken.requiredItems.empty());
    }
}

TEST(ConsumableTemplateTest, CountsStayWithinTheStoredLimit)
{
    ConsumableTemplate consumable;
    // The limit is set above 127 on purpose: 120 + 50 = 170 still stops at 127, so the stored
    // limit holds whatever maxCount says.
    consumable.maxCount = 500;
    bool changed = false;
    EXPECT_EQ(consumable.AddToCount(120, 50, changed), 127);
    EXPECT_TRUE(changed);
    // The flag reports whether the count moved, not whether something was asked for: at 127 an
    // added 1 has no effect.
    EXPECT_EQ(consumable.AddToCount(127, 1, changed), 127);
    EXPECT_FALSE(changed);
    // 2 - 5 would be -3, and the count stops at 0.
    EXPECT_EQ(consumable.AddToCount(2, -5, changed), 0);
    EXPECT_TRUE(changed);

    // TopUp raises a count to startCount and then applies the cap it is given. From 0 that is 2
    // cut to 1 by the set-up cap, or 2 under the cap of 3.
    consumable.maxCount = 3;
    consumable.startCount = 2;
    consumable.setupCap = 1;
    EXPECT_EQ(consumable.TopUp(0, consumable.setupCap), 1); // set-up cap
    EXPECT_EQ(consumable.TopUp(0, consumable.maxCount), 2); // back into a level
    EXPECT_EQ(consumable.TopUp(3, consumable.maxCount), 3); // above stays
    EXPECT_EQ(consumable.TopUp(9, consumable.maxCount), 3); // but is capped
}

TEST(ConsumableTemplateTest, RequiredItemsAndStatsPerUnitHeld)
{
    ArchiveWriter writer;
    writer.AddStored("Equipment/Ring.equipment", BuildEquipmentFile(EquipmentRecord{}));
    ConsumableRecord record;
    record.requiredItems = {"DATA:Equipment\\Ring.equipment", "DATA:Equipment\\Nothing.equipment"};
    record.stats = {{1, 0, 10.0f}};
    writer.AddStored("Consumables/Flask.consumable", BuildConsumableFile(record));
    auto archive = std::make_unique<MemoryArchive>(writer.Build());
    ASSERT_TRUE(archive->Init());
    {
        // The block ends the loader before the file system is shut down, while the archive it
        // reads from lives on outside. The template pointers must not be used after the block.
        GameTemplateLoader loader(archive.get());
        const auto* flask = static_cast<const ConsumableTemplate*>(loader.GetTemplate(
            TemplateType::Consumable, FileIdOf("DATA:Consumables\\Flask.consumable")));
        const GameTemplate* ring =
            loader.GetTemplate(TemplateType::Equipment, FileIdOf("DATA:Equipment\\Ring.equipment"));
        ASSERT_NE(flask, nullptr);
        // The path naming no item is left out rather than making the
        // consumable unobtainable.
        ASSERT_EQ(flask->requiredItems.size(), 1u);
        EXPECT_EQ(flask->requiredItems[0], ring);
        EXPECT_TRUE(
            flask->RequirementsMet([&](const EquipmentTemplate* item) { return item == ring; }));
        EXPECT_FALSE(flask->RequirementsMet([](const EquipmentTemplate*) { return false; }));

        std::vector<StatModifier> modifiers;
        // Three held units at 10 each add 30 to the base of 100.
        flask->CollectStats(3, modifiers);
        StatMap stats;
        stats.Add(1, 100.0f);
        stats.ApplyModifiers(modifiers);
        EXPECT_FLOAT_EQ(stats.Get(1, 0.0f), 130.0f);
        modifiers.clear();
        // With none held no modifier is added at all, not even one of value 0.
        flask->CollectStats(0, modifiers);
        EXPECT_TRUE(modifiers.empty());
    }
    ShutdownFileSystem();
}

} // namespace
