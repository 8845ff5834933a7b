// Bats on the fixture level: the loop of approach, hover, strike and
// retreat, what a hit and a lost target do, the bat's box in the collision
// history, and the bounded search for a retreat point.
#include "game/enemies/BatAIExtension.h"

#include <cmath>

#include <gtest/gtest.h>

#include "game/objects/EntityEvent.h"
#include "game/objects/GameTemplateLoader.h"
#include "game/objects/SimulationContext.h"
#include "game/simulation/AreaAttack.h"
#include "game/simulation/CollisionHistory.h"
#include "support/CreatureTestKit.h"
#include "support/FakeEntityWorld.h"

namespace
{

using namespace fjtest;

// Length of one simulation step in seconds, used to turn step counts into times and distances.
constexpr float kBatAIStep = 1.0f / 60.0f;

class BatAIExtensionTest : public ::testing::Test
{
protected:
    // Registers the templates and opens the simulation, so each test calls it before it spawns
    // anything. The attack length is set to 2.0 whatever record is passed in, because the hover
    // distance checked below depends on it.
    void Load(const formats::BatAIRecord& bat = formats::BatAIRecord{})
    {
        kit.AddStandardFixtures();
        formats::BatAIRecord record = bat;
        record.attack.length = 2.0f;
        path = kit.AddEntity(
            "Bat",
            CreatureRecord(EntityKind::Enemy, ReplicationMode::HostOwned, ObjectBody(20), 10.0f,
                           {{BatAIExtension::kType, formats::BuildBatAIRecord(record)}}));
        // A bat flies: it has no body of its own on the floor.
        formats::EntityRecord flyer;
        flyer.kind = EntityKind::Enemy;
        flyer.extensions = {
            {ExtensionType::Visuals, formats::BuildVisualsTemplate(FighterVisuals())},
            {ExtensionType::Health, KitHealthBody(10.0f)},
            {BatAIExtension::kType, formats::BuildBatAIRecord(record)}};
        path = kit.AddEntity("Flyer", flyer);
        kit.Load();
        sim.Open(kit.Simulations());
    }
    // Steps until the AI reports the mode and returns whether it got there. A bat already in the
    // mode takes no step at all. The limit keeps a bat that never gets there from hanging the
    // test: the default of 600 steps is 10 seconds. The mode is read again after the loop, so
    // reaching it on the very last step still counts.
    bool StepUntil(Entity& bat, BatAIExtension::Mode mode, int32_t limit = 600)
    {
        auto* ai = ExtensionOf<BatAIExtension>(&bat);
        for (int32_t i = 0; i < limit && ai->GetMode() != mode; ++i)
        {
            sim.Step();
        }
        return ai->GetMode() == mode;
    }

    CreatureKit kit;
    // Declared after the kit it is opened on, so it is destroyed first.
    CharacterSimulation sim;
    std::string path;
};

// Follows one bat through a whole cycle, each stage starting from where the previous one ended.
// The bat spawns to the right of the player, so its hover point is expected on that side.
TEST_F(BatAIExtensionTest, ItApproachesHoversStrikesRetreatsAndStartsOver)
{
    Load();
    Entity* player = sim.SpawnFighter(CreatureKit::kCarrier, Vector3(20.0f, 2.0f, 0.0f));
    Entity* bat = sim.Spawn(path.c_str(), Vector3(22.5f, 2.0f, 0.0f));
    ASSERT_NE(player, nullptr);
    ASSERT_NE(bat, nullptr);
    sim.Step();
    auto* ai = ExtensionOf<BatAIExtension>(bat);
    EXPECT_EQ(ai->GetMode(), BatAIExtension::Mode::Approach);
    EXPECT_EQ(ai->GetTargetId(), player->GetId());
    EXPECT_TRUE(bat->IsInState(CharacterStateId::BatFly));
    // It hovers at its flight height, on its own side of the target, half
    // its attack's length away.
    ASSERT_TRUE(StepUntil(*bat, BatAIExtension::Mode::Attack));
    // The target stands at x 20 and half the attack length is 1, which puts the hover point at 20
    // + 1 = 21. The tolerance is wide because the attack may begin before the bat is exactly
    // there.
    EXPECT_NEAR(bat->GetPosition().x, 21.0f, 0.75f);
    EXPECT_NEAR(bat->GetPosition().z, 2.0f, 1e-4f);
    sim.Step();
    EXPECT_TRUE(bat->IsInState(CharacterStateId::BatAttack));
    // It strikes 0.3 s into the attack and retreats once it is over.
    const uint32_t before = sim->GetAreaAttacks().GetStartCounter();
    // Counts the steps until a new area attack shows in the start counter. The cap of 60 turns a
    // strike that never comes into a failed check, not an endless loop.
    int32_t steps = 0;
    for (; sim->GetAreaAttacks().GetStartCounter() == before && steps < 60; ++steps)
    {
        sim.Step();
    }
    // 0.3 s is 18 steps. The margin of 2.5 steps accepts 16 to 20, which also absorbs the step
    // already taken above before counting began.
    EXPECT_NEAR(steps * kBatAIStep, 0.3f, 2.5f * kBatAIStep);
    EXPECT_EQ(sim->GetAreaAttacks().GetStartRecords().front().attackerId, bat->GetId());
    ASSERT_TRUE(StepUntil(*bat, BatAIExtension::Mode::Retreat, 60));
    sim.Step(2);
    EXPECT_TRUE(bat->IsInState(CharacterStateId::BatFly));
    const Vector3 point = ai->GetRetreatPoint();
    const Vector3 from = bat->GetPosition();
    sim.Step(20);
    // Toward the retreat point at the fast speed.
    const float dx = bat->GetPosition().x - from.x;
    const float dy = bat->GetPosition().y - from.y;
    // 20 steps last a third of a second, so a speed of 1.5 covers 0.5 units. The straight-line
    // distance over x and y is measured, since the retreat may cross the lanes.
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 1.5f * 20.0f * kBatAIStep, 0.05f);
    EXPECT_LT(std::fabs(bat->GetPosition().x - point.x), std::fabs(from.x - point.x));
    ASSERT_TRUE(StepUntil(*bat, BatAIExtension::Mode::Approach, 180));
    EXPECT_EQ(ai->GetTargetId(), player->GetId());
}

TEST_F(BatAIExtensionTest, AHitSendsItOffOnceAndALostTargetBringsItBack)
{
    Load();
    Entity* player = sim.SpawnFighter(CreatureKit::kCarrier, Vector3(20.0f, 2.0f, 0.0f));
    Entity* bat = sim.Spawn(path.c_str(), Vector3(23.0f, 2.0f, 0.0f));
    ASSERT_NE(player, nullptr);
    ASSERT_NE(bat, nullptr);
    sim.Step(10);
    auto* ai = ExtensionOf<BatAIExtension>(bat);
    ASSERT_EQ(ai->GetMode(), BatAIExtension::Mode::Approach);
    // The hit state is requested directly, with no attacker and no damage, so the retreat follows
    // from the state alone.
    bat->RequestState(CharacterStateId::Hit, EntityState::kDefaultParam);
    sim.Step(2);
    EXPECT_EQ(ai->GetMode(), BatAIExtension::Mode::Retreat);
    const Vector3 point = ai->GetRetreatPoint();
    const float dx = point.x - bat->GetPosition().x;
    const float dy = point.y - bat->GetPosition().y;
    // A squared distance: the point must lie at least about 1.41 units away.
    EXPECT_GE(dx * dx + dy * dy, 2.0f);
    // Hit again while retreating: the same point.
    bat->RequestState(CharacterStateId::Hit, EntityState::kDefaultParam);
    sim.Step(2);
    // Compared exactly, so that a point picked afresh by the second hit would show.
    EXPECT_EQ(ai->GetRetreatPoint().x, point.x);
    EXPECT_EQ(ai->GetRetreatPoint().y, point.y);

    // The target dies mid-attack: straight back to approach, flying.
    ASSERT_TRUE(StepUntil(*bat, BatAIExtension::Mode::Attack));
    // Three steps are 0.05 s, well short of the strike at 0.3 s, so the attack is still under way
    // when the target dies.
    sim.Step(3);
    ASSERT_TRUE(bat->IsInState(CharacterStateId::BatAttack));
    player->GetPools().Set(PoolId::Health, -1.0f);
    sim.Step();
    EXPECT_EQ(ai->GetMode(), BatAIExtension::Mode::Approach);
    // The mode changes in the step that notices the loss; the flying state is checked one step
    // later.
    sim.Step();
    EXPECT_TRUE(bat->IsInState(CharacterStateId::BatFly));
    // With nobody left, it hovers where it is.
    const Vector3 at = bat->GetPosition();
    sim.Step(60);
    EXPECT_EQ(ai->GetMode(), BatAIExtension::Mode::Approach);
    EXPECT_NEAR(bat->GetPosition().x, at.x, 1e-3f);
}

// Checks that the box follows the bat's position, with its centre 0.75 above it, and that death
// removes it.
TEST_F(BatAIExtensionTest, ItsBoxLivesInTheCollisionHistoryUntilItDies)
{
    Load();
    Entity* bat = sim.Spawn(path.c_str(), Vector3(21.0f, 4.0f, 0.0f));
    ASSERT_NE(bat, nullptr);
    sim.Step(3);
    auto* ai = ExtensionOf<BatAIExtension>(bat);
    CollisionHistoryWorld& history = sim->GetCollisionHistory();
    ASSERT_NE(ai->GetBody(), 0);
    ASSERT_TRUE(history.HasBody(ai->GetBody()));
    const Vector3 centre = history.GetPosition(ai->GetBody(), 0);
    EXPECT_NEAR(centre.x, bat->GetPosition().x, 1e-4f);
    EXPECT_NEAR(centre.z, bat->GetPosition().z + 0.75f, 1e-4f);
    EXPECT_TRUE(history.Overlaps(centre, Vector3(0.1f, 0.1f, 0.1f), 1u << 20, 0));
    // Kept aside because the AI's own id goes back to 0, meaning no body, once the bat dies.
    const int32_t body = ai->GetBody();
    bat->Kill();
    sim.Step();
    EXPECT_EQ(ai->GetBody(), 0);
    EXPECT_FALSE(history.HasBody(body));
    EXPECT_TRUE(bat->IsInState(CharacterStateId::Death));
}

// Runs the entity by hand, with no simulation to step it. The calls therefore have to follow the
// entity's own order: activate, spawn, request the hit, then let PostUpdate make the state current
// before the AI looks at it.
TEST_F(BatAIExtensionTest, TheRetreatSearchGivesUpAndKeepsItsLastCandidate)
{
    Load();
    // Outside a simulation every candidate is the origin, where the bat
    // hangs: no candidate is ever far enough.
    FakeEntityWorld world;
    SimulationContext context;
    context.world = &world;
    context.templateLoader = kit.Simulations().loader.get();
    const EntityTemplate* batTemplate = kit.Simulations().Template(path.c_str());
    Entity bat(&context, batTemplate, Vector3(0.0f, 0.0f, 0.0f), 9, 0, 0);
    bat.Activate();
    RecordingRenderBuffer buffer;
    bat.Spawn(ObjectId(1), buffer, nullptr);
    bat.RequestState(CharacterStateId::Hit, EntityState::kDefaultParam);
    bat.PostUpdate(ObjectId(1), buffer, nullptr);
    ASSERT_TRUE(bat.IsInState(CharacterStateId::Hit));
    auto* ai = ExtensionOf<BatAIExtension>(&bat);
    // A single update has to enter the retreat and finish the search. That it returns at all shows
    // that the number of tries is bounded.
    ai->Update(ObjectId(1), buffer, nullptr);
    EXPECT_EQ(ai->GetMode(), BatAIExtension::Mode::Retreat);
    EXPECT_EQ(ai->GetRetreatPoint().x, 0.0f);
    bat.Despawn(ObjectId(1), buffer);
    bat.Deactivate();
}

} // namespace
