/*
 * Checks how equipment templates are read, how they limit bad values and how they link to the item
 * they require. Most tests write an EquipmentRecord to bytes and pass it through
 * EquipmentTemplateLoad, then compare the fields, the final stream position and the reader's
 * failure flag. Some patch single bytes of a good file to break its counts. The test for required
 * items uses a real template loader on an archive in memory, since the null loader used elsewhere
 * has no files to resolve. The last test applies an item's modifiers to a stat map.
 */
#include "game/objects/EquipmentTemplate.h"

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/Hash.h"
#include "core/MemoryStream.h"
#include "formats/ArchiveWriter.h"
#include "formats/EquipmentWriter.h"
#include "game/objects/GameTemplateLoader.h"
#include "support/GameTestKit.h"
#include "support/MemoryArchive.h"

namespace
{

using namespace fjtest;
using namespace formats;

// Keeps the outcome of a read next to the item. A refused version and a broken count both leave
// defaults behind, so position and failure flag are needed to tell such cases apart.
struct Loaded
{
    EquipmentTemplate item;
    int32_t position = 0;
    bool failed = false;
};

// Stream and reader end with this function, so their position and failure state are copied out
// after the load.
std::unique_ptr<Loaded> EquipmentTemplateLoad(const std::vector<uint8_t>& bytes)
{
    auto result = std::make_unique<Loaded>();
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    NullTemplateLoader loader;
    result->item.Load(reader, loader);
    result->position = stream.GetPosition();
    result->failed = reader.Failed();
    return result;
}

TEST(EquipmentTemplateTest, Version14ReadsEveryField)
{
    EquipmentRecord record;
    record.itemType = 21;
    record.stats = {{1, 0, 25.0f}, {40, 1, 10.0f}};
    record.skins = {{"Helmet", "Horned"}};
    record.characterClass = 2;
    // The second id is 0 on purpose, to show that it is turned into -1 while its neighbours keep
    // their places.
    record.textIds = {500, 0, 502, 503, 504, 505};
    record.price = 300;
    record.secondPrice = 12;
    record.storeFlag = 0;
    record.classSkins[3] = {"Preview", "Horned_3"};
    const auto bytes = BuildEquipmentFile(record);
    const auto loaded = EquipmentTemplateLoad(bytes);
    const EquipmentTemplate& item = loaded->item;

    EXPECT_EQ(loaded->position, static_cast<int32_t>(bytes.size()));
    EXPECT_FALSE(loaded->failed);
    EXPECT_EQ(item.GetType(), TemplateType::Equipment);
    EXPECT_EQ(item.itemType, 21);
    EXPECT_EQ(item.equipmentSpare1, 3);
    ASSERT_EQ(item.stats.size(), 2u);
    EXPECT_EQ(item.stats[1].stat, 40);
    EXPECT_EQ(item.stats[1].mode, 1);
    EXPECT_FLOAT_EQ(item.stats[1].amount, 10.0f);
    ASSERT_EQ(item.skins.size(), 1u);
    EXPECT_EQ(item.skins[0].first, HashName("Helmet"));
    EXPECT_EQ(item.skins[0].second, HashName("Horned"));
    EXPECT_EQ(item.characterClass, 2);
    EXPECT_TRUE(item.FitsClass(2));
    // An item made for class 2 must be refused to another class.
    EXPECT_FALSE(item.FitsClass(1));
    // A 0 reads as none; the file's fourth and fifth values come back in
    // their own places.
    const std::array<int32_t, 6> textIds{500, -1, 502, 503, 504, 505};
    EXPECT_EQ(item.textIds, textIds);
    EXPECT_EQ(item.price, 300);
    EXPECT_EQ(item.secondPrice, 12);
    EXPECT_FALSE(item.storeFlag);
    EXPECT_EQ(item.equipmentSpare2, 4);
    EXPECT_EQ(item.classSkins[3].second, HashName("Horned_3"));
    EXPECT_EQ(item.classSkins[0].first, HashName(""));
    EXPECT_EQ(item.requiredItem, nullptr);
}

TEST(EquipmentTemplateTest, VersionsAndClamps)
{
    struct Case
    {
        uint8_t version;
        int32_t characterClass;
        int32_t price;
        int32_t secondPrice;
        int32_t wantClass;
        int32_t wantPrice;
        int32_t wantSecondPrice;
    };
    // The want columns show the limits: class 9 becomes 7, prices below 0 become 0 and those above
    // 9999 become 9999, while 9999 itself passes unchanged. The 55 given as second price in
    // versions 12 and 13 must come back as 0.
    const Case cases[] = {
        {14, 9, -5, 12000, 7, 0, 9999},
        {14, 3, 12000, -1, 3, 9999, 0},
        {13, 7, 40, 55, 7, 40, 0}, // no second price before 14
        {12, 1, 9999, 55, 1, 9999, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << int{c.version});
        EquipmentRecord record;
        record.version = c.version;
        record.characterClass = c.characterClass;
        record.price = c.price;
        record.secondPrice = c.secondPrice;
        record.stats = {{2, 0, 5.0f}};
        const auto bytes = BuildEquipmentFile(record);
        const auto loaded = EquipmentTemplateLoad(bytes);
        // Reaching the exact end in each version shows that the reader does not expect the second
        // price where older files lack it.
        EXPECT_EQ(loaded->position, static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(loaded->item.characterClass, c.wantClass);
        EXPECT_EQ(loaded->item.price, c.wantPrice);
        EXPECT_EQ(loaded->item.secondPrice, c.wantSecondPrice);
        EXPECT_EQ(loaded->item.stats.size(), 1u);
        EXPECT_EQ(loaded->item.equipmentSpare2, 4);
    }
}

TEST(EquipmentTemplateTest, RefusedVersionsAndBrokenCountsKeepDefaults)
{
    // These lie directly outside the accepted versions 12 to 14, one on each side.
    for (const uint8_t version : {11, 15})
    {
        EquipmentRecord record;
        record.version = version;
        const auto loaded = EquipmentTemplateLoad(BuildEquipmentFile(record));
        // Four bytes for the integer and one for the version; the read stops before the first item
        // field.
        EXPECT_EQ(loaded->position, 5); // the base integer and the version
        EXPECT_EQ(loaded->item.itemType, 0);
        EXPECT_EQ(loaded->item.price, 1);
        EXPECT_EQ(loaded->item.characterClass, 7);
        EXPECT_TRUE(loaded->item.storeFlag);
        EXPECT_EQ(loaded->item.textIds[0], -1);
    }

    // A stat count larger than the bytes left is refused before anything is
    // allocated.
    EquipmentRecord record;
    record.stats = {{1, 0, 1.0f}};
    auto bytes = BuildEquipmentFile(record);
    // The count is a little-endian integer in bytes 13 to 16. Setting its top byte turns 1 into
    // 0x7F000001, over two billion entries in a very short file.
    bytes[16] = 0x7F; // the count's high byte
    auto loaded = EquipmentTemplateLoad(bytes);
    EXPECT_TRUE(loaded->failed);
    EXPECT_TRUE(loaded->item.stats.empty());

    // So is a negative skin count.
    record.stats.clear();
    // With no stats, the skin count follows directly in bytes 17 to 20. Filling these with 0xFF
    // makes it -1.
    bytes = BuildEquipmentFile(record);
    bytes[17] = 0xFF;
    bytes[18] = 0xFF;
    bytes[19] = 0xFF;
    bytes[20] = 0xFF;
    loaded = EquipmentTemplateLoad(bytes);
    EXPECT_TRUE(loaded->failed);
    EXPECT_TRUE(loaded->item.skins.empty());

    // A modifier of a later version ends the read where it stands.
    record.stats = {{1, 0, 1.0f, 2}};
    record.price = 70;
    loaded = EquipmentTemplateLoad(BuildEquipmentFile(record));
    EXPECT_TRUE(loaded->item.stats.empty());
    EXPECT_EQ(loaded->item.price, 1);
}

TEST(EquipmentTemplateTest, RequiredItemResolvesThroughTheLoader)
{
    ArchiveWriter writer;
    EquipmentRecord base;
    base.itemType = 10;
    // Files are stored under forward slashes but requested below with a DATA: prefix and
    // backslashes, so the test also depends on both forms leading to the same file.
    writer.AddStored("Equipment/Base.equipment", BuildEquipmentFile(base));
    EquipmentRecord upgrade;
    upgrade.requiredItem = "DATA:Equipment\\Base.equipment";
    writer.AddStored("Equipment/Upgrade.equipment", BuildEquipmentFile(upgrade));
    EquipmentRecord orphan;
    orphan.requiredItem = "DATA:Equipment\\Missing.equipment";
    writer.AddStored("Equipment/Orphan.equipment", BuildEquipmentFile(orphan));
    auto archive = std::make_unique<MemoryArchive>(writer.Build());
    ASSERT_TRUE(archive->Init());
    {
        // The loader works on the archive through a plain pointer. The inner block ends its life,
        // and that of the templates it hands out, before the file system is shut down and the
        // archive goes.
        GameTemplateLoader loader(archive.get());
        const auto* upgraded = static_cast<const EquipmentTemplate*>(loader.GetTemplate(
            TemplateType::Equipment, FileIdOf("DATA:Equipment\\Upgrade.equipment")));
        const auto* required =
            loader.GetTemplate(TemplateType::Equipment, FileIdOf("DATA:Equipment\\Base.equipment"));
        ASSERT_NE(upgraded, nullptr);
        ASSERT_NE(required, nullptr);
        // Comparing addresses shows that the loader hands out one shared instance per file, so the
        // requirement can be checked by pointer.
        EXPECT_EQ(upgraded->requiredItem, required);
        // A prerequisite that does not exist is no prerequisite.
        const auto* orphaned = static_cast<const EquipmentTemplate*>(loader.GetTemplate(
            TemplateType::Equipment, FileIdOf("DATA:Equipment\\Orphan.equipment")));
        ASSERT_NE(orphaned, nullptr);
        EXPECT_EQ(orphaned->requiredItem, nullptr);
    }
    ShutdownFileSystem();
}

TEST(EquipmentTemplateTest, ItemStatsChangeTheWearersStats)
{
    EquipmentRecord record;
    record.stats = {{1, 0, 25.0f}, {40, 1, 50.0f}};
    const auto loaded = EquipmentTemplateLoad(BuildEquipmentFile(record));
    StatMap stats;
    // Both stats need a starting value, as mode 1 works on what is already there. Mode 0 adds, 100
    // + 25 = 125; mode 1 is a percentage, 2 * 1.5 = 3.
    stats.Add(1, 100.0f);
    stats.Add(40, 2.0f);
    stats.ApplyModifiers(loaded->item.stats);
    EXPECT_FLOAT_EQ(stats.Get(1, 0.0f), 125.0f);
    EXPECT_FLOAT_EQ(stats.Get(40, 0.0f), 3.0f);
}

} // namespace
