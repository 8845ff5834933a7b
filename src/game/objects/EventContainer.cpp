/*
 * Loads a template's events from a binary stream and hands them out by id. Read works front to
 * back through one record, and EventAction::Create consumes each action's bytes, so a failure
 * inside an action leaves no known place to resume. Finished events are moved into m_events, which
 * FindEvent and CollectPreloads then walk in file order.
 */
#include "game/objects/EventContainer.h"

#include "core/BinaryReader.h"
#include "core/Log.h"

namespace
{
} // namespace

bool EventContainer::Read(BinaryReader& reader)
{
    const int32_t version = reader.ReadInt32();
    if (reader.Failed())
    {
        return false;
    }
    // Success with no events added: m_version keeps its old value and the reader stands just after
    // the version field.
    if (version > kMaxVersion)
    {
        return true;
    }
    m_version = version;

    const int32_t eventCount = reader.ReadInt32();
    // Checked before the loop, so a corrupt count cannot drive it: 100 events need at least 100 *
    // 8 = 800 bytes.
    if (!reader.CountFits(eventCount, kMinEventBytes))
    {
        Log(kLogAlways, kLogGame,
            "Event container refused: %d events do not fit in the %lld bytes left", eventCount,
            static_cast<long long>(reader.BytesLeft()));
        reader.MarkFailed();
        return false;
    }
    for (int32_t i = 0; i < eventCount; ++i)
    {
        EventEntry entry;
        entry.id = reader.ReadInt32();
        const int32_t actionCount = reader.ReadInt32();
        if (reader.Failed())
        {
            return false;
        }
        // Skipping here keeps EventEntry::actions non-empty.
        if (actionCount <= 0)
        {
            continue;
        }
        if (!reader.CountFits(actionCount, kMinActionBytes))
        {
            Log(kLogAlways, kLogGame,
                "Event container: event %d refused, %d actions do not fit in the %lld bytes left",
                entry.id, actionCount, static_cast<long long>(reader.BytesLeft()));
            reader.MarkFailed();
            return false;
        }
        entry.actions.reserve(static_cast<size_t>(actionCount));
        for (int32_t a = 0; a < actionCount; ++a)
        {
            bool unknownTag = false;
            std::unique_ptr<EventAction> action =
                EventAction::Create(reader, *this, version, &unknownTag);
            if (!action)
            {
                Log(kLogAlways, kLogGame,
                    "Event container: %s in action %d of event %d; the rest of the record is "
                    "not read",
                    unknownTag ? "unknown action tag" : "record cut short", a, entry.id);
                // A failure in action 2 keeps actions 0 and 1; a failure in action 0 drops the
                // event, as its list would be empty.
                if (!entry.actions.empty())
                {
                    m_events.push_back(std::move(entry));
                }
                return false;
            }
            entry.actions.push_back(std::move(action));
        }
        m_events.push_back(std::move(entry));
    }
    return true;
}

const EventContainer::EventEntry* EventContainer::FindEvent(int32_t id) const
{
    // With duplicate ids the earliest entry hides the later ones, though CollectPreloads still
    // visits them.
    for (const EventEntry& entry : m_events)
    {
        if (entry.id == id)
        {
            return &entry;
        }
    }
    return nullptr;
}

void EventContainer::CollectPreloads(ObjectId batch, RenderBuffer& buffer) const
{
    for (const EventEntry& entry : m_events)
    {
        for (const auto& action : entry.actions)
        {
            action->CollectPreloads(batch, buffer);
        }
    }
}
