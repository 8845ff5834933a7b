// Blob 4 from a peer, over arbitrary bytes: the area-attack, attack-pattern
// and spawn-group starts it names are read, checked and replayed, and a step
// runs the attacks it started.
#include <cstdint>

#include "BlobFuzzWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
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
