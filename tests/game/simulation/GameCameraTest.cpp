/*
 * Drives the camera through a simulation opened from the test kit: players are spawned or given a
 * speed, the simulation is stepped, and the camera's position, pan weight and follow target are
 * read back after the steps.
 */
#include "game/simulation/GameCamera.h"

#include <gtest/gtest.h>

#include "game/objects/GlobalSettingsTemplate.h"
#include "game/simulation/EntityManager.h"
#include "support/RecordingRenderBuffer.h"
#include "support/SimulationTestKit.h"

namespace
{

using namespace fjtest;

class GameCameraTest : public ::testing::Test, protected KitSimulation
{
protected:
    void SetUp() override
    {
        // The counter is set back to 1 so that entity ids do not depend on the tests run before.
        SetSharedEntityIdCounterForTesting(1);
        kit.Load();
        Open(kit);
    }
    void TearDown() override { Close(); }
    Entity* Player(float x) { return Spawn(SimulationKit::kPlayer, Vector3(x, 0.0f, 0.0f)); }

    SimulationKit kit;
};

TEST_F(GameCameraTest, PlayersInsideTheInnerMarginsDoNotMoveIt)
{
    // Half a unit off the camera's 20 is still inside the margins, so thirty steps leave it there.
    Player(20.5f);
    Step(30);
    EXPECT_FLOAT_EQ(simulation->GetCameraPosition().x, 20.0f);
}

TEST_F(GameCameraTest, FollowsAPlayerWalkingRightUntilALockStopsIt)
{
    Entity* player = Player(20.0f);
    Step(5);
    for (int i = 0; i < 60; ++i)
    {
        // The speed is set anew before each step, so the walk does not depend on what a step
        // leaves of it.
        BodyOf(player)->SetVelocityX(3.0f);
        Step(1);
    }
    const float followed = simulation->GetCameraPosition().x;
    EXPECT_GT(followed, 21.0f);
    // A lock whose right edge is at the view's right edge: no further right.
    const float right = followed + kit.Settings()->rightMargin;
    simulation->AddCameraLock(followed - 10.0f, right);
    for (int i = 0; i < 60; ++i)
    {
        BodyOf(player)->SetVelocityX(3.0f);
        Step(1);
    }
    EXPECT_LE(simulation->GetCameraPosition().x, followed + 0.1f);
    // Two locks that do not overlap freeze it.
    simulation->AddCameraLock(followed + 20.0f, followed + 30.0f);
    // One lock ends at followed + rightMargin and the other begins at followed + 20. No view fits
    // both, so walking left does not move the camera either.
    const float frozen = simulation->GetCameraPosition().x;
    for (int i = 0; i < 60; ++i)
    {
        BodyOf(player)->SetVelocityX(-3.0f);
        Step(1);
    }
    EXPECT_FLOAT_EQ(simulation->GetCameraPosition().x, frozen);
}

TEST_F(GameCameraTest, PansReachTheirWeightInTheirDurationAndBack)
{
    simulation->StartCameraPan(Vector3(30.0f, 0.0f, 2.0f), 1.5f, 0.5f, true);
    Step(30);
    EXPECT_FLOAT_EQ(simulation->GetPanWeight(), 1.0f);
    EXPECT_TRUE(simulation->IsBusy());
    const GameCamera* camera = simulation->GetCamera();
    EXPECT_FLOAT_EQ(camera->GetDesiredTarget().x, 30.0f);
    // Ended with 0, the pan has lost all its weight after a single step, and the simulation is no
    // longer busy.
    simulation->EndCameraPan(0.0f);
    Step(1);
    EXPECT_FLOAT_EQ(simulation->GetPanWeight(), 0.0f);
    EXPECT_FALSE(simulation->IsBusy());
}

TEST_F(GameCameraTest, AFollowedEntityThatGoesClearsTheFollow)
{
    Entity* player = Player(26.0f);
    Step(2);
    simulation->SetCameraFollowEntity(player->GetId(), 0.0f);
    Step(1);
    EXPECT_FLOAT_EQ(simulation->GetCameraPosition().x, 26.0f);
    simulation->RemoveEntity(player->GetId());
    Step(2);
    // 0 stands for no entity: the follow is dropped rather than kept on the id of an entity that
    // is gone.
    EXPECT_EQ(simulation->GetCameraFollowEntity(), 0);
}

TEST_F(GameCameraTest, DistanceStaysWithinItsBounds)
{
    GameCamera camera;
    camera.SetDesiredDistance(0.0f);
    // Distances are clamped to 1 to 1000: 0 gives 1 and 1.0e9 gives 1000.
    EXPECT_FLOAT_EQ(camera.GetDesiredDistance(), 1.0f);
    camera.SetDesiredDistance(1.0e9f);
    EXPECT_FLOAT_EQ(camera.GetDesiredDistance(), 1000.0f);
    simulation->StartCameraPan(Vector3(), 0.0f, 0.1f, false);
    Step(10);
    EXPECT_LE(simulation->GetCamera()->GetDesiredDistance(), 1000.0f);
    EXPECT_GE(simulation->GetCamera()->GetDesiredDistance(), 1.0f);
}

} // namespace
