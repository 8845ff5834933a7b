#pragma once
// The entity part of blob 3, on both ends: which of this peer's entities it
// names in its block, and what a receiver makes of another peer's block.
// The entity store (EntityManager) owns one and forwards its replication
// calls here; this unit creates, replaces and removes entities only through
// the store.
//
// The rules, in one place:
// - What an owner names: the players it owns and every shared entity it
//   took from another peer, wherever they stand; and every other entity it
//   owns (replicated, not local) that stands in its send range (widened by
//   each template's relevance margin). The first go first, then highest
//   replication priority and then by id, as many as fit the budget and the
//   63-record count.
// - What a receiver removes: the sender's entities that its block no longer
//   names; all of a departed peer's entities but the shared ones the host
//   keeps. A shared entity the sender took and lets go of alive is claimed
//   back by the host, never removed; a player only goes once its owner says
//   it died or left (its maker stops naming it, or it is seen dead), never
//   because a peer that held it for its maker stops naming it, nor because
//   that peer left.
// - What a cut record does: one too short to name its entity spares every
//   entity of the sender from removal in that block; one cut after its name
//   changes nothing and keeps the entity it names as it is. A record's state
//   is read whole before any of it is taken on (Entity::ParseNetState), into
//   a new entity or a replacement built aside when the record would make
//   one, which goes again, releasing what it acquired, when it does not.
// - Who may speak for what: only the host for host-only entities, a peer for
//   new entities only under its own ids, shared entities change hands by
//   their ownership sequence (MayTakeOver), and a peer that holds one it did
//   not make keeps to the same bounds in every later record, or loses it. A
//   player character comes into being only from the peer that made it, is
//   held by no other peer but the host, and by the host only while a blow
//   explains it (PlayableCharacterHooks::IsHoldExplained).
// - What a peer's records make a machine keep is bounded: a block names at
//   most kMaxRecords entities, and what it no longer names goes, but the
//   shared entities the host claims back and the player characters their
//   makers take back, of which there are as many as their makers made.
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>
#include <vector>

#include "core/LogThrottle.h"
#include "core/Vector.h"
#include "render/ObjectId.h"

class BitStreamReader;
class BitStreamWriter;
class Entity;
class EntityManager;
class EntityTemplate;
class EntityWorld;
class GameCamera;
class PhysicsBodyChunk;
class RenderBuffer;
struct QuantizedEntityPosition;
struct SimulationContext;

class EntityReplication
{
public:
    // One entity record of blob 3, framed by its length in the block.
    struct RecordSpan
    {
        const uint8_t* data = nullptr;
        int32_t length = 0;
    };
    // The widths of the block's record count and of each record's length (and
    // of a shared state's length inside it), which the block writer here and
    // the block reader of the simulation share.
    static constexpr int32_t kRecordCountBits = 6;
    static constexpr int32_t kRecordLengthBits = 8;
    // Records longer than this, or shared states longer than this, are not
    // sent (the 8-bit lengths could not frame them).
    static constexpr int32_t kMaxRecordBytes = (1 << kRecordLengthBits) - 1;
    static constexpr int32_t kMaxRecords = (1 << kRecordCountBits) - 1;
    // The count's byte and one length byte per record.
    static constexpr int32_t kMaxFramingBytes = 1 + kMaxRecords;

    // Bad records of one sender are logged at most once per this many steps,
    // and so is each other line a sender's records can provoke.
    static constexpr uint32_t kBadRecordLogSteps = 300;
    // How long a departed replicated entity still counts as its owner's
    // for start records (IsPeerSource), and how many are remembered.
    static constexpr uint32_t kRemovalMemorySteps = 120;
    static constexpr size_t kRemovalMemory = 256;
    // How long, and how many, shared entities let go by a silent holder are
    // remembered for a new holder's word (WasHandedOn): well past a resent
    // blob's way over a lossy link.
    static constexpr uint32_t kHandOverMemorySteps = 600;
    static constexpr size_t kHandOverMemory = 64;
    // How far past this machine's ownership sequence another peer's claim
    // on a shared entity may go: two deaths' steps and a few claims that a
    // lagging machine missed.
    static constexpr int32_t kMaxClaimStep = 128;
    // How near something a peer owns must stand to an entity it claims
    // (along x; a blow's reach, bodies and a little lag).
    static constexpr float kClaimReach = 12.0f;

    // `store` holds the entities (and outlives this); `world` answers who is
    // host and who this peer is (null: no peer is host); neither is owned.
    EntityReplication(EntityManager& store, EntityWorld* world, SimulationContext* context);
    EntityReplication(const EntityReplication&) = delete;
    EntityReplication& operator=(const EntityReplication&) = delete;

    // ---- Writing ----

    // This peer's players and the shared entities it took, wherever they
    // stand, and its other replicated entities that meet [left, right]
    // (widened by each template's relevance margin): those always named
    // first, then highest replication priority and then by id, as many as fit
    // the 63-record count and whose records' own bytes fit the budget (a
    // record that uses it up exactly is sent):
    // the count, then per record a pad, its 8-bit length and its bytes. The
    // framing costs at most kMaxFramingBytes beyond the budget.
    void Write(BitStreamWriter& writer, int32_t budget, uint8_t localClient, float left,
               float right);
    // The record of one entity into `out`, written afresh; its length, or -1
    // when it does not fit the 255 bytes its length field can frame.
    static int32_t WriteEntityRecord(Entity& entity, const PhysicsBodyChunk* body,
                                     std::vector<uint8_t>& out);
    // The record of one entity as Write sends it: the bytes its cache holds
    // (Entity::GetNetRecordCache) when everything the record is written from
    // is bit for bit as it was then (NetInputs.h), else written afresh and
    // kept there. The bytes are the same as WriteEntityRecord's either way;
    // the span lies in the entity's cache, valid until its next record, and
    // its length is -1 when the record does not fit. `reused`, when given,
    // tells whether the kept bytes were taken again.
    static RecordSpan CachedRecord(Entity& entity, const PhysicsBodyChunk* body,
                                   bool* reused = nullptr);
    // The record of one entity on the writer, from a byte boundary to the
    // next; false when its shared state is longer than its length field can
    // frame (what was written of it is then of no use).
    static bool WriteRecordFields(BitStreamWriter& writer, Entity& entity,
                                  const PhysicsBodyChunk* body);
    static bool WriteRecordFields(BitStreamWriter& writer, Entity& entity,
                                  const QuantizedEntityPosition& position);
    // On (the default), Write sends each record through CachedRecord; off,
    // it writes every record afresh and leaves the caches alone, so that a
    // test can hold the two up against each other.
    void SetRecordCacheEnabled(bool enabled) { m_recordCacheEnabled = enabled; }
    // The number of entities the last Write selected, and how many of their
    // records it took from their caches.
    int32_t GetReplicatedCount() const { return m_replicatedCount; }
    int32_t GetReusedCount() const { return m_reusedCount; }
    void SetReplicatedCount(int32_t count) { m_replicatedCount = count; }

    // ---- Reading ----

    // Applies one peer's records (already framed and bounds-checked by the
    // block reader), then removes the sender's entities that no record named.
    // Each record has its own length, so one that reads short spoils none of
    // the others: the entity it names is kept as it is (the sender still
    // names it) and the others' removals go ahead. Only a record too short to
    // name its entity skips the removal pass, since any of the sender's
    // entities may be the one it names. Either is logged, at most once per
    // kBadRecordLogSteps steps for each sender. On the host, a shared entity
    // that the sender took from another peer and lets go of while it is alive
    // and not leaving is claimed back (under the sequence it has) instead of
    // removed: an entity leaves the world only by its own death or despawn,
    // never because a peer that took it stops naming it. A live shared entity
    // removed here is remembered for a new holder's records (WasHandedOn).
    void Read(ObjectId scene, RenderBuffer& buffer, const GameCamera* view,
              const std::vector<RecordSpan>& records, uint8_t sender);
    // One record from `sender`. It never touches an entity another peer owns
    // (apart from the ownership hand-over of shared entities, which is
    // decided before anything else: a record that loses it changes nothing),
    // never creates a local-only entity, creates host-only entities only from
    // the host and new entities only under the sender's own ids (the host
    // also under others' ids for shared entities, and any peer a shared one
    // handed on to it, WasHandedOn; never a player character but from the
    // peer that made it), and looks the template up among the loaded ones
    // only. A record of a holder that did not make the entity and goes past
    // what its claim had to keep to changes nothing, and the entity goes
    // back (TakeBack). A damaged record takes the id it names out of
    // `owned` and changes nothing at all: one cut inside its state (or whose
    // state names an extension the entity lacks) neither creates, replaces
    // nor claims the entity, nor takes on any of its state.
    // `id` is what the record names (0 while unread).
    enum class RecordRead : uint8_t
    {
        Whole,   // read to its end: applied, or refused on its own merits
        Damaged, // cut short after its id
        Unnamed, // too short to hold its id and template
    };
    RecordRead ReadEntityRecord(const RecordSpan& record, uint8_t sender, std::set<uint16_t>& owned,
                                uint16_t& id);
    // A peer left (its block is gone): the host keeps and claims its shared
    // entities but its players' fighters; every other entity of it goes,
    // but the players it held for the peers that made them: their makers
    // take them back (this machine at once, when it made one).
    void TakeOverPeer(ObjectId scene, RenderBuffer& buffer, const GameCamera* view, uint8_t client);

    // ---- Start records ----

    // Whether `peer` may speak for entity `id` in its start records: the
    // entity is the peer's (replicated), or was when it left within the last
    // kRemovalMemorySteps steps, so that a start sent just before a death
    // still counts. With a template, the entity must have (had) that one.
    bool IsPeerSource(uint16_t id, uint8_t peer, const EntityTemplate* entityTemplate) const;
    // The store tells of every replicated entity that leaves it.
    void NoteRemoved(const Entity& entity);

private:
    // What `owner` names whatever its send range: the players it owns and
    // every shared entity it holds that another peer made (it took it).
    static bool IsAlwaysNamed(const Entity& entity, uint8_t owner);
    // Alive and in no state whose end removes the entity on its owner
    // (death, ragdoll, a wake that ends, flight, a collected pickup).
    bool IsHeldAlive(const Entity& entity) const;
    // A shared entity that `owner` did not make (its id is another peer's),
    // alive and in no state whose end removes it.
    bool IsTakenAndAlive(const Entity& entity, uint8_t owner) const;
    // Whether a record of `sender`, naming the shared entity at `at`, may
    // take it over with `sequence` (before the sequence decides), or, when
    // `sender` holds it without having made it, go on holding it: every
    // later record of such a holder keeps to what its claim kept to.
    // An honest claim is one step past what the claimer last saw (a death
    // adds kDeathSequenceStep), so a leap beyond kMaxClaimStep is refused
    // from anyone. Beyond that a peer may take any entity of its own making
    // (it takes its players back); nobody else but the host another peer's
    // player character (Entity::MayBeHeldBy); the host any other entity (it
    // keeps those of peers that leave); any other peer only one that
    // something it owns here stands within kClaimReach of, where the entity
    // is here and where the record names it, since it claims only what its
    // own fighters knock down, grab or mount, and holds only what they hold.
    bool MayTakeOver(const Entity& entity, uint8_t sender, uint16_t sequence,
                     const Vector3& at) const;
    // Whether `holder`, which did not make the player character, may hold it
    // in the state its record names (Entity::GetParsedStateId).
    static bool IsHoldExplained(const Entity& entity, uint8_t holder);
    // A record of `sender` under `sequence` went past what a claim may: a
    // player character goes back to the machine that made it (when this is
    // it), anything else to the host (when this is it), from the sender when
    // it holds the entity here; elsewhere the entity waits for their claim,
    // changing nothing meanwhile. The host's refused claim on a player
    // character made here is outranked all the same, so that the host, which
    // takes its claim for granted, has the player back as well.
    void TakeBack(Entity& entity, uint8_t sender, uint16_t sequence);
    // Whether a record of a peer that did not make shared entity `id` may
    // bring it back here: this machine let it go within kHandOverMemorySteps
    // because the peer that held it stopped naming it while it was alive, and
    // `sequence` is newer than the one it had then. The old holder stops
    // naming what it hands on as soon as it hears of the new holder's claim,
    // and that word can reach a third machine before the claim itself does.
    bool WasHandedOn(uint16_t id, const EntityTemplate* entityTemplate, uint16_t sequence) const;
    // What the block no longer names goes (or, taken and alive, is claimed
    // back by the host).
    void RemoveUnnamed(uint8_t sender);
    bool IsHost() const;
    uint32_t Step() const;
    // A record written afresh into the slot's own buffer, which holds it
    // until the slot's next record.
    RecordSpan FreshRecord(Entity& entity, const PhysicsBodyChunk* body, size_t slot);

    EntityManager& m_store;
    EntityWorld* m_world;
    SimulationContext* m_context;
    int32_t m_replicatedCount = 0;
    int32_t m_reusedCount = 0;
    bool m_recordCacheEnabled = true;
    // The writer's records (each where its entity's cache, or its slot of
    // m_freshRecords, holds its bytes) and the reader's owned ids, reused.
    struct WrittenRecord
    {
        bool always = false;
        uint8_t priority = 0;
        uint16_t id = 0;
        RecordSpan span;
    };
    std::vector<WrittenRecord> m_written;
    size_t m_writtenCount = 0;
    std::vector<std::vector<uint8_t>> m_freshRecords;
    std::set<uint16_t> m_ownedScratch;
    // One slot for each client id (the top two bits of an entity id).
    static constexpr size_t kClientSlots = 4;
    LogThrottle<kClientSlots> m_badRecordLog{kBadRecordLogSteps};
    // Refused claims, entities kept or taken back: lines a sender provokes.
    mutable LogThrottle<kClientSlots> m_refusedLog{kBadRecordLogSteps};
    LogThrottle<kClientSlots> m_keptEntityLog{kBadRecordLogSteps};
    LogThrottle<kClientSlots> m_keptPlayerLog{kBadRecordLogSteps};
    LogThrottle<kClientSlots> m_takeBackLog{kBadRecordLogSteps};
    // The replicated entities that left lately.
    struct RemovedEntity
    {
        uint16_t id = 0;
        uint8_t owner = 0;
        const EntityTemplate* entityTemplate = nullptr;
        uint32_t step = 0;
    };
    std::deque<RemovedEntity> m_removed;
    // Shared entities let go because their holder stopped naming them while
    // they were alive (WasHandedOn), oldest first.
    struct LetGoEntity
    {
        uint16_t id = 0;
        const EntityTemplate* entityTemplate = nullptr;
        uint16_t sequence = 0;
        uint32_t step = 0;
    };
    std::deque<LetGoEntity> m_letGo;
};
