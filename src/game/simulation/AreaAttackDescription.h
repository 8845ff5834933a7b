#pragma once
// The data record of one area attack: the shape and travel of its hit boxes,
// its pulses, the events it plays and the damage list it deals. Every
// description read is interned in one process-wide table under the CRC-32 of
// its record as written back, so peers exchange only that CRC; a CRC the
// table does not hold finds the default description.
//
// Record (little-endian): version byte 9, kind, length, duration, pulse
// count and interval, bottom, top, lane reach, follow floor, stop at
// blockers, max hits per lane, trail event and spacing, the damage list,
// trail value, hits ragdolled, loop event and value. Another version ends the
// read after its byte, leaving the defaults and interning nothing. Main
// thread only.
#include <cstdint>

#include "game/objects/DamageList.h"

class BinaryReader;
class BinaryWriter;

class AreaAttackDescription
{
public:
    static constexpr int32_t kVersion = 9;
    static constexpr int32_t kKindLinear = 1;
    static constexpr int32_t kKindBothWays = 2;
    static constexpr float kStep = 1.0f / 60.0f;
    // Each pulse keeps a set of who it hit for the attack's life: a count
    // beyond this is a broken file, not an attack.
    static constexpr int32_t kMaxPulseCount = 1000;

    // Reads, derives the step distance, computes the CRC and interns a copy.
    // False when the version was refused or the data ran out (nothing is
    // interned then).
    bool Read(BinaryReader& reader);
    void Write(BinaryWriter& writer) const;
    void ComputeCrc();
    // For descriptions built in code: the CRC, then a copy in the table.
    void Intern();
    // length / 60 / duration; a duration of 0 or less travels the whole
    // length in one step.
    void DeriveStepDistance();

    int32_t GetKind() const { return kind; }
    uint32_t GetCrc() const { return crc; }

    int32_t kind = kKindLinear;
    float length = 5.0f;
    float stepDistance = 0.1f;
    float bottom = 0.0f;
    float top = 1.0f;
    int32_t laneReach = 0;
    float duration = 0.01f;
    bool followFloor = true;
    bool stopAtBlockers = true;
    int32_t maxHitsPerLane = 99;
    DamageList damage;
    int32_t trailEvent = 0;
    float trailSpacing = 0.5f;
    float trailValue = 1.0f;
    int32_t loopEvent = 0;
    float loopValue = 1.0f;
    int32_t pulseCount = 1;
    float pulseInterval = 0.5f;
    bool hitsRagdolled = true;
    uint32_t crc = 0;
};

// The interned description of that CRC, else the default description.
const AreaAttackDescription& FindAreaAttackDescription(uint32_t crc);
bool IsAreaAttackDescriptionInterned(uint32_t crc);
int32_t GetInternedAreaAttackDescriptionCount();

// The difficulty factor of enemy damage: 1, 1, 3, 4, 5 for levels 0 to 4 and
// above (below 0 counts as 0).
float GetDifficultyFactor(int32_t difficulty);
// The critical roll's generator is seeded from the clock on first use; tests
// seed it.
void SeedCriticalRoll(uint32_t seed);
