#pragma once
// Builds the record bodies (after the extension-template header) of the
// melee AI (type 211), the ranged AI (type 215) and the four bosses: crab
// (219), little king (220), sentinel (221) and yeti (216), field by field,
// little-endian, apart from the engine's readers. Paths are written as
// strings; area attacks as whole description records. A record carries the
// fields of its own version only, as the game's files do.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/SimulationWriters.h"

namespace formats
{

struct MeleeAIRecord
{
    uint8_t version = 11;
    int32_t targetWeight = 2;
    bool blocker = false;
    float attackCooldown = 1.5f;
    int32_t meleePriority = 10;
    float openingStrikeChance = 0.5f;
    float pressChance = 0.2f;
    bool announce = false;
    float attackRange = 3.0f;
    float approachDistance = 1.5f;
    float laneChangeCooldown = 0.3f;
    bool rejoinAfterHit = false;
    bool leapIn = true;
};
std::vector<uint8_t> BuildMeleeAIRecord(const MeleeAIRecord& record);

struct RangedAIRecord
{
    uint8_t version = 3;
    float fireInterval = 1.0f;
    int32_t shotCount = 1;
};
std::vector<uint8_t> BuildRangedAIRecord(const RangedAIRecord& record);

struct CrabBossRecord
{
    uint8_t version = 7;
    std::string bodyPuppet;
    float health = 30.0f;
    AreaAttackRecord firstWave;
    float introTime = 5.0f;
    AreaAttackRecord meleeAttack;
    std::string limbPuppet;
    AreaAttackRecord limbAttack;
    AreaAttackRecord secondWave;
    AreaAttackRecord thirdWave;
    float meleeReturnTime = 2.0f;
    float meleeCooldown = 3.0f;
    float waveRecoveryTime = 5.0f;
    float deathTime = 6.0f;
    float limbHiddenTime = 4.0f;
    float limbRecoveryTime = 3.0f;
};
std::vector<uint8_t> BuildCrabBossRecord(const CrabBossRecord& record);

struct LittleKingBossRecord
{
    uint8_t version = 5;
    std::string puppet;
    float health = 30.0f;
    std::string volleyPattern;
    float introTime = 5.0f;
    // Versions below 3 only.
    AreaAttackRecord oldAttack;
    float deathTime = 6.0f;
    // Version 2 on.
    std::string shieldPattern;
    // Version 3 on.
    std::array<int32_t, 4> volleyCounts = {3, 6, 9, 12};
    std::array<float, 4> volleyIntervals = {0.6f, 0.45f, 0.3f, 0.15f};
    int32_t minionCount = 4;
    // Version 4 on.
    std::string shieldEffect;
    // Version 5 on.
    std::string shieldHitSound;
};
std::vector<uint8_t> BuildLittleKingBossRecord(const LittleKingBossRecord& record);

struct SentinelBossRecord
{
    uint8_t version = 3;
    std::string bodyPuppet;
    std::string firstFootPuppet;
    std::string secondFootPuppet;
    float health = 30.0f;
    std::string earlyRagePattern;
    float introTime = 5.0f;
    AreaAttackRecord stompAttack;
    float deathTime = 6.0f;
    std::string laneAttackPattern;
    // Version 2 on.
    AreaAttackRecord shockAttack;
    // Version 3 on.
    std::string lateRagePattern;
};
std::vector<uint8_t> BuildSentinelBossRecord(const SentinelBossRecord& record);

// One phase's hand attack timings of the yeti.
struct YetiHandTimingsRecord
{
    float repeatRaise = 0.75f;
    float repeatGrip = 0.75f;
    int32_t repeatCount = 2;
    float repeatRecovery = 0.25f;
    float slamRaise = 0.75f;
    float slamGrip = 0.75f;
    float slamRecovery = 2.0f;
    float sweepRaise = 0.5f;
    float sweepGrip = 0.5f;
    float sweepRecovery = 0.5f;
    float sweepTime = 0.4f;
};

struct YetiBossRecord
{
    uint8_t version = 15;
    AreaAttackRecord handAttack;
    float introWait = 2.5f;
    float breakoutTime = 1.0f;
    float triggerRange = 0.1f;
    std::string firstHandPuppet;
    std::string secondHandPuppet;
    float health = 30.0f;
    int32_t handHits = 9;
    std::string headPuppet;
    // Versions 7 to 9 only.
    AreaAttackRecord oldAttack;
    float deathTime = 7.5f;
    // Version 8 on.
    std::string slamPattern;
    // Version 9 on.
    std::string bodyPuppet;
    // Version 10 on.
    std::string shoutPattern;
    // Version 11 on.
    std::string sweepPattern;
    // Version 13 on.
    std::string minionTemplate;
    std::array<YetiHandTimingsRecord, 3> timings{};
    // Version 14 on.
    float minionSpacing = 10.0f;
    int32_t minionsPerPlayer = 1;
    // Version 15 on.
    float headEntryTime = 2.0f;
};
std::vector<uint8_t> BuildYetiBossRecord(const YetiBossRecord& record);

} // namespace formats
