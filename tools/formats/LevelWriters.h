#pragma once
// Builds the level records in memory, field by field, little-endian, apart
// from the engine's readers:
// - ".destination" files: the base int32, the version byte (27 to 30; another
//   writes nothing more), the chunk group records, the background path, the
//   flags, music and ambience paths, end action, progress bits (64 bits from
//   version 29, 32 before), next destinations, texts (the arrival text from
//   version 30), minimum health fraction, announce puppet and animation, and
//   the fall damage (version 28 on);
// - ".chunk" files: the base int32, the version byte (21 to 24; another
//   writes nothing more), width, lane templates, cells, the scene tree,
//   placements, destination event records and the fields that follow, with
//   the moving event from version 23, the resurface delay from 22 and the
//   camera zoom and height from 24;
// - destination event records (trigger and camera bound), trigger result
//   node records (every kind) and their bodies.
// Each body builder writes what a record of its version holds: a version the
// kind does not read writes the version byte alone. Counts can be given
// apart from the lists (std::optional) to build damaged records.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Vector.h"

namespace formats
{

using WeightedPaths = std::vector<std::pair<std::string, float>>;

// Destination event kinds and result node kinds as files store them.
struct LevelEventKind
{
    enum : int32_t
    {
        Trigger = 1,
        CameraBound = 2,
    };
};

struct NodeKind
{
    enum : int32_t
    {
        Wave = 0,
        Timer = 1,
        CameraLock = 2,
        EndLevel = 4,
        CameraCinematicPan = 5,
        Boss = 6,
        WaveGroup = 7,
        PlayMusic = 8,
        SwitchDestination = 9,
        NeverEnd = 10,
        ProgressChange = 11,
        RespawnPlayers = 12,
    };
};

// ---- Result nodes ----

struct NodeRecord
{
    uint8_t version = 1;
    int32_t kind = NodeKind::Timer;
    std::vector<uint8_t> body;
    std::vector<NodeRecord> children;
    // Written instead of the number of children.
    std::optional<int32_t> childCount;
};
std::vector<uint8_t> BuildNodeRecord(const NodeRecord& record);
NodeRecord Node(int32_t kind, std::vector<uint8_t> body, std::vector<NodeRecord> children = {});

struct WaveSpawnEntryRecord
{
    uint8_t version = 4;
    int32_t count = 1;
    int32_t maxAlivePerPlayer = 1;
    float interval = 0.0f;
    float initialDelay = 2.0f;
    Vector3 position;
    WeightedPaths templates;
    std::optional<int32_t> templateCount;
    int32_t wakeType = 0;
};
std::vector<uint8_t> BuildWaveSpawnEntry(const WaveSpawnEntryRecord& record);

struct WaveBody
{
    uint8_t version = 3;
    std::vector<WaveSpawnEntryRecord> entries;
    std::optional<int32_t> entryCount;
    int32_t killsBeforeContinue = 3;
    uint8_t finishWhenAllSpawned = 0;
};
std::vector<uint8_t> BuildWaveBody(const WaveBody& body);

struct WaveGroupSpawnPointRecord
{
    // Version 2 has no initial delay.
    uint8_t version = 3;
    float cooldown = 2.0f;
    float initialDelay = 0.0f;
    Vector3 position;
    int32_t wakeType = 0;
};
std::vector<uint8_t> BuildWaveGroupSpawnPoint(const WaveGroupSpawnPointRecord& record);

struct WaveGroupBody
{
    uint8_t version = 4;
    std::vector<WaveGroupSpawnPointRecord> points;
    std::optional<int32_t> pointCount;
    int32_t killsToContinue = 99;
    int32_t maxAlive = 3;
    uint8_t noWait = 0;
    std::vector<std::string> groups;
    std::optional<int32_t> groupCount;
    int32_t difficultyOffset = 0;
};
std::vector<uint8_t> BuildWaveGroupBody(const WaveGroupBody& body);

std::vector<uint8_t> BuildTimerBody(float seconds, uint8_t version = 1);
std::vector<uint8_t> BuildNeverEndBody(uint8_t version = 0);
std::vector<uint8_t> BuildCameraLockBody(float left, float right, uint8_t version = 1);
std::vector<uint8_t> BuildEndLevelBody(bool continues, uint8_t version = 4);

struct CameraPanBody
{
    // 6 to 9.
    uint8_t version = 9;
    float panInTime = 1.0f;
    float panBackTime = 0.5f;
    float holdTime = 2.5f;
    uint8_t busy = 1;
    Vector3 target;
    float zoom = 1.0f;
    uint8_t snap = 0;
    std::string bossIntro;
    int32_t bossIntroValue = -1;
    float bossIntroDelay = 1.0f;
    float bossIntroDuration = 2.0f;
};
std::vector<uint8_t> BuildCameraPanBody(const CameraPanBody& body);

struct BossBody
{
    uint8_t version = 1;
    Vector3 position;
    std::string placeholder;
    std::string boss;
};
std::vector<uint8_t> BuildBossBody(const BossBody& body);

std::vector<uint8_t> BuildPlayMusicBody(const std::string& track, uint8_t version = 1);

struct SwitchDestinationBody
{
    uint8_t version = 1;
    uint8_t continues = 1;
    WeightedPaths destinations;
    std::optional<int32_t> count;
};
std::vector<uint8_t> BuildSwitchDestinationBody(const SwitchDestinationBody& body);

// Version 2 writes the ignored int32 before the delta.
std::vector<uint8_t> BuildProgressChangeBody(int32_t delta, uint8_t version = 3);

struct RespawnPlayersBody
{
    uint8_t version = 1;
    std::vector<Vector3> positions;
    std::optional<int32_t> count;
};
std::vector<uint8_t> BuildRespawnPlayersBody(const RespawnPlayersBody& body);

// ---- Destination events ----

struct LevelEventRecord
{
    uint8_t version = 1;
    int32_t kind = LevelEventKind::CameraBound;
    float xOffset = 0.0f;
    std::vector<uint8_t> body;
};
std::vector<uint8_t> BuildLevelEvent(const LevelEventRecord& record);

std::vector<uint8_t> BuildCameraBoundBody(int32_t side, uint8_t version = 1);

struct TriggerBody
{
    uint8_t version = 1;
    int32_t activation = 0;
    std::vector<NodeRecord> roots;
    std::optional<int32_t> rootCount;
};
std::vector<uint8_t> BuildTriggerBody(const TriggerBody& body);

// A trigger event at that x with those roots.
std::vector<uint8_t> TriggerEvent(float xOffset, std::vector<NodeRecord> roots,
                                  int32_t activation = 0);
std::vector<uint8_t> CameraBoundEvent(float xOffset, int32_t side);

// ---- Chunk files ----

// A cell key: the column in the low 16 bits, lane + 10 above.
uint32_t CellKey(int32_t column, int32_t lane);

struct ChunkCellRecord
{
    uint32_t key = 0;
    // Into the chunk's lane template list.
    int32_t index = 0;
};

struct ChunkPlacementRecord
{
    uint8_t version = 9;
    int32_t columnOffset = 0;
    std::string chunk;
    int32_t laneFlags = 0;
};

struct ChunkFileRecord
{
    int32_t base = 0;
    uint8_t version = 24;
    int32_t width = 4;
    std::vector<std::string> lanes;
    std::optional<int32_t> laneCount;
    std::vector<ChunkCellRecord> cells;
    std::optional<int32_t> cellCount;
    // The scene tree's bytes (BuildSceneTree); empty writes a tree of one
    // empty folder.
    std::vector<uint8_t> scene;
    std::vector<ChunkPlacementRecord> placements;
    std::optional<int32_t> placementCount;
    // Each a whole event record (BuildLevelEvent).
    std::vector<std::vector<uint8_t>> events;
    std::optional<int32_t> eventCount;
    std::string soundCue;
    Vector3 soundCueOffset;
    std::string indicatorPuppet;
    Vector3 indicatorOffset;
    int32_t indicatorMode = 0;
    float maxSpeed = 1.5f;
    float accelerationTime = 0.0f;
    float decelerationTime = 0.0f;
    float firstSampleAmplitude = 0.3f;
    float secondSampleAmplitude = 0.7f;
    // Degrees, as files store them.
    float firstSamplePhase = 0.0f;
    float secondSamplePhase = -60.0f;
    float firstSampleX = 2.0f;
    float secondSampleX = 8.0f;
    uint32_t arrivalEvent = 0;
    Vector3 arrivalEventOffset;
    uint32_t movingEvent = 0;
    Vector3 movingEventOffset;
    // The event container's bytes; empty writes an empty container.
    std::vector<uint8_t> eventContainer;
    uint8_t drivingFloor = 1;
    uint8_t allPlayersAboard = 1;
    std::string lightingSetup;
    uint8_t cameraAnchor = 0;
    float cameraAnchorXOffset = 4.0f;
    float cameraAnchorDepth = 2.0f;
    uint8_t movingKind = 1;
    float sinkDelay = 1.0f;
    uint8_t musicPositionFlag = 0;
    Vector3 musicPosition;
    float resurfaceDelay = 0.0f;
    float cameraZoom = 1.0f;
    float cameraHeight = 0.0f;

    // Every column 0 .. width - 1 of the lanes filled with lane template
    // `index` (adds nothing to `lanes`).
    void FillLanes(int32_t firstLane, int32_t lastLane, int32_t index);
};
std::vector<uint8_t> BuildChunkFile(const ChunkFileRecord& record);

// ---- Destination files ----

struct ChunkGroupRecord
{
    uint8_t version = 1;
    WeightedPaths chunks;
    std::optional<int32_t> count;
};

struct DestinationFileRecord
{
    int32_t base = 0;
    uint8_t version = 30;
    std::vector<ChunkGroupRecord> groups;
    std::optional<int32_t> groupCount;
    std::string background;
    uint8_t startsOnLongboat = 1;
    std::string musicEvent;
    std::string ambienceEvent;
    int32_t musicKind = 0;
    int32_t reservedValue = 0;
    uint8_t clearsProgressFlagA = 0;
    uint8_t clearsProgressFlagB = 0;
    uint8_t respawnAllowed = 0;
    int32_t endAction = 0;
    uint64_t progressBits = 0;
    WeightedPaths nextDestinations;
    std::optional<int32_t> nextCount;
    int32_t nameText = -1;
    int32_t arrivalText = -1;
    float minimumHealthFraction = 0.0f;
    std::string announcePuppet;
    std::string announceAnimation;
    float fallDamage = 0.1f;
};
std::vector<uint8_t> BuildDestinationFile(const DestinationFileRecord& record);

} // namespace formats
