/*
 * Serialises three extension records into byte vectors, each a version byte and then its fields in
 * a fixed order. No builder here branches on the version: another number changes that one byte and
 * not the layout. The health record also embeds two spawn groups, given as finished bytes, and an
 * area attack serialised on the way.
 */
#include "formats/HealthRecordWriter.h"

#include "formats/ByteBuilder.h"

namespace formats
{

namespace
{
// Picks the bytes to embed for a spawn group. The group has no length or presence flag in front of
// it, so writing nothing would make a reader take the next field for the group. An empty vector
// therefore becomes a whole record around a nothing node.
std::vector<uint8_t> GroupOrEmpty(const std::vector<uint8_t>& group)
{
    return group.empty() ? SpawnGroupRecord(NothingNodeRecord()) : group;
}
} // namespace

std::vector<uint8_t> BuildHealthRecord(const HealthRecord& record)
{
    ByteBuilder out;
    out.U8(record.version);
    out.F32(record.baseHealth);
    // The five factors have no count before them, so their number is part of the layout.
    for (const float factor : record.damageTypeFactor)
    {
        out.F32(factor);
    }
    out.Bytes(GroupOrEmpty(record.deathSpawnGroup));
    out.String(record.blockBreakReplacement);
    out.U8(record.blocksSameKind ? 1 : 0);
    out.F32(record.knockDownLayTime);
    out.U8(record.invulnerableWhileDown ? 1 : 0);
    out.F32(record.healthRegeneration);
    out.F32(record.baseStamina);
    out.F32(record.staminaRegenerationFactor);
    out.F32(record.staminaRegenerationTime);
    out.U8(record.stunInsteadOfDeath ? 1 : 0);
    out.U8(record.fallThroughFloorOnDeath ? 1 : 0);
    out.U8(record.showHealthBar ? 1 : 0);
    out.I32(record.weightClass);
    out.F32(record.hitReactionTime);
    out.F32(record.staggerSpeed);
    out.F32(record.staggerLift);
    out.F32(record.stunTime);
    out.Bytes(GroupOrEmpty(record.secondSpawnGroup));
    out.Bytes(BuildAreaAttackDescription(record.areaAttack));
    out.F32(record.lowHealthFraction);
    out.U8(record.scaleHealthByPlayers ? 1 : 0);
    out.F32(record.staminaRegenerationDelay);
    out.F32(record.deathTime);
    out.F32(record.lifetime);
    return out.Get();
}

std::vector<uint8_t> BuildReviveRecord(const ReviveRecord& record)
{
    ByteBuilder out;
    out.U8(record.version);
    out.F32(record.reviveWindow);
    out.F32(record.reviveHealthLow);
    out.F32(record.reviveHealthHigh);
    out.F32(record.markerOffset);
    out.F32(record.reviveInvulnerability);
    return out.Get();
}

std::vector<uint8_t> BuildPlayableCharacterRecord(const PlayableCharacterRecord& record)
{
    ByteBuilder out;
    out.U8(record.version);
    out.String(record.resource);
    for (const float channel : record.colour)
    {
        out.F32(channel);
    }
    out.String(record.markerSprite);
    out.F32(record.markerSize);
    out.F32(record.markerAspect);
    return out.Get();
}

} // namespace formats
