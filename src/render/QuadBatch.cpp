/*
 * Sorts incoming quads and meshes into three vertex lists by blend mode and draws each list with
 * its shader. The quad adds go through ListFor, while meshes choose their lists themselves because
 * their two parts may need different ones. The Draw methods leave the lists filled, so a static
 * batch can be drawn again and again; the Flush methods draw and then empty. Depth and colour
 * passes share the opaque list, so after FlushDepth its contents must be added again before a
 * colour pass. Distortion has its own list, draw and clear.
 */
#include "render/QuadBatch.h"

#include <cstring>

#include "core/ConsoleFileSystem.h"
#include "render/Camera.h"
#include "render/RenderInterface.h"
#include "render/RenderShader.h"
#include "render/SceneLighting.h"
#include "render/SplitMesh.h"

namespace
{

// Layer capacities (vertices, indices): fixed-size batches are sized for a
// whole frame so that adding never allocates; growable ones start small.
constexpr int32_t kOpaqueVertices = 60000;
// A quad made of two indexed triangles takes four vertices and six indices, so 60000 vertices and
// 90000 indices both run out at 15000 quads.
constexpr int32_t kOpaqueIndices = 90000;
constexpr int32_t kTransparentVertices = 20000;
constexpr int32_t kTransparentIndices = 30000;
constexpr int32_t kDistortVertices = 1500;
constexpr int32_t kDistortIndices = 2000;
constexpr int32_t kGrowableVertices = 1000;
constexpr int32_t kGrowableIndices = 1000;

RenderShader* RequestShader(ShaderSource* shaders, const char* path)
{
    // Without a shader source the pointers stay null, which IsReady treats like a shader still
    // loading: the batch collects but draws nothing.
    if (!shaders)
    {
        return nullptr;
    }
    uint32_t id = 0;
    GetFilenameId(id, path);
    return shaders->GetShader(id);
}

bool IsReady(RenderShader* shader)
{
    return shader && shader->IsReady();
}

} // namespace

QuadBatch::QuadBatch(RenderInterface* device, ShaderSource* shaders, bool lit, bool growable)
    : m_device(device)
{
    m_opaque = std::make_unique<QuadBatchVertexList>(
        device, "Opaque", growable ? kGrowableVertices : kOpaqueVertices,
        growable ? kGrowableIndices : kOpaqueIndices, growable);
    // Reserved in full here, so AddTriangle never reallocates.
    m_triangles.reserve(kTriangleCapacity);
    m_transparent = std::make_unique<QuadBatchVertexList>(
        device, "Transparent", growable ? kGrowableVertices : kTransparentVertices,
        growable ? kGrowableIndices : kTransparentIndices, growable);
    // The distortion list has the same starting size whether or not the batch is growable.
    m_distort = std::make_unique<QuadBatchVertexList>(device, "Distort", kDistortVertices,
                                                      kDistortIndices, growable);

    // Lighting changes the quad and triangle shaders; the depth and distortion passes use the same
    // ones either way.
    m_quadShader = RequestShader(shaders, lit ? "DATA:Shaders\\QuadBatchShaderWithLighting.shader"
                                              : "DATA:Shaders\\QuadBatchShader.shader");
    m_depthShader = RequestShader(shaders, "DATA:Shaders\\QuadBatchDepthShader.shader");
    m_triangleShader =
        RequestShader(shaders, lit ? "DATA:Shaders\\TriangleBatchShaderWithLighting.shader"
                                   : "DATA:Shaders\\TriangleBatchShader.shader");
    m_distortShader = RequestShader(shaders, "DATA:Shaders\\QuadBatchShaderDistort.shader");
}

QuadBatch::~QuadBatch() = default;

void QuadBatch::AddQuadWithSecondUV(gpu::SampledView* view, const Vector3& p0, const Vector3& p1,
                                    const Vector3& p2, const Vector3& p3, const Vector3& normal,
                                    const Vector2& uv0, const Vector2& uv1, const Vector2& uv2,
                                    const Vector2& uv3, const Vector2& secondUv0,
                                    const Vector2& secondUv1, const Vector2& secondUv2,
                                    const Vector2& secondUv3, float w, const Color& color,
                                    const Color& color1, float x, int32_t blendMode, float y,
                                    float z)
{
    AddGradientQuadWithSecondUV(view, p0, p1, p2, p3, normal, uv0, uv1, uv2, uv3, secondUv0,
                                secondUv1, secondUv2, secondUv3, w, color, color, color, color,
                                color1, x, blendMode, y, z);
}

void QuadBatch::AddGradientQuad(gpu::SampledView* view, const Vector3& p0, const Vector3& p1,
                                const Vector3& p2, const Vector3& p3, const Vector3& normal,
                                const Vector2& uv0, const Vector2& uv1, const Vector2& uv2,
                                const Vector2& uv3, const Color& c0, const Color& c1,
                                const Color& c2, const Color& c3, const Color& color1, float x,
                                int32_t blendMode, float y, float z)
{
    // The first UV set is passed again as the second, with w = 0.
    AddGradientQuadWithSecondUV(view, p0, p1, p2, p3, normal, uv0, uv1, uv2, uv3, uv0, uv1, uv2,
                                uv3, 0.0f, c0, c1, c2, c3, color1, x, blendMode, y, z);
}

void QuadBatch::AddGradientQuadWithSecondUV(
    gpu::SampledView* view, const Vector3& p0, const Vector3& p1, const Vector3& p2,
    const Vector3& p3, const Vector3& normal, const Vector2& uv0, const Vector2& uv1,
    const Vector2& uv2, const Vector2& uv3, const Vector2& secondUv0, const Vector2& secondUv1,
    const Vector2& secondUv2, const Vector2& secondUv3, float w, const Color& c0, const Color& c1,
    const Color& c2, const Color& c3, const Color& color1, float x, int32_t blendMode, float y,
    float z)
{
    const Vector3 positions[4] = {p0, p1, p2, p3};
    const Vector2 uv[4] = {uv0, uv1, uv2, uv3};
    const Vector2 secondUv[4] = {secondUv0, secondUv1, secondUv2, secondUv3};
    const Color colors[4] = {c0, c1, c2, c3};
    // The list takes w after x, y and z, although it precedes the colours in this method's
    // parameters.
    ListFor(blendMode).AddQuad(positions, normal, uv, secondUv, colors, color1, x, y, z, w, view,
                               blendMode);
}

void QuadBatch::AddTextureMesh(const SplitMesh& mesh, const Matrix& matrix, const Color& color,
                               const Color& color1, float x, gpu::SampledView* view,
                               int32_t blendMode, float y, float z)
{
    // Both parts share their packing and normal: taken once.
    const MeshLook look = MeshLook::Of(matrix, color, color1, x, y, z);
    if (blendMode == kBlendModeAlpha)
    {
        // The colour can make the inner part see-through: alpha 1 sends it to the opaque layer,
        // where it writes depth, while 0.5 keeps it in the transparent one.
        if (color.a >= 1.0f)
        {
            m_opaque->AddMesh(mesh.innerVertices, mesh.innerTriangles, matrix, look, view,
                              kBlendModeOpaque);
        }
        else
        {
            m_transparent->AddMesh(mesh.innerVertices, mesh.innerTriangles, matrix, look, view,
                                   kBlendModeAlpha);
        }
        // The edge part stays transparent even at alpha 1, so one call may add to two lists.
        m_transparent->AddMesh(mesh.edgeVertices, mesh.edgeTriangles, matrix, look, view,
                               kBlendModeAlpha);
    }
    else if (blendMode == kBlendModeOpaque)
    {
        m_opaque->AddMesh(mesh.innerVertices, mesh.innerTriangles, matrix, look, view,
                          kBlendModeOpaque);
        m_opaque->AddMesh(mesh.edgeVertices, mesh.edgeTriangles, matrix, look, view,
                          kBlendModeOpaque);
    }
    else
    {
        // The modes are tested here and not through ListFor, so a mesh in distortion mode also
        // lands in the transparent list.
        m_transparent->AddMesh(mesh.innerVertices, mesh.innerTriangles, matrix, look, view,
                               blendMode);
        m_transparent->AddMesh(mesh.edgeVertices, mesh.edgeTriangles, matrix, look, view,
                               blendMode);
    }
}

bool QuadBatch::KeepAdded(const Mark& from, QuadBatchKept& out) const
{
    // The checks stop at the first failure, which can leave `out` partly filled; use it only when
    // this returns true.
    return m_triangles.size() == from.triangles && m_opaque->CopyStretch(from.opaque, out.opaque) &&
           m_transparent->CopyStretch(from.transparent, out.transparent) &&
           m_distort->CopyStretch(from.distort, out.distort);
}

bool QuadBatch::AddKept(const QuadBatchKept& kept)
{
    // All three lists are checked before the first append, so a refusal never leaves part of the
    // kept content behind. A static batch always refuses.
    if (m_static || !m_opaque->FitsStretch(kept.opaque) ||
        !m_transparent->FitsStretch(kept.transparent) || !m_distort->FitsStretch(kept.distort))
    {
        return false;
    }
    m_opaque->AppendStretch(kept.opaque);
    m_transparent->AppendStretch(kept.transparent);
    m_distort->AppendStretch(kept.distort);
    return true;
}

void QuadBatch::AddTriangle(const Vector3& p0, const Vector3& p1, const Vector3& p2,
                            const Color& c0, const Color& c1, const Color& c2, float value)
{
    // The size grows in threes: at 996 one more triangle fits and makes 999, and the next is
    // dropped. The list therefore holds at most 333 triangles.
    if (static_cast<int32_t>(m_triangles.size()) >= kTriangleCapacity - 3)
    {
        return;
    }
    m_triangles.push_back(TriangleVertex{p0, PackColor(c0), value});
    m_triangles.push_back(TriangleVertex{p1, PackColor(c1), value});
    m_triangles.push_back(TriangleVertex{p2, PackColor(c2), value});
}

void QuadBatch::Draw(const Matrix& world, const Camera& camera, const SceneLighting& lighting)
{
    // Both shaders must be ready even if there are no triangles, so quads wait for the triangle
    // shader too.
    if (!IsReady(m_quadShader) || !IsReady(m_triangleShader) || !m_device)
    {
        return;
    }
    // The distortion list is not considered here, as DrawDistort handles it.
    if (m_opaque->IsEmpty() && m_transparent->IsEmpty() && m_triangles.empty())
    {
        return;
    }
    // Looked up at the first draw, not in the constructor, because the shader may still be loading
    // then. The indices are kept for later draws.
    if (m_textureIndex == -1)
    {
        m_textureIndex = m_quadShader->GetVariableIndex("TextureMap");
        m_colorIndex = m_quadShader->GetVariableIndex("interpolationColor");
        m_distanceFieldIndex = m_quadShader->GetVariableIndex("SDFMixRatio");
    }
    m_quadShader->SetWorldMatrix(world);
    m_quadShader->SetCamera(camera);
    m_device->SetDepthStencilState(1, 1, kStencilKeep);

    if (!m_opaque->IsEmpty())
    {
        m_quadShader->Begin();
        // Lighting is set between Begin and End for each layer, whereas the world matrix and
        // camera are set once before.
        m_quadShader->SetLighting(lighting);
        m_opaque->Draw(m_static, m_quadShader, m_textureIndex, m_colorIndex, m_distanceFieldIndex);
        m_quadShader->End();
    }
    if (!m_triangles.empty())
    {
        // The triangles are collected and their shader is set up, but no
        // draw is made for them: nothing in the game's data needs them drawn.
        m_triangleShader->SetWorldMatrix(world);
        m_triangleShader->SetCamera(camera);
        m_triangleShader->Begin();
        m_triangleShader->SetLighting(lighting);
        m_triangleShader->End();
    }
    if (!m_transparent->IsEmpty())
    {
        m_quadShader->Begin();
        m_quadShader->SetLighting(lighting);
        // The transparent layer comes after the opaque one and without depth writes, so it blends
        // over what is already drawn and its quads do not block one another through depth. The
        // opaque state set above must therefore be replaced first.
        m_device->SetDepthStencilState(1, 2, kStencilKeep);
        m_transparent->Draw(m_static, m_quadShader, m_textureIndex, m_colorIndex,
                            m_distanceFieldIndex);
        m_quadShader->End();
    }
}

void QuadBatch::DrawDepth(const Matrix& world, const Camera& camera)
{
    // The transparent list plays no part here, since that layer writes no depth; a batch holding
    // nothing else returns at once.
    if (!IsReady(m_depthShader) || (m_opaque->IsEmpty() && m_triangles.empty()))
    {
        return;
    }
    m_depthShader->SetWorldMatrix(world);
    m_depthShader->SetCamera(camera);
    if (!m_opaque->IsEmpty())
    {
        m_depthShader->Begin();
        m_opaque->DrawRange(m_static, m_depthShader);
        m_depthShader->End();
    }
    if (!m_triangles.empty())
    {
        m_depthShader->Begin();
        m_depthShader->End();
    }
}

void QuadBatch::DrawDistort(const Camera& camera)
{
    if (!IsReady(m_distortShader) || m_distort->IsEmpty() || !m_device)
    {
        return;
    }
    // These indices belong to the distortion shader and are kept apart from those of the quad
    // shader.
    if (m_distortTextureIndex == -1)
    {
        m_distortTextureIndex = m_distortShader->GetVariableIndex("TextureMap");
        m_distortColorIndex = m_distortShader->GetVariableIndex("interpolationColor");
    }
    // There is no world parameter for this pass, so distortion quads must be added in world space.
    m_distortShader->SetWorldMatrix(Matrix::Identity);
    m_distortShader->SetCamera(camera);
    RenderStateDesc noCulling;
    noCulling.cullMode = 1;
    // This state and the depth state below are not put back afterwards; a later pass that needs
    // others must set them itself.
    m_device->SetRenderState(noCulling);
    m_device->SetDepthStencilState(1, 2, kStencilKeep);
    m_distortShader->Begin();
    // The -1 stands for the distance-field variable, which is not looked up for this shader.
    m_distort->Draw(m_static, m_distortShader, m_distortTextureIndex, m_distortColorIndex, -1);
    m_distortShader->End();
}

void QuadBatch::Flush(const Camera& camera, const SceneLighting& lighting)
{
    Draw(Matrix::Identity, camera, lighting);
    // Runs even when Draw returned early. Otherwise the lists would keep filling, frame after
    // frame, while the shaders load.
    Clear();
}

void QuadBatch::FlushDepth(const Camera& camera)
{
    DrawDepth(Matrix::Identity, camera);
    // Empties the transparent list as well, although the depth pass did not draw it.
    Clear();
}

void QuadBatch::FlushDistort(const Camera& camera)
{
    DrawDistort(camera);
    ClearDistort();
}

void QuadBatch::Clear()
{
    m_opaque->Clear();
    m_transparent->Clear();
    // Clearing a vector keeps its capacity, so the constructor's reservation lasts for the life of
    // the batch.
    m_triangles.clear();
}

void QuadBatch::ClearDistort()
{
    m_distort->Clear();
}

void QuadBatch::MakeStatic()
{
    // Only the opaque layer may be reordered: depth settles which of its surfaces is seen, while
    // the look of blended quads depends on the order they were added in.
    m_opaque->SortRanges();
    // From here on the draws pass the flag to the lists and AddKept refuses, so finish all adds
    // before calling this.
    m_static = true;
}
