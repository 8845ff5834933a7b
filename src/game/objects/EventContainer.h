#pragma once
// The events a template carries (every entity and chunk template owns one):
// integer event ids, each with an ordered list of actions. Game code never
// runs actions itself; it asks the owner's event player to fire, start,
// update or stop an event id, and the player looks the event up here.
//
// Filled once by Read while its template loads, then read-only; event players
// hold plain pointers to it. Event id 1 is the owner's lifetime event.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/objects/EventAction.h"

class BinaryReader;
class RenderBuffer;

class EventContainer
{
public:
    static constexpr int32_t kMaxVersion = 6;
    // An event record is at least its id and its action count.
    static constexpr int32_t kMinEventBytes = 8;
    // An action record is at least its tag and its version.
    static constexpr int32_t kMinActionBytes = 8;

    struct EventEntry
    {
        int32_t id = 0;
        // Never empty.
        std::vector<std::unique_ptr<EventAction>> actions;
    };

    EventContainer() = default;
    virtual ~EventContainer() = default;
    EventContainer(const EventContainer&) = delete;
    EventContainer& operator=(const EventContainer&) = delete;

    // Appends the events of one container record at the reader's position:
    // version (at most 6; a later one ends the record after that field), event
    // count, then per event its id, action count and actions. An event whose
    // action count is 0 or below is dropped.
    //
    // Returns false when the stream can no longer be trusted to be in step:
    // a count that the bytes left cannot hold (refused before anything is
    // allocated; the reader is marked failed), an unrecognised action tag or
    // an action cut short. The read stops there, keeping the events and the
    // actions read so far, with one log line. Action records carry no length,
    // so the caller must not read past such a record either.
    bool Read(BinaryReader& reader);

    // The first event with the id, or null.
    const EventEntry* FindEvent(int32_t id) const;
    // Every action's preloads, in order.
    void CollectPreloads(ObjectId batch, RenderBuffer& buffer) const;

    const std::vector<EventEntry>& GetEvents() const { return m_events; }
    // The version of the last record read; 0 before.
    int32_t GetVersion() const { return m_version; }

private:
    std::vector<EventEntry> m_events;
    int32_t m_version = 0;
};
