#pragma once
// The node kinds of a puppet: their own fields (read after the common node
// fields, each block starting with its kind version byte w) and what each
// does per frame through the three operations of PuppetNode:
//  - structural kinds (root, bone, skin selector, folder, content filter)
//    act only through posing;
//  - drawn kinds (image, arc, text) add quads to the quad batch;
//  - emitters (camera shake, sound, visual effect, light, chromatic
//    aberration, vignette and colour-grading overrides) post their spawned
//    thing to the instance's registry, keyed by their node id, so the
//    registry keeps one spawned thing per node and instance.
//
// Drawn kinds multiply the state colour by the puppet colour and draw nothing
// when the result's alpha is not above 0; images and texts blend the
// instance's overlay colour into the state's add colour by the overlay's
// alpha. Resources (textures, fonts, effects) are asked of the resource
// manager while the node is read; a node whose resource is absent or failed
// counts as ready and simply never draws or spawns.
//
// Main thread only.
#include <cstdint>
#include <string>

#include "animation/PuppetNode.h"

class FontResource;
class TextureResource;
class VisualEffectResource;

class PuppetNodeRoot : public PuppetNode
{
public:
    PuppetNodeRoot() : PuppetNode(kPuppetNodeRoot, kPuppetKindUniformScale | kPuppetKindStructural)
    {
    }
};

class PuppetNodeFolder : public PuppetNode
{
public:
    PuppetNodeFolder()
        : PuppetNode(kPuppetNodeFolder, kPuppetKindUniformScale | kPuppetKindStructural)
    {
    }
};

// w >= 2: float length; w >= 3: float mass; w >= 4: float damping.
class PuppetNodeBone : public PuppetNode
{
public:
    PuppetNodeBone() : PuppetNode(kPuppetNodeBone, kPuppetKindUniformScale | kPuppetKindStructural)
    {
    }
    bool Read(BinaryReader& reader, EngineModules& modules) override;

    float GetLength() const { return m_length; }
    float GetMass() const { return m_mass; }
    float GetDamping() const { return m_damping; }
    void SetLength(float length) { m_length = length; }
    void SetMass(float mass) { m_mass = mass; }
    void SetDamping(float damping) { m_damping = damping; }

private:
    float m_length = 1.0f;
    float m_mass = 1.0f;
    float m_damping = 0.0f;
};

// w >= 2: texture path, uint8 flip, uint8 blend mode, float depth;
// w >= 3: float height, float aspect. The quad is height x aspect wide and
// height high, centred on the node at its depth, mirrored by the flip
// (1 x, 2 y, 3 both).
class PuppetNodeImage : public PuppetNode
{
public:
    PuppetNodeImage() : PuppetNode(kPuppetNodeImage, kPuppetKindDrawn | kPuppetKindActs) {}
    bool Read(BinaryReader& reader, EngineModules& modules) override;
    bool IsReady() override;
    void Draw(QuadBatch& batch, const Matrix& world, NodePoseInfo& state, const Color& puppetColor,
              const Color& overlayColor, float vertexValue) override;

    TextureResource* GetTexture() const { return m_texture; }
    int32_t GetBlendMode() const { return m_blendMode; }
    // Maps the unit square of the texture's mesh into the node's space.
    const Matrix& GetQuadMatrix() const { return m_quadMatrix; }

private:
    TextureResource* m_texture = nullptr;
    int32_t m_flip = 0;
    int32_t m_blendMode = 0;
    float m_depth = 0.0f;
    float m_height = 1.0f;
    float m_aspect = 1.0f;
    Matrix m_quadMatrix;
};

// A ring sector of textured quads: the value sweeps it (1 a full circle),
// from +y towards +x. Fields: texture path, uint8 flip, uint8 blend mode,
// float depth, inner and outer radius, int32 texture repeats, int32 segments.
class PuppetNodeArc : public PuppetNode
{
public:
    // More segments than this are drawn as this many: the count comes from
    // the file and every segment is a quad every frame.
    static constexpr int32_t kMaxSegments = 1024;

    PuppetNodeArc() : PuppetNode(kPuppetNodeArc, kPuppetKindDrawn | kPuppetKindActs) {}
    bool Read(BinaryReader& reader, EngineModules& modules) override;
    bool IsReady() override;
    void Draw(QuadBatch& batch, const Matrix& world, NodePoseInfo& state, const Color& puppetColor,
              const Color& overlayColor, float vertexValue) override;

    // The texture coordinates of the four corners, set from the flip.
    const Vector2* GetCorners() const { return m_corners; }
    int32_t GetSegments() const { return m_segments; }

private:
    TextureResource* m_texture = nullptr;
    int32_t m_flip = 0;
    int32_t m_blendMode = 0;
    float m_depth = 0.0f;
    float m_innerRadius = 0.5f;
    float m_outerRadius = 1.0f;
    int32_t m_textureRepeats = 0;
    int32_t m_segments = 32;
    Vector2 m_corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
};

// A localised text in a box centred on the node. Fields: int32 font slot
// (clamped to 1-4), float size, box width and height, int32 horizontal and
// vertical alignment, int32 text id. The font and the string are those of
// the language active when the puppet is read.
class PuppetNodeText : public PuppetNode
{
public:
    PuppetNodeText() : PuppetNode(kPuppetNodeText, kPuppetKindDrawn | kPuppetKindActs) {}
    bool Read(BinaryReader& reader, EngineModules& modules) override;
    bool IsReady() override;
    void Draw(QuadBatch& batch, const Matrix& world, NodePoseInfo& state, const Color& puppetColor,
              const Color& overlayColor, float vertexValue) override;

    int32_t GetFontSlot() const { return m_fontSlot; }
    FontResource* GetFont() const { return m_font; }
    const std::string& GetText() const { return m_text; }
    const Matrix& GetTextMatrix() const { return m_textMatrix; }

private:
    int32_t m_fontSlot = 1;
    FontResource* m_font = nullptr;
    float m_size = 0.1f;
    float m_boxWidth = 1.0f;
    float m_boxHeight = 0.25f;
    int32_t m_horizontalAlignment = 0;
    int32_t m_verticalAlignment = 0;
    int32_t m_textId = 0;
    std::string m_text;
    Matrix m_textMatrix;
};

// The subtree shows only when the instance chose this skin for the selector.
// Fields: selector name, skin name (both kept as name hashes).
class PuppetNodeSkinSelector : public PuppetNode
{
public:
    PuppetNodeSkinSelector()
        : PuppetNode(kPuppetNodeSkinSelector, kPuppetKindUniformScale | kPuppetKindStructural)
    {
    }
    bool Read(BinaryReader& reader, EngineModules& modules) override;

    uint32_t GetSelectorHash() const { return m_selectorHash; }
    uint32_t GetSkinHash() const { return m_skinHash; }
    void SetSkin(uint32_t selectorHash, uint32_t skinHash)
    {
        m_selectorHash = selectorHash;
        m_skinHash = skinHash;
    }

private:
    uint32_t m_selectorHash = 0;
    uint32_t m_skinHash = 0;
};

// The subtree shows only when the content level shares a bit with the mask.
// Field: uint32 content mask.
class PuppetNodeContentFilter : public PuppetNode
{
public:
    PuppetNodeContentFilter()
        : PuppetNode(kPuppetNodeContentFilter, kPuppetKindUniformScale | kPuppetKindStructural)
    {
    }
    bool Read(BinaryReader& reader, EngineModules& modules) override;

    uint32_t GetContentMask() const { return m_contentMask; }
    void SetContentMask(uint32_t mask) { m_contentMask = mask; }

private:
    uint32_t m_contentMask = 1;
};

// The camera shake and chromatic aberration: a source of a strength (the
// value) that fades out to a radius around the node. Fields: bool one-off,
// float radius.
class PuppetNodeRadiusSource : public PuppetNode
{
public:
    explicit PuppetNodeRadiusSource(int32_t typeId) : PuppetNode(typeId, kPuppetKindActs) {}
    bool Read(BinaryReader& reader, EngineModules& modules) override;

protected:
    bool m_oneOff = true;
    float m_radius = 15.0f;
};

class PuppetNodeCameraShake : public PuppetNodeRadiusSource
{
public:
    PuppetNodeCameraShake() : PuppetNodeRadiusSource(kPuppetNodeCameraShake) {}
    void Emit(SpawnedEffectRegistry& registry, const Matrix& world, NodePoseInfo& state) override;
};

class PuppetNodeChromaticAberration : public PuppetNodeRadiusSource
{
public:
    PuppetNodeChromaticAberration() : PuppetNodeRadiusSource(kPuppetNodeChromaticAberration) {}
    void Emit(SpawnedEffectRegistry& registry, const Matrix& world, NodePoseInfo& state) override;
};

// Fields: bool one-off, sound event name (kept as its case-insensitive
// hash). The value is the event's "strength".
class PuppetNodeSound : public PuppetNode
{
public:
    PuppetNodeSound() : PuppetNode(kPuppetNodeSound, kPuppetKindActs) {}
    bool Read(BinaryReader& reader, EngineModules& modules) override;
    void Emit(SpawnedEffectRegistry& registry, const Matrix& world, NodePoseInfo& state) override;

    uint32_t GetEventHash() const { return m_eventHash; }

private:
    bool m_oneOff = true;
    uint32_t m_eventHash = 0;
};

// Fields: bool one-off, effect path; w >= 2: float depth. The effect runs
// from the node towards a point 10 units along its x axis; the value is the
// effect parameter.
class PuppetNodeVisFX : public PuppetNode
{
public:
    PuppetNodeVisFX() : PuppetNode(kPuppetNodeVisFX, kPuppetKindActs) {}
    bool Read(BinaryReader& reader, EngineModules& modules) override;
    bool IsReady() override;
    void Emit(SpawnedEffectRegistry& registry, const Matrix& world, NodePoseInfo& state) override;

    VisualEffectResource* GetEffect() const { return m_effect; }

private:
    bool m_oneOff = true;
    VisualEffectResource* m_effect = nullptr;
    float m_depth = 0.0f;
};

// Field: int32 light kind; only kind 0 (omni) emits. The colour, value and
// the two light parameters of the state go to the light.
class PuppetNodeLight : public PuppetNode
{
public:
    PuppetNodeLight() : PuppetNode(kPuppetNodeLight, kPuppetKindActs) {}
    bool Read(BinaryReader& reader, EngineModules& modules) override;
    void Emit(SpawnedEffectRegistry& registry, const Matrix& world, NodePoseInfo& state) override;

private:
    int32_t m_lightKind = 0;
};

// Fields: float radius, softness, opacity (given at spawn only). The value
// is the override's weight.
class PuppetNodeVignetteOverride : public PuppetNode
{
public:
    PuppetNodeVignetteOverride() : PuppetNode(kPuppetNodeVignetteOverride, kPuppetKindActs) {}
    bool Read(BinaryReader& reader, EngineModules& modules) override;
    void Emit(SpawnedEffectRegistry& registry, const Matrix& world, NodePoseInfo& state) override;

private:
    float m_radius = 0.7f;
    float m_softness = 0.4f;
    float m_opacity = 0.4f;
};

// Field: colour-grading table path (kept as its filename id). The value is
// the override's weight.
class PuppetNodeColorGradingOverride : public PuppetNode
{
public:
    PuppetNodeColorGradingOverride() : PuppetNode(kPuppetNodeColorGradingOverride, kPuppetKindActs)
    {
    }
    bool Read(BinaryReader& reader, EngineModules& modules) override;
    void Emit(SpawnedEffectRegistry& registry, const Matrix& world, NodePoseInfo& state) override;

    uint32_t GetTableId() const { return m_tableId; }

private:
    uint32_t m_tableId = 0;
};
