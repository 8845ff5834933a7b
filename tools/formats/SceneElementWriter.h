#pragma once
// Builds scene element trees (as chunk templates and background layers hold
// them), field by field, apart from the engine's readers. A tree is its
// version byte and one element record: byte record version, int32 type id,
// 16 floats of transform, int32 axis mode, the kind's body (built by the
// body builders below, or any bytes), int32 child count, the child records,
// int32 layer. Each body builder writes what a record of its version holds:
// a version the kind does not read writes the version byte alone.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Matrix.h"
#include "core/Vector.h"
#include "formats/SkinSelectionWriter.h"

namespace formats
{

// The type ids as files store them.
struct SceneKind
{
    enum : int32_t
    {
        Puppet = 0,
        Image = 1,
        Model = 2,
        VisFX = 3,
        Sound = 4,
        Light = 5,
        Procedural = 50,
        Entity = 51,
        LightShaft = 52,
        Folder = 100,
    };
};

struct SceneElementRecord
{
    uint8_t recordVersion = 5;
    int32_t type = SceneKind::Folder;
    Matrix transform;
    int32_t axisMode = 1;
    std::vector<uint8_t> body;
    std::vector<SceneElementRecord> children;
    // Written instead of the number of children.
    std::optional<int32_t> childCount;
    int32_t layer = 0;
};
std::vector<uint8_t> BuildSceneElement(const SceneElementRecord& record);
// The tree version byte, then the root record.
std::vector<uint8_t> BuildSceneTree(const SceneElementRecord& root, uint8_t version = 2);
// An element of the type with that body, placed at (x, y, z), with those
// children.
SceneElementRecord SceneRecord(int32_t type, std::vector<uint8_t> body, const Vector3& at = {},
                               std::vector<SceneElementRecord> children = {});

// Versions 3 to 6 hold values: 4 adds two 32-bit required bit sets, 5 and 6
// two 64-bit ones, 6 the use-mask-1 byte.
struct SceneFolderBody
{
    uint8_t version = 6;
    std::string name = "Folder";
    uint32_t minDifficulty = 1;
    uint32_t maxDifficulty = 15;
    uint32_t minProgress = 1;
    uint32_t maxProgress = 15;
    uint64_t requiredBits0 = 0;
    uint64_t requiredBits1 = 0;
    uint8_t useMask1 = 1;
};
std::vector<uint8_t> BuildSceneFolderBody(const SceneFolderBody& body);

struct ScenePuppetBody
{
    uint8_t version = 5;
    std::string puppet;
    std::string animation = "Idle";
    uint32_t colorA = 0xFFFFFFFF;
    uint32_t colorB = 0xFFFFFFFF;
    float speedMin = 1.0f;
    float speedMax = 1.0f;
    float timeMin = 0.0f;
    float timeMax = 0.0f;
    uint8_t sharedClock = 0;
    float vertexValue = 1.0f;
    int32_t flipMode = 0;
    std::vector<RandomSkinSelectionRecord> skins;
    // Written instead of the number of skin selections.
    std::optional<int32_t> skinCount;
};
std::vector<uint8_t> BuildScenePuppetBody(const ScenePuppetBody& body);

struct SceneImageBody
{
    uint8_t version = 6;
    std::string texture;
    float size = 1.0f;
    float aspect = 1.0f;
    float widthScale = 1.0f;
    int32_t blendMode = 0;
    uint32_t color = 0xFFFFFFFF;
    int32_t columns = 1;
    int32_t rows = 1;
    float vertexValue = 1.0f;
    int32_t flipMode = 0;
};
std::vector<uint8_t> BuildSceneImageBody(const SceneImageBody& body);

// Versions 0 to 2 write the model; version 2 also the spawn flags.
struct SceneModelBody
{
    uint8_t version = 2;
    std::string model;
    int32_t spawnFlags = 6;
};
std::vector<uint8_t> BuildSceneModelBody(const SceneModelBody& body);

// The effect's and the sound's body: versions 0 and 1 write the path (the
// effect file, or the sound event).
std::vector<uint8_t> BuildScenePathBody(const std::string& path, uint8_t version = 1);

struct SceneLightBody
{
    uint8_t version = 2;
    uint32_t color = 0xFFFFFFFF;
    float firstValue = 1.0f;
    float secondValue = 1.0f;
};
std::vector<uint8_t> BuildSceneLightBody(const SceneLightBody& body);

struct SceneProceduralBody
{
    uint8_t version = 3;
    std::string procedural;
    Vector3 endPosition{10.0f, 0.0f, 0.0f};
    // Degrees.
    Vector3 endRotation;
};
std::vector<uint8_t> BuildSceneProceduralBody(const SceneProceduralBody& body);

struct SceneEntityBody
{
    uint8_t version = 1;
    // Entity template paths and weights.
    std::vector<std::pair<std::string, float>> candidates;
    // Written instead of the number of candidates.
    std::optional<int32_t> count;
};
std::vector<uint8_t> BuildSceneEntityBody(const SceneEntityBody& body);

// Versions 2 to 4 hold values: 2 has one more float after the width, 4 the
// change period.
struct SceneLightShaftBody
{
    uint8_t version = 4;
    float width = 1.0f;
    float dropped = 0.0f;
    float length = 5.0f;
    float fade = 0.2f;
    uint32_t color = 0x80FFFFFF;
    float textureWindow = 0.4f;
    float changePeriod = 60.0f;
};
std::vector<uint8_t> BuildSceneLightShaftBody(const SceneLightShaftBody& body);

} // namespace formats
