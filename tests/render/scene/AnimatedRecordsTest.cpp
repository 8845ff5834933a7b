/*
 * Checks how a sprite record drives the sprite it owns: setting a time pins it, so advancing
 * passes on a step of zero until a new animation releases it. Advance returns true once the sprite
 * has finished and the record was told to remove it.
 */
#include "render/scene/AnimatedRecords.h"

#include <gtest/gtest.h>

#include "SceneTestWorld.h"

namespace
{

TEST(SpriteRecord, APinnedSpriteStaysOnItsTimeUntilTheNextAnimation)
{
    scenetest::CallLog log;
    auto instance = std::make_unique<scenetest::FakeSprite>(&log);
    // Taken before the move, because the record owns the sprite afterwards.
    scenetest::FakeSprite& sprite = *instance;
    SpriteInformation record(std::move(instance), MatrixTranslation(1, 2, 3),
                             Color(1.0f, 0.0f, 0.0f, 1.0f), true, ObjectId(1));
    EXPECT_FLOAT_EQ(record.GetWorldMatrix().m[13], 2.0f);
    EXPECT_FLOAT_EQ(sprite.color.r, 1.0f);

    record.SetTime(0.4f);
    EXPECT_FALSE(record.Advance(0.25f));
    EXPECT_FLOAT_EQ(sprite.time, 0.4f);
    EXPECT_FLOAT_EQ(sprite.advances.back(), 0.0f);
    record.SetAnimation(5, 0.0f);
    EXPECT_FLOAT_EQ(record.GetPinnedTime(), SpriteInformation::kNotPinned);
    record.Advance(0.25f);
    EXPECT_FLOAT_EQ(sprite.time, 0.25f);

    // Finished and asked to go: true; hidden groups reach the instance.
    sprite.finished = true;
    EXPECT_TRUE(record.Advance(0.1f));
    record.SetGroupVisibility(3, false);
    EXPECT_FALSE(sprite.groups.at(3));
}

} // namespace
