// The path follower and the parts of the AI base that every AI shares, on a
// melee enemy standing in lane 1 of the fixture level (four lanes, x 0 to
// 40, camera skew 0.3). The follower is driven directly with hand-made paths.
#include "game/enemies/AIExtensionBase.h"

#include <gtest/gtest.h>

#include "game/characters/PhysicsExtension.h"
#include "game/objects/EntityEvent.h"
#include "game/simulation/NavGraph.h"
#include "support/EnemyTestKit.h"

namespace
{

using namespace fjtest;

NavPath PathOf(std::initializer_list<NavWaypoint> waypoints)
{
    NavPath path;
    for (const NavWaypoint& w : waypoints)
    {
        path.Add(w.x, w.lane);
    }
    return path;
}

class AIExtensionBaseTest : public ::testing::Test
{
protected:
    void Open(const std::vector<KitPiece>& layout = FlatLanes())
    {
        formats::MeleeAIRecord record;
        record.laneChangeCooldown = 0.3f;
        grunt = kit.AddMelee("Raider", record);
        kit.Load();
        KitLayout() = layout;
        sim.Open(kit.characters.kit);
        enemy = sim.Spawn(grunt.c_str(), Vector3(20.0f, 2.0f, 0.0f));
        ASSERT_NE(enemy, nullptr);
        sim.Step(30);
        ASSERT_TRUE(BodyOf(enemy)->IsOnGround());
        ai = AIOf<MeleeAIExtension>(enemy);
        ASSERT_NE(ai, nullptr);
    }
    // Runs the follower once on the path from the enemy's spot at `x`.
    void Follow(NavPath& path, float x = 20.0f)
    {
        enemy->SetPosition(Vector3(x, 2.0f, enemy->GetPosition().z));
        enemy->GetInput().ResetSticks();
        ai->FollowPath(path);
    }
    float StickX() const { return enemy->GetInput().GetLeftStickRaw().x; }
    float StickY() const { return enemy->GetInput().GetLeftStickRaw().y; }

    EnemyKit kit;
    CharacterSimulation sim;
    std::string grunt;
    Entity* enemy = nullptr;
    MeleeAIExtension* ai = nullptr;
};

TEST_F(AIExtensionBaseTest, WaypointsDropWithinTheBodyAndTheLastWithinATenth)
{
    Open();
    struct Case
    {
        const char* what;
        std::vector<NavWaypoint> path;
        size_t left;
        float stickX;
    };
    // The enemy stands at x 20 in lane 1: its own lane has no skew shift.
    const Case cases[] = {
        {"an earlier waypoint within the half width (0.4) drops",
         {{20.3f, 1}, {30.0f, 1}},
         1,
         1.0f},
        {"the last waypoint is kept beyond 0.1 and the stick saturates", {{20.3f, 1}}, 1, 1.0f},
        {"the last waypoint within 0.1 drops and the stick rests", {{20.05f, 1}}, 0, 0.0f},
        {"below 0.2 the stick leans in proportion", {{19.85f, 1}}, 1, -0.75f},
        // Seen from lane 1, lane 2 lies 2.0 deeper: 0.6 further along x.
        {"a waypoint of another lane is skewed and not reached by x alone",
         {{20.0f, 2}, {30.0f, 2}},
         2,
         1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        NavPath path;
        for (const NavWaypoint& w : c.path)
        {
            path.Add(w.x, w.lane);
        }
        Follow(path);
        EXPECT_EQ(path.GetWaypoints().size(), c.left);
        EXPECT_NEAR(StickX(), c.stickX, 1e-4f);
    }
}

TEST_F(AIExtensionBaseTest, AnEmptyPathReleasesEveryButtonAStatePressed)
{
    Open();
    enemy->GetInput().Press(5, true);
    enemy->GetInput().SetStick(Vector2(1.0f, 0.0f));
    NavPath empty;
    ai->FollowPath(empty);
    EXPECT_FALSE(enemy->GetInput().IsDown(5));
    EXPECT_EQ(StickX(), 0.0f);

    // A path emptied by reaching its end rests the stick but keeps the
    // buttons of the step.
    NavPath reached = PathOf({{20.0f, 1}});
    enemy->GetInput().Press(5, true);
    ai->FollowPath(reached);
    EXPECT_TRUE(reached.IsEmpty());
    EXPECT_TRUE(enemy->GetInput().IsDown(5));
}

TEST_F(AIExtensionBaseTest, ALaneChangeIsPressedOncePerCooldownTowardTheWaypointsLane)
{
    Open();
    NavPath up = PathOf({{24.0f, 2}});
    Follow(up);
    EXPECT_TRUE(enemy->GetInput().IsDown(AIExtensionBase::kLaneUpButton));
    EXPECT_FALSE(enemy->GetInput().IsDown(AIExtensionBase::kLaneDownButton));
    EXPECT_EQ(StickY(), 1.0f);
    EXPECT_FLOAT_EQ(ai->GetLaneChangeTimer(), 0.3f);

    // Refused while the cooldown runs: the entity keeps walking in its lane.
    NavPath down = PathOf({{24.0f, 0}});
    Follow(down);
    EXPECT_FALSE(enemy->GetInput().IsDown(AIExtensionBase::kLaneDownButton));
    EXPECT_EQ(StickY(), 0.0f);
    EXPECT_EQ(StickX(), 1.0f);

    // The AI's own steps run the cooldown down.
    sim.Step(19);
    Follow(down);
    EXPECT_TRUE(enemy->GetInput().IsDown(AIExtensionBase::kLaneDownButton));
    EXPECT_EQ(StickY(), -1.0f);
}

TEST_F(AIExtensionBaseTest, ALaneChangeIsRefusedOverAFloorGapInTheTargetLane)
{
    std::vector<KitPiece> layout = FlatLanes();
    layout[2] = {2, 0.0f, 21.0f, "DATA:Lanes\\Floor.lane"};
    layout.push_back({2, 23.0f, 40.0f, "DATA:Lanes\\Floor.lane"});
    Open(layout);
    NavPath across = PathOf({{26.0f, 2}});
    Follow(across);
    EXPECT_FALSE(enemy->GetInput().IsDown(AIExtensionBase::kLaneUpButton));
    EXPECT_EQ(StickX(), 1.0f);
    EXPECT_EQ(ai->GetLaneChangeTimer(), 0.0f);

    // Short of the gap the same lane is open.
    NavPath before = PathOf({{17.0f, 2}});
    Follow(before);
    EXPECT_TRUE(enemy->GetInput().IsDown(AIExtensionBase::kLaneUpButton));
}

TEST_F(AIExtensionBaseTest, ALaneChangeIsRefusedWhileABodyStandsInTheCorridor)
{
    Open();
    Entity* post = sim.Spawn(SimulationKit::kPost, Vector3(23.0f, 4.0f, 0.0f));
    ASSERT_NE(post, nullptr);
    sim.Step(30);
    NavPath blocked = PathOf({{26.0f, 2}});
    Follow(blocked);
    EXPECT_FALSE(enemy->GetInput().IsDown(AIExtensionBase::kLaneUpButton));
    EXPECT_EQ(StickX(), 1.0f);

    // The other way the corridor is clear.
    NavPath clear = PathOf({{12.0f, 2}});
    Follow(clear);
    EXPECT_TRUE(enemy->GetInput().IsDown(AIExtensionBase::kLaneUpButton));
}

TEST_F(AIExtensionBaseTest, TargetEventsAreKeptAndCarriedToAReplacement)
{
    Open();
    enemy->QueueEvent(MakeEntityEvent<EntityEventTarget>(enemy->GetId(), uint16_t(77)));
    sim.Step();
    EXPECT_EQ(ai->GetTargetId(), 77);
    // An effect event is passed over: it names another entity, but it is no
    // target, and it leaves the AI's state alone.
    const int32_t state = ai->GetStateMachine().GetCurrentId();
    enemy->QueueEvent(MakeEntityEvent<EntityEventEffect>(uint16_t(78), nullptr, Vector3(1, 0, 0),
                                                         Vector3(2, 0, 0), 1.0f));
    sim.Step();
    EXPECT_EQ(ai->GetTargetId(), 77);
    EXPECT_EQ(ai->GetStateMachine().GetCurrentId(), state);
    EXPECT_EQ(enemy->GetQueuedEventCount(), 0);

    MeleeAIExtensionTemplate otherTemplate;
    MeleeAIExtension other(enemy, &otherTemplate);
    ai->CopyStateTo(other);
    EXPECT_EQ(other.GetTargetId(), 77);
}

TEST_F(AIExtensionBaseTest, AnAIOwnedByAnotherPeerLeavesItsInputAlone)
{
    formats::MeleeAIRecord record;
    grunt = kit.AddMelee("Raider", record);
    kit.Load();
    // The client holds the host's enemy as the entity block brings it.
    CharacterSimulation host(kit.characters, 0);
    CharacterSimulation client(kit.characters, 1);
    Entity* local = host.Spawn(grunt.c_str(), Vector3(30.0f, 2.0f, 0.0f));
    ASSERT_NE(local, nullptr);
    for (int32_t i = 0; i < 20; ++i)
    {
        host.Step();
        client.Step();
        client->ReadEntityState(ObjectId(1), client.buffer,
                                host.manager->published[Simulation::kEntityBlob].first.data.data(),
                                host.manager->published[Simulation::kEntityBlob].first.length, 0);
    }
    Entity* copy = client->GetEntity(local->GetId());
    ASSERT_NE(copy, nullptr);
    ASSERT_FALSE(copy->IsLocallyOwned());
    copy->GetInput().Press(5, true);
    client.Step(5);
    EXPECT_TRUE(copy->GetInput().IsDown(5));
    auto* remoteAI = AIOf<MeleeAIExtension>(copy);
    ASSERT_NE(remoteAI, nullptr);
    EXPECT_EQ(remoteAI->GetStateMachine().GetCurrentId(), AIStateId::Idle);
}

} // namespace
