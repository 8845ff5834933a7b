// The destination's share of the host's state block over arbitrary bits: a
// level of three chunks reads it (kept aside, then applied once the block
// has read), steps, and writes its own; the reader never reads past the
// data, and a record for another chunk count is skipped whole.
#include <cstdint>
#include <vector>

#include "FuzzTarget.h"
#include "LevelFuzzLoader.h"
#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "game/levels/Destination.h"
#include "game/levels/VoyageDescription.h"
#include "game/objects/SimulationContext.h"
#include "render/Camera.h"
#include "support/CountingRenderBuffer.h"
#include "support/FuzzCheck.h"

namespace fjfuzz_game_levels_destination_state
{

namespace
{

ChunkTemplate& Section()
{
    static ChunkTemplate section;
    if (section.placements.empty())
    {
        section.width = 6;
        for (int32_t i = 0; i < 3; ++i)
        {
            ChunkPlacement placement;
            placement.chunkId = 77;
            placement.columnOffset = i * 2;
            section.placements.push_back(placement);
        }
    }
    return section;
}

} // namespace

FJ_FUZZ_TARGET(game_levels_destination_state)
{
    static fjfuzz::LevelFuzzLoader loader;
    loader.chunk = &Section();
    static VoyageDescription voyage = []
    {
        VoyageDescription made;
        made.AddSection(&Section());
        return made;
    }();
    SimulationContext context;
    Destination level(loader, voyage, context, false);
    fjtest::FuzzCheck(level.GetChunkCount() == 3);
    MemoryStream stream(data, static_cast<int32_t>(size));
    BitStreamReader reader(stream);
    level.ReadState(reader);
    level.ApplyReadState();
    fjtest::CountingBuffer buffer;
    Camera camera;
    level.Update(ObjectId(1), buffer, camera);
    MemoryStream out(64);
    {
        BitStreamWriter writer(out);
        level.WriteState(writer);
    }
    MemoryStream again(out.GetBuffer(), out.GetLength());
    BitStreamReader back(again);
    level.ReadState(back);
    fjtest::FuzzCheck(!back.Failed());
    return 0;
}

} // namespace fjfuzz_game_levels_destination_state
