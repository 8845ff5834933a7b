// Round trips of what the data tool adds to the format writers, through the
// engine's readers: a texture file with both parts of its split mesh and a
// real image, and a grading table of given colours. Each written value
// differs from what the reader starts with, so a shifted field shows.
#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "formats/ColorGradingWriter.h"
#include "formats/TextureWriter.h"
#include "render/ColorGradingLUT.h"
#include "render/SplitMesh.h"
#include "tools/TextureGenerator.h"

namespace
{

TEST(SampleWritersTest, ATextureFileCarriesBothMeshPartsAndItsTexels)
{
    // Both mesh parts get different sizes, three vertices against four and three indices against
    // six, so parts read in the wrong order fail the size checks below.
    formats::TextureWriter writer;
    writer.skipTexelCorrection = 1;
    writer.innerVertices = {{0.25f, 0.25f, 0, 0.25f, 0.75f},
                            {0.75f, 0.25f, 0, 0.75f, 0.75f},
                            {0.75f, 0.75f, 0, 0.75f, 0.25f}};
    writer.innerIndices = {0, 1, 2};
    // Only the fourth vertex has a non-zero z, and it is the one whose position is checked after
    // reading, so a dropped z would show.
    writer.edgeVertices = {{0, 0, 0, 0, 1}, {1, 0, 0, 1, 1}, {1, 1, 0, 1, 0}, {0, 1, 0.5f, 0, 0}};
    writer.edgeIndices = {0, 1, 2, 0, 2, 3};
    // A 2 by 1 image at four bytes a texel takes exactly these 8 bytes.
    const std::vector<uint8_t> texels = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<uint8_t> file =
        writer.Build(1, formats::TextureWriter::RawRgbaImage(2, 1, 1, texels));

    MemoryStream stream(file.data(), static_cast<int32_t>(file.size()));
    BinaryReader reader(stream);
    // The four signature bytes are taken off by hand because SplitMesh::Read starts right behind
    // them.
    for (char c : std::string("STEX"))
    {
        EXPECT_EQ(reader.ReadByte(), static_cast<int32_t>(c));
    }
    SplitMesh mesh;
    ASSERT_TRUE(mesh.Read(reader));
    EXPECT_TRUE(mesh.skipTexelCorrection);
    ASSERT_EQ(mesh.innerVertices.size(), 3u);
    EXPECT_EQ(mesh.innerVertices[1].position, Vector3(0.75f, 0.25f, 0));
    EXPECT_EQ(mesh.innerVertices[2].uv, Vector2(0.75f, 0.25f));
    ASSERT_EQ(mesh.edgeVertices.size(), 4u);
    EXPECT_EQ(mesh.edgeVertices[3].position, Vector3(0, 1, 0.5f));
    ASSERT_EQ(mesh.edgeTriangles.size(), 2u);
    // The reader groups the flat indices by three: 0, 1, 2, 0, 2, 3 becomes two triangles, the
    // second being 0, 2, 3.
    EXPECT_EQ(mesh.edgeTriangles[1], (SplitMeshTriangle{{0, 2, 3}}));
    // The mesh read must have stopped exactly here: one byte for the kind of image, three 16-bit
    // numbers, then the texels. Each read moves the stream, so the order of these checks is the
    // order in the file.
    EXPECT_EQ(reader.ReadByte(), 1); // raw RGBA
    EXPECT_EQ(reader.ReadUInt16(), 2);
    EXPECT_EQ(reader.ReadUInt16(), 1);
    EXPECT_EQ(reader.ReadUInt16(), 1);
    for (uint8_t expected : texels)
    {
        EXPECT_EQ(reader.ReadByte(), int32_t{expected});
    }
    EXPECT_TRUE(reader.AtEnd());
}

TEST(SampleWritersTest, TheSplitMeshFollowsTheAlpha)
{
    // Left half opaque, right half clear, one soft column between.
    tools::RgbaImage image;
    image.width = 16;
    image.height = 8;
    image.rgba.assign(16 * 8 * 4, 0);
    for (uint32_t y = 0; y < 8; ++y)
    {
        for (uint32_t x = 0; x < 16; ++x)
        {
            // Byte 3 of a texel is its alpha: columns 0 to 7 get 255, column 8 gets 128, and
            // columns 9 to 15 get 0.
            image.At(x, y)[3] = x < 8 ? 255 : x == 8 ? 128 : 0;
        }
    }
    formats::TextureWriter writer;
    tools::SetSplitMesh(image, writer);
    ASSERT_FALSE(writer.innerIndices.empty());
    ASSERT_FALSE(writer.edgeIndices.empty());
    for (const formats::TextureMeshVertex& v : writer.innerVertices)
    {
        // The opaque columns end at 8 of 16, which is u = 0.5.
        EXPECT_LE(v.u, 0.5f) << "inner reaches into the soft or clear part";
        EXPECT_FLOAT_EQ(v.y, 1.0f - v.v);
    }
    for (const formats::TextureMeshVertex& v : writer.edgeVertices)
    {
        // The soft column ends at 9 / 16 = 0.5625. The limit of 0.75, column 12, leaves the edge
        // mesh some room beyond it.
        EXPECT_LE(v.u, 0.75f) << "the clear part has no mesh";
    }
}

TEST(SampleWritersTest, AGradingTableKeepsItsColours)
{
    formats::ColorGradingWriter writer;
    writer.version = 0;
    writer.size = 2;
    // A table of size 2 holds 2 * 2 * 2 = 8 colours, packed with alpha in the top byte, then red,
    // green and blue: 0xFF804020 has red 128, green 64 and blue 32.
    writer.colours = {0xFF804020, 0xFF000000, 0xFF000000, 0xFF000000,
                      0xFF000000, 0xFF000000, 0xFF000000, 0x80FFFFFF};
    const std::vector<uint8_t> file = writer.Build();
    MemoryStream stream(file.data(), static_cast<int32_t>(file.size()));
    BinaryReader reader(stream);
    // The table starts at size 16, so a size of 2 afterwards can only come from the file.
    ColorGradingLUT table(16);
    ASSERT_TRUE(table.Read(reader));
    ASSERT_EQ(table.GetSize(), 2);
    EXPECT_NEAR(table.GetColors()[0].r, 128.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(table.GetColors()[0].g, 64.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(table.GetColors()[0].b, 32.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(table.GetColors()[7].a, 128.0f / 255.0f, 1e-6f);
    EXPECT_TRUE(reader.AtEnd());
}

} // namespace
