// Textures on the OpenGL backend: what a shader samples from raw mip levels,
// mip-range views, BGRA data, block-compressed levels (against the CPU
// decoder, through the driver and through the CPU fallback), dynamic volume
// textures, and textures made and dropped on other threads.
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "GlTestShaders.h"
#include "ImageCompare.h"
#include "formats/TextureWriter.h"
#include "platform/gl/BlockDecoder.h"
#include "platform/gl/GlObjects.h"

namespace gltest
{
namespace
{

// Gives the tests one way to look at a texture: `Sample` draws it into a target and reads the
// pixels back. The programs, sampler and constant buffer are made anew for each test and shared by
// all its draws.
class GlTextureTest : public GlBedTest
{
protected:
    void SetUp() override
    {
        GlBedTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so execution gets
        // here even without a bed.
        if (!bed)
        {
            return;
        }
        m_sample = bed->Build(SampleShader(false));
        m_sampleVolume = bed->Build(SampleShader(true));
        gpu::SamplerDesc point;
        // With point filtering, and a target the size of the mip level, each pixel shows exactly
        // one texel, so images can be compared without blending.
        point.filter = gpu::Filter::Point;
        m_pointSampler = bed->Device().NewSampler(point);
        gpu::BufferDesc constants;
        // Room for four floats. The buffer is dynamic and writable by the CPU because `Sample`
        // rewrites it before each draw.
        constants.byteWidth = 16;
        constants.usage = gpu::Usage::Dynamic;
        constants.cpuAccess = gpu::kCpuWrite;
        constants.bindFlags = gpu::kBindConstantBuffer;
        m_constants = bed->Device().NewBuffer(constants, nullptr);
    }

    // Draws `view` at mip level `lod` (and volume slice coordinate `slice`)
    // into a new target of the given size with point sampling.
    fjtest::RgbaImage Sample(gpu::SampledView* view, uint32_t width, uint32_t height, float lod,
                             bool volume = false, float slice = 0.0f)
    {
        gpu::GlContext& context = bed->Context();
        Target target = bed->MakeTarget(width, height);
        bed->BindTarget(target);
        // Magenta makes pixels that the draw missed stand out as 255 0 255 255.
        const float clear[4] = {1, 0, 1, 1};
        context.ClearTarget(target.view.get(), clear);
        gpu::MappedData mapped;
        EXPECT_TRUE(context.Map(m_constants.get(), 0, gpu::MapKind::WriteDiscard, mapped));
        // The order follows the block in `SampleShader`: Lod at byte 0, Slice at byte 4, and then
        // filler up to the buffer's 16 bytes.
        const float values[4] = {lod, slice, 0, 0};
        std::memcpy(mapped.data, values, sizeof(values));
        context.Unmap(m_constants.get(), 0);
        gpu::Buffer* buffers[1] = {m_constants.get()};
        context.BindConstantBuffers(gpu::Stage::Pixel, 0, 1, buffers);
        gpu::Sampler* samplers[1] = {m_pointSampler.get()};
        context.BindSamplers(gpu::Stage::Pixel, 0, 1, samplers);
        context.BindSampledViews(gpu::Stage::Pixel, 0, 1, &view);
        bed->Use(volume ? m_sampleVolume : m_sample);
        // No vertex buffer is needed, because the vertex stage works out its three corners from
        // the vertex index.
        context.BindVertexBuffers(0, 0, nullptr, nullptr, nullptr);
        context.SetTopology(gpu::Topology::TriangleList);
        context.Draw(3, 0);
        gpu::SampledView* none = nullptr;
        // Unbinds the view so that the context does not go on using it after the call. The thread
        // test below drops its view and texture and expects the GL name to be gone.
        context.BindSampledViews(gpu::Stage::Pixel, 0, 1, &none);
        return bed->Read(target.view.get());
    }

    Program m_sample;
    Program m_sampleVolume;
    gpu::Ref<gpu::Sampler> m_pointSampler;
    gpu::Ref<gpu::Buffer> m_constants;
};

// Wraps tightly packed RGBA texels as an image; `rgba` must hold at least width * height * 4
// bytes.
fjtest::RgbaImage Image(uint32_t width, uint32_t height, const uint8_t* rgba)
{
    fjtest::RgbaImage image{width, height, {}};
    image.rgba.assign(rgba, rgba + static_cast<size_t>(width) * height * 4);
    return image;
}

// Makes an immutable texture from levels that lie back to back in `data`, largest first and
// without padding. `LevelLayout` gives the bytes per row and the number of rows, and their product
// is the step to the next level: an 8 x 4 RGBA level takes 32 * 4 = 128 bytes. The entries point
// into `data`, which must stay valid during the call.
gpu::Ref<gpu::Texture> MakeTexture(gpu::Device& device, gpu::Format format, uint32_t width,
                                   uint32_t height, uint32_t levels, const uint8_t* data)
{
    gpu::TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.mipLevels = levels;
    desc.format = format;
    desc.usage = gpu::Usage::Immutable;
    desc.bindFlags = gpu::kBindShaderResource;
    std::vector<gpu::SubresourceData> initial(levels);
    const uint8_t* at = data;
    for (uint32_t level = 0; level < levels; ++level)
    {
        uint32_t pitch = 0;
        uint32_t rows = 0;
        gpu::LevelLayout(format, gpu::MipSize(width, level), gpu::MipSize(height, level), pitch,
                         rows);
        initial[level] = {at, pitch, pitch * rows};
        at += static_cast<size_t>(pitch) * rows;
    }
    return device.NewTexture(desc, initial.data());
}

TEST_F(GlTextureTest, RawMipLevelsAndMipRangeViewsSampleTheirOwnTexels)
{
    // The raw image of a texture file: counts, then the levels.
    const std::vector<uint8_t> payload = formats::TextureWriter::RawRgba(8, 4, 3, 11);
    // The levels begin after 6 bytes of counts. They are 8 x 4, 4 x 2 and 2 x 1 texels, or 128, 32
    // and 8 bytes.
    const uint8_t* levels = payload.data() + 6;
    auto texture = MakeTexture(bed->Device(), gpu::Format::Rgba8Unorm, 8, 4, 3, levels);
    ASSERT_TRUE(texture);
    auto whole = bed->Device().NewSampledView(texture, nullptr);

    const uint8_t* level = levels;
    for (uint32_t l = 0; l < 3; ++l)
    {
        const uint32_t w = gpu::MipSize(8, l);
        const uint32_t h = gpu::MipSize(4, l);
        const fjtest::RgbaImage expected = Image(w, h, level);
        // Each level is checked twice, through the shader here and by direct readback below, which
        // helps to tell a sampling error from an upload error.
        EXPECT_TRUE(ImagesMatch(Sample(whole.get(), w, h, float(l)), expected, 0,
                                "raw_level" + std::to_string(l)));
        EXPECT_TRUE(ImagesMatch(bed->ReadTexture(texture.get(), l), expected, 0,
                                "raw_readback" + std::to_string(l)));
        level += static_cast<size_t>(w) * h * 4;
    }

    // A view from level 1 on: its level 0 is the texture's level 1.
    const gpu::SampledViewDesc fromOne{gpu::Format::Rgba8Unorm, gpu::ViewDimension::Texture2D, 1,
                                       2};
    auto tail = bed->Device().NewSampledView(texture, &fromOne);
    ASSERT_TRUE(tail);
    // Lod 0 of this view must show the 4 x 2 level, whose texels start 8 * 4 * 4 = 128 bytes into
    // the data.
    EXPECT_TRUE(ImagesMatch(Sample(tail.get(), 4, 2, 0.0f), Image(4, 2, levels + 8 * 4 * 4), 0,
                            "view_level1"));
    // Two levels from level 2 on would need levels 2 and 3, but the texture ends at level 2, so no
    // view may be made.
    const gpu::SampledViewDesc pastTheEnd{gpu::Format::Rgba8Unorm, gpu::ViewDimension::Texture2D, 2,
                                          2};
    EXPECT_FALSE(bed->Device().NewSampledView(texture, &pastTheEnd));
}

TEST_F(GlTextureTest, BgraTexelsAreSampledInTheirChannels)
{
    // The colour bytes of a texel all differ, so a swapped channel shows: 10, 20, 30, 40 in memory
    // must be sampled as red 30, green 20, blue 10, alpha 40.
    const uint8_t bgra[4 * 4] = {10, 20,  30,  40,  50,  60,  70,  80,
                                 90, 100, 110, 120, 130, 140, 150, 160};
    auto texture = MakeTexture(bed->Device(), gpu::Format::Bgra8Unorm, 2, 2, 1, bgra);
    ASSERT_TRUE(texture);
    auto view = bed->Device().NewSampledView(texture, nullptr);
    const uint8_t rgba[4 * 4] = {30,  20,  10, 40,  70,  60,  50,  80,
                                 110, 100, 90, 120, 150, 140, 130, 160};
    EXPECT_TRUE(ImagesMatch(Sample(view.get(), 2, 2, 0.0f), Image(2, 2, rgba), 0, "bgra"));
}

// DXT1 and DXT5 levels as texture files carry them, sampled through the
// driver's decoder and through the CPU fallback, against the CPU decoder.
TEST_F(GlTextureTest, BlockCompressedLevelsMatchTheCpuDecoder)
{
    // The same compression named twice: `code` goes to the DDS writer and into the image names,
    // `format` to the device and the CPU decoder.
    struct Case
    {
        const char* code;
        gpu::Format format;
        uint32_t width;
        uint32_t height;
    };
    // 6 x 10 has blocks hanging over the right and bottom edges.
    const Case cases[] = {{"DXT1", gpu::Format::Bc1Unorm, 16, 8},
                          {"DXT5", gpu::Format::Bc3Unorm, 16, 8},
                          {"DXT1", gpu::Format::Bc1Unorm, 6, 10}};
    gpu::GlShared& shared = bed->SharedState();
    for (bool onCpu : {false, true})
    {
        if (!onCpu && !shared.caps.blockCompression)
        {
            // Recorded as a failure without ending the test, so that the CPU pass still runs.
            ADD_FAILURE() << "the driver offers no S3TC; only the CPU fallback is tested";
            continue;
        }
        // Set before the textures of this pass are made, so that their creation already sees it.
        shared.decodeBlocksOnCpu = onCpu;
        for (const Case& c : cases)
        {
            const uint32_t levels = 2;
            const std::vector<uint8_t> dds =
                formats::TextureWriter::Dds(c.code, c.width, c.height, levels, levels, 3);
            // The block data follows the DDS magic number and header, 4 + 124 = 128 bytes.
            const uint8_t* blocks = dds.data() + 128;
            auto texture = MakeTexture(bed->Device(), c.format, c.width, c.height, levels, blocks);
            ASSERT_TRUE(texture);
            auto view = bed->Device().NewSampledView(texture, nullptr);
            const uint8_t* level = blocks;
            for (uint32_t l = 0; l < levels; ++l)
            {
                const uint32_t w = gpu::MipSize(c.width, l);
                const uint32_t h = gpu::MipSize(c.height, l);
                uint32_t pitch = 0;
                uint32_t rows = 0;
                // Rows are rows of 4 x 4 blocks here. The 6 x 10 DXT1 level has 2 blocks of 8
                // bytes across and 3 block rows, so it takes 16 * 3 = 48 bytes; the next level, 3
                // x 5, takes 8 * 2 = 16.
                gpu::LevelLayout(c.format, w, h, pitch, rows);
                fjtest::RgbaImage expected{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
                ASSERT_TRUE(gpu::DecodeBlockLevel(c.format, w, h, level, size_t(pitch) * rows,
                                                  pitch, expected.rgba.data()));
                const std::string name = std::string(c.code) + "_" + std::to_string(c.width) + "x" +
                                         std::to_string(c.height) + "_level" + std::to_string(l) +
                                         (onCpu ? "_cpu" : "_driver");
                // The CPU path has to match exactly. A driver may round the interpolated colours
                // of a block differently, so there a channel may be off by up to 3.
                EXPECT_TRUE(
                    ImagesMatch(Sample(view.get(), w, h, float(l)), expected, onCpu ? 0 : 3, name));
                level += static_cast<size_t>(pitch) * rows;
            }
        }
    }
    // The flag belongs to state shared with other tests, so it must not stay on.
    shared.decodeBlocksOnCpu = false;
}

// The colour-grading table's kind of texture: a dynamic volume rewritten
// through write-discard maps.
TEST_F(GlTextureTest, DynamicVolumeTexturesTakeWhatTheMapsWrite)
{
    gpu::VolumeTextureDesc desc;
    desc.width = 4;
    desc.height = 2;
    desc.depth = 3;
    desc.format = gpu::Format::Rgba8Unorm;
    desc.usage = gpu::Usage::Dynamic;
    desc.cpuAccess = gpu::kCpuWrite;
    desc.bindFlags = gpu::kBindShaderResource;
    auto volume = bed->Device().NewVolumeTexture(desc, nullptr);
    ASSERT_TRUE(volume);
    auto view = bed->Device().NewSampledView(volume, nullptr);

    // The second round writes different blue values, so a map whose data never reached the texture
    // would leave the first round's texels and fail.
    for (uint8_t round = 0; round < 2; ++round)
    {
        gpu::MappedData mapped;
        ASSERT_TRUE(bed->Context().Map(volume.get(), 0, gpu::MapKind::WriteDiscard, mapped));
        for (uint32_t z = 0; z < 3; ++z)
        {
            for (uint32_t y = 0; y < 2; ++y)
            {
                for (uint32_t x = 0; x < 4; ++x)
                {
                    // The mapped pitches have to be used, since rows and slices may be padded
                    // beyond the 4 * 4 bytes of a row of texels.
                    uint8_t* texel = static_cast<uint8_t*>(mapped.data) + z * mapped.depthPitch +
                                     y * mapped.rowPitch + x * 4;
                    // The values encode the texel's position and the round, and stay within a
                    // byte: at most 180, 200 and 201.
                    const uint8_t texelValue[4] = {uint8_t(x * 60), uint8_t(y * 200),
                                                   uint8_t(z * 100 + round), 255};
                    std::memcpy(texel, texelValue, 4);
                }
            }
        }
        bed->Context().Unmap(volume.get(), 0);
        for (uint32_t z = 0; z < 3; ++z)
        {
            // Aims at the middle of the slice: 1/6, 1/2 and 5/6 for the three slices, where point
            // sampling cannot slip into a neighbour.
            const fjtest::RgbaImage slice = Sample(view.get(), 4, 2, 0.0f, true, (z + 0.5f) / 3.0f);
            for (uint32_t y = 0; y < 2; ++y)
            {
                for (uint32_t x = 0; x < 4; ++x)
                {
                    EXPECT_EQ(TexelText(slice, x, y), std::to_string(x * 60) + " " +
                                                          std::to_string(y * 200) + " " +
                                                          std::to_string(z * 100 + round) + " 255")
                        << "slice " << z << " round " << int(round);
                }
            }
        }
    }
    gpu::MappedData mapped;
    EXPECT_FALSE(bed->Context().Map(volume.get(), 0, gpu::MapKind::Write, mapped))
        << "only write-discard maps";
}

// The resource loader makes textures on its own thread, where the context is
// not current: they are made on the context's thread before the next draw.
// Objects dropped on another thread are freed there too.
TEST_F(GlTextureTest, TexturesMadeAndDroppedOnOtherThreadsWork)
{
    const uint8_t texels[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 8, 7, 6};
    gpu::Ref<gpu::Texture> texture;
    gpu::Ref<gpu::SampledView> view;
    std::thread loader(
        [&]
        {
            texture = MakeTexture(bed->Device(), gpu::Format::Rgba8Unorm, 2, 2, 1, texels);
            view = bed->Device().NewSampledView(texture, nullptr);
        });
    // The loader writes `texture` and `view` through references, so they may be read only after
    // the join.
    loader.join();
    ASSERT_TRUE(texture && view);
    EXPECT_TRUE(ImagesMatch(Sample(view.get(), 2, 2, 0.0f), Image(2, 2, texels), 0, "threaded"));

    // Dropped on another thread: the GL name is freed at the context's next
    // entry, on its own thread.
    auto* gl = dynamic_cast<gpu::GlTexture*>(texture.get());
    ASSERT_TRUE(gl);
    // The name is copied while the texture is alive, because `gl` dangles once the texture is
    // dropped.
    const GLuint name = gl->GetImage().GetName();
    // Shows that the name is in use now, so that the later negative answer really means it was
    // freed.
    ASSERT_TRUE(glIsTexture(name));
    // The view goes first, so that the reference moved into the thread is the last one this test
    // holds.
    view.reset();
    std::thread dropper([moved = std::move(texture)]() mutable { moved.reset(); });
    dropper.join();
    EXPECT_TRUE(bed->SharedState().Enter());
    EXPECT_FALSE(glIsTexture(name));

    // A texture made and dropped on another thread before the context ever
    // saw it costs nothing.
    std::thread both([&] { MakeTexture(bed->Device(), gpu::Format::Rgba8Unorm, 2, 2, 1, texels); });
    // The lambda ignores the returned reference, so the texture is created and released within
    // that thread.
    both.join();
    EXPECT_TRUE(bed->SharedState().Enter());
}

} // namespace
} // namespace gltest
