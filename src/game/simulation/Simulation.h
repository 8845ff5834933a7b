#pragma once
// The simulation of one destination: from the moment the in-game state
// enters a level until it leaves it. It owns everything that lives only as
// long as the level (the entities through the entity manager, the
// destination, the game camera, the collision history, the enemy target
// assignment, the area-attack and attack-pattern managers, the spawn groups,
// the floating texts, a rumble mixer and the physics world), steps them once
// per fixed step of 1/60 s in a fixed order, decides on the host when and how
// the level ends, and exchanges its state with the peers of an online game
// every step (blob 3, the entity block, and blob 4, the start-event block).
//
// Lifecycle: constructed -> Begin -> Update every step while the result is 0
// -> End -> destroyed. Everything peers send is checked before it acts:
// blocks and messages of another simulation id are ignored, host messages
// come only from client 0, client messages speak only for the sender's own
// players, and template ids named by a peer are looked up among the loaded
// templates only. Main thread only.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/LogThrottle.h"
#include "core/Rng.h"
#include "core/Vector.h"
#include "game/objects/EventMixers.h"
#include "game/objects/SimulationContext.h"
#include "render/ObjectId.h"

class AreaAttackManager;
class BitStreamReader;
class BitStreamWriter;
class CollisionHistoryWorld;
class Entity;
class EntityExtension;
class EntityExtensionTemplate;
class EntityManager;
class EntityTemplate;
class EnemyTargetAssignment;
class FloatingTextList;
class GameTemplate;
class GameCamera;
class GameTemplateLoader;
class GlobalSettingsTemplate;
class IAttackPatternManager;
class IDestination;
class IVoyageDescription;
class LaneFloor;
class NavGraph;
class NetworkSession;
class RenderBuffer;
class SimulationListener;
class SpawnGroupSet;
class b2Body;
class b2World;
struct NetEvent;

namespace Verlet
{
class Gravity;
}

// Told when a simulation starts and ends writing and publishing one of its own
// blocks (blob 3 or 4; the reading of the peers' blocks lies outside), so that
// a measuring tool can time what a step spends on it. Main thread.
class BlockWriteObserver
{
public:
    virtual ~BlockWriteObserver() = default;
    virtual void OnBlockWriteBegin() = 0;
    virtual void OnBlockWriteEnd() = 0;
};

struct PersistentObject
{
    const EntityTemplate* entityTemplate = nullptr;
    float healthFraction = 1.0f;
    uint16_t grabbedBy = 0;
    uint16_t rider = 0;
};

class Simulation : public EntityWorld
{
public:
    static constexpr float kStep = 1.0f / 60.0f;
    static constexpr int32_t kVelocityIterations = 4;
    static constexpr int32_t kPositionIterations = 4;
    static constexpr float kWorldGravity = -25.0f;
    // The level cannot be lost before this step.
    static constexpr uint32_t kGraceFrames = 300;
    static constexpr float kDeathDelay = 0.5f;
    static constexpr float kBlackAndWhiteDelay = 1.5f;
    static constexpr int32_t kEntityBlob = 3;
    static constexpr int32_t kEventBlob = 4;
    // The host's client id: host messages come only from it.
    static constexpr uint8_t kHostClient = 0;

    enum Result : int32_t
    {
        Running = 0,
        Defeat = 1,
        Complete = 2,
        SwitchDestination = 3,
    };

    // `session` may be null (nothing can be spawned then); the listener may be
    // null. The loader, voyage and settings must outlive the simulation.
    Simulation(NetworkSession* session, SimulationListener* listener, GameTemplateLoader& loader,
               const IVoyageDescription& voyage, const GlobalSettingsTemplate* settings);
    ~Simulation() override;
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    void Begin(ObjectId scene, RenderBuffer& buffer, float aspect);
    // One step in the fixed order; returns the result.
    int32_t Update(ObjectId scene, RenderBuffer& buffer, float aspect);
    void End(ObjectId scene, RenderBuffer& buffer);
    // Camera follow and zoom, then the camera object (also run by Update).
    void UpdateCamera(ObjectId scene, RenderBuffer& buffer, float aspect);
    // True for the messages it handled.
    bool HandleEvent(const NetEvent& event);

    // EntityWorld.
    bool IsHost() const override;
    uint8_t GetLocalClientId() const override;
    bool GetChunkX(int32_t chunk, float& x) const override;

    // Entities.
    Entity* GetEntity(uint16_t id) const;
    EntityExtension* GetEntityExtension(uint16_t id, int32_t type) const;
    const EntityExtensionTemplate* GetEntityExtensionTemplate(uint16_t id, int32_t type) const;
    bool SpawnEntity(uint16_t& outId, const EntityTemplate* entityTemplate,
                     const Vector3& position);
    bool SpawnEntityGet(uint16_t& outId, const EntityTemplate* entityTemplate,
                        const Vector3& position, Entity*& outEntity);
    // Only a locally owned entity.
    void RemoveEntity(uint16_t id);
    // Host only, shared entities only: tells every peer (this one too) to
    // remove it; without a session it goes at once.
    void RemoveSharedEntity(uint16_t id);
    bool ReplaceEntity(uint16_t id, const EntityTemplate* entityTemplate, bool keepPools);
    bool ReplaceEntityGet(uint16_t id, const EntityTemplate* entityTemplate, bool keepPools,
                          Entity*& outEntity);
    void FindEntitiesInRange(float x0, float x1, std::vector<Entity*>& out) const;
    void FindEntitiesInLane(int32_t lane, float x0, float x1, std::vector<Entity*>& out) const;
    void FindEntitiesInLaneBox(int32_t lane, float x0, float x1, float z0, float z1,
                               std::vector<Entity*>& out) const;
    void FindEntitiesWithExtension(int32_t type, std::vector<Entity*>& out) const;
    const std::vector<uint16_t>& GetPlayerEntityIds() const;
    void GetThreatSummary(int32_t& class1, int32_t& class2, int32_t& class3,
                          float& class3HealthFraction) const;
    void BuildNavGraph(const Entity& mover, float margin, float targetX, NavGraph& graph);
    bool IsAnyPlayerAlive() const;

    // The level.
    float GetChunkXOrZero(int32_t chunk) const;
    Vector3 ChunkToWorld(const Vector3& local, int32_t chunk) const;
    Vector3 GetChunkVelocity(int32_t chunk) const;
    int32_t GetStartChunk() const { return m_startChunk; }
    uint32_t GetDestinationSeed() const;
    bool IsDestinationComplete() const;
    LaneFloor& GetLanes();
    float GetFallDamage() const;
    int32_t GetDifficulty() const;

    // State.
    bool IsRespawnAllowed() const;
    bool IsBusy() const;
    // How many players take part, 0 to 3, as the session counts them; 1
    // without a listener.
    int32_t GetActivePlayerCount() const;
    void GetDebugText(std::string& text) const;
    int32_t GetResult() const { return m_result; }
    uint32_t GetFrame() const { return m_frame; }
    uint16_t GetSimulationId() const { return m_simulationId; }
    SimulationContext& GetContext() { return m_context; }
    SimulationListener* GetListener() const { return m_listener; }
    NetworkSession* GetSession() const { return m_session; }
    GameTemplateLoader& GetTemplateLoader() const { return m_loader; }
    const GlobalSettingsTemplate* GetSettings() const { return m_settings; }
    // The settings, or a default-built set when the simulation has none.
    const GlobalSettingsTemplate& GetSettingsOrDefaults() const;
    CollisionHistoryWorld& GetCollisionHistory() { return *m_collisionHistory; }
    EntityManager& GetEntityManager() { return *m_entityManager; }
    const EntityManager& GetEntityManager() const { return *m_entityManager; }
    AreaAttackManager& GetAreaAttacks() { return *m_areaAttacks; }
    IAttackPatternManager& GetAttackPatterns() { return *m_attackPatterns; }
    SpawnGroupSet& GetSpawnGroups() { return *m_spawnGroups; }
    FloatingTextList& GetFloatingTexts() { return *m_floatingTexts; }
    EnemyTargetAssignment& GetTargetAssignment() { return *m_targetAssignment; }
    IDestination& GetDestination() { return *m_destination; }
    // Null while the destination is still being built (inside the level
    // factory), never afterwards.
    IDestination* FindDestination() const { return m_destination.get(); }
    RumbleMixer& GetRumble() { return m_rumble; }
    GameCamera* GetCamera() const { return m_camera.get(); }
    b2World& GetPhysicsWorld() { return *m_physicsWorld; }
    b2Body* GetGroundBody() const { return m_groundBody; }
    const std::vector<PersistentObject>& GetPersistentObjects() const
    {
        return m_persistentObjects;
    }
    // The destination template (kind 3) the level flow switches to: once set
    // (not null), the host ends the level with the switch result unless the
    // destination is completed.
    void SetSwitchDestination(const GameTemplate* destination)
    {
        m_switchDestination = destination;
    }
    const GameTemplate* GetSwitchDestination() const { return m_switchDestination; }
    // User settings that the in-game state copies in: the health bars over
    // wounded enemies and the ground markers under the players.
    void SetShowHealthBars(bool show) { m_showHealthBars = show; }
    bool GetShowHealthBars() const { return m_showHealthBars; }
    void SetShowPlayerMarkers(bool show) { m_showPlayerMarkers = show; }
    bool GetShowPlayerMarkers() const { return m_showPlayerMarkers; }
    // Called when a peer's key use is confirmed: takes one key and shows the
    // key message.
    void OnKeyUsed(uint16_t actorId);
    // The consumable that unlocks context targets: the targets name it when
    // they come (the gameplay helpers know its file). 0 until then, and no
    // key is counted or spent while it is 0.
    void SetKeyConsumable(uint32_t consumableId) { m_keyConsumable = consumableId; }
    // Damage numbers as stamps and as drifting texts; both on at the start.
    bool ShowsDamageStamps() const { return m_showDamageStamps; }
    void SetShowsDamageStamps(bool value) { m_showDamageStamps = value; }
    bool ShowsDamageDrift() const { return m_showDamageDrift; }
    void SetShowsDamageDrift(bool value) { m_showDamageDrift = value; }

    // Camera control; locks and pans are the host's.
    void SetCameraFollowEntity(uint16_t id, float xOffset);
    void ClearCameraFollowEntity();
    int32_t AddCameraLock(float left, float right);
    void RemoveCameraLock(int32_t handle);
    // Side 1 the left limit, 2 the right limit; others are ignored.
    void SetCameraBound(float x, int32_t side);
    float GetCameraBound(int32_t side) const;
    void StartCameraPan(const Vector3& position, float zoom, float duration, bool cinematic);
    void EndCameraPan(float duration);
    void SnapCamera();
    float GetCameraSkew() const;
    // Where the world point lands on the screen, in UI units (1080 high,
    // aspect x 1080 wide, origin top left); (0, 0) before Begin.
    Vector2 ProjectToUI(const Vector3& point) const;
    void SetCinematic(bool cinematic) { m_cinematic = cinematic; }
    const Vector3& GetCameraPosition() const { return m_cameraPosition; }
    float GetCameraLeftLimit() const { return m_leftLimit; }
    float GetCameraRightLimit() const { return m_rightLimit; }
    float GetProgress() const { return m_progress; }
    float GetPanWeight() const { return m_panWeight; }
    float GetZoomFactor() const { return m_zoomFactor; }
    float GetViewRightEdge() const { return m_viewRightEdge; }
    uint16_t GetCameraFollowEntity() const { return m_followId; }
    const std::map<int32_t, std::pair<float, float>>& GetCameraLocks() const
    {
        return m_cameraLocks;
    }
    bool IsCinematic() const { return m_cinematic; }

    // The per-step exchange (also run by Update).
    // Null (the default) for none; not owned, and must outlive its use.
    void SetBlockWriteObserver(BlockWriteObserver* observer) { m_blockWriteObserver = observer; }
    void SyncEntities(ObjectId scene, RenderBuffer& buffer);
    void SyncEvents();
    // Blob 3 of this peer into the writer; false when nothing fits.
    void WriteEntityState(BitStreamWriter& writer);
    // Reads one peer's blob 3. False, having changed nothing that the block
    // did not finish, when the block is damaged or short.
    bool ReadEntityState(ObjectId scene, RenderBuffer& buffer, const uint8_t* data, int32_t length,
                         uint8_t client);
    void WriteEventState(BitStreamWriter& writer);
    bool ReadEventState(const uint8_t* data, int32_t length, uint8_t client);
    // The steps an area attack of that peer rewinds the collision history:
    // its round trip in steps, rounded, within [0, 60].
    int32_t GetHistoryFramesFor(uint8_t client) const;
    // The peers whose blocks are read in the next exchange.
    const std::set<uint8_t>& GetPendingEntityPeers() const { return m_pendingEntityPeers; }
    const std::set<uint8_t>& GetPendingEventPeers() const { return m_pendingEventPeers; }

private:
    void StepPhysicsWorld();
    // Moves the camera x by `shift` unless the camera locks forbid it.
    void MoveWithinLocks(float shift);
    void CheckResult();
    void CollectPersistentObjects();
    void HandleMessage(const NetEvent& event);
    void WriteHostPart(BitStreamWriter& writer);
    bool IsOwnPlayer(uint16_t actorId, uint8_t client) const;

    std::set<uint8_t> m_pendingEntityPeers;
    std::set<uint8_t> m_pendingEventPeers;
    // Peers that left the session (until one joins under the same id): their
    // blocks are read no more, whatever the session still holds of them.
    std::set<uint8_t> m_departedPeers;
    bool m_respawnByStone = false;
    std::vector<Entity*> m_scratch;
    std::map<int32_t, std::pair<float, float>> m_cameraLocks;
    int32_t m_lastCameraLockHandle = 0;
    Vector3 m_panTarget;
    float m_panZoom = 1.0f;
    float m_panWeight = 0.0f;
    float m_panWeightTarget = 0.0f;
    float m_panRate = 0.0f;
    bool m_cinematic = false;
    uint16_t m_followId = 0;
    float m_followOffset = 0.0f;
    std::vector<PersistentObject> m_persistentObjects;
    SimulationListener* m_listener;
    std::unique_ptr<GameCamera> m_camera;
    Vector3 m_cameraPosition;
    float m_viewRightEdge = 1000.0f;
    float m_leftLimit = -200.0f;
    float m_rightLimit = 200.0f;
    float m_zoomFactor = 1.0f;
    float m_extraHeight = 0.0f;
    uint16_t m_simulationId;
    NetworkSession* m_session;
    BlockWriteObserver* m_blockWriteObserver = nullptr;
    uint32_t m_frame = 0;
    // Damaged entity blocks are logged at most once per this many steps
    // for each client, so that a peer cannot flood the log with them.
    static constexpr uint32_t kDamagedBlockLogSteps = 300;
    LogThrottle<4> m_damagedBlockLog{kDamagedBlockLogSteps};
    LogThrottle<4> m_damagedEventBlockLog{kDamagedBlockLogSteps};
    GameTemplateLoader& m_loader;
    const IVoyageDescription& m_voyage;
    const GlobalSettingsTemplate* m_settings;
    SimulationContext m_context;
    std::unique_ptr<b2World> m_physicsWorld;
    b2Body* m_groundBody = nullptr;
    std::unique_ptr<Verlet::Gravity> m_particleGravity;
    RumbleMixer m_rumble;
    std::unique_ptr<CollisionHistoryWorld> m_collisionHistory;
    std::unique_ptr<FloatingTextList> m_floatingTexts;
    std::unique_ptr<AreaAttackManager> m_areaAttacks;
    std::unique_ptr<IAttackPatternManager> m_attackPatterns;
    std::unique_ptr<SpawnGroupSet> m_spawnGroups;
    std::unique_ptr<EntityManager> m_entityManager;
    std::unique_ptr<EnemyTargetAssignment> m_targetAssignment;
    std::unique_ptr<IDestination> m_destination;
    float m_progress = 0.0f;
    int32_t m_startChunk = -1;
    float m_defeatTimer = 0.0f;
    int32_t m_result = Running;
    float m_deathTimer = kDeathDelay;
    const GameTemplate* m_switchDestination = nullptr;
    float m_aspect = 1.0f;
    uint32_t m_keyConsumable = 0;
    bool m_showHealthBars = true;
    bool m_showPlayerMarkers = true;
    bool m_showDamageStamps = true;
    bool m_showDamageDrift = true;
};
