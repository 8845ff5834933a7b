/*
 * Writes a background as one run of fields whose presence depends on the version bytes. The file
 * builder appends each layer's bytes as the layer builder returns them, and a layer in turn embeds
 * a whole scene tree. Fields have no tags or lengths around them, so their order is the format.
 */
#include "formats/BackgroundWriter.h"

#include "formats/ByteBuilder.h"
#include "formats/SceneElementWriter.h"

namespace formats
{

std::vector<uint8_t> BuildBackgroundLayer(const BackgroundLayerRecord& record)
{
    ByteBuilder out;
    out.U8(record.version);
    // Any other version ends the layer after this single byte, while the file builder carries on
    // with the next layer.
    if (record.version != 5)
    {
        return out.Get();
    }
    out.String(record.name);
    for (const float value : record.transform.m)
    {
        out.F32(value);
    }
    out.F32(record.parallax.x).F32(record.parallax.y).F32(record.parallax.z);
    out.U8(record.flagsSwitch).U32(record.tint);
    if (record.scene.empty())
    {
        // The tree cannot be left out, since the group byte follows it directly.
        out.Bytes(BuildSceneTree(SceneRecord(SceneKind::Folder, BuildSceneFolderBody({}))));
    }
    else
    {
        out.Bytes(record.scene);
    }
    out.U8(record.group);
    return out.Get();
}

std::vector<uint8_t> BuildBackgroundFile(const BackgroundRecord& record)
{
    ByteBuilder out;
    out.I32(record.base).U8(record.version);
    // Versions 14 to 16 share the fields below. Version 15 has neither the fade factors nor the
    // trailing strings.
    if (record.version < 14 || record.version > 16)
    {
        return out.Get();
    }
    // A set layerCount changes only this number; all layers in the record are still written.
    out.I32(record.layerCount.value_or(static_cast<int32_t>(record.layers.size())));
    for (const BackgroundLayerRecord& layer : record.layers)
    {
        out.Bytes(BuildBackgroundLayer(layer));
    }
    out.String(record.lightingSetup).I32(record.floorPlaneKind).F32(record.waterHeight);
    out.U32(record.waterFadeColor).String(record.waterTexture).String(record.foamTexture);
    out.F32(record.waveXAmplitude).F32(record.waveZAmplitude).F32(record.waveSpeed);
    out.F32(record.waveLength).F32(record.wavePhaseShift).F32(record.waveFoamPhaseShift);
    out.F32(record.waveFoamMixAmount);
    // Sits in the middle of the water fields, so every later field moves by four bytes in version
    // 16. The lava factor below adds four more.
    if (record.version == 16)
    {
        out.F32(record.waveMovementFadeFactor);
    }
    out.F32(record.waterExtent).F32(record.waterFadeStartDistance);
    out.String(record.lavaTexture).F32(record.lavaHeight).F32(record.lavaExtent);
    out.F32(record.lavaFadeStartDistance).U32(record.lavaFadeColor);
    if (record.version == 16)
    {
        out.F32(record.lavaMovementFadeFactor);
    }
    out.String(record.lavaNoiseTexture).F32(record.lavaNoiseScale).F32(record.lavaNoiseSpeed);
    out.F32(record.blurValueA).F32(record.blurValueB);
    if (record.version == 14)
    {
        for (const std::string& text : record.trailing)
        {
            out.String(text);
        }
    }
    return out.Get();
}

} // namespace formats
