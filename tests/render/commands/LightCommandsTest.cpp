/*
 * Checks that ambient, omni and directional lights are spawned, updated and removed in separate
 * tables of one scene. The first batch mixes valid commands with one under the wrong kind of id
 * and one for a missing scene, and the second batch removes everything again.
 */
#include "render/commands/LightCommands.h"

#include <gtest/gtest.h>

#include "CommandTestWorld.h"

namespace
{

using commandtest::CommandTestWorld;
using commandtest::kMissingScene;
using commandtest::kScene;

const Color kLightCommandsWhite{1.0f, 1.0f, 1.0f, 1.0f};

TEST(LightCommandsTest, EachKindKeepsItsOwnTable)
{
    CommandTestWorld w;
    const ObjectId ambient =
        w.buffer.PushSpawnAmbientLightMessage(kScene, kLightCommandsWhite, 0.5f);
    const ObjectId omni = w.buffer.PushSpawnOmniLightMessage(
        kScene, Vector3{1, 2, 3}, kLightCommandsWhite, 2.0f, 10.0f, 1.0f);
    const ObjectId directional =
        w.buffer.PushSpawnDirectionalLightMessage(kScene, Matrix::Identity, kLightCommandsWhite,
                                                  1.0f, 20.0f, 20.0f, 100.0f, 1.0f, 1024, 0.001f);
    // An omni update under the ambient light's id finds nothing.
    w.buffer.PushUpdateOmniLightMessage(kScene, ambient, Vector3{}, kLightCommandsWhite, 9.0f, 9.0f,
                                        9.0f);
    // This update carries the omni light's own id, so its position x goes from 1 to 4.
    w.buffer.PushUpdateOmniLightMessage(kScene, omni, Vector3{4, 5, 6}, kLightCommandsWhite, 3.0f,
                                        11.0f, 2.0f);
    w.buffer.PushUpdateAmbientLightMessage(kScene, ambient, kLightCommandsWhite, 0.25f);
    w.buffer.PushSetOmniLightMultiplierMessage(kScene, 0.0f);
    // The missing scene drops this light, and kScene still counts one ambient light.
    w.buffer.PushSpawnAmbientLightMessage(kMissingScene, kLightCommandsWhite, 1.0f);
    w.Run();

    RenderScene& scene = w.Scene();
    ASSERT_EQ(scene.GetAmbientLights().size(), 1u);
    // The value is the 0.25 of the ambient update, neither the 0.5 of the spawn nor the 9.0 of the
    // stray omni update.
    EXPECT_EQ(scene.GetAmbientLights().at(ambient)->intensity, 0.25f);
    ASSERT_EQ(scene.GetOmniLights().size(), 1u);
    EXPECT_EQ(scene.GetOmniLights().at(omni)->position.x, 4.0f);
    EXPECT_EQ(scene.GetDirectionalLights().count(directional), 1u);
    // Zero is a valid multiplier and is stored as sent.
    EXPECT_EQ(scene.GetOmniLightMultiplier(), 0.0f);

    // Each kind has its own removal command, which looks only for ids of that kind.
    w.buffer.PushRemoveAmbientLightMessage(kScene, ambient);
    w.buffer.PushRemoveOmniLightMessage(kScene, omni);
    w.buffer.PushRemoveDirectionalLightMessage(kScene, directional);
    w.Run();
    EXPECT_TRUE(scene.GetAmbientLights().empty());
    EXPECT_TRUE(scene.GetOmniLights().empty());
    EXPECT_TRUE(scene.GetDirectionalLights().empty());
}

} // namespace
