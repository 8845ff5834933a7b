/*
 * Turns each enemy description into a flat run of bytes that starts with the version byte. Fields
 * carry no names or offsets, so the order of the calls is the format, and moving or dropping one
 * shifts everything after it. Area attacks are built by BuildAreaAttackDescription and spliced in
 * whole. The two AI records and the crab boss write the same fields whatever their version, while
 * the other three bosses test the version to choose theirs.
 */
#include "formats/EnemyWriters.h"

#include "formats/ByteBuilder.h"

namespace formats
{

namespace
{
uint8_t EnemyWritersFlag(bool value)
{
    return value ? 1 : 0;
}
} // namespace

// The version is written but not consulted: changing it alters the first byte and leaves the
// layout as it is.
std::vector<uint8_t> BuildMeleeAIRecord(const MeleeAIRecord& record)
{
    ByteBuilder out;
    out.U8(record.version);
    out.I32(record.targetWeight);
    out.U8(EnemyWritersFlag(record.blocker));
    out.F32(record.attackCooldown);
    out.I32(record.meleePriority);
    out.F32(record.openingStrikeChance);
    out.F32(record.pressChance);
    out.U8(EnemyWritersFlag(record.announce));
    out.F32(record.attackRange);
    out.F32(record.approachDistance);
    out.F32(record.laneChangeCooldown);
    out.U8(EnemyWritersFlag(record.rejoinAfterHit));
    out.U8(EnemyWritersFlag(record.leapIn));
    return out.Get();
}

std::vector<uint8_t> BuildRangedAIRecord(const RangedAIRecord& record)
{
    ByteBuilder out;
    out.U8(record.version);
    out.F32(record.fireInterval);
    out.I32(record.shotCount);
    return out.Get();
}

// The five area attacks are not grouped; they sit between strings and times, so the calls must
// keep this interleaving.
std::vector<uint8_t> BuildCrabBossRecord(const CrabBossRecord& record)
{
    ByteBuilder out;
    out.U8(record.version);
    out.String(record.bodyPuppet);
    out.F32(record.health);
    out.Bytes(BuildAreaAttackDescription(record.firstWave));
    out.F32(record.introTime);
    out.Bytes(BuildAreaAttackDescription(record.meleeAttack));
    out.String(record.limbPuppet);
    out.Bytes(BuildAreaAttackDescription(record.limbAttack));
    out.Bytes(BuildAreaAttackDescription(record.secondWave));
    out.Bytes(BuildAreaAttackDescription(record.thirdWave));
    out.F32(record.meleeReturnTime);
    out.F32(record.meleeCooldown);
    out.F32(record.waveRecoveryTime);
    out.F32(record.deathTime);
    out.F32(record.limbHiddenTime);
    out.F32(record.limbRecoveryTime);
    return out.Get();
}

std::vector<uint8_t> BuildLittleKingBossRecord(const LittleKingBossRecord& record)
{
    ByteBuilder out;
    const uint8_t v = record.version;
    out.U8(v);
    out.String(record.puppet);
    out.F32(record.health);
    out.String(record.volleyPattern);
    out.F32(record.introTime);
    // The old attack and the volley tables exclude each other. Version 2 writes the old attack,
    // death time and shield pattern; version 3 writes death time, shield pattern, volley tables
    // and minion count.
    if (v < 3)
    {
        out.Bytes(BuildAreaAttackDescription(record.oldAttack));
    }
    out.F32(record.deathTime);
    if (v >= 2)
    {
        out.String(record.shieldPattern);
    }
    if (v >= 3)
    {
        // All four counts precede the four intervals instead of alternating with them: the
        // defaults go out as 3, 6, 9, 12, then 0.6, 0.45, 0.3, 0.15. The arrays have a fixed size,
        // so no length is written.
        for (const int32_t count : record.volleyCounts)
        {
            out.I32(count);
        }
        for (const float interval : record.volleyIntervals)
        {
            out.F32(interval);
        }
        out.I32(record.minionCount);
    }
    if (v >= 4)
    {
        out.String(record.shieldEffect);
    }
    if (v >= 5)
    {
        out.String(record.shieldHitSound);
    }
    return out.Get();
}

std::vector<uint8_t> BuildSentinelBossRecord(const SentinelBossRecord& record)
{
    ByteBuilder out;
    const uint8_t v = record.version;
    out.U8(v);
    out.String(record.bodyPuppet);
    out.String(record.firstFootPuppet);
    out.String(record.secondFootPuppet);
    out.F32(record.health);
    out.String(record.earlyRagePattern);
    out.F32(record.introTime);
    out.Bytes(BuildAreaAttackDescription(record.stompAttack));
    out.F32(record.deathTime);
    out.String(record.laneAttackPattern);
    // The tests are cumulative: version 1 ends with the lane attack pattern, version 2 adds the
    // shock attack, and version 3 has both additions.
    if (v >= 2)
    {
        out.Bytes(BuildAreaAttackDescription(record.shockAttack));
    }
    if (v >= 3)
    {
        out.String(record.lateRagePattern);
    }
    return out.Get();
}

std::vector<uint8_t> BuildYetiBossRecord(const YetiBossRecord& record)
{
    ByteBuilder out;
    const uint8_t v = record.version;
    out.U8(v);
    out.Bytes(BuildAreaAttackDescription(record.handAttack));
    out.F32(record.introWait);
    out.F32(record.breakoutTime);
    out.F32(record.triggerRange);
    out.String(record.firstHandPuppet);
    out.String(record.secondHandPuppet);
    out.F32(record.health);
    out.I32(record.handHits);
    out.String(record.headPuppet);
    // A closed range, unlike the open-ended tests below. Version 9 writes the old attack here and
    // the slam pattern and body puppet after the death time; version 10 drops the old attack but
    // keeps the later fields.
    if (v >= 7 && v <= 9)
    {
        out.Bytes(BuildAreaAttackDescription(record.oldAttack));
    }
    out.F32(record.deathTime);
    if (v >= 8)
    {
        out.String(record.slamPattern);
    }
    if (v >= 9)
    {
        out.String(record.bodyPuppet);
    }
    if (v >= 10)
    {
        out.String(record.shoutPattern);
    }
    if (v >= 11)
    {
        out.String(record.sweepPattern);
    }
    // Version 12 adds nothing to version 11, so both end with the sweep pattern.
    if (v >= 13)
    {
        out.String(record.minionTemplate);
        // Three phases of eleven four-byte fields make 132 bytes. The repeat count is the one
        // integer among floats; written as a float it would keep the length but change the bits.
        for (const YetiHandTimingsRecord& t : record.timings)
        {
            out.F32(t.repeatRaise);
            out.F32(t.repeatGrip);
            out.I32(t.repeatCount);
            out.F32(t.repeatRecovery);
            out.F32(t.slamRaise);
            out.F32(t.slamGrip);
            out.F32(t.slamRecovery);
            out.F32(t.sweepRaise);
            out.F32(t.sweepGrip);
            out.F32(t.sweepRecovery);
            out.F32(t.sweepTime);
        }
    }
    if (v >= 14)
    {
        out.F32(record.minionSpacing);
        out.I32(record.minionsPerPlayer);
    }
    if (v >= 15)
    {
        out.F32(record.headEntryTime);
    }
    return out.Get();
}

} // namespace formats
