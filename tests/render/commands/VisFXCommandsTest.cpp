/*
 * Checks who owns a collision shape on its way from the sender through a command into a scene, and
 * that effect commands without a usable target do no harm. Ownership moves into the command on the
 * push and on to the scene when the command executes and finds that scene; otherwise the command
 * keeps the shape and frees it.
 */
#include "render/commands/VisFXCommands.h"

#include <memory>

#include <gtest/gtest.h>

#include "CommandTestWorld.h"

namespace
{

using commandtest::CommandTestWorld;
using commandtest::kMissingScene;
using commandtest::kScene;

std::unique_ptr<VisFXCollisionShape> Box()
{
    auto box = std::make_unique<VisFXBoxShape>();
    box->SetHalfExtents(Vector3{1, 1, 1});
    return box;
}

// The sanitizer's leak check fails this when a shape is dropped.
TEST(VisFXCommandsTest, ACollisionShapeIsTheCommandsUntilASceneTakesIt)
{
    CommandTestWorld w;
    const ObjectId taken = w.buffer.PushSpawnVisFXCollisionObjectMessage(
        kScene, Box(), Matrix::Identity, Vector3{}, Vector3{});
    w.buffer.PushSpawnVisFXCollisionObjectMessage(kMissingScene, Box(), Matrix::Identity, Vector3{},
                                                  Vector3{});
    w.buffer.PushUpdateVisFXCollisionObjectMessage(kScene, taken, uitest::At(5.0f, 0.0f), Vector3{},
                                                   Vector3{});
    // Execute and Clear are called separately because the messages are inspected in between; Run
    // would already have deleted them.
    w.buffer.Execute(w.Engine());
    // Message 0 found its scene and gave its shape away. Message 1 named a missing scene, so it
    // still holds its own until Clear.
    EXPECT_EQ(static_cast<SpawnVisFXCollisionObjectMessage*>(w.buffer.GetMessage(0))->GetShape(),
              nullptr);
    EXPECT_NE(static_cast<SpawnVisFXCollisionObjectMessage*>(w.buffer.GetMessage(1))->GetShape(),
              nullptr);
    w.buffer.Clear();
    VisFXCollisionRegistry& registry = w.Scene().GetEffectList().GetCollisionRegistry();
    EXPECT_EQ(registry.GetObjectCount(), 1u);
    EXPECT_EQ(registry.GetObjectMatrix(taken).m[12], 5.0f);

    w.buffer.PushRemoveVisFXCollisionObjectMessage(kScene, taken);
    w.Run();
    EXPECT_EQ(registry.GetObjectCount(), 0u);

    // Destroyed without being executed, so the buffer itself has to free the shape still inside
    // its command.
    PooledRenderBuffer unexecuted;
    unexecuted.PushSpawnVisFXCollisionObjectMessage(kScene, Box(), Matrix::Identity, Vector3{},
                                                    Vector3{});
}

TEST(VisFXCommandsTest, EffectsThatCannotBeHadAreDroppedAndLaterCommandsFindNothing)
{
    CommandTestWorld w;
    const ObjectId effect = w.buffer.PushSpawnVisFXMessage(
        kScene, 0x321u, Matrix::Identity, Vector3{}, Matrix::Identity, Vector3{}, 0.5f);
    // Read before the run, since the reference points into a message that Run deletes.
    const auto& payload = static_cast<SpawnVisFXMessage*>(w.buffer.GetMessage(0))->GetPayload();
    EXPECT_EQ(std::get<1>(payload), 0x321u);
    EXPECT_EQ(std::get<2>(payload), effect) << "the new id follows the effect id";
    w.buffer.PushSpawnOneOffVisFXMessage(kScene, 0x321u, Matrix::Identity, Vector3{},
                                         Matrix::Identity, Vector3{}, 0.5f);
    // Refers to the id from the spawn above; the update and the removal must both accept that no
    // such effect exists.
    w.buffer.PushUpdateVisFXMessage(kScene, effect, Matrix::Identity, Vector3{}, Matrix::Identity,
                                    Vector3{}, 1.0f);
    w.buffer.PushRemoveVisFXMessage(kScene, effect);
    w.buffer.PushStopAllVisFXMessage(kMissingScene);
    w.buffer.PushRemoveSkyBoxMessage(kScene);
    w.Run();
    EXPECT_EQ(w.Scene().GetSkyBox(), nullptr);
}

} // namespace
