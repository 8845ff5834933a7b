// An ".attackpattern" file: the input is one file, read through the
// template loader over an archive in memory; a template that loads plays
// each of its timelines for up to two seconds on the fixture level (puppets,
// overrides, area attacks and spawns), is stopped, and is dropped.
#include <cstdint>
#include <vector>

#include "FuzzTarget.h"
#include "core/ConsoleFileSystem.h"
#include "formats/ArchiveWriter.h"
#include "game/levels/AttackPatternInstance.h"
#include "game/levels/AttackPatternTemplate.h"
#include "game/objects/GameTemplateLoader.h"
#include "support/FuzzCheck.h"
#include "support/MemoryArchive.h"
#include "support/PatternTestKit.h"
#include "support/RecordingRenderBuffer.h"
#include "support/SimulationTestKit.h"

namespace fjfuzz_game_levels_attack_pattern
{

namespace
{

struct World
{
    World()
    {
        kit.Load();
        run.Open(kit);
    }
    static World& Get()
    {
        static World world;
        return world;
    }

    fjtest::SimulationKit kit;
    fjtest::ScopedAttackPatterns patterns;
    fjtest::KitSimulation run;
};

} // namespace

FJ_FUZZ_TARGET(game_levels_attack_pattern)
{
    if (size > 1 << 20)
    {
        return 0;
    }
    World& world = World::Get();
    formats::ArchiveWriter writer;
    writer.AddStored("Patterns/Fuzz.attackpattern", std::vector<uint8_t>(data, data + size));
    {
        fjtest::MemoryArchive archive(writer.Build());
        fjtest::FuzzCheck(archive.Init());
        GameTemplateLoader loader(&archive);
        std::vector<GameTemplate*> all;
        loader.GetAll(TemplateType::AttackPattern, all);
        fjtest::FuzzCheck(all.size() <= 1);
        fjtest::RecordingRenderBuffer buffer;
        for (const GameTemplate* loaded : all)
        {
            const auto& pattern = static_cast<const AttackPatternTemplate&>(*loaded);
            std::vector<const AttackPatternNode*> nodes;
            pattern.CollectNodes(nodes);
            for (const auto& [name, timeline] : pattern.GetTimelines())
            {
                for (const bool facing : {true, false})
                {
                    AttackPatternInstance instance(pattern, 0, 2);
                    instance.SetFacing(facing);
                    instance.PlayTimeline(name);
                    for (int32_t step = 0; step < 120; ++step)
                    {
                        if (!instance.Update(&world.run->GetContext(), ObjectId(1), buffer,
                                             nullptr))
                        {
                            break;
                        }
                    }
                    instance.Stop(&world.run->GetContext(), ObjectId(1), buffer);
                    fjtest::FuzzCheck(instance.GetNodes().size() <= nodes.size());
                    buffer.Clear();
                }
            }
        }
        // What the patterns started plays out and goes.
        world.run.Step();
        world.run.buffer.Clear();
    }
    return 0;
}

} // namespace fjfuzz_game_levels_attack_pattern
