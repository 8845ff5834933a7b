// Simulations on three machines joined through the online stand-in's hub,
// with lost, late and duplicated packets: every machine ends up seeing every
// entity where its owner has it, on every link (client to client too), and a
// client that forges its entity block changes nothing on the others.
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
#include "net/P2PConnectionManagerSteam.h"
#include "platform/online/Hub.h"
#include "platform/online/PacketFaults.h"
#include "platform/online/User.h"
#include "support/RecordingRenderBuffer.h"
#include "support/SimulationTestKit.h"
#include "support/TempDir.h"
#include "support/TestClock.h"

namespace
{

using namespace fjtest;

const ObjectId kScene(1);

constexpr uint64_t UserId(uint32_t account)
{
    return (0x01100001ull << 32) | account;
}

// Hands the session's events to the simulation, as the in-game state does.
struct Forwarder : public ClientListener
{
    void OnClientEvent(const NetEvent& event) override
    {
        if (simulation != nullptr)
        {
            simulation->HandleEvent(event);
        }
    }
    Simulation* simulation = nullptr;
};

struct Machine
{
    Forwarder forwarder;
    std::unique_ptr<NetworkSession> session;
    std::unique_ptr<Simulation> simulation;
    RecordingRenderBuffer buffer;
};

class OnlineSimulationTest : public ::testing::Test
{
protected:
    OnlineSimulationTest()
    {
        online::Settings settings;
        settings.userId = UserId(501);
        settings.personaName = "Astrid";
        settings.preferenceDirectory = dir.Path();
        EXPECT_TRUE(online::Hub::Start(settings));
        hub = online::Hub::Get();
        users[0] = &hub->GetLocalUser();
        users[1] = hub->AddUser(UserId(502), "Bjorn");
        users[2] = hub->AddUser(UserId(503), "Cecilie");
    }
    ~OnlineSimulationTest() override
    {
        for (Machine& machine : machines)
        {
            if (machine.simulation)
            {
                machine.simulation->End(kScene, machine.buffer);
                machine.forwarder.simulation = nullptr;
                machine.simulation.reset();
            }
            machine.session.reset();
        }
        online::Hub::Stop();
    }

    void Open(int32_t index)
    {
        P2PConnectionManagerSteam::SetNextUserForTesting(
            users[index], P2PConnectionManagerSteam::SocketMode::kInUpdate);
        ConnectionSettings settings;
        settings.connectionMode = ConnectionSettings::kPublic;
        machines[index].session = std::make_unique<NetworkSession>(
            settings, &machines[index].forwarder, index == 0 ? "Host" : "Client");
    }

    void Frame(int32_t count = 1)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            clock.Advance(16'667);
            online::Hub::RunCallbacks();
            for (Machine& machine : machines)
            {
                if (machine.session)
                {
                    machine.session->Update();
                }
            }
            if (beforeStep)
            {
                beforeStep();
            }
            for (Machine& machine : machines)
            {
                if (machine.simulation)
                {
                    machine.simulation->Update(kScene, machine.buffer, 1.0f);
                    machine.buffer.Clear();
                }
            }
        }
    }

    bool FrameUntil(const std::function<bool()>& done, int32_t maxFrames = 6000)
    {
        for (int32_t i = 0; i < maxFrames && !done(); ++i)
        {
            Frame();
        }
        return done();
    }

    void StartSimulations()
    {
        for (int32_t m = 0; m < machineCount; ++m)
        {
            Machine& machine = machines[m];
            machine.simulation = std::make_unique<Simulation>(machine.session.get(), &listener,
                                                              *kit.loader, voyage, kit.Settings());
            machine.forwarder.simulation = machine.simulation.get();
            machine.simulation->Begin(kScene, machine.buffer, 1.0f);
        }
    }

    // Every replicated entity of every machine, as each machine sees it.
    void ExpectConverged()
    {
        for (int32_t owner = 0; owner < machineCount; ++owner)
        {
            const uint8_t ownerId = machines[owner].session->GetLocalClientId();
            for (Entity* entity : machines[owner].simulation->GetEntityManager().GetEntities())
            {
                if (!entity->IsOwnedBy(ownerId))
                {
                    continue;
                }
                for (int32_t viewer = 0; viewer < machineCount; ++viewer)
                {
                    SCOPED_TRACE(testing::Message()
                                 << "entity " << entity->GetId() << " of machine " << owner
                                 << " seen by machine " << viewer);
                    const Entity* copy = machines[viewer].simulation->GetEntity(entity->GetId());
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

    // The machines join through the hub under loss, lag and duplication,
    // move and lose health for 600 steps, rest two seconds, and must then see
    // every entity as its owner has it.
    void JoinAndConverge()
    {
        kit.Load();
        online::PacketFaults faults;
        faults.lossRate = 0.1f;
        faults.lagMicroseconds = 40'000;
        faults.duplicateRate = 0.05f;
        faults.seed = 23;
        hub->SetPacketFaults(faults);
        Open(0);
        ASSERT_TRUE(FrameUntil(
            [&] { return machines[0].session->GetState() == IConnectionManager::InLobby; }));
        for (int32_t m = 1; m < machineCount; ++m)
        {
            Open(m);
        }
        ASSERT_TRUE(FrameUntil(
            [&]
            {
                for (int32_t m = 0; m < machineCount; ++m)
                {
                    if (machines[m].session->GetConnectedClients().size() !=
                        static_cast<size_t>(machineCount - 1))
                    {
                        return false;
                    }
                }
                return true;
            }));
        StartSimulations();

        // The host's enemies and everyone's crate.
        for (int32_t i = 0; i < 6; ++i)
        {
            uint16_t id = 0;
            ASSERT_TRUE(machines[0].simulation->SpawnEntity(
                id, kit.Template(SimulationKit::kGrunt),
                Vector3(17.0f + static_cast<float>(i), static_cast<float>(i % 4) * 2.0f, 0.0f)));
            ids.push_back(id);
        }
        for (int32_t m = 0; m < machineCount; ++m)
        {
            uint16_t id = 0;
            ASSERT_TRUE(machines[m].simulation->SpawnEntity(
                id, kit.Template(SimulationKit::kCrate),
                Vector3(19.0f + static_cast<float>(m), 2.0f * static_cast<float>(m), 0.0f)));
            ids.push_back(id);
        }

        int32_t frame = 0;
        beforeStep = [&]
        {
            ++frame;
            for (int32_t m = 0; m < machineCount; ++m)
            {
                Simulation& simulation = *machines[m].simulation;
                const uint8_t self = machines[m].session->GetLocalClientId();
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
        Frame(600);
        // Still for two seconds: the easing closes what is left.
        Frame(120);
        ExpectConverged();
        for (int32_t m = 0; m < machineCount; ++m)
        {
            EXPECT_EQ(machines[m].session->GetError(), 0);
        }
    }

    TestClock clock;
    TempDir dir;
    online::Hub* hub = nullptr;
    online::User* users[3] = {};
    SimulationKit kit;
    KitVoyage voyage;
    KitListener listener;
    Machine machines[3];
    // How many of the machines join.
    int32_t machineCount = 3;
    std::function<void()> beforeStep;
    // The host's enemies, then every machine's crate.
    std::vector<uint16_t> ids;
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
    Machine& hostile = machines[2];
    const uint8_t hostileId = hostile.session->GetLocalClientId();
    hostile.simulation->End(kScene, hostile.buffer);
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
    beforeStep = [&] { hostile.session->UpdateBlob(Simulation::kEntityBlob, forged, 0.0f); };
    const Vector3 before = machines[0].simulation->GetEntity(ids[0])->GetPosition();
    Frame(180);
    for (int32_t viewer = 0; viewer < 2; ++viewer)
    {
        SCOPED_TRACE(viewer);
        const Entity* grunt = machines[viewer].simulation->GetEntity(ids[0]);
        ASSERT_NE(grunt, nullptr);
        EXPECT_EQ(grunt->GetOwner(), 0);
        EXPECT_NEAR(grunt->GetPosition().x, before.x, 0.35f);
        // The hostile client's own entity is gone from the others: its block
        // names it no more.
        EXPECT_EQ(machines[viewer].simulation->GetEntity(ids.back()), nullptr);
        (void)hostileId;
    }
}

} // namespace
