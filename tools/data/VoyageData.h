#pragma once
// The voyage's later destinations, reached from the overworld map after the
// shore: their files, texts and tables. Each destination keeps its
// templates, chunks and texts in its own file; the tables of
// SampleTemplates.h take them in.
//
//   Voyage.cpp        the tables of every later destination together
//   Fjord.cpp         the frozen fjord and its yeti
//   FjordPuppets.cpp  the yeti, the fjord's creatures and objects
//   Ruin.cpp          the ember ruin on the lava field and its sentinel
//   RuinPuppets.cpp   the sentinel, its crystals and the ruin's creatures
#include <cstdint>
#include <vector>

#include "formats/BackgroundWriter.h"
#include "tools/data/SampleTemplates.h"

namespace tools::sample
{

// ---- Voyage.cpp: what the shared tables take in ----------------------------------

std::vector<EntityEntry> VoyageEntities();
std::vector<PatternEntry> VoyagePatterns();
std::vector<ChunkEntry> VoyageChunks();
std::vector<DestinationEntry> VoyageDestinations();
std::vector<StringEntry> VoyageStrings();
std::vector<BackgroundEntry> VoyageBackgrounds();
std::vector<PuppetEntry> VoyagePuppets();

// The grunt's moves led by another AI, with another look (Enemies.cpp).
formats::EntityRecord SoldierWithAI(const char* puppet, uint8_t aiType, const formats::Bytes& ai);
// The health record of a creature or boss of the later destinations.
formats::Bytes CreatureHealth(float health, bool bar, bool scaleByPlayers);
// Its hurt event: the shared hurt sound and the white hit flash.
formats::Bytes CreatureHurtEvents();
// A boss's: the hurt sound and the boss's lighter flash (BossHitFlash).
formats::Bytes BossHurtEvents();
// A backdrop layer: a row of kBackdropColumns pictures, each `size` high and
// `aspect` times as wide, standing upright `depth` behind the lanes with
// their foot at `height`, the row's middle where the layer follows the
// camera to.
inline constexpr int32_t kBackdropColumns = 3;
// The backdrop walls' texture: pale, a little mottled, tall in texels.
inline constexpr const char* kWallTexture = "DATA:Textures\\Backgrounds\\wall.png";
// Each channel of the two colours multiplied (255 is one).
uint32_t MultipliedArgb(uint32_t a, uint32_t b);
// `colour` and `tint` multiply the pictures' texels.
formats::BackgroundLayerRecord BackdropLayer(const char* name, const char* texture, float depth,
                                             float height, float size, float aspect, float parallax,
                                             uint32_t tint, uint32_t colour = 0xFFFFFFFF);
// A plain wall in `colour` standing `depth` behind the lanes, from far below
// the field up to `top`, under the floor plane's surface (its wave troughs
// too): it shows only where a look down passes the floor plane and the
// lanes by. The floor plane reaches only 12 m either way of the camera and
// 8 m before the lanes, while the view spreads wider than that at the
// hills' depth (where past a level's first and last lanes nothing else
// lies under it) and, on a squarer screen, reaches further forward at its
// bottom edge. `parallax` as the layers' (1: it goes along with the
// camera).
formats::BackgroundLayerRecord BackdropWall(const char* name, float depth, float top,
                                            float parallax, uint32_t colour,
                                            uint32_t tint = 0xFFFFFFFF);
// The wall at the near hills' foot: up to just above their foot (1.5 m
// below the lanes), so that no look passes between the two; the floor
// plane's surface and its troughs lie higher.
inline formats::BackgroundLayerRecord BackdropFoot(uint32_t colour, uint32_t tint = 0xFFFFFFFF)
{
    return BackdropWall("Foot", 10.9f, -1.45f, 0.7f, colour, tint);
}
// The wall under the floor plane's near edge, up to just under its surface
// (`top`, under the water's wave troughs): the looks it is there for pass
// under that edge, or beside the plane's ends where a camera that stands
// back sees wider than the plane reaches, and meet it.
inline formats::BackgroundLayerRecord BackdropDepths(uint32_t colour, float top = -1.45f)
{
    return BackdropWall("Depths", -3.0f, top, 1.0f, colour);
}

// ---- Fjord.cpp -----------------------------------------------------------------

// The overworld map's second destination.
inline constexpr const char* kFjordDestination =
    "DATA:Destinations\\ICEFLOE\\ICEFLOE_2_1.DESTINATION";
inline constexpr uint64_t kFjordOpen = uint64_t{1} << 1;

inline constexpr const char* kFjordStrandChunk = "DATA:Chunks\\Fjord\\Strand.chunk";
inline constexpr const char* kFjordFloesChunk = "DATA:Chunks\\Fjord\\Floes.chunk";
inline constexpr const char* kFjordRaftChunk = "DATA:Chunks\\Fjord\\Raft.chunk";
inline constexpr const char* kFjordFloeChunk = "DATA:Chunks\\Fjord\\Floe.chunk";
inline constexpr const char* kFjordCaveChunk = "DATA:Chunks\\Fjord\\Cave.chunk";
inline constexpr const char* kFjordBackground = "DATA:Backgrounds\\Fjord.background";
// The floes' two stretches of open water (columns): the raft shuttles over
// the first, the floe fills the second.
inline constexpr int32_t kFjordRaftGapColumn = 4;
inline constexpr int32_t kFjordRaftGapWidth = 7;
inline constexpr int32_t kFjordFloeColumn = 15;
// Where the yeti stands in its cave (x in the cave's frame), and how many
// columns the cave is long.
inline constexpr float kFjordYetiX = 22.0f;
inline constexpr int32_t kFjordCaveWidth = 18;

inline constexpr const char* kYetiPath = "DATA:Entities\\Enemies\\Yeti.entity";
inline constexpr const char* kGoatPath = "DATA:Entities\\Creatures\\Goat.entity";
inline constexpr const char* kSpearPath = "DATA:Entities\\Items\\Spear.entity";
inline constexpr const char* kFishPath = "DATA:Entities\\Items\\Fish.entity";
inline constexpr const char* kShrinePath = "DATA:Entities\\Objects\\Shrine.entity";
// What the god pays out when it takes an offering: a treasure for the party.
inline constexpr const char* kGodGiftPath = "DATA:Entities\\Items\\GodGift.entity";
inline constexpr const char* kRamPath = "DATA:Entities\\Creatures\\Ram.entity";
inline constexpr const char* kShamanPath = "DATA:Entities\\Enemies\\GoblinShaman.entity";
// The gate at home that opens once the shore is cleared and leads to the
// fjord.
inline constexpr const char* kSeaGatePath = "DATA:Entities\\Objects\\SeaGate.entity";

inline constexpr const char* kYetiSlamPath = "DATA:Patterns\\YetiSlam.attackpattern";
inline constexpr const char* kYetiSweepPath = "DATA:Patterns\\YetiSweep.attackpattern";
inline constexpr const char* kYetiShoutPath = "DATA:Patterns\\YetiShout.attackpattern";

inline constexpr int32_t kFjordNameText = 3384;
inline constexpr int32_t kFjordArrivalText = 3385;
inline constexpr int32_t kYetiNameText = 3386;
inline constexpr int32_t kFjordMapTitleText = 4002;

std::vector<EntityEntry> FjordEntities();
std::vector<PatternEntry> FjordPatterns();
std::vector<ChunkEntry> FjordChunks();
std::vector<DestinationEntry> FjordDestinations();
std::vector<StringEntry> FjordStrings();

// ---- FjordPuppets.cpp ------------------------------------------------------------

inline constexpr const char* kYetiBodyPuppet = "DATA:Puppets\\Enemies\\Yeti\\Body.puppet";
inline constexpr const char* kYetiHeadPuppet = "DATA:Puppets\\Enemies\\Yeti\\Head.puppet";
inline constexpr const char* kYetiRightHandPuppet = "DATA:Puppets\\Enemies\\Yeti\\HandRight.puppet";
inline constexpr const char* kYetiLeftHandPuppet = "DATA:Puppets\\Enemies\\Yeti\\HandLeft.puppet";
inline constexpr const char* kYetiIntroPuppet = "DATA:Puppets\\UI\\BossIntro_Yeti.puppet";
inline constexpr const char* kSnowBurstPuppet = "DATA:Puppets\\Props\\SnowBurst.puppet";
inline constexpr const char* kGoatPuppet = "DATA:Puppets\\Creatures\\Goat.puppet";
inline constexpr const char* kRamPuppet = "DATA:Puppets\\Creatures\\Ram.puppet";
inline constexpr const char* kSpearPuppet = "DATA:Puppets\\Items\\Spear.puppet";
inline constexpr const char* kFishPuppet = "DATA:Puppets\\Items\\Fish.puppet";
inline constexpr const char* kShrinePuppet = "DATA:Puppets\\Props\\Shrine.puppet";

std::vector<PuppetEntry> FjordPuppets();
std::vector<BackgroundEntry> FjordBackgrounds();

// ---- Ruin.cpp ------------------------------------------------------------------

// The overworld map knows its destinations by file: the ruin is its third.
inline constexpr const char* kRuinDestination =
    "DATA:Destinations\\ICEFLOE\\ICEFLOE_3_1.DESTINATION";
// The players' progress bit of the map's third destination.
inline constexpr uint64_t kRuinOpen = uint64_t{1} << 2;

inline constexpr const char* kRuinGateChunk = "DATA:Chunks\\Ruin\\Gate.chunk";
inline constexpr const char* kRuinCrossingChunk = "DATA:Chunks\\Ruin\\Crossing.chunk";
inline constexpr const char* kRuinRaftChunk = "DATA:Chunks\\Ruin\\Raft.chunk";
inline constexpr const char* kRuinCourtChunk = "DATA:Chunks\\Ruin\\Court.chunk";
inline constexpr const char* kRuinBackground = "DATA:Backgrounds\\Ruin.background";
// The gap in the crossing's lanes (columns), where the raft waits.
inline constexpr int32_t kRuinGapColumn = 5;
inline constexpr int32_t kRuinGapWidth = 9;
// Where the sentinel stands in its court (x in the court's frame).
inline constexpr float kRuinSentinelX = 32.0f;

inline constexpr const char* kSentinelPath = "DATA:Entities\\Enemies\\Sentinel.entity";
// The name the sentinel's code drops its crystals by.
inline constexpr const char* kCrystalDropPath =
    "DATA:Entities\\Items\\Projectiles\\Crystal_Drop_Projectile.entity";
inline constexpr const char* kRuinBatPath = "DATA:Entities\\Enemies\\Bat.entity";
inline constexpr const char* kRuinTurretPath = "DATA:Entities\\Enemies\\EmberTurret.entity";
inline constexpr const char* kEmberBoltPath = "DATA:Entities\\Items\\Projectiles\\Ember.entity";
inline constexpr const char* kRaftLeverPath = "DATA:Entities\\Objects\\RaftLever.entity";
inline constexpr const char* kLavaWarningPath = "DATA:Entities\\LevelFlow\\LavaWarning.entity";
inline constexpr const char* kFireVentRunnerPath = "DATA:Entities\\LevelFlow\\FireVent.entity";

inline constexpr const char* kSentinelLaneAttackPath =
    "DATA:Patterns\\SentinelLaneAttack.attackpattern";
inline constexpr const char* kSentinelEarlyRagePath =
    "DATA:Patterns\\SentinelEarlyRage.attackpattern";
inline constexpr const char* kSentinelLateRagePath =
    "DATA:Patterns\\SentinelLateRage.attackpattern";
inline constexpr const char* kFireVentPath = "DATA:Patterns\\FireVent.attackpattern";

inline constexpr int32_t kRuinNameText = 3380;
inline constexpr int32_t kRuinArrivalText = 3381;
inline constexpr int32_t kRuinWarningText = 3382;
inline constexpr int32_t kSentinelNameText = 3383;
// The title the overworld map shows over its third destination.
inline constexpr int32_t kRuinMapTitleText = 4003;

std::vector<EntityEntry> RuinEntities();
std::vector<PatternEntry> RuinPatterns();
std::vector<ChunkEntry> RuinChunks();
std::vector<DestinationEntry> RuinDestinations();
std::vector<StringEntry> RuinStrings();

// ---- RuinPuppets.cpp -------------------------------------------------------------

inline constexpr const char* kSentinelBodyPuppet = "DATA:Puppets\\Enemies\\Sentinel\\Body.puppet";
inline constexpr const char* kSentinelFootPuppet = "DATA:Puppets\\Enemies\\Sentinel\\Foot.puppet";
inline constexpr const char* kSentinelBeamPuppet = "DATA:Puppets\\Enemies\\Sentinel\\Beam.puppet";
inline constexpr const char* kSentinelIntroPuppet = "DATA:Puppets\\UI\\BossIntro_Sentinel.puppet";
inline constexpr const char* kCrystalPuppet = "DATA:Puppets\\Items\\Crystal.puppet";
inline constexpr const char* kBatPuppet = "DATA:Puppets\\Enemies\\Bat.puppet";
inline constexpr const char* kTurretPuppet = "DATA:Puppets\\Enemies\\EmberTurret.puppet";
inline constexpr const char* kEmberPuppet = "DATA:Puppets\\Items\\Ember.puppet";
inline constexpr const char* kLeverPuppet = "DATA:Puppets\\Props\\Lever.puppet";

std::vector<PuppetEntry> RuinPuppets();
// The ruin's backdrop, with the lava plane under it.
std::vector<BackgroundEntry> RuinBackgrounds();

// ---- Gallery.cpp -----------------------------------------------------------------

// One of everything the voyage meets, on a short walk; no map leads there.
inline constexpr const char* kGalleryDestination = "DATA:Destinations\\Gallery.destination";

std::vector<ChunkEntry> GalleryChunks();
std::vector<DestinationEntry> GalleryDestinations();
std::vector<StringEntry> GalleryStrings();

// ---- Trials.cpp ------------------------------------------------------------------

// King's Hall: a crew tried together before the little king; no map leads
// there. Along the hall: the draughts' crate, the coffer and the king.
inline constexpr const char* kTrialsDestination =
    "DATA:Destinations\\Trials\\KingsHall.destination";
inline constexpr float kTrialsCrateX = 6.0f;
inline constexpr float kTrialsCofferX = 14.0f;
inline constexpr float kTrialsKingX = 40.0f;

std::vector<ChunkEntry> TrialsChunks();
std::vector<DestinationEntry> TrialsDestinations();
std::vector<StringEntry> TrialsStrings();

} // namespace tools::sample
