#pragma once
// The game's templates in the sample data, as tables: who fights, what they
// wear and drink, what the ground is made of, what stands behind it and how
// a stretch of level is lit. One file per kind of content:
//
//   Fighters.cpp     the four warriors a player picks: body, puppet, health,
//                    revive, carrying, context actions and the combo tree
//   Enemies.cpp      the foot soldiers, the archer, the crab boss and its
//                    blockers
//   Groups.cpp       the line-ups of enemies a wave spawns
//   Patterns.cpp     attack patterns: the moves that play out over time
//   Props.cpp        entities that are neither warriors nor enemies (the
//                    training dummy the tutorial and the tests hit, the
//                    player start)
//   Objects.cpp      what a level holds to take, open, use and admire: the
//                    pickups, the chest, the stores, the key door, the
//                    signal fire, the treasure and its rack; and the loot
//                    goblin
//   Equipment.cpp    weapons, helmets and the items owned for good
//   Consumables.cpp  flasks, revives, keys, the super draught and the rest
//   Lanes.cpp        the lane pieces chunks lay their ground with
//   Lighting.cpp     the lighting setups of the destinations
//   Scenery.cpp      the lanes' procedural dressing and the backgrounds
//   Levels.cpp       the destinations (home, the tutorial, the shore) and
//                    their chunks, with the level flow
//
// Records are written at the newest version each reader accepts. Paths are
// "DATA:" paths with backslashes; the data tool files every entry under its
// path. To add a helmet, append an entry to the table in Equipment.cpp (with
// its name and description strings); to add a fighter's move, add a node to
// its tree in Fighters.cpp.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/AttackPatternWriter.h"
#include "formats/BackgroundWriter.h"
#include "formats/ComboTreeWriter.h"
#include "formats/ConsumableWriter.h"
#include "formats/EntityFileWriter.h"
#include "formats/EquipmentWriter.h"
#include "formats/GroupWriter.h"
#include "formats/LevelWriters.h"
#include "formats/ProceduralWriter.h"
#include "formats/SimulationWriters.h"
#include "tools/data/SampleData.h"

namespace tools::sample
{

// A template file: its "DATA:" path and its record.
template <class Record> struct FileEntry
{
    std::string path;
    Record record;
};

using EntityEntry = FileEntry<formats::EntityRecord>;
using LaneEntry = FileEntry<formats::LaneRecord>;
using LightingEntry = FileEntry<formats::LightingRecord>;
using PatternEntry = FileEntry<formats::AttackPatternRecord>;
using GroupEntry = FileEntry<formats::GroupRecord>;
using ProceduralEntry = FileEntry<formats::ProceduralFileRecord>;
using BackgroundEntry = FileEntry<formats::BackgroundRecord>;
using ChunkEntry = FileEntry<formats::ChunkFileRecord>;
using DestinationEntry = FileEntry<formats::DestinationFileRecord>;

// ---- Fighters.cpp ----------------------------------------------------------

// The character classes, in the order the session numbers them.
enum CharacterClass : int32_t
{
    kClassShield = 0,
    kClassAxe = 1,
    kClassHammer = 2,
    kClassBow = 3,
};

struct FighterEntry
{
    int32_t characterClass = kClassShield;
    EntityEntry entity; // "DATA:Entities\\Players\\Rundak01_<Class>.Entity"
    std::string puppet; // the puppet its visuals show
};

std::vector<FighterEntry> Fighters();

// ---- Enemies.cpp -----------------------------------------------------------

std::vector<EntityEntry> EnemyEntities();
const char* GruntPath();
// The grunt leaping into a fight (a wake entity of the grunt's wake type list),
// and the wake type a spawn asks for to have a grunt leap in.
const char* GruntLeapPath();
inline constexpr int32_t kGruntLeapWakeType = 1;
const char* BrutePath();
const char* ArcherPath();
const char* CrabBossPath();
const char* CrabBlockerPath();

// ---- LittleKing.cpp --------------------------------------------------------

// The little king (in EnemyEntities, with the draugar it calls, a grunt and
// an archer under the names it asks for), the markers that wake a boss (in
// PropEntities) and its attack patterns (in AttackPatterns).
std::vector<EntityEntry> LittleKingEntities();
std::vector<EntityEntry> BossTriggers();
std::vector<PatternEntry> LittleKingPatterns();
const char* LittleKingPath();
const char* LittleKingFootmanPath();
const char* LittleKingLobberPath();
// Where a level's boss trigger comes near it, the boss plays its intro; the
// skip trigger sends it straight into the fight.
const char* BossTriggerPath();
const char* BossTriggerSkipPath();
// The volley that falls where a warrior stands, and the burst of the
// shield rising.
const char* LittleKingVolleyPath();
const char* LittleKingShieldBurstPath();

// ---- Groups.cpp ------------------------------------------------------------

// The line-ups the waves spawn.
std::vector<GroupEntry> Groups();
const char* RaidersGroupPath();
const char* BrutesGroupPath();

// ---- Patterns.cpp ----------------------------------------------------------

std::vector<PatternEntry> AttackPatterns();
// The quake that runs out from the brute's ground pound.
const char* BruteQuakePath();
// The warriors' war stomp, and the burst where their hurled blow lands.
const char* WarStompPath();
const char* HurledBurstPath();

// ---- Props.cpp -------------------------------------------------------------

std::vector<EntityEntry> PropEntities();
// A target that stands still and takes hits: the tutorial's and the tests'.
const char* TrainingDummyPath();
// Its figure: a straw dummy on a post with a target on its chest.
inline constexpr const char* kTrainingDummyPuppet = "DATA:Puppets\\Props\\TrainingDummy.puppet";
// Where the warriors come in.
const char* PlayerStartPath();
// The tutorial's prompts, each shown once to every warrior who comes by, in
// that player's own panel with that player's own buttons: how to walk and
// jump, how to strike, how to block and drink.
const char* TutorialPromptPath(int32_t prompt);
inline constexpr int32_t kTutorialPrompts = 3;
inline constexpr int32_t kTutorialPromptTexts[kTutorialPrompts] = {3396, 3397, 3398};

// ---- Objects.cpp -----------------------------------------------------------

std::vector<EntityEntry> ObjectEntities();
// The coin the goblin and the chest spill (a name the game code knows).
const char* CoinPath();
// A haunch that gives back a little health.
const char* HaunchPath();
// A key, which opens the key door.
const char* KeyPickupPath();
// A treasure a warrior carries aboard.
const char* TreasurePath();
const char* ChestPath();
// The chest with a piece of gear in it as well as coins.
const char* GearChestPath();
// The equipment store and the consumables store.
const char* SmithPath();
const char* BrewerPath();
const char* KeyDoorPath();
const char* SignalFirePath();
// The rack at home that shows the voyage's treasures.
const char* TreasureRackPath();
const char* LootGoblinPath();
// Home's own: the upgrade pane's statue, the achievements' wall and the
// machine that trades a treasure for coins.
const char* UpgradeStatuePath();
const char* TrophyWallPath();
const char* TreasureOMaticPath();
// Home's wall of the five zones, which turns the voyage hard once all are won.
const char* DifficultyWallPath();
// Its five shields, one a zone, in a row on a low rail: each this wide, the
// first's middle this far left of the wall's and the next this far on, their
// middles this high over the ground. Low, so that a store's pane in a
// player's corner of the screen does not cover them.
inline constexpr int32_t kZoneShields = 5;
inline constexpr float kZoneShieldSize = 0.5f;
inline constexpr float kZoneShieldFirstX = -1.2f;
inline constexpr float kZoneShieldSpacing = 0.6f;
inline constexpr float kZoneShieldHeight = 0.42f;
// The trials' own: a chest the whole crew opens together, a valk stone and
// a crate of berserker draughts.
const char* CofferPath();
const char* ValkStonePath();
const char* DraughtCratePath();

inline constexpr int32_t kTreasureNameText = 3210;
inline constexpr int32_t kTreasureDescriptionText = 3211;
inline constexpr int32_t kSmithNameText = 3212;
inline constexpr int32_t kBrewerNameText = 3213;
inline constexpr int32_t kUpgradeStatueNameText = 3290;
inline constexpr int32_t kTrophyWallNameText = 3291;
std::vector<StringEntry> ObjectStrings();

// ---- Equipment.cpp and Consumables.cpp -------------------------------------

// An item with the texts the stores show: its name and a line about it.
struct ItemText
{
    int32_t nameId = 0;
    std::string name;
    int32_t descriptionId = 0;
    std::string description;
};

struct EquipmentEntry
{
    std::string path;
    formats::EquipmentRecord record; // its text ids are those of `text`
    ItemText text;
};
std::vector<EquipmentEntry> Equipment();

struct ConsumableEntry
{
    std::string path;
    formats::ConsumableRecord record;
    ItemText text;
};
std::vector<ConsumableEntry> Consumables();

// The texts of every item, for the English strings.
std::vector<StringEntry> ItemStrings();

// ---- Lanes.cpp and Lighting.cpp ----------------------------------------------

std::vector<LaneEntry> Lanes();
std::vector<LightingEntry> LightingSetups();

// ---- Scenery.cpp -------------------------------------------------------------

// The dressing of the lane pieces.
inline constexpr const char* kGroundDressing = "DATA:Procedural\\GroundLane.procedural";
inline constexpr const char* kShoreDressing = "DATA:Procedural\\ShoreLane.procedural";
inline constexpr const char* kDeckDressing = "DATA:Procedural\\DeckLane.procedural";
// The fjord's snow and ice, and the ruin's flagstones and ash.
inline constexpr const char* kIceDressing = "DATA:Procedural\\IceLane.procedural";
inline constexpr const char* kStoneDressing = "DATA:Procedural\\StoneLane.procedural";
std::vector<ProceduralEntry> Procedurals();

// The backgrounds of the home bay, the tutorial's meadow and the voyage's
// shore.
inline constexpr const char* kHomeBackground = "DATA:Backgrounds\\Home.background";
inline constexpr const char* kMeadowBackground = "DATA:Backgrounds\\Meadow.background";
inline constexpr const char* kShoreBackground = "DATA:Backgrounds\\Shore.background";
std::vector<BackgroundEntry> Backgrounds();

// ---- Levels.cpp ----------------------------------------------------------------

inline constexpr const char* kHomeBayChunk = "DATA:Chunks\\Home\\HomeBay.chunk";
inline constexpr const char* kMeadowStartChunk = "DATA:Chunks\\Tutorial\\MeadowStart.chunk";
inline constexpr const char* kMeadowFightChunk = "DATA:Chunks\\Tutorial\\MeadowFight.chunk";
inline constexpr const char* kShoreLandingChunk = "DATA:Chunks\\Shore\\Landing.chunk";
inline constexpr const char* kShoreRaidChunk = "DATA:Chunks\\Shore\\Raid.chunk";
inline constexpr const char* kShoreArenaChunk = "DATA:Chunks\\Shore\\Arena.chunk";
// The little king's hall: no destination lays it; a level built on it alone
// fights the king. The king waits above x `kKingsHallKingX`.
inline constexpr const char* kKingsHallChunk = "DATA:Chunks\\Tests\\KingsHall.chunk";
inline constexpr float kKingsHallKingX = 15.0f;
// The longboat a destination that starts on it is entered from (a name the
// game code knows).
inline constexpr const char* kLongboatChunk = "DATA:Chunks\\Lobby_Longboat_start.chunk";
std::vector<ChunkEntry> Chunks();

// The two start destinations the session opens, and the voyage's one.
inline constexpr const char* kHomeDestination = "DATA:Destinations\\Start.Destination";
inline constexpr const char* kTutorialDestination = "DATA:Destinations\\Start_Tutorial.Destination";
// The overworld map knows its destinations by file: the shore is its first.
inline constexpr const char* kShoreDestination =
    "DATA:Destinations\\ICEFLOE\\ICEFLOE_ENTRANCE.DESTINATION";
std::vector<DestinationEntry> Destinations();

// The shore's name on its announce screen and the line shown on arrival.
inline constexpr int32_t kShoreNameText = 3200;
inline constexpr int32_t kShoreArrivalText = 3201;
// The title the overworld map shows over its first destination.
inline constexpr int32_t kShoreMapTitleText = 4001;
std::vector<StringEntry> LevelStrings();

} // namespace tools::sample
