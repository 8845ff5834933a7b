#pragma once
// Three machines for the tests of this folder: a host and two clients, each
// a simulation of the sample level (or of a destination of the sample data)
// on its own network session, meeting through the online stand-in's
// in-process hub, with a frame that steps the clock, the hub, the sessions
// and the simulations in turn. Header-only; one fixture for every test file
// that plays on three machines.
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ConsoleFileSystem.h"
#include "game/characters/CharacterState.h"
#include "game/characters/ContextActionExtension.h"
#include "game/characters/GameplayHelpers.h"
#include "game/characters/PhysicsExtension.h"
#include "game/enemies/CrabBossExtension.h"
#include "game/enemies/StoreExtension.h"
#include "game/levels/Destination.h"
#include "game/levels/DestinationTemplate.h"
#include "game/levels/LevelRegistration.h"
#include "game/levels/VoyageDescription.h"
#include "game/objects/DamageList.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/ResourcePools.h"
#include "game/objects/Stats.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/ids/NetIds.h"
#include "net/NetworkSession.h"
#include "net/P2PConnectionManagerSteam.h"
#include "platform/online/Hub.h"
#include "platform/online/PacketFaults.h"
#include "platform/online/User.h"
#include "sample/SampleWorld.h"
#include "support/LevelFacts.h"
#include "support/OnlineHubKit.h"
#include "support/TempDir.h"
#include "support/TestClock.h"
#include "tools/data/SampleTemplates.h"

namespace sampletest
{

namespace sample = tools::sample;

constexpr int32_t kMachines = 3;
constexpr int32_t kStepsPerSecond = 60;
constexpr int32_t kButtonStrike = 5; // X
constexpr int32_t kButtonUse = 3;    // A, at a chest, a store or a door
constexpr int32_t kDamageEdge = 10;

// One machine: the kit's session, simulation and render buffer, and the
// listener its simulation calls.
struct SampleMachine : fjtest::HubMachine
{
    SampleListener listener;
};

class SampleOnlineTest : public ::testing::Test,
                         public fjtest::OnlineHubKit<kMachines, SampleMachine>
{
public:
    using Machine = SampleMachine;

    static void SetUpTestSuite() { ASSERT_TRUE(SampleData::Open()); }

    SampleOnlineTest() : OnlineHubKit(701)
    {
        // Entity ids come from a process-wide counter; which blow lands on
        // which enemy follows from them. Each case starts where a fresh
        // process would, whatever ran before it.
        SetSharedEntityIdCounterForTesting(1);
        SetSimulationLevelFactory(&SampleLevel());
        aspect = 16.0f / 9.0f;
        // The warriors' input is updated after the step.
        afterStep = [this]
        {
            for (int32_t m = 0; m < kMachines; ++m)
            {
                if (Entity* own = On(m, warriors[m]))
                {
                    own->GetInput().Update();
                }
            }
        };
        // Every machine agrees on the crew, the level, its foes, objects and
        // bosses, frame by frame, each from what it holds itself.
        facts = [this](size_t m, fjtest::Facts& held) { MachineFacts(m, held); };
    }
    // Every test ends with the agreement waited out and judged.
    void TearDown() override
    {
        // What a test body drew with is gone with its locals.
        onCommands = nullptr;
        FinishAgreement();
    }
    ~SampleOnlineTest() override
    {
        // The simulations borrow the level and the voyage below.
        EndSimulations();
        SetSimulationLevelFactory(nullptr);
    }

    // Every session joined, every simulation running.
    void Join()
    {
        ASSERT_TRUE(OnlineHubKit::Join());
        GameTemplateLoader& loader = SampleData::Loader();
        for (Machine& machine : machines)
        {
            machine.simulation =
                std::make_unique<Simulation>(machine.session.get(), &machine.listener, loader,
                                             *level, loader.GetGlobalSettings());
            machine.forwarder.simulation = machine.simulation.get();
            machine.simulation->Begin(ObjectId(1), machine.buffer, 16.0f / 9.0f);
        }
    }

    // Every machine builds the destination's level from one description, as
    // the host draws it and sends it.
    void UseDestination(const char* path)
    {
        SetSimulationLevelFactory(&GetLevelFactory());
        const auto* destination = static_cast<const DestinationTemplate*>(
            SampleData::Loader().GetTemplate(TemplateType::Destination, SampleData::IdOf(path)));
        ASSERT_NE(destination, nullptr) << path;
        destination->BuildDescription(description, 41, 7);
        description.SetDifficulty(1);
        level = &description;
    }

    // Machine `m`'s facts (LevelFacts.h): each slot's warrior as the machine
    // itself holds it (the player entity its slot's machine made: the newest
    // standing one, else the newest), its own slot its authority. The kit has
    // no session to carry a slot's coins and consumables to the others (each
    // listener hears only of what its own machine paid): the session's
    // harnesses compare those.
    void MachineFacts(size_t m, fjtest::Facts& held) const
    {
        const Simulation* simulation = machines[m].simulation.get();
        if (simulation == nullptr)
        {
            return;
        }
        fjtest::SlotWarriors slots{};
        bool standing[kMachines] = {};
        for (const uint16_t id : simulation->GetEntityManager().GetPlayerIds())
        {
            const size_t slot = ClientOfEntityId(id);
            const Entity* warrior = simulation->GetEntity(id);
            if (slot >= slots.size() || warrior == nullptr)
            {
                continue;
            }
            const bool up = !warrior->IsDead();
            if (slots[slot].id == 0 || (up && !standing[slot]) ||
                (up == standing[slot] && id > slots[slot].id))
            {
                slots[slot].id = id;
                standing[slot] = up;
            }
            slots[slot].local = slot == m;
        }
        fjtest::LevelFacts(*simulation, &slots, held);
    }

    uint16_t Spawn(int32_t machine, const std::string& path, const Vector3& at)
    {
        uint16_t id = 0;
        Entity* entity = nullptr;
        machines[machine].simulation->SpawnEntityGet(id, SampleData::EntityTemplateOf(path), at,
                                                     entity);
        return entity != nullptr ? id : 0;
    }
    Entity* On(int32_t machine, uint16_t id) const
    {
        return id != 0 && machines[machine].simulation ? machines[machine].simulation->GetEntity(id)
                                                       : nullptr;
    }
    size_t Blockers(int32_t machine) const
    {
        const uint32_t id = SampleData::IdOf(sample::CrabBlockerPath());
        std::vector<Entity*> found;
        machines[machine].simulation->FindEntitiesInRange(-1000.0f, 1000.0f, found);
        size_t count = 0;
        for (const Entity* entity : found)
        {
            count += entity != nullptr && entity->GetTemplate()->GetFilenameId() == id ? 1 : 0;
        }
        return count;
    }
    static CrabBossExtension* Crab(Entity* entity)
    {
        return entity != nullptr ? dynamic_cast<CrabBossExtension*>(
                                       entity->GetExtension(CrabBossExtension::kType))
                                 : nullptr;
    }
    // How many entities of that template the machine has.
    size_t CountOf(int32_t machine, const char* path) const
    {
        const uint32_t id = SampleData::IdOf(path);
        std::vector<Entity*> found;
        machines[machine].simulation->FindEntitiesInRange(-1000.0f, 1000.0f, found);
        size_t count = 0;
        for (const Entity* entity : found)
        {
            count += entity != nullptr && entity->GetTemplate()->GetFilenameId() == id ? 1 : 0;
        }
        return count;
    }
    // Each machine's warrior at its spot, known to every machine's listener
    // by its slot; false when one never reached every machine.
    bool SpawnWarriors(const Vector3 (&at)[kMachines])
    {
        for (int32_t m = 0; m < kMachines; ++m)
        {
            spots[m] = at[m];
            warriors[m] = Spawn(m, kWarriorPaths[m], at[m]);
            for (Machine& machine : machines)
            {
                machine.listener.slots[warriors[m]] = m;
            }
        }
        return FrameUntil(
            [&]
            {
                for (int32_t m = 0; m < kMachines; ++m)
                {
                    for (uint16_t id : warriors)
                    {
                        if (On(m, id) == nullptr)
                        {
                            return false;
                        }
                    }
                }
                return true;
            },
            600);
    }
    // The machine's own warrior presses the use button once.
    void Use(int32_t machine)
    {
        Entity* own = On(machine, warriors[machine]);
        ASSERT_NE(own, nullptr);
        Hold(*own, kButtonUse);
        Frame();
        Release(*own, kButtonUse);
        Frame();
    }
    // A spawned object that every machine sees.
    bool SeenEverywhere(uint16_t id, int32_t maxFrames = 600)
    {
        return FrameUntil(
            [&]
            {
                for (int32_t m = 0; m < kMachines; ++m)
                {
                    if (On(m, id) == nullptr)
                    {
                        return false;
                    }
                }
                return true;
            },
            maxFrames);
    }
    static ContextTargetExtension* TargetOf(Entity* entity)
    {
        return entity != nullptr ? dynamic_cast<ContextTargetExtension*>(
                                       entity->GetExtension(ExtensionType::ContextTarget))
                                 : nullptr;
    }

    // The machine's own warrior falls where it stands, as a foe's last blow
    // fells it: it goes down for its revive window on every machine. False
    // when the machine holds no standing warrior of its own.
    bool FellOwnWarrior(int32_t machine)
    {
        Entity* own = On(machine, warriors[machine]);
        if (own == nullptr || !own->IsLocallyOwned() || own->IsDead())
        {
            return false;
        }
        own->Kill();
        return true;
    }

    // Each machine puts a new warrior in for its own slot at its spot once
    // its last one is gone and that going was seen, as the in-game state
    // does: it was the machine's own to remove, or it was seen dead. One that
    // another machine held and that vanished alive would come back.
    void RespawnMissing()
    {
        for (int32_t m = 0; m < kMachines; ++m)
        {
            if (const Entity* own = On(m, warriors[m]))
            {
                respawnWhenGone[m] = own->IsLocallyOwned() || own->IsDead();
                continue;
            }
            if (!respawnWhenGone[m])
            {
                continue;
            }
            warriors[m] = Spawn(m, kWarriorPaths[m], spots[m]);
            respawnWhenGone[m] = true;
            ++respawns[m];
            for (Machine& machine : machines)
            {
                machine.listener.slots[warriors[m]] = m;
            }
        }
    }

    // Every machine's warriors (its player entities) and who holds each,
    // compared after every step: a warrior some machine lacks, or that two
    // machines see in different hands, for longer than kCrewGrace steps (a
    // round trip and the blobs' resends, many times over on the in-process
    // hub) is a fault, named with the step, the warrior and each machine's
    // view. Deaths and hand-overs seen on the host are counted.
    static constexpr int32_t kCrewGrace = kStepsPerSecond;
    struct CrewWatch
    {
        int32_t step = 0;
        std::map<uint16_t, int32_t> streaks;
        std::vector<std::string> faults;
        std::map<uint16_t, uint8_t> holders;
        std::set<uint16_t> dead;
        int32_t handOvers = 0;
        int32_t deaths = 0;
    };
    void WatchCrew()
    {
        CrewWatch& watch = crewWatch;
        ++watch.step;
        std::set<uint16_t> all;
        for (const Machine& machine : machines)
        {
            const auto& ids = machine.simulation->GetEntityManager().GetPlayerIds();
            all.insert(ids.begin(), ids.end());
        }
        for (auto it = watch.streaks.begin(); it != watch.streaks.end();)
        {
            it = all.count(it->first) != 0 ? std::next(it) : watch.streaks.erase(it);
        }
        for (const uint16_t id : all)
        {
            std::string seen;
            bool agree = true;
            int32_t owner = -1;
            for (int32_t m = 0; m < kMachines; ++m)
            {
                const Entity* entity = On(m, id);
                seen += " machine " + std::to_string(m) +
                        (entity != nullptr ? " held by " + std::to_string(entity->GetOwner())
                                           : " lacks it");
                const int32_t held = entity != nullptr ? entity->GetOwner() : -2;
                agree = agree && entity != nullptr && (owner < 0 || held == owner);
                owner = entity != nullptr ? held : owner;
            }
            if (agree)
            {
                watch.streaks.erase(id);
            }
            else if (++watch.streaks[id] == kCrewGrace + 1)
            {
                watch.faults.push_back("step " + std::to_string(watch.step) + ": warrior " +
                                       std::to_string(id) + seen);
            }
            if (const Entity* onHost = On(0, id))
            {
                const auto held = watch.holders.find(id);
                watch.handOvers +=
                    held != watch.holders.end() && held->second != onHost->GetOwner() ? 1 : 0;
                watch.holders[id] = onHost->GetOwner();
                if (onHost->IsDead() && watch.dead.insert(id).second)
                {
                    ++watch.deaths;
                }
            }
        }
    }
    // Whether every machine holds exactly the same warriors; each machine's
    // list for a failure's message.
    bool SameWarriorsEverywhere(std::string& why) const
    {
        std::set<uint16_t> first;
        why.clear();
        bool same = true;
        for (int32_t m = 0; m < kMachines; ++m)
        {
            const auto& ids = machines[m].simulation->GetEntityManager().GetPlayerIds();
            const std::set<uint16_t> held(ids.begin(), ids.end());
            same = same && (m == 0 || held == first);
            first = m == 0 ? held : first;
            why += "machine " + std::to_string(m) + ":";
            for (uint16_t id : held)
            {
                why += " " + std::to_string(id);
            }
            why += "\n";
        }
        return same;
    }

    static constexpr const char* kWarriorPaths[kMachines] = {
        "DATA:Entities\\Players\\Rundak01_Shield.Entity",
        "DATA:Entities\\Players\\Rundak01_Axe.Entity",
        "DATA:Entities\\Players\\Rundak01_Bow.Entity"};

    SampleVoyage voyage;
    // The level every machine plays: the flat sample ground unless a test
    // picks a destination (UseDestination) before Join.
    const IVoyageDescription* level = &voyage;
    VoyageDescription description;
    uint16_t warriors[kMachines] = {};
    // Where each machine's warrior came in, and comes back.
    Vector3 spots[kMachines];
    bool respawnWhenGone[kMachines] = {true, true, true};
    int32_t respawns[kMachines] = {};
    CrewWatch crewWatch;
};

} // namespace sampletest
