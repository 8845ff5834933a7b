// The attack-pattern block of blob 4 from a peer, over arbitrary bytes, as
// the host (client 0) and as client 2: the records are read aside, checked
// (newer than the peer's last, a loaded pattern, an owner of that peer) and
// replayed, and a step plays what they started.
#include <cstdint>

#include "FuzzTarget.h"
#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "formats/AttackPatternWriter.h"
#include "game/levels/AttackPatternManager.h"
#include "game/simulation/EntityManager.h"
#include "support/FuzzCheck.h"
#include "support/PatternTestKit.h"
#include "support/SimulationTestKit.h"

namespace fjfuzz_game_levels_attack_pattern_block
{

namespace
{

struct World
{
    static constexpr size_t kMaxInput = 2048;

    World()
    {
        formats::AttackPatternRecord file;
        file.root = fjtest::PatternNode(formats::PatternKind::Root, 1);
        file.timelines.push_back(fjtest::PatternTimeline(
            {{1,
              {fjtest::PatternTrack(formats::PatternProperty::Weight,
                                    fjtest::FloatKeys({{0.0f, 1.0f}, {0.5f, 1.0f}}))}}}));
        kit.Add("Patterns/Fuzz.attackpattern", formats::BuildAttackPatternFile(file));
        kit.Load();
        run.Open(kit, 1);
        EntityManager& entities = run->GetEntityManager();
        entities.CreateEntity(0, 5, kit.Template(fjtest::SimulationKit::kGrunt),
                              Vector3(20.0f, 2.0f, 0.0f), 0);
        entities.CreateEntity(2, 0x8005, kit.Template(fjtest::SimulationKit::kCrate),
                              Vector3(21.0f, 0.0f, 0.0f), 0);
        run.Step();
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

FJ_FUZZ_TARGET(game_levels_attack_pattern_block)
{
    World& world = World::Get();
    if (size > World::kMaxInput)
    {
        return 0;
    }
    AttackPatternManager& manager = fjtest::PatternsOf(*world.run.simulation);
    const size_t before = manager.GetRunning().size();
    for (const uint8_t peer : {uint8_t{0}, uint8_t{2}})
    {
        MemoryStream stream(data, static_cast<int32_t>(size));
        BitStreamReader reader(stream);
        manager.Read(reader, peer);
        manager.ApplyRead(peer);
    }
    // A block starts at most its fifteen records from each peer.
    fjtest::FuzzCheck(manager.GetRunning().size() <= before + 30);
    world.run.Step();
    world.run.buffer.Clear();
    return 0;
}

} // namespace fjfuzz_game_levels_attack_pattern_block
