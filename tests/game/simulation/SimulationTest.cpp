#include "game/simulation/Simulation.h"

#include <gtest/gtest.h>

#include "game/objects/Entity.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/GameCamera.h"
#include "support/RecordingRenderBuffer.h"
#include "support/SimulationTestKit.h"

namespace
{

using namespace fjtest;

class SimulationTest : public ::testing::Test, protected KitSimulation
{
protected:
    void SetUp() override
    {
        SetSharedEntityIdCounterForTesting(1);
        kit.Load();
        Open(kit);
    }
    void TearDown() override { Close(); }

    SimulationKit kit;
};

TEST_F(SimulationTest, EntitiesFallAndLandOnTheLaneFloor)
{
    Entity* grunt = Spawn(SimulationKit::kGrunt, Vector3(20.0f, 2.0f, 3.0f));
    Step(1);
    EXPECT_LT(grunt->GetPosition().z, 3.0f);
    EXPECT_FALSE(BodyOf(grunt)->IsOnGround());
    Step(120);
    EXPECT_NEAR(grunt->GetPosition().z, 0.0f, 0.05f);
    EXPECT_TRUE(BodyOf(grunt)->IsOnGround());
    EXPECT_FLOAT_EQ(grunt->GetPosition().y, 2.0f);
    EXPECT_LT(BodyOf(grunt)->GetLandingSpeed(), 0.0f);
}

TEST_F(SimulationTest, BodiesBelowTheKillHeightAreRemoved)
{
    Rebuild({});
    Entity* grunt = Spawn(SimulationKit::kGrunt, Vector3(20.0f, 2.0f, 0.0f));
    const uint16_t id = grunt->GetId();
    Step(90);
    EXPECT_EQ(simulation->GetEntity(id), nullptr);
}

TEST_F(SimulationTest, ABodyWithASafePointComesBackWithFallDamage)
{
    Rebuild({{0, 0.0f, 22.0f}});
    Entity* walker = Spawn(SimulationKit::kWalker, Vector3(20.0f, 0.0f, 0.0f));
    const uint16_t id = walker->GetId();
    Step(10);
    // Walked off the floor's end, and left to fall.
    for (int32_t i = 0; i < 90 && walker->GetPosition().z > -1.0f; ++i)
    {
        BodyOf(walker)->SetVelocityX(4.0f);
        Step(1);
    }
    ASSERT_LT(walker->GetPosition().z, -1.0f);
    Step(120);
    ASSERT_EQ(simulation->GetEntity(id), walker);
    EXPECT_NEAR(walker->GetPosition().z, 0.0f, 0.05f);
    // Back inside the end by three half widths.
    EXPECT_NEAR(walker->GetPosition().x, 22.0f - 1.2f, 0.05f);
    EXPECT_FLOAT_EQ(walker->GetPools().Get(PoolId::Health, 0.0f),
                    40.0f - LastKitDestination()->fallDamage);
}

TEST_F(SimulationTest, TheStepSendsCameraAndListenerEveryStep)
{
    buffer.Clear();
    Step(3);
    EXPECT_EQ(buffer.Count("UpdateCameraMessage"), 3);
    EXPECT_EQ(buffer.Count("Set3DListenerMessage"), 3);
    EXPECT_EQ(simulation->GetFrame(), 3u);
}

TEST_F(SimulationTest, TheLevelIsNotLostInTheFirstThreeHundredSteps)
{
    // No players at all: lost half a second after the grace period.
    Step(300);
    EXPECT_EQ(simulation->GetResult(), Simulation::Running);
    Step(29);
    EXPECT_EQ(simulation->GetResult(), Simulation::Running);
    Step(2);
    EXPECT_EQ(simulation->GetResult(), Simulation::Defeat);
    // Black and white 1.5 s after, not before.
    Step(89);
    EXPECT_EQ(LastKitDestination()->blackAndWhiteCalls, 0);
    Step(2);
    EXPECT_GT(LastKitDestination()->blackAndWhiteCalls, 0);
}

TEST_F(SimulationTest, CompletionWinsOverTheSwitch)
{
    Spawn(SimulationKit::kPlayer, Vector3(20.0f, 0.0f, 0.0f));
    simulation->SetSwitchDestination(true);
    LastKitDestination()->completedFlag = 1;
    Step(1);
    EXPECT_EQ(simulation->GetResult(), Simulation::Complete);
}

TEST_F(SimulationTest, BodiesStopAtTheCameraLimit)
{
    Entity* player = Spawn(SimulationKit::kPlayer, Vector3(20.0f, 0.0f, 0.0f));
    simulation->SetCameraBound(24.0f, 2);
    Step(10);
    for (int i = 0; i < 120; ++i)
    {
        BodyOf(player)->SetVelocityX(20.0f);
        Step(1);
    }
    EXPECT_LE(player->GetPosition().x, 24.0f + 20.0f / 60.0f);
    EXPECT_GT(player->GetPosition().x, 23.0f);
    // The camera stays inside its limit too.
    EXPECT_LE(simulation->GetCameraPosition().x + kit.Settings()->rightMargin, 24.0f + 1e-3f);
}

} // namespace
