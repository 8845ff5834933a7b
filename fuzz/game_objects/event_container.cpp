// Event containers over arbitrary bytes, then every event they hold played
// through an event player: fired, started with a lifetime, updated and
// stopped, until nothing runs and every pool record is back.
#include <cstdint>

#include "FuzzTarget.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "game/objects/EventContainer.h"
#include "game/objects/EventPlayer.h"
#include "support/FuzzCheck.h"
#include "support/RecordingRenderBuffer.h"

namespace fjfuzz_game_objects_event_container
{

// Reads a container from the input, checks its entries, then drives them through one player and
// compares the pool's use before and after. The player works from the container's entries, so the
// container is read first and outlives it.
FJ_FUZZ_TARGET(game_objects_event_container)
{
    if (size > 1 << 20)
    {
        return 0;
    }
    MemoryStream stream(data, static_cast<int32_t>(size));
    BinaryReader reader(stream);
    EventContainer container;
    container.Read(reader);
    fjtest::FuzzCheck(stream.GetPosition() <= stream.GetLength());
    for (const auto& entry : container.GetEvents())
    {
        fjtest::FuzzCheck(!entry.actions.empty());
        for (const auto& action : entry.actions)
        {
            fjtest::FuzzCheck(action != nullptr);
        }
    }

    MemoryPool& pool = GetSpawnedEventPool();
    // Taken before the player exists, as the baseline for the last check.
    const int before = pool.InUse();
    {
        // Declared before the player, which gets its address, so it is destroyed after it.
        RumbleMixer shared;
        EventPlayer player(&container, &shared);
        fjtest::RecordingRenderBuffer buffer;
        const Matrix at = MatrixTranslation(1.0f, 2.0f, 3.0f);
        int32_t instance = 0;
        for (const auto& entry : container.GetEvents())
        {
            player.FireEvent(entry.id, at, Vector3::Zero, 0.5f, instance);
            player.StartEvent(entry.id, at, Vector3::Zero, 1.0f, instance);
            // The first entry uses instances 0, 0 and 1, the second 1, 1 and 2, so neighbouring
            // entries share numbers under their own ids.
            player.StartOrUpdateEvent(entry.id, at, Vector3::Zero, 0.7f, 0.05f, instance + 1);
            ++instance;
        }
        for (int step = 0; step < 8; ++step)
        {
            for (const auto& entry : container.GetEvents())
            {
                // Instance 0 was started for the first entry only, so later entries with other ids
                // are updated under a number they never used.
                player.UpdateEvent(entry.id, at, Vector3::Zero, 0.2f, 0);
            }
            player.Update(at, Vector3::Zero, ObjectId(1), buffer, 1.0f / 60.0f);
            shared.Update(1.0f / 60.0f);
            buffer.Clear();
        }
        for (const auto& entry : container.GetEvents())
        {
            player.StopEvent(entry.id, 0);
        }
        // The loop above names instance 0 alone; this covers the rest.
        player.StopAllEvents();
        player.Update(at, Vector3::Zero, ObjectId(1), buffer, 1.0f / 60.0f);
        fjtest::FuzzCheck(player.GetRunningCount() == 0);
    }
    // Compared outside the block, once the player's destructor has run.
    fjtest::FuzzCheck(pool.InUse() == before);
    return 0;
}

} // namespace fjfuzz_game_objects_event_container
