/*
 * Exercises an off-screen render target against a recording device: which textures and views
 * Resize creates, when it creates them again, and which device calls Bind and Unbind issue. With
 * one sample the colour texture is both drawn to and sampled; with more, a separate single-sample
 * copy is filled by a resolve in Unbind. Bind saves the current targets and viewport and Unbind
 * puts them back, so the two must be paired. The tests read the backend's call log for order and
 * arguments, and its counters for how many objects were made.
 */
#include "render/RenderTarget.h"

#include <gtest/gtest.h>

#include "RenderTestSupport.h"

namespace
{

using gpu::Op;
using rendertest::DeviceFixture;

// The cast is unchecked, so the view must be non-null and must belong to a texture. The reference
// is good only as long as that texture lives, so fetch it again after a Resize that re-creates.
const gpu::Texture& TextureOf(gpu::SampledView* view)
{
    return static_cast<const gpu::Texture&>(*view->GetResource());
}

TEST(RenderTargetTest, ASingleSampleTargetSamplesItsColourDirectly)
{
    DeviceFixture f;
    f.Create();
    RenderTarget target(f.device.get());
    EXPECT_EQ(target.GetTexture(), nullptr);
    ASSERT_TRUE(target.Resize(320, 200, RenderTarget::kFormatColor, 1));
    EXPECT_TRUE(target.IsReady());
    const gpu::TextureDesc& color = TextureOf(target.GetTexture()).GetDesc();
    EXPECT_EQ(color.width, 320u);
    EXPECT_EQ(color.height, 200u);
    EXPECT_EQ(color.format, gpu::Format::Rgba8Unorm);
    EXPECT_EQ(color.sampleCount, 1u);
    EXPECT_EQ(color.bindFlags, gpu::kBindShaderResource | gpu::kBindRenderTarget);
    EXPECT_EQ(target.GetTargetView()->GetResource(), target.GetTexture()->GetResource())
        << "no resolve copy";
    // Creating the fixture empties the call log but not this counter, which is why the back
    // buffer's depth texture is still included in the 3.
    EXPECT_EQ(f.backend.Count(Op::NewTexture), 3)
        << "colour and depth (and the back buffer's depth)";
    const auto& depth = static_cast<const gpu::Texture&>(*target.GetDepthView()->GetResource());
    EXPECT_EQ(depth.GetDesc().format, gpu::Format::Depth24Stencil8);
    EXPECT_EQ(depth.GetDesc().width, 320u);
    // One sample needs no quality level, so the device is not asked for any.
    EXPECT_EQ(f.backend.Count(Op::QueryMultisampleLevels), 0);
}

TEST(RenderTargetTest, FormatKindsPickTheColourFormat)
{
    // Kinds outside 0 to 3, here 4 and -1, fall back to the plain 8-bit colour format.
    const std::pair<int32_t, gpu::Format> cases[] = {
        {0, gpu::Format::Rgba8Unorm}, {1, gpu::Format::Rg16Float},  {2, gpu::Format::R16Float},
        {3, gpu::Format::R32Float},   {4, gpu::Format::Rgba8Unorm}, {-1, gpu::Format::Rgba8Unorm},
    };
    for (const auto& [kind, format] : cases)
    {
        DeviceFixture f;
        f.Create();
        RenderTarget target(f.device.get());
        ASSERT_TRUE(target.Resize(16, 16, kind, 1));
        EXPECT_EQ(TextureOf(target.GetTexture()).GetDesc().format, format) << kind;
    }
}

TEST(RenderTargetTest, ResizeRecreatesOnlyWhenAValueChanges)
{
    DeviceFixture f;
    f.Create();
    RenderTarget target(f.device.get());
    ASSERT_TRUE(target.Resize(64, 64, RenderTarget::kFormatColor, 1));
    // The counter already includes the fixture's own texture, so the checks below compare against
    // this starting value and not against a fixed total.
    const int made = f.backend.Count(Op::NewTexture);
    gpu::SampledView* view = target.GetTexture();

    for (int frame = 0; frame < 10; ++frame)
    {
        EXPECT_TRUE(target.Resize(64, 64, RenderTarget::kFormatColor, 1));
    }
    // The format kind alone is not compared.
    EXPECT_TRUE(target.Resize(64, 64, RenderTarget::kFormatR32Float, 1));
    EXPECT_EQ(TextureOf(target.GetTexture()).GetDesc().format, gpu::Format::Rgba8Unorm);
    EXPECT_EQ(f.backend.Count(Op::NewTexture), made);
    EXPECT_EQ(target.GetTexture(), view);

    EXPECT_TRUE(target.Resize(64, 32, RenderTarget::kFormatColor, 1));
    // A new height replaces two textures, colour and depth; at one sample there is no resolve copy
    // to make.
    EXPECT_EQ(f.backend.Count(Op::NewTexture), made + 2);
}

TEST(RenderTargetTest, EightSamplesFallBackToTheCountTheDeviceSupports)
{
    DeviceFixture f;
    // Zero quality levels means the count is unsupported. A request for 8 therefore steps through
    // 8 and 4 and settles on 2, which makes three queries.
    f.backend.SetMultisampleLevels(8, 0);
    f.backend.SetMultisampleLevels(4, 0);
    f.backend.SetMultisampleLevels(2, 3);
    f.Create();
    RenderTarget target(f.device.get());
    ASSERT_TRUE(target.Resize(100, 50, RenderTarget::kFormatColor, 8));
    EXPECT_EQ(target.GetSampleCount(), 2);
    EXPECT_EQ(f.backend.Count(Op::QueryMultisampleLevels), 3);

    const auto& color = static_cast<const gpu::Texture&>(*target.GetTargetView()->GetResource());
    EXPECT_EQ(color.GetDesc().sampleCount, 2u);
    // Quality levels count from 0, so 3 levels give 2 as the highest.
    EXPECT_EQ(color.GetDesc().sampleQuality, 2u) << "the highest quality level";
    EXPECT_EQ(target.GetTargetView()->GetDesc().dimension,
              gpu::ViewDimension::Texture2DMultisample);
    // Others sample the single-sample resolve copy.
    EXPECT_EQ(TextureOf(target.GetTexture()).GetDesc().sampleCount, 1u);
    EXPECT_EQ(target.GetTexture()->GetDesc().dimension, gpu::ViewDimension::Texture2D);
    const auto& depth = static_cast<const gpu::Texture&>(*target.GetDepthView()->GetResource());
    EXPECT_EQ(depth.GetDesc().sampleCount, 2u);

    // The next request for 8 is the same request: nothing is re-created.
    const int made = f.backend.Count(Op::NewTexture);
    EXPECT_TRUE(target.Resize(100, 50, RenderTarget::kFormatColor, 8));
    EXPECT_EQ(f.backend.Count(Op::NewTexture), made);
    EXPECT_EQ(f.backend.Count(Op::QueryMultisampleLevels), 3);
    // Another count is a change.
    EXPECT_TRUE(target.Resize(100, 50, RenderTarget::kFormatColor, 4));
    // Resize compares the requested count, not the one it ended up with. Going from 8 to 4 lands
    // on 2 samples again but still re-creates three textures: multisampled colour, its depth and
    // the resolve copy.
    EXPECT_EQ(target.GetSampleCount(), 2);
    EXPECT_EQ(f.backend.Count(Op::NewTexture), made + 3);
}

TEST(RenderTargetTest, NoMultisampleSupportEndsAtOneSample)
{
    DeviceFixture f;
    f.backend.SetMultisampleLevels(4, 0);
    f.backend.SetMultisampleLevels(2, 0);
    f.Create();
    RenderTarget target(f.device.get());
    // The fallback goes from 4 to 2 to 1. At 1 the target behaves like a plain single-sample one,
    // with the colour texture sampled directly.
    ASSERT_TRUE(target.Resize(10, 10, RenderTarget::kFormatColor, 4));
    EXPECT_EQ(target.GetSampleCount(), 1);
    EXPECT_EQ(target.GetTargetView()->GetResource(), target.GetTexture()->GetResource());
}

TEST(RenderTargetTest, AFailedCreationIsNotRetriedForTheSameRequest)
{
    DeviceFixture f;
    f.Create();
    RenderTarget target(f.device.get());
    // Only the next depth view creation fails. The repeated request below returns false from the
    // remembered result, without a new texture attempt; a caller that resizes every frame would
    // otherwise retry every frame.
    f.backend.FailNext(Op::NewDepthView);
    EXPECT_FALSE(target.Resize(64, 64, RenderTarget::kFormatColor, 1));
    const int attempts = f.backend.Attempts(Op::NewTexture);
    EXPECT_FALSE(target.Resize(64, 64, RenderTarget::kFormatColor, 1));
    EXPECT_EQ(f.backend.Attempts(Op::NewTexture), attempts);
    // Changing the height by one makes it a new request, so creation is tried again and now
    // succeeds.
    EXPECT_TRUE(target.Resize(64, 65, RenderTarget::kFormatColor, 1));
}

TEST(RenderTargetTest, AZeroSizeFailsWithoutAskingTheDevice)
{
    DeviceFixture f;
    f.Create();
    RenderTarget target(f.device.get());
    ASSERT_TRUE(target.Resize(8, 8, RenderTarget::kFormatColor, 1));
    const int attempts = f.backend.Attempts(Op::NewTexture);
    // A refused size still drops the 8x8 resources made before, so GetTexture returns null
    // afterwards instead of a stale view.
    EXPECT_FALSE(target.Resize(0, 8, RenderTarget::kFormatColor, 1));
    EXPECT_FALSE(target.Resize(8, -1, RenderTarget::kFormatColor, 1));
    EXPECT_EQ(f.backend.Attempts(Op::NewTexture), attempts);
    EXPECT_EQ(target.GetTexture(), nullptr);
    // With nothing to draw to, Bind and Unbind must still be callable.
    target.Bind(Color());
    target.Unbind();
}

TEST(RenderTargetTest, BindSavesAndClearsThenUnbindRestoresAndResolves)
{
    DeviceFixture f;
    f.backend.SetMultisampleLevels(4, 1);
    RenderInterface& device = f.Create();
    // Sets a known viewport that differs from the target's 200x100, so that restoring it can be
    // told apart from leaving the target's own in place.
    device.SetViewport(0, 0, 1280, 720);
    RenderTarget target(f.device.get());
    ASSERT_TRUE(target.Resize(200, 100, RenderTarget::kFormatColor, 4));
    f.backend.ClearCalls();

    target.Bind(Color(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_TRUE(target.IsBound());
    std::vector<gpu::Call> calls = f.backend.Calls();
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0].op, Op::BindSampledViews);
    // All 32 sampled view slots are emptied first, because a texture must not be bound for
    // sampling while it is drawn to.
    EXPECT_EQ(calls[0].objects, std::vector<const void*>(32, nullptr));
    // The state has to be read before SetTargets and the new viewport overwrite it; otherwise
    // Unbind would have nothing to restore.
    EXPECT_EQ(calls[1].op, Op::GetViewports);
    EXPECT_EQ(calls[2].op, Op::GetTargets);
    EXPECT_EQ(calls[3].op, Op::SetTargets);
    EXPECT_EQ(calls[3].objects,
              (std::vector<const void*>{target.GetTargetView(), target.GetDepthView()}));
    EXPECT_EQ(calls[4].args, (std::vector<double>{0, 0, 200, 100, 0, 1}));
    EXPECT_EQ(calls[5].op, Op::ClearTarget);
    EXPECT_EQ(calls[5].args, (std::vector<double>{0.25, 0.5, 0.75, 1}));
    EXPECT_EQ(calls[6].op, Op::ClearDepth);
    EXPECT_EQ(calls[6].args, (std::vector<double>{gpu::kClearDepth, 1, 0}));

    f.backend.ClearCalls();
    target.Unbind();
    EXPECT_FALSE(target.IsBound());
    calls = f.backend.Calls();
    ASSERT_EQ(calls.size(), 3u);
    // The previous targets go back before the resolve, so the multisampled texture is no longer
    // bound for output when it is copied from.
    EXPECT_EQ(calls[0].objects,
              (std::vector<const void*>{device.GetBackBufferView(), device.GetDepthView()}));
    EXPECT_EQ(calls[1].args, (std::vector<double>{0, 0, 1280, 720, 0, 1}));
    EXPECT_EQ(calls[2].op, Op::ResolveMultisample);
    // The destination comes first: the single-sample copy, then the multisampled source.
    EXPECT_EQ(calls[2].objects[0], target.GetTexture()->GetResource());
    EXPECT_EQ(calls[2].objects[1], target.GetTargetView()->GetResource());
    EXPECT_EQ(calls[2].args,
              (std::vector<double>{0, 0, static_cast<double>(gpu::Format::Rgba8Unorm)}));
}

TEST(RenderTargetTest, UnbindWithoutBindOrSamplesDoesNothing)
{
    DeviceFixture f;
    f.Create();
    RenderTarget target(f.device.get());
    ASSERT_TRUE(target.Resize(20, 20, RenderTarget::kFormatColor, 1));
    f.backend.ClearCalls();
    // Without a matching Bind there is no saved state, so nothing may be sent to the device.
    target.Unbind();
    EXPECT_TRUE(f.backend.Calls().empty());
    target.Bind(Color());
    f.backend.ClearCalls();
    target.Unbind();
    EXPECT_TRUE(f.backend.CallsOf(Op::ResolveMultisample).empty());
    EXPECT_EQ(f.backend.CallsOf(Op::SetTargets).size(), 1u);
}

TEST(RenderTargetTest, BindsNestOneLevelAtATime)
{
    DeviceFixture f;
    RenderInterface& device = f.Create();
    RenderTarget outer(f.device.get());
    RenderTarget inner(f.device.get());
    ASSERT_TRUE(outer.Resize(64, 64, RenderTarget::kFormatColor, 1));
    ASSERT_TRUE(inner.Resize(32, 32, RenderTarget::kFormatR32Float, 1));
    outer.Bind(Color());
    // The inner Bind saves whatever is current, here the outer target and its 64x64 viewport.
    // Unbinding must therefore run in reverse order, inner first, then outer back to the back
    // buffer.
    inner.Bind(Color());
    f.backend.ClearCalls();
    inner.Unbind();
    EXPECT_EQ(f.backend.CallsOf(Op::SetTargets).back().objects[0], outer.GetTargetView());
    EXPECT_EQ(f.backend.CallsOf(Op::SetViewports).back().args,
              (std::vector<double>{0, 0, 64, 64, 0, 1}));
    outer.Unbind();
    EXPECT_EQ(f.backend.CallsOf(Op::SetTargets).back().objects[0], device.GetBackBufferView());
}

TEST(RenderTargetTest, ResourcesGoWithTheTarget)
{
    DeviceFixture f;
    f.Create();
    // The fixture owns one depth texture already. A two-sample target adds three: colour, depth
    // and resolve copy.
    const int before = f.backend.LiveObjectCount(gpu::ObjectKind::Texture);
    {
        RenderTarget target(f.device.get());
        ASSERT_TRUE(target.Resize(20, 20, RenderTarget::kFormatColor, 2));
        target.Bind(Color());
        EXPECT_EQ(f.backend.LiveObjectCount(gpu::ObjectKind::Texture), before + 3);
        target.Unbind();
    }
    EXPECT_EQ(f.backend.LiveObjectCount(gpu::ObjectKind::Texture), before);
    EXPECT_EQ(f.backend.LiveObjectCount(gpu::ObjectKind::SampledView), 0);
}

TEST(RenderTargetTest, ATargetWithoutADeviceFailsQuietly)
{
    // A null device is accepted: Resize reports false, and the other calls have no effect.
    RenderTarget target(nullptr);
    EXPECT_FALSE(target.Resize(10, 10, RenderTarget::kFormatColor, 1));
    target.Bind(Color());
    target.Unbind();
    EXPECT_EQ(target.GetTexture(), nullptr);
}

} // namespace
