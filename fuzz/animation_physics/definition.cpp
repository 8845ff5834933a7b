// Puppet physics definition records through the definition reader, then
// every element asked for what the builders and updating bodies ask of it:
// animated poses, push strengths, animation mappings, look-at transforms,
// and every shape made into a fixture on a Box2D world (whose assertions
// abort on what it cannot take). A refused record must keep nothing.
#include <cstdint>
#include <cstdlib>

#include <box2d/box2d.h>

#include "FuzzTarget.h"
#include "animation/physics/PhysicsBodyElements.h"
#include "animation/physics/PuppetLinkElements.h"
#include "animation/physics/PuppetPhysicsDefinition.h"
#include "core/BinaryReader.h"
#include "core/Hash.h"
#include "core/MemoryStream.h"
#include "support/FuzzCheck.h"

namespace fjfuzz_animation_physics_definition
{

namespace
{

void MakeFixtures(const PhysicsRigidBody& element)
{
    b2World world(b2Vec2(0.0f, -25.0f));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* body = world.CreateBody(&def);
    // The builder's rule: a shape the body cannot turn with is left out.
    RigidBodyMass mass;
    for (const auto& shape : element.GetShapes())
    {
        for (const bool mirror : {false, true})
        {
            b2PolygonShape polygon;
            b2CircleShape circle;
            const b2Shape* made = nullptr;
            if (shape->MakeShape(1.5f, mirror, polygon, circle, made))
            {
                fjtest::FuzzCheck(made == &polygon || made == &circle);
                if (mass.TryAdd(*made, 1.0f, false))
                {
                    body->CreateFixture(made, 1.0f);
                }
            }
        }
    }
    world.Step(1.0f / 60.0f, 4, 4);
}

} // namespace

FJ_FUZZ_TARGET(animation_physics_definition)
{
    if (size > 1 << 20)
    {
        return 0;
    }
    MemoryStream stream(data, static_cast<int32_t>(size));
    BinaryReader reader(stream);
    PuppetPhysicsDefinition definition;
    if (!definition.Read(reader))
    {
        fjtest::FuzzCheck(reader.Failed());
        fjtest::FuzzCheck(definition.GetElements().empty() && definition.GetMaterials().empty() &&
                          definition.GetAnimations().empty());
        return 0;
    }
    const uint32_t animations[] = {0, HashName("Idle"), HashName("Fall")};
    for (const auto& owned : definition.GetElements())
    {
        TwoDElement& element = *owned;
        for (uint32_t hash : animations)
        {
            element.GetAnimatedPose({1.0f, 2.0f, 0.5f}, hash, 0.25f);
        }
        element.GetLocalPose(1.5f, true);
        switch (element.GetType())
        {
        case TwoDElementType::RigidBody:
            MakeFixtures(static_cast<const PhysicsRigidBody&>(element));
            break;
        case TwoDElementType::Push:
            static_cast<const PhysicsPush&>(element).Evaluate(animations[1], 0.5f);
            break;
        case TwoDElementType::PuppetElement:
        {
            uint32_t puppetAnimation = 0;
            PuppetPlayMode mode = kPuppetPlayLoop;
            static_cast<const PuppetElement&>(element).LookupPhysicsAnimation(
                animations[2], puppetAnimation, mode);
            break;
        }
        case TwoDElementType::PuppetNodeLink:
        {
            Vector2 position;
            Vector2 scale;
            float angle = 0.0f;
            ComputeLookAtTransform({}, element.GetPose(), {3.0f, 4.0f}, 0.1f, 0.0f,
                                   static_cast<const PuppetNodeLink&>(element), position, angle,
                                   scale);
            break;
        }
        default:
            break;
        }
    }
    for (const PhysicsAnimation& animation : definition.GetAnimations())
    {
        definition.GetAnimationLength(animation.nameHash);
    }
    return 0;
}

} // namespace fjfuzz_animation_physics_definition
