#pragma once
// A ".background" file (template type 5): the scenery behind and under a
// destination's playing field. It holds layers of scene element trees, each
// placed by its own transform and moved by its own parallax; the lighting
// setup the destination uses; the floor plane kind (1 water, 2 lava, else
// none) with the parameters of both plane kinds, always stored; and the two
// values of the background blur post effect.
//
// File: the base int32, a version byte (14 to 16; another leaves the
// template empty), an int32 layer count (checked against the bytes left),
// the layer records, the lighting setup's path, then the floor plane fields
// in the file's own order (version 16 adds the two movement fade factors,
// version 14 ends with three strings that are dropped). Phase shifts are
// stored in degrees and kept in radians.
//
// Layer record: version byte 5, a name (dropped), 16 floats of transform,
// 3 floats of parallax, a byte flags switch, an ARGB tint, the scene tree,
// a byte group. A layer record that is refused (another version, or a
// refused record inside its tree) ends the read of the file: the layers
// read before it are kept (a layer whose tree stopped keeps what it read),
// and nothing after it is read, floor plane fields included.
//
// Loaded once by the template loader and never changed. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "game/objects/GameTemplate.h"
#include "game/procedural/SceneElement.h"

class LightingSetupTemplate;
class RecordReadState;

struct FloorPlaneKind
{
    enum : int32_t
    {
        None = 0,
        Water = 1,
        Lava = 2,
    };
};

class BackgroundLayerTemplate
{
public:
    static constexpr int32_t kVersion = 5;

    enum class ReadResult
    {
        // The whole record was read.
        Complete,
        // Its version was refused: nothing of it was read.
        Refused,
        // A refused record inside its tree stopped the read; what came
        // before it was read, the group was not.
        Stopped,
    };
    ReadResult Read(BinaryReader& reader, ITemplateLoader& loader, RecordReadState& state);

    Matrix transform;
    // How far the layer follows the camera's look-at point (Background.h).
    Vector3 parallax;
    // Set: the layer's result object spawns with flags 6, else 1.
    bool flagsSwitch = true;
    SceneElementTree scene;
    Color tint;
    // Picks the flags mode of the layer's result object.
    int32_t group = 0;
};

class BackgroundTemplate : public GameTemplate
{
public:
    static constexpr int32_t kMinVersion = 14;
    static constexpr int32_t kMaxVersion = 16;

    BackgroundTemplate();
    ~BackgroundTemplate() override;

    int32_t GetType() const override { return TemplateType::Background; }
    // The water, foam, lava and lava noise textures (as textures, 0 skipped),
    // then every layer's scene, in order.
    void CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                         ITemplateLoader* loader) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    const std::vector<std::unique_ptr<BackgroundLayerTemplate>>& GetLayers() const
    {
        return m_layers;
    }

    // Null when the file names none (or names no lighting setup).
    const LightingSetupTemplate* lightingSetup = nullptr;
    int32_t floorPlaneKind = FloorPlaneKind::None;

    float waterHeight = 0.0f;
    Color waterFadeColor;
    uint32_t waterTexture = 0;
    uint32_t foamTexture = 0;
    float waveXAmplitude = 0.0f;
    float waveZAmplitude = 0.0f;
    float waveSpeed = 0.0f;
    float waveLength = 0.0f;
    // Radians.
    float wavePhaseShift = 0.0f;
    float waveFoamMixAmount = 0.0f;
    // Radians.
    float waveFoamPhaseShift = 0.0f;
    // The far edge of the water in depth: its rows run from y -8 to here.
    float waterExtent = 0.0f;
    float waterFadeStartDistance = 0.0f;
    float waveMovementFadeFactor = 1.0f;

    uint32_t lavaTexture = 0;
    uint32_t lavaNoiseTexture = 0;
    Color lavaFadeColor;
    float lavaHeight = 0.0f;
    float lavaExtent = 0.0f;
    float lavaFadeStartDistance = 0.0f;
    float lavaNoiseScale = 0.0f;
    float lavaNoiseSpeed = 0.0f;
    float lavaMovementFadeFactor = 1.0f;

    float blurValueA = 1.0f;
    float blurValueB = 1.0f;

private:
    std::vector<std::unique_ptr<BackgroundLayerTemplate>> m_layers;
};

// Template kind 5 with the template factory; called once at start-up.
void RegisterBackgroundTemplateKind();
