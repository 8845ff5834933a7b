#pragma once
// Everything that must happen when the party reaches a place in the level is
// a destination event at a world x: a camera limit, an entity placed in a
// section that comes to life as it scrolls into view, or a trigger that runs
// the level flow (Trigger.h). Its activation says who must pass its x: the
// camera's right edge, any one player, all players, or anyone.
//
// The destination owns one queue. While it builds, every section adds its
// events, then the queue sorts them by x (stably: equal x keep the order they
// came in) and starts each once. Every step the queue scans the pending
// events from the smallest x, moves those that fire to its active list,
// updates the active ones and ends and deletes those that report themselves
// finished. An event moves pending -> active -> ended exactly once.
//
// Event template record (inside chunk templates): byte version (0 or 1),
// byte kind (1 trigger, 2 camera bound), float x offset, then the kind's
// body. A record refused by version or kind ends the read of its file
// (records carry no length); ReadDestinationEventTemplate then stops the
// read state and returns null. Main thread only.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/Vector.h"

class BinaryReader;
class EntityTemplate;
class ITemplateLoader;
class RecordReadState;
class Rng;
struct SimulationContext;

// Who must pass an event's x. Any other value never fires.
struct EventActivation
{
    enum : int32_t
    {
        // The camera's right edge.
        Camera = 0,
        // The right-most player.
        AnyOnePlayer = 1,
        // The left-most player.
        AllPlayers = 2,
        // As soon as the scan reaches it.
        Always = 3,
    };
};

class DestinationEvent
{
public:
    DestinationEvent(float x, int32_t activation) : m_x(x), m_activation(activation) {}
    virtual ~DestinationEvent() = default;
    DestinationEvent(const DestinationEvent&) = delete;
    DestinationEvent& operator=(const DestinationEvent&) = delete;

    // One step of an active event; true when it is finished.
    virtual bool Update(SimulationContext& context) = 0;
    // Once for every queued event when the queue starts, before any fires.
    virtual void Start(SimulationContext& /*context*/) {}
    // When a finished event is removed, and for every still active event
    // when the queue is destroyed.
    virtual void End(SimulationContext& /*context*/) {}
    // Lines describing the event.
    virtual void AppendDebugText(std::string& /*text*/) const {}

    float GetX() const { return m_x; }
    int32_t GetActivation() const { return m_activation; }
    // The kind of the template it was made from (DestinationEventKind), or -1
    // for an event no template made.
    int32_t GetKind() const { return m_kind; }
    void SetKind(int32_t kind) { m_kind = kind; }

private:
    float m_x;
    int32_t m_activation;
    int32_t m_kind = -1;
};

class DestinationEventQueue
{
public:
    // Extremes of the player span before any player is seen.
    static constexpr float kNoPlayerMin = 1000.0f;
    static constexpr float kNoPlayerMax = -1000.0f;

    // The context (its simulation may be null for Step) must outlive the
    // queue.
    explicit DestinationEventQueue(SimulationContext& context);
    // Pending events are deleted without End; active ones are ended first.
    ~DestinationEventQueue();
    DestinationEventQueue(const DestinationEventQueue&) = delete;
    DestinationEventQueue& operator=(const DestinationEventQueue&) = delete;

    // Appends to the pending events; null is ignored.
    void Add(std::unique_ptr<DestinationEvent> event);
    // Sorts the pending events by x (stably) and starts each in that order.
    void Start();
    // One step against the simulation's camera edge and player positions;
    // true when nothing is pending or active.
    bool Update();
    // One step against the given camera edge and player span (minX > maxX
    // when there are no players).
    bool Step(float cameraEdge, float minX, float maxX);
    // The active events' lines, in their array's order.
    void AppendDebugText(std::string& text) const;

    const std::list<std::unique_ptr<DestinationEvent>>& GetPending() const { return m_pending; }
    const std::vector<std::unique_ptr<DestinationEvent>>& GetActive() const { return m_active; }

private:
    SimulationContext& m_context;
    std::list<std::unique_ptr<DestinationEvent>> m_pending;
    std::vector<std::unique_ptr<DestinationEvent>> m_active;
};

class DestinationEventTemplate
{
public:
    virtual ~DestinationEventTemplate() = default;

    // The event for a section starting at world x `chunkX`, or null (triggers
    // exist on the host only). `rng` is the destination build's generator.
    virtual std::unique_ptr<DestinationEvent> CreateEvent(bool isHost, float chunkX, Rng& rng,
                                                          ITemplateLoader& loader) const = 0;
    // The kind's body. A refused record inside it stops the state.
    virtual void Load(BinaryReader& reader, ITemplateLoader& loader, RecordReadState& state) = 0;

    // Relative to the start of its section.
    float xOffset = 0.0f;
    // Its DestinationEventKind, as read.
    int32_t kind = 0;
};

struct DestinationEventKind
{
    enum : int32_t
    {
        Trigger = 1,
        CameraBound = 2,
    };
};

// An empty template of the kind, or null for a kind other than 1 and 2.
std::unique_ptr<DestinationEventTemplate> CreateDestinationEventTemplate(int32_t kind);
// One record; null, with the state stopped, when its version or kind is
// refused (or the state has stopped already).
std::unique_ptr<DestinationEventTemplate>
ReadDestinationEventTemplate(BinaryReader& reader, ITemplateLoader& loader, RecordReadState& state);

// A camera limit: side 1 the left, 2 the right. Set for good when the queue
// starts (in x order, so the bound of a side with the greatest x holds), and
// active until the queue goes.
class CameraBound : public DestinationEvent
{
public:
    CameraBound(float x, int32_t side) : DestinationEvent(x, EventActivation::Always), m_side(side)
    {
    }
    bool Update(SimulationContext& /*context*/) override { return false; }
    void Start(SimulationContext& context) override;
    void AppendDebugText(std::string& text) const override;

    int32_t GetSide() const { return m_side; }

private:
    int32_t m_side;
};

// Body: byte version (0 or 1; another keeps side 1 and reads nothing more),
// byte side.
class CameraBoundTemplate : public DestinationEventTemplate
{
public:
    // Camera bounds exist on every peer.
    std::unique_ptr<DestinationEvent> CreateEvent(bool isHost, float chunkX, Rng& rng,
                                                  ITemplateLoader& loader) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader, RecordReadState& state) override;

    int32_t side = 1;
};

// An entity placed in a section, spawned when the camera's right edge comes
// within 2 units of its left edge: its x is the position's minus 2 and
// minus the template's half width. On a peer that may not spawn it (a
// replicated template on a client) it fires and spawns nothing.
class PlacedEntitySpawner : public DestinationEvent
{
public:
    static constexpr float kLeadDistance = 2.0f;

    // The template must not be null and outlives the spawner.
    PlacedEntitySpawner(const Vector3& position, const EntityTemplate* entityTemplate);
    bool Update(SimulationContext& context) override;

    const Vector3& GetPosition() const { return m_position; }
    const EntityTemplate* GetEntityTemplate() const { return m_template; }

private:
    Vector3 m_position;
    const EntityTemplate* m_template;
};

// Half the template's extent along x, from its physics template (0 without
// one).
float EntityTemplateHalfWidth(const EntityTemplate* entityTemplate);
