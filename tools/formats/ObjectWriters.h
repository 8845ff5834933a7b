#pragma once
// Builds the record bodies (after the extension-template header) of the
// interactive objects: treasure chest (101), pickup (22), store (109), god
// (102), destination switch door (111), reactive prop (106), treasure info
// (107), treasure-o-matic (112), boat treasure display (108), trophy wall
// (114), moving chunk activator (105), notification area (104), persistent
// object marker (113) and attack pattern runner (110). Little-endian, field
// by field, apart from the engine's readers. A record carries the fields of
// its own version only, as the game's files do; a count field can be
// overridden to write a count that disagrees with the list.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/DamageListWriter.h"
#include "formats/SimulationWriters.h"

namespace formats
{

// Versions 5 to 7; version 5 carries two extra booleans, version 7 the
// keyhole offsets.
struct TreasureChestRecord
{
    uint8_t version = 7;
    std::vector<uint8_t> dropGroup = SpawnGroupRecord(NothingNodeRecord());
    float openDelay = 0.0f;
    float removeDelay = 0.5f;
    float keyholeOffsetX = -0.02f;
    float keyholeOffsetZ = 0.65f;
};
std::vector<uint8_t> BuildTreasureChestRecord(const TreasureChestRecord& record);

// Versions 3 and 4; version 4 adds the boat display flag.
struct PickupRecord
{
    uint8_t version = 4;
    float lifetime = 10.0f;
    float blinkTime = 2.0f;
    int32_t coins = 0;
    int32_t consumableCount = 0;
    std::string consumable;
    float pickupDelay = 0.3f;
    float attractStrength = 0.0f;
    float attractRadius = 2.5f;
    float pickupRadius = 0.5f;
    std::vector<DamageEntryRecord> effects;
    std::optional<int32_t> effectCount;
    std::string equipment;
    int32_t treasureValue = 0;
    bool boatDisplay = true;
};
std::vector<uint8_t> BuildPickupRecord(const PickupRecord& record);

// Version 8 only.
struct StoreRecord
{
    uint8_t version = 8;
    std::vector<std::string> equipment;
    std::optional<int32_t> equipmentCount;
    int32_t nameStringId = -1;
    std::vector<uint8_t> categories;
    std::vector<std::string> consumables;
    std::optional<int32_t> consumableCount;
    uint8_t kind = 0;
    std::string indicatorPuppet = "DATA:PUPPETS\\UI\\STORENEWITEMS.PUPPET";
};
std::vector<uint8_t> BuildStoreRecord(const StoreRecord& record);

// Versions 4 to 6: 4 carries a god index; 5 the flag and offerings; 6 adds
// the reward.
struct GodRecord
{
    uint8_t version = 6;
    int32_t godIndex = 0;
    uint64_t progressFlag = 1ull << 31;
    std::vector<std::string> offerings;
    std::optional<int32_t> offeringCount;
    std::string reward;
};
std::vector<uint8_t> BuildGodRecord(const GodRecord& record);

struct WeightedPath
{
    std::string path;
    float weight = 1.0f;
};

// Versions 8 to 13 (see the reader for what each carries).
struct SwitchDestinationRecord
{
    uint8_t version = 13;
    std::vector<WeightedPath> destinations;
    std::optional<int32_t> destinationCount;
    float activateDelay = 1.0f;
    std::vector<std::string> equipment;
    std::optional<int32_t> equipmentCount;
    uint64_t progressFlag = 0;
    bool maskSelector = true;
    std::vector<std::string> keys;
    std::optional<int32_t> keyCount;
    float unlockTime = 0.0f;
    int32_t progressChange = 0;
};
std::vector<uint8_t> BuildSwitchDestinationRecord(const SwitchDestinationRecord& record);

// Versions 6 and 7; version 7 adds the trigger-entity flag.
struct ReactivePropRecord
{
    uint8_t version = 7;
    float triggerRangeX = 1.25f;
    float activateTime = 1.0f;
    float deactivateTime = 1.0f;
    float activeTime = 0.0f;
    bool stayActive = false;
    bool removeWhenActive = false;
    float triggerLaneRange = 1.0f;
    bool startActive = false;
    std::string activationAnimation = "ReactiveActivate";
    bool hasAttack = false;
    AreaAttackRecord attack;
    bool triggeredByTriggerEntities = false;
};
std::vector<uint8_t> BuildReactivePropRecord(const ReactivePropRecord& record);

// Version 5 only.
struct TreasureInfoRecord
{
    uint8_t version = 5;
    std::string firstFile;
    int32_t name = -1;
    int32_t description = -1;
    int32_t value = 1;
    std::string secondFile;
    bool showInfo = true;
};
std::vector<uint8_t> BuildTreasureInfoRecord(const TreasureInfoRecord& record);

// Versions 0 and 1.
std::vector<uint8_t> BuildTreasureOMaticRecord(int32_t coins, float cooldown, uint8_t version = 1);

struct Point3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};
// Versions 0 and 1.
std::vector<uint8_t> BuildBoatTreasureDisplayRecord(const std::vector<Point3>& points,
                                                    uint8_t version = 1,
                                                    std::optional<int32_t> count = {});

// The trophy wall, the activator and the persistent marker: one version
// byte.
std::vector<uint8_t> BuildVersionOnlyRecord(uint8_t version = 1);

// Version 2 only.
// Versions 2 and 3; version 3 adds a lesson's answer.
struct NotificationAreaRecord
{
    uint8_t version = 2;
    float xRange = 1.25f;
    float laneRange = 1.0f;
    int32_t style = 1;
    float duration = 5.0f;
    int32_t text = 0;
    int32_t condition = 0;
    uint32_t answer = 0;
};
std::vector<uint8_t> BuildNotificationAreaRecord(const NotificationAreaRecord& record);

// Versions 2 and 3; version 3 adds repeat.
struct AttackPatternRunnerRecord
{
    uint8_t version = 3;
    std::string pattern;
    std::string timeline;
    bool repeat = false;
};
std::vector<uint8_t> BuildAttackPatternRunnerRecord(const AttackPatternRunnerRecord& record);

} // namespace formats
