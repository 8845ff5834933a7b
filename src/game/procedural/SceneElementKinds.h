#pragma once
// The nine content kinds of scene element trees. Each reads its body (a
// version byte first; a version it does not accept reads nothing more and
// keeps the defaults), adds its visual to the result when spawned, and
// preloads what it uses. Most place themselves with the world transform: the
// placement transform times the spawn context's matrix.
//
// Random draws, from the context's generator, happen in the order each Spawn
// or CollectEntities lists; the order is part of what keeps peers alike.
#include <cstdint>
#include <vector>

#include "core/Color.h"
#include "core/Matrix.h"
#include "game/objects/SkinSelection.h"
#include "game/objects/WeightedTemplates.h"
#include "game/procedural/SceneElement.h"

class ProceduralTemplate;

// A puppet with a drawn colour, start time and speed and drawn skins,
// mirrored about its origin by the flip mode (1 x, 2 y, 3 both). Version 5.
// Spawns nothing while the puppet is 0; never spawns its children.
class SceneElementPuppet : public SceneElement
{
public:
    void Spawn(SceneSpawnContext& context, IProceduralResult& result) const override;
    void CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                         ITemplateLoader* extra) const override;
    int32_t GetKind() const override { return SceneElementType::Puppet; }
    void Load(BinaryReader& reader, ITemplateLoader& loader, RecordReadState& state) override;

    uint32_t puppet = 0;
    uint32_t animation = 0;
    // Set: the puppet follows the result object's common clock.
    bool sharedClock = false;
    float speedMin = 1.0f;
    float speedMax = 1.0f;
    float timeMin = 0.0f;
    float timeMax = 0.0f;
    Color colorA{1.0f, 1.0f, 1.0f, 1.0f};
    Color colorB{1.0f, 1.0f, 1.0f, 1.0f};
    float vertexValue = 1.0f;
    int32_t flipMode = 0;
    std::vector<RandomSkinSelection> skinSelections;
};

// A grid of columns x rows images of (aspect x size x width scale) by size,
// mirrored in place by the flip mode. Version 6. A grid with fewer than one
// column or row places nothing; one of more than kMaxImages images is
// refused when read (the body keeps its defaults, so nothing is placed).
class SceneElementImage : public SceneElement
{
public:
    static constexpr int64_t kMaxImages = 4096;

    void Spawn(SceneSpawnContext& context, IProceduralResult& result) const override;
    void CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                         ITemplateLoader* extra) const override;
    int32_t GetKind() const override { return SceneElementType::Image; }
    void Load(BinaryReader& reader, ITemplateLoader& loader, RecordReadState& state) override;

    uint32_t texture = 0;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float vertexValue = 1.0f;
    float size = 1.0f;
    float widthScale = 1.0f;
    int32_t blendMode = 0;
    int32_t columns = 1;
    int32_t rows = 1;
    float aspect = 1.0f;
    int32_t flipMode = 0;
};

// Versions 0 to 2: the model; version 2 also its spawn flags.
class SceneElementModel : public SceneElement
{
public:
    void Spawn(SceneSpawnContext& context, IProceduralResult& result) const override;
    void CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                         ITemplateLoader* extra) const override;
    int32_t GetKind() const override { return SceneElementType::Model; }
    void Load(BinaryReader& reader, ITemplateLoader& loader, RecordReadState& state) override;

    uint32_t model = 0;
    int32_t spawnFlags = 6;
};

// Versions 0 and 1: the effect. Its kind reads 4, as the sound's does.
class SceneElementVisFX : public SceneElement
{
public:
    void Spawn(SceneSpawnContext& context, IProceduralResult& result) const override;
    void CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                         ITemplateLoader* extra) const override;
    int32_t GetKind() const override { return 4; }
    void Load(BinaryReader& reader, ITemplateLoader& loader, RecordReadState& state) override;

    uint32_t effect = 0;
};

// Versions 0 and 1: the event path, kept as its case-insensitive hash.
class SceneElementSound : public SceneElement
{
public:
    void Spawn(SceneSpawnContext& context, IProceduralResult& result) const override;
    void CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                         ITemplateLoader* extra) const override;
    int32_t GetKind() const override { return SceneElementType::Sound; }
    void Load(BinaryReader& reader, ITemplateLoader& loader, RecordReadState& state) override;

    uint32_t cue = 0;
};

// An omni light, always added. Version 2: colour, first and second value.
class SceneElementLight : public SceneElement
{
public:
    void Spawn(SceneSpawnContext& context, IProceduralResult& result) const override;
    int32_t GetKind() const override { return SceneElementType::Light; }
    void Load(BinaryReader& reader, ITemplateLoader& loader, RecordReadState& state) override;

    Color color;
    float firstValue = 0.0f;
    float secondValue = 0.0f;
};

// A run of a procedural template along 33 points of a spline from the
// element's frame to its end offset, with a copy of the context's generator
// (which does not advance). Version 3: the template's path, the end position
// and the end rotation in degrees (y as yaw, x as pitch, z as roll).
class SceneElementProcedural : public SceneElement
{
public:
    static constexpr int32_t kPathPoints = 33;

    void Spawn(SceneSpawnContext& context, IProceduralResult& result) const override;
    void CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                         ITemplateLoader* extra) const override;
    int32_t GetKind() const override { return SceneElementType::Procedural; }
    void Load(BinaryReader& reader, ITemplateLoader& loader, RecordReadState& state) override;

    const ProceduralTemplate* proceduralTemplate = nullptr;
    Matrix endOffset;
};

// One entity drawn from weighted candidates (one draw). Only the host places
// a replicated one. Versions 0 and 1: an int32 count (checked against the
// bytes left), then the candidates; the weights are divided by their sum
// (at least 0.001). Spawns its children, never collects from them.
class SceneElementEntity : public SceneElement
{
public:
    void CollectEntities(SceneSpawnContext& context,
                         std::vector<EntityPlacement>& placements) const override;
    int32_t GetKind() const override { return SceneElementType::Entity; }
    void Load(BinaryReader& reader, ITemplateLoader& loader, RecordReadState& state) override;

    std::vector<WeightedEntityTemplate> candidates;
};

// A fading beam of light as a custom model of six vertices, its texture
// window placed at random. Versions 2 to 4: width, (version 2: a dropped
// float), length, fade, colour, texture window, (version 4: change period).
// Its kind reads 2, as the model's does.
class SceneElementLightShaft : public SceneElement
{
public:
    static constexpr const char* kShader = "DATA:Shaders\\LightShaft.shader";
    static constexpr const char* kTexture = "DATA:Textures\\VisFX\\Lightshafts.png";

    void Spawn(SceneSpawnContext& context, IProceduralResult& result) const override;
    void CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                         ITemplateLoader* extra) const override;
    int32_t GetKind() const override { return 2; }
    void Load(BinaryReader& reader, ITemplateLoader& loader, RecordReadState& state) override;

    float width = 1.0f;
    float length = 5.0f;
    float fade = 0.2f;
    Color color{1.0f, 1.0f, 1.0f, 0.5f};
    float textureWindow = 0.4f;
    float changePeriod = 60.0f;
};
