// Blob 4 from a peer, over arbitrary bytes: the area-attack, attack-pattern
// and spawn-group starts it names are read, checked and replayed, and a step
// runs the attacks it started.
#include <cstdint>

#include "BlobFuzzWorld.h"
#include "FuzzTarget.h"

namespace fjfuzz_game_characters_event_block
{

FJ_FUZZ_TARGET(game_characters_event_block)
{
    BlobFuzzWorld& world = BlobFuzzWorld::Get();
    const int32_t length = world.Frame(data, size);
    if (length == 0)
    {
        return 0;
    }
    world.run->ReadEventState(world.block, length, 0);
    world.run->ReadEventState(world.block, length, 2);
    world.host->ReadEventState(world.block, length, 2);
    world.StepAndClear();
    return 0;
}

} // namespace fjfuzz_game_characters_event_block
