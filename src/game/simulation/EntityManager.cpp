/*
 * Owns the entities of a simulation and takes them through spawn, update and removal. New entities
 * wait in m_pendingSpawns and removed ones in m_pendingRemovals until ProcessPending activates or
 * tears them down, while the id map changes at once. Update brackets a step with two such passes
 * and in between runs the extensions type by type, with the physics step just before the physics
 * type. Several lists run in parallel by index (entities with their links, the physics list with
 * m_allBodies, player entities with their shapes) and must change together. Replication calls are
 * handed to m_replication.
 */
#include "game/simulation/EntityManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "core/Census.h"
#include "core/Log.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/objects/SimulationContext.h"
#include "game/simulation/CollisionHistory.h"
#include "game/simulation/GameplayHooks.h"
#include "game/simulation/NavGraph.h"
#include "game/simulation/PhysicsBody.h"
#include "game/simulation/ids/NetIds.h"

namespace
{
// An id has the client in its top two bits and a counter in the lower 14, which is why client ids
// end at 3.
constexpr uint16_t kCounterMask = 0x3FFF;
constexpr uint16_t kClientMask = 0xC000;
constexpr int32_t kClientShift = kEntityIdClientShift;
constexpr uint8_t kMaxClientId = 3;

// One counter for the whole process, shared by all managers and clients. It only moves on, so the
// id of a removed entity is not handed out again until the counter has gone round.
uint16_t g_sharedIdCounter = 1;

// Whether `object` is being carried by `holder`.
bool IsCarriedBy(const Entity& object, const Entity& holder)
{
    const auto* grab = FindHooks<GrabObjectHooks>(&object, ExtensionType::GrabObject);
    return grab != nullptr && grab->GetHolderId() == holder.GetId();
}

// The counter's next value: 14 bits, never 0.
uint16_t NextCounter(uint16_t counter)
{
    // After 0x3FFF the masked sum is 0, which is skipped to 1. For client 0 a zero counter would
    // make id 0, the value that stands for no id.
    const uint16_t next = static_cast<uint16_t>((counter + 1) & kCounterMask);
    return next == 0 ? 1 : next;
}

// The position in this table is also the index of the type's list in m_updateLists. A type that is
// not listed gets no list, so its extensions are never updated by the manager.
constexpr std::array<int32_t, EntityManager::kExtensionUpdateOrderLength> kUpdateOrder = {
    3,   2,   10,  103, 101, 111, 102, 5,   9,   201, 7,   110, 17,
    22,  107, 109, 80,  105, 210, 14,  211, 215, 6,   212, 213, 214,
    216, 219, 220, 221, 217, 218, 108, 112, 114, 106, 104, 20,  1,
};

float HalfWidthOf(const Entity& entity)
{
    const PhysicsBodyShape* shape = GetBodyShape(entity);
    return shape != nullptr ? shape->GetHalfWidth() : 0.0f;
}

bool MeetsRange(const Entity& entity, float x0, float x1)
{
    const float x = entity.GetPosition().x;
    const float halfWidth = HalfWidthOf(entity);
    // An entity without a body counts as a point. The ends are inclusive: at x 10 with half width
    // 1 it meets a range that starts at 11.
    return x + halfWidth >= x0 && x - halfWidth <= x1;
}
} // namespace

// Returns 0 when the client id is above 3 or no counter value is free for that client. The caller
// must treat 0 as failure.
uint16_t AllocateSharedEntityId(uint8_t client, const std::map<uint16_t, Entity*>& ids)
{
    if (client > kMaxClientId)
    {
        return 0;
    }
    g_sharedIdCounter = NextCounter(g_sharedIdCounter);
    // With a client shift of 14, client 2 and counter 5 give 0x8005.
    uint16_t id = static_cast<uint16_t>((client << kClientShift) | g_sharedIdCounter);
    // Every one of the 16383 counter values is tried at most once.
    for (int32_t tries = 1; ids.count(id) != 0; ++tries)
    {
        if (tries >= kCounterMask)
        {
            return 0;
        }
        g_sharedIdCounter = NextCounter(g_sharedIdCounter);
        id = static_cast<uint16_t>((id & kClientMask) | g_sharedIdCounter);
    }
    return id;
}

uint16_t GetSharedEntityIdCounter()
{
    return g_sharedIdCounter;
}

void SetSharedEntityIdCounterForTesting(uint16_t counter)
{
    g_sharedIdCounter = counter;
}

const std::array<int32_t, EntityManager::kExtensionUpdateOrderLength>&
EntityManager::GetExtensionUpdateOrder()
{
    return kUpdateOrder;
}

// Entity id first, so that updates run in id order, then the address to separate extensions of one
// entity. It reads the id through the entity, so an extension must leave the sorted lists before
// its entity is destroyed.
bool EntityManager::ByEntityId::operator()(const EntityExtension* a, const EntityExtension* b) const
{
    const uint16_t idA = a->GetEntity()->GetId();
    const uint16_t idB = b->GetEntity()->GetId();
    if (idA != idB)
    {
        return idA < idB;
    }
    return a < b;
}

EntityManager::EntityManager(EntityWorld* world, SimulationContext* context)
    : m_world(world), m_context(context), m_replication(*this, world, context),
      m_updateLists(kUpdateOrder.size())
{
}

EntityManager::~EntityManager()
{
    // Extensions of live entities are dropped from the lists before the
    // entities go, so that nothing points at a deleted entity.
    m_updateLists.clear();
    m_allBodies.clear();
    m_liveView.clear();
    m_entityLinks.clear();
    m_entityById.clear();
    m_pendingRemovals.clear();
    m_pendingSpawns.clear();
    m_entities.clear();
}

bool EntityManager::IsPlayer(const Entity& entity)
{
    return entity.IsPlayerCharacter();
}

// On success the entity can be found by id at once, but it is only pending: it joins the live view
// and the update lists in a later ProcessPending. On failure outId is 0 and the output pointer
// null.
bool EntityManager::SpawnEntity(uint16_t& outId, const EntityTemplate* entityTemplate,
                                const Vector3& position, Entity** outEntity)
{
    outId = 0;
    if (outEntity != nullptr)
    {
        *outEntity = nullptr;
    }
    if (m_world == nullptr || entityTemplate == nullptr)
    {
        return false;
    }
    // A client may not create entities whose template is owned by the host.
    if (!m_world->IsHost() && entityTemplate->GetReplicationMode() == ReplicationMode::HostOwned)
    {
        return false;
    }
    const uint8_t client = m_world->GetLocalClientId();
    const uint16_t id = AllocateSharedEntityId(client, m_entityById);
    if (id == 0)
    {
        Log(kLogAlways, kLogGame,
            "No entity id for client %u (no client id assigned, or all in use); %s is not "
            "spawned",
            client, entityTemplate->GetFileName());
        return false;
    }
    Entity* entity = CreateEntity(client, id, entityTemplate, position, 0);
    if (entity == nullptr)
    {
        return false;
    }
    entity->SetMadeHere(true);
    outId = id;
    if (outEntity != nullptr)
    {
        *outEntity = entity;
    }
    return true;
}

Entity* EntityManager::CreateEntity(uint8_t owner, uint16_t id,
                                    const EntityTemplate* entityTemplate, const Vector3& position,
                                    uint16_t ownershipSequence)
{
    return AddBuilt(BuildEntity(owner, id, entityTemplate, position, ownershipSequence));
}

// Builds without touching any list, so the caller still holds the only owner and must pass the
// result to AddBuilt or DiscardBuilt. Null for id 0, a null template or an id already in use.
std::unique_ptr<Entity> EntityManager::BuildEntity(uint8_t owner, uint16_t id,
                                                   const EntityTemplate* entityTemplate,
                                                   const Vector3& position,
                                                   uint16_t ownershipSequence) const
{
    if (id == 0 || entityTemplate == nullptr || m_entityById.count(id) != 0)
    {
        return nullptr;
    }
    return std::make_unique<Entity>(m_context, entityTemplate, position, id, owner,
                                    ownershipSequence);
}

// The pending list owns the entity; the id map and player lists hold plain pointers, which
// RemoveEntityNow must take out again. The map entry is overwritten, so any earlier entity under
// the id must be gone by now.
Entity* EntityManager::AddPending(std::unique_ptr<Entity> entity)
{
    Entity* added = entity.get();
    m_pendingSpawns.push_back(std::move(entity));
    m_entityById[added->GetId()] = added;
    // A player rebuilt as a player stays in the player list.
    if (IsPlayer(*added))
    {
        m_playerIds.push_back(added->GetId());
        m_playerEntities.push_back(added);
        m_playerShapes.push_back(GetBodyShape(*added));
    }
    return added;
}

Entity* EntityManager::ReplaceEntity(uint8_t owner, uint16_t id,
                                     const EntityTemplate* entityTemplate, bool keepPools)
{
    return AddBuilt(BuildReplacement(owner, id, entityTemplate, keepPools));
}

// The old entity must still be registered, because position, ownership sequence and state are
// copied from it. It is left in place; AddBuilt removes it later.
std::unique_ptr<Entity> EntityManager::BuildReplacement(uint8_t owner, uint16_t id,
                                                        const EntityTemplate* entityTemplate,
                                                        bool keepPools) const
{
    const Entity* old = FindEntity(id);
    if (old == nullptr || entityTemplate == nullptr)
    {
        return nullptr;
    }
    auto entity = std::make_unique<Entity>(m_context, entityTemplate, old->GetPosition(), id, owner,
                                           old->GetOwnershipSequence());
    entity->SetMadeHere(old->IsMadeHere());
    if (keepPools)
    {
        old->GetPools().CopyTo(entity->GetPools());
    }
    // State carries over only for extension types that both entities have. A type new to this
    // template keeps the state it was constructed with.
    for (const auto& [type, extension] : entity->GetExtensions())
    {
        if (const EntityExtension* previous = old->GetExtension(type))
        {
            previous->CopyStateTo(*extension);
        }
    }
    return entity;
}

Entity* EntityManager::AddBuilt(std::unique_ptr<Entity> entity)
{
    if (entity == nullptr)
    {
        return nullptr;
    }
    // A replacement takes the place of the entity under its id.
    RemoveEntityNow(entity->GetId());
    return AddPending(std::move(entity));
}

void EntityManager::DiscardBuilt(std::unique_ptr<Entity> entity)
{
    if (entity != nullptr)
    {
        // Releases what the construction acquired, since this entity will never reach
        // RemovePending, which does it for the others.
        entity->Deactivate();
    }
}

bool EntityManager::ReplaceLocalEntity(uint16_t id, const EntityTemplate* entityTemplate,
                                       bool keepPools, Entity** outEntity)
{
    if (outEntity != nullptr)
    {
        *outEntity = nullptr;
    }
    Entity* old = FindEntity(id);
    if (old == nullptr || !old->IsLocallyOwned() || m_world == nullptr)
    {
        return false;
    }
    Entity* created = ReplaceEntity(m_world->GetLocalClientId(), id, entityTemplate, keepPools);
    if (outEntity != nullptr)
    {
        *outEntity = created;
    }
    return created != nullptr;
}

// Does nothing for an entity owned by another peer; RemoveEntityNow is the variant without that
// check.
void EntityManager::RemoveEntity(uint16_t id)
{
    Entity* entity = FindEntity(id);
    if (entity != nullptr && entity->IsLocallyOwned())
    {
        RemoveEntityNow(id);
    }
}

// An entity is owned by exactly one of three lists, depending on how far its spawn has come, and
// they are searched in turn. The result is null when none of them holds it.
std::unique_ptr<Entity> EntityManager::TakeEntity(Entity* entity)
{
    const auto held = [entity](const auto& each) { return each.get() == entity; };
    const auto live = std::find_if(m_entities.begin(), m_entities.end(), held);
    if (live != m_entities.end())
    {
        return EraseLive(static_cast<size_t>(live - m_entities.begin()));
    }
    const auto pending = std::find_if(m_pendingSpawns.begin(), m_pendingSpawns.end(), held);
    if (pending != m_pendingSpawns.end())
    {
        std::unique_ptr<Entity> taken = std::move(*pending);
        m_pendingSpawns.erase(pending);
        return taken;
    }
    // One being spawned in this very pass: its slot is emptied, not erased,
    // so the pass goes on in step.
    for (auto& slot : m_spawning)
    {
        if (slot.get() == entity)
        {
            return std::move(slot);
        }
    }
    return nullptr;
}

std::unique_ptr<Entity> EntityManager::EraseLive(size_t index)
{
    std::unique_ptr<Entity> taken = std::move(m_entities[index]);
    m_entities.erase(m_entities.begin() + static_cast<ptrdiff_t>(index));
    // The links share the index of m_entities. Erasing from one list alone would pair the later
    // entities with the wrong bodies.
    m_entityLinks.erase(m_entityLinks.begin() + static_cast<ptrdiff_t>(index));
    m_liveLinksStale = true;
    return taken;
}

// Takes the entity out of lookups, player lists and live view at once but does not despawn it: it
// stays allocated in m_pendingRemovals until the next pending pass. Its extensions also stay in
// the update lists until then.
void EntityManager::RemoveEntityNow(uint16_t id)
{
    const auto it = m_entityById.find(id);
    if (it == m_entityById.end())
    {
        return;
    }
    Entity* entity = it->second;
    m_entityById.erase(it);
    m_replication.NoteRemoved(*entity);
    if (IsPlayer(*entity))
    {
        m_playerIds.erase(std::remove(m_playerIds.begin(), m_playerIds.end(), id),
                          m_playerIds.end());
        // Walks backwards so that erasing does not shift entries still to be visited; the same
        // index is erased from both lists.
        for (size_t i = m_playerEntities.size(); i-- > 0;)
        {
            if (m_playerEntities[i] == entity)
            {
                m_playerEntities.erase(m_playerEntities.begin() + static_cast<ptrdiff_t>(i));
                m_playerShapes.erase(m_playerShapes.begin() + static_cast<ptrdiff_t>(i));
            }
        }
    }
    if (std::unique_ptr<Entity> taken = TakeEntity(entity))
    {
        m_pendingRemovals.push_back(std::move(taken));
    }
    RebuildLiveView();
}

// Ends with a pending pass, so the entities are normally torn down on return. Called from inside a
// running pass, that last step returns at once and the outer pass deals with the queue.
void EntityManager::RemoveAll(ObjectId scene, RenderBuffer& buffer)
{
    // What RemoveEntityNow does for each id in turn, in one pass over each
    // list: the removals queue in id order, after any already queued.
    std::unordered_map<const Entity*, std::unique_ptr<Entity>> taken;
    taken.reserve(m_entityById.size());
    for (const auto& [id, entity] : m_entityById)
    {
        taken.emplace(entity, nullptr);
    }
    const auto takeFrom = [&taken](std::vector<std::unique_ptr<Entity>>& list, bool erase)
    {
        for (auto& held : list)
        {
            // Emptied slots are skipped, as m_spawning can hold null for an entity that was
            // already removed.
            const auto it = held != nullptr ? taken.find(held.get()) : taken.end();
            if (it != taken.end() && it->second == nullptr)
            {
                it->second = std::move(held);
            }
        }
        // A pass being spawned keeps its emptied slots, so that it goes on in
        // step.
        if (erase)
        {
            list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
        }
    };
    takeFrom(m_entities, true);
    // Every live entity is in the id map, so none is left, nor its links.
    m_entityLinks.clear();
    m_liveLinksStale = true;
    takeFrom(m_pendingSpawns, true);
    takeFrom(m_spawning, false);
    for (const auto& [id, entity] : m_entityById)
    {
        m_replication.NoteRemoved(*entity);
        std::unique_ptr<Entity>& held = taken.find(entity)->second;
        if (held != nullptr)
        {
            m_pendingRemovals.push_back(std::move(held));
        }
    }
    // Reads the id map, so the player lists must be filtered before the map is cleared below;
    // otherwise no id would count as gone.
    const auto gone = [this](uint16_t id) { return m_entityById.count(id) != 0; };
    for (size_t i = m_playerIds.size(); i-- > 0;)
    {
        if (gone(m_playerIds[i]))
        {
            m_playerIds.erase(m_playerIds.begin() + static_cast<ptrdiff_t>(i));
        }
    }
    for (size_t i = m_playerEntities.size(); i-- > 0;)
    {
        if (taken.count(m_playerEntities[i]) != 0)
        {
            m_playerEntities.erase(m_playerEntities.begin() + static_cast<ptrdiff_t>(i));
            m_playerShapes.erase(m_playerShapes.begin() + static_cast<ptrdiff_t>(i));
        }
    }
    m_entityById.clear();
    RebuildLiveView();
    ProcessPending(scene, buffer, nullptr);
}

// Also finds entities still waiting to be spawned, unlike the range, lane and extension searches,
// which walk the live view.
Entity* EntityManager::FindEntity(uint16_t id) const
{
    const auto it = m_entityById.find(id);
    return it == m_entityById.end() ? nullptr : it->second;
}

EntityExtension* EntityManager::FindEntityExtension(uint16_t id, int32_t type) const
{
    const Entity* entity = FindEntity(id);
    return entity != nullptr ? entity->GetExtension(type) : nullptr;
}

const EntityExtensionTemplate* EntityManager::GetEntityExtensionTemplate(uint16_t id,
                                                                         int32_t type) const
{
    const Entity* entity = FindEntity(id);
    if (entity == nullptr || entity->GetTemplate() == nullptr)
    {
        return nullptr;
    }
    return entity->GetTemplate()->GetExtensionTemplate(type);
}

void EntityManager::FindEntitiesInRange(float x0, float x1, std::vector<Entity*>& out) const
{
    out.clear();
    for (Entity* entity : m_liveView)
    {
        if (MeetsRange(*entity, x0, x1))
        {
            out.push_back(entity);
        }
    }
}

// Unlike FindEntitiesInRange this leaves out entities without a body.
void EntityManager::FindEntitiesInLane(int32_t lane, float x0, float x1,
                                       std::vector<Entity*>& out) const
{
    out.clear();
    for (Entity* entity : m_liveView)
    {
        if (HasBody(*entity) && entity->GetLane() == lane && MeetsRange(*entity, x0, x1))
        {
            out.push_back(entity);
        }
    }
}

void EntityManager::FindEntitiesInLaneBox(int32_t lane, float x0, float x1, float z0, float z1,
                                          std::vector<Entity*>& out) const
{
    out.clear();
    for (Entity* entity : m_liveView)
    {
        if (!HasBody(*entity) || entity->GetLane() != lane || !MeetsRange(*entity, x0, x1))
        {
            continue;
        }
        const PhysicsBodyShape* shape = GetBodyShape(*entity);
        const float z = entity->GetPosition().z;
        const float height = shape != nullptr ? shape->GetBodyHeight() : 0.0f;
        // The position's z is the bottom of the body. One at z 2 with height 1.5 reaches 3.5 and
        // so meets a box from 3 to 5.
        if (z + height >= z0 && z <= z1)
        {
            out.push_back(entity);
        }
    }
}

void EntityManager::FindEntitiesWithExtension(int32_t type, std::vector<Entity*>& out) const
{
    out.clear();
    for (Entity* entity : m_liveView)
    {
        if (entity->GetTemplate() != nullptr &&
            entity->GetTemplate()->GetExtensionTemplate(type) != nullptr)
        {
            out.push_back(entity);
        }
    }
}

// Adds to the set without clearing it, so a caller can gather several clients into one.
void EntityManager::CollectOwnedIds(uint8_t client, std::set<uint16_t>& out) const
{
    for (const auto& [id, entity] : m_entityById)
    {
        if (entity->GetOwner() == client)
        {
            out.insert(id);
        }
    }
}

void EntityManager::CollectPlayersMadeBy(uint8_t client, std::set<uint16_t>& out) const
{
    for (const auto& [id, entity] : m_entityById)
    {
        // Goes by the client bits of the id, not by the owner, so a player whose ownership has
        // passed to another peer still counts for the client that made the id.
        if (ClientOfEntityId(id) == client && entity->GetTemplate() != nullptr &&
            entity->GetTemplate()->GetKind() == EntityKind::Player)
        {
            out.insert(id);
        }
    }
}

// Walks the id map, so enemies that are still pending count as well. Dead ones count until they
// are removed.
void EntityManager::GetThreatSummary(int32_t& class1, int32_t& class2, int32_t& class3,
                                     float& class3HealthFraction) const
{
    int32_t weights[3] = {0, 0, 0};
    float health = 0.0f;
    float maximum = 0.0f;
    for (const auto& [id, entity] : m_entityById)
    {
        const EntityTemplate* entityTemplate = entity->GetTemplate();
        if (entityTemplate == nullptr || entityTemplate->GetKind() != EntityKind::Enemy)
        {
            continue;
        }
        const int32_t threatClass = entityTemplate->GetThreatClass();
        if (threatClass < 1 || threatClass > 3)
        {
            continue;
        }
        weights[threatClass - 1] += entityTemplate->GetThreatWeight();
        if (threatClass == 3)
        {
            // Clamped at 0 so that a negative pool does not eat into the health of others: -20 and
            // 50 with maxima of 100 each give 50 / 200 = 0.25, not 0.15.
            health += std::max(entity->GetPools().Get(PoolId::Health, 0.0f), 0.0f);
            maximum += entity->GetStats().Get(StatId::MaxHealth, 1.0f);
        }
    }
    class1 = weights[0];
    class2 = weights[1];
    class3 = weights[2];
    // With no class 3 enemy the fraction is 1, which also avoids dividing by zero.
    class3HealthFraction = maximum > 0.0f ? health / maximum : 1.0f;
}

void EntityManager::SetActiveRange(float left, float right, float skew)
{
    m_activeLeft = left;
    m_activeRight = right;
    m_activeSkew = skew;
}

void EntityManager::RebuildLiveView()
{
    m_liveView.clear();
    for (const auto& entity : m_entities)
    {
        m_liveView.push_back(entity.get());
    }
    // m_liveLinks matches m_liveView by index. It is a copy because m_entityLinks grows during a
    // spawn pass, before the view is rebuilt; the flag saves copying when nothing changed.
    if (m_liveLinksStale)
    {
        m_liveLinks.assign(m_entityLinks.begin(), m_entityLinks.end());
        m_liveLinksStale = false;
    }
}

// Either link may be null: the entity may have no physics extension, or one that does not
// implement the interface. The casts are done once per spawn and kept in m_entityLinks for the
// code that runs often.
EntityManager::BodyLinks EntityManager::LinksOf(const Entity& entity)
{
    EntityExtension* physics = entity.GetExtension(ExtensionType::Physics);
    return BodyLinks{dynamic_cast<PhysicsBodyStep*>(physics),
                     dynamic_cast<const PhysicsBodyChunk*>(physics)};
}

void EntityManager::RemovePending(ObjectId scene, RenderBuffer& buffer)
{
    m_removing.clear();
    // Swapped out so that a removal caused by a Despawn below goes into the fresh queue for the
    // next pass instead of changing the list being walked.
    m_removing.swap(m_pendingRemovals);
    for (auto& entity : m_removing)
    {
        // An entity removed before it was ever spawned has nothing to undo.
        if (entity->IsSpawned())
        {
            entity->Despawn(scene, buffer);
        }
        for (const auto& [type, extension] : entity->GetExtensions())
        {
            // Must come before the entity is destroyed, because finding the place in the list
            // reads the entity's id.
            LeaveExtension(extension.get());
        }
        ++m_extensionSetChanges;
        // Whatever its construction acquired goes with it, also when it was
        // never activated (replaced or removed in the pass that made it).
        entity->Deactivate();
        // Inside an update, callers further up the stack and m_updateList may still point at the
        // entity, so it is parked in m_retired instead of being destroyed here.
        if (m_inUpdate)
        {
            m_retired.push_back(std::move(entity));
        }
        entity.reset();
    }
    m_removing.clear();
}

void EntityManager::SpawnPending(ObjectId scene, RenderBuffer& buffer, const GameCamera* view)
{
    m_spawning.clear();
    // Entities created by an Activate or Spawn below are queued for the next pass, so m_spawning
    // does not grow during this loop.
    m_spawning.swap(m_pendingSpawns);
    for (size_t i = 0; i < m_spawning.size(); ++i)
    {
        Entity* entity = m_spawning[i].get();
        if (entity == nullptr)
        {
            continue;
        }
        // Activation can remove the entity itself, which empties its slot. The plain pointer stays
        // valid, because the entity then sits in m_pendingRemovals and a nested ProcessPending
        // returns without draining it.
        entity->Activate();
        if (m_spawning[i] != nullptr)
        {
            entity->Spawn(scene, buffer, view);
        }
        // Removed by its own activation or spawn: it waits in the removals.
        if (m_spawning[i] == nullptr)
        {
            continue;
        }
        // The extensions join the update lists only after the spawn has succeeded, so no extension
        // is updated before its entity is spawned.
        for (const auto& [type, extension] : entity->GetExtensions())
        {
            EnterExtension(extension.get());
        }
        ++m_extensionSetChanges;
        m_entities.push_back(std::move(m_spawning[i]));
        m_entityLinks.push_back(LinksOf(*entity));
        m_liveLinksStale = true;
    }
    m_spawning.clear();
}

void EntityManager::ProcessPending(ObjectId scene, RenderBuffer& buffer, const GameCamera* view)
{
    // A despawn or spawn may call back into here. The nested call returns, and the loop below
    // picks up what it queued.
    if (m_updating)
    {
        return;
    }
    m_updating = true;
    // Spawning can queue more spawns and removals, hence several passes. The limit stops entities
    // that keep creating each other from hanging the step; what is left over waits for the next
    // call.
    for (int32_t pass = 0; pass < kMaxPendingPasses; ++pass)
    {
        if (m_pendingRemovals.empty() && m_pendingSpawns.empty())
        {
            break;
        }
        // Removals go first, so that a replaced entity is despawned before its replacement under
        // the same id is spawned.
        RemovePending(scene, buffer);
        SpawnPending(scene, buffer, view);
    }
    RebuildLiveView();
    m_updating = false;
}

void EntityManager::Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view)
{
    ++m_step;
    m_replication.LetGoUnclaimed();
    ProcessPending(scene, buffer, view);
    m_inUpdate = true;
    // A copy, because a removal or a pending pass during the update rebuilds m_liveView. An entity
    // that joins during the step therefore gets no PreUpdate or PostUpdate until the next one.
    m_updateList = m_liveView;
    for (Entity* entity : m_updateList)
    {
        // An entity that a pending pass inside this update took out is
        // inactive (kept until the update ends) and left alone.
        if (entity->IsActive())
        {
            entity->PreUpdate(scene, buffer, view);
        }
    }
    for (size_t order = 0; order < kUpdateOrder.size(); ++order)
    {
        // All bodies are moved and pushed apart before the first physics extension updates, so
        // those updates see the settled result of the whole step.
        if (kUpdateOrder[order] == ExtensionType::Physics)
        {
            StepPhysics();
        }
        UpdateExtensionsOfType(order, scene, buffer, view);
    }
    for (Entity* entity : m_updateList)
    {
        if (entity->IsActive())
        {
            entity->PostUpdate(scene, buffer, view);
        }
    }
    // Cleared before the closing pass, so that entities removed there are destroyed at once
    // instead of being retired.
    m_inUpdate = false;
    m_updateList.clear();
    m_retired.clear();
    ProcessPending(scene, buffer, view);
}

// Gives the list for the extension's type and the sorted position where it is or would be
// inserted. The list is null for a type outside the update order, so callers must test it first.
EntityManager::UpdateListPlace EntityManager::FindUpdateListPlace(EntityExtension* extension)
{
    const auto type = std::find(kUpdateOrder.begin(), kUpdateOrder.end(), extension->GetType());
    if (type == kUpdateOrder.end())
    {
        return {};
    }
    auto& list = m_updateLists[static_cast<size_t>(type - kUpdateOrder.begin())];
    const auto at = std::lower_bound(list.begin(), list.end(), extension, ByEntityId());
    return {&list, at - list.begin(), *type == ExtensionType::Physics};
}

void EntityManager::EnterExtension(EntityExtension* extension)
{
    const UpdateListPlace place = FindUpdateListPlace(extension);
    if (place.list == nullptr)
    {
        return;
    }
    place.list->insert(place.list->begin() + place.index, extension);
    if (place.physics)
    {
        // Keeps m_allBodies at the same indices as the physics list. The cast can give null, which
        // is stored all the same to hold the place; StepPhysics skips it.
        m_allBodies.insert(m_allBodies.begin() + place.index,
                           dynamic_cast<PhysicsBodyStep*>(extension));
    }
}

void EntityManager::LeaveExtension(EntityExtension* extension)
{
    const UpdateListPlace place = FindUpdateListPlace(extension);
    // The position found is only where the extension would belong. Extensions of an entity removed
    // before its spawn were never entered, and without this test a neighbour would be erased in
    // their place.
    if (place.list == nullptr || place.index == static_cast<ptrdiff_t>(place.list->size()) ||
        (*place.list)[static_cast<size_t>(place.index)] != extension)
    {
        return;
    }
    place.list->erase(place.list->begin() + place.index);
    if (place.physics)
    {
        m_allBodies.erase(m_allBodies.begin() + place.index);
    }
}

void EntityManager::UpdateExtensionsOfType(size_t order, ObjectId scene, RenderBuffer& buffer,
                                           const GameCamera* view)
{
    const std::vector<EntityExtension*>& list = m_updateLists[order];
    // m_extensionSetChanges grows with each entity that joins or leaves, so comparing it after an
    // update shows whether the lists may have shifted. For ids 3, 5 and 9, if updating 5 removes
    // 3, stepping the index on would skip 9; the search by id lands on it.
    uint32_t changes = m_extensionSetChanges;
    size_t i = 0;
    while (i < list.size())
    {
        EntityExtension* extension = list[i];
        CensusExtensionAtWork(extension->GetType());
        extension->Update(scene, buffer, view);
        if (m_extensionSetChanges == changes)
        {
            ++i;
            continue;
        }
        // A pending pass ran inside that update and changed the lists: the
        // walk goes on after this extension's place in the list as it now
        // stands, so that what joined later in the order is updated and
        // what left is not. The extension may have left the lists itself,
        // so only its id and address are compared; an entity removed inside
        // the update is kept (retired) until the update ends, so its id can
        // still be read.
        changes = m_extensionSetChanges;
        const uint16_t id = extension->GetEntity()->GetId();
        const auto next =
            std::upper_bound(list.begin(), list.end(), id,
                             [extension](uint16_t key, const EntityExtension* held)
                             {
                                 const uint16_t heldId = held->GetEntity()->GetId();
                                 return key != heldId
                                            ? key < heldId
                                            : std::less<const EntityExtension*>()(extension, held);
                             });
        i = static_cast<size_t>(next - list.begin());
    }
}

void EntityManager::SetCameraLimits(float left, float right)
{
    m_cameraLeftLimit = left;
    m_cameraRightLimit = right;
}

// Works in stages: set edges and integrate all awake bodies, then for each lane sort, push apart
// and test against the floor, and at last resolve floor contact. Pushes come before the floor
// test, so a body pushed into a wall or gap edge is still corrected in the same step.
void EntityManager::StepPhysics()
{
    for (auto& lane : m_laneBodies)
    {
        lane.clear();
    }
    m_awakeBodies.clear();
    for (size_t rank = 0; rank < m_allBodies.size(); ++rank)
    {
        PhysicsBodyStep* body = m_allBodies[rank];
        if (body == nullptr)
        {
            continue;
        }
        const Vector3& at = body->GetBodyEntity()->GetPosition();
        int32_t edge = PhysicsBodyStep::kEdgeNone;
        // The bounds lean with depth: with a skew of 0.5, a body at y 2 meets a left bound of 10
        // already at x 9.
        const float shift = at.y * m_activeSkew;
        if (body->KeepsInsideCameraView())
        {
            if (at.x <= m_activeLeft - shift)
            {
                edge = PhysicsBodyStep::kEdgeLeft;
            }
            else if (at.x >= m_activeRight - shift)
            {
                edge = PhysicsBodyStep::kEdgeRight;
            }
        }
        // Tested after the view, so a camera limit overrides the edge found there. If both limits
        // apply, the right one stands.
        if (body->KeepsInsideCameraLimits())
        {
            if (at.x <= m_cameraLeftLimit - shift)
            {
                edge = PhysicsBodyStep::kEdgeLeft;
            }
            if (at.x >= m_cameraRightLimit - shift)
            {
                edge = PhysicsBodyStep::kEdgeRight;
            }
        }
        body->SetCameraEdge(edge);
        // A sleeping body pushes nobody and nothing pushes it: the step
        // passes it by.
        if (body->SleepsThisStep())
        {
            continue;
        }
        m_awakeBodies.push_back(body);
        body->Integrate();
        // The lane indexes m_laneBodies, so a value outside the lanes is brought to the nearest
        // one.
        const int32_t lane = std::clamp(body->GetBodyLane(), 0, LaneFloor::kLaneCount - 1);
        m_laneBodies[lane].push_back({0.0f, static_cast<uint32_t>(rank), body, nullptr});
    }
    for (int32_t lane = 0; lane < LaneFloor::kLaneCount; ++lane)
    {
        auto& list = m_laneBodies[lane];
        for (LaneBody& entry : list)
        {
            // Read only now, when every awake body has been integrated. The pointer stays in the
            // entry, so later stages see bounds as the pushes change them, while minX keeps the
            // value that was sorted on.
            entry.state = &entry.body->GetStepState();
            entry.minX = entry.state->minX;
        }
        // Equal edges keep the bodies' order, as a stable sort would.
        std::sort(list.begin(), list.end(),
                  [](const LaneBody& a, const LaneBody& b)
                  {
                      if (a.minX < b.minX)
                      {
                          return true;
                      }
                      if (b.minX < a.minX)
                      {
                          return false;
                      }
                      // The rank is the place in m_allBodies, which follows entity ids, so the
                      // result does not depend on how std::sort treats ties.
                      return a.rank < b.rank;
                  });
        for (const LaneBody& entry : list)
        {
            entry.body->ClearContactFlags();
        }
        for (size_t i = 0; i < list.size(); ++i)
        {
            // The list is sorted by left edge, so the inner loop can stop at the first body that
            // starts beyond the right edge of body i instead of testing all pairs.
            for (size_t j = i + 1; j < list.size() && list[i].state->maxX > list[j].state->minX;
                 ++j)
            {
                // The groups first: most overlapping pairs (coins among
                // coins) never collide, and ownership costs more to ask.
                // A carried object rides inside its carrier's body: pushed
                // apart every step, it would shove the carrier backwards
                // across the level.
                if (!CollisionGroupsCollide(list[i].state->collisionGroup,
                                            list[j].state->collisionGroup))
                {
                    continue;
                }
                const Entity& first = *list[i].body->GetBodyEntity();
                const Entity& second = *list[j].body->GetBodyEntity();
                // At least one side must be owned here, as PushApart moves only local bodies; a
                // pair of two remote ones is left to their owners.
                if ((first.IsLocallyOwned() || second.IsLocallyOwned()) &&
                    !IsCarriedBy(first, second) && !IsCarriedBy(second, first))
                {
                    PushApart(*list[i].body, *list[j].body);
                }
            }
        }
        for (const LaneBody& entry : list)
        {
            PhysicsBodyStep* body = entry.body;
            PhysicsBodyState& state = *entry.state;
            const Vector3 from = body->GetBodyEntity()->GetPosition();
            Vector3 position;
            Vector3 velocity;
            if (m_laneFloor.MoveWithCollision(lane, from, state.position, state.velocity,
                                              body->GetBodyHalfWidth(), body->AvoidsFloorGaps(),
                                              position, velocity))
            {
                const float oldX = state.position.x;
                state.velocity = velocity;
                state.position = position;
                // The flag names the direction in which the floor corrected the body: one that
                // wanted x 5.3 and was held at 5.0 gets kContactLeft.
                if (position.x > oldX)
                {
                    state.contactFlags |= PhysicsBodyState::kContactRight;
                }
                else if (position.x < oldX)
                {
                    state.contactFlags |= PhysicsBodyState::kContactLeft;
                }
                // The bounds derive from the position and would otherwise still describe the place
                // before the correction.
                body->UpdateBounds();
            }
        }
    }
    for (PhysicsBodyStep* body : m_awakeBodies)
    {
        body->ResolveFloorContact();
    }
}

// Expects a to be the body on the left, as the sorted sweep passes it. It shifts step positions
// only; velocities are not changed.
void EntityManager::PushApart(PhysicsBodyStep& a, PhysicsBodyStep& b)
{
    Entity* entityA = a.GetBodyEntity();
    Entity* entityB = b.GetBodyEntity();
    PhysicsBodyState& sa = a.GetStepState();
    PhysicsBodyState& sb = b.GetStepState();
    const bool ownsA = entityA->IsLocallyOwned();
    const bool ownsB = entityB->IsLocallyOwned();
    if (!(ownsA || ownsB) || !sa.enabled || !sb.enabled)
    {
        return;
    }
    // Negative when the bodies overlap, so adding a share of it moves a to the left and
    // subtracting moves b to the right. The negated test also returns when the value is not a
    // number.
    const float overlap = sb.minX - sa.maxX;
    if (!(overlap < 0.0f))
    {
        return;
    }
    const float za = entityA->GetPosition().z;
    const float zb = entityB->GetPosition().z;
    const float ha = a.GetBodyHeightValue();
    const float hb = b.GetBodyHeightValue();
    // Each top must rise above the lowest fifth of the other body. With a at z 0 and both heights
    // 2 and 1 for a and b, b at z 1.7 is pushed (2 > 1.9), but at 1.9 it is not (2 < 2.1) and can
    // rest on top.
    if (!(zb + hb > za + ha / 5.0f && za + ha > zb + hb / 5.0f))
    {
        return;
    }
    // Set before the motion factors are looked at, so two immovable bodies still report the
    // contact.
    sa.contactFlags |= PhysicsBodyState::kContactPushedLeft;
    sb.contactFlags |= PhysicsBodyState::kContactPushedRight;
    const float ma = sa.motionFactor;
    const float mb = sb.motionFactor;
    const float total = ma + mb;
    if (!(total > 0.0f))
    {
        return;
    }
    const GlobalSettingsTemplate* settings =
        m_context != nullptr ? m_context->globalSettings : nullptr;
    const float strength = settings != nullptr ? settings->pushStrength : 0.5f;
    const float f = strength * overlap;
    if (ownsA && ma > 0.0f)
    {
        // Each side moves by the other's share of the factors. With strength 0.5, overlap -0.4 and
        // factors 1 and 3, f is -0.2: a moves -0.15 and b moves +0.05. Against a body with factor
        // 0 the mover takes all of f.
        sa.position.x += mb > 0.0f ? mb / total * f : f;
        a.UpdateBounds();
    }
    if (ownsB && mb > 0.0f)
    {
        sb.position.x -= ma > 0.0f ? ma / total * f : f;
        b.UpdateBounds();
    }
}

// First adds the floor as nodes, then cuts out the bodies the mover collides with; the cuts need
// the nodes to be there. The range reaches 11 units beyond both the mover and the target, which
// leaves room for paths that go round. A mover without a body gets the floor alone.
void EntityManager::AddNavSegments(NavGraph& graph, const Entity& mover, float targetX)
{
    const float lo = std::min(mover.GetPosition().x, targetX) - 11.0f;
    const float hi = std::max(mover.GetPosition().x, targetX) + 11.0f;
    static std::vector<FloorRange> ranges;
    ranges.clear();
    m_laneFloor.CollectRanges(ranges, lo, hi);
    for (const FloorRange& range : ranges)
    {
        graph.AddNode(range.lane, range.start, range.end);
    }
    const PhysicsBodyStep* moverBody = LinksOf(mover).step;
    if (moverBody == nullptr)
    {
        return;
    }
    const int32_t moverGroup = moverBody->GetStepState().collisionGroup;
    for (size_t i = 0; i < m_liveView.size(); ++i)
    {
        Entity* other = m_liveView[i];
        if (other == &mover)
        {
            continue;
        }
        // Taken by index from the cached links, which spares a cast for each live entity; this
        // relies on RebuildLiveView keeping both lists in step.
        PhysicsBodyStep* body = m_liveLinks[i].step;
        if (body == nullptr ||
            !CollisionGroupsCollide(moverGroup, body->GetStepState().collisionGroup))
        {
            continue;
        }
        const float x = other->GetPosition().x;
        const float w = body->GetBodyHalfWidth();
        if (x + w > lo && x - w < hi)
        {
            // Cuts the obstacle's full width on its own lane: x 5 with half width 0.5 removes 4.5
            // to 5.5.
            graph.CutObstacle(other->GetLane(), x - w, x + w);
        }
    }
}

void EntityManager::TakeOverPeer(ObjectId scene, RenderBuffer& buffer, const GameCamera* view,
                                 uint8_t client)
{
    m_replication.TakeOverPeer(scene, buffer, view, client);
}

void EntityManager::WriteReplication(BitStreamWriter& writer, int32_t budget, uint8_t localClient,
                                     float left, float right)
{
    m_replication.Write(writer, budget, localClient, left, right);
}

void EntityManager::ReadReplication(ObjectId scene, RenderBuffer& buffer, const GameCamera* view,
                                    const std::vector<RecordSpan>& records, uint8_t sender)
{
    m_replication.Read(scene, buffer, view, records, sender);
}

int32_t EntityManager::WriteEntityRecord(Entity& entity, std::vector<uint8_t>& out)
{
    // Looks the link up afresh instead of using m_entityLinks, so it also works for an entity that
    // is still pending and has no index there.
    return EntityReplication::WriteEntityRecord(entity, LinksOf(entity).chunk, out);
}

EntityManager::RecordSpan EntityManager::CachedEntityRecord(Entity& entity, bool* reused)
{
    return EntityReplication::CachedRecord(entity, LinksOf(entity).chunk, reused);
}

bool EntityManager::IsPeerSource(uint16_t id, uint8_t peer,
                                 const EntityTemplate* entityTemplate) const
{
    return m_replication.IsPeerSource(id, peer, entityTemplate);
}

void EntityManager::GetDebugText(std::string& text) const
{
    int32_t local = 0;
    int32_t remote = 0;
    for (const Entity* entity : m_liveView)
    {
        if (entity->IsLocallyOwned())
        {
            ++local;
        }
        else if (entity->GetTemplate() != nullptr &&
                 entity->GetTemplate()->GetReplicationMode() != ReplicationMode::Local)
        {
            ++remote;
        }
    }
    char line[128];
    std::snprintf(line, sizeof(line), "Nr Entities:%d Local:%d Active:%d Remote:%d\n",
                  static_cast<int>(m_liveView.size()), local, m_replication.GetReplicatedCount(),
                  remote);
    text += line;
}
