// Simulations on three net.machines joined through the online stand-in's hub,
// with lost, late and duplicated packets: every machine ends up seeing every
// entity where its owner has it, on every link (client to client too), and a
// client that forges its entity block changes nothing on the others.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/ids/NetIds.h"
#include "game/simulation/ids/NetQuantization.h"
#include "net/NetworkSession.h"
#include "platform/online/Hub.h"
#include "platform/online/PacketFaults.h"
#include "support/EntityFacts.h"
#include "support/OnlineHubKit.h"
#include "support/RecordingRenderBuffer.h"
#include "support/SimulationTestKit.h"

namespace
{

using namespace fjtest;

const ObjectId kOnlineSimulationScene(1);

// One record of a forged entity block: a template with a body, Idle, no
// pools and no extensions; shared templates carry a sequence.
struct Forged
{
    uint16_t id = 0;
    const char* path = nullptr;
    Vector3 at;
    bool shared = false;
    uint16_t sequence = 0;
};

// A client's entity block of the given records, as its session publishes it.
PacketBuffer ForgeBlock(uint16_t simulationId, const std::vector<Forged>& records)
{
    MemoryStream stream(1024);
    {
        BitStreamWriter w(stream);
        WriteContextId(w, simulationId);
        w.Flush();
        w.WriteUInt(static_cast<uint32_t>(records.size()), 6);
        for (const Forged& forged : records)
        {
            MemoryStream record(64);
            {
                BitStreamWriter r(record);
                WriteEntityId(r, forged.id);
                WriteUInt32(r, FileIdOfPath(forged.path));
                r.WriteBool(false);
                WriteQuantized(r, forged.at.x, kFreeEntityXRange);
                WriteQuantized(r, forged.at.y, kWorldYRange);
                WriteQuantized(r, forged.at.z, kWorldZRange);
                // State Idle, no pools, no extensions: 11 bits; a shared
                // entity's state framed in 2 bytes of its own.
                if (forged.shared)
                {
                    r.WriteUInt(forged.sequence, 16);
                    r.WriteUInt(2, 8);
                    r.WriteUInt(0, 16);
                }
                else
                {
                    r.WriteUInt(0, 11);
                }
                r.Flush();
            }
            w.Flush();
            w.WriteUInt(static_cast<uint32_t>(record.GetLength()), 8);
            w.WriteBytes(record.GetBuffer(), record.GetLength());
        }
        w.Flush();
    }
    PacketBuffer block;
    block.length = stream.GetLength();
    std::copy(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength(), block.data.begin());
    return block;
}

class OnlineSimulationTest : public ::testing::Test
{
protected:
    // The kit loaded and every machine joined through the hub under loss, lag
    // and duplication (drawn from `seed`), each with its simulation running.
    void JoinUnderLoss(uint32_t seed)
    {
        kit.Load();
        online::PacketFaults faults;
        faults.lossRate = 0.1f;
        faults.lagMicroseconds = 40'000;
        faults.duplicateRate = 0.05f;
        faults.seed = seed;
        net.SetLinkFaults(faults);
        ASSERT_TRUE(net.Join(machineCount));
        StartSimulations();
    }
    void StartSimulations()
    {
        // Every frame, every machine holds each entity it shares with
        // another as held by the same peer, and alive or fallen alike.
        net.facts = [this](size_t m, Facts& held)
        {
            if (net.machines[m].simulation)
            {
                EntityFacts(*net.machines[m].simulation, held);
            }
        };
        for (int32_t m = 0; m < machineCount; ++m)
        {
            HubMachine& machine = net.machines[m];
            machine.simulation = std::make_unique<Simulation>(machine.session.get(), &listener,
                                                              *kit.loader, voyage, kit.Settings());
            machine.forwarder.simulation = machine.simulation.get();
            machine.simulation->Begin(kOnlineSimulationScene, machine.buffer, 1.0f);
        }
    }

    // Every replicated entity of every machine, as each machine sees it.
    void ExpectConverged()
    {
        for (int32_t owner = 0; owner < machineCount; ++owner)
        {
            // A machine gone hostile has no simulation to compare.
            if (!net.machines[owner].simulation)
            {
                continue;
            }
            const uint8_t ownerId = net.machines[owner].session->GetLocalClientId();
            for (Entity* entity : net.machines[owner].simulation->GetEntityManager().GetEntities())
            {
                if (!entity->IsOwnedBy(ownerId))
                {
                    continue;
                }
                for (int32_t viewer = 0; viewer < machineCount; ++viewer)
                {
                    if (!net.machines[viewer].simulation)
                    {
                        continue;
                    }
                    SCOPED_TRACE(testing::Message()
                                 << "entity " << entity->GetId() << " of machine " << owner
                                 << " seen by machine " << viewer);
                    const Entity* copy =
                        net.machines[viewer].simulation->GetEntity(entity->GetId());
                    ASSERT_NE(copy, nullptr);
                    EXPECT_EQ(copy->GetOwner(), ownerId);
                    EXPECT_NEAR(copy->GetPosition().x, entity->GetPosition().x, 0.35f);
                    EXPECT_NEAR(copy->GetPosition().y, entity->GetPosition().y, 0.05f);
                    EXPECT_NEAR(copy->GetPosition().z, entity->GetPosition().z, 0.05f);
                    EXPECT_NEAR(copy->GetPools().Get(PoolId::Health, -1.0f),
                                entity->GetPools().Get(PoolId::Health, -1.0f), 0.01f);
                }
            }
        }
    }

    // The net.machines join through the hub under loss, lag and duplication,
    // move and lose health for 600 steps, rest two seconds, and must then see
    // every entity as its owner has it.
    void JoinAndConverge()
    {
        ASSERT_NO_FATAL_FAILURE(JoinUnderLoss(23));

        // The host's enemies and everyone's crate.
        for (int32_t i = 0; i < 6; ++i)
        {
            uint16_t id = 0;
            ASSERT_TRUE(net.machines[0].simulation->SpawnEntity(
                id, kit.Template(SimulationKit::kGrunt),
                Vector3(17.0f + static_cast<float>(i), static_cast<float>(i % 4) * 2.0f, 0.0f)));
            ids.push_back(id);
        }
        for (int32_t m = 0; m < machineCount; ++m)
        {
            uint16_t id = 0;
            ASSERT_TRUE(net.machines[m].simulation->SpawnEntity(
                id, kit.Template(SimulationKit::kCrate),
                Vector3(19.0f + static_cast<float>(m), 2.0f * static_cast<float>(m), 0.0f)));
            ids.push_back(id);
        }

        int32_t frame = 0;
        net.beforeStep = [&]
        {
            ++frame;
            for (int32_t m = 0; m < machineCount; ++m)
            {
                Simulation& simulation = *net.machines[m].simulation;
                const uint8_t self = net.machines[m].session->GetLocalClientId();
                for (Entity* entity : simulation.GetEntityManager().GetEntities())
                {
                    if (!entity->IsOwnedBy(self))
                    {
                        continue;
                    }
                    const float phase = static_cast<float>(frame) / 40.0f + entity->GetId() * 0.7f;
                    BodyOf(entity)->SetVelocityX(frame < 600 ? 2.5f * std::sin(phase) : 0.0f);
                    if (frame == 300 + entity->GetId() % 50)
                    {
                        entity->GetPools().Change(PoolId::Health, PoolChangeMode::Add, -7.0f, 0);
                    }
                }
            }
        };
        net.Frame(600);
        // Still for two seconds: the easing closes what is left.
        net.Frame(120);
        ExpectConverged();
        for (int32_t m = 0; m < machineCount; ++m)
        {
            EXPECT_EQ(net.machines[m].session->GetError(), 0);
        }
    }

    // Client 2 turns hostile: its simulation stops, and from now on its
    // session publishes whatever entity block `block` gives before each step.
    void TurnHostile(std::function<PacketBuffer()> block)
    {
        HubMachine& hostile = net.machines[2];
        hostile.simulation->End(kOnlineSimulationScene, hostile.buffer);
        hostile.forwarder.simulation = nullptr;
        hostile.simulation.reset();
        net.beforeStep = [this, block]
        { net.machines[2].session->UpdateBlob(Simulation::kEntityBlob, block(), 0.0f); };
    }

    // Every test ends with the agreement waited out and judged. A hostile
    // client's blocks come from the test body, whose locals are gone by now:
    // it publishes no more.
    void TearDown() override
    {
        net.beforeStep = nullptr;
        net.FinishAgreement();
    }

    SimulationKit kit;
    KitVoyage voyage;
    KitListener listener;
    // How many of the net.machines join.
    int32_t machineCount = 3;
    // The host's enemies, then every machine's crate.
    std::vector<uint16_t> ids;
    // Last: its simulations borrow the kit, the voyage and the listener.
    OnlineHubKit<3> net{501};
};

TEST_F(OnlineSimulationTest, TwoMachinesConvergeUnderLossAndLag)
{
    machineCount = 2;
    JoinAndConverge();
}

TEST_F(OnlineSimulationTest, ThreeMachinesConvergeAndRefuseAHostileOne)
{
    JoinAndConverge();
    ASSERT_FALSE(HasFatalFailure());

    // Client 2 turns hostile: its simulation stops and its session publishes
    // a forged block claiming the host's first grunt, far away.
    HubMachine& hostile = net.machines[2];
    const uint8_t hostileId = hostile.session->GetLocalClientId();
    hostile.simulation->End(kOnlineSimulationScene, hostile.buffer);
    hostile.forwarder.simulation = nullptr;
    hostile.simulation.reset();
    MemoryStream stream(256);
    {
        BitStreamWriter w(stream);
        WriteContextId(w, voyage.id);
        w.Flush();
        w.WriteUInt(1, 6);
        MemoryStream record(64);
        {
            BitStreamWriter r(record);
            WriteEntityId(r, ids[0]);
            WriteUInt32(r, FileIdOfPath(SimulationKit::kGrunt));
            r.WriteBool(false);
            WriteQuantized(r, 40.0f, kFreeEntityXRange);
            WriteQuantized(r, 2.0f, kWorldYRange);
            WriteQuantized(r, 0.0f, kWorldZRange);
            r.WriteUInt(0, 11);
            r.Flush();
        }
        w.Flush();
        w.WriteUInt(static_cast<uint32_t>(record.GetLength()), 8);
        w.WriteBytes(record.GetBuffer(), record.GetLength());
        w.Flush();
    }
    PacketBuffer forged;
    forged.length = stream.GetLength();
    std::copy(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength(), forged.data.begin());
    net.beforeStep = [&] { hostile.session->UpdateBlob(Simulation::kEntityBlob, forged, 0.0f); };
    const Vector3 before = net.machines[0].simulation->GetEntity(ids[0])->GetPosition();
    net.Frame(180);
    for (int32_t viewer = 0; viewer < 2; ++viewer)
    {
        SCOPED_TRACE(viewer);
        const Entity* grunt = net.machines[viewer].simulation->GetEntity(ids[0]);
        ASSERT_NE(grunt, nullptr);
        EXPECT_EQ(grunt->GetOwner(), 0);
        EXPECT_NEAR(grunt->GetPosition().x, before.x, 0.35f);
        // The hostile client's own entity is gone from the others: its block
        // names it no more.
        EXPECT_EQ(net.machines[viewer].simulation->GetEntity(ids.back()), nullptr);
        (void)hostileId;
    }
}

// A record that loses the ownership decision (here a stale one: the same
// sequence from a higher client) changes nothing: not the owner, and not the
// template either, which it used to swap before the decision on every step.
TEST_F(OnlineSimulationTest, ARecordThatLosesOwnershipSwapsNoTemplate)
{
    formats::PhysicsBodyRecord barrelBody;
    barrelBody.collisionGroup = 7;
    kit.Add("Entities/Barrel.entity",
            formats::BuildEntityFile(
                BodyRecord(EntityKind::Object, ReplicationMode::Shared, barrelBody, 80.0f, false)));
    JoinAndConverge();
    ASSERT_FALSE(HasFatalFailure());
    const uint16_t hostCrate = ids[6];
    const uint16_t clientCrate = ids[7];
    const Entity* crates[2] = {net.machines[0].simulation->GetEntity(hostCrate),
                               net.machines[1].simulation->GetEntity(clientCrate)};
    ASSERT_NE(crates[0], nullptr);
    ASSERT_NE(crates[1], nullptr);
    const uint16_t sequences[2] = {crates[0]->GetOwnershipSequence(),
                                   crates[1]->GetOwnershipSequence()};
    const Vector3 at[2] = {crates[0]->GetPosition(), crates[1]->GetPosition()};
    TurnHostile(
        [&]
        {
            return ForgeBlock(
                voyage.id,
                {{hostCrate, "DATA:Entities\\Barrel.entity", at[0], true, sequences[0]},
                 {clientCrate, "DATA:Entities\\Barrel.entity", at[1], true, sequences[1]}});
        });
    net.Frame(180);
    for (int32_t viewer = 0; viewer < 2; ++viewer)
    {
        for (int32_t owner = 0; owner < 2; ++owner)
        {
            SCOPED_TRACE(testing::Message()
                         << "crate of machine " << owner << " seen by machine " << viewer);
            const uint16_t id = owner == 0 ? hostCrate : clientCrate;
            const Entity* original = net.machines[owner].simulation->GetEntity(id);
            const Entity* copy = net.machines[viewer].simulation->GetEntity(id);
            ASSERT_NE(original, nullptr);
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->GetTemplate(), kit.Template(SimulationKit::kCrate));
            EXPECT_EQ(copy->GetOwner(), owner);
            EXPECT_EQ(copy->GetOwnershipSequence(), sequences[owner]);
            EXPECT_NEAR(copy->GetPools().Get(PoolId::Health, -1.0f),
                        original->GetPools().Get(PoolId::Health, -1.0f), 0.01f);
            EXPECT_NEAR(copy->GetStats().Get(StatId::MaxHealth, -1.0f), 30.0f, 0.01f);
        }
    }
}

// A client that takes shared entities that are not its own (the host's crate
// and the other client's) and then stops naming them does not make them
// vanish: the host claims them back and keeps them in the world, and the
// other client has them again from the host.
TEST_F(OnlineSimulationTest, AClientCannotMakeSharedEntitiesVanish)
{
    JoinAndConverge();
    ASSERT_FALSE(HasFatalFailure());
    const uint16_t taken[2] = {ids[6], ids[7]};
    Vector3 at[2];
    uint16_t sequences[2] = {};
    float health[2] = {};
    for (int32_t i = 0; i < 2; ++i)
    {
        const Entity* crate = net.machines[i].simulation->GetEntity(taken[i]);
        ASSERT_NE(crate, nullptr);
        at[i] = crate->GetPosition();
        sequences[i] = crate->GetOwnershipSequence();
        health[i] = crate->GetPools().Get(PoolId::Health, -1.0f);
    }
    int32_t frame = 0;
    TurnHostile(
        [&]
        {
            ++frame;
            if (frame > 60)
            {
                return ForgeBlock(voyage.id, {});
            }
            // The next sequence takes each of them.
            return ForgeBlock(voyage.id, {{taken[0], SimulationKit::kCrate, at[0], true,
                                           static_cast<uint16_t>(sequences[0] + 1)},
                                          {taken[1], SimulationKit::kCrate, at[1], true,
                                           static_cast<uint16_t>(sequences[1] + 1)}});
        });
    net.Frame(60);
    // The claim went through on the honest net.machines.
    for (int32_t viewer = 0; viewer < 2; ++viewer)
    {
        for (const uint16_t id : taken)
        {
            const Entity* crate = net.machines[viewer].simulation->GetEntity(id);
            ASSERT_NE(crate, nullptr);
            EXPECT_EQ(crate->GetOwner(), 2);
        }
    }
    // From here on it names neither: the host never loses them.
    for (int32_t i = 0; i < 240; ++i)
    {
        net.Frame();
        for (const uint16_t id : taken)
        {
            ASSERT_NE(net.machines[0].simulation->GetEntity(id), nullptr) << "frame " << i;
        }
    }
    for (int32_t viewer = 0; viewer < 2; ++viewer)
    {
        for (int32_t i = 0; i < 2; ++i)
        {
            SCOPED_TRACE(testing::Message()
                         << "crate " << taken[i] << " seen by machine " << viewer);
            const Entity* crate = net.machines[viewer].simulation->GetEntity(taken[i]);
            ASSERT_NE(crate, nullptr);
            EXPECT_EQ(crate->GetOwner(), 0);
            EXPECT_EQ(crate->GetTemplate(), kit.Template(SimulationKit::kCrate));
            EXPECT_NEAR(crate->GetPools().Get(PoolId::Health, -1.0f), health[i], 0.5f);
        }
    }
    ExpectConverged();
}

// Client 2 turns hostile and claims the host's crate and client 1's crate
// with a sequence it raises every step. While nothing of its own stands near
// them, and while a claim leaps far past the sequence, neither crate moves on
// the honest machines (the host's view and client 1's, which hears client 2
// on a link of its own). One step past the sequence with its crate beside
// them, the same claim goes through: the guards leave the honest claim be.
TEST_F(OnlineSimulationTest, AHostileClaimTakesNothingOutOfReachNorByALeap)
{
    JoinAndConverge();
    ASSERT_FALSE(HasFatalFailure());
    const uint16_t taken[2] = {ids[6], ids[7]};
    const uint16_t own = ids[8];
    const Entity* crate = net.machines[2].simulation->GetEntity(own);
    ASSERT_NE(crate, nullptr);
    const Vector3 beside = crate->GetPosition();
    const uint16_t ownSequence = crate->GetOwnershipSequence();
    const Vector3 far = beside + Vector3(4.0f * EntityReplication::kClaimReach, 0.0f, 0.0f);
    Vector3 at[2];
    uint16_t sequences[2] = {};
    for (int32_t i = 0; i < 2; ++i)
    {
        const Entity* original = net.machines[i].simulation->GetEntity(taken[i]);
        ASSERT_NE(original, nullptr);
        at[i] = original->GetPosition();
        sequences[i] = original->GetOwnershipSequence();
    }
    struct Phase
    {
        const char* what;
        Vector3 ownAt;
        bool claims;
        int32_t lead;  // how far past each crate's sequence the first claim goes
        bool raises;   // one more every step
        int32_t owner; // -1: each crate's own machine; else the client id
    };
    const Phase phases[] = {
        {"its crate walks off", far, false, 0, false, -1},
        {"from afar, raised every step", far, true, 1, true, -1},
        {"beside them, by a leap", beside, true, EntityReplication::kMaxClaimStep + 1, true, -1},
        {"beside them, one step on", beside, true, 1, false, 2},
    };
    const Phase* current = &phases[0];
    int32_t frame = 0;
    TurnHostile(
        [&]
        {
            ++frame;
            std::vector<Forged> records = {
                {own, SimulationKit::kCrate, current->ownAt, true, ownSequence}};
            if (current->claims)
            {
                const int32_t ahead = current->lead + (current->raises ? frame : 0);
                for (int32_t i = 0; i < 2; ++i)
                {
                    records.push_back({taken[i], SimulationKit::kCrate, at[i], true,
                                       static_cast<uint16_t>(sequences[i] + ahead)});
                }
            }
            return ForgeBlock(voyage.id, records);
        });
    for (const Phase& phase : phases)
    {
        SCOPED_TRACE(phase.what);
        current = &phase;
        frame = 0;
        net.Frame(120);
        for (int32_t viewer = 0; viewer < 2; ++viewer)
        {
            for (int32_t i = 0; i < 2; ++i)
            {
                SCOPED_TRACE(testing::Message()
                             << "crate of machine " << i << " seen by machine " << viewer);
                const Entity* copy = net.machines[viewer].simulation->GetEntity(taken[i]);
                ASSERT_NE(copy, nullptr);
                EXPECT_EQ(copy->GetOwner(), phase.owner < 0 ? i : phase.owner);
                EXPECT_EQ(copy->GetOwnershipSequence(),
                          static_cast<uint16_t>(sequences[i] + (phase.owner < 0 ? 0 : 1)));
            }
            const Entity* hostileCrate = net.machines[viewer].simulation->GetEntity(own);
            ASSERT_NE(hostileCrate, nullptr) << "machine " << viewer;
            EXPECT_NEAR(hostileCrate->GetPosition().x, phase.ownAt.x, 0.35f);
        }
    }
}

// The reach guard is for clients only: the host keeps the entities of peers
// that leave and takes back what they let go, wherever they stand. Here the
// host owns nothing at all when it claims client 1's crate, and every
// machine (client 2 hears of it only from the host) gives it to the host,
// one step past the sequence.
TEST_F(OnlineSimulationTest, TheHostTakesAClientsEntityWithNothingOfItsOwnNear)
{
    ASSERT_NO_FATAL_FAILURE(JoinUnderLoss(29));
    uint16_t id = 0;
    ASSERT_TRUE(net.machines[1].simulation->SpawnEntity(id, kit.Template(SimulationKit::kCrate),
                                                        Vector3(20.0f, 2.0f, 0.0f)));
    net.Frame(60);
    uint16_t sequence = 0;
    for (int32_t viewer = 0; viewer < machineCount; ++viewer)
    {
        SCOPED_TRACE(testing::Message() << "before the claim, machine " << viewer);
        const Entity* crate = net.machines[viewer].simulation->GetEntity(id);
        ASSERT_NE(crate, nullptr);
        ASSERT_EQ(crate->GetOwner(), 1);
        sequence = crate->GetOwnershipSequence();
        for (const Entity* other :
             net.machines[viewer].simulation->GetEntityManager().GetEntities())
        {
            ASSERT_FALSE(other->IsOwnedBy(0)) << "entity " << other->GetId();
        }
    }

    ASSERT_TRUE(net.machines[0].simulation->GetEntity(id)->ClaimOwnership());
    net.Frame(120);
    for (int32_t viewer = 0; viewer < machineCount; ++viewer)
    {
        SCOPED_TRACE(testing::Message() << "machine " << viewer);
        const Entity* crate = net.machines[viewer].simulation->GetEntity(id);
        ASSERT_NE(crate, nullptr);
        EXPECT_EQ(crate->GetOwner(), 0);
        EXPECT_EQ(crate->GetOwnershipSequence(), static_cast<uint16_t>(sequence + 1));
    }
    ExpectConverged();
}

// A client's start-event block naming sources that are not its own, as fast
// as the block carries them, spawns nothing on any machine.
TEST_F(OnlineSimulationTest, AClientCannotMakeTheHostSpawn)
{
    formats::EntityRecord dropper;
    dropper.kind = EntityKind::Enemy;
    dropper.replicationMode = ReplicationMode::HostOwned;
    dropper.extensions.push_back(
        {6, KitHealthBody(10.0f, formats::SpawnGroupRecord(
                                     formats::EntityNodeRecord(SimulationKit::kGrunt, 2)))});
    kit.Add("Entities/Dropper.entity", formats::BuildEntityFile(dropper));
    JoinAndConverge();
    ASSERT_FALSE(HasFatalFailure());
    size_t before[2] = {};
    for (int32_t m = 0; m < 2; ++m)
    {
        before[m] = net.machines[m].simulation->GetEntityManager().GetEntities().size();
    }
    // The hostile machine's own simulation keeps running and starting the
    // dropper's group for sources it made up, 15 new ones every step.
    const EntityTemplate* dropperTemplate = kit.Template("DATA:Entities\\Dropper.entity");
    ASSERT_NE(dropperTemplate, nullptr);
    uint16_t source = 0x3000;
    net.beforeStep = [&]
    {
        for (int32_t i = 0; i < 15; ++i)
        {
            net.machines[2].simulation->GetSpawnGroups().StartSpawnGroup(
                Vector3(20.0f, 2.0f, 1.0f), source++, dropperTemplate, SpawnGroupSet::kDeathGroup);
        }
    };
    net.Frame(300);
    net.beforeStep = nullptr;
    for (int32_t m = 0; m < 2; ++m)
    {
        SCOPED_TRACE(m);
        EXPECT_EQ(net.machines[m].simulation->GetEntityManager().GetEntities().size(), before[m]);
    }
}

// Under duplication and jitter the round trip each machine measures to the
// other, and with it the steps a peer's area attacks are rewound, never falls
// below what the link's lag makes it: 250 ms each way is at least 30 steps.
TEST_F(OnlineSimulationTest, DuplicatesAndJitterDoNotShortenTheRewind)
{
    machineCount = 2;
    kit.Load();
    online::PacketFaults faults;
    faults.lagMicroseconds = 250'000;
    faults.jitterMicroseconds = 40'000;
    faults.duplicateRate = 0.3f;
    faults.seed = 5;
    net.SetLinkFaults(faults);
    net.Open(0);
    ASSERT_TRUE(net.FrameUntil(
        [&] { return net.machines[0].session->GetState() == IConnectionManager::InLobby; }));
    net.Open(1);
    ASSERT_TRUE(net.FrameUntil(
        [&]
        {
            return net.machines[0].session->GetConnectedClients().size() == 1 &&
                   net.machines[1].session->GetConnectedClients().size() == 1;
        }));
    StartSimulations();
    const uint8_t clientId = net.machines[1].session->GetLocalClientId();
    // The average starts at 0 and takes some seconds of samples to settle.
    net.Frame(900);
    int32_t fewest[2] = {60, 60};
    for (int32_t i = 0; i < 900; ++i)
    {
        net.Frame();
        fewest[0] = std::min(fewest[0], net.machines[0].simulation->GetHistoryFramesFor(clientId));
        fewest[1] = std::min(fewest[1], net.machines[1].simulation->GetHistoryFramesFor(0));
    }
    EXPECT_GE(fewest[0], 30);
    EXPECT_GE(fewest[1], 30);
}

} // namespace
