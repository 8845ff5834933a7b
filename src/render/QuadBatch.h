#pragma once
// The quad batch: collects the textured quads, meshes and triangles that UI
// widgets, sprites, puppet images, effects, text and draw buffers emit,
// routes each by blend mode to one of three layers, and draws the layers
// with the matching shaders: the opaque layer with depth writes, the
// transparent layer after it without, the distortion layer in a pass of its
// own, and the opaque layer again in depth-only passes.
//
// A batch is dynamic (filled each frame and emptied by its owner's flushes)
// or static (built once by a draw buffer, then MakeStatic, then only drawn,
// from immutable buffers).
//
// Shaders load asynchronously: until a pass's shader is ready that pass
// draws nothing, while adds keep working (a flush still empties the lists).
//
// Blend modes: 0 alpha (premultiplied), 1 multiply, 2 additive, 3 opaque,
// 4 distance-field text, 5 distortion. 3 goes to the opaque layer, 5 to the
// distortion layer, every other value to the transparent layer.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "platform/gpu/GpuObjects.h"
#include "render/QuadBatchVertexList.h"

class Camera;
class RenderInterface;
class RenderShader;
class ShaderSource;
struct SceneLighting;
struct SplitMesh;

enum BlendMode : int32_t
{
    kBlendModeAlpha = 0,
    kBlendModeMultiply = 1,
    kBlendModeAdditive = 2,
    kBlendModeOpaque = 3,
    kBlendModeDistanceField = 4,
    kBlendModeDistort = 5,
};

// 20 bytes.
struct TriangleVertex
{
    Vector3 position;
    uint32_t color; // packed like QuadBatchVertex::color
    float value;
};
static_assert(sizeof(TriangleVertex) == 20, "the triangle vertex layout is 20 bytes");

class QuadBatch
{
public:
    static constexpr int32_t kTriangleCapacity = 1000;

    // Lit batches draw with the lighting shaders; growable batches are for
    // draw buffers, which make them static.
    QuadBatch(RenderInterface* device, ShaderSource* shaders, bool lit, bool growable);
    ~QuadBatch();
    QuadBatch(const QuadBatch&) = delete;
    QuadBatch& operator=(const QuadBatch&) = delete;

    // One colour for all corners; the second UV set equals the first; params
    // (x, y, z, 0). Corners in order around the quad.
    void AddQuad(gpu::SampledView* view, const Vector3& p0, const Vector3& p1, const Vector3& p2,
                 const Vector3& p3, const Vector3& normal, const Vector2& uv0, const Vector2& uv1,
                 const Vector2& uv2, const Vector2& uv3, const Color& color, const Color& color1,
                 float x, int32_t blendMode, float y, float z);
    void AddQuadWithSecondUV(gpu::SampledView* view, const Vector3& p0, const Vector3& p1,
                             const Vector3& p2, const Vector3& p3, const Vector3& normal,
                             const Vector2& uv0, const Vector2& uv1, const Vector2& uv2,
                             const Vector2& uv3, const Vector2& secondUv0, const Vector2& secondUv1,
                             const Vector2& secondUv2, const Vector2& secondUv3, float w,
                             const Color& color, const Color& color1, float x, int32_t blendMode,
                             float y, float z);
    // One colour per corner.
    void AddGradientQuad(gpu::SampledView* view, const Vector3& p0, const Vector3& p1,
                         const Vector3& p2, const Vector3& p3, const Vector3& normal,
                         const Vector2& uv0, const Vector2& uv1, const Vector2& uv2,
                         const Vector2& uv3, const Color& c0, const Color& c1, const Color& c2,
                         const Color& c3, const Color& color1, float x, int32_t blendMode, float y,
                         float z);
    void AddGradientQuadWithSecondUV(gpu::SampledView* view, const Vector3& p0, const Vector3& p1,
                                     const Vector3& p2, const Vector3& p3, const Vector3& normal,
                                     const Vector2& uv0, const Vector2& uv1, const Vector2& uv2,
                                     const Vector2& uv3, const Vector2& secondUv0,
                                     const Vector2& secondUv1, const Vector2& secondUv2,
                                     const Vector2& secondUv3, float w, const Color& c0,
                                     const Color& c1, const Color& c2, const Color& c3,
                                     const Color& color1, float x, int32_t blendMode, float y,
                                     float z);

    // Both parts of a texture's split mesh, moved by `matrix`. Mode 0: the
    // inner part goes opaque (as mode 3) when the colour's alpha is at least
    // 1, else transparent; the edge part transparent (mode 0). Mode 3: both
    // opaque. Any other mode: both transparent with that mode.
    void AddTextureMesh(const SplitMesh& mesh, const Matrix& matrix, const Color& color,
                        const Color& color1, float x, gpu::SampledView* view, int32_t blendMode,
                        float y, float z);
    // Dropped silently once the triangle list holds 997 vertices.
    void AddTriangle(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Color& c0,
                     const Color& c1, const Color& c2, float value);

    void Draw(const Matrix& world, const Camera& camera, const SceneLighting& lighting);
    void DrawDepth(const Matrix& world, const Camera& camera);
    void DrawDistort(const Camera& camera);

    // Draw (identity world) and empty the lists.
    void Flush(const Camera& camera, const SceneLighting& lighting);
    void FlushDepth(const Camera& camera);
    void FlushDistort(const Camera& camera);
    // Empties the opaque, transparent and triangle lists.
    void Clear();
    void ClearDistort();
    // Sorts the opaque layer for fewest state changes and freezes the batch.
    void MakeStatic();

    bool IsStatic() const { return m_static; }
    QuadBatchVertexList& GetOpaqueList() { return *m_opaque; }
    QuadBatchVertexList& GetTransparentList() { return *m_transparent; }
    QuadBatchVertexList& GetDistortList() { return *m_distort; }
    const std::vector<TriangleVertex>& GetTriangles() const { return m_triangles; }
    RenderShader* GetQuadShader() const { return m_quadShader; }
    RenderShader* GetTriangleShader() const { return m_triangleShader; }
    RenderShader* GetDepthShader() const { return m_depthShader; }
    RenderShader* GetDistortShader() const { return m_distortShader; }

private:
    QuadBatchVertexList& ListFor(int32_t blendMode);

    RenderInterface* m_device;
    std::unique_ptr<QuadBatchVertexList> m_opaque;
    std::vector<TriangleVertex> m_triangles;
    std::unique_ptr<QuadBatchVertexList> m_transparent;
    std::unique_ptr<QuadBatchVertexList> m_distort;
    RenderShader* m_quadShader = nullptr;
    int32_t m_textureIndex = -1;
    int32_t m_colorIndex = -1;
    int32_t m_distanceFieldIndex = -1;
    RenderShader* m_depthShader = nullptr;
    RenderShader* m_triangleShader = nullptr;
    RenderShader* m_distortShader = nullptr;
    int32_t m_distortTextureIndex = -1;
    int32_t m_distortColorIndex = -1;
    bool m_static = false;
};
