/*
 * Tests a GPU backend that keeps resource bytes in ordinary memory and records the calls made on
 * it. Most tests open a device and context through a small fixture, make resources on the device,
 * drive the context, then look at the result through the backend's own queries for contents, call
 * log, counts and live objects. Failures are provoked by a bad description, a changed capability
 * or a planned fault set just before the call. The backend keeps two tallies per operation,
 * attempts and successes, and several tests rely on the difference. Looking at a resource's
 * contents can itself create its bytes, so the order of queries matters.
 */
#include "platform/gpu/RecordingBackend.h"

#include <cstring>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace
{

using namespace gpu;

// A backend with an open device and context. The backend is declared first so that it is destroyed
// last, after the references taken from it.
struct Devices
{
    RecordingBackend backend;
    Ref<Device> device;
    Ref<Context> context;
    FeatureLevel level = FeatureLevel::Level9_1;

    // Opens with two levels to choose from. The check is an EXPECT because an ASSERT returns from
    // the function, which a constructor does not allow.
    Devices()
    {
        const FeatureLevel levels[] = {FeatureLevel::Level11_0, FeatureLevel::Level10_0};
        EXPECT_TRUE(backend.OpenDevice(levels, 2, device, context, level));
    }
};

// An RGBA texture that can be both sampled and drawn to, at 4 bytes a texel: 64 x 32 takes 8192
// bytes. Fields not set here keep the defaults of the description, and callers change the one they
// are testing.
TextureDesc ColorTexture(uint32_t width, uint32_t height)
{
    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = Format::Rgba8Unorm;
    desc.bindFlags = kBindShaderResource | kBindRenderTarget;
    return desc;
}

TEST(RecordingBackendTest, DeviceTakesTheFirstLevelTheHardwareReaches)
{
    RecordingBackend backend;
    // With the ceiling at 10_0, the first two entries (11_0 and 10_1) are passed over and the
    // third is taken, although 9_3 further on would also be within reach.
    backend.SetMaxFeatureLevel(FeatureLevel::Level10_0);
    const FeatureLevel levels[] = {FeatureLevel::Level11_0, FeatureLevel::Level10_1,
                                   FeatureLevel::Level10_0, FeatureLevel::Level9_3};
    Ref<Device> device;
    Ref<Context> context;
    FeatureLevel obtained = FeatureLevel::Level9_1;
    ASSERT_TRUE(backend.OpenDevice(levels, 4, device, context, obtained));
    EXPECT_EQ(obtained, FeatureLevel::Level10_0);

    // Now even the last entry, 9_3, is above the ceiling, so nothing in the list fits and opening
    // fails.
    backend.SetMaxFeatureLevel(FeatureLevel::Level9_1);
    EXPECT_FALSE(backend.OpenDevice(levels, 4, device, context, obtained));
    // The failed opening adds to the attempts but not to the count: one success out of two tries.
    EXPECT_EQ(backend.Count(Op::OpenDevice), 1);
    EXPECT_EQ(backend.Attempts(Op::OpenDevice), 2);
}

// One description to try, with or without initial data, and whether a texture should come of it.
struct TextureCase
{
    const char* what;
    TextureDesc desc;
    bool withData;
    bool created;
};

// The descriptions are copies of one that is accepted, changed just enough to reach the rule under
// test, so a wrong answer points to that rule.
TEST(RecordingBackendTest, TextureDescriptionsAreCheckedAsAStrictDriverWould)
{
    TextureDesc plain = ColorTexture(64, 32);
    TextureDesc zero = plain;
    zero.width = 0;
    TextureDesc huge = plain;
    // One past 16384; the width stays at 64, so the height alone must cause the refusal.
    huge.height = 16385;
    TextureDesc unknownFormat = plain;
    unknownFormat.format = Format::Unknown;
    TextureDesc tooManyMips = plain;
    tooManyMips.mipLevels = 8; // 64 x 32 has 7 levels
    TextureDesc immutable = plain;
    // Used twice in the table, without and with data, so the same description shows that the data
    // decides. The render target binding is dropped because an immutable texture cannot be drawn
    // to.
    immutable.usage = Usage::Immutable;
    immutable.bindFlags = kBindShaderResource;
    TextureDesc dynamicNoCpu = plain;
    dynamicNoCpu.usage = Usage::Dynamic;
    TextureDesc eightSamples = plain;
    eightSamples.sampleCount = 8;
    TextureDesc sixSamples = plain;
    sixSamples.sampleCount = 6;
    TextureDesc qualityTooHigh = plain;
    qualityTooHigh.sampleCount = 4;
    // Quality counts from 0, and four samples offer one level by default, so 0 is the highest
    // valid value.
    qualityTooHigh.sampleQuality = 1;
    TextureDesc depth = plain;
    // Format and binding change together here; the next description changes the format alone and
    // must be refused.
    depth.format = Format::Depth24Stencil8;
    depth.bindFlags = kBindDepthStencil;
    TextureDesc depthWithoutBind = plain;
    depthWithoutBind.format = Format::Depth24Stencil8;
    // Keeps the render target binding, which a block-compressed format cannot have. The one below
    // has only the shader binding and is accepted.
    TextureDesc compressedTarget = plain;
    compressedTarget.format = Format::Bc1Unorm;
    TextureDesc compressed = plain;
    compressed.format = Format::Bc3Unorm;
    compressed.bindFlags = kBindShaderResource;

    const TextureCase cases[] = {
        {"plain colour target", plain, false, true},
        {"zero width", zero, false, false},
        {"beyond the size limit", huge, false, false},
        {"unknown format", unknownFormat, false, false},
        {"more mips than the chain", tooManyMips, false, false},
        {"immutable without data", immutable, false, false},
        {"immutable with data", immutable, true, true},
        {"dynamic without CPU write", dynamicNoCpu, false, false},
        {"eight samples (supported)", eightSamples, false, true},
        {"six samples (unsupported)", sixSamples, false, false},
        {"quality beyond the levels", qualityTooHigh, false, false},
        {"depth buffer", depth, false, true},
        {"depth format without depth binding", depthWithoutBind, false, false},
        {"compressed render target", compressedTarget, false, false},
        {"compressed texture", compressed, false, true},
    };
    Devices d;
    std::vector<uint8_t> texels(64 * 32 * 4, 7);
    for (const TextureCase& c : cases)
    {
        SubresourceData data{texels.data(), 64 * 4, 0};
        // Seven levels make a full chain for 64 x 32. They share one block of bytes, which is
        // enough because the smaller levels need less than the first.
        std::vector<SubresourceData> levels(7, data);
        const bool created =
            d.device->NewTexture(c.desc, c.withData ? levels.data() : nullptr) != nullptr;
        EXPECT_EQ(created, c.created) << c.what;
    }
}

// Initial data may have padding between rows; the backend must store the texels without it, level
// by level.
TEST(RecordingBackendTest, TexturesKeepTheirInitialDataPackedRowByRow)
{
    Devices d;
    TextureDesc desc = ColorTexture(2, 2);
    desc.usage = Usage::Immutable;
    desc.bindFlags = kBindShaderResource;
    desc.mipLevels = 2;
    // Level 0 rows are 12 bytes apart in the source, 8 bytes wide.
    const uint8_t level0[] = {1, 2,  3,  4,  5,  6,  7,  8,  99, 99, 99, 99,
                              9, 10, 11, 12, 13, 14, 15, 16, 99, 99, 99, 99};
    const uint8_t level1[] = {21, 22, 23, 24};
    // Each entry gives the source pointer and its row pitch: 12 for the padded rows of level 0, 4
    // for the single texel of level 1.
    const SubresourceData data[] = {{level0, 12, 0}, {level1, 4, 0}};
    Ref<Texture> texture = d.device->NewTexture(desc, data);
    ASSERT_TRUE(texture);
    const std::vector<uint8_t>* top = RecordingBackend::ContentsOf(texture.get(), 0);
    ASSERT_TRUE(top);
    // The 99s of the padding are gone: two rows of 8 bytes follow each other directly.
    EXPECT_EQ(*top, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(*RecordingBackend::ContentsOf(texture.get(), 1),
              (std::vector<uint8_t>{21, 22, 23, 24}));
    // Two levels exist, 0 and 1; asking for one past the last gives null instead of failing.
    EXPECT_EQ(RecordingBackend::ContentsOf(texture.get(), 2), nullptr);
}

// Blocks cover 4 x 4 texels and partial ones count as whole, so 10 x 3 texels need 3 x 1 blocks,
// or 24 bytes.
TEST(RecordingBackendTest, CompressedLevelsAreSizedInBlocks)
{
    Devices d;
    TextureDesc desc;
    desc.width = 10;
    desc.height = 3;
    desc.mipLevels = 2;
    desc.format = Format::Bc1Unorm;
    desc.bindFlags = kBindShaderResource;
    Ref<Texture> texture = d.device->NewTexture(desc, nullptr);
    ASSERT_TRUE(texture);
    // 3 x 1 blocks of 8 bytes, then 2 x 1 blocks.
    EXPECT_EQ(RecordingBackend::ContentsOf(texture.get(), 0)->size(), 24u);
    // Level 1 is 5 x 1 texels, since halving 3 rounds down to 1. That rounds up to 2 x 1 blocks of
    // 8 bytes.
    EXPECT_EQ(RecordingBackend::ContentsOf(texture.get(), 1)->size(), 16u);
}

TEST(RecordingBackendTest, DynamicResourcesMapWithWriteDiscardOnly)
{
    Devices d;
    BufferDesc dynamic;
    dynamic.byteWidth = 16;
    dynamic.usage = Usage::Dynamic;
    dynamic.cpuAccess = kCpuWrite;
    dynamic.bindFlags = kBindVertexBuffer;
    Ref<Buffer> buffer = d.device->NewBuffer(dynamic, nullptr);
    ASSERT_TRUE(buffer);

    MappedData mapped;
    ASSERT_TRUE(d.context->Map(buffer.get(), 0, MapKind::WriteDiscard, mapped));
    std::memset(mapped.data, 0xAB, 16);
    d.context->Unmap(buffer.get(), 0);
    // Looked at after the unmap: what was written through the mapped pointer is now the buffer's
    // contents.
    EXPECT_EQ(*RecordingBackend::ContentsOf(buffer.get()), std::vector<uint8_t>(16, 0xAB));
    EXPECT_EQ(RecordingBackend::MapCountOf(buffer.get()), 1);

    EXPECT_FALSE(d.context->Map(buffer.get(), 0, MapKind::Read, mapped));
    // The pointer from the earlier successful map must not survive a refused one, or a caller
    // could write through it.
    EXPECT_EQ(mapped.data, nullptr);

    // The first byte is 1 and the rest are zero, so the check on byte 0 tells given data from an
    // empty buffer.
    const uint8_t bytes[16] = {1};
    BufferDesc immutable = dynamic;
    immutable.usage = Usage::Immutable;
    // Cleared along with the usage change, as an immutable buffer takes no CPU access. Its data
    // comes at creation, and mapping it afterwards is refused.
    immutable.cpuAccess = 0;
    const SubresourceData data{bytes, 0, 0};
    Ref<Buffer> fixed = d.device->NewBuffer(immutable, &data);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(RecordingBackend::ContentsOf(fixed.get())->at(0), 1);
    EXPECT_FALSE(d.context->Map(fixed.get(), 0, MapKind::WriteDiscard, mapped));

    // Without further arguments the fault covers a single call, so the second of two identical
    // maps succeeds again.
    d.backend.FailNext(Op::Map);
    EXPECT_FALSE(d.context->Map(buffer.get(), 0, MapKind::WriteDiscard, mapped));
    EXPECT_TRUE(d.context->Map(buffer.get(), 0, MapKind::WriteDiscard, mapped));
}

// Keeps large targets from costing memory that no test reads. Each case compares the size a
// resource would have on a device with the bytes the backend really holds, first untouched, then
// mapped where possible, then looked at.
TEST(RecordingBackendTest, BytesNobodyGaveAreMadeOnlyWhenMappedOrLookedAt)
{
    Devices d;
    TextureDesc target = ColorTexture(64, 32);
    TextureDesc multisampled = target;
    multisampled.sampleCount = 4;
    TextureDesc withData = target;
    withData.usage = Usage::Immutable;
    withData.bindFlags = kBindShaderResource;
    const std::vector<uint8_t> texels(64 * 32 * 4, 7);
    const SubresourceData texelData{texels.data(), 64 * 4, 0};
    BufferDesc stream;
    stream.byteWidth = 4096;
    stream.usage = Usage::Dynamic;
    stream.cpuAccess = kCpuWrite;
    stream.bindFlags = kBindVertexBuffer;
    BufferDesc mesh = stream;
    mesh.usage = Usage::Immutable;
    mesh.cpuAccess = 0;
    const std::vector<uint8_t> meshBytes(4096, 3);
    const SubresourceData meshData{meshBytes.data(), 0, 0};

    // One resource with its expected sizes and contents. The table fills it in order, so a new
    // field must go at the end or the rows must change too.
    struct Case
    {
        const char* what;
        Ref<Resource> resource;
        // Size on a device with every sample counted: 4 * 8192 = 32768 for the four-sample target.
        uint64_t device;
        // Held at once, before any map or look.
        uint64_t heldAtFirst;
        bool mappable;
        // The value expected in each byte the test does not write itself: the fill value of the
        // given data, or 0 when none was given.
        uint8_t firstByte;
        // The backend keeps one sample of a multisampled texture.
        uint64_t samples = 1;
    };
    const Case cases[] = {
        {"a render target", d.device->NewTexture(target, nullptr), 8192, 0, false, 0},
        {"a multisampled target", d.device->NewTexture(multisampled, nullptr), 4 * 8192, 0, false,
         0, 4},
        {"a texture with its texels", d.device->NewTexture(withData, &texelData), 8192, 8192, false,
         7},
        {"a streamed vertex buffer", d.device->NewBuffer(stream, nullptr), 4096, 0, true, 0},
        {"a mesh's buffer", d.device->NewBuffer(mesh, &meshData), 4096, 4096, false, 3},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(c.resource) << c.what;
        // Must come before any look at the contents, which would create the bytes and hide whether
        // they were held from the start. Asking for the sizes does not create them.
        const RecordingBackend::ResourceBytes before = RecordingBackend::BytesOf(c.resource.get());
        EXPECT_EQ(before.device, c.device) << c.what;
        EXPECT_EQ(before.held, c.heldAtFirst) << c.what;
        MappedData mapped;
        if (c.mappable)
        {
            ASSERT_TRUE(d.context->Map(c.resource.get(), 0, MapKind::WriteDiscard, mapped));
            // Checked while still mapped: the map alone brings the storage into being, from 0 to
            // 4096 bytes held.
            EXPECT_EQ(RecordingBackend::BytesOf(c.resource.get()).held, c.device) << c.what;
            // Only byte 1 is written, so the first and last bytes below show that the rest of
            // fresh storage reads as zeros.
            static_cast<uint8_t*>(mapped.data)[1] = 5;
            d.context->Unmap(c.resource.get(), 0);
        }
        // Looked at, the bytes are there: what was given or written, else
        // zeros, one sample's worth.
        const std::vector<uint8_t>* bytes = RecordingBackend::ContentsOf(c.resource.get());
        ASSERT_TRUE(bytes) << c.what;
        // For the four-sample target this is 32768 / 4 = 8192, the size of the bytes actually
        // kept; the other cases divide by 1.
        const uint64_t oneSample = c.device / c.samples;
        EXPECT_EQ(bytes->size(), oneSample) << c.what;
        EXPECT_EQ(bytes->front(), c.firstByte) << c.what;
        EXPECT_EQ(bytes->at(1), c.mappable ? 5 : c.firstByte) << c.what;
        EXPECT_EQ(bytes->back(), c.firstByte) << c.what;
        EXPECT_EQ(RecordingBackend::BytesOf(c.resource.get()).held, oneSample) << c.what;
        if (c.mappable)
        {
            // Once looked at, a map writes where the look sees.
            ASSERT_TRUE(d.context->Map(c.resource.get(), 0, MapKind::WriteDiscard, mapped));
            static_cast<uint8_t*>(mapped.data)[2] = 6;
            d.context->Unmap(c.resource.get(), 0);
            // The 5 written in the first map is still there after a second discarding map, so this
            // backend keeps the old bytes rather than clearing them.
            EXPECT_EQ(RecordingBackend::ContentsOf(c.resource.get())->at(1), 5) << c.what;
            EXPECT_EQ(RecordingBackend::ContentsOf(c.resource.get())->at(2), 6) << c.what;
        }
    }
}

// A volume is addressed by two pitches. At 4 bytes a texel a row of four takes 16 bytes and a
// slice of four rows takes 64.
TEST(RecordingBackendTest, VolumeTexturesMapWithRowAndDepthPitch)
{
    Devices d;
    VolumeTextureDesc desc;
    desc.width = desc.height = desc.depth = 4;
    desc.format = Format::Rgba8Unorm;
    desc.usage = Usage::Dynamic;
    desc.cpuAccess = kCpuWrite;
    desc.bindFlags = kBindShaderResource;
    Ref<VolumeTexture> volume = d.device->NewVolumeTexture(desc, nullptr);
    ASSERT_TRUE(volume);
    MappedData mapped;
    ASSERT_TRUE(d.context->Map(volume.get(), 0, MapKind::WriteDiscard, mapped));
    EXPECT_EQ(mapped.rowPitch, 16u);
    EXPECT_EQ(mapped.depthPitch, 64u);
    // Texel x 1, y 2, z 3: 192 + 32 + 4 = byte 228. Three different coordinates make a mix-up of
    // the pitches show.
    static_cast<uint8_t*>(mapped.data)[3 * 64 + 2 * 16 + 1 * 4] = 200;
    d.context->Unmap(volume.get(), 0);
    EXPECT_EQ(RecordingBackend::ContentsOf(volume.get())->at(3 * 64 + 2 * 16 + 4), 200);

    const SampledViewDesc viewDesc{Format::Rgba8Unorm, ViewDimension::Texture3D, 0, 1};
    EXPECT_TRUE(d.device->NewSampledView(volume, &viewDesc));
    // Same format, but a flat view of a volume does not match the resource and is refused.
    const SampledViewDesc flat{Format::Rgba8Unorm, ViewDimension::Texture2D, 0, 1};
    EXPECT_FALSE(d.device->NewSampledView(volume, &flat));
}

TEST(RecordingBackendTest, ViewsMatchTheirResourceAndKeepItAlive)
{
    Devices d;
    Ref<Texture> texture = d.device->NewTexture(ColorTexture(8, 8), nullptr);
    ASSERT_TRUE(texture);
    Ref<TargetView> target = d.device->NewTargetView(texture, nullptr);
    ASSERT_TRUE(target);
    // With no description given, the view takes its format and dimension from the texture.
    EXPECT_EQ(target->GetDesc().format, Format::Rgba8Unorm);
    EXPECT_EQ(target->GetDesc().dimension, ViewDimension::Texture2D);
    EXPECT_FALSE(d.device->NewDepthView(texture, nullptr)) << "not bound as depth";

    TextureDesc msDesc = ColorTexture(8, 8);
    msDesc.sampleCount = 4;
    Ref<Texture> multisampled = d.device->NewTexture(msDesc, nullptr);
    const TargetViewDesc flat{Format::Rgba8Unorm, ViewDimension::Texture2D, 0};
    // A plain 2D view cannot be made of a multisampled texture; left to choose, the device picks
    // the multisample dimension, as the next view shows.
    EXPECT_FALSE(d.device->NewTargetView(multisampled, &flat));
    Ref<SampledView> sampled = d.device->NewSampledView(multisampled, nullptr);
    ASSERT_TRUE(sampled);
    EXPECT_EQ(sampled->GetDesc().dimension, ViewDimension::Texture2DMultisample);

    // Kept only to compare addresses once the reference is given up; it holds nothing alive
    // itself.
    Object* raw = texture.get();
    texture.reset();
    EXPECT_EQ(target->GetResource(), raw) << "the view holds its texture";
    // The two are the texture held by the view alone and the multisampled one. Dropping the view
    // then frees the first, leaving one.
    EXPECT_EQ(d.backend.LiveObjectCount(ObjectKind::Texture), 2);
    target.reset();
    EXPECT_EQ(d.backend.LiveObjectCount(ObjectKind::Texture), 1);
}

TEST(RecordingBackendTest, FailNextSkipsThenFailsTheCountedCalls)
{
    Devices d;
    // Fails two calls after letting one through: the first succeeds, the second and third fail,
    // the fourth succeeds.
    d.backend.FailNext(Op::NewBlendState, 2, 1);
    const BlendDesc desc;
    EXPECT_TRUE(d.device->NewBlendState(desc));
    EXPECT_FALSE(d.device->NewBlendState(desc));
    EXPECT_FALSE(d.device->NewBlendState(desc));
    EXPECT_TRUE(d.device->NewBlendState(desc));
    EXPECT_EQ(d.backend.Count(Op::NewBlendState), 2);
    EXPECT_EQ(d.backend.Attempts(Op::NewBlendState), 4);
}

TEST(RecordingBackendTest, ContextCallsAreLoggedInOrderWithTheirArguments)
{
    Devices d;
    Ref<Texture> texture = d.device->NewTexture(ColorTexture(8, 8), nullptr);
    Ref<TargetView> view = d.device->NewTargetView(texture, nullptr);
    // Drops the creation calls from the log, so that the indices below start at the first context
    // call.
    d.backend.ClearCalls();

    TargetView* views[] = {view.get()};
    d.context->SetTargets(1, views, nullptr);
    const Viewport viewport{1, 2, 30, 40, 0, 1};
    d.context->SetViewports(1, &viewport);
    const Rect rect{5, 6, 7, 8};
    d.context->SetScissors(1, &rect);
    d.context->DrawIndexed(12, 6, 0);

    const std::vector<Call> calls = d.backend.Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].op, Op::SetTargets);
    // The targets come first and the depth view last, with a null entry kept for the missing depth
    // view.
    EXPECT_EQ(calls[0].objects, (std::vector<const void*>{view.get(), nullptr}));
    EXPECT_EQ(calls[1].args, (std::vector<double>{1, 2, 30, 40, 0, 1}));
    EXPECT_EQ(calls[2].args, (std::vector<double>{5, 6, 7, 8}));
    EXPECT_EQ(calls[3].args, (std::vector<double>{12, 6, 0}));
    EXPECT_STREQ(OpName(calls[3].op), "DrawIndexed");

    // The getters answer with what is bound.
    Ref<TargetView> bound[2];
    Ref<DepthView> depth;
    d.context->GetTargets(2, bound, &depth);
    EXPECT_EQ(bound[0], view);
    EXPECT_EQ(bound[1], nullptr);
    EXPECT_EQ(depth, nullptr);
    // Goes in as the room in the array and comes back as the number of viewports.
    uint32_t count = 1;
    Viewport read;
    d.context->GetViewports(count, &read);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(read, viewport);

    d.backend.SetCallLogEnabled(false);
    d.context->Draw(3, 0);
    // The two extra entries are the GetTargets and GetViewports calls above, which are logged as
    // well; the draw made after switching off is not.
    EXPECT_EQ(d.backend.Calls().size(), calls.size() + 2) << "logging stopped";
    EXPECT_EQ(d.backend.Count(Op::Draw), 1) << "counting goes on";
}

// With the log off the context only counts; the getters still answer, a
// refused map is an attempt without a success, and planned faults still
// fail the map.
TEST(RecordingBackendTest, WithTheLogOffEveryCallCountsAndTheGettersAnswer)
{
    Devices d;
    Ref<Texture> texture = d.device->NewTexture(ColorTexture(8, 8), nullptr);
    Ref<TargetView> view = d.device->NewTargetView(texture, nullptr);
    BufferDesc bufferDesc;
    bufferDesc.byteWidth = 16;
    bufferDesc.usage = Usage::Dynamic;
    bufferDesc.bindFlags = kBindConstantBuffer;
    bufferDesc.cpuAccess = kCpuWrite;
    Ref<Buffer> buffer = d.device->NewBuffer(bufferDesc, nullptr);
    ASSERT_TRUE(texture && view && buffer);
    d.backend.SetCallLogEnabled(false);
    // Clears what the creations logged while the log was still on; otherwise the checks for an
    // empty log would fail.
    d.backend.ClearCalls();

    TargetView* views[] = {view.get()};
    const Viewport viewport{1, 2, 30, 40, 0, 1};
    const Rect rect{5, 6, 7, 8};
    const float factor[4] = {1, 1, 1, 1};
    Buffer* buffers[] = {buffer.get()};
    const uint32_t stride = 16;
    const uint32_t offset = 0;
    // Pairs an operation with a call that triggers it. The calls capture local variables, hence
    // std::function rather than a plain function pointer.
    struct Case
    {
        Op op;
        std::function<void()> call;
    };
    const Case cases[] = {
        {Op::SetTargets, [&] { d.context->SetTargets(1, views, nullptr); }},
        {Op::SetViewports, [&] { d.context->SetViewports(1, &viewport); }},
        {Op::SetScissors, [&] { d.context->SetScissors(1, &rect); }},
        {Op::SetBlendState, [&] { d.context->SetBlendState(nullptr, factor, 0xFFFFFFFFu); }},
        {Op::BindConstantBuffers,
         [&] { d.context->BindConstantBuffers(Stage::Pixel, 0, 1, buffers); }},
        {Op::BindSampledViews, [&] { d.context->BindSampledViews(Stage::Pixel, 0, 1, nullptr); }},
        {Op::BindSamplers, [&] { d.context->BindSamplers(Stage::Pixel, 0, 1, nullptr); }},
        {Op::BindVertexBuffers,
         [&] { d.context->BindVertexBuffers(0, 1, buffers, &stride, &offset); }},
        {Op::Draw, [&] { d.context->Draw(3, 0); }},
    };
    for (const Case& c : cases)
    {
        // Called twice with the same arguments, so a backend that skipped repeated state would
        // count 1 instead of 2.
        c.call();
        c.call();
        EXPECT_EQ(d.backend.Count(c.op), 2) << OpName(c.op);
        EXPECT_EQ(d.backend.Attempts(c.op), 2) << OpName(c.op);
    }
    EXPECT_TRUE(d.backend.Calls().empty());

    Ref<TargetView> bound[1];
    d.context->GetTargets(1, bound, nullptr);
    EXPECT_EQ(bound[0], view);
    uint32_t count = 1;
    Viewport read;
    d.context->GetViewports(count, &read);
    EXPECT_EQ(read, viewport);

    MappedData mapped;
    EXPECT_TRUE(d.context->Map(buffer.get(), 0, MapKind::WriteDiscard, mapped));
    EXPECT_NE(mapped.data, nullptr);
    // Refused because of the texture itself. It comes before the fault is planned, so it does not
    // use the fault up.
    EXPECT_FALSE(d.context->Map(texture.get(), 0, MapKind::WriteDiscard, mapped)) << "not dynamic";
    d.backend.FailNext(Op::Map);
    EXPECT_FALSE(d.context->Map(buffer.get(), 0, MapKind::WriteDiscard, mapped)) << "planned";
    EXPECT_TRUE(d.context->Map(buffer.get(), 0, MapKind::WriteDiscard, mapped));
    // Four tries: a success, the refused texture, the planned failure and a last success, which
    // leaves two counted.
    EXPECT_EQ(d.backend.Attempts(Op::Map), 4);
    EXPECT_EQ(d.backend.Count(Op::Map), 2);
    EXPECT_TRUE(d.backend.Calls().empty());
}

// Resolves are carried out only when somebody looks, so each case checks
// that what is read is what an immediate copy would have left: after the
// source changes, is resolved into, or goes away, and along a chain.
TEST(RecordingBackendTest, ResolveCopiesTheMultisampledColour)
{
    using Bytes = std::vector<uint8_t>;
    // A fresh set of textures for each case. The devices come first so that they outlive the
    // textures made from them. A 2 x 1 texture holds 8 bytes.
    struct Textures
    {
        Devices d;
        Ref<Texture> ms;     // multisampled, 2 x 1
        Ref<Texture> other;  // multisampled, 2 x 1
        Ref<Texture> plain;  // single-sampled, 2 x 1
        Ref<Texture> second; // single-sampled, 2 x 1
        Ref<Texture> wide;   // single-sampled, 4 x 1

        Textures()
        {
            TextureDesc msDesc = ColorTexture(2, 1);
            msDesc.sampleCount = 2;
            ms = d.device->NewTexture(msDesc, nullptr);
            other = d.device->NewTexture(msDesc, nullptr);
            plain = d.device->NewTexture(ColorTexture(2, 1), nullptr);
            second = d.device->NewTexture(ColorTexture(2, 1), nullptr);
            wide = d.device->NewTexture(ColorTexture(4, 1), nullptr);
        }
        // Tests write through the contents pointer as a draw would.
        void Fill(const Ref<Texture>& t, uint8_t value)
        {
            auto* bytes = const_cast<Bytes*>(RecordingBackend::ContentsOf(t.get()));
            bytes->assign(bytes->size(), value);
        }
        // The destination comes first, as in the context call.
        void Resolve(const Ref<Texture>& to, const Ref<Texture>& from)
        {
            d.context->ResolveMultisample(to.get(), 0, from.get(), 0, Format::Rgba8Unorm);
        }
    };
    // A sequence of steps and the bytes expected afterwards in the two single-sampled textures; a
    // texture the steps do not touch is expected to be zeros.
    struct Case
    {
        const char* what;
        std::function<void(Textures&)> run;
        Bytes plain;
        Bytes second;
    };
    // The steps in a case are joined by commas, which run from left to right, so they happen in
    // the order written.
    const Case cases[] = {
        {"one resolve", [](Textures& t) { t.Fill(t.ms, 9), t.Resolve(t.plain, t.ms); }, Bytes(8, 9),
         Bytes(8, 0)},
        {"the source drawn again afterwards",
         [](Textures& t) { t.Fill(t.ms, 9), t.Resolve(t.plain, t.ms), t.Fill(t.ms, 7); },
         Bytes(8, 9), Bytes(8, 0)},
        {"the source resolved into afterwards",
         [](Textures& t)
         {
             // The source takes 5 from another texture only after its 9 was resolved, so the
             // destination must keep 9.
             t.Fill(t.ms, 9), t.Fill(t.other, 5);
             t.Resolve(t.plain, t.ms), t.Resolve(t.ms, t.other);
         },
         Bytes(8, 9), Bytes(8, 0)},
        {"the source gone",
         [](Textures& t) { t.Fill(t.ms, 9), t.Resolve(t.plain, t.ms), t.ms.reset(); }, Bytes(8, 9),
         Bytes(8, 0)},
        {"a chain, its start changed",
         [](Textures& t)
         {
             // Both later textures owe their 9 to the first, through a middle one nobody has
             // looked at yet. The 7 written afterwards must reach neither.
             t.Fill(t.ms, 9), t.Resolve(t.plain, t.ms), t.Resolve(t.second, t.plain);
             t.Fill(t.ms, 7);
         },
         Bytes(8, 9), Bytes(8, 9)},
        {"a chain, its middle resolved into and its start gone",
         [](Textures& t)
         {
             // The end of the chain must get 9 before the middle is replaced by 5, and the start's
             // disappearance must lose nothing.
             t.Fill(t.ms, 9), t.Fill(t.other, 5);
             t.Resolve(t.plain, t.ms), t.Resolve(t.second, t.plain);
             t.Resolve(t.plain, t.other), t.ms.reset();
         },
         Bytes(8, 5), Bytes(8, 9)},
        {"two resolves, the later wins",
         [](Textures& t)
         {
             // The second resolve replaces the first's 9 with 7; the 3 drawn afterwards is too
             // late to count.
             t.Fill(t.ms, 9), t.Resolve(t.plain, t.ms);
             t.Fill(t.ms, 7), t.Resolve(t.plain, t.ms), t.Fill(t.ms, 3);
         },
         Bytes(8, 7), Bytes(8, 0)},
        {"back and forth",
         [](Textures& t)
         {
             // The 4 is overwritten by 9, which then goes back to where it came from and on to the
             // third texture. The two textures depend on each other, so following waiting copies
             // must not go round in circles.
             t.Fill(t.ms, 9), t.Fill(t.plain, 4), t.Resolve(t.plain, t.ms);
             t.Resolve(t.ms, t.plain), t.Resolve(t.second, t.ms);
         },
         Bytes(8, 9), Bytes(8, 9)},
        {"a source never drawn or looked at",
         [](Textures& t) { t.Fill(t.plain, 4), t.Resolve(t.plain, t.ms); }, Bytes(8, 0),
         Bytes(8, 0)},
        {"sizes differ: no copy",
         [](Textures& t)
         {
             // A 4 x 1 source does not fit a 2 x 1 destination, so the 2 stays. The resolve after
             // it shows that the untouched contents can still be passed on.
             t.Fill(t.wide, 6), t.Fill(t.plain, 2), t.Resolve(t.plain, t.wide);
             t.Resolve(t.second, t.plain);
         },
         Bytes(8, 2), Bytes(8, 2)},
    };
    for (const Case& c : cases)
    {
        Textures t;
        ASSERT_TRUE(t.ms && t.other && t.plain && t.second && t.wide);
        c.run(t);
        EXPECT_EQ(*RecordingBackend::ContentsOf(t.plain.get()), c.plain) << c.what;
        EXPECT_EQ(*RecordingBackend::ContentsOf(t.second.get()), c.second) << c.what;
    }

    // A dynamic texture mapped after it was resolved from gives the copy its
    // bytes before the caller writes.
    Textures t;
    // Mapping hands out a pointer the backend cannot watch, so the waiting copy must be made at
    // the map and not at the later look.
    TextureDesc dynamicDesc = ColorTexture(2, 1);
    dynamicDesc.usage = Usage::Dynamic;
    dynamicDesc.bindFlags = kBindShaderResource;
    dynamicDesc.cpuAccess = kCpuWrite;
    Ref<Texture> dynamic = t.d.device->NewTexture(dynamicDesc, nullptr);
    ASSERT_TRUE(dynamic);
    t.Fill(dynamic, 8);
    t.Resolve(t.plain, dynamic);
    MappedData mapped;
    ASSERT_TRUE(t.d.context->Map(dynamic.get(), 0, MapKind::WriteDiscard, mapped));
    std::memset(mapped.data, 1, 8);
    t.d.context->Unmap(dynamic.get(), 0);
    // Eight bytes of value 8, from before the map; the 1s written through the pointer must not
    // show up here.
    EXPECT_EQ(*RecordingBackend::ContentsOf(t.plain.get()), Bytes(8, 8));
}

TEST(RecordingBackendTest, MultisampleSupportIsSetPerSampleCount)
{
    Devices d;
    // An unlikely start value, so a query that left it unwritten would be noticed.
    uint32_t levels = 99;
    ASSERT_TRUE(d.device->QueryMultisampleLevels(Format::Rgba8Unorm, 8, levels));
    EXPECT_EQ(levels, 1u);
    d.backend.SetMultisampleLevels(8, 0);
    d.backend.SetMultisampleLevels(4, 3);
    ASSERT_TRUE(d.device->QueryMultisampleLevels(Format::Rgba8Unorm, 8, levels));
    // No support is a valid answer: the query succeeds and reports 0 levels.
    EXPECT_EQ(levels, 0u);
    ASSERT_TRUE(d.device->QueryMultisampleLevels(Format::R32Float, 4, levels));
    // The setting goes by sample count alone, so another format with four samples reports the same
    // 3 levels.
    EXPECT_EQ(levels, 3u);
    // For a block-compressed format the query itself fails, whatever was set for the sample count.
    EXPECT_FALSE(d.device->QueryMultisampleLevels(Format::Bc1Unorm, 4, levels));
    TextureDesc eight = ColorTexture(4, 4);
    eight.sampleCount = 8;
    // Eight samples are accepted by default; with their levels set to 0, creation follows the
    // setting.
    EXPECT_FALSE(d.device->NewTexture(eight, nullptr));
}

// A 640 x 480 window with a swap chain on it. Members are destroyed in reverse order, so the swap
// chain goes before the window its description points to. The constructor checks nothing, so a
// test has to check the swap chain where it matters.
struct DisplayFixture
{
    Devices d;
    RecordingWindow window{640, 480};
    Ref<Presenter> presenter;
    Ref<SwapChain> swapChain;

    DisplayFixture()
    {
        Ref<Adapter> adapter = d.device->GetAdapter();
        presenter = adapter->GetPresenter();
        SwapChainDesc desc;
        desc.window = &window;
        desc.allowModeSwitch = true;
        swapChain = presenter->NewSwapChain(*d.device, desc);
    }
};

TEST(RecordingBackendTest, BackBufferFollowsTheWindowAndCannotResizeWhileHeld)
{
    DisplayFixture display;
    ASSERT_TRUE(display.swapChain);
    EXPECT_EQ(display.d.backend.GetLastSwapChain(), display.swapChain);
    // This reference counts as holding the back buffer, which is what blocks the resize until it
    // is reset.
    Ref<Texture> buffer = display.swapChain->GetBackBuffer(0);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->GetDesc().width, 640u);
    EXPECT_EQ(buffer->GetDesc().height, 480u);
    EXPECT_FALSE(display.swapChain->GetBackBuffer(1));

    display.window.SetClientSize(3, 0);
    EXPECT_FALSE(display.swapChain->ResizeBackBuffer(0, 0, 0, Format::Unknown, true))
        << "the old back buffer is still held";
    buffer.reset();
    // Zero width and height mean the window's size, now 3 x 0; each side is raised to at least 8.
    ASSERT_TRUE(display.swapChain->ResizeBackBuffer(0, 0, 0, Format::Unknown, true));
    buffer = display.swapChain->GetBackBuffer(0);
    EXPECT_EQ(buffer->GetDesc().width, 8u) << "a tiny window still gets a small buffer";
    EXPECT_EQ(buffer->GetDesc().height, 8u);
}

TEST(RecordingBackendTest, PresentReportsTheRemovedReasonWhenTold)
{
    DisplayFixture display;
    EXPECT_EQ(display.swapChain->Present(1, 0), Result::Ok);
    display.d.backend.FailNext(Op::Present);
    // Device removal is the reason reported until another is set; the hung device below shows a
    // present returning the one chosen.
    EXPECT_EQ(display.swapChain->Present(0, 0), Result::DeviceRemoved);
    display.d.backend.SetRemovedReason(Result::DeviceHung);
    display.d.backend.FailNext(Op::Present);
    EXPECT_EQ(display.swapChain->Present(0, 0), Result::DeviceHung);
    EXPECT_EQ(display.d.device->GetRemovedReason(), Result::DeviceHung);
    const std::vector<Call> presents = display.d.backend.CallsOf(Op::Present);
    // Failed presents are logged as well as the successful one, hence three entries.
    ASSERT_EQ(presents.size(), 3u);
    EXPECT_EQ(presents[0].args, (std::vector<double>{1, 0}));
}

TEST(RecordingBackendTest, OutputListsTheModesOfOneFormatInTwoCalls)
{
    DisplayFixture display;
    DisplayMode a{1920, 1080, {60, 1}, Format::Rgba8Unorm, 0, Scaling::Unspecified};
    DisplayMode b{800, 600, {75, 1}, Format::Bgra8Unorm, 0, Scaling::Unspecified};
    // The refresh rate is a fraction: 5994 / 100 is 59.94 Hz.
    DisplayMode c{1280, 720, {5994, 100}, Format::Rgba8Unorm, 0, Scaling::Centered};
    display.d.backend.SetDisplayModes({a, b, c});
    Ref<gpu::Display> monitor = display.swapChain->GetDisplay();
    ASSERT_TRUE(monitor);
    uint32_t count = 0;
    // The first call has no array and only learns the number of modes, so that the second can be
    // given one of the right size.
    ASSERT_TRUE(monitor->ListDisplayModes(Format::Rgba8Unorm, 0, count, nullptr));
    EXPECT_EQ(count, 2u);
    std::vector<DisplayMode> modes(count);
    ASSERT_TRUE(monitor->ListDisplayModes(Format::Rgba8Unorm, 0, count, modes.data()));
    // The mode in the other format is left out, and the rest keep the order in which they were
    // set.
    EXPECT_EQ(modes, (std::vector<DisplayMode>{a, c}));

    display.d.backend.SetDisplayAvailable(false);
    EXPECT_FALSE(display.swapChain->GetDisplay());
}

TEST(RecordingBackendTest, CreationIsSafeFromSeveralThreads)
{
    Devices d;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 50;
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread appends to its own inner list and the outer
    // one never moves. Keeping the references also keeps the textures alive for the live count.
    std::vector<std::vector<Ref<Texture>>> made(kThreads);
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kPerThread; ++i)
                {
                    made[t].push_back(d.device->NewTexture(ColorTexture(4, 4), nullptr));
                }
            });
    }
    for (std::thread& thread : threads)
    {
        // Joined before the checks, so that all 4 * 50 = 200 creations are done and the counts no
        // longer change.
        thread.join();
    }
    EXPECT_EQ(d.backend.Count(Op::NewTexture), kThreads * kPerThread);
    EXPECT_EQ(d.backend.LiveObjectCount(ObjectKind::Texture), kThreads * kPerThread);
}

TEST(RecordingBackendTest, ShadersAndLayoutsKeepTheirCodeAndElements)
{
    Devices d;
    // Has a zero byte in the middle, so code treated as a C string would come back cut to two
    // bytes.
    const uint8_t code[] = {'v', 's', 0, 1};
    Ref<VertexShader> shader = d.device->NewVertexShader(code, sizeof(code));
    ASSERT_TRUE(shader);
    EXPECT_EQ(shader->GetCode(), std::vector<uint8_t>(code, code + 4));
    // Code of length 0 is refused even though the pointer is valid.
    EXPECT_FALSE(d.device->NewPixelShader(code, 0));

    std::string semantic = "POSITION";
    VertexElement elements[2];
    elements[0].semantic = semantic.c_str();
    elements[0].format = Format::Rgb32Float;
    elements[1].semantic = "TEXCOORD";
    elements[1].semanticIndex = 1;
    elements[1].format = Format::Rg32Float;
    Ref<VertexLayout> layout = d.device->NewVertexLayout(elements, 2, code, sizeof(code));
    ASSERT_TRUE(layout);
    // Changes the string the first element pointed to; the layout must have its own copy, as
    // callers may build names in temporary storage.
    semantic = "CHANGED";
    EXPECT_STREQ(layout->GetElement(0).semantic, "POSITION") << "semantics are copied";
    EXPECT_EQ(layout->GetElement(1).semanticIndex, 1u);

    // The cast gives a value outside the formats the backend knows; it must be refused rather than
    // stored with an unknown size.
    elements[1].format = static_cast<Format>(12345); // a code from a broken file
    EXPECT_FALSE(d.device->NewVertexLayout(elements, 2, code, sizeof(code)));
}

} // namespace
