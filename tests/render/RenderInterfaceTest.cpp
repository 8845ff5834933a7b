/*
 * Drives the device against a recording backend and checks both the state it reports and the calls
 * that get through. A test prepares failures, display modes or a window size on the fixture, makes
 * requests, then reads back calls, creation counts or live objects. Failures meant for
 * construction must be queued before Create, those for later steps after it. State requests are
 * merged into a current state and served from caches, so binding a state and creating one are
 * counted separately. View modes take another path: a selection waits until the modes are posted
 * or the swap chain is resized.
 */
#include "render/RenderInterface.h"

#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"

namespace
{

using gpu::Op;
using rendertest::DeviceFixture;

// Returns the description of the newest live blend state, relying on the live list being in
// creation order. The static reference keeps that object alive after the list is gone. The next
// call replaces it, so a caller must finish with one description before asking for another. At
// least one blend state must be live, since back() on an empty list is undefined.
const gpu::BlendDesc& LastBlendDesc(const gpu::RecordingBackend& backend)
{
    static gpu::Ref<gpu::Object> keep;
    keep = backend.LiveObjects(gpu::ObjectKind::BlendState).back();
    return static_cast<const gpu::BlendState&>(*keep).GetDesc();
}

// The first two modes differ only in scaling, which shows that the centred one is filtered out.
// The last gives its rate as a fraction, 14400/100 = 144 Hz, so the conversion to a float is
// exercised too.
std::vector<gpu::DisplayMode> SomeDisplayModes()
{
    using gpu::Format;
    using gpu::Scaling;
    return {
        {1024, 768, {60, 1}, Format::Rgba8Unorm, 0, Scaling::Unspecified},
        {1024, 768, {60, 1}, Format::Rgba8Unorm, 0, Scaling::Centered},
        {2560, 1440, {14400, 100}, Format::Rgba8Unorm, 0, Scaling::Stretched},
    };
}

TEST(RenderInterfaceTest, ConstructionBuildsTheDeviceSwapChainAndFirstState)
{
    DeviceFixture f;
    f.backend.SetDisplayModes(SomeDisplayModes());
    // Built by hand because after Create the call list no longer holds what construction did, and
    // those calls are what this test reads.
    f.device = std::make_unique<RenderInterface>(&f.platform, &f.window, f.backend);
    RenderInterface& device = *f.device;

    ASSERT_NE(device.GetDevice(), nullptr);
    EXPECT_EQ(device.GetFeatureLevel(), gpu::FeatureLevel::Level11_0);
    EXPECT_EQ(device.GetBackBufferDesc().width, 1280u);
    EXPECT_EQ(device.GetBackBufferDesc().height, 720u);
    ASSERT_NE(device.GetBackBufferView(), nullptr);
    ASSERT_NE(device.GetDepthView(), nullptr);

    // The chain is requested as 0 by 0, yet the back buffer above is 1280 by 720: the real size
    // has to be read back after creation instead of taken from the request.
    const std::vector<gpu::Call> swapChains = f.backend.CallsOf(Op::NewSwapChain);
    ASSERT_EQ(swapChains.size(), 1u);
    EXPECT_EQ(swapChains[0].objects[0], &f.window);
    // width, height, format, buffers, windowed, mode switch
    EXPECT_EQ(swapChains[0].args,
              (std::vector<double>{0, 0, static_cast<double>(gpu::Format::Rgba8Unorm), 1, 1, 1}));
    EXPECT_EQ(f.backend.Count(Op::DisableFullscreenShortcut), 1);

    // Samplers: slot 1 wraps with a white border, slots 0 and 2 clamp.
    const std::vector<gpu::Call> samplerCalls = f.backend.CallsOf(Op::BindSamplers);
    ASSERT_EQ(samplerCalls.size(), 1u);
    ASSERT_EQ(samplerCalls[0].objects.size(), 3u);
    const auto* wrap = static_cast<const gpu::Sampler*>(samplerCalls[0].objects[1]);
    const auto* clamp = static_cast<const gpu::Sampler*>(samplerCalls[0].objects[0]);
    EXPECT_EQ(wrap->GetDesc().addressU, gpu::AddressMode::Wrap);
    EXPECT_EQ(wrap->GetDesc().borderColor[0], 1.0f);
    EXPECT_EQ(clamp->GetDesc().addressV, gpu::AddressMode::Clamp);
    EXPECT_EQ(clamp->GetDesc().filter, gpu::Filter::Linear);
    EXPECT_EQ(samplerCalls[0].args[0], static_cast<double>(gpu::Stage::Pixel));

    // The first state must be complete, with no field left at "keep", or later partial requests
    // would have nothing to build on. For the three switches 0 keeps, 1 turns on and 2 turns off;
    // cull mode 1 culls nothing.
    RenderStateDesc expected;
    expected.blendEnable = 2;
    expected.depthTest = 2;
    expected.depthWrite = 2;
    expected.srcBlend = kBlendOne;
    expected.destBlend = kBlendZero;
    expected.cullMode = 1;
    EXPECT_EQ(device.GetCurrentState(), expected);
    EXPECT_EQ(device.GetCurrentRasterMode(), kRasterNoScissor);
    EXPECT_EQ(device.GetCurrentStencilMode(), kStencilOff);

    // Seven presets, then the display modes that are not centred.
    const std::vector<ViewMode>& modes = device.GetViewModes();
    ASSERT_EQ(modes.size(), 9u);
    EXPECT_EQ(modes[0], (ViewMode{0, 0, 60.0f, kViewModeWindowed, -1}));
    EXPECT_EQ(modes[1], (ViewMode{0, 0, 60.0f, kViewModeDesktop, -2}));
    EXPECT_EQ(modes[6], (ViewMode{960, 540, 60.0f, kViewModeDesktop, -7}));
    // The last field of a display mode is its index in the backend's unfiltered list. Skipping the
    // centred entry 1 therefore leaves 0 and 2, although the view modes sit next to each other at
    // 7 and 8. Presets use negative numbers, -1 for the first down to -7, so the two ranges can't
    // collide.
    EXPECT_EQ(modes[7], (ViewMode{1024, 768, 60.0f, kViewModeExclusive, 0}));
    EXPECT_EQ(modes[8], (ViewMode{2560, 1440, 144.0f, kViewModeExclusive, 2}));
}

TEST(RenderInterfaceTest, DeviceCreationIsTriedTwice)
{
    {
        DeviceFixture f;
        f.backend.FailNext(Op::OpenDevice, 1);
        f.Create();
        // Attempts includes the tries that failed, so one failure and one successful retry make 2.
        EXPECT_EQ(f.backend.Attempts(Op::OpenDevice), 2);
        EXPECT_NE(f.device->GetDevice(), nullptr);
    }
    {
        // Two failures: the object exists and every operation is harmless.
        DeviceFixture f;
        f.backend.FailNext(Op::OpenDevice, 2);
        RenderInterface& device = f.Create();
        EXPECT_EQ(device.GetDevice(), nullptr);
        device.SetBlendMode(kBlendModeAlpha);
        device.SetDepthStencilState(1, 1, kStencilCount);
        device.SetViewport(0, 0, 10, 10);
        device.ClearBackBuffer(Color(1.0f, 0.0f, 0.0f, 1.0f));
        device.Present();
        RenderThreadEventList events;
        // A request for the current mode is answered even without a device, so whoever waits for
        // the event isn't left hanging. The mode list stays empty, without even the presets.
        device.RequestCurrentViewMode();
        device.PostViewModes(events);
        EXPECT_EQ(events.size(), 1u);
        EXPECT_TRUE(device.GetViewModes().empty());
        EXPECT_TRUE(f.backend.Calls().empty());
    }
}

TEST(RenderInterfaceTest, ALaterFailedStepEndsConstructionEarly)
{
    DeviceFixture f;
    // The device is already open when this step fails, so construction stops with a device but
    // nothing to present with. Swap chain work must then be refused while state changes go on
    // working.
    f.backend.FailNext(Op::GetPresenter);
    RenderInterface& device = f.Create();
    EXPECT_NE(device.GetDevice(), nullptr);
    EXPECT_FALSE(device.ResizeSwapChain());
    device.Present();
    EXPECT_EQ(f.backend.Attempts(Op::Present), 0);
    // State requests still work against the device that exists.
    device.SetBlendMode(kBlendModeAdditive);
    EXPECT_EQ(f.backend.Count(Op::SetBlendState), 1);
}

TEST(RenderInterfaceTest, RequestsBeforeAnyCompleteStateNameNoBlendState)
{
    // Construction ended before its first complete state: the current blend
    // factors still say "keep", so a request that keeps them names no cache
    // slot and must not reach the device.
    DeviceFixture f;
    f.backend.FailNext(Op::GetPresenter);
    RenderInterface& device = f.Create();
    RenderStateDesc desc;
    // Only the destination factor is given. The source factor still says "keep" after the merge,
    // so the state remains incomplete.
    desc.destBlend = kBlendZero;
    device.SetRenderState(desc);
    EXPECT_TRUE(f.backend.CallsOf(Op::SetBlendState).empty());
    EXPECT_EQ(f.backend.Count(Op::NewBlendState), 0);
    // The request is remembered even though nothing was applied, so later requests build on it.
    EXPECT_EQ(device.GetCurrentState().destBlend, kBlendZero);
    // Once the rest is given the state is complete and applied.
    device.SetBlendMode(kBlendModeAlpha);
    EXPECT_EQ(f.backend.CallsOf(Op::SetBlendState).size(), 1u);
}

TEST(RenderInterfaceTest, NoOutputLeavesOnlyThePresets)
{
    DeviceFixture f;
    f.backend.SetDisplayModes(SomeDisplayModes());
    // The modes are supplied, but there is no output to list them from. Enumeration then adds
    // nothing to the seven presets, and construction still goes on to make the back buffer.
    f.backend.SetDisplayAvailable(false);
    RenderInterface& device = f.Create();
    EXPECT_EQ(device.GetViewModes().size(), 7u);
    EXPECT_NE(device.GetBackBufferView(), nullptr);
}

TEST(RenderInterfaceTest, RedundantStateRequestsReachTheDeviceAsNothing)
{
    DeviceFixture f;
    RenderInterface& device = f.Create();

    device.SetBlendMode(kBlendModeAlpha);
    device.SetBlendMode(kBlendModeAlpha);
    // Distance field blending uses the same factors as alpha, so the comparison has to be on the
    // resulting state and not on the mode's name.
    device.SetBlendMode(kBlendModeDistanceField); // the same state
    device.SetRenderState(RenderStateDesc());
    device.SetDepthStencilState(1, 1, kStencilKeep);
    device.SetDepthStencilState(1, 1, kStencilKeep);
    // A 0 keeps the current depth test, which is already 1, so the merged state equals the bound
    // one.
    device.SetDepthStencilState(0, 1, kStencilKeep);
    device.SetStencilMode(kStencilOff);
    device.SetRasterMode(kRasterKeep);
    device.SetRasterMode(kRasterNoScissor);
    // Neither the distort mode nor an unknown value selects a blend state here; both leave the
    // current one bound.
    device.SetBlendMode(kBlendModeDistort);
    device.SetBlendMode(static_cast<BlendMode>(99));

    EXPECT_EQ(f.backend.CallsOf(Op::SetBlendState).size(), 1u);
    EXPECT_EQ(f.backend.CallsOf(Op::SetDepthState).size(), 1u);
    // Counting every call, not just the state changes, also rules out stray work. The two are the
    // first alpha request and the first depth request.
    EXPECT_EQ(f.backend.Calls().size(), 2u);
}

TEST(RenderInterfaceTest, EachStateObjectIsCreatedOnce)
{
    DeviceFixture f;
    RenderInterface& device = f.Create();
    const int blendBefore = f.backend.Count(Op::NewBlendState);
    const int depthBefore = f.backend.Count(Op::NewDepthState);
    const int rasterBefore = f.backend.Count(Op::NewRasterState);

    for (int round = 0; round < 3; ++round)
    {
        // Three different modes in a row mean that each request changes the state. Over three
        // rounds this gives 3 x 3 = 9 bindings but only 3 creations, as the later rounds are
        // served from the cache.
        for (BlendMode mode : {kBlendModeAlpha, kBlendModeMultiply, kBlendModeAdditive})
        {
            device.SetBlendMode(mode);
        }
        device.SetDepthStencilState(1, 1, kStencilOff);
        // Turning depth writes off makes a second depth state beside the one above. From the
        // second round on, both are only rebound.
        device.SetDepthStencilState(1, 2, kStencilOff);
        device.SetRasterMode(kRasterScissor);
        device.SetRasterMode(kRasterNoScissor);
    }
    EXPECT_EQ(f.backend.Count(Op::NewBlendState) - blendBefore, 3);
    EXPECT_EQ(f.backend.Count(Op::NewDepthState) - depthBefore, 2);
    EXPECT_EQ(f.backend.Count(Op::NewRasterState) - rasterBefore, 1)
        << "cull none without scissor exists from construction";
    EXPECT_EQ(f.backend.CallsOf(Op::SetBlendState).size(), 9u);
}

struct BlendModeCase
{
    BlendMode mode;
    bool enable;
    gpu::Blend source;
    gpu::Blend dest;
};

TEST(RenderInterfaceTest, BlendModesSelectTheirFactors)
{
    const BlendModeCase cases[] = {
        {kBlendModeAlpha, true, gpu::Blend::One, gpu::Blend::InvSrcAlpha},
        {kBlendModeMultiply, true, gpu::Blend::Zero, gpu::Blend::SrcColor},
        {kBlendModeAdditive, true, gpu::Blend::One, gpu::Blend::One},
        {kBlendModeDistanceField, true, gpu::Blend::One, gpu::Blend::InvSrcAlpha},
    };
    for (const BlendModeCase& c : cases)
    {
        // Each case needs a fresh device because the newest blend state is the one inspected. On a
        // shared device, distance field would reuse the object alpha created, and the newest would
        // still be the additive one from the case before.
        DeviceFixture f;
        RenderInterface& device = f.Create();
        device.SetBlendMode(c.mode);
        const gpu::BlendDesc& desc = LastBlendDesc(f.backend);
        EXPECT_EQ(desc.enable, c.enable) << c.mode;
        EXPECT_EQ(desc.srcColor, c.source) << c.mode;
        EXPECT_EQ(desc.destColor, c.dest) << c.mode;
        EXPECT_EQ(desc.srcAlpha, gpu::Blend::One);
        EXPECT_EQ(desc.destAlpha, gpu::Blend::One);
        EXPECT_EQ(desc.writeMask, gpu::kWriteAll);
    }
    // Opaque turns blending off and keeps the factors.
    DeviceFixture f;
    RenderInterface& device = f.Create();
    device.SetBlendMode(kBlendModeAdditive);
    // The off state with factors One and One is a new object, separate from the off state made at
    // construction with One and Zero. The factors are thus part of the cache key even while
    // blending is disabled; otherwise the newest state would still be the additive one.
    device.SetBlendMode(kBlendModeOpaque);
    EXPECT_EQ(device.GetCurrentState().blendEnable, RenderStateDesc::kOff);
    EXPECT_EQ(device.GetCurrentState().srcBlend, kBlendOne);
    EXPECT_EQ(device.GetCurrentState().destBlend, kBlendOne);
    EXPECT_FALSE(LastBlendDesc(f.backend).enable);
}

TEST(RenderInterfaceTest, BlendFactorsMapToDeviceTerms)
{
    // The position in this array is the numeric value of the factor. Render-state records store
    // factors as numbers, so reordering the enum would change what existing records mean.
    const gpu::Blend expected[] = {
        gpu::Blend::Zero,         gpu::Blend::One,         gpu::Blend::SrcColor,
        gpu::Blend::InvSrcColor,  gpu::Blend::DestColor,   gpu::Blend::InvDestColor,
        gpu::Blend::SrcAlpha,     gpu::Blend::InvSrcAlpha, gpu::Blend::DestAlpha,
        gpu::Blend::InvDestAlpha, gpu::Blend::SrcAlphaSat, gpu::Blend::Src1Color,
        gpu::Blend::InvSrc1Color, gpu::Blend::Src1Alpha,   gpu::Blend::InvSrc1Alpha,
    };
    for (int32_t factor = 0; factor < 15; ++factor)
    {
        EXPECT_EQ(RenderInterface::ToD3DBlend(static_cast<BlendFactor>(factor)), expected[factor])
            << factor;
    }
    // Values just past the end and below zero both fall back to One instead of indexing outside
    // the mapping.
    EXPECT_EQ(RenderInterface::ToD3DBlend(static_cast<BlendFactor>(15)), gpu::Blend::One);
    EXPECT_EQ(RenderInterface::ToD3DBlend(static_cast<BlendFactor>(-3)), gpu::Blend::One);
}

// The stencil mode itself is part of the cache key, so two modes with matching settings still
// yield two objects. Merging them would change the creation count checked here.
TEST(RenderInterfaceTest, StencilModesTwoAndThreeAreTwoIdenticalStates)
{
    DeviceFixture f;
    RenderInterface& device = f.Create();
    const int before = f.backend.Count(Op::NewDepthState);
    device.SetDepthStencilState(1, 1, kStencilCount);
    device.SetDepthStencilState(1, 1, kStencilCountAlt);
    ASSERT_EQ(f.backend.Count(Op::NewDepthState) - before, 2);
    std::vector<gpu::Ref<gpu::Object>> states = f.backend.LiveObjects(gpu::ObjectKind::DepthState);
    // Live objects come in creation order, so the last two are the states for the two requests
    // above. The list holds references, which keeps both descriptions valid while they are
    // compared.
    const auto& a = static_cast<const gpu::DepthState&>(*states[states.size() - 2]).GetDesc();
    const auto& b = static_cast<const gpu::DepthState&>(*states.back()).GetDesc();
    EXPECT_TRUE(a.stencilEnable);
    EXPECT_TRUE(b.stencilEnable);
    EXPECT_TRUE(a.depthEnable && a.depthWrite);
    EXPECT_EQ(a.depthFunction, gpu::Comparison::LessEqual);
    // Front faces that fail the depth test add one and back faces take one away, so the two sides
    // must not be swapped. The stencil comparison itself passes everything.
    EXPECT_EQ(a.front.depthFail, gpu::StencilOp::Increment);
    EXPECT_EQ(a.back.depthFail, gpu::StencilOp::Decrement);
    EXPECT_EQ(b.front.function, gpu::Comparison::Always);
    const std::vector<gpu::Call> calls = f.backend.CallsOf(Op::SetDepthState);
    EXPECT_EQ(calls.back().args, (std::vector<double>{1})) << "stencil reference 1";
}

TEST(RenderInterfaceTest, RecordsFromFilesAreNormalisedBeforeTheyKeyACache)
{
    // A shader file's render-state record with every value out of range.
    const uint8_t bytes[] = {1, 200, 99, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF, 7, 9, 42, 0, 0, 0};
    MemoryStream stream(bytes, static_cast<int32_t>(sizeof(bytes)));
    BinaryReader reader(stream);
    RenderStateDesc desc;
    ASSERT_TRUE(desc.Read(reader));
    // Reading stores the values as they stand: the second byte gives 200, and FB FF FF FF read as
    // a little-endian signed integer gives -5. Range checks come only when the record is applied.
    EXPECT_EQ(desc.blendEnable, 200);
    EXPECT_EQ(desc.destBlend, -5);

    DeviceFixture f;
    RenderInterface& device = f.Create();
    desc.Apply(device);
    const RenderStateDesc& current = device.GetCurrentState();
    // Each field has its own fallback: 200, 7 and 9 turn their switches off, the factors 99 and -5
    // become One, and cull mode 42 becomes 1. The current state therefore never holds a raw value
    // from this record.
    EXPECT_EQ(current.blendEnable, RenderStateDesc::kOff);
    EXPECT_EQ(current.srcBlend, kBlendOne);
    EXPECT_EQ(current.destBlend, kBlendOne);
    EXPECT_EQ(current.depthTest, RenderStateDesc::kOff);
    EXPECT_EQ(current.depthWrite, RenderStateDesc::kOff);
    EXPECT_EQ(current.cullMode, 1);

    // Direct callers with wild values are held in range too.
    device.SetDepthStencilState(77, -4, static_cast<StencilMode>(1000));
    device.SetRasterMode(static_cast<RasterMode>(-9));
    // Stencil mode 1000 ends as off and raster mode -9 as no scissor, whether the wild value lies
    // above or below the range.
    EXPECT_EQ(device.GetCurrentStencilMode(), kStencilOff);
    EXPECT_EQ(device.GetCurrentRasterMode(), kRasterNoScissor);
}

TEST(RenderInterfaceTest, CullModesPickTheRasterState)
{
    DeviceFixture f;
    RenderInterface& device = f.Create();
    RenderStateDesc desc;
    // Everything but the cull mode stays at "keep", so this request makes one raster state without
    // scissor. The scissor request that follows makes another with the same culling.
    desc.cullMode = 3;
    device.SetRenderState(desc);
    device.SetRasterMode(kRasterScissor);
    std::vector<gpu::Ref<gpu::Object>> states = f.backend.LiveObjects(gpu::ObjectKind::RasterState);
    const auto& backScissor = static_cast<const gpu::RasterState&>(*states.back()).GetDesc();
    const auto& back = static_cast<const gpu::RasterState&>(*states[states.size() - 2]).GetDesc();
    EXPECT_EQ(back.cull, gpu::CullMode::Back);
    EXPECT_FALSE(back.scissor);
    EXPECT_TRUE(backScissor.scissor);
    EXPECT_TRUE(back.frontCounterClockwise);
    EXPECT_TRUE(back.multisample);
    desc.cullMode = 2;
    // The scissor mode is still current, so a single new state is made for front culling. Cull
    // mode and raster mode arrive through separate calls but together pick one raster state.
    device.SetRenderState(desc);
    states = f.backend.LiveObjects(gpu::ObjectKind::RasterState);
    EXPECT_EQ(static_cast<const gpu::RasterState&>(*states.back()).GetDesc().cull,
              gpu::CullMode::Front);
}

TEST(RenderInterfaceTest, SelectingADisplayModeGoesExclusiveAndResizesTwice)
{
    DeviceFixture f;
    f.backend.SetDisplayModes(SomeDisplayModes());
    RenderInterface& device = f.Create();
    // Index 8 is the second usable display mode after the seven presets, that is 7 + 1.
    device.SelectViewMode(8); // 2560 x 1440 at 144 Hz
    RenderThreadEventList events;
    device.PostViewModes(events);

    const std::vector<gpu::Call> resizes = f.backend.CallsOf(Op::ChangeDisplayMode);
    ASSERT_EQ(resizes.size(), 2u);
    // The first resize carries the exact rate 14400/100. The second repeats the size with a rate
    // of 0/0, so only the first one names a refresh rate.
    EXPECT_EQ(resizes[0].args, (std::vector<double>{2560, 1440, 14400, 100}));
    EXPECT_EQ(resizes[1].args, (std::vector<double>{2560, 1440, 0, 0}));
    const std::vector<gpu::Call> fullscreen = f.backend.CallsOf(Op::SetFullscreen);
    ASSERT_EQ(fullscreen.size(), 1u);
    EXPECT_EQ(fullscreen[0].args, (std::vector<double>{1}));
    // The platform's own window mode is left alone here; exclusive full screen goes through the
    // swap chain.
    EXPECT_TRUE(f.platform.fullscreenModes.empty());

    // The applied mode is reported.
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(events[0]->GetType(), RenderThreadEvent::kCurrentViewMode);
    const auto& current = static_cast<const RenderThreadCurrentViewModeEvent&>(*events[0]);
    // The event gives the position in the view mode list, 8, and not the backend's own index, 2.
    // It was sent without a request, because applying a mode reports it by itself.
    EXPECT_EQ(current.viewModeIndex, 8);
    EXPECT_EQ(current.width, 2560);
    EXPECT_EQ(current.refreshRate, 144.0f);
    EXPECT_EQ(current.kind, kViewModeExclusive);
    EXPECT_EQ(current.vsync, 1);

    // Re-selecting the applied index does nothing until the mode is reset.
    f.backend.ClearCalls();
    events.clear();
    device.PostViewModes(events);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(f.backend.CallsOf(Op::ChangeDisplayMode).empty());
    // The selection is still 8; resetting only makes the device forget that it was applied. The
    // next post therefore goes through the whole change and reports it again.
    device.ResetViewMode();
    device.PostViewModes(events);
    EXPECT_EQ(f.backend.CallsOf(Op::ChangeDisplayMode).size(), 2u);
    EXPECT_EQ(events.size(), 1u);
}

TEST(RenderInterfaceTest, SelectingAPresetLeavesExclusiveAndSetsTheWindowMode)
{
    DeviceFixture f;
    RenderInterface& device = f.Create();
    for (int32_t index : {1, 0, 5})
    {
        // Posting after each selection makes every preset take effect in turn. The order 1, 0, 5
        // goes from desktop to windowed and back, so the platform has to see 1, 0, 1.
        device.SelectViewMode(index);
        RenderThreadEventList events;
        device.PostViewModes(events);
    }
    EXPECT_EQ(f.platform.fullscreenModes, (std::vector<int32_t>{1, 0, 1}));
    const std::vector<gpu::Call> fullscreen = f.backend.CallsOf(Op::SetFullscreen);
    // Exclusive mode is left on every change, even though this device never entered it, and no
    // display mode is changed for a preset.
    ASSERT_EQ(fullscreen.size(), 3u);
    EXPECT_EQ(fullscreen[2].args, (std::vector<double>{0}));
    EXPECT_TRUE(f.backend.CallsOf(Op::ChangeDisplayMode).empty());
}

TEST(RenderInterfaceTest, ViewModeEventsListEveryModeAndTheCurrentOne)
{
    DeviceFixture f;
    f.backend.SetDisplayModes(SomeDisplayModes());
    RenderInterface& device = f.Create();
    device.SetVSync(false);
    device.RequestViewModes();
    device.RequestCurrentViewMode();
    RenderThreadEventList events;
    // Both requests are pending at once, and the answers come in a fixed order: the list first,
    // then the current mode.
    device.PostViewModes(events);
    ASSERT_EQ(events.size(), 2u);
    ASSERT_EQ(events[0]->GetType(), RenderThreadEvent::kViewModes);
    const auto& list = static_cast<const RenderThreadViewModesEvent&>(*events[0]);
    ASSERT_EQ(list.modes.size(), 9u);
    EXPECT_EQ(list.modes[2], (ViewModeEntry{2560, 1440, 60.0f, kViewModeDesktop}));
    EXPECT_EQ(list.modes[8], (ViewModeEntry{2560, 1440, 144.0f, kViewModeExclusive}));

    const auto& current = static_cast<const RenderThreadCurrentViewModeEvent&>(*events[1]);
    // No mode has been applied yet, so the index is -1 and the rest holds starting values: size 0
    // by 0, 60 Hz, windowed. Only vsync reflects a call made above.
    EXPECT_EQ(current.viewModeIndex, -1);
    EXPECT_EQ(current.width, 0);
    EXPECT_EQ(current.height, 0);
    EXPECT_EQ(current.refreshRate, 60.0f);
    EXPECT_EQ(current.kind, kViewModeWindowed);
    EXPECT_EQ(current.vsync, 0);

    events.clear();
    device.PostViewModes(events);
    EXPECT_TRUE(events.empty()) << "each request is answered once";
}

TEST(RenderInterfaceTest, TheSwapChainFollowsTheWindowWithAnEightPixelFloor)
{
    DeviceFixture f;
    RenderInterface& device = f.Create();
    EXPECT_FALSE(device.ResizeSwapChain()) << "same size: nothing to do";
    EXPECT_TRUE(f.backend.CallsOf(Op::ResizeBackBuffer).empty());

    f.window.SetClientSize(5, 300);
    // The return value says whether a view mode was applied, not whether the buffers changed. Here
    // the size does change and the result is still false.
    EXPECT_FALSE(device.ResizeSwapChain()) << "resized, but no view mode was applied";
    EXPECT_EQ(device.GetBackBufferDesc().width, 8u);
    EXPECT_EQ(device.GetBackBufferDesc().height, 300u);
    // Direct3D can't resize a back buffer that something still refers to, so the unbinding has to
    // be the very first call. Its argument 0 is the number of targets.
    const std::vector<gpu::Call> calls = f.backend.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().op, Op::SetTargets) << "targets unbound before the resize";
    EXPECT_EQ(calls.front().args, (std::vector<double>{0}));
    const std::vector<gpu::Call> viewports = f.backend.CallsOf(Op::SetViewports);
    // The viewport follows the size actually used, 8 by 300, and not the window's width of 5.
    EXPECT_EQ(viewports.back().args, (std::vector<double>{0, 0, 8, 300, 0, 1}));
}

TEST(RenderInterfaceTest, AFailedBackBufferLeavesNothingBound)
{
    DeviceFixture f;
    RenderInterface& device = f.Create();
    f.window.SetClientSize(640, 480);
    // Queued after Create, so the failure hits the view made for the resized back buffer and not
    // the first one.
    f.backend.FailNext(Op::NewTargetView);
    EXPECT_FALSE(device.ResizeSwapChain());
    EXPECT_EQ(device.GetBackBufferView(), nullptr);
    f.backend.ClearCalls();
    device.ClearBackBuffer(Color(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(f.backend.CallsOf(Op::ClearTarget).empty());

    // The next resize with the same size still repairs it.
    device.SelectViewMode(0);
    // True comes from applying the pending mode 0. The window is still 640 by 480, so a missing
    // view must count as a reason to rebuild even when the size matches.
    EXPECT_TRUE(device.ResizeSwapChain());
    EXPECT_NE(device.GetBackBufferView(), nullptr);
}

TEST(RenderInterfaceTest, PresentUsesTheSyncIntervalThenClearsTheNextFrame)
{
    DeviceFixture f;
    RenderInterface& device = f.Create();
    device.Present();
    device.SetVSync(false);
    f.backend.FailNext(Op::Present);
    device.Present(); // reported on the console, and the frame goes on

    const std::vector<gpu::Call> calls = f.backend.Calls();
    // Each Present makes four calls: the present itself, a depth clear, a colour clear and a
    // rebinding of the targets. Two frames give 8, and the second shows that a failed present
    // doesn't skip the rest.
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[0].op, Op::Present);
    EXPECT_EQ(calls[0].args, (std::vector<double>{1, 0}));
    EXPECT_EQ(calls[1].op, Op::ClearDepth);
    // Depth is cleared to 1, the far end, which suits the LessEqual depth test, and stencil is
    // cleared to 0.
    EXPECT_EQ(calls[1].args, (std::vector<double>{gpu::kClearDepth | gpu::kClearStencil, 1, 0}));
    EXPECT_EQ(calls[2].op, Op::ClearTarget);
    EXPECT_EQ(calls[2].args, (std::vector<double>{0, 0, 0, 1}));
    EXPECT_EQ(calls[3].op, Op::SetTargets);
    // The fifth call is the present that was made to fail; it is recorded all the same, with sync
    // interval 0 because vsync is off.
    EXPECT_EQ(calls[4].args, (std::vector<double>{0, 0}));
    EXPECT_EQ(calls[6].op, Op::ClearTarget);
}

TEST(RenderInterfaceTest, FullScreenIsLeftOnRequestAndAtDestruction)
{
    DeviceFixture f;
    RenderInterface& device = f.Create();
    device.LeaveFullscreen();
    device.OnLoaderThreadStart();
    EXPECT_EQ(f.platform.loaderStarts, 1);
    // Destroying only the device leaves the backend in place to be queried. DXGI requires a swap
    // chain to leave full screen before it is released, so the destructor asks for it again even
    // after the explicit request.
    f.device.reset();
    const std::vector<gpu::Call> calls = f.backend.CallsOf(Op::SetFullscreen);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].args, (std::vector<double>{0}));
    // Cached states and textures must all be gone by now; a count above zero would mean that
    // something still holds a reference.
    EXPECT_EQ(f.backend.LiveObjectCount(gpu::ObjectKind::BlendState), 0);
    EXPECT_EQ(f.backend.LiveObjectCount(gpu::ObjectKind::Texture), 0);
}

} // namespace
