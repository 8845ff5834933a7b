/*
 * Checks what sprite commands carry by reading their payloads straight from the buffer before
 * anything executes, then runs commands that name an absent sprite or scene. The payload is a
 * tuple, so its fields are picked by index: 1 is the object id and 5 the one-off flag.
 */
#include "render/commands/SpriteCommands.h"

#include <vector>

#include <gtest/gtest.h>

#include "CommandTestWorld.h"

namespace
{

using commandtest::CommandTestWorld;
using commandtest::kMissingScene;
using commandtest::kScene;

const Color kSpriteCommandsWhite{1.0f, 1.0f, 1.0f, 1.0f};

TEST(SpriteCommandsTest, OneOffAndPlainSpawnsDifferOnlyInTheFlagAndTheId)
{
    CommandTestWorld w;
    const Matrix at = uitest::At(3.0f, 4.0f);
    const ObjectId plain = w.buffer.PushSpawnSpriteMessage(kScene, 0x55u, at, kSpriteCommandsWhite);
    const ObjectId oneOff =
        w.buffer.PushSpawnOneOffSpriteMessage(kScene, 0x55u, at, kSpriteCommandsWhite);
    // A push takes one id from the allocator, so two spawns in a row differ by exactly one.
    // Another spawn between them would break this.
    EXPECT_EQ(oneOff.GetValue(), plain.GetValue() + 1);
    auto first = static_cast<SpawnSpriteMessage*>(w.buffer.GetMessage(0))->GetPayload();
    auto second = static_cast<SpawnSpriteMessage*>(w.buffer.GetMessage(1))->GetPayload();
    EXPECT_EQ(std::get<1>(first), plain);
    EXPECT_EQ(std::get<5>(first), 0u);
    EXPECT_EQ(std::get<5>(second), 1u);
    std::get<1>(second) = plain;
    std::get<5>(second) = 0u;
    EXPECT_EQ(std::get<2>(first), std::get<2>(second));
    EXPECT_EQ(std::get<3>(first).m[12], std::get<3>(second).m[12]);
}

TEST(SpriteCommandsTest, TheTransformListIsTheCommandsOwnCopy)
{
    CommandTestWorld w;
    std::vector<Transform2D> transforms(3);
    transforms[0].x = 5.0f;
    w.buffer.PushSetSpriteTransformsMessage(kScene, ObjectId(77), transforms);
    // Emptying and shrinking the source asks for its storage to be given up, so a command that
    // merely pointed at it could not still show three transforms.
    transforms.clear();
    transforms.shrink_to_fit();
    const auto& payload =
        static_cast<SetSpriteTransformsMessage*>(w.buffer.GetMessage(0))->GetPayload();
    ASSERT_EQ(std::get<2>(payload).size(), 3u);
    EXPECT_EQ(std::get<2>(payload)[0].x, 5.0f);
    // No sprite under the id, and none in a missing scene: nothing happens.
    w.buffer.PushSetSpriteTimeMessage(kMissingScene, ObjectId(77), 1.0f);
    w.buffer.PushRemoveSpriteMessage(kScene, ObjectId(77));
    w.Run();
    EXPECT_EQ(w.Scene().FindSprite(ObjectId(77)), nullptr);
}

} // namespace
