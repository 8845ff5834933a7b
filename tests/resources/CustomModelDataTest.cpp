/*
 * Tests building custom models in memory, turning them into vertex and index buffers, writing and
 * reading them, and merging them. Quad supplies a small known model and Built runs BuildBuffers on
 * a model and keeps its outputs, so that the buffer tests can compare exact sizes, offsets and
 * bytes. The reading tests feed BinaryReader either what Write produced or bytes from the format
 * writer, which can also describe files that Write would not be asked for.
 */
#include "resources/CustomModelData.h"

#include <cstring>

#include <gtest/gtest.h>

#include "ResourceTestWorld.h"
#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/MemoryStream.h"
#include "formats/CustomModelWriter.h"
#include "resources/Material.h"
#include "resources/ModelResource.h"

namespace restest
{
namespace
{

// One part with the corners (0,0), (1,0), (0,1) and (1,1), taken from the two low bits of i, and
// UVs equal to the positions. Both triangles wind the same way and face +z, which the normals test
// relies on.
CustomModelData Quad(uint32_t shaderId = 0)
{
    CustomModelData data;
    const int32_t part = data.AddPart(shaderId);
    for (int i = 0; i < 4; ++i)
    {
        const int32_t v = data.AddVertex(part, Vector3(float(i & 1), float(i >> 1), 0));
        data.SetVertexUV(part, v, Vector2(float(i & 1), float(i >> 1)));
    }
    data.AddTriangle(part, 0, 1, 2);
    data.AddTriangle(part, 2, 1, 3);
    return data;
}

// Holds the outputs of one BuildBuffers call. The members have their defaults before the
// constructor body passes them on, and by default no resource manager is given.
struct Built
{
    int32_t stride = 0;
    std::vector<VertexElement> declaration;
    MemoryStream vertices;
    Vector3 center;
    float radius = 0;
    MemoryStream indices;
    int32_t indexWidth = 0;
    int32_t indexSize = 0;
    std::vector<ModelSubMesh> subMeshes;

    explicit Built(const CustomModelData& data, GameResourceManager* manager = nullptr)
    {
        data.BuildBuffers(manager, stride, declaration, vertices, center, radius, indices,
                          indexWidth, indexSize, subMeshes, 7);
    }
};

TEST(CustomModelData, BuildingAddsPartsVerticesAndStreams)
{
    CustomModelData data;
    EXPECT_EQ(data.AddPart(1), 0);
    EXPECT_EQ(data.AddPart(2), 1);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(data.AddVertex(1, Vector3(float(i), 0, 0)), i);
    }
    // Setting one UV gives the whole part a UV stream: the array grows to all five vertices and
    // the ones not set read as zero.
    data.SetVertexUV(1, 2, Vector2(0.5f, 0.25f));
    EXPECT_TRUE(data.HasFormat(1, kCustomModelUV));
    EXPECT_EQ(data.GetParts()[1].vertices.uvs.size(), 5u);
    EXPECT_EQ(data.GetUV(1, 0), Vector2());
    EXPECT_EQ(data.GetUV(1, 2), Vector2(0.5f, 0.25f));
    EXPECT_EQ(data.GetNormal(1, 2), Vector3());

    data.SetFloatParameter(0, "a", 1.0f);
    data.SetFloatParameter(0, "b", 2.0f);
    // Setting a name again replaces its value and moves it to the end: the order becomes b, a,
    // which is why "a" is found at index 1.
    data.SetFloatParameter(0, "a", 3.0f);
    ASSERT_EQ(data.GetParts()[0].parameters.size(), 2u);
    EXPECT_EQ(data.FindParameter(0, "a"), 1);
    EXPECT_EQ(data.GetFloatParameter(0, 1), 3.0f);
    // A name holds one value of one type, so the texture takes the place of the float. The index
    // is looked up afresh afterwards because setting can move parameters.
    data.SetTextureParameter(0, "b", 99);
    EXPECT_EQ(data.GetParameterType(0, data.FindParameter(0, "b")), kCustomParameterTexture);
    EXPECT_EQ(data.GetTextureParameter(0, data.FindParameter(0, "b")), 99u);
}

TEST(CustomModelData, QuadBuildsItsDeclarationBytesAndSubMesh)
{
    Built b(Quad());
    ASSERT_EQ(b.declaration.size(), 2u);
    EXPECT_EQ(b.declaration[0].semantic, kVertexSemanticPosition);
    EXPECT_EQ(b.declaration[1].semantic, kVertexSemanticTexCoord0);
    EXPECT_EQ(b.declaration[1].offset, 12);
    // 12 bytes of position and 8 of UV. Four vertices then take 80 bytes, and six indices of 2
    // bytes take 12.
    EXPECT_EQ(b.stride, 20);
    EXPECT_EQ(b.vertices.GetLength(), 80);
    // indexWidth is a code, 1 for 16-bit and 2 for 32-bit indices, while indexSize is the size in
    // bytes.
    EXPECT_EQ(b.indexWidth, 1);
    EXPECT_EQ(b.indexSize, 2);
    EXPECT_EQ(b.indices.GetLength(), 12);
    ASSERT_EQ(b.subMeshes.size(), 1u);
    EXPECT_EQ(b.subMeshes[0].firstVertex, 0u);
    EXPECT_EQ(b.subMeshes[0].vertexCount, 4u);
    EXPECT_EQ(b.subMeshes[0].firstIndex, 0u);
    EXPECT_EQ(b.subMeshes[0].triangleCount, 2u);
    EXPECT_EQ(b.center, Vector3(0.5f, 0.5f, 0));
}

TEST(CustomModelData, LaterPartsIndicesAreOffsetByTheVerticesBefore)
{
    CustomModelData data;
    for (int p = 0; p < 2; ++p)
    {
        data.AddPart(0);
        for (int i = 0; i < 3; ++i)
        {
            data.AddVertex(p, Vector3(float(i), float(p), 0));
        }
        data.AddTriangle(p, 0, 1, 2);
    }
    Built b(data);
    uint16_t indices[6];
    std::memcpy(indices, b.indices.GetBuffer(), sizeof(indices));
    // The second part's 0, 1, 2 are stored as 3, 4, 5, because three vertices of the first part
    // lie before them in the shared buffer.
    EXPECT_EQ(indices[3], 3);
    EXPECT_EQ(indices[5], 5);
    EXPECT_EQ(b.subMeshes[1].firstVertex, 3u);
    // Counted in indices, not in bytes or triangles.
    EXPECT_EQ(b.subMeshes[1].firstIndex, 3u);
}

TEST(CustomModelData, PartsOfDifferentFormatsShareTheUnionLayout)
{
    CustomModelData data;
    data.AddPart(0);
    data.AddVertex(0, Vector3(1, 2, 3));
    data.SetVertexColor(0, 0, Color(1.0f, 0.0f, 0.0f, 1.0f));
    data.AddPart(0);
    data.AddVertex(1, Vector3(4, 5, 6));
    data.SetVertexUV(1, 0, Vector2(0.5f, 0.5f));
    Built b(data);
    // Position, colour and UV, although neither part has all three. Colour lies at byte 12 and UV
    // at 16 in each 24-byte vertex, and a stream that a part lacks is filled with zeros.
    EXPECT_EQ(b.stride, 12 + 4 + 8);
    ASSERT_EQ(b.vertices.GetLength(), 2 * 24);
    uint32_t firstColor = 0;
    // Starts at a value other than the expected 0, as firstUV does below, so the check passes only
    // if the copied bytes are zero.
    uint32_t secondColor = 1;
    float firstUV[2] = {1, 1};
    std::memcpy(&firstColor, b.vertices.GetBuffer() + 12, 4);
    std::memcpy(firstUV, b.vertices.GetBuffer() + 16, 8);
    std::memcpy(&secondColor, b.vertices.GetBuffer() + 24 + 12, 4);
    EXPECT_EQ(firstColor, 0xFF0000FFu); // red in the lowest byte
    EXPECT_EQ(firstUV[0], 0.0f);
    EXPECT_EQ(secondColor, 0u);
}

TEST(CustomModelData, LargeModelsGetThirtyTwoBitIndicesAndBindThem)
{
    CustomModelData data;
    data.AddPart(0);
    auto& positions = data.GetParts()[0].vertices.positions;
    // Sized directly instead of through 65536 AddVertex calls. The highest index, 65535, would
    // still fit 16 bits, but at this vertex count the build must already choose 32.
    positions.resize(65536);
    data.AddTriangle(0, 0, 1, 65535);
    Built b(data);
    EXPECT_EQ(b.indexWidth, 2);
    EXPECT_EQ(b.indexSize, 4);
    uint32_t last = 0;
    // The third index, at 2 * 4 bytes.
    std::memcpy(&last, b.indices.GetBuffer() + 8, 4);
    EXPECT_EQ(last, 65535u);

    ResourceTestWorld world({});
    std::unique_ptr<ModelResource> model(CreateCustomModelResource(&world.modules, data));
    ASSERT_TRUE(model->AreMaterialsReady());
    model->PrepareSubMeshes();
    ASSERT_EQ(model->GetLoadState(), ResourceLoadState::Ready);
    // Drops the calls recorded while the model was made, so that the single bind counted below
    // comes from BindBuffers.
    world.backend.ClearCalls();
    model->BindBuffers();
    const auto calls = world.backend.CallsOf(gpu::Op::BindIndexBuffer);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[0], double(gpu::Format::R32Uint));
}

TEST(CustomModelData, WriteAndReadRoundTripEveryStreamAndParameter)
{
    ResourceTestWorld world({});
    uint32_t shaderId = ResourceTestWorld::IdOf("DATA:Shaders/Water.Shader");
    uint32_t textureId = ResourceTestWorld::IdOf("DATA:Textures/Foam.png");
    CustomModelData data = Quad(shaderId);
    // Each stream is set at a different vertex, so values read back from the wrong stream or
    // vertex would show.
    data.SetVertexColor(0, 1, Color(0.1f, 0.2f, 0.3f, 0.4f));
    data.SetVertexNormal(0, 2, Vector3(0, 0, 1));
    data.SetVertexAux2(0, 3, Vector3(1, 2, 3));
    data.SetVertexUV1(0, 0, Vector2(7, 8));
    data.SetColorParameter(0, "tint", Color(0.9f, 0.8f, 0.7f, 0.6f));
    data.SetVector3Parameter(0, "flow", Vector3(1, 2, 3));
    data.SetTextureParameter(0, "foam", textureId);

    MemoryStream stream;
    BinaryWriter writer(stream);
    EXPECT_EQ(data.Write(writer), 1);
    // A second stream over the written bytes, so reading starts at the beginning.
    MemoryStream in(stream.GetBuffer(), stream.GetLength());
    BinaryReader reader(in);
    CustomModelData back;
    ASSERT_TRUE(back.Read(reader));
    EXPECT_EQ(back.GetParts()[0].vertices.format, data.GetParts()[0].vertices.format);
    EXPECT_EQ(back.GetColor(0, 1), Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(back.GetAux2(0, 3), Vector3(1, 2, 3));
    EXPECT_EQ(back.GetUV1(0, 0), Vector2(7, 8));
    EXPECT_EQ(back.GetShaderFileId(0), shaderId);
    EXPECT_EQ(back.GetColorParameter(0, back.FindParameter(0, "tint")),
              Color(0.9f, 0.8f, 0.7f, 0.6f));
    EXPECT_EQ(back.GetTextureParameter(0, back.FindParameter(0, "foam")), textureId);
    EXPECT_EQ(back.GetParts()[0].indices, data.GetParts()[0].indices);
}

TEST(CustomModelData, ReadTakesTheFormatFromTheTagsAndSkipsUnknownOnes)
{
    formats::CustomPartDesc part;
    part.vertexCount = 1;
    // Tags 1 and 64 are also the format bits, giving 0x41. The unknown tag 77 sits between them
    // with no data: it must add no bit and must not stop the stream after it from being read.
    part.streams = {{1, {1, 2, 3}}, {77, {}}, {64, {4, 5, 6}}};
    const std::vector<uint8_t> bytes = formats::WriteCustomModel({part});
    MemoryStream in(bytes.data(), int32_t(bytes.size()));
    BinaryReader reader(in);
    CustomModelData data;
    ASSERT_TRUE(data.Read(reader));
    EXPECT_EQ(data.GetParts()[0].vertices.format, 0x41u);
    EXPECT_EQ(data.GetAux2(0, 0), Vector3(4, 5, 6));
}

TEST(CustomModelData, ReadRefusesDamagedStreamsAndKeepsNothing)
{
    formats::CustomPartDesc good;
    good.vertexCount = 3;
    good.streams = {{1, {0, 0, 0, 1, 0, 0, 0, 1, 0}}};
    good.indices = {0, 1, 2};
    formats::CustomPartDesc badIndex = good;
    // Three vertices allow indices 0 to 2, so 3 is the first one out of range.
    badIndex.indices = {0, 1, 3};
    formats::CustomPartDesc hugeIndexCount = good;
    hugeIndexCount.overrideIndexCount = true;
    // At 2 bytes an index this is 2^31 bytes and at 4 it is 2^32, both too large for an int32_t,
    // so a size worked out in 32 bits would wrap.
    hugeIndexCount.indexCount = 0x40000000;
    formats::CustomPartDesc negativeVertices = good;
    negativeVertices.vertexCount = -1;
    formats::CustomPartDesc noPositions = good;
    noPositions.streams = {{16, {0, 0, 1, 0, 0, 1, 0, 0, 1}}};
    formats::CustomPartDesc streamTooLong = good;
    // The count claims 1000 vertices but the stream still holds three.
    streamTooLong.vertexCount = 1000;

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> truncated = formats::WriteCustomModel({good});
    // Takes bytes off the end only, so the counts at the front still promise the full data.
    truncated.resize(truncated.size() - 3);
    const Case cases[] = {
        {"version 2", formats::WriteCustomModel({good}, 2)},
        {"negative part count", formats::WriteCustomModel({}, 1, -1)},
        {"part count beyond the bytes", formats::WriteCustomModel({good}, 1, 100000)},
        {"index past the vertices", formats::WriteCustomModel({good, badIndex})},
        {"index count beyond the bytes", formats::WriteCustomModel({hugeIndexCount})},
        {"negative vertex count", formats::WriteCustomModel({negativeVertices})},
        {"no positions", formats::WriteCustomModel({noPositions})},
        {"stream beyond the bytes", formats::WriteCustomModel({streamTooLong})},
        {"cut short", truncated},
    };
    for (const Case& c : cases)
    {
        MemoryStream in(c.bytes.data(), int32_t(c.bytes.size()));
        BinaryReader reader(in);
        // Starts with a part in place, so a count of 0 shows that a failed read also drops what
        // the model held before. In the case with a good part ahead of the bad one, the part
        // already read must go too.
        CustomModelData data = Quad();
        EXPECT_FALSE(data.Read(reader)) << c.name;
        EXPECT_EQ(data.GetPartCount(), 0) << c.name;
    }
}

TEST(CustomModelData, AppendMergesPartsWithTheSameMaterial)
{
    CustomModelData a = Quad(5);
    a.SetFloatParameter(0, "f", 1.0f);
    CustomModelData b = Quad(5);
    b.SetFloatParameter(0, "f", 1.0f);
    b.SetVertexNormal(0, 0, Vector3(1, 0, 0));
    a.Append(b, MatrixTranslation(10, 0, 0));
    ASSERT_EQ(a.GetPartCount(), 1);
    // Shader and parameters match, so b's vertices follow a's four as 4 to 7. Vertex 4 is b's
    // corner (0,0,0) moved by 10.
    EXPECT_EQ(a.GetPartVertexCount(0), 8);
    EXPECT_EQ(a.GetPosition(0, 4), Vector3(10, 0, 0));
    EXPECT_EQ(a.GetNormal(0, 4), Vector3(1, 0, 0));
    // Only b had normals; the merged part gets the stream and a's own vertices are filled with
    // zeros.
    EXPECT_EQ(a.GetNormal(0, 0), Vector3());
    uint32_t i0, i1, i2;
    a.GetTriangle(0, 2, i0, i1, i2);
    // Triangle 2 is b's first, its index 0 raised by the four vertices before it.
    EXPECT_EQ(i0, 4u);

    // Differs from a's part in its shader and in lacking "f", so it stays a part of its own.
    CustomModelData c = Quad(6);
    a.Append(c, Matrix::Identity);
    EXPECT_EQ(a.GetPartCount(), 2);
}

TEST(CustomModelData, NormalsWeighEveryTriangleTheSame)
{
    CustomModelData data = Quad();
    data.ComputeNormals();
    for (int v = 0; v < 4; ++v)
    {
        // Vertices 1 and 2 belong to both triangles, so their summed normals must be brought back
        // to unit length.
        EXPECT_EQ(data.GetParts()[0].vertices.normals[size_t(v)], Vector3(0, 0, 1));
    }
    Vector3 min, max;
    EXPECT_EQ(data.ComputeBounds(MatrixScalingUniform(2), min, max), 1);
    // The bounds are those of the transformed positions: the corner (1,1,0) scaled by 2.
    EXPECT_EQ(max, Vector3(2, 2, 0));
}

} // namespace
} // namespace restest
