#pragma once
// The records by which game objects tell each other of a hit, an activation,
// an effect or a new target without calling each other: built in a block of the
// "Entity Messages" pool, queued on the receiving entity (Entity::QueueEvent)
// and handed to its listening extensions in its next pre-update.
//
// Build records with MakeEntityEvent and destroy them with FreeEntityEvent;
// a queued record belongs to the queue. Main thread only: the pool has no
// lock.
#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

#include "core/MemoryPool.h"
#include "core/Vector.h"
#include "game/objects/DamageList.h"

class EventContainer;

struct EntityEventKind
{
    enum : int32_t
    {
        Hit = 0,
        Activate = 1,
        Effect = 2,
        Target = 3,
    };
};

class EntityEvent
{
public:
    virtual ~EntityEvent() = default;

    int32_t GetKind() const { return kind; }
    uint16_t GetEntityId() const { return entityId; }

    int32_t kind;
    // Its meaning depends on the kind: the attacker, the activating entity or
    // the entity that gets the target.
    uint16_t entityId;

protected:
    EntityEvent(int32_t eventKind, uint16_t id) : kind(eventKind), entityId(id) {}
};

// A hit, with its own copy of the attack's damage list, already scaled by the
// attacker.
class EntityEventHit : public EntityEvent
{
public:
    EntityEventHit(uint16_t attackerId, uint8_t facingFlag, const DamageList& list, int32_t tag)
        : EntityEvent(EntityEventKind::Hit, attackerId), damage(list), facing(facingFlag),
          hitTag(tag)
    {
    }

    DamageList damage;
    // The direction flag of the attack.
    uint8_t facing;
    // What the collision query returned with the target.
    int32_t hitTag;
};

class EntityEventActivate : public EntityEvent
{
public:
    explicit EntityEventActivate(uint16_t activatorId)
        : EntityEvent(EntityEventKind::Activate, activatorId)
    {
    }
};

// An effect to play: an event list of some template with its two points
// (source and target) and a value. The list is borrowed: it belongs to a
// template, which outlives every queued record. No listener acts on it yet;
// like every kind a listener does not handle, it is passed over.
class EntityEventEffect : public EntityEvent
{
public:
    EntityEventEffect(uint16_t id, const EventContainer* eventList, const Vector3& first,
                      const Vector3& second, float effectValue)
        : EntityEvent(EntityEventKind::Effect, id), events(eventList), firstPoint(first),
          secondPoint(second), value(effectValue)
    {
    }

    // May be null.
    const EventContainer* events;
    Vector3 firstPoint;
    Vector3 secondPoint;
    float value;
};

class EntityEventTarget : public EntityEvent
{
public:
    EntityEventTarget(uint16_t id, uint16_t target)
        : EntityEvent(EntityEventKind::Target, id), targetId(target)
    {
    }

    uint16_t targetId;
};

// The pool's block: the largest record, so every kind fits.
constexpr size_t kEntityEventBlockSize =
    std::max({sizeof(EntityEventHit), sizeof(EntityEventActivate), sizeof(EntityEventEffect),
              sizeof(EntityEventTarget)});

// The "Entity Messages" pool: 200 blocks a chunk, no lock; it lives from
// first use to exit.
MemoryPool& GetEntityEventPool();

// A block for a record of `size` bytes, or null when the record would not fit
// in a block.
void* AllocEntityEvent(size_t size);
// Destroys the record and returns its block. Null does nothing.
void FreeEntityEvent(EntityEvent* event);

template <class T, class... Args> T* MakeEntityEvent(Args&&... args)
{
    static_assert(sizeof(T) <= kEntityEventBlockSize, "entity event record outgrows its block");
    static_assert(alignof(T) <= MemoryPool::kBlockAlignment, "entity event record over-aligned");
    return new (AllocEntityEvent(sizeof(T))) T(std::forward<Args>(args)...);
}
