/*
 * Turns creature and carried-object records into bytes, with one independent function per record
 * type. Each starts a fresh builder, writes the version byte first and then the fields in a fixed
 * order, flags as single bytes and area attacks as spliced-in blocks. Only the grab object
 * consults its version to choose fields; elsewhere the number is written and selects nothing.
 */
#include "formats/CreatureWriters.h"

#include "formats/ByteBuilder.h"

namespace formats
{

namespace
{
uint8_t Flag(bool value)
{
    return value ? 1 : 0;
}
} // namespace

std::vector<uint8_t> BuildGrabObjectRecord(const GrabObjectRecord& record)
{
    ByteBuilder out;
    out.U8(record.version);
    // No length is added before the block, so a reader has to parse it to find where throwSpeed
    // starts.
    out.Bytes(BuildAreaAttackDescription(record.impact));
    out.F32(record.throwSpeed);
    out.F32(record.strongThrowSpeed);
    out.F32(record.verticalThrowSpeed);
    out.I32(record.promptMode);
    out.U8(Flag(record.impactDestroys));
    out.U8(Flag(record.impactWhenDead));
    // Version 10 ends at impactWhenDead; from 11 on four more bytes follow.
    if (record.version >= 11)
    {
        out.F32(record.promptDepthOffset);
    }
    return out.Get();
}

std::vector<uint8_t> BuildMountableObjectRecord(const MountableObjectRecord& record)
{
    ByteBuilder out;
    // The record is 13 bytes long: the version byte and three four-byte fields.
    out.U8(record.version);
    out.F32(record.riderOffsetX);
    out.F32(record.riderOffsetZ);
    out.I32(record.maxRides);
    return out.Get();
}

std::vector<uint8_t> BuildSpearItemRecord(const SpearItemRecord& record)
{
    ByteBuilder out;
    out.U8(record.version);
    out.Bytes(BuildAreaAttackDescription(record.impact));
    out.F32(record.armingDelay);
    out.I32(record.groundImpactMode);
    out.U8(Flag(record.stopPushOnGround));
    out.F32(record.maxFlightTime);
    out.U8(Flag(record.impactOnContact));
    out.F32(record.deathTime);
    // From here on come four ranges, each minimum first, with no check that it is below its
    // maximum.
    out.F32(record.launchSpeedMin);
    out.F32(record.launchSpeedMax);
    out.F32(record.verticalSpeedMin);
    out.F32(record.verticalSpeedMax);
    // Angles go out as given, in degrees; converting them here would change what the file holds.
    out.F32(record.spinAngleMin);
    out.F32(record.spinAngleMax);
    out.F32(record.spinSpeedMin);
    out.F32(record.spinSpeedMax);
    return out.Get();
}

std::vector<uint8_t> BuildLootGoblinRecord(const LootGoblinRecord& record)
{
    ByteBuilder out;
    out.U8(record.version);
    // Still takes its four bytes, which puts healthPerDrop at offset 5.
    out.F32(record.unused);
    out.F32(record.healthPerDrop);
    out.F32(record.fleeDuration);
    out.F32(record.teleportDuration);
    out.F32(record.waitTime);
    out.F32(record.retargetInterval);
    out.I32(record.coinsPerDrop);
    return out.Get();
}

std::vector<uint8_t> BuildTeleportAIRecord(const TeleportAIRecord& record)
{
    ByteBuilder out;
    out.U8(record.version);
    out.F32(record.engageRange);
    // The three unused fields are written at both versions, so the record is 14 bytes long either
    // way.
    out.I32(record.unusedCount);
    out.U8(Flag(record.unusedFlag));
    out.F32(record.unusedValue);
    return out.Get();
}

std::vector<uint8_t> BuildGoatAIRecord(const GoatAIRecord& record)
{
    ByteBuilder out;
    out.U8(record.version);
    out.U8(Flag(record.facesRight));
    out.U8(Flag(record.nearbyTrigger));
    out.F32(record.nearbyDistance);
    out.F32(record.startleTime);
    // Written even when attacks is false, as no flag gates the block.
    out.Bytes(BuildAreaAttackDescription(record.charge));
    // Five flags in a row, one byte each: swapping two keeps the length, so a mistake shows only
    // in the values read back.
    out.U8(Flag(record.attacks));
    out.U8(Flag(record.vanishes));
    out.U8(Flag(record.sameLaneOnly));
    out.U8(Flag(record.reverse));
    out.U8(Flag(record.bumpTrigger));
    return out.Get();
}

std::vector<uint8_t> BuildTurretAIRecord(const TurretAIRecord& record)
{
    ByteBuilder out;
    out.U8(record.version);
    out.U8(Flag(record.facesRight));
    out.F32(record.chargeTime);
    out.F32(record.recoverTime);
    // The one field of variable length. An empty path puts initialDelay at offset 11, a path of 20
    // bytes at 31.
    out.String(record.projectile);
    out.F32(record.initialDelay);
    return out.Get();
}

std::vector<uint8_t> BuildBatAIRecord(const BatAIRecord& record)
{
    ByteBuilder out;
    out.U8(record.version);
    out.F32(record.flightHeight);
    out.F32(record.flightSpeed);
    out.F32(record.fastSpeed);
    out.F32(record.bodyHalfWidth);
    out.F32(record.bodyHeight);
    out.F32(record.bodyHalfDepth);
    out.F32(record.attackDuration);
    out.F32(record.strikeTime);
    // Starts at offset 33, after the version byte and eight floats; the offsets of the two fields
    // after it depend on the block's length.
    out.Bytes(BuildAreaAttackDescription(record.attack));
    out.F32(record.hoverTime);
    out.U8(Flag(record.endsAtOnce));
    return out.Get();
}

// Yields five bytes, the version and one float.
std::vector<uint8_t> BuildSleepyAIRecord(const SleepyAIRecord& record)
{
    ByteBuilder out;
    out.U8(record.version);
    out.F32(record.sleepDelay);
    return out.Get();
}

} // namespace formats
