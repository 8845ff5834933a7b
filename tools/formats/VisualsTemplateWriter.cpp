/*
 * Serialises a visuals template record field by field in a fixed order, with the version deciding
 * how the ragdoll mode is stored and which trailing fields follow. The two ragdoll functions
 * produce ready-made byte records that a caller can put in the template's physics field, which is
 * then inserted as it stands. No state is kept between calls.
 */
#include "formats/VisualsTemplateWriter.h"

#include "formats/ByteBuilder.h"
#include "formats/PuppetPhysicsWriter.h"

namespace formats
{

std::vector<uint8_t> EmptyRagdollRecord()
{
    return ByteBuilder().U8(0).I32(0).I32(0).I32(0).Get();
}

std::vector<uint8_t> OneBoxRagdollRecord(float idleLength, float density)
{
    PhysicsShapeDesc box;
    box.kind = 1;
    PhysicsRigidBodyDesc body;
    body.shapes = {box};
    PhysicsElementDesc torso;
    torso.typeId = 0;
    torso.name = "torso";
    torso.y = 2.0f;
    torso.kind = PhysicsKind::RigidBody(body);
    PhysicsElementDesc puppet;
    puppet.typeId = 250;
    puppet.name = "puppet";
    puppet.kind = PhysicsKind::Puppet(4, kRagdollPuppet, 0.01f, {{"Idle", "Slump", 1}});
    PhysicsElementDesc root;
    root.typeId = 251;
    root.name = "root";
    root.y = 2.0f;
    root.kind = PhysicsKind::NodeLink(3, 1, "ROOT", 0, false, 1, -1, 0);
    PuppetPhysicsWriter writer;
    // The order of these calls must match the element numbers: torso 0, puppet 1, root 2.
    writer.Material("flesh", density, 0.0f, 0.5f).Element(torso).Element(puppet).Element(root);
    // A length of 0 still writes the animation; only a negative one leaves it out.
    if (idleLength >= 0.0f)
    {
        writer.Animation("Idle", idleLength, 1);
    }
    return writer.Build();
}

std::vector<uint8_t> BuildVisualsTemplate(const VisualsTemplateRecord& record)
{
    ByteBuilder out;
    out.U8(record.version);
    // An unsupported version yields just the version byte.
    if (record.version < 11 || record.version > 15)
    {
        return out.Get();
    }
    out.String(record.puppet);
    out.F32(record.scale);
    out.U32(record.tintA);
    out.U32(record.tintB);
    out.F32(record.scaleVariation);
    out.Bytes(BuildRandomSkinSelections(record.randomSkins, record.randomSkinCount));
    out.String(record.shadowSprite);
    out.F32(record.shadowWidth);
    out.F32(record.shadowAspect);
    out.F32(record.shadowFadeHeight);
    out.F32(record.drawValue);
    // Version 11 keeps only zero or non-zero, so mode 2 is written as 1.
    out.U8(record.version >= 12 ? record.ragdollMode : (record.ragdollMode != 0 ? 1 : 0));
    out.Bytes(record.physics);
    out.U8(record.alignToFloor ? 1 : 0);
    // A stated count changes this number alone; the loop still writes every threshold.
    out.I32(record.healthSkinCount.value_or(static_cast<int32_t>(record.healthSkins.size())));
    for (const HealthSkinThresholdRecord& threshold : record.healthSkins)
    {
        out.Bytes(BuildHealthSkinThreshold(threshold));
    }
    // The tail is cumulative: version 14 writes both velocity scales and the depth offset, but no
    // mirror flag.
    if (record.version >= 13)
    {
        out.F32(record.ragdollVelocityScaleX);
        out.F32(record.ragdollVelocityScaleZ);
    }
    if (record.version >= 14)
    {
        out.F32(record.depthOffset);
    }
    if (record.version >= 15)
    {
        out.U8(record.mirrorWithFacing ? 1 : 0);
    }
    return out.Get();
}

} // namespace formats
