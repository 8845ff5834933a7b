// The records of the interactive objects' extension templates: the fields of
// every accepted version, the refused versions that keep the defaults, and
// counts read from a record that do not fit in the bytes left, which refuse
// the record before anything is allocated.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "support/LogCapture.h"
#include "support/ObjectTestKit.h"

namespace
{

using namespace fjtest;

// Every test here makes the same round trip: it fills a plain record, has its formats builder turn
// that into bytes, and reads the bytes back with ReadBody into an extension template whose fields
// are compared. The record's version decides which fields the bytes yield, so one record is often
// rebuilt under several versions. Fields that a version does not give are expected at the
// template's own defaults, and test values are picked to differ from those. The tests share only
// the kit, whose loader resolves the entity names found in records.
class ObjectTemplatesTest : public ::testing::Test
{
protected:
    // Both names are added before Load so that the god records can find them. "Missing" is never
    // added, which gives GodVersionsPickTheirFlag a name that does not resolve.
    ObjectTemplatesTest()
    {
        formats::EntityRecord offering;
        offering.kind = EntityKind::Object;
        kit.AddRecord("Offering", offering);
        kit.AddRecord("Reward", offering);
        kit.Load();
    }
    // The loader belongs to the kit, so the reference is good only while the fixture lives.
    ITemplateLoader& Loader() { return *kit.characters.kit.loader; }

    ObjectKit kit;
};

// Versions 5 and 6 give the two delays, and 7 gives the keyhole offset as well. Versions 4 and 8
// both end at 0, 0.5 and -0.02. An unsupported version is not a read failure: failed must come
// back false for 8 too.
TEST_F(ObjectTemplatesTest, ChestVersionsReadTheirOwnFields)
{
    struct Case
    {
        uint8_t version;
        float open;
        float remove;
        float keyholeX;
    };
    const Case cases[] = {{4, 0.0f, 0.5f, -0.02f},
                          {5, 1.5f, 2.5f, -0.02f},
                          {6, 1.5f, 2.5f, -0.02f},
                          {7, 1.5f, 2.5f, 0.3f},
                          {8, 0.0f, 0.5f, -0.02f}};
    for (const Case& c : cases)
    {
        formats::TreasureChestRecord record;
        record.version = c.version;
        record.openDelay = 1.5f;
        record.removeDelay = 2.5f;
        record.keyholeOffsetX = 0.3f;
        // Starts as true so that the check below passes only if ReadBody really writes false on
        // success.
        bool failed = true;
        const auto chest = ReadBody<TreasureChestExtensionTemplate>(
            formats::BuildTreasureChestRecord(record), Loader(), &failed);
        SCOPED_TRACE(static_cast<int>(c.version));
        EXPECT_FALSE(failed);
        EXPECT_FLOAT_EQ(chest->openDelay, c.open);
        EXPECT_FLOAT_EQ(chest->removeDelay, c.remove);
        EXPECT_FLOAT_EQ(chest->keyholeOffsetX, c.keyholeX);
    }
}

// One record is rebuilt under versions 3, 4 and 5. Equipment is named by path in the record but
// kept as a filename id in the template.
TEST_F(ObjectTemplatesTest, PickupVersionsAndTheKeyConsumable)
{
    formats::PickupRecord record;
    record.version = 3;
    record.coins = 25;
    record.effects = {{1, 0, 2.0f, 0.0f, 0}};
    record.equipment = "DATA:Equipment\\Sword.equipment";
    record.treasureValue = 4;
    // The opposite of the template's default of true, so version 4 shows that the flag was read
    // and version 3 that it was not.
    record.boatDisplay = false;
    auto pickup = ReadBody<PickupExtensionTemplate>(formats::BuildPickupRecord(record), Loader());
    EXPECT_EQ(pickup->coins, 25);
    ASSERT_EQ(pickup->effects.size(), 1u);
    EXPECT_FLOAT_EQ(pickup->effects[0].amount, 2.0f);
    EXPECT_EQ(pickup->equipment, FilenameIdOf("DATA:Equipment\\Sword.equipment"));
    EXPECT_EQ(pickup->treasureValue, 4);
    // Version 3 has no display flag: the default stays.
    EXPECT_TRUE(pickup->boatDisplay);
    record.version = 4;
    pickup = ReadBody<PickupExtensionTemplate>(formats::BuildPickupRecord(record), Loader());
    EXPECT_FALSE(pickup->boatDisplay);
    // Version 5 is refused as a whole: coins fall back to 0 instead of the record's 25, and
    // lifetime to 10.
    record.version = 5;
    pickup = ReadBody<PickupExtensionTemplate>(formats::BuildPickupRecord(record), Loader());
    EXPECT_EQ(pickup->coins, 0);
    EXPECT_FLOAT_EQ(pickup->lifetime, 10.0f);
}

// Version 4 derives the progress flag from godIndex, while 5 and 6 take it from the record itself.
// The reward appears only from version 6.
TEST_F(ObjectTemplatesTest, GodVersionsPickTheirFlag)
{
    struct Case
    {
        uint8_t version;
        int32_t index;
        uint64_t flag;
        size_t offerings;
        bool reward;
    };
    // In version 4, index 2 gives bit 33, but index 7 gives bit 31, the same flag that the refused
    // version 3 is left with. The record always carries bit 40, so that bit shows the stored flag
    // was used.
    const Case cases[] = {{4, 2, 1ull << 33, 0, false},
                          {4, 7, 1ull << 31, 0, false},
                          {5, 0, 1ull << 40, 1, false},
                          {6, 0, 1ull << 40, 1, true},
                          {3, 0, 1ull << 31, 0, false}};
    for (const Case& c : cases)
    {
        formats::GodRecord record;
        record.version = c.version;
        record.godIndex = c.index;
        record.progressFlag = 1ull << 40;
        // Two offerings are named but only the first was added to the kit, so versions 5 and 6
        // keep one and drop the other without giving up the record.
        record.offerings = {"DATA:Entities\\Offering.entity", "DATA:Entities\\Missing.entity"};
        record.reward = "DATA:Entities\\Reward.entity";
        const auto god = ReadBody<GodExtensionTemplate>(formats::BuildGodRecord(record), Loader());
        SCOPED_TRACE(static_cast<int>(c.version));
        EXPECT_EQ(god->progressFlag, c.flag);
        EXPECT_EQ(god->offerings.size(), c.offerings);
        EXPECT_EQ(god->reward != 0, c.reward);
    }
}

// Weights are scaled to sum to 1 over the entries that are kept. The middle entry is left out
// together with its weight of 5, so 2 and 6 become 2/8 = 0.25 and 6/8 = 0.75.
TEST_F(ObjectTemplatesTest, DoorVersionsWeightsAndFlagWidth)
{
    formats::SwitchDestinationRecord record;
    record.destinations = {{"DATA:Destinations\\A.destination", 2.0f},
                           {"", 5.0f},
                           {"DATA:Destinations\\B.destination", 6.0f}};
    // Needs more than 32 bits: versions 8 and 9 keep only the low half, which is 2, and versions
    // from 10 on keep the whole value.
    record.progressFlag = 0x100000002ull;
    // The default is true, so false can only come from the bytes. It is seen from version 11 on.
    record.maskSelector = false;
    record.unlockTime = 0.75f;
    record.progressChange = 3;
    // The loop leaves record.version at 13, and the door drawn from after it is built with that
    // version.
    for (uint8_t version = 8; version <= 13; ++version)
    {
        record.version = version;
        bool failed = true;
        const auto door = ReadBody<SwitchDestinationExtensionTemplate>(
            formats::BuildSwitchDestinationRecord(record), Loader(), &failed);
        SCOPED_TRACE(static_cast<int>(version));
        EXPECT_FALSE(failed);
        ASSERT_EQ(door->destinations.size(), 2u);
        EXPECT_FLOAT_EQ(door->destinations[0].weight, 0.25f);
        EXPECT_FLOAT_EQ(door->destinations[1].weight, 0.75f);
        EXPECT_EQ(door->progressFlag, version <= 9 ? 2ull : 0x100000002ull);
        EXPECT_EQ(door->maskSelector, version < 11);
        EXPECT_FLOAT_EQ(door->unlockTime, 0.75f);
        EXPECT_EQ(door->progressChange, 3);
    }
    // Drawn by those weights: about a quarter of the doors lead to A.
    const auto door = ReadBody<SwitchDestinationExtensionTemplate>(
        formats::BuildSwitchDestinationRecord(record), Loader());
    // A constant seed keeps the count the same from run to run. With weight 0.25, 4000 draws
    // should give about 1000, and the spread of such a count is near 27, so a margin of 100 is
    // wide.
    Rng rng(3);
    int32_t toA = 0;
    for (int32_t i = 0; i < 4000; ++i)
    {
        toA += door->PickDestination(rng) == FilenameIdOf("DATA:Destinations\\A.destination");
    }
    EXPECT_NEAR(toA, 1000, 100);
    // One past the last accepted version: no destinations are kept, and activateDelay stays at its
    // default of 1.
    record.version = 14;
    const auto refused = ReadBody<SwitchDestinationExtensionTemplate>(
        formats::BuildSwitchDestinationRecord(record), Loader());
    EXPECT_TRUE(refused->destinations.empty());
    EXPECT_FLOAT_EQ(refused->activateDelay, 1.0f);
}

// With a total weight of 0 there are no shares to draw by, yet PickDestination must still return a
// usable destination, namely the last one.
TEST_F(ObjectTemplatesTest, DoorWeightsThatSumToNothingPickTheLastEntry)
{
    formats::SwitchDestinationRecord record;
    record.destinations = {{"DATA:Destinations\\A.destination", 0.0f},
                           {"DATA:Destinations\\B.destination", 0.0f}};
    const auto door = ReadBody<SwitchDestinationExtensionTemplate>(
        formats::BuildSwitchDestinationRecord(record), Loader());
    Rng rng(9);
    // Repeated draws show that the result does not depend on the random value.
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ(door->PickDestination(rng), FilenameIdOf("DATA:Destinations\\B.destination"));
    }
}

TEST_F(ObjectTemplatesTest, StorePropInfoMachineDisplayAreaAndRunnerRecords)
{
    formats::StoreRecord store;
    store.categories = {3, 9};
    store.kind = 2;
    store.indicatorPuppet = "";
    auto loadedStore = ReadBody<StoreExtensionTemplate>(formats::BuildStoreRecord(store), Loader());
    EXPECT_EQ(loadedStore->categories, (std::vector<int32_t>{3, 9}));
    EXPECT_EQ(loadedStore->kind, 2);
    EXPECT_EQ(loadedStore->indicatorPuppet, 0u);
    // Under version 7 the template holds the id of a fixed puppet path instead of the 0 read
    // above.
    store.version = 7;
    loadedStore = ReadBody<StoreExtensionTemplate>(formats::BuildStoreRecord(store), Loader());
    EXPECT_EQ(loadedStore->indicatorPuppet, FilenameIdOf("DATA:PUPPETS\\UI\\STORENEWITEMS.PUPPET"));

    formats::ReactivePropRecord prop;
    // The record sets the trigger flag, but version 6 does not give it, so it stays false until
    // version 7. The animation name is kept as its hash.
    prop.version = 6;
    prop.triggeredByTriggerEntities = true;
    prop.activationAnimation = "Wobble";
    auto loadedProp =
        ReadBody<ReactivePropExtensionTemplate>(formats::BuildReactivePropRecord(prop), Loader());
    EXPECT_FALSE(loadedProp->triggeredByTriggerEntities);
    EXPECT_EQ(loadedProp->activationAnimation, HashName("Wobble"));
    prop.version = 7;
    loadedProp =
        ReadBody<ReactivePropExtensionTemplate>(formats::BuildReactivePropRecord(prop), Loader());
    EXPECT_TRUE(loadedProp->triggeredByTriggerEntities);

    formats::TreasureInfoRecord info;
    info.value = 7;
    info.showInfo = false;
    EXPECT_EQ(
        ReadBody<TreasureInfoExtensionTemplate>(formats::BuildTreasureInfoRecord(info), Loader())
            ->value,
        7);
    // Version 4 is not read, so value is the default 1 and not the record's 7.
    info.version = 4;
    EXPECT_EQ(
        ReadBody<TreasureInfoExtensionTemplate>(formats::BuildTreasureInfoRecord(info), Loader())
            ->value,
        1);

    // Versions 0 and 1 both give the coins; version 2 leaves them at 0.
    for (const uint8_t version : {0, 1, 2})
    {
        const auto machine = ReadBody<TreasureOMaticExtensionTemplate>(
            formats::BuildTreasureOMaticRecord(50, 2.0f, version), Loader());
        EXPECT_EQ(machine->coins, version <= 1 ? 50 : 0);
    }
    const auto display = ReadBody<BoatTreasureDisplayExtensionTemplate>(
        formats::BuildBoatTreasureDisplayRecord({{1, 2, 3}, {4, 5, 6}}), Loader());
    ASSERT_EQ(display->points.size(), 2u);
    EXPECT_FLOAT_EQ(display->points[1].z, 6.0f);

    formats::NotificationAreaRecord area;
    area.condition = 1;
    area.text = 321;
    EXPECT_EQ(ReadBody<NotificationAreaExtensionTemplate>(
                  formats::BuildNotificationAreaRecord(area), Loader())
                  ->text,
              321);
    // Version 3 adds a lesson's answer; a later one is not read.
    area.version = 3;
    area.answer = 0x29;
    const auto lesson = ReadBody<NotificationAreaExtensionTemplate>(
        formats::BuildNotificationAreaRecord(area), Loader());
    EXPECT_EQ(lesson->text, 321);
    EXPECT_EQ(lesson->answer, 0x29u);
    // The whole record is refused, so even text, which version 3 still gave as 321, is back at 0.
    area.version = 4;
    EXPECT_EQ(ReadBody<NotificationAreaExtensionTemplate>(
                  formats::BuildNotificationAreaRecord(area), Loader())
                  ->text,
              0);

    formats::AttackPatternRunnerRecord runner;
    // Version 2 gives the timeline but not repeat, although the record sets it; version 3 gives
    // both.
    runner.version = 2;
    runner.timeline = "Loop";
    runner.repeat = true;
    auto loadedRunner = ReadBody<AttackPatternExtensionTemplate>(
        formats::BuildAttackPatternRunnerRecord(runner), Loader());
    EXPECT_EQ(loadedRunner->timeline, HashName("Loop"));
    EXPECT_FALSE(loadedRunner->repeat);
    runner.version = 3;
    loadedRunner = ReadBody<AttackPatternExtensionTemplate>(
        formats::BuildAttackPatternRunnerRecord(runner), Loader());
    EXPECT_TRUE(loadedRunner->repeat);
    EXPECT_EQ(loadedRunner->pattern, nullptr);
}

// Every count that comes from a record is checked against the bytes left
// before anything is read or allocated: an oversized one fails the reader,
// which makes the entity loader drop the half-read template.
TEST_F(ObjectTemplatesTest, CountsThatDoNotFitRefuseTheRecord)
{
    // 2^30 is positive in an int32_t, so a test for negative counts alone would let it through.
    // Multiplied by a four-byte element size in 32 bits it would wrap to 0 and seem to fit.
    const int32_t huge = 0x40000000;
    // Each record enlarges a single count, so a failure points to the check of that one list.
    formats::PickupRecord pickup;
    pickup.effectCount = huge;
    formats::StoreRecord storeEquipment;
    storeEquipment.equipmentCount = huge;
    formats::StoreRecord storeConsumables;
    storeConsumables.consumableCount = huge;
    formats::GodRecord god;
    god.offeringCount = huge;
    formats::SwitchDestinationRecord destinations;
    destinations.destinationCount = huge;
    formats::SwitchDestinationRecord equipment;
    equipment.equipmentCount = huge;
    formats::SwitchDestinationRecord keys;
    keys.keyCount = huge;
    struct Case
    {
        const char* name;
        bool failed;
        // The refusal is logged, naming the record.
        bool logged;
    };
    std::vector<Case> cases;
    LogCapture log;
    bool failed = false;
    // Must be called straight after the read it judges, because it takes the current value of
    // failed and the log text gathered so far. Clearing the log then keeps one record's message
    // from satisfying the search for the next.
    const auto check = [&](const char* name, const char* logged)
    {
        cases.push_back({name, failed, log.Text().find(logged) != std::string::npos});
        log.Clear();
    };
    const auto pickupRead =
        ReadBody<PickupExtensionTemplate>(formats::BuildPickupRecord(pickup), Loader(), &failed);
    // The refused list must be left empty, not sized to the claimed count.
    EXPECT_TRUE(pickupRead->effects.empty());
    check("pickup effects", "Pickup effects");
    ReadBody<StoreExtensionTemplate>(formats::BuildStoreRecord(storeEquipment), Loader(), &failed);
    check("store equipment", "Store equipment");
    ReadBody<StoreExtensionTemplate>(formats::BuildStoreRecord(storeConsumables), Loader(),
                                     &failed);
    check("store consumables", "Store consumables");
    ReadBody<GodExtensionTemplate>(formats::BuildGodRecord(god), Loader(), &failed);
    check("god offerings", "God offerings");
    ReadBody<SwitchDestinationExtensionTemplate>(
        formats::BuildSwitchDestinationRecord(destinations), Loader(), &failed);
    check("door destinations", "Door destinations");
    ReadBody<SwitchDestinationExtensionTemplate>(formats::BuildSwitchDestinationRecord(equipment),
                                                 Loader(), &failed);
    check("door equipment", "Door equipment");
    ReadBody<SwitchDestinationExtensionTemplate>(formats::BuildSwitchDestinationRecord(keys),
                                                 Loader(), &failed);
    check("door keys", "Door keys");
    // One real point is present while the count claims 2^30. Even that point must not be kept,
    // since the count is checked before any element is read.
    const auto boat = ReadBody<BoatTreasureDisplayExtensionTemplate>(
        formats::BuildBoatTreasureDisplayRecord({{1, 2, 3}}, 1, huge), Loader(), &failed);
    EXPECT_TRUE(boat->points.empty());
    check("boat points", "Boat display points");
    // Results are judged only after all the reads, so one run reports each record that was not
    // refused or not logged, by name.
    for (const Case& c : cases)
    {
        EXPECT_TRUE(c.failed) << c.name;
        EXPECT_TRUE(c.logged) << c.name;
    }
}

} // namespace
