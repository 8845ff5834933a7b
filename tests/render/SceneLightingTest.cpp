/*
 * Checks the lighting record that is filled anew for a draw: Reset must put each field back to its
 * neutral value, and AddOmni must pack a light into the next free slot of three parallel arrays
 * until the record is full. Both tests read the arrays as well as omniCount, since the count alone
 * would not show stale data in a slot.
 */
#include "render/SceneLighting.h"

#include <gtest/gtest.h>

#include "render/SceneLights.h"

namespace
{

// One lighting record serves draw after draw: a reset leaves nothing of the
// last draw's lights in any field, the omni slots past the count included.
TEST(SceneLightingTest, ResetGivesWhiteAmbientAndNothingElse)
{
    SceneLighting lighting;
    lighting.ambientColor = Color(0.2f, 0.3f, 0.4f, 0.5f);
    lighting.directionalTransform = MatrixTranslation(1.0f, 2.0f, 3.0f);
    lighting.directionalDirection = Vector4(0.0f, 0.0f, -1.0f, 1024.0f);
    lighting.directionalColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    // Any non-null pointer will do: it is compared, not followed.
    gpu::SampledView* stale = reinterpret_cast<gpu::SampledView*>(&lighting);
    lighting.directionalDepthTexture = stale;
    lighting.directionalShadowBias = 0.01f;
    OmniLight light;
    light.position = Vector3(4.0f, 5.0f, 6.0f);
    // Filling up to kMaxOmnis leaves no slot at its default, so the loop after Reset can find one
    // that was missed.
    for (int i = 0; i < SceneLighting::kMaxOmnis; ++i)
    {
        lighting.AddOmni(light, Color(1.0f, 0.5f, 0.25f, 1.0f), 3.0f, 0.5f);
    }
    lighting.Reset();
    EXPECT_EQ(lighting.ambientColor, Color(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(CompareTransforms(lighting.directionalTransform, Matrix::Identity));
    EXPECT_EQ(lighting.directionalDirection, Vector4(1, 0, 0, 0));
    EXPECT_EQ(lighting.directionalColor, Color());
    EXPECT_EQ(lighting.directionalDepthTexture, nullptr);
    EXPECT_EQ(lighting.directionalShadowBias, 0.0002f);
    EXPECT_EQ(lighting.omniCount, 0);
    for (int i = 0; i < SceneLighting::kMaxOmnis; ++i)
    {
        EXPECT_EQ(lighting.omniPositions[i], Vector4::Zero) << i;
        EXPECT_EQ(lighting.omniColors[i], Color()) << i;
        EXPECT_EQ(lighting.omniFalloffs[i], Vector4::Zero) << i;
    }
}

TEST(SceneLightingTest, AtMostEightOmniLights)
{
    SceneLighting lighting;
    OmniLight light;
    // The last two adds must be ignored: slot 7 keeps light 7, with its radius 2 + 7 = 9 in w.
    for (int i = 0; i < 10; ++i)
    {
        light.position = Vector3(static_cast<float>(i), 0, 0);
        lighting.AddOmni(light, Color(0.1f * static_cast<float>(i), 0.0f, 0.0f, 1.0f),
                         2.0f + static_cast<float>(i), 0.5f * static_cast<float>(i));
    }
    EXPECT_EQ(lighting.omniCount, 8);
    EXPECT_EQ(lighting.omniPositions[7], Vector4(7, 0, 0, 9));
    EXPECT_EQ(lighting.omniColors[2], Color(0.1f * 2.0f, 0.0f, 0.0f, 1.0f));
    // The falloff 0.5 x 3 = 1.5 sits in x, and the other parts stay zero.
    EXPECT_EQ(lighting.omniFalloffs[3], Vector4(1.5f, 0, 0, 0));
}

} // namespace
