/*
 * Checks how grading tables reach the volume texture, using a recording backend whose texture
 * contents and call counts can be read back. Construction uploads the identity. Each Update then
 * moves a working table toward a target, mixes in an optional override, converts the result to
 * bytes and maps the texture to upload them. The working table lasts from one Update to the next
 * while the override touches only the bytes, so the tests compare the two separately. Failed maps
 * and a failed texture creation are forced through the backend.
 */
#include "render/ColorGradingTextures.h"

#include <cmath>

#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "core/BinaryWriter.h"
#include "core/MemoryStream.h"

namespace
{

using gpu::Op;
using rendertest::DeviceFixture;
using rendertest::IdentityLut;
using rendertest::ReadLut;
using rendertest::UniformLut;

TEST(ColorGradingTexturesTest, ConstructionUploadsTheIdentity)
{
    // Locals are destroyed in reverse order, so the fixture is declared first to outlive the
    // textures made from its device.
    DeviceFixture f;
    f.Create();
    ColorGradingTextures textures(f.device.get());
    ASSERT_NE(textures.GetView(), nullptr);
    EXPECT_EQ(textures.GetView()->GetDesc().dimension, gpu::ViewDimension::Texture3D);
    const auto* volume = static_cast<const gpu::VolumeTexture*>(textures.GetView()->GetResource());
    EXPECT_EQ(volume->GetDesc().width, 16u);
    EXPECT_EQ(volume->GetDesc().usage, gpu::Usage::Dynamic);

    const std::vector<uint8_t>& uploaded = *gpu::RecordingBackend::ContentsOf(volume);
    // 16 x 16 x 16 texels of four bytes each make 16384.
    ASSERT_EQ(uploaded.size(), 16384u);
    // Texel (x, y, z) holds identity entry (r, g, b) = (x, y, z).
    const size_t texel = ((3 * 16 + 2) * 16 + 1) * 4; // b 3, g 2, r 1
    const Color entry = IdentityLut().GetEntry(1, 2, 3);
    // The expected bytes use the same truncating conversion as the upload; rounding here could
    // differ by one.
    EXPECT_EQ(uploaded[texel + 0], static_cast<uint8_t>(entry.r * 255.0f));
    EXPECT_EQ(uploaded[texel + 1], static_cast<uint8_t>(entry.g * 255.0f));
    EXPECT_EQ(uploaded[texel + 2], static_cast<uint8_t>(entry.b * 255.0f));
    EXPECT_EQ(uploaded[texel + 2], 51) << "3 / 15 of the way";
    EXPECT_EQ(uploaded[texel + 3], 255);
    EXPECT_EQ(uploaded, textures.GetBytes());
    // Construction alone accounts for the single map, as no Update has run.
    EXPECT_EQ(gpu::RecordingBackend::MapCountOf(volume), 1);
}

TEST(ColorGradingTexturesTest, TheWorkingTableApproachesItsTargetGeometrically)
{
    DeviceFixture f;
    f.Create();
    ColorGradingTextures textures(f.device.get());
    const ColorGradingLUT white = UniformLut(Color(1.0f, 1.0f, 1.0f, 1.0f));
    const float start = textures.GetWorkingTable().GetColors()[0].r; // 0
    for (int frame = 1; frame <= 50; ++frame)
    {
        textures.Update(f.device.get(), &white, 0.01f, nullptr, 0.0f);
    }
    // Each call closes 1% of the remaining gap, so after 50 calls 0.99 to the 50th, about 0.605,
    // is left and the value is about 0.395.
    EXPECT_NEAR(textures.GetWorkingTable().GetColors()[0].r - start, 1.0f - std::pow(0.99f, 50.0f),
                1e-4f);
    // Rate 0 switches at once; an absent table keeps the working one.
    textures.Update(f.device.get(), &white, 0.0f, nullptr, 0.0f);
    EXPECT_EQ(textures.GetWorkingTable().GetColors()[0].r, 1.0f);
    textures.Update(f.device.get(), nullptr, 0.0f, nullptr, 0.0f);
    EXPECT_EQ(textures.GetWorkingTable().GetColors()[0].r, 1.0f);
    EXPECT_EQ(textures.GetBytes()[0], 255);
}

TEST(ColorGradingTexturesTest, AnOverrideIsMixedIntoTheUploadOnly)
{
    DeviceFixture f;
    f.Create();
    ColorGradingTextures textures(f.device.get());
    const ColorGradingLUT black = UniformLut(Color(0.0f, 0.0f, 0.0f, 1.0f));
    const ColorGradingLUT white = UniformLut(Color(1.0f, 1.0f, 1.0f, 1.0f));
    textures.Update(f.device.get(), &black, 0.0f, &white, 0.5f);
    // The rate of 0 makes the working table black at once. Half of white over it is 0.5 x 255 =
    // 127.5, truncated to 127.
    EXPECT_EQ(textures.GetBytes()[0], 127);
    // If the override leaked into the working table, it would build up from frame to frame.
    EXPECT_EQ(textures.GetWorkingTable().GetColors()[0].r, 0.0f);
    const auto* volume = textures.GetView()->GetResource();
    // Byte 4095 x 4 is the red of the last texel, so the mix reached the end of the texture.
    EXPECT_EQ(gpu::RecordingBackend::ContentsOf(volume)->at(4095 * 4), 127);

    // A weight of 0 uploads the working table.
    textures.Update(f.device.get(), &black, 0.0f, &white, 0.0f);
    EXPECT_EQ(textures.GetBytes()[0], 0);
}

TEST(ColorGradingTexturesTest, TablesOfAnotherSizeAreResampledToTheTexture)
{
    DeviceFixture f;
    f.Create();
    ColorGradingTextures textures(f.device.get());
    // A two-entry-per-side table read from a file: all black but for its
    // far corner, white.
    ColorGradingLUT small(2);
    MemoryStream stream;
    BinaryWriter writer(stream);
    // The file form is a version byte, the edge as a 32-bit integer and then the packed colours.
    writer.WriteByte(1);
    writer.WriteInt32(2);
    for (int i = 0; i < 8; ++i)
    {
        // With red fastest and blue slowest, index 7 of the eight is the corner where all three
        // are at their maximum.
        writer.WriteUInt32(i == 7 ? 0xFFFFFFFFu : 0xFF000000u);
    }
    std::vector<uint8_t> bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
    ASSERT_TRUE(ReadLut(bytes, small));
    ASSERT_EQ(small.GetSize(), 2);

    textures.Update(f.device.get(), &small, 0.0f, nullptr, 0.0f);
    const ColorGradingLUT& working = textures.GetWorkingTable();
    ASSERT_EQ(working.GetSize(), 16);
    EXPECT_EQ(working.GetEntry(15, 15, 15), Color(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(working.GetEntry(0, 15, 15), Color(0.0f, 0.0f, 0.0f, 1.0f));
    const float mid = 10.0f / 15.0f;
    // Only the far corner is white, so its trilinear weight is the result: (2 / 3) cubed, about
    // 0.296.
    EXPECT_NEAR(working.GetEntry(10, 10, 10).r, mid * mid * mid, 1e-5f);
    const auto* volume = textures.GetView()->GetResource();
    EXPECT_EQ(gpu::RecordingBackend::ContentsOf(volume)->at(4095 * 4), 255);
    EXPECT_EQ(gpu::RecordingBackend::ContentsOf(volume)->at(0), 0);

    // As an override too, resampled after the table has been used; an empty
    // table is skipped.
    ColorGradingLUT whiteOne(1);
    whiteOne.SetColor(0, Color(1.0f, 1.0f, 1.0f, 1.0f));
    textures.Update(f.device.get(), &small, 0.0f, &whiteOne, 0.5f);
    // Black mixed half with white gives 127, while the far corner is white in both tables and
    // stays at 255.
    EXPECT_EQ(textures.GetBytes()[0], 127);
    EXPECT_EQ(textures.GetBytes()[4095 * 4], 255);
    ColorGradingLUT empty(0);
    textures.Update(f.device.get(), &empty, 0.0f, &empty, 1.0f);
    EXPECT_EQ(textures.GetWorkingTable().GetEntry(15, 15, 15), Color(1.0f, 1.0f, 1.0f, 1.0f));
    // The first byte falls back from 127 to 0, which shows that the empty override was left out
    // even at full weight.
    EXPECT_EQ(textures.GetBytes()[0], 0);
}

TEST(ColorGradingTexturesTest, AFailedMapSkipsTheUploadAndAMissingTextureIsHarmless)
{
    DeviceFixture f;
    f.Create();
    ColorGradingTextures textures(f.device.get());
    const auto* volume = textures.GetView()->GetResource();
    const ColorGradingLUT white = UniformLut(Color(1.0f, 1.0f, 1.0f, 1.0f));
    // The failure is armed only after construction, because the constructor maps the texture too
    // and would use it up.
    f.backend.FailNext(Op::Map);
    textures.Update(f.device.get(), &white, 0.0f, nullptr, 0.0f);
    EXPECT_EQ(gpu::RecordingBackend::ContentsOf(volume)->at(0), 0) << "still the identity";
    // A map that failed must not be followed by an unmap.
    EXPECT_EQ(f.backend.Count(Op::Unmap), 1) << "only the construction's upload";

    f.backend.FailNext(Op::NewVolumeTexture);
    ColorGradingTextures without(f.device.get());
    EXPECT_EQ(without.GetView(), nullptr);
    without.Update(f.device.get(), &white, 0.0f, nullptr, 0.0f);
    // The bytes are still computed without a texture; only the upload drops out.
    EXPECT_EQ(without.GetBytes()[0], 255);
}

} // namespace
