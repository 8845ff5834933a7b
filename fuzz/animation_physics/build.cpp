// Puppet physics definitions, as the reader takes them, built into a physics
// puppet in a world set up like the simulation's, mirrored and scaled, then
// spawned, stepped, grabbed and torn down. Box2D aborts on what it cannot take
// (a joint of a body to itself, inverted limits, invalid placements), so a
// record the builder passes on to it unchecked shows up here.
#include <cstdint>
#include <cstdlib>

#include <box2d/box2d.h>

#include "FuzzTarget.h"
#include "animation/physics/PhysicsPuppet.h"
#include "animation/physics/PuppetPhysicsDefinition.h"
#include "animation/physics/UpdatingBody.h"
#include "animation/physics/VerletParticleSystem.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "core/Rng.h"
#include "support/CountingRenderBuffer.h"

namespace fjfuzz_animation_physics_build
{

FJ_FUZZ_TARGET(animation_physics_build)
{
    if (size > 1 << 16)
    {
        return 0;
    }
    MemoryStream stream(data, static_cast<int32_t>(size));
    BinaryReader reader(stream);
    PuppetPhysicsDefinition definition;
    if (!definition.Read(reader))
    {
        return 0;
    }
    for (const bool mirror : {false, true})
    {
        b2World world(b2Vec2(0.0f, -25.0f));
        world.SetAllowSleeping(true);
        b2BodyDef groundDef;
        b2Body* ground = world.CreateBody(&groundDef);
        Verlet::Gravity gravity(Vector2(0.0f, -25.0f));
        PhysicsLaunchRng().Seed(1);
        auto puppet = definition.CreatePhysicsPuppet(&world, ground, {2.0f, 1.0f, 0.0f},
                                                     {1.0f, 2.0f, 0.5f}, 0.05f, 1.5f, mirror,
                                                     1.0f / 60.0f, &gravity, nullptr, 0xFFFFFFFFu);
        fjtest::CountingBuffer buffer;
        const ObjectId scene(1);
        puppet->Spawn(scene, buffer, 0);
        puppet->SetCollisionFilter(0x100, 0x101);
        puppet->BeginGrab({2.0f, 1.5f, 5.0f}, {0.0f, 0.0f, -1.0f}, 1);
        for (int i = 0; i < 20; ++i)
        {
            world.Step(1.0f / 60.0f, 4, 4);
            world.ClearForces();
            puppet->MoveGrab({2.0f + 0.1f * static_cast<float>(i), 2.0f, 5.0f}, {0.0f, 0.0f, -1.0f},
                             1);
            puppet->Update(scene, buffer);
        }
        puppet->EndGrab(1);
        puppet->RemoveFromScene(scene, buffer);
        puppet.reset();
        if (world.GetBodyCount() != 1 || world.GetJointCount() != 0)
        {
            std::abort();
        }
    }
    return 0;
}

} // namespace fjfuzz_animation_physics_build
