/*
 * Serialises each combo-state settings record into its own byte vector, in the fixed field order
 * of that kind. Nested hit descriptions come from BuildAreaAttackDescription and are spliced in
 * with no length added, and ComboSettingsRecord puts the wrapper in front of a finished body. The
 * functions share no state. Fields carry no tags, so the order of the chained calls is the format
 * itself.
 */
#include "formats/ComboStateSettingsWriter.h"

#include "formats/ByteBuilder.h"

namespace formats
{

Bytes BuildAttackSettings(const AttackSettingsRecord& r)
{
    ByteBuilder out;
    // An empty projectile still writes its zero length byte, so the fields after it stay readable.
    out.U8(r.version).F32(r.lungeSpeed).String(r.animation).String(r.projectile);
    out.F32(r.windupAnimTime).F32(r.swingAnimTime).F32(r.recoveryAnimTime);
    out.F32(r.windupTime).F32(r.hitTime).F32(r.endTime);
    out.U8(r.blocking ? 1 : 0).F32(r.travelDistance).Bytes(BuildAreaAttackDescription(r.hit));
    out.F32(r.projectileHeight).U8(r.stopOnHit ? 1 : 0).F32(r.chargeTime);
    out.U8(r.holdAtFullCharge ? 1 : 0);
    out.F32(r.normalWindowStart).F32(r.normalWindowEnd);
    out.F32(r.strongWindowStart).F32(r.strongWindowEnd);
    out.Bytes(BuildAreaAttackDescription(r.strongHit));
    out.F32(r.chainTime).F32(r.hitForward).F32(r.projectileForward).F32(r.queueTime);
    // The version gates add up: 23 writes both trailing fields, 22 ends after liftSpeed and 21
    // after queueTime.
    if (r.version >= 22)
    {
        out.F32(r.liftSpeed);
    }
    if (r.version >= 23)
    {
        out.String(r.strongPattern);
    }
    return out.Get();
}

Bytes BuildBlockSettings(const BlockSettingsRecord& r)
{
    ByteBuilder out;
    out.U8(r.version).String(r.animation).U8(r.blocks ? 1 : 0).F32(r.dashSpeed);
    out.F32(r.reservedBlockValue).I32(r.animationMode).F32(r.blockWeight).F32(r.dashDistance);
    // Both times appear together or not at all; a version 5 record ends at dashDistance.
    if (r.version >= 6)
    {
        out.F32(r.minDashTime).F32(r.endTime);
    }
    return out.Get();
}

Bytes BuildSlamSettings(const SlamSettingsRecord& r)
{
    ByteBuilder out;
    out.U8(r.version).String(r.animation).F32(r.hangTime).Bytes(BuildAreaAttackDescription(r.hit));
    out.F32(r.fallSpeed).F32(r.hitHeight).F32(r.recoveryTime);
    if (r.version >= 2)
    {
        out.String(r.landingPattern);
    }
    // Tested apart from the gate above, so version 3 writes the pattern and then this flag,
    // version 2 the pattern alone and version 1 neither.
    if (r.version >= 3)
    {
        out.U8(r.hitsOnTheWay ? 1 : 0);
    }
    return out.Get();
}

Bytes BuildColumnSettings(const ColumnSettingsRecord& r)
{
    ByteBuilder out;
    out.U8(r.version).String(r.animation).F32(r.firstDelay).F32(r.endTime).F32(r.forward);
    out.I32(r.animationMode).U8(r.hover ? 1 : 0).Bytes(BuildAreaAttackDescription(r.hit));
    out.I32(r.count).F32(r.interval).F32(r.queueTime);
    return out.Get();
}

Bytes BuildAreaAttackSettings(const AreaAttackSettingsRecord& r)
{
    ByteBuilder out;
    out.U8(r.version).String(r.startAnimation).String(r.attackAnimation).F32(r.windupTime);
    // An equality test, unlike the other gates: version 6 has this block between windupTime and
    // event, while version 7 goes straight on to event and adds the pattern after it.
    if (r.version == 6)
    {
        out.Bytes(BuildAreaAttackDescription(r.unused));
    }
    out.I32(r.event);
    if (r.version >= 7)
    {
        out.String(r.pattern);
    }
    return out.Get();
}

Bytes BuildDrinkFlaskSettings(const DrinkFlaskSettingsRecord& r)
{
    ByteBuilder out;
    out.U8(r.version).String(r.drinkAnimation).F32(r.duration).String(r.emptyAnimation);
    out.F32(r.effectTime);
    return out.Get();
}

Bytes BuildJumpSettings(const JumpSettingsRecord& r)
{
    ByteBuilder out;
    out.U8(r.version).F32(r.jumpSpeed).F32(r.riseGravity).F32(r.fallGravity);
    out.F32(r.reservedJumpValue).F32(r.airAcceleration);
    return out.Get();
}

Bytes BuildTauntSettings(const TauntSettingsRecord& r)
{
    ByteBuilder out;
    out.U8(r.version).String(r.animation).U8(r.invulnerable ? 1 : 0).F32(r.duration);
    return out.Get();
}

Bytes BuildAttackPatternSettings(const AttackPatternSettingsRecord& r)
{
    ByteBuilder out;
    out.U8(r.version).String(r.animation).F32(r.startTime).F32(r.endTime).String(r.pattern);
    out.String(r.patternName).I32(r.animationMode);
    return out.Get();
}

// The version here is the wrapper's own, separate from the version byte that opens the body. The
// kind is not checked against the body, so the caller must pair them. Kind 0 with version 1 puts
// the five bytes 01 00 00 00 00 in front.
Bytes ComboSettingsRecord(int32_t kind, const Bytes& body, uint8_t version)
{
    ByteBuilder out;
    out.U8(version).I32(kind).Bytes(body);
    return out.Get();
}

} // namespace formats
