/*
 * Pushes camera and camera shake commands into a buffer, runs the test world and checks the scene
 * they act on. A spawn returns its id at once, before anything runs, which lets later commands in
 * the same batch address the new object. The commands name their scene by id, apart from the
 * global shake strength, which is stored in the modules.
 */
#include "render/commands/CameraCommands.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "CommandTestWorld.h"
#include "render/scene/RenderModules.h"

namespace
{

using commandtest::CommandTestWorld;
using commandtest::kMissingScene;
using commandtest::kScene;

const Vector3 kUp{0.0f, 0.0f, 1.0f};

TEST(CameraCommandsTest, SpawnMakesCurrentAndUpdatesReachTheCameraInSendOrder)
{
    CommandTestWorld w;
    const ObjectId first =
        w.buffer.PushSpawnCameraMessage(kScene, Vector3{1, 2, 3}, Vector3{}, kUp);
    const ObjectId second =
        w.buffer.PushSpawnCameraMessage(kScene, Vector3{4, 5, 6}, Vector3{}, kUp);
    EXPECT_EQ(second.GetValue(), first.GetValue() + 1);
    // Addressed in the same step as its spawn: execution follows send order.
    w.buffer.PushUpdateCameraMessage(kScene, second, Vector3{7, 8, 9}, Vector3{1, 1, 1}, kUp);
    w.buffer.PushSetCameraParametersMessage(kScene, second, true, 90.0f, 0.5f, 500.0f, 0.25f);
    w.Run();

    RenderScene& scene = w.Scene();
    // A spawned camera takes over as the current one, so the later spawn holds that place.
    EXPECT_EQ(scene.GetCurrentCameraHandle(), second);
    Camera* camera = scene.FindCamera(second);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetPosition().x, 7.0f);
    EXPECT_TRUE(camera->IsPerspective());
    // The command takes degrees and the camera keeps radians: 90 becomes pi / 2.
    EXPECT_NEAR(camera->GetFieldOfView(), 3.1415927f / 2.0f, 1e-6f);
    EXPECT_EQ(camera->GetNear(), 0.5f);
    EXPECT_EQ(camera->GetSkew(), 0.25f);

    w.buffer.PushRemoveCameraMessage(kScene, second);
    w.Run();
    // Removing the current camera leaves none current; the first camera still exists but is not
    // promoted.
    EXPECT_FALSE(scene.GetCurrentCameraHandle().IsValid());
    EXPECT_NE(scene.FindCamera(first), nullptr);
}

TEST(CameraCommandsTest, CommandsToAMissingSceneDoNothing)
{
    CommandTestWorld w;
    const ObjectId camera =
        w.buffer.PushSpawnCameraMessage(kMissingScene, Vector3{}, Vector3{1, 0, 0}, kUp);
    EXPECT_TRUE(camera.IsValid()) << "the id is taken whether or not the scene exists";
    w.buffer.PushSpawnCameraShakeMessage(kMissingScene, Vector3{}, 1.0f, 1.0f);
    w.buffer.PushSetCurrentCameraMessage(kMissingScene, camera);
    // A default id names no scene at all, a different case from kMissingScene.
    w.buffer.PushSpawnOneOffCameraShakeMessage(ObjectId(), Vector3{}, 1.0f, 1.0f);
    w.Run();
    EXPECT_EQ(w.Scene().FindCamera(camera), nullptr);
    EXPECT_TRUE(w.Scene().GetCameraShakes().empty());
}

TEST(CameraCommandsTest, ShakeSourcesLiveUnderTheirIds)
{
    CommandTestWorld w;
    const ObjectId shake =
        w.buffer.PushSpawnCameraShakeMessage(kScene, Vector3{1, 0, 0}, 2.0f, 0.5f);
    // Sent before the spawn has run, the update still lands after it, so the strength ends as 0.75
    // and not 0.5.
    w.buffer.PushUpdateCameraShakeMessage(kScene, shake, Vector3{3, 0, 0}, 4.0f, 0.75f);
    w.Run();
    ASSERT_EQ(w.Scene().GetCameraShakes().count(shake), 1u);
    EXPECT_EQ(w.Scene().GetCameraShakes().at(shake).strength, 0.75f);
    w.buffer.PushRemoveCameraShakeMessage(kScene, shake);
    w.Run();
    EXPECT_TRUE(w.Scene().GetCameraShakes().empty());
}

TEST(CameraCommandsTest, GlobalStrengthIsClampedToZeroToOne)
{
    // NaN needs its own case: it compares false with both limits, so a plain clamp would let it
    // through.
    const struct
    {
        float sent;
        float stored;
    } cases[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.5f},
                 {1.0f, 1.0f},  {7.0f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    CommandTestWorld w;
    for (const auto& c : cases)
    {
        w.buffer.PushSetCameraShakeGlobalStrengthMessage(c.sent);
        // There is one stored value, so each case has to run before the next overwrites it.
        w.Run();
        EXPECT_EQ(w.Modules().cameraShakeGlobalStrength, c.stored) << c.sent;
    }
}

} // namespace
