// One simulation step of the sample data's shore (the voyage's destination
// as the data tool builds it, read from the archive beside this executable)
// in its busiest wave: 4 warriors at the raid, the wave group's raiders at
// their most, everyone striking, hits flashing and sparking; health is
// topped up each step so that the wave stays at its most (goal: under 1 ms a
// step). Its floor, in the same iterations and as cold: the same shore with
// the same 4 warriors standing idle at the landing, before any wave.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/ConsoleFileSystem.h"
#include "game/characters/CharacterRegistration.h"
#include "game/enemies/EnemyRegistration.h"
#include "game/levels/Destination.h"
#include "game/levels/DestinationTemplate.h"
#include "game/levels/LevelRegistration.h"
#include "game/levels/VoyageDescription.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GameTemplateLoader.h"
#include "game/objects/ResourcePools.h"
#include "game/procedural/ProceduralTemplate.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/Simulation.h"
#include "support/BenchFloor.h"
#include "support/CountingRenderBuffer.h"
#include "support/SimulationTestKit.h"
#include "tools/data/SampleTemplates.h"

namespace
{

namespace sample = tools::sample;

const ObjectId kShoreScene(1);
constexpr int32_t kWarriors = 4;
constexpr int32_t kButtonStrike = 5;
constexpr int32_t kMaxApproachSteps = 60 * 60;
constexpr int32_t kShoreWarmUpSteps = 120;

// The archive and the templates, loaded once for the run as the game loads
// them at start-up; null when the archive is missing.
GameTemplateLoader* SampleLoader()
{
    static std::unique_ptr<GameTemplateLoader> loader = []
    {
        const std::filesystem::path folder =
            std::filesystem::read_symlink("/proc/self/exe").parent_path();
        if (!InitFileSystemAt((folder / "data.torve").string().c_str()))
        {
            return std::unique_ptr<GameTemplateLoader>();
        }
        RegisterSimulationTemplateKinds();
        RegisterCharacterExtensions();
        RegisterEnemyExtensions();
        RegisterLevelCode();
        RegisterProceduralTemplateKind();
        return std::make_unique<GameTemplateLoader>(GetFileSystem());
    }();
    return loader.get();
}

uint32_t IdOf(const char* path)
{
    uint32_t id = 0;
    return GetFilenameId(id, path);
}

// The shore on one machine, with four warriors at its player starts.
struct Shore
{
    explicit Shore(GameTemplateLoader& loader)
    {
        const auto* destination = static_cast<const DestinationTemplate*>(
            loader.GetTemplate(TemplateType::Destination, IdOf(sample::kShoreDestination)));
        if (destination == nullptr)
        {
            return;
        }
        destination->BuildDescription(voyage, 41, 7);
        voyage.SetDifficulty(1);
        listener.playersInPlay = kWarriors;
        simulation = std::make_unique<Simulation>(nullptr, &listener, loader, voyage,
                                                  loader.GetGlobalSettings());
        simulation->Begin(kShoreScene, buffer, 16.0f / 9.0f);
        const char* paths[kWarriors] = {
            "DATA:Entities\\Players\\Rundak01_Shield.Entity",
            "DATA:Entities\\Players\\Rundak01_Axe.Entity",
            "DATA:Entities\\Players\\Rundak01_Hammer.Entity",
            "DATA:Entities\\Players\\Rundak01_Bow.Entity",
        };
        for (int32_t i = 0; i < kWarriors; ++i)
        {
            const auto* fighter = static_cast<const EntityTemplate*>(
                loader.GetTemplate(TemplateType::Entity, IdOf(paths[i])));
            uint16_t id = 0;
            Entity* entity = nullptr;
            // Three start points: the fourth warrior shares the first's.
            if (fighter != nullptr &&
                simulation->SpawnEntityGet(
                    id, fighter,
                    PlayerStartPosition(*simulation, i % 3) + Vector3(0.0f, 0.0f, 1.0f), entity))
            {
                listener.playerSlots[id] = i;
                warriors.push_back(id);
            }
        }
    }
    ~Shore()
    {
        if (simulation)
        {
            simulation->End(kShoreScene, buffer);
        }
    }

    void Step()
    {
        simulation->Update(kShoreScene, buffer, 16.0f / 9.0f);
        for (uint16_t id : warriors)
        {
            if (Entity* warrior = simulation->GetEntity(id))
            {
                warrior->GetInput().Update();
            }
        }
    }
    // The enemies standing, with moves of their own.
    int32_t Soldiers() const
    {
        int32_t count = 0;
        for (const Entity* entity : simulation->GetEntityManager().GetEntities())
        {
            count += entity != nullptr && entity->GetTemplate()->GetKind() == EntityKind::Enemy &&
                             !entity->IsDead() &&
                             entity->GetExtension(ExtensionType::Combo) != nullptr
                         ? 1
                         : 0;
        }
        return count;
    }
    void Steer(float stickX, bool strike)
    {
        for (uint16_t id : warriors)
        {
            if (Entity* warrior = simulation->GetEntity(id))
            {
                warrior->GetInput().SetStick(Vector2(stickX, 0.0f));
                warrior->GetInput().SetButton(kButtonStrike, strike);
            }
        }
    }
    // Nobody falls: every living creature back to its full health.
    void TopUp()
    {
        for (Entity* entity : simulation->GetEntityManager().GetEntities())
        {
            if (entity != nullptr && !entity->IsDead() &&
                entity->GetPools().HasPool(PoolId::Health))
            {
                entity->GetPools().Set(PoolId::Health, 100.0f);
            }
        }
    }

    VoyageDescription voyage;
    fjtest::KitListener listener;
    fjtest::CountingBuffer buffer;
    std::unique_ptr<Simulation> simulation;
    std::vector<uint16_t> warriors;
    int32_t frame = 0;
};

// Walks the warriors right until the raid is at its most (the wave group
// keeps three raiders up); "" when it is, else what went wrong.
std::string ReachTheRaid(Shore& shore)
{
    if (!shore.simulation || shore.warriors.size() != kWarriors)
    {
        return "the shore or its warriors could not be built from the sample data";
    }
    int32_t most = 0;
    for (int32_t step = 0; step < kMaxApproachSteps && most < 3; ++step)
    {
        shore.Steer(shore.Soldiers() > 0 ? 0.0f : 1.0f, false);
        shore.TopUp();
        shore.Step();
        most = std::max(most, shore.Soldiers());
    }
    if (most < 3)
    {
        return "the raid never brought its raiders (at most " + std::to_string(most) + ")";
    }
    return "";
}

void BM_ShoreBusiestWave(benchmark::State& state)
{
    GameTemplateLoader* loader = SampleLoader();
    if (loader == nullptr)
    {
        state.SkipWithError("no sample data beside the executable");
        return;
    }
    Shore busy(*loader);
    Shore idle(*loader);
    if (const std::string fault = ReachTheRaid(busy); !fault.empty())
    {
        state.SkipWithError(fault.c_str());
        return;
    }
    if (!idle.simulation || idle.warriors.size() != kWarriors)
    {
        state.SkipWithError("the idle shore could not be built");
        return;
    }
    // Settle both: the fight under way, the landing at rest.
    for (int32_t i = 0; i < kShoreWarmUpSteps; ++i)
    {
        busy.Steer(0.0f, (i / 10) % 2 == 0);
        busy.TopUp();
        busy.Step();
        idle.Step();
    }
    int64_t soldiers = 0;
    int64_t steps = 0;
    fjtest::MeasureAgainstFloor(
        state, 1, "step",
        [&]
        {
            // The warriors strike in bursts, tapping the button.
            busy.Steer(0.0f, (busy.frame++ / 10) % 2 == 0);
            busy.TopUp();
            busy.Step();
            soldiers += busy.Soldiers();
            ++steps;
        },
        [&] { idle.Step(); }, true);
    const double perStep = 1.0 / static_cast<double>(std::max<int64_t>(steps, 1));
    state.counters["soldiers"] = static_cast<double>(soldiers) * perStep;
    state.counters["render_commands"] = static_cast<double>(busy.buffer.commands) /
                                        static_cast<double>(busy.frame + kShoreWarmUpSteps);
    state.counters["entities"] =
        static_cast<double>(busy.simulation->GetEntityManager().GetEntityCount());
    state.counters["idle_entities"] =
        static_cast<double>(idle.simulation->GetEntityManager().GetEntityCount());
}
BENCHMARK(BM_ShoreBusiestWave)->Unit(benchmark::kMicrosecond);

} // namespace
