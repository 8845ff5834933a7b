// The level support objects: the activator's one use, switched off on the
// owner and on every peer once the bit arrives; the notification area's
// distances, conditions and one chance per player; the attack pattern runner
// with and without repeat and with a missing timeline; the persistent objects
// the simulation records at the level's end.
#include <string>

#include <gtest/gtest.h>

#include "game/levels/AttackPatternManager.h"
#include "support/ObjectTestKit.h"
#include "support/PatternTestKit.h"
#include "support/RecordCacheCheck.h"

namespace
{

using namespace fjtest;
using formats::PatternKind;
using formats::PatternProperty;

class LevelSupportTest : public ::testing::Test
{
protected:
    LevelSupportTest()
    {
        leverPath =
            kit.AddObject("Lever", {ObjectKit::Target(), {105, formats::BuildVersionOnlyRecord()}});
        for (int32_t condition = 0; condition <= 2; ++condition)
        {
            formats::NotificationAreaRecord area;
            area.condition = condition;
            area.style = 0;
            area.duration = 3.0f;
            areaPaths.push_back(kit.AddObject("Area" + std::to_string(condition),
                                              {{104, formats::BuildNotificationAreaRecord(area)}},
                                              ReplicationMode::Local, false, false));
        }
        formats::AttackPatternRecord pattern;
        pattern.root = PatternNode(PatternKind::Root, 1);
        pattern.timelines.push_back(PatternTimeline(
            {{1, {PatternTrack(PatternProperty::Weight, FloatKeys({{0.0f, 1.0f}, {0.5f, 1.0f}}))}}},
            "Loop"));
        kit.characters.Add("Patterns/Burst.attackpattern",
                           formats::BuildAttackPatternFile(pattern));
        const auto runner = [&](const std::string& name, const std::string& timeline, bool repeat)
        {
            formats::AttackPatternRunnerRecord record;
            record.pattern = "DATA:Patterns\\Burst.attackpattern";
            record.timeline = timeline;
            record.repeat = repeat;
            return kit.AddObject(name, {{110, formats::BuildAttackPatternRunnerRecord(record)}},
                                 ReplicationMode::HostOwned, false, false);
        };
        once = runner("Once", "Loop", false);
        repeating = runner("Repeating", "Loop", true);
        missingOnce = runner("MissingOnce", "Nothing", false);
        missingRepeat = runner("MissingRepeat", "Nothing", true);
        formats::TreasureInfoRecord info;
        carriedTreasure =
            kit.AddObject("CarriedIdol", {{107, formats::BuildTreasureInfoRecord(info)},
                                          {113, formats::BuildVersionOnlyRecord()}});
        barrel = kit.AddObject("Barrel", {{113, formats::BuildVersionOnlyRecord()}});
        kit.Load();
    }

    ObjectKit kit;
    ScopedAttackPatterns patterns;
    std::string leverPath;
    std::vector<std::string> areaPaths;
    std::string once;
    std::string repeating;
    std::string missingOnce;
    std::string missingRepeat;
    std::string carriedTreasure;
    std::string barrel;
};

TEST_F(LevelSupportTest, TheActivatorIsUsedOnceAndSwitchedOffOnEveryPeer)
{
    ObjectSimulation host(kit, 0);
    ObjectSimulation client(kit, 1);
    const std::vector<ObjectSimulation*> machines = {&host, &client};
    Entity* lever = host.SpawnObject(leverPath, Vector3(25.0f, 0.0f, 0.0f));
    StepObjectMachines(machines, 3);
    Entity* copy = client->GetEntity(lever->GetId());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(TargetOf(copy)->enabled);
    // A use on a copy that this peer does not own changes nothing.
    ObjectSimulation::Use(*copy, 9);
    client.Step();
    EXPECT_FALSE(ExtensionOf<MovingChunkActivatorExtension>(copy)->IsActivated());

    ObjectSimulation::Use(*lever, 9);
    host.Step();
    EXPECT_TRUE(ExtensionOf<MovingChunkActivatorExtension>(lever)->IsActivated());
    host.Step();
    EXPECT_FALSE(TargetOf(lever)->enabled);
    ExchangeObjectBlocks(machines);
    client.Step();
    EXPECT_TRUE(ExtensionOf<MovingChunkActivatorExtension>(copy)->IsActivated());
    EXPECT_FALSE(TargetOf(copy)->enabled);
}

TEST_F(LevelSupportTest, ANotificationAreaGivesEachPlayerOneChance)
{
    struct Case
    {
        float dx;
        float y;
        bool near;
    };
    // The area stands in lane 1 (y 2): x range 1.25, lane range 1.
    const Case cases[] = {
        {1.25f, 2.0f, false}, {1.2f, 2.0f, true}, {0.0f, 4.0f, true}, {0.0f, 6.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.dx << " " << c.y);
        ObjectSimulation sim(kit);
        Entity& player =
            sim.RequireStanding(CharacterKit::kFighter, Vector3(25.0f + c.dx, c.y, 0.0f));
        Entity* area = sim.SpawnObject(areaPaths[0], Vector3(25.0f, 2.0f, 0.0f));
        sim.Step(10);
        ASSERT_EQ(sim.objects.notifications.size(), c.near ? 1u : 0u);
        if (c.near)
        {
            EXPECT_EQ(sim.objects.notifications[0].player, player.GetId());
            EXPECT_EQ(sim.objects.notifications[0].style, 0);
            EXPECT_FLOAT_EQ(sim.objects.notifications[0].duration, 3.0f);
        }
        EXPECT_EQ(ExtensionOf<NotificationAreaExtension>(area)->GetNotifiedPlayers().size(),
                  c.near ? 1u : 0u);
    }

    // Condition 1: a player without a point is never told, even after
    // earning one; one with a point is told once. Condition 2 tells nobody
    // but still remembers them.
    ObjectSimulation sim(kit);
    Entity& poor = sim.RequireStanding(CharacterKit::kFighter, Vector3(25.0f, 2.0f, 0.0f));
    Entity& rich = sim.RequireStanding(ObjectKit::kSecondFighter, Vector3(25.5f, 2.0f, 0.0f));
    sim.objects.points[poor.GetId()] = 0;
    sim.objects.points[rich.GetId()] = 1;
    sim.SpawnObject(areaPaths[1], Vector3(25.0f, 2.0f, 0.0f));
    Entity* silent = sim.SpawnObject(areaPaths[2], Vector3(25.0f, 2.0f, 0.0f));
    sim.Step(5);
    sim.objects.points[poor.GetId()] = 4;
    sim.Step(5);
    ASSERT_EQ(sim.objects.notifications.size(), 1u);
    EXPECT_EQ(sim.objects.notifications[0].player, rich.GetId());
    EXPECT_EQ(ExtensionOf<NotificationAreaExtension>(silent)->GetNotifiedPlayers().size(), 2u);
}

TEST_F(LevelSupportTest, TheRunnerPlaysOnceOrRepeatsAndAMissingTimelineStartsOnce)
{
    ObjectSimulation sim(kit);
    AttackPatternManager& manager = PatternsOf(*sim.simulation);
    Entity* single = sim.Spawn(once.c_str(), Vector3(22.0f, 0.0f, 0.0f));
    Entity* looping = sim.Spawn(repeating.c_str(), Vector3(24.0f, 0.0f, 0.0f));
    Entity* lostOnce = sim.Spawn(missingOnce.c_str(), Vector3(26.0f, 0.0f, 0.0f));
    Entity* lostRepeat = sim.Spawn(missingRepeat.c_str(), Vector3(28.0f, 0.0f, 0.0f));
    const uint16_t singleId = single->GetId();
    const uint16_t lostOnceId = lostOnce->GetId();
    sim.Step();
    // Every runner started its pattern at activation.
    EXPECT_EQ(manager.GetStartCounter(), 4u);
    for (Entity* runner : {single, looping, lostRepeat})
    {
        EXPECT_EQ(ExtensionOf<AttackPatternExtension>(runner)->GetStartCount(), 1);
    }
    // A missing timeline has no length: without repeat the runner goes on
    // its first update.
    sim.Step();
    EXPECT_EQ(sim->GetEntity(lostOnceId), nullptr);
    // 0.5 s timeline: the single runner is gone about then, the repeating
    // one has started again; the repeating runner without a timeline never
    // restarts.
    sim.Step(30);
    EXPECT_EQ(sim->GetEntity(singleId), nullptr);
    EXPECT_EQ(ExtensionOf<AttackPatternExtension>(looping)->GetStartCount(), 2);
    sim.Step(60);
    EXPECT_EQ(ExtensionOf<AttackPatternExtension>(looping)->GetStartCount(), 4);
    EXPECT_EQ(ExtensionOf<AttackPatternExtension>(lostRepeat)->GetStartCount(), 1);
    EXPECT_NE(sim->GetEntity(lostRepeat->GetId()), nullptr);
}

// The simulation's half of carrying objects over: at the level's end the
// host records the living marked objects in view, and leaves a collected
// treasure behind.
TEST_F(LevelSupportTest, TheLevelEndRecordsMarkedObjectsButNotCollectedTreasures)
{
    ObjectSimulation sim(kit);
    LaneFloor& lanes = sim->GetLanes();
    lanes.SetSegmentFlags(lanes.FindSegment(1, 20.0f), 1);
    sim.SpawnObject(barrel, Vector3(21.0f, 0.0f, 0.0f));
    Entity* idol = sim.SpawnObject(carriedTreasure, Vector3(22.0f, 2.0f, 0.0f));
    sim.SpawnObject(carriedTreasure, Vector3(23.0f, 0.0f, 0.0f));
    sim.Step(5);
    ASSERT_TRUE(ExtensionOf<TreasureInfoExtension>(idol)->IsCollected());
    LastKitDestination()->completedFlag = 1;
    sim.Step(2);
    ASSERT_NE(sim->GetResult(), Simulation::Running);
    const auto& records = sim->GetPersistentObjects();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].entityTemplate, kit.Template(barrel));
    EXPECT_EQ(records[1].entityTemplate, kit.Template(carriedTreasure));
    EXPECT_FLOAT_EQ(records[0].healthFraction, 1.0f);
    EXPECT_EQ(records[0].grabbedBy, 0);
    EXPECT_EQ(records[0].rider, 0);
}

// The record the writer keeps for the lever follows its one flag.
TEST_F(LevelSupportTest, TheKeptRecordFollowsTheActivatorsFlag)
{
    ObjectSimulation sim(kit);
    Entity* lever = sim.SpawnObject(leverPath, Vector3(25.0f, 0.0f, 0.0f));
    ASSERT_NE(lever, nullptr);
    EXPECT_EQ(SweepStateBits(*lever, *ExtensionOf<MovingChunkActivatorExtension>(lever)), 1);
}

} // namespace
