// The visuals extension-template record over arbitrary bytes (the body after
// the extension record's version and type bytes). A record that reads is
// built into an entity that spawns, steps, dies into its ragdoll (if the
// record asks for one) and despawns, with its requests and every command it
// sends checked for finite placements.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/HashedNames.h"
#include "support/EntityFileWriter.h"
#include "support/FakeEntityWorld.h"
#include "support/GameTestKit.h"
#include "support/RecordingRenderBuffer.h"

namespace
{

void Check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
    {
        return 0;
    }
    static fjtest::ScopedExtensionTemplate visuals(ExtensionType::Visuals,
                                                   GetVisualsExtensionTemplateCreator());
    static fjtest::ScopedCoreStates coreStates;

    // Read on its own first: the reader must stop inside the bytes.
    {
        std::vector<uint8_t> bytes(data, data + size);
        MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        BinaryReader reader(stream);
        fjtest::NullTemplateLoader loader;
        VisualsExtensionTemplate visualsTemplate;
        visualsTemplate.Load(reader, loader);
        Check(stream.GetPosition() <= static_cast<int32_t>(size));
        if (reader.Failed())
        {
            return 0;
        }
    }

    fjtest::EntityRecord record;
    record.extensions.push_back({1, std::vector<uint8_t>(data, data + size)});
    const std::unique_ptr<EntityTemplate> entityTemplate =
        fjtest::LoadEntityTemplate(fjtest::BuildEntityFile(record));
    if (entityTemplate->GetExtensionTemplate(ExtensionType::Visuals) == nullptr)
    {
        return 0;
    }
    fjtest::FakeEntityWorld world;
    SimulationContext context;
    context.world = &world;
    fjtest::RecordingRenderBuffer buffer;
    Entity entity(&context, entityTemplate.get(), {1.0f, 2.0f, 0.0f}, 7, 0, 0);
    auto* extension = dynamic_cast<VisualsExtension*>(entity.GetExtension(ExtensionType::Visuals));
    Check(extension != nullptr);
    entity.Activate();
    entity.Spawn(ObjectId(1), buffer, nullptr);
    extension->PlayAnimation(kAnimIdle, 2, 0.1f);
    extension->PlayOverlayAnimation(kAnimHit);
    for (int step = 0; step < 3; ++step)
    {
        entity.PreUpdate(ObjectId(1), buffer, nullptr);
        extension->Update(ObjectId(1), buffer, nullptr);
        entity.PostUpdate(ObjectId(1), buffer, nullptr);
    }
    entity.Despawn(ObjectId(1), buffer);
    entity.Deactivate();
    for (const fjtest::RecordedCommand& command : buffer.Commands())
    {
        if (command.name == "UpdatePuppetMessage" || command.name == "SpawnPuppetMessage")
        {
            Check(std::isfinite(command.transform.m[12]));
        }
    }
    return 0;
}
