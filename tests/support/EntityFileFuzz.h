#pragma once
// What the fuzz targets that read one ".entity" file share: the extension
// templates every fighter or enemy stands on, the core states, and the
// reading of the input as the only file of an archive in memory through the
// template loader. Each target registers its own extensions and states and
// says what to do with every entity template that loads.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/ConsoleFileSystem.h"
#include "formats/ArchiveWriter.h"
#include "game/characters/CharacterControllerExtension.h"
#include "game/characters/CharacterState.h"
#include "game/characters/MeleeTargetExtension.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/EntityState.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GameTemplateLoader.h"
#include "game/objects/SimulationContext.h"
#include "support/FakeEntityWorld.h"
#include "support/FuzzCheck.h"
#include "support/GameTestKit.h"
#include "support/MemoryArchive.h"

namespace fjtest
{

// The fuzz targets' largest input.
constexpr size_t kMaxEntityFileInput = 1 << 20;

// Registers, once for the process, the visuals, physics, character
// controller and melee target extension templates and the core state
// factory.
inline void RegisterEntityBasics()
{
    static ScopedExtensionTemplate visuals(ExtensionType::Visuals,
                                           GetVisualsExtensionTemplateCreator());
    static ScopedExtensionTemplate body(ExtensionType::Physics,
                                        GetPhysicsExtensionTemplateCreator());
    static ScopedExtensionTemplate controller(ExtensionType::CharacterController,
                                              GetCharacterControllerExtensionTemplateCreator());
    static ScopedExtensionTemplate meleeTarget(ExtensionType::MeleeTarget,
                                               GetMeleeTargetExtensionTemplateCreator());
    static const CoreStateFactory previous = []
    {
        const CoreStateFactory old = GetCoreStateFactory();
        SetCoreStateFactory(&CreateCoreState);
        return old;
    }();
    (void)previous;
}

// Reads `data` as the archive's only entity file and calls
// `live(entityTemplate, context)` for every entity template that loads, with
// a context over a fake entity world and the loader; the file system is shut
// down afterwards.
template <class Live> void LiveEveryLoadedEntity(const uint8_t* data, size_t size, Live&& live)
{
    formats::ArchiveWriter writer;
    writer.AddStored("Entities/Fuzz.entity", std::vector<uint8_t>(data, data + size));
    {
        MemoryArchive archive(writer.Build());
        FuzzCheck(archive.Init());
        GameTemplateLoader loader(&archive);
        std::vector<GameTemplate*> all;
        loader.GetAll(TemplateType::Entity, all);
        FakeEntityWorld world;
        SimulationContext context;
        context.world = &world;
        context.templateLoader = &loader;
        for (const GameTemplate* loaded : all)
        {
            live(static_cast<const EntityTemplate&>(*loaded), context);
        }
    }
    ShutdownFileSystem();
}

} // namespace fjtest
