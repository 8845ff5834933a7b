#pragma once
// Every entity of one simulation: creates entities from entity templates,
// gives them ids, keeps them in lists and an id map, adds and removes them
// only at safe points of the step, updates them in the fixed order of
// extension types and answers range queries.
//
// An entity passes through: created (pending spawn, in the id map) ->
// spawned (live, its extensions entered by type) -> removed (out of the id
// map, pending removal) -> despawned and deleted at the next pending pass,
// which runs at the start and the end of every update. Nothing joins or
// leaves the live list during an update, so an entity spawned by an
// extension is updated, and found by range queries, only after the next
// pending pass.
//
// What peers send of the entities, and what is made of theirs, is the
// replication's (EntityReplication, owned here), which changes the store
// only through its calls below.
//
// Ids are 16 bits, 0 none: a peer's ids carry its client id (0 host, 1-3) in
// the top two bits over a 14-bit counter shared by the whole process.
// Main thread only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Vector.h"
#include "game/simulation/EntityReplication.h"
#include "game/simulation/LaneFloor.h"
#include "render/ObjectId.h"

class BitStreamReader;
class BitStreamWriter;
class Entity;
class EntityExtension;
class EntityExtensionTemplate;
class EntityTemplate;
class EntityWorld;
class GameCamera;
class NavGraph;
class PhysicsBodyChunk;
class PhysicsBodyShape;
class PhysicsBodyStep;
struct PhysicsBodyState;
class RenderBuffer;
struct SimulationContext;

class EntityManager
{
public:
    static constexpr int32_t kExtensionUpdateOrderLength = 39;
    // Spawns made while spawning are taken in further passes, at most this
    // many per pending pass; the rest wait for the next one.
    static constexpr int32_t kMaxPendingPasses = 8;

    // `world` answers who is host and the local client id: without one,
    // nothing can be spawned. Neither is owned.
    EntityManager(EntityWorld* world, SimulationContext* context);
    // Deletes every entity it still holds, without render calls: the owner
    // removes them with RemoveAll first when their render objects matter.
    ~EntityManager();
    EntityManager(const EntityManager&) = delete;
    EntityManager& operator=(const EntityManager&) = delete;

    // Creates an entity owned by this peer under a new id. Nothing is created
    // (outId 0, false) without a world or a template, on a client for a
    // host-only template, while no client id is assigned, or when this
    // client has no free id.
    bool SpawnEntity(uint16_t& outId, const EntityTemplate* entityTemplate, const Vector3& position,
                     Entity** outEntity = nullptr);
    // Builds an entity under a known id (the replication reader's ids). Null
    // for id 0, an id in use, or no template.
    Entity* CreateEntity(uint8_t owner, uint16_t id, const EntityTemplate* entityTemplate,
                         const Vector3& position, uint16_t ownershipSequence);
    // Rebuilds the entity under the same id, position and ownership sequence
    // from another template, carrying extension state over and, on request,
    // the pools. Null when the id is not in use or there is no template.
    Entity* ReplaceEntity(uint8_t owner, uint16_t id, const EntityTemplate* entityTemplate,
                          bool keepPools);
    // What CreateEntity and ReplaceEntity make, built aside and not yet
    // entered, so that the replication reader can read a record's state into
    // it before deciding: null where those would give null. AddBuilt enters
    // one (in place of the entity under its id, if any); DiscardBuilt lets
    // one go, releasing what its construction acquired.
    std::unique_ptr<Entity> BuildEntity(uint8_t owner, uint16_t id,
                                        const EntityTemplate* entityTemplate,
                                        const Vector3& position, uint16_t ownershipSequence) const;
    std::unique_ptr<Entity> BuildReplacement(uint8_t owner, uint16_t id,
                                             const EntityTemplate* entityTemplate,
                                             bool keepPools) const;
    Entity* AddBuilt(std::unique_ptr<Entity> entity);
    static void DiscardBuilt(std::unique_ptr<Entity> entity);
    // The same for a locally owned entity, owned by the local client.
    bool ReplaceLocalEntity(uint16_t id, const EntityTemplate* entityTemplate, bool keepPools,
                            Entity** outEntity = nullptr);
    // Only when this peer owns the entity.
    void RemoveEntity(uint16_t id);
    // Whoever owns it.
    void RemoveEntityNow(uint16_t id);
    // Removes every entity and processes the removals at once.
    void RemoveAll(ObjectId scene, RenderBuffer& buffer);

    // A player character: kind player, with a playable-character extension.
    static bool IsPlayer(const Entity& entity);

    Entity* FindEntity(uint16_t id) const;
    EntityExtension* FindEntityExtension(uint16_t id, int32_t type) const;
    const EntityExtensionTemplate* GetEntityExtensionTemplate(uint16_t id, int32_t type) const;

    // Each clears `out`, then walks the live entities in spawn order. The x
    // range of an entity is x +- its body's half width (a point without a
    // body); touching counts.
    void FindEntitiesInRange(float x0, float x1, std::vector<Entity*>& out) const;
    // Entities with a body standing in the lane.
    void FindEntitiesInLane(int32_t lane, float x0, float x1, std::vector<Entity*>& out) const;
    // ... whose [z, z + body height] also meets [z0, z1].
    void FindEntitiesInLaneBox(int32_t lane, float x0, float x1, float z0, float z1,
                               std::vector<Entity*>& out) const;
    // Entities whose template has an extension template of the type.
    void FindEntitiesWithExtension(int32_t type, std::vector<Entity*>& out) const;
    // Adds the ids of the entities (live and pending) that the client owns.
    void CollectOwnedIds(uint8_t client, std::set<uint16_t>& out) const;
    // Adds the ids of the player-kind entities (live and pending) made under
    // the client's ids, whoever holds them.
    void CollectPlayersMadeBy(uint8_t client, std::set<uint16_t>& out) const;

    // Over every enemy (kind 3): the summed threat weights of classes 1, 2 and
    // 3, and the health fraction of class 3 (1 when it has no maximum).
    void GetThreatSummary(int32_t& class1, int32_t& class2, int32_t& class3,
                          float& class3HealthFraction) const;

    // The x range that bodies keep inside, and the camera skew; set every step
    // by the camera.
    void SetActiveRange(float left, float right, float skew);
    float GetActiveLeft() const { return m_activeLeft; }
    float GetActiveRight() const { return m_activeRight; }
    float GetActiveSkew() const { return m_activeSkew; }
    // The camera's scroll limits, which bodies that keep inside them stop at;
    // set every step by the simulation.
    void SetCameraLimits(float left, float right);
    float GetCameraLeftLimit() const { return m_cameraLeftLimit; }
    float GetCameraRightLimit() const { return m_cameraRightLimit; }

    LaneFloor& GetLaneFloor() { return m_laneFloor; }
    const LaneFloor& GetLaneFloor() const { return m_laneFloor; }
    // Nodes for the floor segments within 11 of the mover and the target x,
    // cut where other bodies that collide with the mover stand.
    void AddNavSegments(NavGraph& graph, const Entity& mover, float targetX);

    // What replication kept for a next holder that never spoke goes
    // (EntityReplication::LetGoUnclaimed); pending pass; every entity's
    // pre-update; the extension updates type by type in the fixed order;
    // every entity's post-update; pending pass.
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view);
    // Despawns, deactivates and deletes the removed entities, then activates,
    // spawns and enters the created ones.
    void ProcessPending(ObjectId scene, RenderBuffer& buffer, const GameCamera* view);
    // A peer left: the host takes over its shared entities but its players'
    // fighters; the others go.
    void TakeOverPeer(ObjectId scene, RenderBuffer& buffer, const GameCamera* view, uint8_t client);

    // The entity part of blob 3 (EntityReplication holds its rules).
    using RecordSpan = EntityReplication::RecordSpan;
    void WriteReplication(BitStreamWriter& writer, int32_t budget, uint8_t localClient, float left,
                          float right);
    void ReadReplication(ObjectId scene, RenderBuffer& buffer, const GameCamera* view,
                         const std::vector<RecordSpan>& records, uint8_t sender);
    // The record of one entity into `out`; its length, or -1 when it does not
    // fit the 255 bytes its length field can frame.
    int32_t WriteEntityRecord(Entity& entity, std::vector<uint8_t>& out);
    // The record as the block writer sends it (EntityReplication::CachedRecord).
    RecordSpan CachedEntityRecord(Entity& entity, bool* reused = nullptr);
    // Whether `peer` may speak for entity `id` in its start records
    // (EntityReplication::IsPeerSource).
    bool IsPeerSource(uint16_t id, uint8_t peer, const EntityTemplate* entityTemplate) const;
    EntityReplication& GetReplication() { return m_replication; }
    const EntityReplication& GetReplication() const { return m_replication; }

    // "Nr Entities:%d Local:%d Active:%d Remote:%d\n".
    void GetDebugText(std::string& text) const;
    const std::vector<uint16_t>& GetPlayerIds() const { return m_playerIds; }
    // The entities of GetPlayerIds, in the same order: what FindEntity gives
    // for each id (live or pending, never null), without a lookup per id.
    const std::vector<Entity*>& GetPlayerEntities() const { return m_playerEntities; }
    // The body shape of each of them, in the same order (from its template,
    // null without a physics extension), looked up once when it joined.
    const std::vector<const PhysicsBodyShape*>& GetPlayerShapes() const { return m_playerShapes; }
    const std::vector<Entity*>& GetEntities() const { return m_liveView; }
    int32_t GetEntityCount() const { return static_cast<int32_t>(m_entities.size()); }
    int32_t GetPendingSpawnCount() const { return static_cast<int32_t>(m_pendingSpawns.size()); }
    int32_t GetPendingRemovalCount() const
    {
        return static_cast<int32_t>(m_pendingRemovals.size());
    }
    // The number of entities the last replication write selected.
    int32_t GetReplicatedCount() const { return m_replication.GetReplicatedCount(); }
    void SetReplicatedCount(int32_t count) { m_replication.SetReplicatedCount(count); }
    // The body of the live entity at `index` of GetEntities, as the
    // replication writer sends it (null without one).
    const PhysicsBodyChunk* GetLiveBodyChunk(size_t index) const
    {
        return m_liveLinks[index].chunk;
    }
    // Updates run so far.
    uint32_t GetStep() const { return m_step; }

    // The extension types in the order Update visits them.
    static const std::array<int32_t, kExtensionUpdateOrderLength>& GetExtensionUpdateOrder();

private:
    // Orders a type's extensions by their entity's id, so that every run
    // updates them in the same order.
    struct ByEntityId
    {
        bool operator()(const EntityExtension* a, const EntityExtension* b) const;
    };

    // Integrates every body, keeps the bodies of each lane apart, moves them
    // against the lane floor and resolves their floor contact.
    void StepPhysics();
    // Updates the extensions of the type at `order` in kUpdateOrder, in the
    // order of its list.
    void UpdateExtensionsOfType(size_t order, ObjectId scene, RenderBuffer& buffer,
                                const GameCamera* view);
    // Enters a spawned entity's extension into its type's update list (and
    // a body into the physics step), or takes a despawned one's out.
    void EnterExtension(EntityExtension* extension);
    void LeaveExtension(EntityExtension* extension);
    // Where an extension stands, or would stand, in its type's update list
    // (and, for a body, in m_allBodies, which runs in step with the physics
    // list); a null list for a type that is not updated.
    struct UpdateListPlace
    {
        std::vector<EntityExtension*>* list = nullptr;
        ptrdiff_t index = 0;
        bool physics = false;
    };
    UpdateListPlace FindUpdateListPlace(EntityExtension* extension);
    void PushApart(PhysicsBodyStep& a, PhysicsBodyStep& b);
    // Enters a built entity as pending under its id (and as a player).
    Entity* AddPending(std::unique_ptr<Entity> entity);
    void RebuildLiveView();
    void SpawnPending(ObjectId scene, RenderBuffer& buffer, const GameCamera* view);
    void RemovePending(ObjectId scene, RenderBuffer& buffer);
    // Moves the entity out of whichever list holds it; null when none does.
    std::unique_ptr<Entity> TakeEntity(Entity* entity);

    EntityWorld* m_world;
    SimulationContext* m_context;
    EntityReplication m_replication;
    std::vector<std::unique_ptr<Entity>> m_entities;
    std::vector<std::unique_ptr<Entity>> m_pendingSpawns;
    std::vector<std::unique_ptr<Entity>> m_pendingRemovals;
    // The spawns and removals of the pass being processed; a removed slot
    // becomes null.
    std::vector<std::unique_ptr<Entity>> m_spawning;
    std::vector<std::unique_ptr<Entity>> m_removing;
    std::map<uint16_t, Entity*> m_entityById;
    // The spawned entities' extensions of each type in kUpdateOrder, in
    // ByEntityId order: an extension joins its list when its entity spawns
    // and leaves it when the entity is despawned (types outside the order
    // are never walked, so they are kept nowhere). Every pending pass that
    // changes the lists counts in m_extensionSetChanges, so that an update
    // that runs one part-way through a list notices.
    std::vector<std::vector<EntityExtension*>> m_updateLists;
    uint32_t m_extensionSetChanges = 0;
    bool m_updating = false;
    // Between an update's first and last pending pass: entities removed by a
    // pass that runs inside the update are despawned and deactivated at
    // once, but kept in m_retired until the update ends, since the update's
    // copy of the live entities still names them.
    bool m_inUpdate = false;
    std::vector<std::unique_ptr<Entity>> m_retired;
    float m_activeLeft = 0.0f;
    float m_activeRight = 0.0f;
    float m_activeSkew = 0.0f;
    float m_cameraLeftLimit = -200.0f;
    float m_cameraRightLimit = 200.0f;
    LaneFloor m_laneFloor;
    // The body of each physics extension in its update list, at the same
    // index (null for an extension that is no body): cast once, when the
    // entity spawns.
    std::vector<PhysicsBodyStep*> m_allBodies;
    // The bodies of each lane in the physics step, reused every step, with
    // their sort key: the left edge, then the place in m_allBodies (which
    // sorts them as a stable sort of that order by the left edge would).
    struct LaneBody
    {
        float minX = 0.0f;
        uint32_t rank = 0;
        PhysicsBodyStep* body = nullptr;
        PhysicsBodyState* state = nullptr;
    };
    std::vector<LaneBody> m_laneBodies[LaneFloor::kLaneCount];
    // The bodies the physics step moves (the sleeping ones left out), in
    // m_allBodies order, reused every step.
    std::vector<PhysicsBodyStep*> m_awakeBodies;
    // The body interfaces of an entity's physics extension (null parts when
    // it has none), for the replication writer and the navigation. Each
    // spawned entity's are looked up once, as it joins m_entities, and kept
    // beside it in m_entityLinks (same index, moved and erased with it).
    struct BodyLinks
    {
        PhysicsBodyStep* step = nullptr;
        const PhysicsBodyChunk* chunk = nullptr;
    };
    static BodyLinks LinksOf(const Entity& entity);
    // Erases the entity at `index` of m_entities and its links.
    std::unique_ptr<Entity> EraseLive(size_t index);
    std::vector<BodyLinks> m_entityLinks;
    bool m_liveLinksStale = true;
    std::vector<uint16_t> m_playerIds;
    std::vector<Entity*> m_playerEntities;
    std::vector<const PhysicsBodyShape*> m_playerShapes;
    // The live entities as plain pointers, in spawn order, and their body
    // links in the same order.
    std::vector<Entity*> m_liveView;
    std::vector<BodyLinks> m_liveLinks;
    // The entities an update walks, copied at its start.
    std::vector<Entity*> m_updateList;
    // Steps updated so far.
    uint32_t m_step = 0;
};

// The next free id of the client: (client << 14) | a 14-bit counter that
// skips 0 and every id in use. 0 when all 16383 ids of the client are in use
// or the client id is above 3.
uint16_t AllocateSharedEntityId(uint8_t client, const std::map<uint16_t, Entity*>& ids);
// The process-wide counter (starts at 1 and survives from one simulation to
// the next).
uint16_t GetSharedEntityIdCounter();
void SetSharedEntityIdCounterForTesting(uint16_t counter);
