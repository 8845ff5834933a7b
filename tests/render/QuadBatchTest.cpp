/*
 * Drives QuadBatch against a recording GPU backend and fake shaders, so that routing, packing and
 * draw order can be checked without a real device. Geometry goes in through the batch's add calls
 * and is read back from its opaque, transparent, distort and triangle lists. Draws and flushes are
 * read back as backend calls and as the call names kept by the fake shader of each pass. A fixture
 * must have created its device before a batch is built on it, and each case starts from fresh
 * fixtures because the recorded calls accumulate.
 */
#include "render/QuadBatch.h"

#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "render/Camera.h"
#include "render/SplitMesh.h"

namespace
{

using gpu::Op;
using rendertest::DeviceFixture;
using rendertest::FakeShader;
using rendertest::FakeShaderSource;

// Serves only as an identity to compare. No view lives at this address, so nothing on the tested
// path may dereference it.
gpu::SampledView* const kTexture = reinterpret_cast<gpu::SampledView*>(0x1000);

// These paths are keys for FakeShaderSource::Find and must equal, character for character, what
// QuadBatch requests. The doubled backslash is a single one in the string.
const char* const kLitQuad = "DATA:Shaders\\QuadBatchShaderWithLighting.shader";
const char* const kQuadBatchQuad = "DATA:Shaders\\QuadBatchShader.shader";
const char* const kLitTriangle = "DATA:Shaders\\TriangleBatchShaderWithLighting.shader";
const char* const kTriangle = "DATA:Shaders\\TriangleBatchShader.shader";
const char* const kDepth = "DATA:Shaders\\QuadBatchDepthShader.shader";
const char* const kDistort = "DATA:Shaders\\QuadBatchShaderDistort.shader";

struct BatchFixture : DeviceFixture
{
    FakeShaderSource shaders;
    Camera camera;
    SceneLighting lighting;

    // The device is created here because the tests hand device.get() straight to the QuadBatch
    // constructor.
    BatchFixture() { Create(); }

    // Adds a unit square in the z = 0 plane. The texture is the same each time, so two consecutive
    // quads in one list share a range exactly when their blend modes match.
    void AddQuad(QuadBatch& batch, int32_t blendMode, float alpha = 1.0f)
    {
        batch.AddQuad(kTexture, Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0),
                      Vector3(0, 1, 0), Vector3(0, 0, 1), Vector2(0, 0), Vector2(1, 0),
                      Vector2(1, 1), Vector2(0, 1), Color(1.0f, 1.0f, 1.0f, alpha), Color(), 1.0f,
                      blendMode, 0.5f, 0.0f);
    }
};

// Builds one inner and one edge triangle with three vertices each, so a vertex count of 3 means
// one part landed in a list and 6 means both did. Each part's indices count from the start of its
// own vertex array, which is why the same triangle serves both.
SplitMesh QuadMesh()
{
    SplitMesh mesh;
    mesh.innerVertices = {{{0.1f, 0.1f, 0}, {0.1f, 0.1f}},
                          {{0.9f, 0.1f, 0}, {0.9f, 0.1f}},
                          {{0.9f, 0.9f, 0}, {0.9f, 0.9f}}};
    mesh.edgeVertices = {{{0, 0, 0}, {0, 0}}, {{1, 0, 0}, {1, 0}}, {{1, 1, 0}, {1, 1}}};
    SplitMeshTriangle t;
    t.index[1] = 1;
    t.index[2] = 2;
    mesh.innerTriangles = {t};
    mesh.edgeTriangles = {t};
    return mesh;
}

// Modes 3 and 5 have lists of their own; the other modes tried, even the negative one, fall
// through to the transparent list.
TEST(QuadBatchTest, QuadsGoToTheLayerOfTheirBlendMode)
{
    BatchFixture f;
    QuadBatch batch(f.device.get(), &f.shaders, false, false);
    const struct
    {
        int32_t mode;
        QuadBatchVertexList* list;
    } cases[] = {
        {3, &batch.GetOpaqueList()},      {5, &batch.GetDistortList()},
        {7, &batch.GetTransparentList()}, {0, &batch.GetTransparentList()},
        {4, &batch.GetTransparentList()}, {-1, &batch.GetTransparentList()},
    };
    for (const auto& c : cases)
    {
        // Growth is measured rather than the total, because four of the cases land in the same
        // transparent list.
        const size_t before = c.list->GetVertices().size();
        f.AddQuad(batch, c.mode);
        EXPECT_EQ(c.list->GetVertices().size(), before + 4) << c.mode;
        EXPECT_EQ(c.list->GetRanges().back().blendMode, c.mode);
    }
}

// This form takes one normal, one tint and one second colour for the whole quad and copies the
// single uv set into uv1. Distinct numbers at each corner make a swapped corner or component show
// up.
TEST(QuadBatchTest, TheCommonAddFillsEveryField)
{
    BatchFixture f;
    QuadBatch batch(f.device.get(), &f.shaders, false, false);
    const Color tint(0.25f, 0.5f, 0.75f, 1.0f);
    const Color second(1.0f, 0.0f, 0.0f, 0.5f);
    batch.AddQuad(kTexture, Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9),
                  Vector3(10, 11, 12), Vector3(0, -1, 0), Vector2(0.1f, 0.2f), Vector2(0.3f, 0.4f),
                  Vector2(0.5f, 0.6f), Vector2(0.7f, 0.8f), tint, second, 1.0f, 3, 0.5f, 0.25f);
    const PodArray<QuadBatchVertex>& v = batch.GetOpaqueList().GetVertices();
    ASSERT_EQ(v.size(), 4u);
    const Vector3 positions[] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    const Vector2 uvs[] = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}};
    for (size_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ(v[k].position, positions[k]) << k;
        EXPECT_EQ(v[k].normal, Vector3(0, -1, 0)) << k;
        EXPECT_EQ(v[k].uv, uvs[k]) << k;
        EXPECT_EQ(v[k].uv1, uvs[k]) << k;
        EXPECT_EQ(v[k].color, tint.ToAbgr()) << k;
        EXPECT_EQ(v[k].color1, second.ToAbgr()) << k;
        // The float before the blend mode becomes the first component and the two after it the
        // second and third: 1.0, 0.5, 0.25, with 0 in the last.
        EXPECT_EQ(v[k].params, Color(1.0f, 0.5f, 0.25f, 0.0f).ToAbgr()) << k;
    }
    EXPECT_EQ(std::vector<uint16_t>(batch.GetOpaqueList().GetIndices().begin(),
                                    batch.GetOpaqueList().GetIndices().end()),
              (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
}

// Both quads use mode 0, so they share the transparent list: vertices 0 to 3 come from the
// second-uv form and 4 to 7 from the gradient form.
TEST(QuadBatchTest, QuadFormsFillTheSecondUvColoursAndParameters)
{
    BatchFixture f;
    QuadBatch batch(f.device.get(), &f.shaders, false, false);
    const Vector3 p(0, 0, 0);
    const Vector2 uv(0.25f, 0.5f);
    const Vector2 second(0.75f, 1.0f);
    const Color red(1.0f, 0.0f, 0.0f, 1.0f);
    const Color blue(0.0f, 0.0f, 1.0f, 1.0f);
    batch.AddQuadWithSecondUV(kTexture, p, p, p, p, Vector3(0, 0, 1), uv, uv, uv, uv, second,
                              second, second, second, 1.0f, red, blue, 0.5f, 0, 0.25f, 0.0f);
    batch.AddGradientQuad(kTexture, p, p, p, p, Vector3(0, 0, 1), uv, uv, uv, uv, red, blue, red,
                          blue, Color(), 0.0f, 0, 0.0f, 0.0f);
    const PodArray<QuadBatchVertex>& vertices = batch.GetTransparentList().GetVertices();
    ASSERT_EQ(vertices.size(), 8u);
    EXPECT_EQ(vertices[0].uv1, second);
    EXPECT_EQ(vertices[0].color, red.ToAbgr());
    EXPECT_EQ(vertices[0].color1, blue.ToAbgr());
    // The 1.0 passed ahead of the colours ends up in the last component, while 0.5, 0.25 and 0.0
    // fill the first three in argument order.
    EXPECT_EQ(vertices[0].params, Color(0.5f, 0.25f, 0.0f, 1.0f).ToAbgr());
    EXPECT_EQ(vertices[4].uv1, uv) << "the gradient form reuses the first set";
    // The gradient form takes one colour per corner, here red, blue, red, blue, so vertices 5 and
    // 6 are its second and third corners.
    EXPECT_EQ(vertices[5].color, blue.ToAbgr());
    EXPECT_EQ(vertices[6].color, red.ToAbgr());
    EXPECT_EQ(vertices[4].params, 0u);
}

// The two sizes are expected vertex counts per list. The last field is the blend mode expected on
// the first range of the list that receives the inner part.
struct MeshCase
{
    const char* what;
    int32_t mode;
    float alpha;
    size_t opaque, transparent;
    int32_t innerMode;
};

// In alpha mode a fully opaque tint sends the inner part to the opaque list under mode 3 and
// leaves the edge blended; an alpha of 0.99 is already enough to keep both parts transparent. In
// mode 3 the tint's alpha does not matter, as the 0.5 case shows.
TEST(QuadBatchTest, TextureMeshesSplitTheirPartsByOpacity)
{
    const MeshCase cases[] = {
        {"alpha mode, opaque tint", 0, 1.0f, 3, 3, 3},
        {"alpha mode, translucent tint", 0, 0.99f, 0, 6, 0},
        {"opaque mode", 3, 0.5f, 6, 0, 3},
        {"distortion mode stays transparent", 5, 1.0f, 0, 6, 5},
        {"additive", 2, 1.0f, 0, 6, 2},
    };
    for (const MeshCase& c : cases)
    {
        BatchFixture f;
        QuadBatch batch(f.device.get(), &f.shaders, true, true);
        batch.AddTextureMesh(QuadMesh(), Matrix::Identity, Color(1.0f, 1.0f, 1.0f, c.alpha),
                             Color(), 1.0f, kTexture, c.mode, 0.5f, 0.0f);
        EXPECT_EQ(batch.GetOpaqueList().GetVertices().size(), c.opaque) << c.what;
        EXPECT_EQ(batch.GetTransparentList().GetVertices().size(), c.transparent) << c.what;
        // Meshes never reach the distort list, not even in mode 5, which for a plain quad would
        // select it.
        EXPECT_TRUE(batch.GetDistortList().IsEmpty()) << c.what;
        // A non-zero opaque count means that the inner part went there; otherwise it can only be
        // in the transparent list.
        const QuadBatchVertexList& inner =
            c.opaque > 0 ? batch.GetOpaqueList() : batch.GetTransparentList();
        EXPECT_EQ(inner.GetRanges().front().blendMode, c.innerMode) << c.what;
    }
}

// The count is in vertices, three to a triangle, so a 334th would bring it to 1002. Running on to
// 340 shows that repeated drops leave the stored triangles alone.
TEST(QuadBatchTest, TheTriangleListDropsPastItsCapacity)
{
    BatchFixture f;
    QuadBatch batch(f.device.get(), &f.shaders, false, false);
    const Vector3 p(0, 0, 0);
    const Color c(1.0f, 0.0f, 0.0f, 1.0f);
    for (int i = 0; i < 340; ++i)
    {
        batch.AddTriangle(p, p, p, c, c, c, 0.5f);
    }
    EXPECT_EQ(batch.GetTriangles().size(), 999u) << "333 triangles; the 334th is dropped";
    EXPECT_EQ(batch.GetTriangles()[0].color, c.ToAbgr());
    EXPECT_EQ(batch.GetTriangles()[998].value, 0.5f);
}

// The constructor's third argument picks the quad and triangle shaders; the depth and distortion
// shaders are the same for lit and unlit batches.
TEST(QuadBatchTest, LitAndUnlitBatchesRequestTheirShaders)
{
    BatchFixture f;
    QuadBatch lit(f.device.get(), &f.shaders, true, false);
    QuadBatch unlit(f.device.get(), &f.shaders, false, false);
    EXPECT_EQ(lit.GetQuadShader(), f.shaders.Find(kLitQuad));
    EXPECT_EQ(lit.GetTriangleShader(), f.shaders.Find(kLitTriangle));
    EXPECT_EQ(unlit.GetQuadShader(), f.shaders.Find(kQuadBatchQuad));
    EXPECT_EQ(unlit.GetTriangleShader(), f.shaders.Find(kTriangle));
    EXPECT_EQ(lit.GetDepthShader(), unlit.GetDepthShader());
    EXPECT_EQ(lit.GetDepthShader(), f.shaders.Find(kDepth));
    EXPECT_EQ(lit.GetDistortShader(), f.shaders.Find(kDistort));
    // Guards the comparisons above, which would also hold if both sides were null.
    EXPECT_NE(lit.GetQuadShader(), nullptr);
}

// One quad goes to the opaque list and two, in modes 0 and 4, to the transparent one. The
// differing modes keep those two in separate ranges, which gives three indexed draws over two
// passes.
TEST(QuadBatchTest, DrawRunsTheOpaqueThenTheTransparentPass)
{
    BatchFixture f;
    QuadBatch batch(f.device.get(), &f.shaders, true, false);
    FakeShader& shader = *f.shaders.Find(kLitQuad);
    f.AddQuad(batch, 3);
    f.AddQuad(batch, 0);
    f.AddQuad(batch, 4);
    f.lighting.ambientColor = Color(0.2f, 0.3f, 0.4f, 1.0f);
    f.lighting.omniCount = 2;
    const Matrix world = MatrixTranslation(1, 2, 3);
    batch.Draw(world, f.camera, f.lighting);

    EXPECT_EQ(shader.calls.front(), "SetWorldMatrix");
    EXPECT_TRUE(CompareTransforms(shader.lastWorld, world));
    // One Begin per pass, not per range, and the lighting is set again for each pass.
    EXPECT_EQ(shader.CountCalls("Begin"), 2);
    EXPECT_EQ(shader.CountCalls("SetLighting"), 2);
    EXPECT_EQ(shader.lastLighting.ambientColor, f.lighting.ambientColor)
        << "the scene's lighting reaches the shader";
    EXPECT_EQ(shader.lastLighting.omniCount, 2);
    EXPECT_EQ(f.backend.Count(Op::DrawIndexed), 3);
    // Depth writes on for the opaque pass, off for the transparent one.
    const std::vector<gpu::Call> depthStates = f.backend.CallsOf(Op::SetDepthState);
    ASSERT_EQ(depthStates.size(), 2u);
    const auto* first = static_cast<const gpu::DepthState*>(depthStates[0].objects[0]);
    const auto* second = static_cast<const gpu::DepthState*>(depthStates[1].objects[0]);
    EXPECT_TRUE(first->GetDesc().depthEnable && first->GetDesc().depthWrite);
    EXPECT_TRUE(second->GetDesc().depthEnable);
    EXPECT_FALSE(second->GetDesc().depthWrite);
    // The transparent pass runs last, so its blending is what the device is left with.
    EXPECT_EQ(f.device->GetCurrentState().blendEnable, RenderStateDesc::kOn);

    // Variables are looked up once per batch.
    batch.Draw(world, f.camera, f.lighting);
    // Two draws of two passes each still leave three lookups, so the handles found first must be
    // kept and reused.
    EXPECT_EQ(shader.lookups,
              (std::vector<std::string>{"TextureMap", "interpolationColor", "SDFMixRatio"}));
}

// Geometry that cannot be drawn is discarded rather than kept for a later frame, so the lists do
// not pile up while a shader loads. Neither the device nor the shader may be touched on this path.
TEST(QuadBatchTest, AFlushBeforeTheShaderIsReadyDrawsNothingAndEmpties)
{
    BatchFixture f;
    QuadBatch batch(f.device.get(), &f.shaders, false, false);
    f.shaders.Find(kQuadBatchQuad)->ready = false;
    f.AddQuad(batch, 3);
    f.AddQuad(batch, 0);
    batch.Flush(f.camera, f.lighting);
    EXPECT_TRUE(batch.GetOpaqueList().IsEmpty());
    EXPECT_TRUE(batch.GetTransparentList().IsEmpty());
    EXPECT_TRUE(f.backend.Calls().empty());
    EXPECT_TRUE(f.shaders.Find(kQuadBatchQuad)->calls.empty());

    // No shader source at all: the same, without a crash.
    FakeShaderSource none;
    // Set before the batch is built, because the constructor is where the shaders are requested.
    none.provide = false;
    QuadBatch bare(f.device.get(), &none, true, false);
    f.AddQuad(bare, 3);
    f.AddQuad(bare, 5);
    bare.Flush(f.camera, f.lighting);
    bare.FlushDepth(f.camera);
    bare.FlushDistort(f.camera);
    EXPECT_TRUE(bare.GetDistortList().IsEmpty());
    EXPECT_TRUE(f.backend.Calls().empty());
}

// The shader goes through its whole sequence: matrices before Begin, lighting between Begin and
// End. The triangle list is emptied even though no draw is issued.
TEST(QuadBatchTest, TrianglesAloneBindTheirShaderButDrawNothing)
{
    BatchFixture f;
    QuadBatch batch(f.device.get(), &f.shaders, true, false);
    const Vector3 p(0, 0, 0);
    batch.AddTriangle(p, p, p, Color(), Color(), Color(), 0.0f);
    batch.Flush(f.camera, f.lighting);
    FakeShader& triangles = *f.shaders.Find(kLitTriangle);
    EXPECT_EQ(triangles.calls, (std::vector<std::string>{"SetWorldMatrix", "SetCamera", "Begin",
                                                         "SetLighting", "End"}));
    EXPECT_EQ(f.backend.Count(Op::DrawIndexed), 0);
    EXPECT_EQ(f.backend.Count(Op::Draw), 0);
    EXPECT_TRUE(batch.GetTriangles().empty());
}

// The two opaque quads differ in texture and so form two ranges, yet the depth pass covers them
// with one call: 12 indices from index 0 with base vertex 0. The fixture's helper cannot be used
// for them, as it fixes the texture.
TEST(QuadBatchTest, DepthPassesDrawTheOpaqueLayerInOneCall)
{
    BatchFixture f;
    QuadBatch batch(f.device.get(), &f.shaders, true, false);
    batch.AddQuad(kTexture, Vector3(), Vector3(), Vector3(), Vector3(), Vector3(), Vector2(),
                  Vector2(), Vector2(), Vector2(), Color(), Color(), 1.0f, 3, 0.5f, 0.0f);
    batch.AddQuad(nullptr, Vector3(), Vector3(), Vector3(), Vector3(), Vector3(), Vector2(),
                  Vector2(), Vector2(), Vector2(), Color(), Color(), 1.0f, 3, 0.5f, 0.0f);
    f.AddQuad(batch, 0); // transparent: not in depth passes
    batch.FlushDepth(f.camera);
    const std::vector<gpu::Call> draws = f.backend.CallsOf(Op::DrawIndexed);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args, (std::vector<double>{12, 0, 0}));
    FakeShader& depth = *f.shaders.Find(kDepth);
    EXPECT_EQ(depth.CountCalls("Begin"), 1);
    EXPECT_EQ(depth.CountCalls("SetTexture"), 0);
    EXPECT_TRUE(f.backend.CallsOf(Op::SetBlendState).empty());
    EXPECT_TRUE(batch.GetTransparentList().IsEmpty()) << "the flush empties the batch";
}

// Only the distort layer is consumed here, whereas FlushDepth empties the transparent list too.
TEST(QuadBatchTest, TheDistortionPassTurnsCullingOffAndKeepsTheBlend)
{
    BatchFixture f;
    QuadBatch batch(f.device.get(), &f.shaders, false, false);
    f.AddQuad(batch, 5);
    f.AddQuad(batch, 3); // other layers stay for their own passes
    batch.FlushDistort(f.camera);
    FakeShader& distort = *f.shaders.Find(kDistort);
    EXPECT_TRUE(CompareTransforms(distort.lastWorld, Matrix::Identity));
    // The third variable that the lit quad shader is asked for, SDFMixRatio, is not looked up on
    // this one.
    EXPECT_EQ(distort.lookups, (std::vector<std::string>{"TextureMap", "interpolationColor"}));
    EXPECT_EQ(distort.CountCalls("SetFloat"), 0);
    EXPECT_EQ(distort.CountCalls("SetColor"), 0) << "mode 5 sets no variable";
    EXPECT_EQ(f.device->GetCurrentState().cullMode, 1);
    EXPECT_EQ(f.device->GetCurrentState().depthWrite, RenderStateDesc::kOff);
    EXPECT_TRUE(f.backend.CallsOf(Op::SetBlendState).empty());
    EXPECT_EQ(f.backend.Count(Op::DrawIndexed), 1);
    EXPECT_TRUE(batch.GetDistortList().IsEmpty());
    EXPECT_FALSE(batch.GetOpaqueList().IsEmpty());
}

// Alternating textures would give ten ranges in the order added; MakeStatic sorts them down to
// two. With the two transparent quads merged into one range, each Draw issues three indexed calls.
TEST(QuadBatchTest, AStaticBatchDrawsTheSameGeometryWithoutUploading)
{
    BatchFixture f;
    QuadBatch batch(f.device.get(), &f.shaders, true, true);
    gpu::SampledView* other = reinterpret_cast<gpu::SampledView*>(0x2000);
    for (int i = 0; i < 10; ++i)
    {
        batch.AddQuad(i % 2 ? kTexture : other, Vector3(), Vector3(), Vector3(), Vector3(),
                      Vector3(), Vector2(), Vector2(), Vector2(), Vector2(), Color(), Color(), 1.0f,
                      3, 0.5f, 0.0f);
    }
    f.AddQuad(batch, 0);
    f.AddQuad(batch, 0);
    batch.MakeStatic();
    EXPECT_TRUE(batch.IsStatic());
    EXPECT_EQ(batch.GetOpaqueList().GetRanges().size(), 2u) << "sorted by texture";
    batch.Draw(Matrix::Identity, f.camera, f.lighting);
    // Read after the first Draw, so that buffers made up to then are not counted against the
    // second.
    const int created = f.backend.Count(Op::NewBuffer);
    batch.Draw(Matrix::Identity, f.camera, f.lighting);
    EXPECT_EQ(f.backend.Count(Op::NewBuffer), created);
    EXPECT_EQ(f.backend.Count(Op::Map), 0);
    const std::vector<gpu::Call> draws = f.backend.CallsOf(Op::DrawIndexed);
    ASSERT_EQ(draws.size(), 6u);
    for (size_t i = 0; i < 3; ++i)
    {
        // The second Draw's calls follow the first's, so call i pairs with call i + 3.
        EXPECT_EQ(draws[i].args, draws[i + 3].args);
    }
    EXPECT_EQ(batch.GetOpaqueList().GetVertexBuffer()->GetDesc().usage, gpu::Usage::Immutable);
}

} // namespace
