/*
 * Turns record structs into the byte sequences of lanes, lighting setups, area attacks, physics
 * bodies and spawn groups. Each function fills its own ByteBuilder and returns the bytes, so no
 * state is shared and the order of the chained calls is the stored layout. Spawn groups are built
 * from the leaves up: finished node records go into AllOfNodeRecord, and the outermost node goes
 * to SpawnGroupRecord.
 */
#include "formats/SimulationWriters.h"

#include "formats/ByteBuilder.h"

namespace formats
{

std::vector<uint8_t> BuildLaneFile(const LaneRecord& record)
{
    ByteBuilder out;
    out.I32(record.base).U8(record.version).I32(record.kind).String(record.procedural);
    out.F32(record.queryValue)
        .F32(record.bounceFactor)
        .F32(record.startHeight)
        .F32(record.endHeight);
    return out.Get();
}

std::vector<uint8_t> BuildLightingSetupFile(const LightingRecord& record)
{
    ByteBuilder out;
    out.I32(record.base).U8(record.version);
    out.F32(record.bloomThreshold).F32(record.bloomThird).F32(record.bloomMixAmount);
    out.U32(record.bloomColor).F32(record.vignetteRadius);
    // The gates add up, and they sit before the grading table, so each one moves what follows: the
    // table starts 8 bytes later at version 7, 12 at version 8 and 24 at version 9 than it does at
    // version 6.
    if (record.version >= 7)
    {
        out.F32(record.vignetteSoftness).F32(record.vignetteOpacity);
    }
    if (record.version >= 8)
    {
        out.F32(record.lightingSpare);
    }
    if (record.version >= 9)
    {
        out.F32(record.aberrationInner).F32(record.aberrationOuter).F32(record.aberrationPower);
    }
    out.String(record.colorGradingTable).U32(record.ambientColor).U32(record.directionalColor);
    out.F32(record.lightAngleX).F32(record.lightAngleZ).F32(record.shadowWidth);
    out.F32(record.shadowHeight).F32(record.lightOffset).F32(record.shadowDepth);
    out.F32(record.omniMultiplier);
    // This gate comes last, so versions 9 and 10 of one record differ only in the version byte and
    // these four closing bytes.
    if (record.version >= 10)
    {
        out.F32(record.shadowBias);
    }
    return out.Get();
}

// The version byte is written as given and selects nothing: another value changes that byte and
// leaves the layout alone.
std::vector<uint8_t> BuildAreaAttackDescription(const AreaAttackRecord& record)
{
    ByteBuilder out;
    out.U8(record.version).I32(record.kind).F32(record.length).F32(record.duration);
    out.I32(record.pulseCount).F32(record.pulseInterval).F32(record.bottom).F32(record.top);
    out.I32(record.laneReach).U8(record.followFloor ? 1 : 0).U8(record.stopAtBlockers ? 1 : 0);
    out.I32(record.maxHitsPerLane).I32(record.trailEvent).F32(record.trailSpacing);
    // The damage list is spliced in with no length before it, so its end, and with it the place of
    // the trail value, is known only by parsing the list.
    out.Bytes(BuildDamageList(record.damage));
    out.F32(record.trailValue).U8(record.hitsRagdolled ? 1 : 0).I32(record.loopEvent);
    out.F32(record.loopValue);
    return out.Get();
}

std::vector<uint8_t> BuildPhysicsBody(const PhysicsBodyRecord& r)
{
    ByteBuilder out;
    // Flags become one byte of 0 or 1, while the rotation mode further down is a plain byte that
    // keeps its value.
    out.U8(r.version).F32(r.motionFactor).U8(r.snapsToLane ? 1 : 0).F32(r.halfWidth);
    out.F32(r.bodyHeight).F32(r.halfDepth).F32(r.bounce).I32(r.collisionGroup);
    out.U8(r.noGravity ? 1 : 0).F32(r.laneOffset).F32(r.groundAcceleration).F32(r.runSpeed);
    out.F32(r.groundFriction).U8(r.keepInsideCameraView ? 1 : 0);
    out.U8(r.keepInsideCameraLimits ? 1 : 0).F32(r.spareValue).F32(r.gravityScale);
    out.F32(r.softLandingTime).F32(r.hardLandingTime).U8(r.randomLaneOffset ? 1 : 0);
    out.U8(r.tracksSafePoint ? 1 : 0).U8(r.rotationMode).F32(r.rollRadius);
    out.U8(r.stopsOnLanding ? 1 : 0);
    return out.Get();
}

std::vector<uint8_t> SpawnGroupRecord(const std::vector<uint8_t>& root, uint8_t version)
{
    ByteBuilder out;
    // The root must already be a complete node record; an empty vector leaves just the version
    // byte.
    out.U8(version).Bytes(root);
    return out.Get();
}

std::vector<uint8_t> AllOfNodeRecord(const std::vector<std::vector<uint8_t>>& children)
{
    ByteBuilder out;
    // Header version 0, type 0, then the body, which opens with a byte of 1 and the child count.
    // Children follow without lengths: two Nothing nodes of 3 bytes each give 7 + 6 = 13 bytes.
    out.U8(0).U8(0).U8(1).I32(static_cast<int32_t>(children.size()));
    for (const auto& child : children)
    {
        out.Bytes(child);
    }
    return out.Get();
}

std::vector<uint8_t> EntityNodeRecord(const std::string& entityPath, int32_t count)
{
    ByteBuilder out;
    // Type 2. Only the path and count vary; the count is written unchecked, so zero or a negative
    // number reaches the file.
    out.U8(0).U8(2).U8(6).String(entityPath).I32(count);
    out.F32(0.0f).F32(0.0f).F32(0.5f);  // offset
    out.F32(4.0f).F32(0.0f).F32(6.0f);  // maximum velocity
    out.F32(-4.0f).F32(0.0f).F32(4.0f); // minimum velocity
    out.F32(8.0f).F32(10.0f);           // spin
    return out.Get();
}

std::vector<uint8_t> NothingNodeRecord()
{
    ByteBuilder out;
    // Type 3 carries no fields, so these three bytes are the whole node.
    out.U8(0).U8(3).U8(0);
    return out.Get();
}

std::vector<uint8_t> EquipmentNodeRecord(const std::string& equipmentPath)
{
    ByteBuilder out;
    out.U8(0).U8(5).U8(0).String(equipmentPath);
    return out.Get();
}

} // namespace formats
