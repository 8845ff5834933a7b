// Destination switch doors: locked until the flag, the equipment of every
// living player and a key item in front of it allow; usable only while
// waiting; the use changes the progress once and, after the delay, puts a
// drawn destination into the simulation's switch slot; the keyhole goes when
// the replicated activated bit says so; a door without a context target
// cannot be used.
#include <string>

#include <gtest/gtest.h>

#include "formats/EquipmentWriter.h"
#include "formats/LevelWriters.h"
#include "game/levels/DestinationTemplate.h"
#include "support/ObjectTestKit.h"
#include "support/RecordCacheCheck.h"

namespace
{

using namespace fjtest;

constexpr const char* kNorth = "DATA:Destinations\\North.destination";
constexpr uint64_t kSwitchDestinationFlag = 1ull << 40;

std::unique_ptr<GameTemplate> CreateDestinationKind()
{
    return CreateDestinationTemplate();
}

class SwitchDestinationTest : public ::testing::Test
{
protected:
    SwitchDestinationTest()
    {
        kit.characters.Add("Destinations/North.destination",
                           formats::BuildDestinationFile(formats::DestinationFileRecord{}));
        keyPath = kit.AddObject("Key", {}, ReplicationMode::Shared);
        formats::SwitchDestinationRecord open;
        open.destinations = {{kNorth, 1.0f}};
        open.activateDelay = 0.5f;
        open.unlockTime = 0.25f;
        open.progressChange = -2;
        openDoor = kit.AddObject("OpenDoor", {ObjectKit::Target(true),
                                              {111, formats::BuildSwitchDestinationRecord(open)}});
        formats::SwitchDestinationRecord flagged = open;
        flagged.progressFlag = kSwitchDestinationFlag;
        flaggedDoor =
            kit.AddObject("FlaggedDoor", {ObjectKit::Target(),
                                          {111, formats::BuildSwitchDestinationRecord(flagged)}});
        formats::SwitchDestinationRecord keyed = open;
        keyed.keys = {keyPath};
        keyedDoor =
            kit.AddObject("KeyedDoor", {ObjectKit::Target(),
                                        {111, formats::BuildSwitchDestinationRecord(keyed)}});
        formats::SwitchDestinationRecord equipped = open;
        equipped.equipment = {"DATA:Equipment\\Crown.equipment"};
        kit.characters.Add("Equipment/Crown.equipment",
                           formats::BuildEquipmentFile(formats::EquipmentRecord{}));
        equippedDoor =
            kit.AddObject("EquippedDoor", {ObjectKit::Target(),
                                           {111, formats::BuildSwitchDestinationRecord(equipped)}});
        untargetedDoor =
            kit.AddObject("UntargetedDoor", {{111, formats::BuildSwitchDestinationRecord(open)}});
        kit.Load();
    }

    ScopedTemplateKind destinations{TemplateType::Destination, &CreateDestinationKind};
    ObjectKit kit;
    std::string keyPath;
    std::string openDoor;
    std::string flaggedDoor;
    std::string keyedDoor;
    std::string equippedDoor;
    std::string untargetedDoor;
};

TEST_F(SwitchDestinationTest, AFreeDoorUnlocksWaitsAndSwitchesAfterItsDelay)
{
    ObjectSimulation sim(kit);
    Entity* door = sim.SpawnObject(openDoor, Vector3(25.0f, 0.0f, 0.0f));
    // Used while locked or unlocking: nothing.
    ObjectSimulation::Use(*door, 3);
    sim.Step();
    EXPECT_EQ(StateOf(*door), ObjectStateId::SwitchDestinationUnlocking);
    EXPECT_FALSE(TargetOf(door)->enabled);
    ASSERT_TRUE(sim.StepUntilState(*door, ObjectStateId::SwitchDestinationWait, 30));
    EXPECT_TRUE(TargetOf(door)->enabled);
    EXPECT_TRUE(sim.objects.progressDeltas.empty());

    ObjectSimulation::Use(*door, 3);
    sim.Step();
    EXPECT_EQ(StateOf(*door), ObjectStateId::SwitchDestinationActivate);
    EXPECT_FALSE(TargetOf(door)->enabled);
    EXPECT_EQ(sim.objects.progressDeltas, std::vector<int32_t>{-2});
    // The extension sees the state on its next update.
    sim.Step();
    EXPECT_TRUE(ExtensionOf<SwitchDestinationExtension>(door)->IsActivated());
    EXPECT_EQ(sim->GetSwitchDestination(), nullptr);
    sim.Step(27);
    EXPECT_EQ(sim->GetSwitchDestination(), nullptr);
    sim.Step(3);
    ASSERT_NE(sim->GetSwitchDestination(), nullptr);
    EXPECT_EQ(sim->GetSwitchDestination()->GetFilenameId(), FileIdOfPath(kNorth));
    EXPECT_EQ(sim.objects.progressDeltas.size(), 1u);
}

TEST_F(SwitchDestinationTest, FlagEquipmentAndKeyHoldTheDoorLocked)
{
    ObjectSimulation sim(kit);
    Entity& player = sim.RequireStanding(CharacterKit::kFighter, Vector3(20.0f, 4.0f, 0.0f));
    Entity* flagged = sim.SpawnObject(flaggedDoor, Vector3(24.0f, 0.0f, 0.0f));
    Entity* equipped = sim.SpawnObject(equippedDoor, Vector3(28.0f, 0.0f, 0.0f));
    Entity* keyed = sim.SpawnObject(keyedDoor, Vector3(32.0f, 0.0f, 0.0f));
    // A key just beyond half a unit (plus its half width) does nothing.
    Entity* farKey = sim.SpawnObject(keyPath, Vector3(32.95f, 0.0f, 0.0f));
    sim.Step(10);
    for (Entity* door : {flagged, equipped, keyed})
    {
        EXPECT_EQ(StateOf(*door), ObjectStateId::SwitchDestinationLocked);
    }
    EXPECT_NE(sim->GetEntity(farKey->GetId()), nullptr);

    // The flag, tested against the voyage's own difficulty (the default).
    sim.objects.ownMask = kSwitchDestinationFlag;
    sim.objects.owners.insert(player.GetId());
    sim.Step(2);
    EXPECT_NE(StateOf(*flagged), ObjectStateId::SwitchDestinationLocked);
    EXPECT_NE(StateOf(*equipped), ObjectStateId::SwitchDestinationLocked);
    EXPECT_EQ(sim.objects.maskTests.back().second, true);

    const uint16_t key = sim.Spawn(keyPath.c_str(), Vector3(32.2f, 0.0f, 0.0f))->GetId();
    sim.Step(3);
    EXPECT_NE(StateOf(*keyed), ObjectStateId::SwitchDestinationLocked);
    // No session here: the spent key goes at once, the one too far stays.
    EXPECT_EQ(sim->GetEntity(key), nullptr);
    EXPECT_NE(sim->GetEntity(farKey->GetId()), nullptr);
}

TEST_F(SwitchDestinationTest, OnlyLivingPlayersMustOwnTheRequiredEquipment)
{
    ObjectSimulation sim(kit);
    Entity& owner = sim.RequireStanding(CharacterKit::kFighter, Vector3(20.0f, 4.0f, 0.0f));
    Entity& lacking = sim.RequireStanding(CharacterKit::kFighter, Vector3(22.0f, 4.0f, 0.0f));
    sim.objects.owners.insert(owner.GetId());
    Entity* door = sim.SpawnObject(equippedDoor, Vector3(28.0f, 0.0f, 0.0f));
    ASSERT_EQ(sim->GetPlayerEntityIds().size(), 2u);
    // A living player without the item keeps it shut...
    sim.Step(5);
    EXPECT_EQ(StateOf(*door), ObjectStateId::SwitchDestinationLocked);
    // ...a dead one does not.
    lacking.Kill();
    ASSERT_TRUE(lacking.IsDead());
    sim.Step(2);
    EXPECT_NE(StateOf(*door), ObjectStateId::SwitchDestinationLocked);
}

// The key that opens a door is spent: the host announces its removal once,
// and it goes on every machine when the message arrives.
TEST_F(SwitchDestinationTest, TheKeyInFrontOfADoorIsSpentOnceOnEveryMachine)
{
    ObjectSimulation host(kit, 0);
    ObjectSimulation client(kit, 1);
    const std::vector<ObjectSimulation*> machines = {&host, &client};
    Entity* door = host.SpawnObject(keyedDoor, Vector3(32.0f, 0.0f, 0.0f));
    const uint16_t key = host.SpawnObject(keyPath, Vector3(32.2f, 0.0f, 0.0f))->GetId();
    StepObjectMachines(machines, 10);
    ASSERT_NE(client->GetEntity(key), nullptr);
    EXPECT_NE(StateOf(*door), ObjectStateId::SwitchDestinationLocked);
    std::vector<std::shared_ptr<NetMessage>> sent;
    for (const auto& record : host.manager->sent)
    {
        if (record.message->GetTypeId() == HostSimulationRemoveSharedEntity::kTypeId)
        {
            sent.push_back(record.message);
        }
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(static_cast<const HostSimulationRemoveSharedEntity&>(*sent[0]).GetEntityId(), key);
    for (ObjectSimulation* machine : machines)
    {
        (*machine)->HandleEvent(NetEvent(0, sent[0]));
    }
    StepObjectMachines(machines, 2);
    EXPECT_EQ(host->GetEntity(key), nullptr);
    EXPECT_EQ(client->GetEntity(key), nullptr);
}

TEST_F(SwitchDestinationTest, TheKeyholeGoesWithTheActivationAndAnUntargetedDoorIsUnusable)
{
    ObjectSimulation sim(kit);
    Entity* door = sim.SpawnObject(openDoor, Vector3(25.0f, 0.0f, 0.0f));
    const ObjectId keyhole = ExtensionOf<SwitchDestinationExtension>(door)->GetKeyhole();
    ASSERT_NE(keyhole, ObjectId());
    ASSERT_TRUE(sim.StepUntilState(*door, ObjectStateId::SwitchDestinationWait, 30));
    sim.buffer.Clear();
    ObjectSimulation::Use(*door, 3);
    sim.Step(2);
    const auto removed = sim.buffer.Named("RemovePuppetMessage");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].id, keyhole);

    Entity* untargeted = sim.SpawnObject(untargetedDoor, Vector3(30.0f, 0.0f, 0.0f));
    ASSERT_TRUE(sim.StepUntilState(*untargeted, ObjectStateId::SwitchDestinationWait, 30));
    ObjectSimulation::Use(*untargeted, 3);
    sim.Step(5);
    EXPECT_EQ(StateOf(*untargeted), ObjectStateId::SwitchDestinationWait);
}

// The activated bit travels to the peers, whose copies drop the keyhole.
TEST_F(SwitchDestinationTest, TheActivatedBitReachesEveryPeer)
{
    ObjectSimulation host(kit, 0);
    ObjectSimulation client(kit, 1);
    const std::vector<ObjectSimulation*> machines = {&host, &client};
    Entity* door = host.SpawnObject(openDoor, Vector3(25.0f, 0.0f, 0.0f));
    StepObjectMachines(machines, 30);
    Entity* copy = client->GetEntity(door->GetId());
    ASSERT_NE(copy, nullptr);
    const ObjectId keyhole = ExtensionOf<SwitchDestinationExtension>(copy)->GetKeyhole();
    ASSERT_NE(keyhole, ObjectId());
    ASSERT_EQ(StateOf(*door), ObjectStateId::SwitchDestinationWait);
    EXPECT_FALSE(ExtensionOf<SwitchDestinationExtension>(copy)->IsActivated());

    ObjectSimulation::Use(*door, 3);
    client.buffer.Clear();
    StepObjectMachines(machines, 3);
    EXPECT_TRUE(ExtensionOf<SwitchDestinationExtension>(copy)->IsActivated());
    const auto removed = client.buffer.Named("RemovePuppetMessage");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].id, keyhole);
    // The client's copy runs no states: the progress changed on the host only.
    EXPECT_EQ(host.objects.progressDeltas.size(), 1u);
    EXPECT_TRUE(client.objects.progressDeltas.empty());
}

// The record the writer keeps for the door follows its one flag.
TEST_F(SwitchDestinationTest, TheKeptRecordFollowsTheActivatedFlag)
{
    ObjectSimulation sim(kit);
    Entity* door = sim.SpawnObject(openDoor, Vector3(25.0f, 0.0f, 0.0f));
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(SweepStateBits(*door, *ExtensionOf<SwitchDestinationExtension>(door)), 1);
}

} // namespace
