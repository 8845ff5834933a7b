#pragma once
// Builds the simulation's records in memory, field by field, little-endian,
// apart from the engine's readers:
// - ".lane" files: the base int32, version byte (5), kind, procedural path,
//   query value, bounce factor, start and end heights;
// - ".lightingsetup" files: the base int32, version byte (6-10), bloom
//   threshold, bloom third, bloom mix, bloom colour (ARGB word), vignette
//   radius, from 7 vignette softness and opacity, from 8 the spare value,
//   from 9 the three aberration values, the grading table path, ambient and
//   directional colours, light angles x and z, shadow width and height, light
//   offset, shadow depth, omni multiplier, from 10 the shadow bias;
// - area-attack descriptions (version byte 9 and the fields in record order,
//   with a damage list record);
// - physics extension template bodies (version byte 21 and the fields);
// - spawn-group records.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/DamageListWriter.h"

namespace formats
{

struct LaneRecord
{
    int32_t base = 0;
    uint8_t version = 5;
    int32_t kind = 1;
    std::string procedural;
    float queryValue = 1.0f;
    float bounceFactor = 1.0f;
    float startHeight = 0.0f;
    float endHeight = 0.0f;
};
std::vector<uint8_t> BuildLaneFile(const LaneRecord& record);

struct LightingRecord
{
    int32_t base = 0;
    uint8_t version = 10;
    float bloomThreshold = 0.6f;
    float bloomThird = 0.4f;
    float bloomMixAmount = 1.2f;
    uint32_t bloomColor = 0xFFFFFFFF;
    float vignetteRadius = 0.8f;
    float vignetteSoftness = 0.3f;
    float vignetteOpacity = 0.5f;
    float lightingSpare = 0.1f;
    float aberrationInner = 0.1f;
    float aberrationOuter = 1.5f;
    float aberrationPower = 0.5f;
    std::string colorGradingTable = "DATA:ColorGradingLUTs\\Warm.colorgradinglut";
    uint32_t ambientColor = 0x00102030;
    uint32_t directionalColor = 0x80FFEEDD;
    float lightAngleX = 140.0f;
    float lightAngleZ = -10.0f;
    float shadowWidth = 22.0f;
    float shadowHeight = 16.0f;
    float lightOffset = -8.0f;
    float shadowDepth = 12.0f;
    float omniMultiplier = 0.9f;
    float shadowBias = 0.0003f;
};
std::vector<uint8_t> BuildLightingSetupFile(const LightingRecord& record);

struct AreaAttackRecord
{
    uint8_t version = 9;
    int32_t kind = 1;
    float length = 5.0f;
    float duration = 0.01f;
    int32_t pulseCount = 1;
    float pulseInterval = 0.5f;
    float bottom = 0.0f;
    float top = 1.0f;
    int32_t laneReach = 0;
    bool followFloor = true;
    bool stopAtBlockers = false;
    int32_t maxHitsPerLane = 99;
    int32_t trailEvent = 0;
    float trailSpacing = 0.5f;
    DamageListRecord damage;
    float trailValue = 1.0f;
    bool hitsRagdolled = true;
    int32_t loopEvent = 0;
    float loopValue = 1.0f;
};
std::vector<uint8_t> BuildAreaAttackDescription(const AreaAttackRecord& record);

struct PhysicsBodyRecord
{
    uint8_t version = 21;
    float motionFactor = 1.0f;
    bool snapsToLane = true;
    float halfWidth = 0.4f;
    float bodyHeight = 1.5f;
    float halfDepth = 0.2f;
    float bounce = 0.1f;
    int32_t collisionGroup = 1;
    bool noGravity = false;
    float laneOffset = 0.0f;
    float groundAcceleration = 50.0f;
    float runSpeed = 3.0f;
    float groundFriction = 15.0f;
    bool keepInsideCameraView = true;
    bool keepInsideCameraLimits = true;
    float spareValue = 1.5f;
    float gravityScale = 1.0f;
    float softLandingTime = 0.125f;
    float hardLandingTime = 0.5f;
    bool randomLaneOffset = false;
    bool tracksSafePoint = false;
    uint8_t rotationMode = 0;
    float rollRadius = 0.5f;
    bool stopsOnLanding = false;
};
std::vector<uint8_t> BuildPhysicsBody(const PhysicsBodyRecord& record);

// Spawn-group node records, nested by hand: a node is its header version
// (0), type byte and body.
std::vector<uint8_t> SpawnGroupRecord(const std::vector<uint8_t>& root, uint8_t version = 2);
std::vector<uint8_t> AllOfNodeRecord(const std::vector<std::vector<uint8_t>>& children);
std::vector<uint8_t> EntityNodeRecord(const std::string& entityPath, int32_t count);
std::vector<uint8_t> NothingNodeRecord();
// A piece of equipment given to every warrior of the crew, with its award.
std::vector<uint8_t> EquipmentNodeRecord(const std::string& equipmentPath);

} // namespace formats
