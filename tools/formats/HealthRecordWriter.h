#pragma once
// Builds the record bodies of the health (type 6), revive (type 7) and
// playable character (type 80) extension templates, field by field,
// little-endian, apart from the engine's readers.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/SimulationWriters.h"

namespace formats
{

struct HealthRecord
{
    uint8_t version = 25;
    float baseHealth = 1.0f;
    float damageTypeFactor[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    // A whole spawn-group record; empty writes a group with nothing in it.
    std::vector<uint8_t> deathSpawnGroup;
    std::string blockBreakReplacement;
    bool blocksSameKind = true;
    float knockDownLayTime = 0.3f;
    bool invulnerableWhileDown = true;
    float healthRegeneration = 0.0f;
    float baseStamina = 2.0f;
    float staminaRegenerationFactor = 0.1f;
    float staminaRegenerationTime = 1.0f;
    bool stunInsteadOfDeath = false;
    bool fallThroughFloorOnDeath = false;
    bool showHealthBar = true;
    int32_t weightClass = 1;
    float hitReactionTime = 0.3f;
    float staggerSpeed = 7.0f;
    float staggerLift = 1.0f;
    float stunTime = 5.0f;
    std::vector<uint8_t> secondSpawnGroup;
    AreaAttackRecord areaAttack;
    float lowHealthFraction = 0.3f;
    bool scaleHealthByPlayers = false;
    float staminaRegenerationDelay = 1.0f;
    float deathTime = 0.0f;
    float lifetime = 0.0f;
};
std::vector<uint8_t> BuildHealthRecord(const HealthRecord& record);

struct ReviveRecord
{
    uint8_t version = 7;
    float reviveWindow = 15.0f;
    float reviveHealthLow = 0.25f;
    float reviveHealthHigh = 1.0f;
    float markerOffset = 0.0f;
    float reviveInvulnerability = 1.5f;
};
std::vector<uint8_t> BuildReviveRecord(const ReviveRecord& record);

struct PlayableCharacterRecord
{
    uint8_t version = 6;
    std::string resource;
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::string markerSprite;
    float markerSize = 1.0f;
    float markerAspect = 7.848485f;
};
std::vector<uint8_t> BuildPlayableCharacterRecord(const PlayableCharacterRecord& record);

} // namespace formats
