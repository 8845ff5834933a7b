#pragma once
// One machine hosting one destination of the sample voyage, as the game
// lays it from its template, for the tests of this folder: warriors at the
// player starts, driven by scripts; what of them and of a boss lies outside
// the view, and which of them overlap on the screen. The sample data must be
// open (SampleData::Open). Main thread only.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/enemies/CrabBossExtension.h"
#include "game/levels/Destination.h"
#include "game/levels/DestinationTemplate.h"
#include "game/levels/LevelRegistration.h"
#include "game/levels/VoyageDescription.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/Stats.h"
#include "sample/SampleBossScripts.h"
#include "sample/SampleFraming.h"
#include "sample/SampleWorld.h"
#include "support/TestClock.h"

namespace sampletest
{

inline constexpr int32_t kSampleLevelsStepsPerSecond = 60;

// One machine playing one destination of the sample voyage.
class Level
{
public:
    explicit Level(const char* destinationPath, float aspectRatio = 16.0f / 9.0f)
        : aspect(aspectRatio)
    {
        SetSimulationLevelFactory(&GetLevelFactory());
        GameTemplateLoader& loader = SampleData::Loader();
        destination = static_cast<const DestinationTemplate*>(
            loader.GetTemplate(TemplateType::Destination, SampleData::IdOf(destinationPath)));
        if (destination == nullptr)
        {
            return;
        }
        destination->BuildDescription(voyage, 41, 7);
        voyage.SetDifficulty(1);
        simulation = std::make_unique<Simulation>(nullptr, &listener, loader, voyage,
                                                  loader.GetGlobalSettings());
        simulation->Begin(ObjectId(1), buffer, aspect);
        NoteGroundBanks(buffer, banks);
    }
    ~Level() { EndHostedLevel(simulation, buffer); }

    const Destination* Built() const
    {
        return simulation ? dynamic_cast<const Destination*>(simulation->FindDestination())
                          : nullptr;
    }

    // One axe warrior at the first start, a second into the level, standing.
    void SpawnSettledAxeWarrior()
    {
        SpawnWarriors({"DATA:Entities\\Players\\Rundak01_Axe.Entity"});
        for (int32_t i = 0; i < 60 && !::testing::Test::HasFatalFailure(); ++i)
        {
            Step();
        }
    }

    // A warrior of each path at the player starts, 0 to n - 1.
    void SpawnWarriors(const std::vector<std::string>& paths)
    {
        for (size_t i = 0; i < paths.size(); ++i)
        {
            const Vector3 at = PlayerStartPosition(*simulation, static_cast<int32_t>(i));
            uint16_t id = 0;
            Entity* entity = nullptr;
            simulation->SpawnEntityGet(id, SampleData::EntityTemplateOf(paths[i]),
                                       at + Vector3(0.0f, 0.0f, 1.0f), entity);
            ASSERT_NE(entity, nullptr) << paths[i];
            listener.slots[id] = static_cast<int32_t>(i);
            // The starting flask the session equips: each draught heals.
            if (!entity->GetStats().Add(StatId::FlaskHealth, 2.5f))
            {
                entity->GetStats().AddModifier(StatId::FlaskHealth, 0, 2.5f);
            }
            warriors.push_back(id);
            scripts.emplace_back(*simulation, id, 1.3f);
        }
    }

    void Step()
    {
        buffer.Clear();
        simulation->Update(ObjectId(1), buffer, aspect);
        NoteGroundBanks(buffer, banks);
        for (uint16_t id : warriors)
        {
            if (Entity* warrior = simulation->GetEntity(id))
            {
                warrior->GetInput().Update();
            }
        }
    }

    // The enemies the warriors fight (those with moves), and the boss
    // (which has no body of its own to be found by).
    void Look(std::vector<uint16_t>& soldiers, Entity*& boss) const
    {
        soldiers.clear();
        boss = nullptr;
        std::vector<Entity*> bosses;
        simulation->FindEntitiesWithExtension(CrabBossExtension::kType, bosses);
        for (Entity* entity : bosses)
        {
            if (entity != nullptr && !entity->IsDead())
            {
                boss = entity;
            }
        }
        std::vector<Entity*> found;
        simulation->FindEntitiesInRange(-1000.0f, 1000.0f, found);
        for (Entity* entity : found)
        {
            if (entity == nullptr || entity->GetTemplate()->GetKind() != EntityKind::Enemy ||
                entity->IsDead())
            {
                continue;
            }
            if (entity->GetExtension(ExtensionType::Combo) != nullptr)
            {
                soldiers.push_back(entity->GetId());
            }
        }
    }

    // What of the living warriors and the boss lies outside the view now,
    // one line each; empty when all are in view.
    std::string Framing(Entity* boss) const
    {
        std::string out;
        // While a cinematic pan holds the camera on a boss that enters, the
        // crew may stand out of the picture; the boss may not.
        for (size_t i = 0; i < warriors.size() && !simulation->IsCinematic(); ++i)
        {
            const Entity* warrior = simulation->GetEntity(warriors[i]);
            if (warrior == nullptr || warrior->IsDead())
            {
                continue;
            }
            const Vector3& p = warrior->GetPosition();
            const std::string outside = OutsideTheView(WarriorBox(*simulation, p), aspect);
            if (!outside.empty())
            {
                out += "warrior " + std::to_string(i) + " at x " +
                       std::to_string(static_cast<int>(p.x)) + " lane " +
                       std::to_string(warrior->GetLane()) + ":" + outside + "\n";
            }
        }
        if (boss != nullptr)
        {
            for (const auto& [low, high] : BossBoxes(*boss))
            {
                const std::string outside =
                    OutsideTheView(ProjectBox(*simulation, low, high), aspect);
                if (!outside.empty())
                {
                    out += "the boss at x " + std::to_string(static_cast<int>(low.x)) + " to " +
                           std::to_string(static_cast<int>(high.x)) + ", z " +
                           std::to_string(static_cast<int>(low.z)) + " to " +
                           std::to_string(static_cast<int>(high.z)) + " (camera at " +
                           std::to_string(static_cast<int>(simulation->GetCameraPosition().x)) +
                           "):" + outside + "\n";
                }
            }
        }
        return out;
    }

    // Which living warriors overlap on the screen (their boxes from the
    // ground under their feet, rings and all, to above their heads), one
    // line a pair, with how far apart they stand; empty when none does.
    std::string Crowding() const
    {
        std::string out;
        for (size_t i = 0; i < warriors.size(); ++i)
        {
            for (size_t j = i + 1; j < warriors.size(); ++j)
            {
                const Entity* a = simulation->GetEntity(warriors[i]);
                const Entity* b = simulation->GetEntity(warriors[j]);
                if (a == nullptr || b == nullptr || a->IsDead() || b->IsDead())
                {
                    continue;
                }
                const ScreenBox first = WarriorBox(*simulation, a->GetPosition());
                const ScreenBox second = WarriorBox(*simulation, b->GetPosition());
                if (first.Overlaps(second))
                {
                    out += "warriors " + std::to_string(i) + " and " + std::to_string(j) +
                           " overlap: " + first.Describe() + " and " + second.Describe() + ", " +
                           std::to_string(b->GetPosition().x - a->GetPosition().x) +
                           " apart along the level, lanes " + std::to_string(a->GetLane()) +
                           " and " + std::to_string(b->GetLane()) + "\n";
                }
            }
        }
        return out;
    }

    // The script of the whole level: fight the soldiers in sight, keep
    // clear of the crab (scripted hits wear it down while it waits to
    // strike), otherwise walk right. Steps until the level has a result or
    // the limit; the result.
    int32_t Play(int32_t seconds)
    {
        CrabScript blows;
        for (int32_t step = 0; step < seconds * kSampleLevelsStepsPerSecond; ++step)
        {
            std::vector<uint16_t> soldiers;
            Entity* boss = nullptr;
            Look(soldiers, boss);
            for (ScriptedWarrior& script : scripts)
            {
                if (!soldiers.empty())
                {
                    script.Drive(soldiers);
                }
                else if (boss != nullptr)
                {
                    script.WalkTo(boss->GetPosition().x - 9.0f);
                }
                else
                {
                    script.WalkTo(1000.0f);
                }
            }
            if (boss != nullptr)
            {
                sawBoss = true;
                blows.Drive(*boss, *dynamic_cast<CrabBossExtension*>(
                                       boss->GetExtension(CrabBossExtension::kType)));
            }
            mostSoldiers = std::max(mostSoldiers, soldiers.size());
            // Twice a second, once the camera has caught up with the start.
            // (This script keeps the crew well clear of the crab, further
            // than players who fight it stand; the crab's fight is framed in
            // SampleBossFramingTest.)
            if (step >= kSampleLevelsStepsPerSecond &&
                step % (kSampleLevelsStepsPerSecond / 2) == 0)
            {
                ++framingSamples;
                // Once the camera has swung over to a boss that rises (and
                // eased there), the boss is what it must show; while it
                // swings there and back (and eases back), neither.
                const bool panned = simulation->IsCinematic() && boss != nullptr &&
                                    heldOnPan >= kSampleLevelsStepsPerSecond / 2;
                cinematicSamples += panned ? 1 : 0;
                const bool swinging = !panned && sincePan < kSampleLevelsStepsPerSecond;
                const std::string outside =
                    swinging ? std::string() : Framing(panned ? boss : nullptr);
                if (!outside.empty())
                {
                    framing += "at " + std::to_string(step / kSampleLevelsStepsPerSecond) +
                               " s: " + outside;
                }
            }
            Step();
            heldOnPan = simulation->GetPanWeight() >= 0.999f ? heldOnPan + 1 : 0;
            sincePan = simulation->GetPanWeight() > 0.0f ? 0 : sincePan + 1;
            if (simulation->GetResult() != Simulation::Running)
            {
                return simulation->GetResult();
            }
        }
        return simulation->GetResult();
    }

    // Nothing of the level reads the real clock.
    fjtest::TestClock clock;
    const DestinationTemplate* destination = nullptr;
    VoyageDescription voyage;
    SampleListener listener;
    fjtest::RecordingRenderBuffer buffer;
    std::unique_ptr<Simulation> simulation;
    std::vector<uint16_t> warriors;
    std::vector<ScriptedWarrior> scripts;
    // The banks of ground the level laid before its lanes (NoteGroundBanks).
    std::vector<std::pair<Vector3, Vector3>> banks;
    size_t mostSoldiers = 0;
    bool sawBoss = false;
    float aspect = 16.0f / 9.0f;
    // What lay outside the view while the level was played, and how often
    // it was looked at.
    std::string framing;
    int32_t framingSamples = 0;
    // Samples taken while a cinematic pan showed a boss; steps the pan has
    // held the camera wholly, and steps since it last moved it at all.
    int32_t cinematicSamples = 0;
    int32_t heldOnPan = 0;
    int32_t sincePan = 1000;
};

} // namespace sampletest
