#include "game/simulation/EntityReplication.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/BitStream.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "core/SerialNumber.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GameTemplateLoader.h"
#include "game/objects/NetInputs.h"
#include "game/objects/SimulationContext.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/EntityPosition.h"
#include "game/simulation/GameplayHooks.h"
#include "game/simulation/PhysicsBody.h"
#include "game/simulation/ids/NetIds.h"

namespace
{
// States whose end removes the entity on its owner (death, ragdoll, a wake
// that ends, flight, a collected pickup): an owner that stops naming an
// entity last seen in one of them has despawned it.
constexpr std::array<int32_t, 5> kDespawnStates = {8, 9, 11, 22, 45};
constexpr int32_t kSequenceBits = 16;
// A record is built in a buffer of this size before its length is known.
constexpr int32_t kRecordScratch = 1204;
constexpr int32_t kStateScratch = 256;
} // namespace

EntityReplication::EntityReplication(EntityManager& store, EntityWorld* world,
                                     SimulationContext* context)
    : m_store(store), m_world(world), m_context(context)
{
}

bool EntityReplication::IsAlwaysNamed(const Entity& entity, uint8_t owner)
{
    const EntityTemplate* entityTemplate = entity.GetTemplate();
    return EntityManager::IsPlayer(entity) ||
           (entityTemplate != nullptr &&
            entityTemplate->GetReplicationMode() == ReplicationMode::Shared &&
            (entity.GetId() >> kEntityIdClientShift) != owner);
}

bool EntityReplication::IsHeldAlive(const Entity& entity) const
{
    return !entity.IsDead() &&
           std::none_of(kDespawnStates.begin(), kDespawnStates.end(),
                        [&entity](int32_t state) { return entity.IsInState(state); });
}

bool EntityReplication::IsHost() const
{
    return m_world != nullptr && m_world->IsHost();
}

uint32_t EntityReplication::Step() const
{
    return m_store.GetStep();
}

bool EntityReplication::WriteRecordFields(BitStreamWriter& writer, Entity& entity,
                                          const PhysicsBodyChunk* body)
{
    return WriteRecordFields(writer, entity, QuantizeEntityPosition(entity, body));
}

bool EntityReplication::WriteRecordFields(BitStreamWriter& writer, Entity& entity,
                                          const QuantizedEntityPosition& position)
{
    static MemoryStream stateStream(kStateScratch);
    const EntityTemplate* entityTemplate = entity.GetTemplate();
    WriteEntityId(writer, entity.GetId());
    WriteUInt32(writer, entityTemplate->GetFilenameId());
    WriteEntityPositionFields(writer, position);
    if (entityTemplate->GetReplicationMode() == ReplicationMode::Shared)
    {
        stateStream.SetLength(0);
        stateStream.SetPosition(0);
        {
            BitStreamWriter stateWriter(stateStream);
            entity.WriteNetState(stateWriter);
            stateWriter.Flush();
        }
        const int32_t stateLength = stateStream.GetLength();
        if (stateLength > kMaxRecordBytes)
        {
            return false;
        }
        writer.WriteUInt(entity.GetOwnershipSequence(), kSequenceBits);
        writer.WriteUInt(static_cast<uint32_t>(stateLength), kRecordLengthBits);
        writer.WriteBytes(stateStream.GetBuffer(), stateLength);
    }
    else
    {
        entity.WriteNetState(writer);
    }
    writer.AlignToByte();
    return true;
}

static_assert(EntityReplication::kMaxRecordBytes == NetRecordCache::kMaxRecordBytes,
              "the cache keeps any record the block can frame");

namespace
{
// The record into the scratch stream; its length, or -1 when it does not fit
// the 255 bytes its length field can frame.
int32_t WriteRecordInto(MemoryStream& stream, Entity& entity,
                        const QuantizedEntityPosition& position)
{
    stream.SetLength(0);
    stream.SetPosition(0);
    bool written = false;
    {
        BitStreamWriter writer(stream);
        written = EntityReplication::WriteRecordFields(writer, entity, position);
        writer.Flush();
    }
    if (!written || stream.GetLength() > EntityReplication::kMaxRecordBytes)
    {
        return -1;
    }
    return stream.GetLength();
}

bool SameBits(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// The entity's position as the record sends it, quantised again only when
// something it is quantised from changed since the cache's last time.
const QuantizedEntityPosition& QuantizedPositionOf(Entity& entity, const PhysicsBodyChunk* body,
                                                   NetRecordCache& cache)
{
    int32_t chunk = -1;
    float chunkX = 0.0f;
    GetEntityChunk(entity, body, chunk, chunkX);
    const Vector3& at = entity.GetPosition();
    if (!cache.quantizedValid || chunk != cache.quantizedChunk ||
        !SameBits(chunkX, cache.quantizedChunkX) || !SameBits(at.x, cache.quantizedFrom.x) ||
        !SameBits(at.y, cache.quantizedFrom.y) || !SameBits(at.z, cache.quantizedFrom.z))
    {
        cache.quantized = QuantizeEntityPosition(HasBody(entity), chunk, at, chunkX);
        cache.quantizedFrom = at;
        cache.quantizedChunk = chunk;
        cache.quantizedChunkX = chunkX;
        cache.quantizedValid = true;
    }
    return cache.quantized;
}
} // namespace

int32_t EntityReplication::WriteEntityRecord(Entity& entity, const PhysicsBodyChunk* body,
                                             std::vector<uint8_t>& out)
{
    static MemoryStream recordStream(kRecordScratch);
    const int32_t length =
        WriteRecordInto(recordStream, entity, QuantizeEntityPosition(entity, body));
    if (length < 0)
    {
        return -1;
    }
    const uint8_t* data = recordStream.GetBuffer();
    out.assign(data, data + length);
    return length;
}

EntityReplication::RecordSpan
EntityReplication::CachedRecord(Entity& entity, const PhysicsBodyChunk* body, bool* reused)
{
    static MemoryStream recordStream(kRecordScratch);
    NetRecordCache& cache = entity.GetNetRecordCache();
    const QuantizedEntityPosition& position = QuantizedPositionOf(entity, body, cache);
    NetInputs inputs;
    // What the record writes beside the entity's own state (its id and
    // template never change for one entity).
    inputs.Add(entity.GetOwnershipSequence());
    inputs.Add(position.x);
    inputs.Add(position.y);
    inputs.Add(position.z);
    inputs.Add(position.chunk);
    entity.AddNetInputs(inputs);
    const bool unchanged = inputs.Finish(cache);
    if (reused != nullptr)
    {
        *reused = unchanged;
    }
    if (!unchanged)
    {
        const int32_t length = WriteRecordInto(recordStream, entity, position);
        if (length > 0)
        {
            std::memcpy(cache.record.data(), recordStream.GetBuffer(), static_cast<size_t>(length));
        }
        cache.recordLength = length;
    }
    return {cache.record.data(), cache.recordLength};
}

void EntityReplication::Write(BitStreamWriter& writer, int32_t budget, uint8_t localClient,
                              float left, float right)
{
    m_replicatedCount = 0;
    m_reusedCount = 0;
    m_writtenCount = 0;
    if (!m_recordCacheEnabled && m_freshRecords.size() < m_store.GetEntities().size())
    {
        // Sized before any is written, so that no record moves.
        m_freshRecords.resize(m_store.GetEntities().size());
    }
    for (size_t i = 0; i < m_store.GetEntities().size(); ++i)
    {
        Entity* entity = m_store.GetEntities()[i];
        const EntityTemplate* entityTemplate = entity->GetTemplate();
        if (entityTemplate == nullptr || !entity->IsOwnedBy(localClient))
        {
            continue;
        }
        const bool always = IsAlwaysNamed(*entity, localClient);
        if (!always && !entityTemplate->IsRelevant(entity->GetPosition().x, left, right))
        {
            continue;
        }
        ++m_replicatedCount;
        const PhysicsBodyChunk* body = m_store.GetLiveBodyChunk(i);
        bool reused = false;
        const RecordSpan span = m_recordCacheEnabled ? CachedRecord(*entity, body, &reused)
                                                     : FreshRecord(*entity, body, m_writtenCount);
        m_reusedCount += reused ? 1 : 0;
        if (span.length < 0)
        {
            Log(kLogInfo, kLogNetwork, "Entity %u (%s) does not fit one record; not sent",
                entity->GetId(), entityTemplate->GetFileName());
            continue;
        }
        if (m_written.size() <= m_writtenCount)
        {
            m_written.emplace_back();
        }
        WrittenRecord& record = m_written[m_writtenCount];
        record.always = always;
        record.priority = entityTemplate->GetReplicationPriority();
        record.id = entity->GetId();
        record.span = span;
        ++m_writtenCount;
    }
    // What is always named goes first, so that no budget drops it.
    const auto first = [](const WrittenRecord& a, const WrittenRecord& b)
    {
        if (a.always != b.always)
        {
            return a.always;
        }
        if (a.priority != b.priority)
        {
            return a.priority > b.priority;
        }
        return a.id < b.id;
    };
    // The live entities come in spawn order, which is mostly this order
    // already: one look along them is all most blocks need.
    const auto end = m_written.begin() + static_cast<std::ptrdiff_t>(m_writtenCount);
    if (!std::is_sorted(m_written.begin(), end, first))
    {
        std::sort(m_written.begin(), end, first);
    }
    // The budget pays for the records' own bytes; the framing (the count's
    // byte, each record's length byte) stays within kMaxFramingBytes, which
    // the block leaves room for beyond the budget.
    size_t kept = 0;
    int32_t remaining = budget;
    while (kept < m_writtenCount && static_cast<int32_t>(kept) < kMaxRecords)
    {
        remaining -= m_written[kept].span.length;
        if (remaining < 0)
        {
            break;
        }
        ++kept;
    }
    writer.WriteUInt(static_cast<uint32_t>(kept), kRecordCountBits);
    for (size_t i = 0; i < kept; ++i)
    {
        const RecordSpan& span = m_written[i].span;
        writer.AlignToByte();
        writer.WriteUInt(static_cast<uint32_t>(span.length), kRecordLengthBits);
        writer.WriteBytes(span.data, span.length);
    }
}

EntityReplication::RecordSpan
EntityReplication::FreshRecord(Entity& entity, const PhysicsBodyChunk* body, size_t slot)
{
    std::vector<uint8_t>& bytes = m_freshRecords[slot];
    const int32_t length = WriteEntityRecord(entity, body, bytes);
    return {bytes.data(), length};
}

EntityReplication::RecordRead EntityReplication::ReadEntityRecord(const RecordSpan& record,
                                                                  uint8_t sender,
                                                                  std::set<uint16_t>& owned,
                                                                  uint16_t& id)
{
    MemoryStream stream(record.data, record.length);
    BitStreamReader reader(stream);
    id = ReadEntityId(reader);
    const uint32_t templateId = ReadUInt32(reader);
    if (reader.Failed())
    {
        return RecordRead::Unnamed;
    }
    // The sender still names this entity, whatever the rest of its record
    // turns out to be: a damaged one leaves the entity as it is.
    const auto damaged = [&owned, id]
    {
        owned.erase(id);
        return RecordRead::Damaged;
    };
    const auto* loader = m_context != nullptr
                             ? dynamic_cast<const GameTemplateLoader*>(m_context->templateLoader)
                             : nullptr;
    const auto* entityTemplate = loader != nullptr
                                     ? dynamic_cast<const EntityTemplate*>(
                                           loader->FindTemplate(TemplateType::Entity, templateId))
                                     : nullptr;
    if (entityTemplate == nullptr || id == 0)
    {
        return RecordRead::Whole;
    }
    const int32_t mode = entityTemplate->GetReplicationMode();
    if (mode == ReplicationMode::Local || (mode == ReplicationMode::HostOwned && sender != 0))
    {
        return RecordRead::Whole;
    }
    Vector3 position;
    int32_t chunk = -1;
    ReadEntityPosition(reader, *entityTemplate, m_context, position, chunk);
    uint16_t sequence = 0;
    int32_t stateLength = 0;
    // A shared entity's state comes framed at the end of its record, and is
    // read whole before anything changes, so a record cut inside it changes
    // nothing (not even who owns the entity).
    uint8_t state[kStateScratch] = {};
    if (mode == ReplicationMode::Shared)
    {
        sequence = static_cast<uint16_t>(reader.ReadUInt32(kSequenceBits));
        stateLength = static_cast<int32_t>(reader.ReadUInt32(kRecordLengthBits));
        reader.ReadBytes(state, stateLength);
    }
    if (reader.Failed())
    {
        return damaged();
    }
    const Vector3 world = ChunkToWorld(m_world, position, chunk);
    Entity* entity = m_store.FindEntity(id);
    // Who may speak for the entity is settled first, then its state is read
    // whole (into the entity that would take it: the one here, or a new one
    // or a replacement built aside) before any of it is taken on: a record
    // that loses changes nothing, its template included, and one whose
    // state does not read whole changes nothing either, not even who owns
    // the entity.
    std::unique_ptr<Entity> built;
    bool claim = false;
    const bool maker = ClientOfEntityId(id) == sender;
    if (entity != nullptr)
    {
        const bool shared = mode == ReplicationMode::Shared && entity->GetTemplate() != nullptr &&
                            entity->GetTemplate()->GetReplicationMode() == ReplicationMode::Shared;
        // Another peer's entity is never overwritten; only a shared one can
        // change hands, by its ownership sequence.
        if (entity->GetOwner() != sender && !shared)
        {
            return RecordRead::Whole;
        }
        owned.erase(id);
        // A record that loses the hand-over (a stale one, a claim that does
        // not outrank the owner, or one the sender may not make) changes
        // nothing. The maker's own records go on as ever; a holder that did
        // not make the entity keeps to its claim's bounds in every record,
        // or loses it.
        if (shared)
        {
            const bool holds = entity->GetOwner() == sender;
            if ((!holds || !maker) && !MayTakeOver(*entity, sender, sequence, world))
            {
                TakeBack(*entity, sender, sequence);
                return RecordRead::Whole;
            }
            claim = true;
            if (!entity->WouldOwnAfter(sender, sequence))
            {
                return RecordRead::Whole;
            }
        }
        if (entity->GetTemplate() != entityTemplate)
        {
            // Nobody but its maker turns an entity into a player character,
            // or a player character into anything else.
            if (!maker && (entityTemplate->IsPlayerCharacter() || entity->IsPlayerCharacter()))
            {
                TakeBack(*entity, sender, sequence);
                return RecordRead::Whole;
            }
            built = m_store.BuildReplacement(sender, id, entityTemplate, true);
            if (built == nullptr)
            {
                return RecordRead::Whole;
            }
        }
    }
    else
    {
        // A peer names new entities only under its own ids; the host also
        // names the shared entities it keeps for others (those of a peer that
        // left, or taken back), which the others may have let go; and any
        // peer a shared entity handed on to it that this machine let go when
        // its previous holder fell silent on it.
        // A player character, though, comes into being only from its maker:
        // no other peer can plant one under another's ids.
        const bool kept = sender == 0 && mode == ReplicationMode::Shared;
        const bool handedOn =
            mode == ReplicationMode::Shared && WasHandedOn(id, entityTemplate, sequence);
        if ((!maker && ((!kept && !handedOn) || entityTemplate->IsPlayerCharacter())) ||
            (mode == ReplicationMode::Shared && WasPutAway(id)))
        {
            return RecordRead::Whole;
        }
        built = m_store.BuildEntity(sender, id, entityTemplate, world, sequence);
        if (built == nullptr)
        {
            return RecordRead::Whole;
        }
    }
    Entity& reading = built != nullptr ? *built : *entity;
    bool whole = false;
    if (mode == ReplicationMode::Shared)
    {
        MemoryStream stateStream(static_cast<const uint8_t*>(state), stateLength);
        BitStreamReader stateReader(stateStream);
        whole = reading.ParseNetState(stateReader);
    }
    else
    {
        whole = reading.ParseNetState(reader);
    }
    if (!whole)
    {
        EntityManager::DiscardBuilt(std::move(built));
        return damaged();
    }
    // The host (no other peer may, MayTakeOver) holds a player character it
    // did not make only in a state a blow explains, and no longer than that
    // state lasts. A claim no blow explains changes nothing; the record that
    // ends a hold (the player up again, revived, or held too long) is taken,
    // so that its maker goes on from there, and the player goes back.
    bool holdEnds = false;
    if (claim && !maker && sender == 0 && reading.IsPlayerCharacter() &&
        !IsHoldExplained(reading, sender))
    {
        if (entity == nullptr || entity->GetOwner() != sender)
        {
            EntityManager::DiscardBuilt(std::move(built));
            if (entity != nullptr)
            {
                TakeBack(*entity, sender, sequence);
            }
            return RecordRead::Whole;
        }
        holdEnds = true;
    }
    // A replacement carries the sequence it was built with: the claim's
    // newer one goes to it.
    if (claim)
    {
        reading.SetOwner(sender, sequence);
    }
    if (built != nullptr)
    {
        entity = m_store.AddBuilt(std::move(built));
    }
    entity->TakeNetState(position, chunk, sender);
    if (holdEnds)
    {
        TakeBack(*entity, sender, sequence);
    }
    return RecordRead::Whole;
}

static_assert(EntityReplication::kMaxClaimStep >= 2 * Entity::kDeathSequenceStep + 4,
              "an honest claim seen late must stay within the step");

bool EntityReplication::MayTakeOver(const Entity& entity, uint8_t sender, uint16_t sequence,
                                    const Vector3& at) const
{
    uint32_t heldBack = 0;
    const int32_t step = SerialDifference(sequence, entity.GetOwnershipSequence());
    if (step > kMaxClaimStep)
    {
        if (m_refusedLog.Pass(sender, Step(), heldBack))
        {
            Log(kLogVerbose, kLogNetwork,
                "Entity %u: claim of client %u leaps %d; refused (%u such lines not logged)",
                static_cast<unsigned>(entity.GetId()), static_cast<unsigned>(sender), step,
                heldBack);
        }
        return false;
    }
    if (ClientOfEntityId(entity.GetId()) == sender)
    {
        return true;
    }
    if (!entity.MayBeHeldBy(sender))
    {
        if (m_refusedLog.Pass(sender, Step(), heldBack))
        {
            Log(kLogVerbose, kLogNetwork,
                "Entity %u: client %u names another peer's player as its own; refused (%u such "
                "lines not logged)",
                static_cast<unsigned>(entity.GetId()), static_cast<unsigned>(sender), heldBack);
        }
        return false;
    }
    if (sender == 0)
    {
        return true;
    }
    const float x = entity.GetPosition().x;
    const bool inReach = std::any_of(m_store.GetEntities().begin(), m_store.GetEntities().end(),
                                     [&](const Entity* own)
                                     {
                                         const float ownX = own->GetPosition().x;
                                         return own != &entity && own->IsOwnedBy(sender) &&
                                                std::fabs(ownX - x) <= kClaimReach &&
                                                std::fabs(ownX - at.x) <= kClaimReach;
                                     });
    if (!inReach && m_refusedLog.Pass(sender, Step(), heldBack))
    {
        Log(kLogVerbose, kLogNetwork,
            "Entity %u: client %u has nothing in reach of it; refused (%u such lines not "
            "logged)",
            static_cast<unsigned>(entity.GetId()), static_cast<unsigned>(sender), heldBack);
    }
    return inReach;
}

bool EntityReplication::IsHoldExplained(const Entity& entity, uint8_t holder)
{
    const auto* player =
        FindHooks<PlayableCharacterHooks>(&entity, ExtensionType::PlayableCharacter);
    return player != nullptr && player->IsHoldExplained(holder, entity.GetParsedStateId());
}

void EntityReplication::TakeBack(Entity& entity, uint8_t sender, uint16_t sequence)
{
    if (entity.IsPlayerCharacter() ? !entity.IsMadeHere() : !IsHost())
    {
        return;
    }
    if (entity.IsLocallyOwned())
    {
        // The host believes its refused claim: only a claim past it brings
        // the host back to what every other machine has.
        if (sender != 0 || !entity.WouldOwnAfter(sender, sequence))
        {
            return;
        }
        entity.SetOwner(sender, sequence);
    }
    else if (entity.GetOwner() != sender)
    {
        return;
    }
    uint32_t heldBack = 0;
    if (m_takeBackLog.Pass(sender, Step(), heldBack))
    {
        Log(kLogInfo, kLogNetwork,
            "Client %u names entity %u past what a claim allows; taken back (%u such lines not "
            "logged)",
            static_cast<unsigned>(sender), static_cast<unsigned>(entity.GetId()), heldBack);
    }
    entity.ClaimOwnership();
}

bool EntityReplication::WasHandedOn(uint16_t id, const EntityTemplate* entityTemplate,
                                    uint16_t sequence) const
{
    return std::any_of(m_letGo.begin(), m_letGo.end(),
                       [&](const LetGoEntity& letGo)
                       {
                           return letGo.id == id && letGo.entityTemplate == entityTemplate &&
                                  Step() - letGo.step <= kHandOverMemorySteps &&
                                  SerialDifference(sequence, letGo.sequence) > 0;
                       });
}

bool EntityReplication::IsTakenAndAlive(const Entity& entity, uint8_t owner) const
{
    const EntityTemplate* entityTemplate = entity.GetTemplate();
    if (entityTemplate == nullptr ||
        entityTemplate->GetReplicationMode() != ReplicationMode::Shared ||
        (entity.GetId() >> kEntityIdClientShift) == owner)
    {
        return false;
    }
    return IsHeldAlive(entity);
}

bool EntityReplication::IsPeerSource(uint16_t id, uint8_t peer,
                                     const EntityTemplate* entityTemplate) const
{
    if (id == 0)
    {
        return false;
    }
    if (const Entity* entity = m_store.FindEntity(id))
    {
        return entity->IsOwnedBy(peer) &&
               (entityTemplate == nullptr || entity->GetTemplate() == entityTemplate);
    }
    return std::any_of(m_removed.begin(), m_removed.end(),
                       [&](const RemovedEntity& removed)
                       {
                           return removed.id == id && removed.owner == peer &&
                                  Step() - removed.step <= kRemovalMemorySteps &&
                                  (entityTemplate == nullptr ||
                                   removed.entityTemplate == entityTemplate);
                       });
}

void EntityReplication::NoteRemoved(const Entity& entity)
{
    if (entity.GetTemplate() == nullptr ||
        entity.GetTemplate()->GetReplicationMode() == ReplicationMode::Local)
    {
        return;
    }
    // Starts that peers sent just before the entity left still name it.
    if (m_removed.size() >= kRemovalMemory)
    {
        m_removed.pop_front();
    }
    m_removed.push_back({entity.GetId(), entity.GetOwner(), entity.GetTemplate(), Step()});
}

void EntityReplication::Read(ObjectId scene, RenderBuffer& buffer, const GameCamera* view,
                             const std::vector<RecordSpan>& records, uint8_t sender)
{
    m_store.ProcessPending(scene, buffer, view);
    m_ownedScratch.clear();
    m_store.CollectOwnedIds(sender, m_ownedScratch);
    int32_t damaged = 0;
    int32_t unnamed = 0;
    uint16_t firstDamagedId = 0;
    for (const RecordSpan& record : records)
    {
        uint16_t id = 0;
        const RecordRead read = ReadEntityRecord(record, sender, m_ownedScratch, id);
        if (read == RecordRead::Damaged && damaged++ == 0)
        {
            firstDamagedId = id;
        }
        unnamed += read == RecordRead::Unnamed ? 1 : 0;
    }
    uint32_t heldBack = 0;
    if (damaged + unnamed > 0 && m_badRecordLog.Pass(sender, Step(), heldBack))
    {
        if (unnamed > 0)
        {
            Log(kLogAlways, kLogNetwork,
                "Client %u sent %d entity records too short to name their entity and %d cut "
                "short; none of its entities removed this step (%u such blocks not logged)",
                static_cast<unsigned>(sender), unnamed, damaged, heldBack);
        }
        else
        {
            Log(kLogAlways, kLogNetwork,
                "Client %u sent %d entity records cut short (the first of entity %u); those "
                "entities kept as they were (%u such blocks not logged)",
                static_cast<unsigned>(sender), damaged, static_cast<unsigned>(firstDamagedId),
                heldBack);
        }
    }
    if (unnamed == 0)
    {
        RemoveUnnamed(sender);
    }
    m_ownedScratch.clear();
    m_store.ProcessPending(scene, buffer, view);
}

void EntityReplication::AwaitNextHolder(const Entity& entity, uint8_t holder)
{
    if (std::none_of(m_awaited.begin(), m_awaited.end(),
                     [&](const AwaitedEntity& entry) { return entry.id == entity.GetId(); }))
    {
        m_awaited.push_back({entity.GetId(), holder, entity.GetOwnershipSequence(), Step()});
    }
}

void EntityReplication::LetGoUnclaimed()
{
    std::erase_if(m_awaited,
                  [this](const AwaitedEntity& entry)
                  {
                      const Entity* entity = m_store.FindEntity(entry.id);
                      // Claimed anew, or gone: no longer this list's.
                      if (entity == nullptr || entity->GetOwner() != entry.holder ||
                          entity->GetOwnershipSequence() != entry.sequence)
                      {
                          return true;
                      }
                      if (Step() - entry.since < kHandOverWaitSteps)
                      {
                          return false;
                      }
                      RememberLetGo(*entity);
                      m_store.RemoveEntityNow(entry.id);
                      return true;
                  });
}

void EntityReplication::RememberLetGo(const Entity& entity)
{
    if (m_letGo.size() >= kHandOverMemory)
    {
        m_letGo.pop_front();
    }
    m_letGo.push_back(
        {entity.GetId(), entity.GetTemplate(), entity.GetOwnershipSequence(), Step()});
}

void EntityReplication::NotePutAway(uint16_t id)
{
    if (m_putAway.size() >= kHandOverMemory)
    {
        m_putAway.pop_front();
    }
    m_putAway.push_back({id, Step()});
}

bool EntityReplication::WasPutAway(uint16_t id) const
{
    return std::any_of(m_putAway.begin(), m_putAway.end(),
                       [&](const PutAwayEntity& putAway) {
                           return putAway.id == id && Step() - putAway.step <= kHandOverMemorySteps;
                       });
}

void EntityReplication::RemoveUnnamed(uint8_t sender)
{
    const bool host = IsHost();
    // What the sender names again is no longer awaited.
    std::erase_if(m_awaited, [&](const AwaitedEntity& entry)
                  { return entry.holder == sender && !m_ownedScratch.contains(entry.id); });
    for (const uint16_t id : m_ownedScratch)
    {
        Entity* entity = m_store.FindEntity(id);
        if (host && entity != nullptr && IsTakenAndAlive(*entity, sender))
        {
            // Letting go of what it took is not the sender's despawn to
            // make: the host claims it back, and the peers that removed
            // it have it again from the host's next block. The sender
            // may have handed it on, and the new holder's claim may not
            // be here yet: the host takes it under the sequence it has,
            // which wins over the silent sender (a tie goes to the
            // lower client) but never over that claim.
            uint32_t heldBack = 0;
            if (m_keptEntityLog.Pass(sender, Step(), heldBack))
            {
                Log(kLogInfo, kLogNetwork,
                    "Client %u no longer names entity %u it took; kept (%u such lines not logged)",
                    static_cast<unsigned>(sender), static_cast<unsigned>(id), heldBack);
            }
            entity->SetOwner(m_world->GetLocalClientId(), entity->GetOwnershipSequence());
            continue;
        }
        if (entity != nullptr && EntityManager::IsPlayer(*entity) &&
            (id >> kEntityIdClientShift) != sender && IsHeldAlive(*entity))
        {
            // A player goes only once its owner says it died or its player
            // left: a peer that held another's player and stops naming it
            // alive has handed it back (or lost it), and its maker, which
            // names it again, takes it back.
            uint32_t heldBack = 0;
            if (m_keptPlayerLog.Pass(sender, Step(), heldBack))
            {
                Log(kLogInfo, kLogNetwork,
                    "Client %u no longer names player %u it held; kept (%u such lines not "
                    "logged)",
                    static_cast<unsigned>(sender), static_cast<unsigned>(id), heldBack);
            }
            continue;
        }
        if (entity != nullptr && IsTakenAndAlive(*entity, sender))
        {
            // Not the sender's despawn to make (the host claims it back),
            // and a new holder's claim may be on its way behind the old
            // holder's silence: gone and built again, it would flicker here.
            AwaitNextHolder(*entity, sender);
            continue;
        }
        if (entity != nullptr && entity->GetTemplate() != nullptr &&
            entity->GetTemplate()->GetReplicationMode() == ReplicationMode::Shared &&
            !entity->IsDead())
        {
            // It may have been handed on: remembered for the new
            // holder's word (WasHandedOn).
            RememberLetGo(*entity);
        }
        m_store.RemoveEntityNow(id);
    }
}

void EntityReplication::TakeOverPeer(ObjectId scene, RenderBuffer& buffer, const GameCamera* view,
                                     uint8_t client)
{
    // Live and pending alike, in id order.
    std::set<uint16_t> ids;
    m_store.CollectOwnedIds(client, ids);
    // Its fighters too where another machine holds them (the host, after a
    // knock-down): nobody would ever hand one back, and it would stand for
    // good where its player left, on the host and on every machine the
    // host names it to.
    m_store.CollectPlayersMadeBy(client, ids);
    const bool host = IsHost();
    const uint8_t local = m_world != nullptr ? m_world->GetLocalClientId() : 0;
    for (const uint16_t id : ids)
    {
        Entity* entity = m_store.FindEntity(id);
        if (entity == nullptr)
        {
            continue;
        }
        // A player the peer held for the peer that made it stays: its maker
        // takes it back (and names it again everywhere).
        if (EntityManager::IsPlayer(*entity) && ClientOfEntityId(id) != client)
        {
            if (entity->IsMadeHere())
            {
                entity->ClaimOwnership();
            }
            continue;
        }
        // A fighter goes with its player: nobody is left to play it, and
        // the camera frames every fighter, so one left standing would hold
        // the rest of the crew where its player went silent.
        if (host && client != local && entity->GetTemplate() != nullptr &&
            entity->GetTemplate()->GetReplicationMode() == ReplicationMode::Shared &&
            entity->GetTemplate()->GetKind() != EntityKind::Player)
        {
            entity->ClaimOwnership();
        }
        else
        {
            m_store.RemoveEntityNow(id);
        }
    }
    m_store.ProcessPending(scene, buffer, view);
}
