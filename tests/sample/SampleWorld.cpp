#include "sample/SampleWorld.h"

#include <filesystem>

#include "core/ConsoleFileSystem.h"
#include "game/characters/CharacterRegistration.h"
#include "game/characters/PhysicsExtension.h"
#include "game/enemies/EnemyRegistration.h"
#include "game/levels/AttackPatternManager.h"
#include "game/levels/BackgroundTemplate.h"
#include "game/levels/LevelRegistration.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/ResourcePools.h"
#include "game/procedural/ProceduralTemplate.h"
#include "game/simulation/EmptyLevel.h"
#include "game/simulation/LaneGeometry.h"
#include "game/simulation/LightingSetup.h"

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

Opened& State()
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
        const auto* lane = static_cast<const LaneTemplate*>(
            loader.GetTemplate(TemplateType::Lane, SampleData::IdOf(kGroundLane)));
        Simulation* simulation = context.simulation;
        for (int32_t i = 0; i < kLaneCount; ++i)
        {
            auto piece = std::make_unique<LaneGeometry>();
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

IDestination* CreateFlatDestination(ITemplateLoader& loader, const IVoyageDescription&,
                                    SimulationContext& context)
{
    return new FlatDestination(loader, context);
}

const SimulationLevelFactory& FlatLevel()
{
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
    Opened& state = State();
    if (state.loader)
    {
        return state.open;
    }
    const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path();
    state.open = InitFileSystemAt((folder / "data.torve").string().c_str());
    // What the game registers before it loads its templates.
    RegisterSimulationTemplateKinds();
    RegisterCharacterExtensions();
    RegisterEnemyExtensions();
    RegisterLevelCode();
    RegisterBackgroundTemplateKind();
    RegisterProceduralTemplateKind();
    state.loader = std::make_unique<GameTemplateLoader>(GetFileSystem());
    return state.open;
}

GameTemplateLoader& SampleData::Loader()
{
    return *State().loader;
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

int32_t SampleListener::GetPlayerSlot(uint16_t entityId)
{
    const auto found = slots.find(entityId);
    return found != slots.end() ? found->second : kNoPlayerSlot;
}

int32_t SampleListener::GetConsumableCount(uint16_t entityId, uint32_t consumableId)
{
    const auto found = counts.find({entityId, consumableId});
    return found != counts.end() ? found->second : defaultCount;
}

void SampleListener::RemoveConsumable(uint16_t entityId, uint32_t consumableId, int32_t count)
{
    counts[{entityId, consumableId}] = GetConsumableCount(entityId, consumableId) - count;
}

int32_t SampleListener::GetCoins(uint16_t entityId)
{
    const auto found = coins.find(entityId);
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
    listener.slots[id] = static_cast<int32_t>(m_players.size());
    m_players.push_back(id);
    Step();
    return m_simulation->GetEntity(id);
}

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
            buffer.Clear();
        }
        m_simulation->Update(ObjectId(1), buffer, 16.0f / 9.0f);
        for (uint16_t id : m_players)
        {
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

} // namespace sampletest
