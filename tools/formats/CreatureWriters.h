#pragma once
// Builds the record bodies (after the extension-template header) of the
// creatures and carried objects: grabbable object (type 17, versions 10 and
// 11), mountable object (20, version 3), spear item (201, version 11), loot
// goblin (214, version 5), teleporting AI (210, versions 0 and 1), goat
// (212, version 9), turret (213, version 2), bat (217, version 5) and sleepy
// AI (218, version 3), field by field, little-endian, apart from the
// engine's readers. A record carries the fields of its own version only.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/SimulationWriters.h"

namespace formats
{

struct GrabObjectRecord
{
    uint8_t version = 11;
    AreaAttackRecord impact;
    float throwSpeed = 3.0f;
    float strongThrowSpeed = 9.0f;
    float verticalThrowSpeed = 7.0f;
    int32_t promptMode = 0;
    bool impactDestroys = true;
    bool impactWhenDead = false;
    // Version 11 on.
    float promptDepthOffset = 0.0f;
};
std::vector<uint8_t> BuildGrabObjectRecord(const GrabObjectRecord& record);

struct MountableObjectRecord
{
    uint8_t version = 3;
    float riderOffsetX = -0.2f;
    float riderOffsetZ = 0.5f;
    int32_t maxRides = 1;
};
std::vector<uint8_t> BuildMountableObjectRecord(const MountableObjectRecord& record);

struct SpearItemRecord
{
    uint8_t version = 11;
    AreaAttackRecord impact;
    float armingDelay = 0.0f;
    int32_t groundImpactMode = 1;
    bool stopPushOnGround = false;
    float maxFlightTime = 7.5f;
    bool impactOnContact = true;
    float deathTime = 0.0f;
    float launchSpeedMin = 0.0f;
    float launchSpeedMax = 0.0f;
    float verticalSpeedMin = 0.0f;
    float verticalSpeedMax = 0.0f;
    // Degrees (per second), as the files hold them.
    float spinAngleMin = 0.0f;
    float spinAngleMax = 0.0f;
    float spinSpeedMin = 0.0f;
    float spinSpeedMax = 0.0f;
};
std::vector<uint8_t> BuildSpearItemRecord(const SpearItemRecord& record);

struct LootGoblinRecord
{
    uint8_t version = 5;
    float unused = 1.0f;
    float healthPerDrop = 0.5f;
    float fleeDuration = 12.0f;
    float teleportDuration = 2.0f;
    float waitTime = 5.0f;
    float retargetInterval = 1.0f;
    int32_t coinsPerDrop = 1;
};
std::vector<uint8_t> BuildLootGoblinRecord(const LootGoblinRecord& record);

struct TeleportAIRecord
{
    uint8_t version = 1;
    float engageRange = 10.0f;
    int32_t unusedCount = 2;
    bool unusedFlag = false;
    float unusedValue = 1.5f;
};
std::vector<uint8_t> BuildTeleportAIRecord(const TeleportAIRecord& record);

struct GoatAIRecord
{
    uint8_t version = 9;
    bool facesRight = false;
    bool nearbyTrigger = false;
    float nearbyDistance = 3.0f;
    float startleTime = 1.0f;
    AreaAttackRecord charge;
    bool attacks = false;
    bool vanishes = false;
    bool sameLaneOnly = false;
    bool reverse = false;
    bool bumpTrigger = false;
};
std::vector<uint8_t> BuildGoatAIRecord(const GoatAIRecord& record);

struct TurretAIRecord
{
    uint8_t version = 2;
    bool facesRight = false;
    float chargeTime = 1.0f;
    float recoverTime = 0.1f;
    std::string projectile;
    float initialDelay = 0.0f;
};
std::vector<uint8_t> BuildTurretAIRecord(const TurretAIRecord& record);

struct BatAIRecord
{
    uint8_t version = 5;
    float flightHeight = 2.0f;
    float flightSpeed = 1.0f;
    float fastSpeed = 1.5f;
    float bodyHalfWidth = 1.0f;
    float bodyHeight = 1.5f;
    float bodyHalfDepth = 0.2f;
    float attackDuration = 0.5f;
    float strikeTime = 0.3f;
    AreaAttackRecord attack;
    float hoverTime = 1.5f;
    bool endsAtOnce = false;
};
std::vector<uint8_t> BuildBatAIRecord(const BatAIRecord& record);

struct SleepyAIRecord
{
    uint8_t version = 3;
    float sleepDelay = 2.0f;
};
std::vector<uint8_t> BuildSleepyAIRecord(const SleepyAIRecord& record);

} // namespace formats
