// ".chunk" files over arbitrary bytes, with their event, trigger and node
// records: the reader never reads past the data, a refused record ends the
// read, and whatever was read makes its events (host and client), node
// trees, debug text and preloads. Placements lead back to the same chunk,
// so the preload pass meets a cycle on every file that has one.
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzTarget.h"
#include "LevelFuzzLoader.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "core/Rng.h"
#include "game/levels/ChunkTemplate.h"
#include "game/levels/DestinationEvent.h"
#include "game/objects/SimulationContext.h"
#include "support/CountingRenderBuffer.h"
#include "support/FuzzCheck.h"

namespace fjfuzz_game_levels_chunk_template
{

FJ_FUZZ_TARGET(game_levels_chunk_template)
{
    if (size > 1 << 14)
    {
        return 0;
    }
    static fjfuzz::LevelFuzzLoader loader;
    ChunkTemplate chunk;
    loader.chunk = &chunk;
    MemoryStream stream(data, static_cast<int32_t>(size));
    BinaryReader reader(stream);
    chunk.Load(reader, loader);
    fjtest::FuzzCheck(stream.GetPosition() <= static_cast<int32_t>(size));
    fjtest::FuzzCheck(chunk.width >= 0 && chunk.width <= ChunkTemplate::kMaxWidth);
    for (const auto& [key, lane] : chunk.laneCells)
    {
        fjtest::FuzzCheck(CellKey::Column(key) < chunk.width && lane != nullptr);
        fjtest::FuzzCheck(CellKey::Lane(key) >= 0 && CellKey::Lane(key) <= 3);
    }
    if (!reader.Failed())
    {
        fjtest::CountingBuffer buffer;
        chunk.CollectPreloads(ObjectId(1), buffer, &loader);
        SimulationContext context;
        for (const bool host : {false, true})
        {
            DestinationEventQueue queue(context);
            Rng rng(7);
            chunk.AddEvents(host, queue, -12.0f, rng, loader);
            std::string text;
            queue.AppendDebugText(text);
        }
    }
    loader.chunk = nullptr;
    return 0;
}

} // namespace fjfuzz_game_levels_chunk_template
