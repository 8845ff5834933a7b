#pragma once
// Builds ".globalsettings" files in memory, field by field, little-endian,
// apart from the engine's reader. Fields that the record's version does not
// carry are not written.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/ByteBuilder.h"

namespace formats
{

struct StatModifierRecord
{
    int32_t stat = 0;
    int32_t mode = 0;
    float amount = 0.0f;
    uint8_t version = 1;
};

// A version byte, then six lists (every level, levels 5, 10, 15, 20, 25), each
// an int32 count and its modifiers.
struct UpgradeTrackRecord
{
    uint8_t version = 1;
    std::vector<StatModifierRecord> lists[6];
};

struct GlobalSettingsRecord
{
    uint8_t version = 32;
    int32_t base = 0;
    float cameraPitchDegrees = 45.0f;
    float viewWidth = 6.0f;
    float fieldOfViewDegrees = 30.0f;
    uint8_t projectionFlag = 0;
    float cameraSkew = 0.25f;
    float depthFactor = 0.4f;
    float heightOffset = 2.5f;
    float heightFactor = 0.6f;
    float listenerDistance = 12.0f;
    float zoomInFactor = 1.1f;
    float zoomRate = 2.0f;
    float laneChangeTime = 0.5f;
    float killHeight = -12.0f;
    float pushStrength = 0.75f;
    float positionSmoothing = 0.8f;
    float distanceSmoothing = 0.7f;
    float innerLeftMargin = 2.0f;
    float innerRightMargin = 1.0f;
    float leftMargin = 5.0f;
    float rightMargin = 4.5f;
    // Track entries as (index, track): an index outside 0-2 is dropped.
    std::vector<std::pair<int32_t, UpgradeTrackRecord>> tracks;
    int32_t musicThreatThreshold = 7;
    std::string musicEventA = "event:/music/Combat_A";
    std::string musicEventB = "event:/music/Calm_B";
    int32_t spare1 = 11;
    int32_t spare2 = 26;
    int32_t spare3 = 51;
    float laneChangeCooldown = 0.2f;
    float musicCalmDelay = 8.0f;
    float slotDisplayFactor = 0.4f;
    float spareFloat = 0.35f;
    float comboHitTime = 0.7f;
    int32_t comboMinimumHits = 5;
    int32_t comboReward = 2;
    int32_t comboRewardStep = 12;
    float criticalMultiplier = 1.75f;
    float voyageStartWait = 15.0f;
    float criticalMultiplierHard = 2.5f;
    float regenerationDelayFactor = 0.25f;
};

std::vector<uint8_t> BuildStatModifier(const StatModifierRecord& record);
std::vector<uint8_t> BuildUpgradeTrack(const UpgradeTrackRecord& record);
std::vector<uint8_t> BuildGlobalSettingsFile(const GlobalSettingsRecord& record);

} // namespace formats
