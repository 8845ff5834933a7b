/*
 * Runs the real simulation on a small fixed level so tests can spawn entities, step time and read
 * results back. Opening the data fills one process-wide state with the loader, and template
 * lookups and new worlds then go through that loader. A world installs the flat level's factory,
 * begins its simulation and ends both in reverse. Spawning looks a template up by path, places the
 * entity and runs a step. The scripted warrior holds only an entity id and works through the
 * controller input, so it has to be called between steps.
 */
#include "sample/SampleWorld.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "core/ConsoleFileSystem.h"
#include "game/characters/CharacterRegistration.h"
#include "game/characters/ComboExtension.h"
#include "game/characters/ComboState.h"
#include "game/characters/PhysicsExtension.h"
#include "game/enemies/EnemyRegistration.h"
#include "game/levels/AttackPatternManager.h"
#include "game/levels/BackgroundTemplate.h"
#include "game/levels/LevelRegistration.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/ResourcePools.h"
#include "game/objects/Stats.h"
#include "game/procedural/ProceduralTemplate.h"
#include "game/simulation/EmptyLevel.h"
#include "game/simulation/LaneGeometry.h"
#include "game/simulation/LightingSetup.h"
#include "support/BossTestKit.h"

namespace sampletest
{
namespace
{

namespace fs = std::filesystem;

constexpr const char* kGroundLane = "DATA:Lanes\\Ground.lane";
constexpr float kLevelEnd = 40.0f;
constexpr int32_t kLaneCount = 4;

struct Opened
{
    bool open = false;
    std::unique_ptr<GameTemplateLoader> loader;
};

// Built on the first call and kept until the process ends, so opening the data and fetching the
// loader see the same object whatever order static initialisers run in.
Opened& SampleWorldState()
{
    static Opened opened;
    return opened;
}

// Four lanes of the sample ground from x 0 to 40, belonging to no chunk.
class FlatDestination : public EmptyDestination
{
public:
    FlatDestination(ITemplateLoader& loader, SimulationContext& context)
    {
        // One template serves the four pieces. The cast is unchecked and relies on the lookup by
        // the Lane type yielding a LaneTemplate.
        const auto* lane = static_cast<const LaneTemplate*>(
            loader.GetTemplate(TemplateType::Lane, SampleData::IdOf(kGroundLane)));
        Simulation* simulation = context.simulation;
        for (int32_t i = 0; i < kLaneCount; ++i)
        {
            auto piece = std::make_unique<LaneGeometry>();
            // Lane indices run 0 to 3, while the last argument is i + 1, so the pieces pass 1 to 4
            // there and each differs.
            piece->Build(&context, &simulation->GetPhysicsWorld(), -1, i, 0.0f, 0.0f, kLevelEnd, 0,
                         lane, nullptr, &simulation->GetLanes(), static_cast<uint32_t>(i + 1));
            m_pieces.push_back(std::move(piece));
        }
    }
    ~FlatDestination() override
    {
        for (auto& piece : m_pieces)
        {
            piece->Release();
        }
    }
    void SpawnVisuals(ObjectId scene, RenderBuffer& buffer, const Camera&) override
    {
        for (auto& piece : m_pieces)
        {
            piece->BuildMesh(scene, buffer);
        }
    }
    void RemoveVisuals(ObjectId, RenderBuffer& buffer) override
    {
        for (auto& piece : m_pieces)
        {
            piece->RemoveMesh(buffer);
        }
    }
    float GetLevelWidthInChunks() const override { return 1.0f; }
    // The camera starts in the middle of the ground.
    float GetXOriginShift() const override { return -kLevelEnd / 2.0f; }
    uint32_t GetSeed() const override { return 41; }
    float GetFallDamage() const override { return 1.0f; }

private:
    std::vector<std::unique_ptr<LaneGeometry>> m_pieces;
};

// Matches the factory's function pointer type. The new object is handed over as a raw pointer and
// nothing here keeps or deletes it.
IDestination* CreateFlatDestination(ITemplateLoader& loader, const IVoyageDescription&,
                                    SimulationContext& context)
{
    return new FlatDestination(loader, context);
}

const SimulationLevelFactory& FlatLevel()
{
    // The lambda runs once, on the first call. Because the factory is static, its address stays
    // valid after SampleWorld passes it to SetSimulationLevelFactory.
    static SimulationLevelFactory factory = []
    {
        SimulationLevelFactory f;
        f.createDestination = &CreateFlatDestination;
        // The level code's own pattern manager: the data's patterns play.
        f.createAttackPatternManager = GetLevelFactory().createAttackPatternManager;
        return f;
    }();
    return factory;
}

} // namespace

const SimulationLevelFactory& SampleLevel()
{
    return FlatLevel();
}

bool SampleData::Open()
{
    Opened& state = SampleWorldState();
    // The loader, not the open flag, marks that the work was done. A failed opening is therefore
    // remembered too: later calls return false again without repeating the registrations.
    if (state.loader)
    {
        return state.open;
    }
    // Finds the archive from the executable's own location, so the working directory does not
    // matter. This path exists on Linux, and read_symlink throws if it cannot be read.
    const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path();
    state.open = InitFileSystemAt((folder / "data.torve").string().c_str());
    // What the game registers before it loads its templates.
    RegisterSimulationTemplateKinds();
    RegisterCharacterExtensions();
    RegisterEnemyExtensions();
    RegisterLevelCode();
    RegisterProceduralTemplateKind();
    state.loader = std::make_unique<GameTemplateLoader>(GetFileSystem());
    return state.open;
}

// Open must have run first, since the pointer is empty until then. It is set even when Open
// returned false.
GameTemplateLoader& SampleData::Loader()
{
    return *SampleWorldState().loader;
}

const EntityTemplate* SampleData::EntityTemplateOf(const std::string& path)
{
    return static_cast<const EntityTemplate*>(
        Loader().GetTemplate(TemplateType::Entity, IdOf(path)));
}

uint32_t SampleData::IdOf(const std::string& path)
{
    uint32_t id = 0;
    return GetFilenameId(id, path.c_str());
}

int32_t SampleListener::GetPlayerSlotOfEntity(uint16_t entityId)
{
    const auto found = slots.find(entityId);
    return found != slots.end() ? found->second : kNoPlayerSlot;
}

int32_t SampleListener::GetConsumableCount(uint16_t entityId, uint32_t consumableId)
{
    const auto found = counts.find({entityId, consumableId});
    return found != counts.end() ? found->second : defaultCount;
}

void SampleListener::UseConsumable(uint16_t entityId, uint32_t consumableId, int32_t count)
{
    // The right side is evaluated before the left, so the count is read before operator[] inserts
    // a zero for an absent pair. With the default of 3, using 1 stores 2.
    counts[{entityId, consumableId}] = GetConsumableCount(entityId, consumableId) - count;
}

int32_t SampleListener::GetCoins(uint16_t entityId)
{
    const auto found = coins.find(entityId);
    // -1 marks an entity that was never given coins, as distinct from one whose total is 0.
    return found != coins.end() ? found->second : -1;
}

SampleWorld::SampleWorld()
{
    SetSimulationLevelFactory(&SampleLevel());
    GameTemplateLoader& loader = SampleData::Loader();
    m_simulation = std::make_unique<Simulation>(nullptr, &listener, loader, voyage,
                                                loader.GetGlobalSettings());
    m_simulation->Begin(ObjectId(1), buffer, 16.0f / 9.0f);
}

SampleWorld::~SampleWorld()
{
    // End needs the simulation alive and the buffer to record into, so it comes before the reset.
    // The factory is unset last, once no simulation of this world is left.
    m_simulation->End(ObjectId(1), buffer);
    m_simulation.reset();
    SetSimulationLevelFactory(nullptr);
}

Entity* SampleWorld::Spawn(const std::string& path, const Vector3& at)
{
    const EntityTemplate* entityTemplate = SampleData::EntityTemplateOf(path);
    if (entityTemplate == nullptr)
    {
        return nullptr;
    }
    uint16_t id = 0;
    Entity* entity = nullptr;
    if (!m_simulation->SpawnEntityGet(id, entityTemplate, at, entity))
    {
        return nullptr;
    }
    Step();
    // Looked up again by id instead of returning the pointer from the spawn, because a step has
    // run since and the entity may not have survived it.
    return m_simulation->GetEntity(id);
}

Entity* SampleWorld::SpawnPlayer(const std::string& path, const Vector3& at)
{
    const EntityTemplate* entityTemplate = SampleData::EntityTemplateOf(path);
    if (entityTemplate == nullptr)
    {
        return nullptr;
    }
    uint16_t id = 0;
    Entity* entity = nullptr;
    if (!m_simulation->SpawnEntityGet(id, entityTemplate, at, entity))
    {
        return nullptr;
    }
    // The slot is the number of players spawned so far, so the first gets 0 and the second 1. It
    // is recorded before the step so that the listener can already answer for this entity during
    // it. Ids are not taken out of m_players, so slots are not reused.
    listener.slots[id] = static_cast<int32_t>(m_players.size());
    m_players.push_back(id);
    Step();
    return m_simulation->GetEntity(id);
}

// Looks before it steps, so an entity already on the ground costs no step. One without a physics
// body uses up the whole limit and gives false. The reference must stay valid through the steps.
bool SampleWorld::Settle(Entity& entity, int32_t limit)
{
    for (int32_t i = 0; i < limit; ++i)
    {
        const PhysicsExtension* body = BodyOf(entity);
        if (body != nullptr && body->IsOnGround())
        {
            return true;
        }
        Step();
    }
    return false;
}

void SampleWorld::Step(int32_t steps)
{
    for (int32_t i = 0; i < steps; ++i)
    {
        if (!keepCommands)
        {
            // Clearing inside the loop means that after several steps the buffer holds only the
            // last step's commands.
            buffer.Clear();
        }
        m_simulation->Update(ObjectId(1), buffer, 16.0f / 9.0f);
        for (uint16_t id : m_players)
        {
            // A player's id stays in the list after its entity is gone, so the lookup may give
            // null and is then skipped.
            if (Entity* player = m_simulation->GetEntity(id))
            {
                player->GetInput().Update();
            }
        }
    }
}

int32_t ButtonOfInputKind(int32_t inputKind)
{
    static const int32_t kButtons[] = {3, 4, 5, 6, 7, 13, 8, 14, 25, 26, 23, 24};
    // Kinds count from 1 and the table from 0: kind 3 reads index 2 and gives 5, the strike button
    // below, while 0 and 13 give -1.
    return inputKind >= 1 && inputKind <= 12 ? kButtons[inputKind - 1] : -1;
}

void Hold(Entity& entity, int32_t button)
{
    entity.GetInput().SetButton(button, true);
}

void Release(Entity& entity, int32_t button)
{
    entity.GetInput().SetButton(button, false);
}

PhysicsExtension* BodyOf(const Entity& entity)
{
    return dynamic_cast<PhysicsExtension*>(entity.GetExtension(ExtensionType::Physics));
}

int32_t StateOf(const Entity& entity)
{
    return entity.GetStateMachine().GetCurrentId();
}

float HealthOf(const Entity& entity)
{
    return entity.GetPools().Get(PoolId::Health, 0.0f);
}

namespace
{

constexpr int32_t kSampleWorldButtonStrike = 5; // X
constexpr int32_t kButtonCharge = 6;            // Y
constexpr int32_t kButtonDrink = 7;             // LB
// Steps between two draughts, so that the first takes effect.
constexpr int32_t kDrinkWait = 90;
// Steps from the press of the charged blow to its strong window (0.86 of
// its 0.9 s charge).
constexpr int32_t kStrongRelease = 46;

// Accepts null so that the result of GetEntity can be passed straight in.
bool Alive(const Entity* entity)
{
    return entity != nullptr && !entity->IsDead();
}

bool Blocking(const Entity& enemy)
{
    const auto* combo =
        dynamic_cast<const ComboExtension*>(enemy.GetExtension(ExtensionType::Combo));
    // The node is consulted only while the enemy is in the combo state, and tested for null before
    // its kind is read.
    return combo != nullptr && enemy.IsInState(Combo::kId) && combo->GetCurrentNode() != nullptr &&
           combo->GetCurrentNode()->stateKind == static_cast<int32_t>(ComboStateKind::Block);
}

} // namespace

void ScriptedWarrior::Drive(const std::vector<uint16_t>& enemies)
{
    Entity* warrior = m_simulation.GetEntity(m_warrior);
    if (!Alive(warrior))
    {
        return;
    }
    ControllerInput& input = warrior->GetInput();
    // Lets go of the press made by an earlier call, so that the next draught is a new press.
    Release(*warrior, kButtonDrink);
    // While the wait runs, health is not looked at. After a draught the next 90 calls count down
    // and the 91st may drink again, if health is under 45% of the maximum.
    if (m_drinkWait > 0)
    {
        --m_drinkWait;
    }
    else if (HealthOf(*warrior) < 0.45f * warrior->GetStats().Get(StatId::MaxHealth, 1.0f))
    {
        // Low: a draught first.
        m_drinkWait = kDrinkWait;
        Hold(*warrior, kButtonDrink);
        input.SetStick(Vector2(0.0f, 0.0f));
        return;
    }
    const Entity* target = nullptr;
    float best = 1e9f;
    for (uint16_t id : enemies)
    {
        const Entity* enemy = m_simulation.GetEntity(id);
        if (!Alive(enemy))
        {
            continue;
        }
        // A lane apart weighs as much as 3 units along x. An enemy 5 units away in the same lane
        // costs 5 and beats one 1 unit away but two lanes over, which costs 7. On a tie the
        // earlier one in the list stays.
        const float cost =
            std::fabs(enemy->GetPosition().x - warrior->GetPosition().x) +
            3.0f * static_cast<float>(std::abs(enemy->GetLane() - warrior->GetLane()));
        if (cost < best)
        {
            best = cost;
            target = enemy;
        }
    }
    // Ends the previous tap, since holding the button down would not make a new press.
    Release(*warrior, kSampleWorldButtonStrike);
    // Comes before the check for a target, so a charge is still let go when the enemy dies
    // meanwhile. The stick is left as it was.
    if (m_charge > 0)
    {
        // Holding the charge; let go in the strong window.
        if (--m_charge == 0)
        {
            Release(*warrior, kButtonCharge);
        }
        return;
    }
    if (target == nullptr)
    {
        input.SetStick(Vector2(0.0f, 0.0f));
        return;
    }
    const float dx = target->GetPosition().x - warrior->GetPosition().x;
    const int32_t lanes = target->GetLane() - warrior->GetLane();
    Vector2 stick(0.0f, lanes > 0 ? 1.0f : (lanes < 0 ? -1.0f : 0.0f));
    // Closes in to 80% of the reach, leaving a margin: with a reach of 2 it walks until 1.6 away.
    // Lane changes happen at the same time through the stick's y.
    if (std::fabs(dx) > m_reach * 0.8f)
    {
        stick.x = dx > 0.0f ? 1.0f : -1.0f;
    }
    else if (lanes == 0 && ++m_tap % 12 == 0)
    {
        // Face it first: a nudge toward it turns the warrior.
        stick.x = dx > 0.0f ? 0.3f : -0.3f;
        // Reached on every twelfth call spent in reach and in the target's lane. The counter
        // stands still otherwise, because the lane test comes first and cuts the increment off.
        if (Blocking(*target))
        {
            Hold(*warrior, kButtonCharge);
            m_charge = kStrongRelease;
        }
        else
        {
            Hold(*warrior, kSampleWorldButtonStrike);
        }
    }
    input.SetStick(stick);
}

// Picks the stick from the position at this call, so it has to be called again as the warrior
// moves. Toward 10, it pushes fully right at 9.4 and lets the stick go at 9.6.
void ScriptedWarrior::WalkTo(float x)
{
    Entity* warrior = m_simulation.GetEntity(m_warrior);
    if (!Alive(warrior))
    {
        return;
    }
    Release(*warrior, kSampleWorldButtonStrike);
    const float dx = x - warrior->GetPosition().x;
    warrior->GetInput().SetStick(
        Vector2(std::fabs(dx) < 0.5f ? 0.0f : (dx > 0.0f ? 1.0f : -1.0f), 0.0f));
}

// Takes the pointer by reference and leaves it empty, so calling it again, or with no simulation,
// only unsets the factory.
void EndHostedLevel(std::unique_ptr<Simulation>& simulation, fjtest::RecordingRenderBuffer& buffer)
{
    if (simulation)
    {
        simulation->End(ObjectId(1), buffer);
        simulation.reset();
    }
    SetSimulationLevelFactory(nullptr);
}

} // namespace sampletest
