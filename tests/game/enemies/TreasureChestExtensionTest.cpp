// Treasure chests: they fall, land (or settle gently), wait and open only
// when used while waiting, start their drop group once and are removed after
// the remove delay; a locked chest shows its keyhole until unlocked.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/characters/ContextActionExtension.h"
#include "game/characters/PhysicsExtension.h"
#include "game/enemies/ObjectSupport.h"
#include "support/ObjectTestKit.h"

namespace
{

using namespace fjtest;

class TreasureChestTest : public ::testing::Test
{
protected:
    TreasureChestTest()
    {
        formats::TreasureChestRecord chest;
        chest.dropGroup =
            formats::SpawnGroupRecord(formats::EntityNodeRecord(SimulationKit::kLocal, 3));
        chest.openDelay = 0.5f;
        chest.removeDelay = 0.2f;
        chestPath = kit.AddObject(
            "Chest", {ObjectKit::Target(), {101, formats::BuildTreasureChestRecord(chest)}});
        lockedPath =
            kit.AddObject("LockedChest", {ObjectKit::Target(true),
                                          {101, formats::BuildTreasureChestRecord(chest)}});
        kit.Load();
    }

    // The states the chest passes through until it waits (at most 5 s). The
    // chest is looked up by id on every step: a chest removed on the way
    // ends the list (with -1) rather than leaving a dangling reference.
    std::vector<int32_t> StatesUntilWait(ObjectSimulation& sim, uint16_t chestId)
    {
        std::vector<int32_t> states;
        for (int32_t i = 0; i < 300; ++i)
        {
            const Entity* chest = sim->GetEntity(chestId);
            if (chest == nullptr)
            {
                states.push_back(-1);
                return states;
            }
            if (states.empty() || states.back() != StateOf(*chest))
            {
                states.push_back(StateOf(*chest));
            }
            if (chest->IsInState(ObjectStateId::TreasureChestWait))
            {
                return states;
            }
            sim.Step();
        }
        const Entity* chest = sim->GetEntity(chestId);
        states.push_back(chest != nullptr ? StateOf(*chest) : -1);
        return states;
    }
    size_t CountSparks(ObjectSimulation& sim)
    {
        size_t count = 0;
        const EntityTemplate* spark = kit.Template(SimulationKit::kLocal);
        for (Entity* entity : sim->GetEntityManager().GetEntities())
        {
            count += entity->GetTemplate() == spark ? 1 : 0;
        }
        return count;
    }

    ObjectKit kit;
    std::string chestPath;
    std::string lockedPath;
};

TEST_F(TreasureChestTest, ADroppedChestLandsAndAChestSetDownGentlyGoesStraightToWait)
{
    ObjectSimulation sim(kit);
    Entity* dropped = sim.SpawnObject(chestPath, Vector3(22.0f, 0.0f, 3.0f));
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(
        StatesUntilWait(sim, dropped->GetId()),
        (std::vector<int32_t>{ObjectStateId::TreasureChestFall, ObjectStateId::TreasureChestLand,
                              ObjectStateId::TreasureChestWait}));
    const auto* target = TargetOf(dropped);
    EXPECT_TRUE(target->enabled);
    EXPECT_EQ(objects::FindPhysicsOf(dropped)->GetGravity(), 0.0f);
    // Only a resting chest can be used: one that gravity takes again cannot.
    objects::FindPhysicsOf(dropped)->SetGravityFactor(1.0f);
    sim.Step();
    EXPECT_FALSE(target->enabled);
    objects::FindPhysicsOf(dropped)->SetGravityFactor(0.0f);
    sim.Step();
    EXPECT_TRUE(target->enabled);

    // Set down on the floor: it waits after its first step, never landing.
    Entity* placed = sim.SpawnObject(chestPath, Vector3(24.0f, 2.0f, 0.0f));
    EXPECT_EQ(StatesUntilWait(sim, placed->GetId()),
              (std::vector<int32_t>{ObjectStateId::TreasureChestWait}));
}

TEST_F(TreasureChestTest, OnlyAUseWhileWaitingOpensItAndTheDropStartsOnceBeforeRemoval)
{
    ObjectSimulation sim(kit);
    Entity* chest = sim.SpawnObject(chestPath, Vector3(22.0f, 0.0f, 3.0f));
    const uint16_t id = chest->GetId();
    // Used while falling: ignored and not remembered.
    ObjectSimulation::Use(*chest, 1);
    sim.Step();
    EXPECT_EQ(StateOf(*chest), ObjectStateId::TreasureChestFall);
    StatesUntilWait(sim, chest->GetId());
    sim.Step(30);
    EXPECT_EQ(StateOf(*chest), ObjectStateId::TreasureChestWait);

    ObjectSimulation::Use(*chest, 1);
    sim.Step();
    ASSERT_EQ(StateOf(*chest), ObjectStateId::TreasureChestOpen);
    EXPECT_FALSE(TargetOf(chest)->enabled);
    // Nothing drops until the open delay (0.5 s) has passed.
    int32_t steps = 1;
    while (CountSparks(sim) == 0 && steps < 120)
    {
        sim.Step();
        ++steps;
    }
    EXPECT_NEAR(static_cast<float>(steps) / 60.0f, 0.5f, 2.5f / 60.0f);
    EXPECT_EQ(CountSparks(sim), 3u);
    // The remove delay (0.2 s) is shorter: the chest goes on the next step,
    // not on the step of the drop.
    ASSERT_NE(sim->GetEntity(id), nullptr);
    EXPECT_EQ(objects::FindPhysicsOf(chest)->GetCollisionGroup(), 0);
    sim.Step(2);
    EXPECT_EQ(sim->GetEntity(id), nullptr);
    EXPECT_EQ(CountSparks(sim), 3u);
}

TEST_F(TreasureChestTest, ALockedChestShowsItsKeyholeUntilUnlockedAndAtDespawn)
{
    ObjectSimulation sim(kit);
    Entity* chest = sim.SpawnObject(lockedPath, Vector3(22.0f, 0.0f, 3.0f));
    const auto spawned = sim.buffer.Named("SpawnPuppetMessage");
    std::vector<RecordedCommand> keyholes;
    for (const RecordedCommand& command : spawned)
    {
        if (command.resource == objects::KeyholePuppet())
        {
            keyholes.push_back(command);
        }
    }
    ASSERT_EQ(keyholes.size(), 1u);
    const ObjectId keyhole = keyholes[0].id;
    const auto* chestExtension = ExtensionOf<TreasureChestExtension>(chest);
    EXPECT_EQ(chestExtension->GetKeyhole(), keyhole);
    // It follows the chest while it falls and waits.
    sim.buffer.Clear();
    StatesUntilWait(sim, chest->GetId());
    const auto updates = sim.buffer.Named("UpdatePuppetMessage");
    bool followed = false;
    for (const RecordedCommand& command : updates)
    {
        followed =
            followed || (command.id == keyhole &&
                         std::abs(command.transform.m[14] - chest->GetPosition().z - 0.65f) < 0.2f);
    }
    EXPECT_TRUE(followed);

    TargetOf(chest)->locked = false;
    sim.buffer.Clear();
    sim.Step();
    const auto removed = sim.buffer.Named("RemovePuppetMessage");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].id, keyhole);
    EXPECT_EQ(chestExtension->GetKeyhole(), ObjectId());

    // A second locked chest loses its keyhole when it leaves the world.
    Entity* other = sim.SpawnObject(lockedPath, Vector3(26.0f, 0.0f, 0.0f));
    const ObjectId otherKeyhole = ExtensionOf<TreasureChestExtension>(other)->GetKeyhole();
    ASSERT_NE(otherKeyhole, ObjectId());
    sim.buffer.Clear();
    sim->RemoveEntity(other->GetId());
    sim.Step();
    bool gone = false;
    for (const RecordedCommand& command : sim.buffer.Named("RemovePuppetMessage"))
    {
        gone = gone || command.id == otherKeyhole;
    }
    EXPECT_TRUE(gone);
}

} // namespace
