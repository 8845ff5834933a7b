/*
 * Builds fighter fixtures for the character tests and runs them in one or several simulations.
 * Record builders feed CharacterKit::Load, which puts the fixture files into the archive before
 * the simulation kit loads it; CharacterSimulation then spawns fighters by path and steps them
 * together with their controller input. For several machines, StepMachines steps the whole array,
 * hands the published entity blocks around and lets a registered AgreeingMachines guard compare
 * the results. Cue and effect events share their path helpers with the id lookups, so a test can
 * find in the recorded commands what an event triggered.
 */
#include "support/CharacterTestKit.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/ConsoleFileSystem.h"
#include "core/NameHash.h"
#include "formats/ByteBuilder.h"
#include "formats/EventContainerWriter.h"
#include "formats/VisualsTemplateWriter.h"
#include "game/characters/CharacterControllerExtension.h"
#include "game/characters/CharacterState.h"
#include "game/characters/LocomotionStates.h"
#include "game/characters/MeleeTargetExtension.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EventAction.h"
#include "game/simulation/Simulation.h"
#include "support/LevelFacts.h"
#include "support/RecordCacheCheck.h"

namespace fjtest
{

formats::Bytes StandInBody(int32_t value)
{
    return formats::ByteBuilder().I32(value).Get();
}

// Context action names its own template's Create: the one inherited from KitStandInTemplate would
// build the plain base, whose RegisterStates does not add Ready.
ScopedCharacterStandIns::ScopedCharacterStandIns()
    : m_inventory(ExtensionType::Inventory,
                  &KitStandInTemplate<ExtensionType::Inventory, KitInventory>::Create),
      m_revive(ExtensionType::Revive,
               &KitStandInTemplate<ExtensionType::Revive, KitRevive>::Create),
      m_contextAction(ExtensionType::ContextAction, &KitContextActionTemplate::Create),
      m_grabObject(ExtensionType::GrabObject,
                   &KitStandInTemplate<ExtensionType::GrabObject, KitGrabObject>::Create),
      m_mountable(ExtensionType::MountableObject,
                  &KitStandInTemplate<ExtensionType::MountableObject, KitMountable>::Create)
{
}

void KitContextActionTemplate::RegisterStates(EntityStateMachine& machine, Entity& entity) const
{
    machine.AddState(std::make_unique<Ready>(&entity));
}

formats::Bytes VersionOnlyBody(uint8_t version)
{
    return formats::ByteBuilder().U8(version).Get();
}

formats::VisualsTemplateRecord FighterVisuals()
{
    formats::VisualsTemplateRecord visuals;
    visuals.puppet = "";
    visuals.shadowSprite = "";
    return visuals;
}

formats::PhysicsBodyRecord FighterBody(int32_t kind)
{
    formats::PhysicsBodyRecord body;
    body.halfWidth = 0.4f;
    body.bodyHeight = 1.5f;
    // Any kind other than Player gets group 5, not just Enemy.
    body.collisionGroup = kind == EntityKind::Player ? 1 : 5;
    // Landings stay down: no bounce back into the air.
    body.bounce = 0.0f;
    body.keepInsideCameraView = false;
    body.keepInsideCameraLimits = false;
    return body;
}

formats::EntityRecord FighterRecord(int32_t kind, uint8_t replicationMode,
                                    const formats::PhysicsBodyRecord& body, float health)
{
    formats::EntityRecord record = BodyRecord(kind, replicationMode, body, health, false);
    // Visuals go in front of whatever BodyRecord added and the controller goes behind it, so a
    // player's list reads visuals, body records, controller, melee target, playable character.
    record.extensions.insert(
        record.extensions.begin(),
        {ExtensionType::Visuals, formats::BuildVisualsTemplate(FighterVisuals())});
    record.extensions.push_back({ExtensionType::CharacterController, VersionOnlyBody()});
    if (kind == EntityKind::Player)
    {
        record.extensions.push_back({ExtensionType::MeleeTarget, VersionOnlyBody()});
        record.extensions.push_back(
            {ExtensionType::PlayableCharacter, formats::ByteBuilder().I32(0).Get()});
    }
    return record;
}

// The old factory is read in the initializer list, before the body replaces it. Nested guards must
// therefore end in reverse order, or a stale factory is put back.
ScopedCharacterCoreStates::ScopedCharacterCoreStates() : m_previous(GetCoreStateFactory())
{
    SetCoreStateFactory(&CreateCoreState);
}

ScopedCharacterCoreStates::~ScopedCharacterCoreStates()
{
    SetCoreStateFactory(m_previous);
}

// The public kit is declared before the guards, so it is built first and destroyed last: the
// registrations are taken back while it still exists.
CharacterKit::CharacterKit()
    : m_visuals(ExtensionType::Visuals, GetVisualsExtensionTemplateCreator()),
      m_controller(ExtensionType::CharacterController,
                   GetCharacterControllerExtensionTemplateCreator()),
      m_meleeTarget(ExtensionType::MeleeTarget, GetMeleeTargetExtensionTemplateCreator())
{
}

void CharacterKit::Load()
{
    Add("Entities/Fighter.entity",
        formats::BuildEntityFile(FighterRecord(EntityKind::Player, ReplicationMode::HostOwned,
                                               FighterBody(EntityKind::Player), 100.0f)));
    Add("Entities/SharedFighter.entity",
        formats::BuildEntityFile(FighterRecord(EntityKind::Player, ReplicationMode::Shared,
                                               FighterBody(EntityKind::Player), 100.0f)));
    Add("Entities/Brute.entity",
        formats::BuildEntityFile(FighterRecord(EntityKind::Enemy, ReplicationMode::HostOwned,
                                               FighterBody(EntityKind::Enemy), 50.0f)));
    // Must come last, since this call builds the archive from the files added so far.
    kit.Load();
}

void CharacterSimulation::Open(SimulationKit& kit, int32_t client)
{
    // Ids belong to one simulation. Kept across Open, an old id could match an unrelated entity in
    // the new one, and Step would update that entity's input.
    m_fighters.clear();
    KitSimulation::Open(kit, client);
}

void CharacterSimulation::Rebuild(const std::vector<KitPiece>& layout)
{
    m_fighters.clear();
    KitSimulation::Rebuild(layout);
}

Entity* CharacterSimulation::SpawnFighter(const char* path, const Vector3& at)
{
    Entity* fighter = Spawn(path, at);
    if (fighter == nullptr)
    {
        return nullptr;
    }
    // Noted before the step below, so the fighter's input is already updated in its first step.
    // The id is stored rather than the pointer because the entity may be gone by a later step.
    m_fighters.push_back(fighter->GetId());
    Step();
    return fighter;
}

Entity* CharacterSimulation::SpawnStanding(const char* path, const Vector3& at)
{
    Entity* fighter = SpawnFighter(path, at);
    // A fighter that never lands stays in the simulation and in the list; just the return value is
    // null.
    if (fighter == nullptr || !Settle(*fighter))
    {
        return nullptr;
    }
    Step(2);
    return fighter;
}

void CharacterSimulation::Step(int32_t steps)
{
    for (int32_t i = 0; i < steps; ++i)
    {
        // The simulation goes first so that it sees a press set since the last step as new. The
        // update afterwards turns it into a held button; updating first would lose the edge.
        KitSimulation::Step();
        for (uint16_t id : m_fighters)
        {
            if (Entity* fighter = simulation->GetEntity(id))
            {
                fighter->GetInput().Update();
            }
        }
    }
}

bool CharacterSimulation::Settle(Entity& fighter, int32_t limit)
{
    // Looks before stepping, so a fighter already on the ground returns true without using a step.
    for (int32_t i = 0; i < limit; ++i)
    {
        const PhysicsExtension* body = BodyOf(&fighter);
        if (body != nullptr && body->IsOnGround())
        {
            return true;
        }
        Step();
    }
    return false;
}

bool CharacterSimulation::StepUntilState(Entity& fighter, int32_t state, int32_t limit)
{
    for (int32_t i = 0; i < limit; ++i)
    {
        if (StateOf(fighter) == state)
        {
            return true;
        }
        Step();
    }
    // The loop looks before each step, so the state reached by the last step needs this extra
    // look. With limit 1, a state entered during that single step still counts.
    return StateOf(fighter) == state;
}

void HoldStick(Entity& fighter, float x, float y)
{
    fighter.GetInput().SetStick(Vector2(x, y));
}

void ReleaseStick(Entity& fighter)
{
    fighter.GetInput().SetStick(Vector2(0.0f, 0.0f));
}

void HoldButton(Entity& fighter, int32_t button)
{
    fighter.GetInput().SetButton(button, true);
}

void ReleaseButton(Entity& fighter, int32_t button)
{
    fighter.GetInput().SetButton(button, false);
}

VisualsExtension* VisualsOf(const Entity& fighter)
{
    return dynamic_cast<VisualsExtension*>(fighter.GetExtension(ExtensionType::Visuals));
}

int32_t StateOf(const Entity& fighter)
{
    return fighter.GetStateMachine().GetCurrentId();
}

void ExchangeEntityBlocks(CharacterSimulation* machines, int32_t count)
{
    for (int32_t from = 0; from < count; ++from)
    {
        const auto& published = machines[from].manager->published;
        const auto blob = published.find(Simulation::kEntityBlob);
        if (blob == published.end())
        {
            // A machine that has published no entity block yet is skipped; the others are still
            // exchanged.
            continue;
        }
        const PacketBuffer& bytes = blob->second.first;
        for (int32_t to = 0; to < count; ++to)
        {
            if (to != from)
            {
                // The sender's index doubles as its client id. With three machines this runs six
                // times: block 0 into 1 and 2, block 1 into 0 and 2, block 2 into 0 and 1.
                machines[to]->ReadEntityState(ObjectId(1), machines[to].buffer, bytes.data.data(),
                                              bytes.length, static_cast<uint8_t>(from));
            }
        }
    }
}

void StepMachines(CharacterSimulation* machines, int32_t count, int32_t steps)
{
    for (int32_t i = 0; i < steps; ++i)
    {
        for (int32_t m = 0; m < count; ++m)
        {
            machines[m].Step();
            // What every other machine reads of it is what it would write
            // afresh.
            if (machines[m].manager != nullptr)
            {
                // Checked right after the machine's own step and before the exchange, because
                // reading other machines' blocks could change what it would write.
                ExpectPublishedBlockFresh(*machines[m].simulation, *machines[m].manager,
                                          machines[m].buffer);
            }
        }
        // Waits until every machine has stepped, so that no machine reads a block from a sender
        // that is one step ahead of it.
        ExchangeEntityBlocks(machines, count);
        if (AgreeingMachines* agreeing = AgreeingMachines::Of(machines))
        {
            agreeing->Observe();
        }
    }
}

namespace
{
std::vector<AgreeingMachines*>& Guards()
{
    // Holds plain pointers without owning them; a guard adds itself when constructed and removes
    // itself when destroyed.
    static std::vector<AgreeingMachines*> guards;
    return guards;
}

std::vector<std::string> MachineNames(int32_t count)
{
    static const char* const kNames[] = {"Astrid", "Bjorn", "Cecilie"};
    std::vector<std::string> names;
    for (int32_t m = 0; m < count; ++m)
    {
        // Past the third machine the name is made from the index: a count of 5 ends with "machine
        // 3" and "machine 4".
        names.push_back(m < 3 ? kNames[m] : "machine " + std::to_string(m));
    }
    return names;
}
} // namespace

AgreeingMachines::AgreeingMachines(CharacterSimulation* machines, int32_t count)
    : agreement(MachineNames(count)), m_machines(machines), m_count(count)
{
    Guards().push_back(this);
}

AgreeingMachines::~AgreeingMachines()
{
    // The guard must still be registered here: StepMachines finds it through Of and calls Observe,
    // which is how the closing steps get judged. The machines must also still be alive.
    agreement.Finish([this] { StepMachines(m_machines, m_count, 1); });
    auto& guards = Guards();
    guards.erase(std::remove(guards.begin(), guards.end(), this), guards.end());
}

AgreeingMachines* AgreeingMachines::Of(const CharacterSimulation* machines)
{
    for (AgreeingMachines* guard : Guards())
    {
        // Compares the start of the array, so StepMachines must be given the same pointer as the
        // guard. A pointer to the second machine finds nothing.
        if (guard->m_machines == machines)
        {
            return guard;
        }
    }
    return nullptr;
}

void AgreeingMachines::Observe()
{
    agreement.Observe(static_cast<size_t>(m_count),
                      [this](size_t m, Facts& held)
                      {
                          // A machine without an open simulation adds no facts.
                          if (const Simulation* simulation = m_machines[m].simulation.get())
                          {
                              LevelFacts(*simulation, nullptr, held);
                          }
                      });
}

namespace
{
std::string CuePath(int32_t eventId)
{
    // Event 7 gives "event:/test/cue7".
    return "event:/test/cue" + std::to_string(eventId);
}
} // namespace

formats::Bytes CueEvents(std::initializer_list<int32_t> eventIds)
{
    formats::EventContainerWriter container;
    for (int32_t id : eventIds)
    {
        container.Event(id, {formats::SoundAction(EventPlayMode::FireAtStart, CuePath(id), true)});
    }
    return container.Build();
}

uint32_t CueOfEvent(int32_t eventId)
{
    // Hashes the same path that CueEvents writes, so the two cannot drift apart.
    return HashNameNoCase(CuePath(eventId).c_str());
}

namespace
{
std::string EffectPath(int32_t eventId)
{
    return "DATA:VisFX\\Event" + std::to_string(eventId) + ".visfx";
}
} // namespace

formats::Bytes CueAndEffectEvents(std::initializer_list<int32_t> eventIds, int32_t effectMode)
{
    formats::EventContainerWriter container;
    for (int32_t id : eventIds)
    {
        // The mode applies to the effect alone; the cue still fires at the start.
        container.Event(id, {formats::SoundAction(EventPlayMode::FireAtStart, CuePath(id), true),
                             formats::VisFXAction(effectMode, EffectPath(id))});
    }
    return container.Build();
}

uint32_t EffectOfEvent(int32_t eventId)
{
    return FilenameIdOf(EffectPath(eventId).c_str());
}

Entity& CharacterSimulation::RequireStanding(const char* path, const Vector3& at)
{
    Entity* standing = SpawnStanding(path, at);
    if (standing == nullptr)
    {
        // A failed spawn and a fighter that never landed both end up here.
        throw std::runtime_error("the fighter never stood");
    }
    return *standing;
}

} // namespace fjtest
