// The post-effect chain on real pixels, with the engine's own post-effect
// shader files: the graded mode with every effect at its neutral value
// (identity grading table, no bloom, vignette, grain, aberration or
// distortion) shows the scene as the direct mode does.
#include <gtest/gtest.h>

#include "GlTestShaders.h"
#include "ImageCompare.h"
#include "render/RenderTarget.h"
#include "render/scene/PostEffectChain.h"
#include "render/scene/RenderModules.h"
#include "support/gl/GlRenderWorld.h"

namespace gltest
{
namespace
{

// A scene of a few flat rectangles and a grey ramp from black to white, so
// that the grading table is read across its whole range.
class RampScene : public ScenePostEffectManagerCallbacks
{
public:
    explicit RampScene(const Program& program) : m_program(program) {}

    void RenderPass(RenderInterface* device, int32_t, int32_t, int32_t, int32_t,
                    uint32_t /*passMask*/) override
    {
        RenderStateDesc state;
        state.blendEnable = RenderStateDesc::kOff;
        state.cullMode = 1;
        device->SetRenderState(state);
        device->SetDepthStencilState(2, 2, kStencilOff);

        std::vector<SolidVertex> vertices = Rectangle(-0.9f, 0.9f, -0.3f, 0.1f, 0.5f, {1, 0, 0, 1});
        for (const auto& more : {Rectangle(-0.2f, 0.9f, 0.4f, 0.1f, 0.5f, {0.2f, 0.8f, 0.3f, 1}),
                                 Rectangle(0.5f, 0.9f, 0.9f, 0.1f, 0.5f, {0.1f, 0.2f, 0.9f, 1})})
        {
            vertices.insert(vertices.end(), more.begin(), more.end());
        }
        // Left black, right white, over the lower half.
        const SolidVertex tl{-1.0f, -0.1f, 0.5f, 0, 0, 0, 1};
        const SolidVertex tr{1.0f, -0.1f, 0.5f, 1, 1, 1, 1};
        const SolidVertex br{1.0f, -1.0f, 0.5f, 1, 1, 1, 1};
        const SolidVertex bl{-1.0f, -1.0f, 0.5f, 0, 0, 0, 1};
        vertices.insert(vertices.end(), {tl, tr, br, tl, br, bl});

        ContextLock lock;
        device->LockContext(lock);
        DrawVertices(*device->GetDevice(), *lock.GetContext(), m_program, vertices);
    }
    void RenderDistortion(RenderInterface*, int32_t, int32_t, int32_t, int32_t) override {}
    void RenderShadowDepth(RenderInterface*, Camera&) override {}
    void RenderDepth(RenderInterface*, int32_t, int32_t, int32_t, int32_t, uint32_t) override {}

private:
    const Program& m_program;
};

class GlPostEffectTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_world = new GlRenderWorld(TestWindow()); }
    static void TearDownTestSuite()
    {
        delete s_world;
        s_world = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_world && s_world->IsOpen()) << "no OpenGL render interface";
        context = s_world->Context();
        ASSERT_NE(context, nullptr);
        context->TakeErrorCount();
    }
    void TearDown() override
    {
        if (context)
        {
            EXPECT_EQ(context->TakeErrorCount(), 0) << "GL errors during the test (see the log)";
        }
    }

    fjtest::RgbaImage Read(const RenderTarget& target)
    {
        gpu::GlContext::Pixels pixels;
        EXPECT_TRUE(context->ReadTexture(target.GetTexture()->GetResource(), 0, pixels));
        return {pixels.width, pixels.height, std::move(pixels.rgba)};
    }

    static GlRenderWorld* s_world;
    gpu::GlContext* context = nullptr;
};

GlRenderWorld* GlPostEffectTest::s_world = nullptr;

TEST_F(GlPostEffectTest, GradedModeWithNeutralParametersShowsTheSceneAsDrawnDirectly)
{
    RenderInterface& ri = s_world->Interface();
    RenderModules modules(&s_world->Modules());
    modules.antiAliasLevel = 0;
    PostEffectChain chain(&modules);
    ASSERT_TRUE(s_world->LoadAll());
    const Program solid = BuildProgram(*ri.GetDevice(), SolidShader());
    ASSERT_TRUE(solid.vertex && solid.pixel && solid.layout);
    RampScene scene(solid);

    constexpr int32_t kWidth = 64;
    constexpr int32_t kHeight = 32;
    const Color clear(0.25f, 0.1f, 0.4f, 1.0f);
    RenderTarget output(&ri);
    ASSERT_TRUE(output.Resize(kWidth, kHeight, RenderTarget::kFormatColor, 1));
    auto draw = [&]
    {
        output.Bind(clear);
        chain.Apply(&ri, 0, 0, kWidth, kHeight, clear, scene);
        output.Unbind();
        return Read(output);
    };

    const fjtest::RgbaImage direct = draw();
    // The ramp really spans the range, and the flat colours are there.
    EXPECT_LE(direct.At(0, kHeight - 1)[0], 8) << TexelText(direct, 0, kHeight - 1);
    EXPECT_GE(direct.At(kWidth - 1, kHeight - 1)[0], 247);
    EXPECT_GE(direct.At(8, 4)[0], 250) << TexelText(direct, 8, 4);

    chain.SetMode(PostEffectChain::kModeDistortGradeAndBloom);
    chain.SetBloomParameters(0.25f, 3.0f, 0.0f, Color(1.0f, 1.0f, 1.0f, 1.0f));
    chain.SetVignetteParameters(0.7f, 0.4f, 0.0f);
    chain.SetVignetteOverride(0.0f, 0.0f, 0.0f, 0.0f);
    chain.SetFilmGrainAmount(0.0f);
    chain.SetChromaticAberrationParameters(0.0f, 0.0f, 0.4f);
    chain.SetOneOffAberration(0.0f);
    // The distortion pass draws nothing, so the default distort amount moves
    // nothing either.
    for (int frame = 0; frame < 2; ++frame)
    {
        const fjtest::RgbaImage graded = draw();
        EXPECT_EQ(chain.GetMode(), PostEffectChain::kModeDistortGradeAndBloom);
        EXPECT_TRUE(ImagesMatch(graded, direct, 2, "post_mode4_identity")) << "frame " << frame;
    }

    // The comparison can tell: a visible vignette darkens the corners.
    chain.SetVignetteParameters(0.3f, 0.2f, 1.0f);
    const fjtest::RgbaImage vignetted = draw();
    EXPECT_LT(vignetted.At(kWidth - 1, kHeight - 1)[0] + 40, direct.At(kWidth - 1, kHeight - 1)[0]);
}

} // namespace
} // namespace gltest
