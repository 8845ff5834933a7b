#pragma once
// Builds puppet physics definition records (little-endian), as entity
// templates carry them, with every version gate reachable: the record's
// version, each material and animation version, each element's common
// version (0-2) and pose version, and each kind's version. Counts can be
// stated falsely and raw bytes appended, so tests build the broken records
// the reader must refuse. Written apart from the engine's readers so that
// fixtures check them rather than mirror them.
//
// Record: uint8 version, int32 N, N int32 type ids, int32 M, M materials
// {uint8 version, string name, float density, restitution, friction}, one
// element record per known type id {uint8 version, string name, [>= 2] int32
// group, uint8 pose version, [pose version <= 1] float x, y, angle, int32 T,
// T tracks {string animation, Vector2 curve, float curve}, kind part}, int32
// A, A animations {uint8 version, string name, float length, int32 mode}.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Vector.h"
#include "formats/ByteBuilder.h"

namespace formats
{

// One shape of a rigid body: file kind 1 box, 2 sphere, 3 polygon (any other
// kind is written as its kind byte alone, where the reader stops).
struct PhysicsShapeDesc
{
    uint8_t kind = 1;
    int32_t material = 0;
    float x = 0.0f;
    float y = 0.0f;
    float angle = 0.0f;
    uint16_t category = 1;
    uint16_t mask = 1;
    int16_t group = 0;
    bool sensor = false;
    float width = 1.0f;                 // box
    float height = 1.0f;                // box
    float radius = 1.0f;                // sphere
    std::vector<Vector2> vertices;      // polygon
    std::optional<int32_t> vertexCount; // polygon: stated count, else the size
};

struct PhysicsRigidBodyDesc
{
    uint8_t version = 4;
    int32_t bodyType = 1;
    float linearDamping = 0.0f;
    float angularDamping = 0.01f;
    bool grabbable = false;
    bool fixedRotation = false; // from 2
    float launchAngle[2] = {};  // from 4
    float launchSpeed[2] = {};  // from 4
    float spin[2] = {};         // from 4
    std::vector<PhysicsShapeDesc> shapes;
    std::optional<int32_t> shapeCount;
    int32_t linkTarget = -1; // from 3
};

// A puppet element's mapping: physics animation, puppet animation, play
// mode (written from version 4).
struct PhysicsMappingDesc
{
    std::string physicsAnimation;
    std::string puppetAnimation;
    int32_t playMode = 0;
};

// The kind parts, each starting with its version byte.
struct PhysicsKind
{
    static std::vector<uint8_t> RigidBody(const PhysicsRigidBodyDesc& recipe);
    static std::vector<uint8_t> DistanceJoint(int32_t a, int32_t b, Vector2 anchorA,
                                              Vector2 anchorB, float frequency, float damping,
                                              uint8_t flags, float length = 1.0f,
                                              uint8_t version = 1);
    static std::vector<uint8_t> FrictionJoint(int32_t a, int32_t b, Vector2 anchorA,
                                              Vector2 anchorB, float maxForce, float maxTorque,
                                              uint8_t flags);
    // Limits written with flag bit 1, motor values with bit 2.
    static std::vector<uint8_t> PrismaticJoint(int32_t a, int32_t b, Vector2 anchor, Vector2 axis,
                                               uint8_t flags, float lower = 0.0f,
                                               float upper = 0.0f, float maxMotorForce = 0.0f,
                                               float motorSpeed = 0.0f);
    static std::vector<uint8_t> RevoluteJoint(int32_t a, int32_t b, Vector2 anchor, uint8_t flags,
                                              float lower = 0.0f, float upper = 0.0f,
                                              float maxMotorTorque = 0.0f, float motorSpeed = 0.0f);
    static std::vector<uint8_t> WeldJoint(int32_t a, int32_t b, Vector2 anchor, uint8_t flags);
    static std::vector<uint8_t> PulleyJoint(int32_t a, int32_t b, Vector2 anchorA, Vector2 anchorB,
                                            uint8_t flags, Vector2 groundA, Vector2 groundB,
                                            float ratio);
    static std::vector<uint8_t> GearJoint(int32_t joint1, int32_t joint2, float ratio);
    // Pairs of an animation name and a float curve record.
    static std::vector<uint8_t>
    Push(float radius, uint16_t spare,
         const std::vector<std::pair<std::string, std::vector<uint8_t>>>& curves,
         uint8_t version = 1);
    static std::vector<uint8_t> Particle(float friction, float damping, float mass, float spare,
                                         float grabRadius, float maxGrabDistance, bool grabbable,
                                         uint32_t userValue, float gravityScale);
    static std::vector<uint8_t> Stick(int32_t a, int32_t b, float length, int32_t iterations,
                                      float stiffness, int32_t mode);
    static std::vector<uint8_t> Spring(int32_t a, int32_t b, float length, float stiffness);
    static std::vector<uint8_t> Force(int32_t particle, float strength);
    static std::vector<uint8_t> PositionConstraint(int32_t particle, bool animated);
    static std::vector<uint8_t> BodyConstraint(int32_t particle, int32_t body);
    static std::vector<uint8_t> Puppet(uint8_t version, const std::string& path, float depth,
                                       const std::vector<PhysicsMappingDesc>& mappings);
    // Versions 0-2 write the bool, versions 2-3 the int32.
    static std::vector<uint8_t> NodeLink(uint8_t version, int32_t puppetElement,
                                         const std::string& node, int32_t source, bool rotationFlag,
                                         int32_t rotationMode, int32_t lookAtTarget,
                                         int32_t scaleMode, float factor = 1.0f,
                                         float minimum = 0.5f, float maximum = 2.0f);
    static std::vector<uint8_t> Bone(uint8_t version, int32_t linkTarget, bool flag, bool root,
                                     bool animated);
    static std::vector<uint8_t> BoneTwoVerletLink(int32_t bone, int32_t a, int32_t b);
    // Any kind's version byte alone: a record the reader must refuse.
    static std::vector<uint8_t> VersionOnly(uint8_t version) { return {version}; }
};

// One animation track of an element: a position curve of two keys and an
// angle curve of two keys, linear, over [0, length].
struct PhysicsTrackDesc
{
    std::string animation;
    Vector2 positionStart{0.0f, 0.0f};
    Vector2 positionEnd{0.0f, 0.0f};
    float angleStart = 0.0f;
    float angleEnd = 0.0f;
    float length = 1.0f;
};

struct PhysicsElementDesc
{
    int32_t typeId = 0;
    uint8_t version = 2;
    std::string name;
    int32_t group = 0; // from version 2
    uint8_t poseVersion = 1;
    float x = 0.0f;
    float y = 0.0f;
    float angle = 0.0f;
    std::vector<PhysicsTrackDesc> tracks;
    std::optional<int32_t> trackCount;
    std::vector<uint8_t> kind; // the kind's part (PhysicsKind)
};

class PuppetPhysicsWriter
{
public:
    PuppetPhysicsWriter& Version(uint8_t version);
    // A type id and its record.
    PuppetPhysicsWriter& Element(const PhysicsElementDesc& element);
    // A type id and a record given byte for byte.
    PuppetPhysicsWriter& RawElement(int32_t typeId, const std::vector<uint8_t>& record);
    // A type id that makes no element, so no record follows for it.
    PuppetPhysicsWriter& UnknownTypeId(int32_t typeId);
    PuppetPhysicsWriter& Material(const std::string& name, float density, float restitution,
                                  float friction, uint8_t version = 1);
    PuppetPhysicsWriter& Animation(const std::string& name, float length, int32_t mode,
                                   uint8_t version = 1);
    // Stated counts in place of the true ones.
    PuppetPhysicsWriter& ElementCount(int32_t count);
    PuppetPhysicsWriter& MaterialCount(int32_t count);
    PuppetPhysicsWriter& AnimationCount(int32_t count);
    // Bytes after the record (what the template reads next).
    PuppetPhysicsWriter& Trailer(const std::vector<uint8_t>& bytes);

    std::vector<uint8_t> Build() const;

private:
    uint8_t m_version = 1;
    std::vector<int32_t> m_typeIds;
    std::vector<std::vector<uint8_t>> m_elements;
    std::vector<std::vector<uint8_t>> m_materials;
    std::vector<std::vector<uint8_t>> m_animations;
    std::optional<int32_t> m_elementCount;
    std::optional<int32_t> m_materialCount;
    std::optional<int32_t> m_animationCount;
    std::vector<uint8_t> m_trailer;
};

} // namespace formats
