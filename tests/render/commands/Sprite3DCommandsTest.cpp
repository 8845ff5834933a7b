/*
 * Queues spawn, setting, update and remove commands for textured quads, runs the buffer against a
 * test world and reads back the scene's record of each quad. Ids are given out at push time, so
 * later commands in the same buffer can name a quad that the scene does not hold until Run
 * executes them.
 */
#include "render/commands/Sprite3DCommands.h"

#include <gtest/gtest.h>

#include "CommandTestWorld.h"

namespace
{

using commandtest::CommandTestWorld;
using commandtest::kScene;

const Color kSprite3DCommandsWhite{1.0f, 1.0f, 1.0f, 1.0f};

TEST(Sprite3DCommandsTest, AQuadNeedsItsTextureAndTakesItsSettings)
{
    CommandTestWorld w;
    w.world.resources.Ready(ResourceType::Texture, "DATA:quad.tex");
    const uint32_t texture = uitest::UIResources::IdOf("DATA:quad.tex");
    const ObjectId quad = w.buffer.PushSpawnSprite3DMessage(kScene, texture, Matrix::Identity, 2.0f,
                                                            1.0f, kSprite3DCommandsWhite);
    const ObjectId untextured = w.buffer.PushSpawnSprite3DMessage(
        kScene, 0u, Matrix::Identity, 2.0f, 1.0f, kSprite3DCommandsWhite);
    w.buffer.PushSetSprite3DSettingsMessage(kScene, quad, 0u, 3u);
    w.buffer.PushSetSprite3DSortPriorityMessage(kScene, quad, 7);
    // This update names the quad that was refused for its texture id of 0. It must find no record
    // and must not create one.
    w.buffer.PushUpdateSprite3DMessage(kScene, untextured, Matrix::Identity, 1.0f, 1.0f,
                                       kSprite3DCommandsWhite);
    w.Run();
    Sprite3DInformation* record = w.Scene().FindSprite3D(quad);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetRenderFlags(), 0u);
    EXPECT_EQ(record->GetMeshLayer(), 3);
    EXPECT_EQ(record->GetSortPriority(), 7);
    EXPECT_EQ(w.Scene().FindSprite3D(untextured), nullptr);

    w.buffer.PushRemoveSprite3DMessage(kScene, quad);
    w.Run();
    EXPECT_EQ(w.Scene().FindSprite3D(quad), nullptr);
}

} // namespace
