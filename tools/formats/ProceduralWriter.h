#pragma once
// Builds ".procedural" files and their element records, field by field,
// apart from the engine's readers. An element record is its int32 record
// version, int32 type id, the kind's body (built by the body builders
// below, or any bytes), int32 child count and the child records. Every body
// builder writes what a file of its version holds: a version the kind does
// not read writes the version alone.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Matrix.h"
#include "core/Vector.h"
#include "formats/SkinSelectionWriter.h"

namespace formats
{

// The type ids as files store them.
struct ProceduralKind
{
    enum : int32_t
    {
        Folder = 0,
        Repeat = 1,
        AlwaysAimUp = 2,
        OnlyAtStart = 3,
        OnlyAtEnd = 4,
        InBetween = 5,
        Transform = 6,
        RandomTransform = 7,
        Random = 8,
        PlacePuppet = 50,
        PlaceImage = 51,
        PlaceModel = 52,
        TilingTexture = 101,
        LaneMesh = 102,
    };
};

struct ProceduralElementRecord
{
    int32_t recordVersion = 1;
    int32_t type = ProceduralKind::Folder;
    std::vector<uint8_t> body;
    std::vector<ProceduralElementRecord> children;
    // Written instead of the number of children.
    std::optional<int32_t> childCount;
};
std::vector<uint8_t> BuildProceduralElement(const ProceduralElementRecord& record);
// An element of the type with that body and those children.
ProceduralElementRecord ProceduralRecord(int32_t type, std::vector<uint8_t> body,
                                         std::vector<ProceduralElementRecord> children = {});

struct ProceduralFileRecord
{
    int32_t base = 0;
    uint8_t version = 1;
    uint8_t listVersion = 1;
    std::vector<ProceduralElementRecord> roots;
    // Written instead of the number of roots.
    std::optional<int32_t> rootCount;
};
std::vector<uint8_t> BuildProceduralFile(const ProceduralFileRecord& record);

// Folder: version 2 writes the name.
std::vector<uint8_t> BuildFolderBody(int32_t version = 2, const std::string& name = "Folder");
// Aim up, only at start, only at end, in between: the version alone.
std::vector<uint8_t> BuildVersionOnlyBody(int32_t version = 1);

struct RepeatBody
{
    int32_t version = 2;
    float spacing = 5.0f;
    int32_t mode = 0;
    bool keepFirst = true;
    bool keepLast = true;
};
std::vector<uint8_t> BuildRepeatBody(const RepeatBody& body);

// The transform and the random transform share a layout: translation,
// rotation (degrees) and scale, or the three ranges; up to version 1.
struct TransformBody
{
    int32_t version = 1;
    Vector3 translation;
    Vector3 rotation;
    Vector3 scale{1.0f, 1.0f, 1.0f};
};
std::vector<uint8_t> BuildTransformBody(const TransformBody& body);

struct RandomBody
{
    int32_t version = 1;
    bool perPoint = false;
};
std::vector<uint8_t> BuildRandomBody(const RandomBody& body);

// The part that the three Place kinds start with; version 2 holds values.
struct PlacePart
{
    int32_t version = 2;
    int32_t orientationMode = 1;
    Matrix offset;
};

struct PlaceImageBody
{
    PlacePart place;
    int32_t version = 4;
    std::string image;
    float size = 1.0f;
    float aspect = 1.0f;
    int32_t blendMode = 3;
    uint32_t colorA = 0xFFFFFFFF;
    uint32_t colorB = 0xFFFFFFFF;
    float vertexValue = 0.0f;
};
std::vector<uint8_t> BuildPlaceImageBody(const PlaceImageBody& body);

// Version 2 or below writes the model; version 2 also the spawn flags.
struct PlaceModelBody
{
    PlacePart place;
    int32_t version = 2;
    std::string model;
    int32_t spawnFlags = 6;
};
std::vector<uint8_t> BuildPlaceModelBody(const PlaceModelBody& body);

struct PlacePuppetBody
{
    PlacePart place;
    int32_t version = 5;
    std::string puppet;
    std::string animation;
    uint32_t colorA = 0xFFFFFFFF;
    uint32_t colorB = 0xFFFFFFFF;
    float speedMin = 1.0f;
    float speedMax = 1.0f;
    float timeMin = 0.0f;
    float timeMax = 0.0f;
    float vertexValue = 0.0f;
    std::vector<RandomSkinSelectionRecord> skins;
    // Written instead of the number of skin selections.
    std::optional<int32_t> skinCount;
};
std::vector<uint8_t> BuildPlacePuppetBody(const PlacePuppetBody& body);

struct TilingTextureBody
{
    int32_t version = 2;
    std::string texture;
    float size = 1.0f;
    float aspect = 1.0f;
    int32_t orientation = 1;
    float vertexValue = 0.0f;
};
std::vector<uint8_t> BuildTilingTextureBody(const TilingTextureBody& body);

// Versions 3 and 4 hold values; version 4 adds the front offset.
struct LaneMeshBody
{
    int32_t version = 4;
    float startLength = 0.768f;
    float endLength = 0.768f;
    float startFrontHeight = 1.0f;
    float middleFrontHeight = 1.0f;
    float endFrontHeight = 1.0f;
    float endFaceHeight = 1.0f;
    std::array<std::string, 16> textures;
    float frontOffset = 0.0f;
};
std::vector<uint8_t> BuildLaneMeshBody(const LaneMeshBody& body);

} // namespace formats
