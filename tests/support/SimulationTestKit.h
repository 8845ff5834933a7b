#pragma once
// A small level for tests and benchmarks of the simulation: an archive of
// fixture templates (global settings, lane templates, a player, a grunt, a
// wall post and a shared crate, all with physics bodies), a destination made
// of fixture lanes behind the level interfaces (lanes of "Dressed.lane" are
// dressed by a lane mesh into the destination's result object), a voyage, a
// listener, and a stand-in health extension that adds the health pool and
// applies every hit it receives.
//
// Registration is process-wide (the physics extension, the stand-ins for
// types 6 and 80, the lane, lighting and procedural kinds, the level
// factory); a
// SimulationKit registers on construction and takes it back on
// destruction. Header-only; links the game libraries through the test that
// includes it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/BinaryReader.h"
#include "core/BitStream.h"
#include "core/ConsoleFileSystem.h"
#include "core/MemoryStream.h"
#include "formats/ArchiveWriter.h"
#include "formats/ByteBuilder.h"
#include "formats/EntityFileWriter.h"
#include "formats/GlobalSettingsWriter.h"
#include "formats/ProceduralWriter.h"
#include "formats/SimulationWriters.h"
#include "game/characters/PhysicsExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GameTemplateLoader.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/objects/ResourcePools.h"
#include "game/procedural/ProceduralResultObject.h"
#include "game/procedural/ProceduralTemplate.h"
#include "game/simulation/CollisionHistory.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/EntityReplication.h"
#include "game/simulation/GameplayHooks.h"
#include "game/simulation/LaneFloor.h"
#include "game/simulation/LaneGeometry.h"
#include "game/simulation/LevelInterfaces.h"
#include "game/simulation/LightingSetup.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/SimulationListener.h"
#include "game/simulation/SpawnGroup.h"
#include "net/ConnectionSettings.h"
#include "net/NetworkSession.h"
#include "net/PacketBuffer.h"
#include "support/FakeConnectionManager.h"
#include "support/FuzzCheck.h"
#include "support/GameTestKit.h"
#include "support/MemoryArchive.h"
#include "support/RecordingRenderBuffer.h"

namespace fjtest
{

inline uint32_t FileIdOfPath(const char* path)
{
    return FilenameIdOf(path);
}

// The health stand-in (type 6): pool 1 from the body's int value, every hit
// applied and counted; also a source of one spawn group (the death group).
class KitHealthTemplate;

class KitHealth : public EntityExtension
{
public:
    KitHealth(Entity* entity, const EntityExtensionTemplate* extensionTemplate, float health)
        : EntityExtension(ExtensionType::Health, entity, extensionTemplate)
    {
        entity->GetStats().Add(StatId::MaxHealth, health);
        entity->GetPools().AddPool(PoolId::Health, 0.0f, health, health);
    }
    bool ListensToEvents() const override { return true; }
    // It writes no state of its own.
    void AddNetInputs(NetInputs& /*inputs*/) override {}
    void HandleEvent(const EntityEvent& event) override
    {
        if (event.GetKind() == EntityEventKind::Hit)
        {
            const auto& hit = static_cast<const EntityEventHit&>(event);
            ++hits;
            lastAttacker = hit.entityId;
            lastCritical = hit.damage.critical;
            if (IsLocallyOwned())
            {
                GetEntity()->ApplyDamageList(hit.damage);
            }
        }
        else if (event.GetKind() == EntityEventKind::Target)
        {
            target = static_cast<const EntityEventTarget&>(event).targetId;
        }
    }

    int32_t hits = 0;
    uint16_t lastAttacker = 0;
    bool lastCritical = false;
    uint16_t target = 0;
};

class KitHealthTemplate : public EntityExtensionTemplate, public SpawnGroupSource
{
public:
    KitHealthTemplate() : EntityExtensionTemplate(ExtensionType::Health) {}
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override
    {
        list.push_back(std::make_unique<KitHealth>(&entity, this, health));
    }
    // float health, then a spawn-group record.
    void Load(BinaryReader& reader, ITemplateLoader& loader) override
    {
        health = reader.ReadSingle();
        deathGroup.Load(reader, loader);
    }
    const SpawnGroup* GetSpawnGroup(int32_t index) const override
    {
        return index == 0 ? &deathGroup : nullptr;
    }

    float health = 100.0f;
    SpawnGroup deathGroup;
};

inline std::unique_ptr<EntityExtensionTemplate> CreateKitHealthTemplate()
{
    return std::make_unique<KitHealthTemplate>();
}

inline std::vector<uint8_t> KitHealthBody(float health, const std::vector<uint8_t>& group = {})
{
    formats::ByteBuilder out;
    out.F32(health);
    out.Bytes(group.empty() ? formats::SpawnGroupRecord({}, 0) : group);
    return out.Get();
}

// The playable character stand-in (type 80): a player by its kind and this
// extension; counts combo hits and can be put in super mode.
class KitPlayer : public EntityExtension, public PlayableCharacterHooks
{
public:
    using EntityExtension::EntityExtension;
    // It writes no state of its own.
    void AddNetInputs(NetInputs& /*inputs*/) override {}
    bool IsSuperModeActive() const override { return super; }
    void AddComboHit() override { ++comboHits; }
    // The stand-in has no states of its own to bound a hold by.
    bool IsHoldExplained(uint8_t holder, int32_t /*state*/) const override { return holder == 0; }

    bool super = false;
    int32_t comboHits = 0;
};

class KitPlayerTemplate : public EntityExtensionTemplate
{
public:
    KitPlayerTemplate() : EntityExtensionTemplate(ExtensionType::PlayableCharacter) {}
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override
    {
        list.push_back(
            std::make_unique<KitPlayer>(ExtensionType::PlayableCharacter, &entity, this));
    }
    void Load(BinaryReader& reader, ITemplateLoader&) override { reader.ReadInt32(); }
};

inline std::unique_ptr<EntityExtensionTemplate> CreateKitPlayerTemplate()
{
    return std::make_unique<KitPlayerTemplate>();
}

struct KitVoyage : public IVoyageDescription
{
    uint16_t GetId() const override { return id; }
    bool StartsOnLongboat() const override { return false; }
    int32_t GetDifficulty() const override { return difficulty; }
    uint64_t GetProgressMask(int32_t) const override { return progress; }

    uint16_t id = 7;
    int32_t difficulty = 0;
    uint64_t progress = 0;
};

// Answers the players' queries from its fields and records what the level
// flow and the objects report.
struct KitListener : public SimulationListener
{
    int32_t GetPlayerSlotOfEntity(uint16_t id) override
    {
        const auto found = playerSlots.find(id);
        return found != playerSlots.end() ? found->second : kNoPlayerSlot;
    }
    int32_t GetUpgradeLevel(uint16_t, int32_t) override { return 0; }
    int32_t GetPlayerLevel(uint16_t) override { return 0; }
    bool IsRemotePlayerReady(uint16_t) override { return remoteIndicator; }
    int32_t CountLivingPlayers() override { return playersInPlay; }
    bool CanTakeConsumable(uint16_t, uint32_t, int32_t) override { return false; }
    bool GiveConsumable(uint16_t, uint32_t, int32_t) override { return false; }
    int32_t GetConsumableCount(uint16_t, uint32_t consumable) override
    {
        return Holds(consumable) ? keys : 0;
    }
    void UseConsumable(uint16_t, uint32_t consumable, int32_t count) override
    {
        (Holds(consumable) ? keys : otherSpent) -= count;
    }
    bool Holds(uint32_t consumable) const
    {
        return onlyConsumable == 0 || consumable == onlyConsumable;
    }
    void AddCoins(uint16_t entityId, int32_t amount) override
    {
        coinAwards.emplace_back(entityId, amount);
    }
    void AwardKill(uint16_t killerId) override { kills.push_back(killerId); }
    int32_t GetCoins(uint16_t) override { return coins; }
    int32_t GetTreasures(uint16_t) override { return 0; }
    void CollectTreasure(const EntityTemplate* treasure) override { treasures.push_back(treasure); }
    const std::vector<const EntityTemplate*>& GetCollectedTreasures() override { return treasures; }
    void AddBossHealth(float, float) override {}
    void ShowBossIntro(uint32_t puppetId, int32_t nameStringId, float duration) override
    {
        bossIntros.push_back({puppetId, nameStringId, duration});
    }
    void OpenEquipmentStore(uint16_t, uint16_t, const EntityExtensionTemplate*) override {}
    void OpenUpgradeStore(uint16_t, uint16_t) override {}
    void OpenAchievements(uint16_t, uint16_t) override {}
    void OpenConsumableStore(uint16_t, uint16_t, const EntityExtensionTemplate*) override {}
    bool StoreHasNewItems(uint16_t, const EntityExtensionTemplate*) override { return false; }
    bool CanAffordUpgrade(uint16_t) override { return false; }
    bool ExchangeTreasure(uint16_t, int32_t) override { return false; }
    void SetMusic(uint32_t musicId) override { music.push_back(musicId); }
    // Recorded as track 0.
    void ResetMusic() override { music.push_back(0); }
    void UnlockDoor(uint32_t low, uint32_t high) override
    {
        progress |= static_cast<uint64_t>(low) | (static_cast<uint64_t>(high) << 32);
    }
    bool TestProgressMask(uint32_t low, uint32_t high, bool) override
    {
        return ((low & static_cast<uint32_t>(progress)) |
                (high & static_cast<uint32_t>(progress >> 32))) != 0;
    }
    bool OwnsAnyItem(uint16_t, const std::vector<const GameTemplate*>&) override { return false; }
    bool ShowItemAward(const GameTemplate*) override
    {
        ++awards;
        return true;
    }
    void ChangeVoyageProgress(int32_t delta) override { progressDeltas.push_back(delta); }
    int32_t GetTier() override { return tier; }
    int32_t ToggleTier() override { return tier = tier == 1 ? 2 : 1; }
    void ShowPlayerNotification(uint16_t, const std::string&, int32_t, float) override {}
    void ShowGoAhead() override { ++goAheads; }
    bool IsAwardShowing() override { return ignoresPlayerHits; }
    // With `namesPlayers`, a text meant for a player ends in "@" and its
    // entity id, so a test sees whose controls it would name.
    std::string TextForPlayer(uint16_t entityId, const std::string& text) override
    {
        return namesPlayers ? text + "@" + std::to_string(entityId) : text;
    }

    struct BossIntro
    {
        uint32_t puppet = 0;
        int32_t name = 0;
        float duration = 0.0f;
    };

    // The game flow's answer: player hits count for nothing.
    bool ignoresPlayerHits = false;
    int32_t playersInPlay = 1;
    // Entity id -> player slot 0-2; others have none.
    std::map<uint16_t, int32_t> playerSlots;
    bool remoteIndicator = false;
    bool namesPlayers = false;
    // Every consumable count (keys, flasks, revives) reads this, or with
    // `onlyConsumable` set only that one: others read 0, and what is spent of
    // them goes (negative) to `otherSpent`.
    int32_t keys = 0;
    uint32_t onlyConsumable = 0;
    int32_t otherSpent = 0;
    int32_t awards = 0;
    std::vector<uint16_t> kills;
    std::vector<std::pair<uint16_t, int32_t>> coinAwards;
    int32_t coins = 0;
    uint64_t progress = 0;
    int32_t tier = 1;
    std::vector<const EntityTemplate*> treasures;
    std::vector<BossIntro> bossIntros;
    // Every SetMusic's track, and 0 for every ResetMusic, in order.
    std::vector<uint32_t> music;
    std::vector<int32_t> progressDeltas;
    int32_t goAheads = 0;
};

// One lane piece of the fixture destination, in chunk 0's coordinates.
struct KitPiece
{
    int32_t lane = 0;
    float xStart = 0.0f;
    float xEnd = 0.0f;
    const char* laneTemplate = "DATA:Lanes\\Floor.lane";
};

// A destination of one chunk at x 0 whose lanes are the given pieces.
class KitDestination : public IDestination
{
public:
    KitDestination(ITemplateLoader& loader, SimulationContext& context,
                   const std::vector<KitPiece>& pieces)
    {
        Simulation* simulation = context.simulation;
        for (const KitPiece& piece : pieces)
        {
            const auto* laneTemplate = static_cast<const LaneTemplate*>(
                loader.GetTemplate(TemplateType::Lane, FileIdOfPath(piece.laneTemplate)));
            auto geometry = std::make_unique<LaneGeometry>();
            geometry->Build(&context, &simulation->GetPhysicsWorld(), 0, piece.lane, 0.0f,
                            piece.xStart, piece.xEnd, 0, laneTemplate, &dressing,
                            &simulation->GetLanes(), 1);
            m_pieces.push_back(std::move(geometry));
        }
    }
    int32_t AddChunk(int32_t, const ChunkPlacement&) override { return -1; }
    void Update(ObjectId scene, RenderBuffer& buffer, const Camera&) override
    {
        for (auto& piece : m_pieces)
        {
            piece->SetX(0.0f);
            piece->UpdateMoving(buffer, 0);
        }
        dressing.Update(scene, buffer);
        ++updates;
    }
    void SpawnVisuals(ObjectId scene, RenderBuffer& buffer, const Camera&) override
    {
        dressing.Spawn(scene, buffer);
        for (auto& piece : m_pieces)
        {
            piece->BuildMesh(scene, buffer);
        }
        dressing.Build();
    }
    void RemoveVisuals(ObjectId scene, RenderBuffer& buffer) override
    {
        dressing.RemoveRenderObjects(scene, buffer);
        for (auto& piece : m_pieces)
        {
            piece->RemoveMesh(buffer);
        }
    }
    void WriteState(BitStreamWriter& writer) override { writer.WriteUInt(completedFlag, 1); }
    void ReadState(BitStreamReader& reader) override { readFlag = reader.ReadUInt32(1); }
    void ApplyReadState() override { completedFlag = readFlag; }
    bool GetCameraAnchor(float&, float&) const override { return false; }
    float GetChunkCenterX(int32_t chunk) const override { return chunk == 0 ? 20.0f : 0.0f; }
    bool GetChunkX(int32_t chunk, float& x) const override
    {
        if (chunk != 0)
        {
            return false;
        }
        x = 0.0f;
        return true;
    }
    bool GetChunkVelocity(int32_t chunk, Vector3& velocity) const override
    {
        velocity = Vector3();
        return chunk == 0;
    }
    int32_t GetChunkCount() const override { return 1; }
    float GetLevelWidthInChunks() const override { return 20.0f; }
    // The camera starts at x 20, the middle of the floor.
    float GetXOriginShift() const override { return -20.0f; }
    float GetCameraZoom() const override { return 1.0f; }
    float GetCameraHeight() const override { return 0.0f; }
    bool IsCompleted() const override { return completedFlag != 0; }
    uint32_t GetSeed() const override { return 5; }
    bool AllowsRespawn() const override { return false; }
    float GetFallDamage() const override { return fallDamage; }
    void SetBlackAndWhite() override { ++blackAndWhiteCalls; }
    int32_t GetFloorPlaneKind() const override { return floorPlaneKind; }
    void GetDebugText(std::string& text) const override { text += "Kit destination\n"; }

    uint32_t completedFlag = 0;
    uint32_t readFlag = 0;
    float fallDamage = 10.0f;
    // 1 water, 2 lava under the lanes.
    int32_t floorPlaneKind = 0;
    int32_t updates = 0;
    int32_t blackAndWhiteCalls = 0;
    // The lanes' dressing, one column as a chunk's; declared before the
    // pieces, which dress into it.
    ProceduralResultObject dressing{0.0f, 40.0f, 41.0f, 6, 1};
    std::vector<std::unique_ptr<LaneGeometry>> m_pieces;
};

// The pieces the next destination is built from, and the last one built.
inline std::vector<KitPiece>& KitLayout()
{
    static std::vector<KitPiece> layout;
    return layout;
}

inline KitDestination*& LastKitDestination()
{
    static KitDestination* last = nullptr;
    return last;
}

inline IDestination* CreateKitDestination(ITemplateLoader& loader, const IVoyageDescription&,
                                          SimulationContext& context)
{
    auto* destination = new KitDestination(loader, context, KitLayout());
    LastKitDestination() = destination;
    return destination;
}

// Four lanes of flat floor from x 0 to 40.
inline std::vector<KitPiece> FlatLanes(float xEnd = 40.0f)
{
    std::vector<KitPiece> pieces;
    for (int32_t lane = 0; lane < 4; ++lane)
    {
        pieces.push_back({lane, 0.0f, xEnd, "DATA:Lanes\\Floor.lane"});
    }
    return pieces;
}

inline std::unique_ptr<GameTemplate> CreateLaneTemplateKind()
{
    return std::make_unique<LaneTemplate>();
}

inline std::unique_ptr<GameTemplate> CreateLightingTemplateKind()
{
    return std::make_unique<LightingSetupTemplate>();
}

inline std::unique_ptr<GameTemplate> CreateProceduralTemplateKind()
{
    return std::make_unique<ProceduralTemplate>();
}

// The dressing of "Dressed.lane": a lane mesh with a texture per index.
inline std::vector<uint8_t> KitLaneMeshFile()
{
    formats::LaneMeshBody body;
    for (size_t i = 0; i < body.textures.size(); ++i)
    {
        body.textures[i] = "DATA:Textures\\Lane" + std::to_string(i) + ".png";
    }
    formats::ProceduralFileRecord file;
    file.roots = {formats::ProceduralRecord(formats::ProceduralKind::LaneMesh,
                                            formats::BuildLaneMeshBody(body))};
    return formats::BuildProceduralFile(file);
}

inline formats::EntityRecord BodyRecord(int32_t kind, uint8_t mode,
                                        const formats::PhysicsBodyRecord& body, float health,
                                        bool player)
{
    formats::EntityRecord record;
    record.kind = kind;
    record.replicationMode = mode;
    record.relevanceMargin = 2.0f;
    record.extensions.push_back({2, formats::BuildPhysicsBody(body)});
    if (health > 0.0f)
    {
        record.extensions.push_back({6, KitHealthBody(health)});
    }
    if (player)
    {
        record.extensions.push_back({80, formats::ByteBuilder().I32(0).Get()});
    }
    return record;
}

// The fixture archive, its loader and the registrations a simulation needs.
class SimulationKit
{
public:
    static constexpr const char* kPlayer = "DATA:Entities\\Player.entity";
    static constexpr const char* kGrunt = "DATA:Entities\\Grunt.entity";
    static constexpr const char* kPost = "DATA:Entities\\Post.entity";
    static constexpr const char* kCrate = "DATA:Entities\\Crate.entity";
    static constexpr const char* kLocal = "DATA:Entities\\Spark.entity";
    // An enemy that falls back to its last safe floor point.
    static constexpr const char* kWalker = "DATA:Entities\\Walker.entity";
    // Floor dressed by a lane mesh.
    static constexpr const char* kDressedLane = "DATA:Lanes\\Dressed.lane";

    SimulationKit()
        : m_physics(ExtensionType::Physics, GetPhysicsExtensionTemplateCreator()),
          m_health(ExtensionType::Health, &CreateKitHealthTemplate),
          m_player(ExtensionType::PlayableCharacter, &CreateKitPlayerTemplate),
          m_lanes(TemplateType::Lane, &CreateLaneTemplateKind),
          m_lighting(TemplateType::LightingSetup, &CreateLightingTemplateKind),
          m_procedural(TemplateType::Procedural, &CreateProceduralTemplateKind)
    {
        m_factory.createDestination = &CreateKitDestination;
        SetSimulationLevelFactory(&m_factory);
        KitLayout() = FlatLanes();
    }
    ~SimulationKit()
    {
        SetSimulationLevelFactory(nullptr);
        loader.reset();
        archive.reset();
    }
    SimulationKit(const SimulationKit&) = delete;
    SimulationKit& operator=(const SimulationKit&) = delete;

    // Adds a file to the archive built by Load.
    void Add(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        m_writer.AddStored(name, bytes);
    }

    // The standard fixtures, then the archive and the loader.
    void Load()
    {
        formats::GlobalSettingsRecord settings;
        Add("GlobalSettings/Default.globalsettings", formats::BuildGlobalSettingsFile(settings));
        Add("Lanes/Floor.lane", formats::BuildLaneFile({}));
        formats::LaneRecord wall;
        wall.kind = LaneTemplate::kKindBlocked;
        Add("Lanes/Wall.lane", formats::BuildLaneFile(wall));
        formats::LaneRecord dressed;
        dressed.procedural = "DATA:Procedurals\\LaneMesh.procedural";
        Add("Lanes/Dressed.lane", formats::BuildLaneFile(dressed));
        Add("Procedurals/LaneMesh.procedural", KitLaneMeshFile());
        formats::PhysicsBodyRecord playerBody;
        playerBody.collisionGroup = 1;
        Add("Entities/Player.entity",
            formats::BuildEntityFile(BodyRecord(EntityKind::Player, ReplicationMode::HostOwned,
                                                playerBody, 100.0f, true)));
        formats::PhysicsBodyRecord gruntBody;
        gruntBody.collisionGroup = 5;
        Add("Entities/Grunt.entity",
            formats::BuildEntityFile(BodyRecord(EntityKind::Enemy, ReplicationMode::HostOwned,
                                                gruntBody, 50.0f, false)));
        formats::PhysicsBodyRecord walkerBody;
        walkerBody.collisionGroup = 5;
        walkerBody.tracksSafePoint = true;
        Add("Entities/Walker.entity",
            formats::BuildEntityFile(BodyRecord(EntityKind::Enemy, ReplicationMode::HostOwned,
                                                walkerBody, 40.0f, false)));
        formats::PhysicsBodyRecord postBody;
        postBody.halfWidth = 1.6f;
        postBody.motionFactor = 0.0f;
        postBody.collisionGroup = 5;
        Add("Entities/Post.entity",
            formats::BuildEntityFile(
                BodyRecord(EntityKind::Object, ReplicationMode::HostOwned, postBody, 0.0f, false)));
        formats::PhysicsBodyRecord crateBody;
        crateBody.collisionGroup = 7;
        Add("Entities/Crate.entity",
            formats::BuildEntityFile(
                BodyRecord(EntityKind::Object, ReplicationMode::Shared, crateBody, 30.0f, false)));
        Add("Entities/Spark.entity",
            formats::BuildEntityFile(
                BodyRecord(EntityKind::Object, ReplicationMode::Local, crateBody, 0.0f, false)));
        archive = std::make_unique<MemoryArchive>(m_writer.Build());
        archive->Init();
        loader = std::make_unique<GameTemplateLoader>(archive.get());
    }

    const EntityTemplate* Template(const char* path) const
    {
        return GetEntityTemplate(*loader, FileIdOfPath(path));
    }
    const GlobalSettingsTemplate* Settings() const { return loader->GetGlobalSettings(); }

    std::unique_ptr<MemoryArchive> archive;
    std::unique_ptr<GameTemplateLoader> loader;

private:
    ScopedExtensionTemplate m_physics;
    ScopedExtensionTemplate m_health;
    ScopedExtensionTemplate m_player;
    ScopedTemplateKind m_lanes;
    ScopedTemplateKind m_lighting;
    ScopedTemplateKind m_procedural;
    SimulationLevelFactory m_factory;
    formats::ArchiveWriter m_writer;
};

// One simulation over a loaded kit, begun, with a recording buffer; ended by
// Close or on destruction. Without a client id it runs with no session
// (local, the host); with one, on a session over a fake connection manager
// that answers as that client (0 the host). Test fixtures derive from it and
// Open it once their kit is loaded.
class KitSimulation
{
public:
    static constexpr int32_t kNoSession = -1;

    KitSimulation() = default;
    explicit KitSimulation(SimulationKit& kit, int32_t client = kNoSession) { Open(kit, client); }
    ~KitSimulation() { Close(); }
    KitSimulation(const KitSimulation&) = delete;
    KitSimulation& operator=(const KitSimulation&) = delete;

    // The kit must stay loaded until Close.
    void Open(SimulationKit& kit, int32_t client = kNoSession)
    {
        Close();
        m_kit = &kit;
        if (client != kNoSession)
        {
            auto fake = std::make_unique<FakeConnectionManager>();
            fake->host = client == 0;
            fake->localClientId = static_cast<uint8_t>(client);
            manager = fake.get();
            ConnectionSettings settings;
            settings.connectionMode = ConnectionSettings::kPublic;
            session = std::make_unique<NetworkSession>(settings, nullptr, std::move(fake));
        }
        Start();
    }
    void Close()
    {
        Stop();
        session.reset();
        manager = nullptr;
        m_kit = nullptr;
    }
    // A new simulation on the given lanes.
    void Rebuild(const std::vector<KitPiece>& layout)
    {
        Stop();
        KitLayout() = layout;
        Start();
    }
    // Null when the template is not loaded or no id is free.
    Entity* Spawn(const char* path, const Vector3& at)
    {
        uint16_t id = 0;
        Entity* entity = nullptr;
        simulation->SpawnEntityGet(id, GetEntityTemplate(*m_kit->loader, FileIdOfPath(path)), at,
                                   entity);
        return entity;
    }
    void Step(int32_t steps = 1)
    {
        for (int32_t i = 0; i < steps; ++i)
        {
            simulation->Update(ObjectId(1), buffer, aspect);
        }
    }
    Simulation* operator->() const { return simulation.get(); }

    // The view's aspect from the next Open or Rebuild on.
    float aspect = 16.0f / 9.0f;
    KitVoyage voyage;
    // The voyage the next Open or Rebuild builds from instead of `voyage`;
    // it must outlive the simulation.
    const IVoyageDescription* description = nullptr;
    KitListener listener;
    // When set, the simulation reports to it instead of `listener` from the
    // next Open or Rebuild on (it must outlive the simulation).
    SimulationListener* listenerOverride = nullptr;
    RecordingRenderBuffer buffer;
    FakeConnectionManager* manager = nullptr;
    std::unique_ptr<NetworkSession> session;
    std::unique_ptr<Simulation> simulation;

private:
    void Start()
    {
        simulation = std::make_unique<Simulation>(
            session.get(), listenerOverride != nullptr ? listenerOverride : &listener,
            *m_kit->loader, description != nullptr ? *description : voyage, m_kit->Settings());
        simulation->Begin(ObjectId(1), buffer, aspect);
    }
    void Stop()
    {
        if (simulation)
        {
            simulation->End(ObjectId(1), buffer);
            simulation.reset();
        }
    }

    SimulationKit* m_kit = nullptr;
};

// Blob 3 as `writer` writes it (its simulation id and, on the host, the
// host's part), but carrying `records` in place of its own entities, framed
// as the block frames them: what a hostile peer could send.
inline std::vector<uint8_t> EntityBlockWith(Simulation& writer,
                                            const std::vector<std::vector<uint8_t>>& records)
{
    MemoryStream stream(PacketBuffer::kCapacity);
    {
        BitStreamWriter w(stream);
        writer.WriteEntityState(w);
        w.WriteUInt(static_cast<uint32_t>(records.size()), EntityReplication::kRecordCountBits);
        for (const std::vector<uint8_t>& record : records)
        {
            w.AlignToByte();
            w.WriteUInt(static_cast<uint32_t>(record.size()), EntityReplication::kRecordLengthBits);
            w.WriteBytes(record.data(), static_cast<int32_t>(record.size()));
        }
        w.Flush();
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
}

// The record that `entity`'s owner sends of it, named `id` instead when that
// is not 0 (the id leads the record, in 16 bits).
inline std::vector<uint8_t> RecordOf(Simulation& owner, Entity& entity, uint16_t id = 0)
{
    std::vector<uint8_t> record;
    if (owner.GetEntityManager().WriteEntityRecord(entity, record) < 2)
    {
        return {};
    }
    if (id != 0)
    {
        record[0] = static_cast<uint8_t>(id >> 8);
        record[1] = static_cast<uint8_t>(id & 0xFF);
    }
    return record;
}

// For the fuzz targets: every body of the simulation's collision world names
// an entity the simulation holds (reading it, which the sanitizer catches
// when it is gone); aborts otherwise.
inline void CheckCollisionBodies(Simulation& simulation)
{
    std::vector<CollisionHit> hits;
    simulation.GetCollisionHistory().QueryBox(Vector3(), Vector3(1.0e6f, 1.0e6f, 1.0e6f),
                                              0xFFFFFFFFu, hits, 0);
    for (const CollisionHit& hit : hits)
    {
        FuzzCheck(hit.entity != nullptr && simulation.GetEntity(hit.entity->GetId()) == hit.entity);
    }
}

inline PhysicsExtension* BodyOf(const Entity* entity)
{
    return entity != nullptr
               ? dynamic_cast<PhysicsExtension*>(entity->GetExtension(ExtensionType::Physics))
               : nullptr;
}

inline KitHealth* HealthOf(const Entity* entity)
{
    return entity != nullptr ? dynamic_cast<KitHealth*>(entity->GetExtension(ExtensionType::Health))
                             : nullptr;
}

} // namespace fjtest
