/*
 * Decodes the binary records of the puppet's joints into fields, one Read per joint kind. Joints
 * between two bodies begin with ReadBodies and give up at once when the version is refused; after
 * that the fields are read strictly in stream order. A short stream is reported only at the end,
 * through the reader's Failed, so after false an element may be partly filled and its values
 * should not be relied on.
 */
#include "animation/physics/PhysicsJointElements.h"

#include "core/BinaryReader.h"
#include "core/MathsIO.h"

namespace
{

// These are masks, not bit numbers, and the joint kind decides their meaning: 2 is a limit on
// prismatic and revolute joints but a stored length on distance joints.
constexpr uint8_t kFlagLimit = 2;
constexpr uint8_t kFlagMotor = 4;
constexpr uint8_t kFlagLineJoint = 8;
constexpr uint8_t kFlagHasLength = 2;

} // namespace

bool PhysicsJointElement::ReadBodies(BinaryReader& reader)
{
    if (ReadKindVersion(reader, kMaxVersion) < 0)
    {
        return false;
    }
    m_bodyA = reader.ReadInt32();
    m_bodyB = reader.ReadInt32();
    return true;
}

bool PhysicsDistanceJoint::Read(BinaryReader& reader)
{
    if (!ReadBodies(reader))
    {
        return false;
    }
    m_anchorA = ReadVector2(reader);
    m_anchorB = ReadVector2(reader);
    m_frequency = reader.ReadSingle();
    m_dampingRatio = reader.ReadSingle();
    const uint8_t flags = static_cast<uint8_t>(reader.ReadByte());
    SetCollideConnected(flags);
    m_hasLength = (flags & kFlagHasLength) != 0;
    // Without the bit no length is in the stream, and reading one anyway would eat into the next
    // record. m_length then keeps its earlier value, 1 by default.
    if (m_hasLength)
    {
        m_length = reader.ReadSingle();
    }
    return !reader.Failed();
}

bool PhysicsFrictionJoint::Read(BinaryReader& reader)
{
    if (!ReadBodies(reader))
    {
        return false;
    }
    m_anchorA = ReadVector2(reader);
    m_anchorB = ReadVector2(reader);
    m_maxForce = reader.ReadSingle();
    m_maxTorque = reader.ReadSingle();
    SetCollideConnected(static_cast<uint8_t>(reader.ReadByte()));
    return !reader.Failed();
}

bool PhysicsPrismaticJoint::Read(BinaryReader& reader)
{
    if (!ReadBodies(reader))
    {
        return false;
    }
    m_anchor = ReadVector2(reader);
    m_axis = ReadVector2(reader);
    const uint8_t flags = static_cast<uint8_t>(reader.ReadByte());
    SetCollideConnected(flags);
    m_enableLimit = (flags & kFlagLimit) != 0;
    m_enableMotor = (flags & kFlagMotor) != 0;
    m_lineJoint = (flags & kFlagLineJoint) != 0;
    // Flags 5 (4 + 1) mean motor and collide connected, so only the two motor floats follow; flags
    // 6 bring the limits first, then the motor.
    if (m_enableLimit)
    {
        m_lowerTranslation = reader.ReadSingle();
        m_upperTranslation = reader.ReadSingle();
    }
    if (m_enableMotor)
    {
        m_maxMotorForce = reader.ReadSingle();
        m_motorSpeed = reader.ReadSingle();
    }
    return !reader.Failed();
}

bool PhysicsRevoluteJoint::Read(BinaryReader& reader)
{
    if (!ReadBodies(reader))
    {
        return false;
    }
    m_anchor = ReadVector2(reader);
    const uint8_t flags = static_cast<uint8_t>(reader.ReadByte());
    SetCollideConnected(flags);
    m_enableLimit = (flags & kFlagLimit) != 0;
    m_enableMotor = (flags & kFlagMotor) != 0;
    if (m_enableLimit)
    {
        m_lowerAngle = reader.ReadSingle();
        m_upperAngle = reader.ReadSingle();
    }
    if (m_enableMotor)
    {
        m_maxMotorTorque = reader.ReadSingle();
        m_motorSpeed = reader.ReadSingle();
    }
    return !reader.Failed();
}

bool PhysicsWeldJoint::Read(BinaryReader& reader)
{
    if (!ReadBodies(reader))
    {
        return false;
    }
    m_anchor = ReadVector2(reader);
    SetCollideConnected(static_cast<uint8_t>(reader.ReadByte()));
    return !reader.Failed();
}

bool PhysicsPulleyJoint::Read(BinaryReader& reader)
{
    if (!ReadBodies(reader))
    {
        return false;
    }
    m_anchorA = ReadVector2(reader);
    m_anchorB = ReadVector2(reader);
    SetCollideConnected(static_cast<uint8_t>(reader.ReadByte()));
    m_groundAnchorA = ReadVector2(reader);
    m_groundAnchorB = ReadVector2(reader);
    m_ratio = reader.ReadSingle();
    return !reader.Failed();
}

bool PhysicsGearJoint::Read(BinaryReader& reader)
{
    // A gear joint has no bodies and no flag byte, so it checks the version itself and reads two
    // joint indices.
    if (ReadKindVersion(reader, kMaxVersion) < 0)
    {
        return false;
    }
    m_joint1 = reader.ReadInt32();
    m_joint2 = reader.ReadInt32();
    m_ratio = reader.ReadSingle();
    return !reader.Failed();
}
