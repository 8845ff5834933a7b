// The trials: a short destination off the voyage's map where a crew is put
// to the test before the little king. The play driver starts a session here
// directly; no map or door leads to it.
//
//   King's Hall   the crew lands by a crate of berserker draughts (enough
//                 to fill a warrior's horn, which sets the super meter
//                 alight), a valk stone stands at the back and a treasure
//                 coffer waits in the middle lane, which opens only when
//                 the whole crew stands at it and has pressed. Once the
//                 whole crew has walked on past it, three of the king's
//                 footmen come out to meet it. Further on, the whole crew
//                 walking in brings the little king down over the hall;
//                 its spikes of cold light freeze whoever they strike. The
//                 hall has no place where the fallen come back: a crew that
//                 falls there ends its voyage.
#include "tools/data/LevelMakers.h"
#include "tools/data/VoyageData.h"

namespace tools::sample
{
namespace
{

using namespace levels;

constexpr const char* kTrialsLighting = "DATA:LightingSetups\\Dusk.lightingsetup";
// The end action that closes the voyage with its results.
constexpr int32_t kEndVoyage = 1;
constexpr const char* kHallChunk = "DATA:Chunks\\Trials\\KingsHall.chunk";
constexpr int32_t kHallNameText = 3394;
constexpr int32_t kHallArrivalText = 3395;
// Fires once the whole crew has walked past the place.
constexpr int32_t kAllPlayers = 2;
// Past the coffer, the king's footmen come out to meet the crew, one after
// another, from further on in the hall; the wave ends when all three fall.
constexpr float kFootmanTriggerX = kTrialsCofferX + 2.0f;
constexpr float kFootmanX = kTrialsCofferX + 8.0f;

constexpr float kHallCameraZoom = 0.88f;
constexpr float kHallCameraHeight = 2.0f;
// The hall goes on past where the camera stops, out of reach, so that the
// camera standing back at its end shows floor, not the world's edge.
constexpr int32_t kHallRunOut = 5;

formats::ChunkFileRecord Hall()
{
    const int32_t width = 24 + kRunInColumns;
    const float in = kColumn * static_cast<float>(kRunInColumns);
    const float end = kColumn * width - 1.0f;
    Placed placed = Starts(PlayerStartPath(), 3.0f);
    placed.push_back({DraughtCratePath(), Vector3(kTrialsCrateX, 2.0f, 0.5f)});
    placed.push_back({ValkStonePath(), Vector3(9.0f, 6.0f, 0.0f)});
    placed.push_back({CofferPath(), Vector3(kTrialsCofferX, 2.0f, 1.0f)});
    // The king waits above its trigger, deep in the hall; the fight keeps
    // the camera on the hall until the king falls, which ends the level. It
    // starts only once the whole crew is well past the footmen's ground.
    const Vector3 kingAt(in + kTrialsKingX, 4.0f, 0.0f);
    MoveAlong(placed, in);
    placed.emplace_back(BossTriggerPath(), kingAt);
    formats::NodeRecord fight =
        Music(kBossMusic, {CameraLock(-1.0f, end, {Boss(LittleKingPath(), kingAt, {EndLevel()})})});
    formats::NodeRecord footman = Wave(
        {Spawn(LittleKingFootmanPath(), Vector3(in + kFootmanX, 2.0f, 0.0f), 3, 0.0f, 0.5f)}, 3);
    formats::ChunkFileRecord hall =
        Stretch(width + kHallRunOut, "DATA:Lanes\\Ground.lane", placed,
                {formats::CameraBoundEvent(in - 1.0f, kCameraLeft),
                 formats::TriggerEvent(in + kFootmanTriggerX, {footman}, kAllPlayers),
                 formats::TriggerEvent(in + kTrialsKingX - 14.0f, {fight}, kAllPlayers),
                 formats::CameraBoundEvent(end, kCameraRight)},
                kTrialsLighting);
    // The king flies high over the hall: the camera stands back and looks
    // higher, so that it keeps below the players' panels.
    hall.cameraZoom = kHallCameraZoom;
    hall.cameraHeight = kHallCameraHeight;
    return hall;
}

} // namespace

std::vector<ChunkEntry> TrialsChunks()
{
    return {{kHallChunk, Hall()}};
}

std::vector<DestinationEntry> TrialsDestinations()
{
    formats::DestinationFileRecord hall = Destination({kHallChunk}, kRuinBackground, kEndVoyage);
    hall.nameText = kHallNameText;
    hall.arrivalText = kHallArrivalText;
    // The fallen do not come back here.
    hall.respawnAllowed = 0;
    return {{kTrialsDestination, hall}};
}

std::vector<StringEntry> TrialsStrings()
{
    return {{kHallNameText, "King's Hall"},
            {kHallArrivalText, "The little king keeps court. Stand together."}};
}

} // namespace tools::sample
