// A peer's share of the visuals network state over arbitrary bits, read into
// the copy of an entity the peer owns; the copy then steps, so whatever the
// state asked for (animations, times, a link to any entity id, frozen
// effects) is turned into commands.
#include <cstdint>

#include "FuzzTarget.h"
#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "formats/EntityFileWriter.h"
#include "formats/VisualsTemplateWriter.h"
#include "game/characters/VisualsExtension.h"
#include "game/simulation/EntityManager.h"
#include "support/SimulationTestKit.h"

namespace fjfuzz_game_characters_visuals_net_state
{

namespace
{

constexpr const char* kHero = "DATA:Entities\\Hero.entity";

struct VisualsFuzzWorld
{
    VisualsFuzzWorld()
    {
        formats::EntityRecord record;
        record.kind = EntityKind::Enemy;
        record.extensions.push_back({1, formats::BuildVisualsTemplate({})});
        record.extensions.push_back({6, fjtest::KitHealthBody(10.0f)});
        kit.Add("Entities/Hero.entity", formats::BuildEntityFile(record));
        kit.Load();
        run.aspect = 1.0f;
        run.Open(kit);
        EntityManager& entities = run->GetEntityManager();
        entities.CreateEntity(2, 0x8005, kit.Template(kHero), Vector3(20.0f, 2.0f, 0.0f), 0);
        entities.CreateEntity(0, 6, kit.Template(kHero), Vector3(22.0f, 2.0f, 0.0f), 0);
        run.Step();
    }

    fjtest::ScopedExtensionTemplate visuals{ExtensionType::Visuals,
                                            GetVisualsExtensionTemplateCreator()};
    fjtest::SimulationKit kit;
    fjtest::KitSimulation run;
};

} // namespace

FJ_FUZZ_TARGET(game_characters_visuals_net_state)
{
    if (size > 256)
    {
        return 0;
    }
    static VisualsFuzzWorld world;
    Entity* copy = world.run->GetEntity(0x8005);
    if (copy == nullptr)
    {
        return 0;
    }
    auto* visuals = dynamic_cast<VisualsExtension*>(copy->GetExtension(ExtensionType::Visuals));
    std::vector<uint8_t> bytes(data, data + size);
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BitStreamReader reader(stream);
    visuals->ReadNetState(reader);
    world.run.Step(2);
    world.run.buffer.Clear();
    return 0;
}

} // namespace fjfuzz_game_characters_visuals_net_state
