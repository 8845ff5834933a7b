#pragma once
// Builds ".background" files, field by field, apart from the engine's
// reader: the base int32, the version byte, the layer count and layer
// records, the lighting setup's path, then the floor plane fields in the
// file's order. Version 16 writes the two movement fade factors, version 14
// ends with three strings; another version writes nothing after the version
// byte, as such a file is read.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Matrix.h"
#include "core/Vector.h"

namespace formats
{

struct BackgroundLayerRecord
{
    uint8_t version = 5;
    std::string name = "Layer";
    Matrix transform;
    Vector3 parallax;
    uint8_t flagsSwitch = 1;
    uint32_t tint = 0;
    // The scene tree's bytes (BuildSceneTree); empty writes a tree of one
    // empty folder.
    std::vector<uint8_t> scene;
    uint8_t group = 0;
};
std::vector<uint8_t> BuildBackgroundLayer(const BackgroundLayerRecord& record);

struct BackgroundRecord
{
    int32_t base = 0;
    uint8_t version = 16;
    std::vector<BackgroundLayerRecord> layers;
    // Written instead of the number of layers.
    std::optional<int32_t> layerCount;
    std::string lightingSetup;
    int32_t floorPlaneKind = 0;
    float waterHeight = -1.0f;
    uint32_t waterFadeColor = 0xFF204060;
    std::string waterTexture = "DATA:Textures\\Water.png";
    std::string foamTexture = "DATA:Textures\\Foam.png";
    float waveXAmplitude = 0.1f;
    float waveZAmplitude = 0.2f;
    float waveSpeed = 1.5f;
    float waveLength = 4.0f;
    // Degrees, as files store them.
    float wavePhaseShift = 90.0f;
    float waveFoamPhaseShift = 45.0f;
    float waveFoamMixAmount = 0.5f;
    float waveMovementFadeFactor = 0.75f;
    float waterExtent = 12.0f;
    float waterFadeStartDistance = 6.0f;
    std::string lavaTexture = "DATA:Textures\\Lava.png";
    float lavaHeight = -1.5f;
    float lavaExtent = 12.0f;
    float lavaFadeStartDistance = 5.0f;
    uint32_t lavaFadeColor = 0xFF802010;
    float lavaMovementFadeFactor = 0.5f;
    std::string lavaNoiseTexture = "DATA:Textures\\LavaNoise.png";
    float lavaNoiseScale = 2.0f;
    float lavaNoiseSpeed = 0.25f;
    float blurValueA = 0.4f;
    float blurValueB = 0.6f;
    std::array<std::string, 3> trailing{"a", "b", "c"};
};
std::vector<uint8_t> BuildBackgroundFile(const BackgroundRecord& record);

} // namespace formats
