// Treasures collected only at rest on floor whose lane flags have bit 0, and
// only once; the treasure-o-matic's trade and cooldown; the boat display's
// layout and what it leaves out; the trophy wall's zones, toggle and forced
// return to difficulty 1.
#include <string>

#include <gtest/gtest.h>

#include "game/characters/VisualsExtension.h"
#include "game/objects/HashedNames.h"
#include "game/simulation/FloatingText.h"
#include "game/simulation/LaneFloor.h"
#include "support/ObjectTestKit.h"

namespace
{

using namespace fjtest;

class TreasureDisplaysTest : public ::testing::Test
{
protected:
    // The numbers paired with the records select the extension that reads them. Every template has
    // to be added before kit.Load.
    TreasureDisplaysTest()
    {
        formats::TreasureInfoRecord info;
        info.value = 3;
        treasurePath = kit.AddObject("Idol", {{107, formats::BuildTreasureInfoRecord(info)}});
        machinePath = kit.AddObject(
            "Machine", {ObjectKit::Target(), {112, formats::BuildTreasureOMaticRecord(50, 2.0f)}});
        wallPath =
            kit.AddObject("Wall", {ObjectKit::Target(), {114, formats::BuildVersionOnlyRecord()}});
        // A pickup that opts out of the boat display, used to show that it takes up no place
        // there.
        formats::PickupRecord hidden;
        hidden.boatDisplay = false;
        hiddenPath = kit.AddObject("HiddenGem", {{22, formats::BuildPickupRecord(hidden)}});
        plainPath = kit.AddObject("Plain", {}, ReplicationMode::HostOwned, true, false);
        // All fifteen coordinates differ, so a swapped axis or a wrong point shows up in the
        // placement test.
        displayPath = kit.AddObject(
            "Display", {{108, formats::BuildBoatTreasureDisplayRecord({{1.0f, 2.0f, 3.0f},
                                                                       {4.0f, 5.0f, 6.0f},
                                                                       {7, 8, 9},
                                                                       {10, 11, 12},
                                                                       {13, 14, 15}})}});
        kit.Load();
    }

    ObjectKit kit;
    std::string treasurePath;
    std::string machinePath;
    std::string wallPath;
    std::string hiddenPath;
    std::string plainPath;
    std::string displayPath;
};

TEST_F(TreasureDisplaysTest, ATreasureIsCollectedOnBitZeroFloorOnlyAndOnce)
{
    ObjectSimulation sim(kit);
    // Lane 1 carries bit 0; lane 0 does not.
    LaneFloor& lanes = sim->GetLanes();
    lanes.SetSegmentFlags(lanes.FindSegment(1, 20.0f), 1);
    // Flags of 2 are not zero but lack bit 0, so a check for just any flag would wrongly collect
    // the treasure on this lane.
    lanes.SetSegmentFlags(lanes.FindSegment(0, 20.0f), 2);
    Entity* plainFloor = sim.SpawnObject(treasurePath, Vector3(22.0f, 0.0f, 0.0f));
    Entity* falling = sim.SpawnObject(treasurePath, Vector3(24.0f, 2.0f, 3.0f));
    const auto* fallingInfo = ExtensionOf<TreasureInfoExtension>(falling);
    // The check runs before each step, so it covers only the time in the air; the state after
    // landing is tested separately below.
    while (!objects::FindPhysicsOf(falling)->IsOnGround())
    {
        EXPECT_FALSE(fallingInfo->IsCollected());
        sim.Step();
    }
    // One further step lets the extension update with the treasure already on the ground.
    sim.Step();
    EXPECT_TRUE(fallingInfo->IsCollected());
    // Two more seconds at rest on the same floor: a second collection would make the list longer
    // than one.
    sim.Step(120);
    EXPECT_FALSE(ExtensionOf<TreasureInfoExtension>(plainFloor)->IsCollected());
    ASSERT_EQ(sim.objects.treasures.size(), 1u);
    EXPECT_EQ(sim.objects.treasures[0], falling->GetTemplate());
    // It stays in the level.
    EXPECT_NE(sim->GetEntity(falling->GetId()), nullptr);
}

TEST_F(TreasureDisplaysTest, TheTreasureOMaticTradesAPointAndCoolsDownEitherWay)
{
    ObjectSimulation sim(kit);
    Entity* machine = sim.SpawnObject(machinePath, Vector3(25.0f, 0.0f, 0.0f));
    // Points are keyed by the id of the using player: 11 can pay, 12 has nothing to trade.
    sim.objects.points[11] = 3;
    sim.objects.points[12] = 0;
    ObjectSimulation::Use(*machine, 11);
    sim.Step();
    EXPECT_EQ(sim.objects.points[11], 2);
    EXPECT_EQ(sim.objects.coins, 50);
    EXPECT_EQ(VisualsOf(*machine)->GetAnimation(), kAnimUse);
    // Within the 2 s cooldown: ignored.
    ObjectSimulation::Use(*machine, 11);
    sim.Step(60);
    EXPECT_EQ(sim.objects.points[11], 2);
    EXPECT_EQ(sim.objects.exchanges.size(), 1u);
    // With the step of the first use and the 60 after it, 122 steps have passed, just over the 120
    // of the 2 s cooldown.
    sim.Step(61);
    ObjectSimulation::Use(*machine, 12);
    sim.Step();
    ASSERT_EQ(sim.objects.exchanges.size(), 2u);
    // The exchange is attempted for player 12 even without points. It also shows that the use
    // ignored during the cooldown was not kept, since that would have put player 11 here.
    EXPECT_EQ(sim.objects.exchanges[1].player, 12);
    EXPECT_EQ(sim.objects.exchanges[1].coins, 50);
    EXPECT_EQ(VisualsOf(*machine)->GetAnimation(), kAnimFail);
    // The failed trade restarted the cooldown: 2.0 less at most a step or so is still above 1.9.
    EXPECT_GT(ExtensionOf<TreasureOMaticExtension>(machine)->GetCooldown(), 1.9f);
}

TEST_F(TreasureDisplaysTest, TheBoatDisplayStacksTwelveTreasuresOnFivePoints)
{
    ObjectSimulation sim(kit);
    // Twelve shown treasures, with a template without visuals and a pickup
    // kept off the boat in between, which leave no gap.
    for (int32_t i = 0; i < 12; ++i)
    {
        sim.objects.treasures.push_back(kit.Template(treasurePath));
        // The two templates to be left out follow the fifth treasure, exactly where the first
        // layer is full; if they counted, the sixth treasure would not land on the first point.
        if (i == 4)
        {
            sim.objects.treasures.push_back(kit.Template(plainPath));
            sim.objects.treasures.push_back(kit.Template(hiddenPath));
        }
    }
    // Spawned after the list is filled, because the puppets are checked without a single step in
    // between.
    Entity* display = sim.SpawnObject(displayPath, Vector3(25.0f, 0.0f, 0.0f));
    const auto* boat = ExtensionOf<BoatTreasureDisplayExtension>(display);
    ASSERT_EQ(boat->GetPuppets().size(), 12u);
    struct Case
    {
        int32_t k;
        float x;
        float y;
        float z;
    };
    // L = (p.x, -p.z, 0.01 x layer - p.y) on an identity base.
    const Case cases[] = {{0, 1.0f, -3.0f, -2.0f},   {4, 13.0f, -15.0f, -14.0f},
                          {5, 1.0f, -3.0f, -1.99f},  {9, 13.0f, -15.0f, -13.99f},
                          {10, 1.0f, -3.0f, -1.98f}, {11, 4.0f, -6.0f, -4.98f}};
    for (const Case& c : cases)
    {
        // The point is k modulo 5 and the layer k divided by 5. For k = 11 that is point 1, (4, 5,
        // 6), on layer 2: x = 4, y = -6 and z = 0.02 - 5 = -4.98. Elements 12 to 14 of the matrix
        // hold the translation.
        const Matrix m = boat->PlaceTreasure(c.k, Matrix());
        EXPECT_NEAR(m.m[12], c.x, 1e-5f) << c.k;
        EXPECT_NEAR(m.m[13], c.y, 1e-5f) << c.k;
        EXPECT_NEAR(m.m[14], c.z, 1e-5f) << c.k;
    }
    sim.buffer.Clear();
    sim->RemoveEntity(display->GetId());
    sim.Step();
    // One removal for each puppet shown, so none outlives the display.
    EXPECT_EQ(sim.buffer.Count("RemovePuppetMessage"), 12);
}

TEST_F(TreasureDisplaysTest, TheTrophyWallShowsZonesAndTogglesOnlyWhenAllFiveAreOpen)
{
    ObjectSimulation sim(kit);
    // Bits 24, 25 and 29 open zones 1, 2 and 5. The zone bits are not contiguous: zone 5 uses bit
    // 29, not 28.
    sim.objects.ownMask = (1ull << 24) | (1ull << 25) | (1ull << 29);
    Entity* wall = sim.SpawnObject(wallPath, Vector3(25.0f, 0.0f, 0.0f));
    sim.Step();
    const auto& skins = VisualsOf(*wall)->GetCurrentSkins();
    // The zones follow ownMask, while the toggle depends on firstMask, which is not set yet and so
    // leaves it locked.
    const std::pair<uint32_t, uint32_t> expected[] = {
        {kSkinSelectorZone1, kSkinUnlocked}, {kSkinSelectorZone2, kSkinUnlocked},
        {kSkinSelectorZone3, kSkinLocked},   {kSkinSelectorZone4, kSkinLocked},
        {kSkinSelectorZone5, kSkinUnlocked}, {kSkinSelectorToggle, kSkinLocked}};
    for (const auto& [selector, skin] : expected)
    {
        // Asserted first because at() throws when the selector is missing.
        ASSERT_EQ(skins.count(selector), 1u);
        EXPECT_EQ(skins.at(selector), skin);
    }
    // The context target is switched off, so nobody can use the wall.
    EXPECT_FALSE(TargetOf(wall)->enabled);
    EXPECT_EQ(sim.objects.toggles, 0);

    // All five in the difficulty-1 masks: usable, and a use toggles.
    sim.objects.firstMask =
        (1ull << 24) | (1ull << 25) | (1ull << 26) | (1ull << 27) | (1ull << 29);
    sim.Step();
    EXPECT_TRUE(TargetOf(wall)->enabled);
    ObjectSimulation::Use(*wall, 4);
    // The use moves the difficulty from 1 to 2, and the target goes off again although firstMask
    // still holds all five bits.
    sim.Step(2);
    EXPECT_EQ(sim.objects.tier, 2);
    EXPECT_EQ(VisualsOf(*wall)->GetAnimation(), kAnimDifficulty2);
    EXPECT_FALSE(TargetOf(wall)->enabled);

    // The toggle locks again at difficulty 2: the wall forces 1 back.
    sim.objects.firstMask = 0;
    // Nobody uses the wall here; losing the bits is enough to bring difficulty 1 and the idle
    // animation back.
    sim.Step(2);
    EXPECT_EQ(sim.objects.tier, 1);
    EXPECT_EQ(VisualsOf(*wall)->GetAnimation(), kAnimIdle);
}

} // namespace
