/*
 * Plays a template's events from a queue of requests. The fire, start, update and stop calls only
 * record what was asked; nothing reaches the mixers or the render buffer until Update. Update
 * plays the requests in the order they came, ages the running events, stops those whose lifetime
 * ran out and steps the mixers last. A running event is a pooled SpawnedEvent in m_running, keyed
 * by event id and instance, and its handles match the event's actions by index.
 */
#include "game/objects/EventPlayer.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <typeinfo>

#include "core/Census.h"
#include "core/Log.h"
#include "render/commands/RenderBuffer.h"

namespace
{
constexpr int kRecordsPerChunk = 200;

// Gives source and target the same transform and velocity, so actions that read either one work
// for an event with a single place.
EventPlacement PlacementAt(const Matrix& transform, const Vector3& velocity, float strength)
{
    EventPlacement placement;
    placement.source = transform;
    placement.sourceVelocity = velocity;
    placement.target = transform;
    placement.targetVelocity = velocity;
    placement.strength = strength;
    return placement;
}

EventPlacement PlacementBetween(const Matrix& source, const Vector3& sourceVelocity,
                                const Matrix& target, const Vector3& targetVelocity, float strength)
{
    EventPlacement placement;
    placement.source = source;
    placement.sourceVelocity = sourceVelocity;
    placement.target = target;
    placement.targetVelocity = targetVelocity;
    placement.strength = strength;
    return placement;
}

// An action fired or started counts as run in the census, by its class.
void CountRun(const EventAction& action)
{
    // The type name is looked up only while the census is active, which keeps the usual path to
    // one test.
    if (CensusActive())
    {
        CensusRun(CensusCategory::EventAction, -1, typeid(action).name());
    }
}
} // namespace

MemoryPool& GetSpawnedEventPool()
{
    // Built on first use and shared by every player. Records come from it through placement new in
    // StartRunning and must go back through ReleaseRecord.
    static MemoryPool pool(static_cast<int>(sizeof(EventPlayer::SpawnedEvent)), kRecordsPerChunk,
                           "Spawned Events", true);
    return pool;
}

// The container is not owned and may be null; lookups then find no entry, so every request but
// StopAll does nothing.
EventPlayer::EventPlayer(const EventContainer* container, RumbleMixer* sharedRumble)
    : m_container(container), m_mixers(sharedRumble)
{
    m_requests.reserve(kReservedRequests);
}

EventPlayer::~EventPlayer()
{
    // Frees the records without stopping their actions, because Stop needs a scene and a render
    // buffer. StopAllEvents followed by an Update does that while the player still exists.
    for (auto& [key, record] : m_running)
    {
        ReleaseRecord(record);
    }
    m_running.clear();
}

// Packs the event id into the high 16 bits and the instance into the low 16: event 1, instance 2
// gives 0x00010002, or 65538. Instances that differ by a multiple of 65536 share a key.
int32_t EventPlayer::MakeKey(int32_t eventId, int32_t instance)
{
    // Unsigned shifts: a negative id must not shift a sign bit about.
    const uint32_t key =
        (static_cast<uint32_t>(eventId) << 16) | (static_cast<uint32_t>(instance) & 0xFFFFu);
    return static_cast<int32_t>(key);
}

int32_t EventPlayer::EventIdOfKey(int32_t key)
{
    // The cast through int16_t brings the sign back: event -1 is stored as 0xFFFF in the high half
    // and returns as -1, not 65535.
    return static_cast<int16_t>(static_cast<uint32_t>(key) >> 16);
}

int32_t EventPlayer::InstanceOfKey(int32_t key)
{
    // The low half comes back unsigned, so an instance of -1 returns as 65535. Both still make the
    // same key.
    return static_cast<int32_t>(static_cast<uint32_t>(key) & 0xFFFFu);
}

void EventPlayer::Queue(int32_t kind, int32_t eventId, const EventPlacement& placement,
                        float lifetime, int32_t instance)
{
    // MakeKey keeps just 16 bits of the id, so a wider one would land on another event's key.
    // StopAll names no event and skips the test.
    if (kind != RequestKind::StopAll && !IsValidEventId(eventId))
    {
        Log(kLogVerbose, kLogGame,
            "Event player: event id %d is outside -32768..32767; request ignored", eventId);
        return;
    }
    EventRequest& request = m_requests.emplace_back();
    request.kind = kind;
    request.eventId = eventId;
    request.placement = placement;
    request.lifetime = lifetime;
    request.instance = instance;
}

void EventPlayer::FireEvent(int32_t eventId, const Matrix& transform, const Vector3& velocity,
                            float strength, int32_t instance)
{
    // The lifetime of 0 is a filler: only StartOrUpdate requests make a record that counts its
    // lifetime down.
    Queue(RequestKind::Fire, eventId, PlacementAt(transform, velocity, strength), 0.0f, instance);
}

void EventPlayer::FireEventSourceTarget(int32_t eventId, const Matrix& source,
                                        const Vector3& sourceVelocity, const Matrix& target,
                                        const Vector3& targetVelocity, float strength,
                                        int32_t instance)
{
    Queue(RequestKind::Fire, eventId,
          PlacementBetween(source, sourceVelocity, target, targetVelocity, strength), 0.0f,
          instance);
}

void EventPlayer::StartEvent(int32_t eventId, const Matrix& transform, const Vector3& velocity,
                             float strength, int32_t instance)
{
    Queue(RequestKind::Start, eventId, PlacementAt(transform, velocity, strength), 0.0f, instance);
}

void EventPlayer::StartEventSourceTarget(int32_t eventId, const Matrix& source,
                                         const Vector3& sourceVelocity, const Matrix& target,
                                         const Vector3& targetVelocity, float strength,
                                         int32_t instance)
{
    Queue(RequestKind::Start, eventId,
          PlacementBetween(source, sourceVelocity, target, targetVelocity, strength), 0.0f,
          instance);
}

void EventPlayer::UpdateEvent(int32_t eventId, const Matrix& transform, const Vector3& velocity,
                              float strength, int32_t instance)
{
    // An update reaches only an event that runs when it is played: one that
    // runs now, or that a start queued before it may start. Any other would
    // be dropped by Update, so it is not queued at all; entities update
    // their lifetime event every step, and most have none running.
    if (IsValidEventId(eventId))
    {
        // Queued requests are compared by key rather than by id and instance, so that instances
        // folded together by MakeKey match here just as they do in m_running. This is only a first
        // filter: a stop queued after the start may still end the event, and Update checks again.
        const int32_t key = MakeKey(eventId, instance);
        const bool mayRun = m_running.count(key) != 0 ||
                            std::any_of(m_requests.begin(), m_requests.end(),
                                        [key](const EventRequest& queued)
                                        {
                                            return (queued.kind == RequestKind::Start ||
                                                    queued.kind == RequestKind::StartOrUpdate) &&
                                                   MakeKey(queued.eventId, queued.instance) == key;
                                        });
        if (!mayRun)
        {
            return;
        }
    }
    // An invalid id also comes this way, so that Queue logs and drops it.
    Queue(RequestKind::Update, eventId, PlacementAt(transform, velocity, strength), 0.0f, instance);
}

void EventPlayer::UpdateEventSourceTarget(int32_t eventId, const Matrix& source,
                                          const Vector3& sourceVelocity, const Matrix& target,
                                          const Vector3& targetVelocity, float strength,
                                          int32_t instance)
{
    Queue(RequestKind::Update, eventId,
          PlacementBetween(source, sourceVelocity, target, targetVelocity, strength), 0.0f,
          instance);
}

void EventPlayer::StopEvent(int32_t eventId, int32_t instance)
{
    // This placement is what the event's FireAtStop actions receive: identity transform, zero
    // velocity and strength 1. An event that expires passes the owner's transform and its own
    // starting strength instead.
    Queue(RequestKind::Stop, eventId, PlacementAt(Matrix::Identity, Vector3::Zero, 1.0f), 0.0f,
          instance);
}

void EventPlayer::StopAllEvents()
{
    // Takes its turn in the queue: requests made before it are played first, and a start made
    // after it begins afresh.
    Queue(RequestKind::StopAll, 0, PlacementAt(Matrix::Identity, Vector3::Zero, 1.0f), 0.0f, 0);
}

void EventPlayer::StartOrUpdateEvent(int32_t eventId, const Matrix& transform,
                                     const Vector3& velocity, float strength, float lifetime,
                                     int32_t instance)
{
    // The lifetime counts only if this request starts the event. If it already runs, the placement
    // is passed to its actions and the remaining lifetime stays as it was.
    Queue(RequestKind::StartOrUpdate, eventId, PlacementAt(transform, velocity, strength), lifetime,
          instance);
}

bool EventPlayer::IsEventRunning(int32_t eventId, int32_t instance) const
{
    // Without this test id 65537 would be cut to 16 bits and answer for event 1. A start still in
    // the queue does not count as running until Update has played it.
    if (!IsValidEventId(eventId))
    {
        return false;
    }
    return m_running.count(MakeKey(eventId, instance)) != 0;
}

void EventPlayer::ReleaseRecord(SpawnedEvent* record)
{
    // The record was made with placement new, so its destructor must be called by hand before the
    // memory returns to the pool.
    record->~SpawnedEvent();
    GetSpawnedEventPool().Free(record);
}

void EventPlayer::StartRunning(const EventRequest& request, const EventContainer::EventEntry& entry,
                               ObjectId scene, RenderBuffer& buffer)
{
    SpawnedEvent* record = new (GetSpawnedEventPool().Alloc()) SpawnedEvent();
    // One handle per action, including those that never start, so that index i means the same
    // action here, in UpdateRunning and in StopRunning. Handles of actions that are not Running
    // keep their default value.
    record->handles.assign(entry.actions.size(), ObjectId());
    record->hasLifetime = request.kind == RequestKind::StartOrUpdate;
    record->lifetime = request.lifetime;
    record->strength = request.placement.strength;
    for (size_t i = 0; i < entry.actions.size(); ++i)
    {
        const EventAction& action = *entry.actions[i];
        // FireAtStart actions run once here and are not tracked; FireAtStop ones match neither
        // branch and wait for StopRunning.
        if (action.GetPlayMode() == EventPlayMode::FireAtStart)
        {
            CountRun(action);
            action.Fire(m_mixers, scene, buffer, request.placement);
        }
        else if (action.GetPlayMode() == EventPlayMode::Running)
        {
            CountRun(action);
            record->handles[i] =
                action.Start(m_mixers, scene, buffer, record->time, request.placement);
        }
    }
    // The caller must have checked that the key is free: a record already there would be
    // overwritten without going back to the pool.
    m_running[MakeKey(request.eventId, request.instance)] = record;
}

void EventPlayer::UpdateRunning(const EventRequest& request,
                                const EventContainer::EventEntry& entry, SpawnedEvent& record,
                                ObjectId scene, RenderBuffer& buffer)
{
    for (size_t i = 0; i < entry.actions.size() && i < record.handles.size(); ++i)
    {
        const EventAction& action = *entry.actions[i];
        // Actions fired at the start or at the stop hold no handle, so there is nothing to update
        // for them.
        if (action.GetPlayMode() == EventPlayMode::Running)
        {
            action.Update(m_mixers, scene, buffer, record.handles[i], record.time,
                          request.placement);
        }
    }
}

void EventPlayer::StopRunning(int32_t key, const EventPlacement& placement, ObjectId scene,
                              RenderBuffer& buffer)
{
    // Stopping an event that is not running is a quiet no-op, which lets Update pass on Stop
    // requests without a check.
    const auto it = m_running.find(key);
    if (it == m_running.end())
    {
        return;
    }
    SpawnedEvent* record = it->second;
    // The record does not store its event id, so it is recovered from the key. If no entry is
    // found, the actions are skipped but the record is still released and erased.
    if (const EventContainer::EventEntry* entry =
            m_container ? m_container->FindEvent(EventIdOfKey(key)) : nullptr)
    {
        for (size_t i = 0; i < entry->actions.size() && i < record->handles.size(); ++i)
        {
            const EventAction& action = *entry->actions[i];
            if (action.GetPlayMode() == EventPlayMode::Running)
            {
                action.Stop(m_mixers, scene, buffer, record->handles[i], record->time);
            }
            else if (action.GetPlayMode() == EventPlayMode::FireAtStop)
            {
                CountRun(action);
                action.Fire(m_mixers, scene, buffer, placement);
            }
        }
    }
    ReleaseRecord(record);
    m_running.erase(it);
}

// Unlike StopRunning, this does not fire the FireAtStop actions, and it takes no placement to fire
// them with.
void EventPlayer::StopEverything(ObjectId scene, RenderBuffer& buffer)
{
    for (auto& [key, record] : m_running)
    {
        const EventContainer::EventEntry* entry =
            m_container ? m_container->FindEvent(EventIdOfKey(key)) : nullptr;
        for (size_t i = 0; entry && i < entry->actions.size() && i < record->handles.size(); ++i)
        {
            const EventAction& action = *entry->actions[i];
            if (action.GetPlayMode() == EventPlayMode::Running)
            {
                action.Stop(m_mixers, scene, buffer, record->handles[i], record->time);
            }
        }
        // The map holds freed pointers from here until the clear below, so nothing in between may
        // read a record.
        ReleaseRecord(record);
    }
    m_running.clear();
    // Also takes away lights of fired one-shot entries, which no record tracks. One-shot rumble
    // and colour entries are left to run out.
    m_mixers.GetLight().Clear(scene, buffer);
}

void EventPlayer::Update(const Matrix& transform, const Vector3& velocity, ObjectId scene,
                         RenderBuffer& buffer, float dt)
{
    for (const EventRequest& request : m_requests)
    {
        if (request.kind == RequestKind::StopAll)
        {
            StopEverything(scene, buffer);
            continue;
        }
        const EventContainer::EventEntry* entry =
            m_container ? m_container->FindEvent(request.eventId) : nullptr;
        // An event the template lacks is dropped here, so a start never makes a record without an
        // entry.
        if (entry == nullptr)
        {
            continue;
        }
        const int32_t key = MakeKey(request.eventId, request.instance);
        // Looked up again for each request, since the one before may have added or erased a
        // record.
        const auto running = m_running.find(key);
        switch (request.kind)
        {
        case RequestKind::Fire:
            // Runs every action whatever its play mode and makes no record, so the event does not
            // count as running and cannot be stopped by id.
            for (const auto& action : entry->actions)
            {
                CountRun(*action);
                action->Fire(m_mixers, scene, buffer, request.placement);
            }
            break;
        case RequestKind::Start:
            // A second start of a running event is ignored rather than restarting it; another
            // instance number gives a separate copy.
            if (running == m_running.end())
            {
                StartRunning(request, *entry, scene, buffer);
            }
            break;
        case RequestKind::Update:
            if (running != m_running.end())
            {
                UpdateRunning(request, *entry, *running->second, scene, buffer);
            }
            break;
        case RequestKind::Stop:
            StopRunning(key, request.placement, scene, buffer);
            break;
        case RequestKind::StartOrUpdate:
            if (running == m_running.end())
            {
                StartRunning(request, *entry, scene, buffer);
            }
            else
            {
                UpdateRunning(request, *entry, *running->second, scene, buffer);
            }
            break;
        default:
            break;
        }
    }
    m_requests.clear();

    m_expiredKeys.clear();
    for (auto& [key, record] : m_running)
    {
        // Wrapping keeps the clock of a long-running event from growing until adding a small dt is
        // lost to float rounding.
        record->time = std::fmod(record->time + dt, kTimeWrap);
        if (record->hasLifetime)
        {
            record->lifetime -= dt;
            // Events started above already lose this step's dt. With a lifetime of 0.1 and a dt of
            // 0.04 the value goes 0.06, 0.02, -0.02, so the event ends in its third update,
            // counting the one that started it.
            record->expired = record->lifetime < 0.0f;
        }
        else
        {
            record->expired = false;
        }
        if (record->expired)
        {
            // Keys are gathered first because StopRunning erases from m_running, which must not
            // happen while this loop walks it.
            m_expiredKeys.push_back(key);
        }
    }
    for (const int32_t key : m_expiredKeys)
    {
        const auto it = m_running.find(key);
        if (it != m_running.end())
        {
            // The strength is copied into the placement before StopRunning releases the record. It
            // is the strength given at the start, as later updates do not store theirs.
            StopRunning(key, PlacementAt(transform, velocity, it->second->strength), scene, buffer);
        }
    }

    // Last, so that entries added by this step's requests and expiries are already in this step's
    // outputs, and a newly fired light is spawned without waiting for the next update.
    m_mixers.Update(scene, buffer, dt);
}
