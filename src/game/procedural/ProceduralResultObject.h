#pragma once
// Where procedural runs and scene element trees put what they place, and the
// object that turns it into render objects.
//
// IProceduralResult is the sink: images and textured quads, puppets, models,
// custom models, lights, visual effects and sound cues, each with its own
// transform. ProceduralResultObject is its one implementation. Flat images
// are gathered into draw buffers, one per column of a fixed width along X
// and per draw layer, and each non-empty draw buffer becomes one render
// object when the block is built; everything else becomes a render object as
// it is added. The owner (a chunk, a background layer, the level itself)
// moves the whole block with one transform and removes it as a whole.
//
// Life cycle: construct, SetTransform, Spawn, add items, Build; then Update
// once a frame; RemoveRenderObjects when the visuals go, after which the
// object may be spawned again. Items added outside Spawn ... Build are
// dropped. Main thread only.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/Color.h"
#include "core/Matrix.h"
#include "render/ObjectId.h"
#include "render/scene/DrawBuffer.h"

class CustomModelData;
class RenderBuffer;
class Rng;
struct RandomSkinSelection;

// A puppet's skin choice: selector name hash, skin name hash.
using SkinChoice = std::pair<uint32_t, uint32_t>;

// Draws the skin choices of a puppet from the generator, in list order: a
// selection without skins draws nothing; one whose chance is below 1 draws a
// float and applies only when that is at most the chance; one that applies
// draws the skin's index.
void DrawSkinChoices(const std::vector<RandomSkinSelection>& selections, Rng& rng,
                     std::vector<SkinChoice>& choices);

// Ids are filename ids of resources (a sound's is its event's name hash).
// Transforms are the items' own frames, before the owner's block transform.
// Layer picks one of three draw layers (0-2).
class IProceduralResult
{
public:
    virtual ~IProceduralResult() = default;

    virtual void AddTexture(uint32_t texture, const Matrix& transform, float width, float height,
                            int32_t blendMode, const Color& color, const Color& tint,
                            float vertexValue, Matrix textureMatrix, int32_t layer) = 0;
    // The quad spans [0, width] x [0, height] in the transform's X-Y plane;
    // cutLines may be null.
    virtual void AddImage(uint32_t texture, const Matrix& transform, float width, float height,
                          int32_t blendMode, const Color& color, const Color& tint,
                          float vertexValue, const std::vector<CutLine>* cutLines,
                          int32_t layer) = 0;
    virtual void AddPuppet(uint32_t puppet, const Matrix& transform, uint32_t animation,
                           float speed, float startTime, const Color& color, const Color& tint,
                           float vertexValue, bool sharedClock,
                           const std::vector<SkinChoice>& skins, int32_t layer) = 0;
    virtual void AddVisFX(uint32_t effect, const Matrix& transform) = 0;
    virtual void AddSound(uint32_t cue, const Matrix& transform) = 0;
    virtual void AddLight(const Matrix& transform, float firstValue, float secondValue,
                          const Color& color) = 0;
    virtual void AddModel(uint32_t model, const Matrix& transform, int32_t spawnFlags,
                          int32_t layer) = 0;
    virtual void AddCustomModel(const CustomModelData& data, const Matrix& transform,
                                int32_t spawnFlags, int32_t layer) = 0;
};

class ProceduralResultObject final : public IProceduralResult
{
public:
    static constexpr int32_t kLayerCount = 3;
    // More columns than any level is long; a span or width from data that
    // would ask for more gets this many.
    static constexpr int32_t kMaxColumns = 4096;

    // Columns of `columnWidth` from `origin` to `end`: trunc((end - origin) /
    // columnWidth) + 1 of them, at least 1 and at most kMaxColumns. With
    // flagsMode 1 an item's layer flags follow its layer (1, 2 or 4 for
    // layers 0, 1, 2); any other value is the layer flags of every item.
    ProceduralResultObject(float origin, float end, float columnWidth, int32_t spawnFlags,
                           int32_t flagsMode);
    ~ProceduralResultObject() override;
    ProceduralResultObject(const ProceduralResultObject&) = delete;
    ProceduralResultObject& operator=(const ProceduralResultObject&) = delete;

    // Starts a block of items sent to that scene through that buffer, which
    // must live until Build.
    void Spawn(ObjectId scene, RenderBuffer& buffer);
    // Hands every non-empty draw buffer to the renderer and ends the block.
    void Build();
    // Moves the whole block; only a different matrix marks it for Update.
    void SetTransform(const Matrix& transform);
    // Sends the new placement of every object when the transform changed.
    void Update(ObjectId scene, RenderBuffer& buffer);
    // Removes every render object the block made.
    void RemoveRenderObjects(ObjectId scene, RenderBuffer& buffer);

    void AddTexture(uint32_t texture, const Matrix& transform, float width, float height,
                    int32_t blendMode, const Color& color, const Color& tint, float vertexValue,
                    Matrix textureMatrix, int32_t layer) override;
    void AddImage(uint32_t texture, const Matrix& transform, float width, float height,
                  int32_t blendMode, const Color& color, const Color& tint, float vertexValue,
                  const std::vector<CutLine>* cutLines, int32_t layer) override;
    void AddPuppet(uint32_t puppet, const Matrix& transform, uint32_t animation, float speed,
                   float startTime, const Color& color, const Color& tint, float vertexValue,
                   bool sharedClock, const std::vector<SkinChoice>& skins, int32_t layer) override;
    void AddVisFX(uint32_t effect, const Matrix& transform) override;
    void AddSound(uint32_t cue, const Matrix& transform) override;
    void AddLight(const Matrix& transform, float firstValue, float secondValue,
                  const Color& color) override;
    void AddModel(uint32_t model, const Matrix& transform, int32_t spawnFlags,
                  int32_t layer) override;
    void AddCustomModel(const CustomModelData& data, const Matrix& transform, int32_t spawnFlags,
                        int32_t layer) override;

    // The column an item whose own origin lies at x falls into.
    int32_t ColumnOf(float x) const;
    // The layer flags of an item of that layer (after clamping it to 0-2).
    uint32_t LayerFlags(int32_t layer) const;

    int32_t GetColumnCount() const { return m_columnCount; }
    const Matrix& GetTransform() const { return m_transform; }
    bool IsDirty() const { return m_dirty; }
    bool IsSpawning() const { return m_buffer != nullptr; }
    const std::vector<ObjectId>& GetDrawBufferIds() const { return m_drawBufferIds; }
    size_t GetPuppetCount() const { return m_puppets.size(); }
    const std::vector<ObjectId>& GetSharedClockPuppets() const { return m_sharedClockPuppets; }
    size_t GetModelCount() const { return m_models.size(); }
    size_t GetEffectCount() const { return m_effects.size(); }
    size_t GetSoundCount() const { return m_sounds.size(); }
    size_t GetLightCount() const { return m_lights.size(); }

private:
    struct PuppetRecord
    {
        ObjectId id;
        Matrix transform;
        Color color;
        // Sent again with every move, so that a tinted puppet keeps its tint.
        Color tint;
        float vertexValue = 0.0f;
    };
    struct LightRecord
    {
        ObjectId id;
        Matrix transform;
        Color color;
        float firstValue = 0.0f;
        float secondValue = 0.0f;
    };
    struct PlacedRecord
    {
        ObjectId id;
        Matrix transform;
    };

    // The draw buffer of the item's layer and column, made on first use.
    DrawBuffer& DrawBufferAt(int32_t layer, const Matrix& transform);
    void DropDrawLayers();

    ObjectId m_scene;
    RenderBuffer* m_buffer = nullptr;
    float m_origin;
    float m_span;
    float m_columnWidth;
    int32_t m_columnCount = 1;
    uint32_t m_spawnFlags;
    int32_t m_flagsMode;
    std::vector<PuppetRecord> m_puppets;
    std::vector<ObjectId> m_sharedClockPuppets;
    std::vector<LightRecord> m_lights;
    std::vector<PlacedRecord> m_effects;
    std::vector<PlacedRecord> m_sounds;
    std::vector<PlacedRecord> m_models;
    std::vector<ObjectId> m_drawBufferIds;
    // Per layer, one slot per column; an empty slot is an empty column.
    std::vector<std::unique_ptr<DrawBuffer>> m_drawLayers[kLayerCount];
    Matrix m_transform;
    bool m_dirty = false;
    float m_sharedTime = 1.0f;
};
