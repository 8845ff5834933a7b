// Blob 3 from a peer, over arbitrary bytes: read by a client as the host's
// (client 0) and as another client's (2) block, and by the host as client 2's,
// then a step runs over what it left.
#include <cstdint>

#include "BlobFuzzWorld.h"
#include "FuzzTarget.h"

namespace fjfuzz_game_characters_entity_block
{

FJ_FUZZ_TARGET(game_characters_entity_block)
{
    BlobFuzzWorld& world = BlobFuzzWorld::Get();
    const int32_t length = world.Frame(data, size);
    if (length == 0)
    {
        return 0;
    }
    world.run->ReadEntityState(ObjectId(1), world.run.buffer, world.block, length, 0);
    world.run->ReadEntityState(ObjectId(1), world.run.buffer, world.block, length, 2);
    world.host->ReadEntityState(ObjectId(1), world.host.buffer, world.block, length, 2);
    world.StepAndClear();
    return 0;
}

} // namespace fjfuzz_game_characters_entity_block
