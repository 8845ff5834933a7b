#include "render/SceneLighting.h"

#include <gtest/gtest.h>

#include "render/SceneLights.h"

namespace
{

TEST(SceneLightingTest, ResetGivesWhiteAmbientAndNothingElse)
{
    SceneLighting lighting;
    lighting.omniCount = 3;
    lighting.directionalColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    lighting.Reset();
    EXPECT_EQ(lighting.ambientColor, Color(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(CompareTransforms(lighting.directionalTransform, Matrix::Identity));
    EXPECT_EQ(lighting.directionalDirection, Vector4(1, 0, 0, 0));
    EXPECT_EQ(lighting.directionalColor, Color());
    EXPECT_EQ(lighting.directionalDepthTexture, nullptr);
    EXPECT_EQ(lighting.directionalShadowBias, 0.0002f);
    EXPECT_EQ(lighting.omniCount, 0);
    EXPECT_EQ(lighting.omniPositions[7], Vector4::Zero);
}

TEST(SceneLightingTest, AtMostEightOmniLights)
{
    SceneLighting lighting;
    OmniLight light;
    for (int i = 0; i < 10; ++i)
    {
        light.position = Vector3(static_cast<float>(i), 0, 0);
        lighting.AddOmni(light, Color(0.1f * static_cast<float>(i), 0.0f, 0.0f, 1.0f),
                         2.0f + static_cast<float>(i), 0.5f * static_cast<float>(i));
    }
    EXPECT_EQ(lighting.omniCount, 8);
    EXPECT_EQ(lighting.omniPositions[7], Vector4(7, 0, 0, 9));
    EXPECT_EQ(lighting.omniColors[2], Color(0.1f * 2.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(lighting.omniFalloffs[3], Vector4(1.5f, 0, 0, 0));
}

} // namespace
