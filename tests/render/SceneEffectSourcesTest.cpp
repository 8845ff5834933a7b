/*
 * Checks what the scene's effect sources answer for a point: strength is full at the centre and
 * falls in a straight line to zero at the radius. It also pins the default values of the
 * overrides.
 */
#include "render/SceneEffectSources.h"

#include <gtest/gtest.h>

namespace
{

TEST(SceneEffectSourcesTest, StrengthFallsLinearlyToTheRadius)
{
    const CameraShakeSource shake(Vector3(1, 0, 0), 10.0f, 2.0f);
    // Distance 5 of 10 leaves 2 x (1 - 5 / 10) = 1; distance 10 is already zero.
    const struct
    {
        Vector3 point;
        float strength;
    } cases[] = {{{1, 0, 0}, 2.0f}, {{1, 5, 0}, 1.0f}, {{1, 0, 12}, 0.0f}, {{11, 0, 0}, 0.0f}};
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(shake.GetStrengthAt(c.point), c.strength);
    }
    // Centre and point coincide, so a plain distance / radius would be 0 / 0.
    const ChromaticAberrationSource none(Vector3::Zero, 0.0f, 5.0f);
    EXPECT_EQ(none.GetStrengthAt(Vector3::Zero), 0.0f);
    const ChromaticAberrationSource negative(Vector3::Zero, -1.0f, 5.0f);
    EXPECT_EQ(negative.GetStrengthAt(Vector3::Zero), 0.0f);
    EXPECT_EQ(CameraShakeSource().GetStrengthAt(Vector3(1, 1, 1)), 0.0f);
}

TEST(SceneEffectSourcesTest, OverrideDefaults)
{
    const VignetteOverride vignette;
    EXPECT_EQ(vignette.radius, 0.7f);
    EXPECT_EQ(vignette.softness, 0.4f);
    EXPECT_EQ(vignette.opacity, 0.4f);
    EXPECT_EQ(vignette.weight, 0.0f);
    const ColorGradingOverride grading(1234u, 0.5f);
    EXPECT_EQ(grading.lutId, 1234u);
    EXPECT_EQ(ColorGradingOverride().weight, 0.0f);
}

} // namespace
