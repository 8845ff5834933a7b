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
#include "platform/online/Hub.h"
#include "platform/online/PacketFaults.h"
#include "support/EntityFacts.h"
#include "support/OnlineHubKit.h"
#include "support/PatternTestKit.h"
#include "support/RecordingRenderBuffer.h"
#include "support/SimulationTestKit.h"

namespace
{

using namespace fjtest;

const ObjectId kAttackPatternOnlineScene(1);

class AttackPatternOnlineTest : public ::testing::Test
{
protected:
    // The x of every running pattern of the machine, ascending.
    std::vector<float> RunningXs(int32_t machine)
    {
        std::vector<float> xs;
        for (const auto& instance : PatternsOf(*net.machines[machine].simulation).GetRunning())
        {
            xs.push_back(instance->GetWorldTransform().m[12]);
        }
        std::sort(xs.begin(), xs.end());
        return xs;
    }

    // Every test ends with the agreement waited out and judged.
    void TearDown() override { net.FinishAgreement(); }

    SimulationKit kit;
    ScopedAttackPatterns patterns;
    KitVoyage voyage;
    KitListener listener;
    // Last: its simulations borrow the kit, the voyage and the listener.
    OnlineHubKit<2> net{601};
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
    net.SetLinkFaults(faults);
    ASSERT_TRUE(net.Join());
    // Both machines hold the grunt alike, frame by frame. The running
    // patterns are not compared: the client replays only the newest of a
    // burst, by design.
    net.facts = [&](size_t m, Facts& held)
    {
        if (net.machines[m].simulation)
        {
            EntityFacts(*net.machines[m].simulation, held);
        }
    };
    for (HubMachine& machine : net.machines)
    {
        machine.simulation = std::make_unique<Simulation>(machine.session.get(), &listener,
                                                          *kit.loader, voyage, kit.Settings());
        machine.forwarder.simulation = machine.simulation.get();
        machine.simulation->Begin(kAttackPatternOnlineScene, machine.buffer, 1.0f);
    }
    uint16_t owner = 0;
    ASSERT_TRUE(net.machines[0].simulation->SpawnEntity(owner, kit.Template(SimulationKit::kGrunt),
                                                        Vector3(20.0f, 2.0f, 0.0f)));
    ASSERT_TRUE(
        net.FrameUntil([&] { return net.machines[1].simulation->GetEntity(owner) != nullptr; }));

    const GameTemplate* pattern = kit.loader->GetTemplate(
        TemplateType::AttackPattern, FilenameIdOf("DATA:Patterns\\Long.attackpattern"));
    AttackPatternManager& host = PatternsOf(*net.machines[0].simulation);
    for (int32_t i = 0; i < 20; ++i)
    {
        host.StartAttackPattern(pattern, kAnimIdle, Vector3(static_cast<float>(i), 2.0f, 0.0f),
                                true, owner, 3);
    }
    net.Frame(90);
    for (int32_t i = 20; i < 23; ++i)
    {
        host.StartAttackPattern(pattern, kAnimIdle, Vector3(static_cast<float>(i), 2.0f, 0.0f),
                                true, owner, 3);
        net.Frame(40);
    }
    net.Frame(120);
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
    EXPECT_EQ(net.machines[0].session->GetError(), 0);
    EXPECT_EQ(net.machines[1].session->GetError(), 0);
}

} // namespace
