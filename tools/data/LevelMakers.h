#pragma once
// Short makers for the chunks and the level flow of the voyage's later
// destinations (Fjord.cpp, Ruin.cpp): a stretch of lanes with what stands on
// it, a crossing with a gap in it, the placed chunks that move, and the
// result nodes a trigger runs. Columns are 2.0 wide; positions in a chunk
// are relative to the centre of its first column along x, and absolute in
// depth (lane n at 2n) and height.
#include <string>
#include <utility>
#include <vector>

#include "formats/LevelWriters.h"
#include "formats/SceneElementWriter.h"
#include "tools/data/TemplateMakers.h"

namespace tools::sample::levels
{

using Placed = std::vector<std::pair<std::string, Vector3>>;

inline constexpr float kColumn = 2.0f;
inline constexpr int32_t kCameraLeft = 1;
inline constexpr int32_t kCameraRight = 2;
// The moving kinds of a placed chunk.
inline constexpr uint8_t kMovesRightOnce = 1;
inline constexpr uint8_t kStandsStill = 2;
inline constexpr uint8_t kPingPong = 3;
inline constexpr uint8_t kSinks = 4;

// The scene tree of a chunk: a folder of the entities placed in it and any
// other elements (lights, sounds, puppets).
inline std::vector<uint8_t> SceneOf(const Placed& placed,
                                    std::vector<formats::SceneElementRecord> more = {})
{
    std::vector<formats::SceneElementRecord> children;
    for (const auto& [path, at] : placed)
    {
        formats::SceneEntityBody body;
        body.candidates = {{path, 1.0f}};
        children.push_back(formats::SceneRecord(formats::SceneKind::Entity,
                                                formats::BuildSceneEntityBody(body), at));
    }
    for (formats::SceneElementRecord& element : more)
    {
        children.push_back(std::move(element));
    }
    formats::SceneFolderBody folder;
    folder.name = "Placed";
    return formats::BuildSceneTree(formats::SceneRecord(
        formats::SceneKind::Folder, formats::BuildSceneFolderBody(folder), {}, children));
}

// A chunk of `width` columns with the four lanes of one piece, the
// entities placed in it and its events; it does not move.
inline formats::ChunkFileRecord Stretch(int32_t width, const char* lane, const Placed& placed,
                                        std::vector<std::vector<uint8_t>> events,
                                        const char* lighting)
{
    formats::ChunkFileRecord chunk;
    chunk.version = 24;
    chunk.width = width;
    chunk.lanes = {lane};
    chunk.FillLanes(0, 3, 0);
    chunk.scene = SceneOf(placed);
    chunk.events = std::move(events);
    chunk.lightingSetup = lighting;
    chunk.movingKind = kStandsStill;
    chunk.drivingFloor = 0;
    return chunk;
}

// Takes the cells of columns [first, first + count) out of the chunk: a gap
// in every lane, crossed by whatever is placed there.
inline void CutGap(formats::ChunkFileRecord& chunk, int32_t first, int32_t count)
{
    std::erase_if(chunk.cells,
                  [first, count](const formats::ChunkCellRecord& cell)
                  {
                      const int32_t at = static_cast<int32_t>(cell.key & 0xFFFFu);
                      return at >= first && at < first + count;
                  });
}

// Places `chunk` at `column` of `host`.
inline void Place(formats::ChunkFileRecord& host, int32_t column, const char* chunk)
{
    formats::ChunkPlacementRecord placement;
    placement.version = 9;
    placement.columnOffset = column;
    placement.chunk = chunk;
    placement.laneFlags = 0;
    host.placements.push_back(placement);
}

// A floor of `width` columns over the four lanes that moves by `kind`,
// carrying whoever stands on it.
inline formats::ChunkFileRecord Floater(int32_t width, const char* lane, uint8_t kind,
                                        const char* lighting, const Placed& placed = {})
{
    formats::ChunkFileRecord floater = Stretch(width, lane, placed, {}, lighting);
    floater.movingKind = kind;
    floater.drivingFloor = 1;
    floater.maxSpeed = 2.0f;
    floater.accelerationTime = 1.0f;
    floater.decelerationTime = 1.0f;
    return floater;
}

// How far apart along the lanes the crew comes in: far enough that each
// warrior, their ring and their weapon stand clear of the next one's on the
// screen, whatever lane each is on.
inline constexpr float kStartSpacing = 2.0f;

// A level's first chunk lays its ground this many columns further left than
// the camera goes (its run-in), so that the first view shows ground from edge
// to edge rather than where the world's ground ends; its things move along
// with it (MoveAlong).
inline constexpr int32_t kRunInColumns = 5;

// Moves every placement `by` along the level.
inline void MoveAlong(Placed& placed, float by)
{
    for (auto& entry : placed)
    {
        entry.second.x += by;
    }
}

// Three player starts near the left of a chunk, one a lane and each a step
// along from the next: the first player's in the middle lane at x, the
// second's behind and to the right, the third's in front and to the left.
inline Placed Starts(const char* start, float x)
{
    return {{start, Vector3(x, 2.0f, 0.0f)},
            {start, Vector3(x + kStartSpacing, 4.0f, 0.0f)},
            {start, Vector3(x - kStartSpacing, 0.0f, 0.0f)}};
}

inline formats::WaveSpawnEntryRecord Spawn(const char* path, const Vector3& at, int32_t count,
                                           float delay, float interval, int32_t perPlayer = 2)
{
    formats::WaveSpawnEntryRecord entry;
    entry.version = 4;
    entry.count = count;
    entry.maxAlivePerPlayer = perPlayer;
    entry.initialDelay = delay;
    entry.interval = interval;
    entry.position = at;
    entry.templates = {{path, 1.0f}};
    entry.wakeType = 0;
    return entry;
}

inline formats::NodeRecord Wave(std::vector<formats::WaveSpawnEntryRecord> entries, int32_t kills,
                                std::vector<formats::NodeRecord> then = {})
{
    formats::WaveBody wave;
    wave.version = 3;
    wave.entries = std::move(entries);
    wave.killsBeforeContinue = kills;
    wave.finishWhenAllSpawned = 0;
    return formats::Node(formats::NodeKind::Wave, formats::BuildWaveBody(wave), std::move(then));
}

inline formats::NodeRecord CameraLock(float left, float right,
                                      std::vector<formats::NodeRecord> inside)
{
    return formats::Node(formats::NodeKind::CameraLock, formats::BuildCameraLockBody(left, right),
                         std::move(inside));
}

inline formats::NodeRecord Timer(float seconds, std::vector<formats::NodeRecord> then = {})
{
    return formats::Node(formats::NodeKind::Timer, formats::BuildTimerBody(seconds),
                         std::move(then));
}

inline formats::NodeRecord EndLevel()
{
    return formats::Node(formats::NodeKind::EndLevel, formats::BuildEndLevelBody(true));
}

// The boss at `at` (in the section's frame), then `then` once it is beaten.
inline formats::NodeRecord Boss(const char* boss, const Vector3& at,
                                std::vector<formats::NodeRecord> then)
{
    formats::BossBody body;
    body.version = 1;
    body.position = at;
    body.placeholder = "";
    body.boss = boss;
    return formats::Node(formats::NodeKind::Boss, formats::BuildBossBody(body), std::move(then));
}

inline formats::NodeRecord Music(const char* track, std::vector<formats::NodeRecord> inside)
{
    return formats::Node(formats::NodeKind::PlayMusic, formats::BuildPlayMusicBody(track),
                         std::move(inside));
}

// The camera swings over to `target` (in the section's frame), holds while
// the boss's card (`intro`, a puppet) and name are shown, and swings back;
// `then` runs once it is back. Below a `zoom` of 1 it shows more, for a
// boss too tall for the crew's framing.
inline formats::NodeRecord Pan(const Vector3& target, const char* intro, int32_t bossName,
                               std::vector<formats::NodeRecord> then, float zoom = 1.0f)
{
    formats::CameraPanBody pan;
    pan.version = 9;
    pan.panInTime = 1.2f;
    pan.panBackTime = 0.8f;
    pan.holdTime = 2.5f;
    pan.busy = 1;
    pan.target = target;
    pan.zoom = zoom;
    pan.snap = 0;
    pan.bossIntro = intro;
    pan.bossIntroValue = bossName;
    pan.bossIntroDelay = 0.6f;
    pan.bossIntroDuration = 2.0f;
    return formats::Node(formats::NodeKind::CameraCinematicPan, formats::BuildCameraPanBody(pan),
                         std::move(then));
}

inline formats::NodeRecord Progress(int32_t delta, std::vector<formats::NodeRecord> then = {})
{
    return formats::Node(formats::NodeKind::ProgressChange, formats::BuildProgressChangeBody(delta),
                         std::move(then));
}

inline formats::NodeRecord NeverEnd()
{
    return formats::Node(formats::NodeKind::NeverEnd, formats::BuildNeverEndBody());
}

// Where a warrior who fell comes back, for the stretch the node's trigger
// covers.
inline formats::NodeRecord Respawn(std::vector<Vector3> positions,
                                   std::vector<formats::NodeRecord> then = {})
{
    formats::RespawnPlayersBody body;
    body.version = 1;
    body.positions = std::move(positions);
    return formats::Node(formats::NodeKind::RespawnPlayers, formats::BuildRespawnPlayersBody(body),
                         std::move(then));
}

inline formats::NodeRecord SwitchTo(std::vector<std::pair<std::string, float>> destinations)
{
    formats::SwitchDestinationBody body;
    body.version = 1;
    body.continues = 1;
    body.destinations = std::move(destinations);
    return formats::Node(formats::NodeKind::SwitchDestination,
                         formats::BuildSwitchDestinationBody(body));
}

// A scene element: a light, a sound, a puppet or a light shaft at `at`.
inline formats::SceneElementRecord SceneLight(const Vector3& at, uint32_t colour, float range,
                                              float falloff)
{
    formats::SceneLightBody light;
    light.version = 2;
    light.color = colour;
    light.firstValue = range;
    light.secondValue = falloff;
    return formats::SceneRecord(formats::SceneKind::Light, formats::BuildSceneLightBody(light), at);
}

inline formats::SceneElementRecord SceneSound(const Vector3& at, const char* event)
{
    return formats::SceneRecord(formats::SceneKind::Sound, formats::BuildScenePathBody(event), at);
}

inline formats::SceneElementRecord ScenePuppet(const Vector3& at, const char* puppet)
{
    formats::ScenePuppetBody body;
    body.version = 5;
    body.puppet = puppet;
    body.animation = "Idle";
    body.speedMin = 0.8f;
    body.speedMax = 1.2f;
    body.timeMin = 0.0f;
    body.timeMax = 1.0f;
    return formats::SceneRecord(formats::SceneKind::Puppet, formats::BuildScenePuppetBody(body),
                                at);
}

inline formats::SceneElementRecord SceneShaft(const Vector3& at, uint32_t colour, float length)
{
    formats::SceneLightShaftBody shaft;
    shaft.version = 4;
    shaft.width = 1.5f;
    shaft.dropped = 0.0f;
    shaft.length = length;
    shaft.fade = 0.3f;
    shaft.color = colour;
    shaft.textureWindow = 0.4f;
    shaft.changePeriod = 30.0f;
    return formats::SceneRecord(formats::SceneKind::LightShaft,
                                formats::BuildSceneLightShaftBody(shaft), at);
}

inline formats::DestinationFileRecord Destination(std::vector<const char*> sections,
                                                  const char* background, int32_t endAction)
{
    formats::DestinationFileRecord d;
    d.version = 30;
    for (const char* section : sections)
    {
        formats::ChunkGroupRecord group;
        group.version = 1;
        group.chunks = {{section, 1.0f}};
        d.groups.push_back(group);
    }
    d.background = background;
    d.startsOnLongboat = 0;
    d.musicEvent = "";
    d.ambienceEvent = "";
    d.musicKind = 0;
    d.respawnAllowed = 1;
    d.endAction = endAction;
    d.progressBits = 0;
    d.nameText = -1;
    d.arrivalText = -1;
    d.minimumHealthFraction = 0.5f;
    d.fallDamage = 1.0f;
    return d;
}

} // namespace tools::sample::levels
