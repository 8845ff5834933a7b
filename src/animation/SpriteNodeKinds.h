#pragma once
// The kinds of sprite node: Quad draws one frame of a textured quad chosen
// over time, SpritePolygon draws coloured triangles, and VisFXNode,
// SoundNode and CameraShakeNode keep a visual effect, a sound event or a
// camera shake alive while their boolean curve says so, through the
// instance's registry keyed by the node itself. Drawn kinds take a depth
// step; trigger kinds never draw and take none.
//
// Kind records (little-endian), after the common node fields:
//   Quad:        int32 (unchecked), int32 n, n frame records, frame index
//                (IntCurve; negative shows nothing).
//   frame:       int32 version (above 4: the frame ends there, with no
//                texture), texture path, float size, float aspect, int32
//                layer, [2-3] two floats offset | [>= 4] three, [>= 3] int32
//                flip.
//   Polygon:     int32 (unchecked), int32 v, v x {two floats, uint32 ARGB},
//                int32 t, t x three uint16 vertex indices.
//   VisFX:       int32 version, effect path, [>= 2] bool one-off, active
//                (BoolCurve), value (FloatCurve).
//   Sound:       int32 (unchecked), event name (kept as its case-insensitive
//                hash), bool one-off, active, value.
//   CameraShake: int32 (unchecked), bool one-off, active, strength
//                (FloatCurve), float radius.
// Counts the bytes left cannot hold, and triangles naming a vertex the
// polygon lacks, refuse the node.
//
// Main thread only.
#include <cstdint>
#include <vector>

#include "animation/SpriteNodeSet.h"
#include "core/Color.h"
#include "core/Curve.h"
#include "core/Matrix.h"

class VisualEffectResource;
class TextureResource;

class QuadFrame
{
public:
    static constexpr int32_t kMaxVersion = 4;

    // False only when the reader ran out; a frame of an unknown version
    // keeps its defaults.
    bool Read(BinaryReader& reader, ResourceRequester* requester);
    // A texture, and Ready.
    bool IsReady() const;

    TextureResource* GetTexture() const { return m_texture; }
    const Matrix& GetPlacement() const { return m_placement; }
    int32_t GetLayer() const { return m_layer; }
    int32_t GetFlip() const { return m_flip; }

private:
    TextureResource* m_texture = nullptr;
    Matrix m_placement;
    int32_t m_layer = 3;
    int32_t m_flip = 0;
};

class Quad : public SpriteNode
{
public:
    bool Emit(QuadBatch& batch, SpawnedEffectRegistry& registry, const Matrix& world,
              const Color& color, const Color& secondColor, float vertexValue, float time) override;
    bool Read(BinaryReader& reader, ResourceRequester* requester) override;
    // Every frame's texture is present and Ready (a failed texture keeps the
    // sprite from ever becoming ready).
    bool IsReady() override;

    const std::vector<QuadFrame>& GetFrames() const { return m_frames; }

private:
    std::vector<QuadFrame> m_frames;
    IntCurve m_frameIndex;
};

class SpritePolygon : public SpriteNode
{
public:
    struct Vertex
    {
        Vector2 position;
        Color color;
    };

    bool Emit(QuadBatch& batch, SpawnedEffectRegistry& registry, const Matrix& world,
              const Color& color, const Color& secondColor, float vertexValue, float time) override;
    bool Read(BinaryReader& reader, ResourceRequester* requester) override;

    const std::vector<Vertex>& GetVertices() const { return m_vertices; }

private:
    std::vector<Vertex> m_vertices;
    std::vector<uint16_t> m_triangles; // three per triangle
};

class VisFXNode : public SpriteNode
{
public:
    static constexpr int32_t kOneOffVersion = 2;

    bool Emit(QuadBatch& batch, SpawnedEffectRegistry& registry, const Matrix& world,
              const Color& color, const Color& secondColor, float vertexValue, float time) override;
    bool Read(BinaryReader& reader, ResourceRequester* requester) override;

    bool IsOneOff() const { return m_oneOff; }
    VisualEffectResource* GetEffect() const { return m_effect; }

private:
    VisualEffectResource* m_effect = nullptr;
    bool m_oneOff = false;
    BoolCurve m_active;
    FloatCurve m_value;
};

class SoundNode : public SpriteNode
{
public:
    bool Emit(QuadBatch& batch, SpawnedEffectRegistry& registry, const Matrix& world,
              const Color& color, const Color& secondColor, float vertexValue, float time) override;
    bool Read(BinaryReader& reader, ResourceRequester* requester) override;

    uint32_t GetEventHash() const { return m_eventHash; }

private:
    uint32_t m_eventHash = 0;
    bool m_oneOff = false;
    BoolCurve m_active;
    FloatCurve m_value;
};

class CameraShakeNode : public SpriteNode
{
public:
    bool Emit(QuadBatch& batch, SpawnedEffectRegistry& registry, const Matrix& world,
              const Color& color, const Color& secondColor, float vertexValue, float time) override;
    bool Read(BinaryReader& reader, ResourceRequester* requester) override;

private:
    bool m_oneOff = false;
    BoolCurve m_active;
    FloatCurve m_strength;
    float m_radius = 15.0f;
};
