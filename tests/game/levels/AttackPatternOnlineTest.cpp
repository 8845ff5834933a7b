// Attack patterns between two simulations joined through the online
// stand-in's hub, with lost, late and duplicated packets: the client replays
// each of the host's starts once (the newest fifteen of a burst of twenty,
// then every later one), however often the blocks arrive.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/ConsoleFileSystem.h"
#include "game/levels/AttackPatternInstance.h"
#include "net/NetworkSession.h"
#include "net/P2PConnectionManagerSteam.h"
#include "platform/online/Hub.h"
#include "platform/online/PacketFaults.h"
#include "platform/online/User.h"
#include "support/PatternTestKit.h"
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

class AttackPatternOnlineTest : public ::testing::Test
{
protected:
    AttackPatternOnlineTest()
    {
        online::Settings settings;
        settings.userId = UserId(601);
        settings.personaName = "Astrid";
        settings.preferenceDirectory = dir.Path();
        EXPECT_TRUE(online::Hub::Start(settings));
        hub = online::Hub::Get();
        users[0] = &hub->GetLocalUser();
        users[1] = hub->AddUser(UserId(602), "Bjorn");
    }
    ~AttackPatternOnlineTest() override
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
    // The x of every running pattern of the machine, ascending.
    std::vector<float> RunningXs(int32_t machine)
    {
        std::vector<float> xs;
        for (const auto& instance : PatternsOf(*machines[machine].simulation).GetRunning())
        {
            xs.push_back(instance->GetWorldTransform().m[12]);
        }
        std::sort(xs.begin(), xs.end());
        return xs;
    }

    TestClock clock;
    TempDir dir;
    online::Hub* hub = nullptr;
    online::User* users[2] = {};
    SimulationKit kit;
    ScopedAttackPatterns patterns;
    KitVoyage voyage;
    KitListener listener;
    Machine machines[2];
};

TEST_F(AttackPatternOnlineTest, AJoinedClientReplaysEachStartOnceUnderLossLagAndDuplicates)
{
    // A pattern that runs for a minute, so that every start is still running
    // at the end.
    formats::PatternPuppetBody body;
    body.puppet = "DATA:Puppets\\Bolt.puppet";
    formats::AttackPatternRecord file;
    file.root = PatternNode(formats::PatternKind::Puppet, 1);
    file.root.body = formats::BuildPatternPuppetBody(body);
    file.timelines.push_back(
        PatternTimeline({{1,
                          {PatternTrack(formats::PatternProperty::Weight,
                                        FloatKeys({{0.0f, 1.0f}, {60.0f, 1.0f}}))}}}));
    kit.Add("Patterns/Long.attackpattern", formats::BuildAttackPatternFile(file));
    kit.Load();
    online::PacketFaults faults;
    faults.lossRate = 0.1f;
    faults.lagMicroseconds = 40'000;
    faults.duplicateRate = 0.1f;
    faults.jitterMicroseconds = 20'000;
    faults.seed = 31;
    hub->SetPacketFaults(faults);
    Open(0);
    ASSERT_TRUE(
        FrameUntil([&] { return machines[0].session->GetState() == IConnectionManager::InLobby; }));
    Open(1);
    ASSERT_TRUE(FrameUntil(
        [&]
        {
            return machines[1].session->GetConnectedClients().size() == 1 &&
                   machines[0].session->GetConnectedClients().size() == 1;
        }));
    for (Machine& machine : machines)
    {
        machine.simulation = std::make_unique<Simulation>(machine.session.get(), &listener,
                                                          *kit.loader, voyage, kit.Settings());
        machine.forwarder.simulation = machine.simulation.get();
        machine.simulation->Begin(kScene, machine.buffer, 1.0f);
    }
    uint16_t owner = 0;
    ASSERT_TRUE(machines[0].simulation->SpawnEntity(owner, kit.Template(SimulationKit::kGrunt),
                                                    Vector3(20.0f, 2.0f, 0.0f)));
    ASSERT_TRUE(FrameUntil([&] { return machines[1].simulation->GetEntity(owner) != nullptr; }));

    const GameTemplate* pattern = kit.loader->GetTemplate(
        TemplateType::AttackPattern, FilenameIdOf("DATA:Patterns\\Long.attackpattern"));
    AttackPatternManager& host = PatternsOf(*machines[0].simulation);
    for (int32_t i = 0; i < 20; ++i)
    {
        host.StartAttackPattern(pattern, kAnimIdle, Vector3(static_cast<float>(i), 2.0f, 0.0f),
                                true, owner, 3);
    }
    Frame(90);
    for (int32_t i = 20; i < 23; ++i)
    {
        host.StartAttackPattern(pattern, kAnimIdle, Vector3(static_cast<float>(i), 2.0f, 0.0f),
                                true, owner, 3);
        Frame(40);
    }
    Frame(120);
    std::vector<float> expected;
    for (int32_t i = 5; i < 23; ++i)
    {
        expected.push_back(static_cast<float>(i));
    }
    const std::vector<float> seen = RunningXs(1);
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i)
    {
        EXPECT_NEAR(seen[i], expected[i], 0.02f);
    }
    EXPECT_EQ(RunningXs(0).size(), 23u);
    EXPECT_EQ(machines[0].session->GetError(), 0);
    EXPECT_EQ(machines[1].session->GetError(), 0);
}

} // namespace
