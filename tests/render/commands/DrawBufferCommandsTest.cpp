/*
 * Checks the commands that put draw buffers, 3D indicators and 3D texts into a scene. Each test
 * queues commands in a CommandTestWorld, executes them and then looks the objects up in the scene
 * by id. Ids are handed out when a command is pushed, so a later command in the same buffer can
 * name an object that does not exist yet. Payloads have to be read before Run, which clears the
 * buffer and destroys its messages.
 */
#include "render/commands/DrawBufferCommands.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "CommandTestWorld.h"

namespace
{

using commandtest::CommandTestWorld;
using commandtest::kMissingScene;
using commandtest::kScene;

const Color kDrawBufferCommandsWhite{1.0f, 1.0f, 1.0f, 1.0f};

// The sanitizer's leak check is what fails these when a buffer is dropped.
TEST(DrawBufferCommandsTest, TheCommandOwnsTheBufferUntilASceneTakesIt)
{
    CommandTestWorld w;
    const ObjectId taken = w.buffer.PushSpawnDrawBufferMessage(
        kScene, std::make_unique<DrawBuffer>(), Matrix::Identity, 1u);
    const ObjectId orphan = w.buffer.PushSpawnDrawBufferMessage(
        kMissingScene, std::make_unique<DrawBuffer>(), Matrix::Identity, 1u);
    // The id is drawn at push time without looking at the scene, so the spawn for the missing
    // scene uses one up as well.
    EXPECT_EQ(orphan.GetValue(), taken.GetValue() + 1);
    w.buffer.PushSetDrawBufferSortPriorityMessage(kScene, taken, 4);
    // Execute is called without Clear here, because the next two checks read the messages after
    // they ran.
    w.buffer.Execute(w.Engine());
    // The scene took the first buffer, which leaves its command with null. The second command
    // found no scene and still owns its buffer, so Clear has to free it.
    EXPECT_EQ(static_cast<SpawnDrawBufferMessage*>(w.buffer.GetMessage(0))->GetDrawBuffer(),
              nullptr);
    EXPECT_NE(static_cast<SpawnDrawBufferMessage*>(w.buffer.GetMessage(1))->GetDrawBuffer(),
              nullptr);
    w.buffer.Clear();
    ASSERT_NE(w.Scene().FindDrawBuffer(taken), nullptr);
    EXPECT_EQ(w.Scene().FindDrawBuffer(taken)->GetSortPriority(), 4);

    w.buffer.PushRemoveDrawBufferMessage(kScene, taken);
    // The second removal finds nothing under the id and must do no harm.
    w.buffer.PushRemoveDrawBufferMessage(kScene, taken);
    w.Run();
    EXPECT_EQ(w.Scene().FindDrawBuffer(taken), nullptr);

    // Never executed: the buffer goes with the command.
    PooledRenderBuffer unexecuted;
    unexecuted.PushSpawnDrawBufferMessage(kScene, std::make_unique<DrawBuffer>(), Matrix::Identity,
                                          0u);
}

TEST(DrawBufferCommandsTest, IndicatorArgumentsAreReorderedIntoThePayload)
{
    CommandTestWorld w;
    w.world.resources.Ready(ResourceType::Texture, "DATA:mark.tex");
    const uint32_t texture = uitest::UIResources::IdOf("DATA:mark.tex");
    const ObjectId marker = w.buffer.PushSpawnIndicator3DMessage(
        kScene, texture, texture, 2.0f, 0.75f, Vector3{1, 2, 3}, kDrawBufferCommandsWhite);
    const ObjectId missing = w.buffer.PushSpawnIndicator3DMessage(
        kScene, texture, 0u, 2.0f, 0.75f, Vector3{}, kDrawBufferCommandsWhite);
    // The call passes 2.0 and 0.75 before the position, but the payload holds the position in slot
    // 4 and the two floats in slots 5 and 6.
    const auto& payload =
        static_cast<SpawnIndicator3DMessage*>(w.buffer.GetMessage(0))->GetPayload();
    EXPECT_EQ(std::get<4>(payload).z, 3.0f);
    EXPECT_EQ(std::get<5>(payload), 2.0f);
    EXPECT_EQ(std::get<6>(payload), 0.75f);
    w.buffer.PushSetIndicator3DSizeMultiplierMessage(kScene, 2.0f);
    w.Run();
    const Indicator3DRecord* record = w.Scene().FindIndicator(marker);
    ASSERT_NE(record, nullptr);
    // The scene's multiplier of 2.0 is kept apart from the record, whose size stays 2.0 and does
    // not become 4.0.
    EXPECT_EQ(record->GetSize(), 2.0f);
    EXPECT_EQ(record->GetEdgeFactor(), 0.75f);
    EXPECT_EQ(record->GetPosition().z, 3.0f);
    EXPECT_EQ(w.Scene().FindIndicator(missing), nullptr) << "both textures are needed";
    EXPECT_EQ(w.Scene().GetIndicatorSizeMultiplier(), 2.0f);
}

TEST(DrawBufferCommandsTest, TextsAreCopiedAndNeedTheirFont)
{
    CommandTestWorld w;
    std::string text = "hello";
    const ObjectId missingFont =
        w.buffer.PushSpawnText3DMessage(kScene, 0u, text, Matrix::Identity, 1.0f, 10.0f, 2.0f, 1, 0,
                                        0, kDrawBufferCommandsWhite, 1.0f);
    text = "changed";
    const auto& payload = static_cast<SpawnText3DMessage*>(w.buffer.GetMessage(0))->GetPayload();
    EXPECT_EQ(std::get<3>(payload).str(), "hello");
    // The text was sent with font id 0 and is never created, so this update has no target when it
    // runs.
    w.buffer.PushUpdateText3DTextMessage(kScene, missingFont, "");
    w.Run();
    EXPECT_EQ(w.Scene().FindText3D(missingFont), nullptr);
}

} // namespace
