#pragma once
// One game object of a running destination: a player character, an enemy, a
// boss, a chest, a pickup, a prop. It has no behaviour of its own; that lives
// in its extensions and its state machine, both built from its entity
// template. The entity owns and orders them, forwards the lifecycle calls in a
// fixed order, queues and dispatches entity events, plays its template's
// events and writes and reads its share of the network snapshot.
//
// The entity manager creates, steps and destroys entities: constructor,
// Activate, Spawn, then every step PreUpdate, the extension updates and
// PostUpdate, and at removal Despawn, Deactivate and the destructor. Every
// peer holds a copy of every replicated entity, but only its owner runs its
// logic; the other copies follow what the owner sends. Main thread only.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/Matrix.h"
#include "core/Vector.h"
#include "game/objects/ControllerInput.h"
#include "game/objects/EntityExtension.h"
#include "game/objects/EntityState.h"
#include "game/objects/EventPlayer.h"
#include "game/objects/ResourcePools.h"
#include "game/objects/Stats.h"
#include "render/ObjectId.h"

class BitStreamReader;
class BitStreamWriter;
class DamageList;
struct DamageEntry;
class EntityEvent;
class EntityTemplate;
class GameCamera;
class GlobalSettingsTemplate;
class ITemplateLoader;
class NetInputs;
struct NetRecordCache;
class RenderBuffer;
class Simulation;
struct SimulationContext;

class Entity
{
public:
    // Every time-based update runs on this fixed step.
    static constexpr float kStep = 1.0f / 60.0f;
    // The persistent event that follows the entity while it is spawned.
    static constexpr int32_t kLifetimeEvent = 1;
    // Remote positions close this share of the gap per second (see
    // SmoothTowardPosition).
    static constexpr float kRemoteSmoothing = 15.0f;
    // An entity carries at most this many extensions in its network state.
    static constexpr uint32_t kMaxNetExtensions = 7;
    // The blend time of the requests that ownership changes make.
    static constexpr float kOwnershipBlend = 0.05f;
    // How far a shared entity's ownership sequence jumps when it dies on its
    // owner (a claim moves it by one).
    static constexpr uint16_t kDeathSequenceStep = 60;

    // Builds the extensions in ascending type id, adds the Idle state (and the
    // Ghost state unless the template is local to each peer), requests Idle
    // and lets every extension template register its states; a remote owner
    // requests Ghost instead. `context` and `entityTemplate` must outlive the
    // entity.
    Entity(SimulationContext* context, const EntityTemplate* entityTemplate,
           const Vector3& position, uint16_t id, uint8_t owner, uint16_t ownershipSequence);
    ~Entity();
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    void Activate();
    // Stops the state machine and lets every extension release what its
    // construction and activation acquired: once after construction or the
    // last Activate, whether the entity was activated or not (a later call
    // does nothing). Whoever lets an entity go calls it before deleting it.
    void Deactivate();
    void Spawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view);
    void Despawn(ObjectId scene, RenderBuffer& buffer);
    // Eases a remote copy toward its last received position, updates the
    // pools from the stats and hands every queued event to the listeners
    // (events queued meanwhile included).
    void PreUpdate(ObjectId scene, RenderBuffer& buffer, const GameCamera* view);
    // Moves the lifetime event with the entity, updates the event player and
    // runs the state machine.
    void PostUpdate(ObjectId scene, RenderBuffer& buffer, const GameCamera* view);

    EntityExtension* GetExtension(int32_t type) const;
    const std::map<int32_t, std::unique_ptr<EntityExtension>>& GetExtensions() const
    {
        return m_extensions;
    }
    EntityState* FindState(int32_t id) const { return m_stateMachine.FindState(id); }
    bool HasState(int32_t id) const { return m_stateMachine.HasState(id); }
    EntityState* GetCurrentState() const { return m_stateMachine.GetCurrentState(); }
    EntityStateMachine& GetStateMachine() { return m_stateMachine; }
    const EntityStateMachine& GetStateMachine() const { return m_stateMachine; }
    // Passed on only for a locally owned entity; remote copies follow their
    // owner.
    void RequestState(int32_t id, float param);
    // The current id for a locally owned entity, the last received one for a
    // remote copy.
    bool IsInState(int32_t id) const;

    // Takes ownership of a record built with MakeEntityEvent; it is handled in
    // the next pre-update (or destroyed with the entity).
    void QueueEvent(EntityEvent* event);
    // Hands the event to every listening extension, in ascending type id.
    void HandleEvent(const EntityEvent& event);
    int32_t GetQueuedEventCount() const;

    bool IsLocallyOwned() const;
    // The peer owns it and the template is replicated.
    bool IsOwnedBy(uint8_t peer) const;
    // From a received record: a newer sequence, or the same one from a lower
    // peer, takes the entity over and steers it to Idle or Ghost.
    void SetOwner(uint8_t peer, uint16_t sequence);
    // Whether `peer` owns the entity after SetOwner(peer, sequence), changing
    // nothing.
    bool WouldOwnAfter(uint8_t peer, uint16_t sequence) const;
    // A shared entity becomes this peer's under the next sequence; true when
    // it is (or already was) locally owned. One already ours keeps its
    // sequence: only a hand-over moves it. Another peer's player character
    // is claimed only by the host (MayBeHeldBy).
    bool ClaimOwnership();
    // A player character: of the player kind, with a playable character.
    bool IsPlayerCharacter() const;
    // Whether `peer` may own the entity at all: a player character only the
    // peer that made it (whose id range holds its id) and the host, which
    // takes one over while its foes knock it down; anything else anyone.
    // Crewmates' blows never reach each other, so no other peer has a
    // reason to take a player character.
    bool MayBeHeldBy(uint8_t peer) const;
    // Whether this machine made the entity (spawned it under an id of its
    // own), as against building it from a peer's record: only what it made
    // does it ever take back as its own. A replacement keeps the answer.
    bool IsMadeHere() const { return m_madeHere; }
    void SetMadeHere(bool made) { m_madeHere = made; }
    // Shared entities only: 60 more, so that the owner's death outranks
    // takeovers in flight.
    void AdvanceOwnershipSequence();

    // 6-bit state id, the pools, then the extensions of the quick-index table.
    void WriteNetState(BitStreamWriter& writer);
    // What WriteNetState reads (NetInputs.h).
    void AddNetInputs(NetInputs& inputs);
    // The last record the replication writer wrote for this entity and what
    // it wrote it from; made on first use. Taking a peer's state into the
    // entity throws what it holds away.
    NetRecordCache& GetNetRecordCache();
    // A peer's net state in two steps, so that a state cut short changes
    // nothing: ParseNetState reads the state id, the pools and every
    // extension's share aside (EntityExtension::ParseNetState), changing
    // nothing the entity shows, and is false when the state does not read
    // whole (the reader ran out, or it names an extension this entity
    // lacks, past whose share nothing can be read). TakeNetState takes on
    // what the last whole parse read, with the position it came with
    // (relative to chunk `chunk`), when `peer` owns the entity.
    bool ParseNetState(BitStreamReader& reader);
    void TakeNetState(const Vector3& position, int32_t chunk, uint8_t peer);
    // Both, only when `peer` owns the entity; nothing is taken from a state
    // that does not read whole.
    void ReadNetState(BitStreamReader& reader, const Vector3& position, int32_t chunk,
                      uint8_t peer);

    // Health (pool 1) at or below 0; an entity without health never dies.
    bool IsDead() const;
    // Locally owned entities only: health -1, and Death requested when no
    // health extension will react to that.
    void Kill();
    // Applies the entries to the pools, damage types scaled by this entity's
    // stats and pools.
    void ApplyDamageList(const DamageList& list);
    // The value pool `pool` would have after the list, changing nothing.
    float ComputeDamage(int32_t pool, const DamageList& list) const;

    // y / 2 rounded to the nearest lane.
    int32_t GetLane() const;
    static int32_t LaneFromPosition(const Vector3& position);

    uint16_t GetId() const { return m_id; }
    const EntityTemplate* GetTemplate() const { return m_template; }
    const Vector3& GetPosition() const { return m_position; }
    void SetPosition(const Vector3& position) { m_position = position; }
    ControllerInput& GetInput() { return m_input; }
    const ControllerInput& GetInput() const { return m_input; }
    StatMap& GetStats() { return m_stats; }
    const StatMap& GetStats() const { return m_stats; }
    ResourcePools& GetPools() { return m_pools; }
    const ResourcePools& GetPools() const { return m_pools; }
    EventPlayer& GetEventPlayer() { return m_eventPlayer; }
    int32_t GetFacingRequest() const { return m_facingRequest; }
    void SetFacingRequest(int32_t facing) { m_facingRequest = facing; }
    bool IsSpawned() const { return m_spawned; }
    bool IsActive() const { return m_active; }
    // False once Deactivate has released what the entity held.
    bool HoldsResources() const { return m_holding; }
    uint8_t GetOwner() const { return m_owner; }
    uint16_t GetOwnershipSequence() const { return m_ownershipSequence; }
    int32_t GetRemoteStateId() const { return m_remoteStateId; }
    // The state id the last ParseNetState read, taken on or not.
    int32_t GetParsedStateId() const { return m_parsedStateId; }
    const Vector3& GetRemotePosition() const { return m_remotePosition; }
    int32_t GetRemoteChunk() const { return m_remoteChunk; }
    const std::vector<EntityExtension*>& GetEventListeners() const { return m_eventListeners; }

    SimulationContext* GetSimulationContext() const { return m_context; }
    Simulation* GetSimulation() const;
    ITemplateLoader* GetTemplateLoader() const;
    const GlobalSettingsTemplate* GetGlobalSettings() const;

private:
    uint8_t LocalClientId() const;
    // The health loss of a damage-type entry on this entity.
    float DamageTypeAmount(const DamageEntry& entry) const;

    uint16_t m_id;
    const EntityTemplate* m_template;
    Vector3 m_position;
    bool m_spawned = false;
    bool m_active = false;
    // Construction may already acquire (a boss's bodies): held from the
    // start until Deactivate.
    bool m_holding = true;
    std::vector<EntityExtension*> m_eventListeners;
    EventPlayer m_eventPlayer;
    ControllerInput m_input;
    int32_t m_facingRequest = 0;
    EntityStateMachine m_stateMachine;
    std::map<int32_t, std::unique_ptr<EntityExtension>> m_extensions;
    // The extensions whose state travels, in type order with their quick
    // indices: found once, as the extensions never change after building.
    std::vector<std::pair<uint8_t, EntityExtension*>> m_netExtensions;
    // Every extension by type, ascending, for the lookups.
    std::vector<std::pair<int32_t, EntityExtension*>> m_extensionList;
    StatMap m_stats;
    ResourcePools m_pools;
    SimulationContext* m_context;
    // Drained from m_eventHead; the slots before it are already handled.
    std::vector<EntityEvent*> m_eventQueue;
    size_t m_eventHead = 0;
    uint8_t m_owner;
    uint16_t m_ownershipSequence;
    bool m_madeHere = false;
    int32_t m_remoteStateId = EntityStateId::kStopped;
    // What the last whole ParseNetState read: the state id and the
    // extensions whose shares it holds, in the order they came.
    int32_t m_parsedStateId = EntityStateId::kStopped;
    std::array<EntityExtension*, kMaxNetExtensions> m_parsedExtensions{};
    uint32_t m_parsedExtensionCount = 0;
    Vector3 m_remotePosition;
    int32_t m_remoteChunk = -1;
    std::unique_ptr<NetRecordCache> m_netRecordCache;
};
