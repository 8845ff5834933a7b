/*
 * Builds the small Box2D world, the definition records and the ragdoll that the puppet tests
 * share. The helpers nest: shape descriptions go into DynamicBody, its bytes go into Element, and
 * elements go in order into a PuppetPhysicsWriter whose Build gives the record. ReadDefinition
 * parses such a record, and TestWorld::Build turns the definition into a live puppet tied to that
 * world's ground body and gravity. A TestWorld must outlive the puppets built from it, because
 * destroying a puppet takes its bodies and joints out of the world.
 */
#include "PhysicsPuppetFixtures.h"

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/MemoryStream.h"

namespace physicstest
{

using formats::PhysicsKind;
using formats::PhysicsShapeDesc;

TestWorld::TestWorld() : world(b2Vec2(0.0f, -25.0f)), gravity(Vector2(0.0f, -25.0f))
{
    world.SetAllowSleeping(true);
    // A default definition gives a static body at the origin. It gets no fixture, so nothing lands
    // on it: a puppet falls freely unless a test adds its own floor.
    b2BodyDef groundDef;
    ground = world.CreateBody(&groundDef);
}

void TestWorld::Step()
{
    world.Step(kStep, 4, 4);
    world.ClearForces();
}

std::unique_ptr<PhysicsPuppet> TestWorld::Build(const PuppetPhysicsDefinition& definition,
                                                const Pose2D& position, float scale, bool mirror,
                                                uint32_t groupMask, const Vector3& velocity)
{
    // The puppet is handed pointers to this object's own members, so declare the TestWorld before
    // the puppet; locals are destroyed in reverse order.
    return definition.CreatePhysicsPuppet(&world, ground, position, velocity, kDepth, scale, mirror,
                                          kStep, &gravity, nullptr, groupMask);
}

std::unique_ptr<PuppetPhysicsDefinition> ReadDefinition(const std::vector<uint8_t>& bytes)
{
    auto definition = std::make_unique<PuppetPhysicsDefinition>();
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    // EXPECT rather than ASSERT, since ASSERT needs a function returning void. A refused record
    // marks the test as failed, but the definition is still returned and the test runs on.
    EXPECT_TRUE(definition->Read(reader));
    EXPECT_FALSE(reader.Failed());
    return definition;
}

formats::PhysicsElementDesc Element(int32_t typeId, std::vector<uint8_t> kind, float x, float y,
                                    float angle, int32_t group, const char* name)
{
    formats::PhysicsElementDesc recipe;
    recipe.typeId = typeId;
    recipe.name = name;
    recipe.group = group;
    recipe.x = x;
    recipe.y = y;
    recipe.angle = angle;
    recipe.kind = std::move(kind);
    return recipe;
}

PhysicsShapeDesc Box(float width, float height, float x, float y, float angle)
{
    PhysicsShapeDesc shape;
    shape.kind = 1;
    shape.width = width;
    shape.height = height;
    shape.x = x;
    shape.y = y;
    shape.angle = angle;
    return shape;
}

PhysicsShapeDesc Circle(float radius, float x, float y)
{
    PhysicsShapeDesc shape;
    shape.kind = 2;
    shape.radius = radius;
    shape.x = x;
    shape.y = y;
    return shape;
}

std::vector<uint8_t> DynamicBody(std::vector<PhysicsShapeDesc> shapes, bool grabbable,
                                 int32_t bodyType, int32_t linkTarget)
{
    // Despite the function's name, bodyType decides how the body moves: the default of 1 gives a
    // moving body, while a test passes 0 to get one that takes no velocity.
    formats::PhysicsRigidBodyDesc body;
    body.bodyType = bodyType;
    body.grabbable = grabbable;
    body.shapes = std::move(shapes);
    body.linkTarget = linkTarget;
    return PhysicsKind::RigidBody(body);
}

// Elements refer to each other by their place in the record, so the order of the calls below must
// match the constants in Ragdoll. Inserting an element shifts the later indices, and both places
// have to change together.
std::vector<uint8_t> Ragdoll::Record()
{
    PhysicsShapeDesc arm;
    arm.kind = 3;
    // Clockwise, as files store them.
    arm.vertices = {{-0.2f, -0.5f}, {0.0f, 0.5f}, {0.2f, -0.5f}};
    formats::PuppetPhysicsWriter writer;
    // The parts are laid out to meet: the torso is centred at y 2 and is 2 high, so it ends at y
    // 3, where the head (centre 3.5, radius 0.5) begins and the neck joint sits.
    writer.Material("flesh", 1.0f, 0.0f, 0.5f)
        .Element(Element(0, DynamicBody({Box(1.0f, 2.0f)}, true), 0.0f, 2.0f, 0.0f, 0, "torso"))
        .Element(Element(0, DynamicBody({Circle(0.5f)}), 0.0f, 3.5f, 0.0f, 0, "head"))
        .Element(Element(4, PhysicsKind::RevoluteJoint(kTorso, kHead, {0.0f, 3.0f}, 0)))
        .Element(Element(0, DynamicBody({arm}), 1.0f, 2.5f, 0.0f, 0, "arm"))
        .Element(Element(
            1, PhysicsKind::DistanceJoint(kTorso, kArm, {0.5f, 0.5f}, {0.0f, 0.5f}, 0.0f, 1.0f, 0)))
        .Element(Element(300, PhysicsKind::Bone(3, kTorso, false, true, false), 0.0f, 2.5f, 0.0f, 0,
                         "spine"))
        .Element(Element(100,
                         PhysicsKind::Particle(0.0f, 0.0f, 1.0f, 0.0f, 0.3f, 0.0f, true, 7, 1.0f),
                         0.0f, 4.2f))
        .Element(Element(100,
                         PhysicsKind::Particle(0.0f, 0.0f, 1.0f, 0.0f, 0.3f, 0.0f, false, 0, 1.0f),
                         0.5f, 4.2f))
        .Element(Element(101, PhysicsKind::Stick(kHair, kHairTip, 0.0f, 2, 1.0f, 0)))
        .Element(Element(105, PhysicsKind::BodyConstraint(kHair, kHead)))
        .Element(
            Element(250, PhysicsKind::Puppet(4, "Puppets/Hero.pup", 0.01f, {{"Idle", "Slump", 1}})))
        .Element(Element(251, PhysicsKind::NodeLink(3, kPuppet, "ROOT", kTorso, false, 1, -1, 0),
                         0.0f, 2.0f))
        .Element(Element(251, PhysicsKind::NodeLink(3, kPuppet, "Head", kHead, false, 1, -1, 0),
                         0.0f, 3.5f))
        .Animation("Idle", 1.0f, 0);
    return writer.Build();
}

} // namespace physicstest
