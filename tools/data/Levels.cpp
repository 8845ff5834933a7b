// The destinations of the sample voyage and the chunks they are laid from.
//
//   Home ("Start.Destination")      the home bay: a stretch of shore where
//                                   the warriors gather, with the smithy,
//                                   the mead hall, the rack of the voyage's
//                                   treasures with the hoard floor before
//                                   it (where a treasure set down is
//                                   counted) and the locked door to the
//                                   voyage; a key opens the door, and using
//                                   it sails the party to the shore. Once
//                                   the shore is cleared the sea gate opens
//                                   too and sails the party to the fjord
//                                   (Fjord.cpp), from where the voyage goes
//                                   on to the ruin and its credits. The
//                                   landing at the bay's far right ends the
//                                   level once the whole crew stands on it,
//                                   and the party goes on to the overworld
//                                   map.
//   Tutorial                        a meadow with a training dummy, then two
//   ("Start_Tutorial.Destination")  grunts behind a camera lock; beating
//                                   them ends the level and starts the
//                                   voyage: its cut scene, then the results
//                                   and home, from where the map (with the
//                                   shore now open) is a walk to the
//                                   landing away.
//   The shore (the map's first      the voyage's destination, entered by
//   destination)                    longboat: the party sails in to a landing
//                                   strewn with coins, a haunch, a key and
//                                   a treasure (counted once it is set down
//                                   on the landing stage where the longboat
//                                   moors), with a chest, a signal fire
//                                   and a loot goblin; a raid (a wave group
//                                   of raiders, a short pause, then a
//                                   brute) behind a camera lock, and the
//                                   crab's arena with its own music; the
//                                   crab's death ends the level and the
//                                   voyage, and opens the fjord.
//
// The overworld map lists its destinations by file; the shore is filed as
// the map's first one, which the tutorial's completion opens (bit 0 of the
// players' progress, also what sends later voyages home rather than to the
// tutorial).
//
// Columns are 2.0 wide; positions in a chunk are relative to the centre of
// its first column along x, and absolute in depth (lane n at 2n) and
// height. Every chunk lays the four walkable lanes with one lane piece.
#include <vector>

#include "formats/LevelWriters.h"
#include "formats/SceneElementWriter.h"
#include "tools/data/LevelMakers.h"
#include "tools/data/Models.h"
#include "tools/data/TemplateMakers.h"
#include "tools/data/VoyageData.h"

namespace tools::sample
{
namespace
{

using formats::NodeKind;

constexpr float kLevelsColumn = 2.0f;
constexpr int32_t kLevelsCameraLeft = 1;
constexpr int32_t kLevelsCameraRight = 2;
// A trigger that fires once the left-most warrior has passed it.
constexpr int32_t kLevelsAllPlayers = 2;
// The end actions the session follows when a destination is finished.
constexpr int32_t kLevelsEndVoyage = 1;
// The voyage's cut scene, then its results and home.
constexpr int32_t kStartVoyage = 2;
// The destination a door chose, else the overworld map.
constexpr int32_t kLevelsSwitchOrMap = 3;
// The players' progress bit of the map's first destination.
constexpr uint64_t kShoreOpen = 1;
// The crab's name on its card as it rises.
constexpr int32_t kCrabNameText = 3202;

// A chunk of `width` columns with the four lanes of one piece, the
// entities placed in it and its events.
formats::ChunkFileRecord LevelsStretch(int32_t width, const char* lane,
                                       const std::vector<std::pair<std::string, Vector3>>& placed,
                                       std::vector<std::vector<uint8_t>> events,
                                       const char* lighting)
{
    formats::ChunkFileRecord chunk;
    chunk.version = 24;
    chunk.width = width;
    chunk.lanes = {lane};
    chunk.FillLanes(0, 3, 0);
    std::vector<formats::SceneElementRecord> children;
    for (const auto& [path, at] : placed)
    {
        formats::SceneEntityBody body;
        body.candidates = {{path, 1.0f}};
        children.push_back(formats::SceneRecord(formats::SceneKind::Entity,
                                                formats::BuildSceneEntityBody(body), at));
    }
    formats::SceneFolderBody folder;
    folder.name = "Placed";
    chunk.scene = formats::BuildSceneTree(formats::SceneRecord(
        formats::SceneKind::Folder, formats::BuildSceneFolderBody(folder), {}, children));
    chunk.events = std::move(events);
    chunk.lightingSetup = lighting;
    // A stretch of ground that does not move.
    chunk.movingKind = 2;
    chunk.drivingFloor = 0;
    return chunk;
}

formats::WaveSpawnEntryRecord LevelsSpawn(const char* path, const Vector3& at, int32_t count,
                                          float delay, float interval)
{
    formats::WaveSpawnEntryRecord entry;
    entry.version = 4;
    entry.count = count;
    entry.maxAlivePerPlayer = 2;
    entry.initialDelay = delay;
    entry.interval = interval;
    entry.position = at;
    entry.templates = {{path, 1.0f}};
    entry.wakeType = 0;
    return entry;
}

formats::NodeRecord LevelsWave(std::vector<formats::WaveSpawnEntryRecord> entries, int32_t kills,
                               std::vector<formats::NodeRecord> then = {})
{
    formats::WaveBody wave;
    wave.version = 3;
    wave.entries = std::move(entries);
    wave.killsBeforeContinue = kills;
    wave.finishWhenAllSpawned = 0;
    return formats::Node(NodeKind::Wave, formats::BuildWaveBody(wave), std::move(then));
}

formats::NodeRecord LevelsCameraLock(float left, float right,
                                     std::vector<formats::NodeRecord> inside)
{
    return formats::Node(NodeKind::CameraLock, formats::BuildCameraLockBody(left, right),
                         std::move(inside));
}

formats::NodeRecord LevelsEndLevel()
{
    return formats::Node(NodeKind::EndLevel, formats::BuildEndLevelBody(true));
}

// ---- Home ---------------------------------------------------------------------

// A hoard floor: a stretch laid as a chunk of its own so that its lanes can
// carry the treasure flag. A treasure that comes to rest on it is counted
// (and then shown on the rack).
// Lane flag bit 0: floor where a treasure that lands is counted.
constexpr int32_t kTreasureFloor = 1;

formats::ChunkFileRecord HoardFloor(int32_t width, const char* lighting)
{
    formats::ChunkFileRecord floor =
        LevelsStretch(width, "DATA:Lanes\\Shore.lane", {}, {}, lighting);
    // It stands on the ground, level with its host's lanes on either side:
    // a placed chunk rides the water's swell unless told not to, and a
    // floor that bobs leaves a step at both its ends.
    floor.firstSampleAmplitude = 0.0f;
    floor.secondSampleAmplitude = 0.0f;
    return floor;
}

// Lays the hoard chunk over `width` columns of `host` from `column` on. The
// hoard stands in for the host's own ground in its columns (two floors over
// one spot would leave which one counts to chance).
void LayHoard(formats::ChunkFileRecord& host, int32_t column, int32_t width, const char* chunk)
{
    std::erase_if(host.cells,
                  [column, width](const formats::ChunkCellRecord& cell)
                  {
                      const int32_t at = static_cast<int32_t>(cell.key & 0xFFFFu);
                      return at >= column && at < column + width;
                  });
    formats::ChunkPlacementRecord hoard;
    hoard.version = 9;
    hoard.columnOffset = column;
    hoard.chunk = chunk;
    hoard.laneFlags = kTreasureFloor;
    host.placements.push_back(hoard);
}

// The bay's hoard floor: the stretch in front of the treasure rack.
constexpr const char* kHoardChunk = "DATA:Chunks\\Home\\Hoard.chunk";
constexpr int32_t kHoardColumn = 9;
constexpr int32_t kHoardWidth = 3;

formats::ChunkFileRecord Hoard()
{
    return HoardFloor(kHoardWidth, "DATA:LightingSetups\\Home.lightingsetup");
}

// The bay's ground goes on a few columns past where the camera stops, at
// its left as the meadow's does and at its right as the shore's does, so
// that home's pictures show the bay from edge to edge rather than the end of
// the world's ground.
constexpr int32_t kHomeRunIn = 4;
constexpr int32_t kHomeRunOut = 4;

formats::ChunkFileRecord HomeBay()
{
    const int32_t width = 16 + kHomeRunIn;
    const float in = kLevelsColumn * static_cast<float>(kHomeRunIn);
    std::vector<std::pair<std::string, Vector3>> placed =
        levels::Starts(PlayerStartPath(), in + 6.0f);
    // The stalls at the back, the rack in front of them, and the door to
    // the voyage at the far end of the bay.
    placed.push_back({SmithPath(), Vector3(in + 10.0f, 6.0f, 0.0f)});
    placed.push_back({BrewerPath(), Vector3(in + 15.0f, 6.0f, 0.0f)});
    placed.push_back({TreasureRackPath(), Vector3(in + 20.0f, 4.0f, 0.0f)});
    placed.push_back({KeyDoorPath(), Vector3(in + 27.0f, 2.0f, 0.0f)});
    // The way on to the fjord, once the shore is cleared.
    placed.push_back({kSeaGatePath, Vector3(in + 24.0f, 6.0f, 0.0f)});
    // The landing, past the door: once every warrior has walked onto it the
    // level ends, and with no door chosen the party goes to the map. Only
    // the whole crew sets it off, so that no one is left behind on the bay
    // while the others shop or stand at the stalls.
    const float landing = kLevelsColumn * width - 4.0f;
    // Home's own, along the back: the trophy wall and the wall of the zones
    // behind the starts, the treasure-o-matic past the stalls and the
    // statue behind the hoard.
    placed.push_back({TrophyWallPath(), Vector3(in + 2.0f, 6.0f, 0.0f)});
    placed.push_back({DifficultyWallPath(), Vector3(in + 5.5f, 6.0f, 0.0f)});
    placed.push_back({TreasureOMaticPath(), Vector3(in + 18.5f, 6.0f, 0.0f)});
    placed.push_back({UpgradeStatuePath(), Vector3(in + 21.0f, 6.0f, 0.0f)});
    formats::ChunkFileRecord bay =
        LevelsStretch(width + kHomeRunOut, "DATA:Lanes\\Shore.lane", placed,
                      {formats::CameraBoundEvent(in - 1.0f, kLevelsCameraLeft),
                       formats::TriggerEvent(landing, {LevelsEndLevel()}, kLevelsAllPlayers),
                       formats::CameraBoundEvent(kLevelsColumn * width - 1.0f, kLevelsCameraRight)},
                      "DATA:LightingSetups\\Home.lightingsetup");
    LayHoard(bay, kHomeRunIn + kHoardColumn, kHoardWidth, kHoardChunk);
    return bay;
}

// ---- Tutorial -----------------------------------------------------------------

// The meadow goes on a few columns left of where the camera stops, so that
// the first picture of the game shows meadow from edge to edge rather than
// the world's end; the warriors come in just right of the stop.
constexpr int32_t kMeadowRunIn = 4;

formats::ChunkFileRecord MeadowStart()
{
    const float in = kLevelsColumn * static_cast<float>(kMeadowRunIn);
    std::vector<std::pair<std::string, Vector3>> placed =
        levels::Starts(PlayerStartPath(), in + 3.0f);
    // Something to practise on before the fight, in the first picture.
    placed.push_back({TrainingDummyPath(), Vector3(in + 9.0f, 2.0f, 0.0f)});
    // What the first minute teaches, each where the crew comes by it: how to
    // walk and jump where it comes in, how to strike before the dummy, how
    // to block and drink before the fight.
    placed.push_back({TutorialPromptPath(0), Vector3(in + 3.0f, 2.0f, 0.0f)});
    placed.push_back({TutorialPromptPath(1), Vector3(in + 7.5f, 2.0f, 0.0f)});
    placed.push_back({TutorialPromptPath(2), Vector3(in + 19.0f, 2.0f, 0.0f)});
    formats::ChunkFileRecord meadow =
        LevelsStretch(12 + kMeadowRunIn, "DATA:Lanes\\Ground.lane", placed,
                      {formats::CameraBoundEvent(in - 1.0f, kLevelsCameraLeft)},
                      "DATA:LightingSetups\\Day.lightingsetup");
    // The meadow goes on before the crew's lanes, out of reach, so that the
    // first picture of the game shows grass down to its lower edge rather
    // than a third of it bare cliff.
    meadow.FillLanes(-2, -1, 0);
    return meadow;
}

formats::ChunkFileRecord MeadowFight()
{
    const int32_t width = 16;
    const float end = kLevelsColumn * width - 1.0f;
    // Once the camera reaches the field: it is held there while two grunts
    // come in from the right; beating them ends the tutorial.
    formats::NodeRecord fight = LevelsCameraLock(
        -1.0f, end,
        {LevelsWave({LevelsSpawn(GruntPath(), Vector3(end - 2.0f, 2.0f, 0.0f), 1, 1.0f, 0.0f),
                     LevelsSpawn(GruntPath(), Vector3(end - 2.0f, 4.0f, 0.0f), 1, 2.0f, 0.0f)},
                    2, {LevelsEndLevel()})});
    formats::ChunkFileRecord field = LevelsStretch(
        width, "DATA:Lanes\\Ground.lane", {},
        {formats::TriggerEvent(8.0f, {fight}), formats::CameraBoundEvent(end, kLevelsCameraRight)},
        "DATA:LightingSetups\\Day.lightingsetup");
    // As the meadow before it, grass before the lanes.
    field.FillLanes(-2, -1, 0);
    return field;
}

// ---- The shore ----------------------------------------------------------------

// The longboat the party arrives in: a deck over the four lanes that waits
// until every warrior is aboard, then sails right until it docks at the
// next floor (the landing), carrying whoever stands on it. The level puts
// it seven columns left of its first section when the destination starts on
// the longboat.
formats::ChunkFileRecord LevelsLongboat()
{
    formats::ChunkFileRecord boat = LevelsStretch(5, "DATA:Lanes\\Deck.lane", {}, {},
                                                  "DATA:LightingSetups\\Dusk.lightingsetup");
    boat.scene = LongboatSceneTree();
    boat.movingKind = 1;
    boat.drivingFloor = 1;
    boat.allPlayersAboard = 1;
    boat.maxSpeed = 3.0f;
    boat.accelerationTime = 1.0f;
    boat.decelerationTime = 1.0f;
    // While it sails the camera keeps the whole boat in the picture, from
    // the stern post to the serpent's head, wherever its crew stands on it
    // (the chunk's x is its left edge, a column's half before the stern's
    // reckoning starts).
    boat.cameraAnchor = 1;
    boat.cameraAnchorXOffset = 0.5f * kLevelsColumn + 0.5f * (kLongboatStern + kLongboatProw);
    boat.cameraAnchorDepth = 2.0f;
    return boat;
}

// The landing stage, a column into the landing, beside where the longboat
// moors. The voyage ends on the shore and going home starts a new one, so
// the shore's treasure counts only when it is set down here. The longboat
// moors against the landing's first column: the stage, a chunk of its own,
// is not floor it sails up to, and on the first column it would sail over
// it and moor with the landing's lanes inside its hull.
constexpr const char* kShoreHoardChunk = "DATA:Chunks\\Shore\\LandingStage.chunk";
constexpr int32_t kShoreHoardColumn = 1;
constexpr int32_t kShoreHoardWidth = 2;

formats::ChunkFileRecord ShoreHoard()
{
    return HoardFloor(kShoreHoardWidth, "DATA:LightingSetups\\Dusk.lightingsetup");
}

formats::ChunkFileRecord ShoreLanding()
{
    std::vector<std::pair<std::string, Vector3>> placed = levels::Starts(PlayerStartPath(), 3.0f);
    // What the landing holds: loot on the sand, a chest, a fire to pass
    // by, and a goblin that runs off with coins.
    placed.push_back({CoinPath(), Vector3(6.0f, 0.0f, 0.5f)});
    placed.push_back({CoinPath(), Vector3(6.5f, 0.0f, 0.5f)});
    placed.push_back({CoinPath(), Vector3(7.0f, 0.0f, 0.5f)});
    placed.push_back({HaunchPath(), Vector3(9.0f, 4.0f, 0.5f)});
    placed.push_back({KeyPickupPath(), Vector3(12.0f, 6.0f, 0.5f)});
    placed.push_back({TreasurePath(), Vector3(8.0f, 6.0f, 0.5f)});
    placed.push_back({ChestPath(), Vector3(11.0f, 2.0f, 1.0f)});
    // The fire stands where the crew passes on its way up the landing.
    placed.push_back({SignalFirePath(), Vector3(4.0f, 2.0f, 0.0f)});
    placed.push_back({LootGoblinPath(), Vector3(15.0f, 4.0f, 0.0f)});
    // No bound at the left: the party comes in from there by boat.
    formats::ChunkFileRecord landing = LevelsStretch(10, "DATA:Lanes\\Shore.lane", placed, {},
                                                     "DATA:LightingSetups\\Dusk.lightingsetup");
    // Where the longboat moors, the sand runs on down into the sea.
    landing.scene = levels::SceneOf(placed, {SceneModel(kShoreRampModel, Vector3())});
    LayHoard(landing, kShoreHoardColumn, kShoreHoardWidth, kShoreHoardChunk);
    return landing;
}

formats::ChunkFileRecord ShoreRaid()
{
    const int32_t width = 20;
    const float end = kLevelsColumn * width - 1.0f;
    // Raiders from the line-ups at four points on the right, then, after a
    // breath, a brute.
    formats::WaveGroupBody raiders;
    raiders.version = 4;
    for (int32_t lane = 0; lane < 4; ++lane)
    {
        formats::WaveGroupSpawnPointRecord point;
        point.version = 3;
        point.cooldown = 1.5f;
        point.initialDelay = 0.5f * static_cast<float>(lane);
        // Inside the locked view, so that the warriors can reach whoever
        // stands there.
        point.position = Vector3(end - 7.0f, 2.0f * static_cast<float>(lane), 0.0f);
        // Grunts leap down into the back lane from the rocks above it.
        point.wakeType = lane == 3 ? 1 : 0;
        raiders.points.push_back(point);
    }
    raiders.killsToContinue = 99;
    raiders.maxAlive = 3;
    raiders.noWait = 0;
    raiders.groups = {RaidersGroupPath()};
    raiders.difficultyOffset = 0;
    formats::NodeRecord brute =
        LevelsWave({LevelsSpawn(BrutePath(), Vector3(end - 7.0f, 2.0f, 0.0f), 1, 0.5f, 0.0f)}, 1);
    formats::NodeRecord pause =
        formats::Node(NodeKind::Timer, formats::BuildTimerBody(1.5f), {brute});
    formats::NodeRecord raid = LevelsCameraLock(
        -1.0f, end,
        {formats::Node(NodeKind::WaveGroup, formats::BuildWaveGroupBody(raiders), {pause})});
    // The shore's own lanes, as the landing's and the arena's: the sand and
    // its grass run on from one to the next with no seam between them.
    return LevelsStretch(width, "DATA:Lanes\\Shore.lane", {},
                         {formats::TriggerEvent(10.0f, {raid})},
                         "DATA:LightingSetups\\Dusk.lightingsetup");
}

constexpr float kArenaCameraZoom = 0.7f;
// The shore goes on past where the camera stops, out of reach, so that the
// camera standing back at the arena's end shows sand, not the world's edge.
constexpr int32_t kArenaRunOut = 6;
constexpr float kArenaCameraHeight = 2.6f;

formats::ChunkFileRecord ShoreArena()
{
    const int32_t width = 16;
    const float end = kLevelsColumn * width - 1.0f;
    // The crab rises on the right of the arena, across the four lanes; its
    // death ends the level. The fight's camera keeps to the last 14 m of the
    // arena, so that the crab stays in view wherever the crew stands, and
    // the crab rises once the crew has walked into them.
    formats::BossBody crab;
    crab.version = 1;
    crab.position = Vector3(end - 6.0f, 3.0f, 0.0f);
    crab.placeholder = "";
    crab.boss = CrabBossPath();
    // While it rises (its intro and then its legs, five seconds) the
    // camera swings over to it, standing as far back and looking as high as
    // over the fight, and its card and name show; then the camera goes back
    // to the crew.
    formats::CameraPanBody pan;
    pan.panInTime = 1.0f;
    pan.panBackTime = 1.0f;
    pan.holdTime = 4.0f;
    pan.busy = 1;
    pan.target = Vector3(end - 7.0f, 3.0f, 0.75f + kArenaCameraHeight);
    pan.zoom = kArenaCameraZoom;
    pan.bossIntro = "DATA:Puppets\\UI\\BossIntro_Crab.puppet";
    pan.bossIntroValue = kCrabNameText;
    pan.bossIntroDelay = 1.0f;
    pan.bossIntroDuration = 3.0f;
    formats::NodeRecord fight = formats::Node(
        NodeKind::PlayMusic, formats::BuildPlayMusicBody(kBossMusic),
        {LevelsCameraLock(
            end - 14.0f, end,
            {formats::Node(NodeKind::Boss, formats::BuildBossBody(crab), {LevelsEndLevel()}),
             formats::Node(NodeKind::CameraCinematicPan, formats::BuildCameraPanBody(pan), {})})});
    formats::ChunkFileRecord arena =
        LevelsStretch(width + kArenaRunOut, "DATA:Lanes\\Shore.lane", {},
                      {formats::TriggerEvent(end - 12.0f, {fight}),
                       formats::CameraBoundEvent(end, kLevelsCameraRight)},
                      "DATA:LightingSetups\\Dusk.lightingsetup");
    // Over the arena the camera stands back and looks higher, so that the
    // crab's shell and raised claws keep below the players' panels and the
    // crew's feet above its bar.
    arena.cameraZoom = kArenaCameraZoom;
    arena.cameraHeight = kArenaCameraHeight;
    // Standing back, the camera sees further forward and wider than the
    // sea's plane reaches: the strand goes on before the crew's lanes, out
    // of reach, and then as a bank of sand towards the camera.
    arena.FillLanes(-2, -1, 0);
    arena.scene = levels::SceneOf({}, {SceneModel(kSandbankModel, Vector3())});
    return arena;
}

// The little king's hall: the warriors come in on the left; walking in
// brings the king above the middle of the hall, where its trigger waits, so
// it plays its intro at once; its death ends the level.
formats::ChunkFileRecord KingsHall()
{
    const int32_t width = 16;
    const float end = kLevelsColumn * width - 1.0f;
    formats::BossBody king;
    king.version = 1;
    king.position = Vector3(kKingsHallKingX, 4.0f, 0.0f);
    king.placeholder = "";
    king.boss = LittleKingPath();
    formats::NodeRecord fight =
        formats::Node(NodeKind::PlayMusic, formats::BuildPlayMusicBody(kBossMusic),
                      {LevelsCameraLock(-1.0f, end,
                                        {formats::Node(NodeKind::Boss, formats::BuildBossBody(king),
                                                       {LevelsEndLevel()})})});
    std::vector<std::pair<std::string, Vector3>> placed = levels::Starts(PlayerStartPath(), 1.5f);
    placed.emplace_back(BossTriggerPath(), Vector3(kKingsHallKingX, 4.0f, 0.0f));
    formats::ChunkFileRecord hall = LevelsStretch(
        width, "DATA:Lanes\\Ground.lane", placed,
        {formats::CameraBoundEvent(-1.0f, kLevelsCameraLeft), formats::TriggerEvent(4.0f, {fight}),
         formats::CameraBoundEvent(end, kLevelsCameraRight)},
        "DATA:LightingSetups\\Dusk.lightingsetup");
    return hall;
}

// ---- Destinations ---------------------------------------------------------------

formats::DestinationFileRecord LevelsDestination(std::vector<const char*> sections,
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

} // namespace

std::vector<ChunkEntry> Chunks()
{
    std::vector<ChunkEntry> out = {
        {kHomeBayChunk, HomeBay()},         {kMeadowStartChunk, MeadowStart()},
        {kMeadowFightChunk, MeadowFight()}, {kShoreLandingChunk, ShoreLanding()},
        {kShoreRaidChunk, ShoreRaid()},     {kShoreArenaChunk, ShoreArena()},
        {kLongboatChunk, LevelsLongboat()}, {kHoardChunk, Hoard()},
        {kShoreHoardChunk, ShoreHoard()},   {kKingsHallChunk, KingsHall()},
    };
    for (ChunkEntry& entry : VoyageChunks())
    {
        out.push_back(std::move(entry));
    }
    return out;
}

std::vector<DestinationEntry> Destinations()
{
    // Home ends when its door is used, with the door's destination, or on
    // its landing, with the map.
    formats::DestinationFileRecord home =
        LevelsDestination({kHomeBayChunk}, kHomeBackground, kLevelsSwitchOrMap);
    formats::DestinationFileRecord tutorial =
        LevelsDestination({kMeadowStartChunk, kMeadowFightChunk}, kMeadowBackground, kStartVoyage);
    tutorial.progressBits = kShoreOpen;
    formats::DestinationFileRecord shore =
        LevelsDestination({kShoreLandingChunk, kShoreRaidChunk, kShoreArenaChunk}, kShoreBackground,
                          kLevelsEndVoyage);
    // The party sails in.
    shore.startsOnLongboat = 1;
    shore.nameText = kShoreNameText;
    shore.arrivalText = kShoreArrivalText;
    // Clearing the shore opens the fjord: on the map, and through the sea
    // gate at home.
    shore.progressBits = kShoreOpen | kFjordOpen;
    std::vector<DestinationEntry> out = {
        {kHomeDestination, home}, {kTutorialDestination, tutorial}, {kShoreDestination, shore}};
    for (DestinationEntry& entry : VoyageDestinations())
    {
        out.push_back(std::move(entry));
    }
    return out;
}

std::vector<StringEntry> LevelStrings()
{
    std::vector<StringEntry> out = {
        // A button's glyph is bound to its word by a no-break space (U+00A0,
        // "\xC2\xA0"), so that a prompt that wraps never leaves the glyph at
        // a line's end and its word alone on the next.
        {kTutorialPromptTexts[0], "Walk with W A S D or the stick. \\bA\xC2\xA0"
                                  "jumps."},
        {kTutorialPromptTexts[1], "Strike it with\xC2\xA0"
                                  "\\bX, strike hard with\xC2\xA0"
                                  "\\bY."},
        {kTutorialPromptTexts[2], "Hold\xC2\xA0"
                                  "\\bt to block a blow. \\bs\xC2\xA0"
                                  "drinks a flask."},
        {kShoreNameText, "The Crab Shore"},
        {kShoreArrivalText, "Something stirs under the sand."},
        {kShoreMapTitleText, "The Crab Shore"},
        {kCrabNameText, "The Shore Crab"}};
    for (StringEntry& entry : VoyageStrings())
    {
        out.push_back(std::move(entry));
    }
    return out;
}

} // namespace tools::sample
