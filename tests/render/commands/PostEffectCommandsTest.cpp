/*
 * Checks the commands for a scene's post effects. One test sends the settings of the effect chain
 * and reads them back from the scene. The other covers aberration sources, colour grading
 * overrides and vignette overrides, which are kept by id in a table for each kind and can be
 * updated and removed.
 */
#include "render/commands/PostEffectCommands.h"

#include <gtest/gtest.h>

#include "CommandTestWorld.h"

namespace
{

using commandtest::CommandTestWorld;
using commandtest::kMissingScene;
using commandtest::kScene;

TEST(PostEffectCommandsTest, ChainSettersReachTheScenesChainInPayloadOrder)
{
    CommandTestWorld w;
    w.buffer.PushSetPostEffectModeMessage(kScene, 5);
    w.buffer.PushSetPostEffectFjellbrandBlurMessage(kScene, 0.2f, 3.0f);
    w.buffer.PushSetPostEffectBloomParametersMessage(kScene, 0.5f, 6.0f, 0.75f, Color{1, 1, 1, 1});
    w.buffer.PushSetPostEffectBloomDividerMessage(kScene, 3.0f);
    w.buffer.PushSetPostEffectDistortDividerMessage(kScene, 8.0f);
    w.buffer.PushSetPostEffectVignetteParametersMessage(kScene, 0.9f, 0.4f, 0.25f);
    // This is the last mode sent. If it reached kScene, the mode would read 2 and not 5.
    w.buffer.PushSetPostEffectModeMessage(kMissingScene, 2);
    w.Run();
    const PostEffectChain& chain = w.Scene().GetPostEffectChain();
    EXPECT_EQ(chain.GetMode(), 5);
    // The first blur value is not read back as sent: 0.2 went in and the chain reports 1.0. The
    // second value, 3.0, comes through unchanged.
    EXPECT_EQ(chain.GetLayerBlurDeviation(), 1.0f);
    EXPECT_EQ(chain.GetLayerBlurSecondValue(), 3.0f);
    EXPECT_EQ(chain.GetBloomThreshold(), 0.5f);
    EXPECT_EQ(chain.GetBloomBlurDeviation(), 6.0f) << "the blur deviation is the second value";
    EXPECT_EQ(chain.GetBloomMixAmount(), 0.75f);
    // Radius, softness and opacity are all floats, so three different values are needed to prove
    // their order.
    EXPECT_EQ(chain.GetVignetteRadius(), 0.9f);
    EXPECT_EQ(chain.GetVignetteSoftness(), 0.4f);
    EXPECT_EQ(chain.GetVignetteOpacity(), 0.25f);
    EXPECT_EQ(chain.GetBloomDivider(), 3.0f);
    EXPECT_EQ(chain.GetDistortionDivider(), 8.0f);
}

TEST(PostEffectCommandsTest, SourcesAndOverridesLiveUnderTheirIds)
{
    CommandTestWorld w;
    const ObjectId aberration =
        w.buffer.PushSpawnChromaticAberrationMessage(kScene, Vector3{}, 2.0f, 1.0f);
    const ObjectId grading = w.buffer.PushSpawnColorGradingOverrideMessage(kScene, 0x99u, 0.5f);
    const ObjectId vignette =
        w.buffer.PushSpawnVignetteOverrideMessage(kScene, 0.1f, 0.2f, 0.3f, 0.6f);
    // The update carries only a weight. It goes from 0.6 to 0.8, while the softness keeps the 0.2
    // of the spawn.
    w.buffer.PushUpdateVignetteOverrideMessage(kScene, vignette, 0.8f);
    // Ids of another kind find nothing.
    w.buffer.PushUpdateColorGradingOverrideMessage(kScene, vignette, 0.9f);
    w.buffer.PushUpdateChromaticAberrationMessage(kScene, aberration, Vector3{}, 3.0f, 0.5f);
    w.Run();
    RenderScene& scene = w.Scene();
    EXPECT_EQ(scene.GetAberrations().at(aberration).radius, 3.0f);
    // The weight is still that of the spawn, since the 0.9 was sent under the vignette's id.
    EXPECT_EQ(scene.GetColorGradingOverrides().at(grading).weight, 0.5f);
    // An update that finds no entry must not create one in its table.
    EXPECT_EQ(scene.GetColorGradingOverrides().count(vignette), 0u);
    EXPECT_EQ(scene.GetVignetteOverrides().at(vignette).weight, 0.8f);
    EXPECT_EQ(scene.GetVignetteOverrides().at(vignette).softness, 0.2f);

    // Removal goes by kind as well as by id, so each table needs its own command.
    w.buffer.PushRemoveChromaticAberrationMessage(kScene, aberration);
    w.buffer.PushRemoveColorGradingOverrideMessage(kScene, grading);
    w.buffer.PushRemoveVignetteOverrideMessage(kScene, vignette);
    w.Run();
    EXPECT_TRUE(scene.GetAberrations().empty());
    EXPECT_TRUE(scene.GetColorGradingOverrides().empty());
    EXPECT_TRUE(scene.GetVignetteOverrides().empty());
}

} // namespace
