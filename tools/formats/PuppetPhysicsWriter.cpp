/*
 * Turns descriptions of puppet physics into bytes in two stages. The kind builders each return the
 * closing part of one element as a byte vector of its own; the caller stores it in an element
 * description, and the writer puts the common fields in front of it. The writer's adding calls
 * only queue finished records and type ids, and the final build joins those lists in file order.
 * Elements, materials and animations can therefore be added in any mix, while the order within
 * each list is kept in the output. Versions are written as given, and each one decides which
 * fields follow it.
 */
#include "formats/PuppetPhysicsWriter.h"

#include "formats/CurveWriter.h"

namespace formats
{

namespace
{

void WriteVector(ByteBuilder& out, Vector2 v)
{
    out.F32(v.x).F32(v.y);
}

// Shapes and elements share this layout. A version above 1 leaves just its own byte, so an element
// with pose version 2 goes straight from that byte to its track count.
void WritePose(ByteBuilder& out, uint8_t version, float x, float y, float angle)
{
    out.U8(version);
    if (version <= 1)
    {
        out.F32(x).F32(y).F32(angle);
    }
}

// The fields from material to sensor are common to the three known kinds; only the dimensions at
// the end depend on the kind.
std::vector<uint8_t> WriteShape(const PhysicsShapeDesc& shape)
{
    ByteBuilder out;
    out.U8(shape.kind);
    // Leaving here keeps the common fields out too: kind 4 gives a single byte even when the
    // description holds vertices. The caller still goes on to the next shape.
    if (shape.kind < 1 || shape.kind > 3)
    {
        return out.Get();
    }
    out.I32(shape.material);
    // The pose version of a shape is fixed at 1, so its three floats are present whatever version
    // the body has.
    WritePose(out, 1, shape.x, shape.y, shape.angle);
    // The cast keeps the bit pattern of a negative group: -1 is written as 0xFFFF.
    out.U16(shape.category).U16(shape.mask).U16(static_cast<uint16_t>(shape.group));
    out.U8(shape.sensor ? 1 : 0);
    switch (shape.kind)
    {
    case 1:
        out.F32(shape.width).F32(shape.height);
        break;
    case 2:
        out.F32(shape.radius);
        break;
    case 3:
        // A stated count replaces the number alone, and the loop still writes the real vertices.
        // With a stated 5 and three vertices, the count 5 is followed by 24 bytes of coordinates.
        out.I32(shape.vertexCount.value_or(static_cast<int32_t>(shape.vertices.size())));
        for (const Vector2& v : shape.vertices)
        {
            WriteVector(out, v);
        }
        break;
    }
    return out.Get();
}

} // namespace

// The version gates add up but do not follow the field order: the launch values of version 4 come
// before the shapes, the link target of version 3 after them. Version 3 thus holds the fixed
// rotation flag, the shapes and the link target, with no launch values.
std::vector<uint8_t> PhysicsKind::RigidBody(const PhysicsRigidBodyDesc& recipe)
{
    ByteBuilder out;
    out.U8(recipe.version)
        .I32(recipe.bodyType)
        .F32(recipe.linearDamping)
        .F32(recipe.angularDamping);
    out.U8(recipe.grabbable ? 1 : 0);
    if (recipe.version >= 2)
    {
        out.U8(recipe.fixedRotation ? 1 : 0);
    }
    if (recipe.version >= 4)
    {
        out.F32(recipe.launchAngle[0]).F32(recipe.launchAngle[1]);
        out.F32(recipe.launchSpeed[0]).F32(recipe.launchSpeed[1]);
        out.F32(recipe.spin[0]).F32(recipe.spin[1]);
    }
    // Shape records carry no length, so they must follow the count directly and in list order.
    out.I32(recipe.shapeCount.value_or(static_cast<int32_t>(recipe.shapes.size())));
    for (const PhysicsShapeDesc& shape : recipe.shapes)
    {
        out.Bytes(WriteShape(shape));
    }
    if (recipe.version >= 3)
    {
        out.I32(recipe.linkTarget);
    }
    return out.Get();
}

// The version argument changes the first byte only; the layout after it is the same for any value.
std::vector<uint8_t> PhysicsKind::DistanceJoint(int32_t a, int32_t b, Vector2 anchorA,
                                                Vector2 anchorB, float frequency, float damping,
                                                uint8_t flags, float length, uint8_t version)
{
    ByteBuilder out;
    out.U8(version).I32(a).I32(b);
    WriteVector(out, anchorA);
    WriteVector(out, anchorB);
    out.F32(frequency).F32(damping).U8(flags);
    // The flags byte comes before the optional float because it tells whether the float is there.
    // Flags 3 writes the length, flags 1 drops the argument.
    if ((flags & 2) != 0)
    {
        out.F32(length);
    }
    return out.Get();
}

std::vector<uint8_t> PhysicsKind::FrictionJoint(int32_t a, int32_t b, Vector2 anchorA,
                                                Vector2 anchorB, float maxForce, float maxTorque,
                                                uint8_t flags)
{
    ByteBuilder out;
    out.U8(1).I32(a).I32(b);
    WriteVector(out, anchorA);
    WriteVector(out, anchorB);
    out.F32(maxForce).F32(maxTorque).U8(flags);
    return out.Get();
}

// The two flag tests are independent, and values whose bit is clear are dropped. Flags 6 adds both
// pairs, 16 bytes in all; flags 4 puts the motor pair directly after the flags byte.
std::vector<uint8_t> PhysicsKind::PrismaticJoint(int32_t a, int32_t b, Vector2 anchor, Vector2 axis,
                                                 uint8_t flags, float lower, float upper,
                                                 float maxMotorForce, float motorSpeed)
{
    ByteBuilder out;
    out.U8(1).I32(a).I32(b);
    WriteVector(out, anchor);
    WriteVector(out, axis);
    out.U8(flags);
    if ((flags & 2) != 0)
    {
        out.F32(lower).F32(upper);
    }
    if ((flags & 4) != 0)
    {
        out.F32(maxMotorForce).F32(motorSpeed);
    }
    return out.Get();
}

// The optional pairs are gated as in the prismatic joint, but a single anchor with no axis stands
// before the flags.
std::vector<uint8_t> PhysicsKind::RevoluteJoint(int32_t a, int32_t b, Vector2 anchor, uint8_t flags,
                                                float lower, float upper, float maxMotorTorque,
                                                float motorSpeed)
{
    ByteBuilder out;
    out.U8(1).I32(a).I32(b);
    WriteVector(out, anchor);
    out.U8(flags);
    if ((flags & 2) != 0)
    {
        out.F32(lower).F32(upper);
    }
    if ((flags & 4) != 0)
    {
        out.F32(maxMotorTorque).F32(motorSpeed);
    }
    return out.Get();
}

std::vector<uint8_t> PhysicsKind::WeldJoint(int32_t a, int32_t b, Vector2 anchor, uint8_t flags)
{
    ByteBuilder out;
    out.U8(1).I32(a).I32(b);
    WriteVector(out, anchor);
    out.U8(flags);
    return out.Get();
}

// No flag bit alters this layout: the ground points and the ratio are written for any flags value.
std::vector<uint8_t> PhysicsKind::PulleyJoint(int32_t a, int32_t b, Vector2 anchorA,
                                              Vector2 anchorB, uint8_t flags, Vector2 groundA,
                                              Vector2 groundB, float ratio)
{
    ByteBuilder out;
    out.U8(1).I32(a).I32(b);
    WriteVector(out, anchorA);
    WriteVector(out, anchorB);
    out.U8(flags);
    WriteVector(out, groundA);
    WriteVector(out, groundB);
    out.F32(ratio);
    return out.Get();
}

std::vector<uint8_t> PhysicsKind::GearJoint(int32_t joint1, int32_t joint2, float ratio)
{
    ByteBuilder out;
    out.U8(1).I32(joint1).I32(joint2).F32(ratio);
    return out.Get();
}

// The curves arrive already serialised and are copied unchanged behind their names. The count is
// taken from the list, so unlike a body's shape count it cannot be stated apart from the data.
std::vector<uint8_t>
PhysicsKind::Push(float radius, uint16_t spare,
                  const std::vector<std::pair<std::string, std::vector<uint8_t>>>& curves,
                  uint8_t version)
{
    ByteBuilder out;
    out.U8(version).F32(radius).U16(spare).I32(static_cast<int32_t>(curves.size()));
    for (const auto& [name, curve] : curves)
    {
        out.String(name).Bytes(curve);
    }
    return out.Get();
}

// The layout has no gates, so the result is 34 bytes for any arguments.
std::vector<uint8_t> PhysicsKind::Particle(float friction, float damping, float mass, float spare,
                                           float grabRadius, float maxGrabDistance, bool grabbable,
                                           uint32_t userValue, float gravityScale)
{
    ByteBuilder out;
    out.U8(1).F32(friction).F32(damping).F32(mass).F32(spare).F32(grabRadius);
    out.F32(maxGrabDistance).U8(grabbable ? 1 : 0).U32(userValue).F32(gravityScale);
    return out.Get();
}

std::vector<uint8_t> PhysicsKind::Stick(int32_t a, int32_t b, float length, int32_t iterations,
                                        float stiffness, int32_t mode)
{
    ByteBuilder out;
    out.U8(1).I32(a).I32(b).F32(length).I32(iterations).F32(stiffness).I32(mode);
    return out.Get();
}

std::vector<uint8_t> PhysicsKind::Spring(int32_t a, int32_t b, float length, float stiffness)
{
    ByteBuilder out;
    out.U8(1).I32(a).I32(b).F32(length).F32(stiffness);
    return out.Get();
}

std::vector<uint8_t> PhysicsKind::Force(int32_t particle, float strength)
{
    ByteBuilder out;
    out.U8(1).I32(particle).F32(strength);
    return out.Get();
}

std::vector<uint8_t> PhysicsKind::PositionConstraint(int32_t particle, bool animated)
{
    ByteBuilder out;
    out.U8(1).I32(particle).U8(animated ? 1 : 0);
    return out.Get();
}

std::vector<uint8_t> PhysicsKind::BodyConstraint(int32_t particle, int32_t body)
{
    ByteBuilder out;
    out.U8(1).I32(particle).I32(body);
    return out.Get();
}

// Each version adds to the one before: path, then depth from 2, mappings from 3 and play modes
// from 4. Arguments beyond the chosen version are dropped silently, so mappings passed with
// version 2 leave no trace.
std::vector<uint8_t> PhysicsKind::Puppet(uint8_t version, const std::string& path, float depth,
                                         const std::vector<PhysicsMappingDesc>& mappings)
{
    ByteBuilder out;
    out.U8(version).String(path);
    if (version >= 2)
    {
        out.F32(depth);
    }
    if (version >= 3)
    {
        out.I32(static_cast<int32_t>(mappings.size()));
        for (const PhysicsMappingDesc& mapping : mappings)
        {
            out.String(mapping.physicsAnimation).String(mapping.puppetAnimation);
            // This gate sits inside the loop because the play mode follows its own pair of names,
            // not the whole list.
            if (version >= 4)
            {
                out.I32(mapping.playMode);
            }
        }
    }
    return out.Get();
}

// Version 2 is the overlap of the two gates: it writes the bool byte and then the int32 mode,
// where version 1 has just the byte and version 3 just the int32.
std::vector<uint8_t> PhysicsKind::NodeLink(uint8_t version, int32_t puppetElement,
                                           const std::string& node, int32_t source,
                                           bool rotationFlag, int32_t rotationMode,
                                           int32_t lookAtTarget, int32_t scaleMode, float factor,
                                           float minimum, float maximum)
{
    ByteBuilder out;
    out.U8(version).I32(puppetElement).String(node).I32(source);
    if (version <= 2)
    {
        out.U8(rotationFlag ? 1 : 0);
    }
    if (version >= 2)
    {
        out.I32(rotationMode);
    }
    out.I32(lookAtTarget).I32(scaleMode);
    // Mode 0 ends the record here; any other value, negative ones included, adds three floats.
    if (scaleMode != 0)
    {
        out.F32(factor).F32(minimum).F32(maximum);
    }
    return out.Get();
}

// The record grows by one byte at each gate: 6 bytes at version 1, 7 at version 2 and 8 from
// version 3.
std::vector<uint8_t> PhysicsKind::Bone(uint8_t version, int32_t linkTarget, bool flag, bool root,
                                       bool animated)
{
    ByteBuilder out;
    out.U8(version).I32(linkTarget).U8(flag ? 1 : 0);
    if (version >= 2)
    {
        out.U8(root ? 1 : 0);
    }
    if (version >= 3)
    {
        out.U8(animated ? 1 : 0);
    }
    return out.Get();
}

std::vector<uint8_t> PhysicsKind::BoneTwoVerletLink(int32_t bone, int32_t a, int32_t b)
{
    ByteBuilder out;
    out.U8(1).I32(bone).I32(a).I32(b);
    return out.Get();
}

// Only the build reads this value, so it can be set before or after the records are added; the
// last call wins.
PuppetPhysicsWriter& PuppetPhysicsWriter::Version(uint8_t version)
{
    m_version = version;
    return *this;
}

// The record is serialised at once, so later changes to the description have no effect. Its type
// id goes into a separate list because the file holds all ids ahead of the first element record.
PuppetPhysicsWriter& PuppetPhysicsWriter::Element(const PhysicsElementDesc& element)
{
    ByteBuilder out;
    out.U8(element.version).String(element.name);
    if (element.version >= 2)
    {
        out.I32(element.group);
    }
    WritePose(out, element.poseVersion, element.x, element.y, element.angle);
    out.I32(element.trackCount.value_or(static_cast<int32_t>(element.tracks.size())));
    for (const PhysicsTrackDesc& track : element.tracks)
    {
        out.String(track.animation);
        // Both curves of a track get one key at time 0 and one at the track's length. A length of
        // 1.5 with an end position of (2, 0) puts the second position key at 1.5 with that value.
        CurveWriter position;
        position.Record<Vector2>(
            {{0.0f, track.positionStart, 1.0f}, {track.length, track.positionEnd, 1.0f}}, 2, 0);
        CurveWriter angle;
        angle.Record<float>({{0.0f, track.angleStart, 1.0f}, {track.length, track.angleEnd, 1.0f}},
                            2, 0);
        out.Bytes(position.Bytes()).Bytes(angle.Bytes());
    }
    // The kind bytes are appended without a length or a check against the type id, so the caller
    // must pair the two correctly.
    out.Bytes(element.kind);
    m_typeIds.push_back(element.typeId);
    m_elements.push_back(out.Get());
    return *this;
}

// Queues one id and one record like a described element, so both lists stay in step; the bytes are
// not examined.
PuppetPhysicsWriter& PuppetPhysicsWriter::RawElement(int32_t typeId,
                                                     const std::vector<uint8_t>& record)
{
    m_typeIds.push_back(typeId);
    m_elements.push_back(record);
    return *this;
}

// Grows the id list but not the record list. An element, an unknown id and another element give
// three ids followed later by two records.
PuppetPhysicsWriter& PuppetPhysicsWriter::UnknownTypeId(int32_t typeId)
{
    m_typeIds.push_back(typeId);
    return *this;
}

// A version above 1 queues its version byte alone, yet the entry still counts as one material in
// the build.
PuppetPhysicsWriter& PuppetPhysicsWriter::Material(const std::string& name, float density,
                                                   float restitution, float friction,
                                                   uint8_t version)
{
    ByteBuilder out;
    out.U8(version);
    if (version <= 1)
    {
        out.String(name).F32(density).F32(restitution).F32(friction);
    }
    m_materials.push_back(out.Get());
    return *this;
}

PuppetPhysicsWriter& PuppetPhysicsWriter::Animation(const std::string& name, float length,
                                                    int32_t mode, uint8_t version)
{
    ByteBuilder out;
    out.U8(version);
    if (version <= 1)
    {
        out.String(name).F32(length).I32(mode);
    }
    m_animations.push_back(out.Get());
    return *this;
}

// Being optional, the count can be stated as 0 or a negative number and still differ from not
// being set.
PuppetPhysicsWriter& PuppetPhysicsWriter::ElementCount(int32_t count)
{
    m_elementCount = count;
    return *this;
}

PuppetPhysicsWriter& PuppetPhysicsWriter::MaterialCount(int32_t count)
{
    m_materialCount = count;
    return *this;
}

PuppetPhysicsWriter& PuppetPhysicsWriter::AnimationCount(int32_t count)
{
    m_animationCount = count;
    return *this;
}

// Replaces any earlier trailer instead of adding to it.
PuppetPhysicsWriter& PuppetPhysicsWriter::Trailer(const std::vector<uint8_t>& bytes)
{
    m_trailer = bytes;
    return *this;
}

// Changes no member, so it can be called again, also after more records have been added.
std::vector<uint8_t> PuppetPhysicsWriter::Build() const
{
    ByteBuilder out;
    out.U8(m_version);
    // A record version above 1 skips every queued list and count, leaving the version byte and the
    // trailer.
    if (m_version <= 1)
    {
        // The default count is that of the type ids, not of the records, since an unknown id has
        // no record.
        out.I32(m_elementCount.value_or(static_cast<int32_t>(m_typeIds.size())));
        for (int32_t id : m_typeIds)
        {
            out.I32(id);
        }
        out.I32(m_materialCount.value_or(static_cast<int32_t>(m_materials.size())));
        for (const std::vector<uint8_t>& material : m_materials)
        {
            out.Bytes(material);
        }
        for (const std::vector<uint8_t>& element : m_elements)
        {
            out.Bytes(element);
        }
        out.I32(m_animationCount.value_or(static_cast<int32_t>(m_animations.size())));
        for (const std::vector<uint8_t>& animation : m_animations)
        {
            out.Bytes(animation);
        }
    }
    out.Bytes(m_trailer);
    return out.Get();
}

} // namespace formats
