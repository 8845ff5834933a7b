/*
 * Loads the fields of the Verlet elements from a binary stream. Each Read follows the same path:
 * ReadKindVersion goes first and a negative result ends the read, then the fields are taken in
 * stored order, and the reader's failure state decides the result. A false return can leave an
 * element partly overwritten.
 */
#include "animation/physics/VerletElements.h"

#include "core/BinaryReader.h"

bool VerletParticle::Read(BinaryReader& reader)
{
    if (ReadKindVersion(reader, kMaxVersion) < 0)
    {
        return false;
    }
    // The reads are sequential, so their order is the record layout; swapping two lines would
    // silently put values into the wrong fields.
    m_friction = reader.ReadSingle();
    m_damping = reader.ReadSingle();
    m_mass = reader.ReadSingle();
    m_spareValue = reader.ReadSingle();
    m_grabRadius = reader.ReadSingle();
    m_maxGrabDistance = reader.ReadSingle();
    m_grabbable = reader.ReadBoolean();
    m_userValue = reader.ReadUInt32();
    m_gravityScale = reader.ReadSingle();
    return !reader.Failed();
}

bool VerletStick::Read(BinaryReader& reader)
{
    if (ReadKindVersion(reader, kMaxVersion) < 0)
    {
        return false;
    }
    m_particleA = reader.ReadInt32();
    m_particleB = reader.ReadInt32();
    m_length = reader.ReadSingle();
    m_iterations = reader.ReadInt32();
    m_stiffness = reader.ReadSingle();
    // The stored number becomes the mode directly: 0 is Both, 1 OnlyLonger, 2 OnlyShorter.
    m_mode = static_cast<Verlet::StickMode>(reader.ReadInt32());
    return !reader.Failed();
}

bool VerletSpring::Read(BinaryReader& reader)
{
    if (ReadKindVersion(reader, kMaxVersion) < 0)
    {
        return false;
    }
    m_particleA = reader.ReadInt32();
    m_particleB = reader.ReadInt32();
    m_length = reader.ReadSingle();
    m_stiffness = reader.ReadSingle();
    return !reader.Failed();
}

bool VerletForce::Read(BinaryReader& reader)
{
    if (ReadKindVersion(reader, kMaxVersion) < 0)
    {
        return false;
    }
    m_particle = reader.ReadInt32();
    m_strength = reader.ReadSingle();
    return !reader.Failed();
}

bool VerletPositionConstraint::Read(BinaryReader& reader)
{
    if (ReadKindVersion(reader, kMaxVersion) < 0)
    {
        return false;
    }
    m_particle = reader.ReadInt32();
    // Surfaces through the IsAnimated override rather than a getter of its own.
    m_animated = reader.ReadBoolean();
    return !reader.Failed();
}

bool VerletBodyConstraint::Read(BinaryReader& reader)
{
    if (ReadKindVersion(reader, kMaxVersion) < 0)
    {
        return false;
    }
    m_particle = reader.ReadInt32();
    m_body = reader.ReadInt32();
    return !reader.Failed();
}
