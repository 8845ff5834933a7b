// The result node kinds run against a level simulation: waves and wave
// groups, camera locks and pans, timers, the end of the level, destination
// switches, bosses, music and progress.
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "core/NameHash.h"
#include "core/Rng.h"
#include "formats/GroupWriter.h"
#include "formats/LevelWriters.h"
#include "game/levels/CameraResultNodes.h"
#include "game/levels/Destination.h"
#include "game/levels/FlowResultNodes.h"
#include "game/levels/SessionResultNodes.h"
#include "game/levels/TriggerResultNode.h"
#include "game/levels/WaveResultNodes.h"
#include "game/objects/Entity.h"
#include "game/procedural/RecordReadState.h"
#include "game/simulation/Simulation.h"
#include "support/LevelTestKit.h"

namespace
{

using namespace formats;
using fjtest::LevelKit;
using fjtest::SimulationKit;

// Record positions are relative to the chunk, so each world x expected below is the record's x
// plus 10: 2 becomes 12, and a lock's left edge of -20 becomes -10.
constexpr float kChunkX = 10.0f;

// Gives each test a loaded kit, an open simulation and a way to build a node from the same bytes a
// level file would hold. The nodes are locals of the test bodies, so they are destroyed before the
// simulation and the templates they were made from.
class ResultNodeKindsTest : public ::testing::Test
{
protected:
    // The order matters: the extra files go in before kit.Load(), and the simulation gets its
    // description before it is opened. That description is a pointer to the voyage member, which
    // must therefore stay alive as long as sim.
    void SetUp() override
    {
        kit.Add("Destinations/Elsewhere.destination", BuildDestinationFile({}));
        // One entry whatever the difficulty: a burrower, a grunt and the
        // burrower's wake variant itself, which the group leaves out.
        GroupEntryRecord entry;
        entry.solo = {LevelKit::kBurrower, SimulationKit::kGrunt, LevelKit::kBurrowerWake};
        GroupLevelRecord level;
        level.entries = {entry};
        GroupRecord group;
        group.levels = {level};
        kit.Add("Groups/Burrow.group", BuildGroupFile(group));
        kit.Load();
        voyage = fjtest::SectionsVoyage(kit, {});
        sim.description = &voyage;
        sim.Open(kit.sim);
    }

    // The node tree of the record, built at chunk x 10 with `seed`.
    std::unique_ptr<TriggerResultNode> Build(const NodeRecord& record, uint32_t seed = 1)
    {
        // Serialises the record and reads it back, so a test covers the reader as well as the
        // node. The position handed to CreateNodeTree is the chunk's, and the seed fixes the draws
        // made while the tree is built.
        const std::vector<uint8_t> bytes = BuildNodeRecord(record);
        MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        BinaryReader reader(stream);
        RecordReadState state("node fixture");
        templates.push_back(ReadTriggerResultNodeTemplate(reader, kit.Loader(), state));
        EXPECT_NE(templates.back(), nullptr);
        EXPECT_FALSE(reader.Failed());
        Rng rng(seed);
        return templates.back()->CreateNodeTree(kChunkX, rng, kit.Loader());
    }
    // Updates the node, then steps the simulation, `steps` times; true once
    // the node is done.
    bool Run(TriggerResultNode& node, int32_t steps = 1)
    {
        // The result is that of the last update alone, and the loop does not stop early: a node
        // that is done is simply updated again and stays done. The simulation steps after each
        // update, so whatever the caller checks next has seen both.
        bool done = false;
        for (int32_t i = 0; i < steps; ++i)
        {
            done = node.Update(Context());
            sim.Step();
        }
        return done;
    }
    SimulationContext& Context() { return sim->GetContext(); }
    // The cast is to a reference, so a destination of another type throws std::bad_cast instead of
    // yielding null.
    Destination& Level() { return dynamic_cast<Destination&>(sim->GetDestination()); }
    Entity* EntityOf(uint16_t id) { return sim->GetEntity(id); }

    LevelKit kit;
    // Declared before sim, which points at it: members are destroyed in reverse order, so the
    // simulation goes first.
    VoyageDescription voyage;
    fjtest::KitSimulation sim;
    // Keeps each template alive for the whole test, since nodes are constructed from a reference
    // to their template. The last element belongs to the latest Build call.
    std::vector<std::unique_ptr<TriggerResultNodeTemplate>> templates;
};

// Follows one spawner of three grunts. The limit of two alive holds the third back until losses
// make room, and the same two losses reach killsBeforeContinue, which lets the child node run.
TEST_F(ResultNodeKindsTest, WavesSpawnWithinTheirLimitsAndCountKills)
{
    WaveSpawnEntryRecord entry;
    entry.count = 3;
    entry.maxAlivePerPlayer = 2;
    // With no interval and no delay, the limit of one spawn a step and the limit on those alive
    // are what hold the spawning back.
    entry.interval = 0.0f;
    entry.initialDelay = 0.0f;
    entry.position = Vector3(2.0f, 0.0f, 0.0f);
    entry.templates = {{SimulationKit::kGrunt, 1.0f}};
    WaveBody body;
    body.entries = {entry};
    body.killsBeforeContinue = 2;
    auto node = Build(
        Node(NodeKind::Wave, BuildWaveBody(body), {Node(NodeKind::NeverEnd, BuildNeverEndBody())}));
    auto& wave = static_cast<WaveResultNode&>(*node);
    const WaveSpawner& spawner = *wave.GetSpawners()[0];
    EXPECT_EQ(spawner.GetToSpawn().size(), 3u);
    EXPECT_FLOAT_EQ(spawner.GetPosition().x, 12.0f);
    // No players taking part: nothing spawns.
    sim.listener.playersInPlay = 0;
    // The first of these updates starts the node and the other four could spawn, so the empty list
    // comes from the player count and not from timing.
    Run(wave, 5);
    EXPECT_TRUE(spawner.GetAlive().empty());
    // One player, two alive at most, one a step.
    sim.listener.playersInPlay = 1;
    Run(wave, 1);
    EXPECT_EQ(spawner.GetAlive().size(), 1u);
    Run(wave, 3);
    EXPECT_EQ(spawner.GetAlive().size(), 2u);
    EXPECT_EQ(spawner.GetToSpawn().size(), 1u);
    // A kill and a removal both count, and restart the spawning.
    EntityOf(spawner.GetAlive()[0])->Kill();
    // Index 1 is read after the first grunt was killed, so this relies on the list still holding
    // both ids until the wave is updated again.
    sim->RemoveEntity(spawner.GetAlive()[1]);
    Run(wave, 3);
    EXPECT_EQ(spawner.GetKills(), 2);
    EXPECT_FALSE(wave.GetChildren().empty());
    EXPECT_TRUE(wave.AreChildrenActive());
    EXPECT_EQ(spawner.GetAlive().size(), 1u);
    EXPECT_TRUE(spawner.GetToSpawn().empty());
    std::string text;
    wave.AppendDebugText(text, 1);
    // An rfind from position 0 that returns 0 is a prefix test. Level 1 indents the wave by four
    // spaces and its child by eight.
    EXPECT_EQ(text.rfind("    WaveResultNode: NrKillsBeforeContinue:2\n", 0), 0u) << text;
    EXPECT_NE(text.find("        NeverEndResultNode\n"), std::string::npos) << text;
}

// Takes three grunts through one at a time. Each round first runs 45 steps, longer than the 30
// step interval, to show that the living grunt and not the interval blocks the next one.
TEST_F(ResultNodeKindsTest, ALossRestartsTheIntervalAndAWaveMayEndOnceAllAreOut)
{
    WaveSpawnEntryRecord entry;
    entry.count = 3;
    entry.maxAlivePerPlayer = 1;
    entry.interval = 0.5f;
    entry.initialDelay = 0.0f;
    entry.position = Vector3(2.0f, 0.0f, 0.0f);
    entry.templates = {{SimulationKit::kGrunt, 1.0f}};
    WaveBody body;
    body.entries = {entry};
    // Three spawns can never give 100 kills, so finishWhenAllSpawned has to be what ends this
    // wave.
    body.killsBeforeContinue = 100;
    body.finishWhenAllSpawned = 1;
    auto node = Build(Node(NodeKind::Wave, BuildWaveBody(body)));
    auto& wave = static_cast<WaveResultNode&>(*node);
    const WaveSpawner& spawner = *wave.GetSpawners()[0];
    sim.listener.playersInPlay = 1;
    for (size_t spawned = 1; spawned <= 3; ++spawned)
    {
        SCOPED_TRACE(spawned);
        // Long past the interval, the one alive dies: the next waits a
        // whole interval (30 steps) from the loss, not from its own spawn.
        // Once all are out the wave ends, though one still lives.
        EXPECT_EQ(Run(wave, 45), spawned == 3);
        ASSERT_EQ(spawner.GetAlive().size(), 1u);
        EXPECT_EQ(spawner.GetToSpawn().size(), 3u - spawned);
        // The third grunt is left alive on purpose: the wave must report done in that round
        // without its death.
        if (spawned < 3)
        {
            EntityOf(spawner.GetAlive()[0])->Kill();
            // 25 steps stay short of the 30 step interval, so nothing may have spawned yet. Had
            // the interval run from the last spawn, 45 steps earlier, the next grunt would already
            // be out.
            Run(wave, 25);
            EXPECT_TRUE(spawner.GetAlive().empty());
        }
    }
}

// Builds the same record twice with seed 5 and compares the draws made at build time; the nodes
// are never updated.
TEST_F(ResultNodeKindsTest, WaveDrawsFollowTheSeedAndCapTheirCount)
{
    WaveSpawnEntryRecord entry;
    entry.count = 50000;
    // Weights are relative: the walker gets 6 of 8, so about 750 of 1000 draws. The entry naming a
    // missing entity has weight 0 and so no share in the draw.
    entry.templates = {{SimulationKit::kGrunt, 2.0f},
                       {SimulationKit::kWalker, 6.0f},
                       {"DATA:Entities\\Missing.entity", 0.0f}};
    WaveBody body;
    body.entries = {entry};
    auto first = Build(Node(NodeKind::Wave, BuildWaveBody(body)), 5);
    auto second = Build(Node(NodeKind::Wave, BuildWaveBody(body)), 5);
    const auto& a = static_cast<WaveResultNode&>(*first).GetSpawners()[0]->GetToSpawn();
    const auto& b = static_cast<WaveResultNode&>(*second).GetSpawners()[0]->GetToSpawn();
    // No bytes back the draw count: it is held at 1,000.
    ASSERT_EQ(a.size(), 1000u);
    // This compares template pointers, which works because both builds resolve their names through
    // the same kit.
    EXPECT_EQ(a, b);
    int32_t walkers = 0;
    for (const EntityTemplate* drawn : a)
    {
        walkers += drawn == kit.Entity(SimulationKit::kWalker) ? 1 : 0;
    }
    // The standard deviation for 1000 draws at 0.75 is about 14, so a margin of 60 leaves room for
    // another random sequence but still catches ignored weights, which would give about 500 or
    // 333.
    EXPECT_NEAR(walkers, 750, 60);
}

// Covers a wave group whose record names no groups. It must not wait for the one kill it asks for,
// as nothing will ever come out to be killed.
TEST_F(ResultNodeKindsTest, WaveGroupsUseCoolingPointsAndWakeVariants)
{
    WaveGroupSpawnPointRecord plain;
    plain.cooldown = 0.0f;
    plain.position = Vector3(1.0f, 0.0f, 0.0f);
    WaveGroupSpawnPointRecord burrow;
    burrow.version = 2;
    burrow.cooldown = 0.5f;
    burrow.position = Vector3(3.0f, 2.0f, 0.0f);
    burrow.wakeType = 2;
    WaveGroupBody body;
    body.points = {plain, burrow};
    body.maxAlive = 2;
    body.killsToContinue = 1;
    auto node = Build(Node(NodeKind::WaveGroup, BuildWaveGroupBody(body)));
    auto& waveGroup = static_cast<WaveGroupResultNode&>(*node);
    // Without groups nothing is drawn; the node finishes once its list is
    // empty.
    EXPECT_FALSE(Run(waveGroup, 1));
    EXPECT_TRUE(waveGroup.GetToSpawn().empty());
    // Both points count as available right after the start, including the one with a cooldown: the
    // cooldown runs from a use, and neither has been used.
    EXPECT_TRUE(waveGroup.GetAvailable().AllSet());
    EXPECT_TRUE(Run(waveGroup, 3));
    std::string text;
    WaveGroupResultNode probe(static_cast<const WaveGroupResultNodeTemplate&>(*templates.back()),
                              0.0f);
    // The probe is built straight from the template that Build stored last and is never started,
    // so its name shows zero tracked and zero to spawn.
    probe.AppendDebugName(text);
    EXPECT_EQ(text, "WaveGroupResultNode: Tracked:0 ToSpawn:0");
}

// Follows both enemies drawn from the Burrow group through a single burrowing point, then the kill
// that releases the child node.
TEST_F(ResultNodeKindsTest, WaveGroupsPickWakeVariantsAtTheirPoints)
{
    // Only a burrowing point: the burrower comes up there as its wake
    // variant; the grunt waits for the point to cool down, then, with every
    // point free and none of them for it, is dropped.
    WaveGroupSpawnPointRecord burrow;
    burrow.version = 2;
    burrow.cooldown = 0.5f;
    burrow.position = Vector3(3.0f, 2.0f, 0.0f);
    burrow.wakeType = 2;
    WaveGroupBody body;
    body.points = {burrow};
    body.maxAlive = 2;
    body.killsToContinue = 1;
    // The second group does not exist and must add nothing, so the draw below still counts two:
    // the burrower and the grunt.
    body.groups = {"DATA:Groups\\Burrow.group", "DATA:Groups\\Missing.group"};
    auto node = Build(Node(NodeKind::WaveGroup, BuildWaveGroupBody(body),
                           {Node(NodeKind::NeverEnd, BuildNeverEndBody())}));
    auto& waveGroup = static_cast<WaveGroupResultNode&>(*node);
    // The first update draws the list, and the next one is the first that may spawn.
    Run(waveGroup, 1);
    EXPECT_EQ(waveGroup.GetToSpawn().size(), 2u);
    Run(waveGroup, 1);
    ASSERT_EQ(waveGroup.GetTracked().size(), 1u);
    const Entity* risen = EntityOf(waveGroup.GetTracked()[0]);
    ASSERT_NE(risen, nullptr);
    EXPECT_EQ(risen->GetTemplate(), kit.Entity(LevelKit::kBurrowerWake));
    // The record's x of 3 plus the chunk's 10.
    EXPECT_FLOAT_EQ(risen->GetPosition().x, 13.0f);
    EXPECT_EQ(waveGroup.GetToSpawn().size(), 1u);
    // The one point has just been used and is cooling, so no bit is set.
    EXPECT_FALSE(waveGroup.GetAvailable().AnySet());
    // 40 steps outlast the 0.5 s cooldown, which is 30 steps, so the point is free again when the
    // grunt is dropped.
    Run(waveGroup, 40);
    EXPECT_TRUE(waveGroup.GetToSpawn().empty());
    // Dropping the grunt is not a kill: the count is still 0 of the 1 needed, so the child stays
    // inactive.
    EXPECT_FALSE(waveGroup.AreChildrenActive());
    // A kill releases the children; with nothing left the node finishes.
    sim->RemoveEntity(waveGroup.GetTracked()[0]);
    Run(waveGroup, 2);
    EXPECT_EQ(waveGroup.GetKills(), 1);
    EXPECT_TRUE(waveGroup.AreChildrenActive());
    // The state is Finished and not Done because the NeverEnd child keeps running and a node is
    // done only after its children.
    EXPECT_EQ(waveGroup.GetState(), TriggerResultNode::Finished);
}

// Checks maxAlive with points to spare, then the noWait case. Both points are plain, and the
// burrower as well as the grunt can come out at them.
TEST_F(ResultNodeKindsTest, AWaveGroupKeepsNoMoreAliveThanItsMaximum)
{
    WaveGroupSpawnPointRecord left;
    left.cooldown = 0.0f;
    left.position = Vector3(1.0f, 0.0f, 0.0f);
    WaveGroupSpawnPointRecord right = left;
    right.position = Vector3(5.0f, 0.0f, 0.0f);
    WaveGroupBody body;
    body.points = {left, right};
    body.maxAlive = 1;
    // The group yields two enemies, so five kills cannot be reached and the node keeps running
    // throughout the first half.
    body.killsToContinue = 5;
    body.groups = {"DATA:Groups\\Burrow.group"};
    auto node = Build(Node(NodeKind::WaveGroup, BuildWaveGroupBody(body)));
    auto& waveGroup = static_cast<WaveGroupResultNode&>(*node);
    // Two drawn, two points free: one comes, the other waits for a loss.
    Run(waveGroup, 10);
    ASSERT_EQ(waveGroup.GetTracked().size(), 1u);
    EXPECT_EQ(waveGroup.GetToSpawn().size(), 1u);
    sim->RemoveEntity(waveGroup.GetTracked()[0]);
    // The removal frees the single place and the enemy still waiting takes it, so one is tracked
    // again and the list is empty.
    Run(waveGroup, 2);
    EXPECT_EQ(waveGroup.GetTracked().size(), 1u);
    EXPECT_TRUE(waveGroup.GetToSpawn().empty());

    // Without waiting, the node lets its children go and ends at once, with
    // its draw still to come.
    body.noWait = 1;
    body.maxAlive = 0;
    auto eager = Build(Node(NodeKind::WaveGroup, BuildWaveGroupBody(body),
                            {Node(NodeKind::NeverEnd, BuildNeverEndBody())}));
    auto& eagerGroup = static_cast<WaveGroupResultNode&>(*eager);
    // One update to start and draw, one to finish. Neither enemy has come out, so both are still
    // on the list.
    Run(eagerGroup, 2);
    EXPECT_EQ(eagerGroup.GetState(), TriggerResultNode::Finished);
    EXPECT_TRUE(eagerGroup.AreChildrenActive());
    EXPECT_EQ(eagerGroup.GetToSpawn().size(), 2u);
}

// Here the grunt fits a point that is merely not ready, so it must stay on the list, unlike in the
// test where no point suits it and it is dropped.
TEST_F(ResultNodeKindsTest, AWaveGroupKeepsAnEnemyForAPointThatIsNotYetFree)
{
    // A plain point free only after half a second, and a burrowing point.
    WaveGroupSpawnPointRecord plain;
    plain.cooldown = 0.0f;
    plain.initialDelay = 0.5f;
    plain.position = Vector3(1.0f, 0.0f, 0.0f);
    WaveGroupSpawnPointRecord burrow;
    burrow.cooldown = 0.0f;
    burrow.position = Vector3(3.0f, 2.0f, 0.0f);
    burrow.wakeType = 2;
    WaveGroupBody body;
    body.points = {plain, burrow};
    body.maxAlive = 5;
    body.groups = {"DATA:Groups\\Burrow.group"};
    auto node = Build(Node(NodeKind::WaveGroup, BuildWaveGroupBody(body)));
    auto& waveGroup = static_cast<WaveGroupResultNode&>(*node);
    // The burrower comes up at the burrowing point; the grunt, which only
    // the plain point suits, waits for it rather than being dropped.
    Run(waveGroup, 3);
    ASSERT_EQ(waveGroup.GetTracked().size(), 1u);
    EXPECT_EQ(waveGroup.GetToSpawn().size(), 1u);
    // Together with the 3 steps before, this makes 38, past the 30 steps of the plain point's
    // initial delay.
    Run(waveGroup, 35);
    ASSERT_EQ(waveGroup.GetTracked().size(), 2u);
    EXPECT_TRUE(waveGroup.GetToSpawn().empty());
    // Ids are tracked in the order of spawning, so the late grunt is at index 1, after the
    // burrower.
    EXPECT_EQ(EntityOf(waveGroup.GetTracked()[1])->GetTemplate(),
              kit.Entity(SimulationKit::kGrunt));
}

// The body claims the largest int32 as its point count but holds no points. Load must fail the
// reader and leave the list empty rather than size it from the claimed count. It is called
// directly because Build expects a read that succeeds.
TEST_F(ResultNodeKindsTest, AWaveGroupNamingMoreSpawnPointsThanBytesIsRefusedBeforeAllocating)
{
    WaveGroupBody body;
    body.pointCount = std::numeric_limits<int32_t>::max();
    const std::vector<uint8_t> bytes = BuildWaveGroupBody(body);
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    WaveGroupResultNodeTemplate read;
    read.Load(reader, kit.Loader());
    EXPECT_TRUE(reader.Failed());
    EXPECT_TRUE(read.spawnPoints.empty());
}

// The entry names the plain burrower; its wake type makes the spawner bring out the wake variant
// in its place. One update starts the wave and the second spawns.
TEST_F(ResultNodeKindsTest, WaveEntriesSpawnWakeVariants)
{
    WaveSpawnEntryRecord entry;
    entry.count = 1;
    entry.initialDelay = 0.0f;
    entry.wakeType = 2;
    entry.templates = {{LevelKit::kBurrower, 1.0f}};
    WaveBody body;
    body.entries = {entry};
    auto node = Build(Node(NodeKind::Wave, BuildWaveBody(body)));
    auto& wave = static_cast<WaveResultNode&>(*node);
    Run(wave, 2);
    const WaveSpawner& spawner = *wave.GetSpawners()[0];
    ASSERT_EQ(spawner.GetAlive().size(), 1u);
    EXPECT_EQ(EntityOf(spawner.GetAlive()[0])->GetTemplate(), kit.Entity(LevelKit::kBurrowerWake));
}

// The outer lock spans -10 to 40 and the inner 5 to 50, both relative to chunk x 10 in the record.
// A lock stays in place until its node ends, so the timer inside holds both.
TEST_F(ResultNodeKindsTest, NestedCameraLocksIntersectUntilReleased)
{
    auto node = Build(Node(NodeKind::CameraLock, BuildCameraLockBody(-20.0f, 30.0f),
                           {Node(NodeKind::CameraLock, BuildCameraLockBody(-5.0f, 40.0f),
                                 {Node(NodeKind::Timer, BuildTimerBody(0.1f))})}));
    auto& outer = static_cast<CameraLockResultNode&>(*node);
    auto& inner = static_cast<CameraLockResultNode&>(*outer.GetChildren()[0]);
    EXPECT_FLOAT_EQ(outer.GetLeft(), -10.0f);
    EXPECT_FLOAT_EQ(inner.GetRight(), 50.0f);
    // The outer node starts in the first update and the inner one in the second, so both locks are
    // in place by the third.
    Run(outer, 3);
    ASSERT_EQ(sim->GetCameraLocks().size(), 2u);
    EXPECT_EQ(sim.listener.goAheads, 0);
    int32_t steps = 3;
    // The bound of 100 keeps a node that never ends from hanging the test; the checks after the
    // loop then fail instead.
    while (!Run(outer) && steps < 100)
    {
        ++steps;
        if (inner.GetState() == TriggerResultNode::Done)
        {
            // A parent is done a step after its last child, so at this point the inner lock is
            // gone and the outer one remains.
            EXPECT_EQ(sim->GetCameraLocks().size(), 1u);
        }
    }
    EXPECT_TRUE(sim->GetCameraLocks().empty());
    // Each lock sends one go-ahead as it ends, and none was sent while they held.
    EXPECT_EQ(sim.listener.goAheads, 2);
    EXPECT_EQ(outer.GetLockHandle(), -1);
    // Ended before it started: no lock to remove, the panel still shows.
    auto early = Build(Node(NodeKind::CameraLock, BuildCameraLockBody(0.0f, 1.0f)));
    early->End(Context());
    EXPECT_EQ(sim.listener.goAheads, 3);
}

// Steps through a whole pan and checks when the boss intro is shown, that it is shown once, and
// that the simulation is busy from the start of the pan to its end.
TEST_F(ResultNodeKindsTest, CinematicPansHoldAndReturnOnce)
{
    CameraPanBody body;
    body.bossIntro = "DATA:Puppets\\Intro.puppet";
    body.bossIntroValue = 12;
    body.target = Vector3(1.0f, 2.0f, 0.0f);
    auto node = Build(Node(NodeKind::CameraCinematicPan, BuildCameraPanBody(body)));
    auto& pan = static_cast<CameraCinematicPanResultNode&>(*node);
    Run(pan, 1);
    EXPECT_TRUE(sim->IsBusy());
    // The intro after 1 s, the way back at 3.5 s, done at 4 s.
    int32_t steps = 0;
    // Steps are counted after the update that starts the pan, so step 60 is the 60th update of its
    // running time.
    while (pan.GetState() == TriggerResultNode::Running && steps < 1000)
    {
        Run(pan);
        ++steps;
        if (steps == 60)
        {
            EXPECT_TRUE(sim.listener.bossIntros.empty());
        }
        if (steps == 61)
        {
            ASSERT_EQ(sim.listener.bossIntros.size(), 1u);
            EXPECT_EQ(sim.listener.bossIntros[0].name, 12);
        }
    }
    // 4 s at 60 steps a second is 240 steps; the count is one higher, just as the intro after 1 s
    // comes at step 61.
    EXPECT_EQ(steps, 241);
    EXPECT_FALSE(sim->IsBusy());
    EXPECT_EQ(sim.listener.bossIntros.size(), 1u);
    // A version 6 record: no intro, the delay is the pan-in time.
    body.version = 6;
    auto old = Build(Node(NodeKind::CameraCinematicPan, BuildCameraPanBody(body)));
    Run(*old, 400);
    // Still the one intro of the first pan: the older record added none, though the body names
    // one.
    EXPECT_EQ(sim.listener.bossIntros.size(), 1u);
}

// The timer is updated without stepping the simulation, so its count depends on the time step in
// the context alone.
TEST_F(ResultNodeKindsTest, TimersCountInSinglePrecision)
{
    struct Case
    {
        float seconds;
        int32_t countdownSteps;
    };
    // With rounded steps of 1/60 s, 60 of them do not quite use up 1 s, so a 61st is needed, while
    // 0.5 s takes exactly 30. Zero and negative times still take one step, as the end is tested in
    // an update after the start.
    for (const Case c : {Case{1.0f, 61}, Case{0.5f, 30}, Case{0.0f, 1}, Case{-1.0f, 1}})
    {
        auto node = Build(Node(NodeKind::Timer, BuildTimerBody(c.seconds)));
        node->Update(Context());
        int32_t steps = 0;
        while (node->GetState() == TriggerResultNode::Running)
        {
            node->Update(Context());
            ++steps;
        }
        EXPECT_EQ(steps, c.countdownSteps) << c.seconds;
    }
    std::string text;
    TimerResultNode(-1.0f).AppendDebugName(text);
    EXPECT_EQ(text, "TimerResultNode -1.000000s");
}

// Both nodes make their request before the simulation steps, so the step finds a switch and a
// completed level together and has to choose the end.
TEST_F(ResultNodeKindsTest, EndOfLevelBeatsASwitch)
{
    SwitchDestinationBody switchBody;
    switchBody.destinations = {{"DATA:Destinations\\Missing.destination", 0.0f},
                               {"DATA:Destinations\\Elsewhere.destination", 0.0f}};
    auto switchNode =
        Build(Node(NodeKind::SwitchDestination, BuildSwitchDestinationBody(switchBody)));
    // All weights 0: the last entry.
    EXPECT_EQ(static_cast<TriggerSwitchDestinationResultNode&>(*switchNode).GetDestination(),
              kit.Destination("DATA:Destinations\\Elsewhere.destination"));
    auto endNode = Build(Node(NodeKind::EndLevel, BuildEndLevelBody(false),
                              {Node(NodeKind::Timer, BuildTimerBody(0.0f))}));
    // Two rounds without a step between them: the first starts both nodes, the second lets each do
    // its first work.
    switchNode->Update(Context());
    endNode->Update(Context());
    switchNode->Update(Context());
    endNode->Update(Context());
    EXPECT_NE(sim->GetSwitchDestination(), nullptr);
    EXPECT_TRUE(Level().IsCompleted());
    sim.Step();
    EXPECT_EQ(sim->GetResult(), Simulation::Complete);
    // Without continue the node never finishes and its children never run.
    for (int32_t i = 0; i < 5; ++i)
    {
        endNode->Update(Context());
    }
    EXPECT_EQ(endNode->GetState(), TriggerResultNode::Running);
    EXPECT_EQ(endNode->GetChildren()[0]->GetState(), TriggerResultNode::Created);
}

// Prepare puts the placeholder in the level before the node is ever updated; starting the node
// then turns it into the boss. The entity is looked up again by id each time, which shows that the
// id survives the change.
TEST_F(ResultNodeKindsTest, APlaceholderBecomesTheBoss)
{
    BossBody body;
    body.position = Vector3(4.0f, 2.0f, 0.0f);
    body.placeholder = SimulationKit::kPost;
    body.boss = SimulationKit::kGrunt;
    auto node = Build(Node(NodeKind::Boss, BuildBossBody(body)));
    auto& boss = static_cast<BossResultNode&>(*node);
    boss.Prepare(Context());
    sim.Step();
    const uint16_t id = boss.GetEntityId();
    ASSERT_NE(EntityOf(id), nullptr);
    EXPECT_EQ(EntityOf(id)->GetTemplate(), kit.Entity(SimulationKit::kPost));
    EXPECT_FLOAT_EQ(EntityOf(id)->GetPosition().x, 14.0f);
    Run(boss, 3);
    ASSERT_NE(EntityOf(id), nullptr);
    EXPECT_EQ(EntityOf(id)->GetTemplate(), kit.Entity(SimulationKit::kGrunt));
    EXPECT_EQ(boss.GetState(), TriggerResultNode::Running);
    EntityOf(id)->Kill();
    Run(boss, 3);
    // Killing the boss is what finishes the node, and with no children it is then done at once.
    EXPECT_EQ(boss.GetState(), TriggerResultNode::Done);
    // Neither template: finished at its first IsFinished step.
    auto empty = Build(Node(NodeKind::Boss, BuildBossBody({})));
    empty->Prepare(Context());
    EXPECT_FALSE(empty->Update(Context()));
    EXPECT_FALSE(empty->Update(Context()));
    // With no entity to wait for, the node takes the three updates of a plain leaf: start, finish,
    // done.
    EXPECT_TRUE(empty->Update(Context()));
}

// The listener records each request, so the vectors show both the values and how often they were
// sent.
TEST_F(ResultNodeKindsTest, MusicAndProgressGoThroughTheListener)
{
    auto music = Build(Node(NodeKind::PlayMusic, BuildPlayMusicBody("Boss_Theme")));
    Run(*music, 3);
    // Three updates start, finish and end the node. The name is hashed without regard to case, and
    // the 0 sent at the end restores the track.
    EXPECT_EQ(sim.listener.music, (std::vector<uint32_t>{HashNameNoCase("boss_theme"), 0u}));
    // Ended early, the track is still restored.
    auto cut = Build(Node(NodeKind::PlayMusic, BuildPlayMusicBody("Calm"),
                          {Node(NodeKind::NeverEnd, BuildNeverEndBody())}));
    // The NeverEnd child keeps the node from ending by itself, so the 0 must come from the End
    // call below.
    Run(*cut, 4);
    cut->End(Context());
    EXPECT_EQ(sim.listener.music.back(), 0u);
    // Two requests from each of the two music nodes.
    EXPECT_EQ(sim.listener.music.size(), 4u);

    auto progress = Build(Node(NodeKind::ProgressChange, BuildProgressChangeBody(-5, 2)));
    Run(*progress, 5);
    // Five updates, yet one delta: the change is sent once and not on each step.
    EXPECT_EQ(sim.listener.progressDeltas, std::vector<int32_t>{-5});
    RespawnPlayersBody respawn;
    respawn.positions = {Vector3(1.0f, 0.0f, 0.0f), Vector3(2.0f, 2.0f, 0.0f)};
    auto positions = Build(Node(NodeKind::RespawnPlayers, BuildRespawnPlayersBody(respawn)));
    EXPECT_FLOAT_EQ(static_cast<RespawnPlayersResultNode&>(*positions).GetPositions()[1].x, 12.0f);
    EXPECT_TRUE(Run(*positions, 3));
}

} // namespace
