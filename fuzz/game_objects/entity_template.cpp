// The ".entity" reader through the template loader, over an archive in
// memory: the input is one entity file; a second, fixed one sits beside it
// so that references (including back to the input itself) resolve or form
// cycles. Stand-in extension templates of a few types are registered, so
// records of those types read their bodies. Every template that loads is
// then built into an entity and taken through its whole life.
#include <cstdint>
#include <vector>

#include "FuzzTarget.h"
#include "core/ConsoleFileSystem.h"
#include "formats/ArchiveWriter.h"
#include "formats/EntityFileWriter.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GameTemplateLoader.h"
#include "support/FakeEntityWorld.h"
#include "support/FuzzCheck.h"
#include "support/GameTestKit.h"
#include "support/MemoryArchive.h"
#include "support/RecordingRenderBuffer.h"

namespace fjfuzz_game_objects_entity_template
{

namespace
{

std::vector<uint8_t> Neighbour()
{
    formats::EntityRecord record;
    record.extensions = {{5, fjtest::TestExtensionBody(1, "DATA:Entities\\Fuzz.entity", true, 3)}};
    return formats::BuildEntityFile(record);
}

void Live(const EntityTemplate& entityTemplate, SimulationContext& context)
{
    fjtest::RecordingRenderBuffer buffer;
    for (uint8_t owner : {0, 1})
    {
        Entity entity(&context, &entityTemplate, {1.0f, 2.0f, 0.0f}, 7, owner, 0);
        entity.Activate();
        entity.Spawn(ObjectId(1), buffer, nullptr);
        for (int step = 0; step < 3; ++step)
        {
            entity.PreUpdate(ObjectId(1), buffer, nullptr);
            entity.PostUpdate(ObjectId(1), buffer, nullptr);
        }
        entity.Despawn(ObjectId(1), buffer);
        entity.Deactivate();
        fjtest::FuzzCheck(entity.GetEventPlayer().GetRunningCount() == 0);
    }
}

} // namespace

FJ_FUZZ_TARGET(game_objects_entity_template)
{
    if (size > 1 << 20)
    {
        return 0;
    }
    static fjtest::ScopedExtensionTemplate visuals(1, &fjtest::CreateTestExtensionTemplate<1>);
    static fjtest::ScopedExtensionTemplate body(2, &fjtest::CreateTestExtensionTemplate<2>);
    static fjtest::ScopedExtensionTemplate referrer(5, &fjtest::CreateTestExtensionTemplate<5>);
    static fjtest::ScopedExtensionTemplate health(6, &fjtest::CreateTestHealthTemplate);
    static fjtest::ScopedCoreStates coreStates;

    formats::ArchiveWriter writer;
    writer.AddStored("Entities/Fuzz.entity", std::vector<uint8_t>(data, data + size));
    writer.AddStored("Entities/Neighbour.entity", Neighbour());
    {
        fjtest::MemoryArchive archive(writer.Build());
        fjtest::FuzzCheck(archive.Init());
        GameTemplateLoader loader(&archive);
        // Each file is read at most once, whatever its references say.
        fjtest::FuzzCheck(archive.GetTotalReads() <= 2);
        std::vector<GameTemplate*> all;
        loader.GetAll(TemplateType::Entity, all);
        fjtest::FakeEntityWorld world;
        SimulationContext context;
        context.world = &world;
        context.templateLoader = &loader;
        for (const GameTemplate* loaded : all)
        {
            Live(static_cast<const EntityTemplate&>(*loaded), context);
        }
    }
    ShutdownFileSystem();
    fjtest::Journal().clear();
    return 0;
}

} // namespace fjfuzz_game_objects_entity_template
