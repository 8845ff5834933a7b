#pragma once
// The game's templates in the sample data, as tables: who fights, what they
// wear and drink, what the ground is made of and how a stretch of level is
// lit. One file per kind of content:
//
//   Fighters.cpp     the four warriors a player picks: body, puppet, health,
//                    revive, carrying, context actions and the combo tree
//   Props.cpp        entities that are neither warriors nor enemies (the
//                    training dummy the tutorial and the tests hit)
//   Equipment.cpp    weapons, helmets and the items owned for good
//   Consumables.cpp  flasks, revives, keys, the super draught and the rest
//   Lanes.cpp        the lane pieces chunks lay their ground with
//   Lighting.cpp     the lighting setups of the destinations
//
// Records are written at the newest version each reader accepts. Paths are
// "DATA:" paths with backslashes; the data tool files every entry under its
// path. To add a helmet, append an entry to the table in Equipment.cpp (with
// its name and description strings); to add a fighter's move, add a node to
// its tree in Fighters.cpp.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/ComboTreeWriter.h"
#include "formats/ConsumableWriter.h"
#include "formats/EntityFileWriter.h"
#include "formats/EquipmentWriter.h"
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

// ---- Props.cpp -------------------------------------------------------------

std::vector<EntityEntry> PropEntities();
// A target that stands still and takes hits: the tutorial's and the tests'.
const char* TrainingDummyPath();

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

} // namespace tools::sample
