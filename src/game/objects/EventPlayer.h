#pragma once
// Plays the events of one event container for one owner (an entity, a chunk
// or an area attack): gameplay code queues requests (fire event 7 here, start
// event 53 as instance 0...), and once per frame the owner's Update executes
// them, keeps the started events running, stops them when asked or when
// their lifetime runs out, and updates the player's mixers.
//
// A running event is keyed by its event id and a 16-bit instance number, so
// event ids must lie in -32768..32767: requests for other ids are refused.
// Each running event's record comes from the process-wide "Spawned Events"
// pool (locking) and goes back when the event stops or, at the latest, when
// the player is destroyed. Owners stop everything and run one more Update
// before destroying a player, so that the actions send their remove
// commands; destruction itself sends nothing. Main thread only.
#include <cstdint>
#include <map>
#include <vector>

#include "core/MemoryPool.h"
#include "game/objects/EventAction.h"
#include "game/objects/EventContainer.h"
#include "game/objects/EventMixers.h"

class EventPlayer
{
public:
    static constexpr int32_t kMinEventId = -32768;
    static constexpr int32_t kMaxEventId = 32767;
    // A running event's age wraps at this many seconds.
    static constexpr float kTimeWrap = 5000.0f;
    static constexpr size_t kReservedRequests = 40;

    struct RequestKind
    {
        enum : int32_t
        {
            Fire = 0,
            Start = 1,
            Update = 2,
            Stop = 3,
            StopAll = 4,
            StartOrUpdate = 5,
        };
    };

    struct EventRequest
    {
        int32_t kind = RequestKind::Fire;
        int32_t eventId = 0;
        EventPlacement placement;
        // Seconds; only start-or-update requests give one.
        float lifetime = 0.0f;
        int32_t instance = 0;
    };

    // The record of one running event.
    struct SpawnedEvent
    {
        // One per action of the event, in action order; 0 until the action's
        // Start returns one.
        std::vector<ObjectId> handles;
        bool hasLifetime = false;
        float lifetime = 0.0f;
        bool expired = false;
        float strength = 1.0f;
        // Seconds since the start, wrapping at kTimeWrap.
        float time = 0.0f;
    };

    // The container must outlive the player; the shared rumble mixer may be
    // null.
    EventPlayer(const EventContainer* container, RumbleMixer* sharedRumble);
    ~EventPlayer();
    EventPlayer(const EventPlayer&) = delete;
    EventPlayer& operator=(const EventPlayer&) = delete;

    // Requests only queue; nothing happens until the next Update. Where only
    // one transform and velocity are given, the target is the source.
    void FireEvent(int32_t eventId, const Matrix& transform, const Vector3& velocity,
                   float strength, int32_t instance);
    void FireEventSourceTarget(int32_t eventId, const Matrix& source, const Vector3& sourceVelocity,
                               const Matrix& target, const Vector3& targetVelocity, float strength,
                               int32_t instance);
    void StartEvent(int32_t eventId, const Matrix& transform, const Vector3& velocity,
                    float strength, int32_t instance);
    void StartEventSourceTarget(int32_t eventId, const Matrix& source,
                                const Vector3& sourceVelocity, const Matrix& target,
                                const Vector3& targetVelocity, float strength, int32_t instance);
    void UpdateEvent(int32_t eventId, const Matrix& transform, const Vector3& velocity,
                     float strength, int32_t instance);
    void UpdateEventSourceTarget(int32_t eventId, const Matrix& source,
                                 const Vector3& sourceVelocity, const Matrix& target,
                                 const Vector3& targetVelocity, float strength, int32_t instance);
    // Fires the event's stop actions at the world origin with strength 1.
    void StopEvent(int32_t eventId, int32_t instance);
    // Stops every running event without firing stop actions.
    void StopAllEvents();
    // Starts the event with a lifetime, or updates it when it runs (its
    // remaining lifetime unchanged).
    void StartOrUpdateEvent(int32_t eventId, const Matrix& transform, const Vector3& velocity,
                            float strength, float lifetime, int32_t instance);

    // True once an Update has started the event and until it stops. Only the
    // low 16 bits of the instance count.
    bool IsEventRunning(int32_t eventId, int32_t instance) const;
    int32_t GetRunningCount() const { return static_cast<int32_t>(m_running.size()); }
    int32_t GetQueuedCount() const { return static_cast<int32_t>(m_requests.size()); }

    // Executes the queue, ages the running events, stops the expired ones at
    // the owner's transform and updates the mixers.
    void Update(const Matrix& transform, const Vector3& velocity, ObjectId scene,
                RenderBuffer& buffer, float dt);

    EventMixers& GetMixers() { return m_mixers; }
    const EventMixers& GetMixers() const { return m_mixers; }

    // The running-event key: the event id in the high 16 bits, the instance's
    // low 16 bits below.
    static int32_t MakeKey(int32_t eventId, int32_t instance);
    static int32_t EventIdOfKey(int32_t key);
    static int32_t InstanceOfKey(int32_t key);
    static bool IsValidEventId(int32_t eventId)
    {
        return eventId >= kMinEventId && eventId <= kMaxEventId;
    }

private:
    void Queue(int32_t kind, int32_t eventId, const EventPlacement& placement, float lifetime,
               int32_t instance);
    void StartRunning(const EventRequest& request, const EventContainer::EventEntry& entry,
                      ObjectId scene, RenderBuffer& buffer);
    void UpdateRunning(const EventRequest& request, const EventContainer::EventEntry& entry,
                       SpawnedEvent& record, ObjectId scene, RenderBuffer& buffer);
    // Runs the stop actions, returns the record and forgets the key.
    void StopRunning(int32_t key, const EventPlacement& placement, ObjectId scene,
                     RenderBuffer& buffer);
    void StopEverything(ObjectId scene, RenderBuffer& buffer);
    void ReleaseRecord(SpawnedEvent* record);

    const EventContainer* m_container;
    std::map<int32_t, SpawnedEvent*> m_running;
    std::vector<EventRequest> m_requests;
    std::vector<int32_t> m_expiredKeys;
    EventMixers m_mixers;
};

// The "Spawned Events" pool of every player: 200 records a chunk, locking.
MemoryPool& GetSpawnedEventPool();
