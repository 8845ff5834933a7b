// Sleepy rideable creatures on the fixture level: asleep at the start and
// again after idling, awake while ridden, fleeing once ridden enough.
#include "game/enemies/SleepyAIExtension.h"

#include <gtest/gtest.h>

#include "support/CreatureTestKit.h"

namespace
{

using namespace fjtest;

// Runs a creature carrying SleepyAIExtension through sleep, idling, riding and flight, timing it
// by counting simulation steps. Each test registers its templates through Add, loads the kit, then
// opens the simulation and spawns from the returned paths. The first test compares a creature
// without a mount extension to one with it. The second puts a rider on creatures with different
// ride limits and checks what the dismount leads to.
constexpr float kSleepyAIStep = 1.0f / 60.0f;

class SleepyAIExtensionTest : public ::testing::Test
{
protected:
    // maxRides only reaches the record when mountable is true; a bare creature ignores it. A
    // maxRides of 0 means no limit, as the second test shows.
    std::string Add(const std::string& name, bool mountable, int32_t maxRides)
    {
        std::vector<formats::ExtensionRecord> extensions = {
            {ExtensionType::CharacterController, VersionOnlyBody()},
            {SleepyAIExtension::kType, formats::BuildSleepyAIRecord(formats::SleepyAIRecord{})}};
        if (mountable)
        {
            formats::MountableObjectRecord mount;
            mount.maxRides = maxRides;
            extensions.push_back(
                {MountableObjectExtension::kType, formats::BuildMountableObjectRecord(mount)});
        }
        return kit.AddEntity(name, CreatureRecord(EntityKind::Object, ReplicationMode::HostOwned,
                                                  ObjectBody(7, false), 10.0f, extensions));
    }
    // The request alone is not enough: the step lets the state change happen before the caller
    // looks at it.
    void Wake(Entity& creature)
    {
        creature.RequestState(CharacterStateId::Idle, EntityState::kDefaultParam);
        sim.Step();
    }

    CreatureKit kit;
    CharacterSimulation sim;
};

TEST_F(SleepyAIExtensionTest, ItStartsAsleepAndFallsAsleepAgainAfterIdling)
{
    kit.AddStandardFixtures();
    const std::string bare = Add("Bare", false, 0);
    const std::string ram = Add("Ram", true, 0);
    kit.Load();
    sim.Open(kit.Simulations());
    for (const std::string& path : {bare, ram})
    {
        SCOPED_TRACE(path);
        Entity* creature = sim.SpawnFighter(path.c_str(), Vector3(20.0f, 0.0f, 0.0f));
        ASSERT_NE(creature, nullptr);
        EXPECT_TRUE(creature->IsInState(CharacterStateId::SleepState));
        Wake(*creature);
        ASSERT_TRUE(creature->IsInState(CharacterStateId::Idle));
        int32_t steps = 0;
        // The cap of 600 steps, ten seconds, ends the loop for a creature that never falls asleep,
        // so the check below fails instead of the test hanging.
        for (; creature->IsInState(CharacterStateId::Idle) && steps < 600; ++steps)
        {
            sim.Step();
        }
        EXPECT_TRUE(creature->IsInState(CharacterStateId::SleepState));
        // Two seconds are 120 steps; the tolerance of three steps accepts about 117 to 123.
        EXPECT_NEAR(steps * kSleepyAIStep, 2.0f, 3.0f * kSleepyAIStep);
    }
}

TEST_F(SleepyAIExtensionTest, ARiddenCreatureStaysAwakeAndOneRiddenEnoughFlees)
{
    kit.AddStandardFixtures();
    const std::string once = Add("Once", true, 1);
    const std::string unlimited = Add("Unlimited", true, 0);
    kit.Load();
    for (const std::string& path : {once, unlimited})
    {
        SCOPED_TRACE(path);
        sim.Open(kit.Simulations());
        Entity* creature = sim.SpawnFighter(path.c_str(), Vector3(20.5f, 0.0f, 0.0f));
        Entity* rider = sim.SpawnFighter(CreatureKit::kCarrier, Vector3(20.0f, 0.0f, 0.0f));
        ASSERT_NE(creature, nullptr);
        ASSERT_NE(rider, nullptr);
        auto* mount = ExtensionOf<MountableObjectExtension>(creature);
        // Mounting wakes it, and it stays awake while ridden.
        auto* state = static_cast<Mount*>(rider->FindState(CharacterStateId::Mount));
        state->SetMountEntity(creature->GetId());
        rider->RequestState(CharacterStateId::Mount, EntityState::kDefaultParam);
        sim.Step(2);
        ASSERT_EQ(mount->GetRiderId(), rider->GetId());
        // 240 steps are four seconds, twice the idle time that sends an unridden creature to
        // sleep, so a ride that failed to hold off the timer would show here.
        sim.Step(240);
        EXPECT_FALSE(creature->IsInState(CharacterStateId::SleepState));
        EXPECT_EQ(ExtensionOf<SleepyAIExtension>(creature)->GetIdleTime(), 0.0f);
        // Holding Action for three steps and releasing it ends the ride, which is when the ride
        // count goes up.
        HoldButton(*rider, CarryButton::Action);
        sim.Step(3);
        ReleaseButton(*rider, CarryButton::Action);
        EXPECT_EQ(mount->GetRideCount(), 1);
        sim.Step(2);
        // One finished ride uses up a maximum of 1, so that creature flees and refuses riders,
        // while the unlimited one stays mountable.
        const bool limited = path == once;
        EXPECT_EQ(creature->IsInState(CharacterStateId::Flee), limited);
        EXPECT_EQ(mount->CanBeMounted(), !limited);
    }
}

} // namespace
