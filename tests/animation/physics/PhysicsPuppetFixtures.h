#pragma once
// What the physics puppet tests stand on: a Box2D world set up as the
// simulation sets up its own (gravity (0, -25), sleeping allowed, a static
// ground body from a default definition, a Verlet gravity of (0, -25)),
// definitions read from records written by the fixture writer, and a small
// ragdoll record that uses most element kinds.
#include <cstdint>
#include <memory>
#include <vector>

#include <box2d/box2d.h>

#include "animation/physics/PhysicsPuppet.h"
#include "animation/physics/PuppetPhysicsDefinition.h"
#include "animation/physics/VerletParticleSystem.h"
#include "formats/PuppetPhysicsWriter.h"

namespace physicstest
{

constexpr float kStep = 1.0f / 60.0f;
constexpr float kDepth = 0.05f;

struct TestWorld
{
    TestWorld();
    // One simulation step of the world: Box2D, then its forces cleared.
    void Step();
    // Builds with every group, no velocity, depth 0.05 and the world's
    // gravity as the particles' actuator.
    std::unique_ptr<PhysicsPuppet> Build(const PuppetPhysicsDefinition& definition,
                                         const Pose2D& position, float scale = 1.0f,
                                         bool mirror = false, uint32_t groupMask = 0xFFFFFFFFu,
                                         const Vector3& velocity = {});

    b2World world;
    b2Body* ground = nullptr;
    Verlet::Gravity gravity;
};

// Reads a definition record; fails the test when the reader refuses it.
std::unique_ptr<PuppetPhysicsDefinition> ReadDefinition(const std::vector<uint8_t>& bytes);

formats::PhysicsElementDesc Element(int32_t typeId, std::vector<uint8_t> kind, float x = 0.0f,
                                    float y = 0.0f, float angle = 0.0f, int32_t group = 0,
                                    const char* name = "element");
formats::PhysicsShapeDesc Box(float width, float height, float x = 0.0f, float y = 0.0f,
                              float angle = 0.0f);
formats::PhysicsShapeDesc Circle(float radius, float x = 0.0f, float y = 0.0f);
std::vector<uint8_t> DynamicBody(std::vector<formats::PhysicsShapeDesc> shapes,
                                 bool grabbable = false, int32_t bodyType = 1,
                                 int32_t linkTarget = -1);

// The ragdoll: element indices of its parts.
struct Ragdoll
{
    static constexpr int32_t kTorso = 0;
    static constexpr int32_t kHead = 1;
    static constexpr int32_t kNeck = 2;      // revolute, torso to head
    static constexpr int32_t kArm = 3;       // polygon body
    static constexpr int32_t kShoulder = 4;  // rigid distance joint, torso to arm
    static constexpr int32_t kSpine = 5;     // bone following the torso
    static constexpr int32_t kHair = 6;      // grabbable particle
    static constexpr int32_t kHairTip = 7;   // particle
    static constexpr int32_t kHairStick = 8; // stick of length 0 (as placed)
    static constexpr int32_t kHairPin = 9;   // hair pinned to the head
    static constexpr int32_t kPuppet = 10;   // "Puppets/Hero.pup"
    static constexpr int32_t kRootLink = 11; // ROOT follows the torso
    static constexpr int32_t kHeadLink = 12; // node "Head" follows the head
    static constexpr int32_t kCount = 13;

    static std::vector<uint8_t> Record();
};

} // namespace physicstest
