// The visuals extension-template record over arbitrary bytes (the body after
// the extension record's version and type bytes). A record that reads is
// built into an entity that spawns, steps, dies into its ragdoll (a real
// physics puppet in a world set up like the simulation's, if the record asks
// for one), steps on and despawns, with its requests and every command it
// sends checked for finite placements, and the world left as it was found.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <box2d/box2d.h>

#include "FuzzTarget.h"
#include "animation/physics/UpdatingBody.h"
#include "animation/physics/VerletParticleSystem.h"
#include "core/BinaryReader.h"
#include "core/Matrix.h"
#include "core/MemoryStream.h"
#include "formats/EntityFileWriter.h"
#include "game/characters/PhysicsPuppetRagdoll.h"
#include "game/characters/Ragdoll.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/HashedNames.h"
#include "support/FakeEntityWorld.h"
#include "support/FuzzCheck.h"
#include "support/GameTestKit.h"
#include "support/RecordingRenderBuffer.h"

namespace fjfuzz_game_characters_visuals_template
{

FJ_FUZZ_TARGET(game_characters_visuals_template)
{
    if (size > 1 << 16)
    {
        return 0;
    }
    static fjtest::ScopedExtensionTemplate visuals(ExtensionType::Visuals,
                                                   GetVisualsExtensionTemplateCreator());
    static fjtest::ScopedCoreStates coreStates;
    static const bool maker =
        (SetRagdollDefinitionMaker(&CreatePhysicsPuppetRagdollDefinition), true);
    (void)maker;

    // Read on its own first: the reader must stop inside the bytes.
    {
        std::vector<uint8_t> bytes(data, data + size);
        MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        BinaryReader reader(stream);
        fjtest::NullTemplateLoader loader;
        VisualsExtensionTemplate visualsTemplate;
        visualsTemplate.Load(reader, loader);
        fjtest::FuzzCheck(stream.GetPosition() <= static_cast<int32_t>(size));
        if (reader.Failed())
        {
            return 0;
        }
    }

    formats::EntityRecord record;
    record.extensions.push_back({1, std::vector<uint8_t>(data, data + size)});
    const std::unique_ptr<EntityTemplate> entityTemplate =
        fjtest::LoadEntityTemplate(formats::BuildEntityFile(record));
    if (entityTemplate->GetExtensionTemplate(ExtensionType::Visuals) == nullptr)
    {
        return 0;
    }
    fjtest::FakeEntityWorld world;
    SimulationContext context;
    context.world = &world;
    // Declared before the entity, so that they outlive its ragdoll.
    b2World physicsWorld(b2Vec2(0.0f, -25.0f));
    physicsWorld.SetAllowSleeping(true);
    b2BodyDef groundDef;
    context.physicsWorld = &physicsWorld;
    context.groundBody = physicsWorld.CreateBody(&groundDef);
    Verlet::Gravity gravity(Vector2(0.0f, -25.0f));
    context.particleGravity = &gravity;
    PhysicsLaunchRng().Seed(1);
    fjtest::RecordingRenderBuffer buffer;
    Entity entity(&context, entityTemplate.get(), {1.0f, 2.0f, 0.0f}, 7, 0, 0);
    // What Kill empties: without a health pool the entity cannot die.
    entity.GetPools().AddPool(PoolId::Health, 0.0f, 1.0f, 1.0f);
    auto* extension = dynamic_cast<VisualsExtension*>(entity.GetExtension(ExtensionType::Visuals));
    fjtest::FuzzCheck(extension != nullptr);
    entity.Activate();
    entity.Spawn(ObjectId(1), buffer, nullptr);
    extension->PlayAnimation(kAnimIdle, 2, 0.1f);
    extension->PlayOverlayAnimation(kAnimHit);
    for (int step = 0; step < 8; ++step)
    {
        if (step == 3)
        {
            entity.Kill();
            fjtest::FuzzCheck(entity.IsDead());
        }
        physicsWorld.Step(1.0f / 60.0f, 4, 4);
        physicsWorld.ClearForces();
        entity.PreUpdate(ObjectId(1), buffer, nullptr);
        extension->Update(ObjectId(1), buffer, nullptr);
        entity.PostUpdate(ObjectId(1), buffer, nullptr);
    }
    const bool ragdoll = extension->GetRagdoll() != nullptr;
    fjtest::FuzzCheck(ragdoll ==
                      (entity.IsDead() && extension->GetVisualsTemplate().ragdollMode != 0));
    entity.Despawn(ObjectId(1), buffer);
    entity.Deactivate();
    fjtest::FuzzCheck(extension->GetRagdoll() == nullptr);
    // Only the ground is left.
    fjtest::FuzzCheck(physicsWorld.GetBodyCount() == 1 && physicsWorld.GetJointCount() == 0);
    for (const fjtest::RecordedCommand& command : buffer.Commands())
    {
        if (command.name == "UpdatePuppetMessage" || command.name == "SpawnPuppetMessage")
        {
            fjtest::FuzzCheck(IsFiniteMatrix(command.transform));
        }
        if (command.name == "SetPuppetNodeLocalTransformMessage")
        {
            for (float value : command.values)
            {
                fjtest::FuzzCheck(std::isfinite(value));
            }
        }
    }
    return 0;
}

} // namespace fjfuzz_game_characters_visuals_template
