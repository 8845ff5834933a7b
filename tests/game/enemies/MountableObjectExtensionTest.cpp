// Mountable creatures on the fixture level, ridden by a player fighter
// through its Mount state: what the mount takes over while ridden, what it
// gives back, the ride count, the prompt, and what a peer's copy does with
// a rider named in the net state.
#include "game/enemies/MountableObjectExtension.h"

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/simulation/EntityManager.h"
#include "support/CreatureTestKit.h"
#include "support/RecordCacheCheck.h"

namespace
{

using namespace fjtest;

class MountableObjectExtensionTest : public ::testing::Test
{
protected:
    void Load(int32_t maxRides = 1)
    {
        kit.AddStandardFixtures();
        formats::MountableObjectRecord record;
        record.maxRides = maxRides;
        ram = kit.AddEntity(
            "Ram",
            CreatureRecord(
                EntityKind::Object, ReplicationMode::HostOwned, ObjectBody(7, false), 10.0f,
                {{ExtensionType::CharacterController, VersionOnlyBody()},
                 {MountableObjectExtension::kType, formats::BuildMountableObjectRecord(record)}}));
        kit.Load();
    }
    // The carrier in Mount on the ram.
    bool Ride(Entity& rider, Entity& mount)
    {
        auto* state = static_cast<Mount*>(rider.FindState(CharacterStateId::Mount));
        if (state == nullptr)
        {
            return false;
        }
        state->SetMountEntity(mount.GetId());
        rider.RequestState(CharacterStateId::Mount, EntityState::kDefaultParam);
        sim.Step();
        return rider.IsInState(CharacterStateId::Mount);
    }

    // On client 1's simulation, as peers' copies: the host's ram (entity 5)
    // at x 20, the host's player (6) and this machine's own player (7).
    struct ClientCopies
    {
        Entity* mount = nullptr;
        Entity* hosts = nullptr;
        Entity* mine = nullptr;
    };
    ClientCopies SpawnCopies(CharacterSimulation& client, const Vector3& hostsAt,
                             const Vector3& mineAt)
    {
        EntityManager& entities = client->GetEntityManager();
        const EntityTemplate* mountTemplate = kit.Simulations().Template(ram.c_str());
        const EntityTemplate* playerTemplate = kit.Simulations().Template(CreatureKit::kCarrier);
        ClientCopies copies;
        copies.mount = entities.CreateEntity(0, 5, mountTemplate, Vector3(20.0f, 0.0f, 0.0f), 0);
        copies.hosts = entities.CreateEntity(0, 6, playerTemplate, hostsAt, 0);
        copies.mine = entities.CreateEntity(1, 7, playerTemplate, mineAt, 0);
        EXPECT_NE(copies.mount, nullptr);
        EXPECT_NE(copies.hosts, nullptr);
        EXPECT_NE(copies.mine, nullptr);
        return copies;
    }

    CreatureKit kit;
    CharacterSimulation sim;
    std::string ram;
};

TEST_F(MountableObjectExtensionTest, ARiderSteersIsCarriedAndLendsItsGroupUntilItGetsOff)
{
    Load();
    sim.Open(kit.Simulations());
    Entity* mount = sim.SpawnFighter(ram.c_str(), Vector3(20.5f, 0.0f, 0.0f));
    Entity* rider = sim.SpawnFighter(CreatureKit::kCarrier, Vector3(20.0f, 0.0f, 0.0f));
    ASSERT_NE(mount, nullptr);
    ASSERT_NE(rider, nullptr);
    ASSERT_TRUE(sim.Settle(*mount));
    auto* mountable = ExtensionOf<MountableObjectExtension>(mount);
    PhysicsExtension* body = BodyOf(mount);
    EXPECT_FALSE(body->KeepsInsideCameraView());
    VisualsOf(*mount)->SetFacingLeft(true);
    ASSERT_TRUE(Ride(*rider, *mount));
    EXPECT_EQ(mountable->GetRider(), rider->GetId());
    EXPECT_FALSE(mountable->CanBeMounted());
    EXPECT_FALSE(mountable->TryMount(77));
    HoldStick(*rider, 1.0f);
    sim.Step(2);
    // Behind its centre along its facing (left: +0.2), half a unit up.
    EXPECT_NEAR(rider->GetPosition().x, mount->GetPosition().x + 0.2f, 1e-4f);
    EXPECT_NEAR(rider->GetPosition().z, mount->GetPosition().z + 0.5f, 1e-4f);
    EXPECT_EQ(mount->GetInput().GetLeftStickRaw().x, 1.0f);
    EXPECT_EQ(body->GetCollisionGroup(), BodyOf(rider)->GetCollisionGroup());
    // Ridden by a player, it keeps inside the view like one.
    EXPECT_TRUE(body->KeepsInsideCameraView());

    ReleaseStick(*rider);
    HoldButton(*rider, CarryButton::Action);
    sim.Step(3);
    ReleaseButton(*rider, CarryButton::Action);
    EXPECT_FALSE(rider->IsInState(CharacterStateId::Mount));
    EXPECT_EQ(mountable->GetRiderId(), 0);
    EXPECT_EQ(mountable->GetRideCount(), 1);
    EXPECT_EQ(body->GetCollisionGroup(), 7);
    EXPECT_FALSE(body->KeepsInsideCameraView());
    EXPECT_EQ(mount->GetInput().GetLeftStickRaw().x, 0.0f);

    // A ride whose Mount state ends while it still rides counts once too.
    sim.Step(30);
    ASSERT_TRUE(Ride(*rider, *mount));
    rider->RequestState(CharacterStateId::Idle, EntityState::kDefaultParam);
    sim.Step(3);
    EXPECT_EQ(mountable->GetRiderId(), 0);
    EXPECT_EQ(mountable->GetRideCount(), 2);
}

TEST_F(MountableObjectExtensionTest, ANonPlayerRiderDoesNotKeepItInViewAndALostRiderFreesIt)
{
    Load();
    sim.Open(kit.Simulations());
    Entity* mount = sim.SpawnFighter(ram.c_str(), Vector3(20.5f, 0.0f, 0.0f));
    Entity* brute = sim.SpawnFighter(CharacterKit::kBrute, Vector3(24.0f, 0.0f, 0.0f));
    ASSERT_NE(mount, nullptr);
    ASSERT_NE(brute, nullptr);
    auto* mountable = ExtensionOf<MountableObjectExtension>(mount);
    ASSERT_TRUE(mountable->TryMount(brute->GetId()));
    sim.Step();
    EXPECT_EQ(BodyOf(mount)->GetCollisionGroup(), 5);
    EXPECT_FALSE(BodyOf(mount)->KeepsInsideCameraView());
    sim->RemoveEntity(brute->GetId());
    sim.Step(2);
    EXPECT_EQ(mountable->GetRiderId(), 0);
    EXPECT_EQ(BodyOf(mount)->GetCollisionGroup(), 7);
    // Only a detach counts a ride.
    EXPECT_EQ(mountable->GetRideCount(), 0);
}

TEST_F(MountableObjectExtensionTest, ADeadOrFleeingMountHasNoRiderAndTakesNone)
{
    Load();
    sim.Open(kit.Simulations());
    Entity* mount = sim.SpawnFighter(ram.c_str(), Vector3(20.5f, 0.0f, 0.0f));
    ASSERT_NE(mount, nullptr);
    auto* mountable = ExtensionOf<MountableObjectExtension>(mount);
    ASSERT_TRUE(mountable->TryMount(40));
    mount->RequestState(CharacterStateId::Flee, EntityState::kDefaultParam);
    sim.Step();
    ASSERT_TRUE(mount->IsInState(CharacterStateId::Flee));
    EXPECT_EQ(mountable->GetRider(), 0);
    EXPECT_FALSE(mountable->CanBeMounted());
    mount->Kill();
    EXPECT_FALSE(mountable->TryMount(41));
}

TEST_F(MountableObjectExtensionTest, ThePromptShowsWhileAPlayerCouldMount)
{
    Load();
    sim.Open(kit.Simulations());
    Entity* mount = sim.SpawnFighter(ram.c_str(), Vector3(20.0f, 0.0f, 0.0f));
    Entity* player = sim.SpawnFighter(CreatureKit::kCarrier, Vector3(25.0f, 0.0f, 0.0f));
    ASSERT_NE(mount, nullptr);
    ASSERT_NE(player, nullptr);
    auto* mountable = ExtensionOf<MountableObjectExtension>(mount);
    sim.Step();
    EXPECT_FALSE(mountable->GetPrompt().IsValid());
    player->SetPosition(Vector3(21.0f, 0.0f, player->GetPosition().z));
    sim.buffer.Clear();
    sim.Step();
    ASSERT_TRUE(mountable->GetPrompt().IsValid());
    const std::vector<RecordedCommand> spawned = sim.buffer.Named("SpawnText3DMessage");
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_FLOAT_EQ(spawned[0].values[0], 0.2628f);
    EXPECT_FLOAT_EQ(spawned[0].values[1], MountableObjectExtension::kPromptBoxWidth);
    EXPECT_FLOAT_EQ(spawned[0].values[2], 0.48f);
    // Right-aligned, the box's right edge 0.25 past the mount's middle.
    EXPECT_EQ(spawned[0].flags[0], 2);
    EXPECT_NEAR(spawned[0].transform.m[12] + MountableObjectExtension::kPromptBoxWidth,
                mount->GetPosition().x + 0.25f, 1e-3f);
    EXPECT_NEAR(spawned[0].transform.m[14], mount->GetPosition().z + 0.75f + 0.24f, 1e-3f);
    sim.Step();
    EXPECT_EQ(sim.buffer.Count("UpdateText3DPositionMessage"), 1);
    // Riding, nobody could mount: it goes.
    ASSERT_TRUE(Ride(*player, *mount));
    sim.Step();
    EXPECT_FALSE(mountable->GetPrompt().IsValid());
    EXPECT_EQ(sim.buffer.Count("RemoveText3DMessage"), 1);
}

// The prompt names the controls of the player it is for: this machine's own
// player in reach, ahead of another machine's player listed before it and
// standing nearer; the other's only when this machine's is out of reach.
TEST_F(MountableObjectExtensionTest, ThePromptNamesThisMachinesPlayerAheadOfANearerRemoteOne)
{
    Load();
    CharacterSimulation client(kit.enemies.characters, 1);
    client.listener.namesPlayers = true;
    const ClientCopies copies =
        SpawnCopies(client, Vector3(20.5f, 0.0f, 0.0f), Vector3(21.0f, 0.0f, 0.0f));
    ASSERT_TRUE(copies.mount != nullptr && copies.hosts != nullptr && copies.mine != nullptr);
    Entity* mine = copies.mine;
    client.Step(2);
    auto* mountable = ExtensionOf<MountableObjectExtension>(copies.mount);
    ASSERT_TRUE(mountable->GetPrompt().IsValid());
    const std::vector<RecordedCommand> spawned = client.buffer.Named("SpawnText3DMessage");
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_TRUE(spawned[0].text.ends_with("@7")) << spawned[0].text;
    mine->SetPosition(Vector3(30.0f, 0.0f, mine->GetPosition().z));
    client.buffer.Clear();
    client.Step();
    const std::vector<RecordedCommand> changed = client.buffer.Named("UpdateText3DTextMessage");
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_TRUE(changed[0].text.ends_with("@6")) << changed[0].text;
}

TEST_F(MountableObjectExtensionTest, APeersCopyPlacesOnlyARiderTheMountsOwnerRuns)
{
    Load();
    CharacterSimulation client(kit.enemies.characters, 1);
    const ClientCopies copies =
        SpawnCopies(client, Vector3(25.0f, 2.0f, 0.0f), Vector3(15.0f, 4.0f, 0.0f));
    ASSERT_TRUE(copies.mount != nullptr && copies.hosts != nullptr && copies.mine != nullptr);
    Entity* mount = copies.mount;
    Entity* hosts = copies.hosts;
    Entity* mine = copies.mine;
    client.Step();
    auto* mountable = ExtensionOf<MountableObjectExtension>(mount);
    auto send = [&](uint32_t rides, uint16_t rider)
    {
        MemoryStream stream(16);
        {
            BitStreamWriter writer(stream);
            writer.WriteUInt(rides, 4);
            writer.WriteUInt(rider, 16);
            writer.Flush();
        }
        stream.SetPosition(0);
        BitStreamReader reader(stream);
        mountable->ReadNetState(reader);
    };
    send(3, 7);
    EXPECT_EQ(mountable->GetRideCount(), 3);
    client.Step();
    // This peer's own player is not dragged onto another peer's mount.
    EXPECT_NEAR(mine->GetPosition().x, 15.0f, 0.5f);
    send(3, 6);
    client.Step();
    EXPECT_NEAR(hosts->GetPosition().x, mount->GetPosition().x - 0.2f, 1e-3f);
    // A short read changes nothing.
    MemoryStream shortStream(reinterpret_cast<const uint8_t*>("\x10"), 1);
    BitStreamReader shortReader(shortStream);
    mountable->ReadNetState(shortReader);
    EXPECT_EQ(mountable->GetRideCount(), 3);
    EXPECT_EQ(mountable->GetRiderId(), 6);
}

// The record the writer keeps for the ram follows every bit of its ride
// count and its rider.
TEST_F(MountableObjectExtensionTest, TheKeptRecordFollowsRidesAndRider)
{
    Load();
    sim.Open(kit.Simulations());
    Entity* mount = sim.SpawnFighter(ram.c_str(), Vector3(20.5f, 0.0f, 0.0f));
    ASSERT_NE(mount, nullptr);
    EXPECT_GT(SweepStateBits(*mount, *ExtensionOf<MountableObjectExtension>(mount)), 16);
}

} // namespace
