// The gallery: a short destination off the voyage's map that holds one of
// everything the voyage meets, for a crew to walk through in a few minutes.
// The play driver starts a session here directly; no map or door leads to
// it.
//
//   The hall (first section)   the crew lands among the things of home
//                              and the voyage: the stalls, the rack, the
//                              trophy wall, the wall of the zones, the
//                              treasure-o-matic and the statue along the
//                              back; a spear to throw,
//                              a fish to offer at the god's shrine, a ram
//                              to ride, the loot on the floor, a chest
//                              with coins and an iron cap in it, a fire,
//                              the training dummy; further on the
//                              foes of every destination stand in wait (a
//                              grunt leaps down among them as the crew
//                              nears),
//                              with the turret in the wall, the fire vent
//                              in the path and the lava's warning.
//   The arena                  walking in, the camera swings over to the
//                              yeti and back while the four bosses rise
//                              (the yeti, the sentinel, the little king
//                              and the crab), bats keep coming and the
//                              raiders' line-ups come in; whatever is
//                              still standing half a minute later, the
//                              voyage's progress rises and the level ends,
//                              and with it the voyage.
//   The dock                   past the arena's right bound, where nobody
//                              walks: the fjord's raft that shuttles over
//                              a stretch of lava, its floe that sinks
//                              under weight, and the ruin's stone raft
//                              with its lever, there to be seen moving;
//                              the longboat moored at its end.
//
// The ruin's background, with the lava plane, lies under it all.
#include "tools/data/LevelMakers.h"
#include "tools/data/Models.h"
#include "tools/data/VoyageData.h"

namespace tools::sample
{
namespace
{

using namespace levels;

constexpr const char* kGalleryLighting = "DATA:LightingSetups\\Dusk.lightingsetup";
// The end action that closes the voyage with its results.
constexpr int32_t kGalleryEndVoyage = 1;

constexpr const char* kDockChunk = "DATA:Chunks\\Gallery\\Dock.chunk";
constexpr const char* kGalleryHallChunk = "DATA:Chunks\\Gallery\\Hall.chunk";
constexpr const char* kArenaChunk = "DATA:Chunks\\Gallery\\Arena.chunk";
// Three columns of the dock's own ground laid as a chunk that stands still.
constexpr const char* kStandingFloorChunk = "DATA:Chunks\\Gallery\\StandingFloor.chunk";
constexpr int32_t kGalleryNameText = 3392;
constexpr int32_t kGalleryArrivalText = 3393;

// How long the bosses stand before the level ends, whoever still stands.
constexpr float kArenaSeconds = 30.0f;

// A stretch of the dock's ground laid as a chunk of its own: it stands on
// the ground, level with the dock on either side (a placed chunk rides the
// swell of what lies under the level unless told not to).
formats::ChunkFileRecord StandingFloor()
{
    formats::ChunkFileRecord floor =
        Stretch(3, "DATA:Lanes\\Ground.lane", {}, {}, kGalleryLighting);
    floor.firstSampleAmplitude = 0.0f;
    floor.secondSampleAmplitude = 0.0f;
    return floor;
}

// The three moving floors in their stretches of lava, side by side, on
// ground that holds them between.
formats::ChunkFileRecord Dock()
{
    const int32_t width = 18;
    formats::ChunkFileRecord dock =
        Stretch(width, "DATA:Lanes\\Ground.lane", {}, {}, kGalleryLighting);
    CutGap(dock, 1, 4);
    Place(dock, 1, kFjordRaftChunk);
    CutGap(dock, 6, 2);
    Place(dock, 6, kFjordFloeChunk);
    CutGap(dock, 9, 4);
    Place(dock, 9, kRuinRaftChunk);
    // A floor laid as a chunk of its own that stands still.
    CutGap(dock, 14, 3);
    Place(dock, 14, kStandingFloorChunk);
    // The longboat moored at its left end, hull, serpent, shields and line.
    dock.scene = SceneOf({}, LongboatScenery());
    return dock;
}

// One grunt that leaps down onto `at` in its leap's wake.
formats::WaveSpawnEntryRecord LeapingGrunt(const Vector3& at)
{
    formats::WaveSpawnEntryRecord grunt = Spawn(GruntPath(), at, 1, 0.0f, 1.0f, 1);
    grunt.wakeType = kGruntLeapWakeType;
    return grunt;
}

formats::ChunkFileRecord GalleryHall()
{
    const int32_t width = 40 + kRunInColumns;
    const float in = kColumn * static_cast<float>(kRunInColumns);
    Placed placed = Starts(PlayerStartPath(), 3.0f);
    // What there is to take, use, ride and offer, near where the crew lands;
    // what stands and blocks a lane keeps out of the second one, which
    // leads on to the foes.
    placed.push_back({kSpearPath, Vector3(6.0f, 2.0f, 0.3f)});
    placed.push_back({CoinPath(), Vector3(7.0f, 0.0f, 0.5f)});
    placed.push_back({HaunchPath(), Vector3(8.0f, 4.0f, 0.5f)});
    placed.push_back({KeyPickupPath(), Vector3(9.0f, 6.0f, 0.5f)});
    placed.push_back({TreasurePath(), Vector3(10.0f, 4.0f, 0.5f)});
    placed.push_back({kFishPath, Vector3(12.0f, 0.0f, 0.3f)});
    placed.push_back({kShrinePath, Vector3(15.0f, 0.0f, 0.0f)});
    placed.push_back({GearChestPath(), Vector3(13.0f, 4.0f, 1.0f)});
    // Beside the smith's stall, near enough to flare up for whoever stands
    // at it.
    placed.push_back({SignalFirePath(), Vector3(7.5f, 6.0f, 0.0f)});
    placed.push_back({TrainingDummyPath(), Vector3(17.0f, 4.0f, 0.0f)});
    placed.push_back({kRamPath, Vector3(20.0f, 2.0f, 0.0f)});
    // Home's stalls and displays along the back.
    placed.push_back({SmithPath(), Vector3(8.0f, 6.0f, 0.0f)});
    placed.push_back({BrewerPath(), Vector3(12.0f, 6.0f, 0.0f)});
    placed.push_back({TreasureRackPath(), Vector3(16.0f, 6.0f, 0.0f)});
    placed.push_back({TrophyWallPath(), Vector3(20.0f, 6.0f, 0.0f)});
    placed.push_back({DifficultyWallPath(), Vector3(22.0f, 6.0f, 0.0f)});
    placed.push_back({TreasureOMaticPath(), Vector3(24.0f, 6.0f, 0.0f)});
    placed.push_back({UpgradeStatuePath(), Vector3(27.0f, 6.0f, 0.0f)});
    placed.push_back({kSeaGatePath, Vector3(30.0f, 6.0f, 0.0f)});
    placed.push_back({KeyDoorPath(), Vector3(33.0f, 6.0f, 0.0f)});
    // The lava's warning and the fire vent, then the foes.
    placed.push_back({kLavaWarningPath, Vector3(26.0f, 2.0f, 0.0f)});
    placed.push_back({kFireVentRunnerPath, Vector3(36.0f, 0.0f, 0.0f)});
    placed.push_back({kGoatPath, Vector3(34.0f, 4.0f, 0.0f)});
    placed.push_back({ArcherPath(), Vector3(46.0f, 4.0f, 0.0f)});
    placed.push_back({LittleKingFootmanPath(), Vector3(48.0f, 0.0f, 0.0f)});
    placed.push_back({LittleKingLobberPath(), Vector3(52.0f, 6.0f, 0.0f)});
    placed.push_back({LootGoblinPath(), Vector3(50.0f, 2.0f, 0.0f)});
    placed.push_back({kShamanPath, Vector3(56.0f, 4.0f, 0.0f)});
    placed.push_back({kRuinBatPath, Vector3(58.0f, 2.0f, 1.6f)});
    placed.push_back({kRuinTurretPath, Vector3(64.0f, 6.0f, 0.0f)});
    placed.push_back({BrutePath(), Vector3(66.0f, 2.0f, 0.0f)});
    // What the bosses and the turret throw, each once.
    placed.push_back({kCrystalDropPath, Vector3(60.0f, 0.0f, 5.0f)});
    placed.push_back({kEmberBoltPath, Vector3(70.0f, 0.0f, 0.5f)});
    placed.push_back({CrabBlockerPath(), Vector3(74.0f, 6.0f, 0.0f)});
    MoveAlong(placed, in);
    // A warrior who falls comes back where the crew landed.
    formats::ChunkFileRecord hall =
        Stretch(width, "DATA:Lanes\\Ground.lane", placed,
                {formats::CameraBoundEvent(in - 1.0f, kCameraLeft),
                 formats::TriggerEvent(in + 1.0f, {Respawn({Vector3(in + 3.0f, 2.0f, 0.0f),
                                                            Vector3(in + 3.0f, 4.0f, 0.0f),
                                                            Vector3(in + 3.0f, 0.0f, 0.0f)})}),
                 // The grunt leaps down from the rocks as the crew nears its place.
                 formats::TriggerEvent(in + 30.0f,
                                       {Wave({LeapingGrunt(Vector3(in + 42.0f, 2.0f, 0.0f))}, 0)})},
                kGalleryLighting);
    hall.scene =
        SceneOf(placed, {SceneLight(Vector3(in + 15.0f, 0.5f, 2.0f), 0xFFA0C8FF, 3.0f, 0.2f),
                         SceneSound(Vector3(in + 20.0f, 7.0f, 0.0f), kSnowWindSound),
                         ScenePuppet(Vector3(in + 40.0f, 9.0f, 0.0f), kSnowBurstPuppet),
                         SceneShaft(Vector3(in + 30.0f, 8.0f, 6.0f), 0x60FFA060, 7.0f)});
    return hall;
}

formats::ChunkFileRecord Arena()
{
    const int32_t width = 24;
    const float end = kColumn * width - 1.0f;
    const Vector3 yetiAt(26.0f, 8.0f, 0.0f);
    const Vector3 kingAt(14.0f, 4.0f, 0.0f);
    const Vector3 sentinelAt(32.0f, 3.0f, 0.0f);
    const Vector3 crabAt(end - 6.0f, 3.0f, 0.0f);
    // The raiders' line-ups at two points on the right.
    formats::WaveGroupBody raiders;
    raiders.version = 4;
    for (int32_t lane = 0; lane < 2; ++lane)
    {
        formats::WaveGroupSpawnPointRecord point;
        point.version = 3;
        point.cooldown = 3.0f;
        point.initialDelay = 2.0f * static_cast<float>(lane);
        point.position = Vector3(end - 10.0f, 2.0f + 2.0f * static_cast<float>(lane), 0.0f);
        point.wakeType = 0;
        raiders.points.push_back(point);
    }
    raiders.killsToContinue = 99;
    raiders.maxAlive = 2;
    raiders.noWait = 0;
    raiders.groups = {RaidersGroupPath()};
    raiders.difficultyOffset = 0;
    // Should the yeti fall early, the current would carry the crew on to
    // the ruin once the level ends; the gallery's end takes the voyage's
    // results all the same.
    formats::NodeRecord bosses =
        Pan(yetiAt, kYetiIntroPuppet, kYetiNameText,
            {Boss(kYetiPath, yetiAt, {SwitchTo({{kRuinDestination, 1.0f}})}),
             Boss(kSentinelPath, sentinelAt, {}), Boss(LittleKingPath(), kingAt, {}),
             Boss(CrabBossPath(), crabAt, {})});
    formats::NodeRecord fight = Music(
        kBossMusic,
        {CameraLock(
            -1.0f, end,
            {bosses,
             Wave({Spawn(kRuinBatPath, Vector3(end - 8.0f, 2.0f, 2.0f), 999, 3.0f, 4.0f, 1)}, 999),
             formats::Node(formats::NodeKind::WaveGroup, formats::BuildWaveGroupBody(raiders)),
             Timer(kArenaSeconds, {Progress(1, {EndLevel()})}), NeverEnd()})});
    Placed placed;
    placed.emplace_back(BossTriggerPath(), kingAt);
    placed.emplace_back(BossTriggerSkipPath(), Vector3(sentinelAt.x - 4.0f, 2.0f, 0.0f));
    return Stretch(
        width, "DATA:Lanes\\Ground.lane", placed,
        {formats::TriggerEvent(4.0f, {fight}), formats::CameraBoundEvent(end, kCameraRight)},
        kGalleryLighting);
}

} // namespace

std::vector<ChunkEntry> GalleryChunks()
{
    return {{kGalleryHallChunk, GalleryHall()},
            {kArenaChunk, Arena()},
            {kDockChunk, Dock()},
            {kStandingFloorChunk, StandingFloor()}};
}

std::vector<DestinationEntry> GalleryDestinations()
{
    formats::DestinationFileRecord gallery = Destination(
        {kGalleryHallChunk, kArenaChunk, kDockChunk}, kRuinBackground, kGalleryEndVoyage);
    gallery.nameText = kGalleryNameText;
    gallery.arrivalText = kGalleryArrivalText;
    // The level's own theme plays from the landing until the arena's fight
    // music takes over.
    gallery.musicEvent = "event:/music/mus_level";
    return {{kGalleryDestination, gallery}};
}

std::vector<StringEntry> GalleryStrings()
{
    return {{kGalleryNameText, "The Gallery"},
            {kGalleryArrivalText, "Everything the voyage holds, in one hall."}};
}

} // namespace tools::sample
