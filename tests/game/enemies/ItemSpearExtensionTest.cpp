// Spears on the fixture level: launch, arming, flight, the one strike and
// whom it credits, a catch, and the time it lies in Death.
#include "game/enemies/ItemSpearExtension.h"

#include <cmath>

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "game/characters/GameplayHelpers.h"
#include "game/characters/HitReactionStates.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/ResourcePools.h"
#include "game/simulation/AreaAttack.h"
#include "support/CreatureTestKit.h"
#include "support/RecordCacheCheck.h"

namespace
{

using namespace fjtest;

// Each test builds a spear as an object record, spawns it into a stepped simulation and checks the
// extension, the physics body and the area attack records it leaves behind. Add writes records
// into the kit and Open loads the kit and opens the simulation on it, so Add calls come before
// Open and spawns after it. StepUntilImpact then drives the flight, and Impacts picks the spear's
// strikes out of the start records. Times are turned into step counts at 60 steps a second.
constexpr float kItemSpearStep = 1.0f / 60.0f;
// Serves as a tag: Add writes this length into each spear, and Impacts keeps the start records
// whose description has exactly this length. Another attack of the same length would be counted as
// a spear's strike.
constexpr float kImpactLength = 1.75f;

class ItemSpearExtensionTest : public ::testing::Test
{
protected:
    std::string Add(const std::string& name, formats::SpearItemRecord spear, bool grabbable = false,
                    bool noGravity = false)
    {
        // Replaces the length the caller gave. The record is taken by value, so the caller's own
        // copy stays as it was.
        spear.impact.length = kImpactLength;
        formats::PhysicsBodyRecord body = ObjectBody(7);
        body.noGravity = noGravity;
        std::vector<formats::ExtensionRecord> extensions = {
            {ItemSpearExtension::kType, formats::BuildSpearItemRecord(spear)}};
        // Needed for any spear a test wants to catch, since TryGrab is called on this extension.
        if (grabbable)
        {
            extensions.push_back({GrabObjectExtension::kType,
                                  formats::BuildGrabObjectRecord(formats::GrabObjectRecord{})});
        }
        return kit.AddEntity(name, CreatureRecord(EntityKind::Object, ReplicationMode::HostOwned,
                                                  body, 0.0f, extensions));
    }
    void Open()
    {
        // Loading comes first because the simulation opens on what the kit holds; a spear added
        // after this point would not be part of that load.
        kit.Load();
        sim.Open(kit.Simulations());
    }
    // A spear with no gravity, a second into its flight.
    Entity* SpawnFloatingSpear()
    {
        kit.AddStandardFixtures();
        const std::string spear = Add("Spear", formats::SpearItemRecord{}, false, true);
        Open();
        Entity* entity = sim.Spawn(spear.c_str(), Vector3(20.0f, 0.0f, 2.0f));
        // A failed spawn is handed back as null without stepping, so callers assert on the result.
        if (entity != nullptr)
        {
            sim.Step(60);
        }
        return entity;
    }
    std::vector<AreaAttackStartRecord> Impacts() const
    {
        std::vector<AreaAttackStartRecord> out;
        for (const AreaAttackStartRecord& start : sim->GetAreaAttacks().GetStartRecords())
        {
            if (FindAreaAttackDescription(start.descriptionCrc).length == kImpactLength)
            {
                out.push_back(start);
            }
        }
        return out;
    }
    // Steps until the spear has struck (at most `limit` steps); the steps
    // taken. The start records it reads last a second, so tests read them
    // right after the strike.
    int32_t StepUntilImpact(const Entity& spear, int32_t limit = 600)
    {
        // The id is copied up front and the entity looked up again on each pass, because a step
        // may remove the spear and leave the reference dangling.
        const uint16_t id = spear.GetId();
        int32_t steps = 0;
        for (; steps < limit; ++steps)
        {
            const auto* spearAI = ExtensionOf<ItemSpearExtension>(sim->GetEntity(id));
            // The test comes before the step, so a spear that has already struck gives 0. The loop
            // also ends when the extension is gone, so a result below the limit does not by itself
            // prove a strike.
            if (spearAI == nullptr || spearAI->GetImpactCount() != 0)
            {
                break;
            }
            sim.Step();
        }
        return steps;
    }

    // Declared before the simulation, so it is destroyed after it; the simulation is opened on
    // data that belongs to the kit.
    CreatureKit kit;
    CharacterSimulation sim;
};

TEST_F(ItemSpearExtensionTest, WithDefaultsItDropsStraightDownStrikesOnceAndLiesInDeathItsTime)
{
    kit.AddStandardFixtures();
    formats::SpearItemRecord record;
    // Checked twice below: as the duration of the Death state and as the measured time until the
    // entity is removed.
    record.deathTime = 0.5f;
    const std::string spear = Add("Spear", record);
    Open();
    Entity* entity = sim.Spawn(spear.c_str(), Vector3(20.0f, 0.0f, 3.0f));
    ASSERT_NE(entity, nullptr);
    const uint16_t id = entity->GetId();
    // Mode 1 gives it a one-point health pool.
    EXPECT_EQ(entity->GetPools().Get(PoolId::Health, 0.0f), 1.0f);
    StepUntilImpact(*entity);
    const std::vector<AreaAttackStartRecord> impacts = Impacts();
    ASSERT_EQ(impacts.size(), 1u);
    // Credited to itself: nobody threw it.
    EXPECT_EQ(impacts[0].attackerId, id);
    EXPECT_NEAR(entity->GetPosition().x, 20.0f, 1e-4f);
    auto* spearAI = ExtensionOf<ItemSpearExtension>(entity);
    // No step lies between the counted strike and these checks, so the strike, phase Done and
    // death all belong to one step. The Death state is only required after one more.
    EXPECT_EQ(spearAI->GetPhase(), ItemSpearExtension::Phase::Done);
    EXPECT_TRUE(entity->IsDead());
    sim.Step();
    ASSERT_TRUE(entity->IsInState(CharacterStateId::Death));
    EXPECT_FLOAT_EQ(static_cast<const Death*>(entity->GetCurrentState())->GetDuration(), 0.5f);
    int32_t steps = 0;
    // The bound of 300 steps, five seconds, makes a spear that is never removed fail the next
    // check instead of looping forever.
    for (; sim->GetEntity(id) != nullptr && steps < 300; ++steps)
    {
        sim.Step();
    }
    EXPECT_EQ(sim->GetEntity(id), nullptr);
    // Half a second is 30 steps; the tolerance of 0.1 s allows about six either way.
    EXPECT_NEAR(steps * kItemSpearStep, 0.5f, 0.1f);
    // Phase 2 killed it again every step, but it struck once.
    EXPECT_EQ(sim->GetAreaAttacks().GetStartCounter(), 1u);
}

TEST_F(ItemSpearExtensionTest, ArmedItFliesStraightWithItsPushThenFallsAndStrikes)
{
    kit.AddStandardFixtures();
    formats::SpearItemRecord record;
    record.armingDelay = 0.5f;
    // Equal minimum and maximum leave a single possible value, so the speeds and the spin can be
    // compared with fixed numbers.
    record.launchSpeedMin = 4.0f;
    record.launchSpeedMax = 4.0f;
    record.verticalSpeedMin = 0.0f;
    record.verticalSpeedMax = 0.0f;
    record.spinSpeedMin = 90.0f;
    record.spinSpeedMax = 90.0f;
    const std::string spear = Add("Bolt", record);
    Open();
    Entity* entity = sim.Spawn(spear.c_str(), Vector3(18.0f, 0.0f, 1.0f));
    ASSERT_NE(entity, nullptr);
    sim.Step();
    auto* spearAI = ExtensionOf<ItemSpearExtension>(entity);
    EXPECT_EQ(spearAI->GetPhase(), ItemSpearExtension::Phase::Arming);
    EXPECT_FLOAT_EQ(spearAI->GetLaunchSpeed(), 4.0f);
    // The record gives the spin in degrees and the body reports radians: 90 degrees a second is pi
    // / 2, about 1.571.
    EXPECT_NEAR(BodyOf(entity)->GetAngularSpeed(), 3.14159265f / 2.0f, 1e-5f);
    // 21 steps in all, 0.35 s, still inside the arming delay of 0.5 s.
    sim.Step(20);
    // No gravity while it arms: level flight at the launch speed.
    EXPECT_NEAR(entity->GetPosition().z, 1.0f, 1e-4f);
    EXPECT_NEAR(BodyOf(entity)->GetVelocity().x, 4.0f, 1e-4f);
    // 36 steps in all, 0.6 s, so the arming delay has run out.
    sim.Step(15);
    EXPECT_EQ(spearAI->GetPhase(), ItemSpearExtension::Phase::Flying);
    StepUntilImpact(*entity);
    EXPECT_EQ(Impacts().size(), 1u);
    EXPECT_LT(entity->GetPosition().z, 0.5f);
    // The push held its speed all the way down.
    EXPECT_GT(entity->GetPosition().x, 18.0f + 4.0f * 0.5f);
    sim.Step(10);
    EXPECT_EQ(spearAI->GetImpactCount(), 1);
}

TEST_F(ItemSpearExtensionTest, FlightEndsInTheAirAfterTheMaximumTimeAndLandingNeedNotStrike)
{
    kit.AddStandardFixtures();
    // Without gravity it cannot reach the floor, which leaves the flight time to end it.
    formats::SpearItemRecord floating;
    floating.maxFlightTime = 1.0f;
    const std::string floater = Add("Floater", floating, false, true);
    formats::SpearItemRecord lander;
    // With ground and contact strikes both off, the maximum flight time is what remains to set off
    // the strike.
    lander.groundImpactMode = 0;
    lander.impactOnContact = false;
    lander.maxFlightTime = 2.0f;
    const std::string rock = Add("Rock", lander);
    Open();
    Entity* entity = sim.Spawn(floater.c_str(), Vector3(20.0f, 0.0f, 2.0f));
    ASSERT_NE(entity, nullptr);
    const int32_t steps = StepUntilImpact(*entity);
    // 2.5 steps of tolerance around 60 accept 58 to 62 steps.
    EXPECT_NEAR(steps * kItemSpearStep, 1.0f, 2.5f * kItemSpearStep);
    EXPECT_NEAR(entity->GetPosition().z, 2.0f, 1e-3f);

    Entity* other = sim.Spawn(rock.c_str(), Vector3(22.0f, 2.0f, 1.0f));
    ASSERT_NE(other, nullptr);
    // Ground impact mode 0 adds no health pool, unlike the default mode in the first test.
    EXPECT_FALSE(other->GetPools().HasPool(PoolId::Health));
    sim.Step(60);
    EXPECT_TRUE(BodyOf(other)->IsOnGround());
    EXPECT_EQ(ExtensionOf<ItemSpearExtension>(other)->GetImpactCount(), 0);
    const int32_t more = StepUntilImpact(*other);
    // The 60 steps already taken count towards its two seconds, so about 120 are expected in
    // total.
    EXPECT_NEAR((60 + more) * kItemSpearStep, 2.0f, 2.5f * kItemSpearStep);
}

TEST_F(ItemSpearExtensionTest, AThrowersSpearIsCreditedToItAndACaughtOneToItself)
{
    kit.AddStandardFixtures();
    formats::SpearItemRecord record;
    record.launchSpeedMin = 3.0f;
    record.launchSpeedMax = 3.0f;
    record.verticalSpeedMin = 6.0f;
    record.verticalSpeedMax = 6.0f;
    record.impactOnContact = false;
    const std::string spear = Add("Spear", record, true);
    Open();
    Entity* shooter = sim.SpawnFighter(CreatureKit::kCarrier, Vector3(20.0f, 0.0f, 0.0f));
    ASSERT_NE(shooter, nullptr);
    ASSERT_TRUE(sim.Settle(*shooter));
    // Set before the launch, because the direction of flight is taken from the thrower's facing.
    VisualsOf(*shooter)->SetFacingLeft(true);
    const EntityTemplate* spearTemplate = kit.Simulations().Template(spear.c_str());
    const uint16_t first = SpawnProjectileEntity(*shooter, spearTemplate, 0.75f, 0.9f);
    ASSERT_NE(first, 0);
    sim.Step();
    // Facing left, it flies left.
    EXPECT_LT(BodyOf(sim->GetEntity(first))->GetVelocity().x, 0.0f);
    StepUntilImpact(*sim->GetEntity(first));
    ASSERT_EQ(Impacts().size(), 1u);
    // The thrower's id and side, where a spear spawned without a thrower names itself.
    EXPECT_EQ(Impacts()[0].attackerId, shooter->GetId());
    EXPECT_EQ(Impacts()[0].side, EntityKind::Player);

    const uint16_t second = SpawnProjectileEntity(*shooter, spearTemplate, 0.75f, 0.9f);
    ASSERT_NE(second, 0);
    sim.Step();
    Entity* caught = sim->GetEntity(second);
    // The trigger is held before the grab, and the spear is then carried for two steps.
    HoldButton(*shooter, CarryButton::Trigger);
    ASSERT_TRUE(ExtensionOf<GrabObjectExtension>(caught)->TryGrab(*shooter));
    sim.Step(2);
    auto* spearAI = ExtensionOf<ItemSpearExtension>(caught);
    // The catch replaces the shooter with the spear's own id and stops the push, so the later
    // strike is no longer the shooter's.
    EXPECT_EQ(spearAI->GetThrower(), second);
    EXPECT_FALSE(spearAI->IsPushing());
    auto* inventory =
        dynamic_cast<InventoryExtension*>(shooter->GetExtension(ExtensionType::Inventory));
    // Dropped (a strong throw would make the grab's own impact on the
    // thrower it starts beside).
    inventory->throwOnRelease = false;
    inventory->ReleaseCarried();
    // Neither the catch nor the release counts as a strike.
    EXPECT_EQ(spearAI->GetImpactCount(), 0);
    StepUntilImpact(*caught);
    ASSERT_EQ(spearAI->GetImpactCount(), 1);
    EXPECT_EQ(Impacts().front().attackerId, second);
}

TEST_F(ItemSpearExtensionTest, ItStrikesOnContact)
{
    kit.AddStandardFixtures();
    formats::SpearItemRecord record;
    record.launchSpeedMin = 6.0f;
    record.launchSpeedMax = 6.0f;
    const std::string spear = Add("Bolt", record, false, true);
    Open();
    Entity* brute = sim.SpawnFighter(CharacterKit::kBrute, Vector3(22.0f, 0.0f, 0.0f));
    ASSERT_NE(brute, nullptr);
    ASSERT_TRUE(sim.Settle(*brute));
    Entity* entity = sim.Spawn(spear.c_str(), Vector3(19.0f, 0.0f, 0.3f));
    ASSERT_NE(entity, nullptr);
    // Three units at speed 6 take about 30 steps; the limit of 120 leaves room to spare.
    StepUntilImpact(*entity, 120);
    ASSERT_EQ(Impacts().size(), 1u);
    // It stopped short of the brute's centre and still above the floor, so the contact ended the
    // flight and not a landing.
    EXPECT_LT(entity->GetPosition().x, 22.0f);
    EXPECT_GT(entity->GetPosition().z, 0.2f);
}

TEST_F(ItemSpearExtensionTest, TheTimerTravelsInEightBits)
{
    Entity* entity = SpawnFloatingSpear();
    ASSERT_NE(entity, nullptr);
    auto* spearAI = ExtensionOf<ItemSpearExtension>(entity);
    MemoryStream stream(8);
    {
        BitStreamWriter writer(stream);
        spearAI->WriteNetState(writer);
        writer.Flush();
    }
    // Eight bits fill exactly one byte once the writer is flushed.
    EXPECT_EQ(stream.GetLength(), 1);
    const float sent = spearAI->GetTimer();
    stream.SetPosition(0);
    BitStreamReader reader(stream);
    spearAI->ReadNetState(reader);
    // The tolerance, about 0.039, is one step of an eight-bit value over a range of ten.
    EXPECT_NEAR(spearAI->GetTimer(), sent, 10.0f / 255.0f);
    MemoryStream empty(static_cast<const uint8_t*>(nullptr), 0);
    BitStreamReader emptyReader(empty);
    // Taken after the first read, so it is the rounded value. Reading from an empty stream must
    // leave it exactly as it is.
    const float kept = spearAI->GetTimer();
    spearAI->ReadNetState(emptyReader);
    EXPECT_EQ(spearAI->GetTimer(), kept);
}

// The record the writer keeps for the spear follows every bit of its timer
// as a peer's state sets it, and the timer as it runs.
TEST_F(ItemSpearExtensionTest, TheKeptRecordFollowsTheTimer)
{
    Entity* entity = SpawnFloatingSpear();
    ASSERT_NE(entity, nullptr);
    // The eight state bits are those of the timer, the same width the test above measures.
    EXPECT_EQ(SweepStateBits(*entity, *ExtensionOf<ItemSpearExtension>(entity)), 8);
    StepCheckingKeptRecord(sim, *entity, 120);
}

} // namespace
