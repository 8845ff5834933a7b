/*
 * Loads background templates: a list of layers with their scene trees, then a lighting setup and
 * the water, lava and blur values. The fields carry no tags, so they have to be read in exactly
 * the stored order, with branches on the version. When a layer is refused or its tree stops,
 * loading ends there and the fields after the list keep their initial values.
 */
#include "game/levels/BackgroundTemplate.h"

#include <algorithm>

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "core/MathsIO.h"
#include "game/procedural/RecordReadState.h"
#include "game/simulation/LightingSetup.h"
#include "render/commands/RenderBuffer.h"

namespace
{

constexpr float kDegreesToRadians = kPi / 180.0f;
// Version, name length, transform, parallax, flags switch, tint, tree
// version and group: what every layer record holds at the least.
constexpr int64_t kMinLayerRecordBytes = 1 + 1 + 64 + 12 + 1 + 4 + 1 + 1;

std::unique_ptr<GameTemplate> CreateBackgroundTemplate()
{
    return std::make_unique<BackgroundTemplate>();
}

} // namespace

BackgroundLayerTemplate::ReadResult
BackgroundLayerTemplate::Read(BinaryReader& reader, ITemplateLoader& loader, RecordReadState& state)
{
    const int32_t version = reader.ReadByte();
    if (version != kVersion)
    {
        state.Stop("background layer record version", version);
        return ReadResult::Refused;
    }
    reader.ReadString();
    transform = ReadMatrix(reader);
    parallax = ReadVector3(reader);
    flagsSwitch = reader.ReadByte() > 0;
    tint = ReadColor(reader);
    // The group byte comes after the tree, so a tree that stops leaves `group` at its initial
    // value.
    if (!scene.Read(reader, loader, state))
    {
        return ReadResult::Stopped;
    }
    group = reader.ReadByte();
    return ReadResult::Complete;
}

BackgroundTemplate::BackgroundTemplate() = default;
BackgroundTemplate::~BackgroundTemplate() = default;

void BackgroundTemplate::CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                                         ITemplateLoader* loader) const
{
    // All four textures are pushed whatever the floor plane kind is.
    for (const uint32_t texture : {waterTexture, foamTexture, lavaTexture, lavaNoiseTexture})
    {
        buffer.PushPreloadResourceMessage(batch, texture, PreloadResourceType::Texture);
    }
    for (const auto& layer : m_layers)
    {
        layer->scene.Preload(batch, buffer, loader);
    }
}

void BackgroundTemplate::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    GameTemplate::Load(reader, loader);
    const int32_t version = reader.ReadByte();
    // Outside the range, the template keeps only what the base Load read and has no layers.
    if (version < kMinVersion || version > kMaxVersion)
    {
        return;
    }
    RecordReadState state(GetFileName());
    // A count of 0 or less is no layers, as in the other readers.
    const int32_t count = std::max(reader.ReadInt32(), 0);
    // A record takes at least 85 bytes, so 3 layers need 255; a count too large for the bytes left
    // is turned down before any layer is created.
    if (!reader.CountFits(count, kMinLayerRecordBytes))
    {
        Log(kLogAlways, kLogGame, "%s: %d background layers do not fit in the %lld bytes left",
            GetFileName(), count, static_cast<long long>(reader.BytesLeft()));
        reader.MarkFailed();
        return;
    }
    for (int32_t i = 0; i < count && !reader.Failed(); ++i)
    {
        auto layer = std::make_unique<BackgroundLayerTemplate>();
        const BackgroundLayerTemplate::ReadResult result = layer->Read(reader, loader, state);
        // A stopped layer is kept, since its transform, parallax and tint were read before the
        // tree; a refused one got no further than its version byte.
        if (result != BackgroundLayerTemplate::ReadResult::Refused)
        {
            m_layers.push_back(std::move(layer));
        }
        if (result != BackgroundLayerTemplate::ReadResult::Complete)
        {
            // Whatever follows would be read from inside the refused record.
            return;
        }
    }

    uint32_t lightingId = 0;
    ReadFilenameId(lightingId, reader);
    // The cast gives null for a template of another type.
    lightingSetup = dynamic_cast<const LightingSetupTemplate*>(
        loader.GetTemplate(TemplateType::LightingSetup, lightingId));
    // Any value is stored; Background creates a plane only for the water and lava kinds.
    floorPlaneKind = reader.ReadInt32();
    waterHeight = reader.ReadSingle();
    waterFadeColor = ReadColor(reader);
    ReadFilenameId(waterTexture, reader);
    ReadFilenameId(foamTexture, reader);
    waveXAmplitude = reader.ReadSingle();
    waveZAmplitude = reader.ReadSingle();
    waveSpeed = reader.ReadSingle();
    waveLength = reader.ReadSingle();
    // Phase shifts are degrees in the file and radians in memory: 90 becomes about 1.571.
    wavePhaseShift = reader.ReadSingle() * kDegreesToRadians;
    waveFoamPhaseShift = reader.ReadSingle() * kDegreesToRadians;
    waveFoamMixAmount = reader.ReadSingle();
    // Only version 16 holds this field and its lava counterpart below; reading it for another
    // version would shift every field after it.
    if (version == 16)
    {
        waveMovementFadeFactor = reader.ReadSingle();
    }
    waterExtent = reader.ReadSingle();
    waterFadeStartDistance = reader.ReadSingle();
    ReadFilenameId(lavaTexture, reader);
    lavaHeight = reader.ReadSingle();
    lavaExtent = reader.ReadSingle();
    lavaFadeStartDistance = reader.ReadSingle();
    lavaFadeColor = ReadColor(reader);
    if (version == 16)
    {
        lavaMovementFadeFactor = reader.ReadSingle();
    }
    ReadFilenameId(lavaNoiseTexture, reader);
    lavaNoiseScale = reader.ReadSingle();
    lavaNoiseSpeed = reader.ReadSingle();
    blurValueA = reader.ReadSingle();
    blurValueB = reader.ReadSingle();
    // Version 14 ends with three strings whose contents are dropped; reading them moves the reader
    // past them.
    if (version == 14)
    {
        for (int32_t i = 0; i < 3; ++i)
        {
            reader.ReadString();
        }
    }
}

void RegisterBackgroundTemplateKind()
{
    // Registers a function that makes an empty template, which Load then has to fill.
    RegisterGameTemplateKind(TemplateType::Background, &CreateBackgroundTemplate);
}
