/*
 * Runs one game object: builds its extensions and states from a template, steps them, and keeps it
 * in agreement with its copies on other peers. PreUpdate pulls a remote copy toward its last
 * received position, refreshes the pools and drains the event queue; PostUpdate then runs the
 * effects and the state machine. Events reach listeners only between Spawn and Despawn. The owner
 * chooses the entity's states, while a copy owned elsewhere is sent to the ghost state and takes
 * what ParseNetState sets aside and TakeNetState commits. Rival owners are settled by sequence
 * number, then by the lower peer id.
 */
#include "game/objects/Entity.h"

#include <algorithm>
#include <cmath>

#include "core/BitStream.h"
#include "core/Census.h"
#include "core/SerialNumber.h"
#include "game/objects/DamageList.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/NetInputs.h"
#include "game/objects/SimulationContext.h"
#include "game/simulation/ids/NetIds.h"
#include "game/simulation/ids/NetQuantization.h"

namespace
{
// Widths shared by WriteNetState and ParseNetState, which must change together: 6 bits hold a
// state id of 0-63, 3 bits a count up to 7 (so kMaxNetExtensions may not exceed that) and 5 bits a
// quick index up to 31.
constexpr int32_t kStateIdBits = 6;
constexpr int32_t kExtensionCountBits = 3;
constexpr int32_t kQuickIndexBits = 5;
// Room for the extensions one template creates, reserved once.
constexpr size_t kScratchExtensions = 5;
// No level has lanes this far out.
constexpr float kFarLane = 1.0e6f;
// The client id of the host.
constexpr uint8_t kHostPeer = 0;
} // namespace

// Context and template may both be null. The remote position starts at the spawn position, so a
// copy owned elsewhere does not drift off toward the origin before its first record arrives.
Entity::Entity(SimulationContext* context, const EntityTemplate* entityTemplate,
               const Vector3& position, uint16_t id, uint8_t owner, uint16_t ownershipSequence)
    : m_id(id), m_template(entityTemplate), m_position(position),
      m_eventPlayer(entityTemplate != nullptr ? &entityTemplate->GetEvents() : nullptr,
                    context != nullptr ? context->sharedRumble : nullptr),
      m_stateMachine(this),
      m_pools(this, context, &m_eventPlayer, MatrixTranslationVector(position)), m_context(context),
      m_owner(owner), m_ownershipSequence(ownershipSequence), m_remotePosition(position)
{
    if (m_template != nullptr)
    {
        CensusCount(CensusCategory::EntityTemplate, m_template->GetFilenameId());
        std::vector<std::unique_ptr<EntityExtension>> created;
        created.reserve(kScratchExtensions);
        for (const auto& [type, extensionTemplate] : m_template->GetExtensionTemplates())
        {
            created.clear();
            extensionTemplate->CreateExtension(*this, created);
            for (std::unique_ptr<EntityExtension>& extension : created)
            {
                // One extension per type: a second one of a type is dropped.
                if (extension)
                {
                    CensusCount(CensusCategory::EntityExtension, extension->GetType());
                    const int32_t type = extension->GetType();
                    // When the type is already present, try_emplace does not move from its
                    // argument, so the duplicate stays in the scratch vector and is destroyed by
                    // the next clear.
                    const auto [it, added] = m_extensions.try_emplace(type, std::move(extension));
                    if (added)
                    {
                        // Keeps the flat list sorted by type, which GetExtension relies on to stop
                        // early: type 5 goes between 2 and 7. The raw pointers stay valid because
                        // the map holds each extension on the heap.
                        const auto at = std::lower_bound(
                            m_extensionList.begin(), m_extensionList.end(), type,
                            [](const auto& held, int32_t wanted) { return held.first < wanted; });
                        m_extensionList.emplace(at, type, it->second.get());
                    }
                }
            }
        }
    }

    // Chooses the extensions that travel in the net state. One without a quick index, or beyond
    // kMaxNetExtensions, is left out and exists only locally.
    for (auto& [type, extension] : m_extensions)
    {
        const uint8_t quick = extension->GetQuickIndex();
        if (m_netExtensions.size() < kMaxNetExtensions && quick != kNoQuickIndex)
        {
            m_netExtensions.emplace_back(quick, extension.get());
        }
    }

    const bool replicated =
        m_template == nullptr || m_template->GetReplicationMode() != ReplicationMode::Local;
    if (const CoreStateFactory factory = GetCoreStateFactory())
    {
        m_stateMachine.AddState(factory(EntityStateId::kIdle, *this));
        if (replicated)
        {
            m_stateMachine.AddState(factory(EntityStateId::kGhost, *this));
        }
    }
    m_stateMachine.RequestState(EntityStateId::kIdle, 0.0f);
    if (m_template != nullptr)
    {
        for (const auto& [type, extensionTemplate] : m_template->GetExtensionTemplates())
        {
            extensionTemplate->RegisterStates(m_stateMachine, *this);
        }
    }
    // Made after the idle request and after the templates have registered their states, so for an
    // entity owned by another peer this is the constructor's last request.
    if (m_owner != LocalClientId())
    {
        m_stateMachine.RequestState(EntityStateId::kGhost, 0.0f);
    }
}

Entity::~Entity()
{
    // The lists of raw pointers go before the extensions they point to. An extension that calls
    // GetExtension while being destroyed therefore gets null instead of a sibling that is already
    // gone.
    m_netExtensions.clear();
    m_extensionList.clear();
    // In ascending type id, like every other pass over the extensions.
    for (auto& [type, extension] : m_extensions)
    {
        extension.reset();
    }
    m_extensions.clear();
    m_eventListeners.clear();
    // Events not yet handled still belong to the queue. Slots before the head were freed by
    // PreUpdate and hold null.
    for (size_t i = m_eventHead; i < m_eventQueue.size(); ++i)
    {
        FreeEntityEvent(m_eventQueue[i]);
    }
    m_eventQueue.clear();
}

void Entity::Activate()
{
    // Extensions are activated before the pending state is applied, so the first state starts with
    // all of them ready. Deactivate undoes this in the opposite order.
    for (auto& [type, extension] : m_extensions)
    {
        extension->OnActivate();
    }
    m_stateMachine.ApplyPending();
    m_active = true;
    m_holding = true;
}

void Entity::Deactivate()
{
    if (!m_holding)
    {
        return;
    }
    // Cleared first, so that a nested Deactivate from a state or an extension returns at once.
    // m_active stays true until the last OnDeactivate has run.
    m_holding = false;
    m_stateMachine.Stop();
    for (auto& [type, extension] : m_extensions)
    {
        extension->OnDeactivate();
    }
    m_active = false;
}

// Must be paired with Despawn, which empties the listener list: a second Spawn without it would
// add every listener again and deliver each event twice.
void Entity::Spawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view)
{
    m_spawned = true;
    for (auto& [type, extension] : m_extensions)
    {
        extension->OnSpawn(scene, buffer, view);
        if (extension->ListensToEvents())
        {
            m_eventListeners.push_back(extension.get());
        }
    }
    m_eventPlayer.StartEvent(kLifetimeEvent, MatrixTranslationVector(m_position), Vector3::Zero,
                             1.0f, 0);
    // The state comes last, when the extensions have been spawned and the lifetime event started.
    // Despawn begins with the state for the same reason.
    m_stateMachine.SpawnCurrent(scene, buffer, view);
    if (m_template != nullptr && CensusActive())
    {
        CensusRun(CensusCategory::EntityTemplate, m_template->GetFilenameId());
        CensusRun(CensusCategory::TemplateKind, TemplateType::Entity);
        for (const auto& [type, extensionTemplate] : m_template->GetExtensionTemplates())
        {
            CensusRun(CensusCategory::ExtensionTemplate, type);
        }
    }
}

void Entity::Despawn(ObjectId scene, RenderBuffer& buffer)
{
    m_spawned = false;
    m_stateMachine.DespawnCurrent(scene, buffer);
    for (auto& [type, extension] : m_extensions)
    {
        extension->OnDespawn(scene, buffer);
    }
    // An event queued from here on is still drained and freed by PreUpdate, but reaches no
    // listener.
    m_eventListeners.clear();
    m_eventPlayer.StopEvent(kLifetimeEvent, 0);
    m_eventPlayer.StopAllEvents();
    // Run at once, so that the stops send their commands before the entity
    // goes.
    m_eventPlayer.Update(MatrixTranslationVector(m_position), Vector3::Zero, scene, buffer, kStep);
}

void Entity::PreUpdate(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
{
    // Only a copy owned elsewhere is moved here. It eases toward the received position instead of
    // jumping to it, and the target is worked out anew each step from the stored position and
    // chunk.
    if (!IsLocallyOwned())
    {
        const Vector3 target = ChunkToWorld(m_context != nullptr ? m_context->world : nullptr,
                                            m_remotePosition, m_remoteChunk);
        m_position = SmoothTowardPosition(target, m_position, kRemoteSmoothing);
    }
    // Comes before the queue is drained, so that listeners find the pools already updated from the
    // stats.
    m_pools.UpdateFromStats(m_stats, MatrixTranslationVector(m_position), Vector3::Zero);

    // Events queued while the queue drains (by a listener or anyone else) are
    // handled in this same pass.
    while (m_eventHead < m_eventQueue.size())
    {
        // The pointer is taken out and the head advanced before handling, because a listener may
        // queue more events and make the vector reallocate. It also keeps GetQueuedEventCount from
        // counting the event being handled.
        EntityEvent* event = m_eventQueue[m_eventHead];
        m_eventQueue[m_eventHead] = nullptr;
        ++m_eventHead;
        HandleEvent(*event);
        FreeEntityEvent(event);
    }
    m_eventQueue.clear();
    m_eventHead = 0;
}

void Entity::PostUpdate(ObjectId scene, RenderBuffer& buffer, const GameCamera* view)
{
    const Matrix transform = MatrixTranslationVector(m_position);
    // The effects run before the state machine, so they use the position held before this step's
    // state update.
    m_eventPlayer.UpdateEvent(kLifetimeEvent, transform, Vector3::Zero, 1.0f, 0);
    m_eventPlayer.Update(transform, Vector3::Zero, scene, buffer, kStep);
    m_stateMachine.Update(scene, buffer, view);
}

EntityExtension* Entity::GetExtension(int32_t type) const
{
    // A handful of extensions in ascending type: a scan beats the tree.
    for (const auto& [held, extension] : m_extensionList)
    {
        // The first type not below the wanted one decides: with 3, 8 and 12 held, a search for 5
        // stops at 8 and returns null.
        if (held >= type)
        {
            return held == type ? extension : nullptr;
        }
    }
    return nullptr;
}

void Entity::RequestState(int32_t id, float param)
{
    // A request on a copy owned elsewhere is dropped silently. SetOwner and ClaimOwnership go to
    // the state machine directly, because they must be able to start the ghost and idle states
    // themselves.
    if (IsLocallyOwned())
    {
        m_stateMachine.RequestState(id, param);
    }
}

bool Entity::IsInState(int32_t id) const
{
    // A remote copy's own machine is meant to sit in the ghost state, so the answer comes from the
    // state id last received from the owner.
    if (IsLocallyOwned())
    {
        return m_stateMachine.IsInState(id);
    }
    return m_remoteStateId == id;
}

void Entity::QueueEvent(EntityEvent* event)
{
    // The queue takes ownership of the event: PreUpdate frees it after handling, or the destructor
    // does if it was never reached. Null is ignored.
    if (event != nullptr)
    {
        m_eventQueue.push_back(event);
    }
}

void Entity::HandleEvent(const EntityEvent& event)
{
    // Indexed, with the size read again each round, because a listener may change the list during
    // the call; Despawn clears it.
    for (size_t i = 0; i < m_eventListeners.size(); ++i)
    {
        m_eventListeners[i]->HandleEvent(event);
    }
}

int32_t Entity::GetQueuedEventCount() const
{
    // Handled slots stay in the vector until the drain ends, so they are subtracted: 5 slots with
    // the head at 3 leave 2.
    return static_cast<int32_t>(m_eventQueue.size() - m_eventHead);
}

uint8_t Entity::LocalClientId() const
{
    // Without a world the local client counts as 0, the host's id, so an entity with owner 0 is
    // locally owned.
    if (m_context == nullptr || m_context->world == nullptr)
    {
        return 0;
    }
    return m_context->world->GetLocalClientId();
}

bool Entity::IsLocallyOwned() const
{
    return m_owner == LocalClientId();
}

bool Entity::IsOwnedBy(uint8_t peer) const
{
    // Stricter than IsLocallyOwned: a Local entity, or one without a template, is owned by no peer
    // in this sense even when the ids match.
    return m_owner == peer && m_template != nullptr &&
           m_template->GetReplicationMode() != ReplicationMode::Local;
}

namespace
{
// A newer sequence, or the same one from a lower peer, takes an entity over.
bool OutranksOwner(uint8_t peer, uint16_t sequence, uint8_t owner, uint16_t ownerSequence)
{
    // With owner 2 at sequence 7, peer 1 wins with 7, peer 3 loses with 7 and wins with 8. The tie
    // rule lets peers that see the same two claims in a different order settle on the same owner.
    const int32_t difference = SerialDifference(sequence, ownerSequence);
    return difference > 0 || (difference == 0 && peer < owner);
}
} // namespace

bool Entity::WouldOwnAfter(uint8_t peer, uint16_t sequence) const
{
    // Predicts SetOwner without changing anything. The present owner passes even with an older
    // sequence.
    return peer == m_owner || OutranksOwner(peer, sequence, m_owner, m_ownershipSequence);
}

void Entity::SetOwner(uint8_t peer, uint16_t sequence)
{
    if (!OutranksOwner(peer, sequence, m_owner, m_ownershipSequence))
    {
        return;
    }
    // Stored before the owner is compared, so that a higher sequence from the same owner is taken
    // over without restarting its state.
    m_ownershipSequence = sequence;
    if (peer == m_owner)
    {
        return;
    }
    m_owner = peer;
    if (IsLocallyOwned())
    {
        m_stateMachine.RequestState(EntityStateId::kIdle, kOwnershipBlend);
    }
    else
    {
        m_stateMachine.RequestState(EntityStateId::kGhost, 0.0f);
    }
}

// True when the entity was already ours or has just been taken. False when another peer owns it
// and it is not Shared, or it is a player character we may not hold.
bool Entity::ClaimOwnership()
{
    // Only a hand-over moves the sequence. An entity already ours stays ours
    // under the sequence every peer has from us. Bumped at each blow or grab
    // of ours, it ran ahead of what a peer that missed our blocks (a lossy
    // stretch) last saw: that peer's honest claim meanwhile lost here and on
    // the others, while our next block leapt past its step bound there and
    // was refused, so that it kept the entity for good as we did.
    if (m_template != nullptr && m_template->GetReplicationMode() == ReplicationMode::Shared &&
        !IsLocallyOwned() && MayBeHeldBy(LocalClientId()))
    {
        m_owner = LocalClientId();
        ++m_ownershipSequence;
        m_stateMachine.RequestState(EntityStateId::kIdle, kOwnershipBlend);
    }
    return IsLocallyOwned();
}

bool Entity::IsPlayerCharacter() const
{
    return m_template != nullptr && m_template->GetKind() == EntityKind::Player &&
           GetExtension(ExtensionType::PlayableCharacter) != nullptr;
}

bool Entity::MayBeHeldBy(uint8_t peer) const
{
    // A player character may be held only by the client its entity id belongs to or by the host;
    // anything else by any peer.
    return !IsPlayerCharacter() || peer == ClientOfEntityId(m_id) || peer == kHostPeer;
}

void Entity::AdvanceOwnershipSequence()
{
    if (m_template != nullptr && m_template->GetReplicationMode() == ReplicationMode::Shared)
    {
        // Raises the sequence without changing the owner or the state. The sum is computed as an
        // int, and the cast wraps it past 65535.
        m_ownershipSequence = static_cast<uint16_t>(m_ownershipSequence + kDeathSequenceStep);
    }
}

void Entity::WriteNetState(BitStreamWriter& writer)
{
    const int32_t stateId = m_stateMachine.GetCurrentId();
    // Only 0..63 travel; no state at all reads as stopped.
    const bool inRange = stateId >= 0 && stateId <= EntityStateId::kStopped;
    writer.WriteUInt(static_cast<uint32_t>(inRange ? stateId : EntityStateId::kStopped),
                     kStateIdBits);
    m_pools.WriteNetState(writer);

    // The shares carry no lengths, so each extension must read exactly as many bits as it wrote,
    // or everything after it is misread.
    writer.WriteUInt(static_cast<uint32_t>(m_netExtensions.size()), kExtensionCountBits);
    for (const auto& [quick, extension] : m_netExtensions)
    {
        writer.WriteUInt(quick, kQuickIndexBits);
        extension->WriteNetState(writer);
    }
}

void Entity::AddNetInputs(NetInputs& inputs)
{
    // Adds the sources of what WriteNetState writes, in the same order. A value written there but
    // missing here could change without being noticed by a comparison of inputs.
    inputs.Add(m_stateMachine.GetCurrentId());
    m_pools.AddNetInputs(inputs);
    for (const auto& [quick, extension] : m_netExtensions)
    {
        extension->AddNetInputs(inputs);
    }
}

NetRecordCache& Entity::GetNetRecordCache()
{
    // Created on first use, so an entity whose record is never asked for has none; TakeNetState
    // therefore checks for null.
    if (!m_netRecordCache)
    {
        m_netRecordCache = std::make_unique<NetRecordCache>();
    }
    return *m_netRecordCache;
}

bool Entity::ParseNetState(BitStreamReader& reader)
{
    // Parsing only sets values aside, and TakeNetState commits them. The count is zeroed first and
    // on each failure, but the parsed state id may already be overwritten, so TakeNetState may
    // follow only a true result.
    m_parsedExtensionCount = 0;
    m_parsedStateId = static_cast<int32_t>(reader.ReadUInt32(kStateIdBits));
    m_pools.ParseNetState(reader);
    const uint32_t count = reader.ReadUInt32(kExtensionCountBits);
    for (uint32_t i = 0; i < count && !reader.Failed(); ++i)
    {
        const int32_t type = ExtensionTypeFromQuickIndex(reader.ReadUInt32(kQuickIndexBits));
        EntityExtension* extension = GetExtension(type);
        // The share of an extension this entity lacks has no known length:
        // nothing after it can be read.
        if (extension == nullptr || m_parsedExtensionCount >= m_parsedExtensions.size())
        {
            m_parsedExtensionCount = 0;
            return false;
        }
        extension->ParseNetState(reader);
        m_parsedExtensions[m_parsedExtensionCount++] = extension;
    }
    if (reader.Failed())
    {
        m_parsedExtensionCount = 0;
        return false;
    }
    return true;
}

void Entity::TakeNetState(const Vector3& position, int32_t chunk, uint8_t peer)
{
    // Checked at the commit because ownership can change between parsing and taking; a record from
    // a former owner is then dropped.
    if (m_owner != peer)
    {
        return;
    }
    // Writing the state has a side of its own that taking one undoes (the
    // visuals show the first animation read after a write at once), so the
    // next record is written afresh even from the same values.
    if (m_netRecordCache)
    {
        m_netRecordCache->Invalidate();
    }
    m_remoteStateId = m_parsedStateId;
    m_pools.TakeNetState();
    for (uint32_t i = 0; i < m_parsedExtensionCount; ++i)
    {
        m_parsedExtensions[i]->TakeNetState();
    }
    // The entity itself is not moved here; PreUpdate brings it to this target over the following
    // steps.
    m_remotePosition = position;
    m_remoteChunk = chunk;
}

void Entity::ReadNetState(BitStreamReader& reader, const Vector3& position, int32_t chunk,
                          uint8_t peer)
{
    // Nothing is read from the stream in this case, so the caller must not expect the reader to
    // have moved past the record.
    if (m_owner != peer)
    {
        return;
    }
    if (ParseNetState(reader))
    {
        TakeNetState(position, chunk, peer);
    }
}

bool Entity::IsDead() const
{
    // An entity without a health pool falls back to 1 and is never dead; exactly 0 counts as dead.
    return m_pools.Get(PoolId::Health, 1.0f) <= 0.0f;
}

void Entity::Kill()
{
    if (!IsLocallyOwned())
    {
        return;
    }
    // Negative health meets the test in IsDead. The state check below keeps a second Kill from
    // starting the death state again.
    m_pools.Set(PoolId::Health, -1.0f);
    // A health extension reacts to the pool itself.
    if (GetExtension(ExtensionType::Health) == nullptr && HasState(EntityStateId::kDeath) &&
        !IsInState(EntityStateId::kDeath))
    {
        RequestState(EntityStateId::kDeath, EntityState::kDefaultParam);
    }
}

float Entity::DamageTypeAmount(const DamageEntry& entry) const
{
    // Type 12 gives the third damage factor id, used for both the stat and the pool; a missing
    // factor counts as 1. An amount of 20 with stat 1.5, pool 0.5 and overall 1 gives -15,
    // negative because the change is added to health.
    const int32_t factorId = entry.type + (StatId::DamageFactorFirst - DamageType::kFirst);
    const float stat = m_stats.Get(factorId, 1.0f);
    const float pool = m_pools.Get(factorId, 1.0f);
    const float overall = m_pools.Get(PoolId::DamageFactorAll, 1.0f);
    return -(overall * (entry.amount * stat * pool));
}

void Entity::ApplyDamageList(const DamageList& list)
{
    // Entries apply in list order, so a percent entry works on what the earlier ones left.
    for (const DamageEntry& entry : list.entries)
    {
        if (DamageType::IsDamageType(entry.type))
        {
            m_pools.Change(PoolId::Health, entry.mode, DamageTypeAmount(entry), entry.event);
        }
        else
        {
            m_pools.Change(entry.type, entry.mode, entry.amount, entry.event);
        }
    }
}

float Entity::ComputeDamage(int32_t pool, const DamageList& list) const
{
    // Carries a running value through the entries and leaves the pools alone. The result is what
    // the pool would hold, not the loss: health 50 and one add entry worth -15 give 35.
    float value = m_pools.Get(pool, 0.0f);
    for (const DamageEntry& entry : list.entries)
    {
        if (DamageType::IsDamageType(entry.type))
        {
            if (pool == PoolId::Health)
            {
                value = m_pools.ComputeChange(PoolId::Health, entry.mode, DamageTypeAmount(entry),
                                              value);
            }
        }
        else if (entry.type == pool)
        {
            value = m_pools.ComputeChange(pool, entry.mode, entry.amount, value);
        }
    }
    return value;
}

int32_t Entity::LaneFromPosition(const Vector3& position)
{
    // Lanes are 2 units high and centred on even y, so lane n runs from 2n - 1 up to but not
    // including 2n + 1: y 0.9 is lane 0, y 1 is lane 1 and y -1.1 is lane -1.
    const float lane = std::floor(position.y / 2.0f + 0.5f);
    // Far outside any level (or not a number): kept within what an int holds.
    if (!(lane > -kFarLane))
    {
        // The negated test above also catches NaN, which is unequal to itself and ends in lane 0;
        // negative infinity gives the lower limit.
        return lane == lane ? -static_cast<int32_t>(kFarLane) : 0;
    }
    if (lane > kFarLane)
    {
        return static_cast<int32_t>(kFarLane);
    }
    return static_cast<int32_t>(lane);
}

int32_t Entity::GetLane() const
{
    return LaneFromPosition(m_position);
}

Simulation* Entity::GetSimulation() const
{
    // Null when the entity was built without a context, as with the two getters below, so callers
    // must check.
    return m_context != nullptr ? m_context->simulation : nullptr;
}

ITemplateLoader* Entity::GetTemplateLoader() const
{
    return m_context != nullptr ? m_context->templateLoader : nullptr;
}

const GlobalSettingsTemplate* Entity::GetGlobalSettings() const
{
    return m_context != nullptr ? m_context->globalSettings : nullptr;
}
