// The attack-pattern manager of a simulation: starts, the step that removes
// a finished pattern with what it shows, and the start records that peers
// exchange in the start-event blob (blob 4), on two simulations joined by
// fake connections (the host is client 0, the other client 1).
#include "game/levels/AttackPatternManager.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/ConsoleFileSystem.h"
#include "core/MemoryStream.h"
#include "game/levels/AttackPatternInstance.h"
#include "game/levels/LevelRegistration.h"
#include "support/CharacterTestKit.h"
#include "support/PatternTestKit.h"

namespace
{

using namespace fjtest;
using formats::PatternKind;
using formats::PatternProperty;

// A puppet shown for `seconds`.
formats::AttackPatternRecord PuppetFor(float seconds, bool blocking = false)
{
    formats::PatternPuppetBody body;
    body.puppet = "DATA:Puppets\\Bolt.puppet";
    body.visualMode = 0;
    formats::AttackPatternRecord file;
    file.root = PatternNode(PatternKind::Puppet, 1);
    file.root.body = formats::BuildPatternPuppetBody(body);
    file.timelines.push_back(PatternTimeline(
        {{1,
          {PatternTrack(PatternProperty::Weight, FloatKeys({{0.0f, 1.0f}, {seconds, 1.0f}}))}}}));
    file.blocking = blocking;
    return file;
}

class AttackPatternManagerTest : public ::testing::Test
{
protected:
    static constexpr const char* kLong = "DATA:Patterns\\Long.attackpattern";
    static constexpr const char* kShort = "DATA:Patterns\\Short.attackpattern";
    static constexpr const char* kBlocker = "DATA:Patterns\\Blocker.attackpattern";
    static constexpr const char* kUntimed = "DATA:Patterns\\Untimed.attackpattern";

    void SetUp() override
    {
        kit.Add("Patterns/Long.attackpattern", formats::BuildAttackPatternFile(PuppetFor(5.0f)));
        kit.Add("Patterns/Short.attackpattern", formats::BuildAttackPatternFile(PuppetFor(0.5f)));
        kit.Add("Patterns/Blocker.attackpattern",
                formats::BuildAttackPatternFile(PuppetFor(0.5f, true)));
        formats::AttackPatternRecord untimed = PuppetFor(1.0f, true);
        untimed.timelines.clear();
        kit.Add("Patterns/Untimed.attackpattern", formats::BuildAttackPatternFile(untimed));
        kit.Load();
    }
    const GameTemplate* Pattern(const char* path)
    {
        return kit.kit.loader->GetTemplate(TemplateType::AttackPattern, FilenameIdOf(path));
    }
    // The host with a grunt it owns, and the client that holds a copy.
    void OpenPair()
    {
        machines[0].Open(kit.kit, 0);
        machines[1].Open(kit.kit, 1);
        owner = machines[0].Spawn(SimulationKit::kGrunt, Vector3(20.0f, 2.0f, 0.0f));
        ASSERT_NE(owner, nullptr);
        StepMachines(machines, 2, 3);
        ASSERT_NE(machines[1]->GetEntity(owner->GetId()), nullptr);
    }
    AttackPatternManager& Host() { return PatternsOf(*machines[0].simulation); }
    AttackPatternManager& Client() { return PatternsOf(*machines[1].simulation); }
    // The client reads the host's last published start-event blob.
    bool ClientReadsHostEvents()
    {
        const PacketBuffer& blob = machines[0].manager->published[Simulation::kEventBlob].first;
        return machines[1]->ReadEventState(blob.data.data(), blob.length, 0);
    }
    // Feeds a hand-written pattern block to the client's manager as from
    // `peer`.
    void ClientReads(const std::vector<uint8_t>& block, uint8_t peer = 0)
    {
        MemoryStream stream(block.data(), static_cast<int32_t>(block.size()));
        BitStreamReader reader(stream);
        Client().Read(reader, peer);
        Client().ApplyRead(peer);
    }
    formats::PatternStartDesc Record(const char* path, uint16_t ownerId)
    {
        formats::PatternStartDesc record;
        record.templateId = FilenameIdOf(path);
        record.position = Vector3(20.0f, 2.0f, 0.0f);
        record.timeline = kAnimIdle;
        record.ownerId = ownerId;
        record.ownerKind = 3;
        return record;
    }

    CharacterKit kit;
    ScopedAttackPatterns patterns;
    CharacterSimulation machines[2];
    Entity* owner = nullptr;
};

TEST_F(AttackPatternManagerTest, TheNewestFifteenOfTwentyStartsTravelAndOnlyNewerOnesReplay)
{
    OpenPair();
    for (int32_t i = 0; i < 20; ++i)
    {
        Host().StartAttackPattern(Pattern(kLong), kAnimIdle,
                                  Vector3(10.0f + static_cast<float>(i), 2.0f, 0.0f), true,
                                  owner->GetId(), 3);
    }
    EXPECT_EQ(Host().GetStartCounter(), 20u);
    EXPECT_EQ(Host().GetRecentStarts().size(), 20u);
    machines[0].Step();
    ASSERT_TRUE(ClientReadsHostEvents());
    ASSERT_EQ(Client().GetRunning().size(), 15u);
    for (size_t i = 0; i < 15; ++i)
    {
        // Newest first: starts 19 down to 5, at their quantised positions.
        EXPECT_NEAR(Client().GetRunning()[i]->GetWorldTransform().m[12],
                    10.0f + static_cast<float>(19 - i), 0.02f);
        EXPECT_EQ(Client().GetRunning()[i]->GetOwnerId(), owner->GetId());
    }
    // The same block again starts nothing.
    ASSERT_TRUE(ClientReadsHostEvents());
    EXPECT_EQ(Client().GetRunning().size(), 15u);
    // Two more: only they replay.
    Host().StartAttackPattern(Pattern(kLong), kAnimIdle, Vector3(), true, owner->GetId(), 3);
    Host().StartAttackPattern(Pattern(kLong), kAnimIdle, Vector3(), false, owner->GetId(), 3);
    machines[0].Step();
    ASSERT_TRUE(ClientReadsHostEvents());
    ASSERT_EQ(Client().GetRunning().size(), 17u);
    // Newest first: the mirrored start comes before the other.
    EXPECT_FALSE(Client().GetRunning()[15]->GetFacing());
    EXPECT_TRUE(Client().GetRunning()[16]->GetFacing());
}

TEST_F(AttackPatternManagerTest, RecordsAreForgottenAfterTheirHundredAndTwentyFrames)
{
    OpenPair();
    // Started between steps: the next 120 steps send it.
    Host().StartAttackPattern(Pattern(kShort), kAnimIdle, Vector3(), true, owner->GetId(), 3);
    machines[0].Step(120);
    EXPECT_EQ(Host().GetRecentStarts().size(), 1u);
    machines[0].Step();
    EXPECT_TRUE(Host().GetRecentStarts().empty());
}

TEST_F(AttackPatternManagerTest, SkippedRecordsStillCountAndCountersCompareAsSerialNumbers)
{
    OpenPair();
    const uint16_t id = owner->GetId();
    // Newest first, numbered 5, 4, 3: a pattern this peer does not hold, one
    // it holds, and one whose owner does not exist.
    ClientReads(
        formats::BuildAttackPatternBlock(5, {Record("DATA:Patterns\\Missing.attackpattern", id),
                                             Record(kLong, id), Record(kLong, 999)}));
    EXPECT_EQ(Client().GetRunning().size(), 1u);
    // 6 is new; 5 and 4 were heard, the skipped 5 included.
    ClientReads(formats::BuildAttackPatternBlock(
        6, {Record(kShort, id), Record(kShort, id), Record(kShort, id)}));
    EXPECT_EQ(Client().GetRunning().size(), 2u);
    // 65535 lies before 6: nothing.
    ClientReads(formats::BuildAttackPatternBlock(65535, {Record(kLong, id)}));
    EXPECT_EQ(Client().GetRunning().size(), 2u);
    // Across the wrap: from 65535, 1 and 0 are both newer.
    Client().RemovePeer(0);
    ClientReads(formats::BuildAttackPatternBlock(65535, {Record(kLong, id)}));
    ClientReads(formats::BuildAttackPatternBlock(1, {Record(kLong, id), Record(kLong, id)}));
    EXPECT_EQ(Client().GetRunning().size(), 5u);
    // A peer that left is forgotten: its next block is new whole.
    Client().RemovePeer(0);
    ClientReads(formats::BuildAttackPatternBlock(1, {Record(kLong, id)}));
    EXPECT_EQ(Client().GetRunning().size(), 6u);
}

TEST_F(AttackPatternManagerTest, OnlyTheOwnersPeerMayStartItsPatternsAndShortBlocksActNever)
{
    OpenPair();
    // The grunt is the host's: client 2 naming it starts nothing.
    ClientReads(formats::BuildAttackPatternBlock(1, {Record(kLong, owner->GetId())}), 2);
    EXPECT_TRUE(Client().GetRunning().empty());
    // A block that claims two records and carries one is dropped whole.
    std::vector<uint8_t> cut =
        formats::BuildAttackPatternBlock(2, {Record(kLong, owner->GetId())}, 2);
    ClientReads(cut);
    EXPECT_TRUE(Client().GetRunning().empty());
    // A block of the host's that does read whole still starts its record.
    ClientReads(formats::BuildAttackPatternBlock(3, {Record(kLong, owner->GetId())}));
    EXPECT_EQ(Client().GetRunning().size(), 1u);
}

TEST_F(AttackPatternManagerTest, AFinishedPatternGoesWithWhatItShowsInTheSameStep)
{
    KitSimulation sim(kit.kit);
    AttackPatternManager& manager = PatternsOf(*sim.simulation);
    manager.StartAttackPattern(Pattern(kShort), kAnimIdle, Vector3(20, 0, 0), true, 0, 3);
    manager.StartAttackPattern(Pattern(kLong), kAnimIdle, Vector3(20, 0, 0), true, 0, 3);
    sim.Step();
    EXPECT_EQ(sim.buffer.Count("SpawnPuppetMessage"), 2);
    sim.Step(28);
    ASSERT_EQ(manager.GetRunning().size(), 2u);
    const ObjectId shown = sim.buffer.Named("SpawnPuppetMessage")[0].id;
    sim.buffer.Clear();
    sim.Step();
    ASSERT_EQ(manager.GetRunning().size(), 1u);
    const std::vector<RecordedCommand> removed = sim.buffer.Named("RemovePuppetMessage");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].id, shown);
    // The one left over moved into the gap and was stepped all the same.
    EXPECT_EQ(sim.buffer.Count("UpdatePuppetMessage"), 1);
    // The end of the simulation removes what still runs.
    sim.buffer.Clear();
    sim.Close();
    EXPECT_EQ(sim.buffer.Count("RemovePuppetMessage"), 1);
}

TEST_F(AttackPatternManagerTest, BlockingPatternsKeepTheSimulationBusyOnlyWhileTheyRun)
{
    KitSimulation sim(kit.kit);
    AttackPatternManager& manager = PatternsOf(*sim.simulation);
    manager.StartAttackPattern(Pattern(kBlocker), kAnimIdle, Vector3(), true, 0, 3);
    EXPECT_TRUE(sim->IsBusy());
    sim.Step(29);
    EXPECT_TRUE(sim->IsBusy());
    sim.Step();
    EXPECT_FALSE(sim->IsBusy());
    // A blocking pattern with no timeline of the name ends in its first step.
    manager.StartAttackPattern(Pattern(kUntimed), kAnimIdle, Vector3(), true, 0, 3);
    manager.StartAttackPattern(Pattern(kBlocker), ConstHashName("NoSuchTimeline"), Vector3(), true,
                               0, 3);
    EXPECT_TRUE(sim->IsBusy());
    sim.Step();
    EXPECT_FALSE(sim->IsBusy());
    EXPECT_TRUE(manager.GetRunning().empty());
    // Something that is not a pattern starts nothing.
    manager.StartAttackPattern(nullptr, kAnimIdle, Vector3(), true, 0, 3);
    manager.StartAttackPattern(kit.Template(SimulationKit::kGrunt), kAnimIdle, Vector3(), true, 0,
                               3);
    EXPECT_TRUE(manager.GetRunning().empty());
    EXPECT_EQ(manager.GetStartCounter(), 3u);
}

TEST(LevelRegistrationTest, TheLevelCodeBringsThePatternKindAndTheManager)
{
    const SimulationLevelFactory* previous = GetSimulationLevelFactory();
    RegisterGameTemplateKind(TemplateType::AttackPattern, nullptr);
    RegisterLevelCode();
    EXPECT_EQ(GetSimulationLevelFactory(), &GetLevelFactory());
    const std::unique_ptr<GameTemplate> made = CreateGameTemplate(TemplateType::AttackPattern);
    EXPECT_NE(dynamic_cast<AttackPatternTemplate*>(made.get()), nullptr);
    ASSERT_NE(GetLevelFactory().createAttackPatternManager, nullptr);
    RegisterGameTemplateKind(TemplateType::AttackPattern, nullptr);
    SetSimulationLevelFactory(previous);
}

} // namespace
